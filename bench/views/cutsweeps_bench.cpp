// Frames of the 3D view's simulated stock at 1500 x 900 on the display's driver (llvmpipe under
// Xvfb): a 2000 x 2000-cell block drawn by the simulated-stock display (top, sides), with and without
// the cut-sweep pass over it for a 20,000-move T-slot form-tool sweep (three layers of face counts,
// far walls and marches, then the composite). Each frame is finished inside the timing; fps is the
// counter to read, the frame without the sweep pass standing beside the frame with it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/gpu.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "../support/benchgl.h"
#include "frameapp.h"
#include "simulation/stocksim.h"
#include "toolpaths/sweptmesh.h"
#include "views/camera.h"
#include "views/cutsweeps.h"
#include "views/renderer3d.h"
#include "views/simdisplay.h"

namespace {

using namespace mirsel;

constexpr int32_t kWidth = 1500, kHeight = 900;
constexpr double kSide = 200, kBottom = -20, kTop = 0, kTip = -8;


// A T-slot form tool's reach: radius 5 over a 3 mm head, 2 above it.
UndercutProfile tSlotProfile() {
  UndercutProfile p;
  p.height = (kUndercutSamples - 1) * 0.01;
  p.outer.assign(kUndercutSamples, 2);
  p.inner.assign(kUndercutSamples, 2);
  for (int i = 0; i <= 300; ++i) p.outer[size_t(i)] = 5;
  p.maxUndercut = 3;
  return p;
}

// 20,000 moves: a zigzag of 100 passes across the block, 200 moves each.
std::vector<SweepSegment> zigzag() {
  std::vector<SweepSegment> segs;
  for (int pass = 0; pass < 100; ++pass) {
    double y = 10 + pass * 1.8;
    for (int k = 0; k < 200; ++k) {
      double x0 = 10 + k * 0.9, x1 = x0 + 0.9;
      if (pass % 2) x0 = kSide - x0, x1 = kSide - x1;
      segs.push_back({{x0, y, kTip}, {x1, y + (k == 199 ? 1.8 : 0), kTip}, int32_t(segs.size())});
    }
  }
  return segs;
}

struct Bench {
  Renderer3DRef renderer;
  StockSimRef sim;
  SweptMesh mesh;
  SweepGeometryRef geometry;
  GpuTarget scene;
};

Bench& bench() {
  static Bench b = [] {
    ensureBenchGl();
    Bench b;
    b.renderer = newIsoRenderer(kWidth, kHeight, Bounds3{{0, 0, kBottom}, {kSide, kSide, kTop}});
    b.sim = newStockSim(0, 0, kSide, kSide, kBottom, kTop, 2000);
    resetStock(*b.sim);
    // The stepped stock: the necks' slots cut along the zigzag's passes.
    StockSim& s = *b.sim;
    std::vector<float> h(size_t(s.cols) * s.rows, float(kTop));
    for (int32_t row = 0; row < s.rows; ++row)
      for (int32_t col = 0; col < s.cols; ++col) {
        double x = (col + 0.5) * s.cell, y = (row + 0.5) * s.cell;
        double offset = std::fmod(y - 10 + 0.9, 1.8) - 0.9;
        if (x > 8 && x < kSide - 8 && y > 8 && y < 190 && std::abs(offset) < 0.6) h[size_t(row) * s.cols + col] = float(kTip);
      }
    loadStockHeights(s, s.cols, s.rows, h, {});
    std::vector<SweepSegment> segs = zigzag();
    b.mesh = buildSweptMesh(tSlotProfile(), segs, int32_t(segs.size()));
    std::vector<uint32_t> indices(b.mesh.indices.begin(), b.mesh.indices.end());
    b.geometry = newSweepGeometry(b.mesh.vertices.data(), int64_t(b.mesh.vertices.size() * sizeof(SweptVertex)),
                                  indices.data(), int64_t(indices.size()), b.mesh.toolFirstIndex,
                                  b.mesh.toolIndexCount);
    b.scene = gpuNewTarget(kWidth, kHeight, true, 0, TextureFormat::rgba8, false);
    return b;
  }();
  return b;
}

void drawFrame(Bench& b, bool sweeps) {
  StockSim& s = *b.sim;
  Renderer3D& r = *b.renderer;
  gpuBeginTarget(b.scene, clearColor(0.1, 0.1, 0.1, 1, true));
  drawSimSurface(s, r, 0, 1, true, HoleRect{});
  drawSimSides(s, r, 0, 1);
  if (sweeps) {
    ViewDepthCopy copy = viewDepthTarget(s);
    CutSweepItem item;
    item.geometry = b.geometry;
    SweptProgress progress = sweptMeshProgress(b.mesh, int32_t(b.mesh.moveToSegment.size()), false, {});
    item.count = progress.indexCount;
    item.cutSeg = progress.activeSegment;
    CutSweepStock stock;
    stock.colors = stockColourTexture(s);
    stock.originX = s.originX, stock.originY = s.originY, stock.cell = s.cell;
    stock.heights = s.depthTex;
    stock.bottomZ = s.zBottom, stock.topZ = s.zTop;
    stock.sideColor = stockSideColour(s);
    if (copy.ok) drawCutSweeps(r, {item}, 1, s.viewDepthTex, stock, 1);
  }
  gpuEndTarget(nullptr);
  gpuFinish();
}

void BM_SimulatedStockFrame(benchmark::State& state) {
  Bench& b = bench();
  const bool sweeps = state.range(0) != 0;
  for (int i = 0; i < 3; ++i) drawFrame(b, sweeps);  // levels and classes settle
  for (auto _ : state) drawFrame(b, sweeps);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["sweepTriangles"] = double(b.mesh.indices.size() / 3);
}
BENCHMARK(BM_SimulatedStockFrame)->ArgName("sweeps")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

}  // namespace
