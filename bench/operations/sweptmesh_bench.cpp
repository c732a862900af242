// Building the swept-volume preview of a form tool's toolpath of 100,000 moves: the pieces below the
// stock top and the mesh swept along them (the 3D view does this on the main thread).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "toolpaths/sweptmesh.h"
#include "tools/builtin.h"
#include "tools/formtool.h"

namespace mirsel {
namespace {

Tool undercutFormTool() {
  for (const Tool& t : formToolLibrary()) {
    if (formToolUndercuts(*t)) return t;
  }
  return nullptr;
}

// A wandering cut, below the undercut's start, of 1 to 2 mm moves turning by 0 to 50 degrees, with a lift every 500 moves.
Toolpath longToolpath(const Tool& tool, int moves) {
  Toolpath tp = newToolpath("bench", "Moulding", tool);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> len(1, 2), turn(-50, 50);
  double x = 0, y = 0, a = 0;
  // Deep enough for the undercut zone to lie below the stock top (z 0) all along.
  const double depth = -(undercutHeight(*tool) + 1);
  for (int i = 0; i < moves; ++i) {
    Move m;
    if (i % 500 == 0) {
      m.kind = MoveKind::rapid;
      m.x = x;
      m.y = y;
      m.z = 5;
    } else if (i % 500 == 1) {
      m.kind = MoveKind::plunge;
      m.x = x;
      m.y = y;
      m.z = depth;
    } else {
      a += turn(rng) * std::acos(-1) / 180;
      const double l = len(rng);
      x += l * std::cos(a);
      y += l * std::sin(a);
      m.kind = MoveKind::feed;
      m.x = x;
      m.y = y;
      m.z = depth;
    }
    tp->moves.push_back(m);
  }
  return tp;
}

void BM_SweptMesh100k(benchmark::State& state) {
  const Tool tool = undercutFormTool();
  const Toolpath tp = longToolpath(tool, 100000);
  const UndercutProfile profile = undercutProfile(tool);
  size_t vertices = 0, indices = 0;
  for (auto _ : state) {
    const SweptMesh mesh =
        buildSweptMesh(profile, undercutSegments(*tp, 0), static_cast<int32_t>(tp->moves.size()));
    vertices = mesh.vertices.size();
    indices = mesh.indices.size();
    benchmark::DoNotOptimize(mesh.indices.data());
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["triangles"] = static_cast<double>(indices / 3);
  state.counters["segments"] = static_cast<double>(undercutSegments(*tp, 0).size());
  state.counters["sectionLines"] = static_cast<double>(undercutSection(profile).lines.size());
}
BENCHMARK(BM_SweptMesh100k)->Unit(benchmark::kMillisecond);

void BM_UndercutProfile(benchmark::State& state) {
  const Tool tool = undercutFormTool();
  for (auto _ : state) benchmark::DoNotOptimize(undercutProfile(tool).maxUndercut);
}
BENCHMARK(BM_UndercutProfile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirsel

