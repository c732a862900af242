// The drawing forms' commands that place the selected design objects as a whole: scale to the
// size of the object selected last, scale by percent or to a size, rotate, mirror (in place or as
// copies) and align to a reference box. Each records one document undo step, or nothing when it
// has nothing usable to work on. Main thread only.
#pragma once

#include <cstdint>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// The selection, the reference object left out, takes the reference box's width and height
// ("Scale"); nothing when the sizes already agree.
void scaleVectorsToReference(AppContext& app, const Bounds& reference, int32_t referenceId, int32_t anchor);
// By percent (x and y / 100) or to a size in millimetres, about the anchor ("Scale").
void scaleVectors(AppContext& app, double x, double y, bool percent, int32_t anchor);
// By degrees counter-clockwise about the anchor point, or about (px, py) with pivot code 10
// ("Rotate").
void rotateVectors(AppContext& app, double degrees, int32_t pivot, double px, double py);
// Kind 0 left-right, 1 top-bottom, 2 both; about the material's centre (centreChoice 1) or the
// selection's ("Mirror"); with copy, mirrored copies that end up the only selected objects
// ("Mirror copy").
void mirrorVectors(AppContext& app, int32_t kind, int32_t centreChoice, bool copy);
// The selection in selection order, the reference left out, brought onto the target box by the
// alignment code, each object on its own or all together ("Align").
void alignObjects(AppContext& app, int32_t code, const Bounds& target, bool eachOnItsOwn, int32_t referenceId);

}  // namespace mirsel
