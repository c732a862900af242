// The job in its own stock simulation, on llvmpipe: the tables from program lines to simulated
// moves, the spindle carried into a tool's lines, a 2D laser program, when the simulation is made
// again, the stock after the whole job against the preview's simulation of the same toolpaths, and
// the stock a second side starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "document/sheets.h"
#include "support/machinejobs/jobfixture_support.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/jobsim.h"
#include "machinejobs/machinestate.h"
#include "simulation/stocksim.h"

namespace mirsel {
namespace {

class JobSimGl : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    machinejobstest::setUpTwoToolJob(app, dir);
    app.settings.simResolution = 300;
  }
  void TearDown() override {
    if (StockSim* sim = machineJobsOf(app).jobSim.get()) releaseSimGpu(*sim);
  }
  MachineJobsState& mj() { return machineJobsOf(app); }
  const JobProgram& program() { return *mj().job; }
  void setJobField(auto&& change) {
    Job job = app.document->job;
    change(job);
    setJob(*app.document, job);
  }
  // Installs a job made by hand: the lines with their tools, and the toolpaths they belong to.
  void installJob(const std::vector<ProgramLine>& lines, std::vector<Toolpath> toolpaths) {
    auto p = std::make_shared<JobProgram>();
    p->lines = lines;
    p->toolpaths = std::move(toolpaths);
    estimateJobProgram(*p, 3000, {});
    mj().job = p;
    mj().liveEnabled = false;
  }
  // The live moves that came from a line.
  std::vector<LiveMove> movesOfLine(int32_t line) {
    std::vector<LiveMove> out;
    for (const LiveMove& m : mj().liveMoves)
      if (m.segment == line) out.push_back(m);
    return out;
  }

  testsupport::ScratchDir dir{"machinejobs-jobsim"};
  AppContext app;
};

// Heights of a simulation of the toolpaths over the job's stock, as the preview simulates them.
std::vector<float> jsPreviewHeights(AppContext& app, const std::vector<Toolpath>& toolpaths, int32_t& cols,
                                    int32_t& rows) {
  const Job& job = app.document->job;
  const Bounds r = stockRect(job);
  StockSimRef sim = newStockSim(r.minX, r.minY, job.width, job.height, jobStockBottomZ(job), jobStockTopZ(job),
                                app.settings.simResolution);
  resetStock(*sim);
  for (const Toolpath& tp : toolpaths) addToolpathToSim(*sim, *tp, tp->color);
  stepSim(*sim, -1);
  std::vector<float> heights = readStockHeights(*sim);
  cols = sim->cols;
  rows = sim->rows;
  releaseSimGpu(*sim);
  return heights;
}

TEST_F(JobSimGl, LinesMapToTheirSimulatedMoves) {
  ASSERT_TRUE(buildJobNow(app));
  EXPECT_FALSE(stockKeyMatches(app));
  prepareJobSimulation(app);
  ASSERT_TRUE(stockKeyMatches(app));
  const JobProgram& p = program();
  const size_t n = p.lines.size();
  ASSERT_EQ(mj().lineFirstMove.size(), n);
  ASSERT_EQ(mj().lineLastMove.size(), n);
  ASSERT_EQ(mj().segmentToolpath.size(), n);
  ASSERT_FALSE(mj().liveMoves.empty());

  // Every move names a line of its own tool, counts the simulated moves before it and starts where
  // the path so far ends.
  int32_t simulated = 0;
  double length = 0;
  for (size_t i = 0; i < mj().liveMoves.size(); ++i) {
    const LiveMove& m = mj().liveMoves[i];
    SCOPED_TRACE("move " + std::to_string(i));
    ASSERT_GE(m.segment, 0);
    EXPECT_EQ(p.lines[size_t(m.segment)].tool, m.toolpath);
    EXPECT_EQ(m.simDoneBefore, simulated);
    EXPECT_NEAR(m.startDistance, length, 1e-9);
    if (m.simIndex != -1) {
      EXPECT_EQ(m.simIndex, simulated);
      ++simulated;
    }
    length += std::hypot(m.to.x - m.from.x, m.to.y - m.from.y, m.to.z - m.from.z);
    if (i > 0) {
      EXPECT_GE(m.segment, mj().liveMoves[i - 1].segment);
    }
  }
  EXPECT_EQ(mj().liveSimCount, simulated);
  EXPECT_EQ(simMoveCount(*mj().jobSim), simulated);

  // Lines point at their first and last move; markers and lines without motion at none.
  int32_t withMoves = 0;
  for (size_t line = 0; line < n; ++line) {
    const std::vector<LiveMove> own = movesOfLine(int32_t(line));
    const int32_t first = mj().lineFirstMove[line], last = mj().lineLastMove[line];
    if (own.empty() || isMarkerLine(p.lines[line].text)) {
      EXPECT_EQ(first, -1) << line;
      EXPECT_EQ(last, -1) << line;
      continue;
    }
    ++withMoves;
    EXPECT_EQ(mj().liveMoves[size_t(first)].segment, int32_t(line));
    EXPECT_EQ(mj().liveMoves[size_t(last)].segment, int32_t(line));
    EXPECT_EQ(last - first + 1, int32_t(own.size())) << line;
  }
  EXPECT_GE(withMoves, 8);

  // The spindle holds each tool from its tool-change marker up to the next one.
  std::vector<size_t> markers;
  for (size_t i = 0; i < n; ++i)
    if (isMarkerLine(p.lines[i].text) && p.lines[i].text.find("Tool change") != std::string::npos)
      markers.push_back(i);
  ASSERT_EQ(markers.size(), 2u);
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(mj().segmentToolpath[i], i < markers[0] ? 0 : i < markers[1] ? 1 : 2) << i;
}

TEST_F(JobSimGl, TheWholeJobCutsThePreviewsStock) {
  ASSERT_TRUE(buildJobNow(app));
  prepareJobSimulation(app);
  StockSim& sim = *mj().jobSim;
  stepSim(sim, -1);
  const std::vector<float> got = readStockHeights(sim);
  int32_t cols = 0, rows = 0;
  const std::vector<float> want = jsPreviewHeights(app, app.document->toolpaths, cols, rows);
  ASSERT_EQ(cols, sim.cols);
  ASSERT_EQ(rows, sim.rows);
  ASSERT_EQ(got.size(), want.size());
  // The program has 3 decimals, so its moves may lie a cell edge away: each cell stays within the
  // 3 x 3 cells around it in the preview, widened by the program's rounding.
  int32_t outside = 0, cut = 0;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < cols; ++x) {
      float lo = INFINITY, hi = -INFINITY;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t xx = std::clamp(x + dx, 0, cols - 1), yy = std::clamp(y + dy, 0, rows - 1);
          const float v = want[size_t(yy) * size_t(cols) + size_t(xx)];
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      const float v = got[size_t(y) * size_t(cols) + size_t(x)];
      if (v < lo - 1e-3f || v > hi + 1e-3f) ++outside;
      if (v < -1) ++cut;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(cut, 100) << "the job cut its two slots";
  EXPECT_NEAR(*std::min_element(got.begin(), got.end()), -3, 1e-3);
}

TEST_F(JobSimGl, ASpindleLeftRunningCarriesIntoTheNextTool) {
  // Laser lines that give S on every move: the second tool's burn only when the beam stays on.
  Tool laser1 = newTool("Laser 1", ToolKind::laser, 0.2), laser2 = newTool("Laser 2", ToolKind::laser, 0.2);
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "M5 between the tools" : "the beam left on");
    Toolpath a = newToolpath("A", "Laser Cut", laser1), b = newToolpath("B", "Laser Cut", laser2);
    a->homeX = a->homeY = 0;
    a->homeZ = 0;
    rapidMove(*a, 10, 10, 0);
    feedMove(*a, 20, 10, 0, 1000);
    feedMove(*b, 30, 30, 0, 1000);
    installJob({{"G21 G90", 0},
                {"M4 S1000", 0},
                {"G0 X10 Y10", 0},
                {"G1 X20 Y10 F1000 S1000", 0},
                {stopped ? "M5" : "G4 P0", 0},
                {"G1 X30 Y30 S1000", 1},
                {"M5", 1}},
               {a, b});
    prepareJobSimulation(app);
    const std::vector<LiveMove> second = movesOfLine(5);
    ASSERT_FALSE(second.empty());
    for (const LiveMove& m : second) {
      EXPECT_EQ(m.toolpath, 1);
      EXPECT_EQ(m.noCut, stopped);
      EXPECT_EQ(m.simIndex != -1, !stopped);
    }
    // The lead that carries the spindle over is no line of the program.
    for (const LiveMove& m : mj().liveMoves) EXPECT_NE(m.segment, -1);
  }
}

TEST_F(JobSimGl, A2DLaserProgramBurnsAtTheJobsCuttingHeight) {
  Tool laser = newTool("Diode", ToolKind::laser, 0.2);
  Toolpath tp = newToolpath("Engrave", "Laser Cut", laser);
  tp->homeX = tp->homeY = 0;
  tp->homeZ = 20;
  rapidMove(*tp, 10, 10, 20);
  feedMove(*tp, 10, 10, -0.4, 1000);  // the toolpath's first cut is at -0.4
  feedMove(*tp, 40, 10, -0.4, 1000);
  installJob({{"G21 G90", 0},
              {"M4 S800", 0},
              {"G0 X10 Y10", 0},
              {"G1 X40 Y10 F1000 S800", 0},
              {"G1 X40 Y30 S0", 0},
              {"G1 X10 Y30 S400", 0},
              {"M5", 0}},
             {tp});
  prepareJobSimulation(app);
  ASSERT_EQ(mj().liveMoves.size(), 4u);
  for (const LiveMove& m : mj().liveMoves) EXPECT_EQ(m.to.z, -0.4);
  EXPECT_FALSE(movesOfLine(3).at(0).noCut);
  EXPECT_TRUE(movesOfLine(4).at(0).noCut) << "S0 is a travel";
  EXPECT_FALSE(movesOfLine(5).at(0).noCut);
  EXPECT_EQ(mj().liveSimCount, 2);
  // The burn went into the stock's top.
  stepSim(*mj().jobSim, -1);
  const std::vector<float> h = readStockHeights(*mj().jobSim);
  EXPECT_LT(*std::min_element(h.begin(), h.end()), -0.1f);
}

TEST_F(JobSimGl, AStockChangeAsksForANewSimulation) {
  ASSERT_TRUE(buildJobNow(app));
  prepareJobSimulation(app);
  ASSERT_TRUE(stockKeyMatches(app));
  const StockSim* first = mj().jobSim.get();
  const double cell = first->cell;

  setJobField([&](Job& j) { j.width += 0.4 * cell; });
  EXPECT_FALSE(stockKeyMatches(app)) << "a width change";
  prepareJobSimulation(app);
  EXPECT_TRUE(stockKeyMatches(app));
  EXPECT_EQ(mj().jobSim.get(), first) << "within half a cell the simulation is kept";

  setJobField([](Job& j) { j.thickness = 15; });
  EXPECT_FALSE(stockKeyMatches(app)) << "a thickness change";
  prepareJobSimulation(app);
  EXPECT_TRUE(stockKeyMatches(app));
  EXPECT_EQ(mj().jobSim->zBottom, -15);

  setJobField([](Job& j) { j.zZero = ZZero::machineBed; });
  EXPECT_FALSE(stockKeyMatches(app)) << "a Z zero change";
  prepareJobSimulation(app);
  EXPECT_EQ(mj().jobSim->zTop, 15);
  EXPECT_EQ(mj().jobSim->zBottom, 0);

  setJobField([&](Job& j) { j.width += 3 * cell; });
  prepareJobSimulation(app);
  EXPECT_NEAR(mj().jobSim->cols * mj().jobSim->cell, app.document->job.width, 0.51 * mj().jobSim->cell);

  // A new job is loaded again.
  ASSERT_TRUE(buildJobNow(app));
  EXPECT_FALSE(stockKeyMatches(app));
}

TEST_F(JobSimGl, TheSecondSideStartsFromWhatTheFirstLeft) {
  setJobField([](Job& j) { j.doubleSided = true; });
  app.document->toolpaths.clear();
  Toolpath through = machinejobstest::addSlotToolpath(app, "Through", 1, 6, 20, 10, 80, -12.5);
  Toolpath pocket = machinejobstest::addSlotToolpath(app, "Pocket", 1, 6, 40, 20, 60, -4);
  Toolpath second = machinejobstest::addSlotToolpath(app, "Second", 2, 3, 30, 20, 60, -2);
  second->side = 1;
  app.document->activeSide = 1;

  EXPECT_EQ(jobStartStock(app, {second, through}).cols, 0) << "a first-side toolpath in the job";
  const StockSnapshot s = jobStartStock(app, {second});
  ASSERT_GT(s.cols, 0);
  int32_t cols = 0, rows = 0;
  const std::vector<float> top = jsPreviewHeights(app, {through, pocket}, cols, rows);
  ASSERT_EQ(s.cols, cols);
  ASSERT_EQ(s.rows, rows);
  ASSERT_EQ(s.heights.size(), top.size());
  // Turned over for the second side: the uncut face up, open only where the first side cut through.
  const float zTop = float(s.zTop), zBottom = float(s.zBottom);
  int32_t holes = 0;
  for (size_t k = 0; k < top.size(); ++k) {
    const size_t j = size_t(turnedCellIndex(cols, rows, app.document->job.flipHorizontal, int64_t(k)));
    const bool throughHere = top[k] <= zBottom + 1e-5f;
    ASSERT_EQ(s.heights[j], throughHere ? zBottom : zTop) << k;
    holes += throughHere;
  }
  EXPECT_GT(holes, 50);

  // The job on the second side loads that stock into its simulation.
  ASSERT_TRUE(buildJobNow(app));
  EXPECT_EQ(mj().startStock.heights, s.heights);
  prepareJobSimulation(app);
  const std::vector<float> loaded = readStockHeights(*mj().jobSim);
  EXPECT_EQ(loaded, s.heights);

  setJobField([](Job& j) { j.doubleSided = false; });
  EXPECT_EQ(jobStartStock(app, {second}).cols, 0) << "single-sided";
}

}  // namespace
}  // namespace mirsel
