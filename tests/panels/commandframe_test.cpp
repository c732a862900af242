// The anchor and alignment codes of the side-panel commands, the size ratio, the mirror about a
// centre, the counted result texts and the cell shifts that must fit the lattice's 32-bit indices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/errors.h"
#include "geometry/vec.h"
#include "panels/commandframe.h"

namespace mirsel {
namespace {

const Bounds kBox{10, 20, 50, 80};  // centre (30, 50)

TEST(CommandFrame, AnchorCodesNameThePointThatStays) {
  struct Case {
    int32_t code;
    Vec2 point;
  };
  const Case cases[] = {
      {1, {10, 20}}, {2, {30, 20}}, {3, {50, 20}}, {4, {10, 50}}, {5, {50, 50}},
      {6, {10, 80}}, {7, {30, 80}}, {8, {50, 80}},
      // The centre for 0 and every code outside the table.
      {0, {30, 50}}, {9, {30, 50}}, {10, {30, 50}}, {-1, {30, 50}}, {1000, {30, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Vec2 p = anchorPoint(kBox, c.code);
    EXPECT_EQ(p.x, c.point.x);
    EXPECT_EQ(p.y, c.point.y);
  }
}

TEST(CommandFrame, AlignOffsetBringsEdgesOrCentresTogether) {
  // The box (10..50, 20..80) onto the target (100..120, 200..230): left edges 90, right edges 70,
  // x centres 80; top edges 150, bottom edges 180, y centres 165.
  const Bounds target{100, 200, 120, 230};  // centre (110, 215)
  struct Case {
    int32_t code;
    double dx, dy;
  };
  const Case cases[] = {
      {0, 90, 150},  {1, 0, 150},   {2, 70, 150},  {3, 90, 0},    {4, 80, 165}, {5, 70, 0},
      {6, 90, 180},  {7, 0, 180},   {8, 70, 180},  {9, 80, 0},    {10, 0, 165}, {11, 0, 0},
      {-1, 0, 0},    {12, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Vec2 d = alignOffset(kBox, target, c.code);
    EXPECT_EQ(d.x, c.dx);
    EXPECT_EQ(d.y, c.dy);
  }
}

TEST(CommandFrame, SafeRatioNeverDividesByADegenerateSize) {
  struct Case {
    Vec2 from, to, ratio;
  };
  const Case cases[] = {
      {{10, 20}, {30, 10}, {3, 0.5}},
      {{0, 20}, {30, 40}, {1, 2}},       // a vertical line keeps its width
      {{10, 1e-10}, {5, 40}, {0.5, 1}},  // below the limit counts as nothing
      {{10, 20}, {0, -4}, {1, 1}},       // a target without size leaves the axis alone
  };
  for (const Case& c : cases) {
    const Vec2 r = safeRatio(c.from, c.to);
    EXPECT_EQ(r.x, c.ratio.x);
    EXPECT_EQ(r.y, c.ratio.y);
  }
}

TEST(CommandFrame, MirrorAboutACentre) {
  struct Case {
    int32_t kind;
    Vec2 image;  // of (12, 7) about (10, 5)
  };
  const Case cases[] = {{0, {8, 7}}, {1, {12, 3}}, {2, {8, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const Vec2 p = applyAffine(mirrorAbout(c.kind, 10, 5), {12, 7});
    EXPECT_DOUBLE_EQ(p.x, c.image.x);
    EXPECT_DOUBLE_EQ(p.y, c.image.y);
  }
}

TEST(CommandFrame, CountedTexts) {
  EXPECT_EQ(componentCountText(0), "0 components");
  EXPECT_EQ(componentCountText(1), "1 component");
  EXPECT_EQ(componentCountText(12), "12 components");
}

TEST(CommandFrame, CellShiftsRoundToWholeCellsWithinTheLattice) {
  struct Case {
    double mm, cell;
    int32_t cells;
  };
  const Case cases[] = {{0.04, 0.1, 0}, {0.06, 0.1, 1}, {-0.06, 0.1, -1}, {0.75, 0.5, 2}, {-2.5, 1, -3}};
  for (const Case& c : cases) EXPECT_EQ(cellShift(c.mm, c.cell), c.cells) << c.mm;
  const double huge[] = {1e12, -1e12, 2147483648.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()};
  for (double mm : huge) EXPECT_THROW(cellShift(mm, 1), OverflowError) << mm;
  EXPECT_EQ(cellShift(2147483647.0, 1), 2147483647);
  EXPECT_EQ(shiftedCell(2147483640, 7), 2147483647);
  EXPECT_THROW(shiftedCell(2147483640, 8), OverflowError);
  EXPECT_THROW(shiftedCell(-2147483647, -2), OverflowError);
}

TEST(CommandFrame, UsableValuesAndBoxes) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(allFinite({1, -2, 0}));
  EXPECT_FALSE(allFinite({1, nan}));
  EXPECT_FALSE(allFinite({-inf}));
  EXPECT_TRUE(usableBox(kBox));
  EXPECT_FALSE(usableBox(Bounds{}));
  EXPECT_FALSE(usableBox(Bounds{0, 0, inf, 1}));
  EXPECT_FALSE(usableBox(Bounds{2, 0, 1, 1}));
  Bounds b;
  joinBox(b, Bounds{});
  EXPECT_TRUE(isEmpty(b));
  joinBox(b, kBox);
  joinBox(b, Bounds{-5, 30, 0, 90});
  EXPECT_EQ(b.minX, -5);
  EXPECT_EQ(b.maxY, 90);
}

}  // namespace
}  // namespace mirsel
