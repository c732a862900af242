// One frame of the Layers tab (the Sheets section and the Layers sections, every section open) over
// a job of 50 sheets, 30 layers, 100,000 vectors, 500 toolpaths and 2,000 components, recorded on a
// Canvas over the recording GPU backend (no display); beside it one bare pass over the same objects,
// toolpaths and components counting them by sheet and by layer, which the rows' texts need every
// frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/offscreenwindow.h"
#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "gpu/gpu_recording.h"
#include "panels/layerspanel.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "tools/tool.h"
#include "toolpaths/toolpath.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

const char* const kSideFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSideBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kSideWidth = 360, kSideHeight = 3200;
constexpr int kSheets = 50, kLayers = 30, kObjects = 100000, kToolpaths = 500, kComponents = 2000;

struct BigJob {
  AppContext app;
  ReliefPtr model;
};

void fillJob(BigJob& job) {
  AppContext& app = job.app;
  app.document = makeDocument();
  DocumentData& doc = *app.document;
  for (int i = 1; i < kSheets; ++i) addSheet(doc, "");
  for (int i = 1; i < kLayers; ++i) addLayer(doc, "Layer " + std::to_string(i + 1));
  for (int i = 0; i < kObjects; ++i) {
    DocObject o = addPathObject(doc, rectPath(i % 500, (i / 500) % 300, 5, 5), "v");
    setObjectSheet(*o, i % kSheets);
    o->layer = doc.layers[size_t(i % kLayers)]->id;
  }
  for (int i = 0; i < kToolpaths; ++i) {
    Toolpath tp = newToolpath("tp", "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
    tp->sheet = i % kSheets;
    doc.toolpaths.push_back(tp);
  }
  job.model = newRelief(600, 400, 0, 0, 600);
  for (int i = 0; i < kComponents; ++i) {
    ComponentPtr c = newComponent(*job.model, "Block", "shape");
    c->field = newHeightGrid(2, 2, 0, 0, job.model->cell, 1.0f);
    c->cellX = i % 500;
    c->layerId = doc.layers[size_t(i % kLayers)]->id;
    job.model->components.push_back(c);
  }
  actionsOf(app).activeRelief = job.model;
}

void BM_LayersTabFrame_Mirsel(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  BigJob job;
  fillJob(job);
  AppContext& app = job.app;
  app.window = offscreenWindow(kSideWidth, kSideHeight);
  app.canvas = newCanvasPipeline();
  app.ui = newUiContext(app.window, app.canvas, loadGlyphAtlas(kSideFont), loadGlyphAtlas(kSideBold));
  app.configDir = "/nonexistent/mirsel-bench";
  UiContext& ui = *app.ui;
  const auto frame = [&] {
    beginUiFrame(ui, 1.0 / 60);
    pushLayoutRect(ui, {10, 10, kSideWidth - 20.0, kSideHeight - 20.0});
    drawLayersPanel(app);
    popLayout(ui);
    endUiFrame(ui);
  };
  for (int i = 0; i < 3; ++i) frame();  // glyphs rasterised and row widths settled before timing
  for (auto _ : state) frame();
  state.counters["vertices"] = double(app.canvas->lastVertexCount);
}
BENCHMARK(BM_LayersTabFrame_Mirsel)->Unit(benchmark::kMicrosecond);

// The least any frame must do for the row texts: one pass over each list, counted into arrays.
void BM_CountBySheetAndLayer_Bare(benchmark::State& state) {
  BigJob job;
  fillJob(job);
  const DocumentData& doc = *job.app.document;
  const int32_t maxId = doc.layers.back()->id;
  for (auto _ : state) {
    std::vector<int64_t> sheetVectors(kSheets, 0), sheetPaths(kSheets, 0);
    std::vector<int64_t> layerVectors(size_t(maxId) + 1, 0), layerModels(size_t(maxId) + 1, 0);
    for (const DocObject& o : doc.objects) {
      ++sheetVectors[size_t(o->sheet)];
      ++layerVectors[size_t(o->layer)];
    }
    for (const Toolpath& tp : doc.toolpaths) ++sheetPaths[size_t(tp->sheet)];
    for (const ComponentPtr& c : job.model->components) ++layerModels[size_t(c->layerId)];
    benchmark::DoNotOptimize(sheetVectors.data());
    benchmark::DoNotOptimize(sheetPaths.data());
    benchmark::DoNotOptimize(layerVectors.data());
    benchmark::DoNotOptimize(layerModels.data());
  }
}
BENCHMARK(BM_CountBySheetAndLayer_Bare)->Unit(benchmark::kMicrosecond);

}  // namespace
