/*
 * Draws the Toolpaths tab each frame: the material setup, the tiles that start an operation, and
 * the list with a block for the selected toolpath. Operation tiles and Edit prepare a form and set
 * app.formKind; the form itself is drawn elsewhere. The selection is only an id in the actions
 * state, looked up in the sheet's list every frame, so a toolpath that leaves the list loses its
 * block. Buttons act while the tab is being drawn, which is why deletion waits for the end of the
 * block and iterators are taken late. Cut bounds come from a one-entry cache.
 */
#include "panels/toolpathstab.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "actions/recalc.h"
#include "actions/toolpathlists.h"
#include "base/text.h"
#include "document/docjson.h"
#include "document/document.h"
#include "document/sheets.h"
#include "panels/calcbar.h"
#include "panels/formframe.h"
#include "panels/modelfitnotice.h"
#include "panels/operationcommands.h"
#include "panels/panelhooks.h"
#include "panels/previewform.h"
#include "panels/toolpathlist.h"
#include "panels/toolpathlistcommands.h"
#include "panels/toolpathrows.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/placement.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The toolpath whose cut bounds were asked for last, by identity and moves revision.
struct TpTabBoundsCache {
  // Weak, so that the cache does not keep a deleted toolpath alive. Once it is gone lock() gives
  // null, which differs from any toolpath asked about, so a new object at the same address is not
  // taken for the old one.
  std::weak_ptr<ToolpathData> toolpath;
  int32_t id = 0;
  int64_t revision = 0;
  Bounds3 bounds;
};

// One entry for the whole program and no lock around it, so the bounds must be asked for from a
// single thread.
TpTabBoundsCache& tpTabBoundsCache() {
  static TpTabBoundsCache cache;
  return cache;
}

// "n move" with "s" unless n is 1.
std::string tpTabCounted(int32_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The tab's own idea of "the selected toolpath": one of the sheet's list with the selected id.
Toolpath tpTabSelected(AppContext& app, const std::vector<Toolpath>& sheet) {
  const int32_t id = actionsOf(app).currentToolpathId;
  // Id 0 means nothing is selected. An id that is not in the given list also ends in null, and the
  // caller then draws no block.
  if (id == 0) return nullptr;
  for (const Toolpath& tp : sheet)
    if (tp && tp->id == id) return tp;
  return nullptr;
}

void tpTabShowOwnTab(AppContext& app) {
  // A negative drawingTab leaves the panels as they are.
  if (app.drawingTab >= 0) showPanel(app, app.drawingTab);
}

// Home X, Y and Z in the job's units: their label cell, then three equal fields.
void tpTabHomeRow(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Job& job = app.document->job;
  const bool inches = job.units == Units::inches;
  const int32_t decimals = inches ? 3 : 2;
  RowScope row(ui, rowHeight(ui), {90 * s, -1, -1, -1});
  label(ui, "Home X Y Z");
  struct Axis {
    const char* id;
    double* mm;
    double limit;
  };
  const Axis axes[] = {{"homex", &app.homeX, 10000}, {"homey", &app.homeY, 10000}, {"homez", &app.homeZ, 1000}};
  for (const Axis& a : axes) {
    // The field edits a converted copy, and the stored millimetres are written only on a change.
    // Otherwise converting there and back every frame could slowly shift a value nobody touched.
    // In an inch job 25.4 mm is edited as 1.
    double shown = toJobUnits(job, *a.mm);
    if (numberField(ui, a.id, shown, -a.limit, a.limit, 1, decimals, "", 0, inches))
      *a.mm = fromJobUnits(job, shown);
    noteWidget(ui, a.id, ui.lastRect);
  }
}

// The three buttons of the selected toolpath's first row, and its second row. Deleting waits for
// the caller, which deletes after the whole block is drawn.
bool tpTabCommandRows(AppContext& app, const Toolpath& tp) {
  UiContext& ui = *app.ui;
  ActionsState& a = actionsOf(app);
  bool deleteAsked = false;
  {
    RowScope row(ui, rowHeight(ui), {-1, -1, -1});
    if (button(ui, "Edit")) {
      // Kind 0 means there is no form to open: formKind and the shown panel then stay unchanged.
      const int32_t kind = operationFormFromJson(app, *tp);
      if (kind != 0) {
        app.formKind = toFormKind(kind);
        tpTabShowOwnTab(app);
      }
    }
    if (button(ui, "Recalc", ButtonKind::normal, Icon::none, 0, a.calculating)) recalculateToolpath(app, *tp);
    deleteAsked = button(ui, "Delete", ButtonKind::danger);
  }
  RowScope row(ui, rowHeight(ui), {-1, -1, -1});
  if (button(ui, "Duplicate")) {
    const Toolpath copy = duplicateToolpathCommand(app, tp);
    // Selecting the copy makes the next frame's block, and so its buttons, work on the copy
    // instead of the source.
    if (copy) a.currentToolpathId = copy->id;
  }
  std::vector<Toolpath>& list = app.document->toolpaths;
  // Searched for only after Duplicate, whose insertion can move the vector's storage and would
  // invalidate an iterator taken earlier.
  const auto at = std::find(list.begin(), list.end(), tp);
  // Both buttons are drawn before either answer is used, so pressing one cannot make the other
  // vanish for a frame.
  const bool up = button(ui, "Move up");
  const bool down = button(ui, "Move down");
  // The test against end() has to come first, since std::next may not step past it. The first
  // toolpath cannot go up nor the last one down; in A, B, C with B selected, Move up gives B, A,
  // C.
  if (at != list.end() && ((up && at != list.begin()) || (down && std::next(at) != list.end()))) {
    std::iter_swap(at, up ? std::prev(at) : std::next(at));
    markVectorsChanged(app);
    app.document->modified = true;
  }
  return deleteAsked;
}

void tpTabSelectedBlock(AppContext& app, const Toolpath& tp) {
  UiContext& ui = *app.ui;
  separator(ui);
  label(ui, tp->name, 0, 0, TextTone::normal, true);
  // A toolpath without a tool gets an empty name here instead of a null dereference.
  label(ui,
        "Tool: " + (tp->tool ? tp->tool->name : std::string()) +
            "   Time: " + formatDuration(toolpathTime(app, *tp)),
        0, 0, TextTone::muted);
  if (const std::string range = zRangeText(app, tp); !range.empty()) label(ui, range, 0, 0, TextTone::muted);
  toolpathColourRow(app, *tp);
  for (const ToolpathNotice& n : toolpathNotices(app, *tp)) formNotice(app, n.text, n.icon);
  // tp is the caller's own shared pointer and no element of the document's list, so it stays valid
  // while deleteToolpath erases that element.
  if (tpTabCommandRows(app, tp)) deleteToolpath(app, tp);
}

// The out-of-date notice (or the running calculation's bar), then "Recalculate all" and the two
// view check boxes, on one row when they fit.
void tpTabRecalcArea(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const bool running = actionsOf(app).calculating;
  calcBarOrOutOfDate(app, "the vectors or model changed since they were calculated.", true);
  const double body = fontSize(ui);
  // The three widths use the same texts and paddings as recalcRowFitsOneLine. Change them
  // together, or the single row will be chosen at a width where its cells do not fit.
  const double buttonW = textWidth(ui, "Recalculate all", body, 0) + 12 * s;
  const double box2 = textWidth(ui, "Show in 2D", body, 0) + 24 * s;
  const double box3 = textWidth(ui, "Show in 3D", body, 0) + 24 * s;
  const auto recalcAll = [&] {
    if (button(ui, "Recalculate all", ButtonKind::normal, Icon::none, 0, running)) recalculateAll(app);
  };
  const auto boxes = [&] {
    checkbox(ui, "Show in 2D", app.settings.showToolpaths2D);
    checkbox(ui, "Show in 3D", app.settings.showToolpaths3D);
  };
  if (recalcRowFitsOneLine(app, layoutRemainingWidth(ui))) {
    // The check boxes get their measured widths and the button takes what remains; in the two-row
    // layout below the button has its own measured width instead.
    RowScope row(ui, rowHeight(ui), {-1, box2, box3});
    recalcAll();
    boxes();
    return;
  }
  {
    RowScope row(ui, rowHeight(ui), {buttonW});
    recalcAll();
  }
  RowScope row(ui, rowHeight(ui), {box2, box3});
  boxes();
}

}  // namespace

const std::vector<OperationTile>& operationTiles() {
  // The tiles appear in the order of this table. A label may hold a line break to fit its tile, so
  // the base name handed to the form is kept apart without one: "3D\nRough" goes with "3D Rough".
  // The table is built on the first call and lives on, so references to it stay valid.
  static const std::vector<OperationTile> tiles = {
      {"Profile", Icon::profile, "2D profile toolpath", FormKind::profile, "Profile"},
      {"Pocket", Icon::pocket, "2D pocket toolpath", FormKind::pocket, "Pocket"},
      {"Drill", Icon::drill, "Drilling toolpath", FormKind::drill, "Drill"},
      {"V-Carve", Icon::vCarve, "V-carve / engraving", FormKind::vCarve, "V-Carve"},
      {"Thread\nMill", Icon::threadMill, "Threads in holes and on studs with a thread mill", FormKind::threadMill, "Thread Mill"},
      {"Engrave", Icon::engrave, "Quick engrave on the line", FormKind::engrave, "Engrave"},
      {"Chamfer", Icon::chamfer, "Bevel the edges along vectors with a V-bit or any tool at an angle", FormKind::chamfer, "Chamfer"},
      {"3D\nRough", Icon::rough3D, "3D roughing", FormKind::rough3D, "3D Rough"},
      {"3D\nFinish", Icon::finish3D, "3D finishing", FormKind::finish3D, "3D Finish"},
      {"Moulding", Icon::moulding, "A profile swept along drive rails", FormKind::moulding, "Moulding"},
      {"Fluting", Icon::fluting, "Fluting with ramps", FormKind::fluting, "Fluting"},
      {"Prism", Icon::prism, "Prism carving", FormKind::prism, "Prism"},
      {"Inlay", Icon::inlay, "Inlay female / male", FormKind::inlay, "Inlay"},
      {"Texture", Icon::texture, "Random textured strokes", FormKind::texture, "Texture"},
      {"Photo\nV-Carve", Icon::photoVCarve, "Carve the selected image as V-bit grooves", FormKind::photoVCarve, "Photo V-Carve"},
      {"Laser\nCut", Icon::laser, "Cut along vectors with a laser", FormKind::laserCut, "Laser Cut"},
      {"Laser\nFill", Icon::laserFill, "Hatch the inside of closed vectors with a laser", FormKind::laserFill, "Laser Fill"},
      {"Laser\nPicture", Icon::laserPicture, "Engrave the selected image with a laser", FormKind::laserPicture, "Laser Picture"},
      {"Edge\nForm", Icon::edgeForm, "A form tool run along an edge: mouldings, slots, undercuts", FormKind::edgeForm, "Edge Form"},
  };
  return tiles;
}

void registerPreviewForm(AppContext& app) {
  // The Preview tile only sets formKind to preview; this registration ties that kind to the
  // function that draws its form.
  setFormDrawer(app, FormKind::preview, previewToolpathsForm);
}

void openOperationFromTab(AppContext& app, FormKind kind, const std::string& baseName) {
  // The form is prepared first and formKind assigned afterwards, so the kind asked for holds
  // whatever the call left there.
  openOperationForm(app, kind, baseName);
  app.formKind = kind;
  tpTabShowOwnTab(app);
}

Bounds3 cachedCutBounds(const Toolpath& toolpath) {
  TpTabBoundsCache& cache = tpTabBoundsCache();
  // A null toolpath gets default bounds and leaves the cached entry alone.
  if (!toolpath) return {};
  // The bounds are worked out again for another toolpath or a new movesRevision. Code that changes
  // the moves must therefore change the revision too, or the old bounds keep being returned.
  // Asking for two toolpaths by turns recalculates every time.
  if (cache.toolpath.lock() != toolpath || cache.id != toolpath->id || cache.revision != toolpath->movesRevision) {
    cache.toolpath = toolpath;
    cache.id = toolpath->id;
    cache.revision = toolpath->movesRevision;
    cache.bounds = cutBounds(*toolpath);
  }
  return cache.bounds;
}

std::string clearanceNoticeText(double safeZ, double homeZ) {
  // Zero already counts as too low, because the height must be above the material's top. Safe Z 5
  // with Home Z 0 gives "Home Z is not above the material."; both at 0 name both.
  const bool safeLow = safeZ <= 0, homeLow = homeZ <= 0;
  if (!safeLow && !homeLow) return {};
  const char* subject = safeLow && homeLow ? "Safe Z and Home Z are" : safeLow ? "Safe Z is" : "Home Z is";
  return std::string(subject) + " not above the material. Rapid moves would go through it.";
}

std::string missingToolsNoticeText(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  const std::string joined = joinText(names, ", ");
  // One name reads "a tool", while two read "2 tools" followed by both names joined with a comma.
  const std::string count = names.size() == 1 ? "a tool" : std::to_string(names.size()) + " tools";
  return "This project uses " + count + " your Tool Database does not have: " + joined +
         ". The toolpaths keep the project's copy; editing or recalculating one adds its tool to the database.";
}

std::string zRangeText(AppContext& app, const Toolpath& toolpath) {
  const Bounds3 b = cachedCutBounds(toolpath);
  // Bounds whose minimum lies above their maximum hold no cut, and the caller then leaves the line
  // out. Written as a negation, the test also catches NaN.
  if (!(b.min.x <= b.max.x)) return {};
  const std::string low = formatNumber(toUserUnits(app, b.min.z), app.settings.inches ? 4 : 2);
  return "Z range: " + low + " to " + formatUserLength(app, b.max.z, 2) + "  \xC2\xB7  " +
         std::to_string(toolpath->moves.size()) + " moves";
}

std::vector<ToolpathNotice> toolpathNotices(AppContext& app, const ToolpathData& tp) {
  std::vector<ToolpathNotice> out;
  // The plural text brings its own leading space: 1 gives "A tab ends", 3 gives "3 tabs end".
  const auto one = [](int32_t n, const std::string& single, const std::string& many) {
    return n == 1 ? single : std::to_string(n) + many;
  };
  // Each condition is tested on its own, so several notices can stand together, in this order; the
  // list row, by contrast, shows only the first short warning that holds.
  if (tp.shankCheck.hit > 0) out.push_back({Icon::warning, shankWarningDetails(app, tp)});
  if (int32_t n = tp.avoidBlocked; n > 0)
    out.push_back({Icon::warning, "The tool starts or ends inside an avoid area, so " + tpTabCounted(n, "move") +
                                  " can't go around it. Move the home position, or the area."});
  if (int32_t n = tp.tabOverruns; n > 0)
    out.push_back({Icon::warning, one(n, "A tab ends", " tabs end") +
                                  " inside the cut, so the part is not held there. Make the tabs longer, or take them "
                                  "out to the material's edge (Modeling > Tabs)."});
  if (int32_t n = tp.tabsDropped; n > 0)
    out.push_back({Icon::warning, one(n, "A vector is", " vectors are") +
                                  " too short for the tabs asked for (the tab length times the tabs per vector), so " +
                                  (n == 1 ? "it is" : "they are") +
                                  " cut without any and will come free. Use fewer or shorter tabs, or place them by "
                                  "hand."});
  if (int32_t n = tp.leadsDropped; n > 0)
    out.push_back({Icon::warning, one(n, "A vector has", " vectors have") +
                                  " no room for the lead in and out, even at a quarter of its length, so the tool "
                                  "plunges on the cut there. Use a shorter lead, or place the leads by hand where "
                                  "there is room."});
  if (int32_t n = tp.liftsInMaterial; n > 0)
    out.push_back({Icon::warning, "The cutter goes down and comes back up inside the stock " + tpTabCounted(n, "time") +
                                  ": a cutter wider below its neck tears the material there, and the preview does "
                                  "not show it. Start and end the vector outside the stock, make Lead in / out "
                                  "longer, or tick Plunge at the start to go down, along, back and up through the "
                                  "hole."});
  // This one has the info icon, in keeping with toolpathWarned, which does not count it among the
  // warnings.
  if (tp.restEmptied)
    out.push_back({Icon::info,
                   "Nothing left to cut: the toolpaths above it already cut away all its material (Rest machining), "
                   "so it is left out of the job and the G-code."});
  // avoidLeftOut is a length and not a count like the fields above, so it is formatted in the
  // user's units.
  if (tp.avoidLeftOut > 0)
    out.push_back({Icon::avoid, formatUserLength(app, tp.avoidLeftOut, 1) + " of cuts left out: they go into an avoid area."});
  return out;
}

bool recalcRowFitsOneLine(AppContext& app, double width) {
  UiContext& ui = *app.ui;
  const double s = ui.scale, body = fontSize(ui);
  // The two spacings are the gaps between three cells. At scale 1, with texts 100, 70 and 70 wide
  // and a spacing of 6, the need is 100 + 12 + 70 + 24 + 70 + 24 + 12 = 312: a width of 312 takes
  // one row, 311 takes two.
  const double need = textWidth(ui, "Recalculate all", body, 0) + 12 * s + textWidth(ui, "Show in 2D", body, 0) +
                      24 * s + textWidth(ui, "Show in 3D", body, 0) + 24 * s + 2 * spacing(ui);
  return width >= need;
}

void materialSetupSection(AppContext& app) {
  if (!sectionHeader(app, "Material Setup", "material", Icon::material, true)) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Job& job = app.document->job;
  modelFitWarning(app);
  label(ui, "Thickness " + formatJobLength(job, job.thickness, 2) + "   Z zero: " + zZeroText(job.zZero), 0, 0,
        TextTone::muted);
  lengthField(app, "Safe Z", app.safeZ, 0, 1000, 2, 90 * s, 0, 0);
  tpTabHomeRow(app);
  label(ui, "Safe Z and Home Z are above the material's top.", 0, 0, TextTone::muted);
  // Checked after both height rows have been drawn, so the notice already follows a value typed in
  // this frame.
  if (const std::string notice = clearanceNoticeText(app.safeZ, app.homeZ); !notice.empty())
    formNotice(app, notice, Icon::warning);
  if (button(ui, "Job Setup...", ButtonKind::normal, Icon::job)) panelHooks().loadJobSetup(app);
  smallSpace(ui);
}

// The two rows of tiles.
static void tpTabTiles(AppContext& app) {
  UiContext& ui = *app.ui;
  const double tileRow = 66 * ui.scale;
  {
    // Tiles flow onto further lines of their row when the panel is narrow.
    RowScope row(ui, tileRow, {});
    // The loop does not stop at a pressed tile; the remaining ones are still drawn, which keeps
    // the row whole in the frame a form opens.
    for (const OperationTile& t : operationTiles())
      if (toolTile(ui, t.icon, t.label, t.tooltip, false, 0)) openOperationFromTab(app, t.kind, t.baseName);
  }
  RowScope row(ui, tileRow, {});
  // Preview and Save Toolpaths switch formKind without openOperationForm, as they start no
  // operation. The last two tiles leave formKind alone and go through panelHooks.
  if (toolTile(ui, Icon::simulate, "Preview", "Simulate toolpaths", false, 0)) {
    app.formKind = FormKind::preview;
    tpTabShowOwnTab(app);
  }
  if (toolTile(ui, Icon::gcode, "Save\nToolpaths", "Write G-code", false, 0)) {
    app.formKind = FormKind::saveToolpaths;
    tpTabShowOwnTab(app);
  }
  if (toolTile(ui, Icon::print, "Setup\nSheets", "Setup and tool sheets (PDF)", false, 0)) panelHooks().rebuildSheets(app);
  if (toolTile(ui, Icon::tool, "Tool\nDatabase", "Edit tools", false, 0)) panelHooks().openToolDatabase(app, 0);
}

void toolpathOperationsSection(AppContext& app) {
  if (!sectionHeader(app, "Toolpath Operations", "tpops", Icon::profile, true)) return;
  tpTabTiles(app);
  smallSpace(*app.ui);
}

void toolpathListSection(AppContext& app) {
  DocumentData& doc = *app.document;
  std::string title = "Toolpath List";
  // The sheet is named only when there are at least two, and the side only in a double-sided job.
  // With a sheet called Panel B and its second side active the title reads "Toolpath List - Panel
  // B (bottom)".
  if (doc.sheets.size() >= 2) title += " - " + sheetName(doc, doc.activeSheet);
  if (doc.job.doubleSided) title += doc.activeSide == 0 ? " (top)" : " (bottom)";
  if (!sectionHeader(app, title, "tplist", Icon::layer, true)) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // A copy of the shared pointers, so the loops below stay valid when a button changes the
  // document's list. A toolpath deleted in this frame is still in the total until the next one.
  const std::vector<Toolpath> sheet = sheetOperations(app);
  if (sheet.empty()) label(ui, "No toolpaths yet. Select vectors and choose an operation.", 0, 0, TextTone::muted);
  std::vector<std::string> missing;
  for (const Tool& t : projectToolsMissing(app)) missing.push_back(t ? t->name : std::string());
  if (!missing.empty()) {
    formNotice(app, missingToolsNoticeText(missing), Icon::info);
    if (button(ui, "Add to Tool Database", ButtonKind::normal, Icon::tool)) {
      const int n = addProjectTools(app);
      setStatus(app, "Added " + std::to_string(n) + " tool(s) from the project to the Tool Database");
    }
  }
  // Drawn before the selection is looked up, so a click on a row shows that toolpath's block in
  // the same frame.
  toolpathList(app, true);
  addSpace(ui, 6 * s);
  if (const Toolpath selected = tpTabSelected(app, sheet)) tpTabSelectedBlock(app, selected);
  // With no toolpaths there is nothing to total or recalculate, so the section ends here.
  if (sheet.empty()) {
    smallSpace(ui);
    return;
  }
  double total = 0;
  // Toolpaths that are not enabled add nothing to the total, though they keep their rows in the
  // list.
  for (const Toolpath& tp : sheet)
    if (tp->enabled) total += toolpathTime(app, *tp);
  label(ui, "Total machining time: " + formatDuration(total), 0, 0, TextTone::muted);
  addSpace(ui, 4 * s);
  tpTabRecalcArea(app);
}

void drawToolpathsTab(AppContext& app) {
  // The sections below use the document and the UI without testing them, so this check guards all
  // three; anyone calling a section directly must make sure of both first.
  if (!app.ui || !app.document) return;
  // The scope lasts until the function returns, so the widgets of all three sections fall under
  // the "toolpaths" help.
  HelpSectionScope help(*app.ui, "toolpaths");
  // A form opened from this tab takes its place (the dock asks drawOpenForm first).
  materialSetupSection(app);
  toolpathOperationsSection(app);
  toolpathListSection(app);
}

}  // namespace mirsel
