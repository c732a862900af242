// The calculation bar drawn in scripted frames over batch states written as the worker writes
// them: its text, and its Cancel button, which is disabled once every request was told to stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/batches.h"
#include "actions/calcworker.h"
#include "panels/calcbar.h"
#include "panels_fixture.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

class CalcBarFrames : public PanelsTest {
 protected:
  CalcBarFrames() {
    draw = [this] { calcBar(app); };
  }
  ~CalcBarFrames() override {
    calcWorkerState().calcDoneCount.store(0);
    resetOpProgress();
    actionsOf(app).calculating = false;
  }
  void running(const std::vector<std::string>& names) {
    actionsOf(app).calculating = true;
    CalcBatchState& b = calcBatchOf(app);
    b.batchPending = false;
    b.runningEntries.clear();
    for (const std::string& n : names) {
      CalcBatchEntry e;
      e.operation.name = n;
      b.runningEntries.push_back(e);
    }
    b.calcBarFraction = 0;
  }
  bool showsText(const std::string& text) {
    frame();
    return shown.count(text) > 0;
  }
};

TEST_F(CalcBarFrames, TextsOfOneOperationAndABatch) {
  running({"Profile 1"});
  checkOpStop(0.42);
  EXPECT_TRUE(showsText("Calculating Profile 1  42%"));

  running({"Profile 1", "Pocket 1", "Drill 1"});
  calcWorkerState().calcDoneCount.store(1);
  checkOpStop(0.5);
  EXPECT_TRUE(showsText("Calculating 2 of 3: Pocket 1  50%"));
  // The next operation starts again at 0: the bar does not go back.
  calcWorkerState().calcDoneCount.store(1);
  checkOpStop(0.1);
  EXPECT_TRUE(showsText("Calculating 2 of 3: Pocket 1  50%"));

  // The stock simulation's label (its own tests build it) comes with its percentage the same way.
  EXPECT_EQ(calcBarText({0.75, "Simulating the stock before Finish"}), "Simulating the stock before Finish  75%");
  EXPECT_EQ(calcBarText({0.126, "x"}), "x  13%");
  EXPECT_EQ(calcBarText({1.5, "x"}), "x  100%");
}

TEST_F(CalcBarFrames, CancelTurnsTheButtonOffUntilTheWorkersStop) {
  running({"Profile 1", "Pocket 1"});
  checkOpStop(0.3);
  frame();
  click("Cancel calculation");
  EXPECT_EQ(actionsOf(app).calcStopReason, "cancelled");
  EXPECT_TRUE(calculationCancelling(app));
  EXPECT_TRUE(showsText("Cancelling  0%"));
  // The disabled button does nothing more.
  actionsOf(app).calcStopReason.clear();
  click("Cancel calculation");
  EXPECT_EQ(actionsOf(app).calcStopReason, "");
}

}  // namespace
}  // namespace mirsel
