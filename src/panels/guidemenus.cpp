// The guide-line dialog, the popups of the rulers and of the Profile form's lead handles, and the
// node-editing menu.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "panels/panelsstate.h"
#include "panels/viewmenurows.h"
#include "panels/viewmenus.h"
#include "state/appcontext.h"
#include "toolpaths/opparams.h"
#include "ui/dialogs.h"
#include "views/leadedit.h"
#include "views/menuconditions.h"
#include "views/nodeedit.h"
#include "views/rulers2d.h"
#include "views/vectorcut.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

// The radio and number rows write into ViewsState as soon as they change, while the document stays
// untouched until Delete, Create or OK has been pressed and the dialog has been ended. The result
// is true for a frame that drew, including the one that closes the dialog.
bool guideLineDialog(AppContext& app) {
  if (!app.ui || !app.document) return false;
  ViewsState& v = viewsOf(app);
  if (!v.guideDialog.open) return false;
  DocumentData& doc = *app.document;
  // The guide went away (deleted or undone elsewhere): the dialog goes with it, changing nothing.
  if (v.guideDialogIndex >= 0 && size_t(v.guideDialogIndex) >= doc.guides.size()) {
    v.guideDialog.open = false;
    return false;
  }
  std::shared_ptr<DialogState>& window = panelsOf(app).guideLineWindow;
  if (!window) window = std::make_shared<DialogState>();
  // The window state outlives a closing, so with setUp still false it is opened again and marked
  // unplaced. Doing this once per opening leaves `placed` alone in later frames.
  if (!v.guideDialog.setUp) {
    window->open = true;
    window->placed = false;
    v.guideDialog.setUp = true;
  }
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const bool isNew = v.guideDialogIndex < 0;
  if (!beginDialog(ui, "guideline", isNew ? "New Guide Line" : "Edit Guide Line", window, 340 * s, 150 * s,
                   kStandardDialog)) {
    // beginDialog can return false while the window is still open; just a closed window ends the
    // guide dialog.
    if (!window->open) v.guideDialog.open = false;
    return false;
  }
  int32_t choice = v.guideDialogVertical ? 0 : 1;
  beginRow(ui, rowHeight(ui), {-1, -1});
  radioButton(ui, "Vertical", choice, 0);
  radioButton(ui, "Horizontal", choice, 1);
  endRow(ui);
  v.guideDialogVertical = choice == 0;
  const Job& job = doc.job;
  const bool inches = job.units != Units::mm;
  // The field and its limits work in the job's unit. The position is converted back only when the
  // row reports a change, so drawing alone adds no rounding.
  double shown = toJobUnits(job, v.guideDialogPos);
  if (numberRow(ui, v.guideDialogVertical ? "X position" : "Y position", shown, -100000, 100000, inches ? 0.125 : 1,
                inches ? 4 : 3, unitName(job), 100 * s, inches))
    v.guideDialogPos = fromJobUnits(job, shown);
  dialogFooter(ui, 0);
  // The buttons merely set flags; the guides change after endDialog, when drawing no longer
  // depends on them.
  bool close = false, commit = false, remove = false;
  if (isNew) {
    beginRow(ui, rowHeight(ui), {-1, 80 * s, 80 * s});
  } else {
    beginRow(ui, rowHeight(ui), {80 * s, -1, 80 * s, 80 * s});
    remove = button(ui, "Delete", ButtonKind::danger);
  }
  label(ui, "");
  close = button(ui, "Cancel");
  commit = button(ui, isNew ? "Create" : "OK", ButtonKind::primary);
  endRow(ui);
  endDialog(ui);
  if (remove) {
    // The index is in range: Delete is offered only for an existing guide, and the check at the
    // top has bounded it.
    deleteGuides(app, {doc.guides[size_t(v.guideDialogIndex)]});
    close = true;
  }
  if (commit) {
    close = true;
    const Guide edited = newGuide(v.guideDialogVertical, v.guideDialogPos);
    if (isNew) {
      addGuide(app, edited.vertical, edited.pos);
    } else {
      Guide& stored = doc.guides[size_t(v.guideDialogIndex)];
      // OK without a change makes no undo step and does not mark the document modified.
      if (stored.vertical != edited.vertical || stored.pos != edited.pos) {
        // Must come before the write, so that the step records the old line. The guide is then
        // looked up by index again instead of being written through `stored`.
        pushDocUndo(doc, "Edit guide line");
        doc.guides[size_t(v.guideDialogIndex)] = edited;
        doc.modified = true;
      }
    }
  }
  if (close) window->open = false;
  if (!window->open) v.guideDialog.open = false;
  return true;
}

void rulerMenu(AppContext& app, MenuRowLog* log) {
  if (!app.ui || !app.document) return;
  ViewMenuRows rows{*app.ui, log};
  DocumentData& doc = *app.document;
  ViewsState& v = viewsOf(app);
  // A copy, so an action taken by one row cannot change the position or guide list that the later
  // rows use.
  const RulerClick click = v.rulerClick;
  // The top ruler measures X, so the line it adds runs vertically.
  const bool vertical = click.onTopRuler;
  const std::string at = std::string(vertical ? "vertical line at X " : "horizontal line at Y ") +
                         formatJobLength(doc.job, click.pos, 3);
  if (rows.item("Add " + at, Icon::ruler)) addGuide(app, vertical, click.pos);
  if (rows.item(vertical ? "Create vertical line..." : "Create horizontal line..."))
    openGuideDialog(app, -1, vertical, click.pos);
  // Without a guide under the click the row is not drawn at all, whereas "Delete all lines" stays
  // in the menu, disabled, when there are no guides.
  if (v.contextGuide >= 0 && rows.item("Edit line...")) openGuideDialog(app, v.contextGuide, vertical, click.pos);
  if (!click.guides.empty() && rows.item(deleteLinesLabel(int64_t(click.guides.size())), Icon::deleteItem))
    deleteGuides(app, click.guides);
  if (rows.item("Delete all lines", "", !doc.guides.empty(), false, Icon::none)) deleteAllGuides(app);
  rows.separator();
  if (rows.item("Rulers", "", true, app.settings.showRulers, Icon::ruler))
    app.settings.showRulers = !app.settings.showRulers;
}

void leadMenu(AppContext& app, MenuRowLog* log) {
  if (!app.ui) return;
  const int32_t i = viewsOf(app).leadMenuIndex;
  const ProfileParams* form = &actionsOf(app).operation.profile;
  // The index was stored when the menu opened; if the lead list has become shorter since, nothing
  // is drawn.
  if (!form || i < 0 || size_t(i) >= form->lead.positions.size()) return;
  UiContext& ui = *app.ui;
  // The context is borrowed for these rows and put back at the end; an early return added in
  // between would leave "lead" set for other menus.
  const std::string saved = ui.menuContext;
  ui.menuContext = "lead";
  ViewMenuRows rows{ui, log};
  rows.heading("Lead " + std::to_string(i + 1));
  // Overlaps up to 1e-6 count as zero, so rounding remnants do not enable the row.
  if (rows.item("Zero overlap", "", leadOverlap(app, i) > 1e-6, false, Icon::none)) zeroLeadOverlap(app, i);
  if (rows.item("Move to start point", "", !leadAtStart(app, i), false, Icon::nodeEdit)) moveLeadToStart(app, i);
  ui.menuContext = saved;
}

// Two independent targets decide the rows: the picked node (nodeMode) and the object under the
// click (segment). Both can be present; the heading then names the node, yet "Insert Node Here"
// still acts on the clicked point.
void nodeEditMenu(AppContext& app, MenuRowLog* log) {
  if (!app.ui || !app.document) return;
  ViewMenuRows rows{*app.ui, log};
  DocumentData& doc = *app.document;
  ViewsState& v = viewsOf(app);
  const ContextClick2D cc = v.contextClick;
  // A floor of 0.001 keeps the cut, delete and start-point searches from running with a zero
  // tolerance.
  const double t = std::max(cc.tolerance, 0.001);
  const Vec2 p = cc.world;
  const DocObject picked = v.nodeIndex >= 0 && v.nodeEditObjectId ? findObject(doc, v.nodeEditObjectId) : nullptr;
  // A stored node index may have outlived its node, so it counts only for a path that still has
  // that vertex.
  const bool nodeMode = picked && picked->kind == ObjKind::path && size_t(v.nodeIndex) < picked->path.verts.size();
  const DocObject segment = cc.nodeObject ? findObject(doc, cc.nodeObject) : nullptr;
  if (nodeMode)
    rows.heading("Node " + std::to_string(v.nodeIndex + 1) + " of " + std::to_string(picked->path.verts.size()));
  else if (segment)
    rows.heading("Segment");
  else
    rows.heading(anySelected(doc) ? "Node editing: no node picked" : "Node editing: click a vector");
  if (segment && rows.item("Insert Node Here", "Double-click", cc.valid, false, Icon::nodeEdit))
    insertNodeAt(app, segment, p.x, p.y);
  if (rows.item("Delete Node", "Del", canDeleteNode(app), false, Icon::deleteItem)) deleteNode(app);
  // Cutting is offered once at most: at the clicked point here, or at the picked node below, since
  // the two conditions exclude each other.
  if (!nodeMode && segment) {
    if (rows.item("Cut Vector Here", "C", cc.valid, false, Icon::smartCut)) cutVectorAt(app, p.x, p.y, t);
    if (rows.item("Delete Segment", "D", cc.valid, false, Icon::deleteItem)) deleteSegmentAt(app, p.x, p.y, t);
  }
  if (nodeMode && rows.item("Cut Vector Here", "C", canCutAtNode(app), false, Icon::smartCut)) cutAtNode(app);
  rows.separator();
  // Read after the rows above, whose actions may have changed the node; the four conversion rows
  // share this one answer.
  const bool change = nodeStartsSegment(app);
  if (rows.item("Make Line", "L", change, false, Icon::polyline)) convertToLine(app);
  if (rows.item("Make Curve", "B", change, false, Icon::bezier)) convertToBezier(app);
  // Just the label differs; both wordings call convertToArc.
  if (rows.item(nodeSegmentIsArc(app) ? "Flip Arc" : "Make Arc", "A", change, false, Icon::arc))
    convertToArc(app);
  if (rows.item("Smooth Node", "S", change, false, Icon::smooth)) smoothNode(app);
  rows.separator();
  if (rows.item("Reverse Direction", "R", canReverse(app), false, Icon::redo)) reverseDirection(app);
  if (nodeMode) {
    if (rows.item("Set Start Point Here", "P", canSetStartAtNode(app), false, Icon::nodeEdit)) setStartAtNode(app);
  } else {
    // The order matters: canSetStartAt is asked only once there is an object and a valid click.
    // Otherwise the row is shown disabled.
    const bool can = segment && cc.valid && canSetStartAt(app, p.x, p.y, t, segment);
    if (rows.item("Set Start Point Here", "P", can, false, Icon::nodeEdit)) setStartPointAt(app, p.x, p.y, t, segment);
  }
  rows.separator();
  if (rows.item("Show Node Editing Hints", "", true, app.settings.nodeHints, Icon::none))
    app.settings.nodeHints = !app.settings.nodeHints;
  if (rows.item("Done Editing Nodes", "N", true, false, Icon::none)) app.edit.toolMode = ToolMode::select;
}

}  // namespace mirsel
