// The 2D view's toolpath layer at 1920 x 1080 on the display's driver (llvmpipe under Xvfb): 1 and
// 5 million toolpath segments drawn by drawToolpathsGpu2D (the 3D line pass into a multisampled
// target, then one textured rectangle on the Canvas), beside the same segments handed to the Canvas
// as lines, the way the rest of the 2D view draws. Each frame flushes the Canvas into a window-sized
// target and is finished (gpuFinish) inside the timing, so the figures are whole frames. Needs an X
// display with GLX (the tests' Xvfb will do).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "document/document.h"
#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "platform/recordingwindow.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "../support/benchgl.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/batches.h"
#include "views/renderer3d.h"
#include "views/toolpaths2d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"
#include "../support/offscreenwindow.h"

namespace {

using namespace mirsel;

constexpr int32_t kWidth = 1920, kHeight = 1080;


// A context with a Canvas, the renderer and a job of 300 x 200 mm whose one toolpath is a random
// walk of n segments over it, the view fitted around it.
struct Scene {
  AppContext app;
  CanvasPtr canvas;
  GpuTarget frame;
  std::vector<std::array<float, 4>> screenSegments;  // the same segments in view pixels
};

// One scene at a time: the 5 million segments as Canvas lines alone take 1.5 GB of vertices.
Scene& scene(int64_t segments) {
  static std::unique_ptr<Scene> s;
  static int64_t made = -1;
  if (s && made == segments) return *s;
  ensureBenchGl();
  if (s) {
    releaseCanvasGpu(*s->canvas);
    gpuDestroyTarget(s->frame);
  }
  s = std::make_unique<Scene>();
  made = segments;
  AppContext& app = s->app;
  auto window = offscreenWindow(kWidth, kHeight);
  s->canvas = newCanvasPipeline();
  static GlyphAtlasPtr font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  app.ui = newUiContext(window, s->canvas, font, font);
  app.canvas = s->canvas;
  app.renderer3d = newRenderer3D();
  app.document = makeDocument();
  app.settings.showToolpathArrows = false;
  ViewsState& v = viewsOf(app);
  v.viewRect = {0, 0, kWidth, kHeight};
  v.viewZoom = 5;
  v.viewCentreX = 150;
  v.viewCentreY = 100;
  Toolpath tp = newToolpath("walk", "Pocket", Tool{});
  app.document->toolpaths.push_back(tp);
  LineBatchRef lines = newLineBatch();
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  Vec3 p{150, 100, 0};
  const ViewXform x = viewXformOf(app);
  for (int64_t k = 0; k < segments; ++k) {
    const Vec3 q{std::clamp(p.x + (u(rng) - 0.5) * 4, 0.0, 300.0), std::clamp(p.y + (u(rng) - 0.5) * 4, 0.0, 200.0),
                 0};
    addLineSegment(*lines, p, q, {40, 90, 230, 255});
    const Vec2 a = worldToScreen2D(x, {p.x, p.y}), b = worldToScreen2D(x, {q.x, q.y});
    s->screenSegments.push_back({float(a.x), float(a.y), float(b.x), float(b.y)});
    p = q;
  }
  clearToolpathLines(v);
  keepToolpathLineOwner(v, tp, lines);
  v.toolpathLinesStale = false;
  s->frame = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  // One frame ahead of the timing: the batch's upload and the layer's targets are made once, not
  // every frame.
  beginCanvas(*s->canvas, kWidth, kHeight);
  drawToolpathsGpu2D(app);
  gpuFinish();
  return *s;
}

void finishFrame(Scene& s) {
  gpuBeginTarget(s.frame, clearColor(1, 1, 1, 1, false));
  flushCanvas(*s.canvas);
  gpuEndTarget(nullptr);
  gpuFinish();
}

void BM_ToolpathLayer2D(benchmark::State& state) {
  Scene& s = scene(state.range(0));
  for (auto _ : state) {
    beginCanvas(*s.canvas, kWidth, kHeight);
    drawToolpathsGpu2D(s.app);
    finishFrame(s);
  }
  state.counters["segments"] = double(viewsOf(s.app).toolpathSegments2D);
  state.counters["canvasVertices"] = double(s.canvas->vertices.size());
}
BENCHMARK(BM_ToolpathLayer2D)->Arg(1000000)->Arg(5000000)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_ToolpathsAsCanvasLines(benchmark::State& state) {
  Scene& s = scene(state.range(0));
  const Color blue = makeColor(40 / 255.f, 90 / 255.f, 230 / 255.f, 1);
  for (auto _ : state) {
    beginCanvas(*s.canvas, kWidth, kHeight);
    for (const auto& q : s.screenSegments) drawSegment(*s.canvas, q[0], q[1], q[2], q[3], 1, blue);
    finishFrame(s);
  }
  state.counters["segments"] = double(s.screenSegments.size());
  state.counters["canvasVertices"] = double(s.canvas->vertices.size());
}
BENCHMARK(BM_ToolpathsAsCanvasLines)->Arg(1000000)->Arg(5000000)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

}  // namespace
