// The status bar in scripted frames of the whole window, read from the rectangles the UI records
// for its cells ("status:busy", "status:mode", "status:message", "status:position").
#include <gtest/gtest.h>

#include "actions/actionsstate.h"
#include "actions/batches.h"
#include "actions/calcworker.h"
#include "app/seams.h"
#include "dockframes.h"
#include "panels/calcbar.h"
#include "toolpaths/progress.h"
#include "ui/context.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using apptest::DockFrames;

// Checks the status bar by the place and width of its recorded cells. The text itself is not read
// back: a string counts as shown when its cell is as wide as the expected text. Each test sets
// state first (a message, a pointer position, or a calculation faked by calculate()), then calls
// draw(), and only then asks shown() or cell(), which answer for the last frame drawn. The faked
// progress lies partly outside the app, so it has to be put back after each test.
class StatusFrames : public DockFrames {
 protected:
  void SetUp() override {
    // Switched on before the base set-up, so any frame drawn there is recorded too; ui() must
    // therefore already work at this point.
    ui().recordRects = true;
    DockFrames::SetUp();
  }
  bool shown(const std::string& cell) { return ui().namedRects.count(cell) > 0; }
  Rect cell(const std::string& name) {
    auto it = ui().namedRects.find(name);
    EXPECT_NE(it, ui().namedRects.end()) << name;
    // A missing cell fails the test but still returns an empty Rect, so the caller's remaining
    // checks run without dereferencing end().
    return it == ui().namedRects.end() ? Rect{} : it->second;
  }
  void TearDown() override {
    actionsOf(app).calculating = false;
    resetOpProgress();
    DockFrames::TearDown();
  }
  double width(const std::string& text) { return textWidth(ui(), text, smallFontSize(ui()), 0); }
  // One operation on the calculation worker, as far through as the fraction.
  void calculate(const std::string& name, double fraction) {
    actionsOf(app).calculating = true;
    CalcBatchState& b = calcBatchOf(app);
    b.batchPending = false;
    CalcBatchEntry e;
    e.operation.name = name;
    b.runningEntries = {e};
    b.calcBarFraction = 0;
    calcWorkerState().calcDoneCount.store(0);
    // Reports the fraction as the running operation itself would. With one running entry and none
    // done, 0.25 reads as "25%" in the busy text.
    checkOpStop(fraction);
  }
};

TEST_F(StatusFrames, AMessageExpiresAfterTwelveSecondsAndTheMachineTakesItsPlace) {
  setStatus(app, "Saved");
  draw();
  EXPECT_DOUBLE_EQ(cell("status:message").w, width("Saved"));
  // Backdates the message instead of waiting: 13 s old is just past the 12 s limit.
  app.status.time = ui().time - 13;
  draw();
  EXPECT_FALSE(shown("status:message"));
  app.machineStatus.connState = ConnectionState::connected;
  app.machineStatus.report.state = ControllerState::idle;
  draw();
  EXPECT_DOUBLE_EQ(cell("status:message").w, width("Machine: " + controllerStateName(ControllerState::idle)));
  // A fresh message wins over the machine text.
  setStatus(app, "Homing");
  draw();
  EXPECT_DOUBLE_EQ(cell("status:message").w, width("Homing"));
}

TEST_F(StatusFrames, ThePositionTextFollowsTheViewAndTheModel) {
  viewsOf(app).mouseWorld = vec2(12.5, 3);
  // The 3D view's point under the pointer, as its last frame read it from the depth.
  struct Case {
    MainView view;
    bool over, hit;
    std::string text;
  };
  // The 3D point, with its Z, is used only when the 3D view is active, the pointer is over it and
  // the depth read hit something. If one of these is missing, the text falls back to the 2D
  // position.
  const Case cases[] = {
      {MainView::design2D, true, true, "X: 12.5 mm    Y: 3 mm"},
      {MainView::model3D, true, true, "X: 1 mm    Y: 2 mm    Z: -4.25 mm"},
      {MainView::model3D, true, false, "X: 12.5 mm    Y: 3 mm"},
      {MainView::model3D, false, true, "X: 12.5 mm    Y: 3 mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app.edit.mainView = c.view;
    viewsOf(app).pointerOver3D = c.over;
    viewsOf(app).hoverHit3D = c.hit;
    viewsOf(app).hoverPoint3D = {1, 2, -4.25};
    draw();
    EXPECT_DOUBLE_EQ(cell("status:position").w, width(c.text));
    EXPECT_EQ(cell("status:position").x, 10);
  }
}

TEST_F(StatusFrames, ALongMessageHidesThePositionWhenIdleAndIsShortenedWhenBusy) {
  // 240 wide letters need over 1000 of the window's 1500 pixels, too many to leave room for the
  // position.
  const std::string longText(240, 'w');
  setStatus(app, longText);
  draw();
  EXPECT_FALSE(shown("status:position"));
  EXPECT_GT(cell("status:message").w, 1000);
  // While a calculation runs the message gives way instead, down to 80 pixels.
  calculate("Pocket", 0.5);
  draw();
  EXPECT_TRUE(shown("status:position"));
  const Rect msg = cell("status:message");
  const Rect pos = cell("status:position");
  // The shortened message keeps 12 pixels from the position and 6 from the busy area; 1e-9 only
  // absorbs rounding.
  EXPECT_GE(msg.x, pos.x + pos.w + 12 - 1e-9);
  EXPECT_LE(msg.x + msg.w, cell("status:busy").x - 6 + 1e-9);
  // A busy text so long that less than 80 pixels would remain: no message at all.
  calculate(std::string(150, 'w'), 0.5);
  draw();
  EXPECT_FALSE(shown("status:message"));
}

TEST_F(StatusFrames, TheBusyAreaSaysWhatRunsFirstAndLeavesRoomForTheCancelButton) {
  actionsOf(app).projectLoadName = "chair.mirsel";
  struct Case {
    bool loading, calculating;
    std::string text;
    double cancelRoom;
  };
  // Loading wins when both run, and it has no cancel button, so the 20 pixels are reserved only
  // while the calculation is the text shown.
  const Case cases[] = {{true, true, "Loading chair.mirsel", 0},
                        {false, true, "Calculating Profile 1 25%", 20},
                        {true, false, "Loading chair.mirsel", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    calculate("Profile 1", 0.25);
    // Both flags are set after calculate(), which always turns calculating on and would undo the
    // third case.
    actionsOf(app).projectLoading = c.loading;
    actionsOf(app).calculating = c.calculating;
    draw();
    // Worked from the right edge: 1340 while loading, 1320 with the cancel button. The text's cell
    // starts its own width plus 16 further left.
    const double barX = 1500 - 10 - c.cancelRoom - 150;
    EXPECT_DOUBLE_EQ(cell("status:busy").x, barX - (width(c.text) + 16));
    EXPECT_DOUBLE_EQ(cell("status:busy").x + cell("status:busy").w, 1500);
  }
  actionsOf(app).projectLoading = false;
  actionsOf(app).calculating = false;
  draw();
  EXPECT_FALSE(shown("status:busy"));
}

TEST_F(StatusFrames, TheCancelButtonStopsOnceAndThenStaysDisabled) {
  calculate("Profile 1", 0.1);
  draw();
  // The middle of the button, at (1485, 888) in the 1500 by 900 window.
  const Vec2 button = vec2(1500 - 6 - 9, 900 - 12);
  click(button);
  EXPECT_EQ(actionsOf(app).calcStopReason, "cancelled");
  EXPECT_TRUE(calculationCancelling(app));
  // Disabled now: a second click stops nothing more.
  actionsOf(app).calcStopReason.clear();
  // The reason was emptied just before, so a second stop would show by filling it again.
  click(button);
  EXPECT_EQ(actionsOf(app).calcStopReason, "");
  EXPECT_TRUE(shown("status:busy"));
}

TEST_F(StatusFrames, AMessageLikeTheBusyTextIsShownOnce) {
  calculate("Profile 1", 0.5);
  // Must match the busy text exactly, including the 50% that comes from the fraction 0.5.
  setStatus(app, "Calculating Profile 1 50%");
  draw();
  EXPECT_FALSE(shown("status:message"));
  setStatus(app, "Something else");
  draw();
  EXPECT_TRUE(shown("status:message"));
}

}  // namespace
}  // namespace mirsel
