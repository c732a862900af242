#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/boolean.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "oracle.h"
#include "vectors/nest.h"
#include "vectors/nestsearch.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

Polyline rectRing(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

NestShape shapeOf(const Polygons& rings) {
  NestShape s;
  for (const Polyline& r : rings) s.paths.push_back(pathFromPoints(r, true));
  return s;
}

NestShape rectShape(double x, double y, double w, double h) { return shapeOf({rectRing(x, y, w, h)}); }

// The group regions of a request, as the worker makes them.
std::vector<Polygons> groupRegionsOf(const std::vector<NestShape>& parts) {
  std::vector<Polygons> regions;
  for (const NestShape& s : parts) regions.push_back(shapeRegion(s));
  std::vector<Polygons> out;
  for (const auto& members : groupParts(regions)) {
    std::vector<NestShape> shapes;
    for (int32_t m : members) shapes.push_back(parts[size_t(m)]);
    out.push_back(groupRegion(shapes));
  }
  return out;
}

NestSettings settingsNest(double spacing, double gap, int32_t rotations) {
  NestSettings s;
  s.partSpacing = spacing;
  s.borderGap = gap;
  s.rotations = rotations;
  return s;
}

Bounds placedBounds(const Polygons& region, const Affine2& m) { return polygonsBounds(transformPolygons(region, m)); }

TEST(NestParts, SettingsAndTexts) {
  NestSettings s;
  s.partSpacing = -3;
  s.rotations = 99;
  initNestSettings(s);
  EXPECT_EQ(s.partSpacing, 8);
  EXPECT_EQ(s.borderGap, 4);
  EXPECT_EQ(s.rotations, 4);
  EXPECT_FALSE(s.mirrorParts);
  EXPECT_TRUE(s.allowInside);
  EXPECT_EQ(s.nestFrom, NestCorner::bottomLeft);
  EXPECT_FALSE(s.alongY);
  EXPECT_EQ(s.cellSize, 0);
  EXPECT_EQ(nestCornerText(NestCorner::topRight), "Top right");
  EXPECT_EQ(nestCornerText(NestCorner(9)), "");
}

TEST(NestParts, Regions) {
  // An open vector: a band 0.2 mm wide with round ends.
  NestShape line;
  line.polylines = {{{0, 0}, {10, 0}}};
  // (Round ends flattened at 0.05 mm: between the true half circles and their inscribed squares.)
  const double band = std::fabs(polygonsArea(shapeRegion(line)));
  EXPECT_LE(band, 0.2 * 10 + 0.01 * std::numbers::pi);
  EXPECT_GE(band, 0.2 * 10 + 0.02 - 1e-9);
  // One-point polylines add nothing.
  NestShape dots;
  dots.polylines = {{{1, 1}}, {{5, 5}}};
  EXPECT_TRUE(shapeRegion(dots).empty());
  dots.polylines.push_back({{0, 0}, {10, 0}});
  EXPECT_NEAR(std::fabs(polygonsArea(shapeRegion(dots))), band, 1e-9);
  // A rectangle shape is its filled rectangle; inside a group it is a band along its edges.
  NestShape bitmap;
  bitmap.isRect = true;
  bitmap.rect = {0, 0, 20, 10};
  EXPECT_NEAR(polygonsArea(shapeRegion(bitmap)), 200, 1e-9);
  const Polygons banded = groupRegion({bitmap});
  EXPECT_NEAR(std::fabs(polygonsArea(banded)), 60 * 0.2, 0.05);
  EXPECT_NEAR(std::fabs(polygonsArea(outerRings(banded))), 20.2 * 10.2, 0.05);
  // Closed paths combine by the even-odd rule; open ones are added.
  NestShape ring = shapeOf({rectRing(0, 0, 10, 10), rectRing(2, 2, 6, 6)});
  EXPECT_NEAR(polygonsArea(shapeRegion(ring)), 64, 1e-6);
  ring.polylines = {{{20, 0}, {30, 0}}};
  EXPECT_NEAR(polygonsArea(shapeRegion(ring)), 64 + band, 1e-6);
}

TEST(NestParts, Grouping) {
  auto regions = [](const std::vector<NestShape>& shapes) {
    std::vector<Polygons> r;
    for (const NestShape& s : shapes) r.push_back(shapeRegion(s));
    return r;
  };
  using Groups = std::vector<std::vector<int32_t>>;
  // Exactly half inside merges; less than half does not.
  EXPECT_EQ(groupParts(regions({rectShape(0, 0, 10, 10), rectShape(9, 4, 2, 2)})), (Groups{{0, 1}}));
  EXPECT_EQ(groupParts(regions({rectShape(0, 0, 10, 10), rectShape(9.2, 4, 2, 2)})), (Groups{{0}, {1}}));
  // Identical rectangles stay two parts.
  EXPECT_EQ(groupParts(regions({rectShape(0, 0, 10, 10), rectShape(0, 0, 10, 10)})), (Groups{{0}, {1}}));
  // Transitive: C lies in B, B in A, C not in A.
  const Groups t = groupParts(regions({rectShape(10.5, 5, 1, 1), rectShape(0, 0, 10, 10), rectShape(8, 4, 4, 4),
                                       rectShape(50, 50, 5, 5)}));
  EXPECT_EQ(t, (Groups{{0, 1, 2}, {3}}));
  EXPECT_FALSE(liesInside(shapeRegion(rectShape(10.5, 5, 1, 1)), shapeRegion(rectShape(0, 0, 10, 10))));
  // Empty regions are in no group.
  NestShape empty;
  EXPECT_EQ(groupParts(regions({empty, rectShape(0, 0, 1, 1), empty})), (Groups{{1}}));
  // Groups come in the order of their smallest member.
  EXPECT_EQ(groupParts(regions({rectShape(100, 0, 1, 1), rectShape(0, 0, 10, 10), rectShape(2, 2, 1, 1)})),
            (Groups{{0}, {1, 2}}));
}

TEST(NestParts, Riders) {
  const std::vector<Polygons> groups = {shapeRegion(rectShape(0, 0, 10, 10)), shapeRegion(rectShape(8, 0, 10, 10)),
                                        shapeRegion(rectShape(40, 0, 10, 10))};
  const std::vector<Polygons> riders = {shapeRegion(rectShape(9, 1, 1, 1)), shapeRegion(rectShape(100, 100, 1, 1)),
                                        Polygons{}, shapeRegion(rectShape(45, 5, 1, 1))};
  // The rider under groups 0 and 1 goes with 0; one under nothing goes with none.
  EXPECT_EQ(assignRiders(groups, riders), (std::vector<std::vector<int32_t>>{{0}, {}, {3}}));
  EXPECT_EQ(assignRiders(groups, {}), (std::vector<std::vector<int32_t>>(3)));
  EXPECT_FALSE(overlapsOutline(groups[0], shapeRegion(rectShape(10, 0, 5, 5))));  // touching only
}

TEST(NestPlace, FirstPartInEachCorner) {
  const Polygons container = {rectRing(0, 0, 100, 50)};
  const Polygons part = shapeRegion(rectShape(200, 200, 20, 10));
  const double cell = 0.5;
  struct Case {
    NestCorner corner;
    bool alongY;
    Vec2 first;   // lower left corner of the first part
    Vec2 second;  // and of the second
  };
  const std::vector<Case> cases = {
      {NestCorner::bottomLeft, false, {0, 0}, {20, 0}},   {NestCorner::bottomLeft, true, {0, 0}, {0, 10}},
      {NestCorner::bottomRight, false, {80, 0}, {60, 0}}, {NestCorner::bottomRight, true, {80, 0}, {80, 10}},
      {NestCorner::topLeft, false, {0, 40}, {20, 40}},    {NestCorner::topLeft, true, {0, 40}, {0, 30}},
      {NestCorner::topRight, false, {80, 40}, {60, 40}},  {NestCorner::topRight, true, {80, 40}, {80, 30}},
  };
  for (const Case& c : cases) {
    NestSettings s = settingsNest(0, 0, 1);
    s.nestFrom = c.corner;
    s.alongY = c.alongY;
    s.cellSize = cell;
    NestContext ctx = newNestContext({part, part}, container, s, 1);
    ASSERT_TRUE(ctx.ready);
    EXPECT_EQ(ctx.margin, 0);
    for (int g = 0; g < 2; ++g) {
      ASSERT_EQ(placeGroup(ctx, g, -1, nullptr), 0);
      const Bounds b = placedBounds(part, ctx.sheets[0].placements.back().transform);
      const Vec2 want = g == 0 ? c.first : c.second;
      EXPECT_NEAR(b.minX, want.x, cell) << int(c.corner) << c.alongY << g;
      EXPECT_NEAR(b.minY, want.y, cell) << int(c.corner) << c.alongY << g;
      EXPECT_NEAR(b.maxX - b.minX, 20, 1e-9);
    }
  }
}

TEST(NestPlace, TurnsHolesAndSheets) {
  // A long thin part in a long thin container lies along it.
  {
    NestContext ctx = newNestContext({shapeRegion(rectShape(0, 0, 5, 80))}, {rectRing(0, 0, 200, 20)},
                                     settingsNest(0, 0, 4), 1);
    ASSERT_EQ(placeGroup(ctx, 0, -1, nullptr), 0);
    const Bounds b = placedBounds(shapeRegion(rectShape(0, 0, 5, 80)), ctx.sheets[0].placements[0].transform);
    EXPECT_NEAR(b.maxX - b.minX, 80, 1e-9);
    EXPECT_EQ(ctx.footprints[0].size(), 2u);  // the two upright turns never fit
  }
  // A small part goes into the hole of a larger one only with allowInside.
  const Polygons frame = shapeRegion(shapeOf({rectRing(0, 0, 40, 40), rectRing(5, 5, 30, 30)}));
  const Polygons small = shapeRegion(rectShape(0, 0, 8, 8));
  for (bool inside : {true, false}) {
    NestSettings s = settingsNest(1, 0.5, 1);
    s.allowInside = inside;
    NestContext ctx = newNestContext({frame, small}, {rectRing(0, 0, 45, 45)}, s, 1);
    ASSERT_EQ(placeGroup(ctx, 0, -1, nullptr), 0);
    EXPECT_EQ(placeGroup(ctx, 1, -1, nullptr), inside ? 0 : -1);
    EXPECT_EQ(ctx.sheets.size(), 1u);  // maxSheets 1: no sheet added for the misfit
  }
  // A bitmap's rectangle is placed as a band along its edges: its inside stays free only with
  // allowInside.
  NestShape bitmap;
  bitmap.isRect = true;
  bitmap.rect = {0, 0, 40, 40};
  for (bool inside : {true, false}) {
    NestSettings s = settingsNest(1, 0.5, 1);
    s.allowInside = inside;
    NestContext ctx = newNestContext({groupRegion({bitmap}), small}, {rectRing(0, 0, 45, 45)}, s, 1);
    ASSERT_EQ(placeGroup(ctx, 0, -1, nullptr), 0);
    EXPECT_EQ(placeGroup(ctx, 1, -1, nullptr), inside ? 0 : -1);
  }
  // Too big in every turn: no footprint, never placed.
  NestContext big = newNestContext({shapeRegion(rectShape(0, 0, 60, 60))}, {rectRing(0, 0, 50, 100)},
                                   settingsNest(0, 0, 8), 3);
  EXPECT_EQ(placeGroup(big, 0, -1, nullptr), -1);
  EXPECT_TRUE(big.footprints[0].empty());
  // More sheets when allowed.
  NestContext many = newNestContext({small, small, small}, {rectRing(0, 0, 10, 10)}, settingsNest(0, 0, 1), 2);
  EXPECT_EQ(placeGroup(many, 0, -1, nullptr), 0);
  EXPECT_EQ(placeGroup(many, 1, -1, nullptr), 1);
  EXPECT_EQ(placeGroup(many, 2, -1, nullptr), -1);
  EXPECT_EQ(many.sheets.size(), 2u);
  // A gap below half the spacing grows the usable region; no gap, no spacing: the container itself.
  NestContext grown = newNestContext({small}, {rectRing(0, 0, 100, 100)}, settingsNest(6, 1, 1), 1);
  EXPECT_EQ(grown.margin, 0);
  // (Offsets keep 2e-4 mm inside the exact region, against their rounding to a 1e-4 mm grid.)
  EXPECT_NEAR(grown.usableBounds.minX, -2, 1e-3);
  NestContext plain = newNestContext({small}, {rectRing(0, 0, 100, 100)}, settingsNest(0, 0, 1), 1);
  EXPECT_EQ(plain.usableBounds.minX, 0);
  EXPECT_EQ(plain.usableBounds.maxX, 100);
}

TEST(NestPlace, RasterSizesFromSettingsAreChecked) {
  const Polygons part = shapeRegion(rectShape(0, 0, 10, 10));
  NestSettings tiny = settingsNest(0, 0, 1);
  tiny.cellSize = 1e-6;  // 10^16 cells
  EXPECT_FALSE(newNestContext({part}, {rectRing(0, 0, 100, 100)}, tiny, 1).ready);
  NestContext huge = newNestContext({part}, {rectRing(0, 0, 1e300, 1e300)}, settingsNest(0, 0, 1), 1);
  EXPECT_FALSE(huge.ready);
  EXPECT_EQ(placeGroup(huge, 0, -1, nullptr), -1);
  // A part far too large for any raster of a ready context is skipped.
  NestSettings fine = settingsNest(0, 0, 1);
  fine.cellSize = 1;
  NestContext ctx = newNestContext({shapeRegion(rectShape(0, 0, 1e12, 1e12))}, {rectRing(0, 0, 100, 100)}, fine, 1);
  ASSERT_TRUE(ctx.ready);
  EXPECT_EQ(placeGroup(ctx, 0, -1, nullptr), -1);
  EXPECT_FALSE(newNestContext({}, {rectRing(0, 0, 100, 100)}, fine, 1).ready);
  EXPECT_FALSE(newNestContext({part}, {}, fine, 1).ready);
  EXPECT_FALSE(newNestContext({part}, {rectRing(0, 0, 5, 5)}, settingsNest(0, 3, 1), 1).ready);  // the gap eats it
}

// A sheet of cols x rows with the given blocked cells, its tables built directly from them.
NestSheet sheetFrom(const std::vector<uint8_t>& blocked, int32_t cols, int32_t rows) {
  NestSheet s;
  s.cols = cols;
  s.rows = rows;
  s.nextBlocked.assign(size_t(cols + 1) * size_t(rows), 0);
  s.rowFree.assign(size_t(rows), 0);
  s.colTop.assign(size_t(cols), 0);
  for (int32_t r = 0; r < rows; ++r) {
    int32_t* row = s.nextBlocked.data() + size_t(cols + 1) * size_t(r);
    row[cols] = cols;
    int32_t run = 0, best = 0;
    for (int32_t c = cols - 1; c >= 0; --c) row[c] = blocked[size_t(r * cols + c)] ? c : row[c + 1];
    for (int32_t c = 0; c < cols; ++c) {
      run = blocked[size_t(r * cols + c)] ? 0 : run + 1;
      best = std::max(best, run);
    }
    s.rowFree[size_t(r)] = best;
  }
  return s;
}

PartFootprint footprintFrom(const std::vector<uint8_t>& cells, int32_t cols, int32_t rows) {
  PartFootprint fp;
  fp.cols = cols;
  fp.rows = rows;
  fp.maxSpan.assign(size_t(rows), 0);
  fp.colTop.assign(size_t(cols), 0);
  for (int32_t r = 0; r < rows; ++r) {
    fp.rowStart.push_back(int32_t(fp.spans.size()));
    for (int32_t c = 0; c < cols;) {
      if (!cells[size_t(r * cols + c)]) {
        ++c;
        continue;
      }
      int32_t e = c;
      while (e < cols && cells[size_t(r * cols + e)]) fp.colTop[size_t(e++)] = r + 1;
      fp.spans.push_back({c, e - c});
      fp.maxSpan[size_t(r)] = std::max(fp.maxSpan[size_t(r)], e - c);
      c = e;
    }
  }
  fp.rowStart.push_back(int32_t(fp.spans.size()));
  return fp;
}

TEST(NestPlace, FindPositionEqualsBruteForce) {
  std::mt19937 rng(20261213);
  // 300 rounds in every run; the sweep goes on along the same random stream.
  const int rounds = testsupport::sweepRounds(300, 5000);
  for (int round = 0; round < rounds; ++round) {
    const int32_t cols = 5 + int32_t(rng() % 40), rows = 5 + int32_t(rng() % 40);
    std::vector<uint8_t> occ(size_t(cols * rows));
    const double fill = (rng() % 60) / 100.0;
    for (uint8_t& c : occ) c = (rng() % 1000) < fill * 1000;
    const int32_t fc = 1 + int32_t(rng() % 8), fr = 1 + int32_t(rng() % 8);
    std::vector<uint8_t> cells(size_t(fc * fr));
    for (uint8_t& c : cells) c = rng() % 3 != 0;
    cells[0] = 1;
    NestSheet sheet = sheetFrom(occ, cols, rows);
    const PartFootprint fp = footprintFrom(cells, fc, fr);
    const int32_t limit = rng() % 4 == 0 ? int32_t(rng() % uint32_t(rows + 1)) : rows;
    // Rows upwards, columns rightwards, every footprint cell against the occupancy.
    GridSpot want;
    for (int32_t r = 0; !want.found && r + fr <= std::min(rows, limit); ++r) {
      for (int32_t c = 0; !want.found && c + fc <= cols; ++c) {
        bool ok = true;
        for (int32_t j = 0; j < fr && ok; ++j)
          for (int32_t i = 0; i < fc && ok; ++i) ok = !(cells[size_t(j * fc + i)] && occ[size_t((r + j) * cols + c + i)]);
        if (ok) want = {true, c, r};
      }
    }
    const GridSpot got = findPosition(sheet, fp, limit, nullptr);
    ASSERT_EQ(got.found, want.found) << round;
    if (!want.found) continue;
    EXPECT_EQ(got.col, want.col) << round;
    EXPECT_EQ(got.row, want.row) << round;
    // Occupying there leaves the same tables as a sheet built from the new occupancy.
    occupy(sheet, fp, 0, 0, got, Affine2{});
    for (int32_t j = 0; j < fr; ++j)
      for (int32_t i = 0; i < fc; ++i)
        if (cells[size_t(j * fc + i)]) occ[size_t((got.row + j) * cols + got.col + i)] = 1;
    const NestSheet rebuilt = sheetFrom(occ, cols, rows);
    EXPECT_EQ(sheet.nextBlocked, rebuilt.nextBlocked) << round;
    EXPECT_EQ(sheet.rowFree, rebuilt.rowFree) << round;
    EXPECT_EQ(sheet.maxRow, got.row + fr);
  }
}

TEST(NestSearch, ScoresAndDeterminism) {
  const NestScore a{0, 1, 10, 100};
  EXPECT_FALSE(betterScore(a, a));  // equal is not better
  EXPECT_TRUE(betterScore({0, 9, 99, 999}, {1, 1, 1, 1}));
  EXPECT_TRUE(betterScore({0, 1, 99, 999}, {0, 2, 1, 1}));
  EXPECT_TRUE(betterScore({0, 1, 9, 999}, {0, 1, 10, 1}));
  EXPECT_TRUE(betterScore({0, 1, 10, 99}, a));
  EXPECT_FALSE(betterScore(a, {0, 1, 10, 99}));
  // Equal areas keep index order.
  const Polygons sq = shapeRegion(rectShape(0, 0, 5, 5));
  EXPECT_EQ(largestFirstOrder({sq, shapeRegion(rectShape(0, 0, 9, 9)), sq}), (std::vector<int32_t>{1, 0, 2}));

  std::vector<NestShape> parts;
  for (int k = 0; k < 9; ++k) parts.push_back(rectShape(100 * k, 0, 10 + 3 * k, 30 - 2 * k));
  const std::vector<Polygons> groups = groupRegionsOf(parts);
  auto run = [&] {
    NestSearch s = initNestSearch(groups, {rectRing(0, 0, 120, 90)}, settingsNest(2, 1, 4), 1, 12345);
    while (firstNestStep(s, nullptr)) {
    }
    std::vector<NestResult> seen = {s.best};
    for (int i = 0; i < 40; ++i) {
      improveStep(s, nullptr);
      seen.push_back(s.current);
    }
    return seen;
  };
  const std::vector<NestResult> x = run(), y = run();
  ASSERT_EQ(x.size(), y.size());
  for (size_t k = 0; k < x.size(); ++k) {
    EXPECT_EQ(x[k].order, y[k].order);
    EXPECT_EQ(x[k].orients, y[k].orients);
    EXPECT_EQ(x[k].sheetOf, y[k].sheetOf);
    EXPECT_EQ(x[k].nestsTried, y[k].nestsTried);
  }
  EXPECT_EQ(x.back().nestsTried, 41);
}

TEST(NestSearch, OneGroupAndNoGroups) {
  NestSearch one = initNestSearch({shapeRegion(rectShape(0, 0, 5, 5))}, {rectRing(0, 0, 50, 50)}, settingsNest(0, 0, 1), 1, 12345);
  EXPECT_FALSE(firstNestStep(one, nullptr));
  EXPECT_TRUE(one.haveBest);
  EXPECT_EQ(one.best.placedCount, 1);
  EXPECT_FALSE(improveStep(one, nullptr));
  EXPECT_EQ(one.nestsTried, 1);
  NestSearch none = initNestSearch({}, {rectRing(0, 0, 50, 50)}, settingsNest(0, 0, 1), 1, 12345);
  EXPECT_FALSE(firstNestStep(none, nullptr));
  EXPECT_TRUE(none.best.complete);
  EXPECT_TRUE(none.best.sheetOf.empty());
  // A stop during the first nest: not complete, no best.
  NestSearch stopped = initNestSearch({shapeRegion(rectShape(0, 0, 5, 5)), shapeRegion(rectShape(0, 0, 5, 5))},
                                      {rectRing(0, 0, 50, 50)}, settingsNest(0, 0, 1), 1, 12345);
  EXPECT_FALSE(firstNestStep(stopped, [] { return true; }));
  EXPECT_FALSE(stopped.current.complete);
  EXPECT_FALSE(stopped.haveBest);
}

TEST(NestSearch, UtilisationAndUsedLength) {
  const Polygons sq = shapeRegion(rectShape(0, 0, 10, 10));
  NestSearch s = initNestSearch({sq, sq, sq}, {rectRing(0, 0, 10, 10)}, settingsNest(0, 0, 1), 3, 12345);
  while (firstNestStep(s, nullptr)) {
  }
  ASSERT_TRUE(s.haveBest);
  EXPECT_EQ(s.best.sheetCount, 3);
  EXPECT_EQ(s.best.placedCount, 3);
  EXPECT_NEAR(s.best.utilisation, 1, 1e-9);  // only sheet 0 counts
  EXPECT_NEAR(s.best.usedLength, 10, 1e-9);
  EXPECT_EQ(s.best.sheetOf, (std::vector<int32_t>{0, 1, 2}));
}

// Hands the nests written in text to shapely, which answers "ok" for each nest whose parts stay
// inside their sheet without overlapping.
void expectNestsCheckedByShapely(const std::string& name, const std::string& text, int nests) {
  const std::string file = testsupport::scratchPath(name);
  testsupport::writeFile(file, text);
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/nest_check.py", file}, &out, &out), 0) << out;
  std::remove(file.c_str());
  std::istringstream lines(out);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line, "ok") << "nest " << checked;
    ++checked;
  }
  EXPECT_EQ(checked, nests);
}

// Finished nests of a table of requests, checked with shapely.
TEST(NestSearch, FinishedNestsHaveNoOverlapsAndStayInside) {
  struct Request {
    std::vector<NestShape> parts;
    Polygons container;
    NestSettings settings;
    int32_t maxSheets;
  };
  std::vector<Request> requests;
  {
    Request r{{}, {rectRing(0, 0, 300, 200)}, settingsNest(5, 3, 4), 1};
    for (int k = 0; k < 12; ++k) r.parts.push_back(rectShape(1000 + 100 * k, 0, 20 + 7 * (k % 5), 15 + 11 * (k % 3)));
    requests.push_back(r);
  }
  {
    Request r{{}, {rectRing(0, 0, 150, 150)}, settingsNest(2, 2, 1), 1};
    for (int k = 0; k < 3; ++k) r.parts.push_back(shapeOf({rectRing(0, 0, 60, 60), rectRing(10, 10, 40, 40)}));
    for (int k = 0; k < 10; ++k) r.parts.push_back(rectShape(300 + 20 * k, 0, 12, 12));
    requests.push_back(r);
  }
  {
    // Letters L and T, turned every 45 degrees and mirrored.
    const Polyline ell = {{0, 0}, {20, 0}, {20, 6}, {6, 6}, {6, 30}, {0, 30}};
    const Polyline tee = {{9, 0}, {15, 0}, {15, 24}, {24, 24}, {24, 30}, {0, 30}, {0, 24}, {9, 24}};
    Request r{{}, {rectRing(0, 0, 160, 120)}, settingsNest(2, 2, 8), 1};
    r.settings.mirrorParts = true;
    auto moved = [](Polyline ring, double dx) {
      for (Vec2& p : ring) p.x += dx;
      return ring;
    };
    for (int k = 0; k < 6; ++k) {
      r.parts.push_back(shapeOf({moved(ell, 1000 + 100 * k)}));
      r.parts.push_back(shapeOf({moved(tee, 1050 + 100 * k)}));
    }
    requests.push_back(r);
  }
  {
    Request r{{}, {rectRing(0, 0, 130, 130)}, settingsNest(4, 2, 2), 5};
    for (int k = 0; k < 10; ++k) r.parts.push_back(rectShape(0, 0, 60, 55));
    requests.push_back(r);
  }
  {
    // A round container, nested from the top right along Y, with a gap below half the spacing.
    Polyline circle;
    for (int k = 0; k < 90; ++k) circle.push_back({80 * std::cos(k * std::numbers::pi / 45), 80 * std::sin(k * std::numbers::pi / 45)});
    Request r{{}, {circle}, settingsNest(6, 1, 4), 1};
    r.settings.nestFrom = NestCorner::topRight;
    r.settings.alongY = true;
    for (int k = 0; k < 14; ++k) r.parts.push_back(rectShape(1000 + 100 * k, 0, 15 + k, 25));
    requests.push_back(r);
  }

  std::string text;
  std::vector<int> placedCounts;
  for (const Request& r : requests) {
    const std::vector<Polygons> groups = groupRegionsOf(r.parts);
    NestSearch s = initNestSearch(groups, r.container, r.settings, r.maxSheets, 12345);
    ASSERT_TRUE(s.context.ready);
    while (firstNestStep(s, nullptr)) {
    }
    for (int i = 0; i < 25; ++i) improveStep(s, nullptr);
    ASSERT_TRUE(s.haveBest);
    placedCounts.push_back(s.best.placedCount);
    text += "nest " + vectorstest::numberText(r.settings.borderGap) + " " + vectorstest::numberText(r.settings.partSpacing) + " " +
            vectorstest::numberText(s.context.cell) + "\ncontainer\n";
    for (const Polyline& ring : r.container) text += vectorstest::polylineLine(ring, true);
    for (size_t g = 0; g < groups.size(); ++g) {
      if (!s.best.placements[g].placed) continue;
      text += "part " + std::to_string(s.best.sheetOf[g]) + "\n";
      for (const Polyline& ring : transformPolygons(groups[g], s.best.placements[g].transform))
        text += vectorstest::polylineLine(ring, true);
    }
  }
  EXPECT_EQ(placedCounts[0], 12);
  EXPECT_EQ(placedCounts[1], 13);
  EXPECT_GE(placedCounts[2], 10);
  EXPECT_EQ(placedCounts[3], 10);
  EXPECT_GE(placedCounts[4], 8);
  expectNestsCheckedByShapely("nests.txt", text, int(requests.size()));
}

// Random parts (star-shaped outlines, some with a hole) in random turns, mirrored or not, on
// containers of random size and cell size, with no spacing and with 0.5 mm: no two placed parts
// may overlap or come closer than the spacing, and none may leave the container shrunk by the
// gap, checked exactly (no slack) with shapely.
TEST(NestSearch, RandomPartsNeverOverlapCheckedExactly) {
  std::mt19937 rng(20261214);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto star = [&](double cx, double cy, double radius, int corners) {
    Polyline ring;
    const double turn = uniform(0, 2 * std::numbers::pi);
    for (int k = 0; k < corners; ++k) {
      const double a = turn + 2 * std::numbers::pi * k / corners, r = radius * uniform(0.35, 1);
      ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
  };
  std::string text;
  int nests = 0, placed = 0;
  for (double spacing : {0.0, 0.5}) {
    for (int trial = 0; trial < 30; ++trial) {
      std::vector<NestShape> parts;
      const int count = 8 + int(rng() % 10);
      for (int k = 0; k < count; ++k) {
        const double cx = 1000 + 200 * k, radius = uniform(4, 30);
        Polygons rings = {star(cx, 0, radius, 3 + int(rng() % 10))};
        if (rng() % 4 == 0) {
          Polyline hole = star(cx, 0, radius * 0.15, 3 + int(rng() % 5));
          std::reverse(hole.begin(), hole.end());
          rings.push_back(hole);
        }
        parts.push_back(shapeOf(rings));
      }
      const double w = uniform(80, 220), h = uniform(60, 160);
      NestSettings st = settingsNest(spacing, rng() % 2 ? 0 : uniform(0, 2), 1 + int(rng() % 8));
      st.mirrorParts = rng() % 2 == 0;
      st.cellSize = rng() % 3 == 0 ? 0 : uniform(0.3, 1.7);
      st.nestFrom = NestCorner(rng() % 4);
      st.alongY = rng() % 2 == 0;
      const Polygons container = {rectRing(uniform(-50, 50), uniform(-50, 50), w, h)};
      const std::vector<Polygons> groups = groupRegionsOf(parts);
      NestSearch s = initNestSearch(groups, container, st, 2, 99 + uint64_t(trial));
      ASSERT_TRUE(s.context.ready);
      while (firstNestStep(s, nullptr)) {
      }
      for (int i = 0; i < 3; ++i) improveStep(s, nullptr);
      ASSERT_TRUE(s.haveBest);
      ++nests;
      placed += s.best.placedCount;
      text += "nest " + vectorstest::numberText(st.borderGap) + " " + vectorstest::numberText(spacing) + " 0\ncontainer\n";
      for (const Polyline& ring : container) text += vectorstest::polylineLine(ring, true);
      for (size_t g = 0; g < groups.size(); ++g) {
        if (!s.best.placements[g].placed) continue;
        text += "part " + std::to_string(s.best.sheetOf[g]) + "\n";
        for (const Polyline& ring : transformPolygons(groups[g], s.best.placements[g].transform))
          text += vectorstest::polylineLine(ring, true);
      }
    }
  }
  EXPECT_GT(placed, nests * 5);
  expectNestsCheckedByShapely("random_nests.txt", text, nests);
}

}  // namespace
}  // namespace mirsel
