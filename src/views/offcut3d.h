// A double click on a piece of simulated stock that the cutting has set free takes it out of the
// preview. The piece comes back with a reset or a new preview: only the simulation changes.
#pragma once

namespace mirsel {

struct AppContext;

// x, y: the pointer in view pixels. True when the click was taken (a piece removed, or the last
// piece kept); false, changing nothing, when there is no preview or no material under the pointer,
// so the caller may use the double click to fit the view.
bool removeOffcutCommand(AppContext& app, double x, double y);

}  // namespace mirsel
