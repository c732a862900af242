// The preview driver's rules over a fake simulation, a fake GPU timer and a hand-stepped clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "state/appcontext.h"
#include "ui/context.h"
#include "views/simdriver.h"
#include "views/viewclock.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace simdriver_test {
namespace {

// Fake time in nanoseconds, shared by all tests here. FakeSim::step moves it forward and the
// driver reads it through driverClock, so a slice lasts exactly as long as the test says. SetUp
// puts it back to zero, so no test inherits time from the one before.
int64_t driverNow = 0;
int64_t driverClock() { return driverNow; }

// Moves along x, each of the given length, with the given dwells; records what was cut.
class FakeSim final : public PreviewSim {
 public:
  std::vector<double> lengths, dwells;
  int32_t cut = 0;
  std::vector<int32_t> steps;      // counts of each step
  std::vector<int32_t> rewinds;    // targets of each rewind
  std::vector<std::pair<int32_t, double>> partials;
  // Spacing of the imagined snapshots. A rewind lands on a multiple of it, so the driver has to
  // cut forward again from there: with 100, a rewind to 249 leaves 200 moves cut.
  int32_t snapshotEvery = 100;
  int64_t stepCostNs = 0;  // clock time one step takes

  int32_t moveCount() const override { return int32_t(lengths.size()); }
  int32_t done() const override { return cut; }
  double moveLength(int32_t i) const override { return lengths[size_t(i)]; }
  // An empty list means no dwells at all; otherwise it needs one entry for each move, since the
  // index is not checked.
  double moveDwell(int32_t i) const override { return dwells.empty() ? 0 : dwells[size_t(i)]; }
  Vec3 moveStart(int32_t i) const override { return {startX(i), 0, 0}; }
  Vec3 moveEnd(int32_t i) const override { return {startX(i) + lengths[size_t(i)], 0, 0}; }
  bool finished() const override { return cut >= moveCount(); }
  void step(int32_t n) override {
    steps.push_back(n);
    cut = std::min(cut + n, moveCount());
    // The cost is per call, not per move, so a step of 500 moves takes the same clock time as a
    // step of one.
    driverNow += stepCostNs;
  }
  // Leaves the count of cut moves alone: a partly cut move is still the current one, and done()
  // returns its index.
  void cutPartial(int32_t i, double f) override { partials.push_back({i, f}); }
  void rewind(int32_t target) override {
    rewinds.push_back(target);
    cut = target / snapshotEvery * snapshotEvery;  // back to the last snapshot at or before it
  }
  // Sums the lengths before move i, so i may equal the move count and then gives the end of the
  // path.
  double startX(int32_t i) const {
    double x = 0;
    for (int32_t k = 0; k < i; ++k) x += lengths[size_t(k)];
    return x;
  }
};

// Results do not come from begin and end: ms and tag stay as a test sets them until remake clears
// both, which stands for a new timer that has measured nothing yet. The tag is the number of moves
// the measured time belongs to.
class FakeTimer final : public SimTimer {
 public:
  bool there = true, queries = true, busy = false;
  double ms = 0;
  int32_t tag = 0;
  int begins = 0, remakes = 0, finishes = 0;
  bool exists() const override { return there; }
  bool works() const override { return there && queries; }
  bool pending() const override { return there && busy; }
  double lastMs() const override { return ms; }
  int32_t lastTag() const override { return tag; }
  void begin(int32_t) override { ++begins; }
  void end() override {}
  void remake() override {
    ++remakes;
    ms = 0;
    tag = 0;
  }
  void finish() override { ++finishes; }
};

class SimDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    app.ui = std::make_shared<UiContext>();
    app.ui->dt = 1.0 / 60;
    setViewClock(driverClock);
    driverNow = 0;
    // The lambda reads the fixture's fields when it is called, so a test can set the target after
    // SetUp has run.
    viewHooks(app).previewSeekTarget = [this](AppContext&) {
      return std::pair<int32_t, double>(seekMove, seekFraction);
    };
  }
  void TearDown() override {
    // The clock is installed without reference to an app, so it would outlast the fixture and go
    // on giving fake time to later tests.
    setViewClock(nullptr);
  }
  ViewsState& v() { return viewsOf(app); }
  void frame() { advanceSimulationWith(app, sim, timer); }
  AppContext app;
  FakeSim sim;
  FakeTimer timer;
  // The pending jump's target, which the Preview form keeps.
  int32_t seekMove = 0;
  double seekFraction = 0;
};

TEST_F(SimDriver, PlayAdvancesByPathLengthPerFrame) {
  // One frame at speed 40 is worth 10 mm, or 0.25 mm for each unit of speed, and 0.25 mm is also
  // the least a frame plays. Whole moves are capped apart from the length: 10 mm would cover 100
  // moves of 0.1 mm, yet 40 are cut, and no partial cut follows once that cap stops the frame. A
  // 0.5 s frame is 30 frames long but counts as 8, so 80 mm of a 1000 mm move gives 0.08.
  struct Case {
    const char* name;
    double speed, dt, moveLength;
    int32_t wantWhole;     // whole moves cut in the first frame
    double wantPartial;    // fraction of the next move cut after it
  } cases[] = {
      {"speed 40 at 60 fps: 10 mm", 40, 1.0 / 60, 1.0, 10, 0},
      {"speed 40: at most 40 whole moves", 40, 1.0 / 60, 0.1, 40, 0},
      {"speed 0.5: 0.25 mm", 0.5, 1.0 / 60, 1.0, 0, 0.25},
      {"speed 0.5: at most one whole move", 0.5, 1.0 / 60, 0.01, 1, 0},
      {"a 0.5 s frame counts as 8", 40, 0.5, 1000.0, 0, 0.08},
      {"a frame of no time counts as 1", 40, 0.0, 1000.0, 0, 0.01},
      {"a speed that is not a number plays 0.25 mm", std::nan(""), 1.0 / 60, 1.0, 0, 0.25},
      {"an endless speed cuts everything it may", std::numeric_limits<double>::infinity(), 1.0 / 60, 1.0, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim = FakeSim{};
    timer = FakeTimer{};
    sim.lengths.assign(200, c.moveLength);
    // Drops the batch, partial move and tool position of the previous case. The mode flags live in
    // app.edit and survive this, so each case sets its own again.
    app.views.reset();
    app.edit.simPlaying = true;
    v().simSpeed = c.speed;
    app.ui->dt = c.dt;
    frame();
    EXPECT_EQ(sim.cut, c.wantWhole);
    if (c.wantPartial > 0) {
      ASSERT_EQ(sim.partials.size(), 1u);
      EXPECT_EQ(sim.partials[0].first, c.wantWhole);
      EXPECT_NEAR(sim.partials[0].second, c.wantPartial, 1e-12);
      EXPECT_NEAR(v().toolPosition.x, c.wantWhole * c.moveLength + c.wantPartial * c.moveLength, 1e-9);
    } else {
      EXPECT_TRUE(sim.partials.empty());
    }
    EXPECT_TRUE(v().toolPositionValid);
    // The GPU timer brackets whole-move steps alone; a frame that makes just a partial cut does
    // not start it.
    EXPECT_EQ(timer.begins > 0, c.wantWhole > 0);
  }
}

TEST_F(SimDriver, ZeroLengthMovesCostNoBudgetAndAreNeverCutPartly) {
  // The budget of 10 mm pays 4 mm for the first four moves, and the 6 mm left are 0.3 of the 20 mm
  // move. A fraction of a 0 mm move would mean dividing by its length.
  sim.lengths = {0, 0, 4, 0, 20};
  app.edit.simPlaying = true;
  v().simSpeed = 40;  // 10 mm
  frame();
  EXPECT_EQ(sim.cut, 4);  // 0 + 0 + 4 + 0, then 6 mm into the 20 mm move
  ASSERT_EQ(sim.partials.size(), 1u);
  EXPECT_NEAR(sim.partials[0].second, 0.3, 1e-12);
  // Resting before a 0 mm move with no budget left cuts nothing partly.
  sim = FakeSim{};
  sim.lengths = {10, 0};
  app.views.reset();
  app.edit.simPlaying = true;
  v().simSpeed = 40;
  frame();
  // The first move uses up the whole budget, yet the 0 mm move behind it is still cut in the same
  // frame because it costs nothing.
  EXPECT_EQ(sim.cut, 2);
  EXPECT_TRUE(sim.partials.empty());
  EXPECT_FALSE(app.edit.simPlaying);  // finished
}

TEST_F(SimDriver, DwellHoldsTheToolForTwoFrames) {
  sim.lengths = {10, 10, 10};
  sim.dwells = {20, 0, 0};
  app.edit.simPlaying = true;
  v().simSpeed = 40;
  std::vector<int32_t> cuts;
  std::vector<double> xs;
  for (int i = 0; i < 5; ++i) {
    frame();
    cuts.push_back(sim.cut);
    xs.push_back(v().toolPosition.x);
  }
  // The first frame cuts move 0, the next two are spent on its dwell, and then one 10 mm move is
  // cut per frame.
  EXPECT_EQ(cuts, (std::vector<int32_t>{1, 1, 1, 2, 3}));
  EXPECT_EQ(xs, (std::vector<double>{10, 10, 10, 20, 30}));
}

TEST_F(SimDriver, PlayContinuesAPartialMove) {
  sim.lengths = {25, 10};
  app.edit.simPlaying = true;
  v().simSpeed = 40;
  frame();
  frame();
  ASSERT_EQ(sim.partials.size(), 2u);
  // Progress adds up within the move: 10 of 25 mm is 0.4 after the first frame, 20 of 25 mm is 0.8
  // after the second.
  EXPECT_NEAR(sim.partials[1].second, 0.8, 1e-12);
  frame();  // 5 mm finish the move, 5 mm into the next
  EXPECT_EQ(sim.cut, 1);
  EXPECT_NEAR(sim.partials.back().second, 0.5, 1e-12);
  EXPECT_NEAR(v().toolPosition.x, 30, 1e-9);
}

TEST_F(SimDriver, SeekRewindsToTheSnapshotAndCutsForward) {
  sim.lengths.assign(300, 1.0);
  sim.cut = 250;
  // Large enough for the 49 moves after the rewind to fit into one frame, so the seek ends at
  // once.
  v().simBatch = 1000;
  app.edit.simMovingTo = true;
  seekMove = 249;
  seekFraction = 0.5;
  timer.queries = false;  // sized by the clock
  frame();
  EXPECT_EQ(sim.rewinds, (std::vector<int32_t>{249}));
  EXPECT_EQ(sim.steps, (std::vector<int32_t>{49}));  // 200 -> 249
  ASSERT_EQ(sim.partials.size(), 1u);
  EXPECT_EQ(sim.partials[0].first, 249);
  EXPECT_EQ(sim.partials[0].second, 0.5);
  EXPECT_FALSE(app.edit.simMovingTo);
  EXPECT_TRUE(v().toolPositionValid);
  EXPECT_NEAR(v().toolPosition.x, 249.5, 1e-12);
  EXPECT_TRUE(app.redrawRequested);
}

TEST_F(SimDriver, SeekWithinTheCurrentMove) {
  struct Case {
    const char* name;
    double current, seek;
    bool rewinds;
  } cases[] = {{"a smaller fraction rewinds", 0.6, 0.4, true}, {"a larger one only cuts further", 0.4, 0.6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim = FakeSim{};
    sim.lengths.assign(20, 1.0);
    // With a snapshot at every move, a rewind to 10 lands on 10 itself and no whole moves need
    // cutting. What is left to see is whether the driver rewinds: material already cut comes back
    // only that way, so going from 0.6 to 0.4 needs it and going from 0.4 to 0.6 does not.
    sim.snapshotEvery = 1;
    sim.cut = 10;
    app.views.reset();
    v().partialMove = 10;
    v().partialFraction = c.current;
    app.edit.simMovingTo = true;
    seekMove = 10;
    seekFraction = c.seek;
    frame();
    EXPECT_EQ(!sim.rewinds.empty(), c.rewinds);
    ASSERT_EQ(sim.partials.size(), 1u);
    EXPECT_EQ(sim.partials[0].second, c.seek);
    EXPECT_FALSE(app.edit.simMovingTo);
  }
}

TEST_F(SimDriver, SeekToTheEndIgnoresTheFraction) {
  sim.lengths.assign(10, 1.0);
  v().simBatch = 100;
  app.edit.simMovingTo = true;
  // After clamping, the target is 10, one past the last move, so there is no move the fraction 0.7
  // could apply to.
  seekMove = 50;  // clamped to the move count
  seekFraction = 0.7;
  frame();
  EXPECT_EQ(sim.cut, 10);
  EXPECT_TRUE(sim.partials.empty());
  EXPECT_FALSE(app.edit.simMovingTo);
}

TEST_F(SimDriver, NothingIsCutWhileTheTimerIsPending) {
  sim.lengths.assign(10, 1.0);
  timer.busy = true;
  v().simBatch = 4;
  for (bool seek : {true, false}) {
    app.views.reset();
    v().simBatch = 4;
    app.edit.simMovingTo = seek;
    app.edit.simRunningToEnd = !seek;
    seekMove = 5;
    app.redrawRequested = false;
    frame();
    EXPECT_TRUE(sim.steps.empty());
    // The redraw request brings another frame, and the mode flag stays set, so the work is taken
    // up again once the timer is free.
    EXPECT_TRUE(app.redrawRequested);
    EXPECT_EQ(seek ? app.edit.simMovingTo : app.edit.simRunningToEnd, true);
  }
}

TEST_F(SimDriver, BatchGrowsAtMostTwofold) {
  // The new batch is the measured one scaled to fill 8 ms per frame, but at most twice the present
  // batch: 1000 moves in 16 ms give 500, while 1 move in 0.02 ms would allow 400 and gives 2. In
  // the last case 10 moves in 0.5 ms would allow 160, but an unset batch counts as 1, so the
  // result is 2. Without queries the clock's sliceMs takes the place of the timer's result.
  struct Case {
    const char* name;
    bool queries;
    double timerMs;
    int32_t timerTag;
    double sliceMs;
    int32_t batch;
    double frames;
    int32_t want;
  } cases[] = {
      {"batch of 1 at 0.02 ms gives 2", true, 0.02, 1, 0, 1, 1, 2},
      {"a slow slice shrinks at once", true, 16, 1000, 0, 1000, 1, 500},
      {"two frames aim at 16 ms", true, 8, 1000, 0, 1000, 2, 2000},
      {"no result yet: unchanged", true, 0, 0, 0, 300, 1, 300},
      {"never above 400000", true, 0.001, 400000, 0, 400000, 8, 400000},
      {"clock timing without queries", false, 0, 0, 4, 100, 1, 200},
      {"clock timing, slow", false, 0, 0, 80, 100, 1, 10},
      {"clock not measured yet", false, 0, 0, 0, 77, 1, 77},
      {"a batch not yet set grows from 1", true, 0.5, 10, 0, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.views.reset();
    timer.queries = c.queries;
    timer.ms = c.timerMs;
    timer.tag = c.timerTag;
    v().sliceMs = c.sliceMs;
    v().simBatch = c.batch;
    adaptSimBatch(app, timer, c.frames);
    EXPECT_EQ(v().simBatch, c.want);
  }
}

TEST_F(SimDriver, ToTheEndFromABatchOfOne) {
  sim.lengths.assign(100, 1.0);
  timer.ms = 0.02;
  timer.tag = 1;
  v().simBatch = 1;
  app.edit.simRunningToEnd = true;
  frame();
  // The batch is adapted before the step, so the first step already uses the doubled value.
  EXPECT_EQ(v().simBatch, 2);
  EXPECT_EQ(sim.steps, (std::vector<int32_t>{2}));
  EXPECT_FALSE(v().toolPositionValid);  // this mode leaves the tool alone
  // The bound of 200 frames keeps the test from hanging if the mode flag is not cleared.
  for (int i = 0; i < 200 && app.edit.simRunningToEnd; ++i) frame();
  EXPECT_TRUE(sim.finished());
  EXPECT_FALSE(app.edit.simRunningToEnd);
}

TEST_F(SimDriver, TimerResetMeasuresByTheClockUntilTheNewTimerDelivers) {
  sim.lengths.assign(10000, 1.0);
  sim.stepCostNs = 4'000'000;  // every step takes 4 ms of clock
  timer.ms = 2;
  timer.tag = 500;
  v().simBatch = 500;
  v().simTimerReset = true;
  // A leftover clock time. Used for sizing, 3 ms for 500 moves would make the batch grow; the step
  // of 500 below shows that it is not used while queries work.
  v().sliceMs = 3;
  app.edit.simRunningToEnd = true;
  frame();
  EXPECT_EQ(timer.remakes, 1);
  EXPECT_FALSE(v().simTimerReset);
  // The new timer has no result: the batch stays and the clock times the slice.
  EXPECT_EQ(sim.steps, (std::vector<int32_t>{500}));
  EXPECT_NEAR(v().sliceMs, 4, 1e-9);
  EXPECT_NEAR(v().sliceMsAverage, 4, 1e-9);
}

TEST_F(SimDriver, WithoutQueriesTheSliceIsTimedBetweenWaits) {
  sim.lengths.assign(100, 1.0);
  timer.queries = false;
  sim.stepCostNs = 2'000'000;
  v().simBatch = 10;
  app.edit.simRunningToEnd = true;
  frame();
  // One wait before the step and one after it, so the clock reading covers this slice's GPU work
  // and nothing queued earlier.
  EXPECT_EQ(timer.finishes, 2);
  EXPECT_NEAR(v().sliceMs, 2, 1e-9);
  // Play slices are not measured: no waits, and the clock reading only enters the average.
  timer.finishes = 0;
  app.edit.simRunningToEnd = false;
  app.edit.simPlaying = true;
  v().simSpeed = 40;
  // A marker value: a measured play slice would overwrite it with 2.
  v().sliceMs = 7;
  frame();
  EXPECT_EQ(timer.finishes, 0);
  EXPECT_EQ(v().sliceMs, 7);
}

TEST_F(SimDriver, FramesElapsedBesideTheSimulation) {
  // The frame time in sixtieths of a second, less the simulation's own time, held between 1 and 8.
  // For example 0.05 s is 3 frames, and 1000/60 ms of simulation takes one off, leaving 2.
  struct Case {
    double dt, ms;
    double want;
  } cases[] = {{1.0 / 60, 0, 1}, {0.05, 0, 3}, {0.05, 1000.0 / 60, 2}, {1.0, 0, 8}, {0.0, 5, 1}};
  for (const Case& c : cases) {
    app.ui->dt = c.dt;
    timer.ms = c.ms;
    EXPECT_NEAR(simFramesElapsed(app, timer), c.want, 1e-9) << c.dt << " " << c.ms;
  }
}

TEST_F(SimDriver, ToolPositionFallsBackToTheMoveEnds) {
  sim.lengths = {3, 4};
  EXPECT_EQ(simToolPosition(app, sim).x, 0);  // nothing cut: the first move's start
  sim.cut = 1;
  EXPECT_EQ(simToolPosition(app, sim).x, 3);
  v().partialMove = 1;
  v().partialFraction = 0.5;
  EXPECT_EQ(simToolPosition(app, sim).x, 5);
  // One move is cut, so the current move is 1 and a partial cut recorded for move 0 no longer
  // counts.
  v().partialMove = 0;  // stale: not the current move
  EXPECT_EQ(simToolPosition(app, sim).x, 3);
  // Here the stale partial move 0 equals done(), so comparing the two is not enough: the index
  // must also be checked against the move count, or an empty list would be read.
  FakeSim empty;  // a stale partial move of a simulation now empty
  EXPECT_EQ(simToolPosition(app, empty).x, 0);
}

TEST_F(SimDriver, BatchForAResolution) {
  // The batch falls with the square of the resolution above 1536 and is held between 1 and 2000:
  // 2048 gives 2000 * (1536 / 2048)^2 = 1125, and 3072, twice 1536, gives a quarter, 500.
  struct Case {
    int64_t resolution;
    int32_t want;
  } cases[] = {{512, 2000}, {1535, 2000}, {1536, 2000}, {3072, 500}, {2048, 1125}, {1'000'000, 1}};
  for (const Case& c : cases) EXPECT_EQ(initialSimBatch(c.resolution), c.want) << c.resolution;
  app.edit.simPlaying = true;
  v().toolPositionValid = true;
  beginRunToEnd(app, 3072);
  EXPECT_EQ(v().simBatch, 500);
  EXPECT_FALSE(app.edit.simPlaying);
  EXPECT_FALSE(v().toolPositionValid);
  EXPECT_TRUE(app.edit.simRunningToEnd);
  beginRunToEnd(app, 512);
  EXPECT_EQ(v().simBatch, 500);  // a batch already set stays
  // Twice the resolution means four times the cells, so 500 becomes 125. The timer reset goes with
  // it, as times measured at the old resolution say nothing about the new one.
  rescaleSimBatch(app, 1024, 2048);
  EXPECT_EQ(v().simBatch, 125);
  EXPECT_TRUE(v().simTimerReset);
  v().simBatch = 1;
  // A sixteenth of 1 would round to nothing; the batch stays at 1 so that a run can still advance.
  rescaleSimBatch(app, 1024, 4096);
  EXPECT_EQ(v().simBatch, 1);
  EXPECT_FALSE(gpuSyncWanted(app));
}

TEST_F(SimDriver, NothingWithoutAPreviewOrAMode) {
  sim.lengths.assign(5, 1.0);
  frame();
  EXPECT_TRUE(sim.steps.empty());
  EXPECT_FALSE(app.redrawRequested);
  app.edit.simPlaying = true;
  advanceSimulation(app);  // the hooks give no simulation
  EXPECT_FALSE(v().toolPositionValid);
}

}  // namespace
}  // namespace simdriver_test
}  // namespace mirsel
