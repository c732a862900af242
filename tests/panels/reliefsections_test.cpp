// The 3D Roughing, 3D Finishing, Fluting and Texture sections by scripted frames: the rows each
// strategy, ramp or profile pass shows, the no-relief notice, the Texture record's first defaults
// and its whole-number seed, and every number row against bad and far text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "panels/reliefsections.h"
#include "state/viewhelpers.h"
#include "toolpatheditor_fixture.h"

namespace mirsel {
namespace {

// Each test opens a form of one kind, writes straight into that operation's parameter record,
// draws a frame and then asks which labels were drawn and where. The records are references into
// op(), some taken before the form is opened, so the tests depend on op() staying the same object
// while forms open and frames draw. Row visibility is checked first for roughing, finishing and
// fluting, then the first filling of a texture record. The last test runs a table of number rows
// and has to put each form into a state where the row under test is visible.
const char* const kReliefNoModel = "No relief components yet. Create a shape or import a model on the Modeling tab.";
const char* const kReliefStepover =
    "A stepover over 70% of the tool's diameter leaves cusps standing where the rings turn corners; 40 to 50% is "
    "usual.";

// Adds nothing to the fixture; it gives these tests a suite name of their own, since TEST_F names
// the suite after the class.
class ReliefSectionRows : public ToolpathEditorPanel {};

TEST_F(ReliefSectionRows, RoughingRowsByStrategyAndProfilePass) {
  open(FormKind::rough3D);
  // Set once, before the loop, and left alone: 5 / 6 is about 83 %, so where the stepover notice
  // is absent (the adaptive case) the strategy is the reason, not the value.
  app.cutData.stepover = 5;  // over 70 % of the 6 mm end mill
  Rough3dParams& p = op().rough3d;
  // One flag may stand for several rows: raster covers the angle and the profile pass,
  // stepoverAndRamp covers the stepover notice and the ramp plunge.
  struct Case {
    ClearStrategy strategy;
    ProfilePass pass;
    bool adaptive, raster, direction, stepoverAndRamp;
  };
  // Raster comes three times because its Climb row depends on the profile pass: last and first
  // show it, none hides it. Adaptive with none still shows Climb, so the pass alone does not
  // decide.
  const Case cases[] = {
      {stOffset, ProfilePassOrder::last, false, false, true, true},   {stRaster, ProfilePassOrder::last, false, true, true, true},
      {stRaster, ProfilePassOrder::none, false, true, false, true},   {stRaster, ProfilePassOrder::first, false, true, true, true},
      {stAdaptive, ProfilePassOrder::none, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.strategy)) + " " + std::to_string(int(c.pass)));
    p.strategy = c.strategy;
    p.profilePass = c.pass;
    frame();
    EXPECT_EQ(has("Return lift"), c.adaptive);
    EXPECT_EQ(has("Raster angle"), c.raster);
    EXPECT_EQ(has("Profile pass"), c.raster);
    EXPECT_EQ(has("Climb"), c.direction);
    EXPECT_EQ(has(kReliefStepover), c.stepoverAndRamp);
    EXPECT_EQ(has("Ramp plunge"), c.stepoverAndRamp);
    for (const char* row : {"Boundary", "Boundary offset", "Cut past the base", "Machining allowance", "Strategy",
                            "Rest machining", kReliefNoModel})
      EXPECT_TRUE(has(row)) << row;
    // The notice has to lie below the last shared row, so its y is the larger one.
    EXPECT_LT(rectOf("Rest machining").y, rectOf(kReliefNoModel).y);
  }
  // The strategy list stores its index.
  p.strategy = stOffset;
  frame();
  EXPECT_FALSE(has("Past the material bottom"));
}

TEST_F(ReliefSectionRows, FinishingHasNoPassesRampOrProfilePass) {
  open(FormKind::finish3D);
  Finish3dParams& p = op().finish3d;
  // Raster angle and Climb swap places between the two strategies, so each pass of the loop proves
  // one row present and the other absent.
  for (FinishStrategy s : {FinishStrategy::raster, FinishStrategy::offset}) {
    SCOPED_TRACE(int(s));
    p.strategy = s;
    frame();
    EXPECT_EQ(has("Raster angle"), s == FinishStrategy::raster);
    EXPECT_EQ(has("Climb"), s == FinishStrategy::offset);
    for (const char* row : {"Profile pass", "Ramp plunge", "Return lift"}) EXPECT_FALSE(has(row)) << row;
    for (const char* row : {"Boundary", "Boundary offset", "Cut past the base", "Allowance", "Rest machining",
                            kReliefNoModel})
      EXPECT_TRUE(has(row)) << row;
  }
}

TEST_F(ReliefSectionRows, FlutingRampLengthOnlyForPartRamps) {
  open(FormKind::fluting);
  FlutingParams& p = op().fluting;
  // The length row is hidden at both ends of the list, for none and for full, and shown for the
  // three ramps between them.
  for (FlutingRamp r : {FlutingRamp::none, FlutingRamp::start, FlutingRamp::end, FlutingRamp::both, FlutingRamp::full}) {
    SCOPED_TRACE(int(r));
    p.ramp = r;
    frame();
    EXPECT_EQ(has("Ramp length"), r == FlutingRamp::start || r == FlutingRamp::end || r == FlutingRamp::both);
    for (const char* row : {"Start depth", "Cut depth", "Rest machining", "Ramp", "Smooth ramp", "Forward", "Reverse"})
      EXPECT_TRUE(has(row)) << row;
  }
  // Reverse goes first so that the Forward click has a stored 1 to turn back into 0; a click that
  // did nothing would then be noticed.
  click("Reverse");
  EXPECT_EQ(p.direction, 1);
  click("Forward");
  EXPECT_EQ(p.direction, 0);
}

TEST_F(ReliefSectionRows, TextureTakesItsDefaultsAndCutsTheSeed) {
  TextureParams& p = op().texture;
  open(FormKind::texture);
  // Written after open, so these values stand whatever opening the form stored. The zero maxDepth
  // goes with a record not yet filled in; the false and the 77 must then give way to true and 1 in
  // the next frame.
  p = TextureParams{};
  p.maxDepth = 0;
  p.useSelection = false;
  p.seed = 77;
  p.minLength = 3;
  frame();
  // The depth and length are compared with the program's own defaults, so changing those needs no
  // change here, while the seed of 1 is fixed by this test.
  const TextureParams d = initTextureParams();
  EXPECT_EQ(p.maxDepth, d.maxDepth);
  EXPECT_EQ(p.minLength, d.minLength);
  EXPECT_TRUE(p.useSelection);
  EXPECT_EQ(p.seed, 1);
  // A record in use is left alone.
  p.minLength = 3;
  // Now maxDepth holds its default instead of 0, so the frame must not fill the record again and
  // the 3 survives.
  frame();
  EXPECT_EQ(p.minLength, 3);
  // The fraction is cut off, not rounded: 12.9 gives 12, not 13. The 1e12 below is read as a
  // number and then held at the upper limit of 1000000000, which still fits a signed 32-bit
  // integer.
  typeInto("Random seed", "12.9");
  EXPECT_EQ(p.seed, 12);
  typeInto("Random seed", "1e12");
  EXPECT_EQ(p.seed, 1000000000);
  // The boundary offset stays whether or not the selection is the boundary; the end mill gets the
  // ball-nose advice.
  for (bool use : {true, false}) {
    p.useSelection = use;
    frame();
    EXPECT_TRUE(has("Boundary offset"));
    EXPECT_TRUE(has("A ball nose gives the softest scoops."));
  }
}

TEST_F(ReliefSectionRows, NumberRowsRefuseBadTextAndClamp) {
  struct Row {
    FormKind kind;
    std::string label;
    // A function and not a stored number, because the value must be read again after each edit; it
    // also lets the whole-number seed share the table with the double fields.
    std::function<double()> value;
    double low, high;
  };
  Rough3dParams& r = op().rough3d;
  Finish3dParams& f = op().finish3d;
  FlutingParams& l = op().fluting;
  TextureParams& t = op().texture;
  const std::vector<Row> rows = {
      {FormKind::rough3D, "Boundary offset", [&] { return r.boundaryOffset; }, -1000, 1000},
      {FormKind::rough3D, "Cut past the base", [&] { return r.pastBase; }, 0, 1000},
      {FormKind::rough3D, "Machining allowance", [&] { return r.allowance; }, 0, 100},
      {FormKind::rough3D, "Raster angle", [&] { return r.rasterAngle; }, 0, 360},
      {FormKind::finish3D, "Boundary offset", [&] { return f.boundaryOffset; }, -1000, 1000},
      {FormKind::finish3D, "Cut past the base", [&] { return f.pastBase; }, 0, 1000},
      {FormKind::finish3D, "Raster angle", [&] { return f.rasterAngle; }, 0, 360},
      {FormKind::finish3D, "Allowance", [&] { return f.allowance; }, 0, 100},
      {FormKind::fluting, "Ramp length", [&] { return l.rampLength; }, 0.1, 10000},
      {FormKind::texture, "Start depth", [&] { return t.startDepth; }, 0, 1000},
      {FormKind::texture, "Min cut depth", [&] { return t.minDepth; }, 0, 1000},
      {FormKind::texture, "Max cut depth", [&] { return t.maxDepth; }, 0.01, 1000},
      {FormKind::texture, "Min cut length", [&] { return t.minLength; }, 0.5, 10000},
      {FormKind::texture, "Max cut length", [&] { return t.maxLength; }, 0.5, 10000},
      {FormKind::texture, "Max overlap", [&] { return t.maxOverlap; }, 0, 95},
      {FormKind::texture, "Variation", [&] { return t.variation; }, 0, 100},
      {FormKind::texture, "Angle", [&] { return t.angle; }, 0, 360},
      {FormKind::texture, "Boundary offset", [&] { return t.boundaryOffset; }, 0, 1000},
      {FormKind::texture, "Random seed", [&] { return double(t.seed); }, 1, 1000000000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(formKindName(row.kind) + " " + row.label);
    open(row.kind);
    // Set after open and before the frame: the raster angles are drawn just for the raster
    // strategies and the ramp length just for a part ramp, so without these lines their rows could
    // not be typed into.
    r.strategy = stRaster;
    f.strategy = FinishStrategy::raster;
    l.ramp = FlutingRamp::both;
    frame();
    expectNumberRowRefusesAndClamps(row.label, row.value, row.low, row.high);
  }
}

}  // namespace
}  // namespace mirsel
