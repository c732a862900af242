// Ring fills and dashes of SVG pictures.
#include "importexport/svgraster.h"

#include <algorithm>
#include <cmath>

#include "fonts/coverage.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

// The pixels [begin, end) that the span lo..hi touches, widened by one before and two after for
// the anti-aliased edge, inside 0..size. Worked out in floating point: spans of drawings scaled far
// past the raster must not overflow an integer.
struct SvgPixelSpan {
  int32_t begin = 0;
  int32_t end = 0;
};

SvgPixelSpan svgWindowSpan(double lo, double hi, int32_t size) {
  const double b = std::max(std::floor(lo) - 1, 0.0);
  const double e = std::min(std::ceil(hi) + 2, static_cast<double>(size));
  if (!(b < e)) return {};
  return {static_cast<int32_t>(b), static_cast<int32_t>(e)};
}

}  // namespace

SvgRingFill::SvgRingFill(SvgRaster& raster, const Bounds& box) : raster_(raster) {
  if (isEmpty(box)) return;
  const SvgPixelSpan xs = svgWindowSpan(box.minX, box.maxX, raster.width);
  const SvgPixelSpan ys = svgWindowSpan(box.minY, box.maxY, raster.height);
  if (xs.begin >= xs.end || ys.begin >= ys.end) return;
  x0_ = xs.begin, y0_ = ys.begin, w_ = xs.end - xs.begin, h_ = ys.end - ys.begin;
  // The rings are clipped to the window; a spare column on the right takes the spill of edges laid
  // on the window's right end and is never read.
  cov_ = newCoverage(w_ + 1, h_);
}

void SvgRingFill::add(const Polyline& ring) {
  if (w_ == 0 || ring.size() < 2) return;
  const double ox = x0_, oy = y0_;
  for (size_t k = 0; k < ring.size(); ++k) {
    const Vec2 a = ring[k], b = ring[(k + 1) % ring.size()];
    accumulateLineClipped(cov_, a.x - ox, a.y - oy, b.x - ox, b.y - oy, w_);
  }
}

void SvgRingFill::paint(int32_t color, double opacity) {
  if (w_ == 0 || !(opacity > 0)) return;
  const std::vector<uint8_t> alpha = coverageToAlpha(cov_, 1.0);
  const float r = static_cast<float>(((color >> 16) & 0xFF) / 255.0);
  const float g = static_cast<float>(((color >> 8) & 0xFF) / 255.0);
  const float bl = static_cast<float>((color & 0xFF) / 255.0);
  // The blend weight of each coverage byte, worked out once per fill. An opacity above 1 is taken
  // as 1: more would push the colours out of 0..1 (below 0 over an opaque pixel) and, far enough,
  // past the range of a float.
  const double o = std::min(opacity, 1.0);
  float weight[256];
  for (int a = 0; a < 256; ++a) weight[a] = static_cast<float>(a / 255.0 * o);
  for (int32_t j = 0; j < h_; ++j) {
    const uint8_t* row = alpha.data() + static_cast<size_t>(j) * static_cast<size_t>(w_ + 1);
    float* px = raster_.pixels.data() +
                (static_cast<size_t>(j + y0_) * static_cast<size_t>(raster_.width) + static_cast<size_t>(x0_)) * 4;
    for (int32_t i = 0; i < w_; ++i, px += 4) {
      if (row[i] == 0) continue;
      const float t = weight[row[i]];
      const float keep = 1 - t;
      px[0] = r * t + px[0] * keep;
      px[1] = g * t + px[1] * keep;
      px[2] = bl * t + px[2] * keep;
      px[3] = t + px[3] * keep;
    }
  }
}

void fillRings(SvgRaster& raster, const Polygons& rings, int32_t color, double opacity) {
  if (!(opacity > 0)) return;
  Bounds box;
  for (const Polyline& ring : rings) {
    for (const Vec2& p : ring) {
      if (std::isfinite(p.x) && std::isfinite(p.y)) extend(box, p);
    }
  }
  SvgRingFill fill(raster, box);
  for (const Polyline& ring : rings) fill.add(ring);
  fill.paint(color, opacity);
}

std::vector<Polyline> dashPolyline(const Polyline& points, const std::vector<double>& dashes) {
  double total = 0;
  for (double d : dashes) total += d;
  if (dashes.empty() || !(total > 1e-6)) return {points};
  std::vector<Polyline> out;
  if (points.empty()) return out;
  size_t element = 0;
  double remaining = dashes[0];
  bool drawing = true;
  Polyline piece{points[0]};
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const Vec2 a = points[k], b = points[k + 1];
    const double len = dist(a, b);
    if (!(len >= 1e-9)) continue;
    double done = 0;
    // Each step uses up the element or the segment; an element of zero length is used up without
    // moving, and the pattern's positive sum moves the walk on within one round of the pattern.
    while (len - done > 1e-9) {
      const double step = std::min(remaining, len - done);
      done += std::max(step, 0.0);
      const Vec2 p = lerp(a, b, done / len);
      if (drawing) piece.push_back(p);
      if (remaining - step <= 1e-9) {
        if (drawing && piece.size() > 1) out.push_back(std::move(piece));
        element = (element + 1) % dashes.size();
        remaining = dashes[element];
        drawing = !drawing;
        piece = {p};
      } else {
        remaining -= step;
      }
    }
  }
  if (drawing && piece.size() > 1) out.push_back(std::move(piece));
  return out;
}

}  // namespace mirsel
