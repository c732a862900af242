// The window furniture around the views: the dock sides with their panes, tab strips and tab
// content, the workspace menus and renaming, dragging sections and tabs in the dock, the toolbar and
// the status bar. What they keep between frames and what one frame records for the next step (the
// rectangles the menus and the drags hit-test) lives in FurnitureState; the model edits themselves
// are state/placement.h's.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "ui/context.h"
#include "ui/icons.h"

namespace mirsel {

// One drawn pane of a dock side: its tab strip and the body under it.
struct PaneRect {
  int32_t side = 0, pane = 0;
  Rect strip, body;
};

// What a pane shows: a tab, and the form kind shown in it (0 the tab's own sections).
using PaneShown = std::pair<int32_t, FormKind>;

struct SavedScroll {
  double offset = 0, contentHeight = 0;
};

// Where a dragged section would land: appended to a tab through its header, or at an index of the
// tab shown in a pane body (mark is the insertion line, or the header).
struct SectionDropTarget {
  bool valid = false;
  bool onTab = false;
  int32_t tab = -1;
  int32_t index = 0;
  Rect mark;
};

struct TabDropTarget {
  bool valid = false;
  TabDrop drop;
};

// An item drawn on the toolbar strip, with its index in the shown list (separators that did not
// fit are not drawn, so the two can differ).
struct ToolbarItemRect {
  std::string id;
  Rect rect;
  int32_t index = 0;
};

struct FurnitureState {
  // ---- the dock, recorded each frame ----
  std::vector<PaneRect> paneRects;
  std::map<int32_t, Rect> tabRects;             // tab id -> its header in a strip
  std::map<std::string, Rect> sectionExtents;   // section id -> from its header to its content's end
  double dockBodyHeight = 0;
  std::array<Rect, 2> sideRects{};              // the sides as the layout handed them over
  std::array<bool, 2> sideOpen{};
  bool sectionMenuAskedThisFrame = false;
  // Scroll positions by what a pane showed, and what each pane ("dock" side "_" pane) shows now.
  std::map<PaneShown, SavedScroll> paneScroll;
  std::map<std::string, PaneShown> paneShows;
  // ---- workspace menus and renaming ----
  std::string renameText;
  bool renameInit = false;
  Vec2 menuPoint;                  // where the open workspace menu was opened
  std::string reopenMenu;          // a menu whose page changed, opened again where it stood
  std::string restoreAfterMenus;   // a section to restore once all three menus were drawn
  int32_t restoreInto = -1;
  bool newTabThenRestore = false;  // the restore goes into a new tab beside tab 0
  // ---- toolbar ----
  Rect toolbarRect;
  std::vector<ToolbarItemRect> toolbarRects;
  std::vector<std::string> toolbarOverflow;
  Rect toolbarMoreRect;
  int32_t toolbarDragSource = -1;
  bool toolbarDragging = false;
  Vec2 toolbarPressPoint;
  int32_t toolbarMenuTarget = -1;
  int32_t toolbarMenuSlot = 0;
  Rect sheetPickerRect;
  std::string sheetSearch, sheetPreview;
  double sideSwitchStart = 0, sideSwitchEnd = 0;  // the side switch and sheet picker's x range
  // ---- status bar ----
  Rect statusRect;
};

FurnitureState& furnitureOf(AppContext& app);

// ---- workspace tabs and sections ----
void showTab(AppContext& app, int32_t tab);
// A tab "New tab" right after besideTab (on the left side when that is not placed), holding the
// section when one is given, with renaming started; answers its id, -1 when none could be made.
int32_t newWorkspaceTab(AppContext& app, int32_t besideTab, const std::string& section);
void startRenameTab(AppContext& app, int32_t tab);
void drawRenameField(AppContext& app, int32_t tab);
bool restoreSectionAndShow(AppContext& app, const std::string& section, int32_t tab);
// The named tabs in all panes: left side then right, each pane's tabs in order.
std::vector<int32_t> placedTabs(const AppContext& app);
// Rows a long list of the workspace menus shows per page.
int32_t workspaceMenuRows(const UiContext& ui);
void drawWorkspaceMenus(AppContext& app);
// Opens the tab menu "paneltab" for the tab at the pointer.
void openTabMenu(AppContext& app, int32_t tab);

// ---- dock sides, tab strips and content ----
void drawDockSide(AppContext& app, int32_t side, const Rect& rect, bool open, bool hasPanes, double stripHeight,
                  double buttonSize);
struct TabContentResult {
  bool found = false;
  double y = 0;
};
TabContentResult drawTabContent(AppContext& app, int32_t tab);
void drawHomeTab(AppContext& app, int32_t n);
void rememberScroll(AppContext& app, const std::string& paneKey, int32_t tab, FormKind formKind);
std::string paneKey(int32_t side, int32_t pane);
// The scroll area of a pane, by its key.
ScrollState& paneScrollState(AppContext& app, const std::string& key);
// Clears what the dock records each frame (the layout does it before the sides are drawn).
void clearDockFrame(AppContext& app);

// ---- dragging sections and tabs ----
SectionDropTarget sectionDropTarget(AppContext& app, double x, double y);
TabDropTarget tabDropTarget(AppContext& app, double x, double y, const Rect& centre);
void runSectionDrag(AppContext& app);
void runTabDrag(AppContext& app, const Rect& centre);
// Escape during a drag: both drag records back to rest, the key taken out of the frame.
void cancelDockDragOnEscape(AppContext& app);

// ---- toolbar ----
// What a toolbar button does: its tooltip, whether it shows checked or disabled, and its command
// (none for an unknown id).
struct ToolbarAction {
  std::string tooltip;
  bool checked = false;
  bool disabled = false;
  std::function<void(AppContext&)> run;
};
ToolbarAction toolbarAction(AppContext& app, const std::string& id);
void drawToolbar(AppContext& app, const Rect& rect);
void drawToolbarButton(AppContext& app, const std::string& id, const std::string& label);
Icon toolbarIcon(const std::string& id);
double toolbarSlotX(AppContext& app, int32_t slot);
int32_t toolbarSlotAt(AppContext& app, double x);
void saveToolbarLayout(AppContext& app, const std::vector<std::string>& order, const std::vector<std::string>& hidden);
struct SheetRow {
  std::string name;
  int32_t index = 0;
  bool current = false;
};
std::vector<SheetRow> sheetPickerFilter(const std::string& query, const std::vector<std::string>& names,
                                        int32_t current);

// ---- status bar ----
void drawStatusBar(AppContext& app, const Rect& rect);
std::string statusModeText(AppContext& app);

}  // namespace mirsel
