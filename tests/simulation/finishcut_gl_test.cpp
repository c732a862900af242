// A 3D Finishing toolpath over a carved model, cut with its ball nose into the simulated stock on
// llvmpipe: wherever the toolpath put the tool, the tool rests on the cut stock at the height the
// tool-tip surface gives there, and no cell of the stock lies below the model. This ties the
// simulation's cutter to the machining model's: a cutter drawn too small leaves the tool floating
// above the stock, one drawn too large (or a toolpath below the tip surface) cuts into the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "codecs/image.h"
#include "codecs/png.h"
#include "relief/relief.h"
#include "simulation/stocksim.h"
#include "support/testsupport.h"
#include "toolpaths/carve3d.h"
#include "toolpaths/machmodel.h"
#include "toolpaths/toolpath.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

namespace ts = testsupport;

// The block: 32 x 24 mm from the material top (0) down to -8, cells of 0.125 mm (256 x 192).
constexpr double kWidth = 32, kHeight = 24, kTop = 0, kBottom = -8, kBase = -4;
constexpr int64_t kResolution = 256;

// A relief as a carving has it: a round boss, a long soft ridge, a hollow sunk below the base and a
// gentle wave over the rest; slopes of every direction, crests the ball rides over, a hollow it
// fits into, and bare base between them.
MachiningModel carvedModel(double cell) {
  MachiningModel m = flatMachiningModel(kWidth, kHeight, 0, 0, cell, kBase, kTop, kBottom);
  HeightGrid& g = *m.grid;
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) {
      const double px = g.ox + (x + 0.5) * cell, py = g.oy + (y + 0.5) * cell;
      const double boss = std::hypot(px - 9, py - 9), hollow = std::hypot(px - 9, py - 19);
      const double ridge = std::fabs(px - 21) / 2.5, along = std::clamp((py - 4) / 14, 0.0, 1.0);
      double z = kBase + 0.3 * std::sin(px * 0.4) * std::sin(py * 0.3);
      z += 3 * std::exp(-boss * boss / 10);
      if (ridge < 1) z += 2 * std::sin(std::numbers::pi * along) * 0.5 * (1 + std::cos(std::numbers::pi * ridge));
      z -= 1.8 * std::exp(-hollow * hollow / 3);
      g.data[size_t(y) * size_t(g.w) + size_t(x)] = float(std::clamp(z, kBottom, kTop));
    }
  return m;
}

Tool ballNose() {
  Tool t = newTool("Ball Nose 3", ToolKind::ballNose, 3);
  t->stepover = 0.5;
  t->passDepth = 1;
  t->feedRate = 1000;
  t->plungeRate = 300;
  return t;
}

OpSetup finishSetup() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.tolerance = 0.01;
  return s;
}

// The height the tool's tip comes to rest at when lowered over (x, y) onto the cells (stock or model).
double restOnCells(const std::vector<float>& stock, const StockSim& sim, const ToolData& tool, double x,
                   double y) {
  const double r = toolRadius(tool);
  const int32_t c0 = std::max(0, int32_t(std::floor((x - r - sim.originX) / sim.cell)));
  const int32_t c1 = std::min(sim.cols - 1, int32_t(std::ceil((x + r - sim.originX) / sim.cell)));
  const int32_t r0 = std::max(0, int32_t(std::floor((y - r - sim.originY) / sim.cell)));
  const int32_t r1 = std::min(sim.rows - 1, int32_t(std::ceil((y + r - sim.originY) / sim.cell)));
  double rest = -INFINITY;
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t col = c0; col <= c1; ++col) {
      const double d = std::hypot(sim.originX + (col + 0.5) * sim.cell - x, sim.originY + (row + 0.5) * sim.cell - y);
      if (d > r) continue;
      rest = std::max(rest, double(stock[size_t(row) * size_t(sim.cols) + size_t(col)]) - toolHeightAt(tool, d));
    }
  return rest;
}

// The ends of the cutting feeds that lie on the surface: every draped point the toolpath kept.
std::vector<Vec3> drapedPoints(const std::vector<FlatMove>& moves, Vec3 home, double safeZ) {
  std::vector<Vec3> out;
  Vec3 at = home;
  for (const FlatMove& m : moves) {
    const Vec3 end{m.x, m.y, m.z};
    const bool plunge = end.x == at.x && end.y == at.y;
    if (m.kind != MoveKind::rapid && !plunge && end.z < safeZ - 1e-9) out.push_back(end);
    at = end;
  }
  return out;
}

// Where the tool stands along every cutting move, every 0.01 mm of the plane (a ball's surface
// between two such stands lies within 1e-5 mm of the lower of them).
std::vector<Vec3> toolStands(const std::vector<FlatMove>& moves, Vec3 home) {
  std::vector<Vec3> out;
  Vec3 at = home;
  for (const FlatMove& m : moves) {
    const Vec3 end{m.x, m.y, m.z};
    if (m.kind != MoveKind::rapid) {
      const int32_t n = std::max(1, int32_t(std::ceil(std::hypot(end.x - at.x, end.y - at.y) / 0.01)));
      for (int32_t i = 0; i <= n; ++i) out.push_back(at + (end - at) * (double(i) / n));
    }
    at = end;
  }
  return out;
}

// The block cut on the CPU: every cell lowered under the cutter at every stand.
std::vector<float> cutOnCpu(const StockSim& sim, const ToolData& tool, const std::vector<Vec3>& stands) {
  std::vector<double> h(size_t(sim.cols) * size_t(sim.rows), sim.zTop);
  const double r = toolRadius(tool);
  for (const Vec3& p : stands) {
    const int32_t c0 = std::max(0, int32_t(std::floor((p.x - r - sim.originX) / sim.cell)));
    const int32_t c1 = std::min(sim.cols - 1, int32_t(std::ceil((p.x + r - sim.originX) / sim.cell)));
    const int32_t r0 = std::max(0, int32_t(std::floor((p.y - r - sim.originY) / sim.cell)));
    const int32_t r1 = std::min(sim.rows - 1, int32_t(std::ceil((p.y + r - sim.originY) / sim.cell)));
    for (int32_t row = r0; row <= r1; ++row)
      for (int32_t col = c0; col <= c1; ++col) {
        const double d = std::hypot(sim.originX + (col + 0.5) * sim.cell - p.x, sim.originY + (row + 0.5) * sim.cell - p.y);
        if (d > r) continue;
        double& cell = h[size_t(row) * size_t(sim.cols) + size_t(col)];
        cell = std::min(cell, p.z + toolHeightAt(tool, d));
      }
  }
  return std::vector<float>(h.begin(), h.end());
}

// A picture of the cut stock as a user sees it from above: the cut colours shaded by the slope of
// the read-back heights, light from the upper left; the first row is the block's far (top) edge.
void saveShadedStock(const StockSim& sim, const std::vector<float>& heights, const std::vector<uint8_t>& colours,
                     const std::string& path) {
  Image img = newImage(sim.cols, sim.rows, 3);
  auto h = [&](int32_t c, int32_t r) {
    c = std::clamp(c, 0, sim.cols - 1);
    r = std::clamp(r, 0, sim.rows - 1);
    return double(heights[size_t(r) * size_t(sim.cols) + size_t(c)]);
  };
  const double lx = -0.5, ly = 0.5, lz = 0.707;
  for (int32_t r = 0; r < sim.rows; ++r)
    for (int32_t c = 0; c < sim.cols; ++c) {
      const double dx = (h(c + 1, r) - h(c - 1, r)) / (2 * sim.cell), dy = (h(c, r + 1) - h(c, r - 1)) / (2 * sim.cell);
      const double n = std::sqrt(dx * dx + dy * dy + 1);
      const double shade = std::clamp((-dx * lx - dy * ly + lz) / n, 0.0, 1.0) * 0.8 + 0.2;
      const size_t src = (size_t(r) * size_t(sim.cols) + size_t(c)) * 4;
      const size_t dst = (size_t(sim.rows - 1 - r) * size_t(sim.cols) + size_t(c)) * 3;
      for (int k = 0; k < 3; ++k) img->data[dst + size_t(k)] = uint8_t(std::lround(colours[src + size_t(k)] * shade));
    }
  writePng(img, path);
}

// The simulation cuts exactly what the toolpath's moves sweep: the read-back equals a cut of the same
// moves on the CPU, the tool at a draped point never rests above the stock it cut there, and the
// stock lies below the model only where the toolpath itself runs the tool below its rest on the
// model. The toolpath's own points lie where the ball rests on the model within 1e-3 mm, and between
// them the ball never goes into the model by more than the tolerance (0.01 mm) and 1e-3 mm.
TEST(FinishCut, BallNoseFinishCutAsTheToolpathSweepsIt) {
  ensureGlContext();
  StockSimRef sim = newStockSim(0, 0, kWidth, kHeight, kBottom, kTop, kResolution);
  ASSERT_EQ(sim->cols, 256);
  ASSERT_EQ(sim->rows, 192);
  const MachiningModel model = carvedModel(sim->cell);
  ASSERT_EQ(model.grid->w, sim->cols);
  ASSERT_EQ(model.grid->h, sim->rows);
  const std::vector<float> modelCells(model.grid->data.begin(), model.grid->data.end());
  const Tool tool = ballNose();

  struct Case {
    const char* name;
    FinishStrategy strategy;
    double angle;
  };
  const std::vector<Case> cases = {{"raster along x", FinishStrategy::raster, 0}, {"raster at 30 degrees", FinishStrategy::raster, 30},
                                   {"offset rings", FinishStrategy::offset, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Finish3dParams params = resetFinish3dParams();
    params.strategy = c.strategy;
    params.rasterAngle = c.angle;
    const Polygons boundary = {{{2, 2}, {30, 2}, {30, 22}, {2, 22}}};
    const Toolpath tp = finish3dOp(model, tool, params, boundary, finishSetup(), "3D Finishing");
    clearSimJob(*sim);
    resetStock(*sim);
    addToolpathToSim(*sim, *tp, {0.85f, 0.6f, 0.3f});
    stepSim(*sim, -1);
    const std::vector<float> stock = readStockHeights(*sim);
    const std::vector<FlatMove> moves = flattenMoves(*tp, 0.01);
    const Vec3 home{tp->homeX, tp->homeY, tp->homeZ};

    // Cell for cell the CPU's cut of the same moves.
    const std::vector<Vec3> stands = toolStands(moves, home);
    const std::vector<float> cpu = cutOnCpu(*sim, *tool, stands);
    double worstCell = 0;
    for (size_t k = 0; k < stock.size(); ++k) worstCell = std::max(worstCell, std::fabs(double(stock[k]) - cpu[k]));
    EXPECT_LT(worstCell, 2e-4);

    // At the draped points: the toolpath on the tip surface, the tool resting on the cut stock there.
    const std::vector<Vec3> points = drapedPoints(moves, home, tp->safeZ);
    ASSERT_GT(points.size(), 500u);
    // The tool never rests above a point it cut through (it would float there); it rests lower where
    // the moves beside the point took the stock further down.
    double worstPath = 0, floating = -1, worstRest = 0;
    for (const Vec3& p : points) {
      const double want = std::clamp(restOnCells(modelCells, *sim, *tool, p.x, p.y), model.bottom, model.top);
      worstPath = std::max(worstPath, std::fabs(p.z - want));
      const double rest = restOnCells(stock, *sim, *tool, p.x, p.y);
      floating = std::max(floating, rest - p.z);
      worstRest = std::max(worstRest, std::fabs(rest - p.z));
    }
    EXPECT_LT(worstPath, 1e-3) << "the toolpath's points off the tip surface";
    EXPECT_LT(floating, 2e-4) << "the tool rests above a point it cut through";

    // Below the model only where the toolpath takes the tool below its rest on the model.
    double pathBelow = 0;
    for (const Vec3& p : stands) pathBelow = std::max(pathBelow, restOnCells(modelCells, *sim, *tool, p.x, p.y) - p.z);
    double deepest = 0;
    int32_t uncut = 0;
    for (int32_t row = 0; row < sim->rows; ++row)
      for (int32_t col = 0; col < sim->cols; ++col) {
        const size_t k = size_t(row) * size_t(sim->cols) + size_t(col);
        deepest = std::max(deepest, double(modelCells[k]) - double(stock[k]));
        const double x = (col + 0.5) * sim->cell, y = (row + 0.5) * sim->cell;
        if (x > 3 && x < 29 && y > 3 && y < 21 && stock[k] == float(kTop)) ++uncut;
      }
    EXPECT_LT(deepest, pathBelow + 1e-4);
    EXPECT_LT(pathBelow, finishSetup().tolerance + 1e-3);
    EXPECT_EQ(uncut, 0);
    std::printf("%s: below the model %.4f mm (the toolpath %.4f mm), rest off the toolpath %.4f mm\n", c.name,
                deepest, pathBelow, worstRest);

    if (c.strategy == FinishStrategy::raster && c.angle == 0) {
      const std::string png = ts::scratchPath("finish-cut-stock.png");
      saveShadedStock(*sim, stock, readStockColours(*sim), png);
      std::printf("the cut stock: %s\n", png.c_str());
    }
  }
  releaseSimGpu(*sim);
}

}  // namespace
}  // namespace mirsel
