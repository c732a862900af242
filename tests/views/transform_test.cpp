// Scaling and rotating the selection by its handles, as the view drives the drag: the press takes
// the snapshot, each move rebuilds the selection from it, one undo step per drag.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "views/handles.h"
#include "views/transform.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using viewtest::ViewsFixture;

// Drives a handle drag step by step: press() fills the view state as a click on a handle would,
// then the tests call scaleSelectionDrag or rotateSelectionDrag and read the live objects back.
// Each move works from the clones in views().selectionSnapshot, so a press must come before the
// moves and rounding cannot build up from one move to the next. The first move of a gesture pushes
// its undo step, later moves add none, and release() drops the snapshot. The last test stands
// apart and checks the angle measurement on plain numbers.
class SelectionDrag : public ViewsFixture {
 protected:
  // What the view does at a press on a handle.
  void press(int32_t handle, Vec2 pointer) {
    ViewsState& v = views();
    v.dragHandle = handle;
    beginGesture(app);
    v.selectionAngle = 0;
    v.selectionSnapshot.clear();
    // Clones, because the moves write to the live objects: a snapshot that shared them would
    // change under the drag.
    for (const DocObject& o : selectedObjects(doc())) v.selectionSnapshot.push_back(cloneObject(*o));
    // Handles 0 to 7 scale the box and 8 rotates it, which has no box point to index here. The
    // tests press exactly on the handle's point, so the offset is zero and a move's target is
    // where the handle goes.
    if (handle <= 7) v.grabOffset = pointer - handlePoints(handleBox(app, false))[size_t(handle)];
  }
  void release() { views().selectionSnapshot.clear(); }
  DocObject box10x20() {
    DocObject o = addPath(rectPath(0, 0, 10, 20));
    o->selected = true;
    return o;
  }
};

TEST_F(SelectionDrag, ScaleFactorsTable) {
  struct Case {
    const char* what;
    int32_t handle;
    Vec2 to;
    bool shift, ctrl;
    Bounds want;
  };
  // The box is 10 x 20 and the pivot is the opposite side or corner. Moving handle 7 to (15, 22)
  // gives factors 1.5 and 1.1; the larger change wins, so both become 1.5 and the box 15 x 30.
  // With Ctrl the pivot is (5, 10): the factors are 10/5 = 2 and 12/10 = 1.2, and 2 for both gives
  // -5..15 by -10..30.
  const std::vector<Case> cases = {
      {"corner, uniform by the larger change", 7, {15, 22}, false, false, {0, 0, 15, 30}},
      {"corner with Shift: free", 7, {15, 22}, true, false, {0, 0, 15, 22}},
      {"corner with Ctrl: about the centre", 7, {15, 22}, false, true, {-5, -10, 15, 30}},
      {"top middle keeps x", 6, {30, 25}, false, false, {0, 0, 10, 25}},
      {"middle right keeps y", 4, {12, 99}, false, false, {0, 0, 12, 20}},
      {"middle right across the pivot mirrors", 4, {-5, 10}, false, false, {-5, 0, 0, 20}},
      {"lower left corner", 0, {-10, -10}, true, false, {-10, -10, 10, 20}},
      {"equal changes: sy", 7, {12, 24}, false, false, {0, 0, 12, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc().objects.clear();
    // Without this the undo names checked below would pile up from case to case.
    doc().undoStack.clear();
    DocObject o = box10x20();
    const int32_t id = o->id;
    press(c.handle, handlePoints(Bounds{0, 0, 10, 20})[size_t(c.handle)]);
    scaleSelectionDrag(app, c.to.x, c.to.y, c.shift, c.ctrl);
    const Bounds b = objectBounds(*o);
    EXPECT_NEAR(b.minX, c.want.minX, 1e-12);
    EXPECT_NEAR(b.minY, c.want.minY, 1e-12);
    EXPECT_NEAR(b.maxX, c.want.maxX, 1e-12);
    EXPECT_NEAR(b.maxY, c.want.maxY, 1e-12);
    EXPECT_EQ(o->id, id);
    EXPECT_TRUE(o->selected);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Scale"});
    release();
  }
}

TEST_F(SelectionDrag, OntoThePivotKeepsTheLastShape) {
  DocObject o = box10x20();
  press(4, {10, 10});
  scaleSelectionDrag(app, 14, 10, false, false);
  // The pivot is at x = 0 and the box was 10 wide at the press, so the factor is 5e-6. The move is
  // skipped and the 14 from the move before stays.
  scaleSelectionDrag(app, 0.00005, 10, false, false);  // |sx| <= 1e-4
  const Bounds b = objectBounds(*o);
  EXPECT_NEAR(b.maxX, 14, 1e-12);
}

TEST_F(SelectionDrag, ZeroHeightCannotScaleButRotates) {
  DocObject line = addPath(pathFromPoints({{0, 5}, {10, 5}}, false));
  line->selected = true;
  press(7, {10, 5});
  scaleSelectionDrag(app, 20, 8, false, false);
  EXPECT_EQ(line->path.verts[1].p, (Vec2{10, 5}));
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Scale"});  // the first move pushes even so
  release();
  press(8, {20, 20});
  // Half a turn's half about the centre (5, 5): (0, 5) goes to (5, 0) and (10, 5) to (5, 10).
  rotateSelectionDrag(app, 90);
  EXPECT_NEAR(line->path.verts[0].p.x, 5, 1e-12);
  EXPECT_NEAR(line->path.verts[0].p.y, 0, 1e-12);
  EXPECT_NEAR(line->path.verts[1].p.y, 10, 1e-12);
  EXPECT_DOUBLE_EQ(views().selectionAngle, 90);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Scale", "Rotate"}));
}

TEST_F(SelectionDrag, ThousandSmallMovesEqualOneMove) {
  DocObject a = box10x20();
  DocObject b = addPath(circlePath(30, 5, 4));
  b->selected = true;
  // Both to the end point in one move, on a copy of the document.
  press(7, {34, 20});
  // The two shapes together span 0..34 by 0..20, which puts handle 7 at (34, 20).
  const Vec2 end{51.37, 33.9};
  scaleSelectionDrag(app, end.x, end.y, true, false);
  const Path oneA = a->path, oneB = b->path;
  undo(doc());
  // Undo restores clones: take the live objects again.
  a = doc().objects[0];
  b = doc().objects[1];
  ASSERT_TRUE(a->selected && b->selected);
  press(7, {34, 20});
  for (int i = 1; i <= 1000; ++i) {
    const double t = i / 1000.0;
    // The sine makes the pointer wander up to 0.3 mm off the straight way, so the moves in between
    // really differ from the final one.
    scaleSelectionDrag(app, 34 + (end.x - 34) * t + 0.3 * std::sin(i), 20 + (end.y - 20) * t, true, false);
  }
  scaleSelectionDrag(app, end.x, end.y, true, false);
  ASSERT_EQ(a->path.verts.size(), oneA.verts.size());
  for (size_t i = 0; i < oneA.verts.size(); ++i) {
    EXPECT_NEAR(a->path.verts[i].p.x, oneA.verts[i].p.x, 1e-9);
    EXPECT_NEAR(a->path.verts[i].p.y, oneA.verts[i].p.y, 1e-9);
  }
  for (size_t i = 0; i < oneB.verts.size(); ++i) {
    EXPECT_NEAR(b->path.verts[i].p.x, oneB.verts[i].p.x, 1e-9);
    EXPECT_NEAR(b->path.verts[i].p.y, oneB.verts[i].p.y, 1e-9);
    EXPECT_NEAR(b->path.verts[i].c1.x, oneB.verts[i].c1.x, 1e-9);
    EXPECT_NEAR(b->path.verts[i].bulge, oneB.verts[i].bulge, 1e-9);
  }
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Scale"});
  // Rotation likewise.
  release();
  press(8, {0, 0});
  // The angle is the total since the press, not an increment: the last call passes 0.037 * 1000 =
  // 37 degrees, the same as the single move below.
  for (int i = 1; i <= 1000; ++i) rotateSelectionDrag(app, 0.037 * i);
  const Path manyA = a->path;
  undo(doc());
  a = doc().objects[0];
  press(8, {0, 0});
  rotateSelectionDrag(app, 37);
  for (size_t i = 0; i < manyA.verts.size(); ++i) {
    EXPECT_NEAR(a->path.verts[i].p.x, manyA.verts[i].p.x, 1e-9);
    EXPECT_NEAR(a->path.verts[i].p.y, manyA.verts[i].p.y, 1e-9);
  }
}

TEST_F(SelectionDrag, PressAndReleaseWithoutMovePushesNothing) {
  box10x20();
  press(7, {10, 20});
  release();
  EXPECT_TRUE(doc().undoStack.empty());
  // A gesture that pushed and then changed nothing can withdraw its step.
  press(7, {10, 20});
  EXPECT_TRUE(pushGestureUndo(app, "Move"));
  // False because the gesture already has its step, which is how a long drag stays one undo step.
  EXPECT_FALSE(pushGestureUndo(app, "Move"));
  withdrawGestureUndo(app);
  EXPECT_TRUE(doc().undoStack.empty());
}

TEST(AngleBetween, StepsAndRange) {
  struct Case {
    double degrees;
    bool shift, ctrl;
    double want;
  };
  const std::vector<Case> cases = {
      {37, false, false, 37}, {37, true, false, 30}, {37, false, true, 35}, {37, true, true, 30},
      {-172.4, false, true, -170}, {179, false, false, 179}, {190, false, false, -170}, {-200, false, false, 160},
  };
  for (const Case& c : cases) {
    // The start direction lies at 30 degrees and the end at 30 plus the case's angle, seen from
    // (1, 2). The radii 1 and 5 differ on purpose: distance must not matter. Results wrap to half
    // a turn either way, so 190 reads -170, and with both keys held Shift's 30 beats Ctrl's 35.
    const double a = (30 + c.degrees) * std::numbers::pi / 180, s = 30 * std::numbers::pi / 180;
    EXPECT_NEAR(angleBetween(1, 2, 1 + std::cos(s), 2 + std::sin(s), 1 + 5 * std::cos(a), 2 + 5 * std::sin(a), c.shift,
                             c.ctrl),
                c.want, 1e-9)
        << c.degrees;
  }
}

}  // namespace
}  // namespace mirsel
