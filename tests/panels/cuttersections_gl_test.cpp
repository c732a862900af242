// The Chamfer and Thread Milling sections drawn for real on llvmpipe under the test Xvfb: the
// angle field disabled while a V-bit sets the angle (and enabled for an end mill), and the notice
// that the thread mill is too big for the hole with its warning icon. The pictures are written
// under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "../ui/canvas_gl.h"
#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "glwindow_fixture.h"
#include "panels/operationform.h"
#include "panels/toolpatheditor.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "tools/tool.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

constexpr int32_t kCutterPixelsW = 360, kCutterPixelsH = 1600;

class CutterSectionPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(kCutterPixelsW, kCutterPixelsH, 1.0);
    Tool mill = newTool("End Mill 6", tkEndMill, 6);
    mill->id = 1;
    Tool vbit = newTool("V-Bit 90", tkVBit, 12);
    vbit->id = 2;
    vbit->includedAngle = 90;
    Tool threadMill = newTool("Thread Mill 6", tkThreadMill, 6);
    threadMill->id = 3;
    threadMill->threadPitch = 1;
    app.tools = {mill, vbit, threadMill};
    setOperationFormDefaults(app);
    refreshToolCutData(app);
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }

  void drawForm() {
    shown.clear();
    beginUiFrame(*ui, 1.0 / 60);
    fillRect(*canvas, {0, 0, double(kCutterPixelsW), double(kCutterPixelsH)}, ui->theme.panelBg);
    pushLayoutRect(*ui, {10, 10, kCutterPixelsW - 20.0, kCutterPixelsH - 20.0});
    toolpathEditorForm(app);
    popLayout(*ui);
    endUiFrame(*ui);
  }
  Pixels render(const std::string& name) {
    drawForm();
    drawForm();
    const Pixels p = uitest::renderCanvas(*canvas);
    const std::string path = testsupport::scratchFolder() + "/" + name;
    savePng(p, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    return p;
  }
  // The inside of a field's frame.
  static Rect inside(const Rect& r) { return {r.x + 3, r.y + 3, r.w - 6, r.h - 6}; }
};

TEST_F(CutterSectionPixels, ChamferAngleDisabledWhileTheVBitSetsIt) {
  openOperationForm(app, fkChamfer, "Chamfer");
  drawForm();
  ASSERT_EQ(app.toolIndex, 1);
  const Pixels vbit = render("cutter_sections_chamfer.png");
  for (const char* row : {"Angle", "Width", "Cut depth", "  From vertical: half the V-bit's 90\xC2\xB0",
                          "  Max cut depth 3 mm, 1 pass", "Chamfer on", "Overlap", "Calculate"})
    ASSERT_TRUE(shown.count(row)) << row;
  EXPECT_LT(shown.at("Close").y + shown.at("Close").h, kCutterPixelsH - 10);
  // The disabled field: faint digits on the window colour, none in the normal ink.
  const Rect angle = inside(shown.at("Angle"));
  EXPECT_GT(pixelsNearColour(vbit, angle, ui->theme.textFaint, 30), 10);
  EXPECT_EQ(pixelsNearColour(vbit, angle, ui->theme.text, 30), 0);
  EXPECT_GT(pixelsNearColour(vbit, angle, ui->theme.windowBg, 3), int32_t(angle.w * angle.h / 2));
  // The width field below it is live: the field colour, not the window's.
  const Rect width = inside(shown.at("Width"));
  EXPECT_GT(pixelsNearColour(vbit, width, ui->theme.controlBg, 3), int32_t(width.w * width.h / 2));
  EXPECT_LT(pixelsNearColour(vbit, width, ui->theme.windowBg, 3), int32_t(width.w * width.h / 2));

  // An end mill takes the angle typed: the same field in the live look.
  app.toolIndex = 0;
  refreshToolCutData(app);
  const Pixels mill = render("cutter_sections_chamfer_end_mill.png");
  ASSERT_FALSE(shown.count("  From vertical: half the V-bit's 90\xC2\xB0"));
  const Rect live = inside(shown.at("Angle"));
  EXPECT_GT(pixelsNearColour(mill, live, ui->theme.controlBg, 3), int32_t(live.w * live.h / 2));
  EXPECT_LT(pixelsNearColour(mill, live, ui->theme.windowBg, 3), int32_t(live.w * live.h / 2));
}

TEST_F(CutterSectionPixels, ThreadMillTooBigForTheHole) {
  openOperationForm(app, fkThreadMill, "Thread");
  drawForm();
  ASSERT_EQ(app.toolIndex, 2);
  app.threadMillForm.useVectorSize = false;
  app.threadMillForm.diameter = 6;
  app.threadMillForm.pitch = 1;
  const Pixels p = render("cutter_sections_thread_mill.png");
  const std::string tooBig =
      "The tool is too big for the hole: its 6 mm diameter has to be less than the thread's 6 mm. Holes it does not "
      "fit are left out.";
  for (const std::string& row : {std::string("Thread size"), std::string("Diameter"), std::string("Pitch"),
                                 std::string("threadpasses"), tooBig, std::string("Calculate")})
    ASSERT_TRUE(shown.count(row)) << row;
  EXPECT_LT(shown.at("Close").y + shown.at("Close").h, kCutterPixelsH - 10);
  // The warning icon in its slot at the notice's left, in the warning colour; the text beside it
  // carries none of it.
  const Rect n = shown.at(tooBig);
  EXPECT_GT(pixelsNearColour(p, {n.x + 5, n.y + 3, 16, 16}, ui->theme.danger, 40), 30);
  EXPECT_EQ(pixelsNearColour(p, {n.x + 28, n.y, n.w - 28, n.h}, ui->theme.danger, 40), 0);
  // The hole notice above it is advice: its icon wears the accent colour, not the warning one.
  const std::string hole =
      "Make the hole first: \xC3\x98 4.92 mm (the thread's minor diameter), at least as deep as the cut depth, with a "
      "Drill, Profile or Pocket toolpath before this one.";
  ASSERT_TRUE(shown.count(hole));
  const Rect h = shown.at(hole);
  EXPECT_GT(pixelsNearColour(p, {h.x + 5, h.y + 3, 16, 16}, ui->theme.accent, 40), 30);
  EXPECT_EQ(pixelsNearColour(p, {h.x + 5, h.y + 3, 16, 16}, ui->theme.danger, 40), 0);
}

}  // namespace
}  // namespace mirsel
