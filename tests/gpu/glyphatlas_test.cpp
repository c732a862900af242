// The glyph atlas on the recording GPU backend (packing, growth, the texture calls) and its text
// measuring against advances and kern pairs read by fontTools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gpu/glyphatlas.h"
#include "gpu/gpu_recording.h"
#include "support/fonts/oracle.h"

namespace mirsel {
namespace {

using fonttest::oracle;

const char* const kDejaVuAtlas = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuBoldAtlas = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::vector<std::string> atlasOracleArgs(std::vector<std::string> args) {
  // The atlas oracle lives beside the font oracle and takes the same first argument place.
  std::vector<std::string> argv = {"/usr/bin/python3", std::string(MIRSEL_SOURCE_DIR) + "/tests/fonts/data/atlas_oracle.py"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

nlohmann::json atlasOracle(const std::vector<std::string>& args) {
  std::string out, err;
  if (fonttest::runTool(atlasOracleArgs(args), &out, &err) != 0) {
    ADD_FAILURE() << "atlas oracle failed: " << err;
    return nlohmann::json::array();
  }
  return nlohmann::json::parse(out);
}

// Pixel position of an entry's rectangle in an atlas of the given side.
struct PixelRect {
  int32_t x, y, w, h;
};
PixelRect pixelRect(const GlyphEntry& e, int32_t side) {
  return {int32_t(std::lround(e.uMin * side)), int32_t(std::lround(e.vMin * side)), e.w, e.h};
}

// The texels under an entry's rectangle, read from the page's pixels at the page's side.
std::vector<uint8_t> texelsUnder(const GlyphPage& page, const GlyphEntry& e) {
  const PixelRect r = pixelRect(e, page.width);
  std::vector<uint8_t> out;
  for (int32_t y = r.y; y < r.y + r.h; ++y)
    for (int32_t x = r.x; x < r.x + r.w; ++x)
      out.push_back(page.pixels[size_t(y) * size_t(page.width) + size_t(x)]);
  return out;
}

bool apart(const PixelRect& p, const PixelRect& q) {
  return p.x + p.w + 1 <= q.x || q.x + q.w + 1 <= p.x || p.y + p.h + 1 <= q.y || q.y + q.h + 1 <= p.y;
}

class AtlasRecording : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  int32_t glyphOf(const GlyphAtlas& a, char32_t c) { return glyphIndex(*a.font, int32_t(c)); }
  std::vector<std::string> callsStarting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : gpu.calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(AtlasRecording, FirstGlyphsOfARowAndTheirUploads) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuAtlas);
  ASSERT_EQ(gpu.calls.size(), 1u);
  EXPECT_EQ(gpu.calls[0], "gpuNewTexture(#1, 1024, 1024, tfR8, true, true)");
  EXPECT_EQ(atlas->font.use_count(), 1);
  EXPECT_EQ(atlas->page->pixels.size(), 1024u * 1024u);

  const GlyphEntry a = glyphEntry(*atlas, glyphOf(*atlas, 'A'), 20);
  const GlyphEntry b = glyphEntry(*atlas, glyphOf(*atlas, 'B'), 20);
  EXPECT_TRUE(a.valid);
  EXPECT_EQ(a.uMin, 1.0f / 1024);
  EXPECT_EQ(a.vMin, 1.0f / 1024);
  EXPECT_EQ(a.uMax, float(1 + a.w) / 1024);
  EXPECT_EQ(a.vMax, float(1 + a.h) / 1024);
  EXPECT_EQ(b.uMin, float(1 + a.w + 1) / 1024);
  EXPECT_EQ(b.vMin, 1.0f / 1024);
  EXPECT_EQ(atlas->page->penX, 1 + a.w + 1 + b.w + 1);
  EXPECT_EQ(atlas->page->rowHeight, std::max(a.h, b.h));
  // The frame with its one-pixel margin: DejaVu's A spans x 16..1384, y 0..1493 of 2048 units.
  EXPECT_EQ(a.offsetX, std::floor(16 * 20 / 2048.0) - 1);
  EXPECT_EQ(a.offsetY, std::floor(-1493 * 20 / 2048.0) - 1);
  EXPECT_EQ(a.w, int32_t(std::ceil(1384 * 20 / 2048.0) + 1 - a.offsetX));
  EXPECT_EQ(a.h, int32_t(std::ceil(0.0) + 1 - a.offsetY));

  const std::vector<std::string> uploads = callsStarting("gpuUpdateTextureRegion");
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0], "gpuUpdateTextureRegion(#1, 1, 1, " + std::to_string(a.w) + ", " +
                            std::to_string(a.h) + ", 0, 0)");
  EXPECT_EQ(uploads[1], "gpuUpdateTextureRegion(#1, " + std::to_string(a.w + 2) + ", 1, " +
                            std::to_string(b.w) + ", " + std::to_string(b.h) + ", 0, 0)");
  // Ink lies inside the bitmap, never on its margin.
  int64_t ink = 0;
  for (int32_t y = 0; y < 1024; ++y)
    for (int32_t x = 0; x < 1024; ++x) {
      const uint8_t v = atlas->page->pixels[size_t(y) * 1024 + x];
      if (v == 0) continue;
      ink += v;
      const bool inA = x >= 2 && x < 1 + a.w - 1 && y >= 2 && y < 1 + a.h - 1;
      const bool inB = x >= a.w + 3 && x < a.w + 2 + b.w - 1 && y >= 2 && y < 1 + b.h - 1;
      ASSERT_TRUE(inA || inB) << x << ", " << y;
    }
  EXPECT_GT(ink, 0);

  // A second look-up is a cache hit: no new upload.
  gpu.clear();
  const GlyphEntry again = glyphEntry(*atlas, glyphOf(*atlas, 'A'), 20);
  EXPECT_EQ(again.uMin, a.uMin);
  EXPECT_TRUE(gpu.calls.empty());
}

TEST_F(AtlasRecording, RowsBreakBelowTheTallestBitmapAndNeverOverlap) {
  GlyphAtlasPtr atlas = newGlyphAtlas(loadFontFile(kDejaVuAtlas), 256);
  std::vector<GlyphEntry> entries;
  const std::string text = "gAjQ|y.,WMmlk_^";
  for (int round = 0; round < 3; ++round)
    for (char c : text) entries.push_back(glyphEntry(*atlas, glyphOf(*atlas, c), 18 + round));
  ASSERT_EQ(atlas->page->width, 256);

  // Replay the rows from the rectangles: a glyph either follows its neighbour w + 1 to the right, or
  // opens a row at x = 1, one pixel below the tallest bitmap of the row before.
  int32_t rowTop = 1, rowTallest = 0, nextX = 1, rows = 1;
  for (const GlyphEntry& e : entries) {
    if (e.w == 0) continue;
    const PixelRect r = pixelRect(e, 256);
    if (r.x == 1 && nextX != 1) {
      EXPECT_EQ(r.y, rowTop + rowTallest + 1);
      EXPECT_GT(nextX + e.w + 1, 256);  // the glyph did not fit the rest of the row
      rowTop = r.y;
      rowTallest = 0;
      ++rows;
    } else {
      EXPECT_EQ(r.x, nextX);
      EXPECT_EQ(r.y, rowTop);
    }
    nextX = r.x + e.w + 1;
    rowTallest = std::max(rowTallest, e.h);
    EXPECT_LE(r.x + r.w + 1, 256);
    EXPECT_LE(r.y + r.h + 1, 256);
  }
  EXPECT_GE(rows, 3);
  // One empty pixel between any two bitmaps.
  for (size_t i = 0; i < entries.size(); ++i)
    for (size_t j = i + 1; j < entries.size(); ++j) {
      if (entries[i].w == 0 || entries[j].w == 0) continue;
      const PixelRect p = pixelRect(entries[i], 256), q = pixelRect(entries[j], 256);
      const bool apart = p.x + p.w + 1 <= q.x || q.x + q.w + 1 <= p.x || p.y + p.h + 1 <= q.y ||
                         q.y + q.h + 1 <= p.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
}

TEST_F(AtlasRecording, GrowthKeepsPixelPositionsAndHalvesRectangles) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuAtlas);
  std::vector<std::pair<int32_t, GlyphEntry>> before;
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  size_t next = 0;
  // Large glyphs fill the 1024 side within a few rows.
  while (atlas->page->width == 1024) {
    ASSERT_LT(next, text.size());
    const int32_t g = glyphOf(*atlas, text[next++]);
    const std::vector<uint8_t> pixelsBefore = atlas->page->pixels;
    std::vector<GlyphEntry> cached;
    for (auto& [key, e] : atlas->glyphs) cached.push_back(e);
    gpu.clear();
    const GlyphEntry added = glyphEntry(*atlas, g, 300);
    if (atlas->page->width == 1024) continue;
    const PixelRect r = pixelRect(added, 2048);

    // The growth: one new texture with the old rows at their places, the old one destroyed.
    EXPECT_EQ(atlas->page->width, 2048);
    EXPECT_EQ(atlas->page->height, 2048);
    ASSERT_GE(gpu.calls.size(), 3u);
    EXPECT_EQ(gpu.calls[0].rfind("gpuNewTexture(", 0), 0u) << gpu.calls[0];
    EXPECT_NE(gpu.calls[0].find(", 2048, 2048, tfR8, true, true)"), std::string::npos);
    EXPECT_EQ(gpu.calls[1], "gpuDestroyTexture(#1)");
    EXPECT_EQ(gpu.calls[2].rfind("gpuUpdateTextureRegion(#2, ", 0), 0u) << gpu.calls[2];
    for (int32_t y = 0; y < 1024; ++y)
      for (int32_t x = 0; x < 1024; ++x) {
        const bool inAdded = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        if (!inAdded) {
          ASSERT_EQ(atlas->page->pixels[size_t(y) * 2048 + x], pixelsBefore[size_t(y) * 1024 + x]);
        }
      }
    for (const GlyphEntry& old : cached) {
      const GlyphEntry now = glyphEntry(*atlas, old.glyph, 300);
      EXPECT_EQ(now.uMin, old.uMin * 0.5f);
      EXPECT_EQ(now.vMin, old.vMin * 0.5f);
      EXPECT_EQ(now.uMax, old.uMax * 0.5f);
      EXPECT_EQ(now.vMax, old.vMax * 0.5f);
    }
  }
  // The glyph that caused the growth sits in a new row below, its rectangle in the new side.
  const GlyphEntry last = glyphEntry(*atlas, glyphOf(*atlas, text[next - 1]), 300);
  const PixelRect r = pixelRect(last, 2048);
  EXPECT_EQ(r.x, 1);
  EXPECT_GT(r.y + r.h + 1, 1024);
  EXPECT_EQ(last.uMin, 1.0f / 2048);
}

// A paragraph too long to keep, whose glyphs grow the atlas on the way: every glyph of its layout
// is where the atlas holds it after the walk, not where it stood before the growth.
TEST_F(AtlasRecording, ALongTextLaidOutWhileTheAtlasGrowsPointsAtItsGlyphsAfterTheGrowth) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuAtlas);
  std::string text;
  while (text.size() <= 300) text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz ";
  ASSERT_EQ(shapedText(*atlas, text, 300), nullptr) << "the text is kept, so it is not a paragraph";
  atlas = loadGlyphAtlas(kDejaVuAtlas);
  TextRun run;
  layOutText(*atlas, text, 300, run);
  ASSERT_GT(atlas->page->width, 1024) << "the glyphs did not grow the atlas";
  ASSERT_EQ(run.glyphs.size(), text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const GlyphEntry now = glyphEntry(*atlas, glyphOf(*atlas, char32_t(text[i])), 300);
    EXPECT_EQ(run.glyphs[i].entry.uMin, now.uMin) << i;
    EXPECT_EQ(run.glyphs[i].entry.vMax, now.vMax) << i;
  }
  EXPECT_DOUBLE_EQ(run.width, measureText(*atlas, text, 300));
}

// Kept layouts are found again by a short look at a text: texts of one length whose first and last
// eight bytes agree, the same text at two sizes, and every text once more after a growth that moved
// every glyph. Each answer is the layout of that text at that size, as laid out afresh.
TEST_F(AtlasRecording, AKeptLayoutAnswersForItsOwnTextAndSize) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuAtlas);
  const std::pair<std::string, double> asks[] = {{"Settings WW another", 13}, {"Settings ii another", 13},
                                                 {"Settings WW another", 20}, {"Wi", 13},
                                                 {"Wi", 13.5},                {"Settings ii another", 13}};
  const auto check = [&](const char* when) {
    for (int round = 0; round < 2; ++round)
      for (const auto& [text, size] : asks) {
        const TextRun* run = shapedText(*atlas, text, size);
        ASSERT_NE(run, nullptr);
        TextRun fresh;
        layOutText(*atlas, text, size, fresh);
        EXPECT_DOUBLE_EQ(run->width, fresh.width) << when << ": " << text << " at " << size;
        ASSERT_EQ(run->glyphs.size(), fresh.glyphs.size()) << when << ": " << text;
        for (size_t i = 0; i < fresh.glyphs.size(); ++i) {
          EXPECT_EQ(run->glyphs[i].entry.uMin, fresh.glyphs[i].entry.uMin) << when << ": " << text << " " << i;
          EXPECT_EQ(run->glyphs[i].entry.w, fresh.glyphs[i].entry.w) << when << ": " << text << " " << i;
        }
      }
  };
  check("first");
  measureText(*atlas, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 300);
  ASSERT_GT(atlas->page->width, 1024) << "the glyphs did not grow the atlas";
  check("after the growth");
}

// A long list's labels differ in a middle digit and far outnumber the slots of any one place of the
// kept layouts: asked twice over, each label answers with its own glyphs, not a neighbour's.
TEST_F(AtlasRecording, ManyLabelsAlikeEachKeepTheirOwnLayout) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuAtlas);
  std::vector<std::string> labels;
  for (int i = 1; i <= 3000; ++i) labels.push_back("Part " + std::to_string(i));
  for (int i = 1; i <= 3000; ++i) labels.push_back("Row " + std::to_string(i) + ", column 2");
  for (int i = 1; i <= 300; ++i) labels.push_back("Profile " + std::to_string(i) + "  (End Mill 6)");
  for (int round = 0; round < 2; ++round)
    for (const std::string& text : labels) {
      const TextRun* run = shapedText(*atlas, text, 13);
      ASSERT_NE(run, nullptr) << text;
      TextRun fresh;
      layOutText(*atlas, text, 13, fresh);
      ASSERT_EQ(run->glyphs.size(), fresh.glyphs.size()) << "round " << round << ": " << text;
      for (size_t i = 0; i < fresh.glyphs.size(); ++i)
        ASSERT_EQ(run->glyphs[i].entry.uMin, fresh.glyphs[i].entry.uMin)
            << "round " << round << ": " << text << " " << i;
    }
}

TEST_F(AtlasRecording, AGlyphWiderThanTheAtlasWidensIt) {
  GlyphAtlasPtr atlas = newGlyphAtlas(loadFontFile(kDejaVuAtlas), 64);
  const GlyphEntry small = glyphEntry(*atlas, glyphOf(*atlas, 'i'), 12);
  const GlyphEntry wide = glyphEntry(*atlas, glyphOf(*atlas, 'W'), 150);
  ASSERT_GT(wide.w + 2, 128);
  EXPECT_EQ(atlas->page->width, 256);  // doubled twice: 64 -> 128 -> 256
  EXPECT_EQ(atlas->page->height, 256);
  const PixelRect r = pixelRect(wide, 256);
  // The current row runs on into the new width.
  EXPECT_EQ(r.x, 1 + small.w + 1);
  EXPECT_EQ(r.y, 1);
  EXPECT_EQ(glyphEntry(*atlas, glyphOf(*atlas, 'i'), 12).uMin, 0.25f * small.uMin);
}

// Two fonts on one page, asked for glyphs in turns so that their rows mix: no two bitmaps touch,
// every upload goes to the one texture, and each glyph's texels are the bitmap an atlas of its own
// holds for it.
TEST_F(AtlasRecording, AtlasesOnOnePageKeepTheirGlyphsApartInOneTexture) {
  GlyphPagePtr page = newGlyphPage(256);
  GlyphAtlasPtr atlases[2] = {newGlyphAtlas(loadFontFile(kDejaVuAtlas), page),
                              newGlyphAtlas(loadFontFile(kLiberation), page)};
  GlyphAtlasPtr alone[2] = {loadGlyphAtlas(kDejaVuAtlas), loadGlyphAtlas(kLiberation)};
  gpu.clear();
  struct Placed {
    int font;
    GlyphEntry entry;
  };
  std::vector<Placed> placed;
  const std::string text = "gAjQ|y.,WMmlk_^";
  for (int round = 0; round < 2; ++round)
    for (char c : text)
      for (int f = 0; f < 2; ++f) {
        placed.push_back({f, glyphEntry(*atlases[f], glyphOf(*atlases[f], c), 18 + round)});
      }
  ASSERT_EQ(page->width, 256) << "the glyphs were to fit the page";
  for (const std::string& call : callsStarting("gpu"))
    EXPECT_EQ(call.rfind("gpuUpdateTextureRegion(#1, ", 0), 0u) << call;
  EXPECT_EQ(atlases[0]->page->texture, atlases[1]->page->texture);
  for (size_t i = 0; i < placed.size(); ++i) {
    const GlyphEntry& e = placed[i].entry;
    if (e.w == 0) continue;
    GlyphAtlas& own = *alone[placed[i].font];
    EXPECT_EQ(texelsUnder(*page, e),
              texelsUnder(*own.page, glyphEntry(own, e.glyph, 18 + int(i / (2 * text.size())))))
        << "font " << placed[i].font << ", glyph " << i;
    for (size_t j = i + 1; j < placed.size(); ++j) {
      if (placed[j].entry.w == 0) continue;
      EXPECT_TRUE(apart(pixelRect(e, 256), pixelRect(placed[j].entry, 256))) << i << " and " << j;
    }
  }
}

// One atlas's large glyphs double the page under two others: one's entries, the other's layouts it
// kept of labels (in a slot and in a table), come back at the new side over the texels they held.
TEST_F(AtlasRecording, AGrowthByOneAtlasLeavesTheOthersEntriesOnTheirTexels) {
  GlyphPagePtr page = newGlyphPage(1024);
  GlyphAtlasPtr labels = newGlyphAtlas(loadFontFile(kDejaVuAtlas), page);
  GlyphAtlasPtr headings = newGlyphAtlas(loadFontFile(kDejaVuBoldAtlas), page);
  GlyphAtlasPtr big = newGlyphAtlas(loadFontFile(kLiberation), page);
  const std::string shortLabel = "Depth 12", longLabel = "Pass depth of the roughing tool";
  std::vector<std::vector<uint8_t>> runTexels;
  std::vector<GlyphEntry> runEntries;
  for (const std::string& label : {shortLabel, longLabel}) {
    const TextRun* run = shapedText(*labels, label, 13);
    ASSERT_NE(run, nullptr);
    for (const TextRunGlyph& g : run->glyphs) {
      runEntries.push_back(g.entry);
      runTexels.push_back(texelsUnder(*page, g.entry));
    }
  }
  std::vector<GlyphEntry> headingEntries;
  for (char c : std::string("Toolpaths"))
    headingEntries.push_back(glyphEntry(*headings, glyphOf(*headings, c), 16));
  std::vector<std::vector<uint8_t>> headingTexels;
  for (const GlyphEntry& e : headingEntries) headingTexels.push_back(texelsUnder(*page, e));
  measureText(*big, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 300);
  ASSERT_EQ(page->width, 2048) << "the large glyphs did not grow the page";

  struct Seen {
    const char* how;
    GlyphEntry before, now;
    const std::vector<uint8_t>& texels;
  };
  std::vector<Seen> seen;
  size_t at = 0;
  for (const std::string& label : {shortLabel, longLabel}) {
    const TextRun* run = shapedText(*labels, label, 13);
    ASSERT_NE(run, nullptr);
    for (const TextRunGlyph& g : run->glyphs) {
      seen.push_back({"kept layout", runEntries[at], g.entry, runTexels[at]});
      ++at;
    }
  }
  for (size_t i = 0; i < headingEntries.size(); ++i)
    seen.push_back({"glyph look-up", headingEntries[i], glyphEntry(*headings, headingEntries[i].glyph, 16),
                    headingTexels[i]});
  for (size_t i = 0; i < seen.size(); ++i) {
    const Seen& k = seen[i];
    EXPECT_EQ(k.now.uMin, k.before.uMin * 0.5f) << k.how << " " << i;
    EXPECT_EQ(k.now.vMin, k.before.vMin * 0.5f) << k.how << " " << i;
    EXPECT_EQ(k.now.uMax, k.before.uMax * 0.5f) << k.how << " " << i;
    EXPECT_EQ(k.now.vMax, k.before.vMax * 0.5f) << k.how << " " << i;
    EXPECT_EQ(texelsUnder(*page, k.now), k.texels) << k.how << " " << i;
  }
}

// An atlas put on another's page forgets what it held: its glyphs are rasterised again beside the
// other's, the same bitmaps, and its old page (its texture) goes.
TEST_F(AtlasRecording, AnAtlasMovedToAPageForgetsItsEntries) {
  GlyphAtlasPtr moved = loadGlyphAtlas(kLiberation);  // texture #1
  const GlyphEntry w = glyphEntry(*moved, glyphOf(*moved, 'W'), 40);
  const std::vector<uint8_t> wTexels = texelsUnder(*moved->page, w);
  ASSERT_NE(shapedText(*moved, "Wave", 40), nullptr);
  GlyphAtlasPtr host = loadGlyphAtlas(kDejaVuAtlas);  // texture #2
  const GlyphEntry a = glyphEntry(*host, glyphOf(*host, 'A'), 40);
  const std::vector<uint8_t> aTexels = texelsUnder(*host->page, a);
  gpu.clear();
  shareGlyphPage(*moved, *host);
  EXPECT_EQ(moved->page, host->page);
  EXPECT_EQ(gpu.calls, std::vector<std::string>{"gpuDestroyTexture(#1)"});
  EXPECT_TRUE(moved->glyphs.empty());
  EXPECT_EQ(moved->runCount, 0u);

  // Asked for again, the layout is made anew on the shared page, its W after the host's A.
  const TextRun* run = shapedText(*moved, "Wave", 40);
  ASSERT_NE(run, nullptr);
  const GlyphEntry again = run->glyphs[0].entry;
  EXPECT_EQ(pixelRect(again, 1024).x, 1 + a.w + 1);
  EXPECT_EQ(pixelRect(again, 1024).y, 1);
  EXPECT_EQ(texelsUnder(*host->page, again), wTexels);
  EXPECT_EQ(texelsUnder(*host->page, glyphEntry(*host, glyphOf(*host, 'A'), 40)), aTexels);
  EXPECT_EQ(callsStarting("gpuUpdateTextureRegion(#2, ").size(),
            callsStarting("gpuUpdateTextureRegion").size());
  // Sharing the page it is on already changes nothing.
  const size_t kept = moved->glyphs.size();
  shareGlyphPage(*moved, *host);
  EXPECT_EQ(moved->glyphs.size(), kept);
}

// A block is placed in the rows as a bitmap of its size: after the glyphs of the row, the glyphs
// after it beside it, none inside it; given back, the next block of its size takes its place.
TEST_F(AtlasRecording, ABlockOfAPageLiesBesideTheGlyphsAndComesBackWhenGivenBack) {
  GlyphPagePtr page = newGlyphPage(2048);
  GlyphAtlasPtr atlas = newGlyphAtlas(loadFontFile(kDejaVuAtlas), page);
  const GlyphEntry first = glyphEntry(*atlas, glyphOf(*atlas, 'A'), 20);
  GlyphPageBlock block;
  ASSERT_TRUE(reserveGlyphPageBlock(*page, 1024, 1024, block));
  EXPECT_EQ(block.x, 1 + first.w + 1);
  EXPECT_EQ(block.y, 1);
  EXPECT_EQ(page->width, 2048);
  const PixelRect inside{block.x, block.y, block.w, block.h};
  std::vector<GlyphEntry> after;
  for (int size = 10; size < 40; ++size)
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
      after.push_back(glyphEntry(*atlas, glyphOf(*atlas, c), size));
  ASSERT_EQ(page->width, 2048);
  EXPECT_EQ(pixelRect(after[0], 2048).x, block.x + block.w + 1) << "the row runs on beside the block";
  bool below = false;
  for (const GlyphEntry& e : after) {
    if (e.w == 0) continue;
    EXPECT_TRUE(apart(pixelRect(e, 2048), inside));
    below |= pixelRect(e, 2048).y > block.y + block.h;
  }
  EXPECT_TRUE(below) << "no glyph opened a row below the block";

  // A block no page can hold, or an empty one, is refused and changes nothing.
  const int32_t penX = page->penX, penY = page->penY;
  const std::pair<int32_t, int32_t> refused[] = {{kLargestAtlasSide, 8}, {8, kLargestAtlasSide}, {0, 8}};
  for (const auto& [w, h] : refused) {
    GlyphPageBlock none;
    EXPECT_FALSE(reserveGlyphPageBlock(*page, w, h, none)) << w << " x " << h;
  }
  EXPECT_EQ(page->width, 2048);
  EXPECT_EQ(page->penX, penX);
  EXPECT_EQ(page->penY, penY);
  releaseGlyphPageBlock(*page, block);
  GlyphPageBlock other, reused;
  ASSERT_TRUE(reserveGlyphPageBlock(*page, 512, 1024, other));  // another size: a place of its own
  EXPECT_TRUE(other.x != block.x || other.y != block.y);
  ASSERT_TRUE(reserveGlyphPageBlock(*page, 1024, 1024, reused));
  EXPECT_EQ(reused.x, block.x);
  EXPECT_EQ(reused.y, block.y);
}

// An atlas with no texture, as tests and measurements make one, still answers: its glyphs get no
// place instead of doubling a side of 0 for ever.
TEST_F(AtlasRecording, AnAtlasWithoutATextureGivesGlyphsNoPlace) {
  GlyphAtlas atlas;
  atlas.font = loadFontFile(kDejaVuAtlas);
  const GlyphEntry e = glyphEntry(atlas, glyphOf(atlas, 'W'), 24);
  EXPECT_EQ(e.w, 0);
  EXPECT_EQ(atlas.page->width, 0);
  EXPECT_GT(measureText(atlas, "Wide", 24), 0);
}

TEST_F(AtlasRecording, GlyphsWithoutBitmaps) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuAtlas);
  const nlohmann::json ref = atlasOracle({"glyphs", kDejaVuAtlas, " A"});
  const double upem = ref["unitsPerEm"];
  // A space: valid, no bitmap, its advance.
  const GlyphEntry space = glyphEntry(*atlas, ref["glyphs"][0][0], 20);
  EXPECT_TRUE(space.valid);
  EXPECT_EQ(space.w, 0);
  EXPECT_EQ(space.h, 0);
  EXPECT_DOUBLE_EQ(space.advance, double(ref["glyphs"][0][1]) * 20 / upem);
  // A frame past 4096 pixels keeps its advance and has no bitmap; nothing is uploaded.
  gpu.clear();
  const GlyphEntry huge = glyphEntry(*atlas, ref["glyphs"][1][0], 6000);
  EXPECT_TRUE(huge.valid);
  EXPECT_EQ(huge.w, 0);
  EXPECT_DOUBLE_EQ(huge.advance, double(ref["glyphs"][1][1]) * 6000 / upem);
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_EQ(atlas->page->width, 1024);
  // Sizes 12 and 13 of one glyph are two bitmaps.
  const int32_t a = ref["glyphs"][1][0];
  const GlyphEntry at12 = glyphEntry(*atlas, a, 12);
  const GlyphEntry at13 = glyphEntry(*atlas, a, 13);
  EXPECT_NE(at12.uMin, at13.uMin);
  EXPECT_EQ(callsStarting("gpuUpdateTextureRegion").size(), 2u);
  EXPECT_EQ(atlas->glyphs.size(), 4u);
  EXPECT_TRUE(atlas->glyphs.count(glyphCacheKey(a, 12)));
  EXPECT_TRUE(atlas->glyphs.count(glyphCacheKey(a, 13)));
}

TEST_F(AtlasRecording, ABrokenCffCharstringIsASpace) {
  const std::string out = fonttest::scratchPath("broken.otf");
  std::string stdoutText, err;
  ASSERT_EQ(fonttest::runTool(atlasOracleArgs({"brokencff", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
                                               out, "B"}),
                              &stdoutText, &err),
            0)
      << err;
  GlyphAtlasPtr atlas = loadGlyphAtlas(out);
  std::remove(out.c_str());
  const nlohmann::json ref = atlasOracle({"glyphs", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "BA"});
  const GlyphEntry b = glyphEntry(*atlas, glyphOf(*atlas, 'B'), 30);
  EXPECT_TRUE(b.valid);
  EXPECT_EQ(b.w, 0);
  EXPECT_DOUBLE_EQ(b.advance, double(ref["glyphs"][0][1]) * 30 / double(ref["unitsPerEm"]));
  EXPECT_GT(glyphEntry(*atlas, glyphOf(*atlas, 'A'), 30).w, 0);  // its neighbours still draw
}

// Texts as bytes, measured at several sizes, against fontTools' advances and kern pairs.
const std::vector<std::string> kTexts = {
    "AV",
    "A V",
    "To Wave, AVAVA; yes.",
    "caf\xc3\xa9 \xe2\x82\xac 100",
    "ends in \xe2",                           // a truncated form: U+FFFD
    "\xf8\x88\x80\x80\x80x\xfc\x84\x80\x80\x80\x80y",  // 5- and 6-byte forms
    "\x80\xfe\xff",                           // bytes that stand for themselves
    "",
};

TEST_F(AtlasRecording, MeasureTextEqualsAdvancesAndKerning) {
  for (const char* path : {kDejaVuAtlas, kLiberation}) {
    GlyphAtlasPtr atlas = loadGlyphAtlas(path);
    for (double size : {20.4, 12.0, 12.6, 13.0, 7.5}) {
      std::vector<std::string> args = {"measure", path, std::to_string(size)};
      for (const std::string& t : kTexts) args.push_back(hex(t));
      const nlohmann::json want = atlasOracle(args);
      ASSERT_EQ(want.size(), kTexts.size());
      for (size_t i = 0; i < kTexts.size(); ++i)
        EXPECT_NEAR(measureText(*atlas, kTexts[i], size), double(want[i]), 1e-9)
            << path << " at " << size << ": " << hex(kTexts[i]);
    }
  }
}

TEST_F(AtlasRecording, AAndVAt20Point4) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuAtlas);
  const int32_t a = glyphOf(*atlas, 'A'), v = glyphOf(*atlas, 'V');
  const double kern = kerning(*atlas->font, a, v);
  ASSERT_NE(kern, 0);  // DejaVu kerns this pair
  EXPECT_EQ(measureText(*atlas, "AV", 20.4),
            glyphEntry(*atlas, a, 20).advance + kern * 20.4 / 2048 + glyphEntry(*atlas, v, 20).advance);
  EXPECT_EQ(atlas->glyphs.size(), 2u);  // only size-20 entries were made
  EXPECT_DOUBLE_EQ(kerningPx(*atlas, a, v, 20.4), kern * 20.4 / 2048);
}

TEST_F(AtlasRecording, TruncatedFormsMeasureTheReplacementGlyph) {
  // DejaVu maps U+FFFD; Liberation Sans does not, so the lone 0xE2 is its glyph 0.
  GlyphAtlasPtr dejavu = loadGlyphAtlas(kDejaVuAtlas);
  GlyphAtlasPtr liberation = loadGlyphAtlas(kLiberation);
  ASSERT_NE(glyphIndex(*dejavu->font, 0xFFFD), 0);
  ASSERT_EQ(glyphIndex(*liberation->font, 0xFFFD), 0);
  EXPECT_EQ(measureText(*dejavu, "\xe2", 16), glyphEntry(*dejavu, glyphIndex(*dejavu->font, 0xFFFD), 16).advance);
  EXPECT_EQ(measureText(*liberation, "\xe2", 16), glyphEntry(*liberation, 0, 16).advance);
}

TEST_F(AtlasRecording, CaretIndexAtEqualsTheNearestMiddle) {
  const std::string text = "AVA W\xc3\xa9!\xe2";
  for (const char* path : {kDejaVuAtlas, kLiberation}) {
    GlyphAtlasPtr atlas = loadGlyphAtlas(path);
    for (double size : {20.4, 13.0}) {
      std::vector<std::string> args = {"carets", path, std::to_string(size), hex(text)};
      std::vector<double> xs;
      for (double x = -5; x < measureText(*atlas, text, size) + 10; x += 0.75) xs.push_back(x);
      for (double x : xs) args.push_back(std::to_string(x));
      const nlohmann::json want = atlasOracle(args);
      ASSERT_EQ(want.size(), xs.size());
      for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_EQ(caretIndexAt(*atlas, text, size, std::stod(std::to_string(xs[i]))), int64_t(want[i]))
            << path << " at " << size << ", x " << xs[i];
    }
    // Before the first middle 0, past the last the byte length; an empty text 0.
    EXPECT_EQ(caretIndexAt(*atlas, text, 13, -100), 0);
    EXPECT_EQ(caretIndexAt(*atlas, text, 13, 1e6), int64_t(text.size()));
    EXPECT_EQ(caretIndexAt(*atlas, "", 13, 5), 0);
  }
}

TEST_F(AtlasRecording, VerticalMetrics) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuAtlas);
  const nlohmann::json ref = atlasOracle({"glyphs", kDejaVuAtlas, "A"});
  // DejaVu Sans does not ask for its typographic metrics, so hhea's values hold.
  const double upem = ref["unitsPerEm"], asc = ref["hhea"][0], desc = ref["hhea"][1], gap = ref["hhea"][2];
  for (double size : {13.0, 20.4}) {
    EXPECT_DOUBLE_EQ(fontAscent(*atlas, size), size / upem * asc);
    EXPECT_DOUBLE_EQ(fontDescent(*atlas, size), size / upem * desc);
    EXPECT_LT(fontDescent(*atlas, size), 0);
    EXPECT_DOUBLE_EQ(lineHeight(*atlas, size), (asc - desc + gap) * size / upem);
  }
}

TEST_F(AtlasRecording, LoadingAMissingFontMakesNoAtlas) {
  EXPECT_ANY_THROW(loadGlyphAtlas("/nonexistent/font.ttf"));
  EXPECT_TRUE(gpu.calls.empty());
}

}  // namespace
}  // namespace mirsel
