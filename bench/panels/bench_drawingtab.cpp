// One frame of the whole Drawing tab with 10,000 selected objects (the selection's box, its key and
// the Vector Properties section every frame), recorded on a Canvas over the recording GPU backend
// (no display); beside it the bare selectionBounds over the same selection, the least a frame that
// shows the selection's size must do.
#include <benchmark/benchmark.h>

#include <string>

#include "../support/offscreenwindow.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "gpu/gpu_recording.h"
#include "panels/drawingtab.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

const char* const kDrawTabFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDrawTabBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kDrawTabWidth = 360, kDrawTabHeight = 1600;
constexpr int kDrawTabObjects = 10000;

void fillSelection(AppContext& app) {
  app.document = makeDocument();
  for (int i = 0; i < kDrawTabObjects; ++i)
    addPathObject(*app.document, rectPath(i % 100 * 6, i / 100 * 6, 5, 5), "v")->selected = true;
  syncSelectionOrder(*app.document);
}

void BM_DrawingTabFrame_Mirsel(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  AppContext app;
  fillSelection(app);
  app.window = offscreenWindow(kDrawTabWidth, kDrawTabHeight);
  app.canvas = newCanvasPipeline();
  app.ui = newUiContext(app.window, app.canvas, loadGlyphAtlas(kDrawTabFont), loadGlyphAtlas(kDrawTabBold));
  app.configDir = "/nonexistent/mirsel-bench";
  UiContext& ui = *app.ui;
  const auto frame = [&] {
    beginUiFrame(ui, 1.0 / 60);
    pushLayoutRect(ui, {10, 10, kDrawTabWidth - 20.0, kDrawTabHeight - 20.0});
    drawDrawingTab(app);
    popLayout(ui);
    endUiFrame(ui);
  };
  for (int i = 0; i < 3; ++i) frame();  // glyphs rasterised and the fields filled before timing
  for (auto _ : state) frame();
  state.counters["vertices"] = double(app.canvas->lastVertexCount);
}
BENCHMARK(BM_DrawingTabFrame_Mirsel)->Unit(benchmark::kMicrosecond);

void BM_SelectionBounds_Bare(benchmark::State& state) {
  AppContext app;
  fillSelection(app);
  for (auto _ : state) {
    Bounds b = selectionBounds(*app.document);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_SelectionBounds_Bare)->Unit(benchmark::kMicrosecond);

}  // namespace
