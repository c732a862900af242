// The longest frame while the large project (bench/support/bigproject.h, about 190 MB) is saved.
// A frame here is the frame thread's own work between two waits for input: the frame that asks for
// the save, then, at the idle pace of the main loop (a 4 ms wait), the frames that collect finished
// saves until this one is collected. Beside it the Save as it ran before, whole on the frame thread:
// its one frame lasts the entire save. Counters: gap_ms (longest frame), snapshot_ms (the asking
// frame), save_s (asked to collected).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "state/appcontext.h"
#include "../support/bigproject.h"

namespace mirsel {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct SaveGapScene {
  SaveGapScene() : folder(std::filesystem::temp_directory_path() / ("mirsel-savegap-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder);
    app.configDir = (folder / "config").string();
    app.document = makeDocument();
    addBigProjectToolpaths(*app.document);
  }
  ~SaveGapScene() {
    finishProjectSaves(app);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
  AppContext app;
};

void BM_SaveFrameGap(benchmark::State& state) {
  const bool onSaveThread = state.range(0) == 1;
  SaveGapScene scene;
  AppContext& app = scene.app;
  const std::string path = (scene.folder / "big.mirsel").string();
  double gap = 0, snapshot = 0, total = 0;
  for (auto _ : state) {
    app.document->modified = true;
    const Clock::time_point asked = Clock::now();
    if (!onSaveThread) {
      saveProject(app, path);
      snapshot = gap = msSince(asked);
    } else {
      startProjectSave(app, path);
      snapshot = gap = msSince(asked);
      while (projectSavesPending(app)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        const Clock::time_point frame = Clock::now();
        collectProjectSaves(app);
        gap = std::max(gap, msSince(frame));
      }
    }
    total = msSince(asked) / 1000;
    if (app.status.message.rfind("Saved ", 0) != 0) state.SkipWithError(app.status.message.c_str());
  }
  state.counters["gap_ms"] = gap;
  state.counters["snapshot_ms"] = snapshot;
  state.counters["save_s"] = total;
  state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

BENCHMARK(BM_SaveFrameGap)->ArgName("on_save_thread")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)
    ->Repetitions(3)->ReportAggregatesOnly(false)->UseRealTime();

}  // namespace
}  // namespace mirsel
