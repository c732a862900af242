// The steps after a generator: draping against a scipy reference, the stop between toolpaths, the
// clamp to the material bottom and the shift into machine Z.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "actions/poststeps.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "calc_support.h"
#include "support/testsupport.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

HeightGridPtr randomGrid(uint32_t seed, int32_t w, int32_t h, double ox, double oy, double cell) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> depth(-3, 0);
  HeightGridPtr g = newHeightGrid(w, h, ox, oy, cell, 0);
  for (float& v : g->data) v = static_cast<float>(depth(rng));
  return g;
}

Toolpath straightToolpath(bool laser) {
  Toolpath tp = newToolpath("T", "Profile", laser ? newTool("Laser", ToolKind::laser, 0.2) : newTool("Mill", ToolKind::endMill, 3));
  tp->homeX = 1;
  tp->homeY = -1;
  tp->homeZ = 20;
  rapidMove(*tp, 5, 5, 5);
  plungeMove(*tp, 5, 5, -1, 300);
  tp->moves.back().dwell = 0.5;
  feedMove(*tp, 40, 12, -2, 900);     // long: many pieces
  feedMove(*tp, 40.1, 12.05, -2, 900);  // shorter than a step: one piece
  tp->moves.back().power = 40;
  tp->moves.back().dwell = 0.25;
  rapidMove(*tp, 40.1, 12.05, 5);
  rapidMove(*tp, 60, 30, 5);
  feedMove(*tp, 20, 35, -1, 700);     // a feed straight after a rapid, partly beyond the grid
  feedMove(*tp, 75, 48, -0.5, 700);
  return tp;
}

// The written moves against the oracle's, within 1e-9.
void expectDrapedLikeOracle(const Toolpath& source, const HeightGrid& grid, double offset) {
  Json q = Json::object();
  q["grid"] = oracleGridJson(grid);
  q["offset"] = offset;
  q["home"] = Json::array({source->homeX, source->homeY, source->homeZ});
  q["laser"] = isLaserToolpath(*source);
  Json moves = Json::array();
  for (const Move& m : source->moves) moves.push_back(Json::array({int(m.kind), m.x, m.y, m.z, m.rate}));
  q["moves"] = moves;
  Toolpath tp = std::make_shared<ToolpathData>(*source);
  drapeToolpath(*tp, &grid, offset);
  EXPECT_TRUE(tp->projected);
  const auto want = askCalcOracle("drape", q);
  ASSERT_EQ(double(tp->moves.size()), want.at("count"));
  for (size_t i = 0; i < tp->moves.size(); ++i) {
    const Move& m = tp->moves[i];
    const std::string k = "m" + std::to_string(i);
    EXPECT_EQ(double(m.kind), want.at(k + "k")) << i;
    EXPECT_NEAR(m.x, want.at(k + "x"), 1e-9) << i;
    EXPECT_NEAR(m.y, want.at(k + "y"), 1e-9) << i;
    EXPECT_NEAR(m.z, want.at(k + "z"), 1e-9) << i;
  }
}

TEST(Drape, MillAndLaserToolpathsEqualTheScipyReference) {
  const HeightGridPtr grid = randomGrid(7, 40, 30, -2, -3, 1.5);
  expectDrapedLikeOracle(straightToolpath(false), *grid, 0.7);
  expectDrapedLikeOracle(straightToolpath(true), *grid, 0.0);
  // A fine grid: pieces of 0.25 mm.
  expectDrapedLikeOracle(straightToolpath(false), *randomGrid(8, 300, 200, 0, 0, 0.1), -0.3);
}

TEST(Drape, PiecesCarryTheMovesRatePowerAndLastDwell) {
  const HeightGridPtr flat = newHeightGrid(10, 10, 0, 0, 1, -1.0f);
  Toolpath tp = straightToolpath(false);
  drapeToolpath(*tp, flat.get(), 0);
  // rapid, plunge, then the long cut in pieces of 2 mm (35.7 mm: 18 pieces), then one piece.
  ASSERT_GE(tp->moves.size(), 22u);
  EXPECT_EQ(tp->moves[1].kind, MoveKind::plunge);
  EXPECT_EQ(tp->moves[1].z, -2);
  EXPECT_EQ(tp->moves[1].dwell, 0.5);
  for (size_t i = 2; i < 20; ++i) EXPECT_EQ(tp->moves[i].rate, 900) << i;
  const Move& shortCut = tp->moves[20];
  EXPECT_EQ(shortCut.x, 40.1);
  EXPECT_EQ(shortCut.y, 12.05);
  EXPECT_EQ(shortCut.z, -3);
  EXPECT_EQ(shortCut.power, 40);
  EXPECT_EQ(shortCut.dwell, 0.25);
  EXPECT_EQ(tp->moves[19].dwell, 0);
  // Rapids keep their Z.
  EXPECT_EQ(tp->moves[21].kind, MoveKind::rapid);
  EXPECT_EQ(tp->moves[21].z, 5);
}

TEST(Drape, EdgeCases) {
  const HeightGridPtr grid = newHeightGrid(10, 10, 0, 0, 1, -1.0f);
  // Only rapids: unchanged, but projected.
  Toolpath rapids = newToolpath("R", "Profile", newTool("Mill", ToolKind::endMill, 3));
  rapidMove(*rapids, 1, 1, 5);
  rapidMove(*rapids, 2, 2, 5);
  const std::vector<Move> before = rapids->moves;
  drapeToolpath(*rapids, grid.get(), 0);
  EXPECT_TRUE(rapids->projected);
  ASSERT_EQ(rapids->moves.size(), before.size());
  EXPECT_EQ(rapids->moves[1].z, 5);
  // No grid or no moves: nothing at all.
  Toolpath empty = newToolpath("E", "Profile", nullptr);
  drapeToolpath(*empty, grid.get(), 0);
  EXPECT_FALSE(empty->projected);
  drapeToolpath(*rapids, nullptr, 0);
  // A laser cut that starts where its rapid already put it on the surface needs no extra rapid: with
  // the surface at -1 and the offset -1, a source Z of -1 lies at -1.
  Toolpath laser = newToolpath("L", "Laser", newTool("Laser", ToolKind::laser, 0.2));
  rapidMove(*laser, 3, 3, -1);
  feedMove(*laser, 6, 3, 0, 500);
  drapeToolpath(*laser, grid.get(), -1);
  ASSERT_EQ(laser->moves.size(), 3u);  // rapid, then two pieces of 2 mm or less
  EXPECT_EQ(laser->moves[1].kind, MoveKind::feed);
  Toolpath high = newToolpath("L", "Laser", newTool("Laser", ToolKind::laser, 0.2));
  rapidMove(*high, 3, 3, 2);
  feedMove(*high, 4, 3, 0, 500);
  drapeToolpath(*high, grid.get(), 0);
  ASSERT_EQ(high->moves.size(), 3u);
  EXPECT_EQ(high->moves[1].kind, MoveKind::rapid);
  EXPECT_EQ(high->moves[1].z, 1);  // 2 over a surface at -1
}

class PostStepsTest : public CalcTest {
 protected:
  ~PostStepsTest() override { setOpStop(false); }
  static Toolpath cutToolpath(double y, double z) {
    Toolpath tp = newToolpath("P", "Profile", newTool("Mill", ToolKind::endMill, 3));
    rapidMove(*tp, 0, y, 5);
    plungeMove(*tp, 0, y, z, 300);
    for (int i = 1; i <= 20; ++i) feedMove(*tp, i * 2.0, y, z, 900);
    rapidMove(*tp, 40, y, 5);
    return tp;
  }
};

TEST_F(PostStepsTest, AProjectedOperationWithoutSurfaceKeepsItsZ) {
  CalcRequest r;
  r.projectOnSurface = true;
  std::vector<Toolpath> tps{cutToolpath(10, -2)};
  applyPostSteps(r, tps);
  EXPECT_FALSE(tps[0]->projected);
  EXPECT_EQ(lastPosition(*tps[0]).z, 5);
  double lowest = 0;
  for (const Move& m : tps[0]->moves) lowest = std::min(lowest, m.z);
  EXPECT_EQ(lowest, -2);
}

TEST_F(PostStepsTest, ClampAndShiftIntoMachineZ) {
  struct Case {
    bool clamp;
    double stockTopZ, lowest, safe;
  };
  // A drill 25 mm deep into 18 mm of material, Z zero on the top or on the bed.
  for (const Case& c : {Case{false, 0, -25, 5}, Case{true, 0, -18, 5}, Case{true, 18, 0, 23}, Case{false, 18, -7, 23}}) {
    CalcRequest r;
    r.setup = calcParams(app);
    r.clampToBottom = c.clamp;
    r.stockTopZ = c.stockTopZ;
    Toolpath tp = cutToolpath(10, -25);
    tp->safeZ = 5;
    const double homeZ = tp->homeZ;
    std::vector<Toolpath> tps{tp};
    applyPostSteps(r, tps);
    double lowest = 1e9;
    for (const Move& m : tp->moves) lowest = std::min(lowest, m.z);
    EXPECT_EQ(lowest, c.lowest) << c.clamp << " " << c.stockTopZ;
    EXPECT_EQ(tp->safeZ, c.safe);
    EXPECT_EQ(tp->homeZ, homeZ + c.stockTopZ);
  }
}

TEST_F(PostStepsTest, AStopRaisesBeforeTheOptimiserAndTheProgressRangeComesBack) {
  enableOpStop();
  CalcRequest r;
  r.setup = calcParams(app);
  std::vector<Toolpath> tps{cutToolpath(10, -2), cutToolpath(20, -2)};
  const size_t moves = tps[1]->moves.size();
  NarrowProgress outer(0.2, 0.4);
  const ProgressRange range = currentProgressRange();
  setOpStop(true);
  try {
    applyPostSteps(r, tps);
    ADD_FAILURE() << "no stop";
  } catch (const OpStopped& e) {
    EXPECT_STREQ(e.what(), "stopped");
  }
  // No toolpath was optimised: the straight runs are still there.
  EXPECT_EQ(tps[1]->moves.size(), moves);
  EXPECT_EQ(currentProgressRange().rangeStart, range.rangeStart);
  EXPECT_EQ(currentProgressRange().spanComplement, range.spanComplement);
  // Without the stop the optimiser merges each straight run.
  setOpStop(false);
  applyPostSteps(r, tps);
  EXPECT_LT(tps[1]->moves.size(), moves);
  EXPECT_EQ(currentProgressRange().rangeStart, range.rangeStart);
}

}  // namespace
}  // namespace mirsel
