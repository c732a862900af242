// The Dimension tool: clicked points become a measurement annotation made of ordinary design
// objects (extension and dimension lines, arrowheads, an arc and a text) grouped as "Dimension",
// in one undo step.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// What is measured, in the panel's order.
enum class DimensionKind : uint8_t { aligned = 0, vertical = 1, horizontal = 2, angle = 3, note = 4 };

struct DimensionSettings {
  DimensionKind kind = DimensionKind::aligned;
  double textHeight = 5;  // mm
  double arrowSize = 3;   // mm; also how far the extension lines run past the dimension line
  int32_t decimals = 2;   // digits after the point (the panel allows 0 to 6)
  std::string noteText;
};

// The points a kind needs: 1 for a Note, 3 for the others.
int32_t dimensionPointCount(DimensionKind kind);
// The dimension of the first count points (world millimetres, in the order clicked) with the views'
// settings; none when nothing was made (too few points, points that coincide, an empty note).
DocObject createDimension(AppContext& app, int32_t count, const std::vector<Vec2>& points);
// A closed triangle: the tip, and the corners either side of the point size back from the tip.
Path makeArrowhead(Vec2 tip, Vec2 direction, double size);

}  // namespace mirsel
