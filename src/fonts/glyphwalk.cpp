// Walking glyph contours into segments, and glyph masks through the coverage rasteriser.
#include "fonts/glyphwalk.h"

#include <cmath>

#include "fonts/coverage.h"

namespace mirsel {

namespace {

GlyphPoint midpoint(const GlyphPoint& a, const GlyphPoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, true, false};
}

// The walk list: starting and ending at the same on-curve point.
std::vector<GlyphPoint> walkList(const GlyphContour& c) {
  const size_t n = c.size();
  std::vector<GlyphPoint> list;
  list.reserve(n + 2);
  size_t first = n;
  for (size_t i = 0; i < n; ++i)
    if (c[i].onCurve) {
      first = i;
      break;
    }
  if (first < n) {
    for (size_t k = 0; k <= n; ++k) list.push_back(c[(first + k) % n]);
    return list;
  }
  const GlyphPoint m = midpoint(c[0], n > 1 ? c[1] : c[0]);
  list.push_back(m);
  for (size_t i = 1; i < n; ++i) list.push_back(c[i]);
  list.push_back(c[0]);
  list.push_back(m);
  return list;
}

class MaskSink : public GlyphSegmentSink {
 public:
  MaskSink(Coverage& cov, double scale, double x0, double y0) : cov_(cov), scale_(scale), x0_(x0), y0_(y0) {}
  void line(const GlyphPoint& a, const GlyphPoint& b) override {
    accumulateLine(cov_, mx(a), my(a), mx(b), my(b));
  }
  void quad(const GlyphPoint& a, const GlyphPoint& c, const GlyphPoint& b) override {
    accumulateQuad(cov_, mx(a), my(a), mx(c), my(c), mx(b), my(b));
  }
  void cubic(const GlyphPoint& a, const GlyphPoint& c1, const GlyphPoint& c2, const GlyphPoint& b) override {
    cubicToQuads(a, c1, c2, b, *this);
  }

 private:
  double mx(const GlyphPoint& p) const { return p.x * scale_ - x0_; }
  double my(const GlyphPoint& p) const { return -p.y * scale_ - y0_; }
  Coverage& cov_;
  double scale_, x0_, y0_;
};

}  // namespace

void walkGlyphContour(const GlyphContour& contour, GlyphSegmentSink& sink) {
  if (contour.empty()) return;
  const std::vector<GlyphPoint> list = walkList(contour);
  const size_t len = list.size();
  GlyphPoint cur = list[0];
  size_t k = 0;
  while (k < len - 1) {
    const GlyphPoint& p = list[k + 1];
    if (p.onCurve) {
      sink.line(cur, p);
      cur = p;
      k += 1;
    } else if (p.cubic) {
      const GlyphPoint& c2 = list[(k + 2) % len];
      const GlyphPoint& end = k + 3 < len ? list[k + 3] : list[len - 1];
      sink.cubic(cur, p, c2, end);
      cur = end;
      k += 3;
    } else {
      const GlyphPoint& next = list[(k + 2) % len];
      GlyphPoint end;
      if (next.onCurve) {
        end = next;
        k += 2;
      } else {
        end = midpoint(p, next);
        k += 1;
      }
      sink.quad(cur, p, end);
      cur = end;
    }
  }
}

void cubicToQuads(const GlyphPoint& p0, const GlyphPoint& p1, const GlyphPoint& p2, const GlyphPoint& p3,
                  GlyphSegmentSink& sink) {
  const double tx = p3.x - 3 * p2.x + 3 * p1.x - p0.x, ty = p3.y - 3 * p2.y + 3 * p1.y - p0.y;
  const double err = 0.0481125 * std::sqrt(tx * tx + ty * ty);
  int n = 16;
  for (int i = 1; i <= 15; ++i)
    if (err / (double(i) * i * i) <= 0.02) {
      n = i;
      break;
    }
  GlyphPoint prev = p0;
  for (int l = 1; l <= n; ++l) {
    const double t0 = double(l - 1) / n, t1 = double(l) / n, dt = (t1 - t0) / 3;
    auto [b0x, b0y] = glyphCubicPoint(p0, p1, p2, p3, t0);
    auto [b1x, b1y] = glyphCubicPoint(p0, p1, p2, p3, t1);
    auto [d0x, d0y] = glyphCubicDerivative(p0, p1, p2, p3, t0);
    auto [d1x, d1y] = glyphCubicDerivative(p0, p1, p2, p3, t1);
    d0x *= dt, d0y *= dt, d1x *= dt, d1y *= dt;
    const GlyphPoint q{(3 * ((b0x + d0x) + (b1x - d1x)) - b0x - b1x) / 4,
                       (3 * ((b0y + d0y) + (b1y - d1y)) - b0y - b1y) / 4, false, false};
    const GlyphPoint end = l == n ? p3 : GlyphPoint{b1x, b1y, true, false};
    sink.quad(prev, q, end);
    prev = end;
  }
}

GlyphMask rasterizeGlyphShape(const GlyphShape& shape, double scale, double power) {
  GlyphMask mask;
  if (shape.contours.empty()) return mask;
  const double fx0 = std::floor(shape.xMin * scale) - 1, fx1 = std::ceil(shape.xMax * scale) + 1;
  const double fy0 = std::floor(-shape.yMax * scale) - 1, fy1 = std::ceil(-shape.yMin * scale) + 1;
  const double w = fx1 - fx0, h = fy1 - fy0;
  if (!(w >= 1 && w <= 4096 && h >= 1 && h <= 4096)) return mask;
  Coverage cov = newCoverage(static_cast<int32_t>(w), static_cast<int32_t>(h));
  MaskSink sink(cov, scale, fx0, fy0);
  for (const GlyphContour& c : shape.contours) walkGlyphContour(c, sink);
  mask.w = cov.w;
  mask.h = cov.h;
  mask.x0 = fx0;
  mask.y0 = fy0;
  mask.alpha = coverageToAlpha(cov, power);
  freeCoverage(cov);
  return mask;
}

}  // namespace mirsel
