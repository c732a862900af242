// The arrangement of the side panels: panes of workspace tabs on each side, the sections of each tab,
// and its stored form in the preference "dockLayout".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The section table (workspacePanels, panelHomeTab, panelTitle) is the workspace vocabulary of the UI.
#include "ui/workspace.h"

namespace mirsel {

struct AppContext;

// The id of the Help tab, one above the stored range so that no tab of the user can take it.
inline constexpr int32_t kHelpTab = 1000001;
inline constexpr int32_t kMaxStoredTabId = 1000000;

void resetDockLayout(AppContext& app);
// Replaces the dock from a stored text; false (with the default layout) when it could not be used.
// Never raises for a damaged text.
bool loadDockLayout(AppContext& app, std::string_view text);
void normalizeDock(AppContext& app);
std::string dockLayoutToJson(const AppContext& app);
// Stores the layout in the preferences and saves them.
void saveDockLayout(AppContext& app);

}  // namespace mirsel
