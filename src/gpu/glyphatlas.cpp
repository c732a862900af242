// The glyph atlas: rasterising glyphs on first use, shelf packing into a page's texture that doubles
// when full, and text measuring over the cached entries.
#include "gpu/glyphatlas.h"

#include <cmath>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/errors.h"
#include "base/utf8.h"
#include "fonts/glyphwalk.h"

namespace mirsel {

namespace {

// Where a bitmap of w x h goes, and the side the page must have for it; fits is false when that
// side would pass the largest one.
struct Placement {
  bool fits = false;
  int32_t side = 0;
  int32_t x = 0, y = 0;
  bool newRow = false;
};

Placement placeBitmap(const GlyphPage& page, int32_t w, int32_t h) {
  Placement p;
  int64_t side = page.width;
  // A page made without a texture (a measuring atlas's) has no side to double: nothing is placed.
  if (side < 1) return p;
  // A bitmap wider than a whole row widens the page until a row can take it.
  while (int64_t(w) + 2 > side) {
    side *= 2;
    if (side > kLargestAtlasSide) return p;
  }
  int64_t x = page.penX, y = page.penY;
  if (x + w + 1 > side) {
    p.newRow = true;
    x = 1;
    y = y + page.rowHeight + 1;
  }
  while (y + h + 1 > side) {
    side *= 2;
    if (side > kLargestAtlasSide) return p;
  }
  p.fits = true;
  p.side = static_cast<int32_t>(side);
  p.x = static_cast<int32_t>(x);
  p.y = static_cast<int32_t>(y);
  return p;
}

// Grows the page to newSide, keeping every bitmap at its texel position. The new texture is made
// before anything changes, so a growth the GPU refuses leaves the page exactly as it was (texture
// and pixels) and the error passes on. The atlases on the page rescale their entries when next used.
void growGlyphPage(GlyphPage& page, int32_t newSide) {
  std::vector<uint8_t> grown(size_t(newSide) * size_t(newSide), 0);
  for (int32_t row = 0; row < page.height; ++row)
    std::memcpy(grown.data() + size_t(row) * size_t(newSide),
                page.pixels.data() + size_t(row) * size_t(page.width), size_t(page.width));
  GpuTexture texture = gpuNewTexture(newSide, newSide, TextureFormat::r8, grown.data(), true, true);
  if (page.texture) gpuDestroyTexture(page.texture);
  page.texture = std::move(texture);
  page.pixels = std::move(grown);
  page.width = page.height = newSide;
  page.growths += 1;
}

// Places a w x h bitmap in the page's rows, growing the page first where it must; false, with
// nothing changed, when the page cannot grow that far.
bool placeOnPage(GlyphPage& page, int32_t w, int32_t h, int32_t& x, int32_t& y) {
  const Placement p = placeBitmap(page, w, h);
  if (!p.fits) return false;
  // The row break is taken only once the growth has succeeded, so a refusal changes nothing.
  if (p.side != page.width) growGlyphPage(page, p.side);
  if (p.newRow) {
    page.penX = 1;
    page.penY = p.y;
    page.rowHeight = 0;
  }
  page.penX = p.x + w + 1;
  page.rowHeight = std::max(page.rowHeight, h);
  x = p.x;
  y = p.y;
  return true;
}

void forgetRuns(GlyphAtlas& atlas) {
  atlas.runs.clear();
  atlas.recentRuns.clear();
  atlas.runCount = 0;
}

// Brings the entries' texture coordinates to the page's side after a growth (by this atlas or
// another on the page). The side only doubles, so the factor is a power of two and every
// coordinate stays exact; the kept runs hold copies of the old entries and go.
void followPageGrowth(GlyphAtlas& atlas) {
  const int32_t side = atlas.page->width;
  if (atlas.entrySide == side) return;
  const float factor = float(atlas.entrySide) / float(side);
  for (auto& [key, e] : atlas.glyphs) {
    e.uMin *= factor;
    e.vMin *= factor;
    e.uMax *= factor;
    e.vMax *= factor;
  }
  atlas.entrySide = side;
  forgetRuns(atlas);
}

GlyphEntry rasterizeGlyph(GlyphAtlas& atlas, int32_t glyph, int32_t pixelSize) {
  const GlyphShape& shape = glyphShape(*atlas.font, glyph);
  const double scale = double(pixelSize) / atlas.font->unitsPerEm;
  GlyphEntry e;
  e.glyph = glyph;
  e.advance = shape.advance * scale;
  e.valid = true;
  // A space, or a frame past 4096 pixels: measurable, never drawn.
  const GlyphMask mask = rasterizeGlyphShape(shape, scale, atlas.exponent);
  if (mask.w == 0 || mask.h == 0) return e;

  GlyphPage& page = *atlas.page;
  int32_t x = 0, y = 0;
  if (!placeOnPage(page, mask.w, mask.h, x, y)) return e;
  followPageGrowth(atlas);
  storeGlyphPagePixels(page, x, y, mask.w, mask.h, mask.alpha.data());

  e.w = mask.w;
  e.h = mask.h;
  e.offsetX = mask.x0;
  e.offsetY = mask.y0;
  const float side = float(page.width);
  e.uMin = float(x) / side;
  e.vMin = float(y) / side;
  e.uMax = float(x + mask.w) / side;
  e.vMax = float(y + mask.h) / side;
  return e;
}

}  // namespace

GlyphPage::~GlyphPage() {
  if (!texture) return;
  try {
    gpuDestroyTexture(texture);
  } catch (...) {
    // The backend that made the texture is gone (its context with it); nothing is left to free.
  }
}

GlyphPagePtr newGlyphPage(int32_t side) {
  if (side < 1 || side > kLargestAtlasSide) throw ValueError("Glyph atlas side out of range: " + std::to_string(side));
  auto page = std::make_shared<GlyphPage>();
  page->width = page->height = side;
  page->pixels.assign(size_t(side) * size_t(side), 0);
  page->texture = gpuNewTexture(side, side, TextureFormat::r8, nullptr, true, true);
  return page;
}

GlyphAtlasPtr newGlyphAtlas(FontPtr font, GlyphPagePtr page) {
  auto atlas = std::make_shared<GlyphAtlas>();
  atlas->font = std::move(font);
  atlas->exponent = 1.0;
  useGlyphPage(*atlas, std::move(page));
  return atlas;
}

GlyphAtlasPtr newGlyphAtlas(FontPtr font, int32_t side) {
  return newGlyphAtlas(std::move(font), newGlyphPage(side));
}

GlyphAtlasPtr loadGlyphAtlas(const std::string& fontRef) { return newGlyphAtlas(loadFontFile(fontRef), 1024); }

GlyphAtlasPtr loadGlyphAtlas(const std::string& fontRef, GlyphPagePtr page) {
  return newGlyphAtlas(loadFontFile(fontRef), std::move(page));
}

void useGlyphPage(GlyphAtlas& atlas, GlyphPagePtr page) {
  if (!page) page = std::make_shared<GlyphPage>();
  if (page == atlas.page) return;
  atlas.page = std::move(page);
  atlas.entrySide = atlas.page->width;
  atlas.glyphs.clear();
  forgetRuns(atlas);
}

void shareGlyphPage(GlyphAtlas& onto, const GlyphAtlas& from) {
  useGlyphPage(onto, from.page);
}

bool reserveGlyphPageBlock(GlyphPage& page, int32_t w, int32_t h, GlyphPageBlock& block) {
  if (w < 1 || h < 1) return false;
  for (auto it = page.freeBlocks.begin(); it != page.freeBlocks.end(); ++it)
    if (it->w == w && it->h == h) {
      block = *it;
      page.freeBlocks.erase(it);
      return true;
    }
  int32_t x = 0, y = 0;
  if (!placeOnPage(page, w, h, x, y)) return false;
  block = {x, y, w, h};
  return true;
}

void releaseGlyphPageBlock(GlyphPage& page, const GlyphPageBlock& block) {
  if (block.w > 0 && block.h > 0) page.freeBlocks.push_back(block);
}

void storeGlyphPagePixels(GlyphPage& page, int32_t x, int32_t y, int32_t w, int32_t h,
                          const uint8_t* texels) {
  if (x < 0 || y < 0 || w < 1 || h < 1 || int64_t(x) + w > page.width || int64_t(y) + h > page.height)
    throw ValueError("Glyph page texels out of range");
  for (int32_t row = 0; row < h; ++row)
    std::memcpy(page.pixels.data() + size_t(y + row) * size_t(page.width) + size_t(x),
                texels + size_t(row) * size_t(w), size_t(w));
  gpuUpdateTextureRegion(page.texture, x, y, w, h, texels, 0, 0);
}

GlyphEntry glyphEntry(GlyphAtlas& atlas, int32_t glyph, int32_t pixelSize) {
  followPageGrowth(atlas);
  const uint64_t key = glyphCacheKey(glyph, pixelSize);
  auto found = atlas.glyphs.find(key);
  if (found != atlas.glyphs.end()) return found->second;
  GlyphEntry e = rasterizeGlyph(atlas, glyph, pixelSize);
  atlas.glyphs.emplace(key, e);
  return e;
}

int32_t atlasPixelSize(double size) {
  const double r = std::round(size);
  if (!(r > -2147483648.0)) return INT32_MIN;  // also NaN
  if (r > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// Walks the text's characters: step(byte offset, kerning before the glyph, its entry) for each,
// until step returns false. Kerning is at the unrounded size, entries at the whole pixel size.
template <class Step>
void walkTextGlyphs(GlyphAtlas& atlas, std::string_view text, double size, Step step) {
  const int32_t s = atlasPixelSize(size);
  int32_t previous = 0;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8At(text, i);
    const int32_t g = glyphIndex(*atlas.font, c.codePoint);
    const double kern = previous != 0 ? kerningPx(atlas, previous, g, size) : 0.0;
    if (!step(i, kern, glyphEntry(atlas, g, s))) return;
    previous = g;
    i += size_t(c.length);
  }
}

namespace {

// Texts longer than this are paragraphs laid out once per change, not labels: they are not kept.
constexpr size_t kLongestKeptRun = 256;
constexpr size_t kMostKeptRuns = 16384;

}  // namespace

void layOutText(GlyphAtlas& atlas, std::string_view text, double size, TextRun& run) {
  const auto walk = [&] {
    run.glyphs.clear();
    double moved = 0;
    walkTextGlyphs(atlas, text, size, [&](size_t, double kern, const GlyphEntry& e) {
      moved += kern;
      run.glyphs.push_back({e, moved});
      moved += e.advance;
      return true;
    });
    run.width = moved;
  };
  followPageGrowth(atlas);
  const int32_t side = atlas.page->width;
  walk();
  // A glyph rasterised on the way may have grown the page and moved the entries taken before it;
  // every glyph is in place now, so a second walk reads them where they stay.
  if (atlas.page->width != side) walk();
}

namespace {

// Sets of four slots: up to four texts that share a set all stay. A tree of two thousand rows
// spreads its labels over the sets unevenly; with two slots a set the few sets given three labels
// lost all three every frame.
constexpr size_t kRecentRunWays = 4;
constexpr size_t kRecentRunSets = 2048;  // a power of two

// A short text as a slot holds it: the length byte and the bytes after it, zero past the text, read
// as three words. Comparing and mixing three words needs no call and no loop over the bytes.
struct ShortTextKey {
  uint64_t w[3];
};
constexpr size_t kKeyOffset = offsetof(RecentTextRun, length);
static_assert(offsetof(RecentTextRun, text) == kKeyOffset + 1 && sizeof(RecentTextRun::text) == 23);

ShortTextKey shortTextKey(std::string_view text) {
  unsigned char bytes[24] = {};
  bytes[0] = uint8_t(text.size());
  std::memcpy(bytes + 1, text.data(), text.size());
  ShortTextKey k;
  std::memcpy(k.w, bytes, sizeof k.w);
  return k;
}

ShortTextKey slotKey(const RecentTextRun& slot) {
  ShortTextKey k;
  std::memcpy(k.w, reinterpret_cast<const unsigned char*>(&slot) + kKeyOffset, sizeof k.w);
  return k;
}

void storeSlotKey(RecentTextRun& slot, const ShortTextKey& k) {
  std::memcpy(reinterpret_cast<unsigned char*>(&slot) + kKeyOffset, k.w, sizeof k.w);
}

// The set of a short text: every byte of it, its length and its size mixed, so that labels alike
// but for a middle digit ("Part 1234", "Part 1734") spread over the sets.
size_t recentRunSet(const ShortTextKey& k, uint64_t sizeBits) {
  uint64_t h = k.w[0] * 0x9e3779b97f4a7c15ull ^ k.w[1] * 0xc2b2ae3d27d4eb4full ^ k.w[2] * 0x165667b19e3779f9ull ^
               sizeBits * 0x27d4eb2f165667c5ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return size_t(h >> 40) & (kRecentRunSets - 1);
}

// The kept run of the text, laid out now when it has none.
const TextRun* keptRun(GlyphAtlas& atlas, std::string_view text, double size, uint64_t bits) {
  TextRunTable& table = atlas.runs[bits];
  if (auto found = table.find(text); found != table.end()) return &found->second;
  TextRun run;
  layOutText(atlas, text, size, run);
  if (atlas.runCount >= kMostKeptRuns) forgetRuns(atlas);
  atlas.runCount += 1;
  return &atlas.runs[bits].emplace(std::string(text), std::move(run)).first->second;
}

}  // namespace

const TextRun* shapedText(GlyphAtlas& atlas, std::string_view text, double size) {
  // Buttons with an icon alone measure and draw their empty label every frame.
  static const TextRun kNoText;
  if (text.empty()) return &kNoText;
  if (text.size() > kLongestKeptRun) return nullptr;
  // The slots hold runs of the page's old side until this atlas follows a growth.
  followPageGrowth(atlas);
  uint64_t bits = 0;
  static_assert(sizeof(bits) == sizeof(size));
  std::memcpy(&bits, &size, sizeof(bits));
  if (text.size() > sizeof(RecentTextRun::text)) return keptRun(atlas, text, size, bits);
  const ShortTextKey key = shortTextKey(text);
  const size_t at = kRecentRunWays * recentRunSet(key, bits);
  // A slot that was never filled holds length 0, which no text here has.
  const auto holds = [&](const RecentTextRun& slot) {
    const ShortTextKey k = slotKey(slot);
    return ((k.w[0] ^ key.w[0]) | (k.w[1] ^ key.w[1]) | (k.w[2] ^ key.w[2]) | (slot.sizeBits ^ bits)) == 0;
  };
  if (!atlas.recentRuns.empty())
    for (size_t i = at; i < at + kRecentRunWays; ++i)
      if (holds(atlas.recentRuns[i])) return atlas.recentRuns[i].run;
  const TextRun* run = keptRun(atlas, text, size, bits);
  // Laying the text out may have grown the page and emptied the slots.
  if (atlas.recentRuns.empty()) atlas.recentRuns.resize(kRecentRunWays * kRecentRunSets);
  // The newest text takes the first place; the others move one place on and the oldest leaves.
  for (size_t i = at + kRecentRunWays - 1; i > at; --i) atlas.recentRuns[i] = atlas.recentRuns[i - 1];
  RecentTextRun& slot = atlas.recentRuns[at];
  slot.sizeBits = bits;
  slot.run = run;
  storeSlotKey(slot, key);
  return run;
}

double measureText(GlyphAtlas& atlas, std::string_view text, double size) {
  if (const TextRun* run = shapedText(atlas, text, size)) return run->width;
  double total = 0;
  walkTextGlyphs(atlas, text, size, [&](size_t, double kern, const GlyphEntry& e) {
    // In the order a pen moves, so that drawn text ends exactly at the measured width.
    total += kern;
    total += e.advance;
    return true;
  });
  return total;
}

int64_t caretIndexAt(GlyphAtlas& atlas, std::string_view text, double size, double x) {
  double total = 0;
  int64_t found = int64_t(text.size());
  walkTextGlyphs(atlas, text, size, [&](size_t i, double kern, const GlyphEntry& e) {
    const double m = e.advance + kern;
    if (x < total + m / 2) {
      found = int64_t(i);
      return false;
    }
    total += m;
    return true;
  });
  return found;
}

double kerningPx(GlyphAtlas& atlas, int32_t left, int32_t right, double size) {
  return kerning(*atlas.font, left, right) * size / atlas.font->unitsPerEm;
}

double fontAscent(const GlyphAtlas& atlas, double size) {
  return size / atlas.font->unitsPerEm * atlas.font->ascent;
}

double fontDescent(const GlyphAtlas& atlas, double size) {
  return size / atlas.font->unitsPerEm * atlas.font->descent;
}

double lineHeight(const GlyphAtlas& atlas, double size) {
  const Font& f = *atlas.font;
  return (f.ascent - f.descent + f.lineGap) * size / f.unitsPerEm;
}

}  // namespace mirsel
