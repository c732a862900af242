// linkMoves on a raster pocket of about half a million moves (one-way lines broken by round
// islands, lifting over each island and between lines, at several depths), and adaptive clearing
// of a 300 x 200 mm pocket with a 6 mm tool at a 1.2 mm stepover.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolpaths/adaptive.h"
#include "toolpaths/links.h"
#include "toolpaths/pathopt.h"
#include "toolpaths/toolpath.h"

namespace mirsel {
namespace {

struct Island {
  double x, y, r;
};

// The pocket [0, 300] x [0, 200] with islands every 40 mm, cleared by zigzag lines 1.2 mm apart
// in feeds of about 2 mm, lifting over every island, at 0.5 mm depth steps.
Toolpath rasterPocket(int depths) {
  Toolpath tp = newToolpath("raster", "Pocket", newTool("6 mm", ToolKind::endMill, 6));
  tp->safeZ = 5;
  tp->homeZ = 20;
  std::vector<Island> islands;
  for (double x = 30; x < 300; x += 40)
    for (double y = 25; y < 200; y += 40) islands.push_back({x, y, 8});
  const double R = 3, step = 1.2;
  for (int d = 1; d <= depths; ++d) {
    const double z = -0.5 * d;
    bool right = true, down = false;
    for (double y = R; y <= 200 - R; y += step, right = !right) {
      // The spans of the line outside every island (grown by the tool radius), in travel order.
      std::vector<std::pair<double, double>> spans{{R, 300 - R}};
      for (const Island& is : islands) {
        double dy = y - is.y, h = is.r + R;
        if (std::abs(dy) >= h) continue;
        double w = std::sqrt(h * h - dy * dy);
        std::vector<std::pair<double, double>> next;
        for (auto [a, b] : spans) {
          if (b <= is.x - w || a >= is.x + w) {
            next.push_back({a, b});
            continue;
          }
          if (a < is.x - w) next.push_back({a, is.x - w});
          if (b > is.x + w) next.push_back({is.x + w, b});
        }
        spans = std::move(next);
      }
      if (!right) {
        std::reverse(spans.begin(), spans.end());
        for (auto& sp : spans) std::swap(sp.first, sp.second);
      }
      for (size_t k = 0; k < spans.size(); ++k) {
        auto [a, b] = spans[k];
        if (!down || k > 0) {
          if (down) rapidMove(*tp, tp->moves.back().x, y, tp->safeZ);
          rapidAtSafe(*tp, a, y);
          rapidMove(*tp, a, y, 0.5);
          plungeMove(*tp, a, y, z, 0);
          down = true;
        } else {
          feedMove(*tp, a, y, z, 0);
        }
        int n = std::max(1, static_cast<int>(std::abs(b - a) / 2));
        for (int q = 1; q <= n; ++q) feedMove(*tp, a + (b - a) * q / n, y, z, 0);
      }
    }
    rapidMove(*tp, tp->moves.back().x, tp->moves.back().y, tp->safeZ);
  }
  tp->clearedRegion.push_back({{0, 0}, {300, 0}, {300, 200}, {0, 200}});
  for (const Island& is : islands) {
    Polyline hole;
    for (int k = 23; k >= 0; --k)
      hole.push_back({is.x + is.r * std::cos(k * M_PI / 12), is.y + is.r * std::sin(k * M_PI / 12)});
    tp->clearedRegion.push_back(hole);
  }
  return tp;
}

void BM_LinkMovesRasterPocket(benchmark::State& state) {
  Toolpath given = rasterPocket(24);
  Toolpath tp = newToolpath("copy", "Pocket", given->tool);
  for (auto _ : state) {
    state.PauseTiming();
    copyToolpath(*tp, *given);
    state.ResumeTiming();
    linkMoves(*tp, defaultPathOpt(), 0);
    benchmark::DoNotOptimize(tp->moves.data());
  }
  state.counters["moves"] = static_cast<double>(given->moves.size());
  state.counters["after"] = static_cast<double>(tp->moves.size());
}
BENCHMARK(BM_LinkMovesRasterPocket)->Unit(benchmark::kMillisecond);

void BM_AdaptiveClear300x200(benchmark::State& state) {
  Polygons region{{{0, 0}, {300, 0}, {300, 200}, {0, 200}}};
  AdaptiveParams p;
  p.toolRadius = 3;
  p.stepover = 1.2;
  p.entryRadius = 0.9 * 3;
  AdaptiveResult r;
  for (auto _ : state) {
    r = adaptiveClear(region, p, 0, 0);
    benchmark::DoNotOptimize(r.cuts.data());
  }
  state.counters["cuts"] = static_cast<double>(r.cuts.size());
  state.counters["cutLength"] = r.cutLength;
  state.counters["uncut mm2"] = r.uncutArea;
}
BENCHMARK(BM_AdaptiveClear300x200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
