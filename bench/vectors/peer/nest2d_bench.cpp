// The peer: libnest2d (Debian's libnest2d-dev, header-only) nesting the same 100 parts with the
// same spacing, border gap and four turns, with its bottom-left placer and first-fit selection.
// Its no-fit-polygon placer stops with "Error while merging geometries!" on Debian's Clipper, so
// it is not measured. Built as C++17: the library's headers do not compile as C++20.
#include <benchmark/benchmark.h>

#include <libnest2d/libnest2d.hpp>

#include "../nest_parts.h"

namespace {

using namespace libnest2d;
namespace bn = mirsel::benchnest;

constexpr double kUnits = 1e6;  // Clipper units per millimetre

void BM_Libnest2dBottomLeft(benchmark::State& state) {
  std::vector<bn::Ring> parts = bn::mixedParts();
  for (auto _ : state) {
    std::vector<Item> items;
    for (const bn::Ring& r : parts) {
      // Clipper's outer contours run clockwise; the ring repeats its first point.
      PathImpl path;
      for (auto it = r.rbegin(); it != r.rend(); ++it)
        path.push_back({ClipperLib::cInt(it->first * kUnits), ClipperLib::cInt(it->second * kUnits)});
      path.push_back(path.front());
      items.emplace_back(path);
    }
    Box bin(ClipperLib::cInt((bn::kSheetW - 2 * bn::kGap) * kUnits), ClipperLib::cInt((bn::kSheetH - 2 * bn::kGap) * kUnits));
    NestConfig<BottomLeftPlacer, FirstFitSelection> cfg;
    cfg.placer_config.allow_rotations = true;
    const auto t0 = std::chrono::steady_clock::now();
    const std::size_t bins = nest<BottomLeftPlacer, FirstFitSelection>(items, bin, ClipperLib::cInt(bn::kSpacing * kUnits), cfg);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double onFirst = 0, top = 0;
    int placed = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (items[k].binId() == 0) {
        onFirst += bn::ringArea(parts[k]);
        ++placed;
        top = std::max(top, double(getY(sl::boundingBox(items[k].transformedShape()).maxCorner())) / kUnits);
      }
    }
    // How far up the sheet the nest reaches, from the sheet's lower edge as the search measures it.
    state.counters["usedLength"] = top - double(getY(bin.minCorner())) / kUnits + bn::kGap;
    state.counters["seconds"] = seconds;
    state.counters["bins"] = double(bins);
    state.counters["placedOnFirst"] = placed;
    state.counters["utilisation"] = onFirst / (bn::kSheetW * bn::kSheetH);
  }
}
BENCHMARK(BM_Libnest2dBottomLeft)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
