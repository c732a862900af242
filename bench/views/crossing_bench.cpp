// Smart Cut's crossings of one 2,000-segment vector with 1,000 others: the first crossingParams
// (computed afresh each time) and the cached call, beside GEOS on the same data (an STRtree of the
// cutters' envelopes queried with the vector's, then GEOSIntersection of each candidate with the
// vector). Both find the same number of crossings; the benchmark stops if they differ.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "state/appcontext.h"
#include "views/smartcut.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// A wave of 2,000 straight segments across a 200 x 100 mm sheet.
std::vector<Vec2> makeWave() {
  std::vector<Vec2> w;
  for (int k = 0; k <= 2000; ++k) {
    const double x = 0.1 * k;
    w.push_back({x, 50 + 35 * std::sin(x / 6.0) * std::cos(x / 23.0)});
  }
  return w;
}

// 1,000 random strokes of three 15 mm steps.
std::vector<std::vector<Vec2>> makeCutters() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<Vec2>> out;
  for (int i = 0; i < 1000; ++i) {
    Vec2 p{200 * u(rng), 100 * u(rng)};
    std::vector<Vec2> s{p};
    for (int k = 0; k < 3; ++k) {
      const double a = 6.283185307179586 * u(rng);
      p = p + Vec2{std::cos(a), std::sin(a)} * 15.0;
      s.push_back(p);
    }
    out.push_back(std::move(s));
  }
  return out;
}

struct Scene {
  AppContext app;
  DocObject wave;
  std::vector<std::vector<Vec2>> cutters = makeCutters();
  Scene() {
    app.document = makeDocument();
    app.document->job.width = 200;
    app.document->job.height = 100;
    wave = addPathObject(*app.document, pathFromPoints(makeWave(), false), "wave");
    for (const auto& c : cutters) addPathObject(*app.document, pathFromPoints(c, false), "cutter");
  }
};

Scene& scene() {
  static Scene* s = new Scene;
  return *s;
}

GEOSGeometry* lineString(GEOSContextHandle_t ctx, const std::vector<Vec2>& pts) {
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, unsigned(pts.size()), 2);
  for (size_t k = 0; k < pts.size(); ++k) GEOSCoordSeq_setXY_r(ctx, seq, unsigned(k), pts[k].x, pts[k].y);
  return GEOSGeom_createLineString_r(ctx, seq);
}

struct GeosCrossings {
  GEOSContextHandle_t ctx = GEOS_init_r();
  GEOSGeometry* wave = nullptr;
  std::vector<GEOSGeometry*> cutters;

  GeosCrossings() {
    wave = lineString(ctx, makeWave());
    for (const auto& c : scene().cutters) cutters.push_back(lineString(ctx, c));
  }
  ~GeosCrossings() {
    GEOSGeom_destroy_r(ctx, wave);
    for (GEOSGeometry* g : cutters) GEOSGeom_destroy_r(ctx, g);
    GEOS_finish_r(ctx);
  }

  // The number of crossing points, the tree built anew each time as our first call builds its data.
  size_t count() {
    GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
    for (size_t i = 0; i < cutters.size(); ++i) GEOSSTRtree_insert_r(ctx, tree, cutters[i], cutters[i]);
    std::vector<GEOSGeometry*> hits;
    GEOSSTRtree_query_r(
        ctx, tree, wave, [](void* item, void* data) { static_cast<std::vector<GEOSGeometry*>*>(data)->push_back(static_cast<GEOSGeometry*>(item)); },
        &hits);
    size_t n = 0;
    for (GEOSGeometry* c : hits) {
      GEOSGeometry* x = GEOSIntersection_r(ctx, wave, c);
      if (x && !GEOSisEmpty_r(ctx, x)) n += size_t(GEOSGetNumGeometries_r(ctx, x));
      if (x) GEOSGeom_destroy_r(ctx, x);
    }
    GEOSSTRtree_destroy_r(ctx, tree);
    return n;
  }
};

void BM_CrossingParamsFirst(benchmark::State& state) {
  Scene& s = scene();
  size_t n = 0;
  for (auto _ : state) {
    viewsOf(s.app).smartCut.cacheKey.valid = false;
    n = crossingParams(s.app, s.wave).size();
    benchmark::DoNotOptimize(n);
  }
  state.counters["crossings"] = double(n);
}
BENCHMARK(BM_CrossingParamsFirst)->Unit(benchmark::kMillisecond);

void BM_CrossingParamsCached(benchmark::State& state) {
  Scene& s = scene();
  crossingParams(s.app, s.wave);
  for (auto _ : state) benchmark::DoNotOptimize(crossingParams(s.app, s.wave).size());
}
BENCHMARK(BM_CrossingParamsCached)->Unit(benchmark::kMicrosecond);

void BM_CrossingsGeos(benchmark::State& state) {
  static GeosCrossings geos;
  Scene& s = scene();
  viewsOf(s.app).smartCut.cacheKey.valid = false;
  const size_t ours = crossingParams(s.app, s.wave).size();
  const size_t theirs = geos.count();
  if (ours != theirs) {
    state.SkipWithError(("crossings differ: ours " + std::to_string(ours) + ", GEOS " + std::to_string(theirs)).c_str());
    return;
  }
  size_t n = 0;
  for (auto _ : state) {
    n = geos.count();
    benchmark::DoNotOptimize(n);
  }
  state.counters["crossings"] = double(n);
}
BENCHMARK(BM_CrossingsGeos)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
