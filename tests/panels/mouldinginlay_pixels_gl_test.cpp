// The Moulding and Inlay sections drawn for real on llvmpipe under the test Xvfb: the Moulding's
// does-not-fit notice with its icon in the warning colour and "Reset Corners" in the disabled look,
// and the Inlay's male depths and its cone warning. The pictures are written under the build tree
// for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/ui/canvas_gl.h"
#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/operationform.h"
#include "panels/toolpatheditor.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "tools/tool.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

constexpr int32_t kSectionPixelsW = 360, kSectionPixelsH = 1300;

class MouldingInlayPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(kSectionPixelsW, kSectionPixelsH, 1.0);
    Tool ball = newTool("Ball 6", ToolKind::ballNose, 6);
    ball->id = 1;
    Tool vbit = newTool("V-Bit 6", ToolKind::vBit, 6);
    vbit->id = 2;
    vbit->includedAngle = 90;
    app.tools = {ball, vbit};
    setOperationFormDefaults(app);
    refreshToolCutData(app);
    app.document->job.thickness = 12;
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }

  void select(const std::vector<Vec2>& points, bool closed, const std::string& name) {
    DocObject o = addPathObject(*app.document, pathFromPoints(points, closed), name);
    o->selected = true;
    syncSelectionOrder(*app.document);
  }
  Pixels render(const std::string& name) {
    return renderPanel([this] { toolpathEditorForm(app); }, name);
  }
  Operation& op() { return actionsOf(app).operation; }
};

TEST_F(MouldingInlayPixels, MouldingMisfitNoticeAndDisabledReset) {
  select({{0, 50}, {100, 50}, {100, 0}}, false, "Rail");
  select({{200, 0}, {210, 10}, {220, 0}}, false, "Profile");
  openOperationForm(app, FormKind::moulding, "Moulding");
  app.toolIndex = 0;
  op().moulding.gapAbove = 5;
  const Pixels p = render("moulding_section.png");
  const std::string misfit =
      "The profile does not fit in the material. Change the gap, the material thickness (Job Setup) or the profile "
      "vector.";
  for (const char* row : {"  1 rail, profile 20 mm wide, 10 mm high", "Cut depth: 15 mm", "Pick Corners",
                          "Reset Corners", "Close"})
    ASSERT_TRUE(shown.count(row)) << row;
  ASSERT_TRUE(shown.count(misfit));
  // The warning icon in its slot at the notice's left; the text beside it carries none of that colour.
  const Rect n = shown.at(misfit);
  EXPECT_GT(pixelsNear(p, {n.x + 5, n.y + 3, 16, 16}, ui->theme.danger, 40), 30);
  EXPECT_EQ(pixelsNear(p, {n.x + 28, n.y, n.w - 28, n.h}, ui->theme.danger, 40), 0);
  // No corner switched yet: "Reset Corners" wears the disabled look, "Pick Corners" the normal one.
  const Rect reset = shown.at("Reset Corners");
  const Rect resetInner{reset.x + 3, reset.y + 3, reset.w - 6, reset.h - 6};
  EXPECT_GT(pixelsNear(p, resetInner, ui->theme.textFaint, 30), 10);
  EXPECT_EQ(pixelsNear(p, resetInner, ui->theme.text, 30), 0);
  const Rect pick = shown.at("Pick Corners");
  EXPECT_GT(pixelsNear(p, {pick.x + 3, pick.y + 3, pick.w - 6, pick.h - 6}, ui->theme.text, 30), 10);
  const Rect close = shown.at("Close");
  EXPECT_LT(close.y + close.h, kSectionPixelsH - 10);
}

TEST_F(MouldingInlayPixels, InlayMaleDepthsAndConeWarning) {
  select({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, true, "Heart");
  openOperationForm(app, FormKind::inlay, "Inlay");
  app.toolIndex = 1;
  InlayParams& in = op().inlay;
  in.kind = InlayKind::male;
  in.depth = 5;
  in.bottomGap = 1;
  in.sideGap = 0.5;
  in.surfaceGap = 2;
  const Pixels p = render("inlay_section.png");
  const std::string cone =
      "The V-bit is not big enough to cut 6 mm deep (its cone ends at 3 mm). Use a shallower pocket or a larger V-bit.";
  for (const char* row : {"Inlay Wizard...", "Flat depth", "Gap above surface", "  Start depth: 3.5 mm, cut depth: 6 mm"})
    ASSERT_TRUE(shown.count(row)) << row;
  ASSERT_TRUE(shown.count(cone));
  const Rect n = shown.at(cone);
  EXPECT_GT(pixelsNear(p, {n.x + 5, n.y + 3, 16, 16}, ui->theme.danger, 40), 30);
  // The depths line is muted ink.
  const Rect depths = shown.at("  Start depth: 3.5 mm, cut depth: 6 mm");
  EXPECT_GT(pixelsNear(p, depths, ui->theme.textMuted, 30), 10);
  EXPECT_EQ(pixelsNear(p, depths, ui->theme.text, 12), 0);
}

}  // namespace
}  // namespace mirsel
