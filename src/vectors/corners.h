// Corner treatments: a sharp corner of a path turned into a fillet arc, a chamfer, or a notch that
// lets a round cutter reach into it (dog-bone along the bisector, T-bone along one edge); and a
// fillet taken out again. Failures and reduced sizes are reported in the result, never raised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "geometry/types.h"

namespace mirsel {

enum class CornerKind : uint8_t { round = 0, chamfer = 1, dogBone = 2, tBone = 3 };

struct CornerResult {
  bool ok = false;
  bool reduced = false;  // the size asked for did not fit; size is the one used
  double size = 0;
  Path path;             // the whole path with the corner treated
  Path piece;            // the new arc or chamfer alone, an open two-vertex path
  std::string message;   // why it failed
};

struct FilletRemoval {
  bool ok = false;
  Path path;
  Vec2 corner;
};

struct CornerSegments {
  int in = 0;
  int out = 0;
};

// "Round", "Chamfer", "Dog-bone", "T-bone", or "" above 3.
std::string cornerKindText(CornerKind kind);
std::optional<CornerSegments> cornerSegments(const Path& path, int c);
// The signed turn at vertex c in radians, positive to the left; 0 without segments.
double cornerTurn(const Path& path, int c);
bool isCorner(const Path& path, int c);
bool isFillet(const Path& path, int c);
FilletRemoval takeOutFillet(const Path& path, int c);
CornerResult treatCorner(const Path& path, int c, CornerKind kind, double size, Vec2 pointer, bool usePointer);
CornerResult filletCorner(const Path& path, int c, double radius);
CornerResult chamferCorner(const Path& path, int c, double distance);
CornerResult notchCorner(const Path& path, int c, double radius, CornerKind kind, Vec2 pointer, bool usePointer);
// Every corner treated, from the last vertex down; the count of those that were.
std::pair<Path, int> treatAllCorners(const Path& path, CornerKind kind, double size);

}  // namespace mirsel
