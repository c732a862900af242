// The Setup and Tool Sheets window: the choices of what the sheets hold beside every page of the
// built document, with Print, Save PDF and Close in its footer.
#pragma once

#include <memory>

namespace mirsel {

struct AppContext;
struct DialogState;

// One frame of the window while it is open.
void sheetsWindow(AppContext& app);
// The window's dialog object, made on first use.
std::shared_ptr<DialogState> sheetsWindowState(AppContext& app);

}  // namespace mirsel
