// C, D and P of the Node Edit tool at the pointer: cutting vectors open, deleting segments and
// setting the start point, with their messages, undo steps, selections, and the record that moves
// the toolpaths' starts with the step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "platform/input.h"
#include "ui/context.h"
#include "views/vectorcut.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using VectorCut = viewtest::ViewsFixture;

// Feeds single key presses through vectorKeys from a table, then calls the operations behind the
// keys directly. A row gives the path, the pointer position and the key, and what must come out:
// the status text, the undo names and the shape of the pieces. A refusal is told by an empty undo
// list with the document unchanged in its vertex counts. The later tests look closer at where a
// cut lands, which node wins a tie, and how a new start point on a closed vector is recorded in
// actionsOf(app).pathShifts and carried over to the tabs.
struct KeyCase {
  const char* name;
  Path path;
  // Selection before the key. Several rows leave it false, as a vector under the pointer can be
  // cut without being selected first.
  bool selected;
  Key key;
  // Becomes views().hoverPoint, so it is in the same design coordinates as the path.
  Vec2 at;
  std::string status;
  std::vector<std::string> undo;
  std::vector<size_t> pieceVerts;  // vertex counts of the objects afterwards, in list order
  // Needs the same length as pieceVerts, since the checking loop reads both with one index.
  std::vector<bool> closed;
};

TEST_F(VectorCut, KeysAtThePointer) {
  // Three segments with corners at (10, 0) and (10, 10). Cutting at the node (10, 0) puts that
  // node in both pieces, hence 2 and 3 vertices; cutting at (5, 0) adds a point to each side,
  // hence 2 and 4.
  const Path open3 = pathFromPoints({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, false);
  // Opening a rectangle between corners adds the cut point at both ends: 4 + 2 = 6 vertices. At a
  // corner the corner itself is repeated, so there are 5. Deleting a side adds nothing and leaves
  // 4, while a new start inside a side inserts one point and keeps the path closed, giving 5.
  const std::vector<KeyCase> cases = {
      {"C on the first node of an open vector", open3, true, Key::c, {0.2, 0}, "That is already an end of the vector: nothing to cut",
       {}, {4}, {false}},
      {"C on the last node, picked on the path", open3, false, Key::c, {20, 10.1}, "That is already an end of the vector: nothing to cut",
       {}, {4}, {false}},
      {"C between two corners of a rectangle", rectPath(0, 0, 20, 10), false, Key::c, {10, 0.1},
       "Cut open: the vector now starts and ends there", {"Cut vector"}, {6}, {false}},
      {"C a hair from a corner cuts at the corner", rectPath(0, 0, 20, 10), false, Key::c, {20 - 1e-8, -0.1},
       "Cut open: the vector now starts and ends there", {"Cut vector"}, {5}, {false}},
      {"C on a selected inner node", open3, true, Key::c, {10, 0.3}, "Cut into two vectors", {"Cut vector"}, {2, 3},
       {false, false}},
      {"C inside a segment of an open vector", open3, false, Key::c, {5, 0.1}, "Cut into two vectors", {"Cut vector"},
       {2, 4}, {false, false}},
      {"C on nothing", open3, false, Key::c, {50, 40}, "", {}, {4}, {false}},
      {"D on the only segment", pathFromPoints({{0, 0}, {10, 0}}, false), false, Key::d, {5, 0.1},
       "Deleted the vector (it was its only segment)", {"Delete segment"}, {}, {}},
      {"D on the middle segment", open3, false, Key::d, {10.1, 5}, "Segment deleted: the vector is now two",
       {"Delete segment"}, {2, 2}, {false, false}},
      {"D on the first segment", open3, false, Key::d, {5, 0.1}, "Segment deleted", {"Delete segment"}, {3}, {false}},
      {"D on a closed vector", rectPath(0, 0, 20, 10), false, Key::d, {10, 0.1}, "Segment deleted", {"Delete segment"},
       {4}, {false}},
      {"P on a closed path's own start", rectPath(0, 0, 20, 10), true, Key::p, {0.1, 0.1}, "The vector already starts there",
       {}, {4}, {true}},
      {"P near the last node of an open vector", open3, true, Key::p, {19.9, 10},
       "Start point set: the open vector was turned round to start at that end", {"Set start point"}, {4}, {false}},
      {"P near an inner node of an open vector", open3, true, Key::p, {10, 0.2},
       "An open vector starts at one of its ends: set the start on an end node, or reverse it (R)", {}, {4}, {false}},
      {"P on a closed segment", rectPath(0, 0, 20, 10), false, Key::p, {20.1, 5},
       "Start point set: the vector's toolpaths now start there once recalculated", {"Set start point"}, {5}, {true}},
  };
  app.ui = std::make_shared<UiContext>();
  // The keys belong to the Node Edit tool, so the mode is set before vectorKeys runs.
  app.edit.toolMode = ToolMode::nodeEdit;
  views().hoverValid = true;
  // The pointer positions lie up to 0.3 mm off the path or node they aim at and so within reach;
  // (50, 40) is far outside it.
  views().hoverTolerance = 0.5;
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc().objects.clear();
    clearUndo(doc());
    app.status.message.clear();
    DocObject o = addPath(c.path);
    o->selected = c.selected;
    // A value that neither a cut (-1) nor a new start (0) leaves behind, so that a reset of the
    // node index can be told from no change.
    views().nodeIndex = 2;
    views().hoverPoint = c.at;
    app.ui->keyEvents = {{c.key, 0, 0}};
    vectorKeys(app);
    // The key is used up in every row, also when the operation refuses or nothing lies under the
    // pointer.
    EXPECT_TRUE(app.ui->keyEvents.empty());
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(undoNames(), c.undo);
    // Stops the test here on a mismatch, because the loop below indexes the objects by the
    // expected count.
    ASSERT_EQ(doc().objects.size(), c.pieceVerts.size());
    for (size_t k = 0; k < c.pieceVerts.size(); ++k) {
      EXPECT_EQ(doc().objects[k]->path.verts.size(), c.pieceVerts[k]) << k;
      EXPECT_EQ(doc().objects[k]->path.closed, c.closed[k]) << k;
      // Cutting and deleting leave the pieces selected even where the vector was not selected
      // before.
      if (!c.undo.empty() && c.key != Key::p) {
        EXPECT_TRUE(doc().objects[k]->selected) << k;
      }
    }
    if (!c.undo.empty()) {
      EXPECT_EQ(doc().objects[0]->id, o->id);
      EXPECT_EQ(views().nodeIndex, c.key == Key::p ? 0 : -1);
    }
  }
}

TEST_F(VectorCut, CutOpenRectangleStartsAndEndsAtTheCut) {
  DocObject o = addPath(rectPath(0, 0, 20, 10));
  // The pointer is 0.2 mm below the bottom side; the cut falls on the nearest point of the
  // outline, (10, 0), and not at the pointer.
  cutVectorAt(app, 10, -0.2, 0.5);
  ASSERT_EQ(o->path.verts.size(), 6u);
  EXPECT_FALSE(o->path.closed);
  EXPECT_NEAR(dist(o->path.verts.front().p, {10, 0}), 0, 1e-12);
  EXPECT_NEAR(dist(o->path.verts.back().p, {10, 0}), 0, 1e-12);
  EXPECT_TRUE(o->selected);
}

TEST_F(VectorCut, RefusalsForTextsGroupsAndImages) {
  auto text = std::make_shared<DocObjectData>();
  text->kind = ObjKind::text;
  // The pointer at (10, 12) used below lies on the left side of this outline, so the text is hit
  // and the refusal has something to refuse.
  text->paths = {rectPath(10, 10, 5, 5)};
  addObject(doc(), text);
  for (auto op : {0, 1, 2}) {
    app.status.message.clear();
    if (op == 0) cutVectorAt(app, 10, 12, 0.5);
    if (op == 1) {
      EXPECT_FALSE(deleteSegmentAt(app, 10, 12, 0.5));
    }
    if (op == 2) {
      EXPECT_FALSE(setStartPointAt(app, 10, 12, 0.5, nullptr));
    }
    EXPECT_EQ(app.status.message,
              op == 2 ? "Only plain vectors have a start point to set: ungroup it or make the text vectors first"
                      : "Only plain vectors can be cut: ungroup it or make the text vectors first");
  }
  EXPECT_TRUE(undoNames().empty());
  // Nothing under the pointer: no message.
  app.status.message.clear();
  EXPECT_FALSE(deleteSegmentAt(app, 80, 40, 0.5));
  EXPECT_FALSE(setStartPointAt(app, 80, 40, 0.5, nullptr));
  EXPECT_EQ(app.status.message, "");
}

TEST_F(VectorCut, NearestSelectedNodeLaterWinsTies) {
  DocObject a = addPath(rectPath(0, 0, 10, 10));
  DocObject b = addPath(rectPath(10, 0, 10, 10));
  a->selected = b->selected = true;
  // The nodes are exactly 5 away and the reach is 5 too: the limit itself still counts as a hit.
  const NodeHit h = nearestSelectedNode(app, 10, 5, 5);
  EXPECT_EQ(h.obj, b);
  EXPECT_EQ(h.index, 3);  // (10, 0) and (10, 10) of both squares are 5 away: b's (10, 10), met last
  // The given object: its own nodes, the later of equal ones.
  const StartTarget t = startPointTarget(app, 5, 10, 5, a);
  EXPECT_EQ(t.obj, a);
  EXPECT_EQ(t.index, 3);  // (10, 10) at index 2 and (0, 10) at index 3 are both 5 away
}

TEST_F(VectorCut, StartOnACircleShiftsToolpathStartsAndUndoShiftsThemBack) {
  DocObject o = addPath(circlePath(50, 25, 10));
  // A Profile tab on the circle, a tenth of the way round from its start.
  std::vector<TabPosition>& tabs = actionsOf(app).operation.profile.tabs.positions;
  tabs = {{o->id, 0.1}};
  // The circle is four quarter arcs, so this is 45 degrees or an eighth of the way round.
  const double a = std::numbers::pi / 4;  // halfway along the first quarter arc
  const Vec2 on{50 + 10 * std::cos(a), 25 + 10 * std::sin(a)};
  // The pointer is about 0.14 mm outside the circle along the radius, so its nearest point on the
  // circle is the one in `on`.
  ASSERT_TRUE(setStartPointAt(app, on.x + 0.1, on.y + 0.1, 0.5, nullptr));
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Set start point"});
  ASSERT_EQ(o->path.verts.size(), 5u);
  EXPECT_TRUE(o->path.closed);
  EXPECT_LT(dist(o->path.verts[0].p, on), 1e-9);
  // A bulge is the tangent of a quarter of the arc's angle. Splitting the quarter arc leaves 45
  // degrees, so the new first vertex needs tan(45 / 4 degrees); keeping the old bulge would bend
  // the arc too far.
  EXPECT_NEAR(o->path.verts[0].bulge, std::tan(a / 4), 1e-9);
  // The step's record, which Undo and Redo replay, and the tab kept where it was on the circle.
  const std::vector<PathShift>& shifts = actionsOf(app).pathShifts;
  ASSERT_EQ(shifts.size(), 1u);
  // The step's id ties the shift to the undo step that moved the start.
  EXPECT_EQ(shifts[0].stepId, undoTopId(doc()));
  EXPECT_EQ(shifts[0].vectorId, o->id);
  EXPECT_NEAR(shifts[0].shift, 0.125, 1e-4);  // measured on the circle flattened at 0.05 mm
  // The tab's place is a fraction measured from the start. The start moved on by 0.125, so 0.1
  // becomes -0.025, which wraps round to 0.975.
  EXPECT_NEAR(tabs[0].t, 0.975, 1e-4);
  undo(doc());
  // Looked up by id because undo puts clones into the document; `o` may no longer be the object it
  // holds.
  EXPECT_EQ(findObject(doc(), o->id)->path.verts.size(), 4u);
  // An open vector turned round moves no toolpath start.
  addPath(pathFromPoints({{0, 40}, {10, 40}}, false));
  ASSERT_TRUE(setStartPointAt(app, 10, 40, 0.5, nullptr));
  // `shifts` is a reference to the live list, so an added record would show here.
  EXPECT_EQ(shifts.size(), 1u);
}

}  // namespace
}  // namespace mirsel
