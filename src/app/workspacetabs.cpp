// The workspace tabs as the user edits them: showing a tab, new tabs, renaming, restoring hidden
// sections, and the three context menus "paneltab", "workspacesection" and "hiddensections".
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/furniture.h"
#include "app/shell.h"
#include "state/dock.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/menubar.h"
#include "ui/widgets.h"
#include "ui/workspace.h"
#include "help/helpwindow.h"

namespace mirsel {

namespace {

// The values are stored as plain numbers in app.sectionMenuPage. drawMenu handles main and hidden
// by name and sends every other value to tabListPage, so a new page needs its own case there.
enum class MenuPage : int32_t { main = 0, moveTo = 1, keepIn = 2, hidden = 3, restoreTo = 4 };

// Moving a section and removing a tab both need a second placed tab, so the menus enable those
// items only from a count of 2.
int32_t placedCount(const AppContext& app) {
  return int32_t(placedTabs(app).size());
}

// The same menu again where it stood, so that a new page replaces the old one in place. It opens
// once the menu has ended: its id belongs outside the menu's own scope.
void reopen(AppContext& app, const std::string& menu) {
  furnitureOf(app).reopenMenu = menu;
}

// The context keeps the page as a plain number: the state module knows nothing of this menu's pages.
MenuPage currentPage(const AppContext& app) { return MenuPage(app.sectionMenuPage); }
void setPage(AppContext& app, MenuPage page) { app.sectionMenuPage = int32_t(page); }

// The offset goes back to 0 because the pages share it: an offset of 8 left over from a list of
// tabs would make the hidden sections start at the ninth.
void goToPage(AppContext& app, const std::string& menu, MenuPage page) {
  setPage(app, page);
  app.sectionMenuOffset = 0;
  reopen(app, menu);
}

void mutedHeading(UiContext& ui, const std::string& text) {
  label(ui, text, 0, 0, TextTone::muted);
}

// Paging rows of a long list: "Previous ..." and "More ..." move the offset by a page.
void pagingRows(AppContext& app, const std::string& menu, int32_t total, int32_t rows, const std::string& noun) {
  // With 20 entries and 8 rows the offsets run 0, 8, 16. At 16 there is no "More" row, as 16 + 8
  // is not below 20. The floor of 0 matters when the row count has grown since the last page:
  // offset 3 less 8 rows gives 0. These rows call reopen directly, since goToPage would clear the
  // offset.
  if (app.sectionMenuOffset > 0 && menuItem(*app.ui, "Previous " + noun, "", true, false, Icon::chevronLeft)) {
    app.sectionMenuOffset = std::max(app.sectionMenuOffset - rows, 0);
    reopen(app, menu);
  }
  if (app.sectionMenuOffset + rows < total && menuItem(*app.ui, "More " + noun, "", true, false, Icon::chevronRight)) {
    app.sectionMenuOffset += rows;
    reopen(app, menu);
  }
}

// Ends both main pages. It acts on app.sectionMenuTab, so the tab must be set before either menu
// opens.
void commonTail(AppContext& app, const std::string& menu) {
  UiContext& ui = *app.ui;
  if (menuItem(ui, "Expand all sections", "", true, false, Icon::chevronDown))
    setTabSectionsOpen(app, app.sectionMenuTab, true);
  if (menuItem(ui, "Collapse all sections", "", true, false, Icon::chevronRight))
    setTabSectionsOpen(app, app.sectionMenuTab, false);
  menuSeparator(ui);
  if (menuItem(ui, "Hidden sections...", "", !hiddenSectionIds(app).empty()))
    goToPage(app, menu, MenuPage::hidden);
  if (menuItem(ui, "Reset to Default View", "", true, false, Icon::reset)) {
    resetDockLayout(app);
    shellOf(app).fitViewsPending = true;
  }
}

void tabMainPage(AppContext& app) {
  UiContext& ui = *app.ui;
  const int32_t tab = app.sectionMenuTab;
  if (menuItem(ui, "New tab", "", true, false, Icon::newFile)) newWorkspaceTab(app, tab, "");
  if (menuItem(ui, "Rename tab", "")) startRenameTab(app, tab);
  if (menuItem(ui, "Remove tab...", "", placedCount(app) >= 2)) goToPage(app, "paneltab", MenuPage::keepIn);
  menuSeparator(ui);
  // Side 1 is the right. A tab that is not docked may also count as left here, but then the item
  // is disabled and no move is made.
  const PanelPlace place = locatePanel(app, tab);
  const bool onLeft = place.side != 1;
  if (menuItem(ui, onLeft ? "Move tab to right side" : "Move tab to left side", "", place.docked())) {
    const int32_t to = onLeft ? 1 : 0;
    const auto& panes = app.dockSides[size_t(to)];
    // The tab lands after the last tab of the other side's last pane: with two panes, the last
    // holding three tabs, the drop is pane 1, position 3. An empty side gives pane 0, position 0
    // and true as the fourth value.
    const int32_t pane = std::max(int32_t(panes.size()) - 1, 0);
    const int32_t end = panes.empty() ? 0 : int32_t(panes.back().panels.size());
    moveTab(app, tab, TabDrop{to, pane, end, panes.empty()});
  }
  commonTail(app, "paneltab");
}

void sectionMainPage(AppContext& app) {
  UiContext& ui = *app.ui;
  const std::string section = app.sectionMenuSection;
  const int32_t tab = app.sectionMenuTab;
  // A reference to the live list, which a move can change. The index and the count are therefore
  // taken once, before any item acts.
  const std::vector<std::string>& list = app.tabSections[tab];
  const auto at = std::find(list.begin(), list.end(), section);
  // A section not found in the tab gets -1, which disables both moves. In a list of three, index 0
  // can only move down and index 2 only up.
  const int32_t i = at == list.end() ? -1 : int32_t(at - list.begin());
  const int32_t count = int32_t(list.size());
  if (menuItem(ui, "Move up", "", i > 0)) moveSection(app, section, tab, i - 1);
  if (menuItem(ui, "Move down", "", i >= 0 && i < count - 1)) moveSection(app, section, tab, i + 1);
  if (menuItem(ui, "Move to tab...", "", placedCount(app) >= 2))
    goToPage(app, "workspacesection", MenuPage::moveTo);
  if (menuItem(ui, "Move to new tab", "")) newWorkspaceTab(app, tab, section);
  if (menuItem(ui, "Hide section", "")) hideSection(app, section);
  menuSeparator(ui);
  const bool open = sectionOpenFlag(app, section, true);
  if (menuItem(ui, open ? "Collapse section" : "Expand section", "")) {
    app.sectionOpen[section] = !open;
    app.dockChanged = true;
  }
  if (menuItem(ui, "Collapse others", "")) {
    // The order matters: all sections are closed first and this one is opened again afterwards.
    // The other way round it would end up closed too.
    setTabSectionsOpen(app, tab, false);
    app.sectionOpen[section] = true;
  }
  commonTail(app, "workspacesection");
}

// Pages 1, 2 and 4: choosing a tab from the placed tabs other than the menu's own.
void tabListPage(AppContext& app, const std::string& menu) {
  UiContext& ui = *app.ui;
  const MenuPage page = currentPage(app);
  // The restoreTo page is reached from the hidden sections, so it goes back there; the other two
  // return to the main page.
  if (menuItem(ui, "Back", "", true, false, Icon::chevronLeft))
    goToPage(app, menu, page == MenuPage::restoreTo ? MenuPage::hidden : MenuPage::main);
  menuSeparator(ui);
  mutedHeading(ui, page == MenuPage::moveTo ? "Move section to:" : page == MenuPage::keepIn ? "Keep sections in:" : "Restore section to:");
  std::vector<int32_t> tabs = placedTabs(app);
  // The menu's own tab is no target: a tab being removed cannot keep its own sections. The hidden
  // sections menu sets -1 here, which takes nothing out.
  std::erase(tabs, app.sectionMenuTab);
  const int32_t rows = workspaceMenuRows(ui);
  // The clamp covers a list that has become shorter than the offset: first then equals its size
  // and the loop draws no rows.
  const int32_t first = std::clamp(app.sectionMenuOffset, 0, int32_t(tabs.size()));
  for (int32_t k = first; k < std::min(first + rows, int32_t(tabs.size())); ++k) {
    const int32_t chosen = tabs[size_t(k)];
    // Tabs can share a name, "New tab" for one, so the tab's number keeps their rows apart. The
    // scope is closed before the row's result is looked at, which keeps push and pop paired on
    // every path.
    pushIdIndex(ui, chosen);
    const bool picked = menuItem(ui, tabName(app, chosen), "", true, false, tabIcon(chosen));
    popId(ui);
    if (!picked) continue;
    FurnitureState& f = furnitureOf(app);
    if (page == MenuPage::moveTo) {
      // The size of the target's list is the index just past its end, so the section becomes the
      // last one there.
      const int32_t count = int32_t(app.tabSections[chosen].size());
      moveSection(app, app.sectionMenuSection, chosen, count);
      showTab(app, chosen);
    } else if (page == MenuPage::keepIn) {
      deleteTab(app, app.sectionMenuTab, chosen);
    } else {
      // Only noted here; runRestoreAfterMenus does the restoring once all three menus have been
      // drawn.
      f.restoreAfterMenus = app.sectionMenuSection;
      f.restoreInto = chosen;
    }
  }
  pagingRows(app, menu, int32_t(tabs.size()), rows, "tabs");
  if (page == MenuPage::restoreTo) {
    menuSeparator(ui);
    if (menuItem(ui, "New tab", "", true, false, Icon::newFile)) {
      FurnitureState& f = furnitureOf(app);
      f.restoreAfterMenus = app.sectionMenuSection;
      f.newTabThenRestore = true;
    }
  }
}

// Serves both as a page of the other menus and as the whole of "hiddensections". With a tab set, a
// pick is restored into it; with -1 the section is remembered and the restoreTo page asks for a
// tab.
void hiddenPage(AppContext& app, const std::string& menu) {
  UiContext& ui = *app.ui;
  const bool ownMenu = menu == "hiddensections";
  if (menuItem(ui, ownMenu ? "Close" : "Back", "", true, false, Icon::chevronLeft)) {
    // In its own menu there is no page to return to, so "Close" does nothing beyond being picked.
    if (!ownMenu) goToPage(app, menu, MenuPage::main);
  }
  menuSeparator(ui);
  mutedHeading(ui, "Hidden sections");
  if (app.sectionMenuTab >= 0) mutedHeading(ui, "Add to " + tabName(app, app.sectionMenuTab) + ":");
  const std::vector<std::string> hidden = hiddenSectionIds(app);
  const int32_t rows = workspaceMenuRows(ui);
  const int32_t first = std::clamp(app.sectionMenuOffset, 0, int32_t(hidden.size()));
  if (hidden.empty()) menuItem(ui, "No hidden sections", "", false);
  for (int32_t k = first; k < std::min(first + rows, int32_t(hidden.size())); ++k) {
    const std::string& section = hidden[size_t(k)];
    if (!menuItem(ui, panelTitle(section), "")) continue;
    if (app.sectionMenuTab >= 0) {
      FurnitureState& f = furnitureOf(app);
      f.restoreAfterMenus = section;
      f.restoreInto = app.sectionMenuTab;
    } else {
      app.sectionMenuSection = section;
      goToPage(app, menu, MenuPage::restoreTo);
    }
  }
  pagingRows(app, menu, int32_t(hidden.size()), rows, "sections");
}

void drawMenu(AppContext& app, const std::string& menu) {
  UiContext& ui = *app.ui;
  if (!contextMenu(ui, menu, 235 * ui.scale, false)) return;
  switch (currentPage(app)) {
    case MenuPage::main:
      // When helpPanelMenu returns true, the usual tab page is left out for that tab.
      if (menu == "paneltab" && helpPanelMenu(app, app.sectionMenuTab)) break;
      if (menu == "paneltab") tabMainPage(app);
      else sectionMainPage(app);
      break;
    case MenuPage::hidden: hiddenPage(app, menu); break;
    default: tabListPage(app, menu); break;
  }
  endContextMenu(ui);
  FurnitureState& f = furnitureOf(app);
  // The name is emptied as it is read, so one request reopens the menu once. The stored menuPoint
  // is used because the pointer has since moved to the picked row.
  if (!f.reopenMenu.empty()) openContextMenuAt(ui, std::exchange(f.reopenMenu, {}), f.menuPoint.x, f.menuPoint.y);
}

void runRestoreAfterMenus(AppContext& app) {
  FurnitureState& f = furnitureOf(app);
  if (f.restoreAfterMenus.empty()) return;
  // Each field is taken out and reset before the work starts, so a restore runs once and leaves
  // nothing for the next frame. If the new tab cannot be made, into is -1 and the section stays
  // hidden.
  const std::string section = std::exchange(f.restoreAfterMenus, {});
  int32_t into = std::exchange(f.restoreInto, -1);
  if (std::exchange(f.newTabThenRestore, false)) into = newWorkspaceTab(app, 0, "");
  if (into >= 0) restoreSectionAndShow(app, section, into);
}

}  // namespace

// A tab that is not docked has no pane to be active in, so nothing changes for it.
void showTab(AppContext& app, int32_t tab) {
  const PanelPlace place = locatePanel(app, tab);
  if (!place.docked()) return;
  app.dockSides[size_t(place.side)][size_t(place.pane)].active = place.position;
  setActiveSide(app, place.side);
  app.dockChanged = true;
}

// Returns -1, with no renaming started, when newTab gives no tab. Otherwise the tab goes just
// after besideTab: beside position 2 it takes position 3. If besideTab is not docked, the tab
// stays where newTab put it on side 0.
int32_t newWorkspaceTab(AppContext& app, int32_t besideTab, const std::string& section) {
  const PanelPlace beside = locatePanel(app, besideTab);
  const int32_t tab = newTab(app, "New tab", beside.docked() ? beside.side : 0);
  if (tab < 0) return -1;
  if (beside.docked()) moveTab(app, tab, TabDrop{beside.side, beside.pane, beside.position + 1, false});
  if (!section.empty()) moveSection(app, section, tab, 0);
  startRenameTab(app, tab);
  return tab;
}

void startRenameTab(AppContext& app, int32_t tab) {
  FurnitureState& f = furnitureOf(app);
  app.renamingTab = true;
  app.renameTabId = tab;
  f.renameText = tabName(app, tab);
  // Makes the next drawRenameField load renameText into the field and give it the focus.
  f.renameInit = true;
  showTab(app, tab);
}

void drawRenameField(AppContext& app, int32_t tab) {
  if (!app.renamingTab || app.renameTabId != tab || !app.ui) return;
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  pushId(ui, "tabrename" + std::to_string(tab));
  const WidgetId field = widgetId(ui, "name");
  if (f.renameInit) {
    FieldState& st = fieldState(ui, field);
    st.editing = false;  // the field takes renameText afresh as it gets the focus
    setFocus(ui, field);
    f.renameInit = false;
  }
  label(ui, "Tab name", 0, 0, TextTone::muted);
  const double b = rowHeight(ui);
  beginRow(ui, b, {0, b, b});
  const Rect fieldRect = nextRect(ui, b, 0);
  const TextInputResult r = textInput(ui, field, f.renameText, fieldRect, "", false, true, "", false);
  const bool save = iconButtonAt(ui, widgetId(ui, "save"), Icon::check, nextRect(ui, b, b), "Save tab name (Enter)",
                                 false, false);
  const bool cancel = iconButtonAt(ui, widgetId(ui, "cancel"), Icon::close, nextRect(ui, b, b),
                                   "Cancel rename (Escape)", false, false);
  endRow(ui);
  separator(ui);
  popId(ui);
  // The result is handled after the row and the id scope are closed. Cancel is tested first, so it
  // wins over a save in the same frame.
  if (r == TextInputResult::cancelled || cancel) {
    app.renamingTab = false;
  } else if (r == TextInputResult::submitted || save) {
    // The save button can be pressed while the field is still being edited; the typed text is then
    // in editText and must be copied before renameTab reads renameText.
    if (fieldState(ui, field).editing) f.renameText = fieldState(ui, field).editText;
    // A blank name is refused: the field shows the stored name again and renaming goes on.
    if (renameTab(app, tab, f.renameText)) {
      app.renamingTab = false;
    } else {
      f.renameText = tabName(app, tab);
      f.renameInit = true;
    }
  }
}

// When restoreSection fails, neither the shown tab nor any scroll position changes. On success the
// pane starts at the top, and the scroll entries kept under this tab are dropped.
bool restoreSectionAndShow(AppContext& app, const std::string& section, int32_t tab) {
  if (!restoreSection(app, section, tab)) return false;
  showTab(app, tab);
  const PanelPlace place = locatePanel(app, tab);
  const std::string key = paneKey(place.side, place.pane);
  paneScrollState(app, key).offset = 0;
  FurnitureState& f = furnitureOf(app);
  for (auto it = f.paneScroll.begin(); it != f.paneScroll.end();)
    it = it->first.first == tab ? f.paneScroll.erase(it) : std::next(it);
  return true;
}

// The order is side, pane, then position in the pane, and the menus list the tabs in it. A panel
// without an entry in tabNames is left out.
std::vector<int32_t> placedTabs(const AppContext& app) {
  std::vector<int32_t> out;
  for (const auto& side : app.dockSides)
    for (const DockPane& pane : side)
      for (int32_t tab : pane.panels)
        if (app.tabNames.count(tab)) out.push_back(tab);
  return out;
}

int32_t workspaceMenuRows(const UiContext& ui) {
  const double s = ui.scale;
  // At scale 1 with items 24 high, a window 400 high gives 150 / 27, cut to 5 rows; one 600 high
  // gives 12, held to 8. The lower bound of 1 also covers a negative result and keeps "More"
  // moving forward, which 0 rows would not.
  const double n = std::trunc((ui.windowH - 250 * s) / (itemHeight(ui) + 3 * s));
  return int32_t(std::clamp(n, 1.0, 8.0));
}

void openTabMenu(AppContext& app, int32_t tab) {
  UiContext& ui = *app.ui;
  app.sectionMenuTab = tab;
  setPage(app, MenuPage::main);
  app.sectionMenuOffset = 0;
  // Kept so that every later page of the menu opens at this same point.
  furnitureOf(app).menuPoint = vec2(ui.pointerX, ui.pointerY);
  openContextMenuAt(ui, "paneltab", ui.pointerX, ui.pointerY);
}

void drawWorkspaceMenus(AppContext& app) {
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  // The flag is cleared as it is read, so one request opens the menu once. The section and its tab
  // are not set here: they must be in place when the flag is raised.
  if (std::exchange(app.sectionMenuOpen, false)) {
    setPage(app, MenuPage::main);
    app.sectionMenuOffset = 0;
    f.menuPoint = vec2(ui.pointerX, ui.pointerY);
    openContextMenuAt(ui, "workspacesection", ui.pointerX, ui.pointerY);
  }
  if (std::exchange(app.hiddenMenuRequested, false)) {
    // No tab is chosen yet, and a tab left from an earlier menu would otherwise receive the
    // section without asking.
    app.sectionMenuTab = -1;
    setPage(app, MenuPage::hidden);
    app.sectionMenuOffset = 0;
    f.menuPoint = vec2(ui.pointerX, ui.pointerY);
    openContextMenuAt(ui, "hiddensections", ui.pointerX, ui.pointerY);
  }
  drawMenu(app, "paneltab");
  drawMenu(app, "workspacesection");
  drawMenu(app, "hiddensections");
  // Must follow the three menus, since their rows set the fields it reads; the restore then
  // happens in the same frame as the pick.
  runRestoreAfterMenus(app);
}

}  // namespace mirsel
