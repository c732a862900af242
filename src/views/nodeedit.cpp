/*
 * Edits the vertices of path objects in place. The picked vertex is kept in the shared ViewsState
 * as an object id and an index, and the operations look the object up anew when they run. A
 * segment is stored in the vertex it starts from, with its kind, its bulge and both handles, so
 * changing a node often means changing the vertex before it too. An operation pushes its undo step
 * before it first writes and marks the vectors changed afterwards; whatever adds, removes or
 * reorders vertices must also correct nodeIndex.
 */
#include "actions/lifecycle.h"
#include "views/nodeedit.h"

#include <algorithm>
#include <cmath>

#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "vectors/pathedit.h"
#include "views/hittest.h"
#include "views/vectorcut.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

const char* const kHintTitle = "Node editing";

// Also false for a null object, so callers need no check of their own.
bool isPlainPath(const DocObject& o) { return o && o->kind == ObjKind::path; }

int nodeCount(const Path& p) { return int(p.verts.size()); }

// The vertex after i, wrapping on a closed path; -1 past the end of an open one.
int nextNode(const Path& p, int i) {
  const int n = nodeCount(p);
  if (i + 1 < n) return i + 1;
  // With four vertices, 3 leads to 0. A closed path of one vertex gives that vertex itself, where
  // previousSegment gives -1.
  return p.closed && n > 0 ? 0 : -1;
}

// The vertex whose segment ends at i; -1 for the first vertex of an open path.
int previousSegment(const Path& p, int i) {
  const int n = nodeCount(p);
  if (i > 0) return i - 1;
  return p.closed && n > 1 ? n - 1 : -1;
}

// Doubles as the range check: a negative index or one past the last segment gives false, so the
// vertex may be indexed after it.
bool startsSegment(const Path& p, int i) { return i >= 0 && i < segmentCount(p); }

bool isBezierSegment(const Path& p, int i) { return startsSegment(p, i) && p.verts[size_t(i)].kind == SegmentKind::bezier; }

void changed(AppContext& app) { markVectorsChanged(app); }

// The picked node's object when its node starts a segment.
DocObject segmentTarget(AppContext& app) {
  // The object is a shared handle, not a copy: callers write the document's path through it and so
  // must push the undo step first.
  DocObject o = nodeEditTarget(app);
  if (!o || !startsSegment(o->path, viewsOf(app).nodeIndex)) return nullptr;
  return o;
}

// A smooth node's opposite handle turned to point away from h, keeping its length when it has one.
Vec2 opposite(Vec2 node, Vec2 present, Vec2 h) {
  // h is the moved handle relative to the node and must not be zero; the callers test for that.
  // With the node at (0, 0), the present handle at (-3, 0) and h = (0, 2), the length 3 is kept
  // and the result is (0, -3).
  const double len = std::hypot(h.x, h.y);
  double keep = dist(present, node);
  // A handle lying on the node has no length to keep, so it becomes the mirror image of the moved
  // one.
  if (keep <= 1e-9) keep = len;
  return node - h * (keep / len);
}

}  // namespace

// ---- hint card ----

std::vector<HintRow> nodeEditHintRows(AppContext& app) {
  std::vector<HintRow> rows;
  bool anyPath = false;
  if (app.document)
    for (const DocObject& o : selectedObjects(*app.document)) anyPath = anyPath || isPlainPath(o);
  if (anyPath) {
    // A missing pick only greys rows out. They stay in the list, so the card keeps its size when a
    // node is picked or dropped.
    const bool picked = nodeEditTarget(app) != nullptr;
    rows = {{"Click", "a node to pick it", true},
            {"Drag", "a node or handle to move it", true},
            {"Shift+drag", "keep it on a 0 / 45 / 90° line", true},
            {"Alt+drag", "one handle on its own (corner)", true},
            {"Double-click", "a segment to add a node", true},
            {"Del", "delete the picked node", picked},
            {"C", "cut the vector at the cursor", true},
            {"D", "delete the segment at the cursor", true},
            {"L / B / A", "line / curve / arc (A again flips)", picked},
            {"S", "smooth the picked node", picked},
            {"R", "reverse the direction (green = start)", true},
            {"P", "start the vector at the cursor", true}};
  } else {
    rows = {{"Click", "a vector to show its nodes", true}};
  }
  rows.push_back({"Right-click", "node menu", true});
  rows.push_back({"N / Esc", "back to Select", true});
  return rows;
}

namespace {

// The card stays empty (w = 0) when nothing is to be drawn, and keyColumn is filled only together
// with it.
struct HintLayout {
  Rect card;
  double keyColumn = 0;
  double textSize = 0;
};

// Used both for the card's rectangle and for drawing it, so the two cannot disagree.
HintLayout hintLayout(AppContext& app, const std::vector<HintRow>& rows, const Rect& viewRect) {
  HintLayout out;
  if (app.edit.toolMode != ToolMode::nodeEdit || !app.settings.nodeHints || !app.ui || !app.ui->font) return out;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  out.textSize = smallFontSize(ui);
  // The title is measured with the actions although it starts at the card's left edge; this makes
  // the card wide enough for it in any case.
  double keys = 0, actions = textWidth(ui, kHintTitle, out.textSize, 0);
  for (const HintRow& r : rows) {
    keys = std::max(keys, textWidth(ui, r.key, out.textSize, 0));
    actions = std::max(actions, textWidth(ui, r.action, out.textSize, 0));
  }
  const double w = 16 * s + keys + 10 * s + actions;
  // One row more than the list, for the title, and 8 of padding above and below: 14 rows at scale
  // 1 give 15 * 16 + 16 = 256.
  const double h = double(rows.size() + 1) * 16 * s + 16 * s;
  const double left = viewRect.x + viewRect.w - 12 * s - w;
  const double top = viewRect.y + viewRect.h - 12 * s - h;
  // A view too small for the card shows none rather than a card over its edges.
  if (left < viewRect.x || top < viewRect.y) return out;
  out.card = {left, top, w, h};
  out.keyColumn = keys;
  return out;
}

}  // namespace

Rect nodeEditHintsRect(AppContext& app, const Rect& viewRect) {
  return hintLayout(app, nodeEditHintRows(app), viewRect).card;
}

void drawNodeEditHints(AppContext& app, Canvas& canvas, const Rect& viewRect) {
  const std::vector<HintRow> rows = nodeEditHintRows(app);
  const HintLayout lay = hintLayout(app, rows, viewRect);
  // An empty card also covers a missing ui or font, so both can be used below without a further
  // check.
  if (lay.card.w <= 0) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect& c = lay.card;
  fillRoundRect(canvas, c, 4 * s, withAlpha(ui.theme.panelBg, 0.88));
  strokeRoundRect(canvas, c, 4 * s, 1, ui.theme.border);
  // These insets and the gap of 10 have to match the sums in hintLayout, or the text no longer
  // fits the card.
  const double inner = 8 * s, row = 16 * s;
  const double actionX = c.x + inner + lay.keyColumn + 10 * s;
  drawTextAligned(canvas, *ui.font, kHintTitle, {c.x + inner, c.y + inner, c.w - 2 * inner, row}, lay.textSize,
                  ui.theme.text, 0);
  for (size_t k = 0; k < rows.size(); ++k) {
    const double y = c.y + inner + double(k + 1) * row;
    const HintRow& r = rows[k];
    drawTextAligned(canvas, *ui.font, r.key, {c.x + inner, y, lay.keyColumn, row}, lay.textSize,
                    r.enabled ? ui.theme.accent : ui.theme.textMuted, 0);
    drawTextAligned(canvas, *ui.font, r.action, {actionX, y, c.x + c.w - inner - actionX, row}, lay.textSize,
                    r.enabled ? ui.theme.text : ui.theme.textMuted, 0);
  }
}

// ---- picking and inserting ----

NodePick nearestNode(AppContext& app, double x, double y, double tolerance) {
  NodePick best;
  if (!app.document) return best;
  double bestDist = tolerance;
  const Vec2 q{x, y};
  // The comparison is strict: a point exactly at the tolerance is not picked, and at equal
  // distance the one offered first wins. Since a node is offered before its own handles, a handle
  // lying exactly on it yields to the node.
  auto offer = [&](Vec2 p, int32_t id, int32_t vertex, int32_t handle) {
    const double d = dist(p, q);
    if (d < bestDist) {
      bestDist = d;
      best = {id, vertex, handle};
    }
  };
  for (const DocObject& o : selectedObjects(*app.document)) {
    if (!isPlainPath(o)) continue;
    const Path& p = o->path;
    for (int i = 0; i < nodeCount(p); ++i) {
      const PathVertex& v = p.verts[size_t(i)];
      offer(v.p, o->id, i, 0);
      // Other kinds may still hold old c1 and c2 values, as convertToLine leaves them in place, so
      // these must not be offered.
      if (isBezierSegment(p, i)) {
        offer(v.c1, o->id, i, 1);
        offer(v.c2, o->id, i, 2);
      }
    }
  }
  return best;
}

void notePickedStart(AppContext& app) {
  ViewsState& v = viewsOf(app);
  if (!app.document) return;
  const DocObject o = findObject(*app.document, v.nodeEditObjectId);
  if (!o || v.nodeIndex < 0 || v.nodeIndex >= nodeCount(o->path)) return;
  const PathVertex& pv = o->path.verts[size_t(v.nodeIndex)];
  // Has to be taken before the drag's first move, because moveNodeConstrained measures from this
  // position for as long as the drag lasts.
  v.nodeStart = v.dragHandle == 1 ? pv.c1 : v.dragHandle == 2 ? pv.c2 : pv.p;
}

void insertNodeAt(AppContext& app, const DocObject& obj, double x, double y) {
  if (!app.document || !isPlainPath(obj) || segmentCount(obj->path) == 0) return;
  // The parameter is refined on the exact segment: a Bézier split at its flattening's parameter
  // would leave the new node off the curve.
  const PathPoint at = nearestOnPath(obj->path, x, y);
  pushDocUndo(*app.document, "Insert node");
  const int node = insertVertexAt(obj->path, at.segment, at.t);
  ViewsState& v = viewsOf(app);
  // The insertion shifts the indices behind it, so an earlier pick could now name another vertex;
  // the pick goes to the new one instead.
  v.nodeEditObjectId = obj->id;
  v.nodeIndex = node;
  changed(app);
}

std::vector<Vec2> nodePoints(const std::vector<PathVertex>& vertices) {
  std::vector<Vec2> out;
  out.reserve(vertices.size());
  for (const PathVertex& v : vertices) out.push_back(v.p);
  return out;
}

// ---- node operations ----

void nodeEditKeys(AppContext& app) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  const bool ctrl = ctrlDown(ui);
  // Comes before the target check because reversing needs no picked node: a selected path is
  // enough. With Ctrl held the letter is not consumed and stays available to other shortcuts.
  if (!ctrl && keyPressed(ui, Key::r) && canReverse(app)) {
    reverseDirection(app);
    consumeKey(ui, Key::r);
    return;
  }
  if (!nodeEditTarget(app)) return;
  if (deletePressed(ui)) {
    deleteNode(app);
    // Taken in any case: the view's own Delete would remove the whole vector.
    consumeDelete(ui);
    return;
  }
  // Tested after Delete, which also works on the last node of an open path; the operations below
  // need a segment that starts at the node.
  if (ctrl || !nodeStartsSegment(app)) return;
  struct KeyOp {
    Key key;
    void (*op)(AppContext&);
  };
  static const KeyOp ops[] = {{Key::l, convertToLine}, {Key::b, convertToBezier}, {Key::s, smoothNode}, {Key::a, convertToArc}};
  for (const KeyOp& k : ops) {
    // The first match in table order ends the call, so two keys pressed in the same frame run one
    // operation.
    if (!keyPressed(ui, k.key)) continue;
    k.op(app);
    consumeKey(ui, k.key);
    return;
  }
}

bool canReverse(AppContext& app) {
  if (app.edit.toolMode != ToolMode::nodeEdit || !app.document) return false;
  if (nodeEditTarget(app)) return true;
  for (const DocObject& o : selectedObjects(*app.document))
    if (isPlainPath(o)) return true;
  return false;
}

void reverseDirection(AppContext& app) {
  const DocObject o = nodeEditTarget(app);
  if (!o) {
    if (canReverse(app)) reverseSelectedPaths(app);
    return;
  }
  ViewsState& v = viewsOf(app);
  pushDocUndo(*app.document, "Reverse direction");
  // Reversing renumbers the vertices, so the index is mapped along with them to keep the same node
  // picked.
  v.nodeIndex = reversedNodeIndex(int32_t(o->path.verts.size()), o->path.closed, v.nodeIndex);
  o->path = reverseKeepingStart(o->path);
  changed(app);
}

void reverseSelectedPaths(AppContext& app) {
  if (!app.document) return;
  // Pushed once before the loop, so a single undo brings back the whole selection.
  pushDocUndo(*app.document, "Reverse direction");
  for (const DocObject& o : selectedObjects(*app.document))
    if (isPlainPath(o)) o->path = reverseKeepingStart(o->path);
  changed(app);
}

bool canDeleteNode(AppContext& app) {
  const DocObject o = nodeEditTarget(app);
  // A path never drops below two vertices this way: one of three may still lose a node, one of two
  // may not.
  return o && o->path.verts.size() > 2;
}

bool nodeStartsSegment(AppContext& app) { return segmentTarget(app) != nullptr; }

void deleteNode(AppContext& app) {
  if (!canDeleteNode(app)) return;
  const DocObject o = nodeEditTarget(app);
  ViewsState& v = viewsOf(app);
  pushDocUndo(*app.document, "Delete node");
  // The node's own segment goes with it. When B is erased from A, B, C, the segment stored in A
  // runs on to C with A's kind and handles.
  o->path.verts.erase(o->path.verts.begin() + v.nodeIndex);
  // The old index would now name the following vertex, or lie past the end.
  v.nodeIndex = -1;
  changed(app);
}

void convertToLine(AppContext& app) {
  const DocObject o = segmentTarget(app);
  if (!o) return;
  pushDocUndo(*app.document, "Convert to line");
  PathVertex& pv = o->path.verts[size_t(viewsOf(app).nodeIndex)];
  pv.kind = SegmentKind::line;
  pv.bulge = 0;
  changed(app);
}

void convertToBezier(AppContext& app) {
  const DocObject o = segmentTarget(app);
  if (!o) return;
  const int i = viewsOf(app).nodeIndex;
  Path& p = o->path;
  // The midpoint is read before the kind changes, since pointAt follows the segment's present
  // shape.
  const Vec2 a = p.verts[size_t(i)].p, b = nextPoint(p, i), m = pointAt(p, i, 0.5);
  pushDocUndo(*app.document, "Convert to bezier");
  PathVertex& pv = p.verts[size_t(i)];
  pv.kind = SegmentKind::bezier;
  // Each handle lies 66 percent of the way from its end to the midpoint. A line from (0, 0) to (9,
  // 0) has its midpoint at 4.5 and gets handles at 2.97 and 6.03. An arc's midpoint lies off the
  // chord, so the curve bends to the same side.
  pv.c1 = a + (m - a) * 0.66;
  pv.c2 = b + (m - b) * 0.66;
  changed(app);
}

void smoothNode(AppContext& app) {
  const DocObject o = segmentTarget(app);
  if (!o) return;
  Path& p = o->path;
  const int i = viewsOf(app).nodeIndex;
  const int h = previousSegment(p, i);
  // The first node of an open path has no incoming segment to be in line with.
  if (h < 0) return;
  pushDocUndo(*app.document, "Smooth node");
  PathVertex& prev = p.verts[size_t(h)];
  PathVertex& node = p.verts[size_t(i)];
  const Vec2 P = node.p, N = nextPoint(p, i), Q = prev.p;
  // On each side the tangent is aimed at the Bézier handle, or at the neighbouring vertex when the
  // segment is a line or an arc. With straight segments from (0, 0) over (5, 5) to (10, 0), the
  // direction becomes (1, 0).
  const Vec2 cin = prev.kind == SegmentKind::bezier ? prev.c2 : Q;
  const Vec2 cout = node.kind == SegmentKind::bezier ? node.c1 : N;
  Vec2 d = cout - cin;
  // Handles that coincide give no direction, so the chord between the two neighbours stands in.
  if (std::hypot(d.x, d.y) < 1e-9) d = N - Q;
  const double len = std::hypot(d.x, d.y);
  // Still no direction, as on a closed path of two straight segments, where both neighbours are
  // the same point. The path keeps its shape.
  if (len <= 1e-9) {
    changed(app);
    return;
  }
  const Vec2 u = d / len;
  // A handle keeps its length unless it is shorter than 0.3 of the chord: a length of 1 on a chord
  // of 10 grows to 3.
  const double lout = std::max(0.3 * dist(N, P), dist(cout, P));
  const double lin = std::max(0.3 * dist(P, Q), dist(P, cin));
  // A segment that becomes a Bézier here also needs its far handle; it is put on the far vertex in
  // place of whatever value was stored.
  if (prev.kind != SegmentKind::bezier) {
    prev.kind = SegmentKind::bezier;
    prev.c1 = Q;
  }
  // Both handles lie on one line through the node, on opposite sides, which is what makes it
  // smooth. prev and node are always two vertices, since previousSegment gives -1 on a path of
  // one.
  prev.c2 = P - u * lin;
  if (node.kind != SegmentKind::bezier) {
    node.kind = SegmentKind::bezier;
    node.c2 = N;
  }
  node.c1 = P + u * lout;
  changed(app);
}

void convertToArc(AppContext& app) {
  const DocObject o = segmentTarget(app);
  if (!o) return;
  pushDocUndo(*app.document, "Convert to arc");
  PathVertex& pv = o->path.verts[size_t(viewsOf(app).nodeIndex)];
  if (pv.kind == SegmentKind::arc) {
    // The sign of a bulge tells on which side of the chord the arc lies, so the same operation
    // applied again mirrors it.
    pv.bulge = -pv.bulge;
  } else {
    pv.kind = SegmentKind::arc;
    pv.bulge = kQuarterBulge;
  }
  changed(app);
}

// ---- node drags ----

void moveNodeDrag(AppContext& app, double x, double y, bool alt) {
  ViewsState& v = viewsOf(app);
  if (!app.document) return;
  // One undo step covers the whole drag. It is pushed at the first move rather than at the press,
  // so a click that only picks a node adds none.
  if (v.firstMove) {
    pushDocUndo(*app.document, "Move node");
    v.firstMove = false;
  }
  const DocObject o = findObject(*app.document, v.nodeEditObjectId);
  if (!o || v.nodeIndex < 0 || v.nodeIndex >= nodeCount(o->path)) return;
  Path& p = o->path;
  const int i = v.nodeIndex;
  PathVertex& node = p.verts[size_t(i)];
  const Vec2 to{x, y};
  if (v.dragHandle == 2) {
    node.c2 = to;
    // c2 sits at the segment's end, so the handle opposite it belongs to the next node: on a
    // closed path of four vertices, dragging c2 of vertex 3 turns c1 of vertex 0. Without alt this
    // happens even if the node was a corner before.
    const int n = nextNode(p, i);
    if (!alt && n >= 0 && isBezierSegment(p, n)) {
      PathVertex& next = p.verts[size_t(n)];
      const Vec2 h = to - next.p;
      if (std::hypot(h.x, h.y) > 1e-9) next.c1 = opposite(next.p, next.c1, h);
    }
  } else if (v.dragHandle == 1) {
    node.c1 = to;
    const int h0 = previousSegment(p, i);
    if (!alt && h0 >= 0 && isBezierSegment(p, h0)) {
      PathVertex& prev = p.verts[size_t(h0)];
      const Vec2 h = to - node.p;
      if (std::hypot(h.x, h.y) > 1e-9) prev.c2 = opposite(node.p, prev.c2, h);
    }
  } else {
    const Vec2 delta = to - node.p;
    node.p = to;
    // Both handles at this node move with it, its own c1 and the previous segment's c2, so the
    // tangent there is kept. The node's own c2 belongs to the next node and stays.
    if (isBezierSegment(p, i)) node.c1 = node.c1 + delta;
    const int h0 = previousSegment(p, i);
    if (h0 >= 0 && isBezierSegment(p, h0)) {
      PathVertex& prev = p.verts[size_t(h0)];
      prev.c2 = prev.c2 + delta;
    }
  }
  changed(app);
}

void moveNodeConstrained(AppContext& app, double x, double y, double pressX, double pressY, bool alt) {
  ViewsState& v = viewsOf(app);
  const Snap45 s = snap45(x - pressX, y - pressY);
  v.angleGuide = {true, v.nodeStart, app.document ? jobStockTopZ(app.document->job) : 0.0, s.angle};
  // The snapped move counts from where the node was, not from the press: pressed 1 mm beside a
  // node at (10, 10), it still starts at (10, 10) and does not jump by that offset.
  const Vec2 to = v.nodeStart + s.vec;
  moveNodeDrag(app, to.x, to.y, alt);
}

}  // namespace mirsel
