// Component transforms: exact quarter turns and mirrors through the source, pivots, the fallbacks
// for groups, and why sources exist (ten turns of 36 degrees).
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "helpers.h"
#include "relief/transform.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::groupOf;

ComponentPtr ramp(int32_t w, int32_t h, int32_t cellX, int32_t cellY, double cell = 0.5) {
  std::vector<float> d;
  Mask m;
  for (int32_t k = 0; k < w * h; ++k) {
    d.push_back(static_cast<float>(k) * 0.37f + 1);
    m.push_back(k % 4 == 3 ? 0 : 255);
  }
  return fieldComponent(1, w, h, d, cellX, cellY, CombineMode::add, m, cell);
}

void expectSameCells(const Component& a, const Component& b) {
  ASSERT_EQ(a.field->w, b.field->w);
  ASSERT_EQ(a.field->h, b.field->h);
  EXPECT_EQ(a.cellX, b.cellX);
  EXPECT_EQ(a.cellY, b.cellY);
  EXPECT_EQ(a.mask, b.mask);
  for (size_t k = 0; k < a.field->data.size(); ++k)
    if (a.mask.empty() || a.mask[k] != 0) {
      EXPECT_EQ(a.field->data[k], b.field->data[k]) << k;
    }
}

TEST(Transforms, QuarterTurnsAndMirrorsComeBackExactly) {
  for (auto [w, h] : {std::pair{10, 6}, std::pair{3, 2}}) {
    ComponentPtr orig = ramp(w, h, 7, -3);
    for (bool ccw : {true, false}) {
      ComponentPtr c = cloneComponent(*orig);
      rotateComponent90(*c, ccw);
      EXPECT_EQ(c->field->w, h);
      EXPECT_EQ(c->field->h, w);
      for (int k = 0; k < 3; ++k) rotateComponent90(*c, ccw);
      expectSameCells(*c, *orig);
    }
    ComponentPtr c = cloneComponent(*orig);
    mirrorComponentX(*c);
    EXPECT_EQ(c->field->data[0], orig->field->data[w - 1]);
    mirrorComponentX(*c);
    expectSameCells(*c, *orig);
    mirrorComponentY(*c);
    mirrorComponentY(*c);
    expectSameCells(*c, *orig);
  }
}

TEST(Transforms, QuarterTurnPivot) {
  Vec2 p = snapCentre(10.5, 20, 3, 2);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  p = snapCentre(11.5, 20, 3, 2);  // floor 11 + 20 is odd
  EXPECT_EQ(p.x, 12);
  p = snapCentre(10.5, 20.5, 3, 3);
  EXPECT_EQ(p.x, 10.5);
  EXPECT_EQ(p.y, 20.5);
  p = snapCentre(10, 20.5, 2, 3);  // round 10 + floor 20 is even
  EXPECT_EQ(p.y, 20);
  // A 3 x 2 field whose centre is (10.5, 20) turns about (10, 20) and stays on the lattice.
  ComponentPtr c = ramp(3, 2, 9, 19);
  rotateComponent90(*c, true);
  EXPECT_EQ(c->cellX, 9);
  EXPECT_EQ(c->cellY, 19);
  EXPECT_EQ(c->field->w, 2);
  EXPECT_EQ(c->field->h, 3);
}

TEST(Transforms, AnglesThatChangeNothingAndTheirEquivalents) {
  ComponentPtr c = ramp(4, 3, 2, 2);
  HeightGridPtr before = c->field;
  for (double a : {360.0, -720.0, 1e-10, 0.0}) {
    rotateComponent(*c, a);
    EXPECT_EQ(c->field, before) << a;
  }
  ComponentPtr cw = cloneComponent(*c), minus = cloneComponent(*c);
  rotateComponent90(*cw, false);
  rotateComponent(*minus, -90);
  expectSameCells(*cw, *minus);
  ComponentPtr two = cloneComponent(*c), half = cloneComponent(*c);
  rotateComponent90(*two, true);
  rotateComponent90(*two, true);
  rotateComponent(*half, 180);
  expectSameCells(*two, *half);
  // Scales that do nothing.
  for (auto [sx, sy] : {std::pair{1.0, 1 + 1e-10}, std::pair{0.0, 2.0}, std::pair{-1.0, 1.0}, std::pair{2.0, std::nan("")}}) {
    scaleComponent(*c, sx, sy);
    EXPECT_EQ(c->field, before);
  }
  // The identity with a shift moves by whole cells and keeps the heights.
  const double id[4] = {1, 0, 0, 1};
  ASSERT_TRUE(transformComponent(*c, id, 0, 0, 3, 0));
  EXPECT_EQ(c->cellX, 5);
  EXPECT_EQ(c->cellY, 2);
  for (size_t k = 0; k < before->data.size(); ++k)
    if (c->mask[k]) {
      EXPECT_EQ(c->field->data[k], before->data[k]);
    }
}

TEST(Transforms, GroupsMoveTheirCells) {
  ComponentPtr g = groupOf(5, {ramp(4, 2, 0, 0)});
  g->field = relieftest::gridOf(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  g->mask = {1, 1, 1, 0, 1, 1, 1, 1};
  g->cellX = 10;
  g->cellY = 20;
  ComponentPtr m = cloneComponent(*g);
  mirrorComponentX(*m);
  EXPECT_EQ(m->field->data, (std::vector<float>{4, 3, 2, 1, 8, 7, 6, 5}));
  EXPECT_EQ(m->mask, (Mask{0, 1, 1, 1, 1, 1, 1, 1}));
  mirrorComponentX(*m);
  EXPECT_EQ(m->field->data, g->field->data);
  EXPECT_EQ(m->cellX, 10);
  mirrorComponentY(*m);
  EXPECT_EQ(m->field->data, (std::vector<float>{5, 6, 7, 8, 1, 2, 3, 4}));
  // A quarter turn of a 4 x 2 group field: 2 x 4 at round(cx - 1), round(cy - 2) with (cx, cy) = (12, 21).
  rotateComponent90(*g, true);
  EXPECT_EQ(g->field->w, 2);
  EXPECT_EQ(g->field->h, 4);
  EXPECT_EQ(g->cellX, 11);
  EXPECT_EQ(g->cellY, 19);
  // Counter-clockwise: column h - 1 - j, row i; the first row becomes the right column.
  EXPECT_EQ(g->field->data, (std::vector<float>{5, 1, 6, 2, 7, 3, 8, 4}));
  EXPECT_FALSE(g->ref);
}

TEST(Transforms, RotateGridSizes) {
  HeightGrid g = *relieftest::gridOf(4, 2, std::vector<float>(8, 1));
  RotatedGrid r = rotateGrid(g, Mask(8, 255), 0, 0, 90, 1);
  EXPECT_EQ(r.grid.w, 2);
  EXPECT_EQ(r.grid.h, 4);
  EXPECT_EQ(r.cellX, 1);
  EXPECT_EQ(r.cellY, -1);
  r = rotateGrid(g, {}, 0, 0, 45, 1);
  EXPECT_EQ(r.grid.w, 5);  // ceil(6 / sqrt 2) = 5 before the crop; every column keeps some coverage
  EXPECT_LE(r.grid.h, 5);
}

TEST(Transforms, TenTurnsThroughTheSourceStaySharp) {
  ComponentPtr orig = ramp(9, 7, 30, 40, 1);
  orig->mask.assign(63, 255);
  ComponentPtr c = cloneComponent(*orig);
  for (int k = 0; k < 10; ++k) rotateComponent(*c, 36);
  // Back to axis-aligned through the source: the source's heights, cell for cell.
  ASSERT_EQ(c->field->w, 9);
  ASSERT_EQ(c->field->h, 7);
  EXPECT_EQ(c->cellX, 30);
  EXPECT_EQ(c->cellY, 40);
  double worstSource = 0;
  for (size_t k = 0; k < 63; ++k) worstSource = std::max(worstSource, double(std::fabs(c->field->data[k] - orig->field->data[k])));
  EXPECT_LE(worstSource, 1e-4);
  // The field itself turned ten times is blurred by every resampling.
  HeightGrid f = *orig->field;
  Mask m = orig->mask;
  int32_t cx = 30, cy = 40;
  for (int k = 0; k < 10; ++k) {
    RotatedGrid r = rotateGrid(f, m, cx, cy, 36, 1);
    f = r.grid;
    m = r.mask;
    cx = r.cellX;
    cy = r.cellY;
  }
  double worstField = 0;
  for (int32_t j = 0; j < 7; ++j)
    for (int32_t i = 0; i < 9; ++i) {
      int32_t fi = 30 + i - cx, fj = 40 + j - cy;
      if (fi < 0 || fj < 0 || fi >= f.w || fj >= f.h) continue;
      worstField = std::max(worstField, double(std::fabs(f.data[fj * f.w + fi] - orig->field->data[j * 9 + i])));
    }
  EXPECT_GT(worstField, 1.0);
}

}  // namespace
}  // namespace mirsel
