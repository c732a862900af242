// The adaptive material grid: its size and cell rules, what holds material and what must be
// cleared, and the disc, density, engagement and search answers against direct counts.
#include "toolpaths/adaptivegrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <random>

namespace mirsel {
namespace {

Polygons squareGrid(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

AdaptiveParams toolGrid(double radius, double stepover) {
  AdaptiveParams p;
  p.toolRadius = radius;
  p.stepover = stepover;
  p.entryRadius = radius;
  return p;
}

size_t atGrid(const AdaptiveGrid& g, int c, int r) {
  return static_cast<size_t>(r) * g.cols + c;
}

// Uncleared target cells in the reduced disc around (c, r), counted directly.
int directDensity(const AdaptiveGrid& g, int c, int r) {
  int n = 0;
  for (int m = -g.discRadius; m <= g.discRadius; ++m) {
    int rr = r + m;
    if (rr < 0 || rr >= g.rows) continue;
    double hw = std::floor(std::sqrt(double(g.discRadius * g.discRadius - m * m)) + 1e-9);
    for (int cc = c - int(hw); cc <= c + int(hw); ++cc)
      if (cc >= 0 && cc < g.cols && g.target[atGrid(g, cc, rr)] && g.material[atGrid(g, cc, rr)] >= 128) ++n;
  }
  return n;
}

// Material under the disc at (x, y), each cell weighted by how far the disc's soft edge covers it.
double directEngagement(const AdaptiveGrid& g, double x, double y) {
  double xc = (x - g.origin.x) / g.cellSize, yc = (y - g.origin.y) / g.cellSize, rOut = g.radiusCells + 0.5;
  double sum = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.cols; ++c) {
      double d = std::hypot(c - xc, r - yc);
      if (d < rOut) sum += g.material[atGrid(g, c, r)] * std::min(1.0, rOut - d);
    }
  return sum / 255;
}

TEST(AdaptiveGrid, EmptyGrids) {
  struct Case {
    const char* what;
    Polygons region;
    double radius, stepover;
  };
  const Case cases[] = {
      {"no region", {}, 3, 1.2},
      {"tiny tool", squareGrid(0, 0, 10, 10), 1e-6, 1.2},
      {"tiny stepover", squareGrid(0, 0, 10, 10), 3, 1e-6},
      {"radius not a number", squareGrid(0, 0, 10, 10), NAN, 1.2},
      {"region off the float range", squareGrid(-1e308, 0, 1e308, 10), 3, 1.2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(buildAdaptiveGrid(c.region, toolGrid(c.radius, c.stepover)).cols, 0) << c.what;
}

TEST(AdaptiveGrid, NoCellInReach) {
  // A strip 0.4 mm wide: no cell point lies cellSize + 0.02 inside it.
  AdaptiveGrid g = buildAdaptiveGrid(squareGrid(0, 0, 30, 0.4), toolGrid(3, 1.2));
  EXPECT_GT(g.cols, 0);
  EXPECT_FALSE(g.anyReach);
  EXPECT_TRUE(g.material.empty());
  EXPECT_TRUE(g.target.empty());
  EXPECT_TRUE(g.density.empty());
  EXPECT_EQ(g.cuttable.size(), size_t(g.cols) * g.rows);
}

TEST(AdaptiveGrid, CellSizes) {
  AdaptiveGrid g = buildAdaptiveGrid(squareGrid(0, 0, 50, 30), toolGrid(10, 2));
  EXPECT_EQ(g.cellSize, 0.5);
  EXPECT_EQ(g.radiusCells, 20);
  EXPECT_EQ(g.discRadius, 18);
  ASSERT_EQ(g.discHalfWidths.size(), 37u);
  EXPECT_EQ(g.discHalfWidths[18], 18);
  EXPECT_EQ(g.discHalfWidths[0], 0);
  EXPECT_EQ(g.discHalfWidths[18 + 6], int(std::floor(std::sqrt(18.0 * 18 - 36))));
  EXPECT_EQ(g.reachThreshold, 0.52f);
  EXPECT_EQ(g.origin.x, -(4 * 0.5 + 10));
  EXPECT_EQ(g.cols, int(std::ceil((50 + 2 * 12) / 0.5)) + 1);

  // A large region grows the cell by tenths until the estimate fits the cap.
  for (int32_t cap : {0, 250000}) {
    AdaptiveParams p = toolGrid(3, 1.2);
    p.maxCells = cap;
    const double limit = cap > 0 ? cap : 4000000;
    double want = 0.25;
    while ((2006 / want + 9) * (2006 / want + 9) > limit) want *= 1.1;
    AdaptiveGrid big = buildAdaptiveGrid(squareGrid(0, 0, 2000, 2000), p);
    EXPECT_DOUBLE_EQ(big.cellSize, want) << cap;
    EXPECT_LE(double(big.cols) * big.rows, limit * 1.01) << cap;
  }
}

TEST(AdaptiveGrid, MaterialAndTarget) {
  // Material lies within a tool radius of the cells in reach, target material 0.2 of a stepover
  // further in; empty regions, the material box and the material test take cells out.
  struct Case {
    const char* what;
    std::function<void(AdaptiveParams&)> set;
    Vec2 probe;  // a point deep inside the region
    bool cuttable;
  };
  const Case cases[] = {
      {"everywhere", [](AdaptiveParams&) {}, {10, 10}, true},
      {"inside an empty region",
       [](AdaptiveParams& p) { p.emptyRegions = squareGrid(5, 5, 15, 15); },
       {10, 10},
       false},
      {"outside the material box",
       [](AdaptiveParams& p) {
         p.materialBounds = {0, 0, 8, 40};
       },
       {10, 10},
       false},
      {"a box with no width is ignored",
       [](AdaptiveParams& p) {
         p.materialBounds = {0, 0, 0, 40};
       },
       {10, 10},
       true},
      {"where the test says none",
       [](AdaptiveParams& p) { p.hasMaterial = [](double x, double) { return x < 8; }; },
       {10, 10},
       false},
  };
  for (const Case& c : cases) {
    AdaptiveParams p = toolGrid(2, 1);
    c.set(p);
    AdaptiveGrid g = buildAdaptiveGrid(squareGrid(0, 0, 40, 40), p);
    ASSERT_TRUE(g.anyReach) << c.what;
    int col = int(std::lround((c.probe.x - g.origin.x) / g.cellSize));
    int row = int(std::lround((c.probe.y - g.origin.y) / g.cellSize));
    EXPECT_EQ(bool(g.cuttable[atGrid(g, col, row)]), c.cuttable) << c.what;
    EXPECT_EQ(g.material[atGrid(g, col, row)], c.cuttable ? 255 : 0) << c.what;
    int targets = 0;
    for (size_t i = 0; i < g.target.size(); ++i) {
      targets += g.target[i];
      if (g.target[i]) {
        EXPECT_EQ(g.material[i], 255);
      }
    }
    EXPECT_EQ(g.targetLeft, targets) << c.what;
  }
  // The bands: along a wall of the region the reach edge lies cellSize + 0.02 inside; material runs
  // a tool radius beyond it, target material stops 0.2 of a stepover short of that.
  AdaptiveGrid g = buildAdaptiveGrid(squareGrid(0, 0, 40, 40), toolGrid(2, 1));
  const int row = int(std::lround((20 - g.origin.y) / g.cellSize));
  double firstReach = 0, firstMaterial = 0, firstTarget = 0;
  for (int c = g.cols - 1; c >= 0; --c) {
    double x = g.origin.x + c * g.cellSize;
    if (g.reach[atGrid(g, c, row)] && !firstReach) firstReach = x;
  }
  for (int c = 0; c < g.cols; ++c) {
    double x = g.origin.x + c * g.cellSize;
    if (g.material[atGrid(g, c, row)] && !firstMaterial) firstMaterial = x;
    if (g.target[atGrid(g, c, row)] && !firstTarget) firstTarget = x;
  }
  EXPECT_NEAR(40 - firstReach, g.cellSize + 0.02, g.cellSize);
  EXPECT_NEAR(firstMaterial, -(2 - g.cellSize - 0.02), g.cellSize);
  EXPECT_NEAR(firstTarget, -(2 - 0.2 - g.cellSize - 0.02), g.cellSize);
}

TEST(AdaptiveGrid, DiscsDensityAndEngagement) {
  AdaptiveGrid g = buildAdaptiveGrid(squareGrid(0, 0, 60, 40), toolGrid(10, 2));
  ASSERT_EQ(g.radiusCells, 20);
  // A ring cell half under the disc's edge keeps 127 of 255 and counts as cleared.
  const int c = g.cols / 2, r = g.rows / 2;
  ASSERT_TRUE(g.target[atGrid(g, c, r)]);
  const int before = g.targetLeft;
  const int densityBefore = g.density[atGrid(g, c, r)];
  Vec2 centre{g.origin.x + (c - 20) * g.cellSize, g.origin.y + r * g.cellSize};
  cutDisc(g, centre.x, centre.y);
  EXPECT_EQ(g.material[atGrid(g, c, r)], 127);
  EXPECT_EQ(g.material[atGrid(g, c - 20, r)], 0);
  EXPECT_EQ(g.material[atGrid(g, c + 1, r)], 255);
  EXPECT_LT(g.density[atGrid(g, c, r)], densityBefore);
  const int cleared = before - g.targetLeft;
  EXPECT_GT(cleared, 1000);

  // Cutting the same disc again changes nothing.
  std::vector<uint16_t> density = g.density;
  cutDisc(g, centre.x, centre.y);
  EXPECT_EQ(before - g.targetLeft, cleared);
  EXPECT_EQ(g.density, density);

  // Random cuts: density and engagement against direct counts.
  std::mt19937 rng(3);
  auto uni = [&](double a, double b) { return a + (b - a) * (rng() / 4294967296.0); };
  for (int k = 0; k < 30; ++k) cutDisc(g, uni(-5, 65), uni(-5, 45));
  int left = 0;
  for (size_t i = 0; i < g.target.size(); ++i) left += g.target[i] && g.material[i] >= 128;
  EXPECT_EQ(g.targetLeft, left);
  for (int k = 0; k < 200; ++k) {
    int cc = int(rng() % uint32_t(g.cols)), rr = int(rng() % uint32_t(g.rows));
    ASSERT_EQ(g.density[atGrid(g, cc, rr)], directDensity(g, cc, rr)) << cc << " " << rr;
    EXPECT_EQ(isFreeCell(g, int32_t(atGrid(g, cc, rr))), g.reach[atGrid(g, cc, rr)] && g.density[atGrid(g, cc, rr)] == 0);
  }
  for (int k = 0; k < 20; ++k) {
    double x = uni(0, 60), y = uni(0, 40);
    EXPECT_NEAR(engagementAt(g, x, y), directEngagement(g, x, y), 1e-9);
  }
  EXPECT_EQ(engagementAt(g, -1e9, 0), 0);
}

TEST(AdaptiveGrid, CentreAllowedFollowsTheEdgeDistance) {
  AdaptiveGrid g = buildAdaptiveGrid(squareGrid(0, 0, 20, 10), toolGrid(2, 1));
  for (int r = 0; r + 1 < g.rows; ++r)
    for (int c = 0; c + 1 < g.cols; ++c)
      ASSERT_EQ(centreAllowed(g, g.origin.x + c * g.cellSize, g.origin.y + r * g.cellSize),
                bool(g.reach[atGrid(g, c, r)]));
  EXPECT_TRUE(centreAllowed(g, 10, 5));
  EXPECT_FALSE(centreAllowed(g, 20 - 0.01, 5));
  EXPECT_FALSE(centreAllowed(g, -100, 5));
  EXPECT_FALSE(centreAllowed(g, NAN, 5));
}

// A closed pocket with a slot cleared along y = 20 from x = 10 to x = 30.
AdaptiveGrid slotted(bool* ok) {
  AdaptiveGrid g = buildAdaptiveGrid(squareGrid(0, 0, 40, 40), toolGrid(3, 1.2));
  *ok = g.anyReach;
  for (double x = 10; x <= 30; x += 0.25) cutDisc(g, x, 20);
  return g;
}

TEST(AdaptiveGrid, Searches) {
  bool ok = false;
  AdaptiveGrid g = slotted(&ok);
  ASSERT_TRUE(ok);
  const int32_t n = g.cols * g.rows;

  // Free cells lie along the slot; none near the untouched corner.
  int32_t f = freeCellNear(g, 20, 20);
  ASSERT_GE(f, 0);
  EXPECT_EQ(cellPoint(g, f).x, 20);
  EXPECT_EQ(cellPoint(g, f).y, 20);
  EXPECT_EQ(freeCellNear(g, 5, 5), -1);
  EXPECT_EQ(freeCellNear(g, -100, 5), -1);
  int32_t near = freeCellNear(g, 20, 20.8);  // off the free band: the nearest free cell of the block
  ASSERT_GE(near, 0);
  EXPECT_TRUE(isFreeCell(g, near));
  EXPECT_LE(std::abs(cellPoint(g, near).y - 20.8), 0.8);

  // The nearest frontier cell over the whole grid.
  int32_t best = -1;
  double bestD = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (!isFrontier(g, k)) continue;
    Vec2 p = cellPoint(g, k);
    double d = (p.x - 2) * (p.x - 2) + (p.y - 2) * (p.y - 2);
    if (best < 0 || d < bestD) {
      best = k;
      bestD = d;
    }
  }
  ASSERT_GE(best, 0);
  EXPECT_EQ(nearestFrontier(g, 2, 2), best);

  // Breadth first from the middle of the slot: a frontier cell, as few steps away as any.
  int32_t front = frontierFrom(g, f);
  ASSERT_GE(front, 0);
  EXPECT_TRUE(isFrontier(g, front));
  std::vector<int> steps(size_t(n), -1);
  std::deque<int32_t> q{f};
  steps[size_t(f)] = 0;
  int nearestSteps = -1;
  while (!q.empty()) {
    int32_t k = q.front();
    q.pop_front();
    if (isFrontier(g, k)) {
      nearestSteps = steps[size_t(k)];
      break;
    }
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int c = k % g.cols + dx, r = k / g.cols + dy;
        if ((dx || dy) && c >= 0 && c < g.cols && r >= 0 && r < g.rows) {
          int32_t m = r * g.cols + c;
          if (steps[size_t(m)] < 0 && isFreeCell(g, m))
            steps[size_t(m)] = steps[size_t(k)] + 1, q.push_back(m);
        }
      }
  }
  EXPECT_EQ(steps[size_t(front)], nearestSteps);
  EXPECT_EQ(frontierFrom(g, -1), -1);

  // The traced frontier is connected through parents back to its start, all frontier cells.
  std::vector<int32_t> trace = traceFrontier(g, front);
  EXPECT_GT(trace.size(), 20u);
  for (size_t i = 1; i < trace.size(); ++i) {
    ASSERT_TRUE(isFrontier(g, trace[i]));
    int32_t p = g.parent[size_t(trace[i])];
    EXPECT_LE(std::abs(p % g.cols - trace[i] % g.cols), 1);
    EXPECT_LE(std::abs(p / g.cols - trace[i] / g.cols), 1);
  }

  // The gradient points towards the material, and the tangent keeps it on the right when climbing.
  Vec2 grad = densityGradient(g, front);
  Vec2 atGrid = cellPoint(g, front);
  Vec2 towards = atGrid + grad * 4.0, away = atGrid - grad * 4.0;
  EXPECT_GT(engagementAt(g, towards.x, towards.y), engagementAt(g, away.x, away.y));
  Vec2 climb = frontierTangent(g, front, true), conv = frontierTangent(g, front, false);
  EXPECT_LT(cross(climb, grad), 0);
  EXPECT_GT(cross(conv, grad), 0);
  EXPECT_NEAR(dot(climb, grad), 0, 1e-12);

  // Lines along the free band are clear; into the material they are not.
  EXPECT_TRUE(lineClear(g, {12, 20}, {28, 20}));
  EXPECT_FALSE(lineClear(g, {12, 20}, {28, 25}));
  EXPECT_FALSE(lineClear(g, {12, 20}, {1e300, 20}));

  EXPECT_TRUE(materialNear(g, 5, 5, 1));
  EXPECT_FALSE(materialNear(g, -20, -20, 3));
}

}  // namespace
}  // namespace mirsel
