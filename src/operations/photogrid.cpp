// Photo V-Carve picture processing: the picture as depth fractions, and fractions as depths.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "operations/photovcarve.h"
#include "tools/cutter.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mirsel {

namespace {

// v held to lo .. hi, NaN counting as `nan`.
double clampOr(double v, double lo, double hi, double nan) {
  return std::isnan(v) ? nan : std::clamp(v, lo, hi);
}

// The mean of each value's window along one row: a running sum, the window shrinking at the ends.
void blurRow(const float* in, float* out, int64_t n, int64_t r) {
  double sum = 0;
  for (int64_t k = 0; k <= std::min(r, n - 1); ++k) sum += in[k];
  for (int64_t i = 0; i < n; ++i) {
    const int64_t a = std::max<int64_t>(0, i - r), b = std::min<int64_t>(n - 1, i + r);
    out[i] = static_cast<float>(sum / static_cast<double>(b - a + 1));
    if (i + r + 1 < n) sum += in[i + r + 1];
    if (i - r >= 0) sum -= in[i - r];
  }
}

// blurRow on eight rows at once: the rows are read into a tile with the eight values of each
// column side by side, so that the eight running sums advance together in vector registers rather
// than each waiting on its own chain of additions. Every sum takes the same additions in the same
// order as blurRow's, so the results are the same to the bit. The rows are read whole into the tile
// first, so out may be in.
constexpr int64_t kRowGroup = 8;

void blurRowGroup(const float* in, float* out, int64_t n, int64_t r, std::vector<double>& tile) {
  constexpr int64_t G = kRowGroup;
  tile.resize(static_cast<size_t>(n * G));
  double* t = tile.data();
  for (int64_t g = 0; g < G; ++g) {
    const float* row = in + g * n;
    for (int64_t i = 0; i < n; ++i) t[i * G + g] = row[i];
  }
  double sum[G] = {};
  for (int64_t k = 0; k <= std::min(r, n - 1); ++k)
    for (int64_t g = 0; g < G; ++g) sum[g] += t[k * G + g];
  for (int64_t i = 0; i < n; ++i) {
    const int64_t a = std::max<int64_t>(0, i - r), b = std::min<int64_t>(n - 1, i + r);
    const double count = static_cast<double>(b - a + 1);
    float o[G];
    for (int64_t g = 0; g < G; ++g) o[g] = static_cast<float>(sum[g] / count);
    for (int64_t g = 0; g < G; ++g) out[g * n + i] = o[g];
    if (i + r + 1 < n) {
      const double* add = t + (i + r + 1) * G;
      for (int64_t g = 0; g < G; ++g) sum[g] += add[g];
    }
    if (i - r >= 0) {
      const double* sub = t + (i - r) * G;
      for (int64_t g = 0; g < G; ++g) sum[g] -= sub[g];
    }
  }
}

// One row of the column pass: out = sum / count, then the row entering the window added and the
// one leaving it taken away, in that order (as one pass over the sums rather than three).
template <bool Add, bool Sub>
void columnStep(double* sum, float* out, const float* add, const float* sub, int64_t w, double count) {
  for (int64_t x = 0; x < w; ++x) {
    double s = sum[x];
    out[x] = static_cast<float>(s / count);
    if constexpr (Add) s += add[x];
    if constexpr (Sub) s -= sub[x];
    sum[x] = s;
  }
}

// The same down the columns, all columns at once so that memory is read row by row, in place: each
// row is kept in a ring of the last r + 1 rows before its blurred values replace it, for the step
// that takes it out of the window again. `step` writes one row: given whether a row enters and one
// leaves the window, it gets the sums, the row, its ring slot, those two rows and the count.
template <class Step>
__attribute__((always_inline)) inline void walkColumns(float* v, int64_t w, int64_t h, int64_t r, Step step) {
  std::vector<double> sum(static_cast<size_t>(w), 0.0);
  for (int64_t k = 0; k <= std::min(r, h - 1); ++k)
    for (int64_t x = 0; x < w; ++x) sum[x] += v[k * w + x];
  const int64_t slots = std::min(r + 1, h);
  std::vector<float> ring(static_cast<size_t>(slots * w));
  for (int64_t j = 0; j < h; ++j) {
    const int64_t a = std::max<int64_t>(0, j - r), b = std::min<int64_t>(h - 1, j + r);
    const double count = static_cast<double>(b - a + 1);
    float* row = v + j * w;
    float* keep = ring.data() + (j % slots) * w;
    const float* add = j + r + 1 < h ? v + (j + r + 1) * w : nullptr;
    // The row leaving the window was kept r rows ago, in a slot this row does not take.
    const float* sub = j - r >= 0 ? ring.data() + ((j - r) % slots) * w : nullptr;
    if (add && sub) {
      step(std::true_type{}, std::true_type{}, sum.data(), row, keep, add, sub, count);
    } else if (add) {
      step(std::true_type{}, std::false_type{}, sum.data(), row, keep, add, sub, count);
    } else if (sub) {
      step(std::false_type{}, std::true_type{}, sum.data(), row, keep, add, sub, count);
    } else {
      step(std::false_type{}, std::false_type{}, sum.data(), row, keep, add, sub, count);
    }
  }
}

void blurColumns(float* v, int64_t w, int64_t h, int64_t r) {
  walkColumns(v, w, h, r,
              [w](auto adds, auto subs, double* sum, float* row, float* keep, const float* add, const float* sub,
                  double count) {
                std::copy(row, row + w, keep);
                columnStep<decltype(adds)::value, decltype(subs)::value>(sum, row, add, sub, w, count);
              });
}

// The same two passes with AVX2 where the processor has it: eight rows of the row pass are turned
// into columns of eight 8 x 8 blocks at a time (so the eight running sums sit in two vector
// registers and the rows are read and written whole), and the column pass takes four columns a step.
// Every sum takes the same additions in the same order as blurRow's, divided by the same count, so
// the results are the same to the bit as the plain passes above.
#if defined(__x86_64__)
#define MIRSEL_BLUR_AVX2 1

__attribute__((target("avx2"))) inline void transposeBlock(const float* src, int64_t srcStride, float* dst,
                                                            int64_t dstStride) {
  __m256 r0 = _mm256_loadu_ps(src + 0 * srcStride), r1 = _mm256_loadu_ps(src + 1 * srcStride);
  __m256 r2 = _mm256_loadu_ps(src + 2 * srcStride), r3 = _mm256_loadu_ps(src + 3 * srcStride);
  __m256 r4 = _mm256_loadu_ps(src + 4 * srcStride), r5 = _mm256_loadu_ps(src + 5 * srcStride);
  __m256 r6 = _mm256_loadu_ps(src + 6 * srcStride), r7 = _mm256_loadu_ps(src + 7 * srcStride);
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
  const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
  const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
  const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  _mm256_storeu_ps(dst + 0 * dstStride, _mm256_permute2f128_ps(u0, u4, 0x20));
  _mm256_storeu_ps(dst + 1 * dstStride, _mm256_permute2f128_ps(u1, u5, 0x20));
  _mm256_storeu_ps(dst + 2 * dstStride, _mm256_permute2f128_ps(u2, u6, 0x20));
  _mm256_storeu_ps(dst + 3 * dstStride, _mm256_permute2f128_ps(u3, u7, 0x20));
  _mm256_storeu_ps(dst + 4 * dstStride, _mm256_permute2f128_ps(u0, u4, 0x31));
  _mm256_storeu_ps(dst + 5 * dstStride, _mm256_permute2f128_ps(u1, u5, 0x31));
  _mm256_storeu_ps(dst + 6 * dstStride, _mm256_permute2f128_ps(u2, u6, 0x31));
  _mm256_storeu_ps(dst + 7 * dstStride, _mm256_permute2f128_ps(u3, u7, 0x31));
}

// blurRowGroup with the tile held as floats, eight to a column, and the output gathered eight
// columns at a time and turned back into rows.
__attribute__((target("avx2"))) void blurRowGroupAvx2(const float* in, float* out, int64_t n, int64_t r,
                                                      std::vector<float>& tile) {
  constexpr int64_t G = kRowGroup;
  tile.resize(static_cast<size_t>(n * G));
  float* t = tile.data();
  int64_t i = 0;
  for (; i + G <= n; i += G) transposeBlock(in + i, n, t + i * G, G);
  for (; i < n; ++i)
    for (int64_t g = 0; g < G; ++g) t[i * G + g] = in[g * n + i];

  __m256d lo = _mm256_setzero_pd(), hi = _mm256_setzero_pd();
  for (int64_t k = 0; k <= std::min(r, n - 1); ++k) {
    lo = _mm256_add_pd(lo, _mm256_cvtps_pd(_mm_loadu_ps(t + k * G)));
    hi = _mm256_add_pd(hi, _mm256_cvtps_pd(_mm_loadu_ps(t + k * G + 4)));
  }
  alignas(32) float block[G * G];
  for (i = 0; i < n; ++i) {
    const int64_t a = std::max<int64_t>(0, i - r), b = std::min<int64_t>(n - 1, i + r);
    const __m256d count = _mm256_set1_pd(static_cast<double>(b - a + 1));
    const __m128 qlo = _mm256_cvtpd_ps(_mm256_div_pd(lo, count)), qhi = _mm256_cvtpd_ps(_mm256_div_pd(hi, count));
    _mm256_store_ps(block + (i % G) * G, _mm256_set_m128(qhi, qlo));
    if (i % G == G - 1) transposeBlock(block, G, out + (i - (G - 1)), n);
    if (i + r + 1 < n) {
      const float* add = t + (i + r + 1) * G;
      lo = _mm256_add_pd(lo, _mm256_cvtps_pd(_mm_loadu_ps(add)));
      hi = _mm256_add_pd(hi, _mm256_cvtps_pd(_mm_loadu_ps(add + 4)));
    }
    if (i - r >= 0) {
      const float* sub = t + (i - r) * G;
      lo = _mm256_sub_pd(lo, _mm256_cvtps_pd(_mm_loadu_ps(sub)));
      hi = _mm256_sub_pd(hi, _mm256_cvtps_pd(_mm_loadu_ps(sub + 4)));
    }
  }
  for (int64_t k = n - n % G; k < n; ++k)
    for (int64_t g = 0; g < G; ++g) out[g * n + k] = block[(k % G) * G + g];
}

// One row of the column pass, four columns a step: the row's own values are kept in its ring slot
// (for the step that takes them out of the window again) in the same sweep that replaces them.
template <bool Add, bool Sub>
__attribute__((target("avx2"))) void columnStepAvx2(double* sum, float* row, float* keep, const float* add,
                                                    const float* sub, int64_t w, double count) {
  const __m256d c = _mm256_set1_pd(count);
  int64_t x = 0;
  for (; x + 4 <= w; x += 4) {
    __m256d s = _mm256_loadu_pd(sum + x);
    _mm_storeu_ps(keep + x, _mm_loadu_ps(row + x));
    _mm_storeu_ps(row + x, _mm256_cvtpd_ps(_mm256_div_pd(s, c)));
    if constexpr (Add) s = _mm256_add_pd(s, _mm256_cvtps_pd(_mm_loadu_ps(add + x)));
    if constexpr (Sub) s = _mm256_sub_pd(s, _mm256_cvtps_pd(_mm_loadu_ps(sub + x)));
    _mm256_storeu_pd(sum + x, s);
  }
  for (; x < w; ++x) {
    double s = sum[x];
    keep[x] = row[x];
    row[x] = static_cast<float>(s / count);
    if constexpr (Add) s += add[x];
    if constexpr (Sub) s -= sub[x];
    sum[x] = s;
  }
}

__attribute__((target("avx2"))) void blurColumnsAvx2(float* v, int64_t w, int64_t h, int64_t r) {
  walkColumns(v, w, h, r,
              [w](auto adds, auto subs, double* sum, float* row, float* keep, const float* add, const float* sub,
                  double count) {
                columnStepAvx2<decltype(adds)::value, decltype(subs)::value>(sum, row, keep, add, sub, w, count);
              });
}

bool haveAvx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

struct Levels {
  double lo = 0, hi = 1;
};

Levels autoLevels(const std::vector<float>& g) {
  int64_t hist[256] = {};
  for (float v : g) {
    const float s = v * 255.0f;
    const int64_t bin = std::isnan(s) ? 0 : static_cast<int64_t>(std::clamp(std::trunc(s), 0.0f, 255.0f));
    ++hist[bin];
  }
  const int64_t count = static_cast<int64_t>(g.size());
  const int64_t threshold = count < 200 ? 1 : count / 100;
  Levels l;
  int64_t run = 0;
  for (int j = 0; j < 256; ++j)
    if ((run += hist[j]) >= threshold) {
      l.lo = j / 255.0;
      break;
    }
  run = 0;
  for (int k = 255; k >= 0; --k)
    if ((run += hist[k]) >= threshold) {
      l.hi = (k + 1) / 255.0;
      break;
    }
  if (l.hi - l.lo < 0.02) l = Levels{};
  return l;
}

}  // namespace

void boxBlur(std::vector<float>& values, int32_t width, int32_t height, int64_t r) {
  if (width <= 0 || height <= 0 || r <= 0) return;
  const int64_t w = width, h = height;
  if (static_cast<uint64_t>(values.size()) < static_cast<uint64_t>(w) * static_cast<uint64_t>(h)) return;
  r = std::min<int64_t>(r, std::max(w, h));  // a wider window sees no more values
  // Both passes work in place, with working rows of their own: no picture-sized buffer to fault in.
#ifdef MIRSEL_BLUR_AVX2
  if (haveAvx2()) {
    std::vector<float> tile;
    std::vector<float> line(static_cast<size_t>(w));
    int64_t y = 0;
    for (; y + kRowGroup <= h; y += kRowGroup)
      blurRowGroupAvx2(values.data() + y * w, values.data() + y * w, w, r, tile);
    for (; y < h; ++y) {
      float* row = values.data() + y * w;
      std::copy(row, row + w, line.data());
      blurRow(line.data(), row, w, r);
    }
    blurColumnsAvx2(values.data(), w, h, r);
    return;
  }
#endif
  std::vector<double> tile;
  std::vector<float> line(static_cast<size_t>(w));
  int64_t y = 0;
  for (; y + kRowGroup <= h; y += kRowGroup) blurRowGroup(values.data() + y * w, values.data() + y * w, w, r, tile);
  for (; y < h; ++y) {
    float* row = values.data() + y * w;
    std::copy(row, row + w, line.data());
    blurRow(line.data(), row, w, r);
  }
  blurColumns(values.data(), w, h, r);
}

PhotoGrid photoDepthGrid(const PictureInput& picture, const PhotoVCarveParams& params) {
  PhotoGrid grid;
  grid.width = picture.width;
  grid.height = picture.height;
  grid.x = picture.x;
  grid.y = picture.y;
  grid.w = picture.w;
  grid.h = picture.h;
  if (!pictureHasPixels(picture)) return grid;

  const size_t n = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  std::vector<float>& g = grid.values;
  g.resize(n);
  for (size_t i = 0; i < n; ++i) g[i] = static_cast<float>(pixelBrightness(picture, i));

  const double radius = params.smoothing > 0 ? std::round(params.smoothing) : 0;
  if (radius > 0) {
    const int64_t r = radius < 1e9 ? static_cast<int64_t>(radius) : 1000000000;
    boxBlur(g, picture.width, picture.height, r);
    boxBlur(g, picture.width, picture.height, r);
  }

  const Levels lv = params.autoLevels ? autoLevels(g) : Levels{};
  const double b = clampOr(params.brightness, -100, 100, 0) / 100;
  const double c = clampOr(params.contrast, -99, 99, 0);
  const double k = (100 + c) / (100 - c);
  const double gamma = params.gamma > 0 ? params.gamma : 1;
  for (float& v : g) {
    const double m = clampOr((v - lv.lo) / (lv.hi - lv.lo) + b, 0, 1, 0);
    const double p = clampOr((m - 0.5) * k + 0.5, 0, 1, 0);
    double f = std::pow(1 - p, gamma);
    if (params.invert) f = 1 - f;
    v = static_cast<float>(f);
  }
  return grid;
}

double samplePhotoGrid(const PhotoGrid& grid, double x, double y) {
  if (grid.width <= 0 || grid.height <= 0 || !(grid.w > 0) || !(grid.h > 0)) return 0;
  const int64_t W = grid.width, H = grid.height;
  if (grid.values.size() != static_cast<size_t>(W) * static_cast<size_t>(H)) return 0;
  const double u = (x - grid.x) / grid.w * W - 0.5;
  const double v = (1 - (y - grid.y) / grid.h) * H - 0.5;
  if (!(u >= -0.5 && v >= -0.5 && u <= W - 0.5 && v <= H - 0.5)) return 0;
  const int64_t i = std::clamp<int64_t>(static_cast<int64_t>(std::floor(u)), 0, W - 1);
  const int64_t j = std::clamp<int64_t>(static_cast<int64_t>(std::floor(v)), 0, H - 1);
  const double fx = std::clamp(u - i, 0.0, 1.0), fy = std::clamp(v - j, 0.0, 1.0);
  const int64_t i1 = std::min(i + 1, W - 1), j1 = std::min(j + 1, H - 1);
  const auto V = [&](int64_t jj, int64_t ii) { return static_cast<double>(grid.values[jj * W + ii]); };
  return (1 - fy) * ((1 - fx) * V(j, i) + fx * V(j, i1)) + fy * ((1 - fx) * V(j1, i) + fx * V(j1, i1));
}

double cutHalfWidthAt(const Tool& tool, double depth) {
  if (!tool) return 0;
  const ToolData& t = *tool;
  if (!(depth > 0)) {
    switch (t.kind) {
      case ToolKind::vBit:
      case ToolKind::engraving:
      case ToolKind::drill:
        return t.tipDiameter / 2;
      case ToolKind::ballNose:
      case ToolKind::taperedBallNose:
        return 0;
      default:
        return toolRadius(t);
    }
  }
  if (t.kind == ToolKind::ballNose) {
    const double r = toolRadius(t);
    if (depth >= r) return r;
    return std::sqrt(std::max((2 * r - depth) * depth, 0.0));
  }
  return toolRadiusAtHeight(t, depth);
}

std::pair<double, double> photoDepthRange(const PhotoVCarveParams& params) {
  const double low = std::min(params.maxDepth, params.minDepth);
  const double shallow = low > 0 ? low : 0;
  const double high = std::max(params.maxDepth, params.minDepth);
  const double deep = high > shallow ? high : shallow;
  return {shallow, deep};
}

PhotoDepthTable photoDepthTable(const Tool& tool, const PhotoVCarveParams& params) {
  const auto [shallow, deep] = photoDepthRange(params);
  const double wS = cutHalfWidthAt(tool, shallow), wD = cutHalfWidthAt(tool, deep);
  PhotoDepthTable table{};
  for (int i = 0; i <= 256; ++i) {
    const double f = i / 256.0;
    if (wD - wS > 0.0001) {
      const double target = wS + f * (wD - wS);
      double lo = shallow, hi = deep;
      for (int k = 0; k < 40; ++k) {
        const double mid = 0.5 * (lo + hi);
        if (cutHalfWidthAt(tool, mid) >= target)
          hi = mid;
        else
          lo = mid;
      }
      table[i] = 0.5 * (lo + hi);
    } else {
      table[i] = shallow + f * (deep - shallow);
    }
  }
  return table;
}

double depthFromTable(const PhotoDepthTable& table, double fraction) {
  const double f = clampOr(fraction, 0, 1, 0);
  const double c = 256 * f;
  const int d = std::min(static_cast<int>(c), 255);
  return (1 - (c - d)) * table[d] + (c - d) * table[d + 1];
}

double photoLineSpacing(const Tool& tool, const PhotoVCarveParams& params) {
  const double percent = params.spacing >= 10 ? params.spacing : 10;
  const double S = percent / 100 * 2 * cutHalfWidthAt(tool, photoDepthRange(params).second);
  return S > 0.05 ? S : 0.05;
}

bool photoToolVariesWidth(const Tool& tool, const PhotoVCarveParams& params) {
  const auto [shallow, deep] = photoDepthRange(params);
  return cutHalfWidthAt(tool, deep) - cutHalfWidthAt(tool, shallow) > 0.0001;
}

}  // namespace mirsel
