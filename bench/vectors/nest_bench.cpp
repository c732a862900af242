// Nesting 100 mixed parts on a 1220 x 2440 mm sheet: seconds to the first nest (alone with
// argument 0, beside the peer's nest in bench_vectors_nest2d), nests evaluated per second and
// utilisation after 10 s of search; and the first-fit position search beside a brute-force scan
// of the same sheet.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "geometry/path.h"
#include "nest_parts.h"
#include "vectors/nest.h"
#include "vectors/nestsearch.h"

namespace mirsel {
namespace {

using Clock = std::chrono::steady_clock;

// Turns the shared outlines into the input of the search: each ring becomes a closed path, each
// path a region, and the regions are sorted into groups whose members are merged into one region
// each.
std::vector<Polygons> benchGroups() {
  std::vector<NestShape> shapes;
  for (const benchnest::Ring& r : benchnest::mixedParts()) {
    Polyline pts;
    for (auto [x, y] : r) pts.push_back({x, y});
    NestShape s;
    s.paths.push_back(pathFromPoints(pts, true));
    shapes.push_back(s);
  }
  std::vector<Polygons> regions;
  // Kept in the order of shapes, because the groups come back as indexes that are used on shapes
  // below.
  for (const NestShape& s : shapes) regions.push_back(shapeRegion(s));
  std::vector<Polygons> groups;
  for (const auto& members : groupParts(regions)) {
    std::vector<NestShape> m;
    for (int32_t i : members) m.push_back(shapes[size_t(i)]);
    groups.push_back(groupRegion(m));
  }
  return groups;
}

const Polygons kSheet = {{{0, 0}, {benchnest::kSheetW, 0}, {benchnest::kSheetW, benchnest::kSheetH}, {0, benchnest::kSheetH}}};

NestSettings benchSettings() {
  NestSettings s;
  s.partSpacing = benchnest::kSpacing;
  s.borderGap = benchnest::kGap;
  s.rotations = 4;
  return s;
}

void BM_NestFirstAndSearch(benchmark::State& state) {
  const std::vector<Polygons> groups = benchGroups();
  const double searchSeconds = double(state.range(0));
  for (auto _ : state) {
    const auto t0 = Clock::now();
    NestSearch s = initNestSearch(groups, kSheet, benchSettings(), 1, 12345);
    // Each call does one step and returns true while there is more to do, so the empty body runs
    // the first nest to its end.
    while (firstNestStep(s, nullptr)) {
    }
    const auto t1 = Clock::now();
    // Copied because the improvement steps go on to work on the same search, whose best result may
    // be replaced.
    const NestResult first = s.best;
    int tried = 0;
    // The clock is read only between steps, so the last step can run past the limit; the rate
    // therefore uses the time measured afterwards. With argument 0 the condition fails at once, no
    // step is tried and the rate is 0.
    while (std::chrono::duration<double>(Clock::now() - t1).count() < searchSeconds) {
      improveStep(s, nullptr);
      ++tried;
    }
    const double searched = std::chrono::duration<double>(Clock::now() - t1).count();
    state.counters["groups"] = double(groups.size());
    state.counters["firstNestSeconds"] = std::chrono::duration<double>(t1 - t0).count();
    state.counters["firstPlaced"] = first.placedCount;
    state.counters["firstUtilisation"] = first.utilisation;
    state.counters["firstUsedLength"] = first.usedLength;
    state.counters["nestsPerSecond"] = searched > 0 ? tried / searched : 0;
    state.counters["bestUtilisation"] = s.best.utilisation;
    state.counters["bestUsedLength"] = s.best.usedLength;
    state.counters["bestPlaced"] = s.best.placedCount;
  }
}
// One iteration, since the body sets its own time limit and a repeat would overwrite the counters.
BENCHMARK(BM_NestFirstAndSearch)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

// A 1000 x 2000 sheet, 35 % blocked at random in blobs, and a 60 x 40 footprint with a notch.
struct SpotCase {
  // Holds the same sheet and footprint twice: occ and cells as plain grids for the brute-force
  // scan, sheet and fp as the run tables findPosition takes. The two forms must agree for the
  // results to be comparable.
  NestSheet sheet;
  std::vector<uint8_t> occ;
  PartFootprint fp;
  std::vector<uint8_t> cells;
};

const SpotCase& spotCase() {
  static const SpotCase c = [] {
    SpotCase s;
    const int32_t cols = 1000, rows = 2000;
    // The fixed seed and the use of raw generator output, without a distribution, give the same
    // case on every run and standard library.
    std::mt19937 rng(7);
    s.occ.assign(size_t(cols) * rows, 0);
    // The lower 1500 rows taken except for holes too small for the footprint; blobs above.
    for (int32_t j = 0; j < 1500; ++j)
      for (int32_t i = 0; i < cols; ++i) s.occ[size_t(j) * cols + i] = 1;
    // Each hole is 55 x 35 against a footprint of 60 x 40, though overlapping holes can join. The
    // ranges keep them inside the filled part: y is at most 1459, so the last row cleared is 1493.
    for (int h = 0; h < 400; ++h) {
      const int32_t x = int32_t(rng() % (cols - 60)), y = int32_t(rng() % 1460);
      for (int32_t j = y; j < y + 35; ++j)
        for (int32_t i = x; i < x + 55; ++i) s.occ[size_t(j) * cols + i] = 0;
    }
    // The blobs are squares of side 2r, from 6 to 28 cells, cut off at the sheet's edges. One
    // centred near row 1500 can reach back into the lower part.
    for (int b = 0; b < 1500; ++b) {
      const int32_t x = int32_t(rng() % cols), y = 1500 + int32_t(rng() % (rows - 1500)), r = 3 + int32_t(rng() % 12);
      for (int32_t j = std::max(0, y - r); j < std::min(rows, y + r); ++j)
        for (int32_t i = std::max(0, x - r); i < std::min(cols, x + r); ++i) s.occ[size_t(j) * cols + i] = 1;
    }
    s.sheet.cols = cols;
    s.sheet.rows = rows;
    s.sheet.nextBlocked.assign(size_t(cols + 1) * rows, 0);
    s.sheet.rowFree.assign(size_t(rows), 0);
    s.sheet.colTop.assign(size_t(cols), 0);
    for (int32_t r = 0; r < rows; ++r) {
      int32_t* row = s.sheet.nextBlocked.data() + size_t(cols + 1) * r;
      // The extra entry past the last column acts as a blocked cell, so the backward pass can read
      // row[c2 + 1] at the edge and a free run there ends at cols.
      row[cols] = cols;
      // Each entry is the first blocked column at or after it. For five cells free, blocked, free,
      // free, blocked the row is 1 1 4 4 4 and then 5; the loop below measures runs of 1 and 2 and
      // stores 2 as the widest.
      for (int32_t c2 = cols - 1; c2 >= 0; --c2) row[c2] = s.occ[size_t(r) * cols + c2] ? c2 : row[c2 + 1];
      int32_t best = 0;
      for (int32_t c2 = 0; c2 < cols;) {
        best = std::max(best, row[c2] - c2);
        c2 = row[c2] + 1;
      }
      s.sheet.rowFree[size_t(r)] = best;
    }
    const int32_t fc = 60, fr = 40;
    s.cells.assign(size_t(fc) * fr, 1);
    // The gap is a 20 x 20 square inside the footprint, so rows 10 to 29 have two spans of 20 and
    // the others one of 60. Every column is still filled in the last row, which is why colTop is
    // fr throughout.
    for (int32_t j = 10; j < 30; ++j)
      for (int32_t i = 20; i < 40; ++i) s.cells[size_t(j) * fc + i] = 0;
    s.fp.cols = fc;
    s.fp.rows = fr;
    s.fp.maxSpan.assign(size_t(fr), 0);
    s.fp.colTop.assign(size_t(fc), fr);
    for (int32_t j = 0; j < fr; ++j) {
      // Row j owns the spans from rowStart[j] up to rowStart[j + 1]. Rows 0 to 9 have one span
      // each and row 10 has two, so rowStart[10] is 10 and rowStart[11] is 12.
      s.fp.rowStart.push_back(int32_t(s.fp.spans.size()));
      for (int32_t i = 0; i < fc;) {
        if (!s.cells[size_t(j) * fc + i]) {
          ++i;
          continue;
        }
        int32_t e = i;
        while (e < fc && s.cells[size_t(j) * fc + e]) ++e;
        s.fp.spans.push_back({i, e - i});
        s.fp.maxSpan[size_t(j)] = std::max(s.fp.maxSpan[size_t(j)], e - i);
        i = e;
      }
    }
    // Closes the last row, making fr + 1 entries.
    s.fp.rowStart.push_back(int32_t(s.fp.spans.size()));
    return s;
  }();
  return c;
}

void BM_FindPosition(benchmark::State& state) {
  const SpotCase& c = spotCase();
  GridSpot spot;
  for (auto _ : state) {
    spot = findPosition(c.sheet, c.fp, c.sheet.rows, nullptr);
    benchmark::DoNotOptimize(spot);
  }
  // The brute-force benchmark reports the same two counters, so the positions can be compared.
  state.counters["row"] = spot.row;
  state.counters["col"] = spot.col;
}
BENCHMARK(BM_FindPosition)->Unit(benchmark::kMicrosecond);

void BM_FindPositionBruteForce(benchmark::State& state) {
  const SpotCase& c = spotCase();
  const int32_t cols = c.sheet.cols, rows = c.sheet.rows, fc = c.fp.cols, fr = c.fp.rows;
  GridSpot spot;
  for (auto _ : state) {
    // Without this reset, found would stay true after the first iteration and the loops would be
    // skipped.
    spot = {};
    // Scans rows upwards and columns from the left, and stops at the first place where no filled
    // footprint cell meets a taken sheet cell; the ok tests leave a candidate at its first
    // collision.
    for (int32_t r = 0; !spot.found && r + fr <= rows; ++r) {
      for (int32_t col = 0; !spot.found && col + fc <= cols; ++col) {
        bool ok = true;
        for (int32_t j = 0; j < fr && ok; ++j)
          for (int32_t i = 0; i < fc && ok; ++i)
            ok = !(c.cells[size_t(j) * fc + i] && c.occ[size_t(r + j) * cols + col + i]);
        if (ok) spot = {true, col, r};
      }
    }
    benchmark::DoNotOptimize(spot);
  }
  state.counters["row"] = spot.row;
  state.counters["col"] = spot.col;
}
BENCHMARK(BM_FindPositionBruteForce)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
