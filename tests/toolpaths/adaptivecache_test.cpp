// The per-thread plan cache: a repeated request gets the same plan, and two requests whose hashes
// collide each get their own.
#include "toolpaths/adaptivecache.h"

#include <gtest/gtest.h>

#include <unordered_map>

namespace mirsel {
namespace {

Polygons squareCache(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// Material in a strip across the middle of the pocket: where the tool starts decides which side
// the first cut takes.
AdaptiveParams stripParams() {
  AdaptiveParams p;
  p.toolRadius = 3;
  p.stepover = 1.2;
  p.entryRadius = 3;
  p.materialBounds = {20, -10, 40, 30};
  return p;
}

TEST(AdaptiveCache, RepeatedRequests) {
  clearAdaptiveCache();
  const Polygons region = squareCache(0, 0, 60, 20);
  const AdaptiveParams p = stripParams();
  AdaptiveResult direct = adaptiveClear(region, p, -10, 5);
  AdaptiveResult first = planAdaptive(region, p, -10, 5, true);
  AdaptiveResult again = planAdaptive(region, p, -10, 5, true);
  ASSERT_FALSE(direct.cuts.empty());
  for (const AdaptiveResult* r : {&first, &again}) {
    ASSERT_EQ(r->cuts.size(), direct.cuts.size());
    EXPECT_EQ(r->cuts.back().path, direct.cuts.back().path);
    EXPECT_EQ(r->uncutArea, direct.uncutArea);
  }
  // Another start is another plan, also with two plans cached before it.
  planAdaptive(squareCache(0, 0, 50, 20), p, -10, 5, true);
  AdaptiveResult other = planAdaptive(region, p, 70, 5, true);
  EXPECT_NE(other.cuts.front().path, direct.cuts.front().path);
  EXPECT_EQ(other.cuts.front().path, adaptiveClear(region, p, 70, 5).cuts.front().path);
  clearAdaptiveCache();
}

TEST(AdaptiveCache, CollidingHashesGetTheirOwnPlans) {
  // Starts far left and far right of the strip, searched until two of them hash alike.
  const Polygons region = squareCache(0, 0, 60, 20);
  const AdaptiveParams p = stripParams();
  std::unordered_map<uint32_t, double> left;
  for (int i = 0; i < 70000; ++i) {
    double x = -100 - i * 0.001;
    left.emplace(adaptivePlanHash(region, p, x, 5), x);
  }
  double a = 0, b = 0;
  for (int j = 0; j < 4000000 && a == 0; ++j) {
    double x = 160 + j * 0.001;
    auto it = left.find(adaptivePlanHash(region, p, x, 5));
    if (it != left.end()) {
      a = it->second;
      b = x;
    }
  }
  ASSERT_NE(a, 0) << "no collision found";
  ASSERT_EQ(adaptivePlanHash(region, p, a, 5), adaptivePlanHash(region, p, b, 5));
  AdaptiveResult wantA = adaptiveClear(region, p, a, 5);
  AdaptiveResult wantB = adaptiveClear(region, p, b, 5);
  ASSERT_NE(wantA.cuts.front().path, wantB.cuts.front().path);

  clearAdaptiveCache();
  AdaptiveResult gotA = planAdaptive(region, p, a, 5, true);
  AdaptiveResult gotB = planAdaptive(region, p, b, 5, true);
  EXPECT_EQ(gotA.cuts.front().path, wantA.cuts.front().path);
  EXPECT_EQ(gotB.cuts.front().path, wantB.cuts.front().path) << "the plan of another start was handed out";
  clearAdaptiveCache();
}

TEST(AdaptiveCache, MaterialTestsAreNeverCached) {
  clearAdaptiveCache();
  const Polygons region = squareCache(0, 0, 60, 20);
  AdaptiveParams p = stripParams();
  p.materialBounds = {};
  bool left = true;
  p.hasMaterial = [&left](double x, double) { return left ? x < 20 : x > 40; };
  AdaptiveResult l = planAdaptive(region, p, 30, 5, true);
  left = false;
  AdaptiveResult r = planAdaptive(region, p, 30, 5, true);
  ASSERT_FALSE(l.cuts.empty());
  ASSERT_FALSE(r.cuts.empty());
  EXPECT_LT(l.cuts.front().path.front().x, 25);
  EXPECT_GT(r.cuts.front().path.front().x, 35);
}

}  // namespace
}  // namespace mirsel
