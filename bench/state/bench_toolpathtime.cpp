// The Toolpaths tab asks for the time of every toolpath in every frame it draws. A frame of 200
// toolpaths of a million moves each must cost next to nothing while nothing changed (all hits), and
// one recomputed toolpath costs one planner walk (one miss). The 200 toolpaths are one move list
// under 200 ids: 200 separate lists would need 14 GB, and a hit never looks at the moves.
#include <benchmark/benchmark.h>

#include "state/appcontext.h"
#include "state/machines.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

constexpr int kToolpaths = 200;
constexpr int kMoves = 1'000'000;

Toolpath bigToolpath() {
  Toolpath tp = newToolpath("Big", "Pocket", newTool("End Mill 6mm", ToolKind::endMill, 6));
  tp->moves.reserve(kMoves);
  rapidMove(*tp, 0, 0, 5);
  for (int i = 1; i < kMoves; ++i) {
    const double x = (i % 1000) * 0.5, y = (i / 1000) * 0.5;
    feedMove(*tp, (i / 1000) % 2 ? 500 - x : x, y, -1, 2000);
  }
  tp->time = 1;
  return tp;
}

void connect(AppContext& app) {
  app.machineStatus.connState = ConnectionState::connected;
  app.settingsCopy.values = {{110, "8000"}, {111, "8000"}, {112, "2000"}, {120, "800"},
                             {121, "800"}, {122, "300"}, {11, "0.02"}};
  app.machines = {newMachineProfile("Router")};
}

void BM_FrameAllCached(benchmark::State& state) {
  AppContext app;
  connect(app);
  Toolpath tp = bigToolpath();
  for (int id = 1; id <= kToolpaths; ++id) {
    tp->id = id;
    toolpathTime(app, *tp);
  }
  for (auto _ : state) {
    double total = 0;
    for (int id = 1; id <= kToolpaths; ++id) {
      tp->id = id;
      total += toolpathTime(app, *tp);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetLabel("200 toolpaths a frame");
}
BENCHMARK(BM_FrameAllCached)->Unit(benchmark::kMicrosecond);

void BM_OneMiss(benchmark::State& state) {
  AppContext app;
  connect(app);
  Toolpath tp = bigToolpath();
  tp->id = 1;
  for (auto _ : state) {
    tp->time += 1;  // recomputed: a new own estimate
    benchmark::DoNotOptimize(toolpathTime(app, *tp));
  }
  state.SetLabel("one toolpath of 1,000,000 moves, with acceleration");
}
BENCHMARK(BM_OneMiss)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel

BENCHMARK_MAIN();
