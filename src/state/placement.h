// Finding, showing and rearranging the workspace tabs and sections of the dock while the program
// runs, and the header every side-panel section draws. Each change keeps the dock consistent (see
// normalizeDock) and either sets dockChanged, so the shell stores the layout at its next save point,
// or, for moveTab, stores it at once.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/icons.h"

namespace mirsel {

struct AppContext;

// Where a tab is docked; every field -1 when no pane lists it.
struct PanelPlace {
  int32_t side = -1;
  int32_t pane = -1;
  int32_t position = -1;
  bool docked() const { return side >= 0; }
  bool operator==(const PanelPlace&) const = default;
};

// Where a dragged tab is dropped: into a pane's strip at a position, or as a new pane at that pane
// index.
struct TabDrop {
  int32_t side = 0;
  int32_t pane = 0;
  int32_t position = 0;
  bool newPane = false;
};

// ---- finding things ----
PanelPlace locatePanel(const AppContext& app, int32_t tab);
// The existing, docked tab whose list holds the section; -1 for a hidden or unknown section.
int32_t panelTab(const AppContext& app, std::string_view section);
// A built-in tab number (0 to 7) follows its key section to wherever the user moved it; other ids
// stand for themselves while they exist. -1 when nothing fits.
int32_t resolveTab(const AppContext& app, int32_t number);
// The first existing tab in dock order (never the Help tab); -1 when none.
int32_t firstDockedTab(const AppContext& app);
std::string tabName(const AppContext& app, int32_t tab);
// The sections of the table that no docked tab shows, in table order.
std::vector<std::string> hiddenSectionIds(const AppContext& app);

// The tab is docked, shown in its pane, and its side panel is open.
bool isPanelShowing(AppContext& app, int32_t tab);

// ---- showing ----
void setActiveSide(AppContext& app, int32_t side);
void showPanel(AppContext& app, int32_t number);
// Shows the section, bringing it back from hiding (with a status message); the tab now holding it,
// or -1 when the id is unknown or no docked tab can take it.
int32_t revealPanel(AppContext& app, const std::string& section);

// ---- tabs ----
// A new, active tab at the end of the side's last pane; -1 (and no change) for a blank name.
int32_t newTab(AppContext& app, std::string_view name, int32_t side);
// Removes a tab, appending its sections to the receiver; false when either is unknown or they are
// the same.
bool deleteTab(AppContext& app, int32_t removed, int32_t receiver);
void moveTab(AppContext& app, int32_t tab, std::optional<TabDrop> drop);

// ---- sections ----
void moveSection(AppContext& app, const std::string& section, int32_t tab, int32_t index);
bool hideSection(AppContext& app, const std::string& section);
// Brings a hidden section back at the top of a docked tab, expanded.
bool restoreSection(AppContext& app, const std::string& section, int32_t tab);
void setTabSectionsOpen(AppContext& app, int32_t tab, bool open);

// The collapsible header of a section in the side panel, which also starts a section drag (left
// press) or asks for the section's menu (right press). Draws nothing and answers false while
// another section is the only one to draw. Answers whether the section is open.
bool sectionHeader(AppContext& app, const std::string& title, const std::string& section, Icon icon,
                   bool defaultOpen);

}  // namespace mirsel
