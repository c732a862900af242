// Routing rapids around avoid areas of 200 corners each: building the visibility graph (with the
// bucket index, and the same pairs tested by walking every edge), routing on a built graph, and
// the first rapid of a toolpath, which pays for the graph.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/avoid.h"
#include "geometry/boolean.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

// `count` jagged stars of 200 corners (100 points, 100 notches) spread along the x axis, each
// about 60 mm across, as never-enter shapes with 1 mm clearance.
std::vector<AvoidShape> stars(int count) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<AvoidShape> shapes;
  for (int s = 0; s < count; ++s) {
    Vec2 c{100.0 * s, 40 * u(rng)};
    Polyline ring;
    for (int i = 0; i < 200; ++i) {
      double a = 6.283185307179586 * i / 200;
      double r = i % 2 ? 20 + 5 * u(rng) : 30 + 3 * u(rng);
      ring.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
    }
    shapes.push_back({{ring}, 1, kAvoidNeverEnter});
  }
  return shapes;
}

// The regions as drawn (the stars' own corners) or grown by clearance and a 3 mm tool radius
// (every point rounded off, so more nodes).
AvoidRegions regions(int count, bool grown) {
  std::vector<AvoidShape> shapes = stars(count);
  if (grown) return buildAvoidRegions(shapes, 3);
  Polygons rings;
  for (const AvoidShape& s : shapes) rings.push_back(s.polys[0]);
  AvoidRegions a;
  a.blocked.region.polys = unionPolygons(rings, FillRule::nonZero, 10000);
  a.blocked.region.bounds = polygonsBounds(a.blocked.region.polys);
  return a;
}

void setCounters(benchmark::State& state, const RouteGraph& g) {
  size_t edges = 0;
  for (const auto& e : g.edges) edges += e.size();
  size_t corners = 0;
  for (const Polyline& r : g.region.polys) corners += r.size();
  state.counters["corners"] = static_cast<double>(corners);
  state.counters["nodes"] = static_cast<double>(g.nodes.size());
  state.counters["edges"] = static_cast<double>(edges / 2);
}

void BM_BuildRouteGraph(benchmark::State& state) {
  AvoidRegions a = regions(static_cast<int>(state.range(0)), state.range(1) != 0);
  RouteGraph g;
  for (auto _ : state) {
    g = RouteGraph{};
    g.region = a.blocked.region;
    buildRouteGraph(g);
    benchmark::DoNotOptimize(g.edges.data());
  }
  setCounters(state, g);
}
BENCHMARK(BM_BuildRouteGraph)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond);

// The same pairs of nodes tested by walking every edge of the region: what the index saves.
void BM_BuildRouteGraphWalkingEveryEdge(benchmark::State& state) {
  AvoidRegions a = regions(static_cast<int>(state.range(0)), state.range(1) != 0);
  RouteGraph g;
  g.region = a.blocked.region;
  buildRouteGraph(g);
  for (auto _ : state) {
    size_t visible = 0;
    for (size_t i = 0; i < g.nodes.size(); ++i)
      for (size_t k = i + 1; k < g.nodes.size(); ++k)
        visible += !segmentEntersRegion(g.region, g.nodes[i], g.nodes[k]);
    benchmark::DoNotOptimize(visible);
  }
  setCounters(state, g);
}
BENCHMARK(BM_BuildRouteGraphWalkingEveryEdge)->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

// Rapids across the row of stars on a graph built once, as a toolpath's later rapids are.
void BM_RouteOnBuiltGraph(benchmark::State& state) {
  AvoidRegions a = regions(static_cast<int>(state.range(0)), true);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> y(-60, 100);
  const double right = 100.0 * (state.range(0) - 1) + 45;
  std::vector<std::pair<Vec3, Vec3>> moves;
  for (int i = 0; i < 64; ++i) moves.push_back({{-45, y(rng), 5}, {right, y(rng), 5}});
  std::vector<Vec3> out;
  routeAroundAvoids(a, 5, moves[0].first, moves[0].second, out);
  size_t i = 0, corners = 0;
  for (auto _ : state) {
    const auto& m = moves[i++ % moves.size()];
    routeAroundAvoids(a, 5, m.first, m.second, out);
    corners += out.size();
  }
  benchmark::DoNotOptimize(corners);
  setCounters(state, a.blocked);
}
BENCHMARK(BM_RouteOnBuiltGraph)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// A toolpath's first blocked rapid: regions grown from the shapes, the graph built, one route.
void BM_FirstRapid(benchmark::State& state) {
  std::vector<AvoidShape> shapes = stars(static_cast<int>(state.range(0)));
  const double right = 100.0 * (state.range(0) - 1) + 45;
  std::vector<Vec3> out;
  for (auto _ : state) {
    AvoidRegions a = buildAvoidRegions(shapes, 3);
    benchmark::DoNotOptimize(routeAroundAvoids(a, 5, {-45, 0, 5}, {right, 10, 5}, out));
  }
}
BENCHMARK(BM_FirstRapid)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
