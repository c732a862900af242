// Component handle drags and the component transform commands on a real model: every preview and
// commit leaves the composite exactly as a whole recomposition would, only the changed cells wait
// for the terrain, and one undo step puts every field back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/importmodel.h"
#include "actions/importstate.h"
#include "document/undo.h"
#include "state/dock.h"
#include "state/viewhelpers.h"
#include "model_fixture.h"
#include "relief/componentedits.h"
#include "relief/queries.h"
#include "simulation/heightsurface.h"
#include "views/componentdrag.h"
#include "views/componenttransforms.h"
#include "views/modelterrain.h"
#include "views/viewsstate.h"

namespace mirsel::viewtest {
namespace {

// Drives component drags and keyed transform commands against a small real model and checks the
// heights, masks, positions, pivots and undo steps they leave. A drag runs as begin, then moves
// that only write the shared drag record in the views state, then an apply that changes the model,
// then commit or cancel. The fixture holds two overlap-free fields, one with a mask, and compares
// the incrementally updated composite bit for bit with one built whole. Restoring a snapshot
// replaces the component objects, so pointers taken earlier must be looked up again by id. The
// last test covers which dock tab a pick brings up.
class ComponentDrags : public ModelFixture {
 protected:
  ComponentPtr a, b;
  void SetUp() override {
    ModelFixture::SetUp();
    a = addField(30, 20, 24, 18, [](int i, int j) { return 1 + 0.1 * i + 0.07 * j + 0.3 * std::sin(i * 0.7); }, true);
    b = addField(70, 40, 20, 16, [](int i, int j) { return 2 + 0.05 * i * j / 10.0; });
    updateModelTerrain(app);
  }
  // Positions, masks and the heights of the cells inside the masks: what a surface shows (cells
  // outside a mask may come back with other heights from a source rendering).
  std::vector<std::vector<float>> surfaces() {
    // The fields are read without a null test, so this works only while each listed component has
    // one; hashes() copes with a missing field by giving 0.
    std::vector<std::vector<float>> out;
    for (const ComponentPtr& c : allComponents(*relief)) {
      std::vector<float> s{float(c->cellX), float(c->cellY), float(c->field->w), float(c->field->h)};
      for (size_t k = 0; k < c->field->data.size(); ++k) {
        bool in = c->mask.empty() || c->mask[k] != 0;
        // No mask counts as 255 in each cell, so a component that gained a full mask from a turn
        // still compares equal to one that had none. Cells outside the mask count as 0, whatever
        // height they hold.
        s.push_back(in ? float(c->mask.empty() ? 255 : c->mask[k]) : 0.0f);
        s.push_back(in ? c->field->data[k] : 0.0f);
      }
      out.push_back(std::move(s));
    }
    return out;
  }
  // The position is mixed in with the shape, so a field that merely moved along one axis gives
  // another value. The casts through uint32_t keep a negative cell from filling the upper bits by
  // sign extension. The list follows the model's order, so a reordering shows as a difference too.
  std::vector<uint64_t> hashes() {
    std::vector<uint64_t> out;
    for (const ComponentPtr& c : allComponents(*relief))
      out.push_back(c->field ? fieldHash(*c->field, c->mask) ^ (uint64_t(uint32_t(c->cellX)) << 20) ^ uint32_t(c->cellY)
                             : 0);
    return out;
  }
  // Every cell that changed lies inside dirtyCells, the composite is what a whole recomposition
  // makes, and the terrain upload covers exactly dirtyCells.
  void checkApply(const std::vector<float>& before, const std::string& what) {
    // A set flag would mean that a whole recomposition is still pending, and the comparison below
    // would then prove nothing about the partial one. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    ASSERT_FALSE(relief->dirty) << what;
    const std::vector<float>& now = relief->composite->data;
    EXPECT_TRUE(sameBits(now, wholeComposite())) << what;
    // Taken by value, so the checks after the upload still use the rectangle as it stood before
    // it.
    const ModelCellRect d = mv().dirtyCells;
    for (int32_t row = 0; row < relief->height; ++row)
      for (int32_t col = 0; col < relief->width; ++col) {
        size_t k = static_cast<size_t>(row) * relief->width + col;
        // Compares bits, not values: a NaN left untouched counts as unchanged, and 0 turning into
        // -0 counts as a change.
        if (std::memcmp(&now[k], &before[k], sizeof(float)) == 0) continue;
        ASSERT_TRUE(d.valid && col >= d.minCol && col <= d.maxCol && row >= d.minRow && row <= d.maxRow)
            << what << ": cell " << col << "," << row;
      }
    // Forgets the calls recorded so far, so that the count below is of this one upload.
    gpu.clear();
    uploadTerrainDirty(app);
    auto uploads = callsWith("gpuUpdateTextureRegion");
    ASSERT_EQ(uploads.size(), d.valid ? 1u : 0u) << what;
    if (d.valid) {
      // The bounds are inclusive, hence the + 1: columns 30 to 53 and rows 20 to 37 give ", 30,
      // 20, 24, 18,". The commas at both ends keep 30 from matching inside 130 or 305.
      std::string rect = ", " + std::to_string(d.minCol) + ", " + std::to_string(d.minRow) + ", " +
                         std::to_string(d.maxCol - d.minCol + 1) + ", " + std::to_string(d.maxRow - d.minRow + 1) + ",";
      EXPECT_NE(uploads[0].find(rect), std::string::npos) << what << ": " << uploads[0];
    }
  }
};

TEST_F(ComponentDrags, PreviewsAndCommitsRecomposeOnlyWhatChangedAndUndoPutsEveryFieldBack) {
  struct Case {
    const char* what;
    std::vector<int> which;  // 0 a, 1 b
    int32_t handle;
    std::vector<std::function<void(ComponentDrag&)>> moves;
  };
  // The moves ignore the drag they are handed, because componentScaleDrag finds it through app.
  // This one keeps the proportions; stretchTo lets x and y differ.
  auto scaleTo = [this](double x, double y) {
    return [this, x, y](ComponentDrag&) { componentScaleDrag(app, x, y, true, false); };
  };
  auto stretchTo = [this](double x, double y) {
    return [this, x, y](ComponentDrag&) { componentScaleDrag(app, x, y, false, false); };
  };
  // Writes the angle straight into the drag, so these cases test the apply and not how a pointer
  // position becomes an angle.
  auto turn = [](double deg) { return [deg](ComponentDrag& d) { d.angle = deg; }; };
  const Case cases[] = {
      {"corner scale up then down", {0}, 7, {scaleTo(30, 25), scaleTo(25, 20), scaleTo(22, 16)}},
      {"side stretch", {1}, 4, {stretchTo(50, 0), stretchTo(60, 0)}},
      {"scale of two about a corner", {0, 1}, 0, {scaleTo(10, 5), scaleTo(20, 12)}},
      {"rotation by 17 then 40 degrees", {0}, 10, {turn(17), turn(40)}},
      {"two turned about their common centre", {0, 1}, 10, {turn(30), turn(90)}},
      {"back to zero", {1}, 10, {turn(25), turn(0)}},
  };
  for (const Case& k : cases) {
    // The test framework has already run SetUp once and will run TearDown once more at the end, so
    // both must bear being repeated. Each case needs a fresh model, and a and b are assigned anew
    // here, which is why their ids are read only afterwards.
    SetUp();
    selected.clear();
    for (int i : k.which) selected.push_back(i == 0 ? a->id : b->id);
    std::vector<uint64_t> start = hashes();
    ASSERT_EQ(beginComponentDrag(app, k.handle, 0, 0, false, false), static_cast<int32_t>(k.which.size()));
    for (size_t m = 0; m < k.moves.size(); ++m) {
      // Copied anew for each move, since dirtyCells is checked against what this apply alone
      // changed.
      std::vector<float> before = relief->composite->data;
      k.moves[m](mv().componentDrag);
      applyComponentDrag(app, false);
      checkApply(before, std::string(k.what) + " move " + std::to_string(m));
    }
    std::vector<float> before = relief->composite->data;
    commitComponentDrag(app);
    // Brings the composite up to date with whatever the commit left pending before it is compared.
    updateRelief(*relief);
    EXPECT_TRUE(sameBits(relief->composite->data, wholeComposite())) << k.what;
    // However many moves were applied, one step remains, and rotations carry this label as well.
    // The case that returns to 0 degrees also leaves a step, because a preview had changed the
    // model in between.
    ASSERT_EQ(modelSteps(), std::vector<std::string>{"Resize component"}) << k.what;
    EXPECT_TRUE(mv().componentDrag.items.empty()) << k.what;
    // From here on a and b may no longer be the model's components; hashes() walks the model
    // itself, so it sees the restored ones.
    restoreRelief(*relief, modelUndo().back());
    EXPECT_EQ(hashes(), start) << k.what;
    TearDown();
    modelUndo().clear();
  }
}

// The release of a drag that changed something scales the Import 3D Model form's width with the
// preview it shows; a press and release that changed nothing leaves the width alone.
TEST_F(ComponentDrags, TheReleaseHandsTheScaleToTheImportForm) {
  ModelImportState& st = modelImportOf(app);
  app.formKind = FormKind::importMesh;
  st.importPath = "model.stl";
  st.importWidth = 40;
  st.preview.components[0] = a;
  st.preview.side = doc().activeSide;
  st.preview.width = 40;
  // The key must match the inputs set above, so that the form takes the preview as current.
  st.preview.key = modelImportKey(app, st.importPath);
  selected = {a->id};
  beginComponentDrag(app, 4, 0, 0, false, false);
  componentScaleDrag(app, 33, 0, false, false);
  // Copied now because the commit empties the drag. Handle 4 pivots on the left edge at x = 15 and
  // the component is 12 wide, so x = 33 gives (33 - 15) / 12 = 1.5, and the width should go from
  // 40 to 60.
  const double sx = mv().componentDrag.sx;
  ASSERT_GT(std::fabs(sx - 1), 0.1);
  applyComponentDrag(app, false);
  EXPECT_DOUBLE_EQ(st.importWidth, 40);  // previews are not the user's last word
  commitComponentDrag(app);
  EXPECT_DOUBLE_EQ(st.importWidth, 40 * sx);
  // The form's inputs name the preview as it now stands: nothing is imported again.
  EXPECT_EQ(st.preview.key, modelImportKey(app, st.importPath));
  beginComponentDrag(app, 7, 0, 0, false, false);
  commitComponentDrag(app);
  EXPECT_DOUBLE_EQ(st.importWidth, 40 * sx);
}

TEST_F(ComponentDrags, AScaleDragStopsAtTwoPercentAndNeverMirrors) {
  selected = {a->id};
  beginComponentDrag(app, 7, 0, 0, false, false);
  // A reference, so each later drag call shows through d without fetching it again.
  const ComponentDrag& d = mv().componentDrag;
  struct Case {
    double x, y;
    double sx, sy;
  };
  // The pivot is the lower-left corner (15, 10); the grabbed corner is at (27, 19).
  const Case cases[] = {{15.1, 10.1, 0.02, 0.02}, {5, 0, 0.02, 0.02}, {39, 28, 2, 2}, {10000, 10, 100, 100}};
  for (const Case& c : cases) {
    componentScaleDrag(app, c.x, c.y, true, false);
    EXPECT_DOUBLE_EQ(d.sx, c.sx) << c.x;
    EXPECT_DOUBLE_EQ(d.sy, c.sy) << c.x;
  }
  EXPECT_DOUBLE_EQ(d.pivot.x, 15);
  EXPECT_DOUBLE_EQ(d.pivot.y, 10);
  // About the centre (21, 14.5) the half sizes are 6 and 4.5: x gives (27 - 21) / 6 = 1, y gives
  // (10 - 14.5) / 4.5 = -1, which is held at 0.02.
  componentScaleDrag(app, 27, 10, false, true);  // from the centre, stretched freely
  EXPECT_DOUBLE_EQ(d.pivot.x, 21);
  EXPECT_DOUBLE_EQ(d.sx, 1);
  EXPECT_DOUBLE_EQ(d.sy, 0.02);
  // No real scale can equal -1, as scales stop at 0.02, so the comparison with the last applied
  // value is bound to differ.
  EXPECT_EQ(d.appliedSx, -1);  // a new pivot makes the next apply run
}

TEST_F(ComponentDrags, APressAndReleaseWithoutMovingLeavesNothing) {
  selected = {a->id, b->id};
  std::vector<uint64_t> start = hashes();
  beginComponentDrag(app, 10, 20, 20, false, true);
  cancelComponentDrag(app);
  EXPECT_TRUE(modelSteps().empty());
  // The model's steps and the document's are kept on separate stacks, so both have to be empty.
  EXPECT_TRUE(doc().undoStack.empty());
  EXPECT_EQ(hashes(), start);
  EXPECT_TRUE(mv().componentDrag.items.empty());
  // A commit of a drag that never changed anything leaves no step either.
  beginComponentDrag(app, 7, 20, 20, false, false);
  commitComponentDrag(app);
  EXPECT_TRUE(modelSteps().empty());
  EXPECT_EQ(hashes(), start);
}

TEST_F(ComponentDrags, SlowPreviewsCoarsenToStepEightAndTheReleaseIsAtStepOne) {
  // The result of the same drag on a fast machine, to compare the release with.
  selected = {a->id};
  beginComponentDrag(app, 7, 0, 0, false, false);
  componentScaleDrag(app, 33, 23, true, false);
  applyComponentDrag(app, false);
  commitComponentDrag(app);
  // Copies the grid itself, not the shared pointer, so the restore and the second drag cannot
  // alter the reference result.
  HeightGrid fast = *a->field;
  Mask fastMask = a->mask;
  // Puts the model back to its state before the first drag, so both runs start from the same
  // field. The component must then be found again by id, as the restored one is another object.
  restoreRelief(*relief, modelUndo().back());
  a = findComponent(*relief, a->id);
  updateRelief(*relief);

  double now = 0;
  // Time advances by 25 at each reading, so two readings around an apply differ by 25 however fast
  // the machine is.
  mv().clockMs = [&] { return now += 25; };  // every apply seems to take 25 ms
  beginComponentDrag(app, 7, 0, 0, false, false);
  std::vector<int32_t> steps;
  for (int m = 0; m < 6; ++m) {
    componentScaleDrag(app, 28 + m, 20 + m * 0.5, true, false);
    applyComponentDrag(app, false);
    steps.push_back(mv().componentDrag.previewStep);
    EXPECT_TRUE(sameBits(relief->composite->data, wholeComposite())) << m;
  }
  // The step doubles after each slow preview and stops at 8; the first preview has no earlier
  // timing to go by and runs at 1.
  EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 4, 8, 8, 8}));
  // Ends at the very point the fast drag ended at, (33, 23); otherwise the two released fields
  // could not be compared.
  componentScaleDrag(app, 33, 23, true, false);
  applyComponentDrag(app, false);
  // Makes sure the last preview really was a coarse one, so that the equality below shows the
  // commit working the field out afresh.
  EXPECT_TRUE(mv().componentDrag.previewReduced);
  commitComponentDrag(app);
  a = findComponent(*relief, a->id);
  EXPECT_EQ(fieldHash(*a->field, a->mask), fieldHash(fast, fastMask));
  // Fast previews come back down.
  mv().clockMs = [&] { return now += 1; };
  beginComponentDrag(app, 7, 0, 0, false, false);
  // Sets up the state slow previews would have left, with a short last time, so that one quick
  // apply is enough to show the step halving from 8 to 4.
  mv().componentDrag.previewStep = 8;
  mv().componentDrag.previewMs = 2;
  componentScaleDrag(app, 30, 21, true, false);
  applyComponentDrag(app, false);
  EXPECT_EQ(mv().componentDrag.previewStep, 4);
}

TEST_F(ComponentDrags, HeightDragsScaleByTheRatioToTheLastApplyAndBasesStopAtZero) {
  selected = {a->id};
  beginComponentDrag(app, 8, 0, 0, false, false);
  double z0 = a->zScale;
  struct Step {
    double factor, zScale;
  };
  // The factor counts from the press, not from the last move. Going from 1.2 to 1.5 must multiply
  // by 1.25, and the repeated 1.5 by 1; applying the factors in full would compound to 1.8 and
  // then 2.7.
  for (Step s : {Step{1.2, 1.2}, Step{1.5, 1.5}, Step{1.5, 1.5}}) {
    mv().componentDrag.heightFactor = s.factor;
    applyComponentDrag(app, false);
    EXPECT_NEAR(a->zScale, z0 * s.zScale, 1e-12) << s.factor;
  }
  commitComponentDrag(app);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Resize component"});

  a->baseHeight = 0.5;
  beginComponentDrag(app, 9, 0, 0, false, false);
  // Shifts also count from the press: 0.5 + 0.7 = 1.2, then 0.5 - 3 = -2.5, which stops at 0. The
  // readout must follow the stopped value, not the requested one.
  for (double shift : {0.7, -3.0}) {
    mv().componentDrag.baseShift = shift;
    applyComponentDrag(app, false);
    EXPECT_NEAR(a->baseHeight, std::max(0.5 + shift, 0.0), 1e-12) << shift;
    EXPECT_NEAR(mv().componentDrag.baseReadout, a->baseHeight, 1e-12);
  }
  commitComponentDrag(app);
  updateRelief(*relief);
  EXPECT_TRUE(sameBits(relief->composite->data, wholeComposite()));
}

TEST_F(ComponentDrags, TheRotatedCellOffsetTurnsAFieldCentreAboutTheBox) {
  selected = {a->id, b->id};
  beginComponentDrag(app, 10, 0, 0, false, false);
  ComponentDrag& d = mv().componentDrag;
  ASSERT_TRUE(d.aboutCommonCentre);
  // Box centre in cells: ((30 + 90) / 2, (20 + 56) / 2) = (60, 38); a's centre (42, 29).
  struct Case {
    double angle;
    int32_t dx, dy;
  };
  // a's centre lies (-18, -9) from the box centre. A turn of 90 degrees makes that (9, -18), so
  // the centre goes from (42, 29) to (69, 20), an offset of (27, -9). At 180 it becomes (18, 9),
  // giving (36, 18).
  for (Case c : {Case{0, 0, 0}, Case{90, 27, -9}, Case{180, 36, 18}, Case{-90, 9, 27}}) {
    d.angle = c.angle;
    int32_t dx = 0, dy = 0;
    rotatedCellOffset(app, d.items[0], dx, dy);
    EXPECT_EQ(dx, c.dx) << c.angle;
    EXPECT_EQ(dy, c.dy) << c.angle;
  }
}

// Takes over the two fields and the helpers and only gives the command tests a suite name of their
// own.
class ComponentCommands : public ComponentDrags {};

TEST_F(ComponentCommands, KeyedTransformsAndTheirUndoSteps) {
  std::vector<uint64_t> start = hashes();
  // A turn by 0 degrees and an empty list of ids both have to leave the model and the undo steps
  // alone.
  transformComponents(app, {a->id}, "rotate", 0, true);
  transformComponents(app, {}, "rotcw", 0, true);
  EXPECT_TRUE(modelSteps().empty());
  EXPECT_EQ(hashes(), start);
  std::vector<std::vector<float>> surface = surfaces();
  // Four quarter turns about the common centre come full circle. The result is compared by
  // surfaces() because heights outside the masks need not survive the turns.
  for (int i = 0; i < 4; ++i) transformComponents(app, {a->id, b->id}, "rotcw", 0, true);
  EXPECT_EQ(surfaces(), surface);
  // The front entry is the oldest, taken before the first turn. Restoring from it does not remove
  // it, so all four steps are still listed below.
  restoreRelief(*relief, modelUndo().front());
  EXPECT_EQ(hashes(), start);
  EXPECT_EQ(modelSteps(), std::vector<std::string>(4, "Rotate component"));
  EXPECT_TRUE(doc().undoStack.empty());
  // Components carrying vector links (model tabs hold their parts) get a document step with the
  // same label.
  // (The model was put back from a snapshot: its components are copies of a and b.)
  findComponent(*relief, a->id)->part = 1;
  findComponent(*relief, b->id)->part = 2;
  // The tabs hold the parts just given to a and b; this is what links the components to the
  // document.
  for (int32_t part : {1, 2}) {
    ModelTab tab;
    tab.part = part;
    doc().modelTabs.items.push_back(tab);
  }
  modelUndo().clear();
  transformComponents(app, {a->id}, "mirrory", 0, true);
  scaleComponents(app, {b->id}, 2, 2, 0, 0, "Resize component", true);
  EXPECT_EQ(modelSteps(), (std::vector<std::string>{"Mirror component", "Resize component"}));
  EXPECT_EQ(modelUndo().back().paired, true);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Mirror component", "Resize component"}));
}

TEST_F(ComponentCommands, AMirroredGroupSwapsItsChildren) {
  ComponentPtr left = addField(10, 10, 10, 10, [](int i, int) { return 1 + 0.1 * i; });
  ComponentPtr right = addField(30, 10, 10, 10, [](int, int j) { return 2 + 0.1 * j; });
  ComponentPtr g = groupComponents(*relief, {left->id, right->id}, "g");
  ASSERT_TRUE(g);
  // Keeps the heights from before the mirroring, as left->field is read again afterwards.
  HeightGrid leftField = *left->field;
  // The group spans cells 10 to 40, so left's 10 to 20 lands on 30 to 40 and right's 30 to 40 on
  // 10 to 20. Each child is mirrored in itself too, column i taking the height of column 9 - i.
  transformComponents(app, {g->id}, "mirrorx", 0, true);
  EXPECT_EQ(left->cellX, 30);
  EXPECT_EQ(right->cellX, 10);
  EXPECT_EQ(left->cellY, 10);
  for (int32_t j = 0; j < 10; ++j)
    for (int32_t i = 0; i < 10; ++i)
      EXPECT_EQ(left->field->data[j * 10 + i], leftField.data[j * 10 + (9 - i)]);
}

TEST_F(ComponentCommands, ScalesAndHeightsRefuseWhatTheyCannotDo) {
  std::vector<uint64_t> start = hashes();
  // Would widen a's 24 cells by 0.000012 of a cell, which counts as no change. The calls after it
  // refuse a zero scale and height factors of a million and of 0.
  scaleComponents(app, {a->id}, 1.0000005, 1.0000005, 0, 0, "Resize component", true);
  scaleComponents(app, {a->id}, 0, 2, 0, 0, "Resize component", true);
  scaleComponentHeights(app, {a->id}, 1000000, "Resize component height", true, true, false);
  scaleComponentHeights(app, {a->id}, 0, "Resize component height", true, true, false);
  EXPECT_TRUE(modelSteps().empty());
  EXPECT_EQ(hashes(), start);
  // A scale by 2 about a component's lower-left corner keeps that corner.
  scaleComponents(app, {b->id}, 2, 2, 35, 20, "Resize component", true);
  EXPECT_EQ(b->cellX, 70);
  EXPECT_EQ(b->cellY, 40);
  EXPECT_EQ(b->field->w, 40);
  // A negative base is a base of 0.
  a->baseHeight = 1;
  setComponentBase(app, a, -4);
  EXPECT_DOUBLE_EQ(a->baseHeight, 0);
}

TEST_F(ComponentCommands, HeightScaleWithKeepTopKeepsTheTopWhereItWas) {
  ZPlacement p0 = componentZPlacement(*relief, b);
  double reach = componentReach(app, b);
  ASSERT_GT(reach, 0);
  scaleComponentHeights(app, {b->id}, 2, "Resize component height", true, true, false);
  ZPlacement p1 = componentZPlacement(*relief, b);
  // The top is the gap plus the reach. As the reach doubles, the gap has to shrink by the old
  // reach for the sum to stay the same.
  EXPECT_NEAR(p1.gap + componentReach(app, b), p0.gap + reach, 1e-6);
  EXPECT_NEAR(componentReach(app, b), 2 * reach, 1e-6);
}

TEST_F(ComponentCommands, TheHeightRangeIsMeasuredAgainOnlyWhenItsKeyChanges) {
  selected = {a->id};
  doc().job.zZero = ZZero::machineBed;
  HeightRange r1 = selectionHeightRange(app);
  // Read after the first call, so that only later measurements count.
  int64_t n = selectionHeightMeasures();
  HeightRange r2 = selectionHeightRange(app);
  EXPECT_EQ(selectionHeightMeasures(), n);
  EXPECT_EQ(r1.low, r2.low);
  EXPECT_EQ(r1.high, r2.high);
  ASSERT_TRUE(r1.found);
  // The thickness belongs to the key, so this forces one more measurement. The range may shift as
  // a whole, but its span must not change.
  doc().job.thickness += 2;
  HeightRange r3 = selectionHeightRange(app);
  EXPECT_EQ(selectionHeightMeasures(), n + 1);
  EXPECT_NEAR(r3.high - r3.low, r1.high - r1.low, 1e-9);
  // Equal heights still span 0.01 mm.
  doc().job.zZero = ZZero::machineBed;
  ComponentPtr flat = addField(150, 60, 4, 4, [](int, int) { return 3.0; });
  selected = {flat->id};
  HeightRange r4 = selectionHeightRange(app);
  EXPECT_NEAR(r4.high - r4.low, 0.01, 1e-9);
}

TEST_F(ComponentCommands, BeginningADragPivotsOnTheOppositeHandle) {
  selected = {a->id};
  struct Case {
    int32_t handle;
    double px, py;
  };
  // a covers (15, 10) to (27, 19).
  for (Case c : {Case{0, 27, 19}, Case{4, 15, 14.5}, Case{6, 21, 10}, Case{10, 21, 14.5}, Case{8, 21, 14.5}}) {
    ASSERT_EQ(beginComponentDrag(app, c.handle, 0, 0, false, false), 1);
    EXPECT_DOUBLE_EQ(mv().componentDrag.pivot.x, c.px) << c.handle;
    EXPECT_DOUBLE_EQ(mv().componentDrag.pivot.y, c.py) << c.handle;
    cancelComponentDrag(app);
  }
  selected.clear();
  // With nothing selected no drag begins, which the caller sees as a count of 0.
  EXPECT_EQ(beginComponentDrag(app, 0, 0, 0, false, false), 0);
}

}  // namespace
}  // namespace mirsel::viewtest

namespace mirsel::viewtest {
namespace {

class PickedKindTab : public ModelFixture {};

TEST_F(PickedKindTab, APickShowsTheTabOfItsKindUnlessTheFormNeedsThePick) {
  struct Case {
    const char* what;
    bool setting;
    FormKind form;
    bool toLastPick;  // the Scale or size form scales to the object picked last
    bool component;
    int32_t shown;    // the tab shown afterwards; -1 none
  };
  const Case cases[] = {
      {"a component", true, FormKind::none, false, true, 1},
      {"a vector", true, FormKind::none, false, false, 0},
      {"preference off", false, FormKind::none, false, true, -1},
      {"an operation form", true, FormKind::pocket, false, true, -1},
      {"the Preview form", true, FormKind::preview, false, false, -1},
      {"a component form taking vectors, vector picked", true, FormKind::sweep, false, false, -1},
      {"a component form taking vectors, component picked", true, FormKind::sweep, false, true, 1},
      {"the Scale form scaling to the last pick", true, FormKind::scale, true, false, -1},
      {"the size form scaling to the last pick", true, FormKind::compSize, true, true, -1},
      {"the Scale form scaling otherwise", true, FormKind::scale, false, false, 0},
  };
  // The table pairs a pick with the form that is open. A form that needs the pick keeps its own
  // tab in view, so sweep blocks the switch for a vector but not for a component, and the scale
  // forms block it only while they scale to the last pick.
  for (const Case& k : cases) {
    resetDockLayout(app);
    // No tab has this number, so it is still there afterwards if the pick switched nothing.
    app.lastShownTab = -1;
    app.settings.switchTabOnPick = k.setting;
    app.formKind = k.form;
    // Stands in for the form's own answer and is set again in each round, as it refers to the
    // current case.
    actionHooks(app).scalesToLastSelected = [&](AppContext&, FormKind) { return k.toLastPick; };
    showPickedKindTab(app, k.component);
    EXPECT_EQ(app.lastShownTab, k.shown) << k.what;
  }
}

}  // namespace
}  // namespace mirsel::viewtest
