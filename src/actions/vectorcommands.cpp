/*
 * Runs the edit commands on the active document's selection and names the next Undo or Redo step
 * across two histories, the document's and the 3D model's. The editing commands share one pattern:
 * collect the selected objects, compute the result, push a named undo step, then delete the
 * sources and add the results as selected objects. Input that yields nothing to do returns before
 * the step is pushed, so no empty step appears. The form and tool settings live in one
 * VectorToolState that is created on first use.
 */
#include "actions/vectorcommands.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "document/undo.h"
#include "geometry/boolean.h"
#include "geometry/simplify.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "vectors/pathedit.h"

namespace mirsel {

namespace {

// Regions are combined on a grid of 10000 units a millimetre; curves are flattened to 0.01 mm and
// the results fitted with arcs to 0.012 mm.
constexpr double kBooleanScale = 10000;
constexpr double kFlattenTolerance = 0.01;
constexpr double kArcFitTolerance = 0.012;

// The text names both the undo step and the resulting objects. The empty default is not reached
// from combineSelection, which refuses exclusiveOr first.
const char* operationName(BoolOp operation) {
  switch (operation) {
    case BoolOp::unite: return "Weld";
    case BoolOp::intersection: return "Intersect";
    case BoolOp::difference: return "Subtract";
    default: return "";
  }
}

// The flag has to be set first, because obj is moved from in the next step.
void addSelected(DocumentData& doc, DocObject obj) {
  obj->selected = true;
  addObject(doc, std::move(obj));
}

}  // namespace

VectorToolState& vectorToolsOf(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.vectorTools) a.vectorTools = std::make_shared<VectorToolState>();
  return *a.vectorTools;
}

std::string undoLabel(AppContext& app) {
  const ActionsState& a = actionsOf(app);
  // Step ids are compared across the two histories, and the higher one is the newer: model step 7
  // against document step 5 gives the model's name. An empty model history counts as -1, and a tie
  // goes to the document.
  const int32_t m = a.modelUndo.empty() ? -1 : a.modelUndo.back().id;
  const int32_t d = app.document ? undoTopId(*app.document) : -1;
  if (d >= m) return app.document ? undoTopName(*app.document) : std::string();
  return a.modelUndo.back().name;
}

bool canUndoAny(AppContext& app) {
  return (app.document && canUndo(*app.document)) || !actionsOf(app).modelUndo.empty();
}

std::string redoLabel(AppContext& app) {
  // Redo steps that no longer apply must go before either list is read, or the label could name
  // one of them.
  trimStaleRedo(app);
  const ActionsState& a = actionsOf(app);
  // Redo takes the lowest id first, so an empty history stands as the largest integer and loses to
  // a real step. With model step 9 and document step 8 the document's name is returned; with both
  // empty the first branch still answers.
  constexpr int32_t kNone = std::numeric_limits<int32_t>::max();
  const int32_t m = a.modelRedo.empty() ? kNone : a.modelRedo.back().id;
  const int32_t d = app.document && canRedo(*app.document) ? redoTopId(*app.document) : kNone;
  if (m >= d) return app.document ? redoTopName(*app.document) : std::string();
  return a.modelRedo.back().name;
}

bool canRedoAny(AppContext& app) {
  // This query can change the redo lists, as redoLabel does, so that both give matching answers.
  trimStaleRedo(app);
  return (app.document && canRedo(*app.document)) || !actionsOf(app).modelRedo.empty();
}

void deselectAll(AppContext& app) {
  if (app.document) clearSelection(*app.document);
  // The vectors are already deselected here; only the component selection is spared for this form.
  if (app.formKind == FormKind::compCut) return;
  ActionsState& a = actionsOf(app);
  a.selectedComponentIds.clear();
  a.activeComponentId = 0;
}

void toggleAddToSelection(AppContext& app) {
  app.addToSelection = !app.addToSelection;
  setStatus(app, app.addToSelection
                     ? "Add to selection on: tap or click vectors and components to add them, or to take them out again"
                     : "Add to selection off");
}

int32_t copySelectionToOtherSide(AppContext& app) {
  if (!app.document) return 0;
  DocumentData& doc = *app.document;
  const std::vector<DocObject> selected = selectedObjects(doc);
  if (selected.empty() || !doc.job.doubleSided) return 0;
  pushDocUndo(doc, "Copy to other side");
  const std::vector<DocObject> copies = copyToOtherSide(doc, selected);
  markVectorsChanged(app);
  // Side 0 is the top, so copies made while it is active are reported on the bottom.
  setStatus(app, "Copied " + std::to_string(copies.size()) + " vectors to the " +
                     (doc.activeSide == 0 ? "bottom" : "top") + " side (mirrored)");
  return int32_t(copies.size());
}

void openAvoidAreaForm(AppContext& app) {
  VectorToolState& st = vectorToolsOf(app);
  // The default clearance is set only once; later openings keep the last values unless a selected
  // avoid area supplies its own.
  if (!st.avoidFormInitialised) {
    st.avoidClearance = 3.0;
    st.avoidFormInitialised = true;
  }
  // The form edits the values of the first selected avoid area.
  if (app.document)
    for (const DocObject& o : selectedObjects(*app.document))
      if (o->avoid) {
        st.avoidClearance = o->clearance;
        st.avoidPassOver = o->passOver;
        break;
      }
  app.formKind = FormKind::avoidArea;
  showPanel(app, 0);
}

void joinOpenVectors(AppContext& app, double tolerance) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  // The handles keep the original objects, and so their ids, available while the document is being
  // changed below.
  std::vector<DocObject> open;
  std::vector<Path> paths;
  for (const DocObject& o : selectedObjects(doc))
    if (o->kind == ObjKind::path && !o->path.closed) {
      open.push_back(o);
      paths.push_back(o->path);
    }
  if (open.empty()) return;
  const std::vector<Path> joined = joinPaths(paths, tolerance);
  pushDocUndo(doc, "Join vectors");
  // The originals are replaced even when no ends met, so a lone open path also comes back as a new
  // object named "Joined".
  for (const DocObject& o : open) deleteObject(doc, o->id);
  for (const Path& p : joined) addPathObject(doc, p, "Joined")->selected = true;
  markVectorsChanged(app);
}

void initSmartCutSettings(AppContext& app) {
  VectorToolState& st = vectorToolsOf(app);
  if (st.smartCutInitialised) return;
  st.cutBy = 0;
  st.cutSelfCrossings = true;
  st.joinCutPieces = true;
  st.smartCutInitialised = true;
}

void initFilletSettings(AppContext& app) {
  VectorToolState& st = vectorToolsOf(app);
  if (st.filletInitialised) return;
  st.filletCorner = 0;
  // The job's units count only at the first call: a later change of units leaves the sizes as they
  // are.
  const bool inches = app.document && app.document->job.units == Units::inches;
  // An eighth and a quarter of an inch on an inch job, round millimetres otherwise.
  st.filletRadius = st.filletDistance = inches ? 3.175 : 3.0;
  st.filletCutterDiameter = inches ? 6.35 : 6.0;
  st.filletInitialised = true;
}

Polygons objectClosedRegion(const DocObjectData& object, double tolerance) {
  std::vector<Path> closed;
  // Open paths enclose nothing and are left out; an object with none but open paths yields an
  // empty region.
  for (Path& p : objectPaths(object))
    if (p.closed) closed.push_back(std::move(p));
  if (closed.empty()) return {};
  return regionOfPaths(closed, tolerance);
}

Polygons unionOfRegions(const std::vector<DocObject>& objects, double tolerance) {
  Polygons rings;
  for (const DocObject& o : objects) {
    if (!o) continue;
    Polygons r = objectClosedRegion(*o, tolerance);
    rings.insert(rings.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
  }
  if (rings.empty()) return {};
  // Non-zero filling keeps an area covered by two objects inside, since its winding is 2; even-odd
  // would turn that overlap into a hole.
  return unionPolygons(rings, FillRule::nonZero, kBooleanScale);
}

void combineSelection(AppContext& app, BoolOp operation) {
  if (!app.document || operation == BoolOp::exclusiveOr) return;
  DocumentData& doc = *app.document;
  // The order of selection decides which object is the base, so the plain selection list would not
  // do here.
  const std::vector<DocObject> picked = selectedInOrder(doc);
  Polygons result;
  if (operation == BoolOp::unite) {
    result = unionOfRegions(picked, kFlattenTolerance);
    if (result.empty()) return;
  } else {
    if (picked.size() < 2) return;
    // Intersect keeps the first selected's overlap with the others; Subtract cuts the others out
    // of the last selected.
    const size_t baseAt = operation == BoolOp::intersection ? 0 : picked.size() - 1;
    std::vector<DocObject> others;
    for (size_t i = 0; i < picked.size(); ++i)
      if (i != baseAt) others.push_back(picked[i]);
    const Polygons a = objectClosedRegion(*picked[baseAt], kFlattenTolerance);
    const Polygons b = unionOfRegions(others, kFlattenTolerance);
    // A base or a set of others without closed paths stops the command before the document is
    // touched.
    if (a.empty() || b.empty()) return;
    // Shapes that do not overlap intersect to nothing: the selection is still replaced by it, under
    // its own undo step.
    result = booleanOp(a, b, operation, FillRule::nonZero, FillRule::nonZero, kBooleanScale);
  }
  std::vector<Path> paths;
  // Flattening turned curves into short segments; the fit brings arcs back. Each ring, a hole
  // included, becomes a separate closed path object.
  for (const Polyline& ring : result) paths.push_back(fitArcs(ring, kArcFitTolerance, true));
  const char* name = operationName(operation);
  pushDocUndo(doc, name);
  // Removes the whole selection, including open vectors that added nothing to the result.
  deleteSelected(doc);
  for (const Path& p : paths) addPathObject(doc, p, name)->selected = true;
  markVectorsChanged(app);
}

void convertTextToVectors(AppContext& app) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  std::vector<DocObject> texts, outlines;
  for (const DocObject& o : selectedInOrder(doc))
    if (o->kind == ObjKind::text) {
      texts.push_back(o);
      // The outlines are built while the text still stands in the document; they are added only
      // after all the texts are deleted.
      for (DocObject& outline : textOutlineObjects(*o)) outlines.push_back(std::move(outline));
    }
  if (texts.empty()) return;
  pushDocUndo(doc, "Convert text to vectors");
  for (const DocObject& t : texts) deleteObject(doc, t->id);
  for (DocObject& o : outlines) addSelected(doc, std::move(o));
  markVectorsChanged(app);
}

}  // namespace mirsel
