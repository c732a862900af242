// The PDF writer beside its peers (linked by this benchmark only):
// - subsetTrueType of DejaVu Sans to about 300 glyphs beside HarfBuzz's hb_subset_or_fail keeping
//   the glyph ids (HB_SUBSET_FLAGS_RETAIN_GIDS, our numbering rule) and dropping the tables we leave
//   out, so that both write the same kind of font;
// - renderPdf of a 300-page text document beside cairo's PDF surface showing the same glyph runs
//   (glyph ids and positions from our own layout) in the same face.
// Counters: the output's size in bytes; bytes_per_second is output bytes.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-subset.h>
#include <hb.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts/ttf.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfwriter.h"
#include "pdf/ttfsubset.h"

namespace {

const char* const kBenchFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The function-local static loads the font on the first call and hands back the same one
// afterwards. The benchmarks call it before their timed loops, which keeps the file read out of
// the figures.
mirsel::FontPtr benchFont() {
  static mirsel::FontPtr font = mirsel::loadFontFile(kBenchFont);
  return font;
}

// The glyphs of Latin text: printable ASCII, Latin-1 and Latin Extended-A, about 300.
std::vector<int32_t> latinGlyphs() {
  std::vector<int32_t> glyphs;
  // 352 codes are tried, 0x20 to 0x17F, and the control codes from 0x7F to 0x9F are among them.
  // Glyph 0 is the font's missing-glyph box, so a code that maps to it adds nothing. Two codes
  // sharing a glyph would list it twice.
  for (int32_t code = 0x20; code < 0x180; ++code) {
    const int32_t g = mirsel::glyphIndex(*benchFont(), code);
    if (g != 0) glyphs.push_back(g);
  }
  return glyphs;
}

void BM_SubsetTrueType(benchmark::State& state) {
  const mirsel::FontPtr font = benchFont();
  const std::vector<int32_t> glyphs = latinGlyphs();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string subset = mirsel::subsetTrueType(*font, glyphs);
    // The input is the same in every pass, so the last size can stand for each one when the byte
    // rate is worked out below.
    bytes = subset.size();
    benchmark::DoNotOptimize(subset.data());
  }
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SubsetTrueType)->Unit(benchmark::kMillisecond);

void BM_HarfBuzzSubset(benchmark::State& state) {
  // The blob made from these bytes refers to them without copying and has no destroy callback, so
  // this pointer has to live until the blob and the face are gone.
  const std::shared_ptr<const std::string> file = mirsel::fontBytes(*benchFont());
  hb_blob_t* blob = hb_blob_create(file->data(), static_cast<unsigned>(file->size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  const std::vector<int32_t> glyphs = latinGlyphs();
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  // This set belongs to the input and is filled in place, so it is not destroyed separately. Being
  // a set, it keeps a repeated glyph id once.
  hb_set_t* keep = hb_subset_input_glyph_set(input);
  for (int32_t g : glyphs) hb_set_add(keep, static_cast<hb_codepoint_t>(g));
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  // Each tag is exactly four characters long, which is the length hb_tag_from_string is told to
  // read.
  for (const char* tag : {"cmap", "name", "OS/2", "post", "kern", "GPOS", "GSUB", "GDEF", "MATH", "FFTM", "gasp"})
    hb_set_add(drop, hb_tag_from_string(tag, 4));
  size_t bytes = 0;
  for (auto _ : state) {
    hb_face_t* subset = hb_subset_or_fail(face, input);
    // The subset comes back as a face, and asking for its blob is what assembles the tables into
    // one font file. That belongs in the timing, since subsetTrueType also returns finished bytes.
    hb_blob_t* out = hb_face_reference_blob(subset);
    bytes = hb_blob_get_length(out);
    // Both references are dropped in every pass, otherwise each iteration would leave a whole font
    // in memory.
    hb_blob_destroy(out);
    hb_face_destroy(subset);
  }
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  hb_subset_input_destroy(input);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}
BENCHMARK(BM_HarfBuzzSubset)->Unit(benchmark::kMillisecond);

constexpr int kPages = 300;
constexpr int kLinesPerPage = 50;
constexpr double kTextSize = 10;

std::string benchLine(int page, int line) {
  return "Page " + std::to_string(page + 1) + ", line " + std::to_string(line + 1) +
         ": AVATAR Wave To the quick brown fox jumps over the lazy dog \xC3\xA9t\xC3\xA9";
}

mirsel::PdfDocPtr textDocument() {
  mirsel::PdfDocPtr doc = mirsel::newPdfDoc(benchFont());
  for (int page = 0; page < kPages; ++page) {
    mirsel::addPage(*doc, 210, 297);
    for (int line = 0; line < kLinesPerPage; ++line)
      mirsel::addText(*doc, page, 20, 20 + 5 * line, benchLine(page, line), kTextSize, mirsel::PdfFace::regular, {});
  }
  return doc;
}

void BM_RenderPdf(benchmark::State& state) {
  const mirsel::PdfDocPtr doc = textDocument();
  size_t bytes = 0;
  for (auto _ : state) {
    // The callback returns a constant, so each pass is given the same string and renders the same
    // document.
    std::string file = mirsel::renderPdf(*doc, [] { return std::string("20260101000000"); });
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RenderPdf)->Unit(benchmark::kMillisecond);

// Our layout's glyph runs: ids and pen positions in points from the page's top-left corner.
std::vector<std::vector<cairo_glyph_t>> glyphRuns() {
  mirsel::Font& font = *benchFont();
  // Turns font units into points: with 2048 units per em, an advance of 1024 units becomes 5
  // points at size 10.
  const double scale = kTextSize / font.unitsPerEm;
  std::vector<std::vector<cairo_glyph_t>> runs;
  for (int page = 0; page < kPages; ++page)
    for (int line = 0; line < kLinesPerPage; ++line) {
      std::vector<cairo_glyph_t> run;
      double x = 20 * mirsel::kPdfPointsPerMm;
      const double y = (20 + 5 * line) * mirsel::kPdfPointsPerMm;
      // 0 means there is no glyph before this one, so the first glyph of a line gets no kerning.
      int32_t previous = 0;
      const std::string text = benchLine(page, line);
      for (unsigned char c : text) {
        // Both bytes of each é are dropped, so "été" leaves only its t in the run.
        if (c >= 0x80) continue;  // the two é measured as ASCII would not matter for the timing
        const int32_t g = mirsel::glyphIndex(font, c);
        // Kerning shifts the pen before the glyph is placed and the advance moves it afterwards,
        // so the pair's correction falls between the two glyphs.
        if (previous != 0) x += mirsel::kerning(font, previous, g) * scale;
        run.push_back({static_cast<unsigned long>(g), x, y});
        x += mirsel::glyphAdvance(font, g) * scale;
        previous = g;
      }
      runs.push_back(std::move(run));
    }
  return runs;
}

// Cairo hands over the file in successive pieces, and closure is the string they are appended to.
// The length is passed on, so zero bytes in the binary data are kept.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void BM_CairoPdf(benchmark::State& state) {
  const std::vector<std::vector<cairo_glyph_t>> runs = glyphRuns();
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, kBenchFont, 0, &face);
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    // The page size in points: 210 mm / 25.4 * 72 = 595.276 and 297 mm gives 841.89, the same page
    // as in textDocument.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToString, &out, 595.276, 841.89);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, cairoFace);
    cairo_set_font_size(cr, kTextSize);
    for (int page = 0; page < kPages; ++page) {
      for (int line = 0; line < kLinesPerPage; ++line) {
        const auto& run = runs[static_cast<size_t>(page * kLinesPerPage + line)];
        cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the remainder of the PDF through the callback, so out has its full size
    // only after this call, and it must still exist while the call runs.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    bytes = out.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  // Released in the reverse order of creation, because the cairo face was made from the FreeType
  // face and that one from the library.
  cairo_font_face_destroy(cairoFace);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_CairoPdf)->Unit(benchmark::kMillisecond);

}  // namespace
