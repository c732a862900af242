// Prism Carve and Edge Form: every pass at its offset from the vectors (shapely's Hausdorff
// distance, data/clearing_oracle.py), and the entries, exits, chip clearings and counters of Edge Form.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "geometry/path.h"
#include "support/toolpaths/oracle.h"
#include "toolpaths/edgeform.h"
#include "toolpaths/prism.h"

namespace mirsel {
namespace {

using camtest::jobSetup;
using camtest::OracleCase;
using camtest::ringsByZ;

double hausdorff(const std::vector<Path>& paths, const std::vector<Polyline>& rings, double distance) {
  OracleCase q;
  q.region(paths);
  q.param("distance", distance);
  for (const Polyline& r : rings) q.ring(r);
  return q.ask("offset").at("hausdorff");
}

Tool vbitShapeops(double tip) {
  Tool t = newTool("v", ToolKind::vBit, 20);
  t->includedAngle = 90;
  t->tipDiameter = tip;
  t->passDepth = 1;
  return t;
}

TEST(Prism, PassesShrinkTheOutline) {
  struct Case {
    const char* what;
    std::vector<Path> paths;
    double tip;
    std::map<double, double> shrink;  // z -> inward offset of the rings there
  };
  const Case cases[] = {
      {"20 mm square", {rectPath(0, 0, 20, 20)}, 0, {{-1, 3}, {-2, 2}, {-3, 1}, {-4, 0}}},
      {"5 mm strip: the first pass vanishes", {rectPath(0, 0, 40, 5)}, 0, {{-2, 2}, {-3, 1}, {-4, 0}}},
      {"1 mm flat tip", {rectPath(0, 0, 20, 20)}, 1, {{-1, 3.5}, {-2, 2.5}, {-3, 1.5}, {-4, 0.5}}},
  };
  for (const Case& c : cases) {
    PrismParams p = initPrismParams();
    Toolpath tp = prismOp(c.paths, vbitShapeops(c.tip), p, jobSetup(), "P");
    EXPECT_EQ(tp->opKind, "Prism Carve");
    auto rings = ringsByZ(*tp);
    ASSERT_EQ(rings.size(), c.shrink.size()) << c.what;
    for (const auto& [z, d] : c.shrink) {
      ASSERT_TRUE(rings.count(z)) << c.what << " " << z;
      EXPECT_LT(hausdorff(c.paths, rings[z], -d), 0.03) << c.what << " " << z;
    }
    for (size_t i = 1; i < tp->moves.size(); ++i)  // every ring entered by a plunge straight down
      if (tp->moves[i].kind == MoveKind::plunge) {
        EXPECT_EQ(tp->moves[i - 1].kind, MoveKind::rapid);
      }
  }
}

EdgeFormParams edgeParams() {
  EdgeFormParams p = initEdgeFormParams();
  p.lead = 0;
  p.depth = 2;
  return p;
}

TEST(EdgeForm, PassOffsets) {
  Tool tool = newTool("form", ToolKind::formTool, 6);
  EdgeFormParams p = edgeParams();
  p.passes = 3;
  p.reach = 3;
  EXPECT_DOUBLE_EQ(edgeFormOffset(tool, p, 1), 2);
  EXPECT_DOUBLE_EQ(edgeFormOffset(tool, p, 3), 0);
  p.reach = 10;  // cut down to the radius
  EXPECT_DOUBLE_EQ(edgeFormOffset(tool, p, 3), 0);
  p.reach = 0;
  p.allowance = 0.5;
  EXPECT_DOUBLE_EQ(edgeFormOffset(tool, p, 2), 3.5);
  const std::vector<Path> paths{rectPath(0, 0, 30, 20), rectPath(10, 5, 5, 5)};
  for (CutSide side : {CutSide::outside, CutSide::inside}) {
    EdgeFormParams q = edgeParams();
    q.passes = 3;
    q.reach = 3;
    q.side = side;
    Toolpath tp = edgeFormOp(paths, tool, q, jobSetup(), "E");
    EXPECT_EQ(tp->opKind, "Edge Form");
    // Each cut: a plunge at its start, the ring at the tip depth; the passes in order 2, 1, 0.
    std::vector<Polyline> cuts = ringsByZ(*tp)[-2];
    ASSERT_EQ(cuts.size(), 6u);
    for (int k = 0; k < 3; ++k) {
      const double d = 2 - k;
      EXPECT_LT(hausdorff(paths, {cuts[2 * k], cuts[2 * k + 1]}, side == CutSide::outside ? d : -d), 0.03)
          << int(side) << " pass " << k;
    }
  }
}

TEST(EdgeForm, KeyholeAndExitHole) {
  Tool tool = newTool("form", ToolKind::formTool, 6);
  const std::vector<Path> line{pathFromPoints({{0, 0}, {30, 0}}, false)};
  EdgeFormParams p = edgeParams();
  p.side = CutSide::onLine;
  p.plunge = true;
  Toolpath back = edgeFormOp(line, tool, p, jobSetup(), "E");
  // To the end and back to the keyhole, then up through it.
  ASSERT_GE(back->moves.size(), 4u);
  const Move& last = back->moves.back();
  EXPECT_EQ(last.kind, MoveKind::rapid);
  EXPECT_EQ(last.x, 0);
  EXPECT_EQ(last.z, 5);
  p.exitHole = true;
  Toolpath exit = edgeFormOp(line, tool, p, jobSetup(), "E");
  const size_t n = exit->moves.size();
  EXPECT_EQ(exit->moves[n - 2].kind, MoveKind::plunge);
  EXPECT_EQ(exit->moves[n - 2].x, 30);
  EXPECT_DOUBLE_EQ(exit->moves[n - 2].z, 0.5);
  EXPECT_EQ(exit->moves[n - 1].z, 5);
}

TEST(EdgeForm, ChipClearingBacksOut) {
  Tool tool = newTool("form", ToolKind::formTool, 6);
  EdgeFormParams p = edgeParams();
  p.side = CutSide::onLine;
  p.clearChips = true;
  p.clearEvery = 20;
  Toolpath tp = edgeFormOp({pathFromPoints({{0, 0}, {50, 0}}, false)}, tool, p, jobSetup(), "E");
  EXPECT_TRUE(tp->chipClearing);
  // Where the tool turns back, and the retracts at the start between.
  std::vector<double> turns;
  int retracts = 0;
  double dir = 1, x = 0;
  for (const Move& m : tp->moves) {
    if (m.kind == MoveKind::rapid && m.z == 5 && m.x == 0 && m.y == 0) ++retracts;
    if (m.kind != MoveKind::feed || m.x == x) continue;
    const double d = m.x > x ? 1 : -1;
    if (d != dir) turns.push_back(x);
    dir = d;
    x = m.x;
  }
  EXPECT_EQ(turns, (std::vector<double>{20, 0, 40, 0}));
  EXPECT_EQ(retracts, 3);  // the first approach and one per clearing
  EXPECT_EQ(tp->moves.back().x, 50);
}

// How a chip-clearing toolpath moved: the x where each back-out starts, the number of times it rose
// to safe Z from below between the first cut and the last retract, and the length of its feed moves.
struct ChipWalk {
  std::vector<double> backOuts;
  int clearings = 0;
  double feedLength = 0;
};

ChipWalk chipWalk(const ToolpathData& tp) {
  ChipWalk w;
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  double dir = 1;
  int ups = 0;
  for (const Move& m : tp.moves) {
    if (m.kind == MoveKind::rapid && std::fabs(m.z - tp.safeZ) <= 1e-9 && at.z < tp.safeZ - 1e-9) ++ups;
    if (m.kind == MoveKind::feed) {
      w.feedLength += std::hypot(m.x - at.x, m.y - at.y, m.z - at.z);
      if (std::fabs(m.x - at.x) > 1e-12) {
        const double d = m.x > at.x ? 1 : -1;
        if (dir > 0 && d < 0) w.backOuts.push_back(at.x);
        dir = d;
      }
    }
    at = {m.x, m.y, m.z};
  }
  w.clearings = ups - 1;  // the last rise is the retract after the cut
  return w;
}

// A back-out falls every interval of track, but never where the track ends: from there the tool
// leaves in one go, even when the length is a multiple of the interval or misses it by rounding.
TEST(EdgeForm, ChipClearingNeverBacksOutAtTheEnd) {
  Tool tool = newTool("form", ToolKind::formTool, 6);
  struct Case {
    const char* what;
    double length;  // of the straight open vector from (0, 0) along x
    double every;
    double lead;
    std::vector<double> backOuts;  // x where the tool turns back
  };
  const Case cases[] = {
      {"exact multiple", 60, 20, 0, {20, 40}},
      {"twice the interval", 40, 20, 0, {20}},
      {"one interval", 20, 20, 0, {}},
      {"just under", 59.999999, 20, 0, {20, 40}},
      {"rounding above", 60 + 1e-7, 20, 0, {20, 40}},
      {"rounding below", 60 - 1e-10, 20, 0, {20, 40}},
      {"just over", 60.5, 20, 0, {20, 40, 60}},
      {"just over one interval", 20.01, 20, 0, {20}},
      {"just under one interval", 19.99, 20, 0, {}},
      {"inexact interval 0.1 over 0.3", 0.3, 0.1, 0, {0.1, 0.2}},
      {"inexact interval 0.1 over 1", 1, 0.1, 0, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}},
      {"leads make the multiple", 50, 20, 5, {15, 35}},
      {"leads make it over", 50, 20, 6, {14, 34, 54}},
  };
  for (const Case& c : cases) {
    EdgeFormParams p = edgeParams();
    p.side = CutSide::onLine;
    p.lead = c.lead;
    p.clearChips = true;
    p.clearEvery = c.every;
    Toolpath tp = edgeFormOp({pathFromPoints({{0, 0}, {c.length, 0}}, false)}, tool, p, jobSetup(), "E");
    const ChipWalk w = chipWalk(*tp);
    EXPECT_EQ(w.backOuts.size(), c.backOuts.size()) << c.what;
    if (w.backOuts.size() != c.backOuts.size()) continue;
    double backed = 0;
    for (size_t i = 0; i < c.backOuts.size(); ++i) {
      EXPECT_NEAR(w.backOuts[i], c.backOuts[i], 1e-9) << c.what << " " << i;
      backed += c.backOuts[i] + c.lead;
    }
    EXPECT_EQ(w.clearings, static_cast<int>(c.backOuts.size())) << c.what;
    // The track once, and every stretch backed out of cut out and in again.
    EXPECT_NEAR(w.feedLength, c.length + 2 * c.lead + 2 * backed, 1e-6) << c.what;
    // It ends with a feed at the tip depth onto the end of the track, then the retract there.
    const size_t n = tp->moves.size();
    ASSERT_GE(n, 2u) << c.what;
    EXPECT_EQ(tp->moves[n - 2].kind, MoveKind::feed) << c.what;
    EXPECT_NEAR(tp->moves[n - 2].x, c.length + c.lead, 1e-9) << c.what;
    EXPECT_EQ(tp->moves[n - 2].z, -2) << c.what;
    EXPECT_EQ(tp->moves[n - 1].kind, MoveKind::rapid) << c.what;
    EXPECT_EQ(tp->moves[n - 1].z, 5) << c.what;
  }
}

// The same end rule on a closed vector (the track comes back to its start) and through a keyhole.
TEST(EdgeForm, ChipClearingEndsOfRingsAndKeyholes) {
  Tool tool = newTool("form", ToolKind::formTool, 6);
  struct Case {
    const char* what;
    Path path;
    bool plunge, exitHole;
    double every;
    int clearings;
  };
  const Case cases[] = {
      {"60 mm ring, every 20", rectPath(0, 0, 20, 10), false, false, 20, 2},
      {"60 mm ring, every 30", rectPath(0, 0, 20, 10), false, false, 30, 1},
      {"60 mm ring, every 60", rectPath(0, 0, 20, 10), false, false, 60, 0},
      {"60 mm ring, every 19.9", rectPath(0, 0, 20, 10), false, false, 19.9, 3},
      // Through a keyhole the 2 mm of plunge below the top count as track.
      {"keyhole and exit hole, 2 + 58 mm", pathFromPoints({{0, 0}, {58, 0}}, false), true, true, 20, 2},
      {"keyhole and back, 2 + 2 x 59 mm", pathFromPoints({{0, 0}, {59, 0}}, false), true, false, 20, 5},
      {"keyhole ring, 2 + 58 mm", rectPath(0, 0, 19, 10), true, false, 20, 2},
  };
  for (const Case& c : cases) {
    EdgeFormParams p = edgeParams();
    p.side = CutSide::onLine;
    p.plunge = c.plunge;
    p.exitHole = c.exitHole;
    p.clearChips = true;
    p.clearEvery = c.every;
    Toolpath tp = edgeFormOp({c.path}, tool, p, jobSetup(), "E");
    EXPECT_EQ(chipWalk(*tp).clearings, c.clearings) << c.what;
    const size_t n = tp->moves.size();
    ASSERT_GE(n, 2u) << c.what;
    EXPECT_EQ(tp->moves[n - 2].kind, c.exitHole ? MoveKind::plunge : MoveKind::feed) << c.what;
  }
}

TEST(EdgeForm, LeadsInTheStockAndHostileIntervals) {
  Tool tool = newTool("form", ToolKind::formTool, 6);
  EdgeFormParams p = edgeParams();
  p.lead = 5;
  p.passes = 2;
  OpSetup s = jobSetup();
  s.bounds = {-100, -100, 100, 100};
  Toolpath tp = edgeFormOp({pathFromPoints({{0, 0}, {50, 0}}, false)}, tool, p, s, "E");
  EXPECT_EQ(tp->liftsInMaterial, 4);  // both lead ends, every pass
  s.bounds = {-100, -100, 2, 100};    // only the lead-in end lies near the stock
  EXPECT_EQ(edgeFormOp({pathFromPoints({{0, 0}, {50, 0}}, false)}, tool, p, s, "E")->liftsInMaterial, 2);
  // Chip clearing every 1e-5 mm: at most a thousand back-outs, finished at once.
  p.clearChips = true;
  p.clearEvery = 1e-5;
  p.passes = 1;
  Toolpath many = edgeFormOp({pathFromPoints({{0, 0}, {50, 0}}, false)}, tool, p, jobSetup(), "E");
  size_t retracts = 0;
  for (const Move& m : many->moves) retracts += m.kind == MoveKind::rapid && m.z == 5;
  EXPECT_LE(retracts, static_cast<size_t>(kMaxChipClearings) + 2);
  EXPECT_LT(many->moves.size(), 2100000u);
}

}  // namespace
}  // namespace mirsel
