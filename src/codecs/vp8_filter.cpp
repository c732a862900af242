// The VP8 loop filter: a plain version that works line by line, and one that filters the 16
// lines across an edge at once with SSE2. Both give the same bytes.
#include <cstdlib>

#include "codecs/vp8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirsel {
namespace {

// Clamping the unsigned sample gives the same byte as the signed saturation in filterLines, where
// samples are shifted down by 128: 250 + 10 stops at 255 here, and 122 + 10 stops at 127 there.
inline uint8_t clip8Vp8Filter(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline int clamp128(int v) {
  return v < -128 ? -128 : v > 127 ? 127 : v;
}
// The range of a signed byte shifted right by three. In adjust only the upper bound can bite: a =
// 127 gives 131 >> 3 = 16, cut to 15, just as a saturating byte add of 4 would.
inline int clamp16(int v) {
  return v < -16 ? -16 : v > 15 ? 15 : v;
}

// The common change of the two samples next to an edge; returns a1 for the inner-edge taps.
inline int adjust(uint8_t* p, int step, bool outerTaps) {
  // All four samples are read before either write, so both changes come from the unfiltered
  // values.
  const int p1 = p[-2 * step], p0 = p[-step], q0 = p[0], q1 = p[step];
  // For samples 100, 100 | 108, 108 with the outer taps, a = -8 + 24 = 16. Both shifts then give
  // 2, and the pair next to the edge becomes 102 | 106.
  const int a = clamp128((outerTaps ? clamp128(p1 - q1) : 0) + 3 * (q0 - p0));
  const int a1 = clamp16((a + 4) >> 3);
  // The two roundings differ on purpose: at a = 4, a1 is 1 and a2 is 0, so only q0 moves. Using
  // one value for both sides would change the decoded picture.
  const int a2 = clamp16((a + 3) >> 3);
  p[0] = clip8Vp8Filter(q0 - a1);
  p[-step] = clip8Vp8Filter(p0 + a2);
  return a1;
}

// With e2 = 2e + 1 this is the same test as 2|p0 - q0| + |p1 - q1| / 2 <= e with the half rounded
// down, which is the form filterLines uses to stay within bytes.
inline bool edgeTest(const uint8_t* p, int step, int e2) {
  return 4 * std::abs(p[-step] - p[0]) + std::abs(p[-2 * step] - p[step]) <= e2;
}

// Reads four samples on each side of the edge. The step across the edge itself is left out here
// because edgeTest judges it.
inline bool interiorTest(const uint8_t* p, int step, int interior) {
  const int p3 = p[-4 * step], p2 = p[-3 * step], p1 = p[-2 * step], p0 = p[-step];
  const int q0 = p[0], q1 = p[step], q2 = p[2 * step], q3 = p[3 * step];
  return std::abs(p3 - p2) <= interior && std::abs(p2 - p1) <= interior && std::abs(p1 - p0) <= interior &&
         std::abs(q3 - q2) <= interior && std::abs(q2 - q1) <= interior && std::abs(q1 - q0) <= interior;
}

// Either side alone is enough, and a difference equal to the threshold does not count. The SSE2
// mask keeps the same strict comparison.
inline bool highVariance(const uint8_t* p, int step, int threshold) {
  return std::abs(p[-2 * step] - p[-step]) > threshold || std::abs(p[step] - p[0]) > threshold;
}

// step crosses the edge, along runs along it.
void simpleFilter(uint8_t* p, int step, int along, int count, int e) {
  const int e2 = 2 * e + 1;
  for (int i = 0; i < count; ++i, p += along) {
    if (edgeTest(p, step, e2)) adjust(p, step, true);
  }
}

// Filters the border between two macroblocks and can change three samples on each side. Lines that
// fail either test stay as they are, and lines of high variance get only the two-sample change of
// adjust.
void macroblockEdgeFilter(uint8_t* p, int step, int along, int count, int e, int interior, int hevT) {
  const int e2 = 2 * e + 1;
  for (int i = 0; i < count; ++i, p += along) {
    if (!edgeTest(p, step, e2) || !interiorTest(p, step, interior)) continue;
    if (highVariance(p, step, hevT)) {
      adjust(p, step, true);
      continue;
    }
    // The six samples are copied first, since w and the sums below need the values from before any
    // write.
    const int p2 = p[-3 * step], p1 = p[-2 * step], p0 = p[-step];
    const int q0 = p[0], q1 = p[step], q2 = p[2 * step];
    const int w = clamp128(clamp128(p1 - q1) + 3 * (q0 - p0));
    // The correction fades with distance from the edge. For 100, 100, 100 | 110, 110, 110, w is
    // -10 + 30 = 20 and a0, a1, a2 are 4, 3, 1, giving 101, 103, 104 | 106, 107, 109. As w fits a
    // signed byte, these three stay within -27..27.
    const int a0 = clamp128((27 * w + 63) >> 7);
    const int a1 = clamp128((18 * w + 63) >> 7);
    const int a2 = clamp128((9 * w + 63) >> 7);
    p[-3 * step] = clip8Vp8Filter(p2 + a2);
    p[-2 * step] = clip8Vp8Filter(p1 + a1);
    p[-step] = clip8Vp8Filter(p0 + a0);
    p[0] = clip8Vp8Filter(q0 - a0);
    p[step] = clip8Vp8Filter(q1 - a1);
    p[2 * step] = clip8Vp8Filter(q2 - a2);
  }
}

// Filters an edge inside a macroblock and changes at most two samples on each side. The tests are
// those of macroblockEdgeFilter; only the smooth lines are treated differently.
void innerEdgeFilter(uint8_t* p, int step, int along, int count, int e, int interior, int hevT) {
  const int e2 = 2 * e + 1;
  for (int i = 0; i < count; ++i, p += along) {
    if (!edgeTest(p, step, e2) || !interiorTest(p, step, interior)) continue;
    if (highVariance(p, step, hevT)) {
      adjust(p, step, true);
      continue;
    }
    // adjust writes just the two samples next to the edge, so the outer ones read below are still
    // unfiltered. For 100, 100 | 108, 108, a1 is 28 >> 3 = 3 and a3 is 2, giving 102, 103 | 105,
    // 106.
    const int a1 = adjust(p, step, false);
    const int a3 = (a1 + 1) >> 1;
    p[step] = clip8Vp8Filter(p[step] - a3);
    p[-2 * step] = clip8Vp8Filter(p[-2 * step] + a3);
  }
}

#if defined(__SSE2__)

// The eight samples p3, p2, p1, p0, q0, q1, q2, q3 across an edge, for 16 lines.
struct Lines {
  __m128i v[8];
};

// Unsigned saturation makes one of the two differences zero, so the OR keeps the other: for 10 and
// 14 they are 0 and 4.
inline __m128i absDiff(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}

// Arithmetic shift right of signed bytes.
template <int N>
inline __m128i sraBytes(__m128i x) {
  // SSE2 has no arithmetic shift for bytes. Interleaving with zero puts each byte in the upper
  // half of a 16-bit lane, so one shift by 8 + N both extends the sign and shifts by N. The pack
  // restores the byte order.
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(zero, x), 8 + N);
  const __m128i hi = _mm_srai_epi16(_mm_unpackhi_epi8(zero, x), 8 + N);
  return _mm_packs_epi16(lo, hi);
}

// (k * w + 63) >> 7 of signed bytes, saturated to a signed byte.
template <int K>
inline __m128i tap(__m128i w) {
  // The bytes are widened with their sign first, because K * w needs 16 bits: 27 * -128 + 63 =
  // -3393 fits there, but not in a byte.
  const __m128i zero = _mm_setzero_si128();
  const __m128i k = _mm_set1_epi16(K), r = _mm_set1_epi16(63);
  const __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(zero, w), 8);
  const __m128i hi = _mm_srai_epi16(_mm_unpackhi_epi8(zero, w), 8);
  return _mm_packs_epi16(_mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, k), r), 7),
                         _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, k), r), 7));
}

// Saturating c + 3 d, which equals clamp128(c + 3 d) for signed bytes.
inline __m128i plusThree(__m128i c, __m128i d) {
  // The three additions of d all pull the same way, so a sum that has saturated stays saturated.
  // With c = -100 and d = 127 the steps are 27, 127, 127, and the exact 281 also clamps to 127.
  // Adding 3d in one step would already saturate the product.
  return _mm_adds_epi8(_mm_adds_epi8(_mm_adds_epi8(c, d), d), d);
}

// Selects the tests and taps in filterLines. A simpleEdge uses the edge test alone; the other two
// add the interior and variance tests.
enum class EdgeKind { simpleEdge, macroblockEdge, innerEdge };

// Filters 16 independent lines without branching per line: masks zero the correction where a test
// fails. This works because a zero correction stays zero after each rounding step: 4 >> 3, 3 >> 3,
// 63 >> 7 and 1 >> 1 are all 0.
void filterLines(Lines& l, EdgeKind kind, int e, int interior, int hevT) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i p1 = l.v[2], p0 = l.v[3], q0 = l.v[4], q1 = l.v[5];
  // 2 |p0 - q0| + |p1 - q1| / 2 <= e; e is at most 193, so saturation at 255 changes nothing.
  const __m128i d0 = absDiff(p0, q0);
  // There is no byte shift, so the 16-bit shift moves the low bit of one byte into the top of its
  // neighbour. The 0x7f mask removes that bit.
  const __m128i d1 = _mm_and_si128(_mm_srli_epi16(absDiff(p1, q1), 1), _mm_set1_epi8(0x7f));
  const __m128i sum = _mm_adds_epu8(_mm_adds_epu8(d0, d0), d1);
  // SSE2 compares bytes only as signed. A saturated subtraction that ends at zero means sum <= e
  // for unsigned bytes.
  __m128i mask = _mm_cmpeq_epi8(_mm_subs_epu8(sum, _mm_set1_epi8(static_cast<char>(e))), zero);
  __m128i hev = zero;
  if (kind != EdgeKind::simpleEdge) {
    const __m128i dp = absDiff(p1, p0), dq = absDiff(q1, q0);
    // One maximum over the six neighbour differences replaces the six comparisons of interiorTest:
    // it is within the limit exactly when all of them are.
    __m128i m = _mm_max_epu8(absDiff(l.v[0], l.v[1]), absDiff(l.v[1], p1));
    m = _mm_max_epu8(m, _mm_max_epu8(dp, dq));
    m = _mm_max_epu8(m, _mm_max_epu8(absDiff(l.v[7], l.v[6]), absDiff(l.v[6], q1)));
    mask = _mm_and_si128(mask,
                         _mm_cmpeq_epi8(_mm_subs_epu8(m, _mm_set1_epi8(static_cast<char>(interior))), zero));
    const __m128i t = _mm_subs_epu8(_mm_max_epu8(dp, dq), _mm_set1_epi8(static_cast<char>(hevT)));
    // The comparison yields the lanes at or below the threshold, so it is inverted to mark those
    // strictly above it.
    hev = _mm_xor_si128(_mm_cmpeq_epi8(t, zero), _mm_set1_epi8(-1));
  }
  // With no line to filter the vectors stay as loaded, and the callers store the same samples
  // back.
  if (_mm_movemask_epi8(mask) == 0) return;

  // Flipping the top bit maps 0..255 to -128..127, so that signed saturation matches the clamps of
  // the scalar code. Differences between samples are unaffected.
  const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i sp1 = _mm_xor_si128(p1, sign), sp0 = _mm_xor_si128(p0, sign);
  __m128i sq0 = _mm_xor_si128(q0, sign), sq1 = _mm_xor_si128(q1, sign);
  // This difference can saturate at 127 or -128 when the true one is larger. The result of
  // plusThree is the same: even with c = -128, -128 + 3 * 127 is already above 127.
  const __m128i d = _mm_subs_epi8(sq0, sp0);
  const __m128i outer = _mm_subs_epi8(sp1, sq1);
  const __m128i four = _mm_set1_epi8(4), three = _mm_set1_epi8(3);

  if (kind == EdgeKind::macroblockEdge) {
    const __m128i w = _mm_and_si128(plusThree(outer, d), mask);
    // wh and wn split w by variance. In each lane at least one of them is zero, so both kinds of
    // change can be applied one after the other and only the fitting one has an effect.
    const __m128i wh = _mm_and_si128(w, hev);
    sq0 = _mm_subs_epi8(sq0, sraBytes<3>(_mm_adds_epi8(wh, four)));
    sp0 = _mm_adds_epi8(sp0, sraBytes<3>(_mm_adds_epi8(wh, three)));
    const __m128i wn = _mm_andnot_si128(hev, w);
    const __m128i a0 = tap<27>(wn), a1 = tap<18>(wn), a2 = tap<9>(wn);
    __m128i sp2 = _mm_xor_si128(l.v[1], sign), sq2 = _mm_xor_si128(l.v[6], sign);
    sq0 = _mm_subs_epi8(sq0, a0);
    sp0 = _mm_adds_epi8(sp0, a0);
    sq1 = _mm_subs_epi8(sq1, a1);
    sp1 = _mm_adds_epi8(sp1, a1);
    sq2 = _mm_subs_epi8(sq2, a2);
    sp2 = _mm_adds_epi8(sp2, a2);
    l.v[1] = _mm_xor_si128(sp2, sign);
    l.v[6] = _mm_xor_si128(sq2, sign);
  } else {
    // Inner edges use the outer taps only on lines of high variance, matching the two adjust calls
    // in innerEdgeFilter.
    const __m128i taps = kind == EdgeKind::simpleEdge ? outer : _mm_and_si128(outer, hev);
    const __m128i a = _mm_and_si128(plusThree(taps, d), mask);
    const __m128i f1 = sraBytes<3>(_mm_adds_epi8(a, four));
    const __m128i f2 = sraBytes<3>(_mm_adds_epi8(a, three));
    sq0 = _mm_subs_epi8(sq0, f1);
    sp0 = _mm_adds_epi8(sp0, f2);
    if (kind == EdgeKind::innerEdge) {
      // The outer samples move only on smooth lines, hence the andnot. f1 is at most 15, so adding
      // 1 cannot saturate.
      const __m128i a3 = _mm_andnot_si128(hev, sraBytes<1>(_mm_adds_epi8(f1, _mm_set1_epi8(1))));
      sq1 = _mm_subs_epi8(sq1, a3);
      sp1 = _mm_adds_epi8(sp1, a3);
    }
  }
  // A simple edge leaves sp1 and sq1 alone, and the second flip then gives back the loaded bytes.
  l.v[2] = _mm_xor_si128(sp1, sign);
  l.v[3] = _mm_xor_si128(sp0, sign);
  l.v[4] = _mm_xor_si128(sq0, sign);
  l.v[5] = _mm_xor_si128(sq1, sign);
}

// An edge between rows: the 8 rows around it, 16 bytes each (luma) or 8 of U and 8 of V.
inline void loadRows(Lines& l, const uint8_t* a, const uint8_t* b, int stride) {
  // Index 4 is the first row after the edge, so rows -4 to 3 around it must exist in the plane.
  // For chroma, U fills the low half of each vector and V the high half.
  for (int i = 0; i < 8; ++i) {
    const ptrdiff_t off = static_cast<ptrdiff_t>(i - 4) * stride;
    l.v[i] = b ? _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + off)),
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + off)))
               : _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + off));
  }
}

// Writes only rows first to last. rowEdge passes 1 to 6, since filterLines never changes the
// outermost vectors.
inline void storeRows(const Lines& l, uint8_t* a, uint8_t* b, int stride, int first, int last) {
  for (int i = first; i <= last; ++i) {
    const ptrdiff_t off = static_cast<ptrdiff_t>(i - 4) * stride;
    if (b) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(a + off), l.v[i]);
      // The store takes the low half, so the V samples are moved down from the high half first.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(b + off), _mm_unpackhi_epi64(l.v[i], l.v[i]));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a + off), l.v[i]);
    }
  }
}

// Transposes eight vectors of eight 16-bit elements.
inline void transpose8x16(const __m128i* in, __m128i* out) {
  // Three rounds of interleaving, by 16, 32 and then 64 bits, bring element k of each input
  // together in out[k].
  const __m128i b0 = _mm_unpacklo_epi16(in[0], in[1]), b1 = _mm_unpackhi_epi16(in[0], in[1]);
  const __m128i b2 = _mm_unpacklo_epi16(in[2], in[3]), b3 = _mm_unpackhi_epi16(in[2], in[3]);
  const __m128i b4 = _mm_unpacklo_epi16(in[4], in[5]), b5 = _mm_unpackhi_epi16(in[4], in[5]);
  const __m128i b6 = _mm_unpacklo_epi16(in[6], in[7]), b7 = _mm_unpackhi_epi16(in[6], in[7]);
  const __m128i c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
  const __m128i c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
  const __m128i c4 = _mm_unpacklo_epi32(b4, b6), c5 = _mm_unpackhi_epi32(b4, b6);
  const __m128i c6 = _mm_unpacklo_epi32(b5, b7), c7 = _mm_unpackhi_epi32(b5, b7);
  out[0] = _mm_unpacklo_epi64(c0, c4);
  out[1] = _mm_unpackhi_epi64(c0, c4);
  out[2] = _mm_unpacklo_epi64(c1, c5);
  out[3] = _mm_unpackhi_epi64(c1, c5);
  out[4] = _mm_unpacklo_epi64(c2, c6);
  out[5] = _mm_unpackhi_epi64(c2, c6);
  out[6] = _mm_unpacklo_epi64(c3, c7);
  out[7] = _mm_unpackhi_epi64(c3, c7);
}

// An edge between columns: 16 lines (rows[i] points 4 bytes before the edge) turned into the
// eight sample vectors. The lanes come in the order of lines 0, 8, 1, 9, ..., 7, 15.
inline void loadColumns(Lines& l, uint8_t* const* rows) {
  __m128i pairs[8];
  for (int i = 0; i < 8; ++i) {
    // Each 16-bit element holds the same column of lines i and i + 8. Transposing the elements
    // therefore moves 16 lines with an 8 by 8 transpose, and vector k ends up with column k.
    pairs[i] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[i])),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[i + 8])));
  }
  transpose8x16(pairs, l.v);
}

inline void storeColumns(const Lines& l, uint8_t* const* rows) {
  __m128i pairs[8];
  // A transpose undoes itself, so the pairs come back in the layout loadColumns built. Line i is
  // then in the low bytes and line i + 8 in the high bytes.
  transpose8x16(l.v, pairs);
  const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xff);
  for (int i = 0; i < 8; ++i) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rows[i]),
                     _mm_packus_epi16(_mm_and_si128(pairs[i], low), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rows[i + 8]),
                     _mm_packus_epi16(_mm_srli_epi16(pairs[i], 8), zero));
  }
}

// Filters one edge of 16 lines. Between rows: a and b are the q0 rows (b the V plane for chroma,
// else null). Between columns: lines holds the 16 line starts and edge the column of q0.
void rowEdge(uint8_t* a, uint8_t* b, int stride, EdgeKind kind, int e, int interior, int hevT) {
  Lines l;
  loadRows(l, a, b, stride);
  filterLines(l, kind, e, interior, hevT);
  // A null b makes both helpers treat the edge as 16 luma columns instead of 8 of U and 8 of V.
  storeRows(l, a, b, stride, 1, 6);
}

void columnEdge(uint8_t* const* lines, int edge, EdgeKind kind, int e, int interior, int hevT) {
  uint8_t* rows[16];
  // Each row pointer starts at p3, four columns before the edge. All eight bytes are written back,
  // the outermost two unchanged.
  for (int i = 0; i < 16; ++i) rows[i] = lines[i] + edge - 4;
  Lines l;
  loadColumns(l, rows);
  filterLines(l, kind, e, interior, hevT);
  storeColumns(l, rows);
}

// Filters one macroblock row in place. Each macroblock takes its left edge, inner column edges,
// top edge and inner row edges in that order, and each step reads what the earlier ones wrote, so
// reordering changes the picture. The top edge can alter the last three lines of the row above,
// which therefore must be filtered before this one and is final only afterwards.
void filterRowSse2(Vp8Decoder& dec, int32_t row) {
  const int sy = dec.strideY, suv = dec.strideUV;
  for (int32_t x = 0; x < dec.mbCols; ++x) {
    const Vp8FilterInfo& f = dec.filters[static_cast<size_t>(x)];
    // Skips all the macroblock's own edges, its left and top ones included. A neighbour to the
    // right or below may still change samples here through its own edge.
    if (f.limit == 0) continue;
    uint8_t* py = &dec.planeY[static_cast<size_t>(row) * 16 * sy + static_cast<size_t>(x) * 16];
    // Borders between macroblocks are filtered more strongly: a limit of 20 gives 24 there and 20
    // inside.
    const int mbE = f.limit + 4, inE = f.limit;
    const int I = f.interior, T = f.hevThreshold;
    const bool simple = dec.filterType == 1;
    const EdgeKind mbKind = simple ? EdgeKind::simpleEdge : EdgeKind::macroblockEdge;
    const EdgeKind inKind = simple ? EdgeKind::simpleEdge : EdgeKind::innerEdge;
    uint8_t* lumaRows[16];
    for (int r = 0; r < 16; ++r) lumaRows[r] = py + r * sy;
    uint8_t* pu = nullptr;
    uint8_t* pv = nullptr;
    uint8_t* chromaRows[16];
    if (!simple) {
      const size_t uvOff = static_cast<size_t>(row) * 8 * suv + static_cast<size_t>(x) * 8;
      pu = &dec.planeU[uvOff];
      pv = &dec.planeV[uvOff];
      // The 8 lines of U and 8 of V fill one set of 16, so a single columnEdge call serves both
      // planes.
      for (int r = 0; r < 8; ++r) {
        chromaRows[r] = pu + r * suv;
        chromaRows[r + 8] = pv + r * suv;
      }
    }
    // The first column has no left neighbour, and filtering it would read before the line. The row
    // test below does the same for the top.
    if (x > 0) {
      columnEdge(lumaRows, 0, mbKind, mbE, I, T);
      if (!simple) columnEdge(chromaRows, 0, mbKind, mbE, I, T);
    }
    if (f.inner) {
      // Luma has inner edges at 4, 8 and 12. A chroma block is 8 samples wide, which leaves only
      // the one at 4.
      for (int c = 4; c < 16; c += 4) columnEdge(lumaRows, c, inKind, inE, I, T);
      if (!simple) columnEdge(chromaRows, 4, inKind, inE, I, T);
    }
    if (row > 0) {
      rowEdge(py, nullptr, sy, mbKind, mbE, I, T);
      if (!simple) rowEdge(pu, pv, suv, mbKind, mbE, I, T);
    }
    if (f.inner) {
      for (int r = 4; r < 16; r += 4) rowEdge(py + r * sy, nullptr, sy, inKind, inE, I, T);
      if (!simple) rowEdge(pu + 4 * suv, pv + 4 * suv, suv, inKind, inE, I, T);
    }
  }
}

#endif  // __SSE2__

}  // namespace

// Works through the same edges in the same order as filterRowSse2, which is what keeps their
// results equal. A change to the order or the limits of one has to be made in the other.
void filterRowScalar(Vp8Decoder& dec, int32_t row) {
  const int sy = dec.strideY, suv = dec.strideUV;
  for (int32_t x = 0; x < dec.mbCols; ++x) {
    const Vp8FilterInfo& f = dec.filters[static_cast<size_t>(x)];
    if (f.limit == 0) continue;
    uint8_t* py = &dec.planeY[static_cast<size_t>(row) * 16 * sy + static_cast<size_t>(x) * 16];
    const int mbE = f.limit + 4, inE = f.limit;
    if (dec.filterType == 1) {
      if (x > 0) simpleFilter(py, 1, sy, 16, mbE);
      if (f.inner)
        for (int c = 4; c < 16; c += 4) simpleFilter(py + c, 1, sy, 16, inE);
      if (row > 0) simpleFilter(py, sy, 1, 16, mbE);
      if (f.inner)
        for (int r = 4; r < 16; r += 4) simpleFilter(py + r * sy, sy, 1, 16, inE);
      // The simple filter works on luma only, so chroma is left as decoded.
      continue;
    }
    const size_t uvOff = static_cast<size_t>(row) * 8 * suv + static_cast<size_t>(x) * 8;
    uint8_t* pu = &dec.planeU[uvOff];
    uint8_t* pv = &dec.planeV[uvOff];
    const int I = f.interior, T = f.hevThreshold;
    if (x > 0) {
      macroblockEdgeFilter(py, 1, sy, 16, mbE, I, T);
      macroblockEdgeFilter(pu, 1, suv, 8, mbE, I, T);
      macroblockEdgeFilter(pv, 1, suv, 8, mbE, I, T);
    }
    if (f.inner) {
      for (int c = 4; c < 16; c += 4) innerEdgeFilter(py + c, 1, sy, 16, inE, I, T);
      innerEdgeFilter(pu + 4, 1, suv, 8, inE, I, T);
      innerEdgeFilter(pv + 4, 1, suv, 8, inE, I, T);
    }
    if (row > 0) {
      macroblockEdgeFilter(py, sy, 1, 16, mbE, I, T);
      macroblockEdgeFilter(pu, suv, 1, 8, mbE, I, T);
      macroblockEdgeFilter(pv, suv, 1, 8, mbE, I, T);
    }
    if (f.inner) {
      for (int r = 4; r < 16; r += 4) innerEdgeFilter(py + r * sy, sy, 1, 16, inE, I, T);
      innerEdgeFilter(pu + 4 * suv, suv, 1, 8, inE, I, T);
      innerEdgeFilter(pv + 4 * suv, suv, 1, 8, inE, I, T);
    }
  }
}

void filterRow(Vp8Decoder& dec, int32_t row) {
#if defined(__SSE2__)
  filterRowSse2(dec, row);
#else
  filterRowScalar(dec, row);
#endif
}

}  // namespace mirsel
