// The model tabs tool on the views' fixture document (a 100 x 50 mm stock, 18 mm thick, origin at
// its lower-left corner): a tab's frame and handles, the outlines as seen from either side, the hit
// test, adding on the nearest part outline (also clicking on the mirrored bottom side), the handle
// drags and their clamps, deleting with the selection following, one undo step per gesture, and the
// height handles of the 3D view.
#include "actions/actionsstate.h"
#include "actions/modeltabgeom.h"
#include "views/modeltabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/polyline.h"
#include "relief/relief.h"
#include "views/viewsstate.h"
#include "views_fixture.h"

namespace mirsel {
namespace modeltabs_test {
namespace {

// Part 1 is the rectangle 20..60 x 10..40, part 2 the rectangle 70..90 x 10..20: components of the
// current model, which stands on the job's lattice of 0.1 mm cells.

class ModelTabs : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    model = newRelief(100, 50, 0, 0, jobResolutionCells(doc().job));
    struct Rect {
      int32_t x, y, w, h;  // cells
    };
    const Rect rects[] = {{200, 100, 400, 300}, {700, 100, 200, 100}};
    for (int32_t part : {1, 2}) {
      const Rect& r = rects[part - 1];
      ComponentPtr c = newComponent(*model, "c" + std::to_string(part), "shape");
      c->field = newHeightGrid(r.w, r.h, 0, 0, model->cell, 1);
      c->cellX = r.x;
      c->cellY = r.y;
      c->part = part;
      addComponent(*model, c, false);
    }
    actionsOf(app).activeRelief = model;
  }
  ModelTab& tab(size_t i) { return doc().modelTabs.items[i]; }
  ModelTab anchoredAt(double x, double y, double dx, double dy) {
    ModelTab t;
    t.part = 1;
    t.x = x, t.y = y, t.dx = dx, t.dy = dy;
    t.width = 8, t.inward = 2, t.length = 20;
    return t;
  }
  void useBottomSide() {
    doc().job.doubleSided = true;
    doc().activeSide = 1;
  }
  ModelTabToolState& tool() { return views().modelTabTool; }

  std::shared_ptr<Relief> model;
  std::vector<int32_t>& selection = actionsOf(app).selectedComponentIds;
};

bool near(Vec2 a, Vec2 b, double tol = 1e-9) { return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol; }

TEST_F(ModelTabs, LocalFrameMapsThroughAngleAndDirection) {
  struct Case {
    const char* name;
    double dx, dy, angle, u, v;
    Vec2 want;
  };
  const Case cases[] = {
      {"outward along +x", 1, 0, 0, 5, 2, {65, 27}},
      {"unnormalised normal", 7, 0, 0, 5, 2, {65, 27}},
      {"turned 90 degrees", 1, 0, 90, 5, 2, {58, 30}},
      {"facing down", 0, -3, 0, 4, 1, {61, 21}},
      {"no direction collapses to the anchor", 0, 0, 30, 5, 2, {60, 25}},
      {"barely any direction", 1e-10, 0, 0, 5, 2, {60, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelTab t = anchoredAt(60, 25, c.dx, c.dy);
    t.angle = c.angle;
    EXPECT_TRUE(near(modelTabPoint(app, t, c.u, c.v), c.want, 1e-9));
  }
}

TEST_F(ModelTabs, HandlesInOrderWithDefaultWidthAndOffset) {
  ModelTab t = anchoredAt(60, 25, 1, 0);
  t.width = 0;  // the document's 8 mm
  t.inward = 0;
  doc().modelTabs.items = {t};
  const std::vector<ModelTabHandle> h = modelTabHandles(app, 0, 3);
  const std::vector<std::pair<int32_t, Vec2>> want = {
      {0, {60, 21}}, {1, {70, 21}}, {2, {80, 21}}, {3, {60, 25}}, {4, {80, 25}}, {5, {60, 29}},
      {6, {70, 29}}, {7, {80, 29}}, {10, {57, 18}}, {11, {83, 18}}, {12, {83, 32}}, {13, {57, 32}}};
  ASSERT_EQ(h.size(), want.size());
  for (size_t i = 0; i < h.size(); ++i) {
    EXPECT_EQ(h[i].kind, want[i].first);
    EXPECT_TRUE(near(h[i].point, want[i].second)) << i << ": " << h[i].point.x << "," << h[i].point.y;
  }
  EXPECT_TRUE(modelTabHandles(app, 1, 3).empty());
  EXPECT_TRUE(modelTabHandles(app, -1, 3).empty());

  // Seen from the bottom side every handle is mirrored (the stock's y runs 0..50).
  useBottomSide();
  const std::vector<ModelTabHandle> below = modelTabHandles(app, 0, 3);
  ASSERT_EQ(below.size(), want.size());
  for (size_t i = 0; i < below.size(); ++i) EXPECT_TRUE(near(below[i].point, {want[i].second.x, 50 - want[i].second.y}));
}

TEST_F(ModelTabs, OutlinesOfTheActiveSheetKeepTheirOrientationWhenMirrored) {
  ModelTab a = anchoredAt(60, 25, 1, 0), b = anchoredAt(40, 25, 0, 1), other = anchoredAt(20, 20, -1, 0);
  other.sheet = 1;
  b.thickness = 5;
  doc().modelTabs.items = {a, other, b};
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    if (side == 1) useBottomSide();
    const std::vector<ModelTabOutline> o = modelTabOutlines(app);
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].index, 0);
    EXPECT_EQ(o[1].index, 2);
    for (const ModelTabOutline& t : o) EXPECT_GT(polygonArea(t.outline), 0);
    // Tab a: 22 mm along x (2 inward, 20 out), 8 wide about y = 25, which the mirror leaves at 25.
    EXPECT_NEAR(polygonArea(o[0].outline), 22 * 8, 1e-9);
    for (const Vec2& p : o[0].outline) EXPECT_TRUE(p.y == 21 || p.y == 29);
    // Tab b reaches from y = 23 to 45; mirrored, from 27 down to 5.
    double lowY = 1e9, highY = -1e9;
    for (const Vec2& p : o[1].outline) lowY = std::min(lowY, p.y), highY = std::max(highY, p.y);
    EXPECT_DOUBLE_EQ(lowY, side == 0 ? 23 : 5);
    EXPECT_DOUBLE_EQ(highY, side == 0 ? 45 : 27);
    // The Z range is the tab's span seen from the side shown.
    EXPECT_DOUBLE_EQ(o[0].zBottom, componentZSpan(app, a, side, false).first);
    EXPECT_DOUBLE_EQ(o[1].zTop - o[1].zBottom, 5);
  }
}

TEST_F(ModelTabs, HitTestInsideOrNearTheAnchorFirstOfEqualsWins) {
  ModelTab a = anchoredAt(60, 25, 1, 0), twin = a, elsewhere = anchoredAt(20, 25, -1, 0);
  elsewhere.sheet = 3;
  doc().modelTabs.items = {elsewhere, a, twin};
  struct Case {
    Vec2 p;
    double tolerance;
    int32_t want;
  };
  const Case cases[] = {
      {{70, 25}, 0, 1},     // inside the box
      {{57, 25}, 0, 1},     // outside (inward is 2), but within half its width of the anchor
      {{60, 31}, 0, -1},    // 6 from the anchor, 4 past half the width
      {{60, 31}, 2, 1},     // ... within a tolerance of 2
      {{15, 25}, 0, -1},    // inside a tab of another sheet
      {{200, 200}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(modelTabAt(app, c.p.x, c.p.y, c.tolerance), c.want);
  }
  // From below, the tab is hit where it is shown: mirrored.
  doc().modelTabs.items = {anchoredAt(60, 35, 1, 0)};
  useBottomSide();
  EXPECT_EQ(modelTabAt(app, 70, 15, 0), 0);
  EXPECT_EQ(modelTabAt(app, 70, 35, 0), -1);
}

TEST_F(ModelTabs, PartsOfLeavesWithFieldsOnTheActiveSheet) {
  ComponentPtr noField = newComponent(*model, "empty", "shape");
  noField->part = 7;
  addComponent(*model, noField, false);
  ComponentPtr unnumbered = newComponent(*model, "fresh", "shape");
  unnumbered->field = newHeightGrid(2, 2, 0, 0, 1, 1);
  addComponent(*model, unnumbered, false);
  ComponentPtr otherSheet = newComponent(*model, "away", "shape");
  otherSheet->field = newHeightGrid(2, 2, 0, 0, 1, 1);
  otherSheet->part = 9;
  otherSheet->sheet = 2;
  addComponent(*model, otherSheet, false);
  doc().nextPart = 40;
  EXPECT_EQ(modelTabParts(app), (std::vector<int32_t>{1, 2, 40}));
  EXPECT_EQ(unnumbered->part, 40);
  EXPECT_EQ(doc().nextPart, 41);
  EXPECT_EQ(modelTabParts(app), (std::vector<int32_t>{1, 2, 40}));  // numbered once

  doc().activeSheet = 1;  // sheet number 2 counted from 1
  EXPECT_EQ(modelTabParts(app), (std::vector<int32_t>{1, 2, 40, 9}));
  doc().activeSheet = 0;

  selection = {model->components[1]->id};
  EXPECT_EQ(modelTabParts(app), (std::vector<int32_t>{2}));
  model.reset();
  actionsOf(app).activeRelief = nullptr;
  EXPECT_TRUE(modelTabParts(app).empty());
}

TEST_F(ModelTabs, AddOnTheNearestOutlineWithinTolerance) {
  struct Case {
    Vec2 click;
    double tolerance;
    int32_t part;  // 0: nothing added
    Vec2 anchor, normal;
  };
  const Case cases[] = {
      {{63, 25}, 5, 1, {60, 25}, {1, 0}},
      {{66, 15}, 5, 2, {70, 15}, {-1, 0}},  // 6 from part 1, 4 from part 2: part 2 is nearer
      {{40, 5}, 5, 1, {40, 10}, {0, -1}},
      {{63, 25}, 2.9, 0, {}, {}},
      {{50, 37}, 100, 1, {50, 40}, {0, 1}},  // from inside: the nearest edge, facing out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.click.x << "," << c.click.y);
    doc().modelTabs.items.clear();
    doc().undoStack.clear();
    doc().modified = false;
    const int32_t i = addModelTab(app, c.click.x, c.click.y, c.tolerance);
    if (c.part == 0) {
      EXPECT_EQ(i, -1);
      EXPECT_TRUE(undoNames().empty());
      EXPECT_FALSE(doc().modified);
      continue;
    }
    ASSERT_EQ(i, 0);
    const ModelTab& t = tab(0);
    EXPECT_EQ(t.part, c.part);
    // The anchor lies on the traced outline of the part's cells.
    EXPECT_TRUE(near({t.x, t.y}, c.anchor, 0.25)) << t.x << "," << t.y;
    EXPECT_TRUE(near({t.dx, t.dy}, c.normal, 1e-9));
    EXPECT_EQ(t.width, 8);
    EXPECT_EQ(t.inward, 2);
    EXPECT_EQ(t.length, 20);
    EXPECT_EQ(t.thickness, 0);
    EXPECT_EQ(t.angle, 0);
    EXPECT_FALSE(t.top.has_value());
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Add tab"});
    EXPECT_TRUE(doc().modified);
  }
}

TEST_F(ModelTabs, BottomSideClickLandsUnderThePointer) {
  useBottomSide();
  // Part 1 seen from below covers y = 10..40 mirrored, that is again 10..40; its top edge (y = 40)
  // shows at y = 10. A click just below the shown bottom edge lands on that edge (the traced outline
  // of the part's cells, within a quarter millimetre).
  const int32_t i = addModelTab(app, 35, 8, 3);
  ASSERT_EQ(i, 0);
  EXPECT_TRUE(near({tab(0).x, tab(0).y}, {35, 40}, 0.25));
  EXPECT_TRUE(near(modelTabPoint(app, tab(0), 0, 0), {35, 10}, 0.25));
  // The tab is shown pointing at the pointer, outward from the shown edge.
  const std::vector<ModelTabOutline> o = modelTabOutlines(app);
  ASSERT_EQ(o.size(), 1u);
  EXPECT_NE(windingNumber(o[0].outline, 35, 8), 0);
  moveModelTab(app, 0, 62, 30);  // slides to the shown right edge at y = 30: stored at y = 20
  EXPECT_TRUE(near({tab(0).x, tab(0).y}, {60, 20}, 0.25));
}

TEST_F(ModelTabs, HandleDragsClampAndRound) {
  struct Case {
    const char* name;
    int32_t handle;
    Vec2 pointer;
    double length, inward, width, angle;
    bool shift = false, ctrl = false;
  };
  // The tab stands at (60, 25) facing +x; the stock edge lies 40 mm out. Untouched: 20, 2, 8, 0.
  const Case cases[] = {
      {"length", 4, {75.04, 25}, 15, 2, 8, 0},
      {"length within 0.5 of the edge reaches it", 4, {99.6, 25}, 0, 2, 8, 0},
      {"length past the edge", 2, {300, 29}, 0, 2, 8, 0},
      {"length at least 0.5", 7, {60.1, 27}, 0.5, 2, 4, 0},
      {"inward", 3, {47.66, 0}, 20, 12.3, 8, 0},
      {"inward at most 100", 0, {-90, 25}, 20, 100, 0.5, 0},
      {"inward never below 0", 5, {70, 30}, 20, 0, 10, 0},
      {"width from the edge middle", 1, {65, 25 - 1.234}, 20, 2, 2.5, 0},
      {"width at most 200", 6, {65, 225}, 20, 2, 200, 0},
      {"turn", 10, {70, 35}, 20, 2, 8, 45},
      {"turn stops at 89", 11, {50, 25}, 20, 2, 8, 89},
      {"turn stops at -89", 12, {60, -5}, 20, 2, 8, -89},
      {"turn in 15 degree steps", 13, {60 + 10 * std::cos(0.9), 25 + 10 * std::sin(0.9)}, 20, 2, 8, 45, true},
      {"turn in 5 degree steps", 13, {60 + 10 * std::cos(0.9), 25 + 10 * std::sin(0.9)}, 20, 2, 8, 50, false, true},
      {"turn to the whole degree", 13, {60 + 10 * std::cos(0.9), 25 + 10 * std::sin(0.9)}, 20, 2, 8, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelTab t = anchoredAt(60, 25, 1, 0);
    t.thickness = 4;
    doc().modelTabs.items = {t};
    beginModelTabHandleDrag(app, 0, c.handle);
    // The turn starts from the point straight out of the anchor.
    const Vec2 start{70, 25};
    dragModelTabHandle(app, 0, start.x, start.y, 70, 70, false, false);  // a step the next one replaces
    dragModelTabHandle(app, 0, start.x, start.y, c.pointer.x, c.pointer.y, c.shift, c.ctrl);
    EXPECT_NEAR(tab(0).length, c.length, 1e-9);
    EXPECT_NEAR(tab(0).inward, c.inward, 1e-9);
    EXPECT_NEAR(tab(0).width, c.width, 1e-9);
    EXPECT_DOUBLE_EQ(tab(0).angle, c.angle);
    EXPECT_EQ(tab(0).thickness, 4);
    EXPECT_TRUE(near({tab(0).x, tab(0).y}, {60, 25}));
  }
  // A turned tab measures along its turned direction: 30 degrees, pointer 10 mm out along it.
  ModelTab t = anchoredAt(60, 25, 1, 0);
  t.angle = 30;
  doc().modelTabs.items = {t};
  beginModelTabHandleDrag(app, 0, 4);
  dragModelTabHandle(app, 0, 0, 0, 60 + 10 * std::cos(M_PI / 6), 25 + 10 * std::sin(M_PI / 6), false, false);
  EXPECT_NEAR(tab(0).length, 10, 1e-9);
}

TEST_F(ModelTabs, DeletingKeepsTheSameTabSelected) {
  struct Case {
    int32_t selected, deleted, after;
    size_t left;
  };
  const Case cases[] = {{5, 2, 4, 5}, {5, 5, -1, 5}, {2, 5, 2, 5}, {-1, 0, -1, 5}, {3, 6, 3, 6}, {3, -1, 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << " " << c.deleted);
    doc().modelTabs.items.assign(6, anchoredAt(60, 25, 1, 0));
    doc().undoStack.clear();
    tool().selectedTab = c.selected;
    deleteModelTab(app, c.deleted);
    EXPECT_EQ(tool().selectedTab, c.after);
    EXPECT_EQ(doc().modelTabs.items.size(), c.left);
    EXPECT_EQ(undoNames().size(), c.left == 5 ? 1u : 0u);
  }
}

TEST_F(ModelTabs, OneUndoStepPerGesture) {
  struct Step {
    Vec2 press;
    std::vector<Vec2> drags;
    std::string step;  // empty: the press does nothing
  };
  const Step gestures[] = {
      {{62, 30}, {{61, 32}, {61, 35}}, "Add tab"},  // a new tab, moved by the same drag
      {{64, 35}, {{61, 20}}, "Move tab"},           // on it: moved
      {{80, 20.5}, {{85, 20.5}}, "Resize tab"},     // its length handle
      {{88, 13.5}, {{88, 30}}, "Turn tab"},         // a turn handle, 3 mm out
      {{10, 45}, {{12, 45}}, ""},                   // far from everything
  };
  for (const Step& g : gestures) {
    SCOPED_TRACE(g.step);
    const size_t before = doc().undoStack.size();
    const bool started = modelTabPress(app, g.press.x, g.press.y, 1.5, 0, 4, 3);
    EXPECT_EQ(started, !g.step.empty());
    for (Vec2 d : g.drags) modelTabDrag(app, g.press.x, g.press.y, d.x, d.y, false, false);
    modelTabRelease(app);
    if (g.step.empty()) {
      EXPECT_EQ(doc().undoStack.size(), before);
    } else {
      ASSERT_EQ(doc().undoStack.size(), before + 1);
      EXPECT_EQ(doc().undoStack.back().name, g.step);
    }
    EXPECT_EQ(tool().movingTab, -1);
  }
  ASSERT_EQ(doc().modelTabs.items.size(), 1u);
  EXPECT_TRUE(near({tab(0).x, tab(0).y}, {60, 20}));
  EXPECT_NEAR(tab(0).length, 25, 1e-9);
  EXPECT_NE(tab(0).angle, 0);
  EXPECT_TRUE(modelTabRightClick(app, 65, 20, 0));
  EXPECT_EQ(doc().undoStack.back().name, "Delete tab");
  EXPECT_TRUE(doc().modelTabs.items.empty());
}

TEST_F(ModelTabs, HeightHandlesSetThicknessAndTop) {
  struct Case {
    const char* name;
    bool bottomBed;  // the bottom side of a two-sided job with Z zero on the bed
    int32_t handle;
    double dz;
    double thickness, top;
  };
  // Standing on the stock bottom, 3 mm thick: from -18 to -15. In the two-sided job a new tab is
  // centred on the top side's model base instead, which puts it half a millimetre lower on the bed
  // side: from 15.5 to 18.5.
  const Case cases[] = {
      {"top up by 1.234 rounds", false, 8, 1.234, 4.2, 13.8},
      {"top below the bottom leaves 0.2", false, 8, -10, 0.2, 17.8},
      {"bottom above the top leaves 0.2", false, 9, 10, 0.2, 15},
      {"top stops at the stock top", false, 8, 30, 18, 0},
      {"bottom stops at the stock bottom", false, 9, -5, 3, 15},
      {"bed side: top stored as the bottom's height", true, 9, -1, 3.5, 14.5},
      {"bed side: bottom up", true, 9, 1.234, 1.3, 16.7},
      {"bed side: top stops at the stock top", true, 8, 5, 2.5, 15.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bottomBed) {
      useBottomSide();
      doc().job.zZero = ZZero::machineBed;
    }
    ModelTab t = anchoredAt(60, 25, 1, 0);
    doc().modelTabs.items = {t};
    beginModelTabHandleDrag(app, 0, c.handle);
    dragTabHeight(app, 0, c.dz / 2);  // an earlier step the next one replaces
    dragTabHeight(app, 0, c.dz);
    EXPECT_NEAR(tab(0).thickness, c.thickness, 1e-9);
    ASSERT_TRUE(tab(0).top.has_value());
    EXPECT_NEAR(*tab(0).top, c.top, 1e-9);
    EXPECT_EQ(doc().undoStack.back().name, "Tab height");
  }
}

TEST_F(ModelTabs, BottomZOfTheSelectedOrFirstTab) {
  EXPECT_EQ(tabBottomZ(app), 0);  // no tab: the stock top
  ModelTab away = anchoredAt(60, 25, 1, 0), first = away, second = away;
  away.sheet = 1;
  first.thickness = 5;
  second.top = 2.0;
  doc().modelTabs.items = {away, first, second};
  tool().selectedTab = -1;
  EXPECT_DOUBLE_EQ(tabBottomZ(app), -18);  // the first tab of the active sheet
  tool().selectedTab = 2;
  EXPECT_DOUBLE_EQ(tabBottomZ(app), -5);
  tool().selectedTab = 9;
  EXPECT_DOUBLE_EQ(tabBottomZ(app), -18);
}

}  // namespace
}  // namespace modeltabs_test
}  // namespace mirsel
