// The calculation bar over scripted batch states (the worker's done count and the running
// operation's own progress written as the worker writes them), its Cancel, the toolpath counts and
// the automatic toolpath colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actions/batches.h"
#include "actions/calcworker.h"
#include "actions/stockbefore.h"
#include "actions/storecalc.h"
#include "document/sheets.h"
#include "panels/calcbar.h"
#include "panels_support.h"
#include "simulation/stocksim.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

// The tests write the state that a calculation leaves behind, namely the calculating flag, the
// batch entries and the worker's counters, and then ask the panel functions what they make of it.
// Most need no running worker; the mesh import test posts a real request and stops the worker
// again. A batch is set up first, then the progress is stored, and only then is it read. The
// toolpath counts, shank texts and colours are read from toolpaths built in the test.
class CalcBarTest : public PanelCommandsTest {
 protected:
  // These values belong to the worker state and not to the app, so they would outlive the test and
  // shift the progress seen by the next one.
  ~CalcBarTest() override {
    calcWorkerState().calcDoneCount.store(0);
    calcWorkerState().modelProgress.store(0);
    resetOpProgress();
  }
  // An id of 0 stands for an operation that has no toolpath yet.
  static CalcBatchEntry entry(const std::string& name, int32_t toolpathId = 0) {
    CalcBatchEntry e;
    e.operation.name = name;
    e.toolpathId = toolpathId;
    return e;
  }
  // A batch with the worker.
  void running(std::vector<CalcBatchEntry> entries, const std::string& label = "3 toolpath(s)") {
    ActionsState& a = actionsOf(app);
    a.calculating = true;
    a.calcLabel = label;
    CalcBatchState& b = calcBatchOf(app);
    b.batchPending = false;
    b.runningEntries = std::move(entries);
    // The bar holds the highest fraction reached. Without this reset, the 0.5 of the first batch
    // in LabelsAndAFractionThatNeverFalls would still stand when the second expects 0.3.
    b.calcBarFraction = 0;
  }
  // The worker has finished done operations and the next one stands at its own fraction f.
  CalcProgress at(int32_t done, double f) {
    // Both parts are stored before calcProgress reads them, since the fraction is made from the
    // done count and the running operation's own share together.
    calcWorkerState().calcDoneCount.store(done);
    checkOpStop(f);
    return calcProgress(app);
  }
};

TEST_F(CalcBarTest, LabelsAndAFractionThatNeverFalls) {
  EXPECT_EQ(calcProgress(app).label, "");
  EXPECT_EQ(calcProgress(app).fraction, 0);

  running({entry("Profile 1")});
  CalcProgress p = at(0, 0.5);
  EXPECT_EQ(p.label, "Calculating Profile 1");
  EXPECT_NEAR(p.fraction, 0.5, 1e-9);

  running({entry("Pocket"), entry("Drill"), entry("Engrave")});
  struct Step {
    int32_t done;
    double own;
    std::string label;
    double fraction;
  };
  // The fraction is (done + own) / 3: 0.9 / 3 = 0.3, then 1.5 / 3 = 0.5. Falling back to own 0
  // would give 0.33, so 0.5 stays. The rows build on each other and must run in this order.
  const Step steps[] = {
      {0, 0.9, "Calculating 1 of 3: Pocket", 0.3},
      {1, 0.5, "Calculating 2 of 3: Drill", 0.5},
      // The next operation's own progress starts again, and a value that is no number is no value:
      // the bar holds where it was.
      {1, 0.0, "Calculating 2 of 3: Drill", 0.5},
      {1, std::numeric_limits<double>::quiet_NaN(), "Calculating 2 of 3: Drill", 0.5},
      {2, 0.75, "Calculating 3 of 3: Engrave", 2.75 / 3},
      // Past the end the last name stays and the done count is clamped.
      {7, 0.2, "Calculating 3 of 3: Engrave", 1.0},
  };
  for (const Step& s : steps) {
    p = at(s.done, s.own);
    EXPECT_EQ(p.label, s.label) << s.done << " " << s.own;
    EXPECT_NEAR(p.fraction, s.fraction, 1e-3) << s.done << " " << s.own;
  }

  // A batch not yet split into entries shows the label it was started with.
  running({}, "inlay");
  EXPECT_EQ(calcProgress(app).label, "Calculating inlay");
  EXPECT_EQ(calcProgress(app).fraction, 0);
}

TEST_F(CalcBarTest, CancellingEveryEntryShowsCancelling) {
  Toolpath tp = newToolpath("Old", "Profile", nullptr);
  tp->id = 42;
  running({entry("Pocket"), entry("Drill", 42)});
  // A toolpath that waits for this batch to finish counts as being in calculation as well,
  // although no entry names it.
  calcBatchOf(app).pendingDependents = {77};
  EXPECT_TRUE(toolpathInCalculation(app, 42));
  EXPECT_TRUE(toolpathInCalculation(app, 77));
  // The Pocket entry carries id 0, but that means no toolpath, so asking for 0 must not match it.
  EXPECT_FALSE(toolpathInCalculation(app, 0));
  EXPECT_FALSE(toolpathInCalculation(app, 5));
  EXPECT_FALSE(calculationCancelling(app));
  at(1, 0.5);
  // One cancelled entry of two is not enough: the bar shows the cancelling state only once every
  // entry has been told to stop.
  calcBatchOf(app).runningEntries[0].cancelled = true;  // one stopped by a change of its inputs
  EXPECT_FALSE(calculationCancelling(app));

  // Besides marking the entries, this drops the waiting dependents, so 77 is no longer in
  // calculation.
  cancelCalculation(app);
  EXPECT_TRUE(calculationCancelling(app));
  EXPECT_EQ(actionsOf(app).calcStopReason, "cancelled");
  EXPECT_TRUE(calcBatchOf(app).pendingDependents.empty());
  EXPECT_FALSE(toolpathInCalculation(app, 77));
  const CalcProgress p = calcProgress(app);
  EXPECT_EQ(p.label, "Cancelling");
  // The batch stood at (1 + 0.5) / 2 = 0.75 before. Cancelling is the one case here in which a
  // running batch's bar goes back.
  EXPECT_EQ(p.fraction, 0);

  // Once the batch is over nothing is cancelling and Cancel does nothing.
  actionsOf(app).calculating = false;
  // Emptied so that the last check can tell whether the second cancel wrote a reason again.
  actionsOf(app).calcStopReason.clear();
  EXPECT_FALSE(calculationCancelling(app));
  EXPECT_FALSE(toolpathInCalculation(app, 42));
  cancelCalculation(app);
  EXPECT_EQ(actionsOf(app).calcStopReason, "");
}

TEST_F(CalcBarTest, StockSimulationPhaseFollowsTheSimulationAndCancelReleasesIt) {
  ActionsState& a = actionsOf(app);
  a.calculating = true;
  CalcBatchState& b = calcBatchOf(app);
  // The batch is still being prepared here: its entries wait in preparedEntries, and the cursor
  // points at the one whose stock is being simulated, Finish at index 1.
  b.batchPending = true;
  b.preparedEntries = {entry("Pocket"), entry("Finish")};
  b.prepareCursor = 1;
  auto sim = std::make_shared<StockSim>();
  sim->moves.resize(4);
  // One of four moves is done, which gives the fraction 0.25.
  sim->done = 1;
  b.currentStockSim = std::make_shared<StockSimJob>();
  b.currentStockSim->sim = sim;
  CalcProgress p = calcProgress(app);
  EXPECT_EQ(p.label, "Simulating the stock before Finish");
  EXPECT_NEAR(p.fraction, 0.25, 1e-9);
  // A cursor past the list names the last entry.
  b.prepareCursor = 5;
  EXPECT_EQ(calcProgress(app).label, "Simulating the stock before Finish");
  b.prepareCursor = 1;

  // Cancelling lets go of the simulation job at once and asks for a redraw, so the new label
  // appears without waiting for other input.
  cancelCalculation(app);
  EXPECT_FALSE(b.currentStockSim);
  EXPECT_EQ(calcProgress(app).label, "Cancelling");
  EXPECT_TRUE(app.redrawRequested);
}

TEST_F(CalcBarTest, CountsTakeTheSheetAndSideBeingEdited) {
  addSheet(*app.document, "Sheet 2");
  struct Row {
    int32_t sheet, side;
    bool stale, needsCalc;
    int32_t hits;
  };
  // On sheet 0, side 0, one row is stale and one needs calculation, which makes 2 outdated. The
  // hits 2 and 1 make 2 warnings, because toolpaths are counted and not hits. The last row is both
  // stale and uncalculated but counts once, on side 1.
  const Row rows[] = {
      {0, 0, true, false, 0}, {0, 0, false, true, 2}, {0, 0, false, false, 1},
      {0, 0, false, false, 0}, {1, 0, true, false, 3}, {0, 1, true, true, 4},
  };
  for (const Row& r : rows) {
    Toolpath tp = newToolpath("T", "Profile", nullptr);
    tp->id = newId(*app.document);
    tp->sheet = r.sheet;
    tp->side = r.side;
    tp->stale = r.stale;
    tp->needsCalc = r.needsCalc;
    tp->shankCheck.hit = r.hits;
    app.document->toolpaths.push_back(tp);
  }
  app.document->activeSheet = 0;
  app.document->activeSide = 0;
  EXPECT_EQ(countOutdatedToolpaths(app), 2);
  EXPECT_EQ(countShankWarnings(app), 2);
  app.document->activeSide = 1;
  EXPECT_EQ(countOutdatedToolpaths(app), 1);
  EXPECT_EQ(countShankWarnings(app), 1);
}

TEST_F(CalcBarTest, ShankDetailsInTheUsersUnits) {
  Toolpath tp = newToolpath("Deep", "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
  // Without a hit there is no text at all.
  EXPECT_EQ(shankWarningDetails(app, *tp), "");
  tp->shankCheck.hit = 5;
  tp->shankCheck.excess = 2.54;
  tp->shankCheck.values = {12.7, 25.4, -5.08};
  const std::string mm = shankWarningDetails(app, *tp);
  EXPECT_NE(mm.find("up to 2.54 mm deeper"), std::string::npos) << mm;
  EXPECT_NE(mm.find("The 6 mm shank"), std::string::npos) << mm;
  // The stored values stay in millimetres and only the text is converted: 2.54 / 25.4 = 0.1 and 6
  // / 25.4 = 0.2362.
  app.settings.inches = true;
  const std::string inches = shankWarningDetails(app, *tp);
  EXPECT_NE(inches.find("up to 0.1 in deeper"), std::string::npos) << inches;
  EXPECT_NE(inches.find("The 0.2362 in shank"), std::string::npos) << inches;
}

TEST_F(CalcBarTest, MeshImportProgressInThousandths) {
  calcWorkerState().modelProgress.store(500);
  EXPECT_DOUBLE_EQ(meshImportProgress(), 0.5);
  // An import the worker finished, here with a file that is not there, stands at the whole.
  ModelImportRequest request;
  request.path = scratch.str("missing.stl");
  postModelRequest(request);
  // Waits at most 1000 x 10 ms, about 10 seconds, so a worker that never finishes fails the test
  // instead of hanging it.
  for (int i = 0; i < 1000 && !calcWorkerState().modelDone.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(calcWorkerState().modelDone.load());
  // A failed import is also a finished one, so the progress is whole even though the result taken
  // next carries an error.
  EXPECT_DOUBLE_EQ(meshImportProgress(), 1.0);
  EXPECT_FALSE(takeModelResult().error.empty());
  // Ends the worker before the fixture resets its counters.
  stopCalcWorker();
}

TEST_F(CalcBarTest, ColourRowChosenAndAutomatic) {
  std::vector<Toolpath> list;
  for (int i = 0; i < 10; ++i) {
    Toolpath tp = newToolpath("T" + std::to_string(i), "Profile", nullptr);
    app.document->toolpaths.push_back(tp);
    list.push_back(tp);
  }
  const std::array<float, 3> fourth = autoToolpathColour(app, *list[3]);
  EXPECT_EQ(fourth, (std::array<float, 3>{0.80f, 0.25f, 0.70f}));
  // The automatic colour follows the place in the list and starts again after 8 colours: index 9
  // takes colour 1.
  EXPECT_EQ(autoToolpathColour(app, *list[9]), toolpathPalette[1]);
  Toolpath loose = newToolpath("Loose", "Profile", nullptr);
  // A toolpath not in the document is coloured as if it came next, at index 10, which gives colour
  // 2.
  EXPECT_EQ(autoToolpathColour(app, *loose), toolpathPalette[10 % 8]);

  app.document->modified = false;
  actionsOf(app).vectorsChanged2D = false;
  // Setting the colour and flag it already has is no change, so neither the document nor the 2D
  // view is marked.
  setToolpathColour(app, *list[3], list[3]->color, list[3]->colorSet);
  EXPECT_FALSE(app.document->modified);
  EXPECT_FALSE(actionsOf(app).vectorsChanged2D);
  setToolpathColour(app, *list[3], fourth, true);
  EXPECT_TRUE(app.document->modified);
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
  EXPECT_TRUE(list[3]->colorSet);
  EXPECT_EQ(list[3]->color, fourth);
  // A new colour marks the document as modified but records no undo step.
  EXPECT_EQ(docSteps(), 0u);
}

}  // namespace
}  // namespace mirsel
