// The Toolpaths tab's list commands (a row dragged to a new place, duplicated, deleted) and the
// G-code that Save Toolpaths would write, shown before saving. The list order is the machining
// order; toolpaths are no part of the undo steps, so these record none. Main thread.
#pragma once

#include <string>
#include <vector>

#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// Moves the toolpath to the place of before, or with none after the last toolpath of the sheet
// (and side) being edited; true when the order changed.
bool moveToolpathBefore(AppContext& app, const Toolpath& toolpath, const Toolpath& before);
// A copy right after the toolpath, named with " copy" and belonging to no operation group.
Toolpath duplicateToolpathCommand(AppContext& app, const Toolpath& toolpath);
void deleteToolpath(AppContext& app, const Toolpath& toolpath);
// The G-code of the enabled toolpaths with moves through the chosen post processor; one section
// per tool, each headed by its file's name, when every tool goes to a program of its own. A
// preview that cannot be made shows why instead.
std::string gcodePreviewText(AppContext& app, const std::vector<Toolpath>& toolpaths);

}  // namespace mirsel
