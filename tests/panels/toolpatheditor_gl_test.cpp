// The toolpath editor drawn for real on llvmpipe under the test Xvfb: the Profile form with its tab
// and lead rows open, the Pocket form warning about its stepover while a batch runs, the Chamfer
// form's angle disabled while a V-bit sets it, and the Thread Milling form's notice of a tool too
// big for the hole. The pictures are written under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ui/canvas_gl.h"
#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/operationcommands.h"
#include "panels/operationform.h"
#include "panels/toolpatheditor.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "support/ui_fixture.h"
#include "tools/tool.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

constexpr int32_t kEditorPixelsW = 360, kEditorPixelsH = 1500;

class ToolpathEditorPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(kEditorPixelsW, kEditorPixelsH, 1.0);
    Tool mill = newTool("End Mill 6", ToolKind::endMill, 6);
    mill->id = 1;
    mill->passDepth = 3;
    mill->stepover = 2.4;
    mill->feedRate = 1500;
    app.tools = {mill};
    setOperationFormDefaults(app);
    refreshToolCutData(app);
    for (double x : {20.0, 120.0}) {
      DocObject o = addPathObject(*app.document, pathFromPoints({{x, 20}, {x + 60, 20}, {x + 60, 70}, {x, 70}}, true),
                                  "Square");
      o->selected = true;
    }
    syncSelectionOrder(*app.document);
  }
  void TearDown() override {
    actionsOf(app).calculating = false;
    releaseCanvasGpu(*canvas);
  }

  void drawForm() {
    drawPanelFrame([this] { toolpathEditorForm(app); });
  }
  Pixels render(const std::string& name) { return renderPanel([this] { toolpathEditorForm(app); }, name); }
  Operation& op() { return actionsOf(app).operation; }
  // The form of the kind opened with the tool added to the library (the form picks it) and drawn once.
  void openWithTool(const Tool& tool, FormKind kind, const std::string& name) {
    app.tools.push_back(tool);
    openOperationForm(app, kind, name);
    drawForm();
  }
  // The inside of a field's frame.
  static Rect inside(const Rect& r) { return {r.x + 3, r.y + 3, r.w - 6, r.h - 6}; }
};

TEST_F(ToolpathEditorPixels, ProfileWithTabsAndLeadsOpen) {
  openOperationForm(app, FormKind::profile, "Profile");
  op().profile.tabs.enabled = true;
  op().profile.tabs.count = 3;
  op().profile.lead.kind = LeadKind::arc;
  editTabPositions(app);
  endTabEditing(app);
  editLeadPositions(app);
  const Pixels p = render("toolpath_editor_profile.png");
  for (const char* row : {"Tabs per vector", "Edit tab positions", "Automatic tabs", "6 tab(s) placed by hand.",
                          "Lead length/radius", "Done", "Automatic leads", "Calculate", "Close"})
    ASSERT_TRUE(shown.count(row)) << row;
  // The whole form fits the panel.
  const Rect close = shown.at("Close");
  EXPECT_LT(close.y + close.h, kEditorPixelsH - 10);
  // "Done" and "Calculate" are primary buttons: the accent colour beside their labels.
  for (const char* primary : {"Done", "Calculate"}) {
    const Rect r = shown.at(primary);
    EXPECT_GT(pixelsNear(p, {r.x + 2, r.y + 2, 6, r.h - 4}, ui->theme.accent, 12), 20) << primary;
  }
  // The count of tabs placed by hand is muted ink inside its line.
  const Rect count = shown.at("6 tab(s) placed by hand.");
  EXPECT_GT(pixelsNear(p, count, ui->theme.textMuted, 30), 10);
  EXPECT_EQ(pixelsNear(p, count, ui->theme.text, 12), 0);
}

TEST_F(ToolpathEditorPixels, PocketStepoverWarningAndSaveDisabledWhileCalculating) {
  openOperationForm(app, FormKind::pocket, "Pocket");
  drawForm();
  app.cutData.stepover = 4.3;
  actionsOf(app).calculating = true;
  const Pixels p = render("toolpath_editor_pocket.png");
  const std::string notice =
      "A stepover over 70% of the tool's diameter leaves cusps standing where the rings turn corners; 40 to 50% is "
      "usual.";
  ASSERT_TRUE(shown.count(notice));
  ASSERT_TRUE(shown.count("Save for later"));
  ASSERT_TRUE(shown.count("Cancel calculation"));
  // The warning icon sits in its slot at the notice's left, in the theme's warning colour.
  const Rect n = shown.at(notice);
  const Rect icon{n.x + 5, n.y + 3, 16, 16};
  EXPECT_GT(pixelsNear(p, icon, ui->theme.danger, 40), 30);
  EXPECT_EQ(pixelsNear(p, {n.x + 28, n.y, n.w - 28, n.h}, ui->theme.danger, 40), 0);
  // "Save for later" wears the disabled look: faint text on the window colour, no normal text.
  const Rect save = shown.at("Save for later");
  const Rect inner{save.x + 3, save.y + 3, save.w - 6, save.h - 6};
  EXPECT_GT(pixelsNear(p, inner, ui->theme.textFaint, 30), 10);
  EXPECT_EQ(pixelsNear(p, inner, ui->theme.text, 30), 0);
  EXPECT_GT(pixelsNear(p, inner, ui->theme.windowBg, 3), int32_t(inner.w * inner.h / 2));
  // "Cancel calculation" in the danger look.
  const Rect cancel = shown.at("Cancel calculation");
  EXPECT_GT(pixelsNear(p, {cancel.x + 2, cancel.y + 2, 6, cancel.h - 4}, ui->theme.danger, 12), 20);
}

TEST_F(ToolpathEditorPixels, ChamferAngleDisabledWhileTheVBitSetsIt) {
  Tool vbitTool = newTool("V-Bit 90", ToolKind::vBit, 12);
  vbitTool->id = 2;
  vbitTool->includedAngle = 90;
  openWithTool(vbitTool, FormKind::chamfer, "Chamfer");
  ASSERT_EQ(app.toolIndex, 1);
  const Pixels vbit = render("toolpath_editor_chamfer.png");
  for (const char* row : {"Angle", "Width", "Cut depth", "  From vertical: half the V-bit's 90\xC2\xB0",
                          "  Max cut depth 3 mm, 1 pass", "Chamfer on", "Overlap", "Calculate"})
    ASSERT_TRUE(shown.count(row)) << row;
  EXPECT_LT(shown.at("Close").y + shown.at("Close").h, kEditorPixelsH - 10);
  // The disabled field: faint digits on the window colour, none in the normal ink.
  const Rect angle = inside(shown.at("Angle"));
  EXPECT_GT(pixelsNear(vbit, angle, ui->theme.textFaint, 30), 10);
  EXPECT_EQ(pixelsNear(vbit, angle, ui->theme.text, 30), 0);
  EXPECT_GT(pixelsNear(vbit, angle, ui->theme.windowBg, 3), int32_t(angle.w * angle.h / 2));
  // The width field below it is live: the field colour, not the window's.
  const Rect width = inside(shown.at("Width"));
  EXPECT_GT(pixelsNear(vbit, width, ui->theme.controlBg, 3), int32_t(width.w * width.h / 2));
  EXPECT_LT(pixelsNear(vbit, width, ui->theme.windowBg, 3), int32_t(width.w * width.h / 2));

  // An end mill takes the angle typed: the same field in the live look.
  app.toolIndex = 0;
  refreshToolCutData(app);
  const Pixels mill = render("toolpath_editor_chamfer_end_mill.png");
  ASSERT_FALSE(shown.count("  From vertical: half the V-bit's 90\xC2\xB0"));
  const Rect live = inside(shown.at("Angle"));
  EXPECT_GT(pixelsNear(mill, live, ui->theme.controlBg, 3), int32_t(live.w * live.h / 2));
  EXPECT_LT(pixelsNear(mill, live, ui->theme.windowBg, 3), int32_t(live.w * live.h / 2));
}

TEST_F(ToolpathEditorPixels, ThreadMillTooBigForTheHole) {
  Tool threadMill = newTool("Thread Mill 6", ToolKind::threadMill, 6);
  threadMill->id = 3;
  threadMill->threadPitch = 1;
  openWithTool(threadMill, FormKind::threadMill, "Thread");
  ASSERT_EQ(app.toolIndex, 1);
  app.threadMillForm.useVectorSize = false;
  app.threadMillForm.diameter = 6;
  app.threadMillForm.pitch = 1;
  const Pixels p = render("toolpath_editor_thread_mill.png");
  const std::string tooBig =
      "The tool is too big for the hole: its 6 mm diameter has to be less than the thread's 6 mm. Holes it does not "
      "fit are left out.";
  for (const std::string& row : {std::string("Thread size"), std::string("Diameter"), std::string("Pitch"),
                                 std::string("threadpasses"), tooBig, std::string("Calculate")})
    ASSERT_TRUE(shown.count(row)) << row;
  EXPECT_LT(shown.at("Close").y + shown.at("Close").h, kEditorPixelsH - 10);
  // The warning icon in its slot at the notice's left, in the warning colour; the text beside it
  // carries none of it.
  const Rect n = shown.at(tooBig);
  EXPECT_GT(pixelsNear(p, {n.x + 5, n.y + 3, 16, 16}, ui->theme.danger, 40), 30);
  EXPECT_EQ(pixelsNear(p, {n.x + 28, n.y, n.w - 28, n.h}, ui->theme.danger, 40), 0);
  // The hole notice above it is advice: its icon wears the accent colour, not the warning one.
  const std::string hole =
      "Make the hole first: \xC3\x98 4.92 mm (the thread's minor diameter), at least as deep as the cut depth, with a "
      "Drill, Profile or Pocket toolpath before this one.";
  ASSERT_TRUE(shown.count(hole));
  const Rect h = shown.at(hole);
  EXPECT_GT(pixelsNear(p, {h.x + 5, h.y + 3, 16, 16}, ui->theme.accent, 40), 30);
  EXPECT_EQ(pixelsNear(p, {h.x + 5, h.y + 3, 16, 16}, ui->theme.danger, 40), 0);
}

}  // namespace
}  // namespace mirsel
