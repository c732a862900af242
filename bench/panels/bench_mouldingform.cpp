// One frame of the toolpath editor's Moulding form with three drive rails of 100,000 vertices each
// (every vertex a corner) and a profile of 2,000 vertices, recorded on a Canvas over the recording
// GPU backend (no display); beside it the bare measures the form makes of the same paths each
// frame: the profile's outline (mouldingProfile) and the corners of the rails (cornerHandles).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../support/offscreenwindow.h"
#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "gpu/gpu_recording.h"
#include "operations/moulding.h"
#include "panels/operationform.h"
#include "panels/toolpatheditor.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

const char* const kMouldingFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMouldingBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMouldingWidth = 360, kMouldingHeight = 1300;
constexpr int kRailVertices = 100000, kProfileVertices = 2000;

// A closed star-like rail round (cx, cy): its radius alternates, so every vertex turns.
Path starRail(double cx, double cy) {
  std::vector<Vec2> points;
  points.reserve(kRailVertices);
  for (int i = 0; i < kRailVertices; ++i) {
    const double a = 2 * M_PI * i / kRailVertices;
    const double r = (i % 2 == 0) ? 200.0 : 199.0;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pathFromPoints(points, true);
}

// An open half-round profile 20 mm wide and 10 mm high.
Path halfRoundProfile() {
  std::vector<Vec2> points;
  for (int i = 0; i < kProfileVertices; ++i) {
    const double a = M_PI * i / (kProfileVertices - 1);
    points.push_back({1000 + 10 - 10 * std::cos(a), 10 * std::sin(a)});
  }
  return pathFromPoints(points, false);
}

std::vector<Path> benchRails() { return {starRail(0, 0), starRail(500, 0), starRail(0, 500)}; }

void BM_MouldingFormFrame(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  AppContext app;
  app.document = makeDocument();
  app.document->job.thickness = 20;
  app.window = offscreenWindow(kMouldingWidth, kMouldingHeight);
  app.canvas = newCanvasPipeline();
  app.ui = newUiContext(app.window, app.canvas, loadGlyphAtlas(kMouldingFont), loadGlyphAtlas(kMouldingBold));
  app.configDir = "/nonexistent/mirsel-bench";
  Tool ball = newTool("Ball 6", ToolKind::ballNose, 6);
  ball->id = 1;
  app.tools = {ball};
  setOperationFormDefaults(app);
  refreshToolCutData(app);
  for (const Path& rail : benchRails()) addPathObject(*app.document, rail, "Rail")->selected = true;
  syncSelectionOrder(*app.document);
  addPathObject(*app.document, halfRoundProfile(), "Profile")->selected = true;
  syncSelectionOrder(*app.document);
  openOperationForm(app, FormKind::moulding, "Moulding");
  UiContext& ui = *app.ui;
  const auto frame = [&] {
    beginUiFrame(ui, 1.0 / 60);
    pushLayoutRect(ui, {10, 10, kMouldingWidth - 20.0, kMouldingHeight - 20.0});
    toolpathEditorForm(app);
    popLayout(ui);
    endUiFrame(ui);
  };
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) frame();
  state.counters["vertices"] = double(app.canvas->lastVertexCount);
}
BENCHMARK(BM_MouldingFormFrame)->Unit(benchmark::kMicrosecond);

void BM_MouldingProfileBare(benchmark::State& state) {
  const Path profile = halfRoundProfile();
  for (auto _ : state) benchmark::DoNotOptimize(mouldingProfile(profile, 0.01));
}
BENCHMARK(BM_MouldingProfileBare)->Unit(benchmark::kMicrosecond);

void BM_CornerHandlesBare(benchmark::State& state) {
  const std::vector<Path> rails = benchRails();
  size_t corners = 0;
  for (auto _ : state) {
    corners = 0;
    for (const Path& rail : rails) corners += cornerHandles(rail).size();
    benchmark::DoNotOptimize(corners);
  }
  state.counters["corners"] = double(corners);
}
BENCHMARK(BM_CornerHandlesBare)->Unit(benchmark::kMicrosecond);

}  // namespace
