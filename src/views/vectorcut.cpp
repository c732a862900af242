/*
 * Cuts vectors, deletes their segments and moves their start points at the pointer in Node Edit.
 * vectorKeys takes the hover point and tolerance from the views state and passes them to one of
 * three operations, which find their target through nearestSelectedNode or pickObject and, for a
 * point between nodes, nearestOnPath. Each operation makes its refusals before it pushes an undo
 * step, and changes the document only after that. Cut and delete replace the object with new
 * pieces, while setting a start point keeps the object and rewrites its path.
 */
#include "actions/lifecycle.h"
#include "views/vectorcut.h"

#include <cmath>
#include <limits>

#include "actions/undosync.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "vectors/crossings.h"
#include "vectors/pathedit.h"
#include "views/hittest.h"
#include "views/smartcut.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

const char* const kOnlyPlainCut = "Only plain vectors can be cut: ungroup it or make the text vectors first";
const char* const kOnlyPlainStart =
    "Only plain vectors have a start point to set: ungroup it or make the text vectors first";
const char* const kOpenStartsAtEnd =
    "An open vector starts at one of its ends: set the start on an end node, or reverse it (R)";

// Null counts as not plain, so callers need no check of their own.
bool isPlainVector(const DocObject& o) { return o && o->kind == ObjKind::path; }

// The distance along the closed polyline to its point nearest q (the first of equal ones).
double distanceAlongLoop(const Polyline& loop, Vec2 q) {
  // Adds up whole edges and, at the nearest one, the part before the foot of q. On a square of
  // side 10 starting at (0, 0) and running to (10, 0) first, q = (10, 4) gives 10 + 10 * 0.4 = 14.
  // The strict comparison makes a q on the first corner yield 0 rather than the full length.
  double along = 0, best = std::numeric_limits<double>::infinity(), bestAlong = 0;
  const size_t n = loop.size();
  for (size_t k = 0; k < n; ++k) {
    const Vec2 a = loop[k], b = loop[(k + 1) % n];
    const SegmentPoint sp = closestOnSegment(a, b, q);
    const double d = dist(sp.point, q);
    if (d < best) {
      best = d;
      bestAlong = along + dist(a, b) * sp.t;
    }
    along += dist(a, b);
  }
  return bestAlong;
}

// The toolpaths that machine the vector start where it now starts once recalculated, and Undo
// and Redo can move them back and forth with the step.
void shiftStartsWith(AppContext& app, const DocObject& obj, const Path& before) {
  // The new start is stored as a fraction of the old outline's length, measured from its old
  // start: 14 along a loop of 40 gives 0.35. Call this after the undo step is pushed and the new
  // path is assigned, because it reads undoTopId and the object's present start.
  const Polyline loop = flattenPath(before, 0.05);
  const double length = polylineLength(loop, true);
  if (!(length > 1e-9)) return;
  const double f = distanceAlongLoop(loop, startPoint(obj->path)) / length;
  recordStartShift(app, undoTopId(*app.document), obj->id, f);
}

void selectAllOf(const std::vector<DocObject>& objs) {
  for (const DocObject& o : objs) o->selected = true;
}

}  // namespace

void vectorKeys(AppContext& app) {
  ViewsState& v = viewsOf(app);
  // With Ctrl held the keys are neither acted on nor consumed.
  if (!app.ui || app.edit.toolMode != ToolMode::nodeEdit || !v.hoverValid || ctrlDown(*app.ui)) return;
  UiContext& ui = *app.ui;
  const double x = v.hoverPoint.x, y = v.hoverPoint.y, tol = v.hoverTolerance;
  if (keyPressed(ui, Key::c)) {
    cutVectorAt(app, x, y, tol);
    consumeKey(ui, Key::c);
  } else if (keyPressed(ui, Key::d)) {
    deleteSegmentAt(app, x, y, tol);
    consumeKey(ui, Key::d);
  } else if (keyPressed(ui, Key::p)) {
    // No object is given, so the target is looked for under the pointer.
    setStartPointAt(app, x, y, tol, nullptr);
    consumeKey(ui, Key::p);
  }
}

NodeHit nearestSelectedNode(AppContext& app, double x, double y, double tolerance) {
  NodeHit best;
  if (!app.document) return best;
  // Starting from the tolerance itself means a node at exactly that distance still counts.
  double bestDist = tolerance;
  for (const DocObject& o : selectedInOrder(*app.document)) {
    if (!isPlainVector(o)) continue;
    for (size_t i = 0; i < o->path.verts.size(); ++i) {
      const double d = dist(o->path.verts[i].p, {x, y});
      if (d <= bestDist) {
        bestDist = d;
        best = {o, int32_t(i)};
      }
    }
  }
  return best;
}

PathPoint nearestOnPath(const Path& path, double x, double y) {
  PathPoint out;
  // Without segments the result keeps segment 0 and t 0, which name nothing on the path, so
  // callers check segmentCount before they use them.
  if (segmentCount(path) == 0) {
    if (!path.verts.empty()) out.point = path.verts.front().p;
    return out;
  }
  const PathHit hit = closestOnPath(path, x, y, 0.002);
  out.segment = hit.segment;
  // The point is worked out again from the refined parameter, so that t and point agree.
  out.t = segmentParamAt(path, hit.segment, {x, y}, hit.t);
  out.point = pointAt(path, hit.segment, out.t);
  return out;
}

void cutVectorAt(AppContext& app, double x, double y, double tolerance) {
  if (!app.document) return;
  DocObject vec;
  Path copy;
  int node = -1;
  // A selected node within reach wins over whatever vector lies under the pointer; only without
  // one is a new node inserted. All of this happens on a copy, so a refusal leaves the object as
  // it was.
  const NodeHit h = nearestSelectedNode(app, x, y, tolerance);
  if (h.obj) {
    vec = h.obj;
    copy = vec->path;
    node = h.index;
  } else {
    vec = pickObject(app, x, y, tolerance);
    if (!vec) return;
    if (!isPlainVector(vec) || segmentCount(vec->path) == 0) {
      if (!isPlainVector(vec)) setStatus(app, kOnlyPlainCut);
      return;
    }
    copy = vec->path;
    const PathPoint at = nearestOnPath(copy, x, y);
    node = insertVertexAt(copy, at.segment, at.t);
  }
  // In an open vector of four nodes, 0 and 3 are refused and 1 or 2 splits it. A closed one can be
  // cut at any node, 0 included.
  if (!copy.closed && (node == 0 || node == int(copy.verts.size()) - 1)) {
    setStatus(app, "That is already an end of the vector: nothing to cut");
    return;
  }
  pushDocUndo(*app.document, "Cut vector");
  const std::vector<DocObject> made = replaceWithPieces(app, vec, cutAtVertex(copy, node), "Cut");
  selectAllOf(made);
  // The old index counted nodes of the object that has just been replaced.
  viewsOf(app).nodeIndex = -1;
  markVectorsChanged(app);
  setStatus(app, made.size() == 1 ? "Cut open: the vector now starts and ends there" : "Cut into two vectors");
}

bool deleteSegmentAt(AppContext& app, double x, double y, double tolerance) {
  if (!app.document) return false;
  const DocObject vec = pickObject(app, x, y, tolerance);
  if (!vec) return false;
  if (!isPlainVector(vec)) {
    setStatus(app, kOnlyPlainCut);
    return false;
  }
  if (segmentCount(vec->path) == 0) return false;
  // The segment is valid here because paths without segments were turned away above.
  const PathPoint at = nearestOnPath(vec->path, x, y);
  pushDocUndo(*app.document, "Delete segment");
  const std::vector<Path> pieces = deleteSegment(vec->path, at.segment);
  const std::vector<DocObject> made = replaceWithPieces(app, vec, pieces, "Cut");
  selectAllOf(made);
  viewsOf(app).nodeIndex = -1;
  markVectorsChanged(app);
  setStatus(app, pieces.empty()        ? "Deleted the vector (it was its only segment)"
                 : pieces.size() == 1 ? "Segment deleted"
                                      : "Segment deleted: the vector is now two");
  return true;
}

// Finds the node that is to become the start, without touching the document: a new node goes only
// into the copy in t.path. A given obj limits the search to that object; otherwise selected nodes
// come first, then the object under the pointer. An index of -1 means no target, with a message
// where there is something to tell the user.
StartTarget startPointTarget(AppContext& app, double x, double y, double tolerance, const DocObject& obj) {
  StartTarget t;
  DocObject o = obj;
  bool found = false;
  if (o) {
    if (isPlainVector(o)) {
      double best = tolerance;
      for (size_t i = 0; i < o->path.verts.size(); ++i) {
        const double d = dist(o->path.verts[i].p, {x, y});
        if (d <= best) {
          best = d;
          t.index = int32_t(i);
        }
      }
      found = t.index >= 0;
    }
  } else {
    const NodeHit h = nearestSelectedNode(app, x, y, tolerance);
    if (h.obj) {
      o = h.obj;
      t.index = h.index;
      found = true;
    } else {
      o = pickObject(app, x, y, tolerance);
    }
  }
  t.obj = o;
  if (!o) return t;
  t.path = o->path;
  if (!found) {
    if (!isPlainVector(o)) {
      t.message = kOnlyPlainStart;
      return t;
    }
    if (segmentCount(t.path) == 0) return t;
    // When obj was given, its nearest point is taken however far away it lies, since the tolerance
    // only applies to nodes.
    const PathPoint at = nearestOnPath(t.path, x, y);
    t.index = insertVertexAt(t.path, at.segment, at.t);
  }
  // Tested after the insertion, so a point inside a segment of an open vector is refused: put into
  // the second segment of three nodes, it becomes node 2 of 4, and only 0 and 3 pass.
  if (!t.path.closed && t.index != 0 && t.index != int32_t(t.path.verts.size()) - 1) {
    t.index = -1;
    t.message = kOpenStartsAtEnd;
  }
  return t;
}

bool setStartPointAt(AppContext& app, double x, double y, double tolerance, const DocObject& obj) {
  if (!app.document) return false;
  const StartTarget t = startPointTarget(app, x, y, tolerance, obj);
  if (!t.obj || t.index < 0) {
    if (!t.message.empty()) setStatus(app, t.message);
    return false;
  }
  if (t.index == 0) {
    setStatus(app, "The vector already starts there");
    return false;
  }
  // Copied before the path is overwritten, because shiftStartsWith measures along the old outline.
  const Path before = t.obj->path;
  pushDocUndo(*app.document, "Set start point");
  if (t.path.closed) {
    t.obj->path = setStartPoint(t.path, t.index);
    shiftStartsWith(app, t.obj, before);
    setStatus(app, "Start point set: the vector's toolpaths now start there once recalculated");
  } else {
    // An open path gets here only with its last node as target, so reversing it puts that node
    // first.
    t.obj->path = reversePath(t.path);
    setStatus(app, "Start point set: the open vector was turned round to start at that end");
  }
  ViewsState& v = viewsOf(app);
  if (app.edit.toolMode == ToolMode::nodeEdit) {
    v.nodeEditObjectId = t.obj->id;
    // The chosen node is now the first of the path, so the node selection follows it there.
    v.nodeIndex = 0;
  }
  markVectorsChanged(app);
  return true;
}

}  // namespace mirsel
