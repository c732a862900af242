// Component snapshots: rasterised on the relief's own lattice they give the composite; on a finer
// lattice linked components give finer fields; highlights, overlap and resolution queries.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/errors.h"
#include "helpers.h"
#include "relief/snapshot.h"
#include "relief/transform.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::groupOf;

// Draws one small field of 1 to 7 cells a side. Its corner runs from -4 up to the lattice size, so
// a leaf may hang over an edge or lie wholly outside. Tests share one seeded generator across
// their models, so adding or removing a draw here changes the models that follow.
ComponentPtr randomLeaf(std::mt19937& rng, int32_t id, int32_t latticeW, int32_t latticeH) {
  std::uniform_int_distribution<int32_t> size(1, 7), pos(-4, latticeW), mode(0, 4), pick(0, 19);
  std::uniform_real_distribution<float> height(-3, 9);
  int32_t w = size(rng), h = size(rng);
  std::vector<float> d;
  Mask m;
  // True for 14 of the 20 values. Otherwise the mask stays empty and the field is passed without
  // one.
  bool masked = pick(rng) < 14;
  for (int32_t k = 0; k < w * h; ++k) {
    // One draw decides both height and mask: 0 gives a NaN height, which a masked leaf also covers
    // with mask 0, while an unmasked leaf leaves the NaN exposed.
    int32_t p = pick(rng);
    d.push_back(p == 0 ? std::nanf("") : height(rng));
    // Mask values by draw: 0 to 2 give 0, 3 to 5 give 51, 68 and 85, 6 and 7 give 1, and the rest
    // 255, so outside, partial, barely set and full cells mix.
    if (masked) m.push_back(p < 3 ? 0 : (p < 6 ? static_cast<uint8_t>(17 * p) : (p < 8 ? 1 : 255)));
  }
  ComponentPtr c = fieldComponent(id, w, h, d, pos(rng), std::uniform_int_distribution<int32_t>(-4, latticeH)(rng),
                                  static_cast<CombineMode>(mode(rng)), m);
  c->topGap = pick(rng) < 5 ? 1.5 : 0;
  c->zScale = pick(rng) < 4 ? 0.5 : 1;
  return c;
}

// Builds 40 random models and compares two routes to the same grid: the relief's own composite and
// the snapshots rasterised with its origin, cell and size.
TEST(Snapshots, RasterOnTheReliefLatticeIsTheComposite) {
  std::mt19937 rng(7);
  for (int model = 0; model < 40; ++model) {
    auto r = relieftest::latticeRelief(12, 9);
    int32_t id = 1;
    int32_t count = std::uniform_int_distribution<int32_t>(1, 6)(rng);
    for (int32_t k = 0; k < count; ++k) {
      ComponentPtr c;
      if (rng() % 4 == 0) {
        std::vector<ComponentPtr> kids;
        // The children take their ids before the group takes the next one, so ids stay unique
        // within a model.
        for (int q = 0; q < 3; ++q) kids.push_back(randomLeaf(rng, id++, 12, 9));
        if (rng() % 3 == 0) kids[0]->visible = false;
        c = groupOf(id++, kids);
        c->mode = static_cast<CombineMode>(rng() % 5);
      } else {
        c = randomLeaf(rng, id++, 12, 9);
        if (rng() % 3 == 0) ensureSourceRef(*c);  // rasterised from its (identity) source
        if (rng() % 5 == 0) c->visible = false;
      }
      r->components.push_back(c);
    }
    // Must run before the comparison, since it brings the composite up to date with the components
    // just added.
    updateRelief(*r);
    // Wide enough that position rules no component out. The empty id list asks for no highlight,
    // hence the zeros expected below.
    Bounds all{-1e9, -1e9, 1e9, 1e9};
    std::vector<ComponentSnapshot> snaps = snapshotComponents(*r, all, {});
    auto [grid, highlight] = rasterizeSnapshots(snaps, r->ox, r->oy, r->cell, r->width, r->height);
    ASSERT_EQ(grid.data.size(), r->composite->data.size());
    for (size_t k = 0; k < grid.data.size(); ++k) {
      float a = grid.data[k], b = r->composite->data[k];
      // NaN compares unequal to itself, so two NaN cells are accepted explicitly. Other cells must
      // agree exactly, without a tolerance.
      EXPECT_TRUE((std::isnan(a) && std::isnan(b)) || a == b) << "model " << model << " cell " << k << ": " << a << " vs " << b;
      EXPECT_EQ(highlight[k], 0);
    }
  }
}

TEST(Snapshots, TurnedComponentsRasteriseAsTheirFields) {
  // Fields rendered through general maps are rendered again from the same source and centre.
  std::mt19937 rng(11);
  auto r = relieftest::latticeRelief(30, 30, 0.5);
  for (int32_t k = 0; k < 6; ++k) {
    ComponentPtr c = randomLeaf(rng, k + 1, 20, 20);
    // Replaces the random heights, NaNs included, by one constant per leaf, 2 for the first up to
    // 7 for the last.
    c->field->data.assign(c->field->data.size(), 2.0f + k);
    // Brings the field to the relief's cell before the turn and the scaling, which work on the
    // field as it then stands.
    c->field->cell = 0.5;
    // Angles run 17, 46, 75 and on to 162 degrees, none a multiple of 90, so no turn maps the
    // lattice onto itself.
    rotateComponent(*c, 17 + 29 * k);
    scaleComponent(*c, 1.3, 0.8);
    ASSERT_TRUE(fieldMatchesRef(*c));
    r->components.push_back(c);
  }
  updateRelief(*r);
  std::vector<ComponentSnapshot> s = snapshotComponents(*r, Bounds{-1e9, -1e9, 1e9, 1e9}, {});
  HeightGrid g = rasterizeSnapshotHeights(s, r->ox, r->oy, r->cell, r->width, r->height);
  // A NaN on either side fails this check, so it also requires both grids to be free of NaN.
  for (size_t k = 0; k < g.data.size(); ++k) EXPECT_NEAR(g.data[k], r->composite->data[k], 1e-4) << k;
}

TEST(Snapshots, AFinerLatticeRendersFromTheSource) {
  auto r = relieftest::latticeRelief(10, 10, 1);
  ComponentPtr c = fieldComponent(1, 3, 2, {1, 2, 3, 4, 5, 6}, 2, 3, CombineMode::add, Mask(6, 255));
  ensureSourceRef(*c);
  r->components = {c};
  std::vector<ComponentSnapshot> s = snapshotComponents(*r, Bounds{0, 0, 10, 10}, {});
  ASSERT_EQ(s.size(), 1u);
  // Halving the cell doubles the indices: 3 by 2 cells at (2, 3) become 6 by 4 cells at (4, 6).
  SnapshotPiece p = rasterizeSnapshot(s[0], 0, 0, 0.5, 20, 20);
  EXPECT_EQ(p.w, 6);
  EXPECT_EQ(p.h, 4);
  EXPECT_EQ(p.x0, 4);
  EXPECT_EQ(p.y0, 6);
  // The same on the relief's lattice reproduces the field.
  p = rasterizeSnapshot(s[0], 0, 0, 1, 10, 10);
  EXPECT_EQ(p.w, 3);
  EXPECT_EQ(p.x0, 2);
  EXPECT_EQ(p.heights, c->field->data);
  // finestCell: the relief cell, then half of it once scaled by 0.5 through the source.
  EXPECT_EQ(finestCell(*c), 1);
  scaleComponent(*c, 0.5, 0.5);
  EXPECT_EQ(finestCell(*c), 0.5);
  // The component was scaled directly, so the relief is marked as changed before it is queried.
  r->dirty = true;
  EXPECT_EQ(finestCellIn(*r, Bounds{0, 0, 10, 10}), 0.5);
  // No component reaches this box, and the smallest of no cells is infinity.
  EXPECT_EQ(finestCellIn(*r, Bounds{8, 8, 10, 10}), INFINITY);
  Bounds b = snapshotBounds(*r, Bounds{0, 0, 10, 10});
  EXPECT_EQ(b.minX, c->cellX);
  EXPECT_EQ(b.maxY, c->cellY + c->field->h);
  EXPECT_TRUE(isEmpty(snapshotBounds(*r, Bounds{8, 8, 10, 10})));
}

TEST(Snapshots, OverlapIsStrict) {
  auto r = relieftest::latticeRelief(10, 10, 1);
  r->components = {fieldComponent(1, 2, 2, {1, 1, 1, 1}, 3, 3)};
  // The field covers 3 to 5 on both axes, so a box starting at 5 shares only an edge with it.
  EXPECT_EQ(snapshotComponents(*r, Bounds{5, 0, 9, 9}, {}).size(), 0u);  // touches the right edge
  EXPECT_EQ(snapshotComponents(*r, Bounds{0, 0, 3, 9}, {}).size(), 0u);  // touches the left edge
  EXPECT_EQ(snapshotComponents(*r, Bounds{4.9, 4.9, 9, 9}, {}).size(), 1u);
}

TEST(Snapshots, Highlights) {
  auto r = relieftest::latticeRelief(10, 4, 1);
  ComponentPtr a = fieldComponent(1, 2, 1, {1, 1}, 0, 0), b = fieldComponent(2, 2, 1, {1, 1}, 4, 0);
  ComponentPtr g = groupOf(3, {a, b});
  ComponentPtr other = fieldComponent(4, 1, 1, {1}, 8, 2);
  r->components = {g, other};
  Bounds all{0, 0, 10, 4};
  // Takes a fresh snapshot with the given ids and keeps only the highlight mask, whose marked
  // cells hold 1.
  auto marked = [&](const std::vector<int32_t>& ids) {
    std::vector<ComponentSnapshot> s = snapshotComponents(*r, all, ids);
    return rasterizeSnapshots(s, 0, 0, 1, 10, 4).second;
  };
  Mask none(40, 0), group(40, 0), child(40, 0), leaf(40, 0);
  for (int i : {0, 1, 4, 5}) group[i] = 1;
  for (int i : {4, 5}) child[i] = 1;
  leaf[2 * 10 + 8] = 1;
  EXPECT_EQ(marked({}), none);
  EXPECT_EQ(marked({3}), group);
  // The child is marked alone, although its snapshot sits inside that of its group.
  EXPECT_EQ(marked({2}), child);
  EXPECT_EQ(marked({4}), leaf);
}

TEST(Snapshots, CombiningAndEmptyPieces) {
  // A hand-made single cell of height 3 under an identity map. Its centre lands on (1.5, 0.5), the
  // middle cell of the 3 by 1 lattice used below.
  auto make = [](CombineMode mode, double zOffset) {
    ComponentSnapshot s;
    s.mode = mode;
    s.zOffset = zOffset;
    s.w = s.h = 1;
    s.heights = {3};
    s.mask = {255};
    s.cx = s.cy = 0.5;
    s.m[0] = s.m[3] = 1;
    s.centreX = 1.5;
    s.centreY = 0.5;
    return s;
  };
  auto [g, hl] = rasterizeSnapshots({make(CombineMode::add, 0), make(CombineMode::add, 2)}, 0, 0, 1, 3, 1);
  // The offset raises the second piece to 5, and 3 + 5 gives 8.
  EXPECT_EQ(g.data, (std::vector<float>{0, 8, 0}));
  EXPECT_EQ(rasterizeSnapshotHeights({make(CombineMode::subtract, 0)}, 0, 0, 1, 3, 1).data, (std::vector<float>{0, -3, 0}));
  // A singular map, short heights and a group without children contribute nothing.
  ComponentSnapshot flat = make(CombineMode::add, 0);
  flat.m[3] = 0;
  ComponentSnapshot shortHeights = make(CombineMode::add, 0);
  shortHeights.heights.clear();
  ComponentSnapshot emptyGroup;
  emptyGroup.w = 0;
  EXPECT_EQ(rasterizeSnapshotHeights({flat, shortHeights, emptyGroup}, 0, 0, 1, 3, 1).data, (std::vector<float>{0, 0, 0}));
  SnapshotPiece p = rasterizeSnapshot(emptyGroup, 0, 0, 1, 3, 1);
  EXPECT_EQ(p.w, 0);
  // 65536 x 65536 is 2^32 cells, which a 32-bit product would wrap to 0. The size is refused even
  // with nothing to draw.
  EXPECT_THROW(rasterizeSnapshots({}, 0, 0, 1, 65536, 65536), OverflowError);
  // Hidden children: a group snapshot with none, rasterising to nothing.
  auto r = relieftest::latticeRelief(4, 4);
  ComponentPtr hidden = fieldComponent(1, 1, 1, {1});
  hidden->visible = false;
  ComponentPtr grp = groupOf(2, {hidden});
  r->components = {grp};
  updateRelief(*r);
  ComponentSnapshot gs = snapshotComponent(*r, *grp, 0, {}, false, 0, 0);
  EXPECT_TRUE(gs.children.empty());
  EXPECT_EQ(rasterizeSnapshot(gs, 0, 0, 1, 4, 4).h, 0);
  EXPECT_EQ(rasterizeSnapshotHeights({gs}, 0, 0, 1, 4, 4).data, std::vector<float>(16, 0));
}

// Snapshots hold their own heights and position, so edits to the component afterwards must not
// reach them.
TEST(Snapshots, AreIndependentOfTheRelief) {
  auto r = relieftest::latticeRelief(4, 4);
  ComponentPtr c = fieldComponent(1, 2, 2, {1, 2, 3, 4}, 1, 1);
  r->components = {c};
  std::vector<ComponentSnapshot> s = snapshotComponents(*r, Bounds{0, 0, 4, 4}, {});
  c->field->data.assign(4, 9);
  c->cellX = 0;
  EXPECT_EQ(s[0].heights, (std::vector<float>{1, 2, 3, 4}));
  // Cell (1, 1) still shows the first height. Shared heights would give 9 here, and a shared
  // position would give 2.
  EXPECT_EQ(rasterizeSnapshotHeights(s, 0, 0, 1, 4, 4).data[1 * 4 + 1], 1);
}

}  // namespace
}  // namespace mirsel
