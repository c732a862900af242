// The two small workers as the user meets them. A threshold change in the Trace Image form until
// the new preview of a 4000 x 3000 picture is shown (frames polled as the main loop does; the
// picture's pixels crossed once before), beside potrace tracing the same bitmap (potrace_time.py).
// And the half-second reach-check scheduling over 200 toolpaths whose summaries are all current,
// against the 16 ms of a frame.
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
#include "actions/imagetrace.h"
#include "actions/reachworker.h"
#include "codecs/bitmap.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

constexpr int32_t kPictureW = 4000, kPictureH = 3000;

// Dark where the wave pattern is high; potrace_time.py makes the same bitmap.
bool darkAt(int32_t x, int32_t y) {
  return std::sin(x * 0.01) * std::cos(y * 0.013) + 0.5 * std::sin((x + y) * 0.004) > 0.3;
}

struct Context {
  std::string folder;
  AppContext app;
  Context() {
    folder = "/tmp/mirsel-bench-workers-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder + "/mirsel");
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    app.configDir = folder + "/mirsel";
    app.document = makeDocument();
  }
  ~Context() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

void waitForPreview(AppContext& app) {
  TraceState& t = traceStateOf(app);
  while (!t.pendingKey.empty()) {
    pollTrace(app);
    if (!t.pendingKey.empty()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void BM_TraceThresholdToPreview(benchmark::State& state) {
  Context ctx;
  AppContext& app = ctx.app;
  std::vector<uint8_t> px(size_t(kPictureW) * kPictureH * 4, 255);
  for (int32_t y = 0; y < kPictureH; ++y)
    for (int32_t x = 0; x < kPictureW; ++x)
      if (darkAt(x, y)) {
        uint8_t* p = &px[(size_t(y) * kPictureW + size_t(x)) * 4];
        p[0] = p[1] = p[2] = 0;
      }
  auto image = std::make_shared<DocObjectData>();
  image->kind = ObjKind::bitmap;
  image->bitmap = bitmapFromPixels(kPictureW, kPictureH, std::move(px), "");
  image->bitmapSize = {400, 300};
  addObject(*app.document, image);
  image->selected = true;
  openTraceImageForm(app);
  TraceState& t = traceStateOf(app);
  requestTrace(app);
  waitForPreview(app);  // the pixels cross here, once
  int flip = 0;
  for (auto _ : state) {
    t.settings.threshold = (++flip % 2) ? 0.45 : 0.55;
    requestTrace(app);
    waitForPreview(app);
  }
  state.counters["paths"] = double(t.previewCount);
  stopTraceWorker();
}
BENCHMARK(BM_TraceThresholdToPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_ScheduleReachChecks200(benchmark::State& state) {
  Context ctx;
  AppContext& app = ctx.app;
  DocumentData& doc = *app.document;
  Job job = doc.job;
  job.width = 1200;
  job.height = 800;
  job.thickness = 18;
  job.doubleSided = true;
  setJob(doc, job);
  for (int i = 0; i < 200; ++i) {
    Tool tool = newTool("End Mill 6", ToolKind::endMill, 6);
    tool->shankDiameter = 6;
    tool->fluteLength = 22;
    Toolpath tp = newToolpath("Cut " + std::to_string(i), "Profile", tool);
    tp->id = 1000 + i;
    tp->sheet = i % 4;
    tp->side = (i / 4) % 2;
    rapidMove(*tp, 10, 10, 5);
    for (int k = 0; k < 1000; ++k) feedMove(*tp, 10 + k * 0.5, 10 + (i % 50) * 10 + (k % 7), -3 - (k % 5), 1200);
    doc.toolpaths.push_back(tp);
  }
  scheduleReachChecks(app);  // every summary current, every moves hash cached
  for (auto _ : state) scheduleReachChecks(app);
  state.counters["pending"] = actionsOf(app).pendingReach ? 1 : 0;
}
BENCHMARK(BM_ScheduleReachChecks200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirsel
