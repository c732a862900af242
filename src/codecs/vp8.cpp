// VP8 reconstruction: intra prediction, inverse transforms, the loop filter, and the conversion of
// the Y, U and V planes into RGBA with interpolated chroma.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "codecs/vp8.h"
#include "base/formaterror.h"
#include "codecs/webp_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirsel {
namespace {

// Work buffers: a macroblock with one row of neighbours above and one column to the left.
// Luma rows are 32 bytes apart with the block at column 8; 4 extra columns hold the above-right.
constexpr int kBps = 32;
// One row down for the neighbours above, then eight columns in. The left neighbour of row r sits
// at r * kBps - 1, and columns 16 to 19 of the luma block still fit in the 32-byte row. The chroma
// buffers share this origin.
constexpr int kLumaOrigin = kBps + 8;  // sample (0, 0) of the block

inline uint8_t clip8(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
inline int avg2(int a, int b) {
  // Halves round up: avg2(1, 2) is 2. The bitstream defines prediction to the exact bit, so
  // rounding must stay as it is here and in avg3.
  return (a + b + 1) >> 1;
}
inline int avg3(int a, int b, int c) {
  return (a + 2 * b + c + 2) >> 2;
}

// --- inverse transforms, added to the prediction in place ---

inline int mulA(int64_t v) {
  // Multiplies by about 1.30656, the square root of 2 times cos(pi/8), as 1 + 20091/65536. The
  // argument is 64-bit because second-pass values can exceed 16 bits, and their product would then
  // overflow an int.
  return static_cast<int>(v + ((v * 20091) >> 16));
}
inline int mulB(int64_t v) {
  // Multiplies by about 0.5412, the square root of 2 times sin(pi/8), as 35468/65536.
  return static_cast<int>((v * 35468) >> 16);
}

// Inverse 4 x 4 transform: columns first into tmp at full precision, then rows, with the only
// rounding shift at the end. Swapping the passes would change the truncation in mulA and mulB and
// so the output. With in[0] = 20 and the rest zero, tmp holds 20 at the start of each row and
// every sample gains (20 + 4) >> 3 = 3.
void addTransform(const int16_t* in, uint8_t* dst) {
  int tmp[16];
  for (int i = 0; i < 4; ++i) {  // vertical pass over each column
    const int a = in[i] + in[8 + i];
    const int b = in[i] - in[8 + i];
    const int c = mulB(in[4 + i]) - mulA(in[12 + i]);
    const int d = mulA(in[4 + i]) + mulB(in[12 + i]);
    tmp[i] = a + d;
    tmp[12 + i] = a - d;
    tmp[4 + i] = b + c;
    tmp[8 + i] = b - c;
  }
  for (int r = 0; r < 4; ++r) {  // horizontal pass over each row
    const int* t = tmp + 4 * r;
    const int a = t[0] + t[2];
    const int b = t[0] - t[2];
    const int c = mulB(t[1]) - mulA(t[3]);
    const int d = mulA(t[1]) + mulB(t[3]);
    uint8_t* o = dst + r * kBps;
    o[0] = clip8(o[0] + ((a + d + 4) >> 3));
    o[3] = clip8(o[3] + ((a - d + 4) >> 3));
    o[1] = clip8(o[1] + ((b + c + 4) >> 3));
    o[2] = clip8(o[2] + ((b - c + 4) >> 3));
  }
}

// Shortcut for a block whose only non-zero coefficient is the first; it gives the same result as
// addTransform, where all products would be zero.
void addDc(const int16_t* in, uint8_t* dst) {
  const int dc = (in[0] + 4) >> 3;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) dst[r * kBps + c] = clip8(dst[r * kBps + c] + dc);
}

// Kind 0 leaves the prediction untouched, 1 means only the DC coefficient counts, and 2 or 3 need
// the full transform.
inline void addResidual(uint32_t kind, const int16_t* in, uint8_t* dst) {
  if (kind == 1) {
    addDc(in, dst);
  } else if (kind > 1) {
    addTransform(in, dst);
  }
}

// --- prediction of whole blocks (16 x 16 luma, 8 x 8 chroma) ---

void predictBlock(uint8_t* dst, int size, int mode, bool hasTop, bool hasLeft) {
  // The neighbours are read straight from the work buffer around dst, so reconstructRow must have
  // filled the row above, the left column and the corner first.
  const uint8_t* top = dst - kBps;
  switch (mode) {
    case kPredDC: {
      // The shift is chosen so that each sum is divided by its number of samples, with half of
      // that added for rounding. For size 16, both edges give 32 samples and (sum + 16) >> 5; one
      // edge gives (sum + 8) >> 4.
      int sum = 0, shift = size == 16 ? 3 : 2;
      int dc;
      if (hasTop && hasLeft) {
        for (int i = 0; i < size; ++i) sum += top[i] + dst[i * kBps - 1];
        dc = (sum + size) >> (shift + 2);
      } else if (hasTop) {
        for (int i = 0; i < size; ++i) sum += top[i];
        dc = (sum + size / 2) >> (shift + 1);
      } else if (hasLeft) {
        for (int i = 0; i < size; ++i) sum += dst[i * kBps - 1];
        dc = (sum + size / 2) >> (shift + 1);
      } else {
        // Only the top-left macroblock has neither neighbour. DC ignores the 127 and 129 border
        // fill, unlike the other modes, which read it as if it were picture.
        dc = 128;
      }
      for (int r = 0; r < size; ++r) std::memset(dst + r * kBps, dc, static_cast<size_t>(size));
      break;
    }
    case kPredVE:
      for (int r = 0; r < size; ++r) std::memcpy(dst + r * kBps, top, static_cast<size_t>(size));
      break;
    case kPredHE:
      for (int r = 0; r < size; ++r)
        std::memset(dst + r * kBps, dst[r * kBps - 1], static_cast<size_t>(size));
      break;
    default: {  // TM
      // Each sample is left + above - corner. The sum can leave 0 to 255, hence the clip.
      const int p = top[-1];
      for (int r = 0; r < size; ++r) {
        const int l = dst[r * kBps - 1] - p;
        for (int c = 0; c < size; ++c) dst[r * kBps + c] = clip8(l + top[c]);
      }
      break;
    }
  }
}

// --- prediction of one 4 x 4 sub-block from the samples around it ---

void predictSubBlock(uint8_t* d, int mode) {
  const uint8_t* a = d - kBps;  // a[-1] above-left, a[0..3] above, a[4..7] above-right
  const int p = a[-1];
  const int l0 = d[-1], l1 = d[kBps - 1], l2 = d[2 * kBps - 1], l3 = d[3 * kBps - 1];
  // Narrows without clipping: averages of bytes stay in range, and the TM case clips before
  // calling it.
  auto put = [d](int r, int c, int v) { d[r * kBps + c] = static_cast<uint8_t>(v); };
  // Edge from bottom-left to top-right: L3 L2 L1 L0 P A0 A1 A2 A3.
  const int e[9] = {l3, l2, l1, l0, p, a[0], a[1], a[2], a[3]};
  switch (mode) {
    case kPredDC: {
      // Starts at 4 to round the division by eight. There is no test for missing neighbours here:
      // at picture borders the fill values are averaged in.
      int v = 4;
      for (int i = 0; i < 4; ++i) v += a[i];
      v += l0 + l1 + l2 + l3;
      v >>= 3;
      for (int r = 0; r < 4; ++r) std::memset(d + r * kBps, v, 4);
      break;
    }
    case kPredTM:
      for (int r = 0; r < 4; ++r) {
        const int l = d[r * kBps - 1] - p;
        for (int c = 0; c < 4; ++c) put(r, c, clip8(l + a[c]));
      }
      break;
    case kPredVE:
      for (int c = 0; c < 4; ++c) {
        // Unlike the 16 x 16 mode of the same name, the row above is smoothed first, so this also
        // reads the corner a[-1] and the above-right sample a[4].
        const int v = avg3(a[c - 1], a[c], a[c + 1]);
        for (int r = 0; r < 4; ++r) put(r, c, v);
      }
      break;
    case kPredHE: {
      // There is no sample below l3, so the last row repeats it in the average.
      const int v[4] = {avg3(p, l0, l1), avg3(l0, l1, l2), avg3(l1, l2, l3), avg3(l2, l3, l3)};
      for (int r = 0; r < 4; ++r) std::memset(d + r * kBps, v[r], 4);
      break;
    }
    case kPredLD:
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          // Samples with equal r + c share a value. The last diagonal, i = 6, would need a[8], so
          // a[7] is used twice.
          const int i = r + c;
          put(r, c, i == 6 ? avg3(a[6], a[7], a[7]) : avg3(a[i], a[i + 1], a[i + 2]));
        }
      break;
    case kPredRD:
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          // Runs from 0 at the bottom-left to 6 at the top-right, so samples on one down-right
          // diagonal share a value. At (0, 0) i is 3, which averages l0, the corner and a[0].
          const int i = 3 - r + c;
          put(r, c, avg3(e[i], e[i + 1], e[i + 2]));
        }
      break;
    // Values repeat two rows down and one column right, as in (0, 0) and (2, 1). l3, which is
    // e[0], takes no part.
    case kPredVR:
      put(3, 0, avg3(e[1], e[2], e[3]));
      put(2, 0, avg3(e[2], e[3], e[4]));
      put(3, 1, avg3(e[3], e[4], e[5]));
      put(1, 0, avg3(e[3], e[4], e[5]));
      put(2, 1, avg2(e[4], e[5]));
      put(0, 0, avg2(e[4], e[5]));
      put(3, 2, avg3(e[4], e[5], e[6]));
      put(1, 1, avg3(e[4], e[5], e[6]));
      put(2, 2, avg2(e[5], e[6]));
      put(0, 1, avg2(e[5], e[6]));
      put(3, 3, avg3(e[5], e[6], e[7]));
      put(1, 2, avg3(e[5], e[6], e[7]));
      put(2, 3, avg2(e[6], e[7]));
      put(0, 2, avg2(e[6], e[7]));
      put(1, 3, avg3(e[6], e[7], e[8]));
      put(0, 3, avg2(e[7], e[8]));
      break;
    case kPredVL:
      put(0, 0, avg2(a[0], a[1]));
      put(1, 0, avg3(a[0], a[1], a[2]));
      put(2, 0, avg2(a[1], a[2]));
      put(0, 1, avg2(a[1], a[2]));
      put(1, 1, avg3(a[1], a[2], a[3]));
      put(3, 0, avg3(a[1], a[2], a[3]));
      put(2, 1, avg2(a[2], a[3]));
      put(0, 2, avg2(a[2], a[3]));
      put(3, 1, avg3(a[2], a[3], a[4]));
      put(1, 2, avg3(a[2], a[3], a[4]));
      put(2, 2, avg2(a[3], a[4]));
      put(0, 3, avg2(a[3], a[4]));
      put(3, 2, avg3(a[3], a[4], a[5]));
      put(1, 3, avg3(a[3], a[4], a[5]));
      // The last two samples of the right column leave the pattern of the others: by the slope,
      // (2, 3) would be avg2(a[4], a[5]) and (3, 3) would be avg3(a[4], a[5], a[6]). The format
      // defines them this way, so do not regularise them.
      put(2, 3, avg3(a[4], a[5], a[6]));
      put(3, 3, avg3(a[5], a[6], a[7]));
      break;
    // Values repeat one row down and two columns right, as in (0, 0) and (1, 2). a[3], which is
    // e[8], takes no part.
    case kPredHD:
      put(3, 0, avg2(e[0], e[1]));
      put(3, 1, avg3(e[0], e[1], e[2]));
      put(2, 0, avg2(e[1], e[2]));
      put(3, 2, avg2(e[1], e[2]));
      put(2, 1, avg3(e[1], e[2], e[3]));
      put(3, 3, avg3(e[1], e[2], e[3]));
      put(2, 2, avg2(e[2], e[3]));
      put(1, 0, avg2(e[2], e[3]));
      put(2, 3, avg3(e[2], e[3], e[4]));
      put(1, 1, avg3(e[2], e[3], e[4]));
      put(1, 2, avg2(e[3], e[4]));
      put(0, 0, avg2(e[3], e[4]));
      put(1, 3, avg3(e[3], e[4], e[5]));
      put(0, 1, avg3(e[3], e[4], e[5]));
      put(0, 2, avg3(e[4], e[5], e[6]));
      put(0, 3, avg3(e[5], e[6], e[7]));
      break;
    // Uses the left column alone. Reading positions as c + 2 * r, everything from 6 on lies past
    // the last left sample and is filled with l3.
    default:  // HU
      put(0, 0, avg2(l0, l1));
      put(0, 1, avg3(l0, l1, l2));
      put(0, 2, avg2(l1, l2));
      put(1, 0, avg2(l1, l2));
      put(0, 3, avg3(l1, l2, l3));
      put(1, 1, avg3(l1, l2, l3));
      put(1, 2, avg2(l2, l3));
      put(2, 0, avg2(l2, l3));
      put(1, 3, avg3(l2, l3, l3));
      put(2, 1, avg3(l2, l3, l3));
      put(2, 2, l3);
      put(2, 3, l3);
      for (int c = 0; c < 4; ++c) put(3, c, l3);
      break;
  }
}

// --- colour conversion ---

struct YuvTables {
  // Products of each possible byte with its colour coefficient, scaled so that 64 is one output
  // level.
  std::array<int32_t, 256> y, vr, ug, vg, ub;
};
// Each product is truncated on its own. The vector code truncates at the same point, which keeps
// both paths identical.
constexpr YuvTables makeYuvTables() {
  YuvTables t{};
  for (int k = 0; k < 256; ++k) {
    t.y[k] = (k * 19077) >> 8;
    t.vr[k] = (k * 26149) >> 8;
    t.ug[k] = (k * 6419) >> 8;
    t.vg[k] = (k * 13320) >> 8;
    t.ub[k] = (k * 33050) >> 8;
  }
  return t;
}
constexpr YuvTables kYuv = makeYuvTables();

inline uint8_t clipYuv(int32_t s) {
  // One mask test catches both ends: a negative number and one above 16383 each have bits outside
  // the low 14. What passes gives s >> 6 in 0 to 255.
  return (s & ~16383) == 0 ? static_cast<uint8_t>(s >> 6) : s < 0 ? 0 : 255;
}

// The constants fold together the luma offset of 16, the chroma centre of 128 and a rounding half
// of 32. With v = 128, y = 16 gives a red of 1192 + 13074 - 14234 = 32, which is 0, and y = 235
// gives 16352, which is 255.
inline void yuvToRgba(int y, int u, int v, uint8_t* out) {
  const int32_t yy = kYuv.y[y];
  out[0] = clipYuv(yy + kYuv.vr[v] - 14234);
  out[1] = clipYuv(yy - kYuv.ug[u] - kYuv.vg[v] + 8708);
  out[2] = clipYuv(yy + kYuv.ub[u] - 17685);
  out[3] = 255;
}

}  // namespace

// Fills strengths[segment][is4x4] once per frame from the header values; decodeVp8 then looks up
// each macroblock there. All four segments are filled even without segmentation, with equal
// values.
void computeFilterStrengths(Vp8Decoder& dec) {
  if (dec.filterType == 0) return;
  for (int s = 0; s < 4; ++s) {
    int32_t base = dec.filterLevel;
    // A segment's value either replaces the frame level or is added to it.
    if (dec.segEnabled) base = dec.segFilter[s] + (dec.segAbsolute ? 0 : dec.filterLevel);
    for (int m = 0; m < 2; ++m) {
      Vp8FilterInfo& f = dec.strengths[s][m];
      int32_t level = base;
      if (dec.deltasEnabled) {
        // Only the first entry of each delta table applies, since a key frame has only intra
        // macroblocks and, of their modes, only 4 x 4 has a delta.
        level += dec.refDeltas[0];
        if (m == 1) level += dec.modeDeltas[0];
      }
      f = Vp8FilterInfo{};
      // The reset just before leaves limit at 0, which marks the macroblock as not filtered.
      if (level <= 0) continue;
      level = std::min(level, 63);
      int32_t interior = level;
      if (dec.sharpness > 0) {
        // Higher sharpness lowers the interior limit twice, by shift and by cap. With level 40 and
        // sharpness 5, 40 >> 2 = 10 is capped to 9 - 5 = 4, and limit becomes 2 * 40 + 4 = 84.
        interior >>= dec.sharpness > 4 ? 2 : 1;
        interior = std::min(interior, 9 - dec.sharpness);
      }
      // The shift can reach zero, as for level 1 with any sharpness, so the limit is held at 1.
      interior = std::max(interior, 1);
      f.limit = 2 * level + interior;
      f.interior = interior;
      f.hevThreshold = static_cast<uint8_t>(level >= 40 ? 2 : level >= 15 ? 1 : 0);
      // 4 x 4 macroblocks always have their inner edges filtered; for the others decodeVp8 sets
      // the flag when there are coefficients.
      f.inner = static_cast<uint8_t>(m);
    }
  }
}

// Predicts and completes one macroblock row, left to right. The row's blocks and coeffs must
// already be read, and topY, topU and topV must hold the bottom samples of the row before. The
// result goes into the planes unfiltered; filterRow has to come afterwards.
void reconstructRow(Vp8Decoder& dec, int32_t row) {
  // Persistent across the macroblocks of the row so that the left column and the above-left
  // sample come from the previous macroblock before it is saved as the next row's top.
  alignas(16) uint8_t yWork[kBps * 17];
  alignas(16) uint8_t uWork[kBps * 9];
  alignas(16) uint8_t vWork[kBps * 9];
  uint8_t* const y0 = yWork + kLumaOrigin;
  uint8_t* const u0 = uWork + kLumaOrigin;
  uint8_t* const v0 = vWork + kLumaOrigin;
  const bool lastRow = row == dec.mbRows - 1;

  for (int32_t x = 0; x < dec.mbCols; ++x) {
    const Vp8BlockInfo& b = dec.blocks[static_cast<size_t>(x)];
    const int16_t* coeffs = &dec.coeffs[static_cast<size_t>(x) * 384];

    // Left column (with the above-left sample in row -1).
    if (x > 0) {
      // Must run before the row above is replaced: row -1 still holds the previous macroblock's
      // top neighbours, and its last sample is this macroblock's corner.
      for (int r = -1; r < 16; ++r) y0[r * kBps - 1] = y0[r * kBps + 15];
      for (int r = -1; r < 8; ++r) {
        u0[r * kBps - 1] = u0[r * kBps + 7];
        v0[r * kBps - 1] = v0[r * kBps + 7];
      }
    } else {
      for (int r = 0; r < 16; ++r) y0[r * kBps - 1] = 129;
      for (int r = 0; r < 8; ++r) u0[r * kBps - 1] = v0[r * kBps - 1] = 129;
      // In the first row the corner belongs to the 127 border above; further down it belongs to
      // the 129 border on the left.
      const uint8_t corner = row > 0 ? 129 : 127;
      y0[-kBps - 1] = u0[-kBps - 1] = v0[-kBps - 1] = corner;
    }
    // Row above, with four above-right samples for luma.
    uint8_t* yTop = y0 - kBps;
    if (row > 0) {
      std::memcpy(yTop, &dec.topY[static_cast<size_t>(x) * 16], 16);
      std::memcpy(u0 - kBps, &dec.topU[static_cast<size_t>(x) * 8], 8);
      std::memcpy(v0 - kBps, &dec.topV[static_cast<size_t>(x) * 8], 8);
      if (x < dec.mbCols - 1) {
        // Entry x + 1 still holds the previous macroblock row, because each macroblock overwrites
        // only its own entry when it is finished.
        std::memcpy(yTop + 16, &dec.topY[static_cast<size_t>(x + 1) * 16], 4);
      } else {
        // The last column has no neighbour to the right, so the last sample above is repeated.
        std::memset(yTop + 16, dec.topY[static_cast<size_t>(x) * 16 + 15], 4);
      }
    } else {
      // Covers the 16 samples above and the 4 above-right.
      std::memset(yTop, 127, 20);
      std::memset(u0 - kBps, 127, 8);
      std::memset(v0 - kBps, 127, 8);
    }

    // Luma.
    if (!b.is4x4) {
      predictBlock(y0, 16, b.modes[0], row > 0, x > 0);
      for (int i = 0; i < 16; ++i) {
        // Block i has its two bits at 30 - 2 * i, so block 0 is in the top bits and block 15 in
        // the lowest. Block 6 lands at row 4, column 8.
        const uint32_t kind = (b.lumaKinds >> (30 - 2 * i)) & 3;
        addResidual(kind, coeffs + 16 * i, y0 + (i >> 2) * 4 * kBps + (i & 3) * 4);
      }
    } else {
      // The right-column sub-blocks below the first row see the macroblock's above-right samples.
      for (int r = 3; r < 16; r += 4) std::memcpy(y0 + r * kBps + 16, yTop + 16, 4);
      for (int i = 0; i < 16; ++i) {
        uint8_t* d = y0 + (i >> 2) * 4 * kBps + (i & 3) * 4;
        // Prediction and residual must alternate block by block, since each sub-block predicts
        // from the finished samples of those before it.
        predictSubBlock(d, b.modes[i]);
        addResidual((b.lumaKinds >> (30 - 2 * i)) & 3, coeffs + 16 * i, d);
      }
    }

    // Chroma.
    predictBlock(u0, 8, b.uvMode, row > 0, x > 0);
    predictBlock(v0, 8, b.uvMode, row > 0, x > 0);
    for (int plane = 0; plane < 2; ++plane) {
      uint8_t* base = plane == 0 ? u0 : v0;
      // Here the first block is in the lowest two bits, the reverse of the luma order.
      const uint32_t kinds = (b.chromaKinds >> (8 * plane)) & 0xff;
      // The 384 coefficients are 256 for luma, then 64 for U and 64 for V.
      const int16_t* c = coeffs + 256 + 64 * plane;
      for (int k = 0; k < 4; ++k) {
        addResidual((kinds >> (2 * k)) & 3, c + 16 * k, base + (k >> 1) * 4 * kBps + (k & 1) * 4);
      }
    }

    // Saves the bottom rows before filterRow touches the planes, because intra prediction works
    // from unfiltered samples. After the last row nobody reads them.
    if (!lastRow) {
      std::memcpy(&dec.topY[static_cast<size_t>(x) * 16], y0 + 15 * kBps, 16);
      std::memcpy(&dec.topU[static_cast<size_t>(x) * 8], u0 + 7 * kBps, 8);
      std::memcpy(&dec.topV[static_cast<size_t>(x) * 8], v0 + 7 * kBps, 8);
    }
    uint8_t* py = &dec.planeY[static_cast<size_t>(row) * 16 * dec.strideY + static_cast<size_t>(x) * 16];
    for (int r = 0; r < 16; ++r) std::memcpy(py + r * dec.strideY, y0 + r * kBps, 16);
    const size_t uvOff = static_cast<size_t>(row) * 8 * dec.strideUV + static_cast<size_t>(x) * 8;
    for (int r = 0; r < 8; ++r) {
      std::memcpy(&dec.planeU[uvOff + static_cast<size_t>(r) * dec.strideUV], u0 + r * kBps, 8);
      std::memcpy(&dec.planeV[uvOff + static_cast<size_t>(r) * dec.strideUV], v0 + r * kBps, 8);
    }
  }
}

void upsampleRowToRgbaScalar(const uint8_t* y, const uint8_t* uNear, const uint8_t* vNear,
                             const uint8_t* uFar, const uint8_t* vFar, uint8_t* out, int32_t width,
                             int32_t firstPair) {
  // The first pixel has no chroma sample to its left, so it blends vertically only, 3 parts near
  // to 1 part far.
  yuvToRgba(y[0], (3 * uNear[0] + uFar[0] + 2) >> 2, (3 * vNear[0] + vFar[0] + 2) >> 2, out);
  const int32_t pairs = (width - 1) / 2;
  for (int32_t i = firstPair; i < pairs; ++i) {
    const int ua = uNear[i], ub = uNear[i + 1], uc = uFar[i], ud = uFar[i + 1];
    const int va = vNear[i], vb = vNear[i + 1], vc = vFar[i], vd = vFar[i + 1];
    // Weights 9, 3, 3, 1 over 16, in two truncating steps that the vector code repeats. With ua =
    // 100 and the others 20, the inner term is 248 >> 3 = 31 and u1 is (100 + 31) >> 1 = 65; u2,
    // nearer to ub, is 35.
    const int u1 = (ua + ((ua + 3 * ub + 3 * uc + ud + 8) >> 3)) >> 1;
    const int u2 = (ub + ((3 * ua + ub + uc + 3 * ud + 8) >> 3)) >> 1;
    const int v1 = (va + ((va + 3 * vb + 3 * vc + vd + 8) >> 3)) >> 1;
    const int v2 = (vb + ((3 * va + vb + vc + 3 * vd + 8) >> 3)) >> 1;
    yuvToRgba(y[2 * i + 1], u1, v1, out + 4 * (2 * i + 1));
    yuvToRgba(y[2 * i + 2], u2, v2, out + 4 * (2 * i + 2));
  }
  // Pairs cover pixels 1 to 2 * pairs, so an even width leaves one over: width 6 has 2 pairs for
  // pixels 1 to 4, and pixel 5 is done here from chroma sample 2.
  if ((width & 1) == 0) {
    const int32_t k = width / 2 - 1;
    yuvToRgba(y[width - 1], (3 * uNear[k] + uFar[k] + 2) >> 2, (3 * vNear[k] + vFar[k] + 2) >> 2,
              out + 4 * (width - 1));
  }
}

#if defined(__SSE2__)
namespace {

// (k * c) >> 8 for 16-bit lanes holding k << 8.
inline __m128i mulHi(__m128i k8, int c) {
  // The cast wraps 33050 to a negative number, but the multiplication is unsigned and reads the
  // same bits as 33050 again.
  return _mm_mulhi_epu16(k8, _mm_set1_epi16(static_cast<int16_t>(c)));
}

// Eight pixels: R, G, B as 16-bit lanes from 8-bit y, u, v in 16-bit lanes.
inline void yuvToRgb8(__m128i y, __m128i u, __m128i v, __m128i& r, __m128i& g, __m128i& b) {
  const __m128i y8 = _mm_slli_epi16(y, 8), u8 = _mm_slli_epi16(u, 8), v8 = _mm_slli_epi16(v, 8);
  const __m128i yy = mulHi(y8, 19077);
  // Unsigned sums stay below 65536; a saturated subtraction gives 0 where the value would be negative.
  r = _mm_srli_epi16(_mm_subs_epu16(_mm_add_epi16(yy, mulHi(v8, 26149)), _mm_set1_epi16(14234)), 6);
  // Both chroma terms are summed and subtracted once, after the constant is added. Subtracting
  // earlier could saturate at 0 too soon.
  g = _mm_srli_epi16(_mm_subs_epu16(_mm_add_epi16(yy, _mm_set1_epi16(8708)),
                                    _mm_add_epi16(mulHi(u8, 6419), mulHi(v8, 13320))),
                     6);
  b = _mm_srli_epi16(_mm_subs_epu16(_mm_add_epi16(yy, mulHi(u8, 33050)), _mm_set1_epi16(17685)), 6);
}

// The two interpolated values between chroma samples i and i + 1 for 8 consecutive i, as 16
// values in output order.
inline void fancyPairs(const uint8_t* n, const uint8_t* f, __m128i& lo, __m128i& hi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(n)), zero);
  // Loading from n + 1 means nine samples are read from each chroma row, so the caller must have a
  // sample after the eighth pair.
  const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(n + 1)), zero);
  const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f)), zero);
  const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f + 1)), zero);
  const __m128i eight = _mm_set1_epi16(8);
  const __m128i s = _mm_add_epi16(_mm_add_epi16(a, d), eight);
  const __m128i t = _mm_add_epi16(b, c);
  const __m128i m1 =
      _mm_srli_epi16(_mm_add_epi16(s, _mm_add_epi16(t, _mm_add_epi16(t, t))), 3);  // a+3b+3c+d+8
  const __m128i s2 = _mm_add_epi16(_mm_add_epi16(b, c), eight);
  const __m128i t2 = _mm_add_epi16(a, d);
  const __m128i m2 =
      _mm_srli_epi16(_mm_add_epi16(s2, _mm_add_epi16(t2, _mm_add_epi16(t2, t2))), 3);  // 3a+b+c+3d+8
  const __m128i v1 = _mm_srli_epi16(_mm_add_epi16(a, m1), 1);
  const __m128i v2 = _mm_srli_epi16(_mm_add_epi16(b, m2), 1);
  // Interleaving puts v1 and v2 of each pair side by side, which is pixel order: lo serves the
  // first eight pixels, hi the next eight.
  lo = _mm_unpacklo_epi16(v1, v2);
  hi = _mm_unpackhi_epi16(v1, v2);
}

inline void storeRgba(uint8_t* out, __m128i r, __m128i g, __m128i b) {
  // The saturating pack does the upper clip to 255 that yuvToRgb8 leaves undone.
  const __m128i rb = _mm_packus_epi16(r, b);  // R 0..7 | B 0..7
  const __m128i ga = _mm_packus_epi16(g, _mm_set1_epi16(255));
  const __m128i rg = _mm_unpacklo_epi8(rb, ga);  // R G pairs
  const __m128i ba = _mm_unpackhi_epi8(rb, ga);  // B A pairs
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rg, ba));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(rg, ba));
}

}  // namespace
#endif

void upsampleRowToRgba(const uint8_t* y, const uint8_t* uNear, const uint8_t* vNear, const uint8_t* uFar,
                       const uint8_t* vFar, uint8_t* out, int32_t width) {
#if defined(__SSE2__)
  const int32_t pairs = (width - 1) / 2;
  int32_t i = 0;
  if (pairs >= 8) {
    const __m128i zero = _mm_setzero_si128();
    // Each round converts 8 pairs, or 16 pixels starting at 2 * i + 1. For width 40 there are 19
    // pairs: two rounds cover pixels 1 to 32, and the scalar code does pixel 0, pairs 16 to 18 and
    // pixel 39.
    for (; i + 8 <= pairs; i += 8) {
      __m128i ulo, uhi, vlo, vhi;
      fancyPairs(uNear + i, uFar + i, ulo, uhi);
      fancyPairs(vNear + i, vFar + i, vlo, vhi);
      const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * i + 1));
      __m128i r, g, b;
      yuvToRgb8(_mm_unpacklo_epi8(ys, zero), ulo, vlo, r, g, b);
      storeRgba(out + 4 * (2 * i + 1), r, g, b);
      yuvToRgb8(_mm_unpackhi_epi8(ys, zero), uhi, vhi, r, g, b);
      storeRgba(out + 4 * (2 * i + 9), r, g, b);
    }
  }
  // The first pixel, the pairs left over and the last pixel of an even width.
  upsampleRowToRgbaScalar(y, uNear, vNear, uFar, vFar, out, width, i);
#else
  upsampleRowToRgbaScalar(y, uNear, vNear, uFar, vFar, out, width, 0);
#endif
}

// Decodes a whole frame row by row: modes, residuals, reconstruction, loop filter, then conversion
// to RGBA. Progress runs from first to last in thousandths. A width of zero or less skips the
// comparison with the container's size.
Image decodeVp8(std::string_view payload, const ProgressFn& progress, int32_t first, int32_t last,
                int32_t width, int32_t height) {
  Vp8Decoder dec;
  const auto* frame = reinterpret_cast<const uint8_t*>(payload.data());
  const auto length = static_cast<int32_t>(std::min<size_t>(payload.size(), INT32_MAX));
  readVp8Headers(dec, frame, length);
  if (width > 0 && (dec.width != width || dec.height != height)) {
    formatError("WebP", "VP8 frame size does not match the container");
  }
  computeFilterStrengths(dec);
  // Strides span whole macroblocks, so plane rows can be longer than the picture; only dec.width
  // pixels of each are converted.
  dec.strideY = dec.mbCols * 16;
  dec.strideUV = dec.mbCols * 8;
  dec.filters.assign(static_cast<size_t>(dec.mbCols), Vp8FilterInfo{});
  dec.topY.assign(static_cast<size_t>(dec.strideY), 0);
  dec.topU.assign(static_cast<size_t>(dec.strideUV), 0);
  dec.topV.assign(static_cast<size_t>(dec.strideUV), 0);
  dec.planeY.allocate(static_cast<size_t>(dec.strideY) * static_cast<size_t>(dec.mbRows) * 16);
  dec.planeU.allocate(static_cast<size_t>(dec.strideUV) * static_cast<size_t>(dec.mbRows) * 8);
  dec.planeV.allocate(dec.planeU.size);

  // Picture rows are turned to RGBA as soon as the loop filter is done with them, while their
  // planes' rows are still in the cache: filtering a macroblock row changes at most three pixel
  // rows above it (of luma and of chroma), and a row's upsampling reads the chroma row after its own.
  Image img = newImage(dec.width, dec.height, 4);
  const int32_t chromaRows = (dec.height + 1) >> 1;
  // Picture rows below this index are already converted; it only grows, so each row is converted
  // once.
  int32_t converted = 0;
  const auto convertRowsBefore = [&](int32_t end) {
    for (; converted < end; ++converted) {
      const int32_t r = converted;
      const int32_t nearRow = r >> 1;
      // The second-nearest chroma row lies below for odd rows and above for even ones: row 5 uses
      // 2 and 3, row 4 uses 2 and 1. The clamp makes the first row, and an odd last row, use their
      // near row twice.
      int32_t farRow = (r & 1) ? (r + 1) >> 1 : (r >> 1) - 1;
      farRow = std::clamp(farRow, 0, chromaRows - 1);
      const size_t n = static_cast<size_t>(nearRow) * dec.strideUV;
      const size_t f = static_cast<size_t>(farRow) * dec.strideUV;
      upsampleRowToRgba(&dec.planeY[static_cast<size_t>(r) * dec.strideY], &dec.planeU[n], &dec.planeV[n],
                        &dec.planeU[f], &dec.planeV[f], &img->data[static_cast<size_t>(r) * dec.width * 4],
                        dec.width);
    }
  };
  // Holds back a tenth of the range, so the rows end short of last and the final call completes
  // it.
  const int32_t span = (last - first) - (last - first) / 10;
  for (int32_t y = 0; y < dec.mbRows; ++y) {
    readIntraModes(dec);
    if (dec.first.exhausted) formatError("WebP", "premature end of VP8 partition 0");
    // Macroblock rows take the partitions in turn: with partsMinus1 = 3, row 5 reads parts[1].
    // Each partition keeps its position between its rows.
    BoolDecoder& part = dec.parts[y & dec.partsMinus1];
    // The left contexts start afresh in each row, while those above carry over from the row
    // before.
    dec.leftNz = 0;
    dec.leftNzDc = 0;
    for (int32_t x = 0; x < dec.mbCols; ++x) {
      const Vp8BlockInfo& b = dec.blocks[static_cast<size_t>(x)];
      bool empty;
      if (dec.useSkipProb && b.skip) {
        skipResiduals(dec, x);
        empty = true;
      } else {
        empty = readResiduals(dec, x, part);
      }
      if (dec.filterType != 0) {
        // A copy, so that setting inner for this macroblock does not alter the table entry shared
        // by others.
        Vp8FilterInfo f = dec.strengths[b.segment][b.is4x4];
        f.inner = static_cast<uint8_t>(f.inner | !empty);
        dec.filters[static_cast<size_t>(x)] = f;
      }
      if (part.exhausted) formatError("WebP", "premature end of VP8 data");
    }
    reconstructRow(dec, y);
    if (dec.filterType != 0) filterRow(dec, y);
    // Stops at 16 * y + 8 because the next row's filter may still change the last three chroma
    // rows. After y = 0 the limit is 8: pixel row 7 reads chroma rows 3 and 4, while rows 5 to 7
    // are not final. The last macroblock row releases everything left.
    convertRowsBefore(y + 1 == dec.mbRows ? dec.height : std::min(dec.height, 16 * y + 8));
    if (progress && ((y & 7) == 7 || y == dec.mbRows - 1)) {
      // The product is taken in 64 bits so that it cannot overflow before the division.
      progress(first + static_cast<int32_t>(static_cast<int64_t>(y + 1) * span / dec.mbRows), 1000);
    }
  }

  if (progress) progress(last, 1000);
  return img;
}

}  // namespace mirsel
