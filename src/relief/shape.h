// Shape components from closed vectors: the enclosed region rasterised on the relief lattice, each
// inside cell raised by a profile of its distance to the outline, with smooth partial coverage at
// the edge. The settings and the vectors are kept in the component's params.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "relief/relief.h"

namespace mirsel {

enum class ShapeProfile : uint8_t { flat = 0, round = 1, angled = 2 };  // above 2 behaves as Angled
// Its number is its row in the Create Shape form's Height list and what the component's params keep.
enum class HeightLimit : uint8_t { none = 0, limit = 1, scale = 2 };
constexpr int32_t heightLimitIndex(HeightLimit limit) { return static_cast<int32_t>(limit); }

const char* shapeProfileLabel(ShapeProfile profile);  // "Flat", "Round", "Angled"
const char* heightLimitLabel(HeightLimit limit);      // "No limit", "Limit to height", "Scale to exact height"

struct ShapeParams {
  ShapeProfile profile = ShapeProfile::round;
  double angle = 45;  // degrees, for Round and Angled; clamped to 0.5..89.5 when used
  double baseHeight = 0;
  HeightLimit heightLimit = HeightLimit::none;
  double height = 5;
};

void initShapeParams(ShapeParams& params);
// A new "shape" component with a fresh id, not yet added to the relief. The callers pass closed
// paths. A lattice rectangle or cell count beyond int32 raises OverflowError.
ComponentPtr buildShapeComponent(Relief& relief, const std::vector<Path>& paths, const ShapeParams& params,
                                 const std::string& name);
// The profile height at distance d from the outline when the largest distance in the shape is D.
double shapeProfileHeight(double d, double D, const ShapeParams& params);

// The working state of one build: the field's lattice and the outline segments bucketed by column.
struct ShapeBuildState {
  Vec2 origin;  // the field's lower-left corner
  double cell = 1;
  int32_t w = 0;
  int32_t h = 0;
  std::vector<Vec2> segA, segB;                 // outline segments in world millimetres
  std::vector<std::vector<int32_t>> buckets;    // per field column, the segments near it
};
// The exact distance from the centre of field cell (column, row) to the nearest outline segment
// within the band of 3 cells, +infinity when there is none; a column outside the field is an
// IndexError.
double boundaryDistance(const ShapeBuildState& state, int32_t column, int32_t row);

}  // namespace mirsel
