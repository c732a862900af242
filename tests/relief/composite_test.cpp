// The composite of a relief and where its components sit in Z.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "helpers.h"
#include "relief/relief.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::groupOf;
using relieftest::kNaNf;
using relieftest::latticeRelief;

bool sameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(Composite, EveryModeWithMasksNaNAndAFieldHalfOffTheLattice) {
  // A: heights 1..9 over the whole 3 x 3 lattice. B: a 3 x 3 field at (1, 1), so only its lower-left
  // 2 x 2 cells land on the lattice: 7 at (1, 1), NaN at (2, 1), masked out at (1, 2), 6 with mask
  // byte 17 (counted whole) at (2, 2). Its highest cell (10) lies off the lattice.
  const float N = kNaNf;
  struct Case {
    CombineMode mode;
    float c11, c21, c12, c22;
  } cases[] = {
      {CombineMode::add, 12, N, 8, 15},      {CombineMode::subtract, -2, N, 8, 3}, {CombineMode::mergeHigh, 7, 6, 8, 9},
      {CombineMode::mergeLow, 5, 6, 8, 6},   {CombineMode::multiply, 35, N, 8, 54},
  };
  for (const Case& c : cases) {
    auto r = latticeRelief(3, 3);
    ComponentPtr a = fieldComponent(1, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ComponentPtr b = fieldComponent(2, 3, 3, {7, N, 5, 4, 6, 7, 8, 9, 10}, 1, 1, c.mode,
                                    {255, 255, 255, 0, 17, 255, 255, 255, 255});
    r->components = {a, b};
    updateComposite(*r);
    EXPECT_EQ(a->placedZ, 0) << int(c.mode);
    EXPECT_EQ(b->placedZ, 0) << int(c.mode);
    const std::vector<float>& d = r->composite->data;
    std::vector<float> want = {1, 2, 3, 4, c.c11, c.c21, 7, c.c12, c.c22};
    for (size_t i = 0; i < 9; ++i) EXPECT_TRUE(sameFloat(d[i], want[i])) << "mode " << int(c.mode) << " cell " << i << ": " << d[i];
    EXPECT_FALSE(r->dirty);
    EXPECT_EQ(r->revision, 1);
  }
}

TEST(Composite, MergeOverNaNAndScaledHeights) {
  auto r = latticeRelief(2, 1);
  ComponentPtr a = fieldComponent(1, 2, 1, {kNaNf, kNaNf});
  ComponentPtr low = fieldComponent(2, 1, 1, {4}, 0, 0, CombineMode::mergeLow);
  ComponentPtr add = fieldComponent(3, 1, 1, {4}, 1, 0, CombineMode::add);
  low->zScale = 0.5;
  r->components = {a, low, add};
  updateComposite(*r);
  // Merge Low writes over NaN; Add keeps NaN.
  EXPECT_TRUE(std::isnan(r->composite->data[1]));
  EXPECT_FALSE(std::isnan(r->composite->data[0]));
  EXPECT_EQ(low->cachedHeight, 2);
}

TEST(Composite, EmptyReliefAndPlanes) {
  auto r = latticeRelief(3, 2);
  r->composite->data.assign(6, 5.0f);
  // Sheets without building-up components take their planes from the other side.
  r->planes = {3, 4};
  r->pairedPlanes = {kNaNf, 7};
  r->activeSheet = 1;
  updateComposite(*r);
  for (float v : r->composite->data) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(r->top, 7);
  EXPECT_TRUE(std::isnan(r->planes[0]));
  r->activeSheet = 0;
  r->dirty = true;
  updateRelief(*r);
  EXPECT_EQ(r->top, 0);
  EXPECT_EQ(r->revision, 2);
  updateRelief(*r);  // clean: nothing happens
  EXPECT_EQ(r->revision, 2);
  // A composite of another size is made again at the relief's size.
  r->width = 4;
  r->dirty = true;
  updateRelief(*r);
  EXPECT_EQ(r->composite->w, 4);
}

TEST(Placement, OneSheetThenASecondComponent) {
  ReliefPtr r = newRelief(10, 10, 0, 0, 16);
  ComponentPtr a = fieldComponent(1, 2, 2, {10, 1, 1, 1}, 0, 0, CombineMode::add, {}, r->cell);
  a->sheet = 1;
  addComponent(*r, a, false);
  EXPECT_EQ(a->topGap, 0);  // top was 0
  updateRelief(*r);
  ASSERT_EQ(r->planes.size(), 1u);
  EXPECT_EQ(r->planes[0], 10);
  EXPECT_EQ(r->top, 10);
  EXPECT_EQ(a->placedZ, 0);
  EXPECT_EQ(r->composite->data[0], 10);

  ComponentPtr b = fieldComponent(2, 1, 1, {4}, 5, 5, CombineMode::add, {}, r->cell);
  addComponent(*r, b, false);
  EXPECT_EQ(b->topGap, 6);
  updateRelief(*r);
  EXPECT_EQ(b->placedZ, 0);
  EXPECT_EQ(r->composite->data[5 * r->width + 5], 4);

  // A Subtract component lowers the composite and is placed at 0.
  ComponentPtr s = fieldComponent(3, 1, 1, {2}, 0, 0, CombineMode::subtract, {}, r->cell);
  addComponent(*r, s, false);
  updateRelief(*r);
  EXPECT_EQ(s->placedZ, 0);
  EXPECT_EQ(r->composite->data[0], 8);
}

TEST(Placement, TwoSheetsMeetAtTheTop) {
  auto r = latticeRelief(4, 1);
  r->planes = {10, 6};
  ComponentPtr a = fieldComponent(1, 1, 1, {10}, 0, 0);
  a->sheet = 1;
  ComponentPtr b = fieldComponent(2, 1, 1, {6}, 1, 0);
  b->sheet = 2;
  r->components = {a, b};
  updateComposite(*r);
  EXPECT_EQ(r->top, 10);
  EXPECT_EQ(b->topGap, 0);
  EXPECT_EQ(b->placedZ, 4);
  EXPECT_EQ(r->composite->data[1], 10);
  // The first sheet loses its component: its plane falls back to the paired plane (none: NaN).
  r->pairedPlanes = {kNaNf, 2};
  a->mode = CombineMode::subtract;
  updateComposite(*r);
  EXPECT_TRUE(std::isnan(r->planes[0]));
  EXPECT_EQ(r->planes[1], 6);
  EXPECT_EQ(r->top, 6);
  // A hidden building-up component still marks its sheet used, so the plane stays.
  a->mode = CombineMode::add;
  a->viewHidden = true;
  r->planes = {10, 6};
  updateComposite(*r);
  EXPECT_EQ(r->planes[0], 10);
  EXPECT_EQ(r->composite->data[0], 0);
  EXPECT_EQ(r->top, 6);  // only sheets with taking-part components set the top
  EXPECT_TRUE(sheetHasBuildingComponents(*r, 0));
  EXPECT_FALSE(sheetHasBuildingComponents(*r, 3));
}

TEST(Placement, LegacyConversion) {
  auto r = latticeRelief(4, 1);
  r->legacyZ = true;
  ComponentPtr a = fieldComponent(1, 1, 1, {12}, 0, 0);
  ComponentPtr b = fieldComponent(2, 1, 1, {5}, 2, 0);
  b->zOffset = 2;
  r->components = {a, b};
  updateComposite(*r);
  EXPECT_EQ(r->composite->data[2], 7);  // placed by zOffset
  convertLegacyPlacement(*r, 1);
  EXPECT_FALSE(r->legacyZ);
  EXPECT_EQ(b->zOffset, 0);
  EXPECT_EQ(r->top, 13);
  // The conversion gives b the gap 13 - (5 + 2) = 6, from which the sheet's plane is derived as
  // max(12 + 1, 5 + 6) = 13; the closing rebuild then hangs every building-up component of the sheet
  // from that plane by its own height (13 - 5 = 8).
  ASSERT_EQ(r->planes.size(), 1u);
  EXPECT_EQ(r->planes[0], 13);
  EXPECT_EQ(a->topGap, 1);
  EXPECT_EQ(b->topGap, 8);
  EXPECT_EQ(r->composite->data[0], 12);
  EXPECT_EQ(r->composite->data[2], 5);
  EXPECT_FALSE(r->dirty);
  convertLegacyPlacement(*r, 5);  // no longer legacy: nothing
  EXPECT_EQ(r->top, 13);
}

TEST(ZPlacement, TopLevelChildrenAndMoves) {
  auto r = latticeRelief(8, 8);
  ComponentPtr x = fieldComponent(1, 1, 1, {4}, 0, 0);
  ComponentPtr y = fieldComponent(2, 1, 1, {1}, 1, 0);
  y->topGap = 2;
  ComponentPtr g = groupOf(3, {x, y});
  ComponentPtr s = fieldComponent(4, 1, 1, {2}, 3, 3, CombineMode::subtract);
  s->topGap = 1.5;
  r->components = {g, s};

  ZPlacement zs = componentZPlacement(*r, s);
  EXPECT_EQ(zs.gap, 1.5);
  EXPECT_EQ(zs.scale, 1);
  EXPECT_EQ(zs.height, 2);
  ZPlacement zy = componentZPlacement(*r, y);
  EXPECT_EQ(zy.gap, 2);
  EXPECT_EQ(zy.height, 1);

  // Moving by less than 1e-9 changes nothing and leaves the relief clean.
  moveComponentToZ(*r, y, 2 + 1e-10);
  EXPECT_FALSE(r->dirty);
  EXPECT_EQ(y->topGap, 2);
  moveComponentToZ(*r, y, 3);
  EXPECT_TRUE(r->dirty);
  EXPECT_DOUBLE_EQ(componentZPlacement(*r, y).gap, 3);
  moveComponentToZ(*r, s, 0.25);
  EXPECT_DOUBLE_EQ(componentZPlacement(*r, s).gap, 0.25);

  // Inside a group scaled by 2 the child's height and scale double.
  g->zScale = 2;
  r->dirty = true;
  ZPlacement zx = componentZPlacement(*r, x);
  EXPECT_EQ(zx.scale, 2);
  EXPECT_EQ(zx.height, 8);
}

TEST(PlaneSetters, GrowAndMarkDirty) {
  auto r = latticeRelief(2, 2);
  r->dirty = false;
  setPlane(*r, 3, 4.5);
  EXPECT_TRUE(r->dirty);
  ASSERT_EQ(r->planes.size(), 4u);
  EXPECT_TRUE(std::isnan(r->planes[2]));
  r->dirty = false;
  setPlane(*r, 3, 4.5);
  EXPECT_FALSE(r->dirty);
  setPairedPlane(*r, 0, 1);
  EXPECT_TRUE(r->dirty);
  EXPECT_EQ(r->pairedPlanes, std::vector<double>{1});
}

TEST(GridQueries, SampleCopyRangeRects) {
  HeightGridPtr g = relieftest::gridOf(3, 2, {1, 2, 3, 5, 6, 7}, 2, 10, 20);
  EXPECT_EQ(sampleGrid(*g, 11, 21), 1);   // a cell centre: exact
  EXPECT_EQ(sampleGrid(*g, 15, 21), 3);
  EXPECT_EQ(sampleGrid(*g, 12, 21), 1.5);  // halfway between columns 0 and 1
  EXPECT_EQ(sampleGrid(*g, 0, 22), 3);     // left of the grid: the left column, interpolated in y
  EXPECT_EQ(sampleGrid(*g, -1e300, 1e300), 5);
  EXPECT_TRUE(std::isnan(sampleGrid(*relieftest::gridOf(2, 1, {1, kNaNf}), 0.5, 0.5)));  // NaN spreads
  EXPECT_THROW(sampleGrid(HeightGrid{}, 0, 0), IndexError);
  HeightGridPtr c = copyHeightGrid(*g);
  c->data[0] = 9;
  EXPECT_EQ(g->data[0], 1);
  auto [lo, hi] = gridMinMax(*g);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 7);
  auto [elo, ehi] = gridMinMax(HeightGrid{});
  EXPECT_EQ(elo, INFINITY);
  EXPECT_EQ(ehi, -INFINITY);
  auto [p, q] = gridRect(*g);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(q.x, 16);
  EXPECT_EQ(q.y, 24);
  auto r = latticeRelief(5, 4, 0.5);
  ComponentPtr f = fieldComponent(1, 2, 2, {0, 0, 0, 0}, -1, 3);
  Bounds b = fieldRect(*r, *f);
  EXPECT_EQ(b.minX, -0.5);
  EXPECT_EQ(b.maxY, 2.5);
  f->cellX = INT32_MAX;
  EXPECT_THROW(fieldRect(*r, *f), OverflowError);
  auto [rp, rq] = reliefRect(*r);
  EXPECT_EQ(rq.x, 2.5);
  EXPECT_EQ(rq.y, 2);
}

TEST(GridContours, OutlineOfARaisedSquare) {
  HeightGridPtr g = newHeightGrid(6, 6, 0, 0, 1, 0.0f);
  for (int j = 2; j < 4; ++j)
    for (int i = 1; i < 4; ++i) g->data[j * 6 + i] = 1;
  Polygons p = gridContours(*g, 0.5, 0);
  ASSERT_EQ(p.size(), 1u);
  Bounds b;
  for (Vec2 v : p[0]) extend(b, v);
  // Cell centres at 1.5..3.5 and 2.5..3.5, the level halfway to the neighbours.
  EXPECT_NEAR(b.minX, 1.0, 1e-6);
  EXPECT_NEAR(b.maxX, 4.0, 1e-6);
  EXPECT_NEAR(b.minY, 2.0, 1e-6);
  EXPECT_NEAR(b.maxY, 4.0, 1e-6);
}

}  // namespace
}  // namespace mirsel
