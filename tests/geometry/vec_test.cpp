/*
 * Checks the vector, affine, 4 x 4 matrix, box, rectangle and scalar helpers against values worked
 * out by hand and against identities such as an inverse undoing its matrix. Each test builds its
 * own inputs, so they share no state and can run in any order. Matrix results get looser limits
 * than affine ones because matrix elements are float32. In both kinds of product the right factor
 * acts on the point first.
 */
#include "geometry/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace mirsel {
namespace {

constexpr double kPiVec = std::numbers::pi;
constexpr double kInfVec = std::numeric_limits<double>::infinity();

void expectNearVec(Vec2 got, Vec2 want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

void expectAffineNear(const Affine2& g, const Affine2& w, double tol) {
  EXPECT_NEAR(g.a, w.a, tol);
  EXPECT_NEAR(g.b, w.b, tol);
  EXPECT_NEAR(g.c, w.c, tol);
  EXPECT_NEAR(g.d, w.d, tol);
  EXPECT_NEAR(g.e, w.e, tol);
  EXPECT_NEAR(g.f, w.f, tol);
}

TEST(VecText, UsesTheOneFloatForm) {
  EXPECT_EQ(formatVec2(vec2(1, 2.5)), "(1.0, 2.5)");
  EXPECT_EQ(formatVec2(vec2(-0.1, 1e17)), "(-0.1, 1e+17)");
  EXPECT_EQ(formatVec3(vec3(std::nan(""), kInfVec, -kInfVec)), "(nan, inf, -inf)");
  EXPECT_EQ(formatVec3(vec3(0, 1.5e-8, 3)), "(0.0, 1.5e-8, 3.0)");
}

// Each transform against where it must send a few points.
TEST(Affine, MapsPoints) {
  // In the last two rows only the order of the factors differs. Turning (1, 0) first gives (0, 1),
  // then the shift gives (1, 1); shifting first gives (2, 0), then the quarter turn gives (0, 2).
  struct Case {
    const char* name;
    Affine2 m;
    Vec2 in, out;
  } cases[] = {
      {"identity", identityAffine(), {3, -4}, {3, -4}},
      {"translation", translation(2, -1), {3, 4}, {5, 3}},
      {"scaling", scaling(2, -3), {1, 1}, {2, -3}},
      {"rotation quarter", rotation(kPiVec / 2), {1, 0}, {0, 1}},
      {"rotation about fixes centre", rotationAbout(0.7, 3, -2), {3, -2}, {3, -2}},
      {"rotation about", rotationAbout(kPiVec / 2, 1, 1), {2, 1}, {1, 2}},
      {"scaling about fixes centre", scalingAbout(3, 0.5, -1, 4), {-1, 4}, {-1, 4}},
      {"scaling about", scalingAbout(2, 3, 1, 1), {2, 2}, {3, 4}},
      {"rotation acts first", mulAffine(translation(1, 0), rotation(kPiVec / 2)), {1, 0}, {1, 1}},
      {"translation acts first", mulAffine(rotation(kPiVec / 2), translation(1, 0)), {1, 0}, {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectNearVec(applyAffine(c.m, c.in), c.out, 1e-12);
  }
}

TEST(Affine, ComposedEqualsAppliedInTurn) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int k = 0; k < 50; ++k) {
    Affine2 m{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
    Affine2 n{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
    Vec2 p{u(rng), u(rng)};
    expectNearVec(applyAffine(mulAffine(m, n), p), applyAffine(m, applyAffine(n, p)), 1e-12);
  }
}

TEST(Affine, InverseUndoesTheTransform) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int k = 0; k < 50; ++k) {
    Affine2 m{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
    // Near a zero determinant the inverse's elements grow large and rounding could break the 1e-10
    // limit, so such matrices are skipped and fewer than 50 may be checked.
    if (std::fabs(m.a * m.d - m.b * m.c) < 0.05) continue;
    Affine2 inv = invertAffine(m);
    expectAffineNear(mulAffine(m, inv), identityAffine(), 1e-10);
    expectAffineNear(mulAffine(inv, m), identityAffine(), 1e-10);
  }
  Affine2 composed = mulAffine(rotationAbout(0.3, 5, 6), scalingAbout(2, -0.5, 1, 2));
  Vec2 p{7, -3};
  expectNearVec(applyAffine(invertAffine(composed), applyAffine(composed, p)), p, 1e-12);
}

TEST(Affine, SingularInvertsToIdentityButTinyScalesStillInvert) {
  // The translation (5, 6) is dropped too: the result is the exact identity, as the tolerance of 0
  // demands. The next matrix is singular because 1 * 4 - 2 * 2 = 0.
  expectAffineNear(invertAffine(Affine2{0, 0, 0, 0, 5, 6}), identityAffine(), 0);
  expectAffineNear(invertAffine(Affine2{1, 2, 2, 4, 1, 1}), identityAffine(), 0);
  // Determinant 1e-200: far below any float32 range, still a regular transform.
  Affine2 tiny = scaling(1e-100, 1e-100);
  tiny.e = 3e-100;
  Affine2 inv = invertAffine(tiny);
  EXPECT_DOUBLE_EQ(inv.a, 1e100);
  EXPECT_DOUBLE_EQ(inv.d, 1e100);
  EXPECT_DOUBLE_EQ(inv.e, -3);
}

TEST(Affine, MirrorAndScale) {
  // The scale is the square root of the determinant's size, and a negative determinant means
  // mirrored: scaling(2, -8) has -16, so mirrored with scale 4; scaling(-2, -2) has +4, so not
  // mirrored, with scale 2.
  struct Case {
    const char* name;
    Affine2 m;
    bool mirrored;
    double scale;
  } cases[] = {
      {"identity", identityAffine(), false, 1},
      {"rotation", rotation(2.5), false, 1},
      {"rotation about", rotationAbout(-1, 4, 4), false, 1},
      {"flip x", scaling(-1, 1), true, 1},
      {"flip y, scaled", scaling(2, -8), true, 4},
      {"shear", Affine2{1, 0, 3, 1, 0, 0}, false, 1},
      {"half-turn keeps orientation", scaling(-2, -2), false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isMirrored(c.m), c.mirrored);
    EXPECT_NEAR(scaleFactor(c.m), c.scale, 1e-12);
  }
}

// Elements are stored column by column, so a translation's x, y and z, the top of column 3, sit at
// 12, 13 and 14.
float el(const Mat4& m, int r, int c) {
  return m.m[static_cast<size_t>(4 * c + r)];
}

TEST(Mat4, ElementsRoundedToFloat32) {
  Mat4 t = translation3(0.1, 0.2, 0.3);
  EXPECT_EQ(t.m[12], 0.1f);
  EXPECT_EQ(t.m[13], 0.2f);
  EXPECT_EQ(t.m[14], 0.3f);
  EXPECT_EQ(t.m[15], 1.0f);
  Mat4 s = scaling3(2, 3, 4);
  EXPECT_EQ(s.m[0], 2.0f);
  EXPECT_EQ(s.m[5], 3.0f);
  EXPECT_EQ(s.m[10], 4.0f);
  Mat4 rz = rotationZ(kPiVec / 2);
  Vec3 p = projectPoint(rz, 1, 0, 5);
  EXPECT_NEAR(p.x, 0, 1e-7);
  EXPECT_NEAR(p.y, 1, 1e-7);
  EXPECT_NEAR(p.z, 5, 1e-7);
}

TEST(Mat4, ProductAppliesRightFactorFirst) {
  Mat4 m = mulMat4(translation3(1, 2, 3), scaling3(2, 2, 2));
  Vec3 p = projectPoint(m, 1, 1, 1);
  EXPECT_NEAR(p.x, 3, 1e-6);
  EXPECT_NEAR(p.y, 4, 1e-6);
  EXPECT_NEAR(p.z, 5, 1e-6);
}

TEST(Mat4, InverseTimesMatrixIsIdentity) {
  Mat4 mats[] = {
      mulMat4(perspective(0.8, 1.5, 0.1, 100), lookAt({3, -4, 5}, {0, 0, 0}, {0, 0, 1})),
      ortho(-10, 30, -5, 15, -1, 50),
      mulMat4(translation3(4, 5, 6), mulMat4(rotationZ(1.1), scaling3(2, 0.5, 3))),
  };
  for (const Mat4& m : mats) {
    Mat4 p = mulMat4(m, invertMat4(m));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(el(p, r, c), r == c ? 1.0 : 0.0, 2e-5) << r << "," << c;
  }
}

TEST(Mat4, SingularInvertsToIdentity) {
  Mat4 zero;
  Mat4 flat = scaling3(1, 1, 0);
  Mat4 id = mat4Identity();
  EXPECT_EQ(invertMat4(zero).m, id.m);
  EXPECT_EQ(invertMat4(flat).m, id.m);
}

TEST(Mat4, ProjectionsMapTheirBoxesToTheUnitCube) {
  // Near and far are distances ahead of an eye looking along -Z, so near 1 is the plane z = -1 and
  // lands on depth -1, while z = -50 lands on +1.
  Mat4 o = ortho(-10, 30, -5, 15, 1, 50);
  Vec3 lo = projectPoint(o, -10, -5, -1), hi = projectPoint(o, 30, 15, -50);
  EXPECT_NEAR(lo.x, -1, 1e-6);
  EXPECT_NEAR(lo.y, -1, 1e-6);
  EXPECT_NEAR(lo.z, -1, 1e-6);
  EXPECT_NEAR(hi.x, 1, 1e-6);
  EXPECT_NEAR(hi.y, 1, 1e-6);
  EXPECT_NEAR(hi.z, 1, 1e-6);

  // At 90 degrees the half height at distance 1 is tan(45 degrees) = 1, and the aspect of 2 makes
  // the half width 2, so (2, 1, -1) is a corner of the near plane. Elements 11 and 15 make w equal
  // to -z.
  Mat4 p = perspective(kPiVec / 2, 2, 1, 100);
  Vec3 nearCorner = projectPoint(p, 2, 1, -1), farCentre = projectPoint(p, 0, 0, -100);
  EXPECT_NEAR(nearCorner.x, 1, 1e-6);
  EXPECT_NEAR(nearCorner.y, 1, 1e-6);
  EXPECT_NEAR(nearCorner.z, -1, 1e-6);
  EXPECT_NEAR(farCentre.z, 1, 1e-5);
  EXPECT_EQ(p.m[15], 0.0f);
  EXPECT_EQ(p.m[11], -1.0f);
}

TEST(Mat4, ProjectPointWithZeroWIsUndivided) {
  Mat4 m = translation3(1, 2, 3);
  // With this element 0 the point's w is 0, and the sums 1 + 1, 1 + 2 and 1 + 3 must come back as
  // they are, not as infinities.
  m.m[15] = 0;
  Vec3 p = projectPoint(m, 1, 1, 1);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 3);
  EXPECT_EQ(p.z, 4);
}

TEST(Mat4, LookAtPutsTheTargetAheadOnMinusZ) {
  Mat4 v = lookAt({1, 2, 10}, {1, 2, 0}, {0, 1, 0});
  Vec3 eye = projectPoint(v, 1, 2, 10), target = projectPoint(v, 1, 2, 0), up = projectPoint(v, 1, 3, 10);
  EXPECT_NEAR(length(eye), 0, 1e-6);
  EXPECT_NEAR(target.x, 0, 1e-6);
  EXPECT_NEAR(target.y, 0, 1e-6);
  EXPECT_NEAR(target.z, -10, 1e-6);
  EXPECT_NEAR(up.y, 1, 1e-6);

  // Eye and target coincide, so there is no viewing direction; the result is zero but for the last
  // element, with no NaN from dividing by a zero length.
  Mat4 same = lookAt({1, 2, 3}, {1, 2, 3}, {0, 0, 1});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(same.m[static_cast<size_t>(i)], i == 15 ? 1.0f : 0.0f) << i;
}

TEST(Boxes, EmptyAndOfPoints) {
  Bounds e = emptyBounds();
  EXPECT_TRUE(isEmpty(e));
  extend(e, {2, 3});
  EXPECT_FALSE(isEmpty(e));
  EXPECT_EQ(e.minX, 2);
  EXPECT_EQ(e.maxY, 3);
  Bounds b = boundsOfPoints({5, -1}, {-2, 4});
  EXPECT_EQ(b.minX, -2);
  EXPECT_EQ(b.minY, -1);
  EXPECT_EQ(b.maxX, 5);
  EXPECT_EQ(b.maxY, 4);
  Bounds3 e3 = emptyBounds3();
  EXPECT_EQ(e3.min.z, kInfVec);
  EXPECT_EQ(e3.max.x, -kInfVec);
}

void expectRect(const Rect& g, const Rect& w) {
  EXPECT_DOUBLE_EQ(g.x, w.x);
  EXPECT_DOUBLE_EQ(g.y, w.y);
  EXPECT_DOUBLE_EQ(g.w, w.w);
  EXPECT_DOUBLE_EQ(g.h, w.h);
}

TEST(Rects, IntersectAndClamp) {
  expectRect(intersectRect({0, 0, 10, 10}, {5, 2, 10, 3}), {5, 2, 5, 3});
  // Disjoint: zero size at the larger origin.
  expectRect(intersectRect({0, 0, 2, 2}, {5, 7, 1, 1}), {5, 7, 0, 0});
  expectRect(clampRectInside({-5, 95, 10, 10}, {0, 0, 100, 100}), {0, 90, 10, 10});
  expectRect(clampRectInside({40, 40, 10, 10}, {0, 0, 100, 100}), {40, 40, 10, 10});
  // Larger than outer: its origin goes to outer's origin.
  expectRect(clampRectInside({30, 30, 200, 300}, {10, 20, 100, 100}), {10, 20, 200, 300});
}

TEST(Rects, PlaceLabel) {
  Rect outer{0, 0, 100, 100};
  // The expected places follow a search that tries one step down, then up, then two steps, and
  // takes the first place without overlap. For "two steps down", y = 47 and y = 53 overlap the
  // block from 49 to 61, while y = 44 ends at 49 and only touches it. "Pinned at the bottom"
  // cannot go below 0 and climbs to 2 + 7 * 4 = 30.
  struct Case {
    const char* name;
    Rect r;
    std::vector<Rect> placed;
    double step;
    Rect want;
  } cases[] = {
      {"empty list: moved inside", {-5, 50, 10, 5}, {}, 2, {0, 50, 10, 5}},
      {"touching is no overlap", {10, 50, 10, 5}, {{10, 55, 10, 5}, {20, 50, 5, 5}}, 2, {10, 50, 10, 5}},
      {"one step down", {10, 50, 10, 5}, {{10, 50, 10, 5}}, 5, {10, 45, 10, 5}},
      {"down blocked, so up", {10, 50, 10, 5}, {{10, 42, 10, 12}}, 5, {10, 55, 10, 5}},
      {"two steps down", {10, 50, 10, 5}, {{10, 49, 10, 12}}, 3, {10, 44, 10, 5}},
      {"everything blocked", {-3, 50, 10, 5}, {{-10, -10, 200, 200}}, 1, {0, 50, 10, 5}},
      {"blocked, zero step", {10, 50, 10, 5}, {{0, 0, 100, 100}}, 0, {10, 50, 10, 5}},
      {"pinned at the bottom", {10, 2, 10, 5}, {{0, 0, 100, 30}}, 4, {10, 30, 10, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRect(placeLabelRect(c.r, c.placed, outer, c.step), c.want);
  }
  // An absurd outer height stays a finite search.
  Rect huge{0, 0, 100, 1e300};
  expectRect(placeLabelRect({5, 5, 1, 1}, {{-1, -1e301, 200, 3e301}}, huge, 1e-9), {5, 5, 1, 1});
}

TEST(Scalars, NormDegrees) {
  // Results lie from 0 up to, not including, 360. -1e-20 is the awkward one: adding 360 rounds to
  // exactly 360, which must become 0.
  struct Case {
    double in, out;
  } cases[] = {{-90, 270}, {720, 0}, {-1e-20, 0}, {370, 10}, {359.5, 359.5}, {-360, 0}, {-720.5, 359.5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(normDegrees(c.in), c.out) << c.in;
}

TEST(Scalars, Smoothstep) {
  // In the last two rows t is 0.25, from (2.5 - 2) / 2 and, with the edges reversed, from (3.5 -
  // 4) / -2; t * t * (3 - 2 * t) is then 0.15625.
  struct Case {
    double e0, e1, x, out;
  } cases[] = {{0, 1, -1, 0}, {0, 1, 2, 1}, {0, 1, 0.5, 0.5}, {2, 4, 2.5, 0.15625}, {4, 2, 3.5, 0.15625}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(smoothstep(c.e0, c.e1, c.x), c.out) << c.x;
}

}  // namespace
}  // namespace mirsel
