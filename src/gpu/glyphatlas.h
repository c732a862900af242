// Screen text: a Font prepared for drawing at any pixel size. Glyph bitmaps are rasterised on first
// use, packed in rows into a square 8-bit GPU texture (a glyph page, which several fonts and the
// canvas's icons may share, so that a form of labels, bold headings and icons draws from one
// texture) and remembered per glyph and pixel size; the same object measures text (widths, caret
// positions, kerning, ascent, descent, line height).
//
// The drawing contract the entries serve: a pen starts at the text's left end on the baseline, the
// baseline y is rounded to a whole pixel, and for each glyph the pen first takes kerningPx of the
// previous and current glyph, the glyph's bitmap (if any) is drawn with its top-left pixel at
// (round(pen x) + offsetX, round(baseline y) + offsetY), and the pen then takes the unrounded
// advance. Main thread only; GPU calls need the drawing window's context current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/ttf.h"
#include "gpu/color.h"
#include "gpu/gpu.h"

namespace mirsel {

struct GlyphEntry {
  int32_t glyph = 0;
  // The bitmap's rectangle in texture coordinates: left, top, right, bottom.
  float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
  int32_t w = 0, h = 0;  // 0 when the glyph has no bitmap
  // Whole numbers: the bitmap's top-left pixel from the pen point on the baseline, y down.
  double offsetX = 0, offsetY = 0;
  double advance = 0;  // pixels at this size, not rounded
  bool valid = false;
};

// A text laid out once at one size: each glyph's entry and the pen's distance from the start where
// its bitmap is placed (kerning taken), and the whole advance. Labels are drawn every frame with
// the same words, so the layout is kept instead of walking the font's tables again.
struct TextRunGlyph {
  GlyphEntry entry;
  double pen = 0;
};
struct TextRun {
  double width = 0;
  std::vector<TextRunGlyph> glyphs;
};
struct TextRunHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TextRunTable = std::unordered_map<std::string, TextRun, TextRunHash, std::equal_to<>>;
// A slot of the front of the run tables: a short text, its size's bits and its kept run.
struct RecentTextRun {
  uint64_t sizeBits = 0;
  const TextRun* run = nullptr;  // nullptr: empty
  uint8_t length = 0;
  char text[23] = {};
};

// A rectangle of a page's texels given to one user as a whole (the canvas's icon masks), which
// packs it itself.
struct GlyphPageBlock {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

// The texture the glyphs of one or more atlases (and blocks of other masks) are packed into: rows
// of bitmaps with a blank texel between them, placed from the top left. When a bitmap does not fit,
// the side doubles; every bitmap keeps its texel position, so only texture coordinates, which are
// relative to the side, change, and each atlas on the page brings its entries up to date at its
// next use.
struct GlyphPage {
  GlyphPage() = default;
  // Frees the texture with the page (the drawing window's context must be current).
  ~GlyphPage();
  GlyphPage(const GlyphPage&) = delete;
  GlyphPage& operator=(const GlyphPage&) = delete;

  GpuTexture texture;  // TextureFormat::r8, width x height, linear filtering, clamped to the edge
  int32_t width = 0;
  int32_t height = 0;           // always equal to width
  std::vector<uint8_t> pixels;  // width x height, row 0 at the top; what the texture holds
  int32_t penX = 1;             // left edge for the next bitmap in the current row
  int32_t penY = 1;             // top of the current row
  int32_t rowHeight = 0;
  uint32_t growths = 0;  // how often the side has doubled
  // Blocks whose user has gone, given again to the next one that asks for their size: a window
  // opened and closed over and over must not take a new block each time.
  std::vector<GlyphPageBlock> freeBlocks;
};

using GlyphPagePtr = std::shared_ptr<GlyphPage>;

struct GlyphAtlas {
  GlyphAtlas() = default;
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  FontPtr font;
  // Never null: an atlas made without a texture (for measuring) has a page of side 0, on which
  // nothing is placed.
  GlyphPagePtr page = std::make_shared<GlyphPage>();
  // The page side the entries' texture coordinates (and the kept runs) were made for; behind the
  // page's side after another atlas of the page grew it, until this atlas is next used.
  int32_t entrySide = 0;
  std::unordered_map<uint64_t, GlyphEntry> glyphs;  // keyed by glyphCacheKey
  double exponent = 1.0;
  // Laid-out texts per size (the size's bits as key); emptied when the page grows, since the
  // entries' texture coordinates change, and when the atlas holds too many.
  std::unordered_map<uint64_t, TextRunTable> runs;
  size_t runCount = 0;
  // Every label is looked up once or twice a frame: short texts are found first in these slots
  // (sets of a few, placed by a cheap mix of the text's words), before the tables and their
  // string hash. Emptied with the tables.
  std::vector<RecentTextRun> recentRuns;
};

using GlyphAtlasPtr = std::shared_ptr<GlyphAtlas>;

// The largest side an atlas grows to; a glyph that would need more is kept without a bitmap.
inline constexpr int32_t kLargestAtlasSide = 16384;

// The glyph cache's key: the glyph in the high half, the pixel size in the low half.
inline uint64_t glyphCacheKey(int32_t glyph, int32_t pixelSize) {
  return (uint64_t(uint32_t(glyph)) << 32) | uint32_t(pixelSize);
}

// The side of a page the UI's fonts share with the canvas's icons: their block of 1024 x 1024 fits
// beside the glyphs.
inline constexpr int32_t kUiGlyphPageSide = 2048;

// An empty page of side x side texels; passes on the GPU layer's errors.
GlyphPagePtr newGlyphPage(int32_t side);
// An atlas of side x side pixels for the font, on a page of its own; passes on the GPU layer's
// errors.
GlyphAtlasPtr newGlyphAtlas(FontPtr font, int32_t side);
// An atlas for the font on a page other atlases may use too.
GlyphAtlasPtr newGlyphAtlas(FontPtr font, GlyphPagePtr page);
// Opens a font reference (a path, or a path, '#' and a face number) into an atlas of side 1024.
GlyphAtlasPtr loadGlyphAtlas(const std::string& fontRef);
// Opens a font reference into an atlas on the page.
GlyphAtlasPtr loadGlyphAtlas(const std::string& fontRef, GlyphPagePtr page);
// Puts the atlas on the page (not null): its entries and kept runs are forgotten, its glyphs are
// rasterised again into the page as they are asked for, and its old page is dropped.
void useGlyphPage(GlyphAtlas& atlas, GlyphPagePtr page);
// Moves onto to the page of from (see useGlyphPage); nothing changes when they share it already.
void shareGlyphPage(GlyphAtlas& onto, const GlyphAtlas& from);

// A block of w x h texels of the page, placed in its rows as a bitmap of that size would be (the
// page growing if need be), or a block of that size given back earlier; false when the page cannot
// grow to take it. Passes on the GPU layer's errors; a refused growth leaves the page as it was.
bool reserveGlyphPageBlock(GlyphPage& page, int32_t w, int32_t h, GlyphPageBlock& block);
// Gives a block back for the next reserveGlyphPageBlock of its size.
void releaseGlyphPageBlock(GlyphPage& page, const GlyphPageBlock& block);
// Writes w x h texels (rows of w bytes) at (x, y) into the page's pixels and its texture, so that
// they survive a growth of the page.
void storeGlyphPagePixels(GlyphPage& page, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* texels);

// The entry of a glyph at a whole pixel size, rasterised and packed on first use.
GlyphEntry glyphEntry(GlyphAtlas& atlas, int32_t glyph, int32_t pixelSize);

// The text laid out at the size into the run, every entry where the atlas keeps it after the walk.
void layOutText(GlyphAtlas& atlas, std::string_view text, double size, TextRun& run);
// The text laid out at the size, kept for the next call; nullptr for a text too long to keep. The
// pointer holds until the next call on the atlas, and its entries' texture coordinates until the
// next call on any atlas of the page.
const TextRun* shapedText(GlyphAtlas& atlas, std::string_view text, double size);
// Width in pixels of a UTF-8 text at a size in pixels, unrounded.
double measureText(GlyphAtlas& atlas, std::string_view text, double size);
// The byte offset of the caret position nearest to the distance x from the text's left end.
int64_t caretIndexAt(GlyphAtlas& atlas, std::string_view text, double size, double x);

double kerningPx(GlyphAtlas& atlas, int32_t left, int32_t right, double size);
double fontAscent(const GlyphAtlas& atlas, double size);
double fontDescent(const GlyphAtlas& atlas, double size);  // negative below the baseline
double lineHeight(const GlyphAtlas& atlas, double size);

// A measuring size as the whole pixel size of the cached bitmaps: rounded half away from zero.
int32_t atlasPixelSize(double size);

}  // namespace mirsel
