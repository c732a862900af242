// Small commands on the selected design objects: avoid areas back to ordinary vectors, the
// selection copied or moved to another sheet, the selection moved by an offset or so that an anchor
// of its box lands on a point, and the anchor points of a box that the shape forms offer.
#pragma once
#include <cstdint>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// Anchor codes of a box (y up): 0 (and any other value) the centre, 1 lower left, 2 bottom centre,
// 3 lower right, 4 left centre, 5 right centre, 6 upper left, 7 top centre, 8 upper right.
Vec2 boxAnchorPoint(const Bounds& box, int32_t anchor);

// Clears the avoid flag of the selected avoid areas as one undo step; false (and says why) when the
// selection holds none.
bool avoidAreasToVectors(AppContext& app);
// Copies or moves the selected objects to sheet; the number of objects, 0 when the selection is
// empty or the sheet does not exist (then nothing happens and nothing is said).
int32_t selectionToSheet(AppContext& app, int32_t sheet, bool copy);
// Moves the selection by (x, y) when relative, else so that its box's anchor lands on (x, y).
void moveSelectionTo(AppContext& app, double x, double y, bool relative, int32_t anchor);

}  // namespace mirsel
