// Extrude along a drive curve: the band within half the section's width of the drive, each cell
// taking the section height at its signed distance from the drive.
#include <algorithm>
#include <cmath>

#include "base/jsontree.h"
#include "geometry/boolean.h"
#include "geometry/grid.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "geometry/stroke.h"
#include "relief/builders.h"
#include "relief/guide.h"
#include "relief/sweep.h"

namespace mirsel {

namespace {

Json extrudeParams(const ExtrudeInput& in) {
  Json o = Json::object();
  o["sharpCorners"] = in.sharpCorners;
  o["baseHeight"] = in.baseHeight;
  o["drive"] = pathsToJson({in.drive});
  o["section"] = pathsToJson({in.section});
  return o;
}

// A ring of the section's width centred on a closed drive C (counter-clockwise); the whole inside
// when the inward offset leaves nothing.
Polygons closedBand(const Polyline& C, double half, double tol) {
  Polygons rings = offsetPolygons(Polygons{C}, half, tol, JoinKind::round);
  for (Polyline ring : offsetPolygons(Polygons{C}, -half, tol, JoinKind::round)) {
    std::reverse(ring.begin(), ring.end());
    rings.push_back(std::move(ring));
  }
  return unionPolygons(rings, FillRule::nonZero, 10000);
}

}  // namespace

ComponentPtr buildExtrude(Relief& relief, const ExtrudeInput& in) {
  ComponentPtr comp = newComponent(relief, in.name, "extrude");
  comp->params = std::make_shared<Json>(extrudeParams(in));

  SectionProfile P = sampleSection(in.section, 512);
  const double W = P.width, half = W / 2;
  const double cell = relief.cell, tol = 0.25 * cell;
  Polyline D = flattenPath(in.drive, tol);
  if (D.size() < 2 || !(half > 1e-9)) {
    setEmptyResult(relief, *comp);
    return comp;
  }
  const bool closed = in.drive.closed;
  Polyline C;
  Polygons region;
  if (closed) {
    C = D;
    if (!isCcw(C)) std::reverse(C.begin(), C.end());
    region = closedBand(C, half, tol);
  } else {
    region = strokePolyline(D, half, tol);
  }
  GuideCurve G = newGuideCurve(D, closed, in.sharpCorners, cell, false);
  if (in.sharpCorners && !region.empty()) {
    Polygons wedges = cornerWedges(G, half);
    if (!wedges.empty()) region = unionPolygonSets(region, unionPolygons(wedges, FillRule::nonZero, 10000));
  }
  if (region.empty()) {
    setEmptyResult(relief, *comp);
    return comp;
  }
  RegionRaster raster = rasteriseRegion(relief, region);
  const CellRect& r = raster.rect;

  // Which cell centres lie inside a closed drive (non-zero rule), filled once on the band's raster
  // instead of a point-in-ring test per cell; the two can differ only for centres on the drive
  // itself, where the distance is 0 and the side does not change the height.
  std::vector<uint8_t> insideDrive;
  if (closed) {
    ByteGrid g = newByteGrid(r.w, r.h, r.originX + cell / 2, r.originY + cell / 2, cell);
    fillPolygons(Polygons{C}, g, 1, false);
    insideDrive = std::move(g.cells);
  }

  const auto n = static_cast<int32_t>(D.size());
  int32_t hint = -1;
  forEachInsideCell(raster, cell, [&](size_t k, double x, double y) {
    SegmentHit hit = guideNearest(G, x, y, hint);
    hint = hit.index;
    if (hit.index < 0) return;
    double d = guideDistanceFrom(G, x, y, hit);
    if (d > cell + half) return;
    double side;
    if (closed) {
      side = insideDrive[k] ? -1 : 1;
    } else {
      auto [a, b] = segmentAt(G.index, hit.index);
      if (hit.index >= n - 1) std::swap(a, b);  // an edge of the way back runs against the drive
      side = cross(b - a, Vec2{x, y} - a) >= 0 ? -1 : 1;
    }
    raster.mask[k] = 1;
    raster.field->data[k] = static_cast<float>(sectionHeightAt(P, 0.5 + side * std::min(d, half) / W));
  });
  storeBuiltField(*comp, raster.field, raster.mask, r.cellX, r.cellY, in.baseHeight);
  return comp;
}

}  // namespace mirsel
