// Lossless WebP image decoding: transforms, colour cache, prefix-code groups, backward references
// and the inverse transforms, straight into one pixel array of the final size.
#include <algorithm>
#include <cstdlib>

#include "codecs/vp8l.h"
#include "base/formaterror.h"
#include "codecs/webp_internal.h"

namespace mirsel {
namespace {

// The number of blocks of 1 << bits that cover v: 17 pixels in blocks of 4 give 20 >> 2 = 5.
constexpr int32_t divRoundUp(int32_t v, int bits) {
  return (v + (1 << bits) - 1) >> bits;
}

// The 120 short distance codes: (x, y) offsets of the source pixel, nearest first.
constexpr int8_t kDistanceMap[120][2] = {
    {0, 1},  {1, 0},  {1, 1},  {-1, 1}, {0, 2},  {2, 0},  {1, 2},  {-1, 2}, {2, 1},  {-2, 1}, {2, 2}, {-2, 2},
    {0, 3},  {3, 0},  {1, 3},  {-1, 3}, {3, 1},  {-3, 1}, {2, 3},  {-2, 3}, {3, 2},  {-3, 2}, {0, 4}, {4, 0},
    {1, 4},  {-1, 4}, {4, 1},  {-4, 1}, {3, 3},  {-3, 3}, {2, 4},  {-2, 4}, {4, 2},  {-4, 2}, {0, 5}, {3, 4},
    {-3, 4}, {4, 3},  {-4, 3}, {5, 0},  {1, 5},  {-1, 5}, {5, 1},  {-5, 1}, {2, 5},  {-2, 5}, {5, 2}, {-5, 2},
    {4, 4},  {-4, 4}, {3, 5},  {-3, 5}, {5, 3},  {-5, 3}, {0, 6},  {6, 0},  {1, 6},  {-1, 6}, {6, 1}, {-6, 1},
    {2, 6},  {-2, 6}, {6, 2},  {-6, 2}, {4, 5},  {-4, 5}, {5, 4},  {-5, 4}, {3, 6},  {-3, 6}, {6, 3}, {-6, 3},
    {0, 7},  {7, 0},  {1, 7},  {-1, 7}, {5, 5},  {-5, 5}, {7, 1},  {-7, 1}, {4, 6},  {-4, 6}, {6, 4}, {-6, 4},
    {2, 7},  {-2, 7}, {7, 2},  {-7, 2}, {3, 7},  {-3, 7}, {7, 3},  {-7, 3}, {5, 6},  {-5, 6}, {6, 5}, {-6, 5},
    {8, 0},  {4, 7},  {-4, 7}, {7, 4},  {-7, 4}, {8, 1},  {8, 2},  {6, 6},  {-6, 6}, {8, 3},  {5, 7}, {-5, 7},
    {7, 5},  {-7, 5}, {8, 4},  {6, 7},  {-6, 7}, {7, 6},  {-7, 6}, {8, 5},  {7, 7},  {-7, 7}, {8, 6}, {8, 7}};

// Turns a prefix symbol and its extra bits into a length or distance code, counted from 1.
// Prefixes 0 to 3 give 1 to 4 directly. Prefix 5 has one extra bit and offset 3 << 1 = 6, so it
// gives 7 or 8.
inline int32_t readPrefixValue(Vp8lBitReader& r, int32_t prefix) {
  if (prefix < 4) return prefix + 1;
  const int extra = (prefix - 2) >> 1;
  const int32_t offset = (2 + (prefix & 1)) << extra;
  return offset + static_cast<int32_t>(readVp8lBits(r, extra)) + 1;
}

// Codes up to 120 name a nearby pixel: code 1 is the one directly above, at distance width, and
// code 2 the one to the left, at distance 1. Larger codes are plain distances plus 120.
inline int32_t mapDistance(int32_t code, int32_t width) {
  if (code > 120) return code - 120;
  const int32_t d = kDistanceMap[code - 1][0] + kDistanceMap[code - 1][1] * width;
  // In a narrow image an offset up and to the right can come out as 0 or less: (-1, 1) at width 1
  // gives 0. It is raised to 1.
  return d < 1 ? 1 : d;
}

// Takes the top bits of a multiplicative hash. bits must be at least 1, since a shift by 32 is
// undefined.
inline uint32_t cacheIndex(uint32_t pixel, int bits) {
  return (pixel * 0x1E35A7BDu) >> (32 - bits);
}

struct Groups {
  std::vector<PrefixGroup> groups;
  std::vector<uint16_t> meta;  // group of each meta block, renumbered
  // Zero means that one group serves the whole image and meta is empty.
  int metaBits = 0;
  int32_t metaWidth = 0;
};

Groups readPrefixGroups(Vp8lDecoder& dec, int32_t width, int32_t height, int cacheBits, bool topLevel) {
  Groups out;
  int32_t numGroups = 1;
  // Only the top-level image may have several groups. The images nested in it are read with
  // topLevel false, which also ends the recursion through readVp8lImage.
  if (topLevel && readVp8lBits(dec.reader, 1)) {
    out.metaBits = static_cast<int>(readVp8lBits(dec.reader, 3)) + 2;
    int32_t mw = divRoundUp(width, out.metaBits);
    const int32_t mh = divRoundUp(height, out.metaBits);
    // The nested image appends its own tables to dec.tables. They are of no use once its pixels
    // are out, so the vector is cut back to this mark.
    const size_t mark = dec.tables.size();
    const Vp8lPixels img = readVp8lImage(dec, mw, mh, false, {}, 0, 0);
    dec.tables.resize(mark);
    out.metaWidth = mw;
    out.meta.resize(img.size());
    int32_t largest = 0;
    for (size_t i = 0; i < img.size(); ++i) {
      // The group number is the 16 bits of the red and green bytes.
      const int32_t g = static_cast<int32_t>((img[i] >> 8) & 0xffff);
      out.meta[i] = static_cast<uint16_t>(g);
      largest = std::max(largest, g);
    }
    numGroups = largest + 1;
  }

  // Renumber when the count is implausible, so that unused groups keep no tables.
  std::vector<int32_t> mapping;
  // With only groups 0 and 5000 in use, they become 0 and 1 and just two entries are allocated.
  // Numbers are handed out in order of first appearance, and -1 marks the unused ones.
  if (numGroups > 1000 || numGroups > static_cast<int64_t>(width) * height) {
    mapping.assign(static_cast<size_t>(numGroups), -1);
    int32_t next = 0;
    for (uint16_t& g : out.meta) {
      if (mapping[g] < 0) mapping[g] = next++;
      g = static_cast<uint16_t>(mapping[g]);
    }
    out.groups.resize(static_cast<size_t>(next));
  } else {
    out.groups.resize(static_cast<size_t>(numGroups));
  }
  if (vp8lTruncated(dec.reader)) formatError("WebP", "truncated VP8L data");

  const int32_t cacheSize = cacheBits > 0 ? (1 << cacheBits) : 0;
  // Green shares its alphabet with 24 length prefixes and the cache slots: 256 + 24 = 280 before
  // the cache is added.
  const int32_t alphabets[5] = {280 + cacheSize, 256, 256, 256, 40};
  for (int32_t g = 0; g < numGroups; ++g) {
    const size_t mark = dec.tables.size();
    int32_t idx[5];
    for (int k = 0; k < 5; ++k)
      idx[k] = readPrefixCode(dec.reader, alphabets[k], dec.codeLengths, dec.tables);
    const int32_t slot = mapping.empty() ? g : mapping[static_cast<size_t>(g)];
    // The codes of an unused group still have to be read to reach the next one, but their tables
    // are dropped.
    if (slot < 0) {
      dec.tables.resize(mark);
      continue;
    }
    PrefixGroup& pg = out.groups[static_cast<size_t>(slot)];
    pg.green = idx[0];
    pg.red = idx[1];
    pg.blue = idx[2];
    pg.alpha = idx[3];
    pg.distance = idx[4];
    const uint32_t r = dec.tables[static_cast<size_t>(idx[1])];
    const uint32_t b = dec.tables[static_cast<size_t>(idx[2])];
    const uint32_t a = dec.tables[static_cast<size_t>(idx[3])];
    // A zero upper half in the root entry marks a code with a single symbol, which costs no bits.
    // If that holds for red, blue and alpha, the green symbol alone decides the pixel.
    pg.trivial = (r >> 16) == 0 && (b >> 16) == 0 && (a >> 16) == 0;
    pg.alphaTrivial = (a >> 16) == 0;
    // Each byte counts only if its own code has a single symbol, so the pixel loop checks trivial
    // or alphaTrivial before using it.
    pg.literal = ((a & 0xff) << 24) | ((r & 0xff) << 16) | (b & 0xff);
  }
  return out;
}

// Decodes width * height pixels in reading order. pos, col and row move together, with pos = row *
// width + col, and each branch has to update all three as well as the cache.
void decodeVp8lPixels(Vp8lDecoder& dec, int32_t width, int32_t height, int cacheBits, const Groups& gr,
                      uint32_t* out, const ProgressFn& progress, int32_t first, int32_t last) {
  Vp8lBitReader& r = dec.reader;
  // A raw pointer is enough as no tables are added while pixels are decoded.
  const uint32_t* tables = dec.tables.data();
  const int64_t total = static_cast<int64_t>(width) * height;
  // Slots start at zero, so a slot that was never filled reads as pixel 0.
  std::vector<uint32_t> cache(cacheBits > 0 ? (size_t{1} << cacheBits) : 0, 0);
  const int metaBits = gr.metaBits;
  const int32_t metaMask = metaBits > 0 ? (1 << metaBits) - 1 : 0;
  const PrefixGroup* group = &gr.groups[0];
  int64_t pos = 0;
  int32_t col = 0, row = 0;
  int32_t nextMark = 64;

  auto lookupGroup = [&]() {
    group = &gr.groups[gr.meta[static_cast<size_t>((row >> metaBits) * gr.metaWidth + (col >> metaBits))]];
  };
  auto rowsDone = [&]() {
    // A backward reference can finish several rows at once, so the next mark is set from the row
    // reached and not in fixed steps.
    if (progress && row >= nextMark) {
      progress(first + static_cast<int32_t>(static_cast<int64_t>(row) * (last - first) / height), 1000);
      nextMark = row + 64;
    }
  };

  while (pos < total) {
    // Column 0 always passes this test, so a new row gets its group here too.
    if (metaBits > 0 && (col & metaMask) == 0) lookupGroup();
    // Below 256 the symbol is a literal's green, from 256 to 279 it starts a backward reference,
    // and from 280 up it names a cache slot.
    const int32_t g = readSymbolRoot(r, tables, group->green, 8);
    if (g < 256) {
      uint32_t px;
      if (group->trivial) {
        px = group->literal | (static_cast<uint32_t>(g) << 8);
      } else {
        // Red and blue take at most 30 bits: one top-up serves both.
        if (r.count < 30) refillVp8l(r);
        const uint32_t red = static_cast<uint32_t>(readSymbolLoaded(r, tables, group->red));
        const uint32_t blue = static_cast<uint32_t>(readSymbolLoaded(r, tables, group->blue));
        // A single-symbol code takes no bits: an opaque picture's alpha needs no lookup.
        const uint32_t alpha = group->alphaTrivial ? group->literal >> 24
                                                   : static_cast<uint32_t>(readSymbolRoot(r, tables, group->alpha, 8));
        px = (alpha << 24) | (red << 16) | (static_cast<uint32_t>(g) << 8) | blue;
      }
      if (vp8lTruncated(r)) formatError("WebP", "truncated VP8L data");
      out[pos++] = px;
      if (cacheBits > 0) cache[cacheIndex(px, cacheBits)] = px;
      if (++col == width) {
        col = 0;
        ++row;
        rowsDone();
      }
    } else if (g < 280) {
      const int32_t length = readPrefixValue(r, g - 256);
      const int32_t distSymbol = readSymbolRoot(r, tables, group->distance, 8);
      const int32_t distance = mapDistance(readPrefixValue(r, distSymbol), width);
      if (vp8lTruncated(r)) formatError("WebP", "truncated VP8L data");
      // Both limits are checked before any copying: the source may not lie before the first pixel,
      // nor the run pass the last.
      if (distance > pos || length > total - pos) formatError("WebP", "bad VP8L backward reference");
      uint32_t* dst = out + pos;
      const uint32_t* src = dst - distance;
      if (cacheBits > 0) {
        // With a cache, each copied pixel must enter it in order, so no block copy is possible.
        for (int32_t i = 0; i < length; ++i) {
          dst[i] = src[i];
          cache[cacheIndex(dst[i], cacheBits)] = dst[i];
        }
      } else if (distance >= length) {
        std::memcpy(dst, src, static_cast<size_t>(length) * 4);
      } else {
        // Source and target overlap here, and the forward order matters: a distance of 2 repeats
        // the last two pixels over the whole run. memcpy is undefined in that case.
        for (int32_t i = 0; i < length; ++i) dst[i] = src[i];
      }
      pos += length;
      col += length;
      if (col >= width) {
        // A run may cross several rows: at width 10, column 7 plus length 25 is 32, so row grows
        // by 3 and col becomes 2.
        row += col / width;
        col %= width;
        rowsDone();
      }
      // A run can end in the middle of another block, which the test at the top of the loop does
      // not catch. At the end of the image row lies past the last meta row, hence the check on
      // pos.
      if (metaBits > 0 && (col & metaMask) != 0 && pos < total) lookupGroup();
    } else {
      const uint32_t px = cache[static_cast<size_t>(g - 280)];
      out[pos++] = px;
      // Not redundant: an unfilled slot yields pixel 0, which hashes to slot 0 and so may
      // overwrite a slot other than the one it was read from.
      cache[cacheIndex(px, cacheBits)] = px;
      if (++col == width) {
        col = 0;
        ++row;
        rowsDone();
      }
    }
  }
  if (vp8lTruncated(r)) formatError("WebP", "truncated VP8L data");
}

// Reads one transform and its data. Each kind may occur once, which limits the list to four. The
// order of dec.transforms matters, because they are undone from the last to the first.
void readVp8lTransform(Vp8lDecoder& dec, int32_t& width, int32_t height) {
  const int32_t kind = static_cast<int32_t>(readVp8lBits(dec.reader, 2));
  if (dec.seenKinds & (1u << kind)) formatError("WebP", "repeated VP8L transform");
  dec.seenKinds |= 1u << kind;
  Vp8lTransform t;
  t.kind = kind;
  // The width from before this transform is stored, as that is the size its inverse has to
  // produce.
  t.width = width;
  t.height = height;
  const size_t mark = dec.tables.size();
  if (kind == 0 || kind == 1) {
    t.bits = static_cast<int32_t>(readVp8lBits(dec.reader, 3)) + 2;
    int32_t w = divRoundUp(width, t.bits);
    t.data = readVp8lImage(dec, w, divRoundUp(height, t.bits), false, {}, 0, 0);
  } else if (kind == 3) {
    const int32_t n = static_cast<int32_t>(readVp8lBits(dec.reader, 8)) + 1;
    // Small palettes pack several pixels into one byte: up to 2 colours give 8 pixels, up to 4
    // give 4, up to 16 give 2.
    t.bits = n > 16 ? 0 : n > 4 ? 1 : n > 2 ? 2 : 3;
    int32_t w = n;
    const Vp8lPixels colours = readVp8lImage(dec, w, 1, false, {}, 0, 0);
    // Sized for each index the packed bits can express, not for n: 5 colours get 16 entries.
    // Indices past the palette read as 0, and the lookups need no bounds check.
    t.data.assign(size_t{1} << (8 >> t.bits), 0);
    uint32_t prev = 0;
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t c = colours[static_cast<size_t>(i)];
      // Each byte is the difference from the previous entry's byte, modulo 256.
      prev = (((prev & 0xff00ff00u) + (c & 0xff00ff00u)) & 0xff00ff00u) |
             (((prev & 0x00ff00ffu) + (c & 0x00ff00ffu)) & 0x00ff00ffu);
      t.data[static_cast<size_t>(i)] = prev;
    }
    // All that follows in the stream, later transforms included, uses the packed width: 100 pixels
    // with 5 colours become 50.
    width = divRoundUp(width, t.bits);
  }
  dec.tables.resize(mark);
  dec.transforms.push_back(std::move(t));
}

// --- inverse transforms ---

inline uint32_t addPixels(uint32_t a, uint32_t b) {
  // Adds the four bytes separately, modulo 256. Handling alternate bytes leaves a gap above each,
  // and the outer mask drops the carry that falls into it.
  return (((a & 0xff00ff00u) + (b & 0xff00ff00u)) & 0xff00ff00u) |
         (((a & 0x00ff00ffu) + (b & 0x00ff00ffu)) & 0x00ff00ffu);
}
inline uint32_t average2(uint32_t a, uint32_t b) {
  // The average of each byte, rounded down, without a ninth bit: the shared bits plus half of the
  // differing ones. For 7 and 4 that is 4 + 1 = 5. The 0xfe mask keeps a low bit from sliding into
  // the byte below.
  return (((a ^ b) & 0xfefefefeu) >> 1) + (a & b);
}
inline int channel(uint32_t p, int shift) {
  return static_cast<int>((p >> shift) & 0xff);
}
inline uint32_t clip255(int v) {
  return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Picks the neighbour closer to the gradient estimate l + t - tl, summed over the four channels.
// The comparison is strict, so a tie goes to the pixel above.
inline uint32_t select(uint32_t l, uint32_t t, uint32_t tl) {
  int pl = 0, pt = 0;
  for (int s = 0; s < 32; s += 8) {
    const int est = channel(l, s) + channel(t, s) - channel(tl, s);
    pl += std::abs(est - channel(l, s));
    pt += std::abs(est - channel(t, s));
  }
  return pl < pt ? l : t;
}
inline uint32_t clampAddSubtractFull(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) out |= clip255(channel(a, s) + channel(b, s) - channel(c, s)) << s;
  return out;
}
inline uint32_t clampAddSubtractHalf(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const int x = channel(a, s);
    // The division rounds towards zero: -3 / 2 is -1, where a shift would give -2 and another
    // pixel.
    out |= clip255(x + (x - channel(b, s)) / 2) << s;
  }
  return out;
}

// Restores count pixels of one row segment (not the first row or column) with one predictor mode;
// top points at the row above, at the same column.
template <int Mode>
void predictRun(uint32_t* cur, const uint32_t* top, int32_t count) {
  // The left pixel is the one just restored: carried in a register, not loaded back from the row
  // it was stored to a moment before, which would hold up every pixel of a run.
  uint32_t l = cur[-1];
  if constexpr (Mode == 10) {
    // The half from the row above does not wait for the pixel to the left: it is worked out for the
    // whole run first, in step. A run stays within one predictor block of at most 512 pixels.
    uint32_t above[512];
    for (int32_t i = 0; i < count; ++i) above[i] = average2(top[i], top[i + 1]);
    for (int32_t i = 0; i < count; ++i) {
      l = addPixels(cur[i], average2(average2(l, top[i - 1]), above[i]));
      cur[i] = l;
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t t = top[i], tl = top[i - 1], tr = top[i + 1];
    uint32_t pred;
    // Mode is a template parameter, so the choice is fixed for each instance and not made per
    // pixel.
    switch (Mode) {
      case 1:
        pred = l;
        break;
      case 2:
        pred = t;
        break;
      case 3:
        pred = tr;
        break;
      case 4:
        pred = tl;
        break;
      case 5:
        pred = average2(average2(l, tr), t);
        break;
      case 6:
        pred = average2(l, tl);
        break;
      case 7:
        pred = average2(l, t);
        break;
      case 8:
        pred = average2(tl, t);
        break;
      case 9:
        pred = average2(t, tr);
        break;
      case 10:
        pred = average2(average2(l, tl), average2(t, tr));
        break;
      case 11:
        pred = select(l, t, tl);
        break;
      case 12:
        pred = clampAddSubtractFull(l, t, tl);
        break;
      case 13:
        pred = clampAddSubtractHalf(average2(l, t), tl);
        break;
      default:
        pred = 0xff000000u;
        break;
    }
    l = addPixels(cur[i], pred);
    cur[i] = l;
  }
}

using PredictFn = void (*)(uint32_t*, const uint32_t*, int32_t);
// The index is four bits, so there are 16 entries. Modes 14 and 15 act like mode 0 and predict
// opaque black.
constexpr PredictFn kPredictors[16] = {predictRun<0>,  predictRun<1>,  predictRun<2>,  predictRun<3>,
                                       predictRun<4>,  predictRun<5>,  predictRun<6>,  predictRun<7>,
                                       predictRun<8>,  predictRun<9>,  predictRun<10>, predictRun<11>,
                                       predictRun<12>, predictRun<13>, predictRun<0>,  predictRun<0>};

void inversePredictor(const Vp8lTransform& t, uint32_t* px) {
  const int32_t w = t.width, h = t.height;
  const int32_t bw = divRoundUp(w, t.bits);
  // The edges have fixed predictors: opaque black for the first pixel, the left pixel in the first
  // row and the pixel above in the first column. The block modes apply only to the rest.
  px[0] = addPixels(px[0], 0xff000000u);
  for (int32_t x = 1; x < w; ++x) px[x] = addPixels(px[x], px[x - 1]);
  for (int32_t y = 1; y < h; ++y) {
    uint32_t* cur = px + static_cast<size_t>(y) * w;
    const uint32_t* top = cur - w;
    // This must come before the runs of the row: at the last column, top[i + 1] is this very
    // pixel, so the modes using the upper right read it already restored.
    cur[0] = addPixels(cur[0], top[0]);
    const uint32_t* modes = t.data.data() + static_cast<size_t>(y >> t.bits) * bw;
    const int32_t block = 1 << t.bits;
    for (int32_t x = 1; x < w;) {
      // A run stops at the next block border, where the mode may change. With blocks of 16, the
      // first run covers columns 1 to 15 and the next 16 to 31.
      const int32_t end = std::min(w, (x & ~(block - 1)) + block);
      kPredictors[(modes[x >> t.bits] >> 8) & 15](cur + x, top + x, end - x);
      x = end;
    }
  }
}

// Both factors are signed bytes, in units of 1/32: 16 * 20 = 320 gives 10. The shift rounds down,
// so a product of -1 gives -1 and not 0.
inline int32_t colourDelta(int8_t t, int8_t c) {
  return (static_cast<int32_t>(t) * c) >> 5;
}

void inverseCrossColour(const Vp8lTransform& t, uint32_t* px) {
  const int32_t w = t.width, h = t.height;
  const int32_t bw = divRoundUp(w, t.bits);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* cur = px + static_cast<size_t>(y) * w;
    const uint32_t* blocks = t.data.data() + static_cast<size_t>(y >> t.bits) * bw;
    // Block by block: the multipliers stay put over a block, and its pixels go through in step.
    const int32_t block = 1 << t.bits;
    for (int32_t x0 = 0; x0 < w; x0 += block) {
      const uint32_t m = blocks[x0 >> t.bits];
      const int8_t g2r = static_cast<int8_t>(m & 0xff);
      const int8_t g2b = static_cast<int8_t>((m >> 8) & 0xff);
      const int8_t r2b = static_cast<int8_t>((m >> 16) & 0xff);
      const int32_t end = std::min(w, x0 + block);
      for (int32_t x = x0; x < end; ++x) {
        const uint32_t p = cur[x];
        const int8_t green = static_cast<int8_t>((p >> 8) & 0xff);
        int32_t red = static_cast<int32_t>((p >> 16) & 0xff);
        int32_t blue = static_cast<int32_t>(p & 0xff);
        // Red has to be restored before blue, because the red-to-blue term uses the restored
        // value. The mask wraps both to a byte.
        red = (red + colourDelta(g2r, green)) & 0xff;
        blue = (blue + colourDelta(g2b, green) + colourDelta(r2b, static_cast<int8_t>(red))) & 0xff;
        cur[x] = (p & 0xff00ff00u) | (static_cast<uint32_t>(red) << 16) | static_cast<uint32_t>(blue);
      }
    }
  }
}

void inverseSubtractGreen(uint32_t* px, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = px[i];
    const uint32_t g = (p >> 8) & 0xff;
    // Green is added back to red and blue. The other two bytes of the addend are zero, so alpha
    // and green stay.
    px[i] = addPixels(p, (g << 16) | g);
  }
}

Vp8lPixels inverseColourIndexing(const Vp8lTransform& t, const Vp8lPixels& px) {
  const int32_t w = t.width, h = t.height;
  // A new array is needed because the packed rows are shorter than the restored ones.
  Vp8lPixels out(static_cast<size_t>(w) * static_cast<size_t>(h));
  const uint32_t* table = t.data.data();
  if (t.bits == 0) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = table[(px[i] >> 8) & 0xff];
    return out;
  }
  const int32_t pw = divRoundUp(w, t.bits);
  const int perByte = 1 << t.bits;
  const int bitsPer = 8 >> t.bits;
  const uint32_t mask = (1u << bitsPer) - 1;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* src = px.data() + static_cast<size_t>(y) * pw;
    uint32_t* dst = out.data() + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t packed = (src[x >> t.bits] >> 8) & 0xff;
      // The leftmost pixel sits in the lowest bits of the green byte. With 2 bits per pixel, x = 5
      // reads src[1] shifted by (5 & 3) * 2 = 2.
      dst[x] = table[(packed >> ((x & (perByte - 1)) * bitsPer)) & mask];
    }
  }
  return out;
}

}  // namespace

// Reads an image of any level: transforms (top level only), cache size, prefix codes, then pixels.
// The result is still transformed. width is a reference because a palette transform may narrow it,
// and the caller then gets the packed width.
Vp8lPixels readVp8lImage(Vp8lDecoder& dec, int32_t& width, int32_t height, bool topLevel,
                         const ProgressFn& progress, int32_t first, int32_t last) {
  if (topLevel) {
    while (readVp8lBits(dec.reader, 1)) {
      if (vp8lTruncated(dec.reader)) formatError("WebP", "truncated VP8L data");
      readVp8lTransform(dec, width, height);
    }
  }
  int cacheBits = 0;
  if (readVp8lBits(dec.reader, 1)) {
    cacheBits = static_cast<int>(readVp8lBits(dec.reader, 4));
    if (cacheBits < 1 || cacheBits > 11) formatError("WebP", "bad VP8L colour cache size");
  }
  // The scratch lengths must hold the largest alphabet, which is green's. The buffer is shared
  // with nested images and only ever grows.
  const size_t needed = 280 + (cacheBits > 0 ? (size_t{1} << cacheBits) : 0);
  if (dec.codeLengths.size() < needed) dec.codeLengths.resize(needed);
  const Groups groups = readPrefixGroups(dec, width, height, cacheBits, topLevel);
  Vp8lPixels pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  decodeVp8lPixels(dec, width, height, cacheBits, groups, pixels.data(), topLevel ? progress : ProgressFn{},
                   first, last);
  return pixels;
}

Vp8lPixels applyInverseTransforms(Vp8lDecoder& dec, Vp8lPixels pixels) {
  // Last applied, first undone. Each inverse works at the width stored with its transform, so
  // undoing the palette step widens the image for those that follow.
  for (auto it = dec.transforms.rbegin(); it != dec.transforms.rend(); ++it) {
    const Vp8lTransform& t = *it;
    switch (t.kind) {
      case 0:
        inversePredictor(t, pixels.data());
        break;
      case 1:
        inverseCrossColour(t, pixels.data());
        break;
      case 2:
        // Uses the current pixel count, which is the packed one if the palette step has yet to be
        // undone.
        inverseSubtractGreen(pixels.data(), pixels.size());
        break;
      default:
        pixels = inverseColourIndexing(t, pixels);
        break;
    }
  }
  return pixels;
}

Vp8lPixels decodeVp8lPixelStream(std::string_view bytes, int32_t width, int32_t height,
                                 const ProgressFn& progress, int32_t first, int32_t last) {
  Vp8lDecoder dec;
  initVp8lBitReader(dec.reader, reinterpret_cast<const uint8_t*>(bytes.data()),
                    static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)));
  // A copy, since readVp8lImage may narrow it. The final width comes back through the transforms.
  int32_t w = width;
  // Reading the pixels reports over the first nine tenths of the progress range: for 0 to 50 it
  // ends at 45.
  Vp8lPixels pixels = readVp8lImage(dec, w, height, true, progress, first, first + (last - first) * 9 / 10);
  return applyInverseTransforms(dec, std::move(pixels));
}

// For a stream without the five header bytes, whose size the caller has to know. The pixels stay
// ARGB words.
std::vector<uint32_t> decodeVp8lStream(std::string_view bytes, int32_t width, int32_t height,
                                       const ProgressFn& progress, int32_t first, int32_t last) {
  const Vp8lPixels px = decodeVp8lPixelStream(bytes, width, height, progress, first, last);
  return std::vector<uint32_t>(px.begin(), px.end());
}

Image decodeVp8l(std::string_view payload, const ProgressFn& progress, int32_t first, int32_t last,
                 int32_t width, int32_t height) {
  const auto* p = reinterpret_cast<const uint8_t*>(payload.data());
  // The length is tested first, because the signature and the four header bytes are read right
  // after.
  if (payload.size() <= 4 || p[0] != 0x2f) formatError("WebP", "bad VP8L signature");
  const uint32_t header = static_cast<uint32_t>(p[1]) | (static_cast<uint32_t>(p[2]) << 8) |
                          (static_cast<uint32_t>(p[3]) << 16) | (static_cast<uint32_t>(p[4]) << 24);
  if ((header >> 29) != 0) formatError("WebP", "bad VP8L version");
  // Width and height are stored less one in 14 bits each, so neither can be zero and the largest
  // is 16384.
  const int32_t w = static_cast<int32_t>(header & 0x3fff) + 1;
  const int32_t h = static_cast<int32_t>((header >> 14) & 0x3fff) + 1;
  // A width of 0 or less means there is no outer size to compare with.
  if (width > 0 && (w != width || h != height)) formatError("WebP", "VP8L image size does not match the container");
  const Vp8lPixels pixels = decodeVp8lPixelStream(payload.substr(5), w, h, progress, first, last);
  Image img = newImage(w, h, 4);
  uint8_t* out = img->data.data();
  for (size_t i = 0; i < pixels.size(); ++i) {
    // ARGB to the bytes R, G, B, A: as a little-endian word that is A, B, G, R from the top.
    const uint32_t px = pixels[i];
    // Only red and blue change places: 0xFF102030 becomes 0xFF302010, stored in memory as 10 20 30
    // FF.
    const uint32_t rgba = (px & 0xff00ff00u) | ((px >> 16) & 0xffu) | ((px & 0xffu) << 16);
    std::memcpy(out + 4 * i, &rgba, 4);
  }
  if (progress) progress(last, 1000);
  return img;
}

}  // namespace mirsel
