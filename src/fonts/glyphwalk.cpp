// Walking glyph contours into segments, and glyph masks through the coverage rasteriser.
#include "fonts/glyphwalk.h"

#include <cmath>

#include "fonts/coverage.h"

namespace mirsel {

void walkGlyphContour(const GlyphContour& contour, GlyphSegmentSink& sink) { walkContour(contour, sink); }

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
  // The point and slope at the end of one piece are those at the start of the next: each is
  // worked out once.
  std::pair<double, double> b1 = glyphCubicPoint(p0, p1, p2, p3, 0.0 / n);
  std::pair<double, double> d1 = glyphCubicDerivative(p0, p1, p2, p3, 0.0 / n);
  for (int l = 1; l <= n; ++l) {
    const double t0 = double(l - 1) / n, t1 = double(l) / n, dt = (t1 - t0) / 3;
    const std::pair<double, double> b0 = b1, d0 = d1;
    b1 = glyphCubicPoint(p0, p1, p2, p3, t1);
    d1 = glyphCubicDerivative(p0, p1, p2, p3, t1);
    const double b0x = b0.first, b0y = b0.second, b1x = b1.first, b1y = b1.second;
    const double d0x = d0.first * dt, d0y = d0.second * dt, d1x = d1.first * dt, d1y = d1.second * dt;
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
  for (const GlyphContour& c : shape.contours) walkContour(c, sink);
  mask.w = cov.w;
  mask.h = cov.h;
  mask.x0 = fx0;
  mask.y0 = fy0;
  mask.alpha = coverageToAlpha(cov, power);
  if (cov.cells.capacity() > (size_t{1} << 16)) freeCoverage(cov);
  return mask;
}

}  // namespace mirsel
