/*
 * Checks the rope's height function and the component built from it. prepareRopeContext turns
 * paths and settings into drives, link spacings and crossing bumps; ropeHeightAt then gives the
 * height at a distance s along a drive and an offset across it, where a negative result means that
 * no strand or link covers the spot. buildRope writes such heights into a masked grid, and the
 * builder tests probe that mask at cell centres around the expected outline. The context must be
 * prepared before heights are asked for.
 */
#include "relief/ropebuild.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/jsontree.h"
#include "geometry/path.h"
#include "helpers.h"

namespace mirsel {
namespace {

// The first point is not repeated at the end; the closed flag supplies the last edge.
Path ringPath(Vec2 c, double r, int n) {
  Path p;
  p.closed = true;
  for (int i = 0; i < n; ++i) {
    PathVertex pv;
    pv.p = {c.x + r * std::cos(2 * M_PI * i / n), c.y + r * std::sin(2 * M_PI * i / n)};
    p.verts.push_back(pv);
  }
  return p;
}

// A failed preparation is recorded as a test failure but does not stop the caller, which still
// receives the context. Cases that expect failure therefore call prepareRopeContext directly.
RopeContext context(const std::vector<Path>& drives, const RopeParams& p, const Component* link = nullptr) {
  RopeContext ctx;
  EXPECT_TRUE(prepareRopeContext(ctx, drives, p, link));
  return ctx;
}

const std::vector<Path> kLine = {pathFromPoints({{0, 0}, {100, 0}}, false)};

TEST(RopeSurface, TwistedHeightsAndHand) {
  // Three strands over a lay length of 30 put a boundary every 10 mm on the centre line. At s = 5
  // the full height of 6 remains; at s = 0 the 35 percent groove leaves 6 * 0.65 = 3.9.
  RopeContext ctx = context(kLine, defaultRopeParams());
  EXPECT_NEAR(ropeHeightAt(ctx, 0, 5, 0), 6.0, 1e-9);    // midway between strand boundaries
  EXPECT_NEAR(ropeHeightAt(ctx, 0, 0, 0), 3.9, 1e-9);    // on a boundary
  EXPECT_EQ(ropeHeightAt(ctx, 0, 5, 6), 0.0);
  EXPECT_EQ(ropeHeightAt(ctx, 0, 5, -6), 0.0);
  RopeParams flat = defaultRopeParams();
  flat.grooveDepth = 0;
  RopeContext plain = context(kLine, flat);
  flat.grooveDepth = 250;
  RopeContext deep = context(kLine, flat);
  RopeParams left = defaultRopeParams();
  left.twist = TwistHand::left;
  RopeContext mirrored = context(kLine, left);
  for (double s : {0.0, 1.3, 7.7, 12.0})
    for (double off : {-5.0, -2.2, 0.0, 3.1, 4.9}) {
      // Without grooves the section is half an ellipse. Its half width and height are both 6, so
      // here it is a half circle.
      EXPECT_NEAR(ropeHeightAt(plain, 0, s, off), 6 * std::sqrt(1 - off * off / 36), 1e-9);
      EXPECT_NEAR(ropeHeightAt(mirrored, 0, s, off), ropeHeightAt(ctx, 0, s, -off), 1e-9);
    }
  EXPECT_NEAR(ropeHeightAt(deep, 0, 0, 0), 0.0, 1e-9);  // more than 100 percent acts as 100
}

TEST(RopeSurface, BraidStrandsAndGaps) {
  RopeParams p = defaultRopeParams();
  p.link = RopeLink::braided;
  p.strands = 5;
  // Five strands are brought down to three and one is raised to two.
  EXPECT_EQ(context(kLine, p).strands, 3);
  p.strands = 1;
  EXPECT_EQ(context(kLine, p).strands, 2);
  p.strands = 3;
  RopeContext ctx = context(kLine, p);
  EXPECT_DOUBLE_EQ(ctx.amplitude, 3.6);
  int gaps = 0, covered = 0;
  // Samples one lay length across nearly the full width. A braid must leave some openings between
  // strands, yet cover more than it leaves open.
  for (double s = 0; s < 30; s += 0.25)
    for (double off = -5.5; off <= 5.5; off += 0.25) {
      double h = ropeHeightAt(ctx, 0, s, off);
      (h < 0 ? gaps : covered)++;
      if (h >= 0) {
        EXPECT_LE(h, 6.0 + 1e-9);
      }
    }
  EXPECT_GT(gaps, 0);
  EXPECT_GT(covered, gaps);
}

TEST(RopeSurface, LinkScaledAndSpacedOnALoop) {
  // A link whose masked block is 20 x 10 mm (1 mm cells), heights 0 and 2, with unmasked margin.
  std::vector<float> d(22 * 12, 5.0f);
  Mask m(22 * 12, 0);
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 20; ++i) {
      m[static_cast<size_t>(j * 22 + i)] = 1;
      // The left half is 0 and the right half 2, so a height tells which end of the link was
      // sampled. The unmasked margin keeps 5, which would show up if it were wrongly included.
      d[static_cast<size_t>(j * 22 + i)] = i <= 10 ? 0.0f : 2.0f;
    }
  ComponentPtr link = relieftest::fieldComponent(9, 22, 12, d, 0, 0, CombineMode::add, m);
  LinkShape shape = linkFromComponent(link.get(), 12);
  ASSERT_TRUE(shape.found);
  // The 10 mm high block is fitted to a rope width of 12, giving 1.2. Length and height follow the
  // same factor: 20 becomes 24 and 2 becomes 2.4.
  EXPECT_DOUBLE_EQ(shape.scale, 1.2);
  EXPECT_DOUBLE_EQ(shape.linkLength, 24);
  EXPECT_DOUBLE_EQ(linkHeightAt(shape, 20, 3), 2.4);
  EXPECT_DOUBLE_EQ(linkHeightAt(shape, 5, 3), 0.0);
  EXPECT_EQ(linkHeightAt(shape, 24.1, 3), -1);
  RopeParams p = defaultRopeParams();
  p.link = RopeLink::component;
  p.roundCorners = false;
  RopeContext open = context(kLine, p, link.get());
  EXPECT_DOUBLE_EQ(open.spacings[0], 24);  // links follow each other without a gap
  // The second link covers 24 to 48, so 47.9 is on its high end and 48.1 on the low start of the
  // third.
  EXPECT_DOUBLE_EQ(ropeHeightAt(open, 0, 47.9, 0), 2.4);
  EXPECT_DOUBLE_EQ(ropeHeightAt(open, 0, 48.1, 0), 0.0);
  RopeContext loop = context({pathFromPoints({{0, 0}, {25, 0}, {25, 25}, {0, 25}}, true)}, p, link.get());
  // The loop is 100 mm round. Four links of 24 fit, and the remaining 4 mm is shared out as a gap
  // of 1 mm after each. Sharp corners keep the length at exactly 100.
  EXPECT_DOUBLE_EQ(loop.spacings[0], 25);
  EXPECT_EQ(ropeHeightAt(loop, 0, 24.5, 0), -1);  // the gap between two links
  Mask none(22 * 12, 0);
  ComponentPtr empty = relieftest::fieldComponent(9, 22, 12, d, 0, 0, CombineMode::add, none);
  RopeContext no;
  EXPECT_FALSE(prepareRopeContext(no, kLine, p, empty.get()));
}

TEST(RopeSurface, CrossingBumps) {
  std::vector<Path> x = {pathFromPoints({{0, 0}, {100, 0}}, false),
                         pathFromPoints({{50, -50}, {50, 50}}, false)};
  RopeParams p = defaultRopeParams();
  RopeContext ctx = context(x, p);
  p.crossingHeight = 0;
  RopeContext flat = context(x, p);
  p.crossingHeight = -20;
  EXPECT_TRUE(context(x, p).bumps[0].empty());
  ASSERT_EQ(ctx.bumps[0].size(), 1u);
  // The two shifts together are 9 mm, 150 percent of the rope height of 6. Drive 0 takes the top
  // and rises by 3.6; drive 1 sinks by 5.4.
  EXPECT_DOUBLE_EQ(ctx.bumps[0][0].dz, 3.6);
  EXPECT_DOUBLE_EQ(ctx.bumps[1][0].dz, -5.4);
  for (double off : {0.0, 2.0}) {
    EXPECT_NEAR(ropeHeightAt(ctx, 0, 50, off), ropeHeightAt(flat, 0, 50, off) + 3.6, 1e-9);
    // The lowered rope stops at 0, because a negative height would read as an uncovered spot. At s
    // = 59, halfway through the 18 mm fade, half of the rise is left: 1.8.
    EXPECT_NEAR(ropeHeightAt(ctx, 1, 50, off), std::max(ropeHeightAt(flat, 1, 50, off) - 5.4, 0.0), 1e-9);
    EXPECT_NEAR(ropeHeightAt(ctx, 0, 68, off), ropeHeightAt(flat, 0, 68, off), 1e-9);  // faded 18 mm along
    EXPECT_NEAR(ropeHeightAt(ctx, 0, 59, off), ropeHeightAt(flat, 0, 59, off) + 1.8, 1e-9);
  }
  for (double s = 30; s < 70; s += 0.5) EXPECT_GE(ropeHeightAt(ctx, 1, s, 0), 0.0);
}

struct Built {
  ReliefPtr relief;
  ComponentPtr c;
  bool masked(double x, double y) const {
    const HeightGrid& f = *c->field;
    // Rounding down matters left of or below the field: a plain cast would turn -0.5 into cell 0
    // and report a point outside as masked.
    int64_t i = static_cast<int64_t>(std::floor((x - f.ox) / f.cell)), j = static_cast<int64_t>(std::floor((y - f.oy) / f.cell));
    if (i < 0 || j < 0 || i >= f.w || j >= f.h) return false;
    return c->mask[static_cast<size_t>(j * f.w + i)] != 0;
  }
};

Built build(const std::vector<Path>& drives, RopeParams p, const Component* link = nullptr) {
  Built b;
  b.relief = relieftest::latticeRelief(400, 400, 0.5);
  b.c = buildRope(*b.relief, drives, p, link, "Rope 1");
  return b;
}

TEST(RopeBuilder, StraightRopeHasSquareEnds) {
  Built b = build({pathFromPoints({{10, 20}, {110, 20}}, false)}, defaultRopeParams());
  EXPECT_EQ(b.c->kind, "rope");
  EXPECT_EQ(b.c->name, "Rope 1");
  EXPECT_EQ((*b.c->params)["link"], "Twisted strands");
  // The cell centres lie a quarter millimetre either side of the end at x = 10. A rounded end
  // would also mask 9.75. Across the rope, the half width of 6 puts the edges at y = 14 and y =
  // 26.
  EXPECT_FALSE(b.masked(9.75, 20.25));
  EXPECT_TRUE(b.masked(10.25, 20.25));
  EXPECT_TRUE(b.masked(109.75, 20.25));
  EXPECT_FALSE(b.masked(110.25, 20.25));
  EXPECT_TRUE(b.masked(50.25, 25.75));
  EXPECT_FALSE(b.masked(50.25, 26.25));
  EXPECT_TRUE(b.masked(50.25, 14.25));
  EXPECT_FALSE(b.masked(50.25, 13.75));
  RopeContext ctx = context({pathFromPoints({{10, 20}, {110, 20}}, false)}, defaultRopeParams());
  const HeightGrid& f = *b.c->field;
  int64_t i = static_cast<int64_t>((55.25 - f.ox) / 0.5), j = static_cast<int64_t>((22.25 - f.oy) / 0.5);
  // The cell centre (55.25, 22.25) is 45.25 along the drive and 2.25 to its left, and offsets are
  // positive on the left.
  EXPECT_NEAR(f.data[static_cast<size_t>(j * f.w + i)], ropeHeightAt(ctx, 0, 45.25, 2.25), 1e-5);
}

TEST(RopeBuilder, CircleWithoutSeamAndSquareCorner) {
  Path circle = ringPath({100, 100}, 40, 720);
  Built b = build({circle}, defaultRopeParams());
  // The ring starts and ends at (140, 100), so this patch lies right over the seam, where a
  // missing cell would show as a cut across the rope.
  for (double y = 99.25; y <= 100.75; y += 0.5)
    for (double x = 134.75; x <= 145.25; x += 0.5) EXPECT_TRUE(b.masked(x, y)) << x << "," << y;
  RopeContext ctx = context({circle}, defaultRopeParams());
  double L = ctx.drives[0].length;
  // The length of about 251.3 is not a multiple of the 10 mm between strand boundaries. The twist
  // must be fitted to the loop for the heights to meet at the seam.
  EXPECT_NEAR(ropeHeightAt(ctx, 0, L - 1e-7, 1.5), ropeHeightAt(ctx, 0, 1e-7, 1.5), 1e-4);
  RopeParams sharpCorner = defaultRopeParams();
  sharpCorner.roundCorners = false;
  Built corner = build({pathFromPoints({{20, 20}, {70, 20}, {70, 70}}, false)}, sharpCorner);
  // The outer side of a sharp turn is rounded at the half width of 6 about the corner point. A
  // pointed join would reach 8.5 mm and cover the second probe as well.
  EXPECT_TRUE(corner.masked(73.25, 16.75));   // 4.6 mm from the corner point
  EXPECT_FALSE(corner.masked(75.25, 14.75));  // 7.4 mm
  EXPECT_TRUE(corner.masked(66.25, 23.75));   // inside the turn
}

TEST(RopeBuilder, EmptyResults) {
  RopeParams p = defaultRopeParams();
  p.link = RopeLink::component;
  ComponentPtr link = relieftest::fieldComponent(9, 2, 2, {1, 1, 1, 1}, 0, 0, CombineMode::add, {0, 0, 0, 0});
  // A link without masked cells, like an empty drive list, still yields a valid component: a field
  // of one unmasked cell.
  Built b = build(kLine, p, link.get());
  ASSERT_TRUE(b.c->field);
  EXPECT_EQ(b.c->field->w, 1);
  EXPECT_EQ(b.c->mask, Mask{0});
  Built none = build({}, defaultRopeParams());
  EXPECT_EQ(none.c->mask, Mask{0});
  // A turn of 0.1 radians, about 6 degrees, is joined by a mitre; a right angle is not.
  auto m = joinMitre({1, 0}, {std::cos(0.1), std::sin(0.1)}, {1, 0});
  EXPECT_TRUE(m.first);
  EXPECT_FALSE(joinMitre({1, 0}, {0, 1}, {1, 0}).first);
}

}  // namespace
}  // namespace mirsel
