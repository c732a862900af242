// One calculation batch as the user starts it with Calculate All: a Profile, a Pocket, a Drill, a
// V-Carve and a 3D Finishing on one design (300 x 200 mm, a carved model under a third of it),
// the requests filled on the main thread and calculated by the worker, seconds per batch. Each
// operation is also timed alone, so the share of each shows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/calcworker.h"
#include "actions/lifecycle.h"
#include "actions/operation.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

Tool benchTool(const char* name, ToolKind kind, double diameter, int32_t id) {
  Tool t = newTool(name, kind, diameter);
  t->id = id;
  t->passDepth = 3;
  t->stepover = diameter * 0.4;
  t->feedRate = 1500;
  t->plungeRate = 500;
  t->spindleSpeed = 18000;
  return t;
}

struct Design {
  std::string folder;
  AppContext app;
  std::vector<int32_t> profileIds, pocketIds, drillIds, carveIds;

  Design() {
    folder = "/tmp/mirsel-bench-batch-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder + "/mirsel");
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);  // the tool library is saved there, not in the user's
    app.configDir = folder + "/mirsel";
    app.document = makeDocument();
    DocumentData& doc = *app.document;
    Job job = doc.job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    setJob(doc, job);
    Tool vbit = benchTool("V-Bit 90", ToolKind::vBit, 12, 2);
    vbit->includedAngle = 90;
    app.tools = {benchTool("End Mill 6", ToolKind::endMill, 6, 1), vbit, benchTool("Ball Nose 3", ToolKind::ballNose, 3, 3)};
    app.safeZ = 5;
    app.homeZ = 20;
    syncReliefToStock(app);
    addModel();
    profileIds = {addPathObject(doc, roundedRectPath(10, 10, 120, 80, 8), "Panel")->id};
    pocketIds = {addPathObject(doc, ellipsePath(200, 50, 40, 28), "Dish")->id};
    for (int i = 0; i < 12; ++i) drillIds.push_back(addPathObject(doc, circlePath(20 + i * 10, 110, 2.5), "Hole")->id);
    carveIds = {addPathObject(doc, starPath(60, 160, 30, 12, 5, 0), "Star")->id,
                addPathObject(doc, polygonPath(130, 160, 25, 6, 0), "Hexagon")->id};
  }
  ~Design() { std::filesystem::remove_all(folder); }

  // A carved boss and wave over the right third of the stock.
  void addModel() {
    ReliefPtr relief = actionsOf(app).activeRelief;
    ComponentPtr c = newComponent(*relief, "Boss", "image");
    const int32_t w = int32_t(std::lround(100 / relief->cell)), h = int32_t(std::lround(100 / relief->cell));
    c->field = newHeightGrid(w, h, 0, 0, relief->cell, 0.0f);
    HeightGrid& g = *c->field;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const double px = (x + 0.5) * g.cell - 50, py = (y + 0.5) * g.cell - 50;
        const double d = std::hypot(px, py);
        g.data[size_t(y) * size_t(w) + size_t(x)] =
            float(std::max(0.0, 6 * std::exp(-d * d / 400) + 0.8 * std::sin(px * 0.2) * std::cos(py * 0.15) + 1));
      }
    c->cellX = int32_t(std::lround(190 / relief->cell));
    c->cellY = int32_t(std::lround(95 / relief->cell));
    addComponent(*relief, c, false);
    updateRelief(*relief);
  }

  CalcRequest request(OpKindCode kind) {
    Operation op = initOperation();
    std::vector<int32_t> ids;
    switch (kind) {
      case OpKindCode::profile:
        op.profile.cutDepth = 12;
        ids = profileIds;
        break;
      case OpKindCode::pocket:
        op.pocket.cutDepth = 6;
        ids = pocketIds;
        break;
      case OpKindCode::drill:
        op.drill.cutDepth = 15;
        ids = drillIds;
        break;
      case OpKindCode::vCarve:
        op.toolIdx = 1;
        ids = carveIds;
        break;
      default:
        op.toolIdx = 2;
        break;
    }
    return buildCalcRequest(app, kind, op, ids, 0);
  }
};

Design& design() {
  static Design d;
  return d;
}

// Posts the batch and waits for the worker to publish it, as the frame polls the done flag.
size_t runBatch(std::vector<CalcRequest> requests) {
  const size_t n = requests.size();
  postCalcBatch(std::move(requests), std::vector<uint8_t>(n, 0));
  CalcWorkerState& w = calcWorkerState();
  while (!w.calcDone.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  size_t toolpaths = 0;
  for (const CalcResult& r : takeCalcResults()) {
    if (!r.error.empty()) std::abort();
    toolpaths += r.toolpaths.size();
  }
  return toolpaths;
}

const OpKindCode kBatch[] = {OpKindCode::profile, OpKindCode::pocket, OpKindCode::drill, OpKindCode::vCarve, OpKindCode::finish3d};

// The whole batch: filling the five requests on the main thread and their calculation.
void BM_CalculationBatch(benchmark::State& state) {
  Design& d = design();
  size_t toolpaths = 0;
  for (auto _ : state) {
    std::vector<CalcRequest> requests;
    for (OpKindCode kind : kBatch) requests.push_back(d.request(kind));
    toolpaths = runBatch(std::move(requests));
  }
  state.counters["toolpaths"] = double(toolpaths);
  stopCalcWorker();  // joined here: the worker's state outlives no benchmark
}
BENCHMARK(BM_CalculationBatch)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// Each operation of the batch alone, request filled outside the timing.
void BM_OneOperation(benchmark::State& state) {
  Design& d = design();
  const OpKindCode kind = kBatch[state.range(0)];
  for (auto _ : state) {
    state.PauseTiming();
    CalcRequest r = d.request(kind);
    state.ResumeTiming();
    runBatch({r});
  }
  state.SetLabel(std::string(opKindName(kind)));
  stopCalcWorker();
}
BENCHMARK(BM_OneOperation)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace mirsel
