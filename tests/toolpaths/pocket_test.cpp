// The Pocket operation judged by shapely (data/clearing_oracle.py): the cuts at each depth keep the
// tool centre in the region the tool may reach, the tool never leaves the pocket, and what it sweeps
// covers everything it can reach; depths, order, clearance tool and finishing pass as asked.
#include "toolpaths/pocket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/errors.h"
#include "geometry/path.h"
#include "support/toolpaths/oracle.h"
#include "toolpaths/buildutil.h"
#include "tools/cutter.h"
#include "toolpaths/adaptivecache.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

using camtest::cutting;
using camtest::lettersOf;
using camtest::jobSetup;
using camtest::OracleCase;
using camtest::pieces;

Tool endMillPocket(double diameter, double stepover, double passDepth = 0) {
  Tool t = newTool("end mill", ToolKind::endMill, diameter);
  t->stepover = stepover;
  t->passDepth = passDepth;
  t->feedRate = 1000;
  t->plungeRate = 300;
  return t;
}

std::vector<Path> squareWithIsland() {
  return {rectPath(0, 0, 40, 30), rectPath(15, 10, 10, 8)};
}

bool level(const camtest::MovePiece& s, double z) {
  return cutting(s) && std::fabs(s.a.z - z) < 1e-9 && std::fabs(s.b.z - z) < 1e-9;
}

// Shapely's measures of the cuts at depth z of tp (and of a clearance toolpath's at the same depth).
std::map<std::string, double> judge(const std::vector<Path>& paths, const ToolpathData& tp, double radius,
                                    double inset, double z, const ToolpathData* big = nullptr) {
  OracleCase q;
  q.region(paths);
  q.param("radius", radius);
  q.param("inset", inset);
  for (const auto& s : pieces(tp))
    if (level(s, z)) q.seg(s.a, s.b);
  if (big) {
    q.param("bigradius", toolRadius(*big->tool));
    for (const auto& s : pieces(*big))
      if (level(s, z)) q.text << "bigseg " << s.a.x << ' ' << s.a.y << ' ' << s.b.x << ' ' << s.b.y << '\n';
  }
  return q.ask("pocket");
}

void expectClean(const std::map<std::string, double>& m, const std::string& what) {
  ASSERT_TRUE(m.count("outside")) << what;
  const double perimeter = m.at("perimeter");
  EXPECT_LT(m.at("outside"), 0.03) << what;
  EXPECT_LT(m.at("escape"), 0.02 * perimeter) << what;
  EXPECT_LT(m.at("uncut"), 0.02 * perimeter) << what;
}

TEST(Pocket, ClearsWhatTheToolReaches) {
  struct Case {
    const char* what;
    std::vector<Path> paths;
    ClearStrategy strategy;
    double diameter, stepover, passDepth, cutDepth, angle;
  };
  const Case cases[] = {
      {"square offset", squareWithIsland(), stOffset, 6, 2.5, 3, 5, 0},
      {"square raster", squareWithIsland(), stRaster, 6, 2.5, 3, 5, 30},
      {"square adaptive", squareWithIsland(), stAdaptive, 6, 2.5, 3, 5, 0},
      {"letters offset", lettersOf("ABO"), stOffset, 2, 0.8, 0, 2, 0},
      {"letters raster", lettersOf("g8"), stRaster, 2, 0.8, 0, 2, 0},
      {"letters adaptive", lettersOf("B"), stAdaptive, 2, 0.6, 0, 2, 0},
  };
  for (const Case& c : cases) {
    PocketParams p = initPocketParams();
    p.strategy = c.strategy;
    p.cutDepth = c.cutDepth;
    p.rasterAngle = c.angle;
    Tool tool = endMillPocket(c.diameter, c.stepover, c.passDepth);
    std::vector<Toolpath> out = pocketOp(c.paths, tool, p, jobSetup(), "P");

    ASSERT_EQ(out.size(), 1u) << c.what;
    const ToolpathData& tp = *out[0];
    EXPECT_EQ(tp.opKind, "Pocket");
    EXPECT_GT(tp.time, 0);
    EXPECT_EQ(tp.clearedRegion.empty(), false);
    const std::vector<double> depths = passDepths(0, c.cutDepth, c.passDepth, p.passes);
    std::set<double> want, got;
    for (double d : depths) want.insert(-d);
    for (const auto& s : pieces(tp))
      if (cutting(s) && s.a.z == s.b.z && dist({s.a.x, s.a.y}, {s.b.x, s.b.y}) > 1e-6) {
        bool lifted = c.strategy == stAdaptive && want.count(s.a.z - p.adaptive.lift);
        if (!lifted) got.insert(s.a.z);
      }
    EXPECT_EQ(got, want) << c.what;
    for (double d : depths) expectClean(judge(c.paths, tp, c.diameter / 2, 0, -d), c.what);
    if (&c == &cases[0]) {
      // The referee notices cuts made as if the tool were half a millimetre narrower than it is.
      auto wrong = judge(c.paths, tp, c.diameter / 2 + 0.5, 0, -depths.back());
      EXPECT_GT(wrong.at("outside"), 0.45);
      EXPECT_GT(wrong.at("escape"), 0.3 * wrong.at("perimeter"));
    }

  }
}

TEST(Pocket, ClearanceToolFirst) {
  const std::vector<Path> paths = squareWithIsland();
  PocketParams p = initPocketParams();
  p.cutDepth = 3;
  p.clearanceTool = endMillPocket(8, 3);
  Tool tool = endMillPocket(2, 0.8);
  std::vector<Toolpath> out = pocketOp(paths, tool, p, jobSetup(), "P");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->name, "P [Clear]");
  EXPECT_EQ(out[0]->tool, p.clearanceTool);
  EXPECT_EQ(out[0]->opKind, "Pocket");
  EXPECT_EQ(out[1]->name, "P");
  auto big = judge(paths, *out[0], 4, 0, -3);
  EXPECT_LT(big.at("outside"), 0.03);
  expectClean(judge(paths, *out[1], 1, 0, -3, out[0].get()), "with clearance");
  // The small tool only reaches where the big one could not.
  PocketParams alone = p;
  alone.clearanceTool = nullptr;
  std::vector<Toolpath> single = pocketOp(paths, tool, alone, jobSetup(), "P");
  ASSERT_EQ(single.size(), 1u);
  auto cutLength = [](const ToolpathData& tp) {
    double L = 0;
    for (const auto& s : pieces(tp))
      if (cutting(s)) L += std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
    return L;
  };
  EXPECT_LT(cutLength(*out[1]), 0.5 * cutLength(*single[0]));
  // A clearance tool no larger than the main tool, or one that fits nowhere, is left out.
  for (double d : {2.0, 40.0}) {
    PocketParams q = p;
    q.clearanceTool = endMillPocket(d, 1);
    EXPECT_EQ(pocketOp(paths, tool, q, jobSetup(), "P").size(), 1u) << d;
  }
}

TEST(Pocket, FinishingPassAtTheWalls) {
  const std::vector<Path> paths = squareWithIsland();
  PocketParams p = initPocketParams();
  p.cutDepth = 4;
  p.finish.enabled = true;
  p.finish.allowance = 0.2;
  Tool tool = endMillPocket(6, 2.5, 2);
  std::vector<Toolpath> out = pocketOp(paths, tool, p, jobSetup(), "P");
  PocketParams rough = p;
  rough.allowance = 0.2;
  std::vector<Toolpath> core = pocketCore(paths, tool, rough, jobSetup(), "P");
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(core.size(), 1u);
  const size_t n = core[0]->moves.size();
  ASSERT_GT(out[0]->moves.size(), n);
  for (double z : {-2.0, -4.0}) EXPECT_LT(judge(paths, *core[0], 3, 0.2, z).at("outside"), 0.03) << z;
  // The moves after the roughing: a straight plunge into each wall ring, the ring at the cut depth.
  Toolpath finish = newToolpath("f", "Pocket", tool);
  finish->homeX = core[0]->moves.back().x;
  finish->homeY = core[0]->moves.back().y;
  finish->homeZ = core[0]->moves.back().z;
  finish->moves.assign(out[0]->moves.begin() + static_cast<std::ptrdiff_t>(n), out[0]->moves.end());
  int plunges = 0;
  OracleCase q;
  q.region(paths);
  q.param("distance", -3);
  Polyline ring;
  for (const auto& s : pieces(*finish)) {
    if (s.kind == MoveKind::plunge) {
      ++plunges;
      EXPECT_DOUBLE_EQ(s.b.z, -4);
      if (!ring.empty()) q.ring(ring);
      ring.clear();
    }
    if (level(s, -4) && s.kind != MoveKind::plunge) ring.push_back({s.b.x, s.b.y});
  }
  q.ring(ring);
  EXPECT_EQ(plunges, 2);
  EXPECT_LT(q.ask("offset").at("hausdorff"), 0.03);
}

TEST(Pocket, AreasFirstOrLevelsFirst) {
  const std::vector<Path> paths{rectPath(0, 0, 20, 20), rectPath(40, 0, 20, 20)};
  PocketParams p = initPocketParams();
  p.cutDepth = 2;
  for (bool areaFirst : {true, false}) {
    OpSetup setup = jobSetup();
    setup.homeX = 100;
    setup.pathOpt.areaFirst = areaFirst;
    std::vector<Toolpath> out = pocketOp(paths, endMillPocket(2, 1.5, 1), p, setup, "P");
    std::vector<std::pair<int, double>> runs;  // (pocket, z) in cutting order
    for (const auto& s : pieces(*out[0])) {
      if (!cutting(s) || s.a.z != s.b.z) continue;
      std::pair<int, double> k{s.b.x > 30 ? 1 : 0, s.b.z};
      if (runs.empty() || runs.back() != k) runs.push_back(k);
    }
    if (areaFirst) {
      EXPECT_EQ(runs, (std::vector<std::pair<int, double>>{{1, -1}, {1, -2}, {0, -1}, {0, -2}}));
    } else {
      // Every level in both pockets before the next: the depth never rises again.
      std::set<int> atFirst;
      for (size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) {
          EXPECT_LE(runs[i].second, runs[i - 1].second);
        }
        if (runs[i].second == -1) atFirst.insert(runs[i].first);
      }
      EXPECT_EQ(atFirst.size(), 2u);
    }
  }
}

TEST(Pocket, EdgeCases) {
  PocketParams p = initPocketParams();
  // Only open vectors: one toolpath without moves.
  std::vector<Toolpath> open = pocketOp({pathFromPoints({{0, 0}, {10, 0}, {10, 10}}, false)}, endMillPocket(2, 1), p,
                                        jobSetup(), "P");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(open[0]->moves.empty());
  EXPECT_EQ(open[0]->opKind, "Pocket");
  // The start depth at the cut depth: one level, at the cut depth.
  p.startDepth = p.cutDepth = 3;
  std::vector<Toolpath> flat = pocketOp({rectPath(0, 0, 10, 10)}, endMillPocket(2, 1, 1), p, jobSetup(), "P");
  std::set<double> zs;
  for (const auto& s : pieces(*flat[0]))
    if (cutting(s) && s.a.z == s.b.z) zs.insert(s.b.z);
  EXPECT_EQ(zs, std::set<double>{-3});
}

TEST(Pocket, RefusesAStepoverThatCannotClear) {
  const std::vector<Path> paths{rectPath(0, 0, 10, 10)};
  PocketParams p = initPocketParams();
  for (double s : {0.0, std::nan(""), -1.0}) {
    try {
      pocketOp(paths, endMillPocket(2, s), p, jobSetup(), "P");
      ADD_FAILURE() << s;
    } catch (const ValueError& e) {
      EXPECT_NE(std::string(e.what()).find("tool's stepover"), std::string::npos) << e.what();
    }
  }
  p.clearanceTool = endMillPocket(6, 0);
  try {
    pocketOp(paths, endMillPocket(2, 1), p, jobSetup(), "P");
    ADD_FAILURE();
  } catch (const ValueError& e) {
    EXPECT_NE(std::string(e.what()).find("clearance tool's stepover"), std::string::npos) << e.what();
  }
  p.clearanceStepover = 2;  // its own stepover set on the operation serves
  EXPECT_EQ(pocketOp(paths, endMillPocket(2, 1), p, jobSetup(), "P").size(), 2u);
}

TEST(Pocket, StopRaisesAndReturnsNothing) {
  enableOpStop();
  setOpStop(true);
  PocketParams p = initPocketParams();
  EXPECT_THROW(pocketOp(lettersOf("O"), endMillPocket(2, 0.8), p, jobSetup(), "P"), OpStopped);
  p.strategy = stAdaptive;
  EXPECT_THROW(pocketOp(lettersOf("O"), endMillPocket(2, 0.8), p, jobSetup(), "P"), OpStopped);
  setOpStop(false);
}

TEST(Pocket, RepeatedLevelsReuseTheAdaptivePlan) {
  const std::vector<Path> paths = lettersOf("B");
  PocketParams p = initPocketParams();
  p.strategy = stAdaptive;
  // Counted in plans made, not in seconds: the six levels share the one level's plan.
  auto plansFor = [&](double passDepth) {
    clearAdaptiveCache();
    std::vector<Toolpath> out = pocketOp(paths, endMillPocket(2, 0.6, passDepth), p, jobSetup(), "P");
    EXPECT_FALSE(out.empty());
    return adaptivePlansMade();
  };
  p.cutDepth = 1;
  const int64_t one = plansFor(0);
  p.cutDepth = 6;
  const int64_t six = plansFor(1);  // six levels of the same region
  EXPECT_GE(one, 1);
  EXPECT_EQ(six, one);
}

}  // namespace
}  // namespace mirsel
