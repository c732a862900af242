// Rich-text layout of the largest chapter at hand (the document of examples that cmark-gfm ships,
// about 200 kB of Markdown) at 780 px, and of one 100,000-character word, with the screen measure of
// the glyph atlas on DejaVu Sans, beside Pango (Debian's libpango, FreeType font map) laying out the
// same paragraphs at the same width. Our layout runs with the one-pass prefix measure a screen host
// offers and with prefix-by-prefix measuring; the 16.7 ms of a 60 Hz frame is the yardstick for text
// laid out every frame.
#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "fonts/ttf.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu_recording.h"
#include "help/richlayout.h"
#include "help/richmarkdown.h"
#include "../../tests/support/gfmexamples.h"

namespace {

using namespace mirsel;

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr double kWidth = 780;
constexpr double kBaseSize = 15;

std::string gfmExamples() {
  std::string text;
  gzFile f = gzopen(mirsel::testsupport::gfmExamplesPath().c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "%s is missing: install cmark-gfm\n", mirsel::testsupport::gfmExamplesPath().c_str());
    std::exit(1);
  }
  char buffer[65536];
  for (int n; (n = gzread(f, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  gzclose(f);
  return text;
}

// The screen host: five DejaVu faces in glyph atlases over the recording GPU backend.
struct ScreenHost {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  GlyphAtlasPtr faces[5];

  ScreenHost() {
    const char* const files[5] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                  "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"};
    for (int i = 0; i < 5; ++i) faces[i] = loadGlyphAtlas(std::string(kFontDir) + files[i]);
  }

  LayoutContext context(bool onePass) {
    LayoutContext ctx;
    ctx.baseSize = kBaseSize;
    ctx.unit = 1.0;
    ctx.measure = [this](std::string_view text, FontFace face, double size) {
      return measureText(*faces[fontFaceIndex(face)], text, size);
    };
    ctx.ascent = [this](FontFace face, double size) { return fontAscent(*faces[fontFaceIndex(face)], size); };
    ctx.descent = [this](FontFace face, double size) { return -fontDescent(*faces[fontFaceIndex(face)], size); };
    if (onePass) {
      // The glyph walk of measureText, handing out the width after each character: the same
      // additions in the same order, so each width equals measureText of that prefix.
      ctx.measurePrefixes = [this](std::string_view text, FontFace face, double size, double limit,
                                   std::vector<double>& widths) {
        GlyphAtlas& atlas = *faces[fontFaceIndex(face)];
        const int32_t pixels = atlasPixelSize(size);
        int32_t previous = 0;
        double total = 0;
        for (size_t i = 0; i < text.size();) {
          const Utf8Char c = decodeUtf8At(text, i);
          const int32_t g = glyphIndex(*atlas.font, c.codePoint);
          total += previous != 0 ? kerningPx(atlas, previous, g, size) : 0.0;
          total += glyphEntry(atlas, g, pixels).advance;
          widths.push_back(total);
          if (total > limit) return;
          previous = g;
          i += static_cast<size_t>(c.length);
        }
      };
    }
    return ctx;
  }
};

ScreenHost& host() {
  static ScreenHost h;
  return h;
}

const RichDoc& chapter() {
  static const RichDocRef doc = markdownToRichDoc(gfmExamples());
  return *doc;
}

const RichDoc& longWord() {
  static const RichDocRef doc = [] {
    RichDocRef d = std::make_shared<RichDoc>();
    auto block = std::make_shared<RichBlock>();
    block->text = textToRichChars(std::string(100000, 'k'), 0, 0);
    d->blocks.push_back(block);
    return d;
  }();
  return *doc;
}

// The one-pass measure must agree with measureText bit for bit, or the comparison means nothing.
void checkOnePassAgrees() {
  const LayoutContext ctx = host().context(true);
  for (const char* word : {"AVAVAV", "Toffee", "W.A.V.E", "kerning", "\xC3\xA9t\xC3\xA9"}) {
    std::vector<double> widths;
    ctx.measurePrefixes(word, FontFace::regular, kBaseSize, 1e300, widths);
    const std::string text(word);
    size_t end = 0;
    for (double w : widths) {
      end += static_cast<size_t>(decodeUtf8At(text, end).length);
      if (w != ctx.measure(text.substr(0, end), FontFace::regular, kBaseSize)) {
        std::fprintf(stderr, "one-pass width differs from measureText on \"%s\"\n", word);
        std::exit(1);
      }
    }
  }
}

// Pango: the same texts (every text of the document as one paragraph, table cells included) at the
// same width in the same faces, word wrapping falling back to characters as ours does.
struct PangoHost {
  PangoFontMap* map = pango_ft2_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* body = pango_font_description_from_string("DejaVu Sans 15px");
  PangoFontDescription* mono = pango_font_description_from_string("DejaVu Sans Mono 13.5px");

  PangoHost() {
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
  }
  ~PangoHost() {
    pango_font_description_free(body);
    pango_font_description_free(mono);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
  }
  // Lays the paragraph out; returns its height in pixels.
  int paragraph(const std::string& text, bool isMono) {
    pango_layout_set_font_description(layout, isMono ? mono : body);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    return h;
  }
};

struct PangoText {
  std::string text;
  bool mono;
};

std::vector<PangoText> pangoTexts(const RichDoc& doc) {
  std::vector<PangoText> out;
  for (const auto& b : doc.blocks) {
    if (b->kind == BlockKind::table) {
      for (const auto& row : b->rows)
        for (const RichText& cell : row) out.push_back({richCharsToText(cell), false});
    } else {
      out.push_back({richCharsToText(b->text), b->kind == BlockKind::code || b->kind == BlockKind::html});
    }
  }
  return out;
}

void BM_LayoutChapter(benchmark::State& state) {
  checkOnePassAgrees();
  const LayoutContext ctx = host().context(state.range(0) != 0);
  const RichDoc& doc = chapter();
  layoutRichText(doc, ctx, kWidth, {});  // every glyph rasterised once
  size_t bands = 0;
  for (auto _ : state) {
    LaidOut laid = layoutRichText(doc, ctx, kWidth, {});
    bands = laid.bands.size();
    benchmark::DoNotOptimize(laid.height);
  }
  state.counters["bands"] = static_cast<double>(bands);
  state.counters["blocks"] = static_cast<double>(doc.blocks.size());
}
BENCHMARK(BM_LayoutChapter)->ArgName("onePass")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PangoChapter(benchmark::State& state) {
  PangoHost pango;
  const std::vector<PangoText> texts = pangoTexts(chapter());
  for (auto _ : state) {
    long height = 0;
    for (const PangoText& t : texts) height += pango.paragraph(t.text, t.mono);
    benchmark::DoNotOptimize(height);
  }
  state.counters["paragraphs"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_PangoChapter)->Unit(benchmark::kMillisecond);

void BM_LayoutLongWord(benchmark::State& state) {
  const LayoutContext ctx = host().context(state.range(0) != 0);
  const RichDoc& doc = longWord();
  layoutRichText(doc, ctx, kWidth, {});
  size_t bands = 0;
  for (auto _ : state) {
    LaidOut laid = layoutRichText(doc, ctx, kWidth, {});
    bands = laid.bands.size();
    benchmark::DoNotOptimize(laid.height);
  }
  state.counters["lines"] = static_cast<double>(bands);
}
BENCHMARK(BM_LayoutLongWord)->ArgName("onePass")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PangoLongWord(benchmark::State& state) {
  PangoHost pango;
  const std::string text(100000, 'k');
  int height = 0;
  for (auto _ : state) {
    height = pango.paragraph(text, false);
    benchmark::DoNotOptimize(height);
  }
  state.counters["lines"] = height / 17.0;
}
BENCHMARK(BM_PangoLongWord)->Unit(benchmark::kMillisecond);

}  // namespace
