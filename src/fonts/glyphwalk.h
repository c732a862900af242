// The one walk over a glyph's contours that every consumer of outlines shares: the glyph masks of
// screen text and the design paths of text objects. It resolves implied on-curve points between
// quadratic controls and groups cubic control points, and hands out segments.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/coverage.h"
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

// The same walk for a sink known when compiling (any class with line, quad and cubic as above),
// so that its calls need no dispatch and can be inlined.
template <class Sink>
void walkContour(const GlyphContour& contour, Sink& sink);

namespace glyphwalk {

inline GlyphPoint midpoint(const GlyphPoint& a, const GlyphPoint& b) {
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

}  // namespace glyphwalk

template <class Sink>
void walkContour(const GlyphContour& contour, Sink& sink) {
  if (contour.empty()) return;
  const glyphwalk::WalkList list(contour);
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
        end = glyphwalk::midpoint(p, next);
        k += 1;
      }
      sink.quad(cur, p, end);
      cur = end;
    }
  }
}

// A cubic as quadratic pieces within 0.02 font units: calls sink.quad for each piece.
void cubicToQuads(const GlyphPoint& p0, const GlyphPoint& p1, const GlyphPoint& p2, const GlyphPoint& p3,
                  GlyphSegmentSink& sink);

// Glyph segments accumulated into a coverage grid, y down: a font-unit point (x, y) lands at
// (originX + x * scale, originY - y * scale).
class CoverageSink : public GlyphSegmentSink {
 public:
  CoverageSink(Coverage& cov, double scale, double originX, double originY)
      : cov_(cov), scale_(scale), ox_(originX), oy_(originY) {}
  void setOriginX(double x) { ox_ = x; }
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
  double mx(const GlyphPoint& p) const { return ox_ + p.x * scale_; }
  double my(const GlyphPoint& p) const { return oy_ - p.y * scale_; }
  Coverage& cov_;
  double scale_, ox_, oy_;
};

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
