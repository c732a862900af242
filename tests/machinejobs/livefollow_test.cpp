// The Machine view's data: finding the machine on the job's path and following it, and the
// batches drawn for the job's lines, the travel box, the bed, the touch plate, the tool and its spin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "document/sheets.h"
#include "geometry/vec.h"
#include "machine/link.h"
#include "support/machinejobs/machinecommand_support.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/livefollow.h"
#include "machinejobs/touchprobe.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"
#include "ui/context.h"

namespace mirsel {
namespace {

// Three 10 mm moves along x from the origin, one program line each.
std::vector<LiveMove> mvtStraightMoves() {
  std::vector<LiveMove> moves;
  for (int i = 0; i < 3; ++i) {
    LiveMove m;
    m.from = {10.0 * i, 0, 0};
    m.to = {10.0 * (i + 1), 0, 0};
    m.segment = i;
    m.noCut = true;
    m.startDistance = 10.0 * i;
    moves.push_back(m);
  }
  return moves;
}

TEST(MachineViewFind, NearestJobMoveTable) {
  const std::vector<LiveMove> moves = mvtStraightMoves();
  struct Case {
    const char* what;
    int32_t start;
    double startFraction;
    int32_t reach;
    Vec3 point;
    bool found;
    int32_t move;
    double fraction;
  };
  const Case cases[] = {
      {"3 mm off the path: the nearest move", 0, 0, 2, {5, 3, 0}, true, 0, 0.5},
      {"6 mm off: not on the path", 0, 0, 2, {5, 6, 0}, false, 0, 0},
      {"close to a later move: the first close one wins", 0, 0, 2, {15, 0.3, 0}, true, 1, 0.5},
      {"never before the start fraction", 1, 0.7, 2, {15, 0, 0}, true, 1, 0.7},
      {"not past the reach", 0, 0, 0, {25, 0, 0}, false, 0, 0},
      {"a reach past the list", 2, 0, 9, {29, 0.1, 0}, true, 2, 0.9},
  };
  for (const Case& c : cases) {
    const JobMoveHit hit = nearestJobMove(moves, c.start, c.startFraction, c.reach, c.point);
    EXPECT_EQ(hit.found, c.found) << c.what;
    if (!c.found || !hit.found) continue;
    EXPECT_EQ(hit.move, c.move) << c.what;
    EXPECT_NEAR(hit.fraction, c.fraction, 1e-9) << c.what;
  }
  // A move of no length counts as its start point.
  std::vector<LiveMove> dot(1);
  dot[0].from = dot[0].to = {1, 1, 1};
  const JobMoveHit hit = nearestJobMove(dot, 0, 0, 0, {1.2, 1, 1});
  EXPECT_TRUE(hit.found);
  EXPECT_EQ(hit.fraction, 0);
}

// A running job on three moves, followed without cutting (every move removes nothing).
class MachineViewFollow : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    app.document = makeDocument();
    MachineJobsState& mj = machineJobsOf(app);
    auto job = std::make_shared<JobProgram>();
    job->lines = {{"G1 X10", 0}, {"G1 X20", 0}, {"G1 X30", 0}};
    job->codeLines = {0, 1, 2};
    job->toolpaths.push_back(newToolpath("A", "Profile", newTool("A", ToolKind::endMill, 6)));
    mj.job = job;
    mj.jobSim = newStockSim(0, 0, 40, 10, -5, 0, 50);
    mj.liveMoves = mvtStraightMoves();
    mj.lineFirstMove = mj.lineLastMove = {0, 1, 2};
    mj.segmentToolpath = {0, 0, 0};
    mj.liveEnabled = true;
    mj.liveJobId = 4;
    ControllerStatus& s = app.machineStatus;
    s.connState = ConnectionState::connected;
    s.jobId = 4;
    s.jobState = JobState::running;
    s.linesAcked = 3;
    s.report.state = ControllerState::run;
    s.report.hasWPos = true;
  }
  void TearDown() override { releaseSimGpu(*machineJobsOf(app).jobSim); }
  // A new status report with the machine at the work position, long enough ago that the view has
  // caught up with it.
  void report(double x, double y) {
    ControllerStatus& s = app.machineStatus;
    ++s.statusCount;
    s.lastStatusTime = controllerClock() - 10;
    s.report.wpos = {x, y, 0, 0, 0, 0};
    advanceLiveStock(app);
  }
  MachineJobsState& mj() { return machineJobsOf(app); }

  AppContext app;
};

TEST_F(MachineViewFollow, FoundOnThePathThenDrawnAtTheReportWhenFarOff) {
  report(5, 3);
  EXPECT_TRUE(mj().tracking);
  EXPECT_EQ(mj().machineMove, 0);
  EXPECT_NEAR(mj().machineFraction, 0.5, 1e-9);
  EXPECT_NEAR(mj().simToolPos.x, 5, 1e-9);
  EXPECT_NEAR(mj().simToolPos.y, 0, 1e-9);  // on the path, not at the report
  report(12, 6);
  EXPECT_EQ(mj().machineMove, 0);
  EXPECT_NEAR(mj().simToolPos.x, 12, 1e-9);
  EXPECT_NEAR(mj().simToolPos.y, 6, 1e-9);
}

TEST_F(MachineViewFollow, NeverBackwardsNorPastTheMachine) {
  report(15, 0);
  EXPECT_EQ(mj().machineMove, 1);
  EXPECT_EQ(mj().shownMove, 1);
  EXPECT_NEAR(mj().shownFraction, 0.5, 1e-9);
  // A report from before: the machine is not moved back, nor is the view.
  report(3, 0);
  EXPECT_EQ(mj().machineMove, 1);
  EXPECT_GE(mj().shownFraction, 0.5 - 1e-9);
  report(22, 0);
  EXPECT_EQ(mj().shownMove, 2);
  EXPECT_NEAR(mj().shownFraction, 0.2, 1e-9);
  // The samples pace the view far ahead of where the machine was found: it stops at the machine.
  const double now = controllerClock();
  mj().history = {{now - 10, 100}, {now + 100, 22}};
  advanceLiveStock(app);
  EXPECT_EQ(mj().shownMove, 2);
  EXPECT_NEAR(mj().shownFraction, 0.2, 1e-9);
  // Samples still to come (the view lags 0.15 s behind the clock): the first one's distance, and
  // never back from what is shown.
  mj().history = {{now + 5, 12}, {now + 6, 28}};
  mj().shownMove = 1;
  mj().shownFraction = 0.1;
  advanceLiveStock(app);
  EXPECT_EQ(mj().shownMove, 1);
  EXPECT_NEAR(mj().shownFraction, 0.2, 1e-9);
  mj().shownFraction = 0.6;
  advanceLiveStock(app);
  EXPECT_EQ(mj().shownMove, 1);
  EXPECT_NEAR(mj().shownFraction, 0.6, 1e-9);
}

TEST_F(MachineViewFollow, HistoryRestartsAfterEightSamples) {
  for (int i = 1; i <= 8; ++i) report(i, 0);
  EXPECT_EQ(mj().history.size(), 8u);
  report(9, 0);
  ASSERT_EQ(mj().history.size(), 1u);
  EXPECT_NEAR(mj().history[0].distance, 9, 1e-9);
  // The same report again replaces its sample's distance.
  app.machineStatus.report.wpos[0] = 9.5;
  advanceLiveStock(app);
  ASSERT_EQ(mj().history.size(), 1u);
  EXPECT_NEAR(mj().history[0].distance, 9.5, 1e-9);
}

TEST_F(MachineViewFollow, DoneJumpsToTheEnd) {
  report(5, 0);
  app.machineStatus.jobState = JobState::done;
  report(29, 1);
  EXPECT_EQ(mj().machineMove, 2);
  EXPECT_EQ(mj().machineFraction, 1);
  EXPECT_TRUE(mj().history.empty());
  EXPECT_EQ(mj().shownMove, 2);
  EXPECT_EQ(mj().shownFraction, 1);
  EXPECT_NEAR(mj().simToolPos.y, 1, 1e-9);  // at the report
}

// A move the simulation holds no cut for (its count of cut moves never reaches the move's) asks for
// no frames: after the job it would have redrawn the Machine view for as long as the program ran.
TEST_F(MachineViewFollow, AMoveTheSimulationCannotCutAsksForNoFrames) {
  mj().liveMoves.back().simDoneBefore = 2;  // the simulation holds no moves at all
  report(5, 0);
  app.machineStatus.jobState = JobState::done;
  for (int i = 0; i < 3; ++i) {
    app.redrawRequested = false;
    report(30, 0);
    EXPECT_EQ(mj().shownMove, 2);
    EXPECT_FALSE(app.redrawRequested) << "report " << i;
  }
}

TEST_F(MachineViewFollow, AnotherJobIsNotFollowed) {
  app.machineStatus.jobId = 5;
  report(15, 0);
  EXPECT_FALSE(mj().tracking);
  EXPECT_EQ(mj().machineMove, 0);
  app.machineStatus.jobId = 4;
  app.machineStatus.jobState = JobState::idle;
  report(15, 0);
  EXPECT_FALSE(mj().tracking);
}

TEST_F(MachineViewFollow, SpindleToolReleasedAtItsMove) {
  const Tool loaded = newTool("Loaded", ToolKind::ballNose, 4);
  mj().spindleTool = loaded;
  mj().spindleToolUntil = 1;
  report(5, 0);
  EXPECT_EQ(machineTool(app), loaded);
  report(12, 0);
  EXPECT_FALSE(mj().spindleTool);
  EXPECT_EQ(machineTool(app), mj().job->toolpaths[0]->tool);
}

// ---- batches ----

}  // namespace
}  // namespace mirsel
