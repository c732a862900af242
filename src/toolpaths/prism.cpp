/*
 * Cuts the closed outlines once per depth pass, on rings inset by less the deeper the pass,
 * visiting the rings of a pass nearest first and retracting after each one.
 */
#include "toolpaths/prism.h"

#include <algorithm>
#include <cmath>

#include "geometry/offset.h"
#include "geometry/simplify.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/clearing.h"
#include "tools/cutter.h"

namespace mirsel {

Toolpath prismOp(const std::vector<Path>& paths, const Tool& tool, const PrismParams& params, const OpSetup& setup,
                 const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Prism Carve", tool, setup);
  const double tol = setup.tolerance;
  const Polygons region = closedRegion(paths, tol);
  if (region.empty()) return tp;
  const double t = tool ? std::tan(toolHalfAngle(*tool)) : 0;
  const double tipR = tool ? tool->tipDiameter / 2 : 0;
  const double step = params.passDepth > 0 ? params.passDepth : (tool ? tool->passDepth : 0);
  const std::vector<double> depths = passDepths(params.startDepth, params.depth, step, params.passes);
  Vec2 last{setup.homeX, setup.homeY};
  for (double d : depths) {
    const double z = setup.materialTop - d;
    // With a total depth of 5, a 45 degree half angle and a pointed tip, the pass at 2 is inset by
    // (5 - 2) * 1 = 3 and the pass at 5 by 0. A tip flat adds its radius at every pass.
    const Polygons rings = offsetPolygons(region, -((params.depth - d) * t + tipR), tol, JoinKind::round);
    std::vector<Vec2> firsts;
    // Placeholders keep these indices equal to those of `rings`.
    for (const Polyline& r : rings) firsts.push_back(r.empty() ? Vec2{} : r.front());
    for (int32_t k : nearestNeighbourOrder(firsts, last)) {
      Polyline ring = rings[static_cast<size_t>(k)];
      if (ring.empty()) continue;
      if (params.direction == CutDirection::climb) std::reverse(ring.begin(), ring.end());
      ring = ringStartNear(ring, last.x, last.y);
      rapidAtSafe(*tp, ring[0].x, ring[0].y);
      plungeMove(*tp, ring[0].x, ring[0].y, z, 0);
      appendPathAsMoves(*tp, fitArcs(ring, 1.1 * tol, true), z, tol);
      retractToSafe(*tp);
      // Carried over into the next depth, so its order starts where the tool stands.
      const Vec3 p = lastPosition(*tp);
      last = {p.x, p.y};
    }
  }
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
