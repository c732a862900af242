// What the node, Smart Cut and Fillet tools keep between frames: the Smart Cut gesture and its
// counters, the crossings under the pointer with the cache they come from, the Fillet panel's
// values and the corner under the pointer. Part of the views' record of the context.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "vectors/corners.h"

namespace mirsel {

// What a Smart Cut click does: take out the section between the crossings on either side of it,
// or cut the vector at every crossing.
enum class SmartCutMode : uint8_t { takeOutSection = 0, cutIntoPieces = 1 };

// What the cached crossings were computed for; any difference computes them anew.
struct CrossingCacheKey {
  bool valid = false;
  int32_t objectId = 0;
  int32_t undoTop = 0;
  int64_t objectCount = 0;
  int32_t cutWith = 0;
  bool selfCrossings = false;
  // With only the selected vectors cutting, the selection they were taken from.
  std::vector<int32_t> selectedIds;
};

struct SmartCutState {
  SmartCutMode mode = SmartCutMode::takeOutSection;  // cutting into pieces also means no section is previewed
  int32_t cutWith = 0;         // 1: only the selected vectors cut; otherwise every visible one
  bool selfCrossings = false;  // a vector's crossings with itself count
  std::vector<int32_t> cutPieceIds;  // objects left by section cuts, each once
  int32_t sectionsTakenOut = 0;
  int32_t vectorsCutIntoPieces = 0;
  int32_t countAtPress = 0;
  bool gestureActive = false;
  Vec2 lastPoint;
  int32_t sweepSamples = 0;  // the points the last sweep step tested
  // The hover preview: the vector under the pointer, where others cross it and, unless a click
  // cuts into pieces, the section a click would take out.
  int32_t hoveredId = 0;
  Path previewSection;
  std::vector<Vec2> crossingPoints;
  std::vector<double> cachedParams;
  CrossingCacheKey cacheKey;
  int64_t crossingComputations = 0;  // how often the crossings were computed rather than reused
};

struct FilletToolSettings {
  CornerKind kind = CornerKind::round;
  double radius = 3;
  double chamferSize = 2;
  double cutterDiameter = 6;
};

struct FilletHover {
  int32_t objectId = 0;
  int32_t vertex = -1;
  int32_t segment = -1;
  Vec2 sharpCorner;  // the corner a fillet under the pointer would give back
  Path preview;
  double size = 0;
  bool reduced = false;
  std::string message;
};

}  // namespace mirsel
