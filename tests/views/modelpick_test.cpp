// Pointing at the model: rays marched onto the composite, moving components by whole cells, and the
// sculpting brush laid along a stroke, checked against the model routines called by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "relief/componentedits.h"
#include "relief/queries.h"
#include "relief/sculpt.h"
#include "simulation/heightsurface.h"
#include "views/modelpick.h"
#include "views/modelterrain.h"
#include "views/sculpting.h"

namespace mirsel::viewtest {
namespace {

// Checks ray picking, component drags and brush strokes against results worked out apart from the
// view code. One fixture lays a flat field over the whole model, so a ray's hit follows from plane
// geometry and a drag can be compared with a full recomposition. The other keeps a twin of the
// model that the view code never touches, and the tests replay on it the dabs a stroke should lay.
// Fields are added first and composed by updateRelief or updateModelTerrain before a test reads
// the composite.
class ModelRays : public ModelFixture {
 protected:
  double surface = 0;
  void SetUp() override {
    ModelFixture::SetUp();
    addField(0, 0, relief->width, relief->height, [](int, int) { return 5.0; });
    updateModelTerrain(app);
    mv().terrain->zOffset = 0;
    surface = relief->composite->data[0];
  }
};

TEST_F(ModelRays, RaysReachTheSurfaceOrEndWithoutAHit) {
  // The hit may be off by this much along the ray, so each axis below allows that times its share
  // of the direction. A vertical ray has no share in x or y and must land within 1e-9.
  const double halfCell = relief->cell / 2, precision = halfCell / 256;
  struct Case {
    const char* what;
    Vec3 o, d;
    bool hit;
  };
  // Brings (0.3, 0, -1) to unit length: 0.09 + 1 = 1.09.
  const double s = 1 / std::sqrt(1.09);
  const Case cases[] = {
      {"straight down", {30.3, 20.7, 50}, {0, 0, -1}, true},
      {"slanted down", {10.1, 5.2, 40}, {0.3 * s, 0, -s}, true},
      {"slanted from outside the model", {-20, 25, 30}, {0.8, 0, -0.6}, true},
      {"parallel above the model", {-10, 20, 50}, {1, 0, 0}, false},
      {"down, outside and below the model", {-10, -10, -20}, {0.6, 0.6, -0.5291502622129181}, false},
      {"pointing up from above", {30, 20, 50}, {0, 0, 1}, false},
  };
  for (const Case& k : cases) {
    ModelHit h = rayHitModelFrom(app, k.o, k.d);
    ASSERT_EQ(h.hit, k.hit) << k.what;
    if (!k.hit) continue;
    // Distance along the ray to the plane of the flat surface. Were the surface at 5, the ray from
    // z = 30 falling 0.6 per unit would travel 25 / 0.6 = 41.67 and hit at x = -20 + 0.8 * 41.67 =
    // 13.33.
    double t = (k.o.z - surface) / -k.d.z;
    EXPECT_NEAR(h.x, k.o.x + t * k.d.x, precision * std::fabs(k.d.x) + 1e-9) << k.what;
    EXPECT_NEAR(h.y, k.o.y + t * k.d.y, precision * std::fabs(k.d.y) + 1e-9) << k.what;
  }
}

TEST_F(ModelRays, MovingComponentsByCellsRecomposesTheCellsLeftAndTaken) {
  ComponentPtr c = addField(20, 20, 10, 8, [](int i, int) { return 1 + 0.2 * i; });
  updateRelief(*relief);
  // The component's id and the cells it starts from. Drag offsets count from these, not from the
  // last step, so the offset (0, 0) brings it back.
  mv().componentMoves = {{c->id, 20, 20}};
  struct Step {
    int32_t dx, dy;
    bool changes;
  };
  // Back to the start cells is a change like any other; the same cells again are not.
  for (Step s : {Step{3, 1, true}, Step{3, 1, false}, Step{0, 0, true}, Step{-30, 0, true}}) {
    // Both signs of a change are cleared before each step, or the repeated offset would still show
    // those of the step before.
    mv().dirtyCells = {};
    app.redrawRequested = false;
    dragComponentCells(app, s.dx, s.dy);
    EXPECT_EQ(mv().dirtyCells.valid, s.changes) << s.dx;
    EXPECT_EQ(app.redrawRequested, s.changes) << s.dx;
    EXPECT_EQ(c->cellX, 20 + s.dx);
    // Recomposing only the changed cells must give, bit for bit, what composing the whole grid
    // gives.
    EXPECT_TRUE(sameBits(relief->composite->data, wholeComposite())) << s.dx;
  }
  // Partly off the grid: only the clipped rectangle.
  EXPECT_EQ(mv().dirtyCells.minCol, 0);
  // The last step goes from columns 20..29 to -10..-1. The cells left and taken span -10..29,
  // which the grid's edge cuts to 0..29, both ends included.
  EXPECT_EQ(mv().dirtyCells.maxCol, 29);
}

TEST_F(ModelRays, TheHighestSelectedBaseIsNeverNegative) {
  ComponentPtr c = addField(20, 20, 4, 4, [](int, int) { return 1.0; });
  ComponentPtr d = addField(40, 20, 4, 4, [](int, int) { return 1.0; });
  c->baseHeight = -2;
  d->baseHeight = -1;
  selected = {c->id, d->id};
  EXPECT_EQ(maxSelectedBase(app), 0);
  d->baseHeight = 1.5;
  EXPECT_EQ(maxSelectedBase(app), 1.5);
}

class Sculpting : public ModelFixture {
 protected:
  ComponentPtr target;
  ReliefPtr twin;  // the same model, sculpted by hand
  ComponentPtr twinTarget;
  void SetUp() override {
    ModelFixture::SetUp();
    target = addField(20, 20, 60, 40, [](int i, int j) { return 1 + 0.05 * i + 0.3 * std::sin(j * 0.4); });
    updateRelief(*relief);
    twin = std::make_shared<Relief>(*relief);
    // Copying the Relief copies its pointers, so the grid and the component are cloned too;
    // otherwise sculpting one model would change the other.
    twin->composite = copyHeightGrid(*relief->composite);
    twin->components = {cloneComponent(*target)};
    twinTarget = twin->components[0];
    selected = {target->id};
    mv().sculpt.brush = SculptBrush::smudge;  // the motion of each dab shows in the result
    mv().sculpt.diameter = 10;
  }
};

TEST_F(Sculpting, DabsFollowTheStrokeInWholeSteps) {
  // 10 mm brush on a 0.5 mm grid: a step of 2 mm.
  const double step = 2;
  sculptStroke(app, 20, 15, true);
  // Read before the first dab alters the surface, then used for every dab of the stroke: the
  // reference height stays that of the press point.
  double ref = componentHeightAtPoint(*twin, twinTarget.get(), 20, 15);
  sculptComponent(*twin, twinTarget, 20, 15, mv().sculpt, ref, 0, 0);
  // Shorter than a step: nothing, and the next movement counts from the same point.
  sculptStroke(app, 20 + 0.6 * step, 15, false);
  EXPECT_TRUE(sameBits(target->field->data, twinTarget->field->data));
  // 2.5 steps from the press point: dabs at half and at the whole of it, each with half its motion.
  sculptStroke(app, 20 + 2.5 * step, 15, false);
  // The 5 mm from the press point hold two whole steps of 2 mm, so two dabs share the way, 2.5 mm
  // each, at x = 22.5 and 25. Had the short movement to 21.2 moved the starting point, only 3.8 mm
  // would remain, enough for one dab.
  double half = 1.25 * step;
  sculptComponent(*twin, twinTarget, 20 + half, 15, mv().sculpt, ref, half, 0);
  sculptComponent(*twin, twinTarget, 20 + 2 * half, 15, mv().sculpt, ref, half, 0);
  EXPECT_TRUE(sameBits(target->field->data, twinTarget->field->data));
  EXPECT_EQ(mv().sculptStroke.lastPoint.x, 20 + 2.5 * step);
  sculptStrokeEnd(app);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Sculpt"});
  EXPECT_FALSE(mv().dirtyCells.valid);
  EXPECT_TRUE(actionsOf(app).modelChanged);
}

TEST_F(Sculpting, TheStepIsTheLargerOfACellAndAFifthOfTheBrush) {
  struct Case {
    double diameter, step;
  };
  // A fifth of 10 mm is 2 mm, more than the 0.5 mm cell; a fifth of 1 mm is 0.2 mm, so there the
  // cell decides.
  for (Case k : {Case{10, 2}, Case{1, 0.5}}) {
    SetUp();
    // Has to follow SetUp(), which puts the diameter back to 10.
    mv().sculpt.diameter = k.diameter;
    sculptStroke(app, 30, 20, true);
    std::vector<float> afterPress = target->field->data;
    sculptStroke(app, 30 + 0.99 * k.step, 20, false);
    EXPECT_TRUE(sameBits(target->field->data, afterPress)) << k.diameter;
    sculptStroke(app, 30 + 1.01 * k.step, 20, false);
    EXPECT_FALSE(sameBits(target->field->data, afterPress)) << k.diameter;
    TearDown();
  }
}

TEST_F(Sculpting, OneStrokeIsOneUndoStepAndAGroupIsLeftAlone) {
  sculptStroke(app, 30, 20, true);
  // Each movement is about 3.16 mm long, over the 2 mm step, so each one lays a dab and the single
  // undo step covers them all.
  for (int i = 1; i <= 10; ++i) sculptStroke(app, 30 + i * 3, 20 + i, false);
  sculptStrokeEnd(app);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Sculpt"});
  restoreRelief(*relief, modelUndo().back());
  ComponentPtr back = findComponent(*relief, target->id);
  // The twin is not sculpted in this test, so it still holds the field from before the stroke.
  EXPECT_EQ(fieldHash(*back->field, back->mask), fieldHash(*twinTarget->field, twinTarget->mask));

  ComponentPtr other = addField(100, 60, 10, 10, [](int, int) { return 1.0; });
  ComponentPtr g = groupComponents(*relief, {relief->components[0]->id, other->id}, "g");
  ASSERT_TRUE(g);
  uint64_t before = fieldHash(*g->field, g->mask);
  // Drops the stroke's own step, so that any step found below comes from a refused stroke.
  modelUndo().clear();
  struct Case {
    const char* what;
    std::vector<int32_t> ids;
  };
  for (const Case& k : {Case{"a group", {g->id}}, Case{"two components", {other->id, relief->components[0]->id}},
                        Case{"nothing", {}}}) {
    selected = k.ids;
    EXPECT_FALSE(sculptTarget(app)) << k.what;
    sculptStroke(app, 30, 20, true);
    sculptStroke(app, 40, 20, false);
    EXPECT_TRUE(modelSteps().empty()) << k.what;
    EXPECT_EQ(fieldHash(*g->field, g->mask), before) << k.what;
  }
}

}  // namespace
}  // namespace mirsel::viewtest
