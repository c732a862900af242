/*
 * Reduces each chosen vector to one point and drills the points in nearest-neighbour order from
 * home. drillOp turns the start and cut depths into two heights below the material top; drillHole
 * then appends one hole's moves, from the rapid over it to the retract.
 */
#include "toolpaths/drill.h"

#include <algorithm>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "toolpaths/buildutil.h"

namespace mirsel {

namespace {

std::vector<Vec2> holePoints(const std::vector<Path>& paths) {
  std::vector<Vec2> holes;
  for (const Path& p : paths) {
    if (p.verts.empty()) continue;
    if (p.closed) {
      Bounds b = pathBounds(p);
      holes.push_back({(b.minX + b.maxX) * 0.5, (b.minY + b.maxY) * 0.5});
    } else {
      holes.push_back(startPoint(p));
    }
  }
  return holes;
}

void drillHole(ToolpathData& tp, Vec2 h, const DrillParams& params, double zTop, double zBottom) {
  rapidAtSafe(tp, h.x, h.y);
  const double span = params.cutDepth - params.startDepth;
  if (params.peckDepth > 0 && params.peckDepth < span) {
    // Never more pecks than a cut has depth passes: a tiny peck depth is raised, not obeyed.
    const double peck = std::max(params.peckDepth, span / kMaxPasses);
    // With the top at 0, the bottom at -10 and a peck of 4, the floors are -4, -8 and -10: the
    // clamp shortens the last peck.
    double z = std::max(zBottom, zTop - peck);
    for (;;) {
      plungeMove(tp, h.x, h.y, z, 0);
      if (z <= zBottom + 1e-9) break;
      rapidMove(tp, h.x, h.y, zTop + params.retractGap);
      // Stops up to 0.5 above the floor just cut, so the rapid does not run into it.
      rapidMove(tp, h.x, h.y, z + std::min(params.retractGap, 0.5));
      z = std::max(zBottom, z - peck);
    }
  } else {
    plungeMove(tp, h.x, h.y, zBottom, 0);
  }
  // The last move is still the final plunge here; after the retract the dwell would fall at the
  // safe height.
  if (params.dwell > 0) tp.moves.back().dwell = params.dwell;
  rapidMove(tp, h.x, h.y, tp.safeZ);
}

}  // namespace

Toolpath drillOp(const std::vector<Path>& paths, const Tool& tool, const DrillParams& params, const OpSetup& setup,
                 const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Drill", tool, setup);
  const std::vector<Vec2> holes = holePoints(paths);
  const double zTop = setup.materialTop - params.startDepth;
  const double zBottom = setup.materialTop - params.cutDepth;
  for (int32_t k : nearestNeighbourOrder(holes, {setup.homeX, setup.homeY}))
    drillHole(*tp, holes[static_cast<size_t>(k)], params, zTop, zBottom);
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
