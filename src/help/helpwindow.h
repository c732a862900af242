// The help window: the manual shown as a section of the side panel or in a window of its own, with
// its bar (Back, Forward, the search box, Contents, Print Manual..., the place menu), the contents or
// the search results beside the page view, and the moves of the help between its two places.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "help/richlayout.h"

namespace mirsel {

struct AppContext;
struct Rect;

// The extra windows belong to the shell above the help: it fills these at start-up. Without them the
// help's own window cannot be made and the help opens in the side panel.
struct HelpWindowHooks {
  // Raises the help's window (asking it for a frame) or makes it; false when it cannot be made.
  std::function<bool(AppContext&, int32_t key, const std::string& title, int32_t width, int32_t height)> openWindow;
  std::function<void(AppContext&, int32_t key)> closeWindow;
  std::function<void(AppContext&)> raiseMainWindow;
};
HelpWindowHooks& helpWindowHooks();

inline constexpr int32_t kHelpPlacePanel = 1;
inline constexpr int32_t kHelpPlaceWindow = 2;

// Shows the help in its place; page >= 0 goes there, page < 0 keeps the page being read.
void openHelp(AppContext& app, int32_t page);
// Opens the page owning the id; an id no page owns opens the first page.
void openHelpAt(AppContext& app, const std::string& id);
void closeHelp(AppContext& app);
// The help section sits in a tab of the dock (side panel), or its window is open (own window).
bool isHelpShown(AppContext& app);
// 1 the side panel, anything else its own window.
void setHelpPlace(AppContext& app, int32_t place);
// The place menu's rows, inside a popup the caller opened.
void helpPlaceMenu(AppContext& app, bool withPrint);
// The tab menu of a side-panel section: the place menu for the help, false for any other panel.
bool helpPanelMenu(AppContext& app, int32_t panelId);
// One frame of the help in rect: from the side panel, the help's window and the welcome page.
void drawHelpView(AppContext& app, const Rect& rect);
// One step of the search conversation with the search thread.
void updateHelpSearch(AppContext& app, const std::string& query);
// The page of the current chapter whose heading the reader has scrolled past.
int32_t sectionAtScroll(AppContext& app, const LaidOut& layout, double scroll);

}  // namespace mirsel
