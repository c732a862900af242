// The Profile operation on 2,000 glyph-like contours (outlines with counters, bowls made of arcs
// and Béziers, stems and serifs as polygons) laid out as lines of text, cut outside with holding
// tabs and arc leads, in two passes: the work of profiling a sign's lettering.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/path.h"
#include "toolpaths/profile.h"

namespace mirsel {
namespace {

// An "O": a bowl of four Béziers with a counter (a hole) of four arcs.
void letterO(std::vector<Path>& out, double x, double y) {
  Path outer = newPath(false);
  moveTo(outer, x + 4, y);
  cubicTo(outer, x + 6.5, y, x + 8, y + 2, x + 8, y + 5);
  cubicTo(outer, x + 8, y + 8, x + 6.5, y + 10, x + 4, y + 10);
  cubicTo(outer, x + 1.5, y + 10, x, y + 8, x, y + 5);
  cubicTo(outer, x, y + 2, x + 1.5, y, x + 4, y);
  closePath(outer);
  out.push_back(outer);
  out.push_back(ellipsePath(x + 4, y + 5, 2, 3.2));
}

// An "L" with a serif: a polygon with a tight inside corner.
void letterL(std::vector<Path>& out, double x, double y) {
  out.push_back(pathFromPoints({{x, y},
                                {x + 7, y},
                                {x + 7, y + 2},
                                {x + 2.2, y + 2},
                                {x + 2.2, y + 9},
                                {x + 3, y + 9},
                                {x + 3, y + 10},
                                {x - 0.5, y + 10},
                                {x - 0.5, y + 9},
                                {x, y + 9}},
                               true));
}

// A "D": a stem and a bowl of arcs, with a counter.
void letterD(std::vector<Path>& out, double x, double y) {
  Path outer = newPath(false);
  moveTo(outer, x, y);
  lineTo(outer, x + 3, y);
  arcTo(outer, x + 3, y + 10, bulgeForSweep(M_PI));
  lineTo(outer, x, y + 10);
  closePath(outer);
  out.push_back(outer);
  Path inner = newPath(false);
  moveTo(inner, x + 2, y + 2);
  lineTo(inner, x + 3, y + 2);
  arcTo(inner, x + 3, y + 8, bulgeForSweep(M_PI));
  lineTo(inner, x + 2, y + 8);
  closePath(inner);
  out.push_back(inner);
}

std::vector<Path> page(int contours) {
  std::vector<Path> out;
  int k = 0;
  for (int row = 0; static_cast<int>(out.size()) < contours; ++row)
    for (int col = 0; col < 40 && static_cast<int>(out.size()) < contours; ++col, ++k) {
      double x = col * 11.0, y = row * 14.0;
      switch (k % 3) {
        case 0:
          letterO(out, x, y);
          break;
        case 1:
          letterL(out, x, y);
          break;
        default:
          letterD(out, x, y);
          break;
      }
    }
  out.resize(static_cast<size_t>(contours));
  return out;
}

void BM_ProfileGlyphs(benchmark::State& state) {
  const std::vector<Path> glyphs = page(static_cast<int>(state.range(0)));
  std::vector<int32_t> ids(glyphs.size());
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int32_t>(i + 1);
  Tool tool = newTool("End Mill 1.5mm", ToolKind::endMill, 1.5);
  ProfileParams p = initProfileParams();
  p.side = CutSide::outside;
  p.cutDepth = 3;
  p.passDepth = 1.5;
  p.tabs.enabled = true;
  p.tabs.count = 2;
  p.tabs.length = 2;
  p.tabs.height = 1;
  p.lead.kind = LeadKind::arc;
  p.lead.length = 1;
  OpSetup setup;
  setup.safeZ = 5;
  setup.homeZ = 20;
  setup.tolerance = 0.01;
  size_t moves = 0;
  int dropped = 0;
  for (auto _ : state) {
    Toolpath tp = profileOp(glyphs, ids, tool, p, setup, "Profile");
    moves = tp->moves.size();
    dropped = tp->leadsDropped + tp->tabsDropped;
    benchmark::DoNotOptimize(tp);
  }
  state.counters["moves"] = static_cast<double>(moves);
  state.counters["dropped"] = dropped;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProfileGlyphs)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// The share of the work that the region and offset services take: the union of the same glyphs
// and their offset by the tool radius.
void BM_GlyphRegionAndOffset(benchmark::State& state) {
  const std::vector<Path> glyphs = page(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Polygons r = regionOfPaths(glyphs, 0.01);
    Polygons o = offsetPolygons(r, 0.75, 0.01, JoinKind::round);
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_GlyphRegionAndOffset)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
