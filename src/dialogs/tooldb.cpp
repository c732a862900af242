// The Tool Database window: the list column (search, tree, tool buttons), the page of what is
// selected, the footer, and the save of the library when the window closes.
#include <string>
#include <vector>

#include "dialogs/dialogsstate.h"
#include "dialogs/filechooser.h"
#include "dialogs/tooldb.h"
#include "dialogs/tooldbpages.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/libraries.h"
#include "state/links.h"
#include "state/settings.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// What the narrow layout compares at the end of the list column to know that a page should open.
struct TooldbShown {
  Tool tool;
  std::string folder;
  bool advancedOpen = false;
  // Only the number of tools is compared, which is enough to notice the list being filled or
  // emptied.
  size_t importCount = 0;
  bool importDone = false;
  bool operator==(const TooldbShown&) const = default;
};

TooldbShown tooldbShown(const ToolDbState& db) {
  return {db.tool, db.folder, db.advancedOpen, db.importTools.size(), db.importDone};
}

// Keeps the narrow layout from opening a blank page when the change was that a selection went
// away.
bool tooldbSomethingToShow(const ToolDbState& db) {
  return db.tool || !db.folder.empty() || db.advancedOpen || !db.importTools.empty() || db.importDone;
}

// Enter in the search box: the first tool the tree shows.
void tooldbSelectFirstShown(AppContext& app, ToolDbState& db) {
  // The same query and closed-folder lists as the tree's are needed here, so that "first" means
  // the first row in tree order and not the first tool in the library.
  const ToolFilter query = queryWithWords(db);
  const std::vector<ToolTreeRow> rows =
      toolTreeRows(app.tools, app.settings.toolFolders, query, app.settings.toolFoldersClosed, db.searchClosed);
  for (const ToolTreeRow& row : rows)
    if (row.isTool && row.index >= 0 && row.index < int32_t(app.tools.size())) {
      selectTool(app, row.index);
      return;
    }
}

void tooldbSearchRow(AppContext& app, ToolDbState& db) {
  UiContext& ui = *app.ui;
  const double rh = rowHeight(ui);
  beginRow(ui, rh, {-1, rh, rh});
  const WidgetId searchId = widgetId(ui, "tooldbsearch");
  const Rect field = nextRect(ui, rh, 0);
  const TextInputResult typed =
      textInput(ui, searchId, db.search, field, "Search tools", false, false, "", false);
  noteWidget(ui, "tooldbsearch", field);
  // The tree follows the text as it is typed, not only when the edit ends.
  const FieldState& editing = fieldState(ui, searchId);
  if (editing.editing) db.search = editing.editText;
  if (typed == TextInputResult::submitted) tooldbSelectFirstShown(app, db);
  const Rect advanced = nextRect(ui, rh, rh);
  if (iconButtonAt(ui, widgetId(ui, "tooldbadvanced"), Icon::search, advanced, "Advanced search",
                   db.advancedOpen || filterHasCriteria(db.query), false)) {
    db.advancedOpen = !db.advancedOpen;
    // The page column tests importDone before advancedOpen, so a finished import left set would
    // hide the search page just opened.
    if (db.advancedOpen) db.importDone = false;
  }
  noteWidget(ui, "Advanced search", advanced);
  const Rect folder = nextRect(ui, rh, rh);
  if (iconButtonAt(ui, widgetId(ui, "tooldbnewfolder"), Icon::folder, folder, "New Folder", false, false))
    startRename(app, newFolder(app, ""), nullptr);
  noteWidget(ui, "New Folder", folder);
  endRow(ui);
}

void tooldbToolButtons(AppContext& app, ToolDbState& db) {
  UiContext& ui = *app.ui;
  const double rh = rowHeight(ui);
  beginRow(ui, rh, {-1, -1, -1});
  // The new tool goes beside the selected tool, or into the selected folder when no tool is
  // selected.
  if (button(ui, "New"))
    appendNewTool(app, db.tool ? db.tool->folder : db.folder);
  {
    // toolIndex means something only while a tool is selected, so Copy and Delete are disabled
    // together without one. New, Import and Export stay outside this scope.
    DisabledScope noTool(ui, !db.tool);
    if (button(ui, "Copy")) copyToolAt(app, db.toolIndex);
    if (button(ui, "Delete", ButtonKind::danger)) deleteToolAt(app, db.toolIndex);
  }
  endRow(ui);
  beginRow(ui, rh, {-1, -1});
  if (button(ui, "Import...", ButtonKind::normal, Icon::open))
    chooseFile(app, FilePurpose::importTools, extensionsOf({FileKind::toolLibrary}), "", "");
  if (button(ui, "Export...", ButtonKind::normal, Icon::exportFile)) {
    // Cleared before the chooser opens so that a folder set for an earlier export does not carry
    // over to this one.
    db.exportFolder.clear();
    chooseFile(app, FilePurpose::exportToolDatabase, {".mirseltools"}, "tools.mirseltools", "");
  }
  endRow(ui);
}

int32_t tooldbListColumn(AppContext& app, ToolDbState& db, const Rect& column, bool narrow) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Must be taken before any widget runs, because the search row, the tree and the buttons can all
  // change the selection. The comparison at the end of the column relies on it.
  const TooldbShown before = tooldbShown(db);
  pushLayoutRect(ui, column);
  tooldbSearchRow(app, db);
  if (filterHasCriteria(db.query)) {
    beginRow(ui, itemHeight(ui), {-1, 56 * s});
    label(ui, "Advanced search on", 0, 0, TextTone::muted);
    if (button(ui, "Clear")) clearAdvancedSearch(app);
    endRow(ui);
    addSpace(ui, 4 * s - spacing(ui));
  }
  const double top = layoutCursorY(ui);
  // The tree gets what is left above the two button rows. With scale 1, a row height of 28 and a
  // column 600 high at y 0, it ends at 600 - (56 + 12) - 6 = 526.
  const double bottom = column.y + column.h - (2 * rowHeight(ui) + 12 * s) - 6 * s;
  const int32_t picked = toolTree(app, {column.x, top, column.w, std::max(bottom - top, 0.0)});
  // In a column too short for the tree, bottom lies above top. Taking the larger keeps the buttons
  // below the search rows instead of over them.
  setLayoutCursorY(ui, std::max(bottom, top) + 6 * s);
  tooldbToolButtons(app, db);
  popLayout(ui);
  // A page opens when the selection or a page flag changed during this column, or when openPage
  // asks for it even though the same tool is still selected. The window chose between list and
  // page before this ran, so another frame is requested to show the page.
  if (narrow && (!(tooldbShown(db) == before) || db.openPage) && tooldbSomethingToShow(db)) {
    db.pageOpen = true;
    ui.redraw = true;
  }
  return picked;
}

// The page of the selection. Its forms (the tool editor, the folder page, the advanced search and
// the import pages) draw inside this scroll area.
void tooldbPageColumn(AppContext& app, ToolDbState& db, Rect column, bool narrow) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (narrow) {
    pushLayoutRect(ui, column);
    if (backButton(ui, "Tools")) {
      // The window shows the page while any of these three flags is set, so going back has to
      // clear them together. The selected tool or folder is kept.
      db.advancedOpen = false;
      db.pageOpen = false;
      db.importDone = false;
    }
    popLayout(ui);
    const double drop = rowHeight(ui) + 6 * s;
    column = {column.x, column.y + drop, column.w, std::max(column.h - drop, 0.0)};
  }
  beginScroll(ui, "tooleditor", column, {0, 0, 0, 0}, false);
  const Rect content = layoutRect(ui);
  pushLayoutRect(ui, {content.x, content.y, std::max(content.w - 12 * s, 0.0), content.h});
  // The order is the priority: tools waiting to be imported come first, then the import's result,
  // the advanced search, and last the selected tool or folder. With none of them the scroll area
  // stays empty.
  if (!db.importTools.empty()) importToolsDialog(app);
  else if (db.importDone) importFinishedPage(app);
  else if (db.advancedOpen) advancedToolSearch(app);
  else if (db.tool) toolEditorPage(app, narrow);
  else if (!db.folder.empty()) toolFolderPage(app);
  popLayout(ui);
  endScroll(ui, "tooleditor");
}

void tooldbUnitsCombo(AppContext& app) {
  UiContext& ui = *app.ui;
  const Rect rect = nextRect(ui, rowHeight(ui), 0);
  // The combo edits a copy, so the setting is written and saved only when it reports a change.
  int32_t units = app.settings.toolDbUnits;
  if (comboList(ui, widgetId(ui, "tooldbunits"), units, {"Each tool's units", "mm", "inches"}, rect, false)) {
    app.settings.toolDbUnits = units;
    saveSettings(app);
  }
  noteWidget(ui, "tooldbunits", rect);
}

// "Select" and "Close"; the tool picked, else -1.
int32_t tooldbCloseButtons(AppContext& app, ToolDbState& db) {
  UiContext& ui = *app.ui;
  int32_t picked = -1;
  // While browsing there is nothing to pick. The empty label fills the cell of "Select", which
  // leaves "Close" in the same place for every purpose.
  if (db.purpose == 0) {
    label(ui, "");
  } else if (button(ui, "Select", ButtonKind::primary, Icon::none, 0, !db.tool)) {
    // Clearing open lets the clean-up run at the end of this same frame. It drops db.tool but not
    // toolIndex, and the index is copied out here in any case.
    db.window->open = false;
    picked = db.toolIndex;
  }
  if (button(ui, "Close")) db.window->open = false;
  return picked;
}

// The narrow form stacks the message, the units and the buttons, and shows no message line when
// there is none. The wide form puts them in one row and fills the message cell with the folder the
// tools are saved to when there is no message.
int32_t tooldbFooter(AppContext& app, ToolDbState& db, bool narrow) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double rh = rowHeight(ui);
  int32_t picked = -1;
  dialogFooter(ui, 0);
  if (narrow) {
    if (!db.message.empty()) pathLinkParagraph(app, db.message, TextTone::muted, 0, {});
    beginRow(ui, rh, {110 * s, -1});
    label(ui, "Show sizes in", 0, 0, TextTone::muted);
    tooldbUnitsCombo(app);
    endRow(ui);
    beginRow(ui, rh, {-1, -1});
    picked = tooldbCloseButtons(app, db);
    endRow(ui);
    return picked;
  }
  beginRow(ui, rh, {-1, 92 * s, 150 * s, 110 * s, 90 * s});
  pathLinkLabel(app, db.message.empty() ? "Tools are saved to " + configDir() : db.message, TextTone::muted);
  label(ui, "Show sizes in", 0, 1, TextTone::muted);
  tooldbUnitsCombo(app);
  picked = tooldbCloseButtons(app, db);
  endRow(ui);
  return picked;
}

// A rename or a drag ends with Escape; the window would otherwise close on it.
void tooldbTakeEscape(UiContext& ui, ToolDbState& db) {
  // Reset on each frame the window is open, so the flag tells only of an Escape pressed in this
  // frame. The key has to be consumed before beginDialog runs.
  db.escapeTaken = false;
  if (!(db.renaming || db.dragTool) || !keyPressed(ui, Key::escape)) return;
  db.escapeTaken = true;
  consumeKey(ui, Key::escape);
}

// Closed: the library is written once for the tool still selected, and what lived only while the
// window was open goes.
void tooldbAfterClose(AppContext& app, ToolDbState& db) {
  // This runs on every call while the window is closed. Setting db.tool to null after the save is
  // what keeps the library from being written again each frame.
  if (db.tool) {
    saveTools(app);
    db.tool = nullptr;
  }
  db.importTools.clear();
  db.dragTool = nullptr;
  db.renaming = false;
  db.importDone = false;
}

}  // namespace

int32_t toolDatabaseWindow(AppContext& app) {
  ToolDbState& db = toolDbOf(app);
  if (!db.window || !app.ui) return -1;
  int32_t picked = -1;
  if (db.window->open) {
    UiContext& ui = *app.ui;
    const double s = ui.scale;
    // Set only while no height is known: one row with 6 scaled pixels above and below, so a 28
    // pixel row gives 40 at scale 1.
    if (db.window->footerHeight <= 0) db.window->footerHeight = rowHeight(ui) + 2 * 6 * s;
    tooldbTakeEscape(ui, db);
    // Restored after the dialog whether or not beginDialog succeeded, so that widgets drawn later
    // do not report under "tooldb".
    const std::string context = ui.contextLabel;
    ui.contextLabel = "tooldb";
    if (beginDialog(ui, "tooldb", "Tool Database", db.window, 860 * s, 680 * s, kStandardDialog)) {
      const Rect r = dialogContentRect(ui);
      const bool narrow = r.w < 600 * s;
      // The wide layout shows both columns, so the flag is dropped. A window made narrow again
      // starts at the list unless an import or the advanced search is up.
      if (!narrow) db.pageOpen = false;
      const bool pageShown =
          narrow && (db.pageOpen || db.advancedOpen || !db.importTools.empty() || db.importDone);
      // The list is 280 wide and the page starts at 292, which leaves a gap of 12. Content 840
      // wide at scale 1 gives the page 548.
      if (!pageShown) picked = tooldbListColumn(app, db, narrow ? r : Rect{r.x, r.y, 280 * s, r.h}, narrow);
      if (!narrow) tooldbPageColumn(app, db, {r.x + 292 * s, r.y, std::max(r.w - 292 * s, 0.0), r.h}, false);
      else if (pageShown) tooldbPageColumn(app, db, r, true);
      setLayoutCursorY(ui, r.y + r.h);
      const int32_t selected = tooldbFooter(app, db, narrow);
      // A pick from "Select" replaces one from the tree, while -1 leaves the tree's pick standing.
      if (selected >= 0) picked = selected;
      endDialog(ui);
    }
    ui.contextLabel = context;
  }
  // Tested again rather than put in an else, because the dialog or its buttons may have closed the
  // window during this frame.
  if (!db.window->open) tooldbAfterClose(app, db);
  return picked;
}

}  // namespace mirsel
