/*
 * Checks where paths cross each other or themselves, and the sampling and nearest-parameter
 * helpers that go with it. A crossing is reported as a position on the first path: the segment
 * index plus the parameter within that segment. The tests turn positions back into points and
 * compare them with exact values, with closed formulas, with a bisection in long double, and with
 * an external Python script run on random polylines. Other cases fix the rules at vertices, path
 * ends and near misses.
 */
#include "vectors/crossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/path.h"
#include "oracle.h"

namespace mirsel {
namespace {

// Position 2.25 is parameter 0.25 on segment 2. The position at the very end of the path would
// name a segment past the last one, so the index is clamped and the parameter becomes 1. The path
// needs at least one segment.
Vec2 pointAtPosition(const Path& p, double pos) {
  const int seg = std::min(int(std::floor(pos)), segmentCount(p) - 1);
  return pointAt(p, seg, pos - seg);
}

TEST(Crossings, StraightLinesCrossExactly) {
  const Path a = pathFromPoints({{0, 0}, {10, 0}}, false);
  const Path b = pathFromPoints({{3, -5}, {3, 5}}, false);
  const std::vector<double> cuts = cutParameters(a, {b}, false);
  ASSERT_EQ(cuts.size(), 1u);
  // x = 3 on a line from 0 to 10 gives exactly 0.3, and the crossing is halfway up the second
  // line, hence u = 0.5. Straight segments are compared without a tolerance.
  EXPECT_EQ(cuts[0], 0.3);
  const PieceCrossing x = segmentCrossing({0, 0}, {10, 0}, {3, -5}, {3, 5});
  EXPECT_TRUE(x.found);
  EXPECT_EQ(x.t, 0.3);
  EXPECT_EQ(x.u, 0.5);
  EXPECT_FALSE(segmentCrossing({0, 0}, {10, 0}, {0, 1}, {10, 1}).found);  // parallel
  // The extended lines would meet at x = 11, which is t = 1.1 and so beyond the first segment's
  // end.
  EXPECT_FALSE(segmentCrossing({0, 0}, {10, 0}, {11, -1}, {11, 1}).found);
}

TEST(Crossings, LineAndArcMeetOnTheCircle) {
  // A slanted line across a half circle of radius 10 about the origin.
  Path arc = newPath(false);
  moveTo(arc, 10, 0);
  // Bulge 1 is a counter-clockwise half circle, here the upper one through (0, 10). The line stays
  // near y = 3, so both of its crossings with the full circle lie on this half.
  arcTo(arc, -10, 0, 1);
  const Vec2 p0{-20, 3}, p1{20, 3.5};
  const Path line = pathFromPoints({p0, p1}, false);
  // The circle-line formula: |p0 + s d|^2 = r^2.
  const Vec2 d = p1 - p0;
  const double A = dot(d, d), B = 2 * dot(p0, d), C = dot(p0, p0) - 100;
  const double disc = std::sqrt(B * B - 4 * A * C);
  // The smaller root comes first, so the expected points run from left to right, in the line's own
  // direction.
  const std::vector<Vec2> expect = {p0 + d * ((-B - disc) / (2 * A)), p0 + d * ((-B + disc) / (2 * A))};

  const std::vector<double> onLine = cutParameters(line, {arc}, false);
  ASSERT_EQ(onLine.size(), 2u);
  for (size_t k = 0; k < 2; ++k) EXPECT_LT(dist(pointAtPosition(line, onLine[k]), expect[k]), 1e-7);
  const std::vector<double> onArc = cutParameters(arc, {line}, false);
  ASSERT_EQ(onArc.size(), 2u);
  // The arc runs counter-clockwise from (10, 0): it meets the right-hand crossing first.
  for (size_t k = 0; k < 2; ++k) EXPECT_LT(dist(pointAtPosition(arc, onArc[k]), expect[1 - k]), 1e-7);
}

TEST(Crossings, LineAndBezierMeetOnTheCurve) {
  // The control points pull the curve up and then down, so it meets the level three times.
  const Vec2 b0{0, 0}, c1{3, 12}, c2{7, -10}, b3{10, 6};
  Path curve = newPath(false);
  moveTo(curve, b0.x, b0.y);
  cubicTo(curve, c1.x, c1.y, c2.x, c2.y, b3.x, b3.y);
  const double level = 1.7;
  const Path line = pathFromPoints({{-1, level}, {11, level}}, false);
  // The curve's roots of y(t) = level, by bisection in long double on each monotone stretch.
  auto y = [&](long double t) {
    const long double s = 1 - t;
    return s * s * s * b0.y + 3 * s * s * t * c1.y + 3 * s * t * t * c2.y + t * t * t * b3.y - level;
  };
  auto x = [&](long double t) {
    const long double s = 1 - t;
    return s * s * s * b0.x + 3 * s * s * t * c1.x + 3 * s * t * t * c2.x + t * t * t * b3.x;
  };
  std::vector<Vec2> expect;
  const int steps = 1000;
  for (int k = 0; k < steps; ++k) {
    long double lo = (long double)k / steps, hi = (long double)(k + 1) / steps;
    // Without a sign change in this step there is no root to refine. The roots are collected in
    // order of rising t.
    if ((y(lo) < 0) == (y(hi) < 0)) continue;
    // Halving 200 times goes beyond the precision of long double, so the bracket ends as small as
    // it can get.
    for (int it = 0; it < 200; ++it) {
      const long double mid = (lo + hi) / 2;
      if ((y(mid) < 0) == (y(lo) < 0))
        lo = mid;
      else
        hi = mid;
    }
    expect.push_back({double(x(lo)), level});
  }
  ASSERT_EQ(expect.size(), 3u);
  const std::vector<double> onCurve = cutParameters(curve, {line}, false);
  ASSERT_EQ(onCurve.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_LT(dist(pointAtPosition(curve, onCurve[k]), expect[k]), 1e-7) << k;
  const std::vector<double> onLine = cutParameters(line, {curve}, false);
  ASSERT_EQ(onLine.size(), 3u);
  // The curve's x grows steadily with t, so the crossings come in the same order along the line as
  // along the curve.
  for (size_t k = 0; k < 3; ++k) EXPECT_LT(dist(pointAtPosition(line, onLine[k]), expect[k]), 1e-7) << k;
}

TEST(Crossings, VerticesAndEnds) {
  // Through the vertex (10, 0), seen from both of its segments: one position.
  const Path corner = pathFromPoints({{0, 0}, {10, 0}, {10, 10}}, false);
  const Path diagonal = pathFromPoints({{5, -5}, {15, 5}}, false);
  std::vector<double> cuts = cutParameters(corner, {diagonal}, false);
  // The end of segment 0 and the start of segment 1 are both position 1, and the two hits must
  // merge into a single cut.
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_NEAR(cuts[0], 1, 1e-6);
  // A closed path crossed at its first vertex, found also as the end of its last segment: 0.
  const Path square = rectPath(0, 0, 10, 10);
  const Path throughOrigin = pathFromPoints({{-5, 5}, {5, -5}}, false);
  cuts = cutParameters(square, {throughOrigin}, false);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0], 0);
  // An open path crossed only at its ends has none.
  const Path open = pathFromPoints({{0, 0}, {10, 0}}, false);
  const Path atEnds = pathFromPoints({{0, -1}, {0, 1}, {10, 1}, {10, -1}}, false);
  // Positions 0 and 1 are the ends of the open path; a cut there would separate nothing, so they
  // are dropped.
  EXPECT_TRUE(cutParameters(open, {atEnds}, false).empty());
  // A line that stops 5e-8 short of the path still crosses it.
  const Path shortOf = pathFromPoints({{4, 3}, {4, 5e-8}}, false);
  cuts = cutParameters(open, {shortOf}, false);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_NEAR(cuts[0], 0.4, 1e-12);
  // A gap of 5e-8 is bridged and one of 2e-7 is not, so the tolerance lies between them.
  EXPECT_TRUE(cutParameters(open, {pathFromPoints({{4, 3}, {4, 2e-7}}, false)}, false).empty());
  // Paths without segments.
  EXPECT_TRUE(cutParameters(newPath(false), {open}, true).empty());
  EXPECT_TRUE(cutParameters(open, {newPath(false), pathFromPoints({{1, 1}}, false)}, true).empty());
}

TEST(Crossings, FigureEightCrossesItselfOnlyWhenAsked) {
  const Path eight = pathFromPoints({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, true);
  EXPECT_TRUE(cutParameters(eight, {}, false).empty());
  const std::vector<double> cuts = cutParameters(eight, {}, true);
  // The single crossing at (5, 5) lies on segments 0 and 2, halfway along each, and so gives two
  // positions, 0.5 and 2.5.
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_NEAR(cuts[0], 0.5, 1e-12);
  EXPECT_NEAR(cuts[1], 2.5, 1e-12);
  // Neighbouring segments share a vertex but do not cross there.
  EXPECT_TRUE(cutParameters(rectPath(0, 0, 5, 5), {}, true).empty());
}

TEST(Crossings, RandomPolylinesAgreeWithShapely) {
  // The fixed seed gives the same cases on each run, so the case number in a failure message can
  // be reproduced.
  std::mt19937_64 rng(20261213);
  std::uniform_real_distribution<double> coord(0, 100);
  std::string cases;
  std::vector<std::pair<Path, std::vector<Path>>> all;
  for (int c = 0; c < 40; ++c) {
    auto randomPath = [&](int n, bool closed) {
      Polyline pts;
      for (int k = 0; k < n; ++k) pts.push_back({coord(rng), coord(rng)});
      return std::make_pair(pathFromPoints(pts, closed), pts);
    };
    auto [path, pts] = randomPath(3 + c % 7, c % 3 == 0);
    // Within a case the first polyline is the path being cut and those after it are the cutters,
    // the same split that is kept in all for the comparison.
    cases += "case\n" + vectorstest::polylineLine(pts, path.closed);
    std::vector<Path> others;
    // There are one to three cutters of two to six points, and only the second one is closed.
    for (int o = 0; o < 1 + c % 3; ++o) {
      auto [other, opts] = randomPath(2 + (c + o) % 5, o == 1);
      cases += vectorstest::polylineLine(opts, other.closed);
      others.push_back(other);
    }
    all.push_back({path, others});
  }
  const std::string file = testsupport::scratchPath("crossing-cases.txt");
  testsupport::writeFile(file, cases);
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/crossings.py", file}, &out, &out), 0) << out;
  std::remove(file.c_str());
  std::istringstream lines(out);
  int checked = 0;
  for (size_t c = 0; c < all.size(); ++c) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<double> nums = vectorstest::readNumbers(line);
    ASSERT_FALSE(nums.empty());
    // Each output line answers one case, in input order: the number of crossings, then that many x
    // y pairs. With a count of 2 the second point is nums[3], nums[4].
    const size_t count = size_t(nums[0]);
    std::vector<Vec2> expect;
    for (size_t k = 0; k < count; ++k) expect.push_back({nums[1 + 2 * k], nums[2 + 2 * k]});
    const std::vector<double> cuts = cutParameters(all[c].first, all[c].second, false);
    ASSERT_EQ(cuts.size(), expect.size()) << "case " << c;
    // The script's points need not come in path order, so each cut is matched to its nearest
    // expected point. The equal counts checked above keep missing or extra crossings from going
    // unnoticed.
    for (double pos : cuts) {
      const Vec2 p = pointAtPosition(all[c].first, pos);
      double best = 1e300;
      for (Vec2 e : expect) best = std::min(best, dist(p, e));
      EXPECT_LT(best, 1e-9) << "case " << c;
    }
    checked += int(cuts.size());
  }
  // Guards against a run in which hardly any paths cross and the comparisons prove nothing.
  EXPECT_GT(checked, 40);
}

TEST(Crossings, ParameterOfAPointOnASegment) {
  Path p = newPath(false);
  moveTo(p, 10, 0);
  arcTo(p, 0, 10, std::tan(std::numbers::pi / 8));
  cubicTo(p, 0, 20, 10, 20, 10, 30);
  lineTo(p, 20, 30);
  // Scaling by 1.5 about the arc's centre, the origin, moves the point off the curve but keeps its
  // angle, so the parameter stays 0.3.
  EXPECT_NEAR(segmentParamAt(p, 0, pointAt(p, 0, 0.3) * 1.5, 0.5), 0.3, 1e-12);
  EXPECT_NEAR(segmentParamAt(p, 1, pointAt(p, 1, 0.7) + Vec2{0.01, 0}, 0.6), 0.7, 1e-3);
  EXPECT_NEAR(segmentParamAt(p, 1, pointAt(p, 1, 0.7), 0.6), 0.7, 1e-9);
  // The point projects straight down to x = 12.5 on the line from x = 10 to 20, giving 0.25. The
  // next point projects to -1 and is held at 0.
  EXPECT_NEAR(segmentParamAt(p, 2, {12.5, 40}, 0.5), 0.25, 1e-12);
  EXPECT_EQ(segmentParamAt(p, 2, {0, 0}, 0.5), 0);
  // The derivative of an arc is its tangent times its length.
  const Vec2 d = segmentDerivative(p, 0, 0.5);
  // The quarter circle of radius 10 is 10 * pi / 2, about 15.71, long, and the parameter covers it
  // at constant speed.
  EXPECT_NEAR(length(d), 10 * std::numbers::pi / 2, 1e-9);
}

TEST(Crossings, SamplingCounts) {
  Path p = newPath(false);
  moveTo(p, 0, 0);
  lineTo(p, 10, 0);
  arcTo(p, 0, 10, 1e300);  // a bulge that makes a full circle of a short chord
  cubicTo(p, 1e300, 1e300, -1e300, 1e300, 5, 5);
  EXPECT_EQ(sampleSegment(p, 0, 0.002).points.size(), 2u);
  EXPECT_LE(sampleSegment(p, 1, 0.002).points.size(), 8000u);
  // Control points this large would call for an endless number of samples, so the count is capped
  // at 2000 pieces, which makes 2001 points.
  EXPECT_EQ(sampleSegment(p, 2, 0.002).points.size(), 2001u);
  Path nan = pathFromPoints({{0, 0}, {std::nan(""), 1}}, false);
  nan.verts[0].kind = SegmentKind::bezier;
  // With a NaN coordinate no size can be computed; the count must still be a small definite
  // number, 4 pieces.
  EXPECT_EQ(sampleSegment(nan, 0, 0.002).points.size(), 5u);
}

}  // namespace
}  // namespace mirsel
