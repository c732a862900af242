// The cut index: runs and distances along them, the nearest cut against a search of every segment,
// samples along a run and the gap to the nearest other pass.
#include "toolpaths/cutindex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "optimise_fixtures.h"

namespace mirsel {
namespace {

using namespace mirsel::camtest;

// Feeds through the points at depth z, entered by a plunge and left by a lift.
void run(ToolpathData& tp, const std::vector<Vec2>& pts, double z) {
  rapidAtSafe(tp, pts[0].x, pts[0].y);
  plungeMove(tp, pts[0].x, pts[0].y, z, 0);
  for (size_t i = 1; i < pts.size(); ++i) feedMove(tp, pts[i].x, pts[i].y, z, 0);
  rapidMove(tp, pts.back().x, pts.back().y, tp.safeZ);
}

TEST(CutIndex, RunsAndDistances) {
  Toolpath tp = emptyJob(6);
  rapidMove(*tp, 0, 0, 5);
  plungeMove(*tp, 0, 0, -1, 0);
  feedMove(*tp, 3, 0, -1, 0);
  feedMove(*tp, 3, 4, -1, 0);
  plungeMove(*tp, 3, 4, -2, 0);  // a vertical plunge ends the run
  feedMove(*tp, 0, 4, -2, 0);
  feedMove(*tp, 0, 4.00005, -2, 0);  // too short to count: ends the run too
  feedMove(*tp, 0, 8, -2, 0);
  CutIndex ix = buildCutIndex(*tp);
  ASSERT_EQ(ix->segments.size(), 4u);
  const int runs[] = {0, 0, 1, 2};
  const double starts[] = {0, 3, 0, 0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ix->segments[i].run, runs[i]) << i;
    EXPECT_DOUBLE_EQ(ix->segments[i].startDist, starts[i]) << i;
  }
  EXPECT_DOUBLE_EQ(ix->segments[1].len, 4);
  EXPECT_DOUBLE_EQ(ix->cellSize, 8.0 / 256);
  EXPECT_EQ(ix->rows, 257);
  EXPECT_EQ(ix->cols, 97);
}

TEST(CutIndex, NoSegments) {
  Toolpath tp = emptyJob(6);
  rapidMove(*tp, 10, 10, 5);
  for (const CutIndex& ix : {CutIndex{}, buildCutIndex(*tp)}) {
    CutHit h = nearestCut(ix, 10, 10, 0, 7.5, false);
    EXPECT_EQ(h.segment, -1);
    EXPECT_EQ(h.t, 0);
    EXPECT_EQ(h.dist, 7.5);
    EXPECT_TRUE(cutSamples(ix, 0, 0.5, 1, 3).empty());
    EXPECT_EQ(passGap(ix, 10, 10, 0, 0, 4), 4);
  }
}

TEST(CutIndex, WildCoordinatesFromAFile) {
  // Stored moves can hold anything: points off the float range are left out of the index, and an
  // index whose box overflows has no cells, so queries find nothing rather than fail.
  Toolpath tp = emptyJob(6);
  run(*tp, {{0, 0}, {10, 0}}, -1);
  feedMove(*tp, NAN, 0, -1, 0);
  feedMove(*tp, 20, 0, -1, 0);
  CutIndex ix = buildCutIndex(*tp);
  EXPECT_EQ(ix->segments.size(), 1u);
  EXPECT_EQ(nearestCut(ix, 5, 1, 0, 3, false).segment, 0);
  EXPECT_EQ(nearestCut(ix, NAN, 1, 0, 3, false).segment, -1);
  EXPECT_EQ(nearestCut(ix, 1e150, 1, 0, 2e150, false).segment, 0) << "far off the grid";
  run(*tp, {{-1e308, 0}, {-1e308, 10}}, -1);
  run(*tp, {{1e308, 0}, {1e308, 10}}, -1);
  ix = buildCutIndex(*tp);
  EXPECT_EQ(ix->segments.size(), 3u);
  EXPECT_EQ(nearestCut(ix, 5, 1, 0, 3, false).segment, -1);
  EXPECT_EQ(passGap(ix, 5, 1, 0, 0, 3), 3);
}

TEST(CutIndex, NearestCutMatchesEverySegment) {
  std::mt19937 g(7);
  auto uni = [&](double a, double b) { return a + (b - a) * (g() / 4294967296.0); };
  Toolpath tp = emptyJob(6);
  for (int r = 0; r < 20; ++r) {
    std::vector<Vec2> pts;
    for (int k = 0; k < 6; ++k) pts.push_back({uni(0, 100), uni(0, 60)});
    run(*tp, pts, -uni(0.5, 5));
  }
  arcMove(*tp, 50, 30, -1, 40, 30, true, 0);  // arcs are indexed by their straightened pieces
  CutIndex ix = buildCutIndex(*tp);
  for (int q = 0; q < 400; ++q) {
    const double x = uni(-20, 120), y = uni(-20, 80), z = uni(-6, 1), maxDist = uni(0.5, 30);
    for (bool use3d : {false, true}) {
      double best = maxDist;
      for (const CutSegment& s : ix->segments) {
        Vec3 d = s.b - s.a;
        if (!use3d) d.z = 0;
        Vec3 p{x - s.a.x, y - s.a.y, use3d ? z - s.a.z : 0};
        double t = std::clamp(dot(p, d) / std::max(dot(d, d), 1e-18), 0.0, 1.0);
        best = std::min(best, length(p - d * t));
      }
      CutHit h = nearestCut(ix, x, y, z, maxDist, use3d);
      EXPECT_DOUBLE_EQ(h.dist, best) << x << " " << y << " " << maxDist << " " << use3d;
      EXPECT_EQ(h.segment < 0, best == maxDist);
    }
  }
}

TEST(CutIndex, SamplesAlongARun) {
  Toolpath tp = emptyJob(6);
  run(*tp, {{0, 0}, {4, 0}, {4, 4}}, -1);
  CutIndex ix = buildCutIndex(*tp);
  struct Case {
    const char* what;
    int32_t segment;
    double t, step, half;
    std::vector<double> dists;
  };
  const Case cases[] = {
      {"around the middle", 0, 0.5, 1, 2.5, {1, 2, 3, 4}},
      {"never at the run's start", 0, 0, 1, 2, {1, 2}},
      {"on into the next segment and to the run's end", 1, 0.5, 1, 3, {3, 4, 5, 6, 7, 8}},
      {"no step", 0, 0.5, 0, 2, {}},
      {"no such segment", 5, 0.5, 1, 2, {}},
  };
  for (const Case& c : cases) {
    std::vector<CutSample> s = cutSamples(ix, c.segment, c.t, c.step, c.half);
    ASSERT_EQ(s.size(), c.dists.size()) << c.what;
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].dist, c.dists[i]) << c.what;
      double d = s[i].dist;
      Vec3 want = d <= 4 ? Vec3{d, 0, -1} : Vec3{4, d - 4, -1};
      EXPECT_NEAR(length(s[i].p - want), 0, 1e-12) << c.what << " at " << d;
      Vec3 dir = d <= 4 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};  // a sample at a corner lies on the first segment
      EXPECT_EQ(s[i].dir, dir) << c.what << " at " << d;
    }
  }
}

TEST(CutIndex, PassGap) {
  struct Case {
    const char* what;
    bool split;  // the way back is a run of its own
    double x, y, along;
    double want;
  };
  const Case cases[] = {
      {"one straight pass alone", false, 5, -10, 0, 3},
      {"the pass beside, far along the same run", false, 5, 0, 5, 2},
      {"the turn of a zigzag is the same stretch", false, 9.9, 0, 9.9, 3},
      {"the same place on another run is a neighbour", true, 9.9, 0, 9.9, 2},
  };
  for (const Case& c : cases) {
    Toolpath tp = emptyJob(6);
    if (c.split) {
      run(*tp, {{0, 0}, {10, 0}, {10, 2}}, -1);
      run(*tp, {{10, 2}, {0, 2}}, -1);
    } else {
      run(*tp, {{0, 0}, {10, 0}, {10, 2}, {0, 2}}, -1);
    }
    run(*tp, {{0, -10}, {10, -10}}, -1);
    CutIndex ix = buildCutIndex(*tp);
    CutHit h = nearestCut(ix, c.x, c.y, 0, 1, false);
    ASSERT_GE(h.segment, 0) << c.what;
    const CutSegment& s = ix->segments[static_cast<size_t>(h.segment)];
    EXPECT_NEAR(passGap(ix, c.x, c.y, s.run, c.along, 3), c.want, 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace mirsel
