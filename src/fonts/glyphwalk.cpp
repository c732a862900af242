// Walking glyph contours into segments, and glyph masks through the coverage rasteriser.
#include "fonts/glyphwalk.h"

#include <cmath>

#include "fonts/coverage.h"

namespace mirsel {

namespace {

GlyphPoint midpoint(const GlyphPoint& a, const GlyphPoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, true, false};
}

// The walk list, starting and ending at the same on-curve point, read in place: the contour from its
// first on-curve point round to that point again, or, for a contour of quadratic controls only,
// the midpoint of its first two points, the rest of the points, its first point and the midpoint.
class WalkList {
 public:
  explicit WalkList(const GlyphContour& c) : c_(c), n_(c.size()) {
    for (size_t i = 0; i < n_; ++i)
      if (c[i].onCurve) {
        first_ = i;
        len_ = n_ + 1;
        return;
      }
    first_ = n_;
    len_ = n_ + 2;
    mid_ = midpoint(c[0], n_ > 1 ? c[1] : c[0]);
  }
  size_t size() const { return len_; }
  const GlyphPoint& operator[](size_t k) const {
    if (first_ < n_) {
      const size_t i = first_ + k;
      return c_[i < n_ ? i : i - n_];
    }
    if (k == 0 || k == n_ + 1) return mid_;
    return k < n_ ? c_[k] : c_[0];
  }

 private:
  const GlyphContour& c_;
  size_t n_;
  size_t first_ = 0;
  size_t len_ = 0;
  GlyphPoint mid_;
};

}  // namespace

void walkGlyphContour(const GlyphContour& contour, GlyphSegmentSink& sink) {
  if (contour.empty()) return;
  const WalkList list(contour);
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
  // The cells are the thread's own between glyphs, so that a run of small glyphs allocates them
  // once; a large grid is let go after its glyph.
  thread_local Coverage cov;
  cov.w = static_cast<int32_t>(w);
  cov.h = static_cast<int32_t>(h);
  cov.cells.assign(static_cast<size_t>(int64_t{cov.w} * cov.h + 1), 0.0f);
  CoverageSink sink(cov, scale, -fx0, -fy0);
  for (const GlyphContour& c : shape.contours) walkGlyphContour(c, sink);
  mask.w = cov.w;
  mask.h = cov.h;
  mask.x0 = fx0;
  mask.y0 = fy0;
  mask.alpha = coverageToAlpha(cov, power);
  if (cov.cells.capacity() > (size_t{1} << 16)) freeCoverage(cov);
  return mask;
}

}  // namespace mirsel
