// Rest machining: the cases of the step (lasers, flat stock, kept and emptied toolpaths, gap moves,
// V-bits beside material, whole arcs, cancellation, damaged moves) and, over a surface with a pocket
// already cut, shapely's verdict on every random cut: kept exactly when the tool disc meets the
// material left standing.
#include "operations/restmachining.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/errors.h"
#include "ops_oracle.h"
#include "test_moves.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

Tool endMillRestmachining(double d) {
  Tool t = newTool("e", ToolKind::endMill, d);
  t->fluteLength = 20;
  return t;
}

Toolpath pathWithRestmachining(Tool tool, std::vector<Move> moves) {
  Toolpath tp = newToolpath("t", "Pocket", std::move(tool));
  tp->safeZ = 5;
  tp->homeX = 0;
  tp->homeY = 0;
  tp->homeZ = 20;
  tp->moves = std::move(moves);
  return tp;
}

using camtest::mv;

RestStock flatStock(double size) {
  RestStock s;
  s.minX = s.minY = 0;
  s.maxX = s.maxY = size;
  s.top = 0;
  return s;
}

// A 60 mm square stock, cells of 0.5 at the top 0, with the square [20, 40]^2 already cut to -5.
RestStock pocketStock() {
  RestStock s = flatStock(60);
  s.surface = newHeightGrid(120, 120, 0, 0, 0.5, 0);
  for (int j = 0; j < 120; ++j)
    for (int i = 0; i < 120; ++i) {
      double x = (i + 0.5) * 0.5, y = (j + 0.5) * 0.5;
      if (x > 20 && x < 40 && y > 20 && y < 40) s.surface->data[static_cast<size_t>(j * 120 + i)] = -5;
    }
  return s;
}

bool sameMove(const Move& a, const Move& b) {
  return a.kind == b.kind && a.x == b.x && a.y == b.y && a.z == b.z && a.rate == b.rate && a.cx == b.cx &&
         a.cy == b.cy;
}

void expectMovesRestmachining(const std::vector<Move>& got, const std::vector<Move>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(sameMove(got[i], want[i])) << "move " << i << ": " << int(got[i].kind) << " " << got[i].x << " "
                                           << got[i].y << " " << got[i].z;
}

TEST(RestMachining, LeavesLasersToollessAndEmptyToolpathsAlone) {
  Tool laser = newTool("l", ToolKind::laser, 0.1);
  std::vector<Move> air{mv(MoveKind::feed, -50, -50, 10)};
  Toolpath a = pathWithRestmachining(laser, air), b = pathWithRestmachining(nullptr, air), c = pathWithRestmachining(endMillRestmachining(6), {});
  for (const Toolpath& tp : {a, b, c}) {
    EXPECT_FALSE(applyRestMachining(*tp, flatStock(100), 1e-4));
    EXPECT_FALSE(tp->restEmptied);
  }
  EXPECT_EQ(a->moves.size(), 1u);
}

TEST(RestMachining, FlatStockDropsAirAndBridgesTheGaps) {
  // Cuts inside the block stay; the cut beyond its edge and the one above the top go, and the tool
  // rapids over each gap at the safe height.
  std::vector<Move> in{
      mv(MoveKind::rapid, 10, 10, 5),    mv(MoveKind::plunge, 10, 10, -2, 1), mv(MoveKind::feed, -10, 10, -2, 2),
      mv(MoveKind::feed, -10, 50, -2, 3),  // beyond the edge: left out
      mv(MoveKind::feed, 10, 50, -2, 4),   mv(MoveKind::feed, 10, 60, 1, 5),  // climbs out of the block: kept
      mv(MoveKind::feed, 20, 60, 1, 6),                                // above the top: left out
      mv(MoveKind::rapid, 20, 60, 5),      mv(MoveKind::plunge, 20, 60, -3, 7), mv(MoveKind::feed, -10, 60, -3, 8),
      mv(MoveKind::feed, -10, 90, -3, 9),  // left out at the end
  };
  Toolpath tp = pathWithRestmachining(endMillRestmachining(6), in);
  EXPECT_TRUE(applyRestMachining(*tp, flatStock(100), 1e-4));
  expectMovesRestmachining(tp->moves, {
                             in[0], in[1], in[2],
                             mv(MoveKind::rapid, -10, 10, 5), mv(MoveKind::rapid, -10, 50, 5), mv(MoveKind::plunge, -10, 50, -2),
                             in[4], in[5],
                             mv(MoveKind::rapid, 10, 60, 5),  // the rapid after a gap first rises
                             in[7], in[8], in[9],
                             mv(MoveKind::rapid, -10, 60, 5),  // a gap at the end: only the rise
                         });
  EXPECT_FALSE(tp->restEmptied);
  EXPECT_GT(tp->time, 0);
}

TEST(RestMachining, GapAtOnePointOnlyPlunges) {
  // The left-out move ends where the last kept one did in x and y: no rapid across.
  std::vector<Move> in{mv(MoveKind::rapid, 10, 10, 5), mv(MoveKind::plunge, 10, 10, -2, 1), mv(MoveKind::feed, -10, 10, -2, 2),
                       mv(MoveKind::plunge, -10, 10, -4, 3), mv(MoveKind::feed, 10, 10, -4, 4)};
  Toolpath tp = pathWithRestmachining(endMillRestmachining(6), in);
  EXPECT_TRUE(applyRestMachining(*tp, flatStock(100), 1e-4));
  expectMovesRestmachining(tp->moves, {in[0], in[1], in[2], mv(MoveKind::rapid, -10, 10, 5), mv(MoveKind::plunge, -10, 10, -4), in[4]});
}

TEST(RestMachining, KeptOrEmptiedWhole) {
  std::vector<Move> inside{mv(MoveKind::rapid, 10, 10, 5), mv(MoveKind::plunge, 10, 10, -2), mv(MoveKind::feed, 50, 10, -2),
                           mv(MoveKind::rapid, 50, 10, 5)};
  Toolpath all = pathWithRestmachining(endMillRestmachining(6), inside);
  EXPECT_FALSE(applyRestMachining(*all, flatStock(100), 1e-4));
  expectMovesRestmachining(all->moves, inside);

  // Below the top but nowhere near the block: emptied.
  std::vector<Move> outside{mv(MoveKind::rapid, -50, -50, 5), mv(MoveKind::plunge, -50, -50, -2), mv(MoveKind::feed, -50, -90, -2)};
  Toolpath gone = pathWithRestmachining(endMillRestmachining(6), outside);
  estimateToolpathTime(*gone, 3000);
  EXPECT_TRUE(applyRestMachining(*gone, flatStock(100), 1e-4));
  EXPECT_TRUE(gone->moves.empty());
  EXPECT_TRUE(gone->restEmptied);
  EXPECT_EQ(gone->time, 0);

  // Never below the top: the cuts stay although none meets material.
  std::vector<Move> above{mv(MoveKind::rapid, 10, 10, 5), mv(MoveKind::feed, 50, 10, 0), mv(MoveKind::feed, 50, 50, 2)};
  Toolpath kept = pathWithRestmachining(endMillRestmachining(6), above);
  EXPECT_FALSE(applyRestMachining(*kept, flatStock(100), 1e-4));
  expectMovesRestmachining(kept->moves, above);
  EXPECT_FALSE(kept->restEmptied);
}

TEST(RestMachining, OwnEarlierPassesCountOnlyWithASurface) {
  // Three passes clear a band 12 mm wide at -2; a later pass inside the band goes over cells that
  // are already at its depth.
  std::vector<Move> in;
  for (double y : {6.0, 10.0, 14.0}) {
    in.push_back(mv(MoveKind::rapid, 4, y, 5));
    in.push_back(mv(MoveKind::plunge, 4, y, -2));
    in.push_back(mv(MoveKind::feed, 56, y, -2));
    in.push_back(mv(MoveKind::rapid, 56, y, 5));
  }
  size_t again = in.size();
  in.push_back(mv(MoveKind::rapid, 10, 10, 5));
  in.push_back(mv(MoveKind::plunge, 10, 10, -2));
  in.push_back(mv(MoveKind::feed, 50, 10, -2));
  in.push_back(mv(MoveKind::rapid, 50, 10, 5));
  RestStock stock = flatStock(60);
  stock.surface = newHeightGrid(120, 120, 0, 0, 0.5, 0);
  Toolpath tp = pathWithRestmachining(endMillRestmachining(6), in);
  EXPECT_TRUE(applyRestMachining(*tp, stock, 1e-4));
  std::vector<Move> want(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(again) + 1);
  want.push_back(in.back());
  expectMovesRestmachining(tp->moves, want);
  // The caller's surface is not carved.
  for (float v : stock.surface->data) ASSERT_EQ(v, 0.0f);

  Toolpath flat = pathWithRestmachining(endMillRestmachining(6), in);
  EXPECT_FALSE(applyRestMachining(*flat, flatStock(60), 1e-4));
}

TEST(RestMachining, VBitBesideRisingMaterialStays) {
  Tool v = newTool("v", ToolKind::vBit, 12);
  v->includedAngle = 90;
  // The tip runs in the pocket's air 3 mm from its wall, where the cone's flank meets the wall; the
  // second cut runs in the pocket's middle, clear of everything.
  std::vector<Move> in{mv(MoveKind::rapid, 23, 25, 5),  mv(MoveKind::plunge, 23, 25, -4, 1), mv(MoveKind::feed, 23, 35, -4, 2),
                       mv(MoveKind::rapid, 23, 35, 5),  mv(MoveKind::rapid, 30, 25, 5),      mv(MoveKind::plunge, 30, 25, -4, 3),
                       mv(MoveKind::feed, 30, 35, -4, 4), mv(MoveKind::rapid, 30, 35, 5)};
  Toolpath tp = pathWithRestmachining(v, in);
  EXPECT_TRUE(applyRestMachining(*tp, pocketStock(), 1e-4));
  expectMovesRestmachining(tp->moves, {in[0], in[1], in[2], in[3], in[4], in[7]});
}

TEST(RestMachining, ArcMeetingMaterialOverPartOfItsSweepStaysWhole) {
  Move arc = mv(MoveKind::arcCcw, -10, 50, -2, 2);
  arc.cx = 0;
  arc.cy = 50;
  std::vector<Move> in{mv(MoveKind::rapid, 10, 50, 5), mv(MoveKind::plunge, 10, 50, -2, 1), arc, mv(MoveKind::feed, -10, 80, -2, 3)};
  Toolpath tp = pathWithRestmachining(endMillRestmachining(2), in);
  EXPECT_TRUE(applyRestMachining(*tp, flatStock(100), 1e-4));
  expectMovesRestmachining(tp->moves, {in[0], in[1], in[2], mv(MoveKind::rapid, -10, 50, 5)});
}

TEST(RestMachining, KeepsExactlyTheCutsMeetingStandingMaterial) {
  std::mt19937 rng(51);
  std::uniform_real_distribution<double> inner(24, 36), any(-12, 72);
  for (int round = 0; round < 4; ++round) {
    std::vector<Move> in;
    for (int c = 0; c < 40; ++c) {
      auto pick = [&] { return c % 2 ? inner(rng) : any(rng); };
      double x0 = pick(), y0 = pick(), x1 = pick(), y1 = pick();
      in.push_back(mv(MoveKind::rapid, x0, y0, 5));
      in.push_back(mv(MoveKind::plunge, x0, y0, -3, 100 + 2 * c));
      in.push_back(mv(MoveKind::feed, x1, y1, -3, 101 + 2 * c));
      in.push_back(mv(MoveKind::rapid, x1, y1, 5));
    }
    Toolpath tp = pathWithRestmachining(endMillRestmachining(6), in);
    applyRestMachining(*tp, pocketStock(), 1e-4);

    // Which cuts stayed, by their rates (the bridging moves carry none).
    std::vector<bool> kept(80, false);
    for (const Move& m : tp->moves) {
      if (m.rate == 0) {
        ASSERT_TRUE(m.kind == MoveKind::rapid || m.kind == MoveKind::plunge);
        continue;
      }
      kept[static_cast<size_t>(m.rate) - 100] = true;
    }
    camtest::OpsOracle o;
    o.line("radius", {3});
    o.line("margin", {0.6});
    o.ring("standing", {{0, 0}, {60, 0}, {60, 60}, {0, 60}});
    o.ring("hole", {{20, 20}, {40, 20}, {40, 40}, {20, 40}});
    std::vector<size_t> cutIndex;
    Vec2 p{0, 0};
    for (const Move& m : in) {
      if (m.kind != MoveKind::rapid) {
        size_t k = static_cast<size_t>(m.rate) - 100;
        o.line("move", {kept[k] ? 1.0 : 0.0, p.x, p.y, m.x, m.y});
        cutIndex.push_back(k);
      }
      p = {m.x, m.y};
    }
    std::vector<camtest::OpsAnswer> ans = o.ask("rest");
    ASSERT_EQ(ans.size(), cutIndex.size());
    int decided = 0, dropped = 0;
    for (size_t i = 0; i < ans.size(); ++i) {
      double verdict = ans[i].numbers.at(1);
      if (verdict < 0) continue;
      ++decided;
      if (verdict == 0) ++dropped;
      EXPECT_EQ(kept[cutIndex[i]], verdict == 1) << "round " << round << " cut " << cutIndex[i];
    }
    EXPECT_GT(decided, 60);
    EXPECT_GT(dropped, 5);
  }
}

TEST(RestMachining, StopLeavesTheToolpathAsItWas) {
  std::vector<Move> in{mv(MoveKind::rapid, 1, 1, 5)};
  for (int i = 0; i < 9000; ++i) in.push_back(mv(MoveKind::feed, 1 + (i % 2) * 0.01, 1 + i * 0.01, i % 3 ? -1 : 2));
  Toolpath tp = pathWithRestmachining(endMillRestmachining(1), in);
  RestStock stock = flatStock(100);
  stock.surface = newHeightGrid(200, 200, 0, 0, 0.5, 0);
  enableOpStop();
  setOpStop(true);
  EXPECT_THROW(applyRestMachining(*tp, stock, 1e-4), OpStopped);
  setOpStop(false);
  expectMovesRestmachining(tp->moves, in);
  EXPECT_FALSE(tp->restEmptied);
}

TEST(RestMachining, DamagedCoordinatesFinish) {
  double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, 1e300, -1e300, inf}) {
    Move arc = mv(MoveKind::arcCw, bad, 20, -2);
    arc.cx = bad;
    arc.cy = 1e300;
    std::vector<Move> in{mv(MoveKind::rapid, 10, 10, 5),  mv(MoveKind::plunge, 10, 10, -2), mv(MoveKind::feed, bad, 10, -2),
                         mv(MoveKind::feed, 30, bad, bad), arc,                      mv(MoveKind::feed, 30, 30, -2),
                         mv(MoveKind::feed, -50, -50, -2), mv(MoveKind::feed, -50, -60, -2)};
    for (bool surface : {false, true}) {
      RestStock stock = surface ? pocketStock() : flatStock(60);
      Toolpath tp = pathWithRestmachining(endMillRestmachining(6), in);
      applyRestMachining(*tp, stock, 1e-4);
      // Damaged moves count as meeting material: nothing of them is dropped on a guess.
      int damaged = 0;
      for (const Move& m : tp->moves) damaged += !(std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z));
      EXPECT_GE(damaged, std::isfinite(bad) ? 0 : 1);
    }
  }
  Tool huge = newTool("h", ToolKind::endMill, 1e300);
  Toolpath tp = pathWithRestmachining(huge, {mv(MoveKind::feed, 10, 10, -2)});
  applyRestMachining(*tp, pocketStock(), 1e-4);
}

}  // namespace
}  // namespace mirsel
