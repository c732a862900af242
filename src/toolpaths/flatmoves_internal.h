// The moves of a toolpath with its arcs cut into straight pieces, handed one at a time to a
// visitor: what flattenMoves collects, walked without building the list, for passes over long
// toolpaths that only need each piece once.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "toolpaths/toolpath.h"

namespace mirsel {

template <class Visit>
void walkFlatMoves(const ToolpathData& tp, double tol, Visit&& visit) {
  double px = tp.homeX, py = tp.homeY, pz = tp.homeZ;
  for (size_t i = 0; i < tp.moves.size(); ++i) {
    const Move& m = tp.moves[i];
    int32_t source = static_cast<int32_t>(i);
    if (!isArcMove(m)) {
      FlatMove f;
      static_cast<Move&>(f) = m;
      f.source = source;
      visit(f);
    } else {
      double r = std::hypot(px - m.cx, py - m.cy);
      double sweep = arcSweepFrom(px, py, m);
      double n = 1;
      if (!(tol >= r)) {
        double c = 1 - tol / r;
        if (!(c >= -1)) c = -1;
        n = std::ceil(std::abs(sweep) / std::max(2 * std::acos(c), 1e-4));
        // NaN coordinates from a damaged file give one straight piece rather than undefined counts.
        if (!(n >= 1)) n = 1;
      }
      int32_t pieces = static_cast<int32_t>(n);
      double a0 = std::atan2(py - m.cy, px - m.cx);
      for (int32_t j = 1; j <= pieces; ++j) {
        FlatMove f;
        f.kind = MoveKind::feed;
        f.rate = m.rate;
        f.power = m.power;
        f.source = source;
        if (j == pieces) {
          f.x = m.x;
          f.y = m.y;
          f.z = m.z;
          f.dwell = m.dwell;
        } else {
          double t = static_cast<double>(j) / pieces;
          double a = a0 + sweep * t;
          f.x = m.cx + r * std::cos(a);
          f.y = m.cy + r * std::sin(a);
          f.z = pz + (m.z - pz) * t;
        }
        visit(f);
      }
    }
    px = m.x;
    py = m.y;
    pz = m.z;
  }
}

}  // namespace mirsel
