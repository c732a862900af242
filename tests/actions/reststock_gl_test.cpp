// The remaining stock simulated on the GPU (llvmpipe): its heights, and rest machining that cuts only
// where the earlier toolpaths left material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/gpu/gl_context.h"
#include "actions/calcrequest.h"
#include "actions/finishops.h"
#include "actions/stockbefore.h"
#include "calc_support.h"
#include "geometry/path.h"
#include "relief/relief.h"
#include "simulation/stocksim.h"
#include "state/libraries.h"

namespace mirsel {
namespace {

class StockGl : public CalcTest {
 protected:
  void SetUp() override { ensureGlContext(); }

  // The operation's toolpaths made and kept in the document as the next toolpaths of sheet 0.
  std::vector<Toolpath> calculateAndKeep(OpKindCode kind, const Operation& op, int32_t source) {
    std::vector<Toolpath> out = calculateOperationNow(app, kind, op, {source});
    for (const Toolpath& tp : out) {
      tp->id = newId(*app.document);
      app.document->toolpaths.push_back(tp);
    }
    return out;
  }

  // The highest remaining stock within reach of a tool of the radius centred at (x, y).
  static double highestWithin(const HeightGrid& g, double x, double y, double reach) {
    double best = -1e9;
    int32_t i0 = int32_t(std::floor((x - reach - g.ox) / g.cell)), i1 = int32_t(std::ceil((x + reach - g.ox) / g.cell));
    int32_t j0 = int32_t(std::floor((y - reach - g.oy) / g.cell)), j1 = int32_t(std::ceil((y + reach - g.oy) / g.cell));
    for (int32_t j = std::max(j0, 0); j <= std::min(j1, g.h - 1); ++j)
      for (int32_t i = std::max(i0, 0); i <= std::min(i1, g.w - 1); ++i) {
        double cx = g.ox + (i + 0.5) * g.cell, cy = g.oy + (j + 0.5) * g.cell;
        if (std::hypot(cx - x, cy - y) <= reach) best = std::max(best, double(g.data[size_t(j) * g.w + i]));
      }
    return best;
  }

  static double cuttingLength(const ToolpathData& tp) {
    double len = 0;
    for (size_t i = 1; i < tp.moves.size(); ++i) {
      const Move &a = tp.moves[i - 1], &b = tp.moves[i];
      if (b.kind != MoveKind::rapid && b.z < -0.05) len += std::hypot(b.x - a.x, b.y - a.y);
    }
    return len;
  }
};

TEST_F(StockGl, SimulatedHeightsFollowTheEarlierCut) {
  Toolpath cut = addToolpath(0, 0, 40);  // a 6 mm end mill from (0, 40, 5) to (50, 40, -2)
  StockBefore before = gatherStockBefore(app, initOperation(), 0);
  ASSERT_TRUE(before.sim.needed);
  HeightGridPtr g = simulateStockNow(before.sim);
  ASSERT_NE(g, nullptr);
  SimGrid expected = simGridFor(300, 200, jobSimCells(app.document->job));
  EXPECT_EQ(g->w, expected.cols);
  EXPECT_EQ(g->h, expected.rows);
  EXPECT_DOUBLE_EQ(g->cell, expected.cell);
  struct Probe {
    double x, y, z;
  };
  // The cut runs down from z 5 at x 0 to z -2 at x 50, so a 6 mm cutter reaches the stock only
  // from x 35.7 on, and its deepest point stands at its end.
  const Probe probes[] = {
      {50, 40, -2},     {45, 40, -1.72}, {50, 42, -2}, {50, 38, -2},  // under the cut
      {50, 44, 0},      {50, 36, 0},     {20, 40, 0},                 // beside it, and above the top
      {54, 40, 0},      {100, 100, 0},                                // past its end, far away
  };
  for (const Probe& p : probes) EXPECT_NEAR(sampleGrid(*g, p.x, p.y), p.z, 0.02) << p.x << ", " << p.y;
  // With Z zero on the machine bed the stored toolpath is 18 mm higher and comes out the same.
  setJobField([](Job& j) { j.zZero = ZZero::machineBed; });
  for (Move& m : cut->moves) m.z += 18;
  markMovesChanged(*cut);
  StockBefore onBed = gatherStockBefore(app, initOperation(), 0);
  EXPECT_DOUBLE_EQ(onBed.sim.zShift, -18);
  HeightGridPtr g2 = simulateStockNow(onBed.sim);
  ASSERT_NE(g2, nullptr);
  EXPECT_EQ(g2->data, g->data);
}

// Its own suite, so its own process: the leak checker at the end of a process that simulated
// stock in two tests has been seen to trip over the driver's thread storage.
class RestMachiningGl : public StockGl {};

TEST_F(RestMachiningGl, ARestPocketAfterAProfileCutsOnlyWhereMaterialRemains) {
  DocObject r = addPathObject(*app.document, rectPath(20, 20, 100, 50), "Panel");
  Operation profile = initOperation();
  profile.profile.side = CutSide::inside;
  profile.profile.cutDepth = 6;
  ASSERT_EQ(calculateAndKeep(OpKindCode::profile, profile, r->id).size(), 1u);

  Operation pocket = initOperation();
  pocket.pocket.cutDepth = 6;
  pocket.rest = false;
  std::vector<Toolpath> plain = calculateOperationNow(app, OpKindCode::pocket, pocket, {r->id});
  pocket.rest = true;
  std::vector<Toolpath> rest = calculateOperationNow(app, OpKindCode::pocket, pocket, {r->id});
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_TRUE(rest[0]->rested);
  EXPECT_EQ(rest[0]->dependHash, gatherStockBefore(app, pocket, 0).stamp);
  ASSERT_FALSE(rest[0]->moves.empty());

  // The stock the rest pocket saw, simulated again the same way.
  HeightGridPtr stock = simulateStockNow(gatherStockBefore(app, pocket, 0).sim);
  ASSERT_NE(stock, nullptr);
  const double reach = 3 + stock->cell;
  int32_t cutting = 0;
  const ToolpathData& tp = *rest[0];
  for (size_t i = 1; i < tp.moves.size(); ++i) {
    const Move &a = tp.moves[i - 1], &b = tp.moves[i];
    if (b.kind == MoveKind::rapid || b.z >= -0.05) continue;
    ++cutting;
    bool touches = false;
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
      if (highestWithin(*stock, x, y, reach) > b.z + 0.05) touches = true;
    }
    EXPECT_TRUE(touches) << "move " << i << " to (" << b.x << ", " << b.y << ", " << b.z << ") cuts only air";
  }
  EXPECT_GT(cutting, 0);
  // The ring the profile cleared is left out: the rest pocket cuts clearly less than a plain one.
  EXPECT_LT(cuttingLength(*rest[0]), 0.9 * cuttingLength(*plain[0]));
  EXPECT_GT(cuttingLength(*rest[0]), 0.2 * cuttingLength(*plain[0]));
}

}  // namespace
}  // namespace mirsel
