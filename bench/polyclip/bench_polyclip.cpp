// Polygon union and offset side by side with Clipper (Debian's libpolyclipping) on the same input:
// a hundred, a thousand and ten thousand overlapping glyph-like rings, and the round-join offset of
// a 20k-vertex design.
#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <numbers>
#include <random>

#include "geometry/boolean.h"
#include "geometry/offset.h"

namespace {

using mirsel::Polygons;
using mirsel::Polyline;

// A closed blob with lobes and dents, like the outline of a letter; some get a hole like an "o".
Polyline glyph(double cx, double cy, double size, int n, std::mt19937& rng, bool clockwise) {
  std::uniform_real_distribution<double> u(0, 2 * std::numbers::pi);
  const double p1 = u(rng), p2 = u(rng), p3 = u(rng);
  Polyline ring;
  for (int k = 0; k < n; ++k) {
    double t = 2 * std::numbers::pi * k / n;
    double r =
        size * (1 + 0.3 * std::sin(3 * t + p1) + 0.12 * std::sin(7 * t + p2) + 0.05 * std::sin(13 * t + p3));
    ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  if (clockwise) ring = Polyline(ring.rbegin(), ring.rend());
  return ring;
}

// rows x cols glyphs of about 100 points, neighbours overlapping; every third has a hole.
Polygons glyphField(int rows, int cols, double pitch, double size, int points) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-0.15 * pitch, 0.15 * pitch);
  Polygons out;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      double cx = j * pitch + jitter(rng), cy = i * pitch + jitter(rng);
      int index = i * cols + j;
      out.push_back(glyph(cx, cy, size, index % 3 == 0 ? points * 2 / 3 : points, rng, false));
      if (index % 3 == 0) out.push_back(glyph(cx, cy, size * 0.3, points / 3, rng, true));
    }
  }
  return out;
}

ClipperLib::Paths toClipper(const Polygons& polys) {
  ClipperLib::Paths out;
  out.reserve(polys.size());
  for (const Polyline& r : polys) {
    ClipperLib::Path p;
    p.reserve(r.size());
    for (auto v : r) p.push_back({std::llround(v.x * 10000), std::llround(v.y * 10000)});
    out.push_back(std::move(p));
  }
  return out;
}

size_t countPoints(const Polygons& p) {
  size_t n = 0;
  for (const auto& r : p) n += r.size();
  return n;
}

// About n glyphs (100, 1,000 or 10,000) in a field of neighbours overlapping.
const Polygons& unionInput(int64_t glyphs = 1000) {
  static const Polygons small = glyphField(10, 10, 8, 4.5, 100);
  static const Polygons medium = glyphField(25, 40, 8, 4.5, 100);
  static const Polygons large = glyphField(100, 100, 8, 4.5, 100);
  return glyphs <= 100 ? small : glyphs <= 1000 ? medium : large;
}

// Separate glyphs (a design of letters), 20k points in all.
const Polygons& offsetInput() {
  static const Polygons p = glyphField(10, 20, 12, 4.5, 100);
  return p;
}

void BM_UnionMirsel(benchmark::State& state) {
  const Polygons& in = unionInput(state.range(0));
  size_t out = 0;
  for (auto _ : state) {
    Polygons r = mirsel::unionPolygons(in, mirsel::FillRule::nonZero, 10000);
    out = countPoints(r);
    benchmark::DoNotOptimize(r);
  }
  state.counters["in_points"] = double(countPoints(in));
  state.counters["out_points"] = double(out);
}
BENCHMARK(BM_UnionMirsel)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UnionClipper(benchmark::State& state) {
  const ClipperLib::Paths in = toClipper(unionInput(state.range(0)));
  size_t out = 0;
  for (auto _ : state) {
    ClipperLib::Clipper c;
    c.AddPaths(in, ClipperLib::ptSubject, true);
    ClipperLib::Paths r;
    c.Execute(ClipperLib::ctUnion, r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    out = 0;
    for (const auto& p : r) out += p.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["out_points"] = double(out);
}
BENCHMARK(BM_UnionClipper)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OffsetRoundMirsel(benchmark::State& state) {
  const Polygons& in = offsetInput();
  size_t out = 0;
  for (auto _ : state) {
    Polygons r = mirsel::offsetPolygons(in, 0.5, 0.01, mirsel::JoinKind::round);
    out = countPoints(r);
    benchmark::DoNotOptimize(r);
  }
  state.counters["in_points"] = double(countPoints(in));
  state.counters["out_points"] = double(out);
}
BENCHMARK(BM_OffsetRoundMirsel)->Unit(benchmark::kMillisecond);

void BM_OffsetRoundClipper(benchmark::State& state) {
  const ClipperLib::Paths in = toClipper(offsetInput());
  size_t out = 0;
  for (auto _ : state) {
    // The same chord tolerance, in grid units.
    ClipperLib::ClipperOffset co(2.0, 0.01 * 10000);
    co.AddPaths(in, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths r;
    co.Execute(r, 0.5 * 10000);
    out = 0;
    for (const auto& p : r) out += p.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["out_points"] = double(out);
}
BENCHMARK(BM_OffsetRoundClipper)->Unit(benchmark::kMillisecond);

}  // namespace
