// The finishing-pass rows and the small option rows of the toolpath forms: what each shows for
// which values, the warnings' words, the open-vector notice and its button, and the number rows'
// answers to bad and out-of-range text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "panels/finishpass.h"
#include "panels/operationform.h"
#include "panels/optionrows.h"
#include "panels/passes.h"
#include "panels/vectorclosing.h"
#include "panels_fixture.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// The rows are drawn by a small draw function in each test, and the tests then check the shown
// labels, the layout height and the values behind the rows.
class PassesOptionRowsTest : public PanelsTest {
 protected:
  // The numbers in the tests rest on these two sizes: the 6 mm tool gives the allowance cap of 3,
  // and the 6 mm material is the bottom that the depth warnings count from.
  PassesOptionRowsTest() {
    app.tools = {newTool("End Mill 6", ToolKind::endMill, 6)};
    setOperationFormDefaults(app);
    app.document->job.thickness = 6;
  }
};

TEST_F(PassesOptionRowsTest, FinishingPassRows) {
  FinishPass finish;
  Tool tool = newTool("End Mill 6", ToolKind::endMill, 6);
  bool onTheLine = false;
  double height = 0;
  // The lambda holds references to the locals above, so changing finish, tool or onTheLine takes
  // effect at the next frame without setting draw again.
  draw = [&] {
    const double top = layoutCursorY(*ui);
    finishPassRows(app, finish, tool, onTheLine);
    height = layoutCursorY(*ui) - top;
  };
  // The notices are paragraphs of their own below the rows: seen as the rows' extra height.
  const double line = itemHeight(*ui);
  struct Case {
    const char* what;
    bool enabled, onTheLine;
    double allowance;
    bool allowanceRow, warns, noWallText;
  };
  // The cases sit on both sides of the limit, which is 2 mm for this 6 mm tool: 2.0 passes and 2.1
  // warns. On the line the allowance row goes away, and the notice about it appears only while the
  // box is ticked.
  const std::vector<Case> cases = {
      {"off: the box alone", false, false, 0.25, false, false, false},
      {"on, small", true, false, 0.25, true, false, false},
      {"2.1 mm with a 6 mm tool warns", true, false, 2.1, true, true, false},
      {"exactly 2 mm does not", true, false, 2.0, true, false, false},
      {"on the line, ticked", true, true, 0.25, false, false, true},
      {"on the line, clear", false, true, 0.25, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    finish.enabled = c.enabled;
    finish.allowance = c.allowance;
    onTheLine = c.onTheLine;
    frame();
    EXPECT_TRUE(shown.count("Separate finishing pass"));
    EXPECT_EQ(shown.count("Finishing allowance") > 0, c.allowanceRow);
    EXPECT_EQ(shown.count("Reverse finishing pass") > 0, c.allowanceRow);
    // The rows end at the bottom of the last one drawn, either the box alone or the reverse
    // switch. Height left over beyond one and a half lines has to be a notice, while ordinary
    // spacing stays below that.
    double rows = rectOf("Separate finishing pass").y + rectOf("Separate finishing pass").h - column().y;
    if (c.allowanceRow) rows = rectOf("Reverse finishing pass").y + rectOf("Reverse finishing pass").h - column().y;
    EXPECT_EQ(height - rows > 1.5 * line, c.warns || c.noWallText) << height - rows;
  }
  // On the line the box cannot be changed.
  finish.enabled = true;
  onTheLine = true;
  frame();
  click("Separate finishing pass");
  EXPECT_TRUE(finish.enabled);
  onTheLine = false;
  frame();
  click("Separate finishing pass");
  EXPECT_FALSE(finish.enabled);

  // The allowance: capped at the tool's radius, bad text refused; a tool of radius 0 takes 0.01 only.
  finish.enabled = true;
  finish.allowance = 0.25;
  typeInto("Finishing allowance", "9");
  EXPECT_EQ(finish.allowance, 3);
  typeInto("Finishing allowance", "1..2");
  EXPECT_EQ(finish.allowance, 3);
  typeInto("Finishing allowance", "0");
  EXPECT_EQ(finish.allowance, 0.01);
  // The cap falls to 0 here, below the lower end of 0.01, and the lower end wins. The lambda draws
  // with this tool because it refers to the variable.
  tool = newTool("Nothing", ToolKind::endMill, 0);
  typeInto("Finishing allowance", "1");
  EXPECT_EQ(finish.allowance, 0.01);
  EXPECT_FALSE(finishAllowanceTooLarge(2.0, newTool("End Mill 6", ToolKind::endMill, 6)));
  // Two billionths over the limit already counts as too large, so any rounding allowance in the
  // comparison is narrower than that.
  EXPECT_TRUE(finishAllowanceTooLarge(2.0 + 2e-9, newTool("End Mill 6", ToolKind::endMill, 6)));
}

TEST_F(PassesOptionRowsTest, MaterialBottomWarnings) {
  // At 90 degrees this bit cuts as deep as half its width, 20 / 2 = 10 mm, which is 4 mm below the
  // 6 mm material. The other V-bit has a tip as wide as itself, so its sloping part has no height
  // and gives no warning.
  Tool vbit = newTool("V 90", ToolKind::vBit, 20);
  vbit->includedAngle = 90;
  Tool fullTip = newTool("V tip", ToolKind::vBit, 6);
  fullTip->includedAngle = 60;
  fullTip->tipDiameter = 6;
  app.tools = {newTool("End Mill 6", ToolKind::endMill, 6), vbit, fullTip};
  struct Case {
    const char* what;
    FormKind kind;
    double cut;
    bool project;
    int32_t tool;
    double flatDepth;
    std::string want;
  };
  // The expected distance is the depth less the thickness, for example 6.5 - 6 = 0.5 and 8.25 - 6
  // = 2.25. Cutting to 6 exactly gives no text, and neither does a projected cut, whose depth does
  // not count from the flat top.
  const std::vector<Case> cases = {
      {"a Profile 0.5 mm past the bottom", FormKind::profile, 6.5, false, 0, 0,
       "The cut goes 0.5 mm below the bottom of the material, into the spoilboard."},
      {"the same, projected", FormKind::profile, 6.5, true, 0, 0, ""},
      {"a Pocket to the bottom exactly", FormKind::pocket, 6, false, 0, 0, ""},
      {"Quick Engrave", FormKind::engrave, 7, false, 0, 0, "The cut goes 1 mm below the bottom of the material, into the spoilboard."},
      {"Prism Carving", FormKind::prism, 8.25, false, 0, 0,
       "The cut goes 2.25 mm below the bottom of the material, into the spoilboard."},
      {"Thread Milling", FormKind::threadMill, 9, false, 0, 0,
       "The cut goes 3 mm below the bottom of the material, into the spoilboard."},
      {"a V-Carve whose V reaches past the bottom", FormKind::vCarve, 0, false, 1, 0,
       "Wide shapes can take the V-bit down to 10 mm, 4 mm below the bottom of the material. A flat depth keeps them "
       "in the material."},
      {"a V-Carve with a flat floor past the bottom", FormKind::vCarve, 0, false, 1, 8,
       "The flat floor is 8 mm down (the start depth plus the flat depth), 2 mm below the bottom of the material, into "
       "the spoilboard."},
      {"a V-bit whose tip is its width", FormKind::vCarve, 0, false, 2, 0, ""},
      {"a V-Carve with an end mill", FormKind::vCarve, 0, false, 0, 0, ""},
      {"a kind without a depth", FormKind::rough3D, 50, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setOperationFormDefaults(app);
    app.formKind = c.kind;
    // The case's depth goes into all these fields at once, and the form kind decides which one is
    // read. For rough 3D even 50 gives no text, because none of them is its depth.
    op().profile.cutDepth = op().pocket.cutDepth = op().depth = op().prism.depth = op().threadMill.cutDepth = c.cut;
    op().project = c.project;
    op().toolIdx = c.tool;
    // A flat depth of 0 in the table stands for the option being off, so the V-bit's full reach is
    // tested instead.
    op().vcarve.useFlatDepth = c.flatDepth > 0;
    op().vcarve.flatDepth = c.flatDepth;
    EXPECT_EQ(materialBottomNoticeText(app), c.want);
  }
}

TEST_F(PassesOptionRowsTest, PastTheMaterialBottomExplainsStopAtOnce) {
  app.formKind = FormKind::profile;
  double below = 0;
  draw = [&] {
    materialBottomRows(app);
    below = layoutCursorY(*ui);
  };
  // The explanation follows the choice in the frame that shows it: two lines and more under the row.
  for (SpoilBoardMode mode : {SpoilBoardMode::ask, SpoilBoardMode::cut, SpoilBoardMode::stop}) {
    SCOPED_TRACE(int(mode));
    op().spoilBoard = mode;
    frame();
    const Rect row = rectOf("Past the material bottom");
    EXPECT_EQ(below - (row.y + row.h) > 2 * itemHeight(*ui), mode == SpoilBoardMode::stop);
  }
}

TEST_F(PassesOptionRowsTest, AdaptiveAndLaserRows) {
  PlungeSettings plunge;
  draw = [&] { adaptiveRows(app, plunge); };
  struct Case {
    const char* label;
    std::string text;
    double lift, angle;
  };
  // The cases run in order on the same settings, so each expects what the earlier ones left: the
  // lift stays 100 once 500 has been capped. Bad text such as "abc" keeps the old value, while the
  // angle is held between 0.5 and 45.
  const std::vector<Case> cases = {
      {"Return lift", "2.5", 2.5, 5},     {"Return lift", "abc", 2.5, 5},   {"Return lift", "500", 100, 5},
      {"Spiral angle", "12", 100, 12},   {"Spiral angle", "0", 100, 0.5}, {"Spiral angle", "90", 100, 45},
      {"Spiral angle", "1,,2", 100, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.text);
    typeInto(c.label, c.text);
    EXPECT_EQ(plunge.lift, c.lift);
    EXPECT_EQ(plunge.helixAngle, c.angle);
  }

  Tool laser = newTool("Diode", ToolKind::laser, 0.1);
  draw = [&] { laserFocusRows(app, laser); };
  const std::string atFocus =
      "  Z zero at the focus (no focal length set on the tool; set one for a machine with Z that zeroes on the "
      "surface).";
  frame();
  EXPECT_TRUE(shown.count(atFocus));
  // A focal length on the tool changes the stated Z zero from the focus to the surface, with the
  // 25 mm in the text.
  laser->focalLength = 25;
  frame();
  EXPECT_TRUE(
      shown.count("  Z zero at the surface: the module runs 25 mm above the focus (the tool's focal length)."));
  // Replacing the tool by an end mill removes the focus note, while the projection switch stays,
  // as it does not depend on a laser.
  laser = newTool("End Mill", ToolKind::endMill, 6);
  frame();
  EXPECT_FALSE(shown.count(atFocus));
  EXPECT_TRUE(shown.count("Project onto the machined surface"));
  EXPECT_FALSE(shown.count("Rest machining"));
}

TEST_F(PassesOptionRowsTest, PlainLengthRowsTakeTextOnlyWhenEnabled) {
  double value = 2;
  bool disabled = false;
  // The limits are 0.5 and 10, so 0.1 becomes 0.5. The 7 typed later lies within them, which
  // leaves the disabled state as the one reason the value stays.
  draw = [&] { plainLengthField(app, "Gap", value, 0.5, 10, 3, 120, disabled); };
  typeInto("Gap", "4.25");
  EXPECT_EQ(value, 4.25);
  typeInto("Gap", "0.1");
  EXPECT_EQ(value, 0.5);
  disabled = true;
  typeInto("Gap", "7");
  EXPECT_EQ(value, 0.5);
}

TEST_F(PassesOptionRowsTest, KeepModelTabsOnlyWithTabsOnTheSheet) {
  draw = [&] { keepModelTabsRow(app); };
  frame();
  EXPECT_FALSE(shown.count("Keep the model tabs"));
  ModelTab tab;
  // A model tab on another sheet comes first, so the row cannot pass by checking merely that the
  // document has some tabs.
  tab.sheet = app.document->activeSheet + 1;
  app.document->modelTabs.items.push_back(tab);
  frame();
  EXPECT_FALSE(shown.count("Keep the model tabs"));
  app.document->modelTabs.items.back().sheet = app.document->activeSheet;
  frame();
  EXPECT_TRUE(shown.count("Keep the model tabs"));
}

TEST_F(PassesOptionRowsTest, OpenVectorsNoticeClosesWhatCanBeClosed) {
  struct Case {
    int n, k;
    std::string want;
  };
  // Here n counts the open vectors and k those that can be closed. The second sentence appears
  // when k is smaller than n: 3 and 2 give "2 of them can be closed", while 2 and 2 need no
  // addition.
  const std::vector<Case> cases = {
      {0, 0, ""},
      {1, 1, "1 selected vector is open and will be skipped."},
      {1, 0, "1 selected vector is open and will be skipped. A single straight line cannot be closed."},
      {3, 2, "3 selected vectors are open and will be skipped. 2 of them can be closed."},
      {2, 2, "2 selected vectors are open and will be skipped."},
  };
  for (const Case& c : cases) EXPECT_EQ(openVectorsNoticeText(c.n, c.k), c.want);

  // Three open vectors, one a straight line.
  for (const std::vector<Vec2>& points : std::vector<std::vector<Vec2>>{
           {{0, 0}, {10, 0}, {10, 10}}, {{20, 0}, {30, 0}, {30, 10}, {25, 15}}, {{40, 0}, {50, 5}}}) {
    DocObject o = addPathObject(*app.document, pathFromPoints(points, false), "Vector");
    o->selected = true;
  }
  // The selected flags were set directly on the objects, so the selection order has to be brought
  // into line with them before the counts are read.
  syncSelectionOrder(*app.document);
  EXPECT_EQ(openVectorCounts(app).open, 3);
  EXPECT_EQ(openVectorCounts(app).closable, 2);
  draw = [&] { openVectorsNotice(app); };
  frame();
  // Counted after the vectors were added, so the one extra step belongs to the click: both vectors
  // are closed in a single undo step.
  const size_t steps = app.document->undoStack.size();
  click("Close 2 open vectors");
  EXPECT_EQ(app.document->undoStack.size(), steps + 1);
  EXPECT_EQ(undoTopName(*app.document), "Close vectors");
  EXPECT_EQ(app.status.message, "Closed 2 vectors with a straight line between the ends");
  frame();
  // The straight line is still open and selected, yet no button may remain in either wording,
  // since nothing is left that can be closed.
  EXPECT_FALSE(shown.count("Close open vector"));
  EXPECT_FALSE(shown.count("Close 2 open vectors"));
}

}  // namespace
}  // namespace mirsel
