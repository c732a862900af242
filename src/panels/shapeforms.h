// The forms of the five shape tools of the Drawing tab (Draw Rectangle, Circle, Ellipse, Polygon and
// Star): the user either drags the shape in the 2D view or types its size and position and clicks
// Create. One procedure draws all five by the open form kind. Main thread only.
#pragma once

#include <cstdint>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// What the shape forms keep for the next time (for the run only). The rectangle and the ellipse
// share the box, the circle, polygon and star the radius. The corner radius, sides, points and
// inner percentage live with the drawing tools, whose drags read them; the position is the one the
// Text tool places its texts at.
struct ShapeFormValues {
  double shapeWidth = 50;   // mm
  double shapeHeight = 30;  // mm
  double shapeRadius = 20;  // mm; the star's outer radius, the polygon's vertices lie on it
  int32_t shapeAnchor = 0;  // the point of the box that lies at the position (anchor code)
};

ShapeFormValues& shapeFormValues(AppContext& app);

// The shape the open form would create, in mm; empty for a form kind that is not a shape form.
Path shapeFormPath(AppContext& app);
// Draws the form of the open kind (2 to 6) and runs Create and Close; false for another kind.
bool shapeForm(AppContext& app);
// Hands the form dispatch the shape forms (kinds 2 to 6) and the text form (kind 8).
void registerShapeAndTextForms(AppContext& app);

}  // namespace mirsel
