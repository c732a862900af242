// The Machine view overlay: where its parts go at scale 1 and 1.5 (the narrowest panel, the stock
// card giving way as the view gets shorter, the pause banner beside or under the panel, the
// override and tool-change grids), and in scripted frames what it shows and sends by state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "machineui/overlay.h"
#include "machineui_fixture.h"

namespace mirsel {
namespace {

void expectRect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.w, want.w, 1e-9);
  EXPECT_NEAR(got.h, want.h, 1e-9);
}

TEST(MachineOverlayLayout, PanelKeepsItsFloorAndGrowsWithOverridesAndProgress) {
  struct Case {
    double s, viewWidth;
    bool ov, progress;
    Rect want;  // view at (100, 50)
  };
  // hs = 16 x s: the three rows are 3 x 28 x s high, plus 80 x s.
  const std::vector<Case> cases = {
      {1, 100, false, false, {110, 60, 120, 164}},      // narrower than 140: the 120 floor
      {1, 200, true, false, {110, 60, 180, 184}},
      {1, 900, true, true, {110, 60, 250, 214}},
      {1.5, 100, false, false, {115, 65, 180, 246}},
      {1.5, 900, false, true, {115, 65, 375, 291}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s * 1000 + c.viewWidth);
    expectRect(overlayPanelRect({100, 50, c.viewWidth, 700}, c.s, 16 * c.s, c.ov, c.progress), c.want);
  }
}

TEST(MachineOverlayLayout, StockCardLosesItsTextThenItself) {
  for (double s : {1.0, 1.5}) {
    SCOPED_TRACE(s);
    const Rect panel{10 * s, 10 * s, 250 * s, 164 * s};  // bottom at 174 x s
    // Room from 184 x s to the view's bottom - 10 x s; four lines need 142 x s.
    const OverlayStockCard full = overlayStockCardRect({0, 0, 800 * s, 336 * s}, panel, s, 4);
    EXPECT_TRUE(full.withText);
    expectRect(full.rect, {10 * s, 184 * s, 560 * s, 142 * s});
    const OverlayStockCard bare = overlayStockCardRect({0, 0, 800 * s, 335 * s}, panel, s, 4);
    EXPECT_FALSE(bare.withText);
    EXPECT_NEAR(bare.rect.h, 70 * s, 1e-9);
    EXPECT_EQ(overlayStockCardRect({0, 0, 800 * s, 263 * s}, panel, s, 4).rect.h, 0);
    // A narrow view: the card is the view's width less 20.
    EXPECT_NEAR(overlayStockCardRect({0, 0, 300 * s, 900 * s}, panel, s, 4).rect.w, 280 * s, 1e-9);
  }
}

TEST(MachineOverlayLayout, PauseBannerBesideThePanelOrUnderIt) {
  for (double s : {1.0, 1.5}) {
    SCOPED_TRACE(s);
    const Rect panel{10 * s, 10 * s, 250 * s, 164 * s};
    // Room right of the panel: 800 - 250 - 40 = 510; a 100 wide message gets 124, centred in it.
    expectRect(overlayPauseBannerRect({0, 0, 800 * s, 600 * s}, panel, s, 100 * s),
               {270 * s + (510 * s - 124 * s) / 2, 10 * s, 124 * s, 28 * s});
    // A long message takes the room, no more.
    EXPECT_NEAR(overlayPauseBannerRect({0, 0, 800 * s, 600 * s}, panel, s, 900 * s).w, 510 * s, 1e-9);
    // Less than 120 of room: under the panel, the view's width less 20.
    expectRect(overlayPauseBannerRect({0, 0, 400 * s, 600 * s}, panel, s, 100 * s),
               {10 * s, 184 * s, 380 * s, 28 * s});
  }
}

TEST(MachineOverlayLayout, JobGridsByWidth) {
  struct Case {
    double s, width;
    bool toolChange;
    int32_t ovColumns, tcColumns;
    double ovCell, tcCell, b3;
  };
  const std::vector<Case> cases = {
      {1, 800, false, 6, 4, 70, 118, 96},
      {1, 400, true, 3, 2, 70, 118, 96},    // 6 x 70 + 25 = 445 > 380; 4 x 118 + 24 = 496 > 380
      {1, 200, true, 3, 2, 56, 86, 54},     // A = 180: floor(170 / 3), floor(172 / 2), floor(164 / 3)
      {1.5, 800, false, 6, 4, 105, 177, 144},
      {1.5, 400, true, 3, 2, 105, 177, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s * 1000 + c.width);
    const double s = c.s;
    const Rect view{20, 30, c.width * s, 600 * s};
    const OverlayGrid g = overlayJobGrid(view, s, c.toolChange);
    EXPECT_EQ(g.ovColumns, c.ovColumns);
    EXPECT_EQ(g.tcColumns, c.tcColumns);
    EXPECT_NEAR(g.ovCellWidth, c.ovCell, 1e-9);
    EXPECT_NEAR(g.tcCellWidth, c.tcCell, 1e-9);
    EXPECT_NEAR(g.mainButtonWidth, c.b3, 1e-9);
    const double mainTop = view.y + view.h - 44 * s;
    expectRect(g.mainRow, {view.x + (view.w - (3 * c.b3 + 16 * s)) / 2, mainTop, 3 * c.b3 + 16 * s, 30 * s});
    // The tool-change cells end with the main row; two columns stand one row higher.
    const Rect lastTc = toolChangeCellRect(3, g);
    if (c.toolChange) {
      EXPECT_NEAR(lastTc.y + lastTc.h, mainTop + 30 * s, 1e-9);
    }
    EXPECT_NEAR(toolChangeCellRect(0, g).y, c.tcColumns == 2 && c.toolChange ? mainTop - 38 * s : mainTop, 1e-9);
    // The override grid's last row ends 8 above the tool-change top, centred across the view.
    const Rect lastOv = overrideCellRect(5, g), firstOv = overrideCellRect(0, g);
    EXPECT_NEAR(lastOv.y + lastOv.h, g.tcTop - 8 * s, 1e-9);
    EXPECT_NEAR((firstOv.x + lastOv.x + lastOv.w) / 2, view.x + view.w / 2, 1e-9);
    EXPECT_NEAR(overrideCellRect(1, g).x - firstOv.x, c.ovCell + 5 * s, 1e-9);
    EXPECT_NEAR(toolChangeCellRect(1, g).x - toolChangeCellRect(0, g).x, c.tcCell + 8 * s, 1e-9);
  }
}

TEST(MachineOverlayLayout, ProbeStopClearsTheJobRows) {
  for (double s : {1.0, 1.5}) {
    expectRect(overlayProbeStopRect({0, 0, 600 * s, 400 * s}, s, false), {240 * s, 356 * s, 120 * s, 30 * s});
    expectRect(overlayProbeStopRect({0, 0, 600 * s, 400 * s}, s, true), {240 * s, 280 * s, 120 * s, 30 * s});
  }
}

class MachineOverlayFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    useUi(900, 600, 1.0);
    draw = [this] { drawMachineViewOverlay(app, {0, 0, 900, 600}); };
  }
  std::vector<std::string> postsOf(const std::string& label) {
    posted.clear();
    click(label);
    return posted;
  }
};

TEST_F(MachineOverlayFrames, ByState) {
  frame();
  EXPECT_TRUE(has("Disconnected"));
  EXPECT_TRUE(has("Not connected: connect on the Machine panel"));
  connectedIdle();
  frame();
  EXPECT_TRUE(has("Idle"));
  EXPECT_FALSE(has("Not connected: connect on the Machine panel"));
  EXPECT_TRUE(has("Job origin at the tool (XY)")) << "the stock card until the stock is placed";
  machineJobsOf(app).stockPlaced = true;
  frame();
  EXPECT_FALSE(has("Job origin at the tool (XY)"));
  // A job running at line 1 of 4.
  ControllerStatus& s = app.machineStatus;
  s.report.state = ControllerState::run;
  s.jobState = JobState::running;
  s.jobTotalLines = 4;
  s.linesAcked = 1;
  s.jobElapsed = 65;
  frame();
  EXPECT_TRUE(has("Run  ·  Running"));
  EXPECT_TRUE(has("1 / 4  25%  ·  1m 5s"));
  // Too narrow for the whole text: the percentage alone.
  draw = [this] { drawMachineViewOverlay(app, {0, 0, 130, 600}); };
  frame();
  EXPECT_TRUE(has("25%"));
  EXPECT_FALSE(has("1 / 4  25%  ·  1m 5s"));
  draw = [this] { drawMachineViewOverlay(app, {0, 0, 900, 600}); };
  EXPECT_TRUE(has("Feed")) << "no overrides reported yet";
  s.report.hasOv = true;
  s.report.ovFeed = 110;
  s.report.ovSpindle = 90;
  frame();
  EXPECT_TRUE(has("F 110%"));
  EXPECT_TRUE(has("S 90%"));
  EXPECT_EQ(postsOf("F +10"), std::vector<std::string>{"realtime:145"});
  EXPECT_EQ(postsOf("S -10"), std::vector<std::string>{"realtime:155"});
  EXPECT_EQ(postsOf("Rapid 100%"), std::vector<std::string>{"realtime:149"});
  EXPECT_EQ(postsOf("Hold"), std::vector<std::string>{std::to_string(int(MsgKind::mkPause))});
  // Stopping: Hold stays but does nothing.
  s.jobState = JobState::stopping;
  EXPECT_TRUE(postsOf("Hold").empty());
  // Paused with a message: the banner and Resume.
  s.jobState = JobState::paused;
  s.report.state = ControllerState::hold;
  s.pauseMessage = "Turn the clamps";
  frame();
  EXPECT_TRUE(has("Turn the clamps"));
  EXPECT_TRUE(has("Resume"));
  EXPECT_FALSE(has("Tool changed"));
  s.pauseMessage.clear();
  frame();
  EXPECT_FALSE(has("Turn the clamps"));
}

TEST_F(MachineOverlayFrames, AProbeInProgressOffersItsStop) {
  connectedIdle();
  frame();
  EXPECT_FALSE(has("Stop probe"));
  machineJobsOf(app).probe.routineActive = true;
  frame();
  EXPECT_TRUE(has("Stop probe"));
}

}  // namespace
}  // namespace mirsel
