#include "geometry/offset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/boolean.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/stroke.h"
#include "ringcheck.h"

namespace mirsel {
namespace {

using geometrytest::normalisedProblem;
using geometrytest::rect;
using geometrytest::reversed;

constexpr double kPiOffset = std::numbers::pi;

// Distance from p to the nearest edge of the lines (closed rings when closed).
double distToLines(const Polygons& lines, bool closed, Vec2 p) {
  double best = std::numeric_limits<double>::infinity();
  for (const Polyline& l : lines) {
    const size_t n = l.size();
    if (n == 1) best = std::min(best, dist(l[0], p));
    const size_t edges = closed ? n : (n ? n - 1 : 0);
    for (size_t i = 0; i < edges; ++i) best = std::min(best, distToSegment(l[i], l[(i + 1) % n], p));
  }
  return best;
}

// Points every `step` along the lines, ends and corners included.
std::vector<Vec2> samples(const Polygons& lines, bool closed, double step) {
  std::vector<Vec2> out;
  for (const Polyline& l : lines) {
    const size_t n = l.size();
    const size_t edges = closed ? n : (n ? n - 1 : 0);
    if (n == 1) out.push_back(l[0]);
    for (size_t i = 0; i < edges; ++i) {
      Vec2 a = l[i], b = l[(i + 1) % n];
      int m = std::max(1, int(std::ceil(dist(a, b) / step)));
      for (int k = 0; k < m; ++k) out.push_back(lerp(a, b, double(k) / m));
    }
    if (!closed && n > 1) out.push_back(l.back());
  }
  return out;
}

double hausdorff(const Polygons& a, bool aClosed, const Polygons& b, bool bClosed) {
  double h = 0;
  for (Vec2 p : samples(a, aClosed, 0.05)) h = std::max(h, distToLines(b, bClosed, p));
  for (Vec2 p : samples(b, bClosed, 0.05)) h = std::max(h, distToLines(a, aClosed, p));
  return h;
}

double perimeter(const Polygons& rings) {
  double s = 0;
  for (const Polyline& r : rings) s += polylineLength(r, true);
  return s;
}

// The distance from the input that every vertex of an offset keeps: exactly |d| within the
// tolerance, except that mitres reach out to 4 |d|.
void expectVerticesAtDistance(const Polygons& result, const Polygons& input, bool inputClosed, double d,
                              double tol, JoinKind kind, const std::string& name) {
  const double hi = (kind == JoinKind::miter ? 4 * std::fabs(d) : std::fabs(d)) + tol;
  for (const Polyline& r : result) {
    for (Vec2 p : r) {
      double e = distToLines(input, inputClosed, p);
      EXPECT_GE(e, std::fabs(d) - tol) << name << " at (" << p.x << ", " << p.y << ")";
      EXPECT_LE(e, hi) << name << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

TEST(Offset, ArcPoints) {
  struct Case {
    const char* name;
    double start, end;
    bool ccw;
    double radius, tol;
    size_t points;
    double lastAngle;
  } cases[] = {
      // step 2 acos(0.99) = 0.2838: a quarter needs 6 chords.
      {"quarter counter-clockwise", 0, kPiOffset / 2, true, 1, 0.01, 6, kPiOffset / 2},
      {"the long way round clockwise", 0, kPiOffset / 2, false, 1, 0.01, 17, kPiOffset / 2 - 2 * kPiOffset},
      {"negative sweep turned counter-clockwise", kPiOffset / 2, 0, true, 1, 0.01, 17, 2 * kPiOffset},
      {"no sweep", 1, 1, true, 1, 0.01, 0, 0},
      {"radius within the tolerance: one chord", 0, kPiOffset, true, 0.01, 0.01, 1, kPiOffset},
      {"fine tolerance capped at 720 chords", 0, 2 * kPiOffset - 0.5, true, 1000, 1e-9, 720, 2 * kPiOffset - 0.5},
      {"negative tolerance: the finest chords, capped", 0, kPiOffset, true, 1, -0.01, 720, kPiOffset},
  };
  for (const Case& c : cases) {
    Polyline out;
    arcPoints(1, 2, c.radius, c.start, c.end, c.ccw, c.tol, out);
    ASSERT_EQ(out.size(), c.points) << c.name;
    if (!out.empty()) {
      EXPECT_NEAR(out.back().x, 1 + c.radius * std::cos(c.lastAngle), 1e-9) << c.name;
      EXPECT_NEAR(out.back().y, 2 + c.radius * std::sin(c.lastAngle), 1e-9) << c.name;
    }
    for (Vec2 p : out) EXPECT_NEAR(dist(p, {1, 2}), c.radius, 1e-9) << c.name;
  }
  Polyline none;
  arcPoints(0, 0, 1, 0, std::numeric_limits<double>::infinity(), true, 0.01, none);
  arcPoints(0, 0, 1, 0, std::numeric_limits<double>::quiet_NaN(), true, 0.01, none);
  EXPECT_TRUE(none.empty());
}

TEST(Offset, JoinKindAt) {
  std::vector<JoinOverride> o = {{{1, 1}, JoinKind::miter}, {{1, 1.00005}, JoinKind::bevel}, {{5, 5}, JoinKind::bevel}};
  EXPECT_EQ(joinKindAt({1, 1}, JoinKind::round, o), JoinKind::miter);
  EXPECT_EQ(joinKindAt({1.00009, 1}, JoinKind::round, o), JoinKind::miter);  // first within 0.0001
  EXPECT_EQ(joinKindAt({5, 5.0002}, JoinKind::round, o), JoinKind::round);
  EXPECT_EQ(joinKindAt({5, 5}, JoinKind::miter, {}), JoinKind::miter);
}

TEST(Offset, RingStatedCases) {
  const Polyline sq = rect(0, 0, 10, 10);
  // A 10 degree spike: the meeting point lies about 11.5 d from the vertex, beyond 4 d.
  const double t = 10 * kPiOffset / 180;
  const Polyline spike = {{0, 0}, {20, 0}, {20 + 30 * std::cos(kPiOffset - t), 30 * std::sin(t)}};
  const Polyline frame[] = {rect(0, 0, 20, 20), reversed(rect(5, 5, 15, 15))};
  const Polyline thinHole[] = {rect(0, 0, 20, 20), reversed(rect(5, 5, 15, 6.5))};
  struct Case {
    const char* name;
    Polygons rings;
    double d;
    JoinKind kind;
    double area;
    size_t rings_, points;  // points 0: not checked
  } cases[] = {
      {"round grows with quarter circles", {sq}, 1, JoinKind::round, 140 + kPiOffset, 1, 0},
      {"mitre grows to a 12 x 12 square", {sq}, 1, JoinKind::miter, 144, 1, 4},
      {"bevel cuts the corners", {sq}, 1, JoinKind::bevel, 142, 1, 8},
      {"shrink keeps sharp corners, round", {sq}, -1, JoinKind::round, 64, 1, 4},
      {"shrink keeps sharp corners, mitre", {sq}, -1, JoinKind::miter, 64, 1, 4},
      {"shrink keeps sharp corners, bevel", {sq}, -1, JoinKind::bevel, 64, 1, 4},
      {"shrink by half the width", {sq}, -5, JoinKind::round, 0, 0, 0},
      {"shrink by more than half the width", {sq}, -7, JoinKind::miter, 0, 0, 0},
      {"clockwise ring alone, growing", {reversed(sq)}, 1, JoinKind::round, 0, 0, 0},
      {"clockwise ring alone, shrinking", {reversed(sq)}, -1, JoinKind::round, 0, 0, 0},
      {"hole shrinks as the outer ring grows", {frame[0], frame[1]}, 1, JoinKind::miter, 22 * 22 - 8 * 8, 2, 8},
      {"hole narrower than 2 closes", {thinHole[0], thinHole[1]}, 1, JoinKind::miter, 22 * 22, 1, 4},
      {"no rings", {}, 1, JoinKind::round, 0, 0, 0},
      {"collapsed ring", {{{1, 1}, {1, 1}, {1, 1}}}, 1, JoinKind::round, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Polygons r = offsetPolygons(c.rings, c.d, 0.01, c.kind);
    EXPECT_NEAR(polygonsArea(r), c.area, 0.02 + 0.001 * c.area) << c.name;
    EXPECT_EQ(r.size(), c.rings_) << c.name;
    if (c.points) {
      EXPECT_EQ(geometrytest::pointCount(r), c.points) << c.name;
    }
    EXPECT_EQ(normalisedProblem(r), "") << c.name;
  }

  // The spike with a mitre: bevelled, so no point lies farther than 4 d from the input.
  Polygons s = offsetPolygons({spike}, 1, 0.01, JoinKind::miter);
  ASSERT_EQ(s.size(), 1u);
  expectVerticesAtDistance(s, {spike}, true, 1, 0.01, JoinKind::miter, "spike");
  double far = 0;
  for (Vec2 p : s[0]) far = std::max(far, distToLines({spike}, true, p));
  EXPECT_LT(far, 2);  // a mitre there would lie 11.5 away

  // Rounded corners lie on circles of radius 1 about the square's corners.
  Polygons round = offsetPolygons({sq}, 1, 0.01, JoinKind::round);
  expectVerticesAtDistance(round, {sq}, true, 1, 0.01, JoinKind::round, "round square");
}

TEST(Offset, ReversalCorner) {
  // A ring that runs out to (10, 0) and back: it turns back on itself at both ends.
  const Polyline needle = {{0, 0}, {10, 0}, {5, 0}};
  Polygons round = offsetPolygons({needle}, 1, 0.01, JoinKind::round);
  Polygons mitre = offsetPolygons({needle}, 1, 0.01, JoinKind::miter);
  ASSERT_EQ(round.size(), 1u);
  ASSERT_EQ(mitre.size(), 1u);
  // Round caps at both ends: a stadium; the mitre bevels each end straight across.
  EXPECT_NEAR(polygonsArea(round), 20 + kPiOffset, 0.05);
  EXPECT_NEAR(polygonsArea(mitre), 20, 0.05);
  EXPECT_EQ(normalisedProblem(round), "");
  EXPECT_EQ(normalisedProblem(mitre), "");
}

TEST(Offset, TinyDistanceReturnsInputUnchanged) {
  const Polyline bow = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};  // self-intersecting, clockwise lobe
  for (double d : {0.0, 5e-13, -5e-13}) {
    Polygons r = offsetPolygons({bow, reversed(rect(0, 0, 1, 1))}, d, 0.01, JoinKind::round);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(std::equal(r[0].begin(), r[0].end(), bow.begin(), bow.end()));
  }
}

TEST(Offset, Overrides) {
  const Polyline sq = rect(0, 0, 10, 10);
  // Only the corner at (10, 10) stays sharp.
  Polygons r = offsetPolygons({sq}, 1, 0.01, JoinKind::round, {{{10, 10}, JoinKind::miter}});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(polygonsArea(r), 140 + 0.75 * kPiOffset + 1, 0.02);
  bool sharp = false;
  for (Vec2 p : r[0]) sharp = sharp || (std::fabs(p.x - 11) < 1e-9 && std::fabs(p.y - 11) < 1e-9);
  EXPECT_TRUE(sharp);
  EXPECT_EQ(normalisedProblem(r), "");
}

TEST(Offset, RingsAgreeWithOracle) {
  auto records = geometrytest::readFixture(std::string(MIRSEL_TEST_DATA) + "/offset_cases.txt");
  ASSERT_GT(records.size(), 20u);
  for (const auto& rec : records) {
    const std::vector<double>* params = rec.get("params");
    ASSERT_TRUE(params && params->size() == 3) << rec.name;
    const double d = (*params)[0], tol = (*params)[2];
    const JoinKind kind = JoinKind((*params)[1]);
    if (rec.get("area")) {
      Polygons r = offsetPolygons(rec.a, d, tol, kind);
      EXPECT_EQ(normalisedProblem(r), "") << rec.name;
      EXPECT_NEAR(polygonsArea(r), (*rec.get("area"))[0], tol * perimeter(r) + 1e-6) << rec.name;
      EXPECT_LT(hausdorff(r, true, rec.b, true), 2 * tol) << rec.name;
      expectVerticesAtDistance(r, rec.a, true, d, tol, kind, rec.name);
    } else {
      ASSERT_EQ(rec.a.size(), 1u);
      Polygons r = offsetOpenPolyline(rec.a[0], d, tol, kind);
      EXPECT_LT(hausdorff(r, false, rec.b, false), 2 * tol) << rec.name;
      expectVerticesAtDistance(r, rec.a, false, d, tol, kind, rec.name);
      // On the requested side: right of the input's direction for a positive distance.
      for (const Polyline& l : r) {
        for (Vec2 p : l) {
          const Polyline& in = rec.a[0];
          size_t best = 0;
          double bd = std::numeric_limits<double>::infinity();
          for (size_t i = 0; i + 1 < in.size(); ++i) {
            double e = distToSegment(in[i], in[i + 1], p);
            if (e < bd - 1e-12) bd = e, best = i;
          }
          double side = cross(in[best + 1] - in[best], p - in[best]);
          if (std::fabs(side) > 1e-6) {
            EXPECT_EQ((side < 0), (d > 0)) << rec.name;
          }
        }
      }
    }
  }
}

TEST(Offset, OpenStatedCases) {
  // A straight line two units to its right: same direction and length.
  Polygons r = offsetOpenPolyline({{0, 0}, {10, 0}}, 2, 0.01, JoinKind::round);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 2u);
  EXPECT_NEAR(r[0][0].x, 0, 1e-12);
  EXPECT_NEAR(r[0][0].y, -2, 1e-12);
  EXPECT_NEAR(r[0][1].x, 10, 1e-12);
  EXPECT_NEAR(r[0][1].y, -2, 1e-12);

  // An L turning left, offset right: the outer corner is joined by kind.
  const Polyline ell = {{0, 0}, {10, 0}, {10, 10}};
  struct Case {
    JoinKind kind;
    double d;
    size_t minPoints, maxPoints;
    Vec2 corner;  // a point the result must pass through
  } cases[] = {
      {JoinKind::miter, 1, 3, 3, {11, -1}},
      {JoinKind::bevel, 1, 4, 4, {11, 0}},
      {JoinKind::round, 1, 6, 40, {10 + std::cos(kPiOffset / 4) * 1, -std::sin(kPiOffset / 4) * 1}},
      // On the inner side the corner is sharp, at the meeting point of the offset lines.
      {JoinKind::round, -1, 3, 3, {9, 1}},
      {JoinKind::miter, -1, 3, 3, {9, 1}},
  };
  for (const Case& c : cases) {
    Polygons o = offsetOpenPolyline(ell, c.d, 0.01, c.kind);
    ASSERT_EQ(o.size(), 1u) << int(c.kind) << " " << c.d;
    EXPECT_GE(o[0].size(), c.minPoints) << int(c.kind) << " " << c.d;
    EXPECT_LE(o[0].size(), c.maxPoints) << int(c.kind) << " " << c.d;
    EXPECT_LT(distToLines(o, false, c.corner), 0.01) << int(c.kind) << " " << c.d;
    EXPECT_NEAR(o[0].front().y, -c.d, 1e-9);
    EXPECT_NEAR(o[0].back().x, 10 + c.d, 1e-9);
  }

  // A hairpin narrower than twice the distance, offset to its inner side: nothing of the result
  // comes nearer the input than the distance allows.
  const Polyline hairpin = {{0, 0}, {20, 0}, {20, 1.5}, {0, 1.5}};
  Polygons h = offsetOpenPolyline(hairpin, -1, 0.01, JoinKind::round);
  for (const Polyline& l : h) {
    for (Vec2 p : l) EXPECT_GT(distToLines({hairpin}, false, p), 0.999 - 0.01 - 1e-9);
  }

  // Degenerate input comes back deduplicated as the only polyline.
  struct Degenerate {
    Polyline in;
    double d;
    size_t points;
  } degenerate[] = {
      {{{0, 0}, {5, 0}, {5, 1e-10}, {9, 9}}, 0, 3},
      {{{3, 3}}, 1, 1},
      {{{3, 3}, {3 + 1e-10, 3}, {3, 3 - 1e-10}}, 1, 1},
      {{}, 1, 0},
  };
  for (const Degenerate& c : degenerate) {
    Polygons o = offsetOpenPolyline(c.in, c.d, 0.01, JoinKind::round);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].size(), c.points);
  }
}

TEST(Offset, Paths) {
  // Closed paths grow outwards whatever their direction, and keep it.
  for (bool reverse : {false, true}) {
    Path p = rectPath(0, 0, 10, 10);
    if (reverse) p = reversePath(p);
    const bool ccw = isCcw(flattenPath(p, 0.01));
    std::vector<Path> out = offsetPath(p, 1, 0.01, JoinKind::round);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_TRUE(out[0].closed);
    Polyline ring = flattenPath(out[0], 0.001);
    EXPECT_NEAR(std::fabs(polygonArea(ring)), 140 + kPiOffset, 0.05);
    EXPECT_EQ(isCcw(ring), ccw);
    // The rounded corners come back as arcs.
    int arcs = 0;
    for (const PathVertex& v : out[0].verts) arcs += v.kind == SegmentKind::arc;
    EXPECT_GE(arcs, 4);
  }
  // Inwards the flattened circle (a regular polygon) keeps its sharp corners: the same polygon
  // with its apothem 1 shorter.
  const size_t sides = flattenPath(circlePath(0, 0, 5), 0.01).size();
  const double apothem = 5 * std::cos(kPiOffset / sides) - 1;
  std::vector<Path> in = offsetPath(circlePath(0, 0, 5), -1, 0.01, JoinKind::round);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_NEAR(std::fabs(polygonArea(flattenPath(in[0], 0.001))),
              sides * apothem * apothem * std::tan(kPiOffset / sides), 0.02);

  Path open = newPath(false);
  moveTo(open, 0, 0);
  lineTo(open, 10, 0);
  arcTo(open, 20, 0, 1);  // a half circle below the line, counter-clockwise
  std::vector<Path> o = offsetPath(open, 1, 0.01, JoinKind::round);
  ASSERT_EQ(o.size(), 1u);
  EXPECT_FALSE(o[0].closed);
  Polyline line = flattenPath(o[0], 0.001);
  expectVerticesAtDistance({line}, {flattenPath(open, 0.001)}, false, 1, 0.02, JoinKind::round, "open path");

  Path dot = newPath(true);
  moveTo(dot, 1, 1);
  lineTo(dot, 2, 1);
  EXPECT_TRUE(offsetPath(dot, 1, 0.01, JoinKind::round).empty());
}

TEST(Stroke, StatedCases) {
  // A stadium: two sides of length 10 and two half circles.
  Polygons s = strokePolyline({{0, 0}, {10, 0}}, 1, 0.01);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_NEAR(polygonsArea(s), 20 + kPiOffset, 0.05);  // the half circles are polygons within 0.01
  EXPECT_EQ(normalisedProblem(s), "");
  expectVerticesAtDistance(s, {{{0, 0}, {10, 0}}}, false, 1, 0.01, JoinKind::round, "stadium");

  // A single point: a circle of ceil(2 pi / (2 acos(0.995))) = 32 points.
  Polygons c = strokePolyline({{3, 4}}, 2, 0.01);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].size(), 32u);
  EXPECT_GT(polygonsArea(c), 0);

  // A reversal gets a half circle on its outer side.
  Polygons rev = strokePolyline({{0, 0}, {10, 0}, {5, 0}}, 1, 0.01);
  ASSERT_EQ(rev.size(), 1u);
  EXPECT_NEAR(polygonsArea(rev), 20 + kPiOffset, 0.05);

  // Sharp back-and-forth turns closer than twice the radius overlap themselves: clean rings.
  Polyline zig;
  for (int k = 0; k < 12; ++k) zig.push_back({k * 0.5, k % 2 ? 6.0 : 0.0});
  Polygons z = strokePolyline(zig, 1, 0.01);
  EXPECT_EQ(normalisedProblem(z), "");
  expectVerticesAtDistance(z, {zig}, false, 1, 0.01, JoinKind::round, "zigzag");

  EXPECT_TRUE(strokePolyline({{0, 0}, {1, 0}}, 0, 0.01).empty());
  EXPECT_TRUE(strokePolyline({}, 1, 0.01).empty());
  EXPECT_TRUE(strokePolyline({{0, 0}}, 0.005, 0.01).empty());  // radius within the tolerance
}

}  // namespace
}  // namespace mirsel
