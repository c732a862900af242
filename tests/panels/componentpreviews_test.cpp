// The live previews of Smooth Components and Reduce Height on real models: recomputation only when
// a key changes, the model brought back bit for bit on closing, Apply as one step that Undo and Redo
// take back and forth, the reduction against a numpy version of it, Fade/Tilt's Done, and a save or
// autosave made while a preview shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/autosave.h"
#include "actions/modelcommands.h"
#include "actions/projectfile.h"
#include "actions/selectionmove.h"
#include "actions/tiltfade.h"
#include "base/floattext.h"
#include "panels/componentpreviews.h"
#include "panels_support.h"
#include "reduce_support.h"
#include "relief/filters.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Drives preview code on a small model of one loose patch and a group of two, by calling the
// update, restore and apply functions directly instead of drawing a panel. A test selects
// components, writes the form's values into the app's state, then runs an update, which alters the
// live components and keeps their originals in the preview state. From there either a restore puts
// the originals back or an apply turns the result into one undo step. Counters in the preview
// state tell a recomputation from a frame that reused the last result. Snapshots must be taken
// before the first update, because afterwards the live model holds previewed heights.
class PreviewFormsTest : public PanelCommandsTest {
 protected:
  PreviewFormsTest() {
    setStock(60, 40, true, Resolution::low);
    // The program puts the previews back through this hook (when the side changes, a form closes or
    // the project is saved).
    actionHooks(app).endFormPreview = [](AppContext& a, FormKind kind) {
      // Each restore runs just for its own form, so ending one preview leaves the state of the
      // other two alone.
      if (kind == FormKind::smoothComponents) restoreSmoothPreview(a);
      if (kind == FormKind::reduceHeight) restoreReducePreview(a);
      if (kind == FormKind::tiltFade) restoreTiltFade(a);
    };
    // Later tests depend on these numbers: 40 is the patch's starting cellX and 0.8 its
    // baseHeight. The true passed for b gives it the partial mask that the numpy comparison needs.
    a = detailedPatch(*top, "Swell", 40, 30, 60, 40, 0.8, false);
    b = detailedPatch(*top, "Ripple", 150, 60, 50, 45, 0.4, true);
    c = detailedPatch(*top, "Knot", 250, 200, 40, 40, 0, false);
    // b and c in a group: the group stands for both.
    group = groupOf(*top, b, c);
    refreshGroups(*top);
    updateRelief(*top);
  }

  ModelFormsState& forms() { return modelFormsOf(app); }
  SmoothPreviewState& smooth() { return componentPreviewsOf(app).smooth; }
  ReducePreviewState& reduce() { return componentPreviewsOf(app).reduce; }
  // Returns a copy, so a snapshot taken before an update keeps its values when the component's
  // field is changed or replaced later.
  std::vector<float> heights(const ComponentPtr& k) { return k->field->data; }

  ComponentPtr a, b, c, group;
};

TEST_F(PreviewFormsTest, SmoothPreviewRecomputesOnlyWhenItsKeyChangesAndClosingBringsTheModelBack) {
  app.formKind = FormKind::smoothComponents;
  selectComponents({a->id, group->id});
  // The selected group is expanded into its members b and c, and its own id is not among the
  // targets.
  EXPECT_EQ(smoothComponentTargets(app), (std::vector<int32_t>{a->id, b->id, c->id}));
  forms().smoothStrength = 50;
  forms().keepOutline = false;  // the edges blend out: field, mask and cells all change
  const Picture before = picture();
  const std::vector<float> original = heights(a);
  struct Step {
    const char* what;
    std::function<void()> change;
    int64_t computations;  // after the update
  };
  // The steps build on one another, and each count is the running total. Selecting a alone and
  // then going back to the first selection costs two computations, 4 and 5, so a result from an
  // earlier key is not reused.
  const Step steps[] = {
      {"first frame", [] {}, 1},
      {"an unchanged frame", [] {}, 1},
      {"the strength", [&] { forms().smoothStrength = 60; }, 2},
      {"the same strength typed again", [&] { forms().smoothStrength = 60.0; }, 2},
      {"keep the outline", [&] { forms().keepOutline = true; }, 3},
      {"the selection", [&] { selectComponents({a->id}); }, 4},
      {"the selection back", [&] { selectComponents({a->id, group->id}); }, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    updateSmoothPreview(app);
    EXPECT_EQ(smooth().computations, s.computations);
  }
  EXPECT_NE(heights(a), original);
  // The steps above ended with the outline kept. Blending the edges out needs cells beyond the
  // patch, so its left edge moves away from cell 40, and the restore below has to bring back
  // position and size as well as heights.
  forms().keepOutline = false;
  updateSmoothPreview(app);
  EXPECT_NE(a->cellX, 40);  // grown outwards
  restoreSmoothPreview(app);
  expectSamePicture(picture(), before);
  // With no ids and no key left, nothing of the closed preview remains to be matched or restored.
  EXPECT_TRUE(smooth().ids.empty());
  EXPECT_TRUE(smooth().key.empty());
}

TEST_F(PreviewFormsTest, AComponentChangedBySomethingElseGetsANewOriginal) {
  app.formKind = FormKind::smoothComponents;
  selectComponents({a->id});
  forms().smoothStrength = 80;
  forms().keepOutline = true;
  updateSmoothPreview(app);
  // Another command replaces the field while the preview shows: that field is the new original,
  // and closing keeps it.
  auto replaced = copyHeightGrid(*smooth().originals[0].field);
  for (float& v : replaced->data) v += 1;
  a->field = replaced;
  // The values are kept apart from the pointer: comparing pointers alone would not notice the grid
  // being overwritten in place.
  const std::vector<float> kept = replaced->data;
  updateSmoothPreview(app);
  // One computation for the first frame and one for the replaced field, although strength, outline
  // and selection stayed the same.
  EXPECT_EQ(smooth().computations, 2);
  EXPECT_EQ(smooth().originals[0].field, replaced);
  restoreSmoothPreview(app);
  EXPECT_EQ(a->field, replaced);
  EXPECT_EQ(heights(a), kept);
}

TEST_F(PreviewFormsTest, ApplySmoothIsOneStepThatUndoAndRedoTakeBackAndForth) {
  app.formKind = FormKind::smoothComponents;
  selectComponents({a->id, group->id});
  forms().smoothStrength = 70;
  forms().keepOutline = true;
  const Picture before = picture();
  // Copies the whole grid by value before the preview, so that the expected result can be computed
  // from unsmoothed heights.
  const HeightGrid original = *a->field;
  const double bottomA = componentBottomZ(app, a);
  updateSmoothPreview(app);
  // Counted after the preview has run, so the difference below belongs to the apply alone.
  const size_t steps = modelSteps();
  applySmooth(app, false);
  EXPECT_EQ(modelSteps(), steps + 1);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Smooth components");
  // The count is of the smoothed targets a, b and c; the group does not add a fourth.
  EXPECT_EQ(app.status.message, "Smoothed 3 components");
  EXPECT_TRUE(app.document->modified);
  // The applied field is the smoothing of the original, once.
  Component probe;
  probe.field = std::make_shared<HeightGrid>(original);
  probe.mask = a->mask;
  // Strength 70 gives 12 * 0.7^2 = 5.88 cells. The match is exact, so an apply that smoothed the
  // already previewed field a second time would fail here.
  smoothComponent(probe, smoothingWidth(70), true);
  EXPECT_EQ(heights(a), probe.field->data);
  EXPECT_NEAR(componentBottomZ(app, a), bottomA, 1e-9);
  const Picture applied = picture();
  undoCommand(app);
  expectSamePicture(picture(), before);
  redoCommand(app);
  expectSamePicture(picture(), applied);
}

// No preview is updated before the apply, so this also covers applying straight from the form's
// values. The cases share one component: the first two leave its heights as they were, so the 25 %
// case still starts from the original shape.
TEST_F(PreviewFormsTest, WeakSmoothingChangesNothingButStillRecordsTheStep) {
  struct Case {
    double strength;
    bool changes;
  };
  // 12 (s / 100)^2 cells: 9 % is 0.097 cells, 25 % is 0.75.
  for (const Case& k : {Case{0, false}, Case{9.0, false}, Case{25, true}}) {
    SCOPED_TRACE(k.strength);
    app.formKind = FormKind::smoothComponents;
    selectComponents({a->id});
    forms().smoothStrength = k.strength;
    forms().keepOutline = true;
    const std::vector<float> was = heights(a);
    const size_t steps = modelSteps();
    applySmooth(app, false);
    EXPECT_EQ(modelSteps(), steps + 1);
    EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Smooth components");
    EXPECT_EQ(heights(a) != was, k.changes);
    EXPECT_EQ(app.status.message, "Smoothed 1 component");
  }
}

TEST_F(PreviewFormsTest, BakingResetsTheStrengthAndASecondBakeSmoothsTheSmoothedShape) {
  app.formKind = FormKind::smoothComponents;
  selectComponents({a->id});
  forms().smoothStrength = 60;
  forms().keepOutline = true;
  updateSmoothPreview(app);
  // The true asks for baking: the result becomes the component's shape and the strength returns to
  // 0, so the form's next frame does not smooth it again.
  applySmooth(app, true);
  EXPECT_EQ(forms().smoothStrength, 0);
  const std::vector<float> once = heights(a);
  updateSmoothPreview(app);  // the form is still open: strength 0 shows the baked shape
  EXPECT_EQ(heights(a), once);
  forms().smoothStrength = 60;
  applySmooth(app, true);
  Component probe;
  probe.field = std::make_shared<HeightGrid>(*a->field);
  // The grid is copied from the twice smoothed component only for its layout; its heights are then
  // replaced by those of the first bake. Smoothing them at 60, which is 12 * 0.6^2 = 4.32 cells,
  // must give the second bake exactly.
  probe.field->data = once;
  smoothComponent(probe, smoothingWidth(60), true);
  EXPECT_EQ(heights(a), probe.field->data);
}

// With nothing selected, each apply leaves only its own message. Fade and tilt share one function,
// and the mode picks the wording. Steps and picture are compared once, after all four refusals.
TEST_F(PreviewFormsTest, RefusalsChangeNothing) {
  selectComponents({});
  const Picture before = picture();
  const size_t steps = modelSteps();
  applySmooth(app, false);
  EXPECT_EQ(app.status.message, "Select the components to smooth");
  applyReduceHeight(app);
  EXPECT_EQ(app.status.message, "Select the components to lower");
  tiltFadeOf(app).tiltFadeMode = TiltFadeMode::fade;
  applyFadeTilt(app);
  EXPECT_EQ(app.status.message, "Select the components to fade");
  tiltFadeOf(app).tiltFadeMode = TiltFadeMode::tilt;
  applyFadeTilt(app);
  EXPECT_EQ(app.status.message, "Select the components to tilt");
  EXPECT_EQ(modelSteps(), steps);
  expectSamePicture(picture(), before);
  // An empty selection has no highest point, and the start height is then 0.
  EXPECT_EQ(reduceStartHeight(app), 0);
}

// Two counters are watched because the work has two parts: the blur that separates details from
// the base, and the lowering that uses it. Going from 70 to 55 to 40 % repeats only the lowering,
// so the blurs stay at 1 until the detail size goes from 0.6 to 1.2.
TEST_F(PreviewFormsTest, ReducePreviewBlursOnlyWhenTheDetailSizeMovesAndClosingBringsEverythingBack) {
  app.formKind = FormKind::reduceHeight;
  selectComponents({a->id, group->id});
  forms().newHeightPercent = 70;
  forms().keepDetailsUpTo = 0.6;
  const Picture before = picture();
  struct Step {
    const char* what;
    std::function<void()> change;
    int64_t computations, blurs;
  };
  const Step steps[] = {
      {"first frame", [] {}, 1, 1},
      {"an unchanged frame", [] {}, 1, 1},
      {"the new height", [&] { forms().newHeightPercent = 55; }, 2, 1},
      {"the new height again", [&] { forms().newHeightPercent = 40; }, 3, 1},
      {"the detail size", [&] { forms().keepDetailsUpTo = 1.2; }, 4, 2},
      {"the same detail size", [&] { forms().keepDetailsUpTo = 1.2; }, 4, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    updateReducePreview(app);
    EXPECT_EQ(reduce().computations, s.computations);
    EXPECT_EQ(reduce().baseComputations, s.blurs);
  }
  // The last height set was 40 %, and 0.41 leaves a little room for the search's tolerance. The
  // start height still refers to the model before the preview.
  EXPECT_LT(maxComponentHeight(a.get()), 0.41 * reduceStartHeight(app));
  EXPECT_LT(a->baseHeight, 0.8);
  restoreReducePreview(app);
  expectSamePicture(picture(), before);
  EXPECT_EQ(a->baseHeight, 0.8);
  // An empty detail key means that the next preview has to blur again and cannot pick up a base
  // from this one.
  EXPECT_TRUE(reduce().detailKey.empty());
}

TEST_F(PreviewFormsTest, ReduceHeightEdgeCases) {
  struct Case {
    const char* what;
    double percent, detail;
    double scale;      // of every height, or NaN when only checked for being unchanged
    double baseShare;  // of the baseHeight
  };
  // NaN marks the case with details kept, where heights do not share one factor and only the peak
  // and the base height can be checked.
  const double nan = std::nan("");
  const Case cases[] = {
      {"100 % changes nothing", 100, 3, 1, 1},
      {"150 % changes nothing", 150, 3, 1, 1},
      // No details at size 0: the base is the field, and the height is scaled.
      {"50 % without details", 50, 0, 0.5, 0.5},
      {"25 % without details", 25, 0, 0.25, 0.25},
      {"50 % keeping details lowers the rest", 50, 1.5, nan, nan},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    app.formKind = FormKind::reduceHeight;
    selectComponents({a->id});
    forms().newHeightPercent = k.percent;
    forms().keepDetailsUpTo = k.detail;
    const std::vector<float> was = heights(a);
    const double highest = maxComponentHeight(a.get());
    updateReducePreview(app);
    // Read while the preview shows, yet equal to the peak measured before it: the start height
    // comes from the originals, so percentages do not compound from frame to frame.
    EXPECT_NEAR(reduceStartHeight(app), highest, 1e-12);
    if (std::isnan(k.scale)) {
      EXPECT_NEAR(maxComponentHeight(a.get()), highest * k.percent / 100, 1e-5);
      EXPECT_LT(a->baseHeight, 0.8);
    } else {
      // Without details each height is simply multiplied, so the comparison is exact. At 50 % the
      // base height goes from 0.8 to 0.4 in the same way, at 25 % to 0.2.
      for (size_t i = 0; i < was.size(); ++i) ASSERT_EQ(a->field->data[i], float(was[i] * k.scale)) << i;
      EXPECT_NEAR(a->baseHeight, 0.8 * k.baseShare, 1e-9);
    }
    // Puts the full heights back before the next case reads its own starting values.
    restoreReducePreview(app);
  }
}

TEST_F(PreviewFormsTest, ApplyReduceHeightKeepsBottomsAndUndoRedoSwapTheModels) {
  app.formKind = FormKind::reduceHeight;
  selectComponents({a->id, group->id});
  forms().newHeightPercent = 40;
  forms().keepDetailsUpTo = 0.5;
  const Picture before = picture();
  // Bottoms are measured before the preview, for the loose patch and for the group as a whole,
  // since lowering must take height off the top only.
  const double bottomA = componentBottomZ(app, a), bottomGroup = componentBottomZ(app, group);
  const double topA = componentTopZ(app, a);
  updateReducePreview(app);
  const size_t steps = modelSteps();
  applyReduceHeight(app);
  EXPECT_EQ(modelSteps(), steps + 1);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Reduce height");
  EXPECT_EQ(app.status.message, "Lowered 3 components to 40 % of their height");
  // The apply also ends the preview; originals left behind could later be put back over the
  // lowered model.
  EXPECT_TRUE(reduce().ids.empty());
  updateRelief(*top);
  EXPECT_NEAR(componentBottomZ(app, a), bottomA, 1e-9);
  EXPECT_NEAR(componentBottomZ(app, group), bottomGroup, 1e-9);
  EXPECT_LT(componentTopZ(app, a), topA - 0.5);
  const Picture applied = picture();
  undoCommand(app);
  expectSamePicture(picture(), before);
  redoCommand(app);
  expectSamePicture(picture(), applied);
}

// The lowered fields and base heights against numpy, bisection and all, on partial masks, with and
// without details, and where the details alone are taller than the new height.
TEST_F(PreviewFormsTest, ReductionAgreesWithNumpy) {
  struct Case {
    const char* name;
    double percent, detail;
  };
  // The name is also the prefix of the oracle's keys, such as "deep.f0" for the first height. The
  // last case asks for 3 % with details up to 2.0, where the details alone exceed the new height.
  const Case cases[] = {{"deep", 35, 0.9}, {"shallow", 85, 0.4}, {"bare", 60, 0}, {"details", 3, 2.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app.formKind = FormKind::reduceHeight;
    selectComponents({b->id});  // the partial mask
    forms().newHeightPercent = k.percent;
    forms().keepDetailsUpTo = k.detail;
    updateReducePreview(app);
    const ReducePreviewState& st = reduce();
    ASSERT_EQ(st.ids.size(), 1u);
    const ReduceOriginal& o = st.originals[0];
    const auto want =
        reduceOracle(k.name, *o.field, o.mask, *st.baseGrids[0], k.percent, o.baseHeight, k.detail / top->cell);
    ASSERT_FALSE(want.empty());
    const std::string p = k.name;
    EXPECT_NEAR(b->baseHeight, want.at(p + ".baseHeight"), 1e-9);
    for (size_t i = 0; i < b->field->data.size(); ++i) {
      ASSERT_NEAR(b->field->data[i], want.at(p + ".f" + std::to_string(i)), 1e-9) << i;
      // The base grid is allowed 2e-5 against numpy's blur, far more than the 1e-9 for the lowered
      // heights above.
      ASSERT_NEAR(st.baseGrids[0]->data[i], want.at(p + ".b" + std::to_string(i)), 2e-5) << i;
    }
    restoreReducePreview(app);
  }
}

TEST_F(PreviewFormsTest, FadeDoneRecordsOneStepFromTheOriginals) {
  selectComponents({a->id, c->id});
  openTiltFadeForm(app, TiltFadeMode::fade);
  TiltFadeState& st = tiltFadeOf(app);
  st.tiltFadeAmount = 60;
  const Picture before = picture();
  const std::vector<float> original = heights(a);
  // Refreshing the selection is what shows the fade here; the amount has to be set before it.
  refreshComponentSelection(app);
  const std::vector<float> previewed = heights(a);
  EXPECT_NE(previewed, original);
  // Taken after the preview, which must not add a step of its own.
  const size_t steps = modelSteps();
  applyFadeTilt(app);
  EXPECT_EQ(modelSteps(), steps + 1);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Fade components");
  EXPECT_EQ(app.status.message, "Faded 2 components");
  EXPECT_EQ(heights(a), previewed);  // the same fade, computed once more from the originals
  EXPECT_TRUE(st.tiltFadeIds.empty());
  undoCommand(app);
  expectSamePicture(picture(), before);
}

// A save or an autosave while a preview shows writes the model as it is without the preview, and
// the form previews again at its next frame.
TEST_F(PreviewFormsTest, SavingWhilePreviewingWritesTheModelWithoutThePreview) {
  struct Case {
    const char* what;
    FormKind form;
    std::function<void()> frame;
    std::function<void()> save;
  };
  const std::string path = scratch.str("previewing.mirsel");
  const Case cases[] = {
      {"smoothing, saved", FormKind::smoothComponents, [&] { updateSmoothPreview(app); },
       [&] { ASSERT_TRUE(saveProject(app, path)); }},
      {"reduce height, autosaved", FormKind::reduceHeight, [&] { updateReducePreview(app); },
       [&] {
         // Raises the flag by hand so that the autosave meets a document with unsaved changes,
         // since the preview applies nothing.
         app.document->modified = true;
         ASSERT_TRUE(autosave(app));
       }},
      {"fade, saved", FormKind::tiltFade, [&] { tiltFadeFrameStep(app); }, [&] { ASSERT_TRUE(saveProject(app, path)); }},
  };
  // Values for all three forms are set once up front; each case's frame uses those of its own
  // form.
  forms().smoothStrength = 80;
  forms().keepOutline = false;
  forms().newHeightPercent = 50;
  forms().keepDetailsUpTo = 1;
  tiltFadeOf(app).tiltFadeAmount = 70;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    selectComponents({a->id});
    // The fade form is opened through its own function, while for the other two setting the form
    // kind is enough.
    if (k.form == FormKind::tiltFade) openTiltFadeForm(app, TiltFadeMode::fade);
    app.formKind = k.form;
    // The whole model is recorded as JSON before the frame, so the final comparison also catches
    // changes outside a's heights.
    const Json want = reliefToJson(*top);
    const std::vector<float> original = heights(a);
    k.frame();
    const std::vector<float> previewed = heights(a);
    ASSERT_NE(previewed, original);
    k.save();
    // Only the reduce height case went through the autosave; the other two wrote to the shared
    // path, the later one over the earlier.
    const ProjectLoad load = readProjectFile(k.form == FormKind::reduceHeight ? autosavePath(app) : path);
    ASSERT_TRUE(load.error.empty()) << load.error;
    ASSERT_TRUE(load.topModel);
    const ComponentPtr saved = findComponent(*load.topModel, a->id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->field->data, original);
    EXPECT_EQ(saved->baseHeight, 0.8);
    // Nothing was applied: no step, and the live model is as it was until the next frame.
    EXPECT_EQ(heights(a), original);
    // The save took the preview away, so the same frame must compute it again and arrive at
    // identical heights.
    k.frame();
    EXPECT_EQ(heights(a), previewed);
    // Ends the preview through the hook, as a closing form would, so that the next case starts
    // from the plain model.
    actionHooks(app).endFormPreview(app, k.form);
    app.formKind = FormKind::none;
    EXPECT_EQ(jsonText(reliefToJson(*top)), jsonText(want));
  }
}

}  // namespace
}  // namespace mirsel
