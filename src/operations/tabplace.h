// Placing model tabs on the outline of a 3D part: tabs spread evenly round the outer outlines where
// each can reach straight out from the edge, a point snapped to the nearest outline with its outward
// normal, and how far a tab can run out before it comes near an outline again.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct OutlineHit {
  bool found = false;
  Vec2 point;
  Vec2 normal;  // unit normal of the edge, pointing out of the outline
  double distance = std::numeric_limits<double>::infinity();
};

// Where one tab goes: a point on the outline and the outward unit normal there.
struct TabSpot {
  Vec2 point;
  Vec2 normal;
};

// A place a tab may go: its position along the outlines' perimeter, and the room found there (0
// until worked out).
struct TabCandidate {
  double t = 0;
  Vec2 point;
  Vec2 normal;
  double room = 0;
};

std::vector<TabSpot> placeTabs(const std::vector<Polyline>& outlines, int32_t count, double width, double length);
OutlineHit nearestOutlinePoint(const std::vector<Polyline>& outlines, double x, double y);
// The rings of more than two points and some area that no larger ring encloses, in order.
std::vector<Polyline> outerOutlines(const std::vector<Polyline>& outlines);
// The tab length that fits at p going out along normal: 0.001 where the edge does not run on a tab
// width to both sides.
double tabRoomAt(const std::vector<Polyline>& outlines, Vec2 p, Vec2 normal, double width, double length);
// How far from p along dir (from start up to limit) a tab runs before it comes near an outline.
double freeRunAlong(const std::vector<Polyline>& outlines, Vec2 p, Vec2 dir, double start, double limit);

}  // namespace mirsel
