// The user's choices of how the moves between cuts and the lines of G-code are cut down after a
// toolpath is calculated; every calculation is handed them.
#pragma once

namespace mirsel {

struct PathOpt {
  bool stayDown = true;    // a lift that comes back down at the same point becomes a direct move
  bool lowLifts = true;    // lifts over cleared material go only to the gap above it
  bool areaFirst = true;   // each pocket area to full depth before the next
  bool partsFirst = true;  // each part finished before the next
  bool rapidDown = true;   // rapid descents down to the gap above the material
  bool mergeLines = true;  // straight runs merged into one move
  bool fitArcs = true;     // curves written as arcs
  double gap = 2.0;        // mm kept above the remaining material
};

inline PathOpt defaultPathOpt() {
  return PathOpt{};
}

inline bool anyPathOpt(const PathOpt& o) {
  return o.stayDown || o.lowLifts || o.areaFirst || o.partsFirst || o.rapidDown || o.mergeLines || o.fitArcs;
}

}  // namespace mirsel
