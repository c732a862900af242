// The component placement panel in scripted frames on the recording backend: what a flat part, a
// part inside a group and a cutting part show, the stock warnings at their margins, the number rows'
// refusals and clamps, the base height's one step, renames that change nothing, the list moves, and
// the assembly panel's Duplicate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/modelcommands.h"
#include "componentforms_support.h"
#include "document/document.h"
#include "panels/componentforms.h"
#include "panels/componentplacement.h"
#include "panels/panelsstate.h"
#include "panels_fixture.h"
#include "relief/relief.h"
#include "views/handles.h"

namespace mirsel {
namespace {

const char* const kPlacementGroupNote = "Inside a group. Select the group to place the complete assembly in stock.";
const char* const kPlacementOutside = "Part extends outside the stock. Red regions cannot be machined from this blank.";
const char* const kPlacementFootprint = "The footprint extends beyond the stock. Move or resize this part.";
const char* const kPlacementZeroPlane = "It stands on the model's zero plane, ";

class PlacementPanelFrames : public PanelsTest {
 protected:
  PlacementPanelFrames() {
    relief = componentFormsModel(app);
    draw = [this] { componentPropertiesPanel(app, target); };
  }
  ComponentPtr block(const std::string& name, int32_t x = 10, int32_t y = 10, float height = 4) {
    return componentFormsBlock(*relief, name, x, y, 4, 4, height);
  }
  bool showsStart(const std::string& prefix) const {
    for (const auto& [text, r] : shown)
      if (text.rfind(prefix, 0) == 0) return true;
    return false;
  }
  size_t steps() { return actionsOf(app).modelUndo.size(); }
  // Types into the name field, right of the "Name" label; Enter ends it.
  void typeName(const std::string& text) {
    frame();
    const Rect r = rectOf("Name");
    const double x = column().x + column().w - 30, y = r.y + r.h / 2;
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y), uitest::keyEvent(Key::a, modControl)});
    std::vector<InputEvent> keys = typedText(text);
    if (text.empty()) keys.push_back(uitest::keyEvent(Key::backspace));
    frame(keys);
    frame({uitest::keyEvent(Key::enter)});
    frame({uitest::moveTo(1, 1)});
  }

  ReliefPtr relief;
  ComponentPtr target;
};

TEST_F(PlacementPanelFrames, OnlyAFlatPartHasItsHeightFieldDisabled) {
  for (const float height : {0.0f, 4.0f}) {
    SCOPED_TRACE(height);
    target = block("Part " + std::to_string(height), 10, 10, height);
    if (height == 0) std::fill(target->field->data.begin(), target->field->data.end(), 0.0f);
    markModelChanged(app);
    frame();
    const double before = panelsOf(app).sizeEditHeight;
    typeInto("Height (Z)", "2");
    if (height == 0) EXPECT_NEAR(panelsOf(app).sizeEditHeight, before, 1e-12);
    else EXPECT_NEAR(panelsOf(app).sizeEditHeight, 2, 1e-9);
  }
}

TEST_F(PlacementPanelFrames, APartInsideAGroupShowsItsNoteAndNothingToPlaceIt) {
  const ComponentPtr a = block("Leaf", -60, 10), b = block("Stem", 20, 10);
  block("Before");
  componentFormsGroup(*relief, "Flower", {a, b});
  block("After");
  updateRelief(*relief);
  target = a;
  frame();
  EXPECT_TRUE(shown.count(kPlacementGroupNote));
  EXPECT_FALSE(showsStart(kPlacementZeroPlane));
  EXPECT_FALSE(shown.count("Centre XY"));
  EXPECT_FALSE(shown.count(kPlacementOutside));
  EXPECT_FALSE(shown.count(kPlacementFootprint));
  const std::vector<ComponentPtr> order = relief->components;
  click("Move up");
  frame();
  click("Move down");
  EXPECT_EQ(relief->components, order);
  EXPECT_EQ(steps(), 0u);
}

TEST_F(PlacementPanelFrames, OnlyBuildingModesGetTheDiagramRows) {
  struct Case {
    CombineMode mode;
    bool rows;
  };
  for (const Case c : {Case{CombineMode::add, true}, Case{CombineMode::subtract, false}, Case{CombineMode::multiply, false}, Case{CombineMode::mergeHigh, true}}) {
    SCOPED_TRACE(int(c.mode));
    target = block("Part");
    target->mode = c.mode;
    // Out of the stock on every side: only the building modes warn.
    target->cellX = -40;
    markModelChanged(app);
    frame();
    EXPECT_EQ(showsStart(kPlacementZeroPlane), c.rows);
    EXPECT_EQ(shown.count("Centre XY") > 0, c.rows);
    EXPECT_EQ(shown.count(kPlacementFootprint) > 0, c.rows);
    EXPECT_TRUE(shown.count("Apply size"));
    removeComponent(*relief, target);
  }
}

TEST_F(PlacementPanelFrames, TheOverhangWarningHasAMarginOfTwoHundredthsAtBothFaces) {
  target = block("Part");
  const double thickness = app.document->job.thickness;
  struct Case {
    double plane;  // the zero plane's depth: the part's top lies 4 mm above it
    bool warns;
  };
  for (const Case c : {Case{3.98, false}, Case{3.97, true}, Case{thickness + 0.02, false},
                       Case{thickness + 0.03, true}, Case{10, false}}) {
    SCOPED_TRACE(c.plane);
    setPlane(*relief, 0, c.plane);
    markModelChanged(app);
    updateRelief(*relief);
    ASSERT_NEAR(target->topGap, c.plane - 4, 1e-6);
    frame();
    EXPECT_EQ(shown.count(kPlacementOutside) > 0, c.warns);
    EXPECT_EQ(shown.count("Fit Model to Material") > 0, c.warns);
  }
  // The warning's button opens the wizard's window, not only its measurements.
  setPlane(*relief, 0, 3.97);
  markModelChanged(app);
  updateRelief(*relief);
  frame();
  ASSERT_FALSE(modelFormsOf(app).fitWindowOpen);
  click("Fit Model to Material");
  EXPECT_TRUE(modelFormsOf(app).fitWindowOpen);
}

TEST_F(PlacementPanelFrames, AFootprintOutByUpToOneCellDoesNotWarn) {
  target = block("Part");
  const Bounds stock = stockRect(app.document->job);
  const double cell = relief->cell;
  struct Case {
    int32_t shift;  // cells past the stock's left edge
    bool warns;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.shift);
    const int32_t atEdge = int32_t(std::lround((stock.minX - relief->ox) / cell));
    target->cellX = atEdge - c.shift;
    markModelChanged(app);
    updateRelief(*relief);
    const Bounds r = componentRect(*relief, *target);
    ASSERT_NEAR(stock.minX - r.minX, c.shift * cell, 1e-6);
    frame();
    EXPECT_EQ(shown.count(kPlacementFootprint) > 0, c.warns);
  }
}

TEST_F(PlacementPanelFrames, NumberRowsRefuseBadTextAndClamp) {
  // Whole millimetres (the model's cell is a third of one), so that the shown values are exact.
  target = componentFormsBlock(*relief, "Part", 30, 30, 3, 3, 4);
  PanelsState& p = panelsOf(app);
  // Each row on its own: kept proportions would carry one row's clamp into the others.
  componentFormValues(app).keepProportions = false;
  frame();  // fills the size fields
  struct Case {
    const char* row;
    std::function<double()> value;
    double low, high;
  };
  for (const Case& c : std::vector<Case>{
           {"Width (X)", [&] { return p.sizeEditWidth; }, 0.01, 100000},
           {"Depth (Y)", [&] { return p.sizeEditDepth; }, 0.01, 100000},
           {"Height (Z)", [&] { return p.sizeEditHeight; }, 0.001, 100000},
           {"X", [&] { return p.sizeEditX; }, -100000, 100000},
           {"Y", [&] { return p.sizeEditY; }, -100000, 100000},
           // Last: a raised base lifts the part's reach, which the size fields follow.
           {"Base height", [&] { return target->baseHeight; }, 0, 100000}}) {
    SCOPED_TRACE(c.row);
    expectNumberRowRefusesAndClamps(c.row, c.value, c.low, c.high);
  }
}

// With proportions kept, a row clamped at its maximum or minimum carries no factor that would take
// another row past its own range: the one factor stops where the first row meets its limit.
TEST_F(PlacementPanelFrames, KeptProportionsStopAtTheFirstRowsLimit) {
  PanelsState& p = panelsOf(app);
  ASSERT_TRUE(componentFormValues(app).keepProportions);
  struct Case {
    const char* what;
    int32_t x, w, h;  // cells
    const char* row;
    const char* text;
    size_t limited;
    double limit;
  };
  const Case cases[] = {
      {"width past its maximum: the height meets its own", 10, 3, 3, "Width (X)", "200000", 2, 100000},
      {"width past its minimum: the depth meets its own", 60, 30, 3, "Width (X)", "0.001", 1, 0.01},
      {"height near its minimum: the width meets its own", 120, 3, 3, "Height (Z)", "0.002", 0, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    target = componentFormsBlock(*relief, c.what, c.x, 30, c.w, c.h, 4);
    frame();
    const std::vector<double> bases = {p.sizeEditWidth, p.sizeEditDepth, p.sizeEditHeight};
    typeInto(c.row, c.text);
    expectSizesKeptWithinRanges({p.sizeEditWidth, p.sizeEditDepth, p.sizeEditHeight}, bases, c.limited, c.limit);
  }
}

TEST_F(PlacementPanelFrames, TypingABaseHeightMakesOneStep) {
  target = block("Part");
  typeWithoutEnter("Base height", "2.5");
  frame({uitest::keyEvent(Key::enter)});
  EXPECT_NEAR(target->baseHeight, 2.5, 1e-9);
  EXPECT_EQ(modelStepNames(app), std::vector<std::string>{"Component base " + std::to_string(target->id)});
}

TEST_F(PlacementPanelFrames, AnEmptyOrUnchangedNameRecordsNothing) {
  target = block("Lid");
  typeName("");
  typeName("Lid");
  EXPECT_EQ(target->name, "Lid");
  EXPECT_EQ(steps(), 0u);
  typeName("Top");
  EXPECT_EQ(target->name, "Top");
  EXPECT_EQ(modelStepNames(app), std::vector<std::string>{"Rename component " + std::to_string(target->id)});
}

TEST_F(PlacementPanelFrames, MoveUpAndDownSwapNeighboursAndStopAtTheEnds) {
  const ComponentPtr a = block("A"), b = block("B"), c = block("C");
  target = a;
  frame();
  click("Move up");
  EXPECT_EQ(steps(), 0u);
  target = c;
  frame();
  click("Move down");
  EXPECT_EQ(steps(), 0u);
  click("Move up");
  EXPECT_EQ(relief->components, (std::vector<ComponentPtr>{a, c, b}));
  EXPECT_EQ(modelStepNames(app), std::vector<std::string>{"Reorder components"});
}

TEST_F(PlacementPanelFrames, TheAssemblyPanelDuplicatesFiveRightAndFiveDown) {
  const ComponentPtr a = block("A", 20, 40), b = block("B", 40, 40);
  selectComponentsOf(app, {a, b});
  target = b;
  frame();
  EXPECT_TRUE(shown.count("2 components selected"));
  EXPECT_FALSE(shown.count("Name"));
  const Bounds ra = componentRect(*relief, *a), rb = componentRect(*relief, *b);
  click("Duplicate");
  ASSERT_EQ(relief->components.size(), 4u);
  updateRelief(*relief);
  // Each copy follows its source in the list.
  for (size_t i = 0; i < 2; ++i) {
    const Bounds want = i == 0 ? ra : rb;
    const Bounds got = componentRect(*relief, *relief->components[2 * i + 1]);
    EXPECT_NEAR(got.minX - want.minX, 5, 1e-6);
    EXPECT_NEAR(got.minY - want.minY, -5, 1e-6);
  }
  EXPECT_EQ(modelStepNames(app), std::vector<std::string>{"Duplicate"});
}

}  // namespace
}  // namespace mirsel
