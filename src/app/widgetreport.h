// The main window's labelled widgets as a file, for automation and the program's own tests: under
// MIRSEL_WIDGETS=path each drawn frame's widgets are written there, one a line, as
// "x y w h<TAB>context<TAB>label" in window pixels. A test finds what to click, and what a command
// opened, by its label instead of by a fixed place.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;

// Starts collecting the window's widgets for the file (nothing when the path is empty).
void startWidgetReport(AppContext& app, const std::string& path);
// After a drawn frame: the frame's widgets replace the file when they differ from the last ones.
void writeWidgetReport(AppContext& app);

}  // namespace mirsel
