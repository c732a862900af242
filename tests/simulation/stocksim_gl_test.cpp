// The simulated stock on llvmpipe: cutters against a numpy carving reference and closed forms,
// playback, turning over, saved blocks and the material pattern; size checks and creation
// failures on the recording GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "base/errors.h"
#include "gpu/gpu_recording.h"
#include "simulation/stocksim.h"
#include "simulation/stocksim_internal.h"
#include "support/testsupport.h"
#include "tools/cutter.h"
#include "tools/formtool.h"
#include "tools/material.h"

namespace mirsel {
namespace {

namespace ts = testsupport;

// Cuts blocks of stock with known moves and compares the heights and colours read back with a
// Python reference, with closed forms or with a second block cut another way. Most tests put moves
// straight into the sim with addRun, cut them with stepSim and read the result. Questions to the
// reference are text, written here in the shortest form that reads back to the same double, and
// runOracle returns raw floats. The StockGl tests need a GL context and release their sim
// afterwards, while the grid tests that touch the GPU layer use a RecordingGpu, whose list of
// calls shows what was made and destroyed.
std::string num(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Runs one mode of the reference script on a question file and reads back its answer as 32-bit
// floats. The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
// value, so control goes on after a failure.
std::vector<float> runOracle(const std::string& mode, const std::string& question, size_t count) {
  std::string q = ts::freshScratchPath(mode + ".txt");
  std::string out = ts::freshScratchPath(mode + ".f32");
  ts::writeFile(q, question);
  std::string log;
  int rc = ts::runTool({"/usr/bin/python3", std::string(MIRSEL_SOURCE_DIR) + "/tests/simulation/stock_oracle.py",
                        mode, q, out},
                       log);
  EXPECT_EQ(rc, 0) << log;
  std::string bytes = ts::readFile(out);
  std::remove(q.c_str());
  std::remove(out.c_str());
  std::vector<float> v(bytes.size() / 4);
  std::memcpy(v.data(), bytes.data(), v.size() * 4);
  EXPECT_EQ(v.size(), count);
  // After a failed run the answer may be short or empty. Padding it to the expected count keeps
  // the callers' indexing within the vector.
  v.resize(count);
  return v;
}

// Alpha decides what the move is: 1 cuts, 0 makes it a travel that leaves the stock alone.
SimMove cutMove(double x0, double y0, double z0, double x1, double y1, double z1, float alpha = 1) {
  SimMove m;
  m.p0 = {float(x0), float(y0), float(z0)};
  m.p1 = {float(x1), float(y1), float(z1)};
  m.colour = {0.2f, 0.4f, 0.6f, alpha};
  return m;
}

// Appends a run without going through a toolpath, so it has to keep the sim's rules itself: the
// run covers exactly the moves added, zShifts has one entry per move, and whatever was derived
// from the old move list, the upload and the distances, is marked stale.
void addRun(StockSim& sim, const Tool& tool, const std::vector<SimMove>& moves) {
  SimToolRun run;
  run.tool = tool;
  run.firstMove = simMoveCount(sim);
  run.moveCount = int32_t(moves.size());
  sim.moves.insert(sim.moves.end(), moves.begin(), moves.end());
  sim.zShifts.resize(sim.moves.size(), 0.0f);
  sim.toolRuns.push_back(run);
  sim.movesUploaded = false;
  sim.distances.clear();
}

Tool makeTool(ToolKind kind, double diameter, double tip = 0, double angle = 0, double corner = 0) {
  Tool t = newTool("t", kind, diameter);
  t->tipDiameter = tip;
  t->includedAngle = angle;
  t->cornerRadius = corner;
  return t;
}

// A 64 x 64 mm block of 256 x 256 cells of 0.25 mm, from z = -10 to 20.
class StockGl : public ::testing::Test {
 protected:
  // The context has to exist before newStockSim, which creates GPU objects. resetStock then gives
  // the uncut block that the tests start from.
  void SetUp() override {
    ensureGlContext();
    sim = newStockSim(0, 0, 64, 64, kBottom, kTop, 256);
    resetStock(*sim);
  }
  void TearDown() override {
    // If SetUp stops before the sim is made there is nothing to release.
    if (sim) releaseSimGpu(*sim);
  }
  float at(const std::vector<float>& h, int32_t col, int32_t row) { return h[size_t(row) * sim->cols + col]; }
  // Every cell lies within the reference's heights round it (cells of a cut's edge may go either
  // way), and the cut is no speck.
  void expectWithinReference(const std::vector<float>& got, const std::vector<float>& ref) {
    // A ten-thousandth of the block's 30 mm thickness, which is 0.003 mm.
    const double tol = 1e-4 * (kTop - kBottom);
    int bad = 0, cut = 0;
    for (int32_t row = 0; row < sim->rows; ++row) {
      for (int32_t col = 0; col < sim->cols; ++col) {
        // The lowest and highest reference height among the cell and its eight neighbours, clamped
        // at the block's border. A cell on a cut's edge may then be cut in one result and not in
        // the other, while a cell well inside a cut gets a narrow range.
        float lo = 1e30f, hi = -1e30f;
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            int32_t x = std::clamp(col + dx, 0, sim->cols - 1), y = std::clamp(row + dy, 0, sim->rows - 1);
            lo = std::min(lo, ref[size_t(y) * sim->cols + x]);
            hi = std::max(hi, ref[size_t(y) * sim->cols + x]);
          }
        float z = at(got, col, row);
        if (z < kTop) ++cut;
        // The count goes up only for cells that are out of range. The first five are reported one
        // by one and the rest just counted, so a broken cutter does not flood the log.
        if ((z < lo - tol || z > hi + tol) && ++bad <= 5)
          ADD_FAILURE() << "cell " << col << "," << row << ": " << z << " outside " << lo << ".." << hi;
      }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(cut, 300);
  }
  static constexpr double kBottom = -10, kTop = 20;
  StockSimRef sim;
};

TEST(StockGrid, SizesAndSnapshotBudget) {
  struct Case {
    double w, h;
    int64_t res;
    double cell;
    int32_t cols, rows;
  };
  // 600 / 1000 gives cells of 0.6 and 300 / 0.6 = 500 rows. A resolution of 10 is raised to 64
  // columns, so cells are 9.375. In the last case 5 / 15.625 is less than one row, and the count
  // is raised to 8.
  for (const Case& c : {Case{600, 300, 1000, 0.6, 1000, 500}, Case{600, 300, 10, 9.375, 64, 32},
                        Case{1000, 5, 64, 1000.0 / 64, 64, 8}}) {
    SimGrid g = simGridFor(c.w, c.h, c.res);
    EXPECT_DOUBLE_EQ(g.cell, c.cell);
    EXPECT_EQ(g.cols, c.cols);
    EXPECT_EQ(g.rows, c.rows);
  }
  // The three figures fit a budget of 15,000,000 cells over all snapshots: 15,000,000 / 1,875,000
  // = 8, just under 2 for 7,503,000 cells, which leaves 1, and 3.75 for 4,000,000 cells, which
  // leaves 3.
  EXPECT_EQ(simMaxSnapshots(1500, 1250), 8);  // 1,875,000 cells
  EXPECT_EQ(simMaxSnapshots(3000, 2501), 1);  // above 7,500,000 cells
  EXPECT_EQ(simMaxSnapshots(2000, 2000), 3);
  // A grid from a damaged file: sizes not numbers or far too large keep a grid that means something.
  SimGrid nan = simGridFor(NAN, 10, 100);
  EXPECT_EQ(nan.cols, 8);
  EXPECT_EQ(nan.rows, 8);
  SimGrid huge = simGridFor(1e300, 1e-300, 100);
  EXPECT_EQ(huge.cols, 100);
  EXPECT_EQ(huge.rows, 8);
}

TEST(StockGrid, OverflowRaisesBeforeAnyGpuObject) {
  RecordingGpu rec;
  RecordingGpuScope scope(rec);
  // 20000 x 20000 cells x 8 bytes passes 32 bits.
  EXPECT_THROW(newStockSim(0, 0, 20000, 20000, 0, 10, 20000), OverflowError);
  EXPECT_TRUE(rec.calls.empty());
  // 16384 x 16385 cells at 8 bytes are 2,147,614,720 bytes, a little above the signed 32-bit limit
  // of 2,147,483,647.
  EXPECT_THROW(simMaxSnapshots(16384, 16385), OverflowError);
}

// Counts recorded calls by name. The opening bracket belongs to the match: without it
// gpuNewTexture would also count each gpuNewTextureTarget.
int countCalls(const RecordingGpu& rec, const std::string& op) {
  return int(std::count_if(rec.calls.begin(), rec.calls.end(),
                           [&](const std::string& c) { return c.rfind(op + "(", 0) == 0; }));
}

TEST(StockGrid, IncompleteFramebufferLeavesNothingMade) {
  RecordingGpu rec;
  RecordingGpuScope scope(rec);
  rec.incompleteTextureTargets = true;
  try {
    newStockSim(0, 0, 100, 50, 0, 10, 128);
    FAIL() << "no error";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "Simulation framebuffer incomplete");
  }
  // Something must have been made before the failure, or the equal counts of made and destroyed
  // objects below would hold as 0 = 0 and prove nothing.
  EXPECT_GT(countCalls(rec, "gpuNewTexture"), 0);
  EXPECT_EQ(countCalls(rec, "gpuNewTexture"), countCalls(rec, "gpuDestroyTexture"));
  EXPECT_EQ(countCalls(rec, "gpuNewTextureTarget"), countCalls(rec, "gpuDestroyTarget"));
  EXPECT_EQ(countCalls(rec, "gpuNewMesh"), countCalls(rec, "gpuDestroyMesh"));
}

TEST(StockGrid, DrawStateComesBackWhenAPassRaises) {
  RecordingGpu rec;
  RecordingGpuScope scope(rec);
  gpuSetViewport(1, 2, 30, 40);
  gpuSetBlend(true);
  gpuSetScissorTest(true);
  try {
    // The scope object is destroyed while the exception unwinds, and that has to put the state
    // back. The values set inside differ from those set before it, so a state left behind would
    // show.
    DrawStateScope keep;
    gpuSetViewport(0, 0, 5, 5);
    gpuSetBlend(false);
    gpuSetScissorTest(false);
    throw ValueError("stop");
  } catch (const ValueError&) {
  }
  GpuRect v = gpuGetViewport();
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.height, 40);
  EXPECT_TRUE(gpuBlendEnabled());
  EXPECT_TRUE(gpuScissorEnabled());
}

TEST_F(StockGl, ResetGivesTheUncutTopInThePattern) {
  addRun(*sim, makeTool(ToolKind::endMill, 6), {cutMove(10, 10, 5, 50, 10, 5)});
  EXPECT_EQ(stepSim(*sim, -1), 1);
  resetStock(*sim);
  EXPECT_EQ(sim->done, 0);
  // A reset restores the block and the playback position but keeps the job, which can then be run
  // again. Dropping the moves is what clearSimJob is for.
  EXPECT_EQ(simMoveCount(*sim), 1);
  for (float z : readStockHeights(*sim)) ASSERT_EQ(z, float(kTop));
  EXPECT_EQ(readStockColours(*sim), readPatternColours(*sim));
}

// The kind is the number written on the reference's tool line, not the ToolKind. A form tool is 5
// when its outline is sampled from above, and 6 when it undercuts and needs the longer question.
struct CarveCase {
  const char* name;
  Tool tool;
  int kind;
};

// Writes the block, the cutter and the moves as the reference's text question. The radius r is
// passed in because it is not always the tool's own: a thin laser is widened and an undercutting
// cutter gets the radius it reaches from above.
std::string carveQuestion(const StockSim& sim, const CarveCase& c, double r, const std::vector<SimMove>& moves) {
  const ToolData& t = *c.tool;
  std::string q = "grid " + std::to_string(sim.cols) + " " + std::to_string(sim.rows) + " " + num(sim.originX) +
                  " " + num(sim.originY) + " " + num(sim.cell) + " " + num(sim.zTop) + "\n";
  q += "tool " + std::to_string(c.kind) + " " + num(r) + " " + num(t.tipDiameter / 2) + " " +
       num(toolHalfAngle(t)) + " " + num(t.cornerRadius) + "\n";
  // Heights that are not finite cannot go into the table as numbers. The height of the profile, at
  // least 0.01, stands in for them.
  auto finite = [&](double h) { return std::isfinite(h) ? h : std::max(profileHeight(t), 0.01); };
  if (c.kind == 5) {
    // The form cutter's outline as the tool model gives it, at the radii the program samples.
    q += "table 64";
    // Sample i lies at i * r / 63, so 64 samples include both the axis and the rim. For r = 4 they
    // are about 0.063 apart.
    for (int i = 0; i < 64; ++i) q += " " + num(finite(toolHeightAt(t, i * r / 63)));
    q += "\n";
  }
  if (c.kind == 6) {
    // An undercutting cutter: what a move from above reaches, its whole outline, and the top of
    // its lowest solid part, as the tool model gives them.
    q += "table 64";
    for (int i = 0; i < 64; ++i) q += " " + num(finite(toolColumnBaseAt(t, i * r / 63)));
    // The whole outline is sampled out to the tool's full radius, which can be wider than the r
    // that a move from above reaches.
    double rFull = toolRadius(t), openMax = -1e30;
    q += "\nfull " + num(rFull) + " 64";
    for (int i = 0; i < 64; ++i) q += " " + num(finite(toolHeightAt(t, i * rFull / 63)));
    q += "\nopen 64";
    for (int i = 0; i < 64; ++i) {
      double top = toolFirstSolidTopAt(t, i * rFull / 63);
      // Tops of 500000 and more are written as 1e6 and kept out of openMax, which is the highest
      // of the remaining ones. Plus infinity is caught by that test too, so the isinf below sees
      // only minus infinity, written as -1e30.
      if (top < 500000) openMax = std::max(openMax, top);
      q += " " + num(top >= 500000 ? 1e6 : (std::isinf(top) ? -1e30 : top));
    }
    q += "\nopenmax " + num(openMax) + "\n";
  }
  for (const SimMove& m : moves)
    q += "move " + num(m.p0[0]) + " " + num(m.p0[1]) + " " + num(m.p0[2]) + " " + num(m.p1[0]) + " " +
         num(m.p1[1]) + " " + num(m.p1[2]) + "\n";
  return q;
}

TEST_F(StockGl, CuttersAgainstTheCarvingReference) {
  Tool form = makeTool(ToolKind::formTool, 8);
  // Points are radius and height, from the axis outwards: rising to 1.5 at the rim of radius 4,
  // then straight up.
  setFormProfile(*form, {{0, 0}, {1.5, 0.2}, {2.5, 1.2}, {4, 1.5}, {4, 10}});
  Tool laser = makeTool(ToolKind::laser, 0.1);
  Tool tslot = makeTool(ToolKind::formTool, 10);
  setFormProfile(*tslot, {{0, 0}, {5, 0}, {5, 2}, {2, 2}, {2, 20}});
  Tool thread = makeTool(ToolKind::threadMill, 8);
  thread->threadPitch = 1.5;
  thread->threadTeeth = 2;
  thread->fluteLength = 6;
  // Both tools are sent to the reference as kind 6, so the tool model has to agree that they
  // undercut.
  ASSERT_TRUE(formToolUndercuts(*tslot));
  ASSERT_TRUE(formToolUndercuts(*thread));
  std::vector<CarveCase> cases = {
      {"flat", makeTool(ToolKind::endMill, 6), 0},
      {"ball", makeTool(ToolKind::ballNose, 6), 1},
      {"vee", makeTool(ToolKind::vBit, 12, 0.4, 60), 2},
      {"tapered ball", makeTool(ToolKind::taperedBallNose, 6, 1, 20), 3},
      {"radiused", makeTool(ToolKind::radiusedEndMill, 8, 0, 0, 1.5), 4},
      {"form profile", form, 5},
      {"laser", laser, 0},
      {"T-slot", tslot, 6},
      {"thread mill", thread, 6},
  };
  // Level, ramping gently and steeply (steeper than parts of the outlines), plunging and an arc cut
  // into straight pieces.
  std::vector<SimMove> moves = {cutMove(8, 10.1, 17, 56, 10.1, 17), cutMove(8, 25, 19, 56, 38, 14),
                                cutMove(6, 58, 19.8, 16, 56, 15.8), cutMove(30.3, 52.2, 20, 30.3, 52.2, 15)};
  const double cx = 48, cy = 50, rad = 9;
  // Half a circle in 24 pieces, sinking 0.05 with each from 16 to 14.8. Each piece ends at the
  // values the next one starts from, so there is no gap between them.
  for (int i = 0; i < 24; ++i) {
    double a0 = M_PI * i / 24, a1 = M_PI * (i + 1) / 24;
    moves.push_back(cutMove(cx + rad * std::cos(a0), cy + rad * std::sin(a0), 16 - 0.05 * i,
                            cx + rad * std::cos(a1), cy + rad * std::sin(a1), 16 - 0.05 * (i + 1)));
  }
  // An undercutting cutter plunges with its whole width, cuts a buried slot (and the ramping arc)
  // with what reaches it from above, and level slots whose lower part reaches the top with its whole
  // width.
  std::vector<SimMove> undercutMoves = {cutMove(12, 12, 20, 12, 12, 14), cutMove(12, 12, 14, 50, 14, 14),
                                        cutMove(10, 40, 18.6, 54, 44, 18.6), cutMove(30, 55, 18.9, 30, 60, 18.9)};
  // Skips the four straight moves at the head of the list and takes only the arc's pieces, so the
  // offset must follow any change in their number. For the T-slot, whose head is 2 high, a move at
  // 14 stays buried below the top at 20, while one at 18.6 reaches 20.6 and cuts its whole width.
  undercutMoves.insert(undercutMoves.end(), moves.begin() + 4, moves.end());
  for (const CarveCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearSimJob(*sim);
    resetStock(*sim);
    const std::vector<SimMove>& job = c.kind == 6 ? undercutMoves : moves;
    addRun(*sim, c.tool, job);
    EXPECT_EQ(stepSim(*sim, -1), int32_t(job.size()));
    std::vector<float> got = readStockHeights(*sim);
    // The laser's radius of 0.05 is far smaller than a cell and could pass between cell centres.
    // At 0.75 of a 0.25 mm cell it is 0.1875, more than the 0.177 from a cell's corner to its
    // centre, so the beam covers a centre wherever it stands.
    double r = c.tool->kind == ToolKind::laser ? std::max(toolRadius(*c.tool), 0.75 * sim->cell) : toolRadius(*c.tool);
    if (c.kind == 6) {
      // Takes the outermost of 257 sampled radii at which the column base is finite, and at least
      // half a cell. The reference then cuts with the radius that counts from above instead of the
      // full one.
      double reach = 0;
      for (int i = 0; i <= 256; ++i)
        if (std::isfinite(toolColumnBaseAt(*c.tool, i * r / 256))) reach = i * r / 256;
      r = std::max(reach, sim->cell / 2);
    }
    expectWithinReference(got, runOracle("carve", carveQuestion(*sim, c, r, job), got.size()));
  }
}

// An outline table that falls before it rises (a cupped tip, lowest on a ring off the axis), as no
// tool the model builds gives yet: ramping up and down, the cutter rests lowest on that ring, on
// the far side of the nearest point too where the move ends.
TEST_F(StockGl, ASampledOutlineThatFallsOutwards) {
  const double r = 4;
  // Filled in by hand, since the outline wanted here does not come from a tool. The reach is the
  // radius plus one and a half cells, 4.375 mm, which leaves a margin round the path.
  CutterShape cup;
  cup.kind = 5;
  cup.r = float(r);
  cup.reach = 1.5 * sim->cell + r;
  std::string table = "table 64";
  for (int i = 0; i < 64; ++i) {
    double d = i * r / 63;
    // The outline starts at 0.8 on the axis, falls to 0 on the ring at 1.5, rises to 1.2 at 3 and
    // ends at 1.3 at the rim.
    double h = d < 1.5 ? 0.8 * (1.5 - d) / 1.5 : (d < 3 ? 0.8 * (d - 1.5) : 1.2 + 0.1 * (d - 3));
    cup.prof[size_t(i)] = float(h);
    // The stored float is written, not the double it came from, so the reference works from
    // exactly the same table as the cutter.
    table += " " + num(cup.prof[size_t(i)]);
  }
  const std::vector<SimMove> moves = {cutMove(6, 58, 19.8, 16, 56, 15.8), cutMove(8, 25, 19, 56, 38, 14),
                                      cutMove(40, 10, 17, 44, 12, 17.5), cutMove(10, 10.1, 17, 30, 10.1, 17)};
  // Calls the cutting step directly, without a run or stepSim. It returns the rectangle it
  // touched, which still has to be uploaded.
  uploadCutRect(*sim, cutMovesOnCpu(*sim, cup, moves.data(), int32_t(moves.size())));
  std::vector<float> got = readStockHeights(*sim);
  std::string q = "grid " + std::to_string(sim->cols) + " " + std::to_string(sim->rows) + " " + num(sim->originX) +
                  " " + num(sim->originY) + " " + num(sim->cell) + " " + num(sim->zTop) + "\ntool 5 " + num(r) +
                  " 0 0 0\n" + table + "\n";
  for (const SimMove& m : moves)
    q += "move " + num(m.p0[0]) + " " + num(m.p0[1]) + " " + num(m.p0[2]) + " " + num(m.p1[0]) + " " +
         num(m.p1[1]) + " " + num(m.p1[2]) + "\n";
  expectWithinReference(got, runOracle("carve", q, got.size()));
}

// Level moves along x at a cell row's centre: at interior cells the height is the cutter's outline
// at the cell's distance from the path.
TEST_F(StockGl, LevelMovesEqualTheClosedForm) {
  struct Case {
    const char* name;
    Tool tool;
    double z;
  };
  std::vector<Case> cases = {{"flat", makeTool(ToolKind::endMill, 6), 5},
                             {"ball", makeTool(ToolKind::ballNose, 6), 5},
                             {"vee", makeTool(ToolKind::vBit, 20, 0, 90), -3}};
  // With cells of 0.25, row 128 has its centre at 128.5 * 0.25 = 32.125. The path runs along that
  // row, and the other rows lie at whole multiples of 0.25 from it.
  const double y = 32.125;  // a cell centre
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearSimJob(*sim);
    resetStock(*sim);
    addRun(*sim, c.tool, {cutMove(10, y, c.z, 50, y, c.z)});
    stepSim(*sim, -1);
    std::vector<float> h = readStockHeights(*sim);
    double r = toolRadius(*c.tool);
    for (int32_t row = 0; row < sim->rows; ++row) {
      double d = std::fabs((row + 0.5) * sim->cell - y);
      // Rows close to the rim or outside it are left out, so just the outline itself is compared
      // and not where the cut ends.
      if (d > r - 0.2) continue;
      double want = std::min(kTop, c.z + toolHeightAt(*c.tool, d));
      // These columns have their centres between x = 15 and 45, within the path from 10 to 50. The
      // nearest point of the path is therefore straight across, and d is the true distance.
      for (int32_t col = 60; col < 180; col += 7) ASSERT_NEAR(at(h, col, row), want, 2e-4) << col << "," << row;
    }
  }
  // The Part's figures: a 6 mm ball at z = 5 leaves 8 three millimetres beside its path; a 90 degree
  // V-bit at z = -3 leaves -1 two millimetres beside it.
  clearSimJob(*sim);
  resetStock(*sim);
  addRun(*sim, makeTool(ToolKind::ballNose, 6), {cutMove(10, y, 5, 50, y, 5)});
  stepSim(*sim, -1);
  // Twelve rows of 0.25 make 3 mm, exactly the ball's radius, where its outline stands 3 above the
  // tip: 5 + 3 = 8. The cell is cut only because the rim counts as part of the cutter.
  EXPECT_NEAR(at(readStockHeights(*sim), 128, 128 + 12), 8.0, 1e-4);
  clearSimJob(*sim);
  resetStock(*sim);
  addRun(*sim, makeTool(ToolKind::vBit, 20, 0, 90), {cutMove(10, y, -3, 50, y, -3)});
  stepSim(*sim, -1);
  EXPECT_NEAR(at(readStockHeights(*sim), 128, 128 + 8), -1.0, 1e-4);
}

TEST_F(StockGl, PlungesTravelsAndTheRadiusBoundary) {
  const double c = 32.125;
  // A travel cuts nothing; a 6 mm flat plunge takes every cell within 3 mm (the boundary included).
  addRun(*sim, makeTool(ToolKind::endMill, 6), {cutMove(10, 10, -5, 50, 50, -5, 0), cutMove(c, c, 20, c, c, 12)});
  // The travel cuts nothing but still counts as a step, so both moves are reported.
  EXPECT_EQ(stepSim(*sim, -1), 2);
  std::vector<float> h = readStockHeights(*sim);
  for (int32_t row = 0; row < sim->rows; ++row)
    for (int32_t col = 0; col < sim->cols; ++col) {
      // The differences are multiples of 0.25, which binary holds exactly. A cell twelve rows or
      // columns away gives exactly 3, so the test on the boundary does not hang on rounding.
      double d = std::hypot((col + 0.5) * sim->cell - c, (row + 0.5) * sim->cell - c);
      ASSERT_EQ(at(h, col, row), d <= 3 ? 12.0f : float(kTop)) << col << "," << row;
    }
}

TEST_F(StockGl, OffGridAndNotANumberMovesCutAndMarkNothing) {
  addRun(*sim, makeTool(ToolKind::endMill, 6),
         {cutMove(1e30, 1e30, 0, 2e30, 2e30, 0), cutMove(NAN, 5, 0, 10, NAN, 0), cutMove(-1e12, 5, 0, -1e12 + 1, 5, 0)});
  // Moves that cannot touch the block are still passed and counted. Otherwise playback would stop
  // at them. In the third, the added 1 is lost in a float near 1e12, so its two ends coincide.
  EXPECT_EQ(stepSim(*sim, -1), 3);
  for (float z : readStockHeights(*sim)) ASSERT_EQ(z, float(kTop));
  int32_t x0, y0, x1, y1;
  // False means that the move covers no cell. The four corner values are not initialised here and
  // must not be read after it.
  EXPECT_FALSE(simMoveCellRect(*sim, sim->moves[0], 2, x0, y0, x1, y1));
  EXPECT_FALSE(simMoveCellRect(*sim, sim->moves[1], 2, x0, y0, x1, y1));
  EXPECT_FALSE(simMoveCellRect(*sim, sim->moves[2], 2, x0, y0, x1, y1));
}

// Passes run across the block to and fro, each 0.01 lower than the last. They are spread from y =
// 4 towards 60 and climb 0.3 each. With 200 passes the spacing is 0.28, so a 3 mm cutter overlaps
// its earlier cuts.
std::vector<SimMove> zigzag(int n) {
  std::vector<SimMove> out;
  for (int i = 0; i < n; ++i) {
    double y = 4 + 56.0 * i / n;
    out.push_back(cutMove(i % 2 ? 60 : 4, y, 15 - 0.01 * i, i % 2 ? 4 : 60, y + 0.3, 15 - 0.01 * i));
  }
  return out;
}

TEST_F(StockGl, RewindToASnapshotAndForwardIsBitIdentical) {
  addRun(*sim, makeTool(ToolKind::ballNose, 3), zigzag(200));
  EXPECT_EQ(stepSim(*sim, -1), 200);
  // 200 / 9 + 1 = 23 in whole numbers, where 9 is one more than the 8 snapshots allowed for this
  // block.
  EXPECT_EQ(sim->snapshotInterval, 200 / 9 + 1);
  std::vector<float> direct = readStockHeights(*sim);
  std::vector<uint8_t> directColours = readStockColours(*sim);

  rewindSim(*sim, 100, false);
  // Snapshots lie at multiples of 23, and 4 * 23 = 92 is the last that does not pass 100. The
  // remaining 8 moves have to be cut again to get there.
  EXPECT_EQ(sim->done, 92);
  EXPECT_EQ(stepSim(*sim, 100 - sim->done), 8);
  stepSim(*sim, -1);
  std::vector<float> again = readStockHeights(*sim);
  ASSERT_EQ(again.size(), direct.size());
  EXPECT_EQ(std::memcmp(again.data(), direct.data(), direct.size() * 4), 0);
  EXPECT_EQ(readStockColours(*sim), directColours);

  rewindSim(*sim, 10, false);  // before the first snapshot: the uncut block
  EXPECT_EQ(sim->done, 0);
  rewindSim(*sim, 150, false);  // ahead of done: nothing
  EXPECT_EQ(sim->done, 0);
}

// What the textures hold, read from them rather than from the processor's copy.
std::vector<float> textureDepths(StockSim& sim) {
  std::vector<float> out(size_t(sim.cols) * sim.rows);
  gpuReadTargetDepth(sim.simTarget, 0, 0, sim.cols, sim.rows, out.data());
  return out;
}
std::vector<uint8_t> textureColours(StockSim& sim) {
  std::vector<uint8_t> out(size_t(sim.cols) * sim.rows * 4);
  gpuReadTargetPixels(sim.simTarget, 0, 0, sim.cols, sim.rows, out.data());
  return out;
}

// Large batches are cut in bands of rows across the cores; one move at a time is cut on the calling
// thread. Both give the same block, bit for bit, with a tool change and a rubbing shank among them.
TEST_F(StockGl, BandsAcrossTheCoresCutAsOneMoveAtATime) {
  Tool vee = makeTool(ToolKind::vBit, 12, 0.4, 60);
  Tool narrow = makeTool(ToolKind::endMill, 2);
  // The shank is wider than the cutter and starts 2 mm above the tip. With the tip at 17.5 it
  // stands at 19.5, below the block's top at 20, so it rubs.
  narrow->shankDiameter = 6;
  narrow->fluteLength = 2;
  std::vector<SimMove> diagonal;
  for (int i = 0; i < 40; ++i)
    diagonal.push_back(cutMove(4 + i, 6 + 1.3 * i, 17 - 0.1 * i, 10 + i, 60 - 1.2 * i, 16 + 0.05 * i));
  auto load = [&](StockSim& s) {
    s.noSnapshots = true;
    s.checkShank = true;
    addRun(s, makeTool(ToolKind::ballNose, 3), zigzag(200));
    addRun(s, vee, diagonal);
    addRun(s, narrow, {cutMove(8, 33, 17.5, 56, 35, 17.5), cutMove(30, 8, 18, 34, 58, 17)});
  };
  load(*sim);
  EXPECT_EQ(stepSim(*sim, -1), 242);
  // The second block is local to the test. TearDown knows only the fixture's sim, so this one is
  // released by hand at the end.
  StockSimRef single = newStockSim(0, 0, 64, 64, kBottom, kTop, 256);
  resetStock(*single);
  load(*single);
  while (!simFinished(*single)) ASSERT_EQ(stepSim(*single, 1), 1);
  std::vector<float> bands = readStockHeights(*sim), one = readStockHeights(*single);
  ASSERT_EQ(bands.size(), one.size());
  EXPECT_EQ(std::memcmp(bands.data(), one.data(), bands.size() * 4), 0);
  EXPECT_EQ(readStockColours(*sim), readStockColours(*single));
  // More than 20000 of the 65536 cells must be cut, so that the comparison is not one of two
  // nearly untouched blocks.
  EXPECT_GT(std::count_if(bands.begin(), bands.end(), [](float z) { return z < float(kTop); }), 20000);
  releaseSimGpu(*single);
}

// The block cut on the processor reaches the textures that the views draw from, through cutting,
// a move cut in part, a rewind and a written patch.
TEST_F(StockGl, TexturesHoldWhatWasCut) {
  addRun(*sim, makeTool(ToolKind::ballNose, 3), zigzag(200));
  // Compares the textures with the processor's copy byte for byte. That copy counts only while
  // cutCopyHeld is set, so this is checked first. A failed ASSERT leaves just the lambda, not the
  // test.
  auto same = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(sim->cutCopyHeld);
    std::vector<float> depths = textureDepths(*sim);
    EXPECT_EQ(std::memcmp(depths.data(), sim->cutDepths.data(), depths.size() * 4), 0);
    EXPECT_EQ(textureColours(*sim), sim->cutColours);
  };
  stepSim(*sim, 150);
  same("cut");
  cutPartialMove(*sim, 150, 0.5);
  same("part of a move");
  rewindSim(*sim, 100, false);
  // A rewind changes the block without keeping the processor's copy. The next step has to have a
  // valid copy again before it cuts, or the textures would be overwritten with heights from before
  // the rewind.
  EXPECT_FALSE(sim->cutCopyHeld);
  stepSim(*sim, -1);
  same("after a rewind");
  std::vector<float> patch(16 * 8, 3.0f);
  std::vector<uint8_t> paint(16 * 8 * 4, 200);
  writeStockPatch(*sim, 250, 20, 16, 8, patch, paint, true);  // reaches past the right edge
  same("a patch");
  // The patch covers columns 250 to 265, of which 250 to 255 lie on the grid, and rows 20 to 27.
  // This is its last cell on the block, in the far corner.
  EXPECT_NEAR(readStockHeights(*sim)[size_t(27) * sim->cols + 255], 3.0, 1e-5);
}

TEST_F(StockGl, RewindPicksTheLatestSnapshotAtOrBeforeTheTarget) {
  addRun(*sim, makeTool(ToolKind::ballNose, 3), zigzag(1000));
  uploadSimMoves(*sim);
  // 1000 / 9 + 1 = 112, so snapshots fall at 112, 224, 336 and so on.
  EXPECT_EQ(sim->snapshotInterval, 112);
  EXPECT_EQ(stepSim(*sim, -1), 1000);
  EXPECT_TRUE(hasSnapshotAt(*sim, 224));
  EXPECT_TRUE(hasSnapshotAt(*sim, 336));
  rewindSim(*sim, 300, false);
  // 336 is already past the target of 300, so 224 is the one to go back to. The target of 100
  // further down lies before the first snapshot at 112 and leads back to the uncut block.
  EXPECT_EQ(sim->done, 224);
  rewindSim(*sim, 100, true);
  EXPECT_EQ(sim->done, 0);
}

TEST_F(StockGl, PartialMoveCutsItsFirstPart) {
  Tool tool = makeTool(ToolKind::endMill, 3);
  addRun(*sim, tool, {cutMove(10, 32, 15, 20, 32, 15), cutMove(20, 32, 15, 30, 32, 15, 0)});
  cutPartialMove(*sim, 0, 0.5);
  // A part of a move changes the stock but not the count of moves done, so the move is still to be
  // cut in full later.
  EXPECT_EQ(sim->done, 0);
  std::vector<float> half = readStockHeights(*sim);
  cutPartialMove(*sim, 1, 1.0);  // a travel: nothing
  cutPartialMove(*sim, 0, 0.0);  // nothing
  EXPECT_EQ(readStockHeights(*sim), half);

  StockSimRef other = newStockSim(0, 0, 64, 64, kBottom, kTop, 256);
  resetStock(*other);
  // The first half of the move from x = 10 to 20 written as a move of its own, ending at 15. The
  // two blocks have to agree bit for bit.
  addRun(*other, tool, {cutMove(10, 32, 15, 15, 32, 15)});
  stepSim(*other, -1);
  std::vector<float> first = readStockHeights(*other);
  EXPECT_EQ(std::memcmp(half.data(), first.data(), half.size() * 4), 0);

  // A fraction above 1 is held at 1: the result equals the whole move to x = 20 and does not run
  // on to 25. Cutting over the half made earlier leaves no trace of it.
  cutPartialMove(*sim, 0, 1.5);
  clearSimJob(*other);
  resetStock(*other);
  addRun(*other, tool, {cutMove(10, 32, 15, 20, 32, 15)});
  stepSim(*other, -1);
  EXPECT_EQ(readStockHeights(*sim), readStockHeights(*other));
  releaseSimGpu(*other);
}

TEST(StockPlayback, DistancesAndPositions) {
  StockSim sim;
  EXPECT_EQ(simProgress(sim), 1.0);
  EXPECT_EQ(simMoveAtDistance(sim, 3), std::make_pair(0, 0.0));
  // The moves are 10, 0 and 5 long. The middle one is a travel that stays in place, and the last
  // rises 4 while going 3 sideways.
  sim.moves = {cutMove(0, 0, 0, 10, 0, 0), cutMove(10, 0, 0, 10, 0, 0, 0), cutMove(10, 0, 0, 10, 3, 4)};
  sim.zShifts = {0, 0, 1.5f};
  sim.dwellDistances[2] = 20;
  struct Case {
    double at;
    int32_t move;
    double fraction;
  };
  // Distance 10 is both the end of move 0 and the place of the move without length, and the answer
  // is the start of move 2. At 15 and beyond the index is 3, one past the last move. 12.5 is 2.5
  // into the 5 of move 2.
  for (const Case& c : {Case{10, 2, 0}, Case{15, 3, 0}, Case{99, 3, 0}, Case{5, 0, 0.5}, Case{12.5, 2, 0.5},
                        Case{0, 0, 0}, Case{-1, 0, 0}}) {
    auto [m, f] = simMoveAtDistance(sim, c.at);
    EXPECT_EQ(m, c.move) << c.at;
    EXPECT_DOUBLE_EQ(f, c.fraction) << c.at;
  }
  // The dwell of 20 on move 2 is not part of the total, which is only the lengths 10 + 0 + 5.
  EXPECT_DOUBLE_EQ(simTotalDistance(sim), 15);
  EXPECT_DOUBLE_EQ(simDistanceAt(sim, 2, 0.4), 12);
  EXPECT_DOUBLE_EQ(simDistanceAt(sim, 9, 0.4), 15);
  EXPECT_TRUE(simMoveIsRapid(sim, 1));
  EXPECT_FALSE(simMoveIsRapid(sim, 7));
  // The programmed end is the cut one plus the move's shift: 4 + 1.5.
  EXPECT_DOUBLE_EQ(simMoveEnd(sim, 2).z, 5.5);
  EXPECT_DOUBLE_EQ(simMoveStart(sim, -1).x, 0);
  EXPECT_DOUBLE_EQ(simMoveDwell(sim, 2), 20);
  EXPECT_DOUBLE_EQ(simMoveDwell(sim, 1), 0);
  sim.done = 1;
  // Progress goes by the number of moves, 1 of 3, not by distance, which would give 10 of 15.
  EXPECT_NEAR(simProgress(sim), 1.0 / 3, 1e-15);
  EXPECT_FALSE(simFinished(sim));
}

TEST(StockTurning, TurnedCellIndex) {
  // Turned left to right a cell stays in its row and column 0 becomes 99. In the other direction
  // the column stays and row 5 of 50 becomes 49 - 5 = 44.
  EXPECT_EQ(turnedCellIndex(100, 50, true, 5 * 100 + 0), 5 * 100 + 99);
  EXPECT_EQ(turnedCellIndex(100, 50, false, 5 * 100 + 0), 44 * 100 + 0);
}

TEST_F(StockGl, TurningOverAFreshBlockAPocketAndAHole) {
  // A pocket 3 mm deep at the left, a hole through at the right.
  Tool tool = makeTool(ToolKind::endMill, 4);
  addRun(*sim, tool, {cutMove(10, 32, kTop - 3, 12, 32, kTop - 3), cutMove(50, 32, kBottom, 50, 32, kBottom)});
  stepSim(*sim, -1);
  // Both have to be read before the turn, which moves the cells and puts the pattern on the new
  // top.
  std::vector<uint8_t> cutColours = readStockColours(*sim);
  std::vector<uint8_t> pattern = readPatternColours(*sim);
  sim->flipHorizontal = true;
  syncSimAtMark(*sim);
  EXPECT_TRUE(sim->turned);
  std::vector<float> top = readStockHeights(*sim);
  std::vector<float> other = readStockFloors(*sim);
  std::vector<uint8_t> colours = readStockColours(*sim);
  // Dividing by the cell size and cutting off the fraction gives the cell that holds the point: x
  // = 11 lies in column 44.
  auto cellOf = [&](double x, double y) { return size_t(int32_t(y / sim->cell)) * sim->cols + size_t(int32_t(x / sim->cell)); };
  auto turned = [&](size_t k) { return size_t(turnedCellIndex(sim->cols, sim->rows, true, int64_t(k))); };
  size_t pocket = cellOf(11, 32), hole = cellOf(50, 32), plain = cellOf(30, 10);
  EXPECT_FLOAT_EQ(top[turned(pocket)], float(kTop));
  // Turning mirrors heights about the block's middle: the pocket's floor at 17 becomes 20 - 10 -
  // 17 = -7 on the underside, 3 above the bottom.
  EXPECT_FLOAT_EQ(other[turned(pocket)], float(kBottom + 3));
  // A hole does not follow that rule, since its mirrored height would be the top at 20. Both
  // surfaces are put at the bottom instead, so no material lies between them.
  EXPECT_EQ(top[turned(hole)], float(kBottom));
  EXPECT_EQ(other[turned(hole)], float(kBottom));
  EXPECT_TRUE(std::equal(&colours[turned(hole) * 4], &colours[turned(hole) * 4 + 4], &cutColours[hole * 4]));
  EXPECT_EQ(top[turned(plain)], float(kTop));
  EXPECT_EQ(other[turned(plain)], float(kBottom));
  // The uncut face shows the pattern, mirrored like the cells; the old top's colours are kept below.
  EXPECT_TRUE(std::equal(&colours[turned(plain) * 4], &colours[turned(plain) * 4 + 4], &pattern[plain * 4]));
  ASSERT_TRUE(sim->otherColours);
  EXPECT_TRUE(std::equal(&(*sim->otherColours)[turned(plain) * 4], &(*sim->otherColours)[turned(plain) * 4 + 4],
                         &cutColours[plain * 4]));
}

TEST_F(StockGl, DoubleSidedJobTurnsAtTheMark) {
  Tool tool = makeTool(ToolKind::endMill, 4);
  addRun(*sim, tool, {cutMove(10, 10, 15, 20, 10, 15), cutMove(10, 50, 15, 20, 50, 15)});
  sim->mark = 1;
  EXPECT_EQ(stepSim(*sim, 1), 1);
  // The turn comes within the step that reaches the mark. The second move would then be cut into
  // the new top.
  EXPECT_TRUE(sim->turned);
  EXPECT_FALSE(simSingleSided(*sim));
}

TEST_F(StockGl, LoadingSavedHeights) {
  std::vector<float> saved(size_t(sim->cols) * sim->rows);
  // The heights run through -10 to just under 19 in an uneven pattern, so a shifted or swapped
  // cell would show.
  for (size_t k = 0; k < saved.size(); ++k) saved[k] = float(kBottom + std::fmod(k * 0.37, 29.0));
  loadStockHeights(*sim, sim->cols, sim->rows, saved, {});
  std::vector<float> back = readStockHeights(*sim);
  for (size_t k = 0; k < saved.size(); ++k) ASSERT_NEAR(back[k], saved[k], 2e-6) << k;

  // Half the columns: bilinear between neighbours, the edge values at the outermost cells.
  int32_t w = sim->cols / 2, h = sim->rows;
  std::vector<float> halfCols(size_t(w) * h);
  std::string q = "src " + std::to_string(w) + " " + std::to_string(h) + "\n";
  for (size_t k = 0; k < halfCols.size(); ++k) {
    halfCols[k] = float(std::sin(k * 0.01) * 8 + 5);
    q += num(halfCols[k]) + " ";
  }
  q += "\ndst " + std::to_string(sim->cols) + " " + std::to_string(sim->rows) + "\n";
  std::vector<uint8_t> before = readStockColours(*sim);
  loadStockHeights(*sim, w, h, halfCols, {});
  std::vector<float> ref = runOracle("bilinear", q, saved.size());
  back = readStockHeights(*sim);
  for (size_t k = 0; k < back.size(); ++k) ASSERT_NEAR(back[k], ref[k], 1e-5) << k;
  EXPECT_EQ(readStockColours(*sim), before);  // without colours the block keeps its own

  // A saved job whose w x h wraps 32 bits with a short array changes nothing.
  std::vector<float> sixteen(16, float(kBottom));
  // 65536 x 65536 is exactly 2^32, which is 0 in 32 bits, and any array would seem long enough for
  // 0 cells. The count has to be made in 64 bits for the sixteen values to be refused.
  loadStockHeights(*sim, 65536, 65536, sixteen, {});
  loadOtherSideHeights(*sim, 65536, 65536, sixteen);
  EXPECT_EQ(readStockHeights(*sim), back);
  EXPECT_FALSE(sim->otherHeights);
}

TEST_F(StockGl, MaterialPatternAgainstNumpy) {
  for (MaterialSkin skin : {MaterialSkin::pine, MaterialSkin::mdf, MaterialSkin::granite, MaterialSkin::marble,
                            MaterialSkin::brass, MaterialSkin::slate}) {
    SCOPED_TRACE(materialSkinName(skin));
    setSimMaterial(*sim, skin);
    std::vector<uint8_t> got = readPatternColours(*sim);
    auto m = MaterialSkin(skin);
    // The pattern's figures come from the same skin functions that the program uses. What is
    // compared is the drawing done with them, not the figures.
    SkinPattern p = skinPattern(m);
    auto base = skinBaseColor(m);
    std::string q = "grid " + std::to_string(sim->cols) + " " + std::to_string(sim->rows) + " " + num(sim->cell) +
                    " 0 0\nskin " + std::to_string(skinPatternKind(m)) + " " + num(base[0]) + " " + num(base[1]) +
                    " " + num(base[2]) + " " + num(p.ringSpacing) + " " + num(p.contrast) + " " + num(p.amount) +
                    " " + num(p.slate) + "\n";
    std::vector<float> ref = runOracle("pattern", q, size_t(sim->cols) * sim->rows * 3);
    int bad = 0;
    // The pixels read back have four channels and the reference three, hence the two strides. A
    // difference of up to 2 out of 255 is allowed for rounding.
    for (size_t k = 0; k < size_t(sim->cols) * sim->rows; ++k)
      for (int c = 0; c < 3; ++c)
        if (std::fabs(got[k * 4 + c] - ref[k * 3 + c]) > 2 && ++bad <= 5)
          ADD_FAILURE() << "texel " << k << " channel " << c << ": " << int(got[k * 4 + c]) << " vs " << ref[k * 3 + c];
    EXPECT_EQ(bad, 0);
  }
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

TEST_F(StockGl, StepCountsSnapshotsAndTravels) {
  std::vector<SimMove> travels;
  for (int i = 0; i < 10; ++i) travels.push_back(cutMove(10 + i, 10, -5, 11 + i, 30, -5, 0));
  addRun(*sim, makeTool(ToolKind::endMill, 6), travels);
  // A step of no moves still uploads the job.
  EXPECT_EQ(stepSim(*sim, 0), 0);
  EXPECT_TRUE(sim->movesUploaded);
  EXPECT_EQ(stepSim(*sim, -1), 10);
  EXPECT_EQ(sim->done, 10);
  for (float z : readStockHeights(*sim)) ASSERT_EQ(z, float(kTop));

  clearSimJob(*sim);
  addRun(*sim, makeTool(ToolKind::endMill, 6), zigzag(64));
  uploadSimMoves(*sim);
  // A job of 64 moves gets no snapshots at all. 65 is the first count that does, with an interval
  // of 65 / 9 + 1 = 8.
  EXPECT_EQ(sim->snapshotInterval, 0);
  clearSimJob(*sim);
  addRun(*sim, makeTool(ToolKind::endMill, 6), zigzag(65));
  uploadSimMoves(*sim);
  EXPECT_EQ(sim->snapshotInterval, 65 / (sim->maxSnapshots + 1) + 1);
  resetStock(*sim);
  EXPECT_EQ(stepSim(*sim, 0), 0);  // cuts nothing, but one snapshot slot is ready
  EXPECT_EQ(sim->snapshots.size(), 1u);
  EXPECT_EQ(freeSnapshotSlots(*sim), 1);
}

TEST_F(StockGl, AWideShankRubsRed) {
  Tool tool = makeTool(ToolKind::endMill, 3);
  tool->shankDiameter = 6;
  // The shank begins 5 mm above the tip, so a cut at z = 10 brings its underside to 15.
  tool->fluteLength = 5;
  sim->checkShank = true;
  addRun(*sim, tool, {cutMove(10, 32.125, 10, 50, 32.125, 10)});
  stepSim(*sim, -1);
  std::vector<float> h = readStockHeights(*sim);
  std::vector<uint8_t> c = readStockColours(*sim);
  int32_t col = 120;
  for (int32_t row = 100; row < 160; ++row) {
    // The cutter's rim is at 1.5 and the shank's at 3. Cells within about 0.1 of either are left
    // unchecked, since they may fall on either side.
    double d = std::fabs((row + 0.5) * sim->cell - 32.125);
    size_t k = size_t(row) * sim->cols + col;
    if (d <= 1.4) {
      EXPECT_NEAR(h[k], 10, 1e-4) << row;
    } else if (d > 1.6 && d < 2.9) {
      EXPECT_NEAR(h[k], 15, 1e-4) << row;  // under the shank, which stands 5 mm above the tip
      EXPECT_EQ(c[k * 4], 230) << row;
      EXPECT_EQ(c[k * 4 + 1], 31) << row;
    } else if (d > 3.1) {
      EXPECT_EQ(h[k], float(kTop)) << row;
    }
  }
}

TEST_F(StockGl, PatternDrawnOnceContinuedByPatchesAndMirroredWhenTurned) {
  drawMaterialPattern(*sim);
  GpuTexture first = sim->patternTex;
  drawMaterialPattern(*sim);
  EXPECT_EQ(sim->patternTex, first);
  setSimMaterial(*sim, MaterialSkin::pine);
  EXPECT_EQ(sim->patternTex, first);  // the same skin: nothing
  setSimMaterial(*sim, MaterialSkin::oak);
  // Changing the skin drops the drawn pattern, and it is drawn again when next asked for. Keeping
  // it would show the old material.
  EXPECT_FALSE(sim->patternTex);

  StockSimRef parent = newStockSim(0, 0, 256, 64, kBottom, kTop, 512);
  setSimMaterial(*parent, MaterialSkin::walnut);
  ASSERT_DOUBLE_EQ(parent->cell, 0.5);
  StockSimRef patch = newPatchSim(*parent, 100, 0, 64, 64, 0.5);
  EXPECT_EQ(patch->material, MaterialSkin::walnut);
  // The patch starts at x = 100, which is column 200 of the parent at 0.5 a cell. Its pattern has
  // to go on from the parent's there and not begin afresh at its own corner.
  std::vector<uint8_t> whole = readPatternColours(*parent), part = readPatternColours(*patch);
  for (int32_t row = 0; row < 64; ++row)
    for (int32_t col = 0; col < 64; ++col)
      for (int k = 0; k < 4; ++k)
        ASSERT_EQ(part[(size_t(row) * 64 + col) * 4 + k], whole[(size_t(row) * parent->cols + 200 + col) * 4 + k]);
  releaseSimGpu(*patch);
  releaseSimGpu(*parent);

  for (bool flip : {true, false}) {
    setSimMaterial(*sim, MaterialSkin::pine);
    std::vector<uint8_t> pattern = readPatternColours(*sim);
    sim->flipHorizontal = flip;
    // Set by hand, without turning the stock: only the mirrored copy of the pattern is wanted,
    // which stockPatternTexture then draws into turnedPatternTarget.
    sim->turned = true;
    stockPatternTexture(*sim);
    std::vector<uint8_t> turned(pattern.size());
    gpuReadTargetPixels(sim->turnedPatternTarget, 0, 0, sim->cols, sim->rows, turned.data());
    // Samples every 97th cell. As 97 does not divide the 256 columns, the samples wander over the
    // whole width instead of staying in a few columns.
    for (int64_t k = 0; k < int64_t(sim->cols) * sim->rows; k += 97) {
      size_t j = size_t(turnedCellIndex(sim->cols, sim->rows, flip, k));
      ASSERT_TRUE(std::equal(&pattern[size_t(k) * 4], &pattern[size_t(k) * 4 + 4], &turned[j * 4])) << flip << " " << k;
    }
    sim->turned = false;
    // Going back to oak makes the call with pine in the next round a real change. With pine still
    // set it would do nothing.
    setSimMaterial(*sim, MaterialSkin::oak);
  }
}

}  // namespace
}  // namespace mirsel
