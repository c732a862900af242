#include "toolpaths/carve3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "base/errors.h"
#include "base/jsontree.h"
#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "support/toolpaths/oracle.h"
#include "toolpaths/clearing.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

using camtest::jobSetup;

Tool makeTool(ToolKind kind, double diameter, double stepover, double passDepth) {
  Tool t = newTool("t", kind, diameter);
  t->stepover = stepover;
  t->passDepth = passDepth;
  t->feedRate = 1000;
  t->plungeRate = 300;
  return t;
}

Polygons squareCarve(double x0, double y0, double x1, double y1) { return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}; }

// A 30 x 20 mm block whose top holds a dome and a ridge: a model with slopes, bare base and a peak.
MachiningModel reliefFixture(double cell) {
  MachiningModel m = flatMachiningModel(30, 20, 0, 0, cell, -3, 0, -8);
  HeightGrid& g = *m.grid;
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) {
      const double px = g.ox + (x + 0.5) * cell, py = g.oy + (y + 0.5) * cell;
      const double d = std::hypot(px - 10, py - 10);
      double z = -3;
      if (d < 6) z = std::max(z, -3 + std::sqrt(36 - d * d) * 0.45);
      if (px > 20 && px < 26) z = std::max(z, -3 + 1.5 * (1 - std::fabs(px - 23) / 3));
      g.data[size_t(y) * g.w + x] = float(std::min(z, 0.0));
    }
  return m;
}

// The lowest tip height of the up to four cells whose centres surround (x, y).
double lowestAround(const HeightGrid& g, double x, double y) {
  const double fx = (x - g.ox) / g.cell - 0.5, fy = (y - g.oy) / g.cell - 0.5;
  const int32_t x0 = std::clamp(int32_t(std::floor(fx)), 0, g.w - 1), y0 = std::clamp(int32_t(std::floor(fy)), 0, g.h - 1);
  const int32_t x1 = std::min(x0 + 1, g.w - 1), y1 = std::min(y0 + 1, g.h - 1);
  return std::min({g.data[size_t(y0) * g.w + x0], g.data[size_t(y0) * g.w + x1], g.data[size_t(y1) * g.w + x0],
                   g.data[size_t(y1) * g.w + x1]});
}

// The same kind of model made the way the calculation makes it: a relief with one dome component.
MachiningModel reliefComponentFixture() {
  ReliefPtr relief = newRelief(30, 20, 0, 0, 120);
  auto c = std::make_shared<Component>();
  c->id = 1;
  c->kind = "bitmap";
  c->field = newHeightGrid(48, 48, 0, 0, relief->cell, 0);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const double d = std::hypot(x - 23.5, y - 23.5) * relief->cell;
      c->field->data[size_t(y) * 48 + x] = float(d < 5.5 ? std::sqrt(30.25 - d * d) * 0.5 : 0);
    }
  c->cellX = 20;
  c->cellY = 10;
  relief->components.push_back(c);
  relief->dirty = true;
  MachiningModel m = reliefMachiningModel(*relief, 0, -8, 0.5);
  applyPastBase(m, 1);
  return m;
}

std::vector<camtest::MovePiece> cuts(const ToolpathData& tp) {
  std::vector<camtest::MovePiece> out;
  for (const camtest::MovePiece& p : camtest::pieces(tp))
    if (camtest::cutting(p)) out.push_back(p);
  return out;
}

TEST(Rough3d, FlatModelSlicesDownToTheLowestTip) {
  MachiningModel m = flatMachiningModel(20, 10, 0, 0, 0.5, 0, 0, -10);
  applyPastBase(m, 3);
  Rough3dParams p = initRough3dParams();
  p.allowance = 0.5;
  const Tool tool = makeTool(ToolKind::endMill, 3, 1.2, 1);
  const Toolpath tp = rough3dOp(m, tool, p, squareCarve(0, 0, 20, 10), jobSetup(), "R");
  EXPECT_EQ(tp->opKind, "3D Roughing");
  std::set<double> zs;
  for (const Move& mv : tp->moves)
    if (mv.kind == MoveKind::feed) zs.insert(std::round(mv.z * 1e4) / 1e4);
  EXPECT_EQ(zs, (std::set<double>{-2.4999, -1.6667, -0.8333}));
  EXPECT_GT(tp->time, 0);
  EXPECT_EQ(tp->clearedRegion, squareCarve(0, 0, 20, 10));

  // Without stayDown every slice ends with a retract; with it only the last does.
  auto retracts = [](const ToolpathData& t) {
    int n = 0;
    for (size_t k = 1; k < t.moves.size(); ++k)
      n += t.moves[k].kind == MoveKind::rapid && t.moves[k].z == t.safeZ && t.moves[k - 1].z < t.safeZ &&
           t.moves[k].x == t.moves[k - 1].x && t.moves[k].y == t.moves[k - 1].y;
    return n;
  };
  OpSetup lifting = jobSetup();
  lifting.pathOpt.stayDown = false;
  EXPECT_EQ(retracts(*rough3dOp(m, tool, p, squareCarve(0, 0, 20, 10), lifting, "R")), 3);
  EXPECT_EQ(retracts(*tp), 1);
}

TEST(Rough3d, EmptySelectionGivesNothing) {
  const MachiningModel m = flatMachiningModel(20, 10, 0, 0, 0.5, 0, 0, -10);
  const Polygons none = machiningBoundary(BoundaryKind::selection, {0, 0, 20, 10}, m, {}, 0, 0.01);
  const Toolpath tp = rough3dOp(m, makeTool(ToolKind::endMill, 3, 1.2, 1), initRough3dParams(), none, jobSetup(), "R");
  EXPECT_TRUE(tp->moves.empty());
  EXPECT_EQ(tp->time, 0);
}

TEST(Rough3d, ModelWithoutHeightsGivesNothing) {
  MachiningModel m = flatMachiningModel(20, 10, 0, 0, 0.5, 0, 0, -10);
  m.grid = newHeightGrid(0, 0, 0, 0, 0.5, 0);
  EXPECT_TRUE(rough3dOp(m, makeTool(ToolKind::endMill, 3, 1.2, 1), initRough3dParams(), squareCarve(0, 0, 20, 10), jobSetup(), "R")->moves.empty());
  EXPECT_TRUE(finish3dOp(m, makeTool(ToolKind::endMill, 3, 1.2, 1), {}, squareCarve(0, 0, 20, 10), jobSetup(), "F")->moves.empty());
}

TEST(Rough3d, ZeroStepoverIsRefused) {
  const MachiningModel m = flatMachiningModel(20, 10, 0, 0, 0.5, 0, 0, -10);
  EXPECT_THROW(rough3dOp(m, makeTool(ToolKind::endMill, 3, 0, 1), initRough3dParams(), squareCarve(0, 0, 20, 10), jobSetup(), "R"),
               ValueError);
  EXPECT_THROW(finish3dOp(m, makeTool(ToolKind::ballNose, 3, 0, 1), {}, squareCarve(0, 0, 20, 10), jobSetup(), "F"), ValueError);
}

// No cut goes below the tip surface plus the allowance, and every slice clears what the tool can reach.
TEST(Rough3d, NeverGougesAndClearsEverySlice) {
 for (const MachiningModel& m : {reliefFixture(0.25), reliefComponentFixture()}) {
  const Polygons boundary = squareCarve(0, 0, 30, 20);
  ASSERT_GT(gridMinMax(*m.grid).second, m.base + 1);  // a model standing on its base
  struct Case {
    ToolKind kind;
    ClearStrategy strategy;
  };
  for (const Case& c : {Case{ToolKind::endMill, stOffset}, Case{ToolKind::ballNose, stRaster}, Case{ToolKind::endMill, stAdaptive}}) {
    const Tool tool = makeTool(c.kind, 3, 1.2, 1.5);
    Rough3dParams p = initRough3dParams();
    p.strategy = c.strategy;
    const OpSetup setup = jobSetup();
    const Toolpath tp = rough3dOp(m, tool, p, boundary, setup, "R");
    const HeightGridPtr tip = toolTipSurface(m, *tool, p.allowance, 0, 0);
    double worst = 0;
    for (const camtest::MovePiece& s : cuts(*tp)) {
      const int n = std::max(1, int(std::ceil(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) / 0.05)));
      for (int k = 0; k <= n; ++k) {
        const Vec3 q = s.a + (s.b - s.a) * (double(k) / n);
        worst = std::max(worst, lowestAround(*tip, q.x, q.y) - q.z);
      }
    }
    // The slices follow contours traced straight across cells, where a bilinear reading of the
    // surface bulges on steep flanks and cliffs; below every one of the four cells around a point
    // is a real gouge.
    EXPECT_LT(worst, 1e-3) << int(c.strategy);
    if (c.strategy == stAdaptive) continue;

    // Per slice: the region the tool can reach, against the discs its cuts sweep.
    std::map<double, std::vector<camtest::MovePiece>> bySlice;
    for (const camtest::MovePiece& s : cuts(*tp))
      if (s.a.z == s.b.z && s.a.z < m.top) bySlice[s.a.z].push_back(s);
    ASSERT_GE(bySlice.size(), 2u);
    for (const auto& [z, segs] : bySlice) {
      // Where the tip surface lies below the slice, from the oracle's side: cells, not contours.
      const HeightGrid& t = *tip;
      Polygons open;
      for (int32_t y = 0; y < t.h; ++y)
        for (int32_t x = 0; x < t.w; ++x)
          if (t.data[size_t(y) * t.w + x] < z - 0.02) {
            const double x0 = t.ox + x * t.cell, y0 = t.oy + y * t.cell;
            open.push_back({{x0, y0}, {x0 + t.cell, y0}, {x0 + t.cell, y0 + t.cell}, {x0, y0 + t.cell}});
          }
      const Polygons region = intersectPolygons(boundary, open);
      camtest::OracleCase o;
      for (const Polyline& ring : region) o.region({pathFromPoints(ring, true)});
      o.param("radius", 1.5);
      o.param("inset", -1.5);
      for (const camtest::MovePiece& s : segs) o.seg(s.a, s.b);
      auto a = o.ask("pocket");
      EXPECT_LT(a["uncut"], 0.02 * std::max(1.0, a["perimeter"])) << int(c.strategy) << " z " << z;
      EXPECT_LT(a["outside"], 0.2) << int(c.strategy) << " z " << z;  // within a cell of the cells
    }
  }
 }
}

// The lowest the tip may go at (x, y) without cutting a cell of the model, taken straight from its
// definition: every cell centre under the cutter, the cutter's height at that distance.
double lowestTipOverModel(const HeightGrid& g, const ToolData& tool, double x, double y) {
  const double r = toolRadius(tool);
  double best = -std::numeric_limits<double>::infinity();
  const int32_t c0 = std::max(0, int32_t(std::floor((x - r - g.ox) / g.cell)) - 1);
  const int32_t c1 = std::min(g.w - 1, int32_t(std::ceil((x + r - g.ox) / g.cell)) + 1);
  const int32_t r0 = std::max(0, int32_t(std::floor((y - r - g.oy) / g.cell)) - 1);
  const int32_t r1 = std::min(g.h - 1, int32_t(std::ceil((y + r - g.oy) / g.cell)) + 1);
  for (int32_t j = r0; j <= r1; ++j)
    for (int32_t i = c0; i <= c1; ++i) {
      const double d = std::hypot(g.ox + (i + 0.5) * g.cell - x, g.oy + (j + 0.5) * g.cell - y);
      if (d > r + 1e-9) continue;
      const double h = toolHeightAt(tool, d);
      if (std::isfinite(h)) best = std::max(best, double(g.data[size_t(j) * g.w + i]) - h);
    }
  return best;
}

// A block with a plateau and a round boss, both with vertical walls: a flat cutter's surface jumps
// at every wall.
MachiningModel steppedFixture() {
  MachiningModel m = flatMachiningModel(30, 20, 0, 0, 0.25, -3, 0, -8);
  HeightGrid& g = *m.grid;
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) {
      const double px = (x + 0.5) * 0.25, py = (y + 0.5) * 0.25;
      float& z = g.data[size_t(y) * g.w + x];
      if (px > 17 && px < 25 && py > 5 && py < 15) z = -1;
      if (std::hypot(px - 8, py - 10) < 4) z = -0.5f - float(0.05 * (px - 8));
    }
  return m;
}

struct FinishRun {
  MachiningModel model;
  Tool tool;
  Finish3dParams params;
  Polygons boundary;
  OpSetup setup = jobSetup();
};

TEST(Finish3d, FollowsTheTipSurfaceAndStaysInside) {
  for (FinishStrategy strategy : {FinishStrategy::raster, FinishStrategy::offset}) {
    FinishRun r{reliefFixture(0.25), makeTool(ToolKind::ballNose, 3, 0.8, 1), {}, squareCarve(1, 1, 29, 19)};
    r.params.strategy = strategy;
    r.params.allowance = 0.2;
    r.params.rasterAngle = 30;
    const Toolpath tp = finish3dOp(r.model, r.tool, r.params, r.boundary, r.setup, "F");
    EXPECT_EQ(tp->opKind, "3D Finishing");
    const Polygons grown = offsetPolygons(r.boundary, 0.125, 0.01, JoinKind::round);
    auto want = [&](double x, double y) {
      return std::clamp(lowestTipOverModel(*r.model.grid, *r.tool, x, y) + 0.2, r.model.bottom, r.model.top);
    };
    double worstEnd = 0, worstMid = 0;
    int feeds = 0;
    for (const camtest::MovePiece& s : cuts(*tp)) {
      if (s.a.x == s.b.x && s.a.y == s.b.y) continue;  // a plunge
      ++feeds;
      worstEnd = std::max(worstEnd, std::fabs(s.b.z - want(s.b.x, s.b.y)));
      const Vec3 mid = (s.a + s.b) * 0.5;
      worstMid = std::max(worstMid, std::fabs(mid.z - want(mid.x, mid.y)));
      EXPECT_TRUE(segmentInsideRegion(grown, s.a.x, s.a.y, s.b.x, s.b.y));
    }
    EXPECT_GT(feeds, 100);
    EXPECT_LT(worstEnd, 1e-5) << int(strategy);   // every end is a draped point
    EXPECT_LT(worstMid, 0.06) << int(strategy);   // straight between draped points
    EXPECT_NEAR(lastPosition(*tp).z, r.setup.safeZ, 1e-12);
  }
}

// Every written move, followed densely, stays above the lowest height the tip may take over the
// model (plus the allowance, up to the material top) to within the tolerance set for the run.
TEST(Finish3d, NeverCutsIntoTheModelBeyondTheTolerance) {
  struct Case {
    const char* what;
    MachiningModel model;
    ToolKind kind;
    double diameter, stepover;
    FinishStrategy strategy;
    double tolerance, allowance;
  };
  const Case cases[] = {
      {"ball nose, fine tolerance", reliefFixture(0.25), ToolKind::ballNose, 3, 0.8, FinishStrategy::raster, 0.002, 0},
      {"small ball nose, rings", reliefFixture(0.25), ToolKind::ballNose, 1, 0.4, FinishStrategy::offset, 0.01, 0},
      {"ball nose with allowance", reliefFixture(0.25), ToolKind::ballNose, 3, 0.8, FinishStrategy::raster, 0.01, 0.2},
      {"end mill over walls", steppedFixture(), ToolKind::endMill, 3, 1.2, FinishStrategy::raster, 0.01, 0},
      {"radiused end mill over walls", steppedFixture(), ToolKind::radiusedEndMill, 4, 1.2, FinishStrategy::offset, 0.005, 0},
  };
  for (const Case& c : cases) {
    Tool tool = makeTool(c.kind, c.diameter, c.stepover, 1);
    if (c.kind == ToolKind::radiusedEndMill) tool->cornerRadius = 1;
    Finish3dParams params;
    params.strategy = c.strategy;
    params.rasterAngle = 30;
    params.allowance = c.allowance;
    OpSetup setup = jobSetup();
    setup.tolerance = c.tolerance;
    const Toolpath tp = finish3dOp(c.model, tool, params, squareCarve(1, 1, 29, 19), setup, "F");
    ASSERT_GT(tp->moves.size(), 50u) << c.what;
    double worst = -1, at = 0;
    Vec3 where{};
    for (const camtest::MovePiece& s : camtest::pieces(*tp)) {
      const int n = std::max(1, int(std::ceil(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) / 0.02)));
      for (int k = 0; k <= n; ++k) {
        const Vec3 q = s.a + (s.b - s.a) * (double(k) / n);
        const double floor =
            std::min(lowestTipOverModel(*c.model.grid, *tool, q.x, q.y) + c.allowance, c.model.top);
        if (floor - q.z > worst) {
          worst = floor - q.z;
          where = q;
          at = floor;
        }
      }
    }
    EXPECT_LE(worst, c.tolerance + 1e-3) << c.what << ": at (" << where.x << ", " << where.y << ") z " << where.z
                                         << " under " << at;
  }
}

TEST(Finish3d, AllowanceOnAFlatModelIsClampedToTheTop) {
  FinishRun r{flatMachiningModel(10, 10, 0, 0, 0.5, 0, 0, -5), makeTool(ToolKind::ballNose, 3, 1, 1), {}, squareCarve(0, 0, 10, 10)};
  r.params.allowance = 0.5;
  const Toolpath tp = finish3dOp(r.model, r.tool, r.params, r.boundary, r.setup, "F");
  ASSERT_FALSE(tp->moves.empty());
  // Home lies above safe Z: the first pass comes in at safe Z and plunges.
  EXPECT_EQ(tp->moves[0].kind, MoveKind::rapid);
  EXPECT_EQ(tp->moves[0].z, r.setup.safeZ);
  EXPECT_EQ(tp->moves[1].kind, MoveKind::plunge);
  for (const Move& m : tp->moves)
    if (m.kind == MoveKind::feed) {
      EXPECT_EQ(m.z, 0);
    }
  // A straight pass on a flat surface is one feed after its entry, and rows are linked at depth.
  size_t longFeeds = 0, rapids = 0;
  for (size_t k = 1; k < tp->moves.size(); ++k) {
    const Move &a = tp->moves[k - 1], &b = tp->moves[k];
    rapids += b.kind == MoveKind::rapid;
    longFeeds += b.kind == MoveKind::feed && std::hypot(b.x - a.x, b.y - a.y) > 5;
  }
  EXPECT_EQ(rapids, 1u);  // the final retract
  EXPECT_EQ(longFeeds, rasterLines(r.boundary, 1, 0).size());
}

// A raster line cut in two by an island: a small island vanishes from the grown link region and is
// crossed along the surface; a wide one is lifted over.
TEST(Finish3d, IslandSplitLinksOrLifts) {
  struct Case {
    double half;  // half the island's width
    bool lifts;
  };
  for (const Case& c : {Case{0.2, false}, Case{2.0, true}}) {
    Polygons boundary = squareCarve(0, 0, 20, 20);
    Polyline hole{{10 - c.half, 10 - c.half}, {10 - c.half, 10 + c.half}, {10 + c.half, 10 + c.half}, {10 + c.half, 10 - c.half}};
    boundary.push_back(hole);
    FinishRun r{flatMachiningModel(20, 20, 0, 0, 1, 0, 0, -5), makeTool(ToolKind::ballNose, 3, 1, 1), {}, boundary};
    const Toolpath tp = finish3dOp(r.model, r.tool, r.params, r.boundary, r.setup, "F");
    size_t rapids = 0;
    for (const Move& m : tp->moves) rapids += m.kind == MoveKind::rapid;
    if (c.lifts)
      EXPECT_GT(rapids, 4u);
    else
      EXPECT_EQ(rapids, 2u);  // the way in and the final retract
  }
}

TEST(Finish3d, ConventionalRunsRingsReversed) {
  double area[2];
  for (int k = 0; k < 2; ++k) {
    FinishRun r{flatMachiningModel(10, 10, 0, 0, 0.5, 0, 0, -5), makeTool(ToolKind::endMill, 3, 4, 1), {}, squareCarve(0, 0, 10, 10)};
    r.params.strategy = FinishStrategy::offset;
    r.params.direction = k == 0 ? CutDirection::climb : CutDirection::conventional;
    const Toolpath tp = finish3dOp(r.model, r.tool, r.params, r.boundary, r.setup, "F");
    // The last ring cut is the boundary itself, four sides after the retract is left off: its
    // signed area tells its sense.
    ASSERT_GE(tp->moves.size(), 6u);
    Polyline ring;
    for (size_t i = tp->moves.size() - 6; i + 1 < tp->moves.size(); ++i) ring.push_back({tp->moves[i].x, tp->moves[i].y});
    double a = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    area[k] = a / 2;
  }
  EXPECT_NEAR(std::fabs(area[0]), 100, 1e-6);
  EXPECT_NEAR(area[0], -area[1], 1e-6);
}

TEST(Finish3d, DrapeBeatsLiftComparesTimes) {
  FinishCtx ctx;
  ctx.setup = jobSetup();
  ctx.setup.pathOpt.gap = 2;
  ctx.top = 0;
  ctx.feedPerSec = 10;
  ctx.plungePerSec = 1;
  // Lifting 2 mm at 1 mm/s plus a second: 3 s; feeding 25 mm at 10 mm/s: 2.5 s.
  EXPECT_TRUE(drapeBeatsLift({{25, 0, 0}}, 0, ctx));
  EXPECT_FALSE(drapeBeatsLift({{35, 0, 0}}, 0, ctx));
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

TEST(Carve3dParams, JsonKeysDefaultsAndClamping) {
  Rough3dParams r = initRough3dParams();
  EXPECT_EQ(jsonText(rough3dParamsToJson(r)),
            R"({"boundary":0,"boundaryOffset":0.0,"allowance":0.5,"strategy":0,"rasterAngle":0.0,"direction":0,)"
            R"("profilePass":0,"pastBase":0.0,"ramp":{"kind":0,"distance":10.0}})");
  r.strategy = stAdaptive;
  r.passes.mode = pmEven;
  r.passes.count = 3;
  r.boundary = BoundaryKind::model;
  r.pastBase = 1.5;
  const Rough3dParams back = rough3dParamsFromJson(rough3dParamsToJson(r));
  EXPECT_EQ(jsonText(rough3dParamsToJson(back)), jsonText(rough3dParamsToJson(r)));
  EXPECT_TRUE(rough3dParamsToJson(r).contains("adaptive"));
  EXPECT_TRUE(rough3dParamsToJson(r).contains("passes"));

  const Rough3dParams odd = rough3dParamsFromJson(parseJson(
      R"({"boundary":7,"strategy":-2,"rasterAngle":-90,"pastBase":-4,"allowance":"x","ramp":3,"direction":1.5})"));
  EXPECT_EQ(odd.boundary, BoundaryKind::selection);
  EXPECT_EQ(odd.strategy, stOffset);
  EXPECT_EQ(odd.rasterAngle, 270);
  EXPECT_EQ(odd.pastBase, 0);
  EXPECT_EQ(odd.allowance, 0.5);
  EXPECT_EQ(odd.ramp.distance, 10);
  EXPECT_EQ(odd.direction, CutDirection::climb);  // an enumeration takes only an integer
  EXPECT_EQ(rough3dParamsFromJson(parseJson("[1]")).allowance, 0.5);

  Finish3dParams f = resetFinish3dParams();
  EXPECT_EQ(jsonText(finish3dParamsToJson(f)),
            R"({"boundary":0,"boundaryOffset":0.0,"allowance":0.0,"strategy":0,"rasterAngle":0.0,"direction":0,)"
            R"("pastBase":0.0})");
  f.strategy = FinishStrategy::offset;
  f.direction = CutDirection::conventional;
  f.allowance = 0.1;
  EXPECT_EQ(jsonText(finish3dParamsToJson(finish3dParamsFromJson(finish3dParamsToJson(f)))),
            jsonText(finish3dParamsToJson(f)));
  EXPECT_EQ(finish3dParamsFromJson(parseJson(R"({"strategy":5,"rasterAngle":720.5})")).strategy, FinishStrategy::offset);
  EXPECT_EQ(finish3dParamsFromJson(parseJson(R"({"strategy":5,"rasterAngle":720.5})")).rasterAngle, 0.5);
}

}  // namespace
}  // namespace mirsel
