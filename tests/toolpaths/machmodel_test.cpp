/*
 * Compares the surface that a cutter's tip follows over a height grid with an outside oracle
 * script and with heights worked out by hand, then checks how machining models are built. For the
 * oracle, grid, cutter and result are packed into one byte string, and the script answers with
 * named numbers that the tests read as errors. The other tests use cutters or grids whose answer
 * is known in closed form. One test runs in a worker thread under a raised stop request and has to
 * clear that request before later tests run.
 */
#include "toolpaths/machmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "support/testsupport.h"
#include "base/errors.h"
#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

// Appends the raw bytes of the value, with no padding or type mark, so the argument's type alone
// fixes the layout. Passing a size_t where an int32_t stood would shift everything the oracle
// reads after it.
template <class T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The oracle's "name value" answers.
std::map<std::string, double> askOracle(const char* mode, const std::string& bytes) {
  return testsupport::askOracle(std::string(MIRSEL_SOURCE_DIR) + "/tests/toolpaths/data/tipsurface_oracle.py", mode,
                                bytes, "tipsurface.bin");
}

// The seed fixes the generator, so a failing case can be run again. Heights lie between -4 and 0,
// which keeps them between base and top, and the origin (3, -2) is off zero so that a lost origin
// shows.
MachiningModel randomModel(int32_t w, int32_t h, double cell, uint32_t seed) {
  MachiningModel m;
  m.grid = newHeightGrid(w, h, 3, -2, cell, 0);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> z(-4, 0);
  for (float& v : m.grid->data) v = z(rng);
  m.top = 0;
  m.bottom = -10;
  m.base = -4;
  return m;
}

Tool makeToolMachmodel(ToolKind kind, double diameter) {
  Tool t = newTool("t", kind, diameter);
  t->stepover = 1;
  return t;
}

struct ToolCase {
  const char* what;
  Tool tool;
};

// One cutter for each shape of underside. The 3.3 mm end mill has a radius of 1.65, which is no
// whole number of 0.5 cells, while the 3 mm ball nose reaches exactly 3 cells.
std::vector<ToolCase> oracleTools() {
  Tool vbit = makeToolMachmodel(ToolKind::vBit, 4);
  vbit->includedAngle = 60;
  Tool tbn = makeToolMachmodel(ToolKind::taperedBallNose, 4);
  tbn->tipDiameter = 1;
  tbn->includedAngle = 20;
  Tool rem = makeToolMachmodel(ToolKind::radiusedEndMill, 4);
  rem->cornerRadius = 1;
  Tool form = makeToolMachmodel(ToolKind::formTool, 4);
  setFormProfile(*form, formShapeProfile(FormShape::cove, 4, 2, 0, 0));
  return {{"End Mill", makeToolMachmodel(ToolKind::endMill, 3.3)},
          {"Ball Nose", makeToolMachmodel(ToolKind::ballNose, 3)},
          {"Radiused End Mill", rem},
          {"V-Bit", vbit},
          {"Tapered Ball Nose", tbn},
          {"Form Tool", form}};
}

TEST(ToolTipSurface, MatchesBruteForceDropAndGreyDilation) {
  for (const ToolCase& c : oracleTools()) {
    for (uint32_t seed = 1; seed <= 2; ++seed) {
      // The seeds give widths of 24 and 25 with a height of 17, so both an even and an odd width
      // are tried and swapped axes would show.
      const MachiningModel model = randomModel(23 + int32_t(seed), 17, 0.5, seed);
      const double offset = seed == 1 ? 0.0 : 0.37;
      const HeightGridPtr tip = toolTipSurface(model, *c.tool, offset, 0, 0);
      const HeightGrid& g = *model.grid;
      // Rounded up so that the table covers the whole cutter: 1.65 / 0.5 = 3.3 gives 4 cells.
      const int32_t R = int32_t(std::ceil(toolRadius(*c.tool) / g.cell));
      std::string bytes;
      put(bytes, g.w);
      put(bytes, g.h);
      put(bytes, R);
      for (float v : g.data) put(bytes, v);
      // Only one quadrant is sent, since the height depends on the distance from the axis alone.
      // Row by row it holds (R + 1) x (R + 1) values, so R = 4 gives 25. Infinity is kept as a
      // float infinity.
      for (int32_t j = 0; j <= R; ++j)
        for (int32_t i = 0; i <= R; ++i) {
          const double z = toolHeightAt(*c.tool, std::sqrt(double(i * i + j * j)) * g.cell);
          put(bytes, std::isinf(z) ? std::numeric_limits<float>::infinity() : float(z));
        }
      put(bytes, offset);
      for (float v : tip->data) put(bytes, v);
      auto a = askOracle("tip", bytes);
      // Indexing the map with a missing name would insert 0 and look like a perfect match, so the
      // answer's presence is checked first.
      ASSERT_EQ(a.count("brute"), 1u) << c.what;
      EXPECT_EQ(a["brute"], 0) << c.what << " seed " << seed;
      EXPECT_LT(a["dilation"], 1e-6) << c.what << " seed " << seed;
      EXPECT_EQ(tip->w, g.w);
      EXPECT_EQ(tip->ox, g.ox);
      EXPECT_EQ(tip->cell, g.cell);
    }
  }
}

// Window sizes run from 0 to 40 over a row of 37, so windows wider than the row are covered too.
// The stream holds both sizes, the row and then 41 result rows in order of w.
TEST(ToolTipSurface, RunningMaxRowMatchesMaximumFilter) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> z(-5, 5);
  const int32_t n = 37, wmax = n + 3;
  std::vector<float> row(n);
  for (float& v : row) v = z(rng);
  std::string bytes;
  put(bytes, n);
  put(bytes, wmax);
  for (float v : row) put(bytes, v);
  std::vector<float> out(n);
  for (int32_t w = 0; w <= wmax; ++w) {
    runningMaxRow(row.data(), n, w, out.data());
    for (float v : out) put(bytes, v);
  }
  EXPECT_EQ(askOracle("rowmax", bytes)["rowmax"], 0);
}

// With 1 mm cells a radius of 0.8 does not reach the neighbouring centre at distance 1, so each
// cell sees only its own height plus the offset. The two zero diameters must end the same way.
TEST(ToolTipSurface, NoCutterReachBeyondTheCentreCellGivesTheModel) {
  const MachiningModel model = randomModel(9, 7, 1.0, 3);
  const Tool cases[] = {makeToolMachmodel(ToolKind::endMill, 0), makeToolMachmodel(ToolKind::endMill, 1.6), makeToolMachmodel(ToolKind::ballNose, 0)};
  for (const Tool& t : cases) {
    const HeightGridPtr tip = toolTipSurface(model, *t, 0.25, 0, 0);
    for (size_t k = 0; k < tip->data.size(); ++k)
      EXPECT_EQ(tip->data[k], model.grid->data[k] + 0.25f) << t->diameter;
  }
}

TEST(ToolTipSurface, BallNoseOverASpike) {
  MachiningModel model = flatMachiningModel(10, 10, 0, 0, 0.25, 0, 0, -10);
  const int32_t sx = 20, sy = 20;
  // Cells are stored row by row, 10 / 0.25 = 40 to a row, so the index is y * 40 + x.
  model.grid->data[size_t(sy) * 40 + sx] = 1.5f;
  const Tool ball = makeToolMachmodel(ToolKind::ballNose, 3);
  const HeightGridPtr tip = toolTipSurface(model, *ball, 0, 0, 0);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const double d = std::hypot(x - sx, y - sy) * 0.25;
      // Over the spike the tip stands at 1.5. Three cells away d is 0.75, the ball has risen 1.5 -
      // sqrt(2.25 - 0.5625) = 0.201, and the tip stands at 1.299. Beyond the radius only the flat
      // surface at 0 counts.
      const double want = d <= 1.5 ? std::max(0.0, 1.5 - toolHeightAt(*ball, d)) : 0.0;
      EXPECT_NEAR(tip->data[size_t(y) * 40 + x], want, 1e-6) << x << "," << y;
    }
}

// A radius of 1e9 over cells of 0.1 is 1e10 cells, more than an int32_t holds, so the reach has to
// be limited by the grid. Such a cutter covers the whole grid from any cell, and the tip is the
// highest cell plus the offset everywhere.
TEST(ToolTipSurface, HugeStoredRadiusStaysWithinTheGrid) {
  const MachiningModel model = randomModel(31, 12, 0.1, 5);
  float top = -1e30f;
  for (float v : model.grid->data) top = std::max(top, v);
  const Tool huge = makeToolMachmodel(ToolKind::endMill, 2e9);
  const HeightGridPtr tip = toolTipSurface(model, *huge, 0.5, 0, 0);
  for (float v : tip->data) EXPECT_EQ(v, top + 0.5f);
  // The ring never holds more rows than the grid has.
  const RowMaxRing ring = newRowMaxRing(31, {31}, 31, 12);
  EXPECT_EQ(ring.ringRows, 12);
  EXPECT_EQ(ring.maxima.size(), size_t(12 * 31));
}

TEST(ToolTipSurface, StopRaisesWithTheRangeRestored) {
  const MachiningModel model = randomModel(20, 40, 0.5, 9);
  const Tool ball = makeToolMachmodel(ToolKind::ballNose, 3);
  setOpStop(true);
  std::thread worker([&] {
    enableOpStop();
    NarrowProgress outer(0.2, 0.8);
    // The range is narrowed before it is recorded, so a throw that left a nested range behind, or
    // reset it to the full one, would fail the comparison below.
    const ProgressRange before = currentProgressRange();
    EXPECT_THROW(toolTipSurface(model, *ball, 0, 0, 0.35), OpStopped);
    const Tool flat = makeToolMachmodel(ToolKind::endMill, 3);
    EXPECT_THROW(toolTipSurface(model, *flat, 0, 0, 0.35), OpStopped);
    const ProgressRange after = currentProgressRange();
    EXPECT_EQ(before.rangeStart, after.rangeStart);
    EXPECT_EQ(before.spanComplement, after.spanComplement);
  });
  // The request may be withdrawn only after the worker has finished, or a surface could complete
  // without throwing. Clearing it and the progress keeps this test from affecting later ones.
  worker.join();
  setOpStop(false);
  resetOpProgress();
}

TEST(MachiningModel, FlatModelPastBaseAndBoundary) {
  MachiningModel m = flatMachiningModel(20.2, 9.75, 1, 2, 0.5, 0, 0, -12);
  EXPECT_EQ(m.grid->w, 40);  // 40.4 rounds to 40
  EXPECT_EQ(m.grid->h, 20);  // 19.5 rounds half away from zero
  EXPECT_EQ(m.base, 0);
  // A second owner of the grid makes visible whether applyPastBase writes in place or gives the
  // model a new grid.
  const HeightGridPtr shared = m.grid;
  applyPastBase(m, 2);
  for (float v : m.grid->data) EXPECT_EQ(v, -2.0f);
  for (float v : shared->data) EXPECT_EQ(v, 0.0f);  // the shared grid is never altered
  // 0.1 / 1 would round to no cells at all; the grid keeps at least 2.
  EXPECT_EQ(flatMachiningModel(0.1, 0.1, 0, 0, 1, 0, 0, -1).grid->w, 2);

  const Bounds stock{1, 2, 21.2, 11.75};
  const Polygons want{{{1, 2}, {21.2, 2}, {21.2, 11.75}, {1, 11.75}}};
  const MachiningModel flat = flatMachiningModel(20.2, 9.75, 1, 2, 0.5, 0, 0, -12);
  EXPECT_EQ(machiningBoundary(BoundaryKind::model, stock, flat, {}, 0, 0.01), want);
  EXPECT_EQ(machiningBoundary(BoundaryKind::material, stock, flat, {}, 0, 0.01), want);
  EXPECT_TRUE(machiningBoundary(BoundaryKind::selection, stock, flat, {}, 0, 0.01).empty());
}

TEST(MachiningModel, FineGridPlanTable) {
  struct Case {
    double side, finest, step, composite;
    bool ok;
    double cell;
    int32_t cols;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The accepted rows have a composite cell 1.25 times the planned one (3.125 / 2.5), the refused
  // ones 1.2 times (0.12 / 0.1 and 3.0 / 2.5). A side of 10000 at 0.1 would need 100000 columns,
  // so the cell grows to 2.5 and leaves 4000. An infinite finest cell or an empty side gives no
  // plan.
  const Case cases[] = {
      {100, 0.1, 0.05, 0.5, true, 0.1, 1000},
      {100, 0.1, 0.05, 0.12, false, 0, 0},
      {10000, 0.1, 0.05, 3.125, true, 2.5, 4000},
      {10000, 0.1, 0.05, 3.0, false, 0, 0},
      {100, inf, 0.05, 0.5, false, 0, 0},
      {0, 0.1, 0.05, 0.5, false, 0, 0},
  };
  for (const Case& c : cases) {
    const FineGridPlan p = fineGridPlan({0, 0, c.side, c.side}, c.finest, c.step, c.composite);
    EXPECT_EQ(p.ok, c.ok) << c.side << " " << c.composite;
    if (!c.ok) continue;
    EXPECT_NEAR(p.cell, c.cell, 1e-12);
    EXPECT_EQ(p.cols, c.cols);
    EXPECT_EQ(p.rows, c.cols);
  }
}

// The ball's step is an eighth of its diameter, 6 / 8 = 0.75. An eighth of 0.01 would be 0.00125,
// yet the tiny end mill gets 0.02.
TEST(MachiningModel, ToolSampleStep) {
  Tool vbit = makeToolMachmodel(ToolKind::vBit, 6);
  Tool ball = makeToolMachmodel(ToolKind::ballNose, 6);
  Tool tiny = makeToolMachmodel(ToolKind::endMill, 0.01);
  EXPECT_DOUBLE_EQ(toolSampleStep(*vbit), 0.05);
  EXPECT_DOUBLE_EQ(toolSampleStep(*ball), 0.75);
  EXPECT_DOUBLE_EQ(toolSampleStep(*tiny), 0.02);
}

TEST(MachiningModel, ReliefModelShiftsAndClamps) {
  ReliefPtr relief = newRelief(10, 10, 0, 0, 20);
  relief->top = 3;
  updateRelief(*relief);
  const MachiningModel m = reliefMachiningModel(*relief, 0, -6, 1);
  // With top at 3 the shift is 0 - 1 - 3 = -4. That lies between the bottom -6 and the top 0, so
  // the clamp leaves it as it is.
  const double shift = 0 - 1 - relief->top;
  EXPECT_EQ(m.base, shift);
  for (float v : m.grid->data) EXPECT_EQ(v, float(std::clamp(shift, -6.0, 0.0)));
  EXPECT_EQ(m.grid->w, relief->composite->w);
}

}  // namespace
}  // namespace mirsel
