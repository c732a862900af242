// The vector rasteriser: ring sets go through the coverage accumulator of the glyph renderer, one
// buffer per fill sized to the rings' bounds, then every covered pixel is blended.
#include "document/rasterise.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/errors.h"
#include "document/objects.h"
#include "fonts/coverage.h"
#include "geometry/polyline.h"
#include "geometry/squarefit.h"

namespace mirsel {

namespace {

// Whole pixels [begin, end) of the span lo..hi widened by before and after, kept inside 0..size;
// empty when the span is not a number.
struct Span {
  int32_t begin = 0;
  int32_t end = 0;
};

Span pixelSpan(double lo, double hi, double before, double after, int32_t size) {
  const double b = std::max(std::floor(lo) - before, 0.0);
  const double e = std::min(std::ceil(hi) + after, static_cast<double>(size));
  if (!(b < e)) return {};
  return {static_cast<int32_t>(b), static_cast<int32_t>(e)};
}

// The blends of one colour at one opacity onto a transparent pixel, by coverage byte, made on
// first use.
class BlendResults {
 public:
  BlendResults(const RasterColor& color, double opacity) : color_(color), opacity_(opacity) {}
  const uint8_t* of(uint8_t a) {
    if (!known_[a]) {
      RasterCanvas one;
      one.size = 1;
      one.data.assign(4, 0);
      blendPixel(color_, 0, one, a * opacity_ / 255);
      std::memcpy(results_[a].data(), one.data.data(), 4);
      known_[a] = true;
    }
    return results_[a].data();
  }

 private:
  RasterColor color_;
  double opacity_;
  std::array<std::array<uint8_t, 4>, 256> results_{};
  std::array<bool, 256> known_{};
};

}  // namespace

RasterCanvas newRasterCanvas(int32_t size) {
  if (size < 0 || int64_t{size} * size * 4 > std::numeric_limits<int32_t>::max()) {
    throw ValueError("picture size out of range");
  }
  RasterCanvas canvas;
  canvas.size = size;
  canvas.data.assign(static_cast<size_t>(int64_t{size} * size * 4), 0);
  return canvas;
}

PictureMapping fitMapping(const Bounds& box, int32_t size, double margin) {
  const SquareFit fit = fitToSquare(box, size, margin);
  PictureMapping m;
  m.minX = box.minX, m.minY = box.minY, m.maxX = box.maxX, m.maxY = box.maxY;
  m.scale = fit.scale;
  m.x0 = fit.offsetX;
  m.yTop = fit.offsetY;
  return m;
}

void fillRings(RasterCanvas& canvas, const Polygons& rings, const RasterColor& color, double opacity,
               bool evenOdd) {
  Bounds box;
  for (const Polyline& ring : rings) {
    for (const Vec2& p : ring) {
      if (std::isfinite(p.x) && std::isfinite(p.y)) extend(box, p);
    }
  }
  if (isEmpty(box)) return;
  const Span xs = pixelSpan(box.minX, box.maxX, 1, 2, canvas.size);
  const Span ys = pixelSpan(box.minY, box.maxY, 1, 2, canvas.size);
  if (xs.begin >= xs.end || ys.begin >= ys.end) return;
  const int32_t w = xs.end - xs.begin, h = ys.end - ys.begin;
  // One spare column on the right holds what edges laid on the right end spill; it is never read.
  Coverage cov = newCoverage(w + 1, h);
  const Vec2 origin{static_cast<double>(xs.begin), static_cast<double>(ys.begin)};
  for (const Polyline& ring : rings) {
    if (ring.size() < 2) continue;
    for (size_t j = 0; j < ring.size(); ++j) {
      const Vec2 a = ring[j] - origin, b = ring[(j + 1) % ring.size()] - origin;
      accumulateLineClipped(cov, a.x, a.y, b.x, b.y, w);
    }
  }
  const std::vector<uint8_t> alpha = evenOdd ? coverageToAlphaEvenOdd(cov) : coverageToAlpha(cov, 1);
  // Over a transparent pixel, and wherever the coverage is whole, the blend's result depends on
  // the coverage alone: each of the 256 results is worked out once, by the blend itself.
  BlendResults fresh(color, opacity);
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* row = alpha.data() + static_cast<size_t>(int64_t{r} * (w + 1));
    const int64_t rowStart = int64_t{r + ys.begin} * canvas.size + xs.begin;
    for (int32_t c = 0; c < w; ++c) {
      const uint8_t a = row[c];
      if (a == 0) continue;
      const int64_t pixel = rowStart + c;
      uint8_t* px = canvas.data.data() + pixel * 4;
      const double coverage = a * opacity / 255;
      if (!(coverage > 0)) continue;  // the blend would leave the pixel as it is
      if (px[3] == 0 || coverage == 1) {
        std::memcpy(px, fresh.of(a), 4);
      } else {
        blendPixel(color, pixel, canvas, coverage);
      }
    }
  }
}

void blendPixel(const RasterColor& color, int64_t pixel, RasterCanvas& canvas, double coverage) {
  if (!(coverage > 0)) return;
  if (pixel < 0 || pixel >= int64_t{canvas.size} * canvas.size) return;
  uint8_t* px = canvas.data.data() + pixel * 4;
  const double da = px[3] / 255.0, k = 1 - coverage;
  const double out = da * k + coverage;
  if (!(out > 0)) return;
  for (int ch = 0; ch < 3; ++ch) {
    const double v = (color[static_cast<size_t>(ch)] * 255 * coverage + px[ch] * da * k) / out;
    const double clamped = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 255.0);
    px[ch] = static_cast<uint8_t>(std::floor(clamped + 0.5));
  }
  px[3] = static_cast<uint8_t>(std::floor(std::clamp(out * 255, 0.0, 255.0) + 0.5));
}

void drawBitmapObject(RasterCanvas& canvas, const PictureMapping& mapping, const DocObjectData& obj,
                      double opacity) {
  const BitmapData* bm = obj.bitmap.get();
  if (!bm || bm->width < 1 || bm->height < 1) return;
  const int64_t bw = bm->width, bh = bm->height;
  if (static_cast<int64_t>(bm->pixels.size()) / 4 / bw < bh) return;
  const Bounds box = bitmapBox(obj);
  const double left = (box.minX - mapping.minX) * mapping.scale + mapping.x0;
  const double right = (box.maxX - mapping.minX) * mapping.scale + mapping.x0;
  const double top = mapping.yTop - (box.maxY - mapping.minY) * mapping.scale;
  const double bottom = mapping.yTop - (box.minY - mapping.minY) * mapping.scale;
  const Span rows = pixelSpan(top, bottom, 0, 0, canvas.size);
  const Span cols = pixelSpan(left, right, 0, 0, canvas.size);
  const double hgt = std::max(bottom - top, 1e-9), wid = std::max(right - left, 1e-9);
  for (int32_t r = rows.begin; r < rows.end; ++r) {
    const double v = (r + 0.5 - top) / hgt;
    if (!(v >= 0 && v < 1)) continue;
    const int64_t sy = std::min(static_cast<int64_t>(v * static_cast<double>(bh)), bh - 1);
    for (int32_t c = cols.begin; c < cols.end; ++c) {
      const double u = (c + 0.5 - left) / wid;
      if (!(u >= 0 && u < 1)) continue;
      const int64_t sx = std::min(static_cast<int64_t>(u * static_cast<double>(bw)), bw - 1);
      const uint8_t* s = bm->pixels.data() + (sy * bw + sx) * 4;
      blendPixel({s[0] / 255.0, s[1] / 255.0, s[2] / 255.0}, int64_t{r} * canvas.size + c, canvas,
                 s[3] * opacity / 255);
    }
  }
}

Polyline pathToPixels(const PictureMapping& mapping, const Path& path) {
  Polyline points = flattenPath(path, 0.35 / mapping.scale);
  for (Vec2& p : points) {
    p = {(p.x - mapping.minX) * mapping.scale + mapping.x0, mapping.yTop - (p.y - mapping.minY) * mapping.scale};
  }
  return points;
}

Image canvasToImage(const RasterCanvas& canvas) {
  Image image = newImage(canvas.size, canvas.size, 4);
  image->data = canvas.data;
  return image;
}

}  // namespace mirsel
