// The component tree in scripted frames on the recording backend: nesting and the sheet filter,
// the tick, fold and delete buttons, clicks that select, and the drag that reorders a component
// within its own list (drop places, the click threshold, Escape, the undo steps).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/modelundo.h"
#include "componentforms_support.h"
#include "panels/componenttree.h"
#include "panels/panelsstate.h"
#include "panels_fixture.h"
#include "relief/relief.h"
#include "ui/context.h"

namespace mirsel {
namespace {

// Drives the component tree through scripted input frames and checks the rows it reports, the
// selection, the order of the component lists and the undo steps. The draw function set in the
// constructor lays out the rows, hands them to the drag handling and copies the results of that
// pass into members, which the tests read once a frame has run. The point helpers draw a frame
// themselves before they measure, so a point fits the layout of that moment and has to be taken
// again after anything moves the rows. Components are built straight in the model, so the undo
// list starts empty.
class CompTreeFrames : public PanelsTest {
 protected:
  CompTreeFrames() {
    relief = componentFormsModel(app);
    // The drag works on the rows of the same pass, so the rows come first. Escape is sampled last:
    // it then tells whether the drag handling left the key for code that runs later in the frame.
    draw = [this] {
      TreePass pass{app, *ui, 0, {}};
      componentTreeRows(relief->components, 0, 0, pass);
      componentTreeDrag(app, pass.rows);
      rows = pass.rows;
      deleteId = pass.deleteId;
      escapeSeenAfter = keyPressed(*ui, Key::escape);
    };
  }

  ComponentPtr part(const std::string& name, int32_t sheet = 0) {
    ComponentPtr c = newComponent(*relief, name, "shape");
    c->field = newHeightGrid(4, 4, 0, 0, relief->cell, 1);
    addComponent(*relief, c, true);
    // The sheet is written after the component has joined the model, so the test's number is the
    // one that stands. Sheet numbers count from 1, and 0 belongs to no single sheet, so such a
    // part is listed whichever sheet is active.
    c->sheet = sheet;
    return c;
  }
  // A group of the named components, taken out of the top level, put back at the end.
  ComponentPtr group(const std::string& name, const std::vector<ComponentPtr>& members, bool expanded = true) {
    return componentFormsGroup(*relief, name, members, expanded);
  }
  static std::vector<std::string> names(const std::vector<ComponentPtr>& list) {
    std::vector<std::string> out;
    for (const ComponentPtr& c : list) out.push_back(c->name);
    return out;
  }
  std::vector<std::string> drawnNames() {
    // A fresh frame comes first, so the names reflect model changes made since the last one.
    frame();
    std::vector<std::string> out;
    for (const TreeRow& r : rows) out.push_back(findComponent(*relief, r.componentId)->name);
    return out;
  }
  // The reference points into the rows of the last frame, and the next frame overwrites them.
  // Callers that go on to draw copy the rectangle out.
  const TreeRow& rowOf(const ComponentPtr& c) {
    for (const TreeRow& r : rows)
      if (r.componentId == c->id) return r;
    ADD_FAILURE() << "no row for " << c->name;
    return rows.front();
  }
  // A point on the middle line of the row's name cell. The fraction runs down the row's height:
  // 0.2 is in the upper half, 0.8 in the lower half, and a value above 1, such as 1.4, lies below
  // the row.
  Vec2 on(const ComponentPtr& c, double fraction) {
    frame();
    const Rect r = rowOf(c).rect;
    return vec2(r.x + r.w / 2, r.y + r.h * fraction);
  }
  // The cell of the fold button and of the delete button of a row: the row's cells are 22, 18,
  // the name and 22 pixels wide with equal gaps.
  Vec2 foldOf(const ComponentPtr& c) {
    frame();
    const Rect r = rowOf(c).rect;
    // The row's rectangle is its name cell, which starts after 22 + gap + 18 + gap pixels. Taking
    // off the 40 pixels of cells and halving gives one gap: a name cell starting 48 pixels in
    // means a gap of 4, which puts the middle of the fold button at 22 + 4 + 9 = 35.
    const double gap = (r.x - column().x - 40) / 2;
    return vec2(column().x + 22 + gap + 9, r.y + r.h / 2);
  }
  Vec2 tickOf(const ComponentPtr& c) {
    frame();
    const Rect r = rowOf(c).rect;
    return vec2(column().x + 11, r.y + r.h / 2);
  }
  Vec2 deleteOf(const ComponentPtr& c) {
    frame();
    const Rect r = rowOf(c).rect;
    return vec2(column().x + column().w - 11, r.y + r.h / 2);
  }
  // Each event gets a frame of its own, so the tree sees the press, the movement and the release
  // one after another. Both points are fixed before the press, and the last move takes the pointer
  // off the rows so that the next action starts clear of them.
  void dragTo(Vec2 from, Vec2 to) {
    frame({uitest::moveTo(from.x, from.y)});
    frame({uitest::pressAt(from.x, from.y)});
    frame({uitest::moveTo(to.x, to.y)});
    frame({uitest::moveTo(to.x, to.y)});
    frame({uitest::releaseAt(to.x, to.y)});
    frame({uitest::moveTo(1, 1)});
  }
  size_t steps() { return actionsOf(app).modelUndo.size(); }

  ReliefPtr relief;
  std::vector<TreeRow> rows;
  // Written anew by every frame, so a reported delete click can be read only until the next frame
  // runs; 0 means none.
  int32_t deleteId = 0;
  bool escapeSeenAfter = false;
};

TEST_F(CompTreeFrames, RowsNestByGroupAndOnlyTheTopLevelFollowsTheSheet) {
  app.document->activeSheet = 1;  // sheet number 2
  // Sheet 0 is listed on sheet 2 as well, the part on sheet 3 is not, and M1 shows although it is
  // on sheet 3 because it sits inside a group.
  const ComponentPtr a = part("A");
  const ComponentPtr elsewhere = part("Elsewhere", 3);
  const ComponentPtr here = part("Here", 2);
  const ComponentPtr m1 = part("M1", 3);  // a member of another sheet stays listed
  const ComponentPtr m2 = part("M2");
  const ComponentPtr inner = group("Inner", {m1, m2});
  const ComponentPtr m3 = part("M3");
  const ComponentPtr outer = group("Outer", {inner, m3});
  const ComponentPtr folded = group("Folded", {part("Hidden")}, false);
  EXPECT_EQ(drawnNames(), (std::vector<std::string>{"A", "Here", "Outer", "Inner", "M1", "M2", "M3", "Folded"}));
  struct Want {
    ComponentPtr c;
    int32_t parent, index, depth;
  };
  // The index is the place in the parent's own list, counting components that are not drawn.
  // Elsewhere holds place 1 of the top level, so Here has index 2 although it is the second row.
  // Parent 0 stands for the top level.
  for (const Want& w : std::vector<Want>{{a, 0, 0, 0}, {here, 0, 2, 0}, {outer, 0, 3, 0}, {inner, outer->id, 0, 1},
                                         {m1, inner->id, 0, 2}, {m2, inner->id, 1, 2}, {m3, outer->id, 1, 1},
                                         {folded, 0, 4, 0}}) {
    SCOPED_TRACE(w.c->name);
    const TreeRow& r = rowOf(w.c);
    EXPECT_EQ(r.parentId, w.parent);
    EXPECT_EQ(r.index, w.index);
    EXPECT_EQ(r.depth, w.depth);
  }
  // Rows stand 2 pixels apart.
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_NEAR(rows[i].rect.y - (rows[i - 1].rect.y + rows[i - 1].rect.h), 2, 1e-9);
  (void)elsewhere;
}

// A tree scrolled inside a clip draws only the rows in sight, yet every row keeps the place the
// whole tree gives it, so that a drag finds its drop place among rows out of sight.
TEST_F(CompTreeFrames, RowsOutsideTheClipKeepTheirPlacesAndDrawNothing) {
  std::vector<ComponentPtr> members;
  for (int i = 0; i < 30; ++i) members.push_back(part("P" + std::to_string(i)));
  group("G", members);
  frame();
  // A copy, because the next frame replaces the rows. Row 0 is the group, so row n is the part
  // named P with n - 1.
  const std::vector<TreeRow> whole = rows;
  const size_t wholeVertices = canvas->vertices.size();
  // The original function is copied before draw is replaced; calling draw from inside the new one
  // would make it call itself without end.
  const auto drawTree = draw;
  // From the top of row 5 to the top of row 9, which leaves rows 5 to 8 and the gap below them in
  // sight.
  const Rect sight{column().x, whole[5].rect.y, column().w, whole[9].rect.y - whole[5].rect.y};
  draw = [&] {
    pushClip(*canvas, sight);
    drawTree();
    popClip(*canvas);
  };
  frame();
  ASSERT_EQ(rows.size(), whole.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].componentId, whole[i].componentId);
    EXPECT_EQ(rows[i].depth, whole[i].depth);
    EXPECT_DOUBLE_EQ(rows[i].rect.y, whole[i].rect.y);
    EXPECT_DOUBLE_EQ(rows[i].rect.h, whole[i].rect.h);
    EXPECT_DOUBLE_EQ(rows[i].rect.x, whole[i].rect.x);
    EXPECT_DOUBLE_EQ(rows[i].rect.w, whole[i].rect.w);
  }
  // Four rows and a bit are in sight, of 31.
  EXPECT_LT(canvas->vertices.size(), wholeVertices / 4);
  // A row in sight still takes clicks.
  const Vec2 p{whole[6].rect.x + 20, whole[6].rect.y + whole[6].rect.h / 2};
  frame({uitest::moveTo(p.x, p.y)});
  // Press and release arrive in one frame here, and the row still has to count them as a click.
  frame({uitest::pressAt(p.x, p.y), uitest::releaseAt(p.x, p.y)});
  EXPECT_EQ(actionsOf(app).activeComponentId, whole[6].componentId);
}

// Visibility is a change that Undo takes back, while folding only alters how the tree is shown.
// The count therefore goes to 1 with the tick and stays there through folding and unfolding.
TEST_F(CompTreeFrames, TheTickRecordsAStepAndTheFoldNone) {
  const ComponentPtr m = part("M");
  const ComponentPtr g = group("G", {m, part("N")});
  Vec2 p = tickOf(m);
  clickAt(p.x, p.y);
  EXPECT_FALSE(m->visible);
  ASSERT_EQ(steps(), 1u);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Component visibility");
  p = foldOf(g);
  clickAt(p.x, p.y);
  EXPECT_FALSE(g->expanded);
  EXPECT_EQ(steps(), 1u);
  EXPECT_EQ(drawnNames(), (std::vector<std::string>{"G"}));
  p = foldOf(g);
  clickAt(p.x, p.y);
  EXPECT_TRUE(g->expanded);
  EXPECT_EQ(steps(), 1u);
}

TEST_F(CompTreeFrames, ADeleteClickIsOnlyReportedWhileTheTreeIsDrawn) {
  const ComponentPtr g = group("G", {part("M"), part("N")});
  const Vec2 p = deleteOf(g);
  // The click is written out so that the release is the last frame run and its report is still
  // there to read.
  frame({uitest::moveTo(p.x, p.y)});
  frame({uitest::pressAt(p.x, p.y)});
  frame({uitest::releaseAt(p.x, p.y)});
  EXPECT_EQ(deleteId, g->id);
  // The tree removes nothing itself: the group is still in the model and no undo step exists, so
  // acting on the reported id is left to the caller.
  EXPECT_EQ(relief->components.size(), 1u);
  EXPECT_EQ(steps(), 0u);
  frame({uitest::moveTo(1, 1)});
  EXPECT_EQ(deleteId, 0);
}

TEST_F(CompTreeFrames, ClicksSelectAloneOrAddAndTakeTheActiveOneOut) {
  const ComponentPtr a = part("A"), b = part("B");
  ActionsState& s = actionsOf(app);
  struct Click {
    const char* what;
    ComponentPtr c;
    bool add;
    std::vector<int32_t> selected;
    int32_t active;
  };
  // The entries build on each other, each starting from the selection the one before it left.
  // Taking out the active B hands the active place back to A, the one still selected.
  const std::vector<Click> clicks = {
      {"A alone", a, false, {a->id}, a->id},
      {"add B", b, true, {a->id, b->id}, b->id},
      {"B is active: out", b, true, {a->id}, a->id},
      {"B alone", b, false, {b->id}, b->id},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.what);
    app.addToSelection = c.add;
    const Vec2 p = on(c.c, 0.5);
    clickAt(p.x, p.y);
    EXPECT_EQ(s.selectedComponentIds, c.selected);
    EXPECT_EQ(s.activeComponentId, c.active);
  }
  EXPECT_EQ(steps(), 0u);
}

TEST_F(CompTreeFrames, DragsReorderWithinTheirListOnce) {
  const ComponentPtr a = part("A"), b = part("B"), c = part("C");
  struct Drop {
    const char* what;
    ComponentPtr from, onto;
    double fraction;
    std::vector<std::string> order;
  };
  // The order also carries over from one entry to the next. The upper half of a row means before
  // it and the lower half after it, so the first two drops put the component back where it was.
  // The others give B C A, then A B C, then B A C.
  const std::vector<Drop> drops = {
      {"just below its own row", a, b, 0.2, {"A", "B", "C"}},
      {"above its own row", b, a, 0.8, {"A", "B", "C"}},
      {"below the last", a, c, 1.4, {"B", "C", "A"}},
      {"to the top", a, b, 0.2, {"A", "B", "C"}},
      {"before the last", a, c, 0.2, {"B", "A", "C"}},
  };
  size_t wantSteps = 0;
  std::vector<std::string> before = names(relief->components);
  for (const Drop& d : drops) {
    SCOPED_TRACE(d.what);
    dragTo(on(d.from, 0.5), on(d.onto, d.fraction));
    EXPECT_EQ(names(relief->components), d.order);
    // Only a drop that changes the order may record a step, so the five drags end with three.
    if (d.order != before) ++wantSteps;
    before = d.order;
    EXPECT_EQ(steps(), wantSteps);
    EXPECT_EQ(panelsOf(app).componentTreeDrag.id, 0);
  }
  for (const ModelStep& st : actionsOf(app).modelUndo) EXPECT_EQ(st.name, "Reorder components");
}

TEST_F(CompTreeFrames, ADropBelowAGroupsLastSiblingGoesAfterItsWholeSubtree) {
  const ComponentPtr x = part("X"), y = part("Y"), z = part("Z");
  const ComponentPtr inner = group("Inner", {y, z});
  const ComponentPtr outer = group("Outer", {x, inner});
  const ComponentPtr after = part("After");
  // X is dragged below Z, the last row of its last sibling's subtree: it stays in Outer, last.
  const Vec2 below = on(z, 1.2);
  frame();
  // Makes sure the point is still above the middle of the After row, so the drop place is the one
  // just below Z.
  EXPECT_LT(below.y, rowOf(after).rect.y + rowOf(after).rect.h / 2);
  dragTo(on(x, 0.5), below);
  EXPECT_EQ(names(outer->children), (std::vector<std::string>{"Inner", "X"}));
  EXPECT_EQ(names(inner->children), (std::vector<std::string>{"Y", "Z"}));
  EXPECT_EQ(names(relief->components), (std::vector<std::string>{"Outer", "After"}));
  EXPECT_EQ(steps(), 1u);
}

TEST_F(CompTreeFrames, UnderSixPixelsTheDragIsAClick) {
  const ComponentPtr a = part("A"), b = part("B");
  (void)b;
  const Vec2 p = on(a, 0.2);
  dragTo(p, vec2(p.x, p.y + 5.5));
  EXPECT_EQ(names(relief->components), (std::vector<std::string>{"A", "B"}));
  // The press and release still select the row, as a click does.
  EXPECT_EQ(actionsOf(app).activeComponentId, a->id);
  EXPECT_EQ(steps(), 0u);
  // At twice the scale the threshold is twelve pixels.
  makeUi(2.0);
  // The point is taken again because the new scale lays the rows out differently. A move of 11
  // pixels would be past the threshold at scale 1.
  const Vec2 q = on(a, 0.2);
  dragTo(q, vec2(q.x, q.y + 11));
  EXPECT_EQ(names(relief->components), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(steps(), 0u);
}

TEST_F(CompTreeFrames, EscapeDuringADragIsConsumedAndBeforeItPassedOn) {
  const ComponentPtr a = part("A"), b = part("B");
  // Dropping A at 0.9 of B's height would give B, A, so an unchanged order shows that the drag was
  // really cancelled.
  const Vec2 from = on(a, 0.5), to = on(b, 0.9);
  frame({uitest::moveTo(from.x, from.y)});
  frame({uitest::pressAt(from.x, from.y)});
  frame({uitest::moveTo(to.x, to.y)});
  ASSERT_TRUE(panelsOf(app).componentTreeDrag.dragging);
  frame({uitest::keyEvent(Key::escape)});
  EXPECT_FALSE(escapeSeenAfter);
  EXPECT_EQ(panelsOf(app).componentTreeDrag.id, 0);
  // The button is still down after Escape; moving on and letting go must neither revive the drag
  // nor drop anything.
  frame({uitest::moveTo(to.x, to.y + 2)});
  frame({uitest::releaseAt(to.x, to.y + 2)});
  EXPECT_EQ(names(relief->components), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(steps(), 0u);
  // Pressed but not yet dragged: Escape cancels and others still see it.
  frame({uitest::moveTo(from.x, from.y)});
  frame({uitest::pressAt(from.x, from.y)});
  // The press alone already records the component's id; the dragging flag is set only once the
  // pointer has moved far enough.
  ASSERT_EQ(panelsOf(app).componentTreeDrag.id, a->id);
  frame({uitest::keyEvent(Key::escape)});
  EXPECT_TRUE(escapeSeenAfter);
  EXPECT_EQ(panelsOf(app).componentTreeDrag.id, 0);
  frame({uitest::releaseAt(from.x, from.y)});
}

}  // namespace
}  // namespace mirsel
