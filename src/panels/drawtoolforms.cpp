/*
 * Holds the option forms of the drawing tools and what starting and ending those tools requires.
 * Opening Smart Cut or Fillet loads first-use settings into the views state, resets the session's
 * counters and selects the tool; the form then edits that views state in place every frame, where
 * the tool reads it. The Smart Cut and Fillet forms close themselves once another tool than their
 * own or Pan is active. Ending Smart Cut can join the pieces recorded during the session. The
 * register and install functions connect all this to the form frame and the action hooks.
 */
#include "panels/drawtoolforms.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/imagetrace.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "actions/vectorcommands.h"
#include "base/text.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/types.h"
#include "panels/formframe.h"
#include "panels/previewforms.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "vectors/freehand.h"
#include "vectors/pathedit.h"
#include "views/drawtools.h"
#include "views/fillets.h"
#include "views/interaction2d.h"
#include "views/smartcut.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// Pieces closer than this at their ends were one vector before the cut.
constexpr double kCutJoinTolerance = 0.001;

// "N thing" or "N things": the singular for exactly one.
std::string countedPhrase(int32_t n, const char* singular, const char* plural) {
  // The words carry their own leading space: 1 with " arc" gives "1 arc", and 3 with " arcs" gives
  // "3 arcs".
  return std::to_string(n) + (n == 1 ? singular : plural);
}

// The non-zero parts joined by ", ".
std::string freehandLastLineText(const StrokeCounts& c) {
  // Two curves, no arcs and one line give "Last line: 2 curves, 1 line".
  std::vector<std::string> parts;
  if (c.curves > 0) parts.push_back(countedPhrase(c.curves, " curve", " curves"));
  if (c.arcs > 0) parts.push_back(countedPhrase(c.arcs, " arc", " arcs"));
  if (c.lines > 0) parts.push_back(countedPhrase(c.lines, " line", " lines"));
  return "Last line: " + joinText(parts, ", ");
}

// The caller shows this when the counts add up to more than zero, so the list after the colon has
// at least one entry.
std::string smartCutSoFarText(const SmartCutState& sc) {
  std::vector<std::string> parts;
  if (sc.sectionsTakenOut > 0)
    parts.push_back(countedPhrase(sc.sectionsTakenOut, " section taken out", " sections taken out"));
  if (sc.vectorsCutIntoPieces > 0)
    parts.push_back(countedPhrase(sc.vectorsCutIntoPieces, " vector cut into pieces", " vectors cut into pieces"));
  return "So far: " + joinText(parts, ", ");
}

// The footer with only "Close".
void closeOnlyFooter(AppContext& app) {
  if (formCloseButton(app, "", false, false).closeClicked) closeForm(app);
}

// A tool's form stays while its tool or Pan is active; otherwise it closes and draws nothing.
bool toolFormClosed(AppContext& app, ToolMode tool) {
  // Pan is let through so that moving the view in the middle of a job does not lose the form.
  const ToolMode mode = app.edit.toolMode;
  if (mode == tool || mode == ToolMode::pan) return false;
  closeForm(app);
  return true;
}

// The recorded pieces that can still be joined, grouped by layer in the order they were recorded.
std::map<int32_t, std::vector<DocObject>> joinablePiecesByLayer(const DocumentData& doc,
                                                                const std::vector<int32_t>& ids) {
  // Ids are looked up again because recorded pieces may have been deleted or changed since the
  // cut. Closed paths and paths with fewer than 2 points have no ends to join. The same object
  // recorded twice is taken once, as a duplicate would be joined to itself.
  std::map<int32_t, std::vector<DocObject>> groups;
  for (int32_t id : ids) {
    const DocObject o = findObject(doc, id);
    if (!o || o->kind != ObjKind::path || o->path.closed || o->path.verts.size() < 2) continue;
    std::vector<DocObject>& group = groups[o->layer];
    if (std::find(group.begin(), group.end(), o) == group.end()) group.push_back(o);
  }
  return groups;
}

// Joins the pieces of each layer whose ends meet: true when anything changed.
bool joinCutPieces(AppContext& app, const std::vector<int32_t>& ids) {
  DocumentData& doc = *app.document;
  bool changed = false;
  for (const auto& [layer, group] : joinablePiecesByLayer(doc, ids)) {
    std::vector<Path> paths;
    for (const DocObject& o : group) paths.push_back(o->path);
    const std::vector<Path> joined = joinPaths(paths, kCutJoinTolerance);
    const bool closedRing = std::any_of(joined.begin(), joined.end(), [](const Path& p) { return p.closed; });
    // A group is left alone when joining gained nothing. The count alone cannot tell: one piece
    // whose ends meet goes in as 1 path and comes out as 1, but closed, and that is a change worth
    // keeping.
    if (joined.size() >= group.size() && !closedRing) continue;
    // The undo step is taken once, before the first object is altered, so one undo brings back the
    // pieces on all layers.
    if (!changed) pushDocUndo(doc, "Join cut vectors");
    changed = true;
    // The first objects of the group take over the joined paths and keep their identity, and the
    // surplus is deleted. With 5 pieces joined into 2 paths, objects 0 and 1 get the paths and
    // objects 2 to 4 go.
    for (size_t k = 0; k < group.size(); ++k) {
      if (k < joined.size()) group[k]->path = joined[k];
      else deleteObject(doc, group[k]->id);
    }
  }
  if (changed) {
    doc.modified = true;
    markVectorsChanged(app);
    setStatus(app, "Joined the cut vectors that meet");
  }
  return changed;
}

}  // namespace

// Points placed with the previous tool are dropped, so that they do not become the start of the
// new tool's shape.
void selectDrawingTool(AppContext& app, ToolMode tool, FormKind formKind) {
  ViewsState& v = viewsOf(app);
  app.edit.toolMode = tool;
  app.formKind = formKind;
  v.drawPoints.clear();
  showPanel(app, 0);
}

void fitKindRows(UiContext& ui, FitKind& fit) {
  label(ui, "Fit with");
  RowScope row(ui, rowHeight(ui), {-1, -1, -1});
  // The options are numbered in the order shown, which keeps each button's identity.
  const FitKind kinds[3] = {FitKind::curves, FitKind::arcs, FitKind::lines};
  // The choice stays -1, with no button marked, if fit is none of the three. A click writes the
  // new kind straight to the caller's value.
  int32_t choice = -1;
  for (int32_t i = 0; i < 3; ++i)
    if (fit == kinds[i]) choice = i;
  for (int32_t i = 0; i < 3; ++i)
    if (radioButton(ui, fitKindText(kinds[i]), choice, i)) fit = kinds[i];
}

// The angle row is hidden while the box is off, but the angle keeps its value for the next time.
void sharpCornerRows(UiContext& ui, bool& keepCorners, double& cornerAngle) {
  checkbox(ui, "Keep sharp corners", keepCorners);
  if (keepCorners) numberRow(ui, "Corner angle", cornerAngle, 1, 179, 5, 0, "deg", 110 * ui.scale);
}

bool freehandForm(AppContext& app) {
  if (!app.ui || !app.document) return false;
  UiContext& ui = *app.ui;
  // Settings are initialised before the rows below read them, as the form may be what uses them
  // first.
  initFreehandSettings(app);
  ViewsState& v = viewsOf(app);
  FreehandSettings& fs = v.strokeSettings;
  HelpSectionScope help(ui, "freehand");
  formHelpButton(app, "Draw Freehand",
                 "Hold the left mouse button and draw: the line follows the pointer and becomes smooth curves, arcs "
                 "or lines as you go. The start and end snap. End near the start to close the shape. Esc while "
                 "drawing drops the line.");
  fitKindRows(ui, fs.fit);
  numberRow(ui, "Smoothness", fs.smoothness, 0, 100, 5, 0, "%", 110 * ui.scale);
  // The tolerance is a number of screen pixels, so its length follows the zoom.
  const double tolerance = strokeToleranceFactor(fs) / std::max(v.viewZoom, 1e-9);
  // Dividing screen pixels by the zoom gives millimetres: a factor of 3 at zoom 2 reads 1.5 mm,
  // and zooming in makes it smaller. The floor of 1e-9 prevents a division by zero.
  label(ui, "  Follows the line within " + formatJobLength(app.document->job, tolerance, 2) + " at this zoom", 0, 0,
        TextTone::muted);
  sharpCornerRows(ui, fs.keepCorners, fs.cornerAngle);
  checkbox(ui, "Close the shape when the ends meet", fs.closeWhenEndsMeet);
  if (v.lastStroke.points > 0) {
    separator(ui);
    label(ui, freehandLastLineText(v.lastStroke), 0, 0, TextTone::normal, true);
    label(ui, "  from " + std::to_string(v.lastStroke.points) + " pointer positions", 0, 0, TextTone::muted);
  }
  closeOnlyFooter(app);
  return true;
}

bool smartCutForm(AppContext& app) {
  // The interface is tested first because toolFormClosed has a side effect: it may close the form.
  if (!app.ui || toolFormClosed(app, ToolMode::smartCut)) return false;
  UiContext& ui = *app.ui;
  SmartCutState& sc = viewsOf(app).smartCut;
  HelpSectionScope help(ui, "smartcut");
  formHelpButton(app, "Smart Cut",
                 "Click a vector to cut it where other vectors cross it. Drag across vectors to cut every one you "
                 "pass over. The part that goes shows red under the pointer. Esc puts the tool away.");
  label(ui, "A click");
  // The radio buttons work on an integer, so the mode is copied out here and written back below,
  // before the rest of the form depends on it.
  int32_t split = sc.mode == SmartCutMode::cutIntoPieces ? 1 : 0;
  radioButton(ui, "Takes out the section", split, 0);
  radioButton(ui, "Cuts into pieces", split, 1);
  sc.mode = split == 1 ? SmartCutMode::cutIntoPieces : SmartCutMode::takeOutSection;
  label(ui, "Cut by");
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    radioButton(ui, "Visible vectors", sc.cutWith, 0);
    radioButton(ui, "Selected vectors", sc.cutWith, 1);
  }
  checkbox(ui, "Cut where a vector crosses itself", sc.selfCrossings);
  if (sc.mode != SmartCutMode::cutIntoPieces)
    checkbox(ui, "Join the pieces that meet when done", vectorToolsOf(app).joinCutPieces);
  if (sc.sectionsTakenOut + sc.vectorsCutIntoPieces > 0) {
    separator(ui);
    label(ui, smartCutSoFarText(sc), 0, 0, TextTone::normal, true);
  }
  closeOnlyFooter(app);
  return true;
}

bool filletForm(AppContext& app) {
  if (!app.ui || toolFormClosed(app, ToolMode::fillet)) return false;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ViewsState& v = viewsOf(app);
  FilletToolSettings& f = v.fillet;
  HelpSectionScope help(ui, "fillet");
  formHelpButton(app, "Fillet Corners",
                 "Click a corner to round it off. The new corner shows red under the pointer before you click. Click "
                 "a rounded corner's arc to make it sharp again. Esc puts the tool away.");
  label(ui, "Corner");
  // One integer is shared by four buttons in two rows, which makes them a single choice. It goes
  // back into f.kind before the switch, so the matching size field appears in the same frame as
  // the click.
  int32_t kind = int32_t(f.kind);
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    radioButton(ui, "Round", kind, CornerKind::round);
    radioButton(ui, "Chamfer", kind, CornerKind::chamfer);
  }
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    radioButton(ui, "Dog-bone", kind, CornerKind::dogBone);
    radioButton(ui, "T-bone", kind, CornerKind::tBone);
  }
  f.kind = CornerKind(kind);
  switch (f.kind) {
    // Round and chamfer each have their own size, so changing the kind does not overwrite the
    // other's. Dog-bone and T-bone share the cutter diameter through the default case.
    case CornerKind::round: lengthField(app, "Radius", f.radius, 0.001, 100000, 3, 116 * s, 0, 0); break;
    case CornerKind::chamfer: lengthField(app, "Distance", f.chamferSize, 0.001, 100000, 3, 116 * s, 0, 0); break;
    default: lengthField(app, "Cutter diameter", f.cutterDiameter, 0.001, 100000, 3, 116 * s, 0, 0); break;
  }
  if (f.kind == CornerKind::tBone) label(ui, "The notch runs along the side the pointer is nearer.", 0, 0, TextTone::muted);
  addSpace(ui, 4 * s);
  if (button(ui, "Every Corner of the Selection")) filletSelectedCorners(app);
  if (v.cornersDone > 0) {
    separator(ui);
    label(ui, "Corners done: " + std::to_string(v.cornersDone), 0, 0, TextTone::normal, true);
  }
  closeOnlyFooter(app);
  return true;
}

void openSmartCut(AppContext& app) {
  ViewsState& v = viewsOf(app);
  // Choosing the tool again while it is fully open must not reset the counters or forget the
  // recorded pieces.
  if (app.edit.toolMode == ToolMode::smartCut && app.formKind == FormKind::smartCut) return;
  // The old form is closed before the new tool is selected; done afterwards, it would close the
  // new form.
  closeForm(app);
  VectorToolState& st = vectorToolsOf(app);
  if (!st.smartCutInitialised) {
    initSmartCutSettings(app);
    // The tool reads its options from the views; they take the first-use values once.
    v.smartCut.mode = st.clickCutsIntoPieces ? SmartCutMode::cutIntoPieces : SmartCutMode::takeOutSection;
    v.smartCut.cutWith = st.cutBy;
    v.smartCut.selfCrossings = st.cutSelfCrossings;
  }
  SmartCutState& sc = v.smartCut;
  // The record starts empty so that joining at the end touches pieces cut in this session, not
  // earlier ones.
  sc.cutPieceIds.clear();
  sc.sectionsTakenOut = 0;
  sc.vectorsCutIntoPieces = 0;
  selectDrawingTool(app, ToolMode::smartCut, FormKind::smartCut);
}

void openFilletCorners(AppContext& app) {
  ViewsState& v = viewsOf(app);
  if (app.edit.toolMode == ToolMode::fillet && app.formKind == FormKind::fillet) return;
  closeForm(app);
  VectorToolState& st = vectorToolsOf(app);
  // The stored defaults are copied to the views at first use. Later openings skip this, which
  // keeps the options changed in the form.
  if (!st.filletInitialised) {
    initFilletSettings(app);
    v.fillet.kind = CornerKind(st.filletCorner);
    v.fillet.radius = st.filletRadius;
    v.fillet.chamferSize = st.filletDistance;
    v.fillet.cutterDiameter = st.filletCutterDiameter;
  }
  // The count and the hovered corner belong to one session, so both start afresh while the kind
  // and sizes stay.
  v.cornersDone = 0;
  v.filletHover = FilletHover{};
  selectDrawingTool(app, ToolMode::fillet, FormKind::fillet);
}

void endSmartCutTool(AppContext& app) {
  ViewsState& v = viewsOf(app);
  // Either the form or the tool is enough to need ending, since one can be switched off before the
  // other.
  if (app.formKind != FormKind::smartCut && app.edit.toolMode != ToolMode::smartCut) return;
  SmartCutState& sc = v.smartCut;
  // An unfinished gesture is ended first, while the tool is still active and the recorded pieces
  // have not yet been joined.
  if (sc.gestureActive) endSmartCut(app);
  if (drag2D(app.edit.dragMode) == Drag2D::smartCut) app.edit.dragMode = dragCode(Drag2D::none);
  sc.hoveredId = 0;
  sc.previewSection = Path{};
  sc.crossingPoints.clear();
  if (app.edit.toolMode == ToolMode::smartCut) app.edit.toolMode = ToolMode::select;
  // The ids are passed by reference, so the list may be cleared only after the joining has read
  // it.
  if (app.document && vectorToolsOf(app).joinCutPieces && !sc.cutPieceIds.empty()) joinCutPieces(app, sc.cutPieceIds);
  sc.cutPieceIds.clear();
  sc.sectionsTakenOut = 0;
  sc.vectorsCutIntoPieces = 0;
}

// Ties each form kind to its drawing function; the trace and smoothing forms are defined elsewhere
// but registered here too.
void registerVectorToolForms(AppContext& app) {
  setFormDrawer(app, FormKind::freehand, freehandForm);
  setFormDrawer(app, FormKind::smartCut, smartCutForm);
  setFormDrawer(app, FormKind::fillet, filletForm);
  setFormDrawer(app, FormKind::traceBitmap, traceImageForm);
  setFormDrawer(app, FormKind::smoothVectors, smoothVectorsForm);
}

// Ending the tool goes through a hook, so the actions code can call it without depending on this
// panel.
void installVectorToolFormHooks(AppContext& app) {
  actionHooks(app).endSmartCut = endSmartCutTool;
}

}  // namespace mirsel
