// The component forms driven by scripted frames on a real model: what each shows of the commands'
// and previews' state, the values handed to them, the models put back bit for bit when a preview
// form closes, and every number and length row refusing bad text and clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "actions/modelcommands.h"
#include "actions/opforms.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "actions/tiltfade.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/componentforms.h"
#include "panels/componentpreviews.h"
#include "panels/formframe.h"
#include "panels/transformsubforms.h"
#include "panels_fixture.h"
#include "componentforms_support.h"
#include "relief/filters.h"
#include "support/testsupport.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Fixture that keeps one job and its fitted model in the app state and draws whichever form is
// open on each frame. A test opens a form either by writing app.formKind or through the form's
// open function, drives it with clicks and typed text, then reads the labels in shown, the form
// values and the model itself.
class ComponentFormsTest : public PanelsTest {
 protected:
  ComponentFormsTest() {
    // componentFormsModel also installs the endFormPreview hook. Without it, closing the smooth,
    // reduce height or tilt and fade form would not put the previewed heights back, and the hash
    // comparisons after Close would fail.
    model = componentFormsModel(app);
    registerComponentForms(app);
    draw = [this] { drawOpenForm(app); };
  }

  void select(const std::vector<ComponentPtr>& comps) { selectComponentsOf(app, comps); }
  ComponentFormValues& values() { return componentFormValues(app); }
  ModelFormsState& forms() { return modelFormsOf(app); }
  std::vector<std::string> modelSteps() { return modelStepNames(app); }
  // Finds the component again by its id, so the hash covers what the model holds now, both heights
  // and mask, even when the handle passed in is older. The component must still be in the model,
  // because the result of the lookup is used unchecked.
  uint64_t hashOf(const ComponentPtr& c) { return fieldHash(*findComponent(*model, c->id)->field, c->mask); }
  // Expected lengths go through the job's own formatting, so the tests follow its unit and
  // decimals instead of spelling them out.
  std::string length(double mm, int32_t decimals) { return formatJobLength(app.document->job, mm, decimals); }
  // Presses the slider of the row at the far left of its track.
  void sliderToLeftEnd(const std::string& identity) {
    // The track begins after a 130 px cell, scaled with the interface, and one spacing. The last 2
    // px put the click just inside the track, where the tests expect the slider's lowest value
    // exactly. A change to the row's layout has to be carried over here.
    const Rect row = rectOf(identity);
    clickAt(row.x + 130 * ui->scale + spacing(*ui) + 2, row.y + row.h / 2);
  }

  ReliefPtr model;
};

TEST_F(ComponentFormsTest, SmoothAtStrengthZeroOffersApplyButNoBakeAndTheRadiusFollowsSmoothingWidth) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 12, 6);
  select({a});
  openSmoothForm(app);
  // The radius in cells against Python's reading of 12 x (strength / 100)^2, times the cell size.
  const std::vector<double> strengths = {0, 25, 50, 73.5, 100, 140};
  // Python works the radius out independently of the code under test. Strength 50 gives 12 x 0.25
  // = 3 cells, and 140 is held to 100 and so gives 12 cells. The strengths here and in the vector
  // above must stay equal and in the same order, since the output is read back line by line in
  // step with them.
  std::string program = "cell=" + std::to_string(model->cell) + "\n";
  program += "for s in [0, 25, 50, 73.5, 100, 140]: print(repr(12*(min(max(s,0),100)/100)**2*cell))\n";
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", program}, out), 0) << out;
  std::istringstream lines(out);
  for (double s : strengths) {
    SCOPED_TRACE(s);
    double radius = 0;
    lines >> radius;
    forms().smoothStrength = s;
    frame();
    EXPECT_TRUE(shown.count("  Over about " + length(radius, 2)));
  }
  forms().smoothStrength = 0;
  frame();
  EXPECT_TRUE(shown.count("Apply"));
  // The button is still drawn at strength 0, so it can be clicked, but the click must record no
  // undo step and must leave the form open.
  click("Bake Current Smoothing");
  EXPECT_TRUE(modelSteps().empty());
  EXPECT_EQ(app.formKind, FormKind::smoothComponents);
}

TEST_F(ComponentFormsTest, SmoothBakeIsOneStepAndCloseAndApplyEndThePreview) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 12, 6);
  const ComponentPtr b = componentFormsBlock(*model, "B", 60, 10, 20, 12, 4);
  select({a, b});
  // Taken before the form opens, because the preview writes smoothed heights straight into the
  // model's components. One frame with the form open is enough to change this hash.
  const uint64_t before = hashOf(a);
  openSmoothForm(app);
  frame();
  EXPECT_NE(hashOf(a), before);
  click("Close");
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_EQ(hashOf(a), before);
  EXPECT_TRUE(modelSteps().empty());

  // Baking two components makes a single undo step, sets the strength back to 0 and keeps the form
  // open. With the strength at 0, the hash taken afterwards is that of the baked heights and not
  // of a further preview on top of them.
  openSmoothForm(app);
  frame();
  click("Bake Current Smoothing");
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Smooth components"});
  EXPECT_EQ(forms().smoothStrength, 0);
  EXPECT_EQ(app.formKind, FormKind::smoothComponents);
  EXPECT_TRUE(shown.count("2 components selected, each smoothed on its own"));
  const uint64_t baked = hashOf(a);
  EXPECT_NE(baked, before);

  // A new strength previews on top of the baked heights. Apply then records a second step of the
  // same name and, unlike the bake, closes the form with the changed heights kept.
  forms().smoothStrength = 40;
  frame();
  click("Apply");
  EXPECT_EQ(modelSteps(), (std::vector<std::string>{"Smooth components", "Smooth components"}));
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_NE(hashOf(a), baked);
}

TEST_F(ComponentFormsTest, ReduceHeightLineAndSliderFloor) {
  // The block's highest cell is 20 mm, so the 70 % the form opens with reads 20 x 0.7 = 14 mm, and
  // the slider's floor of 5 % reads 20 x 0.05 = 1 mm.
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 12, 20);
  select({a});
  openReduceHeightForm(app);
  frame();
  EXPECT_TRUE(shown.count("  20 mm becomes 14 mm (70 %)"));
  forms().newHeightPercent = 100;
  frame();
  EXPECT_TRUE(shown.count("  20 mm becomes 20 mm (100 %)"));
  sliderToLeftEnd("reduceh_percent");
  EXPECT_EQ(forms().newHeightPercent, 5);
  EXPECT_TRUE(shown.count("  20 mm becomes 1 mm (5 %)"));
  sliderToLeftEnd("reduceh_detail");
  EXPECT_EQ(forms().keepDetailsUpTo, 0.5);
  EXPECT_TRUE(shown.count("Bumps and carving smaller than about 0.5 mm keep their full height; only the larger shape "
                          "is squashed. Larger values keep more of the shape's relief."));
  // Both sliders stand at their lowest values here, and Apply still makes exactly one step and
  // closes the form.
  click("Apply");
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Reduce height"});
  EXPECT_EQ(app.formKind, FormKind::none);
}

TEST_F(ComponentFormsTest, FitLinkClosesTheFormWithTheModelAsItWasAndStartsTheWizard) {
  const std::string notice = "The model does not fit the material. Fit the model to the material instead.";
  // The stock is 18 mm thick, so a 5 mm block fits and the notice must stay away. The 30 mm block
  // further down is too tall, and even at 70 % it would still be about 21 mm.
  const ComponentPtr low = componentFormsBlock(*model, "Low", 10, 10, 20, 12, 5);
  select({low});
  openReduceHeightForm(app);
  frame();
  EXPECT_FALSE(shown.count(notice));
  click("Close");

  const ComponentPtr tall = componentFormsBlock(*model, "Tall", 60, 10, 20, 12, 30);
  select({tall});
  const uint64_t before = hashOf(tall);
  openReduceHeightForm(app);
  frame();
  // The preview has to have changed the heights by now, otherwise finding the old hash after the
  // link is clicked would prove nothing.
  ASSERT_NE(hashOf(tall), before);
  const Rect r = rectOf(notice);
  // Feels along the notice for the link's hand pointer, then clicks there.
  bool found = false;
  // The link's place within the notice depends on how the text wraps, so the pointer is moved over
  // it in steps of 3 px down and 4 px across, with a frame drawn at each stop to update the
  // cursor. Setting found ends both loops, so the link is clicked once.
  for (double y = r.y + 2; y < r.y + r.h && !found; y += 3)
    for (double x = r.x + 30; x < r.x + r.w && !found; x += 4) {
      frame({uitest::moveTo(x, y)});
      if (ui->cursor == CursorKind::hand) {
        found = true;
        clickAt(x, y);
      }
    }
  ASSERT_TRUE(found);
  // Following the link must close the form and give back the heights from before the preview, bit
  // for bit and without an undo step, while the fit wizard's own preview becomes active.
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_EQ(hashOf(tall), before);
  EXPECT_TRUE(modelSteps().empty());
  EXPECT_TRUE(viewsOf(app).fitModel.previewActive);
}

TEST_F(ComponentFormsTest, FadeAndTiltLinesPointsAndDone) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 12, 20);
  select({a});
  TiltFadeState& st = tiltFadeOf(app);
  const uint64_t before = hashOf(a);
  openTiltFadeForm(app, TiltFadeMode::fade);
  // Both modes read the same amount. For the 20 mm block, 30 leaves 100 - 30 = 70 % of the height
  // in a fade, and lowers the far end by 20 x 0.3 = 6 mm in a tilt.
  st.tiltFadeAmount = 30;
  frame();
  EXPECT_TRUE(shown.count("Fade Components"));
  EXPECT_TRUE(shown.count("  Past the end point: 70 % of the height"));
  click("Tilt");
  EXPECT_EQ(st.tiltFadeMode, TiltFadeMode::tilt);
  frame();
  EXPECT_TRUE(shown.count("Tilt Components"));
  EXPECT_TRUE(shown.count("  Past the end point: 6 mm lower"));

  const double sx = st.startX, sy = st.startY, ex = st.endX, ey = st.endY;
  // If the two points coincided, a swap that did nothing would pass the checks below.
  ASSERT_TRUE(sx != ex || sy != ey);
  click("Swap Points");
  EXPECT_EQ(std::vector<double>({st.startX, st.startY, st.endX, st.endY}), std::vector<double>({ex, ey, sx, sy}));
  click("Swap Points");
  EXPECT_EQ(std::vector<double>({st.startX, st.startY, st.endX, st.endY}), std::vector<double>({sx, sy, ex, ey}));
  EXPECT_TRUE(shown.count("  Blend length " + length(std::hypot(ex - sx, ey - sy), 2)));

  const std::string same = "The start and end points are in the same place: move one of them.";
  EXPECT_FALSE(shown.count(same));
  // The notice needs both coordinates to agree, so it is looked for only once all four fields are
  // typed. Moving End Y from 30 to 10 then leaves the points (40, 30) and (40, 10), which are 20
  // mm apart.
  typeInto("Start X", "40");
  typeInto("Start Y", "30");
  typeInto("End X", "40");
  typeInto("End Y", "30");
  EXPECT_TRUE(shown.count(same));
  typeInto("End Y", "10");
  EXPECT_FALSE(shown.count(same));
  EXPECT_TRUE(shown.count("  Blend length 20 mm"));

  click("Close");
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_EQ(hashOf(a), before);
  EXPECT_TRUE(modelSteps().empty());

  // Where Close threw the preview away, Done keeps it as one undo step named after the mode. The
  // second pass works on the block as the first one left it.
  for (TiltFadeMode mode : {TiltFadeMode::fade, TiltFadeMode::tilt}) {
    openTiltFadeForm(app, mode);
    frame();
    click("Done");
    EXPECT_EQ(app.formKind, FormKind::none);
    EXPECT_EQ(modelSteps().back(), mode == TiltFadeMode::tilt ? "Tilt components" : "Fade components");
  }
  EXPECT_EQ(modelSteps().size(), 2u);
}

TEST_F(ComponentFormsTest, CountLinesAndNoticesForOneThreeAndNoTargets) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 12, 6);
  const ComponentPtr b = componentFormsBlock(*model, "B", 40, 10, 20, 12, 6);
  const ComponentPtr c = componentFormsBlock(*model, "C", 70, 10, 20, 12, 6);
  struct Case {
    std::function<void()> open;
    std::string several, none, action;
  };
  // Each entry opens one form and holds the wording that differs between them. The text in several
  // follows the number 3, while a single component gets the same short line in all four forms.
  const std::vector<Case> cases = {
      {[&] { openSmoothForm(app); }, " components selected, each smoothed on its own",
       "Select the components to smooth (Component Tree, 2D or 3D view). A group smooths every component in it.",
       "Apply"},
      {[&] { openReduceHeightForm(app); }, " components selected, each lowered on its own",
       "Select the components to lower (Component Tree, 2D or 3D view). A group lowers every component in it.",
       "Apply"},
      {[&] { openTiltFadeForm(app, TiltFadeMode::fade); }, " components selected, changed together",
       "Select the components to fade (Component Tree, 2D or 3D view). A group changes every component in it.",
       "Done"},
      {[&] { openTiltFadeForm(app, TiltFadeMode::tilt); }, " components selected, changed together",
       "Select the components to tilt (Component Tree, 2D or 3D view). A group changes every component in it.",
       "Done"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.none);
    select({a});
    k.open();
    frame();
    EXPECT_TRUE(shown.count("1 component selected"));
    EXPECT_TRUE(shown.count(k.action));
    // The selection changes while the form stays open, so the count line has to follow it without
    // the form being opened again.
    select({a, b, c});
    frame();
    frame();
    EXPECT_TRUE(shown.count("3" + k.several));
    // With nothing selected the form shows only how to select, and the button that would finish
    // the command is gone. Closing the form afterwards ends its preview before the next form opens
    // on the same blocks.
    select({});
    frame();
    frame();
    EXPECT_TRUE(shown.count(k.none));
    EXPECT_FALSE(shown.count(k.action));
    closeForm(app);
  }
}

TEST_F(ComponentFormsTest, CutByVectorsStatusLinesModesAndCut) {
  const ComponentPtr lid = componentFormsBlock(*model, "Lid", 10, 10, 40, 30, 6);
  app.formKind = FormKind::compCut;
  // Adds a path to the document as a selected object. The selected flag is written directly, so
  // the selection order has to be brought in line by hand.
  auto vec = [&](const Path& p, const std::string& name) {
    DocObject o = addPathObject(*app.document, p, name);
    o->selected = true;
    syncSelectionOrder(*app.document);
    return o;
  };
  frame();
  EXPECT_TRUE(shown.count("Select one component (the one to cut)."));
  select({lid});
  frame();
  EXPECT_TRUE(shown.count("Also select the closed vectors to cut with."));
  // The cutting vectors are placed from the lower-left corner of the component's box, so they do
  // not depend on where the model's origin lies.
  const Bounds box = selectedComponentsBounds(app).bounds;
  const double x = box.minX, y = box.minY;
  vec(pathFromPoints({{x, y}, {x + 5, y + 5}}, false), "Open");
  frame();
  EXPECT_TRUE(shown.count("The selected vectors are open. Select closed vectors to cut with."));
  // The open line stays selected while the two closed squares are added. The status then counts 2
  // vectors and not 3, so open vectors are left out once there are closed ones.
  vec(rectPath(x + 1, y + 1, 3, 3), "One");
  vec(rectPath(x + 6, y + 1, 3, 3), "Two");
  frame();
  EXPECT_TRUE(shown.count("Cutting Lid with 2 vector(s)."));

  const std::vector<std::string> paragraphs = {
      "The part inside the vectors moves to the new component; the original keeps the rest.",
      "The original stays as it is; the new component is a copy of the part inside the vectors.",
      "The part inside the vectors is removed from the component; nothing new is created."};
  const std::vector<std::string> radios = {"Moves to a new component", "Is copied to a new component", "Is deleted"};
  // The position in the list is also the expected cutMode: 0 moves the part, 1 copies it and 2
  // deletes it.
  for (size_t m = 0; m < 3; ++m) {
    click(radios[m]);
    EXPECT_EQ(values().cutMode, int32_t(m));
    EXPECT_TRUE(shown.count(paragraphs[m] + " A group is baked into one component first."));
  }
  // The loop ended on deletion, so the copy mode is chosen again before cutting. The form stays
  // open after the cut, and the new component is recognised by its name.
  click(radios[1]);
  click("Cut");
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Cut component"});
  EXPECT_EQ(app.formKind, FormKind::compCut);
  bool copied = false;
  for (const ComponentPtr& k : allComponents(*model)) copied = copied || k->name == "Lid (copy)";
  EXPECT_TRUE(copied);
}

TEST_F(ComponentFormsTest, CreateShapeRowsFollowTheProfileAndApplyAsksForClosedVectors) {
  app.formKind = FormKind::createShape;
  // The rows labelled "Height", counted by their fields (right of the 100 px label cell); a row also
  // reports its caption.
  std::set<double> heightRows;
  // This takes the place of the report callback, so it must go on filling shown, which the checks
  // below read. Rows are kept by their y position, so a field reported twice counts once, and the
  // set is cleared before each later frame to drop the rows of the previous one.
  ui->widgetRectReport = [&](const std::string&, const std::string& label, const Rect& r) {
    shown[label] = r;
    if (label == "Height" && r.x > column().x + 90) heightRows.insert(r.y);
  };
  auto heights = [&] { return heightRows.size(); };
  ShapeParams& p = values().shapeParams;
  p.heightLimit = HeightLimit::limit;
  frame();
  EXPECT_EQ(heights(), 2u);
  EXPECT_TRUE(shown.count("Angle"));
  p.heightLimit = HeightLimit::none;
  heightRows.clear();
  frame();
  EXPECT_EQ(heights(), 1u);
  // The flat profile has one height row even with a limit set, and no angle. Its height may be
  // negative, as the -3.5 typed below shows.
  p.profile = ShapeProfile::flat;
  p.heightLimit = HeightLimit::limit;
  heightRows.clear();
  frame();
  EXPECT_EQ(heights(), 1u);
  EXPECT_FALSE(shown.count("Angle"));
  typeInto("Height", "-3.5");
  EXPECT_EQ(p.height, -3.5);

  click("Apply");
  EXPECT_EQ(app.status.message, "Select closed vectors to create a shape");
  EXPECT_TRUE(modelSteps().empty());
  // Until a closed vector is selected, Apply only sets the status message. With this rectangle
  // selected it makes one step and leaves the form open for another shape.
  addPathObject(*app.document, rectPath(20, 20, 30, 20), "Box")->selected = true;
  frame();
  click("Apply");
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Create shape"});
  EXPECT_EQ(app.formKind, FormKind::createShape);
}

// Kept proportions on the form: a width clamped at either end of its range moves the others only as
// far as the first of them can go.
TEST_F(ComponentFormsTest, ComponentSizeKeepsProportionsWithinEveryRange) {
  struct Case {
    const char* what;
    int32_t w, h;  // cells
    float height;
    const char* text;
    // Index into width, depth and height, naming the size expected to stop at its own limit.
    size_t limited;
    double limit;
  };
  // In the first case the 60 mm height is the largest size and can grow only by 100000 / 60, about
  // 1667 times, so it stops the width short of its maximum. In the second the depth is a tenth of
  // the width, so it reaches 0.01 mm while the width is still about 0.1 mm.
  const Case cases[] = {
      {"past the maximum: the height meets its own", 3, 3, 60, "200000", 2, 100000},
      {"past the minimum: the depth meets its own", 30, 3, 4, "0.001", 1, 0.01},
  };
  app.formKind = FormKind::compSize;
  int32_t x = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    select({componentFormsBlock(*model, c.what, x, 10, c.w, c.h, c.height)});
    x += 40;
    frame();
    ASSERT_TRUE(values().keepProportions);
    // The measured sizes serve as the base of the common factor. They are copied before typing,
    // and nothing is applied, so the block itself keeps its size.
    const ComponentSize now = values().sizeNow;
    typeInto("Width (X)", c.text);
    expectSizesKeptWithinRanges({values().sizeWidth, values().sizeDepth, values().sizeHeight},
                                {now.width, now.depth, now.height}, c.limited, c.limit);
  }
}

TEST_F(ComponentFormsTest, ComponentSizeKeepsPercentProportionsAndRefillsAfterApply) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 10, 6);
  select({a});
  app.formKind = FormKind::compSize;
  frame();
  const ComponentSize now = values().sizeNow;
  ASSERT_GT(now.width, 0);
  EXPECT_TRUE(shown.count("Selection: " + length(now.width, 2) + " x " + length(now.depth, 2) + " x " +
                          length(now.height, 2)));
  EXPECT_EQ(values().sizeWidth, now.width);
  click("Percent");
  EXPECT_EQ(values().sizeWidth, 100);
  ASSERT_TRUE(values().keepProportions);
  // Clicking Include Z turns excludeZ on. A width of 200 % then takes the linked depth along to
  // 200 % but leaves the height at 100 %.
  click("Include Z");
  ASSERT_TRUE(values().excludeZ);
  typeInto("Width (X)", "200");
  EXPECT_NEAR(values().sizeWidth, 200, 1e-9);
  EXPECT_NEAR(values().sizeDepth, 200, 1e-9);
  EXPECT_NEAR(values().sizeHeight, 100, 1e-9);

  click("Size");
  EXPECT_EQ(values().sizeWidth, now.width);
  typeInto("Width (X)", "15");
  // Typing does not refill the fields.
  frame();
  EXPECT_EQ(values().sizeWidth, 15);
  // The result may differ from the typed 15 by up to a cell. After Apply the fields are filled
  // with the size measured on the model, not with the typed value.
  click("Apply");
  frame();
  EXPECT_EQ(modelSteps().size(), 1u);
  EXPECT_NEAR(values().sizeNow.width, 15, model->cell);
  EXPECT_EQ(values().sizeWidth, values().sizeNow.width);
  EXPECT_EQ(values().sizeDepth, values().sizeNow.depth);
  // An undo refills them with the size before.
  undoCommand(app);
  frame();
  EXPECT_EQ(values().sizeWidth, now.width);
}

TEST_F(ComponentFormsTest, MoveWithTheCentreAnchorPutsTheBoxCentreOnThePoint) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 10, 6);
  select({a});
  app.formKind = FormKind::compMove;
  frame();
  // Anchor 0 is the centre of the selection's box, so the typed point is where that centre must
  // land. Components move by whole cells, hence the tolerance of half a cell plus a little for
  // rounding.
  ASSERT_TRUE(shown.count("anchor#0"));
  click("anchor#0");
  typeInto("X", "80");
  typeInto("Y", "50");
  click("Apply");
  const Bounds b = selectedComponentsBounds(app).bounds;
  EXPECT_NEAR((b.minX + b.maxX) / 2, 80, model->cell / 2 + 1e-9);
  EXPECT_NEAR((b.minY + b.maxY) / 2, 50, model->cell / 2 + 1e-9);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Move component"});
  // Relative: moved by the distance, and the anchor picker goes away.
  click("Relative");
  EXPECT_FALSE(shown.count("anchor#0"));
  // In relative mode the values are distances from the current place. The Y distance of 0 must not
  // move the box at all, so its tolerance is only for rounding.
  typeInto("X", "-20");
  typeInto("Y", "0");
  click("Apply");
  const Bounds c = selectedComponentsBounds(app).bounds;
  EXPECT_NEAR(c.minX - b.minX, -20, model->cell / 2 + 1e-9);
  EXPECT_NEAR(c.minY, b.minY, 1e-9);
}

TEST_F(ComponentFormsTest, RotateAngleZeroComesBackAsNinetyAndEachClickTurnsByMinusTheAngleForCW) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 30, 30, 6, 3, 6);
  select({a});
  app.formKind = FormKind::compRotate;
  // Zero is below the row's minimum of 0.01, yet it comes back as 90 and is not clamped to that
  // minimum.
  typeInto("Angle", "0");
  frame();
  EXPECT_EQ(values().rotateAngle, 90);
  const HeightGrid start = *a->field;
  click("Rotate CW");
  // Clockwise in y-up cells: (i, j) goes to (j, w - 1 - i).
  const HeightGrid turned = *findComponent(*model, a->id)->field;
  ASSERT_EQ(turned.w, start.h);
  ASSERT_EQ(turned.h, start.w);
  // The 6 x 3 block becomes 3 x 6, and its cell (0, 0) must arrive at (0, 5). The block's heights
  // vary along both axes, so a turn the wrong way would show.
  for (int32_t j = 0; j < start.h; ++j)
    for (int32_t i = 0; i < start.w; ++i)
      EXPECT_EQ(turned.data[size_t(start.w - 1 - i) * size_t(turned.w) + size_t(j)],
                start.data[size_t(j) * size_t(start.w) + size_t(i)]);
  // Two turns clockwise and two back must restore the heights exactly, so quarter turns may only
  // move cells and never resample them. Each click is a step of its own, four in all.
  click("Rotate CW");
  click("Rotate CCW");
  click("Rotate CCW");
  EXPECT_EQ(findComponent(*model, a->id)->field->data, start.data);
  EXPECT_EQ(modelSteps(), std::vector<std::string>(4, "Rotate component"));
  EXPECT_EQ(app.formKind, FormKind::compRotate);
}

TEST_F(ComponentFormsTest, MirrorAppliesTheSubformsChoicesAndAlignIsTheAlignSubform) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 30, 30, 6, 3, 6);
  const HeightGrid start = *a->field;
  app.formKind = FormKind::compMirror;
  frame();
  EXPECT_TRUE(shown.count("Mirror Components"));
  // Apply without a selection must change nothing, so the single step counted below comes from the
  // second click alone.
  click("Apply");
  EXPECT_TRUE(modelSteps().empty());
  select({a});
  frame();
  click("Left to right");
  click("Apply");
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Mirror component"});
  // Left to right: column i takes what column w - 1 - i held.
  const HeightGrid& flipped = *findComponent(*model, a->id)->field;
  ASSERT_EQ(flipped.w, start.w);
  // In the 6 cell wide block, column 0 moves to column 5 and every row stays where it is.
  for (int32_t j = 0; j < start.h; ++j)
    for (int32_t i = 0; i < start.w; ++i)
      EXPECT_EQ(flipped.data[size_t(j * start.w + start.w - 1 - i)], start.data[size_t(j * start.w + i)]);
  EXPECT_EQ(app.formKind, FormKind::compMirror);

  app.formKind = FormKind::compAlign;
  frame();
  EXPECT_TRUE(shown.count("Align Components"));
  EXPECT_TRUE(shown.count("Each component on its own"));
}

TEST_F(ComponentFormsTest, NothingSelectedShowsTheNoticeAndApplyDoesNothing) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 10, 6);
  const HeightGrid start = *a->field;
  const int32_t x = a->cellX, y = a->cellY;
  for (FormKind kind : {FormKind::compSize, FormKind::compMove, FormKind::compRotate}) {
    SCOPED_TRACE(int(kind));
    app.formKind = kind;
    frame();
    EXPECT_TRUE(shown.count("Select a component first."));
    EXPECT_FALSE(shown.count("Selection: "));
    // A form may leave its buttons out or show them without effect. Whichever are present are
    // clicked, and the checks after the loop require the model to be untouched either way.
    for (const char* button : {"Apply", "Rotate CW", "Rotate CCW"})
      if (shown.count(button)) click(button);
  }
  EXPECT_TRUE(modelSteps().empty());
  EXPECT_EQ(a->field->data, start.data);
  EXPECT_EQ(a->cellX, x);
  EXPECT_EQ(a->cellY, y);
}

TEST_F(ComponentFormsTest, EveryNumberRowRefusesBadTextAndClamps) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 10, 6);
  select({a});
  ComponentFormValues& v = values();
  TiltFadeState& st = tiltFadeOf(app);
  ShapeParams& p = v.shapeParams;
  // Each field on its own: linked fields would move past their own ranges.
  v.keepProportions = false;
  struct Case {
    std::function<void()> open;
    std::string label;
    std::function<double()> value;
    double low, high;
  };
  // The entries run in order and build on one another. Those that set only a mode or a profile
  // need the form opened by an earlier entry, and the first createShape entry closes the tilt and
  // fade form so that its preview ends. The height row appears twice because its minimum is 0.001
  // for the round profile and -1000 for the flat one.
  const std::vector<Case> cases = {
      {[&] { app.formKind = FormKind::compSize; v.sizePercent = true; }, "Width (X)", [&] { return v.sizeWidth; }, 0.001, 1e6},
      {[&] { v.sizePercent = true; }, "Depth (Y)", [&] { return v.sizeDepth; }, 0.001, 1e6},
      {[&] { v.sizePercent = true; }, "Height (Z)", [&] { return v.sizeHeight; }, 0.001, 1e6},
      {[&] { v.sizePercent = false; }, "Width (X)", [&] { return v.sizeWidth; }, 0.01, 100000},
      {[&] { v.sizePercent = false; }, "Depth (Y)", [&] { return v.sizeDepth; }, 0.01, 100000},
      {[&] { v.sizePercent = false; }, "Height (Z)", [&] { return v.sizeHeight; }, 0.001, 100000},
      {[&] { app.formKind = FormKind::compMove; }, "X", [&] { return v.moveX; }, -100000, 100000},
      {[&] { app.formKind = FormKind::compMove; }, "Y", [&] { return v.moveY; }, -100000, 100000},
      {[&] { app.formKind = FormKind::compRotate; }, "Angle", [&] { return v.rotateAngle; }, 0.01, 360},
      {[&] { openTiltFadeForm(app, TiltFadeMode::fade); }, "Start X", [&] { return st.startX; }, -100000, 100000},
      {[&] { app.formKind = FormKind::tiltFade; }, "Start Y", [&] { return st.startY; }, -100000, 100000},
      {[&] { app.formKind = FormKind::tiltFade; }, "End X", [&] { return st.endX; }, -100000, 100000},
      {[&] { app.formKind = FormKind::tiltFade; }, "End Y", [&] { return st.endY; }, -100000, 100000},
      {[&] { closeForm(app); app.formKind = FormKind::createShape; p.profile = ShapeProfile::round; }, "Angle", [&] { return p.angle; }, 1, 89},
      {[&] { app.formKind = FormKind::createShape; }, "Base height", [&] { return p.baseHeight; }, -1000, 1000},
      {[&] { p.heightLimit = HeightLimit::limit; }, "Height", [&] { return p.height; }, 0.001, 1000},
      {[&] { p.profile = ShapeProfile::flat; }, "Height", [&] { return p.height; }, -1000, 1000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    k.open();
    frame();
    // A value the field shows in full, so that giving back an empty text keeps it exactly.
    typeInto(k.label, "12.5");
    ASSERT_EQ(k.value(), 12.5);
    expectNumberRowRefusesAndClamps(k.label, k.value, k.low, k.high);
  }
}

}  // namespace
}  // namespace mirsel
