// The one walk over a glyph's contours that every consumer of outlines shares: the glyph masks of
// screen text and the design paths of text objects. It resolves implied on-curve points between
// quadratic controls and groups cubic control points, and hands out segments.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/ttf.h"

namespace mirsel {

class GlyphSegmentSink {
 public:
  virtual ~GlyphSegmentSink() = default;
  // Segments run from the end of the previous one; the first starts at from.
  virtual void line(const GlyphPoint& from, const GlyphPoint& to) = 0;
  virtual void quad(const GlyphPoint& from, const GlyphPoint& control, const GlyphPoint& to) = 0;
  virtual void cubic(const GlyphPoint& from, const GlyphPoint& c1, const GlyphPoint& c2, const GlyphPoint& to) = 0;
};

// Walks one contour: from its first on-curve point round to it again, or, for a contour of
// quadratic controls only, from the midpoint of its first two points round to that midpoint.
void walkGlyphContour(const GlyphContour& contour, GlyphSegmentSink& sink);

// A cubic as quadratic pieces within 0.02 font units: calls sink.quad for each piece.
void cubicToQuads(const GlyphPoint& p0, const GlyphPoint& p1, const GlyphPoint& p2, const GlyphPoint& p3,
                  GlyphSegmentSink& sink);

// A glyph's alpha mask at a scale (pixels per font unit), with a one-pixel margin on every side:
// the mask's top-left pixel lies at (x0, y0) from the pen point on the baseline, y down.
struct GlyphMask {
  int32_t w = 0, h = 0;
  double x0 = 0, y0 = 0;
  std::vector<uint8_t> alpha;
};

// An empty mask (w = h = 0) for a shape without contours or one whose frame passes 4096 pixels.
GlyphMask rasterizeGlyphShape(const GlyphShape& shape, double scale, double power = 1.0);

}  // namespace mirsel
