// The toolpath display cache: the move under the pointer (toolpathMoveAt, through the toolpath's cut
// index) on a 1,000,000-segment toolpath, beside a nearest query of a boost::geometry R-tree (built
// by packing) over the same segments; and a refresh after one toolpath out of 50 was recalculated,
// beside a refresh that rebuilds all 50. GPU calls go to the recording backend: the figures are the
// CPU side of the cache.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "geometry/vec.h"
#include "gpu/gpu.h"
#include "gpu/gpu_recording.h"
#include "state/appcontext.h"
#include "toolpaths/cutindex.h"
#include "views/toolpathdisplay.h"
#include "views/viewsstate.h"

namespace {

using namespace mirsel;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BSegment = bg::model::segment<BPoint>;

constexpr double kWidth = 300, kHeight = 200;

// A random walk of n cutting moves over the job, 0.3 mm steps on average.
Toolpath walk(int64_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> step(-0.3, 0.3);
  Toolpath tp = newToolpath("walk", "pocket", nullptr);
  tp->homeX = tp->homeY = 0;
  double x = kWidth / 2, y = kHeight / 2;
  tp->moves.push_back(newMove(MoveKind::rapid, x, y, 5));
  tp->moves.push_back(newMove(MoveKind::plunge, x, y, -1));
  for (int64_t i = 0; i < n; ++i) {
    x = std::clamp(x + step(rng), 0.0, kWidth);
    y = std::clamp(y + step(rng), 0.0, kHeight);
    tp->moves.push_back(newMove(MoveKind::feed, x, y, -1));
  }
  return tp;
}

struct Scene {
  RecordingGpu gpu;
  std::unique_ptr<RecordingGpuScope> scope;
  AppContext app;
  Mat4 proj;
  std::vector<Vec3> queries;
};

Scene& scene() {
  static std::unique_ptr<Scene> s;
  if (s) return *s;
  s = std::make_unique<Scene>();
  s->scope = std::make_unique<RecordingGpuScope>(s->gpu);
  s->app.document = makeDocument();
  s->app.document->toolpaths = {walk(1000000, 7)};
  gpuSetViewport(0, 0, 1500, 1000);
  s->proj = ortho(0, kWidth, 0, kHeight, -1000, 1000);  // 5 px per mm: a 4.8 mm reach
  viewsOf(s->app).toolpathLinesStale = true;
  refreshToolpathDisplay(s->app);
  toolpathSegments(s->app, 0);
  s->gpu.clear();
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> ux(0, kWidth), uy(0, kHeight);
  for (int i = 0; i < 4096; ++i) s->queries.push_back({ux(rng), uy(rng), 0});
  return *s;
}

void BM_ToolpathMoveAt(benchmark::State& state) {
  Scene& s = scene();
  size_t k = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const ToolpathMoveAt hit = toolpathMoveAt(s.app, 0, s.queries[k++ & 4095], s.proj, false);
    found += hit.segment >= 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["segments"] = double(toolpathSegments(s.app, 0)->segments.size());
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_ToolpathMoveAt)->Unit(benchmark::kMicrosecond);

void BM_RtreeNearest(benchmark::State& state) {
  Scene& s = scene();
  static std::unique_ptr<bgi::rtree<BSegment, bgi::rstar<16>>> tree;
  if (!tree) {
    std::vector<BSegment> segs;
    for (const CutSegment& c : toolpathSegments(s.app, 0)->segments)
      segs.emplace_back(BPoint(c.a.x, c.a.y), BPoint(c.b.x, c.b.y));
    tree = std::make_unique<bgi::rtree<BSegment, bgi::rstar<16>>>(segs);  // packed
  }
  size_t k = 0;
  int64_t found = 0;
  std::vector<BSegment> out;
  for (auto _ : state) {
    const Vec3 q = s.queries[k++ & 4095];
    out.clear();
    tree->query(bgi::nearest(BPoint(q.x, q.y), 1), std::back_inserter(out));
    // The same question as the cache answers: the nearest segment, counted when within the reach.
    found += !out.empty() && bg::distance(BPoint(q.x, q.y), out.front()) <= 4.8;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["segments"] = double(tree->size());
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_RtreeNearest)->Unit(benchmark::kMicrosecond);

// 50 toolpaths of 20,000 moves; each iteration recalculates one (a new toolpath object) and
// refreshes. Arg 1: the cache is emptied first, so every entry is built again.
void BM_RefreshAfterOneOf50(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  AppContext app;
  app.document = makeDocument();
  for (uint32_t i = 0; i < 50; ++i) app.document->toolpaths.push_back(walk(20000, 100 + i));
  releaseToolpathDisplay();
  viewsOf(app).toolpathLinesStale = true;
  refreshToolpathDisplay(app);
  std::vector<Toolpath> spare;
  for (uint32_t i = 0; i < 8; ++i) spare.push_back(walk(20000, 900 + i));
  const bool all = state.range(0) == 1;
  size_t k = 0;
  const int64_t built = toolpathDisplayCache().entriesBuilt;
  for (auto _ : state) {
    // A recalculation gives a new toolpath object; the copy is made outside the timing.
    state.PauseTiming();
    app.document->toolpaths[k % 50] = std::make_shared<ToolpathData>(*spare[k % spare.size()]);
    ++k;
    state.ResumeTiming();
    if (all) releaseToolpathDisplay();
    viewsOf(app).toolpathLinesStale = true;
    refreshToolpathDisplay(app);
    gpu.clear();
  }
  state.counters["entriesBuilt"] =
      double(toolpathDisplayCache().entriesBuilt - built) / double(std::max<int64_t>(state.iterations(), 1));
  releaseToolpathDisplay();
}
BENCHMARK(BM_RefreshAfterOneOf50)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
