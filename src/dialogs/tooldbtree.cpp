// The tool tree of the Tool Database window: rebuilt from the library every frame, with folders that
// open and close, selection, renaming in place, a context menu and tools dragged onto folders. A
// row is known by its library index or its folder path, never by its place in the list.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/text.h"
#include "dialogs/boxes.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/filechooser.h"
#include "dialogs/tooldb.h"
#include "dialogs/tooldbpages.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"
#include "ui/menubar.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// How many other folders the context menu offers as "Move to" items; tooldbToolMenu stops at the
// next one.
constexpr int32_t kTooldbMoveItems = 12;
constexpr int32_t kTooldbDragLayer = 30;

// What the rows of one frame asked of the rest of the tree.
struct TooldbTreeFrame {
  // Library index of a tool chosen by double-click this frame, or -1; toolTree hands it to its
  // caller.
  int32_t picked = -1;
  bool menuAsked = false;
  // Set for the selected tool's row even when it lies out of sight, because its position is worked
  // out before undrawn rows are skipped. False means that no row shows the selection, so there is
  // nothing to scroll to.
  bool selectedDrawn = false;
  double selectedTop = 0, selectedHeight = 0;
};

// Finds the tool by handle, not by name. The answer -1, for a null or a tool no longer in the
// library, doubles as the test that a tool remembered from an earlier frame still exists.
int32_t tooldbLibraryIndex(const AppContext& app, const Tool& tool) {
  if (!tool) return -1;
  const auto found = std::find(app.tools.begin(), app.tools.end(), tool);
  return found == app.tools.end() ? -1 : int32_t(found - app.tools.begin());
}

bool tooldbListed(const std::vector<std::string>& list, const std::string& path) {
  return std::find(list.begin(), list.end(), path) != list.end();
}

// std::erase takes out every equal entry, so a path listed twice still ends up unlisted after one
// toggle.
void tooldbToggle(std::vector<std::string>& list, const std::string& path) {
  if (tooldbListed(list, path)) std::erase(list, path);
  else list.push_back(path);
}

// queryWithWords joins the typed words to the stored criteria, while db.query holds the criteria
// alone, which decides the ending. Typing " vee " with no criteria gives: No tool matches "vee".
std::string tooldbEmptyText(const ToolDbState& db) {
  const std::string words(trimSpace(db.search));
  const ToolFilter query = queryWithWords(db);
  if (words.empty()) return filterActive(query) ? "No tool matches the advanced search." : "No tools.";
  return "No tool matches \"" + words + "\"" + (filterHasCriteria(db.query) ? " with the advanced search." : ".");
}

enum TooldbRenameOutcome : uint8_t { roEditing = 0, roCommit = 1, roCancel = 2 };

// The rename field over a row, offset to the right; the edited text comes back in text.
TooldbRenameOutcome tooldbRenameField(UiContext& ui, const Rect& row, double offset, std::string& text,
                                      bool& focusNow, bool escape) {
  const WidgetId id = widgetId(ui, "tooldbrename");
  const Rect field{row.x + offset, row.y, std::max(row.w - offset, 0.0), row.h};
  // The request is used up at once, so the field takes the focus on one frame only. Asking again
  // each frame would keep a click elsewhere from ending the rename.
  if (focusNow) {
    setFocus(ui, id);
    fieldState(ui, id).editing = false;
    focusNow = false;
  }
  if (escape) {
    // The window took Escape before the field saw it, so that it cancels the rename alone.
    fieldState(ui, id).editing = false;
    if (isFocused(ui, id)) setFocus(ui, 0);
    return roCancel;
  }
  const std::string seed = text;
  const TextInputResult r = textInput(ui, id, text, field, "", false, true, "", false);
  noteWidget(ui, "tooldbrename", field);
  if (r == TextInputResult::submitted || r == TextInputResult::committed) return roCommit;
  if (r == TextInputResult::cancelled) return roCancel;
  // The field has lost the focus and is no longer editing. Text that this call of textInput
  // changed is committed; unchanged text ends the rename without a save.
  if (!isFocused(ui, id) && !fieldState(ui, id).editing) return text != seed ? roCommit : roCancel;
  return roEditing;
}

// A row being renamed returns early, so it takes no clicks, opens no menu and starts no drag until
// the rename ends.
void tooldbToolRow(AppContext& app, ToolDbState& db, const ToolTreeRow& row, const Rect& rect, bool escape,
                   TooldbTreeFrame& out) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // A reference into app.tools: nothing called while it is in use may add or remove tools.
  const Tool& tool = app.tools[size_t(row.index)];
  const double indent = 16 * s * row.depth;
  if (db.renaming && db.renameTool == tool) {
    std::string text = tool->name;
    const TooldbRenameOutcome r = tooldbRenameField(ui, rect, indent + 28 * s, text, db.renameFocus, escape);
    if (r == roCommit) {
      const std::string name(trimSpace(text));
      // A name of nothing but spaces is dropped: the old name stays, and the rename still ends
      // below.
      if (!name.empty()) {
        tool->name = name;
        saveTools(app);
      }
    }
    if (r != roEditing) db.renaming = false;
    return;
  }
  const bool selected = db.tool == tool;
  const ListItemResult item = listItem(ui, "tool" + std::to_string(row.index), tool->name, selected,
                                       toolKindIcon(tool->kind), indent, {0, 0, 0, 0}, rect.h);
  noteWidget(ui, tool->name, rect);
  if (item.clicked) {
    selectTool(app, row.index);
    // In this tree, dragging is reset at the next press on a tool row, so it is still true on the
    // release that ends a drag. Such a click selects the tool but does not ask for its page.
    if (!db.dragging) db.openPage = true;
  }
  if (item.rightPressed) {
    selectTool(app, row.index);
    // The folder is kept beside the tool, so that toolListMenu can fall back to the folder's menu
    // if the tool leaves the library while the menu is open.
    db.menuFolder = tool->folder;
    db.menuTool = tool;
    out.menuAsked = true;
  }
  // A press only notes the tool and the starting point. tooldbDrag turns it into a drag once the
  // pointer has moved far enough, so a plain click stays a click.
  if (ui.buttonPressed[MouseButton::left] && !db.dragTool && uiHitTestAt(ui, rect, ui.pointerX, ui.pointerY)) {
    db.dragTool = tool;
    db.dragStartX = ui.pointerX;
    db.dragStartY = ui.pointerY;
    db.dragging = false;
  }
  if (item.doubleClicked && db.purpose > 0) {
    if (db.window) db.window->open = false;
    out.picked = row.index;
  }
}

// For a folder row, row.index is the number shown in brackets after the name, not a library index.
void tooldbFolderRow(AppContext& app, ToolDbState& db, const ToolTreeRow& row, const Rect& rect, bool searching,
                     bool escape, TooldbTreeFrame& out) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double indent = 16 * s * row.depth;
  const std::string leaf = folderLeaf(row.path);
  // A folder rename is told from a tool rename by the null renameTool, and its row by the full
  // path, since two folders may share a last part.
  if (db.renaming && !db.renameTool && db.renameName == row.path) {
    std::string text = leaf;
    const TooldbRenameOutcome r = tooldbRenameField(ui, rect, indent + 38 * s, text, db.renameFocus, escape);
    if (r != roEditing) db.renaming = false;
    // Text that normalises to the present name changes nothing and is not sent to renameFolder.
    // When a rename is refused, the field is already closed and the reason goes to db.message.
    if (r == roCommit && normaliseFolder(text) != leaf) {
      const FolderRenameResult result = renameFolder(app, row.path, text);
      if (result != FolderRenameResult::renamed) db.message = folderRenameMessage(result, text);
    }
    return;
  }
  // During a search, folders open and close in a list of their own that is not saved, so searching
  // leaves the user's saved arrangement as it was.
  std::vector<std::string>& closedList = searching ? db.searchClosed : app.settings.toolFoldersClosed;
  const bool open = !tooldbListed(closedList, row.path);
  const std::string text = leaf + "  (" + std::to_string(row.index) + ")";
  const ListItemResult item = listItem(ui, "fld:" + row.path, text, !db.tool && db.folder == row.path, Icon::folder,
                                       16 * s * (row.depth + 1), {0, 0, 0, 0}, rect.h);
  noteWidget(ui, text, rect);
  drawIcon(*ui.canvas, open ? Icon::chevronDown : Icon::chevronRight,
           {rect.x + indent + 4 * s, rect.y + (rect.h - 14 * s) / 2, 14 * s, 14 * s}, ui.theme.textMuted, 1);
  // At scale 1 and depth 1 the chevron covers 20 to 34 from the row's left edge, and a click
  // anywhere left of 38 counts as on it, the indent included.
  const bool onChevron = ui.pointerX < rect.x + indent + 22 * s;
  if (item.doubleClicked || (item.clicked && onChevron)) {
    tooldbToggle(closedList, row.path);
    if (!searching) saveSettings(app);
  } else if (item.clicked && !db.dragTool) {
    // Not reached when a tool is dropped here: tooldbDrag runs after the rows, so dragTool is
    // still set on the frame of the release.
    selectToolFolder(app, row.path);
    db.openPage = true;
  }
  if (item.rightPressed) {
    selectToolFolder(app, row.path);
    db.menuFolder = row.path;
    db.menuTool = nullptr;
    out.menuAsked = true;
  }
}

// The selected row comes to the middle of the list when it is not wholly in view.
void tooldbScrollToSelection(UiContext& ui, ToolDbState& db, const TooldbTreeFrame& frame) {
  if (!db.scrollToSelection) return;
  // The request is used up even when the selected row is not listed; otherwise the list would jump
  // later, when a folder opens or a search ends.
  db.scrollToSelection = false;
  if (!frame.selectedDrawn) return;
  ScrollState& state = scrollState(ui, widgetId(ui, "scrolltoollist"));
  const Rect& view = state.view;
  if (frame.selectedTop >= view.y && frame.selectedTop + frame.selectedHeight <= view.y + view.h) return;
  // Turns the row's place on screen into one within the content, then centres it. With the row at
  // 500, the view at 100, offset 40, view height 300 and row height 20: 500 - 100 + 40 - 140 =
  // 300.
  const double wanted = frame.selectedTop - view.y + state.offset - (view.h - frame.selectedHeight) / 2;
  state.offset = std::clamp(wanted, 0.0, std::max(state.contentHeight - view.h, 0.0));
  // This frame's rows were placed with the old offset, so another frame must show the new one.
  ui.redraw = true;
}

// Draws the dragged tool's target and hint; drops the tool on a release over the list.
void tooldbDrag(AppContext& app, ToolDbState& db, const Rect& list, bool escape) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (!db.dragTool) return;
  const bool released = ui.buttonReleased[MouseButton::left];
  // The drag is given up when its tool has left the library, on Escape, or when the button is up
  // with no release this frame, as when the release went unseen.
  if (tooldbLibraryIndex(app, db.dragTool) < 0 || escape || (!ui.buttonDown[MouseButton::left] && !released)) {
    db.dragTool = nullptr;
    return;
  }
  // Only vertical movement counts: a sideways slip within a row never starts a drag.
  if (!db.dragging && std::abs(ui.pointerY - db.dragStartY) > 6 * s) db.dragging = true;
  // Outside the list a release drops nothing. While the button is held the tool stays in hand, so
  // the pointer may come back.
  if (!(db.dragging && inRect(list, ui.pointerX, ui.pointerY))) {
    if (released) db.dragTool = nullptr;
    return;
  }
  std::string target;
  // The targets are the rows drawn this frame. With no row under the pointer, or one with an empty
  // path, target stays empty and the drop takes the tool out of its folder.
  for (const ToolDbDropTarget& row : db.dropTargets)
    if (ui.pointerY >= row.rect.y && ui.pointerY < row.rect.y + row.rect.h) {
      target = row.path;
      break;
    }
  Canvas& canvas = *ui.canvas;
  const int32_t layer = canvasLayer(canvas);
  setCanvasLayer(canvas, kTooldbDragLayer);
  if (!target.empty()) {
    // Several rows can carry the same path. The outline goes to the first of them drawn, which
    // need not be the row under the pointer.
    for (const ToolDbDropTarget& row : db.dropTargets)
      if (row.path == target) {
        strokeRoundRect(canvas, row.rect, 3 * s, 2, ui.theme.accent);
        break;
      }
  }
  const ToolData& tool = *db.dragTool;
  std::string hint = tool.name;
  if (!target.empty()) hint += "  \u2192  " + target;
  else if (!tool.folder.empty()) hint += "  \u2192  no folder";
  drawLabel(ui, hint, {ui.pointerX + 14 * s, ui.pointerY - 8 * s, 320 * s, 16 * s}, ui.theme.text, 0, 0, 0);
  setCanvasLayer(canvas, layer);
  if (released) {
    // Kept in a handle of its own, because dragTool is emptied before the move is made.
    const Tool dropped = db.dragTool;
    db.dragTool = nullptr;
    setToolFolder(app, dropped, target);
  }
}

void tooldbToolMenu(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  if (menuItem(ui, "Rename", "")) startRename(app, "", tool);
  if (menuItem(ui, "Copy", "", true, false, Icon::copy)) {
    copyToolAt(app, tooldbLibraryIndex(app, tool));
    saveTools(app);
  }
  menuSeparator(ui);
  int32_t moves = 0;
  // The tool's own folder is passed over before counting. With 15 folders and the tool in one of
  // them, 12 of the other 14 are offered.
  for (const std::string& path : toolFolderList(app)) {
    if (path == tool->folder) continue;
    if (moves++ == kTooldbMoveItems) break;
    if (menuItem(ui, "Move to: " + path, "", true, false, Icon::folder)) setToolFolder(app, tool, path);
  }
  if (!tool->folder.empty() && menuItem(ui, "Move out of Folder", ""))
    setToolFolder(app, tool, "");
  if (menuItem(ui, "New Folder with This Tool", "", true, false, Icon::plus)) {
    // The folder must exist before the tool can move into it. The tool's index is looked up after
    // the move, so it holds even if the move changed the order, and the rename comes last to name
    // the new folder.
    const std::string path = newFolder(app, "");
    setToolFolder(app, tool, path);
    selectTool(app, tooldbLibraryIndex(app, tool));
    startRename(app, path, nullptr);
  }
  menuSeparator(ui);
  // The last tool cannot be deleted, so the library is not emptied from here. It is saved only
  // when deleteToolAt reports success.
  if (menuItem(ui, "Delete", "", app.tools.size() > 1, false, Icon::deleteItem) &&
      deleteToolAt(app, tooldbLibraryIndex(app, tool)))
    saveTools(app);
}

// A new default tool in a folder, appended, selected and named at once.
void tooldbAppendNewTool(AppContext& app, const std::string& folder) {
  const int32_t index = appendNewTool(app, folder);
  // The name is typed in the tool's own row, so its folder is revealed for that row to be listed.
  if (!folder.empty()) revealFolder(app, folder);
  startRename(app, "", app.tools[size_t(index)]);
}

void tooldbFolderMenu(AppContext& app, const std::string& folder) {
  UiContext& ui = *app.ui;
  if (menuItem(ui, "Rename", "")) startRename(app, folder, nullptr);
  if (menuItem(ui, "New Tool Here", "", true, false, Icon::plus)) tooldbAppendNewTool(app, folder);
  if (menuItem(ui, "New Folder Inside", "", true, false, Icon::folder))
    startRename(app, newFolder(app, folder), nullptr);
  const int32_t held = countToolsInFolder(app.tools, folder);
  if (menuItem(ui, "Export Folder...", "", held > 0, false, Icon::exportFile)) chooseFolderExport(app, folder);
  menuSeparator(ui);
  if (menuItem(ui, "Remove Folder", "")) deleteToolFolder(app, folder, false);
  if (menuItem(ui, "Delete Folder and Tools...", "", folderDeletable(app, folder), false, Icon::deleteItem))
    askDeleteToolFolder(app, folder);
}

}  // namespace

Icon toolKindIcon(ToolKind kind) {
  switch (kind) {
    case ToolKind::ballNose: return Icon::circle;
    case ToolKind::vBit:
    case ToolKind::engraving: return Icon::vCarve;
    case ToolKind::drill: return Icon::drill;
    case ToolKind::threadMill: return Icon::threadMill;
    case ToolKind::formTool: return Icon::edgeForm;
    case ToolKind::laser: return Icon::laser;
    default: return Icon::tool;
  }
}

// Called every frame; contextMenu answers false while this menu is closed. The menu context is
// swapped for the items and must be put back before returning.
void toolListMenu(AppContext& app) {
  UiContext& ui = *app.ui;
  ToolDbState& db = toolDbOf(app);
  if (!contextMenu(ui, "tooldblist", 230 * ui.scale, false)) return;
  const std::string saved = ui.menuContext;
  ui.menuContext = "tooldb-menu";
  if (db.menuTool && tooldbLibraryIndex(app, db.menuTool) >= 0) {
    // A copy, because the items may change db.menuTool while the menu still works with the tool;
    // the folder below is copied for the same reason.
    const Tool tool = db.menuTool;
    tooldbToolMenu(app, tool);
  } else if (!db.menuFolder.empty()) {
    const std::string folder = db.menuFolder;
    tooldbFolderMenu(app, folder);
  } else {
    if (menuItem(ui, "New Tool", "", true, false, Icon::plus)) tooldbAppendNewTool(app, "");
    if (menuItem(ui, "New Folder", "", true, false, Icon::folder)) startRename(app, newFolder(app, ""), nullptr);
  }
  ui.menuContext = saved;
  endContextMenu(ui);
}

// Handles one frame in a fixed order: the rows note clicks and drop targets, then the selection is
// scrolled into view, then the menu and the drag act on what the rows noted. Returns the tool
// chosen by double-click, or -1.
int32_t toolTree(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  ToolDbState& db = toolDbOf(app);
  const double s = ui.scale;
  // Phase 1: the rows of this frame.
  const ToolFilter query = queryWithWords(db);
  const bool searching = filterActive(query);
  if (!searching) db.searchClosed.clear();
  const std::vector<ToolTreeRow> rows =
      toolTreeRows(app.tools, app.settings.toolFolders, query, app.settings.toolFoldersClosed, db.searchClosed);
  db.openPage = false;
  // Escape belongs to a rename or a drag in progress; the window has taken it off the key list.
  const bool escape = db.escapeTaken;
  db.dropTargets.clear();

  // Phase 2: the list, only the rows in sight drawn.
  TooldbTreeFrame frame;
  const Rect view = beginScroll(ui, "toollist", rect, ui.theme.controlBg, false);
  const Rect content = layoutRect(ui);
  pushLayoutRect(ui, {view.x + 4 * s, content.y, view.w - 8 * s, content.h});
  const double step = itemHeight(ui);
  const double top = layoutCursorY(ui);
  if (rows.empty()) {
    const std::string text = tooldbEmptyText(db);
    paragraph(ui, text, TextTone::muted);
    noteWidget(ui, text, {view.x + 4 * s, top, view.w - 8 * s, layoutCursorY(ui) - top});
  }
  const size_t count = rows.size();
  // With the view at 100, 100 high, the content's top at 40 and a step of 20, first is 3 and end
  // is 9. Row 3 starts at 100 and row 7 ends at 200; row 8 is one to spare.
  const size_t first = size_t(std::clamp(std::floor((view.y - top) / step), 0.0, double(count)));
  const size_t end = size_t(std::clamp(std::ceil((view.y + view.h - top) / step) + 1, double(first), double(count)));
  for (size_t i = 0; i < count; ++i) {
    const ToolTreeRow& row = rows[i];
    const Rect r{view.x + 4 * s, top + double(i) * step, view.w - 8 * s, step};
    if (row.isTool && db.tool && row.index >= 0 && size_t(row.index) < app.tools.size() &&
        app.tools[size_t(row.index)] == db.tool) {
      frame.selectedDrawn = true;
      frame.selectedTop = r.y;
      frame.selectedHeight = r.h;
    }
    if (i < first || i >= end) continue;
    setLayoutCursorY(ui, r.y);
    if (row.isTool) {
      // The rows were listed before any of them was handled, so the index is checked against the
      // library as it is now.
      if (row.index < 0 || size_t(row.index) >= app.tools.size() || !app.tools[size_t(row.index)]) continue;
      tooldbToolRow(app, db, row, r, escape, frame);
    } else {
      tooldbFolderRow(app, db, row, r, searching, escape, frame);
    }
    db.dropTargets.push_back({r, row.path});
  }
  // The full height is reported, undrawn rows included, so that the scroll range does not depend
  // on what is in sight.
  setLayoutCursorY(ui, top + double(count) * step);
  extendLayout(ui, top + double(count) * step);
  popLayout(ui);
  endScroll(ui, "toollist");
  tooldbScrollToSelection(ui, db, frame);

  // Phase 3: the context menu and the drag.
  if (frame.menuAsked || (ui.buttonPressed[MouseButton::right] && ui.popupId == 0 && mouseOver(ui, view))) {
    // A right press on no row clears what an earlier menu was about, which leads to the menu with
    // New Tool and New Folder.
    if (!frame.menuAsked) {
      db.menuFolder.clear();
      db.menuTool = nullptr;
    }
    openContextMenuAt(ui, "tooldblist", ui.pointerX, ui.pointerY);
  }
  toolListMenu(app);
  tooldbDrag(app, db, view, escape);
  return frame.picked;
}

}  // namespace mirsel
