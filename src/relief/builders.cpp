// The routines every component builder shares: path JSON, section profiles, cell blocks, region
// rasters, storing a field and the empty result.
#include "relief/builders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/errors.h"
#include "base/floattext.h"
#include "base/jsontree.h"
#include "geometry/grid.h"
#include "geometry/polyline.h"

namespace mirsel {

namespace {

Json vertexJson(const PathVertex& v) {
  Json o = Json::object();
  o["x"] = v.p.x;
  o["y"] = v.p.y;
  if (v.kind == SegmentKind::arc) {
    o["b"] = v.bulge;
  } else if (v.kind == SegmentKind::bezier) {
    o["c1x"] = v.c1.x;
    o["c1y"] = v.c1.y;
    o["c2x"] = v.c2.x;
    o["c2y"] = v.c2.y;
  }
  return o;
}

// A whole number of cells as text; past the int64 range (a box a light-year wide) in float form.
std::string cellsText(double v) {
  // Converting a double outside the int64 range is undefined, so the range is tested first. NaN
  // fails both comparisons and also goes to formatFloat.
  if (v >= -9.0e18 && v <= 9.0e18) return std::to_string(static_cast<int64_t>(v));
  return formatFloat(v);
}

// The highest crossing of the vertical line at x with the section's edges; -inf when none.
double topAt(const Polyline& pts, bool closed, double x, double width, int32_t n) {
  double best = -std::numeric_limits<double>::infinity();
  size_t count = pts.size();
  // A closed section has one more edge, from the last point back to the first. The caller
  // guarantees at least two points, so count - 1 can't wrap.
  size_t edges = closed ? count : count - 1;
  for (size_t k = 0; k < edges; ++k) {
    Vec2 a = pts[k], b = pts[(k + 1) % count];
    double cand;
    // A nearly vertical edge would divide by almost zero, so its higher end counts instead, for
    // sample lines no further away than one sample spacing.
    if (std::fabs(b.x - a.x) < 1e-12) {
      if (!(std::fabs(a.x - x) <= width / n)) continue;
      cand = std::max(a.y, b.y);
    } else {
      double s = (x - a.x) / (b.x - a.x);
      // The small tolerance lets a line through a shared vertex hit at least one of the two edges
      // despite rounding.
      if (s < -1e-9 || s > 1.000000001) continue;
      cand = a.y + s * (b.y - a.y);
    }
    if (cand > best) best = cand;
  }
  return best;
}

}  // namespace

Json pathsToJson(const std::vector<Path>& paths) {
  Json list = Json::array();
  for (const Path& path : paths) {
    Json verts = Json::array();
    for (const PathVertex& v : path.verts) verts.push_back(vertexJson(v));
    Json po = Json::object();
    po["closed"] = path.closed;
    po["v"] = std::move(verts);
    list.push_back(std::move(po));
  }
  return list;
}

SectionProfile sampleSection(const Path& section, int32_t n) {
  SectionProfile prof;
  Polyline pts = flattenPath(section, 0.01);
  // Too few points give no samples at all, while a section without width, tested below, gives n
  // samples of height 0.
  if (pts.size() < 2 || n <= 0) return prof;
  Bounds b;
  for (Vec2 p : pts) extend(b, p);
  prof.width = b.maxX - b.minX;
  prof.samples.assign(static_cast<size_t>(n), 0.0);
  if (!(prof.width > 1e-9)) return prof;

  Vec2 p0 = pts.front(), pL = pts.back();
  double mid = (p0.x + pL.x) / 2;
  for (int32_t i = 0; i < n; ++i) {
    double x = b.minX + (i + 0.5) / n * prof.width;
    double best = topAt(pts, section.closed, x, prof.width, n);
    // Heights are measured from a base line: the lowest point of a closed section, or the chord
    // between the ends of an open one. With ends (0, 0) and (10, 2), the base at x = 5 is 1, so a
    // crossing at y = 4 gives height 3. Beyond the ends the chord is held level by the clamp.
    double base;
    if (section.closed) {
      base = b.minY;
    } else if (std::fabs(pL.x - p0.x) < 1e-12) {
      base = std::min(p0.y, pL.y);
    } else {
      double c = std::clamp((x - p0.x) / (pL.x - p0.x), 0.0, 1.0);
      base = p0.y + c * (pL.y - p0.y);
    }
    // If no edge was hit, the height of an end point stands in for the crossing, so that minus
    // infinity never reaches the samples.
    double s = std::isinf(best) ? (x < mid ? p0.y : pL.y) - base : best - base;
    prof.samples[static_cast<size_t>(i)] = s;
    // Starts from 0, so an open section that only dips below its chord has negative samples but
    // maxHeight 0.
    if (s > prof.maxHeight) prof.maxHeight = s;
  }
  return prof;
}

// The height is the largest of the 64 samples, so a sharp peak between two sample centres reads
// slightly low.
std::pair<double, double> sectionExtent(const Path& section) {
  SectionProfile p = sampleSection(section, 64);
  return {p.width, p.maxHeight};
}

double sectionHeightAt(const SectionProfile& profile, double t) {
  const auto n = static_cast<int64_t>(profile.samples.size());
  if (n == 0) return 0;
  t = std::clamp(t, 0.0, 1.0);  // NaN stays NaN and lands on the first sample below
  // Sample centres lie at half steps, hence the 0.5. With 4 samples, t = 0.5 gives c = 1.5, the
  // mean of samples 1 and 2. Before the first centre and after the last, the end sample holds.
  double c = static_cast<double>(n) * t - 0.5;
  // NaN is tested before the cast, because converting it to an integer is undefined.
  int64_t i0 = std::isnan(c) ? 0 : std::clamp(static_cast<int64_t>(std::floor(c)), int64_t{0}, n - 1);
  int64_t i1 = std::min(i0 + 1, n - 1);
  double f = std::clamp(c - static_cast<double>(i0), 0.0, 1.0);
  if (std::isnan(f)) f = 0;
  return (1 - f) * profile.samples[static_cast<size_t>(i0)] + f * profile.samples[static_cast<size_t>(i1)];
}

void checkBlockSize(double w, double h) {
  // Written as the condition to pass, so that NaN fails it and throws. The product is taken in
  // double and can't overflow: 32768 x 4096 is just allowed, 32768 x 32768 is not.
  if (w >= 1 && h >= 1 && w <= kGridMaxSide && h <= kGridMaxSide && w * h <= static_cast<double>(kGridMaxCells))
    return;
  throw OverflowError("the component would be " + cellsText(w) + " x " + cellsText(h) +
                      " cells, more than a model can hold (32768 a side, 134217728 in all)");
}

CellRect cellRectForBox(const Relief& relief, const Bounds& box) {
  const double cell = relief.cell;
  // Rounds outwards to whole cells: with the origin at 0 and cell 0.5, a box from 0.6 to 1.7
  // starts at cell 1 and ends before cell 4, so it is 3 wide. A box without extent on a cell
  // border still gets one cell.
  double fx = std::floor((box.minX - relief.ox) / cell), fy = std::floor((box.minY - relief.oy) / cell);
  double fw = std::max(std::ceil((box.maxX - relief.ox) / cell) - fx, 1.0);
  double fh = std::max(std::ceil((box.maxY - relief.oy) / cell) - fy, 1.0);
  // NaN survives std::max because it is the first argument, so it can still be caught here.
  if (std::isnan(fw) || std::isnan(fh)) throw OverflowError("the component's box is not a number");
  checkBlockSize(fw, fh);
  // Within the size limits, a block must also start and end inside the int32 lattice.
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  // The last cell is fx + fw - 1, so the test covers both ends of the block. The int32 casts below
  // are defined only because it passed.
  if (!(fx >= lo && fy >= lo && fx + fw - 1 <= hi && fy + fh - 1 <= hi))
    throw OverflowError("the component lies too far from the model (cell " + cellsText(fx) + ", " + cellsText(fy) +
                        ")");
  CellRect r;
  r.cellX = static_cast<int32_t>(fx);
  r.cellY = static_cast<int32_t>(fy);
  r.w = static_cast<int32_t>(fw);
  r.h = static_cast<int32_t>(fh);
  // Derived from the cell index rather than the box, so the block sits exactly on the relief's
  // lattice.
  r.originX = relief.ox + r.cellX * cell;
  r.originY = relief.oy + r.cellY * cell;
  return r;
}

void storeBuiltField(Component& c, HeightGridPtr field, const Mask& mask, int32_t cellX, int32_t cellY,
                     double baseHeight) {
  std::vector<float>& d = field->data;
  // The heights are raised in the grid that was passed in, not in a copy, so whoever else holds it
  // sees the change. Cells with another mask byte keep their height.
  size_t n = std::min(d.size(), mask.size());
  for (size_t k = 0; k < n; ++k)
    if (mask[k] == 1) d[k] = static_cast<float>(static_cast<double>(d[k]) + baseHeight);
  c.field = std::move(field);
  c.mask = mask;
  c.cellX = cellX;
  c.cellY = cellY;
}

void setEmptyResult(const Relief& relief, Component& c) {
  c.field = newHeightGrid(1, 1, relief.ox, relief.oy, relief.cell, 0.0f);
  // The zero byte matters: raiseComponent and componentFromVisibleModel read an empty mask as
  // covering the whole field.
  c.mask.assign(1, 0);
  c.cellX = 0;
  c.cellY = 0;
}

RegionRaster rasteriseRegion(const Relief& relief, const Polygons& region) {
  const double cell = relief.cell;
  Bounds b = polygonsBounds(region);
  b.minX -= 2 * cell;
  b.minY -= 2 * cell;
  b.maxX += 2 * cell;
  b.maxY += 2 * cell;
  RegionRaster out;
  out.rect = cellRectForBox(relief, b);
  const CellRect& r = out.rect;
  // This grid is placed by cell centres, half a cell in from the corner that the height grid uses.
  // Index k still means the same cell in both.
  ByteGrid g = newByteGrid(r.w, r.h, r.originX + cell / 2, r.originY + cell / 2, cell);
  fillPolygons(region, g, 1, false);
  out.inside = std::move(g.cells);
  out.field = newHeightGrid(r.w, r.h, r.originX, r.originY, cell, 0.0f);
  out.mask.assign(out.inside.size(), 0);
  return out;
}

}  // namespace mirsel
