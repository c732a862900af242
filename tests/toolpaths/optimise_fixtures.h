// Small toolpaths built the way generators build them, for the optimiser's tests: closed shapes cut
// at several depths with a lift to safe height between cuts.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel::camtest {

inline Tool endMill(double diameter) {
  return newTool("end mill", ToolKind::endMill, diameter);
}

inline Toolpath emptyJob(double diameter, double safeZ = 5) {
  Toolpath tp = newToolpath("job", "Profile", endMill(diameter));
  tp->safeZ = safeZ;
  tp->homeX = 0;
  tp->homeY = 0;
  tp->homeZ = 20;
  return tp;
}

// One pass round a square of half-width h about c at depth z: travel at safe height to its lower
// left corner, rapid down to the material top (z = 0), plunge, go round and lift to safe height.
inline void cutSquare(ToolpathData& tp, Vec2 c, double h, double z) {
  rapidAtSafe(tp, c.x - h, c.y - h);
  rapidMove(tp, c.x - h, c.y - h, 0);
  plungeMove(tp, c.x - h, c.y - h, z, 0);
  feedMove(tp, c.x + h, c.y - h, z, 0);
  feedMove(tp, c.x + h, c.y + h, z, 0);
  feedMove(tp, c.x - h, c.y + h, z, 0);
  feedMove(tp, c.x - h, c.y - h, z, 0);
  rapidMove(tp, c.x - h, c.y - h, tp.safeZ);
}

// A circle of radius r about c at depth z made of arc moves (two halves), entered like cutSquare.
inline void cutCircle(ToolpathData& tp, Vec2 c, double r, double z) {
  rapidAtSafe(tp, c.x + r, c.y);
  rapidMove(tp, c.x + r, c.y, 0);
  plungeMove(tp, c.x + r, c.y, z, 0);
  arcMove(tp, c.x - r, c.y, z, c.x, c.y, true, 0);
  arcMove(tp, c.x + r, c.y, z, c.x, c.y, true, 0);
  rapidMove(tp, c.x + r, c.y, tp.safeZ);
}

// The plunge moves in order: one per pass, naming where and how deep each pass went.
inline std::vector<Vec3> plunges(const ToolpathData& tp) {
  std::vector<Vec3> out;
  for (const Move& m : tp.moves)
    if (m.kind == MoveKind::plunge) out.push_back({m.x, m.y, m.z});
  return out;
}

inline bool sameMoves(const std::vector<Move>& a, const std::vector<Move>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Move& p = a[i];
    const Move& q = b[i];
    if (p.kind != q.kind || p.x != q.x || p.y != q.y || p.z != q.z || p.cx != q.cx || p.cy != q.cy ||
        p.rate != q.rate || p.power != q.power || p.dwell != q.dwell)
      return false;
  }
  return true;
}

}  // namespace mirsel::camtest
