// The pass diagram of the Edit Passes window: a cross-section of the cut in which every pass is a
// line to pick, drag, add or delete, with its context menu.
#pragma once

#include <vector>

#include "geometry/types.h"
#include "panels/passeditorstate.h"

namespace mirsel {

struct AppContext;

// Draws the diagram of the passes in rect, handles the pointer over it and draws its context menu.
void passDiagram(AppContext& app, const PassInfo& info, const std::vector<double>& depths,
                 const std::vector<bool>& skipped, const Rect& rect);
// The context menu "passdiagram": delete the pass it was opened on, add one where it was opened,
// space the passes evenly or take them from the pass depth.
void passDiagramMenu(AppContext& app, const PassInfo& info, const std::vector<double>& depths);

}  // namespace mirsel
