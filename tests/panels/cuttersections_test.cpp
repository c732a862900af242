// The toolpath editor's V-Carve, Quick Engrave, Prism Carving, Chamfer, Drilling and Thread Milling
// sections by scripted frames: which rows and notices each shows for its settings and main tool,
// the chamfer's width and depth tied by the angle (checked against Python's math), the thread sizes,
// direction line and diameters (the direction rule written again in Python), and every number row
// against bad and out-of-range text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "operations/chamfer.h"
#include "operations/threadmill.h"
#include "panels/drillsections.h"
#include "panels/passes.h"
#include "panels/toolpatheditor.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "tools/tool.h"
#include "toolpatheditor_fixture.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// Library indexes of the fixture's tools and the ones added here.
enum CutterSectionTool : int32_t {
  cstEndMill = 0,
  cstVBit90 = 1,
  cstLaser = 2,
  cstBallNose = 3,
  cstEngraver = 4,
  cstVBit60 = 5,
  cstThreadMill15 = 6,
  cstThreadMillUnc = 7,
};

// The answer of a /usr/bin/python3 program that prints one JSON value.
Json cutterSectionOracle(const std::string& program) {
  std::string out;
  EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", program}, out), 0) << out;
  return parseJson(out);
}

class CutterSectionRows : public ToolpathEditorPanel {
 protected:
  CutterSectionRows() {
    Tool ball = newTool("Ball 6", ToolKind::ballNose, 6);
    ball->id = 4;
    Tool engraver = newTool("Engraver 30", ToolKind::engraving, 3);
    engraver->id = 5;
    engraver->includedAngle = 30;
    Tool vbit60 = newTool("V-Bit 60", ToolKind::vBit, 12);
    vbit60->id = 6;
    vbit60->includedAngle = 60;
    Tool metric = newTool("Thread Mill M10", ToolKind::threadMill, 6);
    metric->id = 7;
    metric->threadPitch = 1.5;
    Tool unc = newTool("Thread Mill UNC", ToolKind::threadMill, 6);
    unc->id = 8;
    unc->threadPitch = 25.4 / 20;
    for (const Tool& t : {ball, engraver, vbit60, metric, unc}) app.tools.push_back(t);
  }

  void useTool(int32_t index) {
    app.toolIndex = index;
    refreshToolCutData(app);
    frame();
  }
  // The labels shown that start with the text.
  std::vector<std::string> shownStartingWith(const std::string& start) const {
    std::vector<std::string> out;
    for (const auto& [label, r] : shown)
      if (label.rfind(start, 0) == 0) out.push_back(label);
    return out;
  }
  ThreadMillParams& thread() { return app.threadMillForm; }
  DocObject circle(double x, double diameter) {
    DocObject o = addPathObject(*app.document, circlePath(x, 50, diameter / 2), "Circle");
    o->selected = true;
    syncSelectionOrder(*app.document);
    return o;
  }
  // Opens the thread size list and clicks the entry; the list opens scrolled to the shown entry.
  void chooseThreadSize(const std::string& name) {
    const std::vector<std::string> items = threadSizeItems();
    const int32_t entry = int32_t(std::find(items.begin(), items.end(), name) - items.begin());
    ASSERT_LT(size_t(entry), items.size()) << name;
    click("Thread size");
    const Rect r = rectOf("Thread size");
    const double s = ui->scale, h = itemHeight(*ui);
    const int32_t rows = 12;  // the entries an open list shows
    const double last = double(int32_t(items.size()) - rows) * h;
    const double offset = std::clamp(double(threadSizeShown(thread())) * h - 5.5 * h, 0.0, last);
    clickAt(r.x + 20 * s, r.y + r.h + 2 * s + 4 * s - offset + (entry + 0.5) * h);
  }
  void pickToolBySearch(const std::string& search) {
    frame();
    click("Tool");
    frame(typedText(search));
    frame({uitest::keyEvent(Key::enter)});
    frame();
  }
};

TEST_F(CutterSectionRows, VCarveFlatFloorRowsFollowTheirTick) {
  open(FormKind::vCarve);
  ASSERT_EQ(app.toolIndex, cstVBit90);
  const char* notVBit = "The selected tool is not a V-bit. Pick a V-bit or engraving tool for V-carving.";
  EXPECT_TRUE(has("V-Bit"));
  EXPECT_TRUE(has("Project onto the machined surface"));
  EXPECT_TRUE(has("Rest machining"));
  EXPECT_FALSE(has("Clear"));
  EXPECT_FALSE(has("Clear strategy"));
  EXPECT_FALSE(has(notVBit));
  click("Flat depth");
  ASSERT_TRUE(op().vcarve.useFlatDepth);
  frame();
  EXPECT_TRUE(has("Clear"));
  EXPECT_TRUE(has("Clear strategy"));
  EXPECT_FALSE(has("Return lift"));
  // Adaptive clearing rows need the strategy and a second tool.
  struct Case {
    ClearStrategy strategy;
    int32_t second;
    bool adaptive;
  };
  for (const Case c : {Case{stAdaptive, 0, false}, Case{stAdaptive, 1, true}, Case{stRaster, 1, false},
                       Case{stOffset, 1, false}}) {
    SCOPED_TRACE(std::to_string(int(c.strategy)) + " " + std::to_string(c.second));
    op().vcarve.clearanceStrategy = c.strategy;
    op().clearanceToolIdx = c.second;
    frame();
    EXPECT_EQ(has("Return lift"), c.adaptive);
    EXPECT_EQ(has("Spiral angle"), c.adaptive);
  }

  // The floor's depth below the surface, only when the start depth moves it.
  const std::string floor = "Measured from the start depth: the flat floor is 3 mm below the material surface.";
  typeInto("Flat depth", "2");
  EXPECT_DOUBLE_EQ(op().vcarve.flatDepth, 2);
  EXPECT_TRUE(op().vcarve.useFlatDepth);
  EXPECT_FALSE(has(floor));
  typeInto("Start depth", "1");
  EXPECT_DOUBLE_EQ(op().vcarve.startDepth, 1);
  EXPECT_TRUE(has(floor));
  EXPECT_EQ(glyphColourIn(rectOf(floor)), colourBytes(ui->theme.textMuted));
  typeInto("Start depth", "0");
  EXPECT_TRUE(shownStartingWith("Measured from the start depth").empty());

  // An end mill is no V-bit, with the floor flat or not; an engraving tool is one.
  for (bool flat : {true, false}) {
    op().vcarve.useFlatDepth = flat;
    useTool(cstEndMill);
    EXPECT_TRUE(has(notVBit)) << flat;
    EXPECT_EQ(has("Clear strategy"), flat);
  }
  useTool(cstEngraver);
  EXPECT_FALSE(has(notVBit));
}

TEST_F(CutterSectionRows, QuickEngraveAndPrismRows) {
  open(FormKind::engrave);
  for (const char* row : {"Depth", "Project onto the machined surface", "Rest machining", "Tool"})
    EXPECT_TRUE(has(row)) << row;
  typeInto("Depth", "1.25");
  EXPECT_DOUBLE_EQ(op().depth, 1.25);

  open(FormKind::prism);
  for (const char* row : {"Start depth", "Prism depth", "Rest machining", "Passes", "V-Bit", "Climb", "Conventional"})
    EXPECT_TRUE(has(row)) << row;
  frame();
  click("Conventional");
  EXPECT_EQ(op().prism.direction, CutDirection::conventional);
  const char* notice = "Prism carving needs a V-bit.";
  struct Case {
    int32_t tool;
    bool warned;
  };
  for (const Case c : {Case{cstVBit90, false}, Case{cstEngraver, false}, Case{cstBallNose, true},
                       Case{cstEndMill, true}}) {
    useTool(c.tool);
    EXPECT_EQ(has(notice), c.warned) << c.tool;
  }
}

// Lengths show in millimetres with up to 4 decimals; the stored values are compared exactly.
TEST_F(CutterSectionRows, ChamferAngleFromTheVBit) {
  const Json want = cutterSectionOracle(
      "import json, math\n"
      "print(json.dumps([3 / math.tan(math.radians(a)) for a in (45, 30)]))\n");
  open(FormKind::chamfer);
  ASSERT_EQ(app.toolIndex, cstVBit90);
  op().chamfer.angle = 20;
  typeInto("Width", "3");
  EXPECT_TRUE(has("  From vertical: half the V-bit's 90\xC2\xB0"));
  EXPECT_EQ(glyphColourIn(rectOf("  From vertical: half the V-bit's 90\xC2\xB0")), colourBytes(ui->theme.textMuted));
  // Half the V-bit's angle: 45 degrees from vertical, so the depth equals the width.
  EXPECT_NEAR(op().chamfer.depth, want[0].get<double>(), 1e-12);
  EXPECT_EQ(shownText("Cut depth"), "3");
  // The row is disabled: it takes no focus and nothing typed.
  EXPECT_EQ(shownText("Angle"), "");
  typeInto("Angle", "70");
  EXPECT_DOUBLE_EQ(op().chamfer.angle, 20);
  EXPECT_EQ(shownText("Cut depth"), "3");

  useTool(cstVBit60);
  EXPECT_TRUE(has("  From vertical: half the V-bit's 60\xC2\xB0"));
  EXPECT_NEAR(std::stod(shownText("Cut depth")), want[1].get<double>(), 5e-5);
  EXPECT_EQ(shownText("Width"), "3");
  typeInto("Width", "2");
  EXPECT_NEAR(op().chamfer.depth, want[1].get<double>() * 2 / 3, 1e-12);

  // Other tools take the record's angle and show no V-bit line.
  useTool(cstEndMill);
  EXPECT_TRUE(shownStartingWith("  From vertical").empty());
  EXPECT_EQ(shownText("Angle"), "20");
}

TEST_F(CutterSectionRows, ChamferKeepsTheValueTypedLast) {
  const Json want = cutterSectionOracle(
      "import json, math\n"
      "t = lambda a: math.tan(math.radians(a))\n"
      "print(json.dumps([3 / t(45), 3 / t(30), 4 * t(60), 2.5 * t(10)]))\n");
  auto near = [&](const std::string& label, size_t i) {
    EXPECT_NEAR(std::stod(shownText(label)), want[i].get<double>(), 5e-5) << label;
  };
  open(FormKind::chamfer);
  useTool(cstEndMill);
  typeInto("Width", "3");
  EXPECT_EQ(op().chamfer.keep, 0);
  EXPECT_NEAR(op().chamfer.depth, want[0].get<double>(), 1e-12);
  near("Cut depth", 0);
  typeInto("Angle", "30");
  EXPECT_DOUBLE_EQ(op().chamfer.angle, 30);
  EXPECT_DOUBLE_EQ(op().chamfer.width, 3);
  EXPECT_NEAR(op().chamfer.depth, want[1].get<double>(), 1e-12);
  EXPECT_EQ(shownText("Width"), "3");
  near("Cut depth", 1);
  // The depth typed after the width: a new angle moves the width.
  typeInto("Cut depth", "4");
  EXPECT_EQ(op().chamfer.keep, 1);
  typeInto("Angle", "60");
  EXPECT_DOUBLE_EQ(op().chamfer.depth, 4);
  EXPECT_NEAR(op().chamfer.width, want[2].get<double>(), 1e-12);
  EXPECT_EQ(shownText("Cut depth"), "4");
  near("Width", 2);
  // Typed past its range the angle is held to 1 .. 89 and the kept depth stays.
  typeInto("Cut depth", "2.5");
  typeInto("Angle", "95");
  EXPECT_DOUBLE_EQ(op().chamfer.angle, 89);
  EXPECT_EQ(shownText("Cut depth"), "2.5");
  typeInto("Angle", "10");
  near("Width", 3);
  EXPECT_EQ(shownText("Cut depth"), "2.5");
}

TEST_F(CutterSectionRows, ChamferPassLineAndNotices) {
  open(FormKind::chamfer);
  ASSERT_EQ(app.toolIndex, cstVBit90);
  op().chamfer = initChamferParams();
  app.cutData.passDepth = 0;
  frame();
  EXPECT_TRUE(has("  Max cut depth 3 mm, 1 pass"));
  EXPECT_EQ(glyphColourIn(rectOf("  Max cut depth 3 mm, 1 pass")), colourBytes(ui->theme.textMuted));
  // The form's pass depth splits the face.
  app.cutData.passDepth = 2;
  frame();
  EXPECT_TRUE(has("  Max cut depth 3 mm, 2 passes"));
  Tool withData = toolWithCutData(app, app.toolIndex, app.cutData, true);
  EXPECT_EQ(chamferPlan(withData, op().chamfer).passCount, 2);
  for (const char* row : {"Chamfer on", "Outside / Right", "Inside / Left", "Down to the vector",
                          "Down away from the vector", "Climb", "Overcut", "Allowance", "Sharp corners", "Ramp plunge",
                          "Lead in/out", "Overlap"})
    EXPECT_TRUE(has(row)) << row;
  EXPECT_FALSE(has("Lead length/radius"));
  EXPECT_FALSE(has("Set lead positions"));
  click("Outside / Right");
  EXPECT_EQ(op().chamfer.side, CutSide::outside);
  click("Down away from the vector");
  EXPECT_EQ(op().chamfer.slope, 1);
  op().chamfer.lead.kind = LeadKind::arc;
  frame();
  EXPECT_TRUE(has("Lead length/radius"));
  EXPECT_TRUE(has("Overlap"));

  // Short flutes: a laser says only that it cannot chamfer; an end mill gets the flute notice and
  // the advice for a tool that touches the slope at one point.
  op().chamfer = initChamferParams();
  const std::string laser = "A laser cannot cut a chamfer. Pick a V-bit, or another milling tool and set the angle.";
  const std::string point =
      "This tool touches the slope at one point, so it works down the face in passes 2.4 mm apart along it (the "
      "Stepover in Tool Settings) and leaves small steps. A V-bit of the chamfer's angle cuts it in one pass.";
  const std::string flutes = "The pass depth (3 mm) is more than the tool's flute length (1 mm)";
  for (int32_t index : {int32_t(cstLaser), int32_t(cstEndMill)}) app.tools[size_t(index)]->fluteLength = 1;
  useTool(cstLaser);
  app.cutData.passDepth = 3;
  frame();
  EXPECT_TRUE(has(laser));
  EXPECT_FALSE(has(point));
  EXPECT_TRUE(shownStartingWith(flutes).empty());
  useTool(cstEndMill);
  app.cutData.passDepth = 3;
  app.cutData.stepover = 2.4;
  frame();
  EXPECT_FALSE(has(laser));
  EXPECT_TRUE(has(point));
  EXPECT_EQ(shownStartingWith(flutes).size(), 1u);
  // The V-bit's flank lies on the slope: no advice.
  useTool(cstVBit90);
  EXPECT_FALSE(has(point));
}

TEST_F(CutterSectionRows, DrillingRowsAndFluteNotices) {
  Tool& mill = app.tools[cstEndMill];
  mill->fluteLength = 5;
  mill->shankDiameter = 6;
  open(FormKind::drill);
  ASSERT_EQ(app.toolIndex, cstEndMill);
  for (const char* row : {"Start depth", "Cut depth", "Project onto the machined surface", "Rest machining", "Tool",
                          "Peck depth", "Retract gap", "Dwell"})
    EXPECT_TRUE(has(row)) << row;
  for (const char* muted : {"  (0 = no pecking)", "  (0 = no pause at the bottom)"}) {
    ASSERT_TRUE(has(muted)) << muted;
    EXPECT_EQ(glyphColourIn(rectOf(muted)), colourBytes(ui->theme.textMuted)) << muted;
  }
  EXPECT_FALSE(has("Passes"));
  // A 10 mm hole is deeper than the 5 mm the flutes reach; the notices follow the cut depth alone.
  const std::vector<std::string> deep = fluteNoticeTexts(app, mill, 10, 0);
  ASSERT_FALSE(deep.empty());
  for (const std::string& notice : deep) EXPECT_TRUE(has(notice)) << notice;
  app.cutData.passDepth = 50;
  typeInto("Cut depth", "4");
  EXPECT_DOUBLE_EQ(op().drill.cutDepth, 4);
  for (const std::string& notice : deep) EXPECT_FALSE(has(notice)) << notice;
  EXPECT_TRUE(shownStartingWith("The pass depth").empty());
  typeInto("Dwell", "1.5");
  EXPECT_DOUBLE_EQ(op().drill.dwell, 1.5);
}

TEST_F(CutterSectionRows, ThreadSizesSetDiameterPitchAndInches) {
  open(FormKind::threadMill);
  ASSERT_EQ(app.toolIndex, cstThreadMill15);
  struct Case {
    bool fromVectors;
    double diameter, pitch;
    const char* name;
  };
  const Case cases[] = {
      {false, 8, 1, "M8 x 1 (fine)"},    {false, 8, 1.25, "M8 x 1.25"},  {false, 8.002, 1, "Custom"},
      {false, 8.0009, 1.25, "M8 x 1.25"}, {true, 8, 1.25, "Custom"},      {false, 6.35, 25.4 / 20, "1/4\"-20 UNC"},
      {false, 6, 1.0002, "Custom"},
  };
  for (const Case& c : cases) {
    ThreadMillParams p = initThreadMillParams();
    p.useVectorSize = c.fromVectors;
    p.diameter = c.diameter;
    p.pitch = c.pitch;
    EXPECT_EQ(threadSizeItems()[size_t(threadSizeShown(p))], c.name) << c.diameter << " " << c.pitch;
  }
  ASSERT_EQ(threadSizeItems().size(), 26u);

  // The quarter-inch UNC size: its diameter and pitch, in threads per inch. (The list opens
  // scrolled to the size shown, here the fine quarter-inch one.)
  thread().useVectorSize = false;
  thread().diameter = 6.35;
  thread().pitch = 25.4 / 28;
  frame();
  chooseThreadSize("1/4\"-20 UNC");
  EXPECT_DOUBLE_EQ(thread().diameter, 6.35);
  EXPECT_NEAR(thread().pitch, 1.27, 1e-12);
  EXPECT_FALSE(thread().useVectorSize);
  EXPECT_TRUE(thread().tpi);
  frame();
  EXPECT_FALSE(has("Pitch"));
  EXPECT_EQ(shownText("Threads per inch"), "20");
  EXPECT_EQ(shownText("Diameter"), "6.35");
  // The stored operation copies the form.
  EXPECT_DOUBLE_EQ(op().threadMill.diameter, 6.35);
  EXPECT_TRUE(op().threadMill.tpi);

  // From the M5 size with the tick still set, so that the list shows M6.
  thread().diameter = 5;
  thread().pitch = 0.8;
  frame();
  chooseThreadSize("M6 x 1");
  EXPECT_DOUBLE_EQ(thread().diameter, 6);
  EXPECT_DOUBLE_EQ(thread().pitch, 1);
  EXPECT_FALSE(thread().tpi);
  frame();
  EXPECT_TRUE(has("Pitch"));
  EXPECT_FALSE(has("Threads per inch"));
  EXPECT_EQ(threadSizeShown(thread()), 4);

  // Threads per inch typed: the pitch follows.
  click("Pitch in threads per inch");
  typeInto("Threads per inch", "16");
  EXPECT_NEAR(thread().pitch, 25.4 / 16, 1e-12);
  // "Custom" changes nothing.
  chooseThreadSize("Custom");
  EXPECT_NEAR(thread().pitch, 25.4 / 16, 1e-12);
  EXPECT_TRUE(thread().tpi);
  EXPECT_DOUBLE_EQ(thread().diameter, 6);
}

TEST_F(CutterSectionRows, PickedThreadMillSetsPitchAndInches) {
  open(FormKind::threadMill);
  ASSERT_EQ(app.toolIndex, cstThreadMill15);
  EXPECT_DOUBLE_EQ(thread().pitch, 1.5);
  EXPECT_FALSE(thread().tpi);
  pickToolBySearch("UNC");
  ASSERT_EQ(app.toolIndex, cstThreadMillUnc);
  EXPECT_NEAR(thread().pitch, 25.4 / 20, 1e-12);
  EXPECT_TRUE(thread().tpi);
  EXPECT_TRUE(op().threadMill.tpi);
  pickToolBySearch("M10");
  ASSERT_EQ(app.toolIndex, cstThreadMill15);
  EXPECT_DOUBLE_EQ(thread().pitch, 1.5);
  EXPECT_FALSE(thread().tpi);
  EXPECT_DOUBLE_EQ(op().threadMill.pitch, 1.5);
  // Another kind of tool leaves the pitch as it is.
  pickToolBySearch("Ball");
  ASSERT_EQ(app.toolIndex, cstBallNose);
  EXPECT_DOUBLE_EQ(thread().pitch, 1.5);

  // A command that reloads the operation (editing a stored toolpath) is taken by the form.
  ThreadMillParams loaded = initThreadMillParams();
  loaded.diameter = 12;
  loaded.useVectorSize = false;
  op().threadMill = loaded;
  frame();
  EXPECT_DOUBLE_EQ(thread().diameter, 12);
}

TEST_F(CutterSectionRows, ThreadDirectionLineForEveryCombination) {
  // The rule as written for the form: bottom up when an odd number of side, hand and direction
  // are 0; anticlockwise for climb inside or conventional outside.
  const Json want = cutterSectionOracle(
      "import json, itertools\n"
      "out = []\n"
      "for side, hand, direction in itertools.product((0, 1), repeat=3):\n"
      "    zeros = [side, hand, direction].count(0)\n"
      "    up = zeros % 2 == 1\n"
      "    ccw = (direction == 0 and side == 0) or (direction == 1 and side == 1)\n"
      "    out.append([side, hand, direction, '  ' + ('Bottom up, ' if up else 'Top down, ') +\n"
      "                ('anticlockwise (G3)' if ccw else 'clockwise (G2)')])\n"
      "print(json.dumps(out))\n");
  ASSERT_EQ(want.size(), 8u);
  open(FormKind::threadMill);
  const char* sides[] = {"Internal", "External"};
  const char* hands[] = {"Right hand", "Left hand"};
  const char* directions[] = {"Climb", "Conventional"};
  for (const Json& c : want) {
    const int side = c[0].get<int>(), hand = c[1].get<int>(), direction = c[2].get<int>();
    const std::string line = c[3].get<std::string>();
    SCOPED_TRACE(line);
    click(sides[side]);
    click(hands[hand]);
    click(directions[direction]);
    EXPECT_EQ(int(thread().side), side);
    EXPECT_EQ(int(thread().hand), hand);
    EXPECT_EQ(int(thread().direction), direction);
    frame();
    EXPECT_TRUE(has(line));
    EXPECT_EQ(shownStartingWith("  Bottom up").size() + shownStartingWith("  Top down").size(), 1u);
    EXPECT_EQ(threadDirectionLine(thread()), line);
  }
  EXPECT_EQ(want[0][3].get<std::string>(), "  Bottom up, anticlockwise (G3)");
}

TEST_F(CutterSectionRows, ThreadDiameterFromTheVectorsAndItsNotices) {
  const Json want = cutterSectionOracle(
      "import json\n"
      "f = lambda v: ('%.2f' % v).rstrip('0').rstrip('.')\n"
      "print(json.dumps([f(d - 2 * 1 * 0.5413) for d in (6, 8)] + [('%.3f' % (0.5413)), ('%.3f' % 0.6134)]))\n");
  open(FormKind::threadMill);
  thread().pitch = 1;
  frame();
  const std::string choose = "  Select closed vectors drawn at the thread's size";
  EXPECT_TRUE(has(choose));
  addShape({{10, 10}, {60, 10}, {60, 40}}, false, "Open");
  frame();
  EXPECT_TRUE(has(choose));
  EXPECT_TRUE(shownStartingWith("Make the hole first").empty());
  EXPECT_TRUE(shownStartingWith("Leave a stud").empty());
  EXPECT_TRUE(shownStartingWith("The tool is too big").empty());

  circle(100, 6);
  circle(150, 8);
  frame();
  EXPECT_FALSE(has(choose));
  EXPECT_TRUE(has("  \xC3\x98 6 mm to 8 mm (the selected vectors)"));
  const std::string hole = "Make the hole first: \xC3\x98 " + want[0].get<std::string>() + " mm to " +
                           want[1].get<std::string>() +
                           " mm (the thread's minor diameter), at least as deep as the cut depth, with a Drill, "
                           "Profile or Pocket toolpath before this one.";
  EXPECT_TRUE(has(hole)) << hole;
  // The 6 mm thread mill does not fit the 6 mm hole.
  EXPECT_EQ(shownStartingWith("The tool is too big").size(), 1u);
  EXPECT_TRUE(has("  (0 = a standard 60\xC2\xB0 thread's: " + want[2].get<std::string>() + " mm)"));
  EXPECT_TRUE(has("  (0 = a standard 60\xC2\xB0 thread's: 0.541 mm)"));
  click("External");
  frame();
  EXPECT_TRUE(has("  (0 = a standard 60\xC2\xB0 thread's: " + want[3].get<std::string>() + " mm)"));
  EXPECT_TRUE(has("Leave a stud of \xC3\x98 6 mm to 8 mm with room round it for the tool (it goes down 3 mm beyond "
                  "the thread's outside)."));
  EXPECT_TRUE(shownStartingWith("Make the hole first").empty());
  EXPECT_TRUE(shownStartingWith("The tool is too big").empty());
}

TEST_F(CutterSectionRows, ThreadToolNotices) {
  open(FormKind::threadMill);
  ASSERT_EQ(app.toolIndex, cstThreadMill15);
  thread().useVectorSize = false;
  thread().diameter = 6;
  thread().pitch = 1;
  frame();
  const std::string tooBig =
      "The tool is too big for the hole: its 6 mm diameter has to be less than the thread's 6 mm. Holes it does not "
      "fit are left out.";
  const std::string pitch =
      "This thread mill's teeth are 1.5 mm apart: a multi-tooth thread mill only cuts its own pitch. Pick the tool's "
      "pitch, or a single-point thread mill.";
  const std::string notMill =
      "The selected tool is not a thread mill. Pick a thread mill (Tool Database: Thread Mill) whose teeth have the "
      "thread's angle.";
  EXPECT_EQ(threadSizeShown(thread()), 4);
  EXPECT_TRUE(has(tooBig));
  EXPECT_TRUE(has(pitch));
  EXPECT_FALSE(has(notMill));
  EXPECT_TRUE(has("Make the hole first: \xC3\x98 4.92 mm (the thread's minor diameter), at least as deep as the cut "
                  "depth, with a Drill, Profile or Pocket toolpath before this one."));
  click("External");
  frame();
  EXPECT_FALSE(has(tooBig));
  EXPECT_TRUE(has("Leave a stud of \xC3\x98 6 mm with room round it for the tool (it goes down 3 mm beyond the "
                  "thread's outside)."));
  // The tool's own pitch: no warning.
  typeInto("Pitch", "1.5");
  EXPECT_FALSE(has(pitch));
  useTool(cstEndMill);
  EXPECT_TRUE(has(notMill));
  EXPECT_FALSE(has(pitch));
}

// Every number row of the six sections refuses text that is no number, keeping its value, and
// clamps values past its range.
TEST_F(CutterSectionRows, SectionNumberRowsRefuseBadTextAndClamp) {
  VCarveParams& vc = op().vcarve;
  PrismParams& pr = op().prism;
  ChamferParams& ch = op().chamfer;
  DrillParams& dr = op().drill;
  ThreadMillParams& th = thread();
  const std::vector<EditorNumberRow> rows = {
      {FormKind::vCarve, "Start depth", [&] { return vc.startDepth; }, 0, 1000},
      {FormKind::vCarve, "Flat depth", [&] { return vc.flatDepth; }, 0.01, 1000},
      {FormKind::engrave, "Depth", [&] { return op().depth; }, 0, 1000},
      {FormKind::prism, "Start depth", [&] { return pr.startDepth; }, 0, 1000},
      {FormKind::prism, "Prism depth", [&] { return pr.depth; }, 0.01, 1000},
      {FormKind::chamfer, "Start depth", [&] { return ch.startDepth; }, 0, 10000},
      {FormKind::chamfer, "Angle", [&] { return ch.angle; }, 1, 89},
      {FormKind::chamfer, "Width", [&] { return ch.width; }, 0, 1000},
      {FormKind::chamfer, "Cut depth", [&] { return ch.depth; }, 0, 1000},
      {FormKind::chamfer, "Overcut", [&] { return ch.overcut; }, 0, 100},
      {FormKind::chamfer, "Allowance", [&] { return ch.allowance; }, -100, 100},
      {FormKind::chamfer, "Ramp distance", [&] { return ch.ramp.distance; }, 0.1, 10000},
      {FormKind::chamfer, "Lead length/radius", [&] { return ch.lead.length; }, 0.1, 1000},
      {FormKind::chamfer, "Overlap", [&] { return ch.overlap; }, 0, 1000},
      {FormKind::drill, "Start depth", [&] { return dr.startDepth; }, 0, 10000},
      {FormKind::drill, "Cut depth", [&] { return dr.cutDepth; }, 0, 10000},
      {FormKind::drill, "Peck depth", [&] { return dr.peckDepth; }, 0, 1000},
      {FormKind::drill, "Retract gap", [&] { return dr.retractGap; }, 0, 100},
      {FormKind::drill, "Dwell", [&] { return dr.dwell; }, 0, 60},
      {FormKind::threadMill, "Start depth", [&] { return th.startDepth; }, 0, 10000},
      {FormKind::threadMill, "Cut depth", [&] { return th.cutDepth; }, 0, 10000},
      {FormKind::threadMill, "Diameter", [&] { return th.diameter; }, 0.1, 10000},
      {FormKind::threadMill, "Pitch", [&] { return th.pitch; }, 0.05, 50},
      {FormKind::threadMill, "Thread depth", [&] { return th.threadDepth; }, 0, 50},
      {FormKind::threadMill, "threadpasses", [&] { return double(th.passes); }, 1, 20},
  };
  // Every row of the table on show, each value one the row shows exactly.
  bool perInch = false;
  const auto prepare = [&] {
    useTool(cstEndMill);
    vc.useFlatDepth = true;
    vc.flatDepth = 1;
    op().chamfer = initChamferParams();
    ch.ramp.kind = RampKind::rkLinear;
    ch.lead.kind = LeadKind::straight;
    th.useVectorSize = false;
    th.tpi = perInch;
    th.pitch = 25.4 / 20;
  };
  expectRowsRefuseAndClamp(rows, prepare);
  // The pitch as threads per inch: the stored pitch follows the row.
  perInch = true;
  expectRowsRefuseAndClamp({{FormKind::threadMill, "Threads per inch", [&] { return 25.4 / th.pitch; }, 1, 200}}, prepare);
}

}  // namespace
}  // namespace mirsel
