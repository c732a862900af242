// The drawing surface of SVG pictures: premultiplied float RGBA, anti-aliased ring fills through
// the fonts' coverage rasteriser, and the dash pattern of stroked lines. Values only; any thread
// may draw into a raster of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/coverage.h"
#include "geometry/types.h"

namespace mirsel {

// Four floats per pixel (red, green, blue, alpha in 0..1, colour premultiplied by alpha), rows from
// the top, pixels from the left; pixel (i, j) covers x in [i, i + 1] and y in [j, j + 1], y down.
struct SvgRaster {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<float> pixels;
};

// Paints the area of the rings (each closed implicitly) in 0xRRGGBB at the opacity (more than 1
// counts as 1), by the non-zero rule: rings wound alike cover their union once, edges included, and
// a ring wound against an enclosing one cuts a hole. Rings may reach past the raster on any side.
void fillRings(SvgRaster& raster, const Polygons& rings, int32_t color, double opacity);

// An edge of a fill's rings in the fill's window, kept for the overlap check: y0 < y1, and dir
// the way it runs (1 down the window, -1 up).
struct SvgFillEdge {
  double x0, y0, x1, y1;
  int32_t dir;
};

// One fill of rings given one at a time, for rings too many to hold at once (the outline of a long
// stroke): every ring must lie within the box given at the start, and the fill is painted as
// fillRings would paint all of them together.
//
// A pixel's cover is the exact area of the rings in it, summed with the sign of each ring's turn.
// Where two rings overlap inside one pixel (a stroke's join over its segments, a line drawn back
// over itself) that sum counts the shared part twice, and the line gets a dark, bold fringe. So the
// edges are kept too, and sixteen sample rows per pixel follow the winding number across each row:
// a pixel where it reaches two or more takes the covered share of the sample rows instead (exact
// along the row, within 1/32 of the area). Past a limit of kept edges (a hostile picture's endless
// line) the check is left out and memory stays bounded.
class SvgRingFill {
 public:
  SvgRingFill(SvgRaster& raster, const Bounds& box);
  void add(const Polyline& ring);
  void paint(int32_t color, double opacity);

 private:
  void keepEdge(double ax, double ay, double bx, double by);
  void coverOverlaps(std::vector<uint8_t>& alpha);

  SvgRaster& raster_;
  int32_t x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
  Coverage cov_;
  std::vector<SvgFillEdge> edges_;
  bool checked_ = true;  // edges are kept for the overlap check
};

// The drawn pieces of the dash pattern along the open polyline, starting with the first element
// drawn and no offset. A pattern of odd length alternates which of its elements are drawn; an empty
// pattern, or one whose sum is 1e-6 or less, gives the polyline whole.
std::vector<Polyline> dashPolyline(const Polyline& points, const std::vector<double>& dashes);

}  // namespace mirsel
