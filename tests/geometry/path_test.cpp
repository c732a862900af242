/*
 * Exercises path building, shape functions, bulge arcs, evaluation, transforms, reversal and
 * 45-degree snapping. A vertex holds the kind, bulge and control points of the segment that starts
 * at it, and a closed path has one more segment running from its last vertex back to its first.
 * The tests build a path, run one operation on it and compare the outcome with a formula or
 * hand-worked value. Bulge is the tangent of a quarter of the sweep, positive when
 * counter-clockwise, which ties the arc tests together. On an open path the last vertex starts
 * nothing, so two tests plant leftover arc data there to see how it is treated.
 */
#include "geometry/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "base/errors.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"

namespace mirsel {
namespace {

constexpr double kPiPath = std::numbers::pi;
// The bulge of a quarter circle: tan(pi / 8) = sqrt(2) - 1, since an arc sweeps 4 * atan(bulge).
constexpr double kBeta = 0.41421356237309503;

// Compares axis by axis, so the distance may reach tol * sqrt(2). A tol of 0 demands equal
// coordinates.
void expectNear(Vec2 got, Vec2 want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

// An open path with one segment of every kind, curving both ways.
Path mixedPath() {
  // Gives five vertices and four segments: 0 is the line, 1 the first arc, 2 the cubic and 3 the
  // clockwise arc. Tests below rely on these indices and end points. The last bulge of -2.5 sweeps
  // about 273 degrees, so an arc of more than half a circle is covered too.
  Path p = newPath(false);
  moveTo(p, 0, 0);
  lineTo(p, 10, 0);
  arcTo(p, 10, 10, 0.7);
  cubicTo(p, 5, 14, 2, 3, -3, 8);
  arcTo(p, -6, 2, -2.5);
  return p;
}

// The end is dropped when both axes lie within 1e-7 of the start, so (0, 2e-7) stays although its
// x matches. A lone vertex is its own start and must survive, while two equal ones shrink to one.
TEST(PathBuild, ClosePathDropsOnlyANearDuplicateEnd) {
  struct Case {
    const char* name;
    std::vector<Vec2> pts;
    size_t verts;
  } cases[] = {
      {"within 1e-7", {{0, 0}, {5, 0}, {5, 5}, {5e-8, 5e-8}}, 3},
      {"beyond 1e-7", {{0, 0}, {5, 0}, {5, 5}, {2e-7, 2e-7}}, 4},
      {"one axis beyond", {{0, 0}, {5, 0}, {5, 5}, {0, 2e-7}}, 4},
      {"single vertex", {{1, 1}}, 1},
      {"two equal vertices", {{1, 1}, {1, 1}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Path p = pathFromPoints(c.pts, false);
    closePath(p);
    EXPECT_TRUE(p.closed);
    EXPECT_EQ(p.verts.size(), c.verts);
  }
}

// The third vertex repeats (0, 0) and is removed. The half-circle arc leading to it is stored on
// vertex 1, so it lives on as the closing segment, and the two remaining vertices still make two
// segments.
TEST(PathBuild, ClosingKeepsTheSegmentDataOfTheVertexBefore) {
  Path p = newPath(false);
  moveTo(p, 0, 0);
  lineTo(p, 4, 0);
  arcTo(p, 0, 0, 1);
  closePath(p);
  ASSERT_EQ(p.verts.size(), 2u);
  EXPECT_EQ(p.verts[1].kind, SegmentKind::arc);
  EXPECT_EQ(p.verts[1].bulge, 1);
  EXPECT_EQ(segmentCount(p), 2);
}

TEST(PathBuild, SegmentDataSitsOnTheVertexBefore) {
  Path p = newPath(false);
  lineTo(p, 1, 1);  // empty path: only appends
  arcTo(p, 5, 1, 0.5);
  lineTo(p, 5, 5);
  ASSERT_EQ(p.verts.size(), 3u);
  // The arc to (5, 1) was recorded on vertex 0 and the line to (5, 5) on vertex 1. Vertex 2 has no
  // segment yet and reads as a line.
  EXPECT_EQ(p.verts[0].kind, SegmentKind::arc);
  EXPECT_EQ(p.verts[0].bulge, 0.5);
  EXPECT_EQ(p.verts[1].kind, SegmentKind::line);
  EXPECT_EQ(p.verts[2].kind, SegmentKind::line);

  // A bulge below 1e-12 is a line, and the old bulge field stays as it was.
  p.verts[2].bulge = 0.25;
  arcTo(p, 9, 9, 1e-13);
  EXPECT_EQ(p.verts[2].kind, SegmentKind::line);
  EXPECT_EQ(p.verts[2].bulge, 0.25);

  // With no vertex to start from, the cubic leaves just its end point (5, 6). The arc then starts
  // there, and c1 is still zero, so no control point leaked through.
  Path q = newPath(false);
  cubicTo(q, 1, 2, 3, 4, 5, 6);
  arcTo(q, 7, 7, 1);
  ASSERT_EQ(q.verts.size(), 2u);
  EXPECT_EQ(q.verts[0].kind, SegmentKind::arc);  // the cubic's data was dropped with no vertex to hold it
  EXPECT_EQ(q.verts[0].c1, (Vec2{0, 0}));
}

// A quadratic can be written exactly as a cubic, so the tolerance covers rounding alone. Steps of
// 0.125 are exact in binary, which makes the loop reach u = 1 itself.
TEST(PathBuild, QuadIsTheSameCurveAsItsCubic) {
  Vec2 s{1, 2}, c{4, 9}, t{8, -1};
  Path p = newPath(false);
  moveTo(p, s.x, s.y);
  quadTo(p, c.x, c.y, t.x, t.y);
  ASSERT_EQ(p.verts.size(), 2u);
  EXPECT_EQ(p.verts[0].kind, SegmentKind::bezier);
  for (double u = 0; u <= 1; u += 0.125) {
    Vec2 q = s * ((1 - u) * (1 - u)) + c * (2 * u * (1 - u)) + t * (u * u);
    expectNear(pointAt(p, 0, u), q, 1e-12);
  }
  // As with the other segment calls, an empty path gains the end point and loses the curve.
  Path e = newPath(false);
  quadTo(e, 1, 1, 2, 2);
  ASSERT_EQ(e.verts.size(), 1u);
  EXPECT_EQ(e.verts[0].kind, SegmentKind::line);
}

TEST(PathShapes, CircleAndRoundedRect) {
  Path c = circlePath(1, 2, 3);
  EXPECT_TRUE(c.closed);
  ASSERT_EQ(c.verts.size(), 4u);
  for (const PathVertex& v : c.verts) {
    EXPECT_EQ(v.kind, SegmentKind::arc);
    EXPECT_EQ(v.bulge, kBeta);
  }
  // The circle starts at its rightmost point, (1 + 3, 2), and goes on to the top, so it runs
  // counter-clockwise.
  expectNear(c.verts[0].p, {4, 2}, 0);
  expectNear(c.verts[1].p, {1, 5}, 0);

  Path r = roundedRectPath(0, 0, 10, 4, 100);
  ASSERT_EQ(r.verts.size(), 8u);
  EXPECT_TRUE(r.closed);
  expectNear(r.verts[0].p, {2, 0}, 0);  // the radius was cut to half the shorter side
  // The last vertex starts the closing segment, which here is a corner arc returning to (2, 0)
  // rather than a side.
  EXPECT_EQ(r.verts[7].kind, SegmentKind::arc);
  Bounds b = pathBounds(r);
  EXPECT_NEAR(b.minX, 0, 1e-12);
  EXPECT_NEAR(b.maxX, 10, 1e-12);
  EXPECT_NEAR(b.maxY, 4, 1e-12);
  // Each rounded corner of radius 2 loses 4 - pi of its 2 by 2 square. Four of them take (4 - pi)
  // * 4, about 3.43, from the 40 of the full rectangle.
  EXPECT_NEAR(polygonArea(flattenPath(r, 1e-4)), 40 - (4 - kPiPath) * 4, 1e-3);

  // A zero radius must leave out the corner arcs altogether instead of adding arcs of no length.
  Path sharp = roundedRectPath(1, 1, 5, 5, 0);
  ASSERT_EQ(sharp.verts.size(), 4u);
  for (const PathVertex& v : sharp.verts) EXPECT_EQ(v.kind, SegmentKind::line);
}

// A circular arc cannot follow an ellipse with unequal radii, so those quarters have to be cubics.
// Equal radii keep the exact arcs.
TEST(PathShapes, EllipseIsArcsOnlyWhenRound) {
  Path round = ellipsePath(5, 5, 3, 3);
  ASSERT_EQ(round.verts.size(), 4u);
  for (const PathVertex& v : round.verts) EXPECT_EQ(v.kind, SegmentKind::arc);
  Path oval = ellipsePath(5, 5, 4, 2);
  ASSERT_EQ(oval.verts.size(), 4u);
  for (const PathVertex& v : oval.verts) EXPECT_EQ(v.kind, SegmentKind::bezier);
  // Cubic quarters lie a little outside the true ellipse (at most 2.8e-4 of the radius).
  EXPECT_NEAR(polygonArea(flattenPath(oval, 1e-4)), kPiPath * 8, kPiPath * 8 * 1e-3);
}

TEST(PathShapes, StarAndPolygon) {
  // Five tips give ten vertices, alternating between the outer radius 10 and the inner radius 4
  // and starting with a tip.
  Path s = starPath(1, 1, 10, 4, 5, 0);
  ASSERT_EQ(s.verts.size(), 10u);
  expectNear(s.verts[0].p, {1, 11}, 1e-12);  // straight above the centre
  EXPECT_NEAR(dist(s.verts[1].p, {1, 1}), 4, 1e-12);
  // Counts below three are raised to three: one tip becomes a star of six vertices, and the -7
  // sides asked for below become a triangle.
  Path few = starPath(0, 0, 2, 1, 1, 0.3);
  EXPECT_EQ(few.verts.size(), 6u);
  Path sq = polygonPath(0, 0, 1, 4, 0);
  ASSERT_EQ(sq.verts.size(), 4u);
  expectNear(sq.verts[0].p, {0, 1}, 1e-12);
  // A square with circumradius 1 has diagonals of 2, hence area 2 * 2 / 2 = 2. The positive sign
  // shows the direction.
  EXPECT_NEAR(polygonArea(flattenPath(sq, 0.1)), 2, 1e-12);  // counter-clockwise
  EXPECT_EQ(polygonPath(0, 0, 1, -7, 0).verts.size(), 3u);
}

TEST(ArcGeometry, FromBulge) {
  // Whatever the bulge, the arc runs from p0 to p1 and its middle lies bulge * chord / 2 from the
  // chord's middle, to the right of the chord for a counter-clockwise arc.
  struct Case {
    const char* name;
    Vec2 p0, p1;
    double bulge;
  } cases[] = {
      {"half ccw", {0, 0}, {2, 0}, 1},       {"half cw", {0, 0}, {2, 0}, -1},
      {"quarter", {1, 0}, {0, 1}, kBeta},    {"small cw", {3, -1}, {-2, 4}, -0.2},
      {"more than half", {0, 0}, {0, 5}, 3}, {"more than half cw", {1, 1}, {-4, -2}, -2.5},
      {"nearly full", {0, 0}, {1, 0}, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArcGeom a = arcFromBulge(c.p0, c.p1, c.bulge);
    double chord = dist(c.p0, c.p1);
    // Rounding grows with the radius, so the tolerance does too. Bulge 20 on a chord of 1 gives a
    // radius of 1 * (1 + 400) / 80, about 5.01.
    double tol = 1e-9 * std::max(1.0, a.radius);
    EXPECT_NEAR(a.sweep, 4 * std::atan(c.bulge), 1e-15);
    EXPECT_EQ(a.ccw, c.bulge > 0);
    EXPECT_NEAR(a.endAngle, a.startAngle + a.sweep, 1e-15);
    // Follows from chord = 2 * r * sin(sweep / 2). The absolute value keeps the radius positive
    // for clockwise arcs.
    EXPECT_NEAR(a.radius, chord / (2 * std::sin(std::fabs(a.sweep) / 2)), tol);
    expectNear(arcPointAt(a, 0), c.p0, tol);
    expectNear(arcPointAt(a, 1), c.p1, tol);
    // Subtracting perp moves to the right of the chord. For the half circle from (0, 0) to (2, 0)
    // this gives (1, 0) - (0, 1) * 1 = (1, -1), and a negative bulge lands on the other side.
    Vec2 mid = (c.p0 + c.p1) * 0.5 - perp((c.p1 - c.p0) / chord) * (c.bulge * chord / 2);
    expectNear(arcPointAt(a, 0.5), mid, tol);
    EXPECT_NEAR(dist(arcPointAt(a, 0.3), a.center), a.radius, tol);
    // Going back from the centre must return the bulge that was put in. The error is taken
    // relative to the bulge because the tangent steepens as the arc nears a full turn.
    EXPECT_NEAR(bulgeFromCenter(c.p0, c.p1, a.center, a.ccw), c.bulge, 1e-9 * std::fabs(c.bulge));
  }
  ArcGeom h = arcFromBulge({0, 0}, {2, 0}, 1);
  expectNear(h.center, {1, 0}, 1e-15);
  EXPECT_DOUBLE_EQ(h.radius, 1);
}

TEST(ArcGeometry, DegenerateArcs) {
  struct Case {
    const char* name;
    Vec2 p0, p1;
    double bulge;
  } cases[] = {{"tiny bulge", {0, 0}, {4, 2}, 1e-13}, {"tiny chord", {1, 1}, {1 + 1e-13, 1}, 1}};
  // Both cases would otherwise divide by almost nothing. The agreed fallback is a centre at the
  // chord's middle, half the chord as radius and no sweep.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArcGeom a = arcFromBulge(c.p0, c.p1, c.bulge);
    expectNear(a.center, (c.p0 + c.p1) * 0.5, 1e-15);
    EXPECT_DOUBLE_EQ(a.radius, dist(c.p0, c.p1) / 2);
    EXPECT_EQ(a.sweep, 0);
    EXPECT_EQ(a.startAngle, 0);
    EXPECT_FALSE(a.ccw);
  }
  // With equal end points the arc is a full turn, whose bulge tan(pi / 2) has no finite value. A
  // huge number stands in for it, and its sign still tells the direction.
  EXPECT_GT(bulgeFromCenter({1, 0}, {1, 0}, {0, 0}, true), 1e15);  // a full circle
  EXPECT_LT(bulgeFromCenter({1, 0}, {1, 0}, {0, 0}, false), -1e15);
  EXPECT_DOUBLE_EQ(bulgeForSweep(kPiPath), 1);
}

// Equal angles mean a full circle, not an empty arc. Sweeps over half a turn are split in two:
// from 0 counter-clockwise to -pi / 2 covers 3 * pi / 2, giving two arcs of 3 * pi / 4 with bulge
// tan(3 * pi / 16).
TEST(ArcGeometry, ArcPathBySweep) {
  struct Case {
    const char* name;
    double a0, a1;
    bool ccw;
    size_t verts;
    double bulge;
  } cases[] = {
      {"full ccw", 0.3, 0.3, true, 3, 1},
      {"full cw", 0.3, 0.3, false, 3, -1},
      {"quarter ccw", 0, kPiPath / 2, true, 2, std::tan(kPiPath / 8)},
      {"three quarters the long way", 0, -kPiPath / 2, true, 3, std::tan(3 * kPiPath / 16)},
      {"quarter cw", 0, -kPiPath / 2, false, 2, -std::tan(kPiPath / 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Path p = arcPath(2, 3, 5, c.a0, c.a1, c.ccw);
    EXPECT_FALSE(p.closed);
    ASSERT_EQ(p.verts.size(), c.verts);
    for (size_t i = 0; i + 1 < c.verts; ++i) {
      EXPECT_EQ(p.verts[i].kind, SegmentKind::arc);
      EXPECT_NEAR(p.verts[i].bulge, c.bulge, 1e-15);
    }
    // Zero tolerance: the end has to come from a1 directly, not from angles added up piece by
    // piece.
    expectNear(p.verts.back().p, {2 + 5 * std::cos(c.a1), 3 + 5 * std::sin(c.a1)}, 0);
  }
  Path full = arcPath(0, 0, 1, 0.3, 0.3, true);
  EXPECT_EQ(full.verts.front().p, full.verts.back().p);
}

TEST(PathEval, AccessorsAndErrors) {
  Path p = pathFromPoints({{0, 0}, {4, 0}, {4, 3}}, false);
  EXPECT_EQ(segmentCount(p), 2);
  expectNear(endPoint(p), {4, 3}, 0);
  // nextPoint wraps to the first vertex even on an open path, whereas segmentCount and endPoint
  // depend on the closed flag.
  expectNear(nextPoint(p, 2), {0, 0}, 0);
  p.closed = true;
  EXPECT_EQ(segmentCount(p), 3);
  expectNear(endPoint(p), {0, 0}, 0);
  // A single closed vertex has nowhere to go, so it counts no segment.
  EXPECT_EQ(segmentCount(pathFromPoints({{1, 1}}, true)), 0);

  Path empty = newPath(true);
  EXPECT_THROW(startPoint(empty), IndexError);
  EXPECT_THROW(endPoint(empty), IndexError);
  EXPECT_THROW(pointAt(p, 3, 0.5), IndexError);
  EXPECT_THROW(tangentAt(p, -1, 0.5), IndexError);
  EXPECT_THROW(nextPoint(empty, 0), IndexError);
}

TEST(PathEval, TangentFollowsThePoints) {
  Path p = mixedPath();
  for (int i = 0; i < segmentCount(p); ++i)
    for (double t : {0.0, 0.3, 0.5, 0.9}) {
      SCOPED_TRACE(testing::Message() << "segment " << i << " t " << t);
      // A central difference stands in for the derivative, and dividing by its length also checks
      // that tangentAt returns unit vectors. At t = 0 the lower sample is taken just before the
      // segment's start.
      double h = 1e-6;
      Vec2 d = pointAt(p, i, t + h) - pointAt(p, i, t - h);
      expectNear(tangentAt(p, i, t), d / length(d), 1e-6);
    }
  expectNear(pointAt(p, 1, 0), {10, 0}, 1e-12);
  expectNear(pointAt(p, 1, 1), {10, 10}, 1e-12);
  expectNear(pointAt(p, 2, 1), {-3, 8}, 1e-12);
}

// Control points sitting on the ends make the cubic's derivative vanish there. The answer is the
// zero vector, not NaN, so a caller must be ready for a tangent without direction.
TEST(PathEval, DegenerateSegmentsHaveNoDirection) {
  Path b = newPath(false);
  moveTo(b, 1, 1);
  cubicTo(b, 1, 1, 5, 5, 5, 5);
  expectNear(tangentAt(b, 0, 0), {0, 0}, 0);
  expectNear(tangentAt(b, 0, 1), {0, 0}, 0);
  Path l = pathFromPoints({{2, 2}, {2, 2}}, false);
  expectNear(tangentAt(l, 0, 0.5), {0, 0}, 0);
}

TEST(PathEval, CollapsedArcIsItsChord) {
  // An arc with no bulge left (as a file may hold it) is the straight segment between its ends.
  Path p = pathFromPoints({{0, 0}, {0, 2}}, false);
  p.verts[0].kind = SegmentKind::arc;
  p.verts[0].bulge = 0;
  expectNear(pointAt(p, 0, 0.5), {0, 1}, 1e-15);
  expectNear(tangentAt(p, 0, 0.5), {0, 1}, 1e-15);
  // Uneven scaling turns real arcs into cubics, but an arc without bulge comes out as a plain
  // line.
  Path t = transformPath(p, scaling(2, 1));
  ASSERT_EQ(t.verts.size(), 2u);
  EXPECT_EQ(t.verts[0].kind, SegmentKind::line);
  expectNear(t.verts[1].p, {0, 2}, 0);
}

// Largest distance of the Bézier segments of p, mapped back by inv, from the circle (c, r).
double maxCircleError(const Path& p, const Affine2& inv, Vec2 c, double r) {
  double worst = 0;
  // The transformed arc is part of an ellipse, so its points are mapped back before their distance
  // to the centre is measured. Steps of 1/64 are exact and include both ends.
  for (int i = 0; i < segmentCount(p); ++i)
    for (double t = 0; t <= 1; t += 1.0 / 64)
      worst = std::max(worst, std::fabs(dist(applyAffine(inv, pointAt(p, i, t)), c) - r));
  return worst;
}

TEST(PathTransform, SimilarityKeepsArcs) {
  Path c = circlePath(1, 2, 3);
  // A mirror keeps the shape of circles but swaps their direction, so arcs stay arcs with the
  // bulge's sign flipped.
  Path m = transformPath(c, scaling(-1, 1));
  ASSERT_EQ(m.verts.size(), 4u);
  for (const PathVertex& v : m.verts) {
    EXPECT_EQ(v.kind, SegmentKind::arc);
    EXPECT_EQ(v.bulge, -kBeta);
  }
  expectNear(m.verts[0].p, {-4, 2}, 0);
  EXPECT_LT(polygonArea(flattenPath(m, 0.01)), 0);  // mirrored: now clockwise

  // Scales first, then rotates, then moves. Bulge is a ratio, so such a transform must leave it
  // exactly unchanged while lengths grow by 2.5.
  Affine2 sim = mulAffine(translation(5, -2), mulAffine(rotation(0.4), scaling(2.5, 2.5)));
  Path s = transformPath(mixedPath(), sim);
  Path orig = mixedPath();
  for (size_t i = 0; i < orig.verts.size(); ++i) {
    EXPECT_EQ(s.verts[i].kind, orig.verts[i].kind);
    EXPECT_EQ(s.verts[i].bulge, orig.verts[i].bulge);
  }
  EXPECT_NEAR(pathLength(s), 2.5 * pathLength(orig), 1e-4 * pathLength(s));
}

// Arcs are cut into pieces of at most a quarter turn. Bulge 3 sweeps about 286 degrees and needs
// four, while an exact quarter must not spill into a second through rounding.
TEST(PathTransform, OtherTransformsTurnArcsIntoBeziers) {
  struct Case {
    const char* name;
    double bulge;
    size_t pieces;
  } cases[] = {
      {"small", 0.1, 1},  {"quarter", kBeta, 1},    {"half", 1, 2},
      {"half cw", -1, 2}, {"three quarters", 3, 4}, {"nearly full cw", -30, 4},
  };
  Affine2 m{2, 0.3, 0.5, 1.2, 3, 4};
  Affine2 inv = invertAffine(m);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Path p = newPath(false);
    moveTo(p, 1, 1);
    arcTo(p, 4, 5, c.bulge);
    lineTo(p, 7, 5);
    Path t = transformPath(p, m);
    ASSERT_EQ(t.verts.size(), c.pieces + 2);
    for (size_t j = 0; j < c.pieces; ++j) {
      EXPECT_EQ(t.verts[j].kind, SegmentKind::bezier);
      EXPECT_EQ(t.verts[j].bulge, 0);
    }
    expectNear(t.verts[0].p, applyAffine(m, {1, 1}), 1e-12);
    expectNear(t.verts[c.pieces].p, applyAffine(m, {4, 5}), 1e-12);
    EXPECT_EQ(t.verts[c.pieces].kind, SegmentKind::line);
    ArcGeom a = arcFromBulge({1, 1}, {4, 5}, c.bulge);
    // Cuts off the trailing line, whose points are not on the circle.
    Path arcOnly = t;
    arcOnly.verts.resize(c.pieces + 1);
    // A cubic quarter deviates from its circle by at most 2.8e-4 of the radius.
    EXPECT_LT(maxCircleError(arcOnly, inv, a.center, a.radius), 3e-4 * a.radius);
  }
  Path half = transformPath(arcPath(0, 0, 1, 0, kPiPath, true), scaling(2, 1));
  EXPECT_EQ(half.verts.size(), 3u);
}

TEST(PathTransform, StaleArcOnTheLastVertexOfAnOpenPathIsCopied) {
  Path p = pathFromPoints({{0, 0}, {10, 0}, {10, 5}}, false);
  p.verts[2].kind = SegmentKind::arc;  // left over from a closed path; starts no segment
  p.verts[2].bulge = 0.5;
  Affine2 m = scaling(2, 1);
  Path t = transformPath(p, m);
  ASSERT_EQ(t.verts.size(), 3u);
  expectNear(t.verts[2].p, {20, 5}, 0);
  EXPECT_EQ(t.verts[2].kind, SegmentKind::arc);
  EXPECT_EQ(t.verts[2].bulge, 0.5);
  // The path draws straight lines alone, so flattening before or after the transform must give
  // identical points. Any use of the leftover arc would break the equality.
  Polyline want = flattenPath(p, 0.01);
  for (Vec2& q : want) q = applyAffine(m, q);
  EXPECT_EQ(flattenPath(t, 0.01), want);

  // Closed, the same vertex starts the closing arc, which does become Béziers.
  p.closed = true;
  // Bulge 0.5 sweeps about 106 degrees, more than a quarter, so the closing arc takes two cubics
  // and adds one vertex.
  Path tc = transformPath(p, m);
  EXPECT_EQ(tc.verts.size(), 4u);
  EXPECT_EQ(tc.verts[2].kind, SegmentKind::bezier);
  EXPECT_EQ(tc.verts[3].kind, SegmentKind::bezier);
}

TEST(PathTransform, ComposedAndInverted) {
  Affine2 n = mulAffine(rotationAbout(0.7, 2, 3), scaling(1.5, 1.5));
  Affine2 m = mulAffine(translation(-4, 1), scalingAbout(1, -2, 1, 1));
  Path p = mixedPath();
  Path twice = transformPath(transformPath(p, n), m);
  // mulAffine(m, n) applies n first and m second, the same order as the nested calls above.
  Path once = transformPath(p, mulAffine(m, n));
  ASSERT_EQ(twice.verts.size(), once.verts.size());
  for (int i = 0; i < segmentCount(once); ++i)
    for (double t : {0.0, 0.25, 0.6, 1.0}) expectNear(pointAt(twice, i, t), pointAt(once, i, t), 1e-9);

  // n only rotates, moves and scales evenly, so arcs survive both ways and can be compared vertex
  // by vertex.
  Path back = transformPath(transformPath(p, n), invertAffine(n));
  ASSERT_EQ(back.verts.size(), p.verts.size());
  for (size_t i = 0; i < p.verts.size(); ++i) {
    expectNear(back.verts[i].p, p.verts[i].p, 1e-12);
    EXPECT_EQ(back.verts[i].kind, p.verts[i].kind);
    EXPECT_NEAR(back.verts[i].bulge, p.verts[i].bulge, 1e-15);
  }
}

TEST(PathReverse, ClosedTriangle) {
  Vec2 a{0, 0}, b{4, 0}, c{0, 3};
  Path t = pathFromPoints({a, b, c}, true);
  // Plain reversal starts at the old last vertex. The keep-start form rotates that ring so it
  // begins at a again, which sends old index 1 to 2.
  Path r = reversePath(t);
  ASSERT_EQ(r.verts.size(), 3u);
  EXPECT_TRUE(r.closed);
  EXPECT_EQ(r.verts[0].p, c);
  EXPECT_EQ(r.verts[1].p, b);
  EXPECT_EQ(r.verts[2].p, a);
  Path k = reversePathKeepStart(t);
  EXPECT_EQ(k.verts[0].p, a);
  EXPECT_EQ(k.verts[1].p, c);
  EXPECT_EQ(k.verts[2].p, b);
  EXPECT_EQ(reversedVertexIndex(3, true, 1), 2);
}

TEST(PathReverse, TracesTheSameCurveBackwards) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    Path p = mixedPath();
    p.closed = closed;
    p.verts.back().kind = SegmentKind::arc;  // the closing segment, when there is one, is an arc
    p.verts.back().bulge = 0.4;
    Path r = reversePath(p);
    int n = static_cast<int>(p.verts.size()), segs = segmentCount(p);
    ASSERT_EQ(segmentCount(r), segs);
    for (int j = 0; j < segs; ++j) {
      // Reversed segment j runs from old vertex n - 1 - j to n - 2 - j, which is old segment n - 2
      // - j backwards. With five closed vertices, j = 4 gives -1, wrapped to 4, the closing
      // segment.
      int src = ((n - 2 - j) % n + n) % n;
      for (double t : {0.0, 0.2, 0.5, 1.0}) {
        expectNear(pointAt(r, j, t), pointAt(p, src, 1 - t), 1e-9);
        expectNear(tangentAt(r, j, t), -tangentAt(p, src, 1 - t), 1e-9);
      }
    }
    // The arc planted on the last vertex started no segment while the path was open, so it must
    // not turn up on the reversed path.
    if (!closed) {
      EXPECT_EQ(r.verts.back().kind, SegmentKind::line);
      EXPECT_EQ(r.verts.back().bulge, 0);
    }
    EXPECT_NEAR(polygonArea(flattenPath(r, 0.01)), -polygonArea(flattenPath(p, 0.01)), 0.05);
  }
}

TEST(PathReverse, KeepStartMatchesReversedVertexIndex) {
  for (bool closed : {false, true})
    for (int n = 0; n <= 5; ++n) {
      std::vector<Vec2> pts;
      // The points (i, i * i) are all different, so a wrong index cannot match by chance.
      for (int i = 0; i < n; ++i) pts.push_back({static_cast<double>(i), static_cast<double>(i * i)});
      Path p = pathFromPoints(pts, false);
      p.closed = closed;
      Path k = reversePathKeepStart(p);
      ASSERT_EQ(k.verts.size(), static_cast<size_t>(n));
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(k.verts[static_cast<size_t>(reversedVertexIndex(n, closed, i))].p, pts[i]);
    }
  // An index out of range, or any index into an empty path, comes back unchanged.
  EXPECT_EQ(reversedVertexIndex(0, true, 3), 3);
  EXPECT_EQ(reversedVertexIndex(4, false, -2), -2);
  EXPECT_EQ(reversePath(newPath(true)).verts.size(), 0u);
  Path one = pathFromPoints({{1, 2}}, true);
  one.verts[0].kind = SegmentKind::arc;
  one.verts[0].bulge = 1;
  Path r1 = reversePath(one);
  EXPECT_EQ(r1.verts[0].kind, SegmentKind::line);
  EXPECT_EQ(r1.verts[0].bulge, 0);
}

TEST(Snap, To45Degrees) {
  // Snapping projects the vector onto the nearest of eight directions, so its length may change.
  // (1, 1.1) projects onto the diagonal with length 2.1 / sqrt(2), giving (1.05, 1.05).
  double d = 2.1 / std::sqrt(2.0);
  struct Case {
    double dx, dy;
    Vec2 v;
    double angle;
  } cases[] = {
      {3, 1, {3, 0}, 0},
      {1, 1.1, {d / std::sqrt(2.0), d / std::sqrt(2.0)}, kPiPath / 4},
      {0, 0, {0, 0}, 0},
      {-2, 0.1, {-2, 0}, kPiPath},
      {0.1, -5, {0, -5}, -kPiPath / 2},
      {2, -2, {2, -2}, -kPiPath / 4},
      {1e-13, 0, {1e-13, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    Snap45 s = snap45(c.dx, c.dy);
    expectNear(s.vec, c.v, 1e-12);
    EXPECT_NEAR(s.angle, c.angle, 1e-15);
  }
  EXPECT_EQ(snap45(0.1, -5).vec.x, 0);  // exactly on the axis, no rounding residue
}

}  // namespace
}  // namespace mirsel
