// Gives the views' model tabs tool the tab geometry of the project commands: a tab's reach, the Z
// range it occupies on a side, and the outlines of the model's parts; and the form overlays the
// tool's outlines, handles and selection.
#pragma once

namespace mirsel {

void installModelTabHooks();

}  // namespace mirsel
