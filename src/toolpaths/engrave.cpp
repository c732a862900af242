/*
 * Cuts each vector of at least two vertices in one go at a constant height, material top minus
 * depth, taking them in nearest-neighbour order and retracting after each.
 */
#include "toolpaths/engrave.h"

#include "geometry/path.h"
#include "toolpaths/buildutil.h"

namespace mirsel {

Toolpath engraveOp(const std::vector<Path>& paths, const Tool& tool, double depth, const OpSetup& setup,
                   const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Engrave", tool, setup);
  std::vector<const Path*> kept;
  // Filled in step with kept, so one index from the ordering finds both the start point and its
  // path.
  std::vector<Vec2> starts;
  for (const Path& p : paths) {
    if (p.verts.size() < 2) continue;
    kept.push_back(&p);
    starts.push_back(startPoint(p));
  }
  const double cutZ = setup.materialTop - depth;
  for (int32_t k : nearestNeighbourOrder(starts, {setup.homeX, setup.homeY})) {
    const Vec2 s = starts[static_cast<size_t>(k)];
    rapidAtSafe(*tp, s.x, s.y);
    plungeMove(*tp, s.x, s.y, cutZ, 0);
    appendPathAsMoves(*tp, *kept[static_cast<size_t>(k)], cutZ, setup.tolerance);
    retractToSafe(*tp);
  }
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
