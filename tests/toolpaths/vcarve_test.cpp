// The V-Carve operation judged by shapely (data/clearing_oracle.py): at every carved point the cone
// of the V-bit at that depth reaches the outline within the sampling step and never crosses it; a
// flat floor is cut at its depth and cleared; passes, clearance tool, sampling and refusals.
#include "toolpaths/vcarve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/errors.h"
#include "geometry/path.h"
#include "support/toolpaths/oracle.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

using camtest::cutting;
using camtest::lettersOf;
using camtest::OracleCase;
using camtest::pieces;

OpSetup jobSetup(bool stayDown) {
  OpSetup s = camtest::jobSetup();
  s.pathOpt.stayDown = stayDown;
  return s;
}

Tool vbitVcarve(double diameter, double angle, double tip, double passDepth = 0) {
  Tool t = newTool("v-bit", ToolKind::vBit, diameter);
  t->includedAngle = angle;
  t->tipDiameter = tip;
  t->passDepth = passDepth;
  t->stepover = 0.4;
  t->feedRate = 1000;
  t->plungeRate = 300;
  return t;
}

// Shapely's measure of the cone at every cutting point (sampled every 0.1 mm along the moves).
std::map<std::string, double> judgeCone(const std::vector<Path>& paths, const ToolpathData& tp, const ToolData& tool,
                                        double limit, double step) {
  OracleCase q;
  q.region(paths);
  q.param("tipR", tool.tipDiameter / 2);
  q.param("tan", std::tan(toolHalfAngle(tool)));
  q.param("top", 0);
  q.param("step", step);
  q.param("limit", limit);
  for (const auto& s : pieces(tp)) {
    if (!cutting(s) || s.b.z >= 0) continue;
    const double L = length(s.b - s.a);
    const int n = std::max(1, static_cast<int>(L / 0.1));
    for (int k = 1; k <= n; ++k) q.pt(s.a + (s.b - s.a) * (static_cast<double>(k) / n), s.kind != MoveKind::plunge);
  }
  return q.ask("vcarve");
}

TEST(VCarve, ConeTouchesTheOutline) {
  const std::vector<Path> paths = lettersOf("ABO");
  Tool tool = vbitVcarve(12, 90, 0);
  const double step = vcarveSamplingStep(closedRegion(paths, 0.01), 0);
  for (bool stayDown : {false, true}) {
    std::vector<Toolpath> out = vcarveOp(paths, tool, initVCarveParams(), jobSetup(stayDown), "V");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->opKind, "V-Carve");
    EXPECT_FALSE(out[0]->clearedRegion.empty());
    auto m = judgeCone(paths, *out[0], *tool, 1e9, step);
    EXPECT_EQ(m.at("outside"), 0) << stayDown;
    EXPECT_LT(m.at("cross"), step) << stayDown << " at " << m["crossx"] << " " << m["crossy"] << " " << m["crossz"];
    // Links made at depth pass above the carving, so only strokes cut alone are measured for reach.
    if (!stayDown) {
      EXPECT_LT(m.at("gap"), step);
    }
  }
}

TEST(VCarve, FlatDepthMakesAFloor) {
  const std::vector<Path> paths = lettersOf("BO");
  Tool tool = vbitVcarve(12, 90, 0.5);
  VCarveParams p = initVCarveParams();
  p.useFlatDepth = true;
  p.flatDepth = 1;
  std::vector<Toolpath> out = vcarveOp(paths, tool, p, jobSetup(false), "V");
  ASSERT_EQ(out.size(), 1u);
  const ToolpathData& tp = *out[0];
  const double step = vcarveSamplingStep(closedRegion(paths, 0.01), 0);
  auto cone = judgeCone(paths, tp, *tool, 1, step);
  EXPECT_LT(cone.at("cross"), step);
  EXPECT_LT(cone.at("gap"), step);
  double deepest = 0;
  for (const Move& m : tp.moves) deepest = std::min(deepest, m.z);
  EXPECT_DOUBLE_EQ(deepest, -1);
  // At the flat depth the tip covers the floor (the region shrunk by the cut's half-width there), but
  // for the thin strips that the last offset level of a floor with a hole leaves between its rings.
  const double hw = 1 + 0.25;
  OracleCase q;
  q.region(paths);
  q.param("radius", 0.25);
  q.param("inset", hw - 0.25);
  for (const auto& s : pieces(tp))
    if (cutting(s) && s.a.z == -1 && s.b.z == -1) q.seg(s.a, s.b);
  auto floor = q.ask("pocket");
  EXPECT_LT(floor.at("outside"), 0.03);
  EXPECT_LT(floor.at("escape"), 0.02 * floor.at("perimeter"));
  EXPECT_LT(floor.at("uncut"), 0.03 * floor.at("perimeter")) << floor["worstuncut"] << " at " << floor["worstx"] << " " << floor["worsty"];
}

TEST(VCarve, ClearanceToolClearsTheFloorFirst) {
  const std::vector<Path> paths{rectPath(0, 0, 40, 30)};
  Tool tool = vbitVcarve(12, 90, 0);
  VCarveParams p = initVCarveParams();
  p.useFlatDepth = true;
  p.flatDepth = 2;
  p.clearanceTool = newTool("end mill", ToolKind::endMill, 6);
  p.clearanceTool->stepover = 2.5;
  std::vector<Toolpath> out = vcarveOp(paths, tool, p, jobSetup(true), "V");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->name, "V [Clear]");
  EXPECT_EQ(out[0]->opKind, "V-Carve");
  EXPECT_EQ(out[0]->tool, p.clearanceTool);
  EXPECT_EQ(out[1]->name, "V");
  // The big tool's centre keeps 2 (the V-bit's half-width) + 3 (its radius) from the walls.
  OracleCase q;
  q.region(paths);
  q.param("radius", 3);
  q.param("inset", 2);
  for (const auto& s : pieces(*out[0]))
    if (cutting(s) && s.a.z == -2 && s.b.z == -2) q.seg(s.a, s.b);
  auto big = q.ask("pocket");
  EXPECT_LT(big.at("outside"), 0.03);
  EXPECT_LT(big.at("uncut"), 0.02 * big.at("perimeter"));
}

TEST(VCarve, NarrowRegionCarvesItsCentreLineOnly) {
  VCarveParams p = initVCarveParams();
  p.clearanceTool = newTool("end mill", ToolKind::endMill, 3);
  p.clearanceTool->stepover = 1;
  std::vector<Toolpath> out = vcarveOp(lettersOf("i"), vbitVcarve(12, 90, 0), p, jobSetup(true), "V");
  ASSERT_EQ(out.size(), 1u);
  std::set<double> flats;
  for (const auto& s : pieces(*out[0]))
    if (cutting(s) && s.a.z == s.b.z && s.b.z < 0 && length(s.b - s.a) > 0.5) flats.insert(s.b.z);
  EXPECT_TRUE(flats.size() <= 2) << flats.size();  // no floor: only the straight runs of the stem
}

TEST(VCarve, DepthPasses) {
  // A 10 mm square needs 5 mm; passes of 2 mm give levels 5/3, 10/3 and the full depth.
  const std::vector<Path> paths{rectPath(0, 0, 10, 10)};
  std::vector<Toolpath> out = vcarveOp(paths, vbitVcarve(20, 90, 0, 2), initVCarveParams(), jobSetup(false), "V");
  ASSERT_EQ(out.size(), 1u);
  std::set<double> levels;
  double deepest = 0;
  for (const auto& s : pieces(*out[0])) {
    if (!cutting(s)) continue;
    deepest = std::min(deepest, s.b.z);
    if (s.a.z == s.b.z && length(s.b - s.a) > 1e-6) levels.insert(s.b.z);
  }
  // The needed depth comes from the centre line's largest radius, 5 within the outline sampling.
  auto near = [&](double z) {
    return std::any_of(levels.begin(), levels.end(), [z](double l) { return std::fabs(l - z) < 0.01; });
  };
  EXPECT_TRUE(near(-5.0 / 3));
  EXPECT_TRUE(near(-10.0 / 3));
  EXPECT_NEAR(deepest, -5, 0.05);
}

TEST(VCarve, SamplingStep) {
  struct Case {
    double side, sampling, want;
  };
  for (Case c : {Case{150, 0, 0.05}, Case{750, 0, 0.2}, Case{1500, 0, 0.25}, Case{150, 0.3, 0.3},
                 Case{150, 1e-9, 600 / kMaxCarveSamples}}) {
    Polygons square{{{0, 0}, {c.side, 0}, {c.side, c.side}, {0, c.side}}};
    EXPECT_DOUBLE_EQ(vcarveSamplingStep(square, c.sampling), c.want) << c.side;
  }
}

TEST(VCarve, DepthsForTheForm) {
  Tool t = vbitVcarve(12, 90, 2);
  EXPECT_NEAR(vbitFullWidthDepth(*t), 5, 1e-12);
  EXPECT_TRUE(std::isinf(vbitFullWidthDepth(*vbitVcarve(12, 0, 0))));
  VCarveParams p = initVCarveParams();
  p.startDepth = 1;
  EXPECT_NEAR(vcarveMaxDepth(*t, p).first, 6, 1e-12);
  EXPECT_FALSE(vcarveMaxDepth(*t, p).second);
  p.useFlatDepth = true;
  p.flatDepth = 2;
  EXPECT_EQ(vcarveMaxDepth(*t, p), (std::pair<double, bool>{3, true}));
}

TEST(VCarve, EmptyStopsAndRefusals) {
  std::vector<Toolpath> none = vcarveOp({pathFromPoints({{0, 0}, {5, 5}}, false)}, vbitVcarve(12, 90, 0),
                                        initVCarveParams(), jobSetup(true), "V");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(none[0]->moves.empty());
  Tool bad = vbitVcarve(12, 90, 0);
  bad->stepover = std::nan("");
  EXPECT_THROW(vcarveOp(lettersOf("O"), bad, initVCarveParams(), jobSetup(true), "V"), ValueError);
  VCarveParams p = initVCarveParams();
  p.clearanceTool = newTool("end mill", ToolKind::endMill, 6);
  p.clearanceTool->stepover = 0;
  try {
    vcarveOp(lettersOf("O"), vbitVcarve(12, 90, 0), p, jobSetup(true), "V");
    ADD_FAILURE();
  } catch (const ValueError& e) {
    EXPECT_NE(std::string(e.what()).find("clearance tool's stepover"), std::string::npos);
  }
  enableOpStop();
  setOpStop(true);
  EXPECT_THROW(vcarveOp(lettersOf("O"), vbitVcarve(12, 90, 0), initVCarveParams(), jobSetup(true), "V"), OpStopped);
  setOpStop(false);
}

TEST(VCarve, ToolWithoutConeRunsAtTheStartDepth) {
  Tool flat = newTool("end mill", ToolKind::endMill, 6);
  flat->includedAngle = 0;
  flat->passDepth = 0;
  VCarveParams p = initVCarveParams();
  p.startDepth = 0.5;
  std::vector<Toolpath> out = vcarveOp({rectPath(0, 0, 20, 10)}, flat, p, jobSetup(false), "V");
  ASSERT_EQ(out.size(), 1u);
  size_t cuts = 0;
  for (const Move& m : out[0]->moves)
    if (m.kind == MoveKind::feed) {
      ++cuts;
      EXPECT_DOUBLE_EQ(m.z, -0.5);
    }
  EXPECT_GT(cuts, 3u);  // the whole centre line: both corner pairs and the spine
}

}  // namespace
}  // namespace mirsel
