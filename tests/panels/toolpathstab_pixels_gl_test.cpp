// The Toolpaths tab and the "Machining time by toolpath" window drawn for real on llvmpipe under
// the test Xvfb: the clearance warning's icon in the danger colour, the tiles laid out in rows,
// the selected toolpath's block, and the window's rows; the pictures are written under the build
// tree for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "support/ui/canvas_gl.h"
#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/sheets.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/machiningtime.h"
#include "panels/toolpathstab.h"
#include "state/appcontext.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

class TpTabPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(380, 1500, 1.0);
    app.configDir = scratch.str("mirsel");
    Job job = app.document->job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    setJob(*app.document, job);
    app.safeZ = 0;
    app.homeZ = 20;
    for (const char* name : {"Profile 1", "Pocket 1"}) {
      Toolpath tp = newToolpath(name, "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
      tp->id = newId(*app.document);
      rapidMove(*tp, 5, 5, 5);
      feedMove(*tp, 5, 5, -2, 500);
      feedMove(*tp, 80, 5, -2, 500);
      app.document->toolpaths.push_back(tp);
    }
    app.document->toolpaths[1]->visible = false;
    app.document->toolpaths[0]->tabsDropped = 2;
    actionsOf(app).currentToolpathId = app.document->toolpaths[0]->id;
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }

  testsupport::ScratchDir scratch{"toolpathstab_pixels"};
};

TEST_F(TpTabPixels, TabWithWarningTilesAndTheSelectedToolpath) {
  const Pixels p = renderPanel([this] { drawToolpathsTab(app); }, "toolpaths_tab.png");
  const std::string notice = clearanceNoticeText(app.safeZ, app.homeZ);
  ASSERT_TRUE(shown.count(notice));
  // The warning icon left of the notice's text, in the danger colour.
  const Rect n = shown.at(notice);
  EXPECT_GT(pixelsNear(p, {n.x + 4, n.y, 20, 20}, ui->theme.danger, 60), 15);
  // Tiles stand several to a line.
  const Rect profile = shown.at("Profile"), pocket = shown.at("Pocket");
  EXPECT_EQ(profile.y, pocket.y);
  EXPECT_GT(pocket.x, profile.x);
  for (const char* row : {"Job Setup...", "Edit", "Recalc", "Delete", "Duplicate", "Move up", "Move down",
                          "Recalculate all", "Show in 2D", "Show in 3D"})
    EXPECT_TRUE(shown.count(row)) << row;
  // "Delete" has the danger look.
  const Rect del = shown.at("Delete");
  EXPECT_GT(pixelsNear(p, {del.x + 2, del.y + 2, 6, del.h - 4}, ui->theme.danger, 40), 10);
}

TEST_F(TpTabPixels, MachiningTimeWindowRows) {
  openMachiningTimeWindow(app);
  const Pixels p = renderPanel([this] { machiningTimeWindow(app); }, "machining_time_window.png");
  for (const char* row : {"Profile 1", "Pocket 1", "Profile 1 time", "Pocket 1 time", "Total time", "Close"})
    EXPECT_TRUE(shown.count(row)) << row;
  // The unticked toolpath's icon is faint; the ticked one's has its colour.
  const Rect ticked = shown.at("Profile 1"), unticked = shown.at("Pocket 1");
  const ToolpathData& tp = *app.document->toolpaths[0];
  const Color colour{tp.color[0], tp.color[1], tp.color[2], 1};
  EXPECT_GT(pixelsNear(p, {ticked.x + 2, ticked.y, 16, ticked.h}, colour, 40), 10);
  EXPECT_EQ(pixelsNear(p, {unticked.x + 2, unticked.y, 16, unticked.h}, colour, 40), 0);
}

}  // namespace
}  // namespace mirsel
