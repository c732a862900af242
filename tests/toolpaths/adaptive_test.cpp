// Adaptive clearing: entries into closed and open areas, boundary passes, and on whole pockets the
// properties that matter: no step cuts more than the stepover allows, the cuts cover what had to be
// cleared but for what is reported uncut, links run only over cleared cells, equal input gives
// equal plans.
#include "toolpaths/adaptive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "base/errors.h"
#include "geometry/polyline.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

Polygons square(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

AdaptiveParams tool(double radius, double stepover) {
  AdaptiveParams p;
  p.toolRadius = radius;
  p.stepover = stepover;
  p.entryRadius = radius;
  return p;
}

size_t at(const AdaptiveGrid& g, int c, int r) {
  return static_cast<size_t>(r) * g.cols + c;
}

int count(const AdaptiveResult& r, AdaptiveCutKind kind) {
  int n = 0;
  for (const AdaptiveCut& c : r.cuts) n += c.kind == kind;
  return n;
}

bool sameResult(const AdaptiveResult& a, const AdaptiveResult& b) {
  if (a.cuts.size() != b.cuts.size() || a.boundaryPasses.size() != b.boundaryPasses.size()) return false;
  for (size_t i = 0; i < a.cuts.size(); ++i) {
    const AdaptiveCut& x = a.cuts[i];
    const AdaptiveCut& y = b.cuts[i];
    if (x.kind != y.kind || !(x.entryCentre == y.entryCentre) || x.entryRadius != y.entryRadius ||
        x.link != y.link || x.path != y.path || x.engagement != y.engagement)
      return false;
  }
  for (size_t i = 0; i < a.boundaryPasses.size(); ++i)
    if (a.boundaryPasses[i].points != b.boundaryPasses[i].points ||
        a.boundaryPasses[i].closed != b.boundaryPasses[i].closed)
      return false;
  return a.cellSize == b.cellSize && a.reachThreshold == b.reachThreshold && a.cutLength == b.cutLength &&
         a.linkLength == b.linkLength && a.uncutArea == b.uncutArea;
}

TEST(Adaptive, NothingToPlan) {
  AdaptiveResult r = adaptiveClear({}, tool(3, 1.2), 0, 0);
  EXPECT_TRUE(r.cuts.empty());
  EXPECT_EQ(r.cellSize, 0);
  r = adaptiveClear(square(0, 0, 30, 0.4), tool(3, 1.2), 0, 0);
  EXPECT_TRUE(r.cuts.empty());
  EXPECT_EQ(r.cellSize, 0.25);
  EXPECT_EQ(r.reachThreshold, double(0.27f));
  EXPECT_EQ(r.uncutArea, 0);
}

TEST(Adaptive, Entries) {
  struct Case {
    const char* what;
    Polygons region;
    double entryRadius;
    std::function<void(AdaptiveParams&)> set;
    AdaptiveCutKind first;
    int entries;
    double firstRadius;  // of the first entry circle; < 0: not checked
    Vec2 firstCentre;
  };
  const Case cases[] = {
      {"a closed pocket opens with an entry circle at its deepest point",
       square(0, 0, 20, 20),
       3,
       nullptr,
       ackEntry,
       1,
       3,
       {10, 10}},
      {"an area open to a side needs none",
       square(0, 0, 30, 20),
       3,
       [](AdaptiveParams& p) {
         p.materialBounds = {-10, -10, 20, 30};
       },
       ackLift,
       0,
       -1,
       {}},
      {"two enclosed areas, one entry each",
       {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{40, 0}, {60, 0}, {60, 20}, {40, 20}}},
       3,
       nullptr,
       ackEntry,
       2,
       3,
       {10, 10}},
      {"a narrow area is entered at a point", square(0, 0, 30, 2), 3, nullptr, ackEntry, 1, 0, {}},
      {"a small entry radius means a plunge", square(0, 0, 20, 20), 0.5, nullptr, ackEntry, 1, 0, {10, 10}},
  };
  for (const Case& c : cases) {
    AdaptiveParams p = tool(3, 1.2);
    p.entryRadius = c.entryRadius;
    if (c.set) c.set(p);
    AdaptiveResult r = adaptiveClear(c.region, p, 0, 0);
    ASSERT_FALSE(r.cuts.empty()) << c.what;
    EXPECT_EQ(r.cuts[0].kind, c.first) << c.what;
    EXPECT_EQ(count(r, ackEntry), c.entries) << c.what;
    if (c.firstRadius >= 0) {
      EXPECT_EQ(r.cuts[0].entryRadius, c.firstRadius) << c.what;
      if (c.firstCentre.x != 0) {
        EXPECT_NEAR(r.cuts[0].entryCentre.x, c.firstCentre.x, 0.3) << c.what;
        EXPECT_NEAR(r.cuts[0].entryCentre.y, c.firstCentre.y, 0.3) << c.what;
      }
      // The cut is reached from the end of the entry circle.
      if (!r.cuts[0].link.empty()) {
        Vec2 end = r.cuts[0].entryCentre + Vec2{r.cuts[0].entryRadius, 0};
        EXPECT_EQ(r.cuts[0].link.front(), end) << c.what;
        EXPECT_EQ(r.cuts[0].link.back(), r.cuts[0].path.front()) << c.what;
      }
    }
    for (const AdaptiveCut& cut : r.cuts) {
      if (cut.kind == ackLift) {
        EXPECT_TRUE(cut.link.empty()) << c.what;
      }
    }
  }
}

TEST(Adaptive, AnEntryThatClearsItsWholeAreaIsReturned) {
  // The entry circle alone clears the small round pocket and leaves no frontier; the grid counts
  // its material as gone, so the caller must still be told to cut the circle.
  Polyline ring;
  for (int k = 0; k < 64; ++k)
    ring.push_back({10 + std::cos(2 * M_PI * k / 64), 10 + std::sin(2 * M_PI * k / 64)});
  AdaptiveParams p = tool(1, 1.6);
  p.entryRadius = 0.9;
  AdaptiveResult r = adaptiveClear({ring}, p, 0, 0);
  ASSERT_EQ(r.cuts.size(), 1u);
  const AdaptiveCut& c = r.cuts[0];
  EXPECT_EQ(c.kind, ackEntry);
  EXPECT_GT(c.entryRadius, 0.5);
  EXPECT_EQ(c.path, (Polyline{c.entryCentre + Vec2{c.entryRadius, 0}}));
  EXPECT_EQ(c.engagement, std::vector<float>{0.0f});
  EXPECT_TRUE(c.link.empty());
  EXPECT_EQ(r.uncutArea, 0);
}

TEST(Adaptive, AreasOutOfReachAreLeftToTheWalls) {
  // A pocket with a thin slot off it: no cut enters the slot; the walls run along it.
  Polygons region = {{{0, 0}, {30, 0}, {30, 10}, {50, 10}, {50, 10.4}, {30, 10.4}, {30, 20}, {0, 20}}};
  AdaptiveResult r = adaptiveClear(region, tool(3, 1.2), 0, 0);
  ASSERT_FALSE(r.cuts.empty());
  for (const AdaptiveCut& c : r.cuts) {
    // The mouth of the slot is wide enough for the centre to stand in, but no more.
    for (Vec2 q : c.path) EXPECT_LT(q.x, 30.5) << "a cut in the slot";
    for (Vec2 q : c.link) EXPECT_LT(q.x, 30.5) << "a link in the slot";
  }
  bool alongSlot = false;
  for (const BoundaryPass& b : r.boundaryPasses)
    for (Vec2 q : b.points) alongSlot = alongSlot || q.x > 45;
  EXPECT_TRUE(alongSlot);
}

TEST(Adaptive, BoundaryPasses) {
  struct Case {
    const char* what;
    std::function<void(AdaptiveParams&)> set;
    int passes;
    bool closed;
  };
  const Case cases[] = {
      {"material all round", [](AdaptiveParams&) {}, 1, true},
      {"a gap shorter than four tool radii is closed",
       [](AdaptiveParams& p) { p.emptyRegions = square(15, -10, 25, 5); }, 1, true},
      {"material along one wall only",
       [](AdaptiveParams& p) {
         p.materialBounds = {-10, -10, 50, 3};
       },
       1, false},
      {"no material near the walls",
       [](AdaptiveParams& p) {
         p.materialBounds = {15, 15, 25, 25};
       },
       0, false},
  };
  for (const Case& c : cases) {
    AdaptiveParams p = tool(3, 1.2);
    c.set(p);
    AdaptiveGrid g = buildAdaptiveGrid(square(0, 0, 40, 40), p);
    std::vector<BoundaryPass> b = boundaryPasses(g, square(0, 0, 40, 40), p);
    ASSERT_EQ(b.size(), size_t(c.passes)) << c.what;
    if (b.empty()) continue;
    EXPECT_EQ(b[0].closed, c.closed) << c.what;
    if (c.closed) {
      EXPECT_EQ(b[0].points, square(0, 0, 40, 40)[0]) << c.what;
    } else {
      // Down the left wall, along the bottom and up the right wall, to a tool radius and a half
      // above the material (2.625 mm of reach, then 1.5 mm of extension, in 0.5 mm samples).
      EXPECT_EQ(b[0].points.front().x, 0) << c.what;
      EXPECT_NEAR(b[0].points.front().y, 7, 0.01) << c.what;
      EXPECT_EQ(b[0].points.back().x, 40) << c.what;
      EXPECT_NEAR(b[0].points.back().y, 7, 0.01) << c.what;
    }
  }
  using Runs = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(circularRuns({1, 1, 0, 0, 1, 0}, 1), (Runs{{0, 2}, {4, 1}}));
  EXPECT_EQ(circularRuns({1, 1, 0, 0, 1, 0}, 0), (Runs{{2, 2}, {5, 1}}));
  EXPECT_EQ(circularRuns({1, 0, 0, 1, 1}, 1), (Runs{{3, 3}})) << "a run round the ring's start";
  EXPECT_TRUE(circularRuns({1, 1, 1}, 1).empty());
  EXPECT_TRUE(circularRuns({}, 1).empty());
}

// Replays a plan on a fresh grid, checking each link against the cells cleared before it, then
// checks that the cuts' discs cover every target cell but for the reported uncut area and a one-cell
// band.
void checkPlan(const Polygons& region, const AdaptiveParams& p, const AdaptiveResult& r,
               const std::string& what) {
  AdaptiveGrid g = buildAdaptiveGrid(region, p);
  const AdaptiveGrid fresh = g;
  const double cs = g.cellSize;
  const double R = p.toolRadius;
  ASSERT_EQ(r.cellSize, cs) << what;

  size_t overLimit = 0;
  for (const AdaptiveCut& c : r.cuts) {
    ASSERT_EQ(c.path.size(), c.engagement.size()) << what;
    ASSERT_FALSE(c.path.empty()) << what;
    for (float e : c.engagement) overLimit += e > 1.0f;
    if (c.kind == ackEntry) {
      if (c.entryRadius > 0) {
        double n = std::max(std::ceil(2 * M_PI * c.entryRadius / (0.75 * cs)), 8.0);
        for (int k = 0; k <= int(n); ++k)
          cutDisc(g, c.entryCentre.x + c.entryRadius * std::cos(2 * M_PI * k / n),
                  c.entryCentre.y + c.entryRadius * std::sin(2 * M_PI * k / n));
      } else {
        cutDisc(g, c.entryCentre.x, c.entryCentre.y);
      }
    }
    if (c.kind == ackLift) {
      EXPECT_TRUE(c.link.empty()) << what;
    }
    if (c.kind == ackLink) {
      ASSERT_GE(c.link.size(), 2u) << what;
    }
    if (!c.link.empty()) {
      EXPECT_EQ(c.link.back(), c.path.front()) << what;
    }
    // Every sample of a link lies on a cell cleared by then, but for the first hop from where the
    // previous cut ended (a centre allowed between cells) to the nearest free cell.
    for (size_t i = 1; i < c.link.size(); ++i) {
      Vec2 a = c.link[i - 1], b = c.link[i];
      int n = std::max(1, int(std::ceil(dist(a, b) / (0.5 * cs))));
      for (int k = 0; k <= n; ++k) {
        Vec2 q = lerp(a, b, double(k) / n);
        if (dist(q, c.link.front()) <= cs * 1.5) continue;
        int col = int(std::lround((q.x - g.origin.x) / cs)), row = int(std::lround((q.y - g.origin.y) / cs));
        ASSERT_TRUE(col >= 0 && col < g.cols && row >= 0 && row < g.rows) << what;
        EXPECT_TRUE(isFreeCell(g, int32_t(at(g, col, row))))
            << what << ": link over uncleared cells at " << q.x << ", " << q.y;
      }
    }
    for (Vec2 q : c.path) cutDisc(g, q.x, q.y);
  }
  EXPECT_EQ(overLimit, 0u) << what;

  // Coverage by the discs along every cut and entry circle.
  std::vector<uint8_t> covered(fresh.target.size(), 0);
  auto sweep = [&](Vec2 a, Vec2 b) {
    int c0 = std::max(0, int(std::floor((std::min(a.x, b.x) - R - g.origin.x) / cs)));
    int c1 = std::min(g.cols - 1, int(std::ceil((std::max(a.x, b.x) + R - g.origin.x) / cs)));
    int r0 = std::max(0, int(std::floor((std::min(a.y, b.y) - R - g.origin.y) / cs)));
    int r1 = std::min(g.rows - 1, int(std::ceil((std::max(a.y, b.y) + R - g.origin.y) / cs)));
    for (int row = r0; row <= r1; ++row)
      for (int col = c0; col <= c1; ++col)
        if (distToSegment(a, b, {g.origin.x + col * cs, g.origin.y + row * cs}) <= R)
          covered[at(g, col, row)] = 1;
  };
  for (const AdaptiveCut& c : r.cuts) {
    if (c.kind == ackEntry) {
      for (int k = 0; k < 64; ++k) {
        double a0 = 2 * M_PI * k / 64, a1 = 2 * M_PI * (k + 1) / 64;
        sweep(c.entryCentre + Vec2{std::cos(a0), std::sin(a0)} * c.entryRadius,
              c.entryCentre + Vec2{std::cos(a1), std::sin(a1)} * c.entryRadius);
      }
    }
    sweep(c.path[0], c.path[0]);
    for (size_t i = 1; i < c.path.size(); ++i) sweep(c.path[i - 1], c.path[i]);
  }
  int uncovered = 0;
  for (int row = 0; row < g.rows; ++row)
    for (int col = 0; col < g.cols; ++col) {
      if (!fresh.target[at(g, col, row)] || covered[at(g, col, row)]) continue;
      bool band = false;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          int rr = row + dr, cc = col + dc;
          band = band || (rr >= 0 && rr < g.rows && cc >= 0 && cc < g.cols && covered[at(g, cc, rr)]);
        }
      uncovered += !band;
    }
  EXPECT_LE(uncovered * cs * cs, r.uncutArea + 1e-9) << what;
}

struct Pocket {
  const char* what;
  Polygons region;
  double radius, stepover;
  bool climb;
  std::function<void(AdaptiveParams&)> set;
};

const Pocket kPockets[] = {
    {"a rectangle, conventional", square(0, 0, 60, 40), 3, 1.2, false, nullptr},
    {"a rectangle, climb", square(0, 0, 60, 40), 3, 1.2, true, nullptr},
    {"a frame round an island",
     {{{0, 0}, {50, 0}, {50, 50}, {0, 50}}, {{15, 15}, {15, 35}, {35, 35}, {35, 15}}},
     2,
     0.8,
     true,
     nullptr},
    {"an L open along one side",
     {{{0, 0}, {50, 0}, {50, 20}, {20, 20}, {20, 50}, {0, 50}}},
     3,
     1.5,
     false,
     [](AdaptiveParams& p) {
       p.materialBounds = {-10, 2, 60, 60};
     }},
    {"two areas and a keep-out",
     {{{0, 0}, {25, 0}, {25, 25}, {0, 25}}, {{35, 0}, {60, 0}, {60, 25}, {35, 25}}},
     2.5,
     1,
     false,
     [](AdaptiveParams& p) { p.emptyRegions = square(8, 8, 14, 14); }},
};

class WholePocket : public ::testing::TestWithParam<int> {};

TEST_P(WholePocket, PlansWithinTheLimits) {
  const Pocket& k = kPockets[GetParam()];
  AdaptiveParams p = tool(k.radius, k.stepover);
  p.climb = k.climb;
  if (k.set) k.set(p);
  AdaptiveResult r = adaptiveClear(k.region, p, -5, -5);
  ASSERT_FALSE(r.cuts.empty()) << k.what;
  checkPlan(k.region, p, r, k.what);
  // What the walks leave is a few cells in the corners beyond the region's edges, for the walls.
  double area = 0;
  for (const Polyline& ring : k.region) area += polygonArea(ring);
  EXPECT_LT(r.uncutArea, 0.002 * std::abs(area)) << k.what;
  double length = 0;
  for (const AdaptiveCut& c : r.cuts) length += polylineLength(c.path, false);
  EXPECT_NEAR(r.cutLength, length, 1e-6) << k.what;
  EXPECT_TRUE(sameResult(r, adaptiveClear(k.region, p, -5, -5))) << k.what << ": equal input, other plan";
}

INSTANTIATE_TEST_SUITE_P(Adaptive, WholePocket, ::testing::Range(0, int(std::size(kPockets))));

TEST(Adaptive, Stops) {
  bool stopped = false;
  std::thread t([&] {
    enableOpStop();
    setOpStop(true);
    try {
      adaptiveClear(square(0, 0, 60, 40), tool(3, 1.2), 0, 0);
    } catch (const OpStopped&) {
      stopped = true;
    }
    setOpStop(false);
  });
  t.join();
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace mirsel
