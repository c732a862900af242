// The sample layer of the JPEG decoder: inverse transform, progressive finish, chroma upsampling,
// colour conversion to RGBA and the Exif orientation.
#include <algorithm>
#include <cstring>

#include "codecs/jpeg.h"
#include "codecs/jpeg_internal.h"

namespace mirsel {
namespace jpeg {

namespace {

inline uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The one-dimensional kernel with 12-bit fixed-point constants. All sums wrap modulo 2^32 so that
// hostile coefficients cannot reach undefined behaviour; `bias` is added to the even part.
inline void idct1d(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4, uint32_t s5, uint32_t s6,
                   uint32_t s7, uint32_t bias, uint32_t* o) {
  uint32_t p1 = (s2 + s6) * 2217u;
  uint32_t t2 = p1 + s6 * static_cast<uint32_t>(-7567);
  uint32_t t3 = p1 + s2 * 3135u;
  uint32_t t0 = (s0 + s4) * 4096u;
  uint32_t t1 = (s0 - s4) * 4096u;
  uint32_t x0 = t0 + t3 + bias;
  uint32_t x3 = t0 - t3 + bias;
  uint32_t x1 = t1 + t2 + bias;
  uint32_t x2 = t1 - t2 + bias;

  uint32_t q0 = s7, q1 = s5, q2 = s3, q3 = s1;
  uint32_t p3 = q0 + q2;
  uint32_t p4 = q1 + q3;
  p1 = q0 + q3;
  uint32_t p2 = q1 + q2;
  uint32_t p5 = (p3 + p4) * 4816u;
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

inline int32_t shiftSigned(uint32_t v, int32_t n) { return static_cast<int32_t>(v) >> n; }

}  // namespace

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
    uint32_t o[8];
    idct1d(static_cast<uint32_t>(s[0]), static_cast<uint32_t>(s[8]), static_cast<uint32_t>(s[16]),
           static_cast<uint32_t>(s[24]), static_cast<uint32_t>(s[32]), static_cast<uint32_t>(s[40]),
           static_cast<uint32_t>(s[48]), static_cast<uint32_t>(s[56]), 512u, o);
    for (int32_t i = 0; i < 8; ++i) w[i * 8] = static_cast<uint32_t>(shiftSigned(o[i], 10));
  }
  // Rows: rounding and the level shift of 128 ride on the even part.
  const uint32_t bias = 65536u + (128u << 17);
  for (int32_t i = 0; i < 8; ++i) {
    const uint32_t* w = ws + i * 8;
    uint32_t o[8];
    idct1d(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], bias, o);
    uint8_t* row = out + i * stride;
    for (int32_t j = 0; j < 8; ++j) row[j] = clampByte(shiftSigned(o[j], 17));
  }
}

void finishProgressive(JpegFrame& frame, const int32_t quant[4][64]) {
  for (JpegComponent& comp : frame.components) {
    if (comp.coefficients.empty()) continue;
    const int32_t* q = quant[comp.tq];
    const size_t stride = comp.stride();
    for (int32_t r = 0; r < comp.blocksHigh; ++r) {
      for (int32_t c = 0; c < comp.blocksWide; ++c) {
        const int16_t* coef =
            comp.coefficients.data() + (static_cast<size_t>(r) * comp.bufWide + static_cast<size_t>(c)) * 64;
        int32_t block[64];
        for (int32_t i = 0; i < 64; ++i) block[i] = coef[i] * q[i];
        idctBlock(block, comp.pixels.data() + static_cast<size_t>(r) * 8 * stride + static_cast<size_t>(c) * 8,
                  static_cast<ptrdiff_t>(stride));
      }
    }
    std::vector<int16_t>().swap(comp.coefficients);
  }
}

const uint8_t* upsampleRow(const JpegComponent& c, int32_t y, int32_t hMax, int32_t vMax, int32_t* sums,
                           uint8_t* rowBuffer) {
  const int32_t fx = hMax / c.h;
  const int32_t fy = vMax / c.v;
  const size_t stride = c.stride();
  const uint8_t* plane = c.pixels.data();
  const int32_t W = c.width;
  const int32_t H = c.height;
  if (fx == 1 && fy == 1) return plane + static_cast<size_t>(y) * stride;

  if (hMax % c.h != 0 || vMax % c.v != 0 || fx > 2 || fy > 2) {
    // Factors the triangle filter does not cover: nearest sample.
    int32_t sr = std::min(static_cast<int32_t>(static_cast<int64_t>(y) * c.v / vMax), H - 1);
    const uint8_t* src = plane + static_cast<size_t>(sr) * stride;
    // Enough samples to cover the frame width; the row buffer has room for them.
    const int32_t outWide = static_cast<int32_t>((static_cast<int64_t>(W) * hMax + c.h - 1) / c.h);
    for (int32_t x = 0; x < outWide; ++x) {
      int32_t sx = std::min(static_cast<int32_t>(static_cast<int64_t>(x) * c.h / hMax), W - 1);
      rowBuffer[x] = src[sx];
    }
    return rowBuffer;
  }

  // Triangle filter on sums scaled by 4: three parts of the nearer sample, one of the farther.
  const uint8_t* nearRow = plane + static_cast<size_t>(y / fy) * stride;
  if (fy == 2) {
    int32_t farIndex = (y & 1) == 0 ? y / 2 - 1 : y / 2 + 1;
    farIndex = std::clamp(farIndex, 0, H - 1);
    const uint8_t* farRow = plane + static_cast<size_t>(farIndex) * stride;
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

void reportRow(const ProgressFn& progress, int32_t y, int32_t height, int32_t& lastProgress) {
  if (!progress || y % 64 != 0) return;
  int32_t done = 800 + static_cast<int32_t>(static_cast<int64_t>(y) * 200 / height);
  if (done != lastProgress) {
    lastProgress = done;
    progress(done, 1000);
  }
}

}  // namespace

Image buildJpegImage(const JpegFrame& frame, const JpegColour& colour, int32_t orientation,
                     const ProgressFn& progress, int32_t& lastProgress) {
  const size_t n = frame.components.size();
  bool transform = false;
  if (n == 4) {
    transform = colour.adobe && colour.adobeTransform == 2;
  } else if (n == 3) {
    if (colour.adobe) {
      transform = colour.adobeTransform != 0;
    } else if (colour.jfif) {
      transform = true;
    } else {
      const auto& cs = frame.components;
      transform = !(cs[0].id == 'R' && cs[1].id == 'G' && cs[2].id == 'B');
    }
  }

  const int32_t width = frame.width;
  const int32_t height = frame.height;
  Image image = newImage(width, height, 4);

  // Work rows: one per component at frame resolution, and one row of column sums.
  size_t sumsWide = 2;
  std::vector<std::vector<uint8_t>> rowBuffers(n);
  for (size_t i = 0; i < n; ++i) {
    const JpegComponent& c = frame.components[i];
    size_t up = static_cast<size_t>(frame.hMax / c.h) * static_cast<size_t>(c.width);
    rowBuffers[i].assign(std::max(static_cast<size_t>(width), up) + 16, 0);
    sumsWide = std::max(sumsWide, c.stride() + 2);
  }
  std::vector<int32_t> sums(sumsWide, 0);

  const uint8_t* rows[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int32_t y = 0; y < height; ++y) {
    for (size_t i = 0; i < n; ++i)
      rows[i] = upsampleRow(frame.components[i], y, frame.hMax, frame.vMax, sums.data(), rowBuffers[i].data());
    uint8_t* out = image->data.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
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
      if (transform) {
        for (int32_t x = 0; x < width; ++x, out += 4) {
          yccToRgb(c0[x], c1[x], c2[x], out);
          out[3] = 255;
        }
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
        if (transform) {
          uint8_t rgb[3];
          yccToRgb(rows[0][x], rows[1][x], rows[2][x], rgb);
          for (int32_t j = 0; j < 3; ++j) cmy[j] = static_cast<uint8_t>(255 - rgb[j]);
        } else {
          for (int32_t j = 0; j < 3; ++j) cmy[j] = rows[j][x];
        }
        int32_t k = rows[3][x];
        for (int32_t j = 0; j < 3; ++j) {
          // Adobe writers store the inks inverted.
          out[j] = colour.adobe ? static_cast<uint8_t>((cmy[j] * k + 127) / 255)
                                : static_cast<uint8_t>(((255 - cmy[j]) * (255 - k) + 127) / 255);
        }
        out[3] = 255;
      }
    }
    reportRow(progress, y, height, lastProgress);
  }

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
        case 2: col = W - 1 - j; break;
        case 3: row = H - 1 - i; col = W - 1 - j; break;
        case 4: row = H - 1 - i; break;
        case 5: row = j; col = i; break;
        case 6: row = H - 1 - j; col = i; break;
        case 7: row = H - 1 - j; col = W - 1 - i; break;
        case 8: row = j; col = W - 1 - i; break;
        default: break;
      }
      std::memcpy(dst + (static_cast<size_t>(i) * outW + j) * ch, src + (static_cast<size_t>(row) * W + col) * ch,
                  static_cast<size_t>(ch));
    }
  }
  return out;
}

}  // namespace mirsel
