// The Model menu's commands: Bake, Component from Visible Model and the Flat Plane commands with
// their undo steps and selection, the model forms' first-use values, the sheet's model plane on one
// and on both sides of the stock, and the end of the Fit Model to Material preview.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actions/modelcommands.h"
#include "actions/sourceids.h"
#include "geometry/path.h"
#include "support/actions/model_support.h"
#include "relief/filters.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

class ModelCommands : public ModelActionsTest {
 protected:
  // Tests start with a one-sided 300 x 200 stock; those that need a thickness or a second side
  // call stock20.
  ModelCommands() { setStock(300, 200, false); }
  DocumentData& doc() { return *app.document; }
  void select(const std::vector<int32_t>& ids) {
    // Writes the selection state directly. The last id becomes the active component, and an empty
    // list gives 0, for no active component.
    actionsOf(app).selectedComponentIds = ids;
    actionsOf(app).activeComponentId = ids.empty() ? 0 : ids.back();
  }
  // The job 20 mm thick, on both sides or one.
  void stock20(bool doubleSided) {
    setStock(300, 200, doubleSided);
    // setStock takes no thickness, so it is added afterwards to a copy of the job and stored with
    // setJob.
    Job job = doc().job;
    job.thickness = 20;
    setJob(doc(), job);
  }
};

TEST_F(ModelCommands, BakeMergesTheSelectedComponents) {
  const ComponentPtr a = addBlock(*top, 10, 10, 20, 20, 2, 0);
  const ComponentPtr b = addBlock(*top, 40, 10, 20, 20, 3, 0);
  const ComponentPtr c = addBlock(*top, 70, 10, 20, 20, 4, 0);
  select({a->id});
  // One component is nothing to merge: the command refuses before it records an undo step or
  // touches the model.
  EXPECT_FALSE(bakeComponents(app));
  EXPECT_TRUE(actionsOf(app).modelUndo.empty());
  EXPECT_EQ(top->components.size(), 3u);
  select({a->id, b->id, c->id});
  // Read before the bake, because the result's name uses the next free id and making the component
  // moves that counter on.
  const int32_t next = top->nextId;
  ASSERT_TRUE(bakeComponents(app));
  ASSERT_EQ(actionsOf(app).modelUndo.size(), 1u);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Bake components");
  ASSERT_EQ(top->components.size(), 1u);
  const ComponentPtr baked = top->components[0];
  EXPECT_EQ(baked->name, "Baked " + std::to_string(next));
  EXPECT_EQ(app.status.message, "Baked 3 components into Baked " + std::to_string(next));
  EXPECT_EQ(actionsOf(app).selectedComponentIds, std::vector<int32_t>{baked->id});
  EXPECT_EQ(actionsOf(app).activeComponentId, baked->id);
  EXPECT_TRUE(actionsOf(app).modelChanged);
  EXPECT_TRUE(doc().modified);
}

TEST_F(ModelCommands, ComponentFromTheVisibleModel) {
  EXPECT_FALSE(makeVisibleModelComponent(app));  // an empty model
  EXPECT_TRUE(actionsOf(app).modelUndo.empty());
  const ComponentPtr a = addBlock(*top, 10, 10, 20, 20, 2, 0);
  const ComponentPtr b = addBlock(*top, 25, 15, 20, 20, 3, 0);
  const int32_t next = top->nextId;
  ASSERT_TRUE(makeVisibleModelComponent(app));
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Component from visible model");
  EXPECT_EQ(app.status.message, "Created Visible model " + std::to_string(next) + "; the original components are hidden");
  const ComponentPtr made = findComponent(*top, actionsOf(app).activeComponentId);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name, "Visible model " + std::to_string(next));
  EXPECT_EQ(actionsOf(app).selectedComponentIds, std::vector<int32_t>{made->id});
  // Unlike a bake, which leaves one component in place of three, this command hides its sources.
  EXPECT_FALSE(a->visible);
  EXPECT_FALSE(b->visible);
}

TEST_F(ModelCommands, FlatPlanes) {
  // Only open vectors selected: a message and nothing recorded.
  addPathObject(doc(), pathFromPoints({{10, 10}, {50, 40}}, false), "Open")->selected = true;
  // With false the outline comes from the selected vectors, with true from the material. An open
  // path encloses no area, so the command stops before it records a step.
  flatPlane(app, false);
  EXPECT_EQ(app.status.message, "Select closed vectors for the flat plane");
  EXPECT_TRUE(actionsOf(app).modelUndo.empty());
  EXPECT_TRUE(top->components.empty());
  struct Case {
    const char* name;
    bool fromMaterial;
    Bounds want;
  };
  const Bounds stock = stockRect(doc().job);
  const std::vector<Case> table = {{"from the selected closed vectors", false, {20, 30, 120, 90}},
                                   {"from the material", true, stock}};
  // The open path stays selected beside this one. The first case expects just the closed
  // rectangle, 20 to 120 by 30 to 90, so the open path must be passed over.
  addPathObject(doc(), rectPath(20, 30, 100, 60), "Closed")->selected = true;
  for (const Case& tc : table) {
    SCOPED_TRACE(tc.name);
    // The cases add to the same model, so the number of undo steps and the next id are read again
    // in each round.
    const size_t steps = actionsOf(app).modelUndo.size();
    const int32_t next = top->nextId;
    // A known text in the status line shows that a successful command leaves the message alone.
    setStatus(app, "before");
    flatPlane(app, tc.fromMaterial);
    EXPECT_EQ(actionsOf(app).modelUndo.size(), steps + 1);
    EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Flat plane");
    EXPECT_EQ(app.status.message, "before");
    const ComponentPtr made = findComponent(*top, actionsOf(app).activeComponentId);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Flat plane " + std::to_string(next));
    EXPECT_EQ(actionsOf(app).selectedComponentIds, std::vector<int32_t>{made->id});
    // A flat component over the outline: the cells inside cover the outline's area (to a cell along
    // its edge) and all stand at one height.
    const Bounds outline = fieldRect(*top, *made);
    double covered = 0;
    // An empty mask means that the whole field belongs to the component, so its rectangle is the
    // covered area.
    if (made->mask.empty()) {
      covered = (outline.maxX - outline.minX) * (outline.maxY - outline.minY);
    } else {
      // A masked field counts cell by cell, each cell's area scaled by its mask weight, so partly
      // covered edge cells add a part.
      for (uint8_t m : made->mask) covered += maskWeight(m) * top->cell * top->cell;
    }
    const double w = tc.want.maxX - tc.want.minX, h = tc.want.maxY - tc.want.minY;
    // The tolerance is a strip one cell wide along the outline: for the 100 x 60 rectangle 320
    // times the cell size, against an area of 6000.
    EXPECT_NEAR(covered, w * h, 2 * (w + h) * top->cell);
    const auto [lo, hi] = gridMinMax(*made->field);
    EXPECT_EQ(lo, hi);
  }
}

TEST_F(ModelCommands, FormsTakeTheirDefaultsOnlyOnce) {
  ModelFormsState& st = modelFormsOf(app);
  openSmoothForm(app);
  EXPECT_EQ(app.formKind, FormKind::smoothComponents);
  EXPECT_EQ(st.smoothStrength, 50);
  EXPECT_TRUE(st.keepOutline);
  // Values unlike the defaults, so that reopening the form would show if it filled them in again.
  st.smoothStrength = 80;
  st.keepOutline = false;
  openSmoothForm(app);
  EXPECT_EQ(st.smoothStrength, 80);
  EXPECT_FALSE(st.keepOutline);

  openReduceHeightForm(app);
  EXPECT_EQ(app.formKind, FormKind::reduceHeight);
  EXPECT_EQ(st.newHeightPercent, 70);
  EXPECT_EQ(st.keepDetailsUpTo, 3.0);
  st.newHeightPercent = 40;
  openReduceHeightForm(app);
  EXPECT_EQ(st.newHeightPercent, 40);

  // A rope width that is not above zero marks parameters never filled in. The first opening puts
  // in the defaults; the second finds 25 and must keep it.
  EXPECT_FALSE(st.ropeParams.width > 0);
  openRopeForm(app);
  EXPECT_EQ(app.formKind, FormKind::rope);
  EXPECT_EQ(st.ropeParams.width, defaultRopeParams().width);
  st.ropeParams.width = 25;
  openRopeForm(app);
  EXPECT_EQ(st.ropeParams.width, 25);
}

TEST_F(ModelCommands, SettingThePlaneOfTheSheet) {
  struct Case {
    const char* name;
    bool hasPlane;
    bool legacy;
    double z;
    bool moves;
  };
  // Levels that are not finite must be refused, or they would end up as the height of the plane.
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> table = {
      {"a new level", true, false, 5, true},
      {"a sheet without a plane", false, false, 5, false},
      {"not a number", true, false, std::nan(""), false},
      {"infinity", true, false, inf, false},
      {"minus infinity", true, false, -inf, false},
      {"the present value", true, false, 8, false},
      {"an older project's model", true, true, 5, false},
  };
  for (const Case& tc : table) {
    SCOPED_TRACE(tc.name);
    stock20(false);
    // The cases share one model, so components and planes of the round before have to go first.
    top->components.clear();
    top->planes.clear();
    if (tc.hasPlane) {
      // A sheet has a plane while a model builds up on it.
      addBlock(*top, 10, 10, 20, 20, 2, 0);
      setPlane(*top, 0, 8);
    }
    top->legacyZ = tc.legacy;
    updateRelief(*top);
    // Building the case may have set these marks. They are cleared last, so what is checked below
    // comes from setSheetModelZ alone.
    actionsOf(app).modelChanged = false;
    doc().modified = false;
    setSheetModelZ(app, tc.z, true);
    if (tc.moves) {
      EXPECT_EQ(planeHeight(*top, 0), tc.z);
    } else if (tc.hasPlane) {
      EXPECT_EQ(planeHeight(*top, 0), 8);
    } else {
      // A sheet without a plane reports NaN, which equals nothing, itself included, so it needs
      // isnan rather than a comparison.
      EXPECT_TRUE(std::isnan(planeHeight(*top, 0)));
    }
    EXPECT_EQ(actionsOf(app).modelChanged, tc.moves);
    EXPECT_EQ(doc().modified, tc.moves);
  }
  stock20(false);
  top->legacyZ = false;
  addBlock(*top, 10, 10, 20, 20, 2, 0);
  setPlane(*top, 0, 8);
  doc().modified = false;
  // The last argument decides whether the document is marked as modified: with false the plane
  // still moves from 8 to 6, but the mark stays off.
  setSheetModelZ(app, 6, false);
  EXPECT_EQ(planeHeight(*top, 0), 6);
  EXPECT_FALSE(doc().modified);
}

TEST_F(ModelCommands, TheOtherSideFollowsOnlyWhereItBuildsUp) {
  struct Case {
    const char* name;
    CombineMode otherMode;
    double otherPlane;
  };
  const std::vector<Case> table = {
      {"an Add component on the other side", CombineMode::add, 15},
      {"a Merge High component", CombineMode::mergeHigh, 15},
      // No model builds up there: the sheet keeps no plane of its own and shows the level this side
      // leaves it.
      {"only a Subtract component", CombineMode::subtract, 15},
  };
  for (const Case& tc : table) {
    SCOPED_TRACE(tc.name);
    stock20(true);
    top->components.clear();
    bottom->components.clear();
    addBlock(*top, 10, 10, 20, 20, 2, 0);
    const ComponentPtr under = addBlock(*bottom, 10, 10, 20, 20, 2, 0);
    // The mode decides whether a model builds up on the other side. It is changed after the block
    // was added, so updateRelief has to follow before the plane is set.
    under->mode = tc.otherMode;
    setPlane(*top, 0, 11);
    // The planes start as a pair that fills the stock: 11 + 9 = 20.
    setPlane(*bottom, 0, 9);
    updateRelief(*bottom);
    setSheetModelZ(app, 5, true);
    EXPECT_EQ(planeHeight(*top, 0), 5);
    // Moving this side to 5 leaves 20 - 5 = 15 for the other one, no longer the 9 set above.
    EXPECT_NEAR(planeHeight(*bottom, 0), tc.otherPlane, 1e-12);
    EXPECT_NEAR(pairedPlaneHeight(*bottom, 0), 15, 1e-12);
    // What the other side leaves this one: its own level where it builds up, nothing otherwise.
    if (tc.otherMode == CombineMode::subtract)
      EXPECT_TRUE(std::isnan(pairedPlaneHeight(*top, 0)));
    else
      EXPECT_NEAR(pairedPlaneHeight(*top, 0), 5, 1e-12);
  }
}

TEST_F(ModelCommands, ClosingFitModelPutsEverythingBack) {
  stock20(false);
  const ComponentPtr a = addBlock(*top, 10, 10, 20, 20, 2, 0);
  const ComponentPtr b = addBlock(*top, 40, 10, 20, 20, 3, 0);
  // Gives a full mask and a base height of its own, so that field, mask and base height each have
  // something to be put back.
  a->mask.assign(a->field->data.size(), 255);
  a->baseHeight = 1.25;
  setPlane(*top, 0, 8);
  updateRelief(*top);
  // The fields are kept as pointers, and the checks below want the very same grids back, not equal
  // copies. The mask is copied, since a's own is overwritten further down.
  const HeightGridPtr fieldA = a->field, fieldB = b->field;
  const Mask maskA = a->mask;
  // What the Fit commands leave: both components changed, the plane moved.
  ModelFormsState& st = modelFormsOf(app);
  st.fitIds = {a->id, b->id};
  // fitOriginals and fitFields run in the same order as fitIds, so one index finds a component's
  // id, its state before the preview and the grid the preview gave it.
  st.fitOriginals = {{fieldA, maskA, 1.25}, {fieldB, b->mask, b->baseHeight}};
  for (const ComponentPtr& c : {a, b}) {
    // Scales a copy, because changing the grid in place would spoil the original that has to come
    // back.
    HeightGridPtr scaled = copyHeightGrid(*c->field);
    for (float& v : scaled->data) v *= 0.5f;
    c->field = scaled;
    st.fitFields.push_back(scaled);
  }
  a->mask.assign(a->mask.size(), 0);
  a->mask[0] = 255;
  a->baseHeight = 0.5;
  st.fitPlaneSaved = true;
  st.fitPlane = 8;
  // The preview moves the plane from 8 to 3 without marking the document; fitPlane already holds
  // the 8 to return to.
  setSheetModelZ(app, 3, false);
  st.fitApplied = true;
  st.fitWindowOpen = true;
  st.modelRefreshKey = "fit";
  // Another command changes b meanwhile: b keeps that change.
  const HeightGridPtr edited = copyHeightGrid(*fieldB);
  // This grid is neither b's original nor the one in fitFields. That difference shows that b was
  // edited since, so closing must not overwrite it.
  b->field = edited;

  fitModelFrameStep(app);  // the window is still open: nothing ends
  EXPECT_EQ(a->field, st.fitFields[0]);
  // The window is closed while fitApplied is still set, so the next frame step has to take the
  // preview back.
  st.fitWindowOpen = false;
  actionsOf(app).modelChanged = false;
  fitModelFrameStep(app);
  EXPECT_EQ(a->field, fieldA);
  EXPECT_EQ(a->mask, maskA);
  EXPECT_EQ(a->baseHeight, 1.25);
  EXPECT_EQ(b->field, edited);
  EXPECT_EQ(planeHeight(*top, 0), 8);
  EXPECT_TRUE(actionsOf(app).modelChanged);
  // The saved state is emptied as well, so a later frame step has nothing left to put back over
  // newer work.
  EXPECT_TRUE(st.fitIds.empty());
  EXPECT_TRUE(st.fitFields.empty());
  EXPECT_FALSE(st.fitPlaneSaved);
  EXPECT_FALSE(st.fitApplied);
  EXPECT_TRUE(st.modelRefreshKey.empty());
}

}  // namespace
}  // namespace mirsel
