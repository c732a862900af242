/*
 * Rearranges the dock through two linked tables: dockSides lists tab ids by side and pane, and
 * tabSections lists section ids by tab. Lookups turn a section or a tab number into a tab id, and
 * locatePanel turns that into a side, pane and position, which the showing and moving code then
 * edits. A tab exists while tabNames has its id. moveSection takes a section out of every tab
 * before inserting it, so it ends up in one place. A PanelPlace is only a set of indices: it goes
 * stale once a strip or pane list changes and must be looked up again.
 */
#include "state/placement.h"

#include <algorithm>
#include <set>

#include "base/text.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/viewhelpers.h"
#include "ui/collapsing.h"
#include "ui/context.h"

namespace mirsel {

namespace {

// The key section of each built-in tab: wherever it went, the tab's content went with it.
const char* const kKeySections[8] = {"create", "components", "layers", "clipitems", "tpops", "mcconn", "runrun",
                                     "console"};

// The name table decides existence, so an id that is still listed in a pane but has no name is not
// a tab here.
bool isTab(const AppContext& app, int32_t tab) { return app.tabNames.count(tab) > 0; }

// A tab can exist without being listed in a pane; its sections then count as hidden, since nobody
// can see them.
bool isDockedTab(const AppContext& app, int32_t tab) { return isTab(app, tab) && locatePanel(app, tab).docked(); }

// Side 1 is the right panel and every other value means the left one. The result refers to the
// stored setting, so callers both read and assign through it.
bool& sidePanelOpen(AppContext& app, int32_t side) {
  return side == 1 ? app.settings.rightPanelOpen : app.settings.leftPanelOpen;
}

// Makes the docked tab the shown one of its pane and brings its side panel up.
void bringForward(AppContext& app, const PanelPlace& place) {
  // The place must be docked: a side of -1 would turn into a huge index here. Callers check
  // docked() or pick a docked tab first.
  app.dockSides[size_t(place.side)][size_t(place.pane)].active = place.position;
  sidePanelOpen(app, place.side) = true;
  app.activeSide = place.side;
  app.dockChanged = true;
}

// Clears the section from undocked tabs too; otherwise a copy left in one would reappear when that
// tab is docked.
void removeFromEveryTab(AppContext& app, const std::string& section) {
  for (auto& [tab, list] : app.tabSections) std::erase(list, section);
}

}  // namespace

// Scans side 0 before side 1 and stops at the first match, so a tab listed twice would be found at
// its earliest place.
PanelPlace locatePanel(const AppContext& app, int32_t tab) {
  for (int32_t side = 0; side < 2; ++side) {
    const auto& panes = app.dockSides[size_t(side)];
    for (size_t pane = 0; pane < panes.size(); ++pane) {
      const auto& panels = panes[pane].panels;
      if (auto it = std::find(panels.begin(), panels.end(), tab); it != panels.end())
        return {side, int32_t(pane), int32_t(it - panels.begin())};
    }
  }
  return {};
}

// Skips a tab that holds the section but is not docked, and goes on looking; that is why -1 does
// not prove that no list has the section.
int32_t panelTab(const AppContext& app, std::string_view section) {
  for (const auto& [tab, list] : app.tabSections)
    if (std::find(list.begin(), list.end(), section) != list.end() && isDockedTab(app, tab)) return tab;
  return -1;
}

// For example, 2 stands for "layers": if that section now sits on docked tab 9, the answer is 9.
// If it is hidden, the number falls through to the last line and gives tab 2 itself while that
// still exists.
int32_t resolveTab(const AppContext& app, int32_t number) {
  if (number >= 0 && number < 8)
    if (int32_t tab = panelTab(app, kKeySections[number]); tab >= 0) return tab;
  return isTab(app, number) || number == kHelpTab ? number : -1;
}

// Passes over ids without a name, so revealPanel gets a tab that can really receive a section.
int32_t firstDockedTab(const AppContext& app) {
  for (const auto& side : app.dockSides)
    for (const DockPane& pane : side)
      for (int32_t tab : pane.panels)
        if (isTab(app, tab)) return tab;
  return -1;
}

std::string tabName(const AppContext& app, int32_t tab) {
  if (tab == kHelpTab) return "Help";
  auto it = app.tabNames.find(tab);
  return it == app.tabNames.end() ? "Tab" : it->second;
}

// Works from what docked tabs list, not from hiddenSections, so a section counts as hidden even
// when no spot was recorded for it.
std::vector<std::string> hiddenSectionIds(const AppContext& app) {
  std::set<std::string> shown;
  for (const auto& [tab, list] : app.tabSections)
    if (isDockedTab(app, tab)) shown.insert(list.begin(), list.end());
  std::vector<std::string> hidden;
  for (int i = 0; i < panelCount(); ++i)
    if (std::string id = panelId(i); !shown.count(id)) hidden.push_back(std::move(id));
  return hidden;
}

// Takes a mutable context only because sidePanelOpen returns a writable reference; nothing is
// changed.
bool isPanelShowing(AppContext& app, int32_t tab) {
  const PanelPlace place = locatePanel(app, tab);
  if (!place.docked()) return false;
  return app.dockSides[size_t(place.side)][size_t(place.pane)].active == place.position &&
         sidePanelOpen(app, place.side);
}

// Does not set dockChanged; a caller that wants the change stored has to see to that, as moveTab
// does by saving the layout.
void setActiveSide(AppContext& app, int32_t side) {
  sidePanelOpen(app, side) = true;
  app.activeSide = side;
}

// The number goes through resolveTab first, so lastShownTab records the tab really shown, which
// may differ from the number asked for. An undocked result changes nothing.
void showPanel(AppContext& app, int32_t number) {
  int32_t tab = resolveTab(app, number);
  PanelPlace place = locatePanel(app, tab);
  if (!place.docked()) return;
  app.lastShownTab = tab;
  app.lastShownForm = app.formKind;
  bringForward(app, place);
}

// A visible section is only opened and brought forward. A hidden one goes back to its recorded
// spot if that tab is still docked, else to the top of its home tab, else to the top of the first
// docked tab.
int32_t revealPanel(AppContext& app, const std::string& section) {
  // Only sections of the table can be placed; anything else would leave a stray open flag and a
  // message about a section that does not exist.
  if (panelHomeTab(section) < 0) return -1;
  int32_t tab = panelTab(app, section);
  if (tab < 0) {
    auto spot = app.hiddenSections.find(section);
    // Copied, because moveSection below erases the entry from hiddenSections.
    HiddenSpot from = spot == app.hiddenSections.end() ? HiddenSpot{} : spot->second;
    int32_t target = panelHomeTab(section), index = 0;
    if (isDockedTab(app, from.tab)) {
      target = from.tab;
      index = from.index;
    }
    if (!isDockedTab(app, target)) {
      target = firstDockedTab(app);
      index = 0;
      if (target < 0) return -1;
    }
    moveSection(app, section, target, index);
    setStatus(app, panelTitle(section) + " was hidden: it is back on the " + tabName(app, target) + " tab");
    tab = target;
  }
  // From here on the tab is known to be docked, which bringForward needs.
  app.sectionOpen[section] = true;
  bringForward(app, locatePanel(app, tab));
  app.revealSection = section;
  return tab;
}

// A refused name or id returns before nextTabId is raised, so no id is used up. Any side outside 0
// to 1 is clamped to the nearer one.
int32_t newTab(AppContext& app, std::string_view name, int32_t side) {
  std::string_view trimmed = trimSpace(name);
  // An id above the stored range would be dropped by the next load, and the one right above it is
  // the Help tab's.
  if (trimmed.empty() || app.nextTabId < 0 || app.nextTabId > kMaxStoredTabId) return -1;
  int32_t id = app.nextTabId++;
  app.tabNames[id] = std::string(trimmed);
  app.tabSections[id] = {};
  auto& panes = app.dockSides[size_t(std::clamp(side, 0, 1))];
  // A side without panes gets one of weight 1, so that back() below has something to refer to.
  if (panes.empty()) panes.push_back(DockPane{{}, 0, 1.0});
  panes.back().panels.push_back(id);
  panes.back().active = int32_t(panes.back().panels.size()) - 1;
  app.dockChanged = true;
  return id;
}

// Sections are moved while both tabs still exist, since moveSection refuses an unknown tab; only
// then does the removed tab leave the strip and the tables.
bool deleteTab(AppContext& app, int32_t removed, int32_t receiver) {
  if (removed == receiver || !isTab(app, removed) || !isTab(app, receiver)) return false;
  // A copy is needed: moveSection edits the very list being walked.
  std::vector<std::string> moving = app.tabSections[removed];
  // The receiver's size is read again for each section, so they are appended in their old order:
  // [a, b] moved to [x] gives [x, a, b].
  for (const std::string& section : moving)
    moveSection(app, section, receiver, int32_t(app.tabSections[receiver].size()));
  if (PanelPlace place = locatePanel(app, removed); place.docked()) {
    auto& panels = app.dockSides[size_t(place.side)][size_t(place.pane)].panels;
    panels.erase(panels.begin() + place.position);
  }
  app.tabNames.erase(removed);
  app.tabSections.erase(removed);
  if (app.renamingTab && app.renameTabId == removed) app.renamingTab = false;
  if (app.lastShownTab == removed) app.lastShownTab = receiver;
  // Has to come before showPanel, which looks up the receiver's place afresh; taking a tab out may
  // have left the pane's active index out of range.
  normalizeDock(app);
  showPanel(app, receiver);
  app.dockChanged = true;
  return true;
}

// An empty drop or an undocked tab changes nothing. The target indices describe the dock as it was
// before the move, so they are corrected for the tab's own removal before it is inserted.
void moveTab(AppContext& app, int32_t tab, std::optional<TabDrop> drop) {
  PanelPlace from = locatePanel(app, tab);
  if (!drop || !from.docked()) return;
  TabDrop to = *drop;
  to.side = std::clamp(to.side, 0, 1);
  // The tab's own removal shifts the later places of its strip and, when its pane goes, the later
  // panes of its side.
  if (!to.newPane && to.side == from.side && to.pane == from.pane && to.position > from.position) --to.position;
  auto& sourcePanes = app.dockSides[size_t(from.side)];
  DockPane& source = sourcePanes[size_t(from.pane)];
  source.panels.erase(source.panels.begin() + from.position);
  // A pane that keeps tabs gets its shown tab back into range from normalizeDock below.
  if (source.panels.empty()) {
    sourcePanes.erase(sourcePanes.begin() + from.pane);
    // With panes 0, 1 and 2, a lone tab of pane 0 dropped as a new pane at 2 is inserted at 1,
    // still between the old panes 1 and 2.
    if (to.side == from.side && to.pane > from.pane) --to.pane;
  }
  auto& panes = app.dockSides[size_t(to.side)];
  if (!to.newPane && panes.empty()) to.newPane = true;
  if (to.newPane) {
    double total = 0;
    for (const DockPane& p : panes) total += p.weight;
    // The new pane gets the average weight of the side's panes: beside weights 1 and 3 it gets 2.
    double weight = panes.empty() ? 1.0 : total / double(panes.size());
    int32_t at = std::clamp(to.pane, 0, int32_t(panes.size()));
    panes.insert(panes.begin() + at, DockPane{{tab}, 0, weight});
  } else {
    DockPane& pane = panes[size_t(std::clamp(to.pane, 0, int32_t(panes.size()) - 1))];
    int32_t at = std::clamp(to.position, 0, int32_t(pane.panels.size()));
    pane.panels.insert(pane.panels.begin() + at, tab);
    pane.active = at;
  }
  setActiveSide(app, to.side);
  normalizeDock(app);
  saveDockLayout(app);
}

// The index counts places in the list without the section, as the removal comes first: in [a, b,
// c], moving a to index 2 gives [b, c, a]. An unknown tab or section is refused before anything is
// erased.
void moveSection(AppContext& app, const std::string& section, int32_t tab, int32_t index) {
  if (!isTab(app, tab) || panelHomeTab(section) < 0) return;
  app.hiddenSections.erase(section);
  removeFromEveryTab(app, section);
  auto& list = app.tabSections[tab];
  list.insert(list.begin() + std::clamp(index, 0, int32_t(list.size())), section);
  app.dockChanged = true;
}

bool hideSection(AppContext& app, const std::string& section) {
  int32_t tab = panelTab(app, section);
  if (tab < 0) return false;
  const auto& list = app.tabSections[tab];
  auto it = std::find(list.begin(), list.end(), section);
  // Recorded before the removal, while the index can still be found; revealPanel uses it to put
  // the section back.
  app.hiddenSections[section] = {tab, it == list.end() ? -1 : int32_t(it - list.begin())};
  removeFromEveryTab(app, section);
  if (app.sectionMenuSection == section) app.sectionMenuSection.clear();
  app.dockChanged = true;
  return true;
}

// A section that is already visible is refused, so this cannot pull it away from the tab that
// shows it.
bool restoreSection(AppContext& app, const std::string& section, int32_t tab) {
  if (!isDockedTab(app, tab)) return false;
  std::vector<std::string> hidden = hiddenSectionIds(app);
  if (std::find(hidden.begin(), hidden.end(), section) == hidden.end()) return false;
  moveSection(app, section, tab, 0);
  app.sectionOpen[section] = true;
  return true;
}

void setTabSectionsOpen(AppContext& app, int32_t tab, bool open) {
  if (auto it = app.tabSections.find(tab); it != app.tabSections.end())
    for (const std::string& section : it->second) app.sectionOpen[section] = open;
  app.dockChanged = true;
}

// Ties one header to three pieces of shared state: the stored open flag, the section drag and the
// section menu. Without a UI it only reports the flag.
bool sectionHeader(AppContext& app, const std::string& title, const std::string& section, Icon icon,
                   bool defaultOpen) {
  if (!app.sectionFilter.empty() && app.sectionFilter != section) return false;
  // A reference to the stored flag, so a toggle by the header is kept without copying it back.
  bool& open = sectionOpenFlag(app, section, defaultOpen);
  if (!app.ui) return open;
  UiContext& ui = *app.ui;
  const bool before = open;
  // A click that ends a section drag is a drop, not a toggle.
  const SectionDrag& drag = app.sectionDrag;
  // A press only arms the drag; it counts as moving past 6 scaled pixels, which is 9 at a scale of
  // 1.5. Until then a release can still toggle the header.
  const bool dragMoving =
      drag.active && (drag.moving || dist(drag.start, vec2(ui.pointerX, ui.pointerY)) > 6 * ui.scale);
  collapsingHeader(ui, title, open, icon, !dragMoving);
  if (open != before) app.dockChanged = true;
  const Rect rect = ui.lastRect;
  app.sectionRects[section] = rect;
  // Skipped while a popup is up or a tab is being dragged, so those do not start a section drag as
  // well.
  if (mouseOver(ui, rect) && ui.popupId == 0 && !app.tabDrag.active) {
    tooltip(ui, "Drag to move this section; right-click for options");
    if (ui.buttonPressed[MouseButton::left] && !app.sectionDrag.active)
      app.sectionDrag = {true, false, section, app.drawingTab, -1, vec2(ui.pointerX, ui.pointerY), 0};
    if (ui.buttonPressed[MouseButton::right] && !app.sectionDrag.active) {
      app.sectionMenuSection = section;
      app.sectionMenuTab = app.drawingTab;
      app.sectionMenuOpen = true;
    }
  }
  return open;
}

}  // namespace mirsel
