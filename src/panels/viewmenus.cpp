/*
 * Draws the context menus of the 2D and 3D views, rebuilt from the current state in each frame a
 * menu is open. drawViewMenus tests the popups in turn and, for the two views, picks a body from
 * the edit mode, the selection and the active relief. The bodies here send their rows through
 * ViewMenuRows, which notes a row in the optional log and then draws it. A click is answered on
 * the spot, so a command can change the document while the rows below it are still to come.
 */
#include "panels/viewmenus.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/components.h"
#include "actions/duplicate.h"
#include "actions/imagetrace.h"
#include "actions/modelcommands.h"
#include "actions/nesting.h"
#include "actions/opforms.h"
#include "actions/sideswitch.h"
#include "actions/sourceids.h"
#include "actions/texttoolkeys.h"
#include "actions/tiltfade.h"
#include "actions/vectorcommands.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/types.h"
#include "panels/formframe.h"
#include "panels/formtooldesigner.h"
#include "panels/modelbuildforms.h"
#include "panels/openfiles.h"
#include "panels/panelhooks.h"
#include "panels/viewmenurows.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "ui/menubar.h"
#include "views/componentgroups.h"
#include "views/menuconditions.h"
#include "views/navigation3d.h"
#include "views/rulers2d.h"
#include "views/sheetcommands.h"
#include "views/vectorcut.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

std::string vmCount(int64_t n, const std::string& noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// A form of the side panel on the left (0, the drawing panel) or the right (1, the components).
void vmOpenForm(AppContext& app, FormKind kind, int32_t panel) {
  setFormKind(app, kind);
  showPanel(app, panel);
}

// The check mark is drawn from the flag before it flips, so the new state shows from the next
// frame on. The flag is the live setting itself; no later step applies it.
bool vmToggle(ViewMenuRows& rows, const std::string& text, const std::string& shortcut, Icon icon, bool& flag) {
  if (!rows.item(text, shortcut, true, flag, icon)) return false;
  flag = !flag;
  return true;
}

// The rows all three menus start with; deleteRow is the menu's own Delete.
void vmEditRows(AppContext& app, ViewMenuRows& rows, void (*deleteRow)(AppContext&)) {
  // Cut, Copy, Duplicate and Delete are enabled without a test, because drawViewMenus picks the
  // menus that call this only when something is selected.
  const ContextClick2D& cc = viewsOf(app).contextClick;
  if (rows.item("Cut", "Ctrl+X", true, false, Icon::cut)) cutSelection(app);
  if (rows.item("Copy", "Ctrl+C", true, false, Icon::copy)) copySelection(app);
  if (rows.item("Paste here", "Ctrl+V", canPaste(app) && cc.valid, false, Icon::paste)) pasteHereCommand(app, cc.world);
  if (rows.item("Duplicate", "Ctrl+D", true, false, Icon::none)) duplicateSelection(app, 5, -5);
  if (rows.item("Delete", "Del", true, false, Icon::deleteItem)) deleteRow(app);
}

}  // namespace

std::string selectionHeading(int64_t vectors, int64_t components) {
  // The vectors are named even at zero, the components only above it: (1, 0) gives "1 vector
  // selected", (0, 2) gives "0 vectors and 2 components selected".
  std::string text = vmCount(vectors, "vector");
  if (components > 0) text += " and " + vmCount(components, "component");
  return text + " selected";
}

void startOperationFromMenu(AppContext& app, FormKind kind, const std::string& name) {
  openOperationForm(app, kind, name);
  setActiveSide(app, 1);
}

void viewMenu(AppContext& app, bool view3D, MenuRowLog* log) {
  if (!app.ui || !app.document) return;
  ViewMenuRows rows{*app.ui, log};
  DocumentData& doc = *app.document;
  ViewsState& v = viewsOf(app);
  Settings& st = app.settings;
  // A copy, so that the rows below keep one click point even if a command run on the way down
  // replaces the record.
  const ContextClick2D cc = v.contextClick;
  const bool paste = canPaste(app);
  if (rows.item("Paste here", "Ctrl+V", paste && cc.valid, false, Icon::paste)) pasteHereCommand(app, cc.world);
  if (rows.item("Paste", "", paste, false, Icon::none)) pasteCommand(app);
  if (rows.item("Select All", "Ctrl+A", true, false, Icon::none)) selectAll(app);
  rows.separator();
  if (rows.item("Zoom Extents", "F", true, false, Icon::zoomFit)) {
    if (view3D) zoomToFit3D(app);
    else zoomToFit2D(app);
  }
  if (view3D) {
    // The label is what the user reads and the name is the key setView3D takes; they are not
    // interchangeable, as "Side" goes with "right" and "Isometric" with "iso".
    static const struct {
      const char* label;
      Icon icon;
      const char* name;
    } named[] = {{"Top", Icon::viewTop, "top"}, {"Isometric", Icon::viewIso, "iso"}, {"Front", Icon::viewFront, "front"},
                 {"Side", Icon::viewSide, "right"}};
    for (const auto& n : named)
      if (rows.item(n.label, n.icon)) setView3D(app, n.name);
    if (rows.item("Orthographic", "", true, panelHooks().orthographic3D(app), Icon::none))
      panelHooks().toggleOrthographic3D(app);
    rows.separator();
    vmToggle(rows, "Vectors in 3D view", "", Icon::none, st.showVectors3D);
    vmToggle(rows, "Images in 3D view", "", Icon::none, st.showImages3D);
    vmToggle(rows, "Toolpaths in 3D view", "Ctrl+T", Icon::none, st.showToolpaths3D);
    vmToggle(rows, "Material block", "", Icon::none, v.showMaterialBlock3D);
  } else {
    if (rows.item("Zoom to Material", Icon::material)) zoomToStock2D(app);
    rows.separator();
    vmToggle(rows, "Show Grid", "", Icon::grid, st.showGrid);
    vmToggle(rows, "Snap to Grid", "", Icon::snap, st.snapGrid);
    vmToggle(rows, "Snap to Objects", "", Icon::none, st.snapObjects);
    vmToggle(rows, "Rulers", "", Icon::ruler, st.showRulers);
    // Read after the row: a click that just showed the rulers shows their rows in the same frame.
    if (st.showRulers) {
      // Index -1 stands for a line that does not exist yet; the edit row in drawViewMenus passes a
      // real index. A vertical line takes its position from the click's x, a horizontal one from
      // its y.
      if (rows.item("Create vertical line...", "", cc.valid, false, Icon::none))
        openGuideDialog(app, -1, true, snapToRulerTicks(app, cc.world.x));
      if (rows.item("Create horizontal line...", "", cc.valid, false, Icon::none))
        openGuideDialog(app, -1, false, snapToRulerTicks(app, cc.world.y));
      // With the test in front of the row, the row is neither drawn nor logged when there are no
      // guides; the enabled argument would leave it visible but disabled. The rows for sides and
      // sheets follow the same pattern.
      if (!doc.guides.empty() && rows.item("Delete all guide lines")) deleteAllGuides(app);
    }
    vmToggle(rows, "Toolpaths in 2D view", "Ctrl+T", Icon::none, st.showToolpaths2D);
    vmToggle(rows, "Components in 2D view", "", Icon::none, st.showComponents2D);
  }
  rows.separator();
  if (doc.job.doubleSided && rows.item("Switch Side", "F6", true, false, Icon::mirrorV))
    switchSide(app, 1 - doc.activeSide);
  const int32_t sheets = int32_t(doc.sheets.size());
  // Wraps round to the first sheet: with 3 sheets and sheet 2 active, (2 + 1) % 3 is 0. The count
  // test comes first, so the remainder is never taken by zero.
  if (sheets >= 2 && rows.item("Next Sheet", Icon::sheet)) switchSheet(app, (doc.activeSheet + 1) % sheets);
  if (rows.item("Job Setup...", "F4", true, false, Icon::job)) panelHooks().loadJobSetup(app);
}

void vectorsMenu(AppContext& app, bool view3D, MenuRowLog* log) {
  if (!app.ui || !app.document) return;
  ViewMenuRows rows{*app.ui, log};
  DocumentData& doc = *app.document;
  ViewsState& v = viewsOf(app);
  const ContextClick2D cc = v.contextClick;
  // Taken once, so n and sel keep agreeing for the rest of the frame even when Cut or Delete has
  // just changed the selection; the next frame reads the new state.
  const std::vector<DocObject> sel = selectedObjects(doc);
  const size_t n = sel.size();
  rows.heading(selectionHeading(int64_t(n), int64_t(selectedComponents(app).size())));
  vmEditRows(app, rows, [](AppContext& a) { deleteSelection(a); });
  rows.separator();
  if (n == 1 && sel[0]->kind == ObjKind::text && rows.item("Edit Text...", Icon::text)) {
    editTextObject(app, sel[0]);
    showPanel(app, 0);
  }
  if (rows.item("Node Edit", "N", true, false, Icon::nodeEdit)) app.edit.toolMode = ToolMode::nodeEdit;
  // Id 0 means the click record holds no path. The record has only the id, so the object is looked
  // up again and the result tested for null before use.
  const DocObject under = cc.pathObject ? findObject(doc, cc.pathObject) : nullptr;
  if (under && under->kind == ObjKind::path && under->path.closed) {
    const bool can = cc.valid && canSetStartAt(app, cc.world.x, cc.world.y, cc.tolerance, under);
    if (rows.item("Set Start Point Here", "", can, false, Icon::nodeEdit)) {
      app.edit.toolMode = ToolMode::nodeEdit;
      setStartPointAt(app, cc.world.x, cc.world.y, cc.tolerance, under);
    }
  }
  // Group needs at least two objects and Ungroup at least one group among them, so two objects of
  // which one is a group enable both rows.
  const bool anyGroup = std::any_of(sel.begin(), sel.end(), [](const DocObject& o) { return o->kind == ObjKind::group; });
  if (rows.item("Group", "Ctrl+G", n > 1, false, Icon::group)) groupSelection(app);
  if (rows.item("Ungroup", "Ctrl+U", anyGroup, false, Icon::ungroup)) ungroupSelection(app);
  rows.separator();
  if (rows.item("Move...", Icon::move)) vmOpenForm(app, FormKind::move, 0);
  if (rows.item("Scale...", Icon::scale)) vmOpenForm(app, FormKind::scale, 0);
  if (rows.item("Rotate...", Icon::rotate)) vmOpenForm(app, FormKind::rotate, 0);
  if (rows.item("Mirror...", Icon::mirrorH)) vmOpenForm(app, FormKind::mirror, 0);
  if (rows.item("Align...", Icon::align)) vmOpenForm(app, FormKind::align, 0);
  if (rows.item("Offset...", Icon::offset)) vmOpenForm(app, FormKind::offset, 0);
  if (n >= 2) {
    if (rows.item("Weld", Icon::weld)) combineSelection(app, BoolOp::unite);
    if (rows.item("Subtract", Icon::subtract)) combineSelection(app, BoolOp::difference);
  }
  rows.separator();
  if (selectedImage(app) && rows.item("Trace Image...", Icon::clipart)) openTraceImageForm(app);
  // Both tests are needed for mixed selections: with one avoid area and one plain vector, the
  // avoid rows appear and the toolpath rows stay. The toolpath rows go only when all objects are
  // avoid areas.
  const bool anyAvoid = std::any_of(sel.begin(), sel.end(), [](const DocObject& o) { return o->avoid; });
  const bool allAvoid = std::all_of(sel.begin(), sel.end(), [](const DocObject& o) { return o->avoid; });
  if (anyAvoid) {
    if (rows.item("Avoid Area...", Icon::avoid)) openAvoidAreaForm(app);
    if (rows.item("Turn Back into Vectors")) avoidAreasToVectors(app);
  } else if (rows.item("Make Avoid Area...", Icon::avoid)) {
    openAvoidAreaForm(app);
  }
  if (!allAvoid) {
    if (rows.item("Profile Toolpath...", Icon::profile)) startOperationFromMenu(app, FormKind::profile, "Profile");
    if (rows.item("Pocket Toolpath...", Icon::pocket)) startOperationFromMenu(app, FormKind::pocket, "Pocket");
    if (rows.item("V-Carve Toolpath...", Icon::vCarve)) startOperationFromMenu(app, FormKind::vCarve, "V-Carve");
    if (rows.item("Laser Cut Toolpath...", Icon::laser)) startOperationFromMenu(app, FormKind::laserCut, "Laser Cut");
    if (rows.item("Create Shape from Vectors...", Icon::shape)) vmOpenForm(app, FormKind::createShape, 1);
  }
  rows.separator();
  if (doc.job.doubleSided && rows.item("Copy to Other Side", Icon::mirrorV)) copySelectionToOtherSide(app);
  const int32_t sheets = int32_t(doc.sheets.size());
  if (sheets >= 2) {
    // Read before the loop, so a move that changes the active sheet does not change which sheet is
    // skipped halfway through. With 3 sheets and sheet 1 active, the rows are for sheets 0 and 2.
    const int32_t active = doc.activeSheet;
    for (int32_t i = 0; i < sheets; ++i)
      if (i != active && rows.item("Move to " + sheetName(doc, i), Icon::sheet)) selectionToSheet(app, i, false);
  }
  if (rows.item("Export as Clipart...", Icon::clipart)) panelHooks().startClipExport(app, true);
  if (rows.item("Form Tool from Vector...", Icon::tool)) startFormToolDesigner(app);
  // The selection sets the zoom only in 2D; from the 3D view this row does the same as Zoom
  // Extents.
  if (rows.item("Zoom to Selection", Icon::zoomIn)) {
    if (view3D) zoomToFit3D(app);
    else zoomToSelection2D(app);
  }
}

void componentsMenu(AppContext& app, MenuRowLog* log) {
  if (!app.ui || !app.document) return;
  ViewMenuRows rows{*app.ui, log};
  const std::vector<int32_t> comps = selectedComponents(app);
  const ReliefPtr relief = actionsOf(app).activeRelief;
  const size_t n = comps.size();
  // Set only for a single selection that is found in the active relief, and null otherwise, so the
  // uses below test it first.
  const ComponentPtr one = n == 1 && relief ? findComponent(*relief, comps[0]) : nullptr;
  rows.heading(one ? one->name : std::to_string(n) + " components selected");
  vmEditRows(app, rows, [](AppContext& a) { deleteComponents(a, false); });
  rows.separator();
  if (rows.item("Size...", Icon::scale)) vmOpenForm(app, FormKind::compSize, 1);
  if (rows.item("Move...", Icon::move)) vmOpenForm(app, FormKind::compMove, 1);
  if (rows.item("Align...", Icon::align)) vmOpenForm(app, FormKind::compAlign, 1);
  if (rows.item("Rotate...", Icon::rotate)) vmOpenForm(app, FormKind::compRotate, 1);
  if (rows.item("Mirror...", Icon::mirrorH)) vmOpenForm(app, FormKind::compMirror, 1);
  rows.separator();
  // Only a single selected component can be a parent here. One without children leaves Group,
  // Ungroup and Bake disabled, one with children enables Ungroup and Bake, and two components
  // enable Group and Bake.
  const bool parent = one && hasChildren(*one);
  if (rows.item("Group", "", n >= 2, false, Icon::group)) groupSelectedComponents(app);
  if (rows.item("Ungroup", "", parent, false, Icon::ungroup)) ungroupSelectedComponents(app);
  if (rows.item("Bake", "", n >= 2 || parent, false, Icon::component)) bakeComponents(app);
  if (rows.item("Smooth...", "", n >= 1, false, Icon::smooth)) {
    showPanel(app, 1);
    openSmoothForm(app);
  }
  if (rows.item("Reduce Height...", "", n >= 1, false, Icon::reduceHeight)) openReduceHeightForm(app);
  if (rows.item("Tilt...", "", n >= 1, false, Icon::tilt)) openTiltFadeForm(app, TiltFadeMode::tilt);
  if (rows.item("Fade...", "", n >= 1, false, Icon::fade)) openTiltFadeForm(app, TiltFadeMode::fade);
  // Besides opening the form, this switches the main view to the 3D model, also when the menu was
  // opened in the 2D view.
  if (rows.item("Sculpt...", Icon::sculpt)) {
    sculptDefaults(app);
    vmOpenForm(app, FormKind::sculpt, 1);
    app.edit.mainView = MainView::model3D;
  }
  if (rows.item("Boundary Vectors", Icon::offset)) componentBoundaryVectors(app);
  if (rows.item("Cut by Vectors...", Icon::cut)) vmOpenForm(app, FormKind::compCut, 1);
  rows.separator();
  if (rows.item("Export Component...", Icon::exportFile)) panelHooks().exportComponent(app);
  if (rows.item("Export as Clipart...", Icon::clipart)) panelHooks().startClipExport(app, false);
}

void drawViewMenus(AppContext& app, MenuRowLog* log) {
  if (!app.ui || !app.document) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // endContextMenu is called only after a contextMenu that returned true, so nothing between the
  // two may return early, and a closed popup skips both.
  if (contextMenu(ui, "lead2d", 220 * s, false)) {
    leadMenu(app, log);
    endContextMenu(ui);
  }
  if (contextMenu(ui, "ruler2d", 240 * s, false)) {
    rulerMenu(app, log);
    endContextMenu(ui);
  }
  for (const bool view3D : {false, true}) {
    if (!contextMenu(ui, view3D ? "view3d" : "view2d", 240 * s, false)) continue;
    ViewsState& v = viewsOf(app);
    ViewMenuRows rows{ui, log};
    if (!view3D && !v.contextGuides.empty()) {
      if (v.contextGuide >= 0 && rows.item("Edit line...")) openGuideDialog(app, v.contextGuide, false, 0);
      // A copy, so that the label and the deletion work from the same list and deleteGuides is not
      // handed the very record it may be changing.
      const std::vector<Guide> under = v.contextGuides;
      if (rows.item(deleteLinesLabel(int64_t(under.size())), Icon::deleteItem)) deleteGuides(app, under);
      rows.separator();
    }
    // The order of these tests is the priority: node editing comes before any selection, vectors
    // before components, and components count only with an active relief. With no object selected,
    // node editing also gets the view's own rows.
    if (app.edit.toolMode == ToolMode::nodeEdit) {
      nodeEditMenu(app, log);
      if (!anySelected(*app.document)) {
        rows.separator();
        viewMenu(app, view3D, log);
      }
    } else if (anySelected(*app.document)) {
      vectorsMenu(app, view3D, log);
    } else if (!selectedComponents(app).empty() && actionsOf(app).activeRelief) {
      componentsMenu(app, log);
    } else {
      viewMenu(app, view3D, log);
    }
    endContextMenu(ui);
  }
}

}  // namespace mirsel
