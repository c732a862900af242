// The outline of a drawn line: which points its rings cover under the non-zero rule, how many
// rings caps and joins add, and that every ring turns the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/polyline.h"
#include "geometry/stroke.h"

namespace mirsel {
namespace {

struct Probe {
  Vec2 p;
  bool covered;
};

struct StrokeCase {
  const char* name;
  Polyline points;
  bool closed;
  double width;
  const char* cap;
  const char* join;
  size_t rings;  // quadrilaterals plus circles
  size_t circlePoints;
  std::vector<Probe> probes;
};

TEST(StrokeOutline, CoversTheLineWithCapsAndJoins) {
  const Polyline L{{0, 0}, {10, 0}, {10, 10}};
  const std::vector<StrokeCase> cases = {
      {"butt", {{0, 0}, {10, 0}}, false, 2, "butt", "miter", 1, 0,
       {{{5, 0.9}, true}, {{5, -0.9}, true}, {{5, 1.1}, false}, {{-0.1, 0}, false}, {{10.1, 0}, false}}},
      {"square", {{0, 0}, {10, 0}}, false, 2, "square", "miter", 1, 0,
       {{{-0.9, 0.9}, true}, {{10.9, -0.9}, true}, {{-1.1, 0}, false}, {{11.1, 0}, false}}},
      {"round caps", {{0, 0}, {10, 0}}, false, 4, "round", "bevel", 3, 8,
       {{{-1.8, 0}, true}, {{11.8, 0}, true}, {{-1.5, 1.5}, false}, {{-2.1, 0}, false}}},
      // The outer corner of the bend is filled by the round join.
      {"round join", L, false, 4, "butt", "round", 3, 8, {{{11.7, -0.6}, true}, {{11.9, -1.9}, false}}},
      {"thin bevel", L, false, 2, "butt", "bevel", 2, 0, {{{10.6, -0.6}, false}, {{9.5, -0.5}, true}}},
      {"wide bevel", L, false, 3, "butt", "bevel", 3, 8, {{{10.9, -0.9}, true}}},
      {"fine circles", L, false, 40, "butt", "miter", 3, 48, {}},
      {"closed triangle", {{0, 0}, {10, 0}, {0, 10}}, true, 2, "butt", "miter", 6, 8,
       {{{-0.7, -0.7}, true}, {{5, 5.6}, true}, {{3, 3}, false}, {{-1.2, -1.2}, false}}},
      // Every corner of a closed square is joined round, unless the join is a thin bevel.
      {"closed square miter", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 2, "butt", "miter", 8, 8,
       {{{-0.6, -0.6}, true}, {{10.6, 10.6}, true}, {{5, 5}, false}}},
      {"closed square thin bevel", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 2, "butt", "bevel", 4, 0,
       {{{-0.6, -0.6}, false}, {{5, -0.9}, true}}},
      {"closed square wide bevel", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 3, "butt", "bevel", 8, 8,
       {{{-0.9, -0.9}, true}, {{5, 5}, false}}},
      {"closed pair", {{0, 0}, {10, 0}}, true, 2, "square", "round", 1, 0, {{{-0.5, 0}, false}}},
      {"repeated point", {{0, 0}, {0, 0}, {10, 0}}, false, 2, "butt", "bevel", 1, 0, {{{5, 0}, true}}},
      {"one point", {{3, 3}}, false, 2, "round", "round", 0, 0, {}},
  };
  for (const StrokeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Polygons rings = strokeOutline(c.points, c.closed, c.width, c.cap, c.join);
    ASSERT_EQ(rings.size(), c.rings);
    for (const Polyline& ring : rings) {
      EXPECT_TRUE(ring.size() == 4 || ring.size() == c.circlePoints) << ring.size();
      EXPECT_GT(polygonArea(ring), 0);
    }
    for (const Probe& p : c.probes) {
      EXPECT_EQ(windingNumberAll(rings, p.p.x, p.p.y) != 0, p.covered) << p.p.x << "," << p.p.y;
    }
  }
}

TEST(CirclePolygon, PointCountFollowsTheRadius) {
  const struct {
    double r;
    size_t points;
  } cases[] = {{2, 8}, {10, 30}, {100, 48}, {0, 8}, {-5, 8}, {std::nan(""), 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    const Polyline ring = circlePolygon(3, -4, c.r);
    ASSERT_EQ(ring.size(), c.points);
    if (!(c.r > 0)) continue;
    for (const Vec2& p : ring) EXPECT_NEAR(dist(p, {3, -4}), c.r, 1e-9 * c.r);
    EXPECT_GT(polygonArea(ring), 0);  // the turn of every ring of a stroke
    EXPECT_NEAR(ring[0].x, 3 + c.r, 1e-12);
  }
}

}  // namespace
}  // namespace mirsel
