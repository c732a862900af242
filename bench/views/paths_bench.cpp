// The design's paths in the 2D view: 10,000 closed paths of lines and cubic curves drawn at
// 1920 x 1080 through drawViewPath (flattened once per zoom band, then the canvas's draw list
// flushed into a target on the display's driver, llvmpipe under Xvfb, and finished), with the view
// static and zooming in by 30 % every frame (every path flattened again); beside cairo
// stroking the same paths, 1 px wide and anti-aliased, into an image surface of the same size.
// Needs an X display with GLX (the tests' Xvfb will do).
#include <benchmark/benchmark.h>
#include <cairo/cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "gpu/gpu.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "../support/benchgl.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "views/view2d.h"
#include "views/viewdrawing2d.h"
#include "views/viewsstate.h"

namespace {

using namespace mirsel;

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int kPaths = 10000;
constexpr double kStockW = 1000, kStockH = 560;
const Color kPathColour{0.1f, 0.1f, 0.1f, 1.0f};

// A blob of six vertices round a centre, lines and curves alternating.
Path blob(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  const Vec2 c{10 + u(rng) * (kStockW - 20), 10 + u(rng) * (kStockH - 20)};
  const double r = 2 + u(rng) * 6;
  Path p;
  p.closed = true;
  const int n = 6;
  std::vector<Vec2> pts;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  for (int k = 0; k < n; ++k) {
    PathVertex v;
    v.p = pts[size_t(k)];
    if (k % 2 == 1) {
      const Vec2 q = pts[size_t((k + 1) % n)];
      v.kind = SegmentKind::bezier;
      v.c1 = {v.p.x + (q.y - v.p.y) * 0.6, v.p.y - (q.x - v.p.x) * 0.6};
      v.c2 = {q.x + (q.y - v.p.y) * 0.6, q.y - (q.x - v.p.x) * 0.6};
    }
    p.verts.push_back(v);
  }
  return p;
}

struct Scene {
  AppContext app;
  CanvasPtr canvas;
  GpuTarget target;
  std::vector<DocObject> objects;
  double zoom = 1;
};

Scene& scene() {
  static Scene* s = [] {
    ensureBenchGl();
    auto* sc = new Scene;
    sc->app.document = makeDocument();
    sc->app.document->job.width = kStockW;
    sc->app.document->job.height = kStockH;
    std::mt19937 rng(7);
    for (int k = 0; k < kPaths; ++k) sc->objects.push_back(addPathObject(*sc->app.document, blob(rng), "p"));
    ViewsState& v = viewsOf(sc->app);
    v.viewRect = {0, 0, double(kWidth), double(kHeight)};
    v.viewCentreX = kStockW / 2, v.viewCentreY = kStockH / 2;
    sc->zoom = 0.95 * kWidth / kStockW;
    v.viewZoom = sc->zoom;
    sc->canvas = newCanvasPipeline();
    sc->target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
    return sc;
  }();
  return *s;
}

// The zoom of frame k: the fitted zoom, or zooming in by 30 % a frame from it, eight frames at a
// time. Zooming back out would keep the finer flattenings (they serve a coarser zoom within a
// quarter), so every frame here needs new ones.
double frameZoom(const Scene& s, int64_t k, bool zooming) {
  return zooming ? s.zoom * std::pow(1.3, double(k % 8)) : s.zoom;
}

void drawDesign(Scene& s, bool flush) {
  Canvas& c = *s.canvas;
  beginCanvas(c, kWidth, kHeight);
  for (const DocObject& o : s.objects) drawViewPath(s.app, c, o->path, 1, kPathColour, false, o->id);
  if (!flush) return;
  gpuBeginTarget(s.target, clearColor(1, 1, 1, 1, false));
  flushCanvas(c);
  gpuEndTarget(nullptr);
  gpuFinish();
}

void viewPaths(benchmark::State& state, bool zooming, bool flush) {
  Scene& s = scene();
  clearFlattenedPaths();
  viewsOf(s.app).viewZoom = s.zoom;
  drawDesign(s, flush);  // the cache filled before timing, as after the first frame on screen
  const int64_t before = pathFlatteningsMade();
  int64_t k = 0;
  for (auto _ : state) {
    viewsOf(s.app).viewZoom = frameZoom(s, k++, zooming);
    drawDesign(s, flush);
  }
  state.counters["paths"] = kPaths;
  state.counters["flattened/frame"] = double(pathFlatteningsMade() - before) / double(std::max<int64_t>(k, 1));
  state.counters["vertices"] = double(s.canvas->vertices.size());
}

void BM_ViewPathsStatic(benchmark::State& state) { viewPaths(state, false, true); }
void BM_ViewPathsZooming(benchmark::State& state) { viewPaths(state, true, true); }
// The draw lists alone, without the GPU: where the frame's CPU time goes.
void BM_ViewPathsStaticDrawListOnly(benchmark::State& state) { viewPaths(state, false, false); }
void BM_ViewPathsZoomingDrawListOnly(benchmark::State& state) { viewPaths(state, true, false); }

void cairoPaths(benchmark::State& state, bool zooming) {
  Scene& s = scene();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_width(cr, 1);
  int64_t k = 0;
  for (auto _ : state) {
    ViewXform x = viewXformOf(s.app);
    x.zoom = frameZoom(s, k++, zooming);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, kPathColour.r, kPathColour.g, kPathColour.b);
    for (const DocObject& o : s.objects) {
      const Path& p = o->path;
      const size_t n = p.verts.size();
      const Vec2 start = worldToScreen2D(x, p.verts[0].p);
      cairo_move_to(cr, start.x, start.y);
      for (size_t i = 0; i < n; ++i) {
        const PathVertex& v = p.verts[i];
        const Vec2 q = worldToScreen2D(x, p.verts[(i + 1) % n].p);
        if (v.kind == SegmentKind::bezier) {
          const Vec2 c1 = worldToScreen2D(x, v.c1), c2 = worldToScreen2D(x, v.c2);
          cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, q.x, q.y);
        } else {
          cairo_line_to(cr, q.x, q.y);
        }
      }
      cairo_close_path(cr);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.counters["paths"] = kPaths;
}

void BM_CairoPathsStatic(benchmark::State& state) { cairoPaths(state, false); }
void BM_CairoPathsZooming(benchmark::State& state) { cairoPaths(state, true); }

BENCHMARK(BM_ViewPathsStatic)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ViewPathsZooming)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ViewPathsStaticDrawListOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ViewPathsZoomingDrawListOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CairoPathsStatic)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CairoPathsZooming)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
