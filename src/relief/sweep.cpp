// The two-rail sweep: the band between the rails filled with the cross sections, each cell taking
// the section height at the fraction of the way across at which it lies.
#include "relief/sweep.h"

#include <algorithm>
#include <cmath>

#include "base/jsontree.h"
#include "geometry/boolean.h"
#include "geometry/polyline.h"
#include "relief/builders.h"
#include "relief/guide.h"

namespace mirsel {

namespace {

constexpr int32_t kSectionSamples = 512;

Json sweepParams(const SweepInput& in) {
  Json o = Json::object();
  o["scaleWithWidth"] = in.scaleWithWidth;
  o["sharpCorners"] = in.sharpCorners;
  o["baseHeight"] = in.baseHeight;
  o["rails"] = pathsToJson({in.rail0, in.rail1});
  o["section"] = pathsToJson(in.sections);
  return o;
}

// The region between the rails. Open rails are first made to run the same way (B may be reversed).
Polygons sweepRegion(const SweepInput& in, bool closedBoth, const Polyline& A, Polyline& B, double tol) {
  if (closedBoth) return regionOfPaths({in.rail0, in.rail1}, tol);
  Vec2 a0 = A.front(), an = A.back(), b0 = B.front(), bm = B.back();
  if (dist(a0, b0) + dist(an, bm) > dist(a0, bm) + dist(an, b0)) std::reverse(B.begin(), B.end());
  Polyline ring = A;
  ring.insert(ring.end(), B.rbegin(), B.rend());
  return unionPolygons(Polygons{ring}, FillRule::nonZero, 10000);
}

// What every cell needs to know of the rails and the sections.
struct SweepState {
  std::vector<SectionProfile> profiles;
  GuideCurve gA, gB;
  bool closedBoth = false;
  bool scaleWithWidth = false;
  int32_t intervals = 0;
};

// The height at a cell centre, or false when the cell lies on both rails at once. hintA and hintB
// carry the nearest edges from one cell to the next.
bool sweepHeight(const SweepState& s, double x, double y, double& h, int32_t& hintA, int32_t& hintB) {
  SegmentHit hitA = guideNearest(s.gA, x, y, hintA), hitB = guideNearest(s.gB, x, y, hintB);
  hintA = hitA.index;
  hintB = hitB.index;
  double d0 = guideDistanceFrom(s.gA, x, y, hitA), d1 = guideDistanceFrom(s.gB, x, y, hitB);
  double w = d0 + d1;
  if (!(w > 1e-9)) return false;
  double t = d0 / w;
  auto scaled = [&](const SectionProfile& p) {
    double v = sectionHeightAt(p, t);
    return s.scaleWithWidth ? v * w / p.width : v;
  };
  if (s.profiles.size() == 1) {
    h = scaled(s.profiles.front());
    return true;
  }
  double u = guidePositionFrom(s.gA, x, y, hitA);
  if (!s.closedBoth) u = (u * d1 + guidePositionFrom(s.gB, x, y, hitB) * d0) / w;
  const auto c = static_cast<int32_t>(s.profiles.size());
  double q = std::clamp(u * s.intervals, 0.0, static_cast<double>(s.intervals));
  int32_t k = std::min(static_cast<int32_t>(std::floor(q)), s.intervals - 1);
  int32_t k2 = (k + 1) % c;
  double f = q - k;
  h = (1 - f) * scaled(s.profiles[static_cast<size_t>(k)]) + f * scaled(s.profiles[static_cast<size_t>(k2)]);
  return true;
}

}  // namespace

ComponentPtr buildTwoRailSweep(Relief& relief, const SweepInput& in) {
  ComponentPtr comp = newComponent(relief, in.name, "sweep");
  comp->params = std::make_shared<Json>(sweepParams(in));

  SweepState s;
  s.scaleWithWidth = in.scaleWithWidth;
  for (const Path& sec : in.sections) {
    SectionProfile p = sampleSection(sec, kSectionSamples);
    if (p.width > 1e-9) s.profiles.push_back(std::move(p));
  }
  const double cell = relief.cell, tol = 0.25 * cell;
  Polyline A = flattenPath(in.rail0, tol), B = flattenPath(in.rail1, tol);
  if (A.size() < 2 || B.size() < 2 || s.profiles.empty()) {
    setEmptyResult(relief, *comp);
    return comp;
  }
  s.closedBoth = in.rail0.closed && in.rail1.closed;
  Polygons region = sweepRegion(in, s.closedBoth, A, B, tol);
  if (region.empty()) {
    setEmptyResult(relief, *comp);
    return comp;
  }
  RegionRaster raster = rasteriseRegion(relief, region);

  bool multi = s.profiles.size() >= 2;
  s.gA = newGuideCurve(A, in.rail0.closed, in.sharpCorners, cell, multi);
  s.gB = newGuideCurve(B, in.rail1.closed, in.sharpCorners, cell, multi && !s.closedBoth);
  s.intervals = static_cast<int32_t>(s.profiles.size()) - (s.closedBoth ? 0 : 1);

  int32_t hintA = -1, hintB = -1;
  forEachInsideCell(raster, cell, [&](size_t k, double x, double y) {
    double h = 0;
    if (!sweepHeight(s, x, y, h, hintA, hintB)) return;
    raster.mask[k] = 1;
    raster.field->data[k] = static_cast<float>(h);
  });
  storeBuiltField(*comp, raster.field, raster.mask, raster.rect.cellX, raster.rect.cellY, in.baseHeight);
  return comp;
}

}  // namespace mirsel
