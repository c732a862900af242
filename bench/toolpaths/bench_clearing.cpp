// pocketOp (offset rings) over letter outlines of about 1,100 vertices (the test letters twice),
// beside the same inward levels from Clipper's offsetter (libpolyclipping) and from offsetLevels
// alone; and vcarveOp on the line of test letters.
#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/offset.h"
#include "geometry/path.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/clearing.h"
#include "toolpaths/pocket.h"
#include "toolpaths/vcarve.h"

namespace mirsel {
namespace {

// The letters of the test fixture, copied `rows` times 40 mm apart.
std::vector<Path> letters(int rows) {
  std::vector<Path> out;
  for (int r = 0; r < rows; ++r) {
    std::ifstream f(MIRSEL_LETTERS);
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string word;
      in >> word;
      // Only lines whose first word is ring hold an outline. The rest of such a line is x y pairs,
      // read until the stream runs out, and row r is raised by 40 * r mm.
      if (word != "ring") continue;
      std::vector<Vec2> pts;
      double x, y;
      while (in >> x >> y) pts.push_back({x, y + 40.0 * r});
      out.push_back(pathFromPoints(pts, true));
    }
  }
  return out;
}

// The tolerance equals the 0.01 written out in the two level benchmarks below. Change them
// together, or the sides approximate their arcs to different accuracy.
OpSetup setup() {
  OpSetup s;
  s.safeZ = 5;
  s.tolerance = 0.01;
  return s;
}

// Shared by the three offsetting benchmarks, so their rings lie at the same insets: 0.5 mm inside
// the outline, then 0.9, 1.3 and so on.
constexpr double kRadius = 0.5, kStep = 0.4;

void BM_PocketOffsetLetters(benchmark::State& state) {
  const std::vector<Path> paths = letters(2);
  Tool tool = newTool("1 mm", ToolKind::endMill, 2 * kRadius);
  tool->stepover = kStep;
  PocketParams p = initPocketParams();
  p.cutDepth = 1;
  size_t moves = 0;
  for (auto _ : state) {
    std::vector<Toolpath> out = pocketOp(paths, tool, p, setup(), "P");
    moves = out.back()->moves.size();
    benchmark::DoNotOptimize(moves);
  }
  state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_PocketOffsetLetters)->Unit(benchmark::kMillisecond);

void BM_OffsetLevelsLetters(benchmark::State& state) {
  // Built before the timed loop. pocketOp above is given the paths themselves, so any such
  // preparation it does is part of its time.
  const Polygons region = closedRegion(letters(2), 0.01);
  size_t levels = 0;
  for (auto _ : state) {
    Polygons centres = offsetPolygons(region, -kRadius, 0.01, JoinKind::round);
    levels = offsetLevels(centres, kStep, 0.01, 10000).size();
    benchmark::DoNotOptimize(levels);
  }
  state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(BM_OffsetLevelsLetters)->Unit(benchmark::kMillisecond);

void BM_ClipperLevelsLetters(benchmark::State& state) {
  // Clipper works on integers, so a millimetre becomes 10,000 units: the radius 0.5 is 5,000, the
  // step 0.4 is 4,000 and the tolerance 0.01 is 100. llround takes the nearest unit where a plain
  // cast would cut towards zero.
  const double scale = 10000;
  ClipperLib::Paths region;
  for (const Polyline& ring : closedRegion(letters(2), 0.01)) {
    ClipperLib::Path p;
    for (Vec2 v : ring) p.push_back({std::llround(v.x * scale), std::llround(v.y * scale)});
    region.push_back(std::move(p));
  }
  size_t levels = 0;
  for (auto _ : state) {
    ClipperLib::Paths cur;
    ClipperLib::ClipperOffset first(2.0, 0.01 * scale);
    first.AddPaths(region, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    first.Execute(cur, -kRadius * scale);
    // Reset in every iteration, so the counter reports one run's levels and not the sum of all
    // runs.
    levels = 0;
    // Each level is offset from the one before it, until nothing is left. The first inset counts
    // as level 1.
    while (!cur.empty() && levels < 10000) {
      ++levels;
      // A new offsetter for each level: AddPaths adds to the paths already held, so a reused one
      // would offset the earlier rings again.
      ClipperLib::ClipperOffset co(2.0, 0.01 * scale);
      co.AddPaths(cur, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
      ClipperLib::Paths next;
      co.Execute(next, -kStep * scale);
      cur = std::move(next);
    }
    benchmark::DoNotOptimize(levels);
  }
  state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(BM_ClipperLevelsLetters)->Unit(benchmark::kMillisecond);

void BM_VCarveLetters(benchmark::State& state) {
  const std::vector<Path> paths = letters(1);
  Tool tool = newTool("60 degree V-bit", ToolKind::vBit, 12);
  tool->includedAngle = 60;
  tool->passDepth = 0;
  size_t moves = 0;
  for (auto _ : state) {
    std::vector<Toolpath> out = vcarveOp(paths, tool, initVCarveParams(), setup(), "V");
    moves = out.back()->moves.size();
    benchmark::DoNotOptimize(moves);
  }
  state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_VCarveLetters)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
