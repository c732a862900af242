// The Inlay and Photo V-Carve sections by scripted frames: the Inlay's rows for each part and kind
// of tool, its depths and fit checks against Python's math, the clearing choices and the Inlay
// Wizard's opening; the Photo V-Carve's rows by kind of line, its tool checks and line pitch; and
// every number row of both against bad and far text.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "panels/inlaysection.h"
#include "panels/inlaywizard.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "toolpatheditor_fixture.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

// Draws the Inlay and Photo V-Carve forms frame by frame and checks which rows, notes and warnings
// appear for a given tool and set of parameters. A test opens a form, writes straight into the
// operation's parameters or picks a tool, draws a frame so that the rows catch up, and then looks
// rows up by their label. Expected depths and pitches come from a separate Python process, so an
// error in the C++ math cannot hide in the expected value as well. The tools are addressed by list
// index, which ties the tests to the order in which they are added.
class InlayPhotoRows : public ToolpathEditorPanel {
 protected:
  // The four tools are appended to the list that the base fixture fills, and have to land at
  // indexes 3 to 6 for the constants below to name the right ones. The ids are one higher than the
  // indexes.
  InlayPhotoRows() {
    Tool ball = newTool("Ball 3", ToolKind::ballNose, 3);
    ball->id = 4;
    Tool v60 = newTool("V-Bit 60", ToolKind::vBit, 12);
    v60->id = 5;
    v60->includedAngle = 60;
    Tool v6 = newTool("V-Bit 6", ToolKind::vBit, 6);
    v6->id = 6;
    v6->includedAngle = 90;
    Tool flat = newTool("Engraver 180", ToolKind::engraving, 6);
    flat->id = 7;
    // Half of 180 degrees is 90, where the tangent has no finite value, so this tool has no cone
    // to compute a chamfer from.
    flat->includedAngle = 180;
    app.tools.push_back(ball);
    app.tools.push_back(v60);
    app.tools.push_back(v6);
    app.tools.push_back(flat);
  }
  void useTool(int32_t index) {
    // Sets the index directly instead of going through the Tool row, so a test of other rows does
    // not depend on that combo.
    app.toolIndex = index;
    frame();
    frame();
  }
  // Opens the combo row's list and clicks its entry (the list drops below the field).
  void chooseInInlayCombo(const std::string& row, int entry) {
    click(row);
    const Rect r = rectOf(row);
    // Aims at the middle of the entry: entry 0 lies half an item height below the list's top and
    // entry 1 one and a half. The pixel offsets are scaled with the UI, while itemHeight gets the
    // context itself.
    clickAt(r.x + 20 * ui->scale, r.y + r.h + 6 * ui->scale + (entry + 0.5) * itemHeight(*ui));
  }
  // The numbers that /usr/bin/python3 prints for the expressions, one a line.
  static std::vector<double> pythonNumbers(const std::string& program) {
    std::string out;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Callers check the number of values before they index them.
    EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", "import math\n" + program}, out), 0) << out;
    std::vector<double> values;
    std::istringstream lines(out);
    // Reading stops at the first text that is not a number, so stray output shows up as a short
    // list.
    for (double v; lines >> v;) values.push_back(v);
    return values;
  }
  // Indexes into app.tools, not ids. The 60 in kVBit60 is an angle, but the 6 in kVBit6 is a width
  // in mm; that tool has a 90 degree angle.
  static constexpr int32_t kMill = 0, kVBit90 = 1, kBall = 3, kVBit60 = 4, kVBit6 = 5, kFlatEngraver = 6;
};

TEST_F(InlayPhotoRows, InlayRowsByPartAndTool) {
  open(FormKind::inlay);
  InlayParams& p = op().inlay;
  const std::vector<std::string> maleRows = {"Bottom gap", "Step width", "Mirror male piece"};
  struct Case {
    int32_t tool;
    InlayKind kind;
    const char* depthRow;
    const char* stepRow;  // male only
  };
  const Case cases[] = {
      {kMill, InlayKind::female, "Pocket depth", nullptr},
      {kMill, InlayKind::male, "Pocket depth", "Extra step depth"},
      {kVBit60, InlayKind::female, "Flat depth", nullptr},
      {kVBit60, InlayKind::male, "Flat depth", "Gap above surface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + " " + std::to_string(int(c.kind)));
    useTool(c.tool);
    p.kind = c.kind;
    frame();
    EXPECT_TRUE(has(c.depthRow));
    // Both labels stand for the same depth parameter, so exactly one may show: the flat depth for
    // a V-bit, the pocket depth for an end mill.
    EXPECT_FALSE(has(std::string(c.depthRow) == "Flat depth" ? "Pocket depth" : "Flat depth"));
    for (const std::string& r : maleRows) EXPECT_EQ(has(r), c.kind == InlayKind::male) << r;
    // The null test has to come first, since building a std::string from the female cases' null
    // pointer is undefined.
    EXPECT_EQ(has("Extra step depth"), c.stepRow && std::string(c.stepRow) == "Extra step depth");
    EXPECT_EQ(has("Gap above surface"), c.stepRow && std::string(c.stepRow) == "Gap above surface");
    for (const char* row : {"Inlay Wizard...", "Inlay type", "Side glue gap", "Tool", "Clear", "Rest machining"})
      EXPECT_TRUE(has(row)) << row;
  }
}

TEST_F(InlayPhotoRows, InlayDepthLineAndConeAgainstPython) {
  open(FormKind::inlay);
  InlayParams& p = op().inlay;
  // At 90 degrees the half angle's tangent is 1, so the side gap of 0.5 takes 0.5 mm of depth. The
  // start is 5 - 1 - 0.5 = 3.5 mm and the cut 3.5 + 2 + 0.5 = 6 mm.
  useTool(kVBit90);
  p.kind = InlayKind::male;
  p.depth = 5;
  p.bottomGap = 1;
  p.sideGap = 0.5;
  p.surfaceGap = 2;
  frame();
  // The male half's start depth is where the walls meet; it is cut down through the gap above the
  // surface and the depth the glue gap takes on the cone.
  const std::vector<double> male = pythonNumbers(
      "a = math.radians(90) / 2\n"
      "wall = max(5 - 1 - 0.5 / math.tan(a), 0)\n"
      "print(round(wall, 3))\n"
      "print(round(wall + 2 + 0.5 / math.tan(a), 3))\n");
  ASSERT_EQ(male.size(), 2u);
  char want[96];
  // The two leading spaces belong to the label, and %g drops trailing zeros, so 6.0 reads as 6.
  std::snprintf(want, sizeof want, "  Start depth: %g mm, cut depth: %g mm", male[0], male[1]);
  EXPECT_TRUE(has(want)) << want;
  // The same text is asked for without drawing, so a mismatch can be traced to either the check or
  // the row.
  const InlayChecks checks = inlayChecks(app.document->job, app.tools[size_t(kVBit90)], p);
  EXPECT_EQ(checks.depthsLine, want);
  EXPECT_EQ(glyphColourIn(rectOf(want)), colourBytes(ui->theme.textMuted));

  // A 10 mm female pocket with a 6 mm 90 degree V-bit: its cone ends at 3 mm.
  const std::vector<double> cone = pythonNumbers("print(round(3 / math.tan(math.radians(45)), 3))\n");
  ASSERT_EQ(cone.size(), 1u);
  useTool(kVBit6);
  p.kind = InlayKind::female;
  p.depth = 10;
  frame();
  std::snprintf(want, sizeof want, "its cone ends at %g mm", cone[0]);
  const std::string notice = std::string("The V-bit is not big enough to cut 10 mm deep (") + want +
                             "). Use a shallower pocket or a larger V-bit.";
  EXPECT_TRUE(has(notice)) << notice;
  // This is the male half's line from above; it must go once the part is switched to female.
  EXPECT_FALSE(has("  Start depth: 3.5 mm, cut depth: 6 mm"));
  // A depth equal to the cone's end still fits, so the limit itself raises no notice.
  p.depth = 3;
  frame();
  EXPECT_FALSE(has("The V-bit is not big enough to cut 3 mm deep (its cone ends at 3 mm). Use a shallower pocket or "
                   "a larger V-bit."));
}

TEST_F(InlayPhotoRows, InlaySurfaceGapAdviceAndUnusableAngle) {
  const std::string raise =
      "Raise Gap above surface (about 2 mm) so the piece wedges into the pocket before its backing touches the "
      "surface.";
  const std::string angle = "Pick a V-bit with an included angle for a chamfered inlay.";
  open(FormKind::inlay);
  InlayParams& p = op().inlay;
  p.kind = InlayKind::male;
  p.depth = 2;
  struct Case {
    int32_t tool;
    InlayKind kind;
    double gap;
    bool raised, angled;
  };
  // The advice starts below 0.5 mm, so 0.4 brings it and 0.5 does not. It concerns the male half
  // cut with a V-bit only. The flat engraver gets the angle message in its place, not both.
  const Case cases[] = {
      {kVBit90, InlayKind::male, 0.4, true, false},    {kVBit90, InlayKind::male, 0.5, false, false},
      {kVBit90, InlayKind::female, 0.4, false, false}, {kMill, InlayKind::male, 0.4, false, false},
      {kFlatEngraver, InlayKind::male, 0.4, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + " " + std::to_string(c.gap));
    useTool(c.tool);
    p.kind = c.kind;
    p.surfaceGap = c.gap;
    frame();
    EXPECT_EQ(has(raise), c.raised);
    EXPECT_EQ(has(angle), c.angled);
  }
}

TEST_F(InlayPhotoRows, InlayClearingChoicesByTool) {
  open(FormKind::inlay);
  InlayParams& p = op().inlay;
  useTool(kVBit90);
  // 0 means no clearing tool; a V-bit then has nothing to clear with and the strategy row is
  // hidden. The 1 set below picks the first tool in the list.
  op().clearanceToolIdx = 0;
  frame();
  EXPECT_FALSE(has("Clear strategy"));
  op().clearanceToolIdx = 1;
  p.clearanceStrategy = stAdaptive;
  frame();
  EXPECT_TRUE(has("Clear strategy"));
  EXPECT_TRUE(has("Return lift"));
  // Return lift belongs to the adaptive strategy, so it goes away with raster. The raster value is
  // left stored for the end mill part below.
  p.clearanceStrategy = stRaster;
  frame();
  EXPECT_FALSE(has("Return lift"));

  // An end mill clears by rings or adaptively, with or without a second tool.
  useTool(kMill);
  op().clearanceToolIdx = 0;
  frame();
  ASSERT_TRUE(has("Clear strategy"));
  EXPECT_FALSE(has("Return lift"));  // a stored raster shows as Offset
  // The end mill's list has Offset as entry 0 and adaptive as entry 1. Choosing adaptive first and
  // Offset second makes each click a real change, which also replaces the stored raster.
  chooseInInlayCombo("Clear strategy", 1);
  EXPECT_EQ(p.clearanceStrategy, stAdaptive);
  frame();
  EXPECT_TRUE(has("Return lift"));
  chooseInInlayCombo("Clear strategy", 0);
  EXPECT_EQ(p.clearanceStrategy, stOffset);
}

TEST_F(InlayPhotoRows, InlayWizardOpensAtTheNextFrame) {
  open(FormKind::inlay);
  click("Inlay Wizard...");
  EXPECT_EQ(app.formKind, FormKind::inlay);
  // The click only leaves a request; the dialog is opened by inlayWizardFrame, which clears the
  // request, so a second call would not act on it again.
  EXPECT_TRUE(inlayWizardOf(app).openRequested);
  EXPECT_FALSE(inlayWizardDialog(app)->open);
  // The shell's next own-windows phase.
  inlayWizardFrame(app);
  EXPECT_FALSE(inlayWizardOf(app).openRequested);
  EXPECT_TRUE(inlayWizardDialog(app)->open);
  inlayWizardDialog(app)->open = false;
}

TEST_F(InlayPhotoRows, PhotoRowsByKindOfLines) {
  // The two points are only a way to get an object into the document; the next lines turn it into
  // a picture.
  DocObject picture = addShape({{0, 0}, {1, 0}}, false, "Portrait");
  picture->kind = ObjKind::bitmap;
  picture->bitmap = std::make_shared<BitmapData>();
  picture->bitmap->width = 64;
  picture->bitmap->height = 48;
  // Four bytes a pixel, so the buffer has to be 64 x 48 x 4 long to match the width and height.
  picture->bitmap->pixels.assign(size_t(64) * 48 * 4, 90);
  // The size on the job is 64 x 48 mm, one pixel per mm, which is why the picture's row gives the
  // same figures twice.
  picture->bitmapSize = {64, 48};
  open(FormKind::photoVCarve);
  PhotoVCarveParams& p = op().photoVCarve;
  const std::string follow = "  0 vector(s) to follow (Shift-click them with the image)";
  struct Case {
    PhotoLines lines;
    bool angle, wave;
  };
  const Case cases[] = {
      {PhotoLines::raster, true, false}, {PhotoLines::hatch, true, false},  {PhotoLines::wave, true, true},
      {PhotoLines::circles, false, false}, {PhotoLines::spiral, false, false}, {PhotoLines::vectors, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.lines));
    p.lines = c.lines;
    frame();
    // Straight and wavy rows have a direction to set, while circles, spirals and followed vectors
    // do not. The alternating direction box comes and goes with the angle.
    EXPECT_EQ(has("Line angle"), c.angle);
    EXPECT_EQ(has("Bidirectional (alternate the row direction)"), c.angle);
    EXPECT_EQ(has("Wave amplitude"), c.wave);
    EXPECT_EQ(has("Wave length"), c.wave);
    EXPECT_EQ(has(follow), c.lines == PhotoLines::vectors);
    EXPECT_EQ(has("Use selected closed vectors as boundary"), c.lines != PhotoLines::vectors);
    EXPECT_TRUE(has("  Portrait: 64 x 48 px, 64 mm x 48 mm"));
    for (const char* row : {"Start depth", "Max depth", "Min depth", "V-Bit", "Lines", "Line spacing", "Picture",
                            "Brightness", "Contrast", "Gamma", "Smoothing", "Stepover retract", "Lift over light areas"})
      EXPECT_TRUE(has(row)) << row;
  }
  p.lines = PhotoLines::vectors;
  frame();
  // The count is muted while nothing can be followed and takes the normal text colour from the
  // first vector on.
  EXPECT_EQ(glyphColourIn(rectOf(follow)), colourBytes(ui->theme.textMuted));
  // The new shape is counted at the next frame without a click, so these checks rely on addShape
  // leaving it selected along with the picture.
  addShape({{10, 10}, {20, 10}, {20, 20}}, true, "Frame");
  frame();
  const std::string one = "  1 vector(s) to follow (Shift-click them with the image)";
  ASSERT_TRUE(has(one));
  EXPECT_EQ(glyphColourIn(rectOf(one)), colourBytes(ui->theme.text));
  // The boundary count shows only while the box is ticked.
  p.lines = PhotoLines::raster;
  p.useBoundary = true;
  frame();
  EXPECT_TRUE(has("  1 vector(s) selected with the image"));
  p.useBoundary = false;
  frame();
  EXPECT_FALSE(has("  1 vector(s) selected with the image"));
}

TEST_F(InlayPhotoRows, PhotoToolChecksAndLinePitch) {
  const std::string sameWidth =
      "The selected tool cuts the same width at every depth, so the picture shows only in the depth. Pick a V-bit.";
  const std::string advice = "A V-bit gives the crispest tones.";
  open(FormKind::photoVCarve);
  PhotoVCarveParams& p = op().photoVCarve;
  p.minDepth = 0;
  p.maxDepth = 1;
  struct Case {
    int32_t tool;
    bool same, advised;
  };
  // An end mill gets the warning, a ball nose, whose groove does widen with depth, only the
  // advice, and a V-bit neither.
  for (const Case& c : {Case{kMill, true, false}, Case{kBall, false, true}, Case{kVBit90, false, false}}) {
    SCOPED_TRACE(c.tool);
    useTool(c.tool);
    EXPECT_EQ(has(sameWidth), c.same);
    EXPECT_EQ(has(advice), c.advised);
  }
  // The pitch: the spacing's share of the groove at the deeper depth, never below 0.05 mm.
  useTool(kVBit90);
  // The groove is 2 x depth x tan(45) wide. 100 % at 1 mm gives 2 mm and 150 % at 2 mm gives 6 mm,
  // while 10 % at 0.01 mm gives 0.002 mm and is raised to 0.05.
  const std::vector<double> pitch = pythonNumbers(
      "for pct, depth in ((100, 1), (150, 2), (10, 0.01)):\n"
      "    print(round(max(pct / 100 * 2 * depth * math.tan(math.radians(45)), 0.05), 3))\n");
  ASSERT_EQ(pitch.size(), 3u);
  const double rows[][2] = {{100, 1}, {150, 2}, {10, 0.01}};
  for (size_t i = 0; i < 3; ++i) {
    p.spacing = rows[i][0];
    // The minimum depth stays 0 from above, so the maximum is the deeper of the two and sets the
    // pitch.
    p.maxDepth = rows[i][1];
    frame();
    char want[64];
    std::snprintf(want, sizeof want, "  %g mm between lines", pitch[i]);
    EXPECT_TRUE(has(want)) << want;
  }
  // A spacing typed below 10 % is held at 10 %.
  typeInto("Line spacing", "2");
  EXPECT_EQ(p.spacing, 10);
}

TEST_F(InlayPhotoRows, NumberRowsRefuseBadTextAndClamp) {
  struct Row {
    FormKind kind;
    std::string label;
    // A getter and not a value, because the field has to be read again after each text is typed.
    std::function<double()> value;
    double low, high;
  };
  // The lambdas keep these references while the loop switches forms, so op() has to stay the same
  // object across open().
  InlayParams& n = op().inlay;
  PhotoVCarveParams& v = op().photoVCarve;
  const std::vector<Row> rows = {
      {FormKind::inlay, "Flat depth", [&] { return n.depth; }, 0.01, 1000},
      {FormKind::inlay, "Side glue gap", [&] { return n.sideGap; }, 0, 10},
      {FormKind::inlay, "Bottom gap", [&] { return n.bottomGap; }, 0, 100},
      {FormKind::inlay, "Step width", [&] { return n.stepWidth; }, 0.1, 1000},
      {FormKind::inlay, "Gap above surface", [&] { return n.surfaceGap; }, 0, 100},
      {FormKind::photoVCarve, "Start depth", [&] { return v.startDepth; }, 0, 1000},
      {FormKind::photoVCarve, "Max depth", [&] { return v.maxDepth; }, 0.01, 1000},
      {FormKind::photoVCarve, "Min depth", [&] { return v.minDepth; }, 0, 1000},
      {FormKind::photoVCarve, "Line spacing", [&] { return v.spacing; }, 10, 400},
      {FormKind::photoVCarve, "Line angle", [&] { return v.angle; }, 0, 360},
      {FormKind::photoVCarve, "Wave amplitude", [&] { return v.waveAmplitude; }, 0, 1000},
      {FormKind::photoVCarve, "Wave length", [&] { return v.waveLength; }, 0.5, 10000},
      {FormKind::photoVCarve, "Brightness", [&] { return v.brightness; }, -100, 100},
      {FormKind::photoVCarve, "Contrast", [&] { return v.contrast; }, -100, 100},
      {FormKind::photoVCarve, "Gamma", [&] { return v.gamma; }, 0.1, 5},
      {FormKind::photoVCarve, "Smoothing", [&] { return v.smoothing; }, 0, 20},
      {FormKind::photoVCarve, "Stepover retract", [&] { return v.retract; }, 0, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    open(row.kind);
    // A V-bit, the male half and wave lines together bring up every row of the table, including
    // those that other choices hide.
    useTool(kVBit90);
    n.kind = InlayKind::male;
    v.lines = PhotoLines::wave;
    frame();
    expectNumberRowRefusesAndClamps(row.label, row.value, row.low, row.high);
  }
  open(FormKind::inlay);
  // With an end mill the depth goes by its other label and the step depth replaces the surface
  // gap. The part is still male from the loop, without which the step row would be missing.
  useTool(kMill);
  frame();
  expectNumberRowRefusesAndClamps("Pocket depth", [&] { return n.depth; }, 0.01, 1000);
  expectNumberRowRefusesAndClamps("Extra step depth", [&] { return n.stepHeight; }, 0, 100);
}

}  // namespace
}  // namespace mirsel
