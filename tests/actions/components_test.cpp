// Component selection, Select All, twins on the other side of a double-sided job and the model
// tabs that follow a part.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "base/floattext.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/vec.h"
#include "support/actions/model_support.h"
#include "support/actions/project_support.h"
#include "relief/transform.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Drives the component actions on a job with a top and a bottom model and compares the resulting
// selection, twins, tabs and outlines with values worked out by hand or by a separate script.
// Blocks placed with addBlock carry a part number as their last argument; a nonzero number shared
// by a block on each side makes them twins, and tabs name the same number. Expected places on the
// other side come from the job's flip transform. Loops over cases share one fixture, so most
// remove their blocks or restore changed settings before the next pass, or a stale part would be
// found instead.
constexpr double kPi = 3.14159265358979323846;

// A two-sided job of 600 x 400 mm whose models have 1 mm cells.
class ComponentsTest : public ModelActionsTest {
 protected:
  // The list width is what a tab of width 0 falls back to; the snapping test replaces it for each
  // case.
  ComponentsTest() { app.document->modelTabs.width = 8; }

  // Centre of the component's grid in millimetres of its own model. Half the size is taken as a
  // fraction, so an odd grid has its centre in the middle of a cell: cellX 100 and w 5 give 102.5
  // cells from the origin. The component must have a field.
  static Vec2 gridCentre(const Relief& model, const Component& c) {
    return {model.ox + model.cell * (c.cellX + c.field->w * 0.5), model.oy + model.cell * (c.cellY + c.field->h * 0.5)};
  }
};

// The direction of the long axis of a field's raised cells, in degrees (-90, 90], from their
// second moments.
double longAxisDegrees(const HeightGrid& g) {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int32_t j = 0; j < g.h; ++j)
    for (int32_t i = 0; i < g.w; ++i) {
      const float v = g.data[size_t(j) * size_t(g.w) + size_t(i)];
      // Written as a negated comparison so that a cell that is not a number is skipped too. The
      // threshold also drops the faint rim cells that resampling a turned block can leave.
      if (!(v > 0.5f)) continue;
      n += 1;
      sx += i;
      sy += j;
      sxx += double(i) * i;
      syy += double(j) * j;
      sxy += double(i) * j;
    }
  // Without a raised cell this divides by zero and the angle becomes NaN, which fails the caller's
  // less-than check instead of passing it.
  const double mx = sx / n, my = sy / n;
  const double cxx = sxx / n - mx * mx, cyy = syy / n - my * my, cxy = sxy / n - mx * my;
  // The moments repeat after half a turn, so atan2 yields twice the axis angle. For a 60 x 20
  // block along x, cxx is about 300 and cyy about 33, giving 0; upright they swap, atan2(0,
  // negative) is 180 degrees and the half of it 90.
  return 0.5 * std::atan2(2 * cxy, cxx - cyy) * 180 / kPi;
}

// Checks the id bookkeeping of selectComponent, with and without extending. No components are
// added, so the ids stand for themselves.
TEST_F(ComponentsTest, SelectingOneComponent) {
  struct Case {
    const char* what;
    std::vector<int32_t> before;
    int32_t activeBefore;
    int32_t id;
    bool extend;
    std::vector<int32_t> after;
    int32_t activeAfter;
  };
  // Extending removes an id only when it is the active one, and the last id left then becomes
  // active: {1, 2, 3} with 2 active gives {1, 3} with 3 active. A selected id that is not active
  // just becomes active and keeps its place in the list.
  const Case cases[] = {
      {"plain pick replaces", {1, 2}, 2, 3, false, {3}, 3},
      {"plain pick of 0 clears", {1, 2}, 2, 0, false, {}, 0},
      {"extend with 0 only clears the active one", {1, 2}, 2, 0, true, {1, 2}, 0},
      {"extend on the active one of three", {1, 2, 3}, 2, 2, true, {1, 3}, 3},
      {"extend on the only one", {4}, 4, 4, true, {}, 0},
      {"extend on a selected, inactive one", {1, 2, 3}, 3, 1, true, {1, 2, 3}, 1},
      {"extend with a new one appends", {1, 2}, 2, 5, true, {1, 2, 5}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActionsState& a = actionsOf(app);
    // The starting state is written directly, so that a case does not depend on what the previous
    // one left.
    a.selectedComponentIds = c.before;
    a.activeComponentId = c.activeBefore;
    selectComponent(app, c.id, c.extend);
    EXPECT_EQ(a.selectedComponentIds, c.after);
    EXPECT_EQ(a.activeComponentId, c.activeAfter);
  }
}

// Select All has to skip components that are hidden in either way, lack a grid, belong to another
// sheet or lie on a locked layer. The model holds one of each kind between components that must be
// taken.
TEST_F(ComponentsTest, SelectAllTakesTheVectorsAndOnlyThePickableComponents) {
  DocumentData& doc = *app.document;
  addSheet(doc, "Second");
  const Layer locked = addLayer(doc, "Locked");
  locked->locked = true;
  addPathObject(doc, rectPath(10, 10, 20, 20), "A");
  addPathObject(doc, rectPath(40, 10, 20, 20), "B");
  const ComponentPtr plain = addBlock(*top, 10, 10, 5, 5, 1, 0);
  const ComponentPtr hidden = addBlock(*top, 20, 10, 5, 5, 1, 0);
  hidden->visible = false;
  const ComponentPtr viewHidden = addBlock(*top, 30, 10, 5, 5, 1, 0);
  viewHidden->viewHidden = true;
  // This component never gets a field, so there is nothing of it to pick.
  const ComponentPtr noGrid = newComponent(*top, "Empty", "shape");
  addComponent(*top, noGrid, true);
  const ComponentPtr otherSheet = addBlock(*top, 40, 10, 5, 5, 1, 0);
  otherSheet->sheet = 2;
  const ComponentPtr thisSheet = addBlock(*top, 50, 10, 5, 5, 1, 0);
  // Sheet 1 is still the active one here, so this block is taken while the one on sheet 2 is not.
  thisSheet->sheet = 1;
  const ComponentPtr onLocked = addBlock(*top, 60, 10, 5, 5, 1, 0);
  onLocked->layerId = locked->id;
  const ComponentPtr last = addBlock(*top, 70, 10, 5, 5, 1, 0);

  struct Case {
    const char* what;
    MainView view;
    bool components2D;
    FormKind form;
    bool expectComponents;
  };
  // Components join the selection in the 3D view, or in the 2D view when they are shown there. The
  // compCut form keeps them out even though both other conditions are met.
  const Case cases[] = {
      {"3D view", MainView::model3D, false, FormKind::none, true},
      {"2D view showing components", MainView::design2D, true, FormKind::none, true},
      {"2D view not showing components", MainView::design2D, false, FormKind::none, false},
      {"Cut by Vectors open", MainView::model3D, true, FormKind::compCut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearSelection(doc);
    // clearSelection sees just the document; the component selection lives in the actions state
    // and needs its own reset.
    selectComponent(app, 0, false);
    app.edit.mainView = c.view;
    app.settings.showComponents2D = c.components2D;
    app.formKind = c.form;
    selectAll(app);
    // The two paths are selected in all four cases, whatever happens to the components.
    EXPECT_EQ(selectedObjects(doc).size(), 2u);
    const std::vector<int32_t> want =
        c.expectComponents ? std::vector<int32_t>{plain->id, thisSheet->id, last->id} : std::vector<int32_t>{};
    EXPECT_EQ(actionsOf(app).selectedComponentIds, want);
    // The last component taken becomes the active one, and 0 stands for none.
    EXPECT_EQ(actionsOf(app).activeComponentId, c.expectComponents ? last->id : 0);
  }
}

TEST_F(ComponentsTest, TopSelectedComponentsLeaveOutChildrenOfListedGroups) {
  const ComponentPtr a = addBlock(*top, 10, 10, 5, 5, 1, 0);
  const ComponentPtr b = addBlock(*top, 30, 10, 5, 5, 1, 0);
  const ComponentPtr group = newComponent(*top, "Group", "group");
  // addBlock puts its block at the top level of the model, so both are taken out again before the
  // group adopts them; otherwise they would be listed twice.
  removeComponent(*top, a);
  removeComponent(*top, b);
  group->children = {a, b};
  addComponent(*top, group, true);
  const ComponentPtr other = addBlock(*top, 60, 10, 5, 5, 1, 0);
  // The group has no grid of its own until the model is updated.
  updateRelief(*top);
  ASSERT_TRUE(group->field);
  // b is covered by its listed group, the repeated id counts once and the unknown id 999 is
  // ignored, which leaves two entries.
  const std::vector<ComponentPtr> got = topSelectedComponents(app, {b->id, group->id, other->id, other->id, 999});
  EXPECT_EQ(got, (std::vector<ComponentPtr>{group, other}));
  // With its group not listed, the child stands for itself.
  EXPECT_EQ(topSelectedComponents(app, {b->id}), (std::vector<ComponentPtr>{b}));
}

// Both blocks carry the same part number in each case, so what prevents the pairing is part 0,
// which means no part, or the job being single-sided.
TEST_F(ComponentsTest, WithoutATwinTheTwinOperationsDoNothing) {
  struct Case {
    const char* what;
    int32_t part;
    bool doubleSided;
  };
  const Case cases[] = {{"part 0", 0, true}, {"single-sided job", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ComponentPtr comp = addBlock(*top, 100, 100, 20, 10, 2, c.part);
    const ComponentPtr other = addBlock(*bottom, 10, 10, 20, 10, 2, c.part);
    app.document->job.doubleSided = c.doubleSided;
    EXPECT_FALSE(otherSideTwin(app, comp).twin);
    EXPECT_FALSE(hasOtherSideTwin(app, {comp->id}));
    syncTwin(app, comp);
    // Turning and deleting must both leave the other block alone: its place, its width and its
    // presence in the bottom model are checked below.
    transformOtherSideTwins(app, {comp->id}, "rotcw", 0, 1, 1);
    transformOtherSideTwins(app, {comp->id}, "delete", 0, 1, 1);
    EXPECT_EQ(other->cellX, 10);
    EXPECT_EQ(other->cellY, 10);
    EXPECT_EQ(other->field->w, 20);
    EXPECT_TRUE(findComponent(*bottom, other->id));
    removeComponent(*top, comp);
    removeComponent(*bottom, other);
    // The next case and its blocks start from a double-sided job again.
    app.document->job.doubleSided = true;
  }
}

TEST_F(ComponentsTest, ATwinSitsMirroredAndMeetsItsComponentThroughTheMaterial) {
  // Models whose components keep their own gaps (elsewhere a sheet's plane places them).
  top->legacyZ = bottom->legacyZ = true;
  for (const bool flipHorizontal : {false, true}) {
    SCOPED_TRACE(flipHorizontal ? "flipped left to right" : "flipped top to bottom");
    app.document->job.flipHorizontal = flipHorizontal;
    const ComponentPtr comp = addBlock(*top, 100, 60, 40, 20, 3, 7);
    const ComponentPtr twin = addBlock(*bottom, 5, 5, 40, 20, 2, 7);
    // The pair holds the twin together with the model that contains it, here the bottom one.
    const TwinPair pair = otherSideTwin(app, comp);
    ASSERT_EQ(pair.twin, twin);
    EXPECT_EQ(pair.relief, bottom);
    EXPECT_TRUE(hasOtherSideTwin(app, {comp->id}));
    syncTwin(app, comp);
    // The flip maps the component's centre into the coordinates of the other side, where the
    // twin's centre should be.
    const Vec2 want = applyAffine(flipTransform(*app.document), gridCentre(*top, *comp));
    const Vec2 got = gridCentre(*bottom, *twin);
    // The twin can only stand on whole cells, so with 1 mm cells rounding may put it up to half a
    // millimetre off.
    EXPECT_NEAR(got.x, want.x, 0.5 + 1e-9);
    EXPECT_NEAR(got.y, want.y, 0.5 + 1e-9);
    const ZPlacement zc = componentZPlacement(*top, comp);
    const ZPlacement zt = componentZPlacement(*bottom, twin);
    // Gap, component, twin and gap must fill the thickness exactly. A smaller sum would leave
    // material between the two, a larger one would make them overlap.
    EXPECT_NEAR(zc.gap + zc.height + zt.height + zt.gap, app.document->job.thickness, 1e-6);
    // The next pass uses part 7 again and must find its own pair.
    removeComponent(*top, comp);
    removeComponent(*bottom, twin);
  }
}

// A twin is in no group of its own here, so the visibility of the component's ancestors has to be
// worked into the twin's own flag.
TEST_F(ComponentsTest, ATwinIsHiddenWhenTheComponentOrAnAncestorIs) {
  const ComponentPtr comp = addBlock(*top, 100, 60, 10, 10, 1, 4);
  const ComponentPtr sibling = addBlock(*top, 130, 60, 10, 10, 1, 0);
  const ComponentPtr group = newComponent(*top, "Group", "group");
  removeComponent(*top, comp);
  removeComponent(*top, sibling);
  group->children = {comp, sibling};
  addComponent(*top, group, true);
  updateRelief(*top);
  const ComponentPtr twin = addBlock(*bottom, 5, 5, 10, 10, 1, 4);
  struct Case {
    bool compVisible, groupVisible, twinVisible;
  };
  // In the third case the component itself is visible and just its group is hidden, which must
  // still hide the twin.
  for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    comp->visible = c.compVisible;
    group->visible = c.groupVisible;
    // Starting from the opposite value means that syncTwin has to write the flag for the check to
    // pass.
    twin->visible = !c.twinVisible;
    syncTwin(app, comp);
    EXPECT_EQ(twin->visible, c.twinVisible) << c.compVisible << c.groupVisible;
  }
}

// Seen from the other side a turn runs the opposite way, so 30 degrees on the component become -30
// on the twin.
TEST_F(ComponentsTest, TurningAComponentTurnsItsTwinTheOtherWay) {
  struct Case {
    const char* key;
    double angle;
    double twinAxis;  // degrees
  };
  // Both quarter turns expect 90, because an axis has no heading: a 60 x 20 block ends up upright
  // whichever way it went.
  const Case cases[] = {{"rotate", 30, -30}, {"rotcw", 0, 90}, {"rotccw", 0, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const ComponentPtr comp = addBlock(*top, 150, 80, 60, 20, 2, 9);
    const ComponentPtr twin = addBlock(*bottom, 5, 5, 60, 20, 2, 9);
    syncTwin(app, comp);
    // The command turns the component itself, then passes the turn on.
    if (std::string(c.key) == "rotate") rotateComponent(*comp, c.angle);
    else rotateComponent90(*comp, std::string(c.key) == "rotccw");
    // The component was turned directly, without an action that would mark the model as changed.
    top->dirty = true;
    transformOtherSideTwins(app, {comp->id}, c.key, c.angle, 1, 1);
    const double axis = longAxisDegrees(*twin->field);
    // Axes 180 degrees apart are the same, so a measured -90 against an expected 90 gives a
    // difference of 0. The 2 degrees allowed cover the resampling of the turned block into cells.
    const double diff = std::remainder(axis - c.twinAxis, 180.0);
    EXPECT_LT(std::fabs(diff), 2.0) << axis;
    // The twin sits at the mirrored centre of the component.
    const Vec2 want = applyAffine(flipTransform(*app.document), gridCentre(*top, *comp));
    const Vec2 got = gridCentre(*bottom, *twin);
    EXPECT_NEAR(got.x, want.x, 1.0);
    EXPECT_NEAR(got.y, want.y, 1.0);
    removeComponent(*top, comp);
    removeComponent(*bottom, twin);
  }
}

// The component is left as it is, so changes seen on the twin come from transformOtherSideTwins
// alone.
TEST_F(ComponentsTest, TheOtherKeysReachTheTwin) {
  struct Case {
    const char* key;
    double fx, fy;
    int32_t w, h;        // the twin's field afterwards
    double zScale, base;  // its height scale and base afterwards
  };
  // Factors 2 and 0.5 turn the 40 x 20 field into 80 x 10 and leave the heights alone. The height
  // key multiplies both the scale and the base by fx: 1 becomes 3 and 0.5 becomes 1.5. The mirrors
  // and the empty key change neither size nor height.
  const Case cases[] = {
      {"scale", 2, 0.5, 80, 10, 1, 0.5},
      {"height", 3, 1, 40, 20, 3, 1.5},
      {"mirrorx", 1, 1, 40, 20, 1, 0.5},
      {"mirrorxy", 1, 1, 40, 20, 1, 0.5},
      {"", 1, 1, 40, 20, 1, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const ComponentPtr comp = addBlock(*top, 150, 80, 40, 20, 2, 5);
    const ComponentPtr twin = addBlock(*bottom, 5, 5, 40, 20, 2, 5);
    twin->baseHeight = 0.5;
    transformOtherSideTwins(app, {comp->id}, c.key, 0, c.fx, c.fy);
    EXPECT_NEAR(twin->field->w, c.w, 1);
    EXPECT_NEAR(twin->field->h, c.h, 1);
    EXPECT_DOUBLE_EQ(twin->zScale, c.zScale);
    EXPECT_DOUBLE_EQ(twin->baseHeight, c.base);
    // Every key but "delete" puts the twin back at the mirrored place.
    const Vec2 want = applyAffine(flipTransform(*app.document), gridCentre(*top, *comp));
    // The component's centre is at y = 80 + 10 = 90, so its mirror is at 400 - 90 = 310, far from
    // the 15 where the twin began.
    EXPECT_NEAR(gridCentre(*bottom, *twin).y, want.y, 1.0);
    removeComponent(*top, comp);
    removeComponent(*bottom, twin);
  }
}

TEST_F(ComponentsTest, DeletingRemovesTheTwinsAndEveryTabOfTheirParts) {
  const ComponentPtr a = addBlock(*top, 100, 60, 20, 20, 2, 3);
  const ComponentPtr b = addBlock(*top, 300, 60, 20, 20, 2, 4);
  const ComponentPtr keep = addBlock(*top, 400, 60, 20, 20, 2, 6);
  const ComponentPtr twinA = addBlock(*bottom, 5, 5, 20, 20, 2, 3);
  const ComponentPtr twinKeep = addBlock(*bottom, 50, 5, 20, 20, 2, 6);
  std::vector<ModelTab>& tabs = app.document->modelTabs.items;
  // Part 3 has two tabs, apart from each other, so that removing just the first match would show.
  // Part 5 has a tab but no component, and part 4 a component without a twin.
  tabs = {tab(3, 0, 0, 1, 0, 8), tab(6, 1, 0, 1, 0, 8), tab(4, 2, 0, 1, 0, 8), tab(3, 3, 0, 1, 0, 8),
          tab(5, 4, 0, 1, 0, 8)};
  actionsOf(app).selectedTabIndex = 3;
  // A part asked for twice is returned once, in the order of the ids.
  EXPECT_EQ(partIdsOf(app, {a->id, b->id, a->id}), (std::vector<int32_t>{3, 4}));
  EXPECT_TRUE(componentsLinked(app, {a->id}));
  // A block of part 0 has nothing that could follow it.
  EXPECT_FALSE(componentsLinked(app, {addBlock(*top, 500, 60, 5, 5, 1, 0)->id}));
  // Cleared so that the check below proves the deletion itself sets it.
  app.document->modified = false;
  // Both calls find the parts through the component ids, so a and b must still be in the top model
  // while they run.
  transformOtherSideTwins(app, {a->id, b->id}, "delete", 0, 1, 1);
  transformLinkedVectors(app, {a->id, b->id}, "delete", 0, 1, 1, 0, 0, 0, 0);
  EXPECT_FALSE(findComponent(*bottom, twinA->id));
  EXPECT_TRUE(findComponent(*bottom, twinKeep->id));
  // tabs refers to the document's own list, so it shows the removal. The tabs of parts 3 and 4 are
  // gone and the rest keep their order.
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0].part, 6);
  EXPECT_EQ(tabs[1].part, 5);
  // The selected tab was one of part 3, so no tab is selected any more.
  EXPECT_EQ(actionsOf(app).selectedTabIndex, -1);
  EXPECT_TRUE(app.document->modified);
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
  (void)keep;
}

TEST_F(ComponentsTest, FindingTheComponentOfAPart) {
  const ComponentPtr onBottom = addBlock(*bottom, 5, 5, 10, 10, 1, 8);
  const ComponentPtr noGrid = newComponent(*top, "Empty", "shape");
  // A component on the top side has the part but no grid, so the search must pass over it and go
  // on to the bottom side.
  noGrid->part = 8;
  addComponent(*top, noGrid, true);
  PartComponent found = findPartComponent(app, 8);
  EXPECT_EQ(found.side, 1);
  EXPECT_EQ(found.component, onBottom);
  const ComponentPtr onTop = addBlock(*top, 50, 50, 10, 10, 1, 8);
  found = findPartComponent(app, 8);
  // Once both sides have a usable component the top one, side 0, wins.
  EXPECT_EQ(found.side, 0);
  EXPECT_EQ(found.component, onTop);
  EXPECT_FALSE(findPartComponent(app, 0).component);
  app.document->job.doubleSided = false;
  EXPECT_FALSE(findPartComponent(app, 99).component);
}

// The tabs of part 2, whose block covers x 100..140 and y 100..130 of the top side.
TEST_F(ComponentsTest, ATabSnapsOntoItsPartOnlyWithinItsReach) {
  addBlock(*top, 100, 100, 40, 30, 2, 2);
  struct Case {
    const char* what;
    double width;      // the tab's
    double listWidth;  // the tab list's
    bool snaps;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The tab stands 6 mm from the edge, so a reach of 5 mm misses it and one of 10 mm gets it. The
  // reach follows the width but does not drop below 5 mm, and a width that is not a number falls
  // back to that minimum too.
  const Case cases[] = {
      {"width 4 reaches 5 mm", 4, 8, false},
      {"width 10 reaches 10 mm", 10, 8, true},
      {"width 0: the list's 10", 0, 10, true},
      {"width 0: the list's 4 reaches 5 mm", 0, 4, false},
      {"width 0: a list width that is not a number reaches 5 mm", 0, nan, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.document->modelTabs.width = c.listWidth;
    // 6 mm right of the right edge, pointing anywhere.
    ModelTab t = tab(2, 146, 115, 0, 1, c.width);
    snapTabToPart(app, t);
    if (c.snaps) {
      // The snapped tab lies on the right edge at x = 140 and points straight out of the part. The
      // 0.6 mm allows for an outline traced from 1 mm cells.
      EXPECT_NEAR(t.x, 140, 0.6);
      EXPECT_NEAR(t.y, 115, 0.6);
      EXPECT_NEAR(t.dx, 1, 1e-6);
      EXPECT_NEAR(t.dy, 0, 1e-6);
    } else {
      // Out of reach the tab must stay untouched, hence the exact comparisons.
      EXPECT_EQ(t.x, 146);
      EXPECT_EQ(t.y, 115);
      EXPECT_EQ(t.dx, 0);
      EXPECT_EQ(t.dy, 1);
    }
  }
}

// The tab starts at (100, 100) from the centre. A clockwise quarter turn makes that (100, -100),
// which is (400, 100); scaling by 2 and 3 makes it (200, 300), which is (500, 500).
TEST_F(ComponentsTest, TabsFollowTheTransformOfTheirPart) {
  const ComponentPtr comp = addBlock(*top, 100, 100, 10, 10, 2, 2);
  // Far from the block, so that no snap moves them afterwards.
  const ModelTab start = tab(2, 400, 300, 1, 0, 1);
  struct Case {
    const char* key;
    double angle, fx, fy;
    Vec2 at, dir;
    bool mirrored;
  };
  // About the centre (300, 200); a move by (5, -3).
  const Case cases[] = {
      {"rotcw", 0, 1, 1, {400, 100}, {0, -1}, false},
      {"rotccw", 0, 1, 1, {200, 300}, {0, 1}, false},
      {"rotate", 90, 1, 1, {200, 300}, {0, 1}, false},
      {"scale", 0, 2, 3, {500, 500}, {1, 0}, false},
      {"mirrorx", 0, 1, 1, {200, 300}, {-1, 0}, true},
      {"mirrory", 0, 1, 1, {400, 100}, {1, 0}, true},
      {"mirrorxy", 0, 1, 1, {200, 100}, {-1, 0}, false},
      {"", 0, 1, 1, {405, 297}, {1, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ModelTab t = start;
    t.angle = 20;
    app.document->modelTabs.items = {t, tab(77, 1, 2, 1, 0, 1)};
    // The move is passed with each key, yet it takes effect for the empty key alone; the other
    // expected places do not contain it.
    transformLinkedVectors(app, {comp->id}, c.key, c.angle, c.fx, c.fy, 300, 200, 5, -3);
    const ModelTab& got = app.document->modelTabs.items[0];
    EXPECT_NEAR(got.x, c.at.x, 1e-9);
    EXPECT_NEAR(got.y, c.at.y, 1e-9);
    EXPECT_NEAR(got.dx, c.dir.x, 1e-9);
    EXPECT_NEAR(got.dy, c.dir.y, 1e-9);
    // One mirror reverses the sense of the angle. Mirroring in both directions amounts to half a
    // turn and keeps it.
    EXPECT_EQ(got.angle, c.mirrored ? -20 : 20);
    // A tab of another part stays.
    EXPECT_EQ(app.document->modelTabs.items[1].x, 1);
  }
}

// Tabs are stored in top-side coordinates, so a command given in the bottom view must be carried
// through the flip and back.
TEST_F(ComponentsTest, OnTheBottomSideATabMirrorActsThroughTheFlip) {
  app.document->job.flipHorizontal = true;  // F: x -> 600 - x
  app.document->activeSide = 1;
  actionsOf(app).activeRelief = bottom;
  const ComponentPtr comp = addBlock(*bottom, 100, 100, 10, 10, 2, 2);
  ModelTab t = tab(2, 450, 300, 0.6, 0.8, 1);
  t.angle = 15;
  app.document->modelTabs.items = {t};
  // Mirror about x = 250 of the bottom view: stored x' = 600 - (500 - (600 - x)) = 700 - x.
  transformLinkedVectors(app, {comp->id}, "mirrorx", 0, 1, 1, 250, 200, 0, 0);
  const ModelTab& got = app.document->modelTabs.items[0];
  // Stored x = 450 is 150 in the bottom view, mirrored about 250 it is 350, and stored again 600 -
  // 350 = 250.
  EXPECT_NEAR(got.x, 250, 1e-9);
  EXPECT_NEAR(got.y, 300, 1e-9);
  EXPECT_NEAR(got.dx, -0.6, 1e-9);
  EXPECT_NEAR(got.dy, 0.8, 1e-9);
  EXPECT_EQ(got.angle, -15);
  // A move on the bottom side moves the stored tab the mirrored way.
  transformLinkedVectors(app, {comp->id}, "", 0, 1, 1, 0, 0, 10, 4);
  // got refers to the stored tab and shows the second change: 10 mm right in the bottom view is
  // 250 - 10 = 240, while y, which this flip leaves alone, becomes 300 + 4.
  EXPECT_NEAR(got.x, 240, 1e-9);
  EXPECT_NEAR(got.y, 304, 1e-9);
}

// Scaling by 0 draws the tab into the centre (500, 380) and its direction to (0, 0), which has no
// unit length to restore, so the previous direction stays.
TEST_F(ComponentsTest, ATabDirectionThatVanishesKeepsTheOldOne) {
  const ComponentPtr comp = addBlock(*top, 100, 100, 10, 10, 2, 2);
  app.document->modelTabs.items = {tab(2, 400, 300, 0, -1, 1)};
  transformLinkedVectors(app, {comp->id}, "scale", 0, 0, 0, 500, 380, 0, 0);
  const ModelTab& got = app.document->modelTabs.items[0];
  EXPECT_NEAR(got.x, 500, 1e-9);
  EXPECT_NEAR(got.y, 380, 1e-9);
  EXPECT_EQ(got.dx, 0);
  EXPECT_EQ(got.dy, -1);
}

// ---- the outline of a part ----

// Rings as "x y;x y|..." text for the oracle.
std::string ringsText(const Polygons& polygons) {
  std::string out;
  for (const Polyline& ring : polygons) {
    if (!out.empty()) out += '|';
    for (size_t i = 0; i < ring.size(); ++i) {
      if (i) out += ';';
      out += formatFloat(ring[i].x) + " " + formatFloat(ring[i].y);
    }
  }
  return out;
}

// Compares partOutline with the union of the raised cells, computed independently by a script. The
// grid is 30 x 24 cells of 1 mm.
TEST_F(ComponentsTest, APartsOutlineEnclosesItsRaisedCells) {
  // An L with a hole, a masked-out notch, a low patch that only counts at full height scale, and
  // an unmasked cell left at 0.
  const int32_t w = 30, h = 24;
  ComponentPtr c = addBlock(*top, 200, 150, w, h, 0, 12);
  HeightGrid& f = *c->field;
  // A mask value of 0 takes a cell out whatever its height; with 255 everywhere, all cells start
  // out counted.
  c->mask.assign(size_t(w) * size_t(h), 255);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      float v = 0;
      // The order matters, as the hole and the low patch overwrite heights of the L. The L has 384
      // cells; without the 12 of the hole and the 30 of the notch 342 remain at scale 1. At scale
      // 0.5 the 30 cells of the patch drop out as well, leaving 312.
      if (j < 8 || i < 9) v = 1.5f;            // the L
      if (i >= 3 && i < 6 && j >= 12 && j < 16) v = 0;  // the hole
      if (i >= 20 && j < 3) c->mask[size_t(j) * size_t(w) + size_t(i)] = 0;  // the notch
      if (i >= 24 && j >= 3 && j < 8) v = 0.015f;  // above 0.01 at scale 1, below at 0.5
      f.data[size_t(j) * size_t(w) + size_t(i)] = v;
    }
  for (const double zScale : {1.0, 0.5}) {
    SCOPED_TRACE(zScale);
    c->zScale = zScale;
    const Polygons outline = partOutline(app, 12);
    ASSERT_FALSE(outline.empty());
    std::ostringstream q;
    q << "cell " << formatFloat(top->cell) << "\n";
    q << "origin " << formatFloat(top->ox + c->cellX * top->cell) << " " << formatFloat(top->oy + c->cellY * top->cell)
      << "\n";
    q << "cells";
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) {
        const size_t at = size_t(j) * size_t(w) + size_t(i);
        // A cell counts when it is unmasked and its scaled height exceeds 0.01. For the patch that
        // is 0.015 at full scale but 0.0075 at half.
        if (c->mask[at] != 0 && double(f.data[at]) * zScale > 0.01) q << " " << i << "," << j;
      }
    q << "\nrings " << ringsText(outline) << "\n";
    const auto got = testsupport::askOracle(testsupport::dataPath("outline_oracle.py"), "outline", q.str(), "outline");
    ASSERT_TRUE(got.count("hausdorff"));
    // No point of either shape may be further than one cell from the other.
    EXPECT_LE(got.at("hausdorff"), top->cell);
    // Cut corners and the tracing tolerance change the area by a small part of a cell per cell of
    // the outline.
    EXPECT_NEAR(got.at("ours"), got.at("cells"), 0.25 * top->cell * got.at("perimeter"));
    // Equal areas could still hide a shifted outline; the area covered by just one of the two
    // shapes reveals it.
    EXPECT_LT(got.at("xor"), 0.5 * top->cell * got.at("perimeter"));
  }
}

TEST_F(ComponentsTest, TwoOutlinesOfAnUnchangedPartTraceOnce) {
  const ComponentPtr c = addBlock(*top, 100, 100, 20, 10, 2, 3);
  addBlock(*top, 300, 100, 20, 10, 2, 4);
  // The counter runs on across calls, so the checks use the difference from here.
  const int64_t before = partOutlineTraces();
  const Polygons first = partOutline(app, 3);
  const Polygons second = partOutline(app, 3);
  EXPECT_EQ(partOutlineTraces() - before, 1);
  EXPECT_EQ(first, second);
  // Another part, a move, a new grid and the other flip each trace again.
  partOutline(app, 4);
  EXPECT_EQ(partOutlineTraces() - before, 2);
  // Asking for part 4 has displaced the outline of part 3, which must be traced anew although
  // nothing about it changed.
  partOutline(app, 3);
  EXPECT_EQ(partOutlineTraces() - before, 3);
  shiftComponent(*c, 5, 0);
  const Polygons moved = partOutline(app, 3);
  EXPECT_EQ(partOutlineTraces() - before, 4);
  ASSERT_FALSE(moved.empty());
  // The same first point is compared, moved by 5 cells of 1 mm.
  EXPECT_NEAR(moved[0][0].x - first[0][0].x, 5, 1e-9);
  // The copy has equal cells, yet a new grid object is enough to make the kept outline stale.
  c->field = copyHeightGrid(*c->field);
  partOutline(app, 3);
  EXPECT_EQ(partOutlineTraces() - before, 5);
  app.document->job.flipHorizontal = true;
  partOutline(app, 3);
  EXPECT_EQ(partOutlineTraces() - before, 6);
}

TEST_F(ComponentsTest, ABottomPartsOutlineIsMirroredIntoTopSideCoordinates) {
  addBlock(*bottom, 100, 100, 20, 10, 2, 5);
  const Polygons outline = partOutline(app, 5);
  ASSERT_FALSE(outline.empty());
  Bounds b;
  for (const Polyline& ring : outline)
    for (Vec2 p : ring) extend(b, p);
  // Cells y 100..110 mirrored through y = 200.
  EXPECT_NEAR(b.minX, 100, 0.6);
  EXPECT_NEAR(b.maxX, 120, 0.6);
  EXPECT_NEAR(b.minY, 290, 0.6);
  EXPECT_NEAR(b.maxY, 300, 0.6);
  // A part without a component gives no rings.
  EXPECT_TRUE(partOutline(app, 99).empty());
}

}  // namespace
}  // namespace mirsel
