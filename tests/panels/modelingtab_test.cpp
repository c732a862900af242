// The Modeling tab in scripted frames on the recording backend: an open form in place of the whole
// tab but not of a section drawn alone, the tree's texts on a side whose parts lie on other sheets,
// the organise tiles' refusals, and the Model section's zero plane and placement buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "componentforms_support.h"
#include "panels/modelingtab.h"
#include "panels_fixture.h"
#include "actions/calcrequest.h"
#include "actions/lifecycle.h"
#include "relief/relief.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Each test changes the model or the app state directly, runs frames through the drawing callback
// set in the fixture, and then looks in shown for the texts of the last frame. A change made in
// code therefore reaches shown only with the next frame. Clicks and typed values go through the
// tab's own controls, and what they record is counted in the model's undo list. The setup calls
// add nothing to that list, so a count of one means one step made by the tab. The two texts here
// are looked up whole and must match the drawn ones exactly.
const char* const kModelingTabEmpty =
    "No components yet. Create a shape from vectors, import a model or make one from an image.";
const char* const kModelingTabHint = "Shift-click, or turn on Add to selection on the toolbar, to select several.";

class ModelingTabFrames : public PanelsTest {
 protected:
  ModelingTabFrames() {
    relief = componentFormsModel(app);
    // Reads app anew on every frame, so a test may change the form, filter or selection between
    // frames without setting draw again.
    draw = [this] { drawModelingTab(app); };
  }
  ComponentPtr part(const std::string& name, int32_t sheet = 0) {
    ComponentPtr c = newComponent(*relief, name, "shape");
    c->field = newHeightGrid(4, 4, 0, 0, relief->cell, 1);
    addComponent(*relief, c, true);
    // With sheet 0 the part counts for the sheet the tab shows; a test passes another number to
    // put it elsewhere.
    c->sheet = sheet;
    return c;
  }
  // Opens a closed section by its header.
  void open(const std::string& title) {
    // The header must have been drawn before the click can find it by its title.
    frame();
    click(title);
  }
  size_t steps() { return actionsOf(app).modelUndo.size(); }

  ReliefPtr relief;
};

TEST_F(ModelingTabFrames, AnOpenFormReplacesTheWholeTabButNotASectionDrawnAlone) {
  part("Block");
  app.formKind = FormKind::compMove;
  frame();
  EXPECT_FALSE(shown.count("Component Tree"));
  EXPECT_TRUE(shown.count("Apply"));
  // The form stays open here: the filter alone brings the tree back and hides Apply.
  app.sectionFilter = "components";
  frame();
  EXPECT_TRUE(shown.count("Component Tree"));
  EXPECT_FALSE(shown.count("Apply"));
  EXPECT_FALSE(shown.count("Create Components"));
  // Both are reset, since clearing only the filter would let the open form take over the tab
  // again.
  app.sectionFilter.clear();
  app.formKind = FormKind::none;
  frame();
  EXPECT_TRUE(shown.count("Component Tree"));
  EXPECT_TRUE(shown.count("Create Components"));
}

TEST_F(ModelingTabFrames, PartsOnlyOnOtherSheetsGiveTheEmptyTextAndStillTheHint) {
  frame();
  EXPECT_TRUE(shown.count(kModelingTabEmpty));
  EXPECT_FALSE(shown.count(kModelingTabHint));
  part("Elsewhere", 3);
  frame();
  EXPECT_TRUE(shown.count(kModelingTabEmpty));
  // The hint depends on the model having components at all, the empty text on whether one lies on
  // this sheet.
  EXPECT_TRUE(shown.count(kModelingTabHint));
  part("Everywhere", 0);
  frame();
  EXPECT_FALSE(shown.count(kModelingTabEmpty));
}

TEST_F(ModelingTabFrames, OrganiseTilesReportTheirRefusals) {
  const ComponentPtr a = part("A");
  part("B");
  open("Organise Components");
  struct Case {
    const char* tile;
    std::vector<int32_t> selected;
    std::string status;
  };
  for (const Case& c : std::vector<Case>{{"Delete", {}, "Nothing selected"},
                                         {"Group", {a->id}, "Select two or more components to group"},
                                         {"Ungroup", {a->id}, "Select a group to ungroup"}}) {
    SCOPED_TRACE(c.tile);
    actionsOf(app).selectedComponentIds = c.selected;
    actionsOf(app).activeComponentId = c.selected.empty() ? 0 : c.selected.back();
    // Cleared so that the message of the case before cannot pass for this one's.
    app.status.message.clear();
    frame();
    click(c.tile);
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(relief->components.size(), 2u);
  }
}

TEST_F(ModelingTabFrames, ATypedZeroPlaneSetsTheOtherSideAndMakesOneStep) {
  Job job = app.document->job;
  job.thickness = 20;
  job.doubleSided = true;
  setJob(*app.document, job);
  syncReliefToStock(app);
  // Fetched again after the sync, so that the test works on the model that is active from then on.
  relief = actionsOf(app).activeRelief;
  part("Top part");
  const ReliefPtr other = reliefOfSide(app, 1);
  ASSERT_TRUE(other);
  ComponentPtr under = newComponent(*other, "Bottom part", "shape");
  under->field = newHeightGrid(4, 4, 0, 0, other->cell, 1);
  addComponent(*other, under, true);
  // The planes of the two sides add up to the thickness: 2 + 18 = 20 before, and 5 typed on this
  // side must give 20 - 5 = 15 on the other.
  setPlane(*relief, 0, 2);
  setPlane(*other, 0, 18);
  typeWithoutEnter("Zero plane", "5");
  frame({uitest::keyEvent(Key::enter)});
  EXPECT_NEAR(planeHeight(*relief, 0), 5, 1e-9);
  EXPECT_NEAR(planeHeight(*other, 0), 15, 1e-9);
  ASSERT_EQ(steps(), 1u);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Zero plane");
}

TEST_F(ModelingTabFrames, TheZeroPlaneRowRefusesBadTextAndClamps) {
  part("Block");
  setPlane(*relief, 0, 2);
  expectNumberRowRefusesAndClamps("Zero plane", [&] { return planeHeight(*relief, 0); }, -1000, 1000);
}

TEST_F(ModelingTabFrames, AtTopOnAModelAlreadyThereRecordsNothing) {
  part("Block");
  setPlane(*relief, 0, 2);
  frame();
  click("At top");
  ASSERT_EQ(steps(), 1u);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Place model in material");
  frame();
  // The first click moved the model from plane 2; this one finds it in place, so the count stays
  // at one.
  click("At top");
  EXPECT_EQ(steps(), 1u);
}

// The properties' footprint line of a block of n x n cells names which component they show.
std::string modelingTabFootprint(AppContext& app, const Relief& model, int32_t n) {
  const std::string side = formatJobLength(app.document->job, n * model.cell, 2);
  return "Footprint: " + side + " x " + side;
}

TEST_F(ModelingTabFrames, ThePropertiesFollowTheActiveComponentOneFrameLate) {
  const ComponentPtr a = componentFormsBlock(*relief, "A", 10, 10, 4, 4, 3);
  const ComponentPtr b = componentFormsBlock(*relief, "B", 40, 10, 6, 6, 3);
  const std::string showsA = modelingTabFootprint(app, *relief, 4), showsB = modelingTabFootprint(app, *relief, 6);
  frame();
  EXPECT_FALSE(shown.count("Component Properties"));
  selectComponentsOf(app, {a});
  frame();
  // Going from no selection to A shows at once; the lag appears when properties are already on
  // show.
  EXPECT_TRUE(shown.count(showsA));
  selectComponentsOf(app, {b});
  // Cleared first, so that the flag found set below comes from this frame, which has to ask for
  // the one that catches up.
  app.redrawRequested = false;
  frame();
  EXPECT_TRUE(shown.count(showsA));
  EXPECT_TRUE(app.redrawRequested);
  frame();
  EXPECT_TRUE(shown.count(showsB));
  selectComponentsOf(app, {});
  frame();
  // Deselecting lags in the same way: B stays for one more frame before the section goes.
  EXPECT_TRUE(shown.count(showsB));
  frame();
  EXPECT_FALSE(shown.count("Component Properties"));
  EXPECT_FALSE(shown.count(showsB));
}

TEST_F(ModelingTabFrames, TwoSelectedShowTheAssemblyOnlyForTheActiveOne) {
  const ComponentPtr a = componentFormsBlock(*relief, "A", 10, 10, 4, 4, 3);
  const ComponentPtr b = componentFormsBlock(*relief, "B", 40, 10, 6, 6, 3);
  selectComponentsOf(app, {a});
  frame();
  selectComponentsOf(app, {a, b});
  // The frame after the active one changed still shows the one before, on its own.
  frame();
  EXPECT_TRUE(shown.count(modelingTabFootprint(app, *relief, 4)));
  EXPECT_FALSE(shown.count("2 components selected"));
  frame();
  EXPECT_TRUE(shown.count("2 components selected"));
  EXPECT_FALSE(shown.count("Name"));
  // Block B's own footprint must be missing too, as the summary takes the place of the single
  // component's properties.
  EXPECT_FALSE(shown.count(modelingTabFootprint(app, *relief, 6)));
}

TEST_F(ModelingTabFrames, WithoutAZeroPlaneOnlyTheGridSizeIsShown) {
  frame();
  // The fixture's model starts without components and so without a zero plane, which also leaves
  // out the placement buttons.
  EXPECT_TRUE(shown.count("The first component sets the zero plane that every component stands on; grid " +
                          std::to_string(relief->width) + " x " + std::to_string(relief->height) + "."));
  EXPECT_FALSE(shown.count("At top"));
}

}  // namespace
}  // namespace mirsel
