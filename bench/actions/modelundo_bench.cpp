// Model undo steps on a large model: recording a step (pushUndo) and undoing one (undoCommand) on a
// 2400 x 2400 cell model of 20 components, with the memory that twelve recorded steps hold. Each
// step keeps whole copies of the side's component grids, so this is what the 12-step limit costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "document/document.h"
#include "document/sheets.h"
#include "relief/relief.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

constexpr int kComponents = 20;
constexpr int kFieldCells = 480;  // each component covers 480 x 480 cells of the 2400 x 2400 lattice

// A 1200 mm square job at the finest resolution (2400 cells a side) with 20 raised components.
void buildModel(AppContext& app) {
  app.document = makeDocument();
  Job job = app.document->job;
  job.width = 1200;
  job.height = 1200;
  job.thickness = 30;
  job.resolution = Resolution::veryHigh;
  setJob(*app.document, job);
  syncReliefToStock(app);
  Relief& model = *actionsOf(app).activeRelief;
  for (int i = 0; i < kComponents; ++i) {
    ComponentPtr c = newComponent(model, "Part " + std::to_string(i + 1), "shape");
    c->field = newHeightGrid(kFieldCells, kFieldCells, 0, 0, model.cell, 0);
    for (int32_t j = 0; j < kFieldCells; ++j)
      for (int32_t k = 0; k < kFieldCells; ++k)
        c->field->data[size_t(j) * kFieldCells + size_t(k)] = float(1 + (j * 7 + k * 3 + i) % 50 * 0.1);
    c->mask.assign(size_t(kFieldCells) * kFieldCells, 255);
    c->cellX = (i % 5) * kFieldCells;
    c->cellY = (i / 5) * kFieldCells;
    addComponent(model, c, true);
  }
  updateRelief(model);
}

int64_t componentBytes(const Component& c) {
  int64_t n = int64_t(sizeof(Component)) + int64_t(c.mask.size());
  if (c.field) n += int64_t(sizeof(HeightGrid)) + int64_t(c.field->data.size() * sizeof(float));
  for (const ComponentPtr& ch : c.children) n += componentBytes(*ch);
  return n;
}

int64_t heldBytes(const std::vector<ModelStep>& steps) {
  int64_t n = 0;
  for (const ModelStep& s : steps)
    for (const ComponentPtr& c : s.components) n += componentBytes(*c);
  return n;
}

void BM_PushUndo(benchmark::State& state) {
  AppContext app;
  buildModel(app);
  for (auto _ : state) {
    pushUndo(app, "Move component", false, false, false);
    benchmark::DoNotOptimize(actionsOf(app).modelUndo.size());
  }
  state.counters["steps_held"] = double(actionsOf(app).modelUndo.size());
  state.counters["MB_held_by_steps"] = double(heldBytes(actionsOf(app).modelUndo)) / 1e6;
}
BENCHMARK(BM_PushUndo)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_UndoCommand(benchmark::State& state) {
  AppContext app;
  buildModel(app);
  for (int i = 0; i < 12; ++i) pushUndo(app, "Move component", false, false, false);
  for (auto _ : state) {
    if (actionsOf(app).modelUndo.empty()) {
      state.PauseTiming();
      while (!actionsOf(app).modelRedo.empty()) redoCommand(app);
      state.ResumeTiming();
    }
    undoCommand(app);
  }
  state.counters["MB_held_by_twelve_steps"] = 0;
  while (!actionsOf(app).modelRedo.empty()) redoCommand(app);
  state.counters["MB_held_by_twelve_steps"] = double(heldBytes(actionsOf(app).modelUndo)) / 1e6;
}
BENCHMARK(BM_UndoCommand)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace mirsel
