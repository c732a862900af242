// One frame of a selection drag: moveVectorsTo puts 5,000 selected paths of 100,000 vertices in all
// at their snapshot under the drag's total transform (a fresh copy of each snapshot entry,
// transformed, its content moved into the live object). A frame has 16 ms at 60 frames a second.
// Beside it, the floor: the same paths transformed in place once, with no copies.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/selectionmove.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

constexpr int kPaths = 5000;
constexpr int kVerticesPerPath = 20;  // 100,000 vertices in all

// Closed 20-gons spread over a 1 m square, every one selected.
void buildSelection(AppContext& app) {
  app.document = makeDocument();
  for (int i = 0; i < kPaths; ++i) {
    const double cx = (i % 100) * 10.0, cy = (i / 100) * 10.0;
    DocObject o = addPathObject(*app.document, polygonPath(cx, cy, 4.0, kVerticesPerPath, 0.1 * i),
                                "Path " + std::to_string(i));
    o->selected = true;
  }
}

void BM_MoveVectorsToFrame(benchmark::State& state) {
  AppContext app;
  buildSelection(app);
  beginMoveVectors(app);
  double t = 0;
  for (auto _ : state) {
    t += 0.37;
    moveVectorsTo(app, translation(std::sin(t) * 20, std::cos(t) * 15));
    benchmark::DoNotOptimize(app.document->objects.back()->path.verts.data());
  }
  state.counters["vertices"] = kPaths * kVerticesPerPath;
  state.counters["frame_budget_ms"] = 16;
}
BENCHMARK(BM_MoveVectorsToFrame)->Unit(benchmark::kMillisecond);

void BM_TransformInPlaceFloor(benchmark::State& state) {
  AppContext app;
  buildSelection(app);
  const std::vector<DocObject> live = selectedObjects(*app.document);
  double t = 0;
  for (auto _ : state) {
    t += 0.37;
    // Small steps back and forth keep the coordinates where the drag's are.
    const Affine2 m = translation(std::sin(t) * 1e-3, std::cos(t) * 1e-3);
    for (const DocObject& o : live) transformObject(*o, m);
    benchmark::DoNotOptimize(live.back()->path.verts.data());
  }
  state.counters["vertices"] = kPaths * kVerticesPerPath;
}
BENCHMARK(BM_TransformInPlaceFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
