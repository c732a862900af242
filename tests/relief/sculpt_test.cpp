/*
 * Checks single dabs of the sculpting brushes on one component. A scene holds a relief whose
 * composite is up to date; sculptComponent then changes the component's heights under the brush,
 * updates the composite there and returns the box of lattice cells concerned, or an empty box when
 * nothing was done. Its last three arguments are the level used by flatten and the x and y motion
 * used by smudge. A dab outside the field may enlarge it, so cells are looked up through the
 * component's current position.
 */
#include "relief/sculpt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/errors.h"
#include "helpers.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::latticeRelief;

// A relief of w x h cells with one component covering it, heights from a formula.
struct Scene {
  ReliefPtr relief;
  ComponentPtr c;
};

// The component must be in the list before the composite is computed, since later dabs update that
// composite in place. The empty mask leaves the whole field covered.
Scene flatScene(int32_t w, int32_t h, double cell, float height = 1.0f) {
  Scene s;
  s.relief = latticeRelief(w, h, cell);
  s.relief->legacyZ = true;
  s.c = fieldComponent(1, w, h, std::vector<float>(static_cast<size_t>(w * h), height), 0, 0, CombineMode::add, {}, cell);
  s.relief->components.push_back(s.c);
  updateComposite(*s.relief);
  return s;
}

SculptParams brush(SculptBrush kind, double diameter, double strength = 100) {
  SculptParams p;
  // The defaults come first because this call overwrites every field checked in the Defaults test;
  // a diameter set earlier would be lost.
  initSculptParams(p);
  p.brush = kind;
  p.diameter = diameter;
  p.strength = strength;
  return p;
}

// Takes lattice coordinates, not field indices, so a lookup stays right after the field has grown
// to the left or downwards. The cell must lie inside the field, as no range check is made.
float at(const Component& c, int32_t x, int32_t y) {
  return c.field->data[static_cast<size_t>((y - c.cellY) * c.field->w + (x - c.cellX))];
}

TEST(Sculpt, Defaults) {
  SculptParams p;
  // Starting from values unlike the defaults shows that they are replaced and not merely left
  // alone.
  p.diameter = 3;
  p.keepFootprint = true;
  p.rangeHigh = 7;
  initSculptParams(p);
  EXPECT_EQ(p.brush, SculptBrush::smooth);
  EXPECT_EQ(p.diameter, 10.0);
  EXPECT_EQ(p.strength, 50.0);
  EXPECT_FALSE(p.keepFootprint);
  EXPECT_FALSE(p.keepHeightRange);
  EXPECT_EQ(p.rangeLow, 0.0);
  EXPECT_EQ(p.rangeHigh, 0.0);
  EXPECT_STREQ(sculptBrushLabel(SculptBrush::smudge), "Smudge");
  EXPECT_STREQ(sculptBrushLabel(SculptBrush(9)), "");
}

TEST(Sculpt, DepositAmountsAndTinyBrush) {
  // The expected rises fit the larger of 3 percent of the diameter and half a cell: 0.3 for the
  // first case, 0.25 (not 0.12) for the second, and 0.5 for the brush smaller than a cell.
  struct Case {
    double diameter, cell, rise;
  } cases[] = {{10, 0.2, 0.3}, {4, 0.5, 0.25}, {0.1, 1, 0.5}};
  for (const Case& k : cases) {
    Scene s = flatScene(100, 100, k.cell, 0.0f);
    // The dab sits on the centre of cell (50, 50), where the falloff is full, so that cell shows
    // the whole rise.
    double px = 50.5 * k.cell, py = 50.5 * k.cell;
    CellBox b = sculptComponent(*s.relief, s.c, px, py, brush(SculptBrush::deposit, k.diameter), 0, 0, 0);
    EXPECT_FALSE(cellBoxEmpty(b));
    EXPECT_NEAR(at(*s.c, 50, 50), k.rise, 1e-6) << k.diameter;
    EXPECT_NEAR(s.relief->composite->data[50 * 100 + 50], k.rise, 1e-6);
    if (k.diameter < k.cell) {
      // The radius is one cell: the neighbours lie at exactly r and stay.
      EXPECT_EQ(at(*s.c, 51, 50), 0.0f);
      EXPECT_EQ(at(*s.c, 50, 49), 0.0f);
      EXPECT_GT(at(*s.c, 51, 51), -1.0f);
    }
  }
}

TEST(Sculpt, CellsAtRadiusOrFartherNeverChange) {
  for (SculptBrush kind :
       {SculptBrush::smooth, SculptBrush::deposit, SculptBrush::carve, SculptBrush::flatten, SculptBrush::smudge}) {
    Scene s = flatScene(40, 40, 0.5, 0.0f);
    std::mt19937 rng(static_cast<unsigned>(kind));
    std::uniform_real_distribution<float> hgt(-1, 1);
    // Random heights make any stray change visible, and the seed differs for each brush but stays
    // the same from run to run.
    for (float& v : s.c->field->data) v = hgt(rng);
    std::vector<float> before = s.c->field->data;
    double px = 10.3, py = 9.7, r = 3;
    sculptComponent(*s.relief, s.c, px, py, brush(kind, 2 * r), 5, 0.7, -0.4);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        double d = std::hypot((x + 0.5) * 0.5 - px, (y + 0.5) * 0.5 - py);
        // A cell exactly on the radius counts as outside. The comparison is exact, so even a
        // rounding difference beyond the brush fails.
        if (d >= r) {
          ASSERT_EQ(at(*s.c, x, y), before[static_cast<size_t>(y * 40 + x)]) << int(kind);
        }
      }
    updateComposite(*s.relief);  // the partial update left the same composite as a whole one
    std::vector<float> whole = s.relief->composite->data;
    // With a single added component covering the whole lattice, the composite must equal its field
    // bit for bit.
    EXPECT_EQ(whole, s.c->field->data);
  }
}

TEST(Sculpt, FlattenIsExactAndCarveKeepsTheRange) {
  Scene s = flatScene(30, 30, 1, 4.0f);
  sculptComponent(*s.relief, s.c, 15.5, 15.5, brush(SculptBrush::flatten, 6), 1.25, 0, 0);
  // At full strength the centre lands on the level itself, without rounding error. The next cell,
  // a third of the radius out, is only partly pulled down from 4.
  EXPECT_EQ(at(*s.c, 15, 15), 1.25f);
  EXPECT_GT(at(*s.c, 16, 15), 1.25f);
  Scene t = flatScene(30, 30, 1, 0.0f);
  // This corner cell is out of the brush's reach and serves only to set the lowest height of the
  // component to -0.2.
  t.c->field->data[0] = -0.2f;
  SculptParams p = brush(SculptBrush::carve, 10);
  p.keepHeightRange = true;
  // The range is measured once, before the first dab. Measured again between dabs of an unlimited
  // stroke, it would follow the carving down and hold nothing back.
  auto range = componentHeightRange(t.c.get());
  p.rangeLow = range.first;
  p.rangeHigh = range.second;
  for (int i = 0; i < 5; ++i) sculptComponent(*t.relief, t.c, 15.5, 15.5, p, 0, 0, 0);
  for (float v : t.c->field->data) EXPECT_GE(v, -0.2f);
  EXPECT_EQ(at(*t.c, 15, 15), -0.2f);
}

TEST(Sculpt, SmudgeTakesTheHeightOneMotionBehind) {
  Scene s = flatScene(30, 30, 1, 0.0f);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) s.c->field->data[static_cast<size_t>(y * 30 + x)] = static_cast<float>(x * 0.5 + y * 0.01);
  std::vector<float> before = s.c->field->data;
  SculptParams p = brush(SculptBrush::smudge, 8);
  CellBox none = sculptComponent(*s.relief, s.c, 15.5, 15.5, p, 0, 0, 0);
  EXPECT_TRUE(cellBoxEmpty(none));
  EXPECT_EQ(s.c->field->data, before);
  sculptComponent(*s.relief, s.c, 15.5, 15.5, p, 0, 2.5, -1);
  // The centre reads from column 12.5 and row 16, giving 6.25 + 0.16 = 6.41 in place of 7.65.
  // Column 12.5 lies between two cells, and blending them is exact on an even slope.
  EXPECT_NEAR(at(*s.c, 15, 15), (15 - 2.5) * 0.5 + (15 + 1) * 0.01, 1e-5);
}

TEST(Sculpt, KeepFootprintStaysInsideFieldAndMask) {
  Scene s = flatScene(40, 40, 1, 0.0f);
  s.c->field = relieftest::gridOf(4, 4, std::vector<float>(16, 1.0f));
  s.c->cellX = s.c->cellY = 10;
  s.c->mask = Mask(16, 255);
  s.c->mask[5] = 0;  // field cell (1, 1) = lattice (11, 11)
  // The field was swapped by hand, so the relief has to be marked before its composite is brought
  // up to date.
  s.relief->dirty = true;
  updateComposite(*s.relief);
  SculptParams p = brush(SculptBrush::deposit, 6);
  p.keepFootprint = true;
  // With the footprint kept, a dab wholly outside does nothing and must not enlarge the field.
  EXPECT_TRUE(cellBoxEmpty(sculptComponent(*s.relief, s.c, 30.5, 30.5, p, 0, 0, 0)));
  EXPECT_EQ(s.c->field->w, 4);
  CellBox b = sculptComponent(*s.relief, s.c, 11.5, 11.5, p, 0, 0, 0);
  // The brush spans about 8 to 15 but the box is cut to the field's own columns, 10 to 13. The
  // hole at (11, 11) keeps its height although it lies under the brush centre.
  EXPECT_EQ(b.x0, 10);
  EXPECT_EQ(b.x1, 13);
  EXPECT_EQ(s.c->field->w, 4);
  EXPECT_EQ(at(*s.c, 11, 11), 1.0f);
  EXPECT_EQ(s.c->mask[5], 0);
  EXPECT_GT(at(*s.c, 12, 11), 1.0f);
}

TEST(Sculpt, GrowthReachesEightCellsPastTheBox) {
  Scene s = flatScene(60, 60, 1, 0.0f);
  s.c->field = relieftest::gridOf(10, 10, std::vector<float>(100, 2.0f));
  s.c->cellX = s.c->cellY = 20;
  s.relief->dirty = true;
  updateComposite(*s.relief);
  // Field's right edge is column 29; the dab lies 2 cells past it.
  CellBox b = sculptComponent(*s.relief, s.c, 31.5, 25.5, brush(SculptBrush::deposit, 4), 0, 0, 0);
  // The brush ends at 33.5, rounded up to 34, and the field grows to column 42. The left edge
  // stays at 20 because growth adds cells and never gives up old ones.
  EXPECT_EQ(b.x1, 34);
  EXPECT_EQ(s.c->cellX, 20);
  EXPECT_EQ(s.c->cellX + s.c->field->w - 1, b.x1 + 8);
  EXPECT_EQ(s.c->cellY, b.y0 - 8);
  const HeightGrid& f = *s.c->field;
  ASSERT_EQ(s.c->mask.size(), f.data.size());
  for (int32_t y = s.c->cellY; y < s.c->cellY + f.h; ++y)
    for (int32_t x = s.c->cellX; x < s.c->cellX + f.w; ++x) {
      size_t k = static_cast<size_t>((y - s.c->cellY) * f.w + (x - s.c->cellX));
      bool old = x >= 20 && x < 30 && y >= 20 && y < 30;
      bool touched = std::hypot(x + 0.5 - 31.5, y + 0.5 - 25.5) < 2;
      // The field had no mask before. Growth must write one that marks the old cells and those
      // strictly inside the brush, and leaves the remaining new cells unmarked at height 0.
      EXPECT_EQ(s.c->mask[k], (old || touched) ? 1 : 0) << x << "," << y;
      if (!old && !touched) {
        EXPECT_EQ(f.data[k], 0.0f);
      }
    }
  EXPECT_GT(at(*s.c, 31, 25), 0.0f);
  EXPECT_THROW(growComponentField(*s.relief, *s.c, -40000, 0, 0, 0), OverflowError);
}

TEST(Sculpt, SmoothMeansEqualBruteForce) {
  Scene s = flatScene(50, 50, 0.25, 0.0f);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> hgt(-1, 1);
  for (float& v : s.c->field->data) v = hgt(rng);
  std::vector<float> before = s.c->field->data;
  double px = 6.1, py = 5.9, r = 2.5;
  sculptComponent(*s.relief, s.c, px, py, brush(SculptBrush::smooth, 2 * r, 80), 0, 0, 0);
  // The averaging window reaches a quarter of the radius, in whole cells but at least one: 2.5
  // becomes 2, a window of 5 x 5. The first 0.25 is that quarter, the second the cell size.
  int64_t k = std::max<int64_t>(1, static_cast<int64_t>(0.25 * r / 0.25));
  int32_t bx0 = static_cast<int32_t>(std::floor((px - r) / 0.25)), bx1 = static_cast<int32_t>(std::ceil((px + r) / 0.25));
  int32_t by0 = static_cast<int32_t>(std::floor((py - r) / 0.25)), by1 = static_cast<int32_t>(std::ceil((py + r) / 0.25));
  int32_t sx0 = std::max<int32_t>(0, bx0 - k), sx1 = std::min<int32_t>(49, bx1 + k);
  int32_t sy0 = std::max<int32_t>(0, by0 - k), sy1 = std::min<int32_t>(49, by1 + k);
  for (int32_t y = by0; y <= by1; ++y)
    for (int32_t x = bx0; x <= bx1; ++x) {
      double d = std::hypot((x + 0.5) * 0.25 - px, (y + 0.5) * 0.25 - py) / r;
      if (d >= 1) continue;
      double sum = 0;
      int n = 0;
      for (int32_t j = std::max<int32_t>(sy0, y - k); j <= std::min<int32_t>(sy1, y + k); ++j)
        for (int32_t i = std::max<int32_t>(sx0, x - k); i <= std::min<int32_t>(sx1, x + k); ++i, ++n)
          sum += before[static_cast<size_t>(j * 50 + i)];
      // The mean and the old value both come from the copy made before the dab, so cells already
      // smoothed must not feed into their neighbours.
      double v = before[static_cast<size_t>(y * 50 + x)];
      // Halfway out the falloff is 0.75 squared, 0.5625; with a strength of 80 percent the cell
      // moves 45 percent of the way to the mean.
      double f = (1 - d * d) * (1 - d * d);
      EXPECT_NEAR(at(*s.c, x, y), v + f * 0.8 * (sum / n - v), 1e-5);
    }
}

}  // namespace
}  // namespace mirsel
