// The Sculpt form's brush in the 3D view: a press on the model starts a stroke (one undo step and the
// reference height), drags lay dabs along the pointer's path spaced by at least one model cell and a
// fifth of the brush, and the release sends the changed cells to the terrain. Main thread only.
#pragma once
#include <memory>

#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// The one selected component that is not a group; null otherwise.
ComponentPtr sculptTarget(AppContext& app);
// (x, y): the point of the model under the pointer, mm.
void sculptStroke(AppContext& app, double x, double y, bool press);
// One dab with the stroke's reference height; the changed cells join the pending terrain upload.
void sculptDab(AppContext& app, const ComponentPtr& component, double x, double y, double dx, double dy);
void sculptStrokeEnd(AppContext& app);

}  // namespace mirsel
