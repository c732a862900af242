/*
 * Commands that act on whatever is selected when they are called. Counting and closing open
 * vectors both rest on isClosablePath, so the number a command reports and the paths it changes
 * follow one test. Edits made directly here record their undo step first, then change the objects,
 * then set the modified flag and announce the change. Applying a size or position only works out a
 * matrix from the selection's box and leaves the edit to transformSelection. The summary functions
 * at the end read the same selection and change nothing.
 */
#include "panels/vectorclosing.h"

#include <cmath>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "panels/commandframe.h"
#include "panels/componenttransformcommands.h"
#include "panels/panelsstate.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "vectors/fit.h"
#include "views/smoothstate.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// An arc with a bulge of 1e-9 or less in size counts as straight: a line back along it would
// enclose nothing.
bool curvedSegment(const PathVertex& v) {
  return v.kind == SegmentKind::bezier || (v.kind == SegmentKind::arc && std::fabs(v.bulge) > 1e-9);
}

// Adds to the counts without resetting them, so one pair can gather several objects. Open text
// outlines raise open but not closable, which lets closeCommand tell "already closed" from "cannot
// be closed".
void countPaths(const DocObjectData& object, OpenVectorCounts& counts) {
  for (const Path& p : objectPaths(object)) {
    if (p.closed) continue;
    ++counts.open;
    // A text's outlines are never closed by a line.
    if (object.kind != ObjKind::text && isClosablePath(p)) ++counts.closable;
  }
}

}  // namespace

// A vertex describes the segment that leaves it, so with two vertices only the first one's kind
// matters. Three or more vertices pass without a look at their shape, even when they lie on one
// line.
bool isClosablePath(const Path& path) {
  if (path.closed) return false;
  const size_t n = path.verts.size();
  return n > 2 || (n == 2 && curvedSegment(path.verts[0]));
}

OpenVectorCounts openVectorCounts(AppContext& app) {
  OpenVectorCounts counts;
  if (!app.document) return counts;
  for (const DocObject& o : selectedObjects(*app.document)) countPaths(*o, counts);
  return counts;
}

void closeWithLine(Path& path) {
  if (path.verts.empty()) return;
  PathVertex& last = path.verts.back();
  const Vec2 first = path.verts.front().p;
  // The closing segment starts at the last vertex, so that vertex must become a plain line; a
  // leftover curve kind or bulge would bend it. When the ends agree within 1e-7 on both axes there
  // is no gap to bridge and the vertex keeps its data.
  if (std::fabs(last.p.x - first.x) > 1e-7 || std::fabs(last.p.y - first.y) > 1e-7) {
    last.kind = SegmentKind::line;
    last.bulge = 0;
  }
  closePath(path);
}

// Calls itself for a group's children and skips null ones. The caller sets count to its starting
// value, since every level adds to the same number.
void closeObjectPaths(DocObjectData& object, int32_t& count) {
  if (object.kind == ObjKind::group) {
    for (const DocObject& child : object.children)
      if (child) closeObjectPaths(*child, count);
    return;
  }
  if (object.kind != ObjKind::path || !isClosablePath(object.path)) return;
  closeWithLine(object.path);
  ++count;
}

int32_t closeVectors(AppContext& app) {
  // Leaving here keeps an undo step from being recorded for no change. A missing document gives
  // zero counts too, so this test also guards the dereference below.
  if (openVectorCounts(app).closable == 0) return 0;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Close vectors");
  int32_t count = 0;
  for (const DocObject& o : selectedObjects(doc)) closeObjectPaths(*o, count);
  // An edit the save prompt does not know of would be lost at quit.
  doc.modified = true;
  markVectorsChanged(app);
  return count;
}

// The refusals run from the broadest to the narrowest, so the status line names the actual reason:
// nothing selected, nothing open, or nothing that a line can close.
void closeCommand(AppContext& app) {
  if (!app.document || !anySelected(*app.document)) {
    setStatus(app, "Close: select the open vectors to close first");
    return;
  }
  const OpenVectorCounts counts = openVectorCounts(app);
  if (counts.open == 0) {
    setStatus(app, "Close: the selected vectors are already closed");
    return;
  }
  if (counts.closable == 0) {
    setStatus(app, "Close: nothing to close (a single straight line or text cannot be closed)");
    return;
  }
  const int32_t n = closeVectors(app);
  std::string text = "Closed " + std::to_string(n) + " vector" + (n == 1 ? "" : "s") +
                     " with a straight line between the ends";
  // With 5 open paths of which 3 were closed, the text ends in "; 2 could not be closed".
  if (n < counts.open) text += "; " + std::to_string(counts.open - n) + " could not be closed";
  setStatus(app, text);
}

void moveToLayer(AppContext& app, int32_t layerId) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const std::vector<DocObject> objects = selectedObjects(doc);
  // Objects and components are handled independently: with no objects selected no "Move to layer"
  // step is recorded, and the components below still move.
  if (!objects.empty()) {
    pushDocUndo(doc, "Move to layer");
    for (const DocObject& o : objects) o->layer = layerId;
    doc.modified = true;
    markVectorsChanged(app);
  }
  Relief* model = actionsOf(app).activeRelief.get();
  const std::vector<int32_t> ids = selectedComponents(app);
  if (!model || ids.empty()) return;
  pushUndo(app, "Component layer", false, false, false);
  // An id that the active model does not hold is passed over.
  for (int32_t id : ids)
    if (const ComponentPtr c = findComponent(*model, id)) c->layerId = layerId;
  model->dirty = true;
  doc.modified = true;
  markModelChanged(app);
}

void scaleSelectionTo(AppContext& app) {
  const DrawingSizeValues& values = panelsOf(app).drawingSize;
  if (!app.document || !allFinite({values.width, values.height})) return;
  const Bounds b = selectionBounds(*app.document);
  if (!usableBox(b)) return;
  const double w = b.maxX - b.minX, h = b.maxY - b.minY;
  // A selection with no width or no height has no ratio to scale by. The negated comparisons here
  // and below also turn away NaN.
  if (!(w > 1e-9) || !(h > 1e-9)) return;
  double sx = values.width / w, sy = values.height / h;
  // The factor further from 1 wins, taken as the side the user changed; a tie goes to the width. A
  // 40 x 25 selection with 80 x 25 typed gives 2 and 1, so both become 2 and the result is 80 x
  // 50.
  if (values.keepProportions) sx = sy = std::fabs(sy - 1) > std::fabs(sx - 1) ? sy : sx;
  if (!(sx > 0) || !(sy > 0) || !allFinite({sx, sy})) return;
  if (std::fabs(sx - 1) < 1e-9 && std::fabs(sy - 1) < 1e-9) return;
  const Vec2 c = boxCentre(b);
  transformSelection(app, scalingAbout(sx, sy, c.x, c.y), "Scale", true);
}

void moveSelectionTo(AppContext& app) {
  const DrawingSizeValues& values = panelsOf(app).drawingSize;
  if (!app.document || !allFinite({values.x, values.y})) return;
  const Bounds b = selectionBounds(*app.document);
  if (!usableBox(b)) return;
  // The shift is measured from the box's minimum corner; one of 1e-9 or less is dropped as no
  // move.
  const double dx = values.x - b.minX, dy = values.y - b.minY;
  if (std::hypot(dx, dy) > 1e-9) transformSelection(app, translation(dx, dy), "Move", true);
}

void openSmoothVectorsForm(AppContext& app) {
  // The form's settings start as the fitting defaults and keep what the user chose since.
  SmoothState& smooth = viewsOf(app).smooth;
  bool& ready = panelsOf(app).smoothVectorsReady;
  if (!ready) {
    smooth.settings = defaultFitSettings();
    smooth.replaceOriginals = true;
    ready = true;
  }
  // A fresh preview is worked out for whatever is selected now.
  smooth.doneKey.clear();
  app.formKind = FormKind::smoothVectors;
}

SelectionSummary selectionSummary(AppContext& app) {
  SelectionSummary s;
  if (!app.document) return s;
  // Vectors and components share one box, so width and depth span both. If it ends up unusable,
  // the summary goes back invalid with zero sizes.
  Bounds box = selectionBounds(*app.document);
  const bool components = !selectedComponents(app).empty();
  if (components) {
    const ComponentSelectionBox c = selectedComponentsBounds(app);
    if (c.found) joinBox(box, c.bounds);
  }
  if (!usableBox(box)) return s;
  s.valid = true;
  s.hasComponents = components;
  s.width = box.maxX - box.minX;
  s.depth = box.maxY - box.minY;
  if (components) s.height = selectedComponentsSize(app).height;
  return s;
}

std::string selectionSizeText(AppContext& app) {
  const SelectionSummary s = selectionSummary(app);
  if (!s.valid) return {};
  // A valid summary implies a document, so it can be dereferenced here.
  const Job& job = app.document->job;
  std::string text = "Selected: " + formatJobLength(job, s.width, 2) + " x " + formatJobLength(job, s.depth, 2);
  if (s.hasComponents) text += " x " + formatJobLength(job, s.height, 2);
  return text;
}

}  // namespace mirsel
