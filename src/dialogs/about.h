// The About window: the program's name and version, what it is for, and a link to its web site.
// Main thread only.
#pragma once

#include <memory>
#include <string>

namespace mirsel {

struct AppContext;
struct DialogState;

// The window's dialog object, made on first use.
std::shared_ptr<DialogState> aboutDialogOf(AppContext& app);
void openAbout(AppContext& app);
// Draws the window for one frame while its dialog object is open.
void aboutWindow(AppContext& app);
// The product's web site, as the build was configured.
std::string aboutWebAddress();

}  // namespace mirsel
