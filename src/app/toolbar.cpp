// The toolbar under the menu bar: the user's order of buttons (dragged to reorder, dropped below the
// strip to hide), a "More buttons" menu for what does not fit, the side switch of a double-sided job,
// the sheet picker of a job with several sheets, and the context menu that hides, restores, adds
// separators and resets. The order and the hidden list are kept in the preferences.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/clipboard.h"
#include "actions/modelundo.h"
#include "actions/sideswitch.h"
#include "actions/vectorcommands.h"
#include "app/closeflow.h"
#include "app/furniture.h"
#include "app/menus.h"
#include "app/savequit.h"
#include "print/quotedoc.h"
#include "print/sheetdoc.h"
#include "base/text.h"
#include "dialogs/tooldb.h"
#include "help/helpstate.h"
#include "help/noteswindow.h"
#include "document/sheets.h"
#include "panels/openfiles.h"
#include "state/machines.h"
#include "state/placement.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/menubar.h"
#include "ui/searchlist.h"
#include "ui/widgets.h"
#include "ui/workspace.h"
#include "views/camera.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

using Run = std::function<void(AppContext&)>;

// The factors run in opposite directions: the 2D zoom is a scale, so a larger value magnifies,
// while the 3D call is given 0.8 for zooming in. Since 0.8 times 1.25 is 1, one step in and one
// step out cancel, except at the 2D limits of 0.01 and 5000.
void zoomViews(AppContext& app, double factor3D, double factor2D) {
  ViewsState& v = viewsOf(app);
  if (app.edit.mainView == MainView::design2D) v.viewZoom = std::clamp(v.viewZoom * factor2D, 0.01, 5000.0);
  else if (app.renderer3d) zoomCamera(app.renderer3d->camera, factor3D);
}

// The window's record can be null, which counts as closed.
bool notesOpen(AppContext& app) {
  const auto& state = helpOf(app).notesWindow;
  return state && state->open;
}

}  // namespace

// Builds the description of a button anew on each call: tooltip, checked and disabled reflect the
// state now, while the returned function acts later on the context it is given. Both the strip and
// the menus go through here, so a button behaves alike in either place.
ToolbarAction toolbarAction(AppContext& app, const std::string& id) {
  // These helpers return functions that outlive this call, so they capture by value. The flip
  // takes a member pointer and turns over whatever the setting holds at the time of the click.
  const auto flip = [](bool Settings::*field) { return [field](AppContext& a) { a.settings.*field = !(a.settings.*field); }; };
  // Captures the bare pointer, so the name has to be a string literal or otherwise outlive the
  // action.
  const auto view3D = [](const char* name) { return [name](AppContext& a) { setView3D(a, name); }; };
  const auto setMode = [](ToolMode mode) { return [mode](AppContext& a) { a.edit.toolMode = mode; }; };
  const auto setView = [](MainView view) { return [view](AppContext& a) { a.edit.mainView = view; }; };
  if (id == "new") return {"New job", false, false, [](AppContext& a) { requestClose(a, "new", false); }};
  if (id == "open") return {"Open", false, false, chooseOpenProject};
  if (id == "save") return {"Save", false, false, [](AppContext& a) { saveCommand(a, false); }};
  if (id == "undo") return {"Undo", false, !canUndoAny(app), undoCommand};
  if (id == "redo") return {"Redo", false, !canRedoAny(app), redoCommand};
  if (id == "cut") return {"Cut", false, false, cutSelection};
  if (id == "copy") return {"Copy", false, false, copySelection};
  if (id == "paste") return {"Paste", false, false, pasteCommand};
  if (id == "delete") return {"Delete", false, false, deleteSelection};
  if (id == "select") return {"Select", app.edit.toolMode == ToolMode::select, false, setMode(ToolMode::select)};
  if (id == "multiselect")
    return {"Add to selection: clicks and taps add to or take from the selection, as Shift-click does",
            app.addToSelection, false, toggleAddToSelection};
  if (id == "nodeedit") return {"Node edit", app.edit.toolMode == ToolMode::nodeEdit, false, setMode(ToolMode::nodeEdit)};
  if (id == "grid") return {"Grid", app.settings.showGrid, false, flip(&Settings::showGrid)};
  if (id == "snap") return {"Snap to grid", app.settings.snapGrid, false, flip(&Settings::snapGrid)};
  if (id == "rulers") return {"Rulers", app.settings.showRulers, false, flip(&Settings::showRulers)};
  if (id == "view2d") return {"2D view (F2)", app.edit.mainView == MainView::design2D, false, setView(MainView::design2D)};
  if (id == "view3d") return {"3D view (F3)", app.edit.mainView == MainView::model3D, false, setView(MainView::model3D)};
  if (id == "zoomin") return {"Zoom in", false, false, [](AppContext& a) { zoomViews(a, 0.8, 1.25); }};
  if (id == "zoomout") return {"Zoom out", false, false, [](AppContext& a) { zoomViews(a, 1.25, 0.8); }};
  if (id == "zoomfit")
    return {"Zoom extents", false, false, [](AppContext& a) {
              if (a.edit.mainView == MainView::design2D) zoomToFit2D(a);
              else zoomToFit3D(a);
            }};
  if (id == "top") return {"Top view", false, false, view3D("top")};
  if (id == "iso") return {"Isometric", false, false, view3D("iso")};
  if (id == "front") return {"Front view", false, false, view3D("front")};
  if (id == "side") return {"Side view", false, false, view3D("right")};
  if (id == "preview")
    return {"Preview toolpaths", false, false, [](AppContext& a) {
              a.formKind = FormKind::preview;
              showPanel(a, 4);
            }};
  if (id == "savetp") return {"Save toolpaths", false, false, [](AppContext& a) { a.formKind = FormKind::saveToolpaths; }};
  if (id == "notes")
    return {"Project notes", notesOpen(app), false, [](AppContext& a) {
              // The window is looked up again at the click, not taken from the state that chose
              // the checked mark.
              if (const auto& state = helpOf(a).notesWindow; state && state->open) state->open = false;
              else openNotesWindow(a);
            }};
  if (id == "quote") return {"Job quote", false, false, openQuotes};
  if (id == "sheets") return {"Setup and tool sheets", false, false, rebuildSheets};
  if (id == "tooldb")
    return {"Tool Database", false, false, [](AppContext& a) { openToolDatabaseWindow(a, 0); }};
  if (id == "machine") {
    const bool connected = machineConnected(app);
    // The two choices are lambdas of different types, so both are wrapped as Run to give the
    // conditional one type.
    return {connected ? "Machine view (F7)" : "Machine panel: connect to a machine", app.edit.mainView == MainView::machine, false,
            connected ? Run(setView(MainView::machine)) : Run([](AppContext& a) { revealPanel(a, "mcconn"); })};
  }
  // An unknown id yields an action without a function, which is why callers test run before
  // calling it.
  return {};
}

namespace {

// One button on the strip in its cell; answers whether it was clicked (and ran).
void stripButton(AppContext& app, const std::string& id, const Rect& rect) {
  // An id without an icon draws nothing, though its cell has been set aside by the caller.
  const Icon icon = toolbarIcon(id);
  if (icon == Icon::none) return;
  const ToolbarAction a = toolbarAction(app, id);
  UiContext& ui = *app.ui;
  if (iconButtonAt(ui, widgetId(ui, "tb" + id), icon, rect, a.tooltip, a.checked, a.disabled) && a.run) a.run(app);
}

// With a single sheet there is nothing to pick, so two are the least that bring up the picker.
bool sheetsShown(const AppContext& app) {
  return app.document && app.document->sheets.size() >= 2;
}

bool doubleSided(const AppContext& app) {
  return app.document && app.document->job.doubleSided;
}

// The effective index of slot k of the drawn items; the slot after the last drawn item is the
// index right after it, so a drop there lands before anything that overflowed.
int32_t listIndexOfSlot(const FurnitureState& f, int32_t slot, int32_t count) {
  // Slots count drawn items, while the result counts places in the full list, and the two part
  // where a separator was left out. If the drawn items have indices 0, 1 and 3, slot 2 gives 3 and
  // slot 3, past the end, gives 4.
  if (f.toolbarRects.empty()) return std::clamp(slot, 0, count);
  if (slot < int32_t(f.toolbarRects.size())) return f.toolbarRects[size_t(std::max(slot, 0))].index;
  return f.toolbarRects.back().index + 1;
}

// Items left to right until the limit; what does not fit goes to the overflow in order.
void placeItems(AppContext& app, const std::vector<std::string>& items, const Rect& rect, double limit, double& x) {
  // Fills toolbarRects with what is drawn and appends the rest to toolbarOverflow, which the
  // caller must have emptied. On return x stands where the next control may start.
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  const double s = ui.scale, sp = spacing(ui), b = rowHeight(ui) + 4 * s;
  const double cellY = rect.y + 3 * s, cellH = rect.h - 6 * s;
  // The drag source is a position in the previous frame's rectangles, so it has to be turned into
  // a list index before they are cleared below.
  const int32_t dragged = f.toolbarDragging && f.toolbarDragSource >= 0 &&
                                  size_t(f.toolbarDragSource) < f.toolbarRects.size()
                              ? f.toolbarRects[size_t(f.toolbarDragSource)].index
                              : -1;
  f.toolbarRects.clear();
  bool overflowing = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& id = items[i];
    const bool sep = id == kToolbarSeparator;
    // After the first button that does not fit, all later ones overflow too, which keeps the
    // user's order. Separators are dropped there, as the menu shows buttons only.
    if (overflowing) {
      if (!sep) f.toolbarOverflow.push_back(id);
      continue;
    }
    if (sep) {
      // A separator needs room for the button after it too.
      if (x + sp + s + b > limit) continue;
      const Rect cell{x, cellY, s, cellH};
      fillRect(*ui.canvas, {std::round(cell.x), cell.y + 5 * s, 1, rect.h - 10 * s},
               int32_t(i) == dragged ? ui.theme.accent : ui.theme.divider);
      // The recorded area is wider than the line by half a spacing on each side, so that a
      // separator can be hit for dragging or for the context menu.
      f.toolbarRects.push_back({id, {cell.x - sp / 2, cell.y, cell.w + sp, cell.h}, int32_t(i)});
      x += s + sp;
      continue;
    }
    if (x + b > limit) {
      overflowing = true;
      f.toolbarOverflow.push_back(id);
      continue;
    }
    const Rect cell{x, cellY + (cellH - b) / 2, b, b};
    stripButton(app, id, cell);
    // The list index is stored beside the rectangle because a separator that was left out makes
    // the two counts differ.
    f.toolbarRects.push_back({id, cell, int32_t(i)});
    if (int32_t(i) == dragged) strokeRoundRect(*ui.canvas, cell, cornerRadius(ui), 1, ui.theme.accent);
    x += b + sp;
  }
}

// Must follow placeItems, which decides what overflows. With no overflow it leaves x alone and
// draws nothing.
void moreButtonAndMenu(AppContext& app, double& x, const Rect& rect) {
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  if (f.toolbarOverflow.empty()) return;
  const double s = ui.scale, b = rowHeight(ui) + 4 * s;
  const Rect cell{x, rect.y + 3 * s + (rect.h - 6 * s - b) / 2, b, b};
  f.toolbarMoreRect = cell;
  x += b + spacing(ui);
  const WidgetId id = widgetId(ui, "toolbarmore");
  const WidgetId menu = widgetId(ui, "toolbarmoremenu");
  const bool open = isPopupOpen(ui, menu);
  if (moreButton(ui, id, cell, open, "More buttons")) {
    // The same button opens and closes the menu, judged by the state read before the click.
    if (open) closePopup(ui);
    else openPopup(ui, menu, cell);
  }
  if (!beginPopup(ui, menu, 220 * s, "toolbarmoreitems")) return;
  // Walks a copy, so an action run from one of the rows cannot change the list under the loop.
  const std::vector<std::string> overflow = f.toolbarOverflow;
  for (const std::string& item : overflow) drawToolbarButton(app, item, toolbarLabel(item));
  endPopup(ui);
}

// Advances x by 10 scaled pixels and two buttons with their spacing; drawToolbar reserves exactly
// this width, so the two must be changed together.
void sideSwitch(AppContext& app, double& x, const Rect& rect) {
  UiContext& ui = *app.ui;
  const double s = ui.scale, b = rowHeight(ui) + 4 * s;
  x += 10 * s;
  const double y = rect.y + 3 * s + (rect.h - 6 * s - b) / 2;
  const int32_t side = app.document->activeSide;
  // A click on the side already being edited is ignored, so switchSide is called only for a real
  // change.
  if (iconButtonAt(ui, widgetId(ui, "sidetop"), Icon::viewTop, {x, y, b, b}, "Edit the top side (F6 switches)", side == 0,
                   false) && side != 0)
    switchSide(app, 0);
  x += b + spacing(ui);
  if (iconButtonAt(ui, widgetId(ui, "sidebottom"), Icon::mirrorV, {x, y, b, b},
                   "Edit the bottom side, shown flipped (F6 switches)", side == 1, false) && side != 1)
    switchSide(app, 1);
  x += b + spacing(ui);
}

void sheetPicker(AppContext& app, double& x, const Rect& rect) {
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  const double s = ui.scale, h = rowHeight(ui);
  // The 10 and 130 scaled pixels and the spacing appear again in the room drawToolbar reserves for
  // the picker.
  x += 10 * s;
  const Rect cell{x, rect.y + (rect.h - h) / 2, 130 * s, h};
  f.sheetPickerRect = cell;
  x += 130 * s + spacing(ui);
  const DocumentData& doc = *app.document;
  const std::vector<std::string> names = doc.sheets;
  const int32_t current = doc.activeSheet;
  // The row function holds its own copies of the names and the current index, so it does not
  // depend on the document or on these locals.
  const SearchRowsFn rows = [names, current](const std::string& query) {
    std::vector<SearchRow> out;
    for (const SheetRow& r : sheetPickerFilter(query, names, current)) out.push_back({r.name, 2, r.index, r.current});
    return out;
  };
  // Stays -1 unless a row is picked in this frame; picking the current sheet again changes
  // nothing.
  int32_t chosen = -1;
  searchList(ui, widgetId(ui, "cmbtoolbarsheet"), sheetName(doc, current), rows, f.sheetSearch, cell, chosen,
             f.sheetPreview, "Type to search sheets", false, 0, false, {}, false);
  if (mouseOver(ui, cell)) tooltip(ui, "Sheet being edited");
  if (chosen >= 0 && chosen != current) setActiveSheet(*app.document, chosen);
}

// One gesture in three stages across frames: a press notes the item, enough movement turns it into
// a drag, and the release moves or hides the item. It reads the rectangles of this frame, so the
// items must have been placed first.
void runDrag(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  const double s = ui.scale;
  const WidgetId dragId = widgetId(ui, "toolbardrag");
  const Vec2 p = vec2(ui.pointerX, ui.pointerY);
  // A press anywhere starts afresh; a source of -1 means that no item was hit, and then no drag
  // can begin.
  if (ui.buttonPressed[MouseButton::left]) {
    f.toolbarDragSource = -1;
    f.toolbarDragging = false;
    for (size_t k = 0; k < f.toolbarRects.size(); ++k)
      if (inRect(f.toolbarRects[k].rect, p.x, p.y)) f.toolbarDragSource = int32_t(k);
    f.toolbarPressPoint = p;
  }
  // Up to 6 scaled pixels sideways or 12 up or down still counts as a click, so a slightly
  // unsteady press does not move a button.
  if (f.toolbarDragSource >= 0 && ui.buttonDown[MouseButton::left] && !f.toolbarDragging &&
      (std::abs(p.x - f.toolbarPressPoint.x) > 6 * s || std::abs(p.y - f.toolbarPressPoint.y) > 12 * s)) {
    f.toolbarDragging = true;
    // The drag takes over as the active widget from the button that was pressed.
    setActiveId(ui, dragId);
  }
  // A margin of 30 scaled pixels below the strip still counts as a move; only a release beneath it
  // hides the item.
  const double bottom = rect.y + rect.h + 30 * s;
  if (f.toolbarDragging && ui.buttonDown[MouseButton::left]) {
    setActiveId(ui, dragId);
    // The insertion mark shows only where a release would move the item, so its absence tells the
    // user that letting go will hide it.
    if (p.y <= bottom)
      fillRect(*ui.canvas, {toolbarSlotX(app, toolbarSlotAt(app, p.x)) - s, rect.y + 3 * s, 2 * s, rect.h - 6 * s},
               ui.theme.accent);
    app.redrawRequested = true;
    return;
  }
  // The button has come up during a drag. The order is worked out again from the settings, then
  // changed and saved as a whole.
  if (f.toolbarDragging) {
    std::vector<std::string> items = toolbarItems(app.settings.toolbar, app.settings.toolbarHidden);
    std::vector<std::string> hidden = app.settings.toolbarHidden;
    // If fewer items are drawn now than when the drag began, the source may lie past the end; -1
    // then ends the drag without a change.
    const int32_t source = size_t(f.toolbarDragSource) < f.toolbarRects.size()
                               ? f.toolbarRects[size_t(f.toolbarDragSource)].index
                               : -1;
    if (source >= 0) {
      if (p.y > bottom) hideToolbarItem(items, hidden, source);
      else moveToolbarItem(items, source, listIndexOfSlot(f, toolbarSlotAt(app, p.x), int32_t(items.size())));
      saveToolbarLayout(app, items, hidden);
    }
    f.toolbarDragging = false;
    f.toolbarDragSource = -1;
    // Gives up the active widget only if the drag still holds it, so another widget's claim is
    // left alone.
    if (ui.activeId == dragId) setActiveId(ui, 0);
    return;
  }
  // Ends a press that never became a drag.
  if (!ui.buttonDown[MouseButton::left]) f.toolbarDragSource = -1;
}

void contextMenuOfToolbar(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  const double px = ui.pointerX;
  // The side switch and the sheet picker lie in this span; a right-click on them does not open the
  // toolbar's menu.
  const bool inPickers = px >= f.sideSwitchStart && px < f.sideSwitchEnd;
  if (rightPressed(ui, rect) && !inPickers) {
    // The item and the slot are fixed at the moment of the right-click, since the pointer then
    // moves away to choose a row.
    f.toolbarMenuTarget = -1;
    for (size_t k = 0; k < f.toolbarRects.size(); ++k)
      if (inRect(f.toolbarRects[k].rect, ui.pointerX, ui.pointerY)) f.toolbarMenuTarget = int32_t(k);
    f.toolbarMenuSlot = toolbarSlotAt(app, px);
    openContextMenuAt(ui, "toolbar", ui.pointerX, ui.pointerY);
  }
  if (!contextMenu(ui, "toolbar", 230 * ui.scale, false)) return;
  std::vector<std::string> items = toolbarItems(app.settings.toolbar, app.settings.toolbarHidden);
  std::vector<std::string> hidden = app.settings.toolbarHidden;
  // The strip may hold fewer items than when the menu was opened, so the remembered position is
  // checked again before use.
  const bool validTarget = f.toolbarMenuTarget >= 0 && size_t(f.toolbarMenuTarget) < f.toolbarRects.size();
  const int32_t target = validTarget ? f.toolbarRects[size_t(f.toolbarMenuTarget)].index : -1;
  // Resetting saves two empty lists, so the row is enabled only while at least one of them holds
  // something.
  if (menuItem(ui, "Reset Toolbar", "", !app.settings.toolbar.empty() || !hidden.empty(), false, Icon::reset))
    saveToolbarLayout(app, {}, {});
  // A separator is offered removal in place of the two rows for buttons. The target check comes
  // first because -1 must not be used as an index.
  if (target >= 0 && items[size_t(target)] == kToolbarSeparator) {
    if (menuItem(ui, "Remove Separator", "")) {
      hideToolbarItem(items, hidden, target);
      saveToolbarLayout(app, items, hidden);
    }
  } else {
    if (menuItem(ui, "Hide Button", "", target >= 0, false, Icon::eyeOff)) {
      hideToolbarItem(items, hidden, target);
      saveToolbarLayout(app, items, hidden);
    }
    if (menuItem(ui, "Insert Separator", "")) {
      // The slot is turned into a list index first, so separators that were not drawn do not shift
      // the place.
      insertToolbarSeparator(items, listIndexOfSlot(f, f.toolbarMenuSlot, int32_t(items.size())));
      saveToolbarLayout(app, items, hidden);
    }
  }
  menuSeparator(ui);
  // Lists the known buttons, hidden ones included, with a tick on those shown; choosing a row
  // turns it over. This is the way to bring back a button that was dragged off the strip.
  for (const ToolbarButton& row : toolbarButtons) {
    const bool shown = std::find(items.begin(), items.end(), row.id) != items.end();
    if (!menuItem(ui, std::string(row.label), "", true, shown, toolbarIcon(std::string(row.id)), true)) continue;
    if (shown) {
      // The local lists are changed as well as saved, so the rows after this one already see the
      // new state.
      hideToolbarItem(items, hidden, int32_t(std::find(items.begin(), items.end(), row.id) - items.begin()));
    } else {
      showToolbarItem(items, hidden, row.id);
    }
    saveToolbarLayout(app, items, hidden);
  }
  endContextMenu(ui);
}

}  // namespace

// An id missing from this table has no icon and is therefore drawn neither on the strip nor in a
// menu; a new button needs an entry here as well as in toolbarAction.
Icon toolbarIcon(const std::string& id) {
  static const std::pair<std::string_view, Icon> kIcons[] = {
      {"new", Icon::newFile},          {"open", Icon::open},           {"save", Icon::save},         {"undo", Icon::undo},
      {"redo", Icon::redo},        {"cut", Icon::cut},             {"copy", Icon::copy},         {"paste", Icon::paste},
      {"delete", Icon::deleteItem},    {"select", Icon::select},       {"multiselect", Icon::multiSelect},
      {"nodeedit", Icon::nodeEdit}, {"zoomin", Icon::zoomIn},      {"zoomout", Icon::zoomOut},   {"zoomfit", Icon::zoomFit},
      {"grid", Icon::grid},        {"snap", Icon::snap},           {"rulers", Icon::ruler},      {"view2d", Icon::view2D},
      {"view3d", Icon::view3D},    {"top", Icon::viewTop},         {"iso", Icon::viewIso},       {"front", Icon::viewFront},
      {"side", Icon::viewSide},    {"preview", Icon::simulate},    {"savetp", Icon::gcode},      {"notes", Icon::notes},
      {"quote", Icon::price},      {"sheets", Icon::print},        {"tooldb", Icon::tool},       {"machine", Icon::machine}};
  for (const auto& [known, icon] : kIcons)
    if (known == id) return icon;
  return Icon::none;
}

// An empty label asks for a square icon button in the current layout; any other label gives a menu
// row. Both run the same action.
void drawToolbarButton(AppContext& app, const std::string& id, const std::string& label) {
  if (label.empty()) {
    const double b = rowHeight(*app.ui) + 4 * app.ui->scale;
    stripButton(app, id, nextRect(*app.ui, b, b));
    return;
  }
  const Icon icon = toolbarIcon(id);
  if (icon == Icon::none) return;
  const ToolbarAction a = toolbarAction(app, id);
  if (menuItem(*app.ui, label, "", !a.disabled, a.checked, icon, true) && a.run) a.run(app);
}

// Slots are the gaps around the drawn items: slot 0 before the first, slot n after the last, the
// others midway between neighbours. With items at 0 to 30 and 34 to 64, slot 1 lies at 32.
double toolbarSlotX(AppContext& app, int32_t slot) {
  const FurnitureState& f = furnitureOf(app);
  const double s = app.ui->scale, sp = spacing(*app.ui);
  const auto& r = f.toolbarRects;
  if (r.empty()) return 6 * s;
  if (slot <= 0) return r[0].rect.x - sp / 2;
  if (size_t(slot) >= r.size()) return r.back().rect.x + r.back().rect.w + sp / 2;
  const Rect& a = r[size_t(slot) - 1].rect;
  return (a.x + a.w + r[size_t(slot)].rect.x) / 2;
}

// Picks the gap before the first item whose middle is right of x. With middles at 15 and 49, an x
// of 20 gives slot 1, and 60 gives slot 2, after the last.
int32_t toolbarSlotAt(AppContext& app, double x) {
  const auto& r = furnitureOf(app).toolbarRects;
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i].rect.x + r[i].rect.w * 0.5 > x) return int32_t(i);
  return int32_t(r.size());
}

// Both lists are replaced together, so they cannot disagree about a button, and the settings are
// saved at once.
void saveToolbarLayout(AppContext& app, const std::vector<std::string>& order, const std::vector<std::string>& hidden) {
  app.settings.toolbar = order;
  app.settings.toolbarHidden = hidden;
  saveSettings(app);
}

// Finds the trimmed query anywhere in a name, ignoring case; an empty query keeps all sheets. Each
// row carries its index in the full list, so a choice from a filtered list still points at the
// right sheet.
std::vector<SheetRow> sheetPickerFilter(const std::string& query, const std::vector<std::string>& names,
                                        int32_t current) {
  const std::string wanted = lowerText(trimSpace(query));
  std::vector<SheetRow> out;
  for (size_t i = 0; i < names.size(); ++i)
    if (wanted.empty() || lowerText(names[i]).find(wanted) != std::string::npos)
      out.push_back({names[i], int32_t(i), int32_t(i) == current});
  return out;
}

void drawToolbar(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  const double s = ui.scale, sp = spacing(ui), b = rowHeight(ui) + 4 * s;
  f.toolbarRect = rect;
  // Emptied here because placeItems only appends to it.
  f.toolbarOverflow.clear();
  fillRect(*ui.canvas, rect, ui.theme.panelBg);
  fillRect(*ui.canvas, {rect.x, rect.y + rect.h - 1, rect.w, 1}, ui.theme.divider);
  const std::vector<std::string> items = toolbarItems(app.settings.toolbar, app.settings.toolbarHidden);
  const bool twoSides = doubleSided(app), sheets = sheetsShown(app);
  // The width the pickers take later, set aside first so that buttons cannot run under them. With
  // s = 1, b = 30 and sp = 4, the side switch needs 78 and the sheet picker 144.
  const double rightRoom = (twoSides ? 2 * (sp + b) + 10 * s : 0) + (sheets ? 10 * s + 130 * s + sp : 0);
  double limit = rect.x + rect.w - 6 * s - rightRoom;
  double total = 0;
  for (const std::string& id : items) total += (id == kToolbarSeparator ? s : b) + sp;
  double x = rect.x + 6 * s;
  // Room for the "More buttons" button is taken only if the items do not all fit; the gap after
  // the last one does not count. With the sizes above, a strip of 400 and no pickers, the limit is
  // 394: eleven buttons end at 376 and fit, twelve would end at 410, so the limit drops to 360 and
  // ten are placed.
  if (x + total - sp > limit) limit -= b + sp;
  placeItems(app, items, rect, limit, x);
  moreButtonAndMenu(app, x, rect);
  // The span from here to sideSwitchEnd is what the context menu leaves to the pickers; it is
  // empty when neither is shown.
  f.sideSwitchStart = x;
  if (twoSides) sideSwitch(app, x, rect);
  if (sheets) sheetPicker(app, x, rect);
  f.sideSwitchEnd = x;
  // Dragging and the context menu come last, as both look up the rectangles placed above, and the
  // insertion mark has to lie over the buttons.
  runDrag(app, rect);
  contextMenuOfToolbar(app, rect);
}

}  // namespace mirsel
