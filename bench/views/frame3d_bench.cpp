// Whole frames of the 3D view at 1500 x 900 on the display's driver (llvmpipe under Xvfb), each
// drawn by drawView3D with its input pass, then the Canvas flushed into a window-sized target and
// finished (gpuFinish) inside the timing: the design display of a 200 x 200 mm job whose model is a
// 2000 x 2000-cell relief, with one toolpath of 200,000 segments and 400 vectors; the preview of a
// 2000 x 2000-cell simulated stock; the Machine view of the same job's toolpaths; and the preview
// playing a 20,000-move T-slot job into a 2000 x 2000-cell block, its cutter's sweeps drawn from the
// toolpath display cache. The counters carry the frame's CPU and GPU milliseconds as the view
// measures them.
// Needs an X display with GLX (the tests' Xvfb will do).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/simstart.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "machinejobs/machinestate.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "relief/relief.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "tools/cutter.h"
#include "tools/tool.h"
#include "toolpaths/toolpath.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/batches.h"
#include "views/camera.h"
#include "views/machineview3d.h"
#include "views/modelpasses.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"
#include "views/toolpathdisplay.h"
#include "views/view3d.h"
#include "views/viewsstate.h"
#include "../support/benchgl.h"
#include "frameapp.h"

namespace {

using namespace mirsel;

constexpr int32_t kWidth = 1500, kHeight = 900;
constexpr double kSize = 200;

struct Scene {
  AppContext app;
  CanvasPtr canvas;
  GpuTarget frame;
  ReliefPtr relief;
  StockSimRef sim;
  LineBatchRef lines;
  Toolpath tSlotJob;  // the preview's job with sweeps, in the document only while it plays
};

// A T-slot cutter's job: a zigzag of 100 passes, 200 moves each, 8 mm into the block.
Toolpath tSlotZigzag() {
  Tool tool = newTool("t-slot", ToolKind::formTool, 20);
  setFormProfile(*tool, formShapeProfile(FormShape::tSlot, 20, 5, 8, 14));
  tool->shankDiameter = 8;
  tool->neckLength = 20;
  Toolpath tp = std::make_shared<ToolpathData>();
  tp->id = 2;
  tp->tool = tool;
  tp->color = {0.8f, 0.4f, 0.1f};
  tp->moves.push_back({MoveKind::rapid, 10, 10, 5});
  for (int pass = 0; pass < 100; ++pass) {
    const double y = 10 + pass * 1.8;
    for (int k = 1; k <= 200; ++k) {
      const double x = pass % 2 ? kSize - 10 - k * 0.9 : 10 + k * 0.9;
      tp->moves.push_back({MoveKind::feed, x, y, -8, 0, 0, 1000});
    }
  }
  return tp;
}

// A rolling surface over the whole model, 0 to 6 mm high.
void addReliefField(Relief& relief) {
  const int32_t n = 2000;
  ComponentPtr c = newComponent(relief, "waves", "bench");
  c->field = newHeightGrid(n, n, 0, 0, relief.cell, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i)
      c->field->data[size_t(j) * n + i] = float(3 + 1.5 * std::sin(i * 0.013) + 1.5 * std::cos(j * 0.017));
  c->cellX = 0;
  c->cellY = 0;
  addComponent(relief, c, false);
}

// A raster toolpath of 200,000 segments over the model.
LineBatchRef rasterLines() {
  LineBatchRef b = newLineBatch();
  const int rows = 400, perRow = 500;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < perRow; ++k) {
      const double y = 1 + r * (kSize - 2) / rows, x0 = 1 + k * (kSize - 2) / perRow;
      addLineSegment(*b, {x0, y, -1}, {x0 + (kSize - 2) / perRow, y, -1}, Rgba8{40, 90, 200, 255});
    }
  return b;
}

Scene& scene() {
  static std::unique_ptr<Scene> s = [] {
    auto sc = std::make_unique<Scene>();
    AppContext& app = sc->app;
    startFrameApp(app, sc->canvas, kWidth, kHeight);
    DocumentData& doc = *app.document;
    doc.job.width = kSize;
    doc.job.height = kSize;
    doc.job.thickness = 20;
    for (int i = 0; i < 400; ++i) {
      const double x = 5 + (i % 20) * 9.5, y = 5 + (i / 20) * 9.5;
      addPathObject(doc, rectPath(x, y, 6, 4), "r");
    }
    sc->relief = newRelief(kSize, kSize, 0, 0, 2000);
    addReliefField(*sc->relief);
    actionsOf(app).activeRelief = sc->relief;
    Toolpath tp = std::make_shared<ToolpathData>();
    tp->id = 1;
    doc.toolpaths.push_back(tp);
    sc->lines = rasterLines();
    LineBatchRef lines = sc->lines;
    // The raster's lines stand for the toolpath's, so the view finds its lines up to date.
    clearToolpathLines(viewsOf(app));
    keepToolpathLineOwner(viewsOf(app), tp, lines);
    viewsOf(app).toolpathLinesStale = false;
    // The machine job runs the toolpath, its material placed.
    auto job = std::make_shared<JobProgram>();
    job->toolpathIds = {1};
    machineJobsOf(app).job = job;
    machineJobsOf(app).stockPlaced = true;
    sc->sim = newStockSim(0, 0, kSize, kSize, -20, 0, 2000);
    sc->tSlotJob = tSlotZigzag();
    app.settings.showToolpaths3D = true;
    app.settings.viewCube = true;
    sc->frame = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
    return sc;
  }();
  return *s;
}

// The preview of the T-slot job, playing, with the sweeps the app's hook serves from the toolpath
// display cache; the job leaves the document again once the benchmark is done.
StockSimRef playSweepJob(Scene& s) {
  AppContext& app = s.app;
  ViewsState& v = viewsOf(app);
  app.document->toolpaths.push_back(s.tSlotJob);
  refreshToolpathDisplay(app);
  StockSimRef sim = newStockSim(0, 0, kSize, kSize, -20, 0, 2000);
  addToolpathToSim(*sim, *s.tSlotJob, s.tSlotJob->color);
  resetStock(*sim);
  const Toolpath job = s.tSlotJob;
  simStartOf(app).simToolpaths = {job};
  v.simSpeed = 40;
  app.edit.simPlaying = true;
  return sim;
}

void endSweepJob(Scene& s, StockSim& sim) {
  AppContext& app = s.app;
  app.document->toolpaths.pop_back();
  releaseSimGpu(sim);
  app.edit.simPlaying = false;
  simStartOf(app).simToolpaths.clear();
  clearToolpathLines(viewsOf(app));
  keepToolpathLineOwner(viewsOf(app), app.document->toolpaths.front(), s.lines);
  viewsOf(app).toolpathLinesStale = false;
}

// Arg 0: the design display; 1: the preview; 2: the Machine view; 3: the preview playing with sweeps.
void BM_Frame3D(benchmark::State& state) {
  Scene& s = scene();
  AppContext& app = s.app;
  ViewsState& v = viewsOf(app);
  const int mode = int(state.range(0));
  app.edit.mainView = mode == 2 ? MainView::machine : MainView::model3D;
  app.formKind = mode == 1 || mode == 3 ? FormKind::preview : FormKind::none;
  StockSimRef sweepSim = mode == 3 ? playSweepJob(s) : nullptr;
  simStartOf(app).stockSim = mode == 1 ? s.sim : sweepSim;
  OrbitCamera& c = app.renderer3d->camera;
  c = OrbitCamera{};
  c.viewWidth = kWidth, c.viewHeight = kHeight, c.aspect = double(kWidth) / kHeight;
  fitCameraToJob(app, c);
  auto frame = [&] {
    beginUiFrame(*app.ui, 1.0 / 60);
    drawView3D(app, {0, 0, kWidth, kHeight});
    gpuBeginTarget(s.frame, clearColor(1, 1, 1, 1, false));
    endUiFrame(*app.ui);  // flushes the Canvas into the target
    gpuEndTarget(nullptr);
    gpuFinish();
  };
  // The terrain, the block classes and the line uploads are made in the first frames.
  for (int i = 0; i < 4; ++i) frame();
  for (auto _ : state) frame();
  const FrameStats& st = v.stats;
  state.counters["cpuMs"] = st.view3dMs;
  state.counters["gpuMs"] = st.gpu3dMs;
  state.counters["segments"] = double(st.toolpathSegments);
  state.counters["terrainTriangles"] = double(mode == 0 ? st.reliefTriangles : st.stockTriangles);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  if (sweepSim) {
    state.counters["movesDone"] = double(sweepSim->done);
    state.counters["sweeps"] = double(gatherCutSweepItems(app, *sweepSim, displayCutSweeps()).size());
    endSweepJob(s, *sweepSim);
    simStartOf(app).stockSim = nullptr;
  }
}
BENCHMARK(BM_Frame3D)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace
