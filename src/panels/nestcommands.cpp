/*
 * Turns the selection into avoid areas or into a nesting run. For a nest, the selection in order
 * becomes a list of parts, takeContainer settles the region they have to fit in, and nestOutline
 * turns the objects into shapes for the request. Copies of the objects and an undo step are taken
 * before submitNest gets the request, and the generation it returns goes into a fresh NestState.
 * The nesting form reads its progress and flags from that same state.
 */
#include "panels/nestcommands.h"

#include <map>
#include <string>
#include <vector>

#include "actions/lifecycle.h"
#include "actions/toolpathlists.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/boolean.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "vectors/nestworker.h"

namespace mirsel {

namespace {

// "1 avoid area: the toolpaths keep out of it when calculated (2 vectors are not closed and stayed
// as they were)".
std::string avoidAreaText(size_t areas, size_t notClosed) {
  std::string s = std::to_string(areas) + (areas == 1 ? " avoid area" : " avoid areas") +
                  ": the toolpaths keep out of " + (areas == 1 ? "it" : "them") + " when calculated";
  // Nothing is added when notClosed is 0: 3 areas then give just "3 avoid areas: the toolpaths
  // keep out of them when calculated".
  if (notClosed == 1) s += " (1 vector is not closed and stayed as it was)";
  else if (notClosed > 1) s += " (" + std::to_string(notClosed) + " vectors are not closed and stayed as they were)";
  return s;
}

// One ring of four corners, the first not repeated at the end: a stock from 0,0 to 600,400 gives
// (0,0), (600,0), (600,400), (0,400).
Polygons stockRing(const Job& job) {
  const Bounds r = stockRect(job);
  return {{{r.minX, r.minY}, {r.maxX, r.minY}, {r.maxX, r.maxY}, {r.minX, r.maxY}}};
}

// What the nest works in, with the words the status line says it with; false (and the reason on the
// status line) when the parts cannot be nested so.
struct NestContainer {
  Polygons region;
  std::string label;
};

// With intoVector the last entry is taken off parts and becomes the container, so the caller
// neither nests nor snapshots it. The list must therefore be in selection order: of 5 selected
// objects, 4 are nested in the fifth. After a false return the list may already be one shorter.
bool takeContainer(AppContext& app, std::vector<DocObject>& parts, bool intoVector, NestContainer& out) {
  if (!intoVector) {
    out = {stockRing(app.document->job), " on the material"};
    return true;
  }
  if (parts.size() < 2) {
    setStatus(app, "Select the parts, then the vector to nest them inside");
    return false;
  }
  const DocObject container = parts.back();
  parts.pop_back();
  // The region stays empty for an open container and can also come out empty for a closed one, so
  // the one test below refuses both.
  if (isClosedObject(*container)) out.region = regionOfPaths(objectPaths(*container), 0.05);
  if (out.region.empty()) {
    setStatus(app, "The last selected vector must be closed to nest inside it");
    return false;
  }
  out.label = " inside " + (container->name.empty() ? std::string("the vector") : container->name);
  return true;
}

// A run's session made afresh: nothing of an earlier run may reach this one.
void startSession(AppContext& app, int32_t generation, const std::vector<DocObject>& parts,
                  const std::vector<DocObject>& others, std::map<int32_t, DocObject> snapshots,
                  const std::string& label, bool intoVector, bool ask) {
  NestState& nest = nestStateOf(app);
  // Must come before the fields are filled. A stop flag left standing, for example, would make
  // nestStatusLine say "Stopping..." for the new run.
  nest = NestState{};
  nest.nestActive = true;
  nest.nestGen = generation;
  nest.nestParts = parts;
  nest.nestOtherSide = others;
  nest.nestSnapshots = std::move(snapshots);
  nest.nestNote = label;
  nest.nestInsideVector = intoVector;
  nest.askWhenSomeDoNotFit = ask;
}

}  // namespace

// The kind is tested first, so a bitmap is refused whatever isClosedShape makes of it.
bool isClosedObject(const DocObjectData& object) {
  return object.kind != ObjKind::bitmap && isClosedShape(object);
}

NestShape nestOutline(const DocObjectData& object, const Affine2& transform) {
  NestShape out;
  if (object.kind == ObjKind::bitmap) {
    // All four corners are transformed and the box grown around them, because a turn moves the
    // extremes to other corners: a 40 x 20 picture turned by 45° gets a box of about 42.4 x 42.4.
    const Bounds b = bitmapBox(object);
    for (Vec2 corner : {Vec2{b.minX, b.minY}, Vec2{b.maxX, b.minY}, Vec2{b.maxX, b.maxY}, Vec2{b.minX, b.maxY}})
      extend(out.rect, applyAffine(transform, corner));
    out.isRect = true;
    return out;
  }
  for (const Path& p : objectPaths(object)) {
    Path moved = transformPath(p, transform);
    if (moved.closed) {
      out.paths.push_back(std::move(moved));
      continue;
    }
    // Flattened after the transform, so the 0.05 applies to the path at the size and place the
    // nest sees.
    Polyline line = flattenPath(moved, 0.05);
    if (line.size() >= 2) out.polylines.push_back(std::move(line));
  }
  return out;
}

void makeAvoidAreaCommand(AppContext& app, double clearance, bool passOver) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  std::vector<DocObject> closed;
  size_t notClosed = 0;
  for (const DocObject& o : selectedObjects(doc)) {
    if (isClosedObject(*o)) closed.push_back(o);
    else ++notClosed;
  }
  if (closed.empty()) {
    setStatus(app, "Select closed vectors to make an avoid area");
    return;
  }
  // Pushed only once there is something to mark, so a refused command leaves no undo step, and
  // before the loop, which changes the objects in place.
  pushDocUndo(doc, "Make avoid area");
  // Written so that a clearance that is not a number stores 0 as a negative one does.
  const double kept = clearance > 0 ? clearance : 0;
  for (const DocObject& o : closed) {
    o->avoid = true;
    o->clearance = kept;
    o->passOver = passOver;
  }
  doc.modified = true;
  markVectorsChanged(app);
  setStatus(app, avoidAreaText(closed.size(), notClosed));
}

void nestCommand(AppContext& app, const NestSettings& settings, bool newSheets, bool intoVector, bool ask,
                 double timeLimit) {
  if (!app.document || nestStateOf(app).nestActive) return;
  DocumentData& doc = *app.document;
  // Selection order matters here: takeContainer treats the last entry as the vector to nest
  // inside.
  std::vector<DocObject> parts = selectedInOrder(doc);
  if (parts.empty()) {
    setStatus(app, "Select the vectors to nest");
    return;
  }
  NestContainer container;
  if (!takeContainer(app, parts, intoVector, container)) return;
  NestRequest request;
  std::map<int32_t, DocObject> snapshots;
  for (const DocObject& p : parts) {
    // request.parts and parts run in the same order, so an index into one is valid for the other.
    // The snapshot is a copy keyed by object id, apart from the object in the document.
    request.parts.push_back(nestOutline(*p, identityAffine()));
    snapshots[p->id] = cloneObject(*p);
  }
  std::vector<DocObject> others;
  if (doc.job.doubleSided) {
    const Affine2 flip = flipTransform(doc);
    for (const DocObject& o : doc.objects) {
      // Only unselected objects on the active sheet's other side ride along. The flip transform is
      // applied to their outlines, not to the objects, and others keeps the same order as
      // request.riders.
      if (o->selected || o->sheet != doc.activeSheet || o->side == doc.activeSide) continue;
      others.push_back(o);
      request.riders.push_back(nestOutline(*o, flip));
      snapshots[o->id] = cloneObject(*o);
    }
  }
  // The step holds the design before any placement: cancelling the nest undoes it.
  pushDocUndo(doc, "Nest");
  request.container = std::move(container.region);
  request.settings = settings;
  // A vector is a single place, so with intoVector the limit is 1 even when newSheets is set.
  request.maxSheets = !intoVector && newSheets ? 50 : 1;
  request.timeLimit = timeLimit;
  const int32_t generation = submitNest(request);
  startSession(app, generation, parts, others, std::move(snapshots), container.label, intoVector, ask);
  NestState& nest = nestStateOf(app);
  // Set after startSession, which replaces the whole state. Anything not above 0 is stored as 0,
  // which the status line shows as nesting until stopped. The start time comes from the same UI
  // clock the form later passes to nestStatusLine.
  nest.nestTimeLimit = timeLimit > 0 ? timeLimit : 0;
  nest.nestStartTime = app.ui ? app.ui->time : 0;
  setStatus(app, "Nesting...");
}

void stopNesting(AppContext& app) {
  NestState& nest = nestStateOf(app);
  if (!nest.nestActive) return;
  stopNest();
  // nestActive stays set, so the form keeps its progress view and nestCommand keeps refusing a
  // second run.
  nest.nestStopRequested = true;
}

}  // namespace mirsel
