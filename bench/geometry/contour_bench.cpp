// Contour tracing of a picture-sized field: 4000 x 3000 samples read from a raster through the
// sample callback, as bitmap tracing and the height-grid outliner do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/contour.h"

namespace mirsel {
namespace {

// Smooth waves with thousands of closed outlines and saddles between them.
std::vector<float> waves(int32_t cols, int32_t rows) {
  std::vector<float> v(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      v[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] =
          static_cast<float>(std::sin(c / 37.0) * std::cos(r / 53.0) + 0.3 * std::sin((c + r) / 19.0));
  return v;
}

void BM_TraceContours(benchmark::State& state) {
  const auto cols = static_cast<int32_t>(state.range(0));
  const auto rows = static_cast<int32_t>(state.range(1));
  const bool unite = state.range(2) != 0;
  const std::vector<float> v = waves(cols, rows);
  SampleFn sample = [&](int32_t c, int32_t r) {
    return static_cast<double>(
        v[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)]);
  };
  size_t rings = 0, points = 0;
  for (auto _ : state) {
    Polygons out = traceContours(cols, rows, sample, 0, 0, 0.1, 0.2, 0, unite, nullptr);
    rings = out.size();
    points = 0;
    for (const Polyline& p : out) points += p.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["rings"] = static_cast<double>(rings);
  state.counters["points"] = static_cast<double>(points);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cols) * rows);
}
// Arguments: columns, rows, unite.
BENCHMARK(BM_TraceContours)->Args({4000, 3000, 0})->Args({1000, 750, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
