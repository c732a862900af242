/*
 * Exercises the corner treatments (fillet, chamfer, dog-bone and T-bone notches) on small paths
 * whose results can be worked out by hand. Most cases build a three-point path, treat vertex 1 and
 * check the returned path, the size actually used, the flag for a reduced size and the message. In
 * the results checked here a treated corner becomes two vertices, and the segment that leaves the
 * first of them is the new piece. Fillets are also taken out again, which must restore the corner.
 * The last cases cover whole paths and input that has no usable geometry.
 */
#include "vectors/corners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

constexpr double kPi = std::numbers::pi;

// The tolerance is an absolute distance, so it suits the coordinates of about 10 used here and
// would be too strict for very large ones.
bool near(Vec2 a, Vec2 b, double eps = 1e-9) { return dist(a, b) <= eps; }

// The path is open, so only vertex 1 has a segment on both sides; 0 and 2 are ends.
Path ell(Vec2 a, Vec2 b, Vec2 c) { return pathFromPoints({a, b, c}, false); }

TEST(Corners, Checks) {
  const Path p = ell({0, 0}, {10, 0}, {10, 10});
  // The ends of an open path lack an incoming or an outgoing segment, so no kind of treatment
  // applies to them.
  EXPECT_EQ(treatCorner(p, 0, CornerKind::round, 1, {}, false).message, "Not a corner");
  EXPECT_EQ(treatCorner(p, 2, CornerKind::round, 1, {}, false).message, "Not a corner");
  EXPECT_EQ(treatCorner(p, 0, CornerKind::round, 0, {}, false).message, "Not a corner");  // the corner test comes first
  EXPECT_EQ(treatCorner(p, 1, CornerKind::chamfer, 0, {}, false).message, "The size must be more than 0");
  EXPECT_EQ(treatCorner(p, 1, CornerKind::dogBone, -2, {}, false).message, "The size must be more than 0");
  // The bend is measured as the change of direction, not as the angle between the edges. 0.9
  // degrees counts as smooth, so the smallest bend accepted as a corner lies above that.
  const double a = 0.9 * kPi / 180;  // a bend of 0.9 degrees
  const Path slight = ell({0, 0}, {10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)});
  EXPECT_FALSE(isCorner(slight, 1));
  EXPECT_EQ(treatCorner(slight, 1, CornerKind::round, 1, {}, false).message, "Not a corner");
  EXPECT_TRUE(isCorner(p, 1));
  // The turn is signed: a left turn, from +x to +y, gives +90 degrees, and the mirrored path below
  // gives -90. An end vertex gives 0.
  EXPECT_NEAR(cornerTurn(p, 1), kPi / 2, 1e-15);
  EXPECT_NEAR(cornerTurn(ell({0, 0}, {10, 0}, {10, -10}), 1), -kPi / 2, 1e-15);
  EXPECT_EQ(cornerTurn(p, 0), 0);
  EXPECT_FALSE(cornerSegments(p, 0).has_value());
  const Path square = rectPath(0, 0, 10, 10);
  ASSERT_TRUE(cornerSegments(square, 0).has_value());
  // On a closed path vertex 0 is a corner too: its incoming segment is the closing one, number 3
  // of 0 to 3, and its outgoing segment is 0.
  EXPECT_EQ(cornerSegments(square, 0)->in, 3);
  EXPECT_EQ(cornerSegments(square, 0)->out, 0);
  EXPECT_EQ(cornerKindText(CornerKind::round), "Round");
  EXPECT_EQ(cornerKindText(CornerKind::chamfer), "Chamfer");
  EXPECT_EQ(cornerKindText(CornerKind::dogBone), "Dog-bone");
  EXPECT_EQ(cornerKindText(CornerKind::tBone), "T-bone");
  // An out-of-range kind has no text, yet treating a corner with one still works, as the next
  // check shows.
  EXPECT_EQ(cornerKindText(CornerKind(4)), "");
  // Kinds above 3 fillet.
  const CornerResult r = treatCorner(p, 1, CornerKind(9), 2, {}, false);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.path.verts[1].kind, SegmentKind::arc);
}

TEST(Corners, FilletOnARightAngle) {
  // Both turn directions run through the same checks, because the side of the centre and the sign
  // of the bulge must follow the turn.
  for (double turn : {1.0, -1.0}) {
    const Path p = ell({0, 0}, {10, 0}, {10, 10 * turn});
    const CornerResult r = filletCorner(p, 1, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.reduced);
    EXPECT_EQ(r.size, 2);
    EXPECT_TRUE(r.message.empty());
    ASSERT_EQ(r.path.verts.size(), 4u);
    // At a right angle the tangent points lie r / tan(45°) = r from the corner, so radius 2 cuts
    // the edges at x = 8 and at |y| = 2.
    EXPECT_TRUE(near(r.path.verts[1].p, {8, 0}));
    EXPECT_TRUE(near(r.path.verts[2].p, {10, 2 * turn}));
    EXPECT_EQ(r.path.verts[1].kind, SegmentKind::arc);
    // A bulge is the tangent of a quarter of the swept angle. The fillet sweeps 90 degrees, hence
    // tan(22.5°), about 0.414, positive for a left turn.
    EXPECT_NEAR(r.path.verts[1].bulge, turn * std::tan(kPi / 8), 1e-9);
    EXPECT_EQ(r.path.verts[2].kind, SegmentKind::line);
    // Tangent to both lines, with radius 2 about (8, ±2).
    const ArcGeom arc = arcFromBulge(r.path.verts[1].p, r.path.verts[2].p, r.path.verts[1].bulge);
    EXPECT_NEAR(arc.radius, 2, 1e-9);
    EXPECT_TRUE(near(arc.center, {8, 2 * turn}));
    EXPECT_TRUE(near(tangentAt(r.path, 1, 0), tangentAt(r.path, 0, 1)));
    EXPECT_TRUE(near(tangentAt(r.path, 1, 1), tangentAt(r.path, 2, 0)));
    // The piece holds the new arc alone, from one tangent point to the other, apart from the rest
    // of the path.
    EXPECT_EQ(r.piece.verts.size(), 2u);
    EXPECT_TRUE(near(r.piece.verts[1].p, {10, 2 * turn}));
    // Taking it out restores the corner and the vertex count.
    EXPECT_TRUE(isFillet(r.path, 1));
    EXPECT_FALSE(isFillet(p, 1));
    // The index names the vertex where the arc starts. The neighbouring lines are extended until
    // they meet at (10, 0), so the two tangent points collapse into one vertex and four vertices
    // become three.
    const FilletRemoval back = takeOutFillet(r.path, 1);
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(near(back.corner, {10, 0}));
    ASSERT_EQ(back.path.verts.size(), p.verts.size());
    for (size_t k = 0; k < p.verts.size(); ++k) EXPECT_TRUE(near(back.path.verts[k].p, p.verts[k].p));
    EXPECT_EQ(back.path.verts[1].kind, SegmentKind::line);
  }
  // A plain corner has no arc after it, so there is nothing to take out and the result says so
  // through ok.
  EXPECT_FALSE(takeOutFillet(ell({0, 0}, {10, 0}, {10, 10}), 1).ok);
}

// With a curved neighbour the tangent points no longer follow from the corner angle alone. The
// checks therefore test what defines the fillet, its distance to each edge, instead of fixed
// coordinates.
TEST(Corners, FilletBetweenALineAndAnArc) {
  // A line coming down at 45 degrees into a quarter circle of radius 10 about (10, 10).
  Path p = newPath(false);
  moveTo(p, 0, 10);
  lineTo(p, 10, 0);
  arcTo(p, 20, 10, std::tan(kPi / 8));
  const CornerResult r = filletCorner(p, 1, 1);
  ASSERT_TRUE(r.ok);
  const ArcGeom fillet = arcFromBulge(r.path.verts[1].p, r.path.verts[2].p, r.path.verts[1].bulge);
  EXPECT_NEAR(fillet.radius, 1, 1e-7);
  // One radius from the line, and inside the arc's circle by one radius.
  EXPECT_NEAR(distToSegment({0, 10}, {10, 0}, fillet.center), 1, 1e-7);
  EXPECT_NEAR(dist(fillet.center, {10, 10}), 9, 1e-7);
  // The trimmed arc still lies on its circle.
  EXPECT_NEAR(dist(r.path.verts[2].p, {10, 10}), 10, 1e-9);
  // Trimming shortens the arc, so its bulge has to be recomputed for the shorter chord; keeping
  // the old bulge would change the radius from 10.
  const ArcGeom rest = arcFromBulge(r.path.verts[2].p, r.path.verts[3].p, r.path.verts[2].bulge);
  EXPECT_NEAR(rest.radius, 10, 1e-9);
}

// Radius 5 would need 5 units of each edge, but they are 1 long. The fillet is made with a smaller
// radius, just under 1, and size reports the radius used, not the one asked for.
TEST(Corners, FilletThatDoesNotFit) {
  const CornerResult r = filletCorner(ell({0, 0}, {1, 0}, {1, 1}), 1, 5);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.reduced);
  EXPECT_GT(r.size, 0.9);
  EXPECT_LT(r.size, 1);
  const ArcGeom arc = arcFromBulge(r.path.verts[1].p, r.path.verts[2].p, r.path.verts[1].bulge);
  EXPECT_NEAR(arc.radius, r.size, 1e-6);
  // Edges of 1e-7 are refused with a message rather than given a microscopic arc.
  EXPECT_EQ(filletCorner(ell({0, 0}, {1e-7, 0}, {1e-7, 1e-7}), 1, 1).message, "No room for a fillet at this corner");
}

TEST(Corners, Chamfer) {
  const CornerResult r = chamferCorner(ell({0, 0}, {10, 0}, {10, 5}), 1, 20);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.reduced);
  // The cut may use at most 0.999 of the shorter edge, here 0.999 * 5 = 4.995, so a short stub of
  // that edge remains.
  EXPECT_DOUBLE_EQ(r.size, 0.999 * 5);
  ASSERT_EQ(r.path.verts.size(), 4u);
  EXPECT_TRUE(near(r.path.verts[1].p, {10 - 4.995, 0}));
  EXPECT_TRUE(near(r.path.verts[2].p, {10, 4.995}));
  EXPECT_EQ(r.path.verts[1].kind, SegmentKind::line);
  const CornerResult fits = chamferCorner(ell({0, 0}, {10, 0}, {10, 5}), 1, 2);
  EXPECT_FALSE(fits.reduced);
  // The size is the distance from the corner along each edge, not the length of the cut: size 2
  // gives (8, 0) and (10, 2), a cut about 2.83 long.
  EXPECT_TRUE(near(fits.piece.verts[0].p, {8, 0}));
  EXPECT_TRUE(near(fits.piece.verts[1].p, {10, 2}));
  EXPECT_EQ(chamferCorner(ell({0, 0}, {1e-7, 0}, {1e-7, 1e-7}), 1, 1).message, "No room for a chamfer at this corner");
  // On a Bézier edge the cut lies at that distance along the curve.
  Path bez = newPath(false);
  moveTo(bez, 0, 0);
  lineTo(bez, 10, 0);
  cubicTo(bez, 12, 3, 14, 6, 10, 10);
  const CornerResult b = chamferCorner(bez, 1, 3);
  ASSERT_TRUE(b.ok);
  Polyline pts;
  flattenCubic(b.path.verts[2].p, b.path.verts[2].c1, b.path.verts[2].c2, b.path.verts[3].p, 1e-6, pts, true);
  Polyline whole;
  flattenCubic({10, 0}, {12, 3}, {14, 6}, {10, 10}, 1e-6, whole, true);
  // Vertex 2 starts what is left of the curve. Its flattened length must be 3 less than that of
  // the whole curve, which a cut at a straight-line distance of 3 would miss.
  EXPECT_NEAR(polylineLength(whole, false) - polylineLength(pts, false), 3, 1e-3);
}

TEST(Corners, DogBone) {
  for (double turn : {1.0, -1.0}) {
    const Path p = ell({0, 0}, {10, 0}, {10, 10 * turn});
    const double r = 1.5;
    const CornerResult res = notchCorner(p, 1, r, CornerKind::dogBone, {}, false);
    ASSERT_TRUE(res.ok);
    EXPECT_FALSE(res.reduced);
    ASSERT_EQ(res.path.verts.size(), 4u);
    // The ends lie sqrt(2) * r from the corner, about 2.121 for r = 1.5. Their chord is then 2r, a
    // diameter, so the half circle on it passes through the corner, and its centre is r away from
    // it.
    EXPECT_TRUE(near(res.path.verts[1].p, {10 - std::sqrt(2.0) * r, 0}, 1e-9));
    EXPECT_TRUE(near(res.path.verts[2].p, {10, turn * std::sqrt(2.0) * r}, 1e-9));
    // A half circle through the corner point.
    EXPECT_NEAR(res.path.verts[1].bulge, turn, 1e-9);
    const ArcGeom arc = arcFromBulge(res.path.verts[1].p, res.path.verts[2].p, res.path.verts[1].bulge);
    EXPECT_NEAR(arc.radius, r, 1e-9);
    EXPECT_NEAR(dist(arc.center, {10, 0}), r, 1e-9);
    double nearest = 1e9;
    // By symmetry the corner lies at the middle of the arc, which sample k = 500 hits.
    for (int k = 0; k <= 1000; ++k) nearest = std::min(nearest, dist(pointAt(res.path, 1, k / 1000.0), {10, 0}));
    EXPECT_LT(nearest, 1e-5);
    // The cutter of radius r fits into the notch: its centre is r from every edge.
    EXPECT_NEAR(distToSegment({0, 0}, {10, 0}, arc.center), std::fabs(arc.center.y), 1e-12);
  }
  EXPECT_EQ(notchCorner(ell({0, 0}, {1e-7, 0}, {1e-7, 1e-7}), 1, 1, CornerKind::dogBone, {}, false).message,
            "No room for a notch at this corner");
  // Too big for its edges: made smaller.
  const CornerResult small = notchCorner(ell({0, 0}, {1, 0}, {1, 1}), 1, 5, CornerKind::dogBone, {}, false);
  ASSERT_TRUE(small.ok);
  EXPECT_TRUE(small.reduced);
  // The notch needs sqrt(2) * r of each edge, so with edges of length 1 the radius cannot exceed 1
  // / sqrt(2), about 0.707.
  EXPECT_LT(small.size, 1 / std::sqrt(2.0) + 1e-6);
}

TEST(Corners, TBone) {
  const double r = 1;
  // Incoming edge longer (or equal): the notch lies along it.
  for (double outLen : {6.0, 10.0}) {
    const CornerResult res = notchCorner(ell({0, 0}, {10, 0}, {10, outLen}), 1, r, CornerKind::tBone, {}, false);
    ASSERT_TRUE(res.ok);
    ASSERT_EQ(res.path.verts.size(), 4u);
    EXPECT_TRUE(near(res.path.verts[1].p, {10 - 2 * r, 0}));
    EXPECT_TRUE(near(res.path.verts[2].p, {10, 0}));
    EXPECT_NEAR(std::fabs(res.path.verts[1].bulge), 1, 1e-9);
    EXPECT_TRUE(near(res.path.verts[3].p, {10, outLen}));
  }
  // Outgoing edge longer: along it.
  CornerResult res = notchCorner(ell({0, 0}, {6, 0}, {6, 10}), 1, r, CornerKind::tBone, {}, false);
  ASSERT_TRUE(res.ok);
  EXPECT_TRUE(near(res.path.verts[1].p, {6, 0}));
  EXPECT_TRUE(near(res.path.verts[2].p, {6, 2 * r}));
  // The pointer picks the nearer edge.
  res = notchCorner(ell({0, 0}, {10, 0}, {10, 6}), 1, r, CornerKind::tBone, {11, 4}, true);
  ASSERT_TRUE(res.ok);
  EXPECT_TRUE(near(res.path.verts[1].p, {10, 0}));
  EXPECT_TRUE(near(res.path.verts[2].p, {10, 2 * r}));
  res = notchCorner(ell({0, 0}, {10, 0}, {10, 6}), 1, r, CornerKind::tBone, {5, -1}, true);
  EXPECT_TRUE(near(res.path.verts[1].p, {8, 0}));
}

TEST(Corners, AllCorners) {
  const auto [rounded, count] = treatAllCorners(rectPath(0, 0, 10, 10), CornerKind::round, 1);
  EXPECT_EQ(count, 4);
  // Each treated corner adds one vertex, so indices shift while the path is worked through; four
  // corners turn 4 vertices into 8.
  EXPECT_EQ(rounded.verts.size(), 8u);
  EXPECT_TRUE(rounded.closed);
  int arcs = 0;
  for (const PathVertex& v : rounded.verts) arcs += v.kind == SegmentKind::arc;
  EXPECT_EQ(arcs, 4);
  // Every fillet can be taken out again.
  for (int c = 0; c < 8; ++c) EXPECT_EQ(isFillet(rounded, c), rounded.verts[size_t(c)].kind == SegmentKind::arc) << c;
  const Path circle = circlePath(0, 0, 10);
  const auto [same, none] = treatAllCorners(circle, CornerKind::round, 1);
  // The arcs of a circle join smoothly, so it has no corners and must come back with exactly equal
  // points, not merely close ones.
  EXPECT_EQ(none, 0);
  ASSERT_EQ(same.verts.size(), circle.verts.size());
  for (size_t k = 0; k < same.verts.size(); ++k) EXPECT_TRUE(same.verts[k].p == circle.verts[k].p);
  const auto [notched, n2] = treatAllCorners(rectPath(0, 0, 10, 10), CornerKind::dogBone, 0.5);
  EXPECT_EQ(n2, 4);
  EXPECT_EQ(notched.verts.size(), 8u);
}

TEST(Corners, DegenerateInputIsReportedNotRaised) {
  const double nan = std::nan("");
  const Path bad = ell({0, 0}, {nan, 0}, {10, 10});
  EXPECT_FALSE(treatCorner(bad, 1, CornerKind::round, 1, {}, false).ok);
  const Path huge = ell({0, 0}, {1e300, 0}, {1e300, 1e300});
  // Squares of 1e300 overflow to infinity. Only the absence of an exception is required here;
  // whether the treatment succeeds is left open.
  for (CornerKind k : {CornerKind::round, CornerKind::chamfer, CornerKind::dogBone, CornerKind::tBone}) EXPECT_NO_THROW(treatCorner(huge, 1, k, 1, {}, false));
  // Edges of zero length have no direction, so there is no turn to measure.
  const Path repeated = ell({0, 0}, {0, 0}, {0, 0});
  EXPECT_EQ(treatCorner(repeated, 1, CornerKind::round, 1, {}, false).message, "Not a corner");
  EXPECT_FALSE(takeOutFillet(newPath(true), 0).ok);
  EXPECT_EQ(treatAllCorners(newPath(true), CornerKind::round, 1).second, 0);
}

}  // namespace
}  // namespace mirsel
