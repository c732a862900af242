// A whole frame of the 2D view at 1920 x 1080 on the display's driver (llvmpipe under Xvfb): a
// design of 10,000 paths (rectangles, circles and open zigzags on a 1200 x 600 mm stock, every
// twentieth selected, one area to avoid) drawn by drawView2D, its input pass included, then the
// Canvas flushed into a window-sized target and finished (gpuFinish) inside the timing. Once with
// the whole design in view and once zoomed in on a corner, where most paths lie outside the view.
// Needs an X display with GLX (the tests' Xvfb will do).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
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
#include "views/frame2d.h"
#include "views/renderer3d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"
#include "frameapp.h"

namespace {

using namespace mirsel;

constexpr int32_t kWidth = 1920, kHeight = 1080;


struct Scene {
  AppContext app;
  CanvasPtr canvas;
  GpuTarget frame;
};

Scene& scene() {
  static std::unique_ptr<Scene> s = [] {
    auto sc = std::make_unique<Scene>();
    AppContext& app = sc->app;
    startFrameApp(app, sc->canvas, kWidth, kHeight);
    DocumentData& doc = *app.document;
    doc.job.width = 1200;
    doc.job.height = 600;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 10000; ++i) {
      const double x = 10 + u(rng) * 1160, y = 10 + u(rng) * 560, size = 3 + u(rng) * 20;
      Path p;
      if (i % 3 == 0) {
        p = rectPath(x, y, size, size * 0.6);
      } else if (i % 3 == 1) {
        p = circlePath(x, y, size / 2);
      } else {
        std::vector<Vec2> zig;
        for (int k = 0; k < 8; ++k) zig.push_back({x + k * size / 8, y + (k % 2) * size / 4});
        p = pathFromPoints(zig, false);
      }
      DocObject o = addPathObject(doc, p, "p");
      o->selected = i % 20 == 0;
      o->avoid = i == 7;
    }
    sc->frame = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
    return sc;
  }();
  return *s;
}

void BM_Frame2D(benchmark::State& state) {
  Scene& s = scene();
  AppContext& app = s.app;
  ViewsState& v = viewsOf(app);
  v.viewRect = {0, 0, kWidth, kHeight};
  v.viewCentreX = v.viewCentreY = 0;
  zoomToFit2D(app);
  if (state.range(0) == 1) {  // a corner of the stock, 8 times closer
    v.viewZoom *= 8;
    v.viewCentreX = 100;
    v.viewCentreY = 60;
  }
  auto frame = [&] {
    beginUiFrame(*app.ui, 1.0 / 60);
    drawView2D(app);
    gpuBeginTarget(s.frame, clearColor(1, 1, 1, 1, false));
    endUiFrame(*app.ui);  // flushes the Canvas into the target
    gpuEndTarget(nullptr);
    gpuFinish();
  };
  frame();  // the flattenings and the frame's GPU objects are made once, outside the timing
  for (auto _ : state) frame();
  state.counters["paths"] = double(app.document->objects.size());
  state.counters["canvasVertices"] = double(s.canvas->vertices.size());
}
BENCHMARK(BM_Frame2D)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

}  // namespace
