// Nearest-edge queries over a large set of rings: the bucket grid against trying every edge.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"

namespace mirsel {
namespace {

// rings wobbly rings of `points` points each, scattered over a 1000 x 1000 mm sheet.
Polygons makeRings(int rings, int points) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(0, 1);
  Polygons polys;
  for (int r = 0; r < rings; ++r) {
    const Vec2 c{1000 * u(rng), 1000 * u(rng)};
    // The base radius runs from 5 to 45 and the wobble stretches it by up to 1.2, so a ring
    // reaches at most 54 from its centre. Centres lie anywhere on the sheet, so rings can overhang
    // its border and overlap one another. The factor 7 in the wobble must stay a whole number, or
    // the ring's end would not meet its start.
    const double radius = 5 + 40 * u(rng), phase = 6.283 * u(rng);
    Polyline ring;
    for (int i = 0; i < points; ++i) {
      const double a = 6.283185307179586 * i / points;
      const double rr = radius * (1 + 0.2 * std::sin(7 * a + phase));
      ring.push_back(c + Vec2{std::cos(a), std::sin(a)} * rr);
    }
    polys.push_back(std::move(ring));
  }
  return polys;
}

// Points are drawn from 50 mm beyond the sheet on each side, so some queries start outside it. The
// fixed seed gives every benchmark the same sequence.
std::vector<Vec2> makeQueries(int n) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-50, 1050);
  std::vector<Vec2> q;
  for (int i = 0; i < n; ++i) q.push_back({u(rng), u(rng)});
  return q;
}

const Polygons& rings() {
  static const Polygons polys = makeRings(400, 250);  // 100 000 edges
  return polys;
}

void BM_SegmentGridBuild(benchmark::State& state) {
  const double radius = double(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(newSegmentGrid(rings(), radius));
}
BENCHMARK(BM_SegmentGridBuild)->Arg(1)->Arg(10);

void BM_NearestSegment(benchmark::State& state) {
  const SegmentGrid grid = newSegmentGrid(rings(), 1);
  const std::vector<Vec2> queries = makeQueries(4096);
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index only because 4096 is a power of two: 4095 is followed by 0. Change
    // the query count and the mask together.
    const Vec2 p = queries[i++ & 4095];
    benchmark::DoNotOptimize(nearestSegment(grid, p.x, p.y));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestSegment);

void BM_NearestDistanceWithinRadius(benchmark::State& state) {
  const double radius = double(state.range(0));
  const SegmentGrid grid = newSegmentGrid(rings(), radius);
  const std::vector<Vec2> queries = makeQueries(4096);
  size_t i = 0;
  for (auto _ : state) {
    const Vec2 p = queries[i++ & 4095];
    benchmark::DoNotOptimize(nearestDistance(grid, p.x, p.y, radius));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestDistanceWithinRadius)->Arg(2)->Arg(10);

// The baseline: every edge measured for every query.
void BM_NearestBruteForce(benchmark::State& state) {
  const std::vector<Vec2> queries = makeQueries(4096);
  size_t i = 0;
  for (auto _ : state) {
    const Vec2 p = queries[i++ & 4095];
    double best = INFINITY;
    for (const Polyline& ring : rings()) {
      for (size_t k = 0; k < ring.size(); ++k) {
        // Rings don't repeat their first point, so the modulo supplies the closing edge: with 250
        // points, k = 249 joins point 249 to point 0. Squared distances order the same way as
        // distances and need no square root.
        best = std::min(best, distSq(p, closestOnSegment(ring[k], ring[(k + 1) % ring.size()], p).point));
      }
    }
    benchmark::DoNotOptimize(best);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestBruteForce);

}  // namespace
}  // namespace mirsel
