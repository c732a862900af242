// The sample layer of the JPEG decoder: inverse transform, progressive finish, chroma upsampling,
// colour conversion to RGBA and the Exif orientation.
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "codecs/jpeg.h"
#include "codecs/jpeg_internal.h"

namespace mirsel {
namespace jpeg {

namespace {

inline uint8_t clampByte(int32_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The one-dimensional kernel with 12-bit fixed-point constants. All sums wrap modulo 2^32 so that
// hostile coefficients cannot reach undefined behaviour; `bias` is added to the even part.
template <class T>
inline void idct1d(const T* s, uint32_t bias, T* o) {
  const T s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3], s4 = s[4], s5 = s[5], s6 = s[6], s7 = s[7];
  T p1 = (s2 + s6) * 2217u;
  T t2 = p1 + s6 * static_cast<uint32_t>(-7567);
  T t3 = p1 + s2 * 3135u;
  T t0 = (s0 + s4) * 4096u;
  T t1 = (s0 - s4) * 4096u;
  T x0 = t0 + t3 + bias;
  T x3 = t0 - t3 + bias;
  T x1 = t1 + t2 + bias;
  T x2 = t1 - t2 + bias;

  T q0 = s7, q1 = s5, q2 = s3, q3 = s1;
  T p3 = q0 + q2;
  T p4 = q1 + q3;
  p1 = q0 + q3;
  T p2 = q1 + q2;
  T p5 = (p3 + p4) * 4816u;
  q0 *= 1223u;
  q1 *= 8410u;
  q2 *= 12586u;
  q3 *= 6149u;
  p1 = p5 + p1 * static_cast<uint32_t>(-3685);
  p2 = p5 + p2 * static_cast<uint32_t>(-10497);
  p3 *= static_cast<uint32_t>(-8034);
  p4 *= static_cast<uint32_t>(-1597);
  q3 += p1 + p4;
  q2 += p2 + p3;
  q1 += p2 + p4;
  q0 += p1 + p3;

  o[0] = x0 + q3;
  o[1] = x1 + q2;
  o[2] = x2 + q1;
  o[3] = x3 + q0;
  o[4] = x3 - q0;
  o[5] = x2 - q1;
  o[6] = x1 - q2;
  o[7] = x0 - q3;
}

// Not under ThreadSanitizer: the clones' resolver runs while the program is still being relocated,
// before the sanitizer's runtime is there to take its instrumented calls, and the program crashes
// before main.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define MIRSEL_JPEG_VECTORS 1
// Eight 32-bit lanes: one row of a block. Unsigned lanes wrap; shifts go through the signed type.
typedef uint32_t V8u __attribute__((vector_size(32)));
typedef int32_t V8i __attribute__((vector_size(32)));
typedef uint8_t V8b __attribute__((vector_size(8)));
typedef uint8_t V32b __attribute__((vector_size(32)));

inline void transpose8(V8u* r) {
  V8u t[8], u[8];
  for (int32_t i = 0; i < 4; ++i) {
    t[2 * i] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[2 * i + 1] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int32_t i = 0; i < 2; ++i) {
    u[4 * i + 0] = __builtin_shufflevector(t[4 * i], t[4 * i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[4 * i + 1] = __builtin_shufflevector(t[4 * i], t[4 * i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[4 * i + 2] = __builtin_shufflevector(t[4 * i + 1], t[4 * i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[4 * i + 3] = __builtin_shufflevector(t[4 * i + 1], t[4 * i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int32_t i = 0; i < 4; ++i) {
    r[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    r[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}
#endif

inline int32_t shiftSigned(uint32_t v, int32_t n) {
  return static_cast<int32_t>(v) >> n;
}

}  // namespace

#ifdef MIRSEL_JPEG_VECTORS
// All eight columns at once, then all eight rows: the same arithmetic as the scalar form, lane by lane.
__attribute__((target_clones("avx2", "default"))) void idctBlock(const int32_t* block, uint8_t* out,
                                                                 ptrdiff_t stride) {
  V8u r[8], o[8];
  for (int32_t i = 0; i < 8; ++i) std::memcpy(&r[i], block + 8 * i, sizeof(V8u));
  idct1d(r, 512u, o);
  // A column without AC terms is 4 times its DC term exactly.
  const V8u acZero = reinterpret_cast<V8u>((r[1] | r[2] | r[3] | r[4] | r[5] | r[6] | r[7]) == 0);
  const V8u dc4 = r[0] * 4u;
  for (int32_t i = 0; i < 8; ++i) {
    V8u w = reinterpret_cast<V8u>(reinterpret_cast<V8i>(o[i]) >> 10);
    o[i] = (w & ~acZero) | (dc4 & acZero);
  }
  transpose8(o);
  // Rows: rounding and the level shift of 128 ride on the even part.
  idct1d(o, 65536u + (128u << 17), r);
  for (int32_t i = 0; i < 8; ++i) {
    const V8i v = reinterpret_cast<V8i>(r[i]) >> 17;
    const V8i low = v < 0;  // all ones where true
    const V8i high = v > 255;
    r[i] = reinterpret_cast<V8u>((v & ~low & ~high) | (high & 255));
  }
  transpose8(r);
  // The samples are 0 to 255 by now: the low byte of each lane is the sample.
  for (int32_t i = 0; i < 8; ++i) {
    const V32b lanes = reinterpret_cast<V32b>(r[i]);
    const V8b bytes = std::endian::native == std::endian::little
                          ? __builtin_shufflevector(lanes, lanes, 0, 4, 8, 12, 16, 20, 24, 28)
                          : __builtin_shufflevector(lanes, lanes, 3, 7, 11, 15, 19, 23, 27, 31);
    std::memcpy(out + i * stride, &bytes, 8);
  }
}
#else
void idctBlock(const int32_t* block, uint8_t* out, ptrdiff_t stride) {
  uint32_t ws[64];
  for (int32_t c = 0; c < 8; ++c) {
    const int32_t* s = block + c;
    uint32_t* w = ws + c;
    if (s[8] == 0 && s[16] == 0 && s[24] == 0 && s[32] == 0 && s[40] == 0 && s[48] == 0 && s[56] == 0) {
      uint32_t dc = static_cast<uint32_t>(s[0]) * 4u;
      for (int32_t i = 0; i < 8; ++i) w[i * 8] = dc;
      continue;
    }
    uint32_t in[8], o[8];
    for (int32_t i = 0; i < 8; ++i) in[i] = static_cast<uint32_t>(s[i * 8]);
    idct1d<uint32_t>(in, 512u, o);
    for (int32_t i = 0; i < 8; ++i) w[i * 8] = static_cast<uint32_t>(shiftSigned(o[i], 10));
  }
  // Rows: rounding and the level shift of 128 ride on the even part.
  const uint32_t bias = 65536u + (128u << 17);
  for (int32_t i = 0; i < 8; ++i) {
    const uint32_t* w = ws + i * 8;
    uint32_t o[8];
    idct1d<uint32_t>(w, bias, o);
    uint8_t* row = out + i * stride;
    for (int32_t j = 0; j < 8; ++j) row[j] = clampByte(shiftSigned(o[j], 17));
  }
}
#endif

namespace {

// Dequantises and transforms block row r of a progressive component into its ring of rows.
void transformBlockRow(JpegComponent& comp, int32_t r, const int32_t* q) {
  const size_t stride = comp.stride();
  uint8_t* out = comp.blockRow(r);
  const size_t first = static_cast<size_t>(r) * static_cast<size_t>(comp.bufWide);
  const int16_t* coef = comp.coefficients.data() + first * 64;
  const int16_t* dc = comp.dcTerms.data() + first;
  for (int32_t c = 0; c < comp.blocksWide; ++c, coef += 64) {
    int32_t block[64];
    block[0] = dc[c] * q[0];
    for (int32_t k = 1; k < 64; ++k) block[kZigzag[k]] = coef[k] * q[kZigzag[k]];
    idctBlock(block, out + static_cast<size_t>(c) * 8, static_cast<ptrdiff_t>(stride));
  }
}

}  // namespace

#ifdef MIRSEL_JPEG_VECTORS
__attribute__((target_clones("avx2", "default")))
#endif
const uint8_t* upsampleRow(const JpegComponent& c, int32_t y, int32_t hMax, int32_t vMax, int32_t* sums,
                           uint8_t* rowBuffer) {
  const int32_t fx = hMax / c.h;
  const int32_t fy = vMax / c.v;
  const int32_t W = c.width;
  const int32_t H = c.height;
  // The plane row itself only when the component is at full resolution: a factor such as 4 / 3,
  // which rounds to 1, has fewer samples and rows than the frame and takes the nearest-sample path.
  if (c.h == hMax && c.v == vMax) return c.row(y);

  if (hMax % c.h != 0 || vMax % c.v != 0 || fx > 2 || fy > 2) {
    // Factors the triangle filter does not cover: nearest sample.
    int32_t sr = std::min(y * c.v / vMax, H - 1);
    const uint8_t* src = c.row(sr);
    // Enough samples to cover the frame width; the row buffer has room for them.
    const int32_t outWide = (W * hMax + c.h - 1) / c.h;
    if (hMax % c.h == 0) {
      for (int32_t x = 0; x < outWide; ++x) rowBuffer[x] = src[std::min(x / fx, W - 1)];
    } else {
      for (int32_t x = 0; x < outWide; ++x) rowBuffer[x] = src[std::min(x * c.h / hMax, W - 1)];
    }
    return rowBuffer;
  }

  // Triangle filter on sums scaled by 4: three parts of the nearer sample, one of the farther.
  const uint8_t* nearRow = c.row(y / fy);
  if (fy == 2) {
    int32_t farIndex = (y & 1) == 0 ? y / 2 - 1 : y / 2 + 1;
    farIndex = std::clamp(farIndex, 0, H - 1);
    const uint8_t* farRow = c.row(farIndex);
    for (int32_t i = 0; i < W; ++i) sums[i] = 3 * nearRow[i] + farRow[i];
  } else {
    for (int32_t i = 0; i < W; ++i) sums[i] = 4 * nearRow[i];
  }

  if (fx == 1) {
    for (int32_t i = 0; i < W; ++i) rowBuffer[i] = static_cast<uint8_t>((sums[i] + 2) >> 2);
    return rowBuffer;
  }
  if (W == 1) {
    rowBuffer[0] = rowBuffer[1] = static_cast<uint8_t>((sums[0] + 2) >> 2);
    return rowBuffer;
  }
  rowBuffer[0] = static_cast<uint8_t>((4 * sums[0] + 8) >> 4);
  rowBuffer[1] = static_cast<uint8_t>((3 * sums[0] + sums[1] + 7) >> 4);
  for (int32_t i = 1; i < W - 1; ++i) {
    rowBuffer[2 * i] = static_cast<uint8_t>((sums[i - 1] + 3 * sums[i] + 8) >> 4);
    rowBuffer[2 * i + 1] = static_cast<uint8_t>((3 * sums[i] + sums[i + 1] + 7) >> 4);
  }
  const int32_t i = W - 1;
  rowBuffer[2 * i] = static_cast<uint8_t>((sums[i - 1] + 3 * sums[i] + 8) >> 4);
  rowBuffer[2 * i + 1] = static_cast<uint8_t>((4 * sums[i] + 7) >> 4);
  return rowBuffer;
}

namespace {

// YCbCr to RGB with 16-bit fixed-point factors, rounded and clamped.
inline void yccToRgb(int32_t y, int32_t cb, int32_t cr, uint8_t* out) {
  int32_t base = y * 65536 + 32768;
  cb -= 128;
  cr -= 128;
  out[0] = clampByte((base + 91881 * cr) >> 16);
  out[1] = clampByte((base - 22554 * cb - 46802 * cr) >> 16);
  out[2] = clampByte((base + 116130 * cb) >> 16);
}

// One row of YCbCr samples to RGBA, written as whole 32-bit pixels so that the loop runs on vectors.
#ifdef MIRSEL_JPEG_VECTORS
__attribute__((target_clones("avx2", "default")))
#endif
void yccRowToRgba(const uint8_t* __restrict ys, const uint8_t* __restrict cbs, const uint8_t* __restrict crs,
                  uint8_t* __restrict out, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const int32_t base = ys[x] * 65536 + 32768;
    const int32_t cb = cbs[x] - 128;
    const int32_t cr = crs[x] - 128;
    const int32_t r = std::clamp((base + 91881 * cr) >> 16, 0, 255);
    const int32_t g = std::clamp((base - 22554 * cb - 46802 * cr) >> 16, 0, 255);
    const int32_t b = std::clamp((base + 116130 * cb) >> 16, 0, 255);
    uint32_t px;
    if constexpr (std::endian::native == std::endian::little) {
      px = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           0xFF000000u;
    } else {
      px = static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 |
           0xFFu;
    }
    std::memcpy(out + 4 * x, &px, 4);
  }
}

void reportRow(const ProgressFn& progress, int32_t y, int32_t height, int32_t& lastProgress) {
  if (!progress || y % 64 != 0) return;
  int32_t done = 800 + static_cast<int32_t>(static_cast<int64_t>(y) * 200 / height);
  if (done != lastProgress) {
    lastProgress = done;
    progress(done, 1000);
  }
}

}  // namespace

JpegRowWriter::JpegRowWriter(const JpegFrame& frame, const JpegColour& colour) : frame_(frame), colour_(colour) {
  const size_t n = frame.components.size();
  if (n == 4) {
    transform_ = colour.adobe && colour.adobeTransform == 2;
  } else if (n == 3) {
    if (colour.adobe) {
      transform_ = colour.adobeTransform != 0;
    } else if (colour.jfif) {
      transform_ = true;
    } else {
      const auto& cs = frame.components;
      transform_ = !(cs[0].id == 'R' && cs[1].id == 'G' && cs[2].id == 'B');
    }
  }
  image = newImageToFill(frame.width, frame.height, 4);
  size_t sumsWide = 2;
  rowBuffers_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const JpegComponent& c = frame.components[i];
    size_t up = static_cast<size_t>(frame.hMax / c.h) * static_cast<size_t>(c.width);
    rowBuffers_[i].assign(std::max(static_cast<size_t>(frame.width), up) + 16, 0);
    sumsWide = std::max(sumsWide, c.stride() + 2);
  }
  sums_.assign(sumsWide, 0);
}

int32_t JpegRowWriter::lastRowRead(const JpegComponent& c, int32_t y) const {
  return std::min(c.height - 1, static_cast<int32_t>(static_cast<int64_t>(y) * c.v / frame_.vMax) + 1);
}

void JpegRowWriter::write(int32_t y) {
  const size_t n = frame_.components.size();
  const int32_t width = frame_.width;
  const uint8_t* rows[4] = {nullptr, nullptr, nullptr, nullptr};
  for (size_t i = 0; i < n; ++i)
    rows[i] = upsampleRow(frame_.components[i], y, frame_.hMax, frame_.vMax, sums_.data(), rowBuffers_[i].data());
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  image->data.resize(static_cast<size_t>(y + 1) * rowBytes);  // rows come in order, each once
  uint8_t* out = image->data.data() + static_cast<size_t>(y) * rowBytes;
  if (n == 1) {
    const uint8_t* g = rows[0];
    for (int32_t x = 0; x < width; ++x, out += 4) {
      out[0] = out[1] = out[2] = g[x];
      out[3] = 255;
    }
  } else if (n == 3) {
    const uint8_t* c0 = rows[0];
    const uint8_t* c1 = rows[1];
    const uint8_t* c2 = rows[2];
    if (transform_) {
      yccRowToRgba(c0, c1, c2, out, width);
    } else {
      for (int32_t x = 0; x < width; ++x, out += 4) {
        out[0] = c0[x];
        out[1] = c1[x];
        out[2] = c2[x];
        out[3] = 255;
      }
    }
  } else {
    for (int32_t x = 0; x < width; ++x, out += 4) {
      uint8_t cmy[3];
      if (transform_) {
        uint8_t rgb[3];
        yccToRgb(rows[0][x], rows[1][x], rows[2][x], rgb);
        for (int32_t j = 0; j < 3; ++j) cmy[j] = static_cast<uint8_t>(255 - rgb[j]);
      } else {
        for (int32_t j = 0; j < 3; ++j) cmy[j] = rows[j][x];
      }
      int32_t k = rows[3][x];
      for (int32_t j = 0; j < 3; ++j) {
        // Adobe writers store the inks inverted.
        out[j] = colour_.adobe ? static_cast<uint8_t>((cmy[j] * k + 127) / 255)
                               : static_cast<uint8_t>(((255 - cmy[j]) * (255 - k) + 127) / 255);
      }
      out[3] = 255;
    }
  }
}

Image buildJpegImage(JpegFrame& frame, const int32_t quant[4][64], const JpegColour& colour,
                     const ProgressFn& progress, int32_t& lastProgress) {
  JpegRowWriter writer(frame, colour);
  // A progressive frame becomes samples as the rows are needed: two block rows of each component
  // are enough for the upsampling filters, which reach one row beyond the row they centre on.
  if (frame.progressive)
    for (JpegComponent& c : frame.components) c.useRing(16);
  for (int32_t y = 0; y < frame.height; ++y) {
    if (frame.progressive) {
      for (JpegComponent& c : frame.components) {
        const int32_t need = writer.lastRowRead(c, y);
        while (c.rowsReady <= need) {
          transformBlockRow(c, c.rowsReady / 8, quant[c.tq]);
          c.rowsReady += 8;
          // The coefficients turned into samples make room for the image rows still to come.
          c.coefficients.releaseFront(static_cast<size_t>(c.rowsReady / 8) * c.stride() * 8);
        }
      }
    }
    writer.write(y);
    reportRow(progress, y, frame.height, lastProgress);
  }
  for (JpegComponent& c : frame.components) {
    c.coefficients.reset();
    c.dcTerms.reset();
    c.pixels.reset();
  }
  return std::move(writer.image);
}

Image finishJpegImage(Image image, int32_t orientation, const ProgressFn& progress, int32_t& lastProgress) {
  if (orientation >= 2 && orientation <= 8) image = applyOrientation(image, orientation);
  if (progress && lastProgress != 1000) {
    lastProgress = 1000;
    progress(1000, 1000);
  }
  return image;
}

}  // namespace jpeg

Image applyOrientation(const Image& image, int32_t orientation) {
  const int32_t W = image->width;
  const int32_t H = image->height;
  const int32_t ch = image->channels;
  const bool swap = orientation >= 5 && orientation <= 8;
  Image out = newImage(swap ? H : W, swap ? W : H, ch);
  const int32_t outW = out->width;
  const int32_t outH = out->height;
  const uint8_t* src = image->data.data();
  uint8_t* dst = out->data.data();
  for (int32_t i = 0; i < outH; ++i) {
    for (int32_t j = 0; j < outW; ++j) {
      int32_t row = i, col = j;
      switch (orientation) {
        case 2:
          col = W - 1 - j;
          break;
        case 3:
          row = H - 1 - i;
          col = W - 1 - j;
          break;
        case 4:
          row = H - 1 - i;
          break;
        case 5:
          row = j;
          col = i;
          break;
        case 6:
          row = H - 1 - j;
          col = i;
          break;
        case 7:
          row = H - 1 - j;
          col = W - 1 - i;
          break;
        case 8:
          row = j;
          col = W - 1 - i;
          break;
        default:
          break;
      }
      std::memcpy(dst + (static_cast<size_t>(i) * outW + j) * ch,
                  src + (static_cast<size_t>(row) * W + col) * ch, static_cast<size_t>(ch));
    }
  }
  return out;
}

}  // namespace mirsel
