// One frame of the Toolpaths tab with 500 toolpaths of 200 moves each on the sheet (every section
// open, one toolpath selected, 20 project tools the database lacks, every seventh toolpath out of
// date), recorded on a Canvas over the recording GPU backend (no display). Warm: the machining
// times are in their cache and the glyphs rasterised; first frame: a fresh context, so every time
// is estimated once; and the warm frame's 500 cached toolpathTime calls alone (as bench_toolpathtime's
// cached frame of bench/state measures them).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/offscreenwindow.h"
#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/sheets.h"
#include "gpu/gpu_recording.h"
#include "panels/toolpathstab.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

const char* const kTabFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kTabBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kTabToolpaths = 500, kTabMoves = 200, kTabTools = 20;
constexpr int kTabWidth = 380, kTabHeight = kTabToolpaths * 24 + 1200;

std::unique_ptr<AppContext> tabContext(const GlyphAtlasPtr& font, const GlyphAtlasPtr& bold) {
  auto app = std::make_unique<AppContext>();
  app->document = makeDocument();
  Job job = app->document->job;
  job.width = 600;
  job.height = 400;
  job.thickness = 18;
  setJob(*app->document, job);
  app->window = offscreenWindow(kTabWidth, kTabHeight);
  app->canvas = newCanvasPipeline();
  app->ui = newUiContext(app->window, app->canvas, font, bold);
  app->configDir = "/nonexistent/mirsel-bench";
  app->safeZ = 5;
  app->homeZ = 20;
  std::vector<Tool> tools;
  for (int t = 0; t < kTabTools; ++t) tools.push_back(newTool("End Mill " + std::to_string(t + 1), ToolKind::endMill, 3 + t));
  for (int i = 0; i < kTabToolpaths; ++i) {
    Toolpath tp = newToolpath("Profile " + std::to_string(i + 1), "Profile", tools[size_t(i % kTabTools)]);
    tp->id = newId(*app->document);
    tp->stale = i % 7 == 0;
    rapidMove(*tp, 0, 0, 5);
    for (int m = 1; m < kTabMoves; ++m) feedMove(*tp, (m % 20) * 10.0, (m / 20) * 10.0, -2, 1500);
    app->document->toolpaths.push_back(tp);
  }
  actionsOf(*app).currentToolpathId = app->document->toolpaths[3]->id;
  return app;
}

void tabFrame(AppContext& app) {
  UiContext& ui = *app.ui;
  beginUiFrame(ui, 1.0 / 60);
  pushLayoutRect(ui, {10, 10, kTabWidth - 20.0, kTabHeight - 20.0});
  drawToolpathsTab(app);
  popLayout(ui);
  endUiFrame(ui);
}

void BM_ToolpathsTab500_Warm(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  const std::unique_ptr<AppContext> app = tabContext(loadGlyphAtlas(kTabFont), loadGlyphAtlas(kTabBold));
  for (int i = 0; i < 3; ++i) tabFrame(*app);  // times cached, glyphs rasterised, row widths settled
  for (auto _ : state) tabFrame(*app);
  state.counters["vertices"] = double(app->canvas->lastVertexCount);
}
BENCHMARK(BM_ToolpathsTab500_Warm)->Unit(benchmark::kMicrosecond);

// What the warm frame spends on machining times alone: the 500 cached toolpathTime calls.
void BM_ToolpathsTab500_CachedTimes(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  const std::unique_ptr<AppContext> app = tabContext(loadGlyphAtlas(kTabFont), loadGlyphAtlas(kTabBold));
  tabFrame(*app);
  for (auto _ : state) {
    double total = 0;
    for (const Toolpath& tp : app->document->toolpaths) total += toolpathTime(*app, *tp);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ToolpathsTab500_CachedTimes)->Unit(benchmark::kMicrosecond);

void BM_ToolpathsTab500_FirstFrame(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  const GlyphAtlasPtr font = loadGlyphAtlas(kTabFont), bold = loadGlyphAtlas(kTabBold);
  // The glyphs are rasterised once, outside the timing: a first frame of the tab meets them ready.
  tabFrame(*tabContext(font, bold));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<AppContext> app = tabContext(font, bold);
    state.ResumeTiming();
    tabFrame(*app);
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ToolpathsTab500_FirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

