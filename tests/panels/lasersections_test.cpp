// The Laser Cut, Laser Fill and Laser Picture sections by scripted frames: which rows each shows
// for its switches, the order of the cut sides, the tab rows and the tabs placed by hand on the
// Laser Cut's own fields, the picture line, and every number row against bad and far text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "operations/laserparams.h"
#include "state/viewhelpers.h"
#include "toolpatheditor_fixture.h"

namespace mirsel {
namespace {

// Drives the laser sections of the toolpath panel through scripted frames and checks both what is
// drawn and what reaches the operation's parameters. A test opens a form, then either clicks and
// types into the panel or writes the parameter structs directly, and runs a frame so the rows on
// show match the new state. Rows are looked up by label, so a changed label breaks these tests as
// surely as a missing row. The parameter references that tests hold point into op(), which lets a
// switch set in the test affect the next frame, and an edit made in the panel show up in the test.
class LaserSectionRows : public ToolpathEditorPanel {
 protected:
  void openLaser(FormKind kind) {
    open(kind);
    app.toolIndex = 2;  // the diode laser
    frame();
  }
  void expectRows(const std::vector<std::string>& rows, bool shownWanted) {
    for (const std::string& r : rows) EXPECT_EQ(has(r), shownWanted) << r;
  }
};

// Checks the order of the side choices and the tool warning from both directions: absent with the
// diode laser that openLaser picks, present once the end mill replaces it.
TEST_F(LaserSectionRows, LaserCutListsTheLineFirstAndWarnsWithoutALaser) {
  const std::string warning = "Pick a laser tool (its diameter is the beam width, its power the default power).";
  openLaser(FormKind::laserCut);
  EXPECT_FALSE(has(warning));
  EXPECT_TRUE(has("Cut"));
  // Screen y grows downward, so a smaller y means the row is drawn higher. The two comparisons
  // together fix the order as on the line, outside, inside.
  EXPECT_LT(rectOf("On the line").y, rectOf("Outside / Right").y);
  EXPECT_LT(rectOf("Outside / Right").y, rectOf("Inside / Left").y);
  // Inside is clicked before the line so that the second click has to change the stored side;
  // checking the line first could pass on a value that was already there.
  click("Inside / Left");
  EXPECT_EQ(op().laserCut.side, CutSide::inside);
  click("On the line");
  EXPECT_EQ(op().laserCut.side, CutSide::onLine);
  click("Conventional");
  EXPECT_EQ(op().laserCut.direction, CutDirection::conventional);
  for (const char* row : {"laserpasses", "Wobble", "Perforate", "Tabs", "Cut order", "Inner shapes first",
                          "Focus offset", "Preview depth", "  (0 = through the material, preview only)"})
    EXPECT_TRUE(has(row)) << row;
  EXPECT_LT(rectOf("Preview depth").y, rectOf("  (0 = through the material, preview only)").y);
  // The laser kinds end without the material bottom or the model tabs.
  EXPECT_FALSE(has("Past the material bottom"));
  app.toolIndex = 0;  // the end mill
  frame();
  frame();
  EXPECT_TRUE(has(warning));
}

TEST_F(LaserSectionRows, LaserCutSwitchesShowTheirRows) {
  openLaser(FormKind::laserCut);
  // A reference, not a copy: the lambdas below and the reset in the loop write through it into the
  // operation that the panel draws.
  LaserCutParams& p = op().laserCut;
  struct Case {
    const char* what;
    std::function<void()> set;
    std::vector<std::string> shownRows, hiddenRows;
  };
  // Each case names rows that must appear and rows that must not, so a switch that reveals too
  // much fails as well as one that reveals too little. With wobble on, for example, the two wobble
  // rows show while the perforation's cut length stays hidden.
  const std::vector<Case> cases = {
      {"defaults", [] {}, {}, {"Wobble step", "Wobble size", "Cut length", "Skip length", "Tab size", "Overlap distance"}},
      {"wobble", [&] { p.wobble = true; }, {"Wobble step", "Wobble size"}, {"Cut length"}},
      {"perforate", [&] { p.perforate = true; }, {"Cut length", "Skip length"}, {"Wobble step"}},
      {"overlaps removed", [&] { p.removeOverlaps = true; }, {"Overlap distance"}, {"Tab size"}},
      {"tabs by count",
       [&] { p.tabs = true; },
       {"Tab size", "Space the tabs by distance", "lasertabcount", "Set tab positions", "Tab power",
        "No tabs on shapes inside others"},
       {"Tab spacing", "lasertabmin", "lasertabmax", "Automatic tabs", "Edit tab positions"}},
      {"tabs by spacing",
       [&] {
         // Both switches are needed, since the spacing rows sit under the tabs switch and every
         // case starts again from the defaults.
         p.tabs = true;
         p.tabsBySpacing = true;
       },
       {"Tab spacing", "lasertabmin", "lasertabmax", "Fewest tabs", "Most tabs"},
       {"lasertabcount", "Tabs per shape"}},
      {"tabs by hand",
       [&] {
         p.tabs = true;
         // Spacing is left on deliberately: hand-placed tabs must hide the spacing, fewest and
         // most rows even though their own switch is still set.
         p.tabsBySpacing = true;
         p.manualTabs = true;
         // Two entries, which is where the 2 in the expected "2 tab(s) placed by hand." comes
         // from.
         p.tabPositions = {{1, 0.25}, {1, 0.75}};
       },
       {"Tab size", "Edit tab positions", "Automatic tabs", "2 tab(s) placed by hand.", "Tab power"},
       {"Space the tabs by distance", "lasertabcount", "lasertabmin", "lasertabmax", "Tab spacing",
        "Set tab positions"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the defaults back before the case's own switches are applied, so nothing leaks from the
    // previous case. Doing this after set() would wipe the case out.
    p = initLaserCutParams();
    c.set();
    frame();
    expectRows(c.shownRows, true);
    expectRows(c.hiddenRows, false);
  }
}

// The fewest-tabs row and the tabs-per-shape row are two views of tabCount, and the spacing switch
// decides which one shows. The 7 typed as the fewest therefore reappears as the count per shape,
// and typing 3 there leaves the separate maximum at 12.
TEST_F(LaserSectionRows, FewestTabsAndTabsPerShapeEditOneField) {
  openLaser(FormKind::laserCut);
  LaserCutParams& p = op().laserCut;
  p.tabs = true;
  p.tabsBySpacing = true;
  frame();
  typeInto("lasertabmin", "7");
  EXPECT_EQ(p.tabCount, 7);
  typeInto("lasertabmax", "12");
  EXPECT_EQ(p.tabCountMax, 12);
  p.tabsBySpacing = false;
  EXPECT_EQ(shownText("lasertabcount"), "7");
  typeInto("lasertabcount", "3");
  EXPECT_EQ(p.tabCount, 3);
  EXPECT_EQ(p.tabCountMax, 12);
}

// Follows hand placement from start to finish: seeding the positions, the editing mode, leaving
// it, and going back to automatic tabs.
TEST_F(LaserSectionRows, TabsPlacedByHandGoToTheLaserCutFields) {
  square(10, "A");
  square(100, "B");
  openLaser(FormKind::laserCut);
  ASSERT_EQ(app.formKind, FormKind::laserCut);
  click("Tabs");
  // A fatal check, because the button clicked next is drawn only while tabs are on.
  ASSERT_TRUE(op().laserCut.tabs);
  frame();
  click("Set tab positions");
  EXPECT_TRUE(actionsOf(app).tabPicked);
  EXPECT_TRUE(op().laserCut.manualTabs);
  EXPECT_EQ(op().laserCut.tabPositions.size(), 8u);  // four on each square
  // The profile operation has tab fields of its own; these two checks catch the shared tab editing
  // writing to those instead of the laser cut's.
  EXPECT_TRUE(op().profile.tabs.positions.empty());
  EXPECT_FALSE(op().profile.tabs.manual);
  frame();
  EXPECT_TRUE(has("Drag the orange tab handles along the vectors; click a vector to add a tab, right-click a handle to "
                  "remove it."));
  EXPECT_FALSE(has("lasertabcount"));
  click("Done");
  // Done ends the editing mode but keeps the eight positions, as the count line in the next frame
  // shows.
  EXPECT_FALSE(actionsOf(app).tabPicked);
  frame();
  EXPECT_TRUE(has("8 tab(s) placed by hand."));
  click("Automatic tabs");
  EXPECT_FALSE(op().laserCut.manualTabs);
  // Going back to automatic drops the positions along with the flag, so no old placements remain
  // in the parameters.
  EXPECT_TRUE(op().laserCut.tabPositions.empty());
  frame();
  EXPECT_TRUE(has("lasertabcount"));
  EXPECT_TRUE(has("Set tab positions"));
}

// Angle step needs both the line pattern and more than one pass: lines with 3 passes shows it,
// rings with 3 passes does not. The two edge rows depend on a ramp length above zero, whatever the
// pattern.
TEST_F(LaserSectionRows, LaserFillRowsByPatternPassesAndRamp) {
  openLaser(FormKind::laserFill);
  LaserFillParams& p = op().laserFill;
  const std::vector<std::string> lineRows = {"Angle", "Bidirectional (alternate the scan direction)",
                                             "Crosshatch (a second set at 90\xC2\xB0)", "Flood fill (in sections)"};
  struct Case {
    LaserFillPattern pattern;
    int32_t passes;
    double ramp;
    bool lines, angleStep, edge;
  };
  // The last case turns on both conditions at once, showing that the angle step and the edge rows
  // do not exclude each other.
  const Case cases[] = {
      {LaserFillPattern::lines, 1, 0, true, false, false},  {LaserFillPattern::lines, 3, 0, true, true, false},
      {LaserFillPattern::rings, 3, 0, false, false, false}, {LaserFillPattern::rings, 1, 2, false, false, true},
      {LaserFillPattern::lines, 2, 0.5, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.pattern)) + " " + std::to_string(c.passes) + " " + std::to_string(c.ramp));
    p.pattern = c.pattern;
    p.passes = c.passes;
    p.rampLength = c.ramp;
    frame();
    expectRows(lineRows, c.lines);
    EXPECT_EQ(has("Angle step"), c.angleStep);
    EXPECT_EQ(has("Edge power"), c.edge);
    EXPECT_EQ(has("Ramp the outer edge too"), c.edge);
    expectRows({"Fill pattern", "Fill each shape on its own", "Outline the vectors as well", "laserfillpasses",
                "Ramp length", "  (0 = no ramp)", "Focus offset", "Preview depth"},
               true);
  }
  // The pattern is chosen from its list.
  p.pattern = LaserFillPattern::lines;
  frame();
  EXPECT_FALSE(has("Pick a laser tool."));
  // Switches to a tool that is not a laser, which must bring up the fill's own, shorter warning.
  app.toolIndex = 1;
  frame();
  frame();
  EXPECT_TRUE(has("Pick a laser tool."));
}

// The power rows are expected both without an image and with one; the image changes just the
// prompt and the picture line.
TEST_F(LaserSectionRows, LaserPictureImageLineAndPowerRows) {
  openLaser(FormKind::laserPicture);
  const std::vector<std::string> powerRows = {"Power at white", "Power at black", "Gamma",
                                              "Invert (burn the light areas)", "Skip white runs (rapid across them)",
                                              "Bidirectional", "Focus offset", "Preview depth"};
  EXPECT_TRUE(has("Select an image in the 2D view (File > Import Image)."));
  expectRows(powerRows, true);
  // A plain two-point shape is turned into a bitmap object by hand, so no image file has to be
  // read.
  DocObject logo = addShape({{0, 0}, {1, 0}}, false, "logo");
  logo->kind = ObjKind::bitmap;
  logo->bitmap = std::make_shared<BitmapData>();
  logo->bitmap->width = 300;
  logo->bitmap->height = 200;
  // Four bytes a pixel, 240000 in all; the size_t cast makes the whole product be computed in that
  // type.
  logo->bitmap->pixels.assign(size_t(300) * 200 * 4, 128);
  // The size in millimetres is stored apart from the pixel size, and the expected line prints
  // both.
  logo->bitmapSize = {100, 66.7};
  frame();
  EXPECT_TRUE(has("  logo: 300 x 200 px, 100 mm x 66.7 mm"));
  EXPECT_FALSE(has("Select an image in the 2D view (File > Import Image)."));
  expectRows(powerRows, true);
}

TEST_F(LaserSectionRows, NumberRowsRefuseBadTextAndClamp) {
  struct Row {
    FormKind kind;
    std::string label;
    std::function<double()> value;
    double low, high;
  };
  // These references are taken before any form is opened, so the getters below rely on op() still
  // giving the same object after each openLaser call.
  LaserCutParams& c = op().laserCut;
  LaserFillParams& f = op().laserFill;
  LaserPictureParams& g = op().laserPicture;
  // Each entry pairs a row with a getter for the field it edits and that field's limits; integer
  // fields are cast so one signature serves all. lasertabcount is left out because it is hidden
  // while spacing is on and shares its field with lasertabmin.
  const std::vector<Row> rows = {
      {FormKind::laserCut, "laserpasses", [&] { return double(c.passes); }, 1, 100},
      {FormKind::laserCut, "Wobble step", [&] { return c.wobbleStep; }, 0.001, 100},
      {FormKind::laserCut, "Wobble size", [&] { return c.wobbleSize; }, 0.001, 100},
      {FormKind::laserCut, "Cut length", [&] { return c.perfCut; }, 0.01, 1000},
      {FormKind::laserCut, "Skip length", [&] { return c.perfSkip; }, 0.01, 1000},
      {FormKind::laserCut, "Tab size", [&] { return c.tabSize; }, 0.01, 100},
      {FormKind::laserCut, "Tab spacing", [&] { return c.tabSpacing; }, 1, 10000},
      {FormKind::laserCut, "lasertabmin", [&] { return double(c.tabCount); }, 1, 100},
      {FormKind::laserCut, "lasertabmax", [&] { return double(c.tabCountMax); }, 1, 100},
      {FormKind::laserCut, "Tab power", [&] { return c.tabPower; }, 0, 100},
      {FormKind::laserCut, "Overlap distance", [&] { return c.overlapDist; }, 0.001, 10},
      {FormKind::laserCut, "Focus offset", [&] { return c.zOffset; }, -100, 100},
      {FormKind::laserCut, "Preview depth", [&] { return c.simDepth; }, 0, 1000},
      {FormKind::laserFill, "Angle", [&] { return f.angle; }, 0, 360},
      {FormKind::laserFill, "laserfillpasses", [&] { return double(f.passes); }, 1, 100},
      {FormKind::laserFill, "Angle step", [&] { return f.angleStep; }, -180, 180},
      {FormKind::laserFill, "Ramp length", [&] { return f.rampLength; }, 0, 100},
      {FormKind::laserFill, "Edge power", [&] { return f.minPower; }, 0, 100},
      {FormKind::laserFill, "Focus offset", [&] { return f.zOffset; }, -100, 100},
      {FormKind::laserFill, "Preview depth", [&] { return f.simDepth; }, 0, 1000},
      {FormKind::laserPicture, "Power at white", [&] { return g.minPower; }, 0, 100},
      {FormKind::laserPicture, "Power at black", [&] { return g.maxPower; }, 0, 100},
      {FormKind::laserPicture, "Gamma", [&] { return g.gamma; }, 0.1, 5},
      {FormKind::laserPicture, "Focus offset", [&] { return g.zOffset; }, -100, 100},
      {FormKind::laserPicture, "Preview depth", [&] { return g.simDepth; }, 0, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    openLaser(row.kind);
    // Every row of the table on show, whatever an earlier row's clamping left.
    c.wobble = c.perforate = c.tabs = c.tabsBySpacing = c.removeOverlaps = true;
    // Hand placement would hide the tab spacing, fewest and most rows that the table visits.
    c.manualTabs = false;
    f.pattern = LaserFillPattern::lines;
    // More than one pass keeps the angle step row on show; the passes row earlier in the table may
    // have left the value at its lower limit of 1.
    f.passes = 2;
    // Any length above zero brings up the edge power row.
    f.rampLength = 1;
    frame();
    expectNumberRowRefusesAndClamps(row.label, row.value, row.low, row.high);
  }
}

}  // namespace
}  // namespace mirsel
