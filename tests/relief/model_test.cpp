// The relief records and small queries: lattice sizes, field hashes, links to sources, tree walks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/errors.h"
#include "helpers.h"
#include "relief/relief.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::groupOf;
using relieftest::gridOf;

TEST(NewRelief, LatticeSizes) {
  struct Case {
    double w, h;
    int32_t res;
    double cell;
    int32_t cols, rows;
  } cases[] = {
      {600, 400, 300, 2, 300, 200},      // the stock example
      {10, 10, 4, 0.625, 16, 16},        // any resolution up to 16 gives 16 cells a side
      {1, 100, 100, 1, 2, 100},          // round(1) = 1 raised to 2
      {100, 30, 16, 6.25, 16, 5},        // round(4.8) = 5
      {45, 100, 40, 2.5, 18, 40},        // round(18) exactly
      {5, std::nan(""), 10, 5.0 / 16, 16, 16},  // a NaN height counts as the width
  };
  for (const Case& c : cases) {
    ReliefPtr r = newRelief(c.w, c.h, 3, -4, c.res);
    EXPECT_DOUBLE_EQ(r->cell, c.cell) << c.w << " x " << c.h;
    EXPECT_EQ(r->width, c.cols) << c.w << " x " << c.h;
    EXPECT_EQ(r->height, c.rows) << c.w << " x " << c.h;
    ASSERT_TRUE(r->composite);
    EXPECT_EQ(r->composite->w, c.cols);
    EXPECT_EQ(r->composite->h, c.rows);
    EXPECT_EQ(r->composite->ox, 3);
    EXPECT_EQ(r->composite->oy, -4);
    EXPECT_TRUE(r->dirty);
    EXPECT_EQ(r->nextId, 1);
    for (float v : r->composite->data) EXPECT_EQ(v, 0.0f);
  }
  // A lattice that cannot exist raises instead of allocating.
  EXPECT_THROW(newRelief(1e6, 1, 0, 0, std::numeric_limits<int32_t>::max()), OverflowError);
}

TEST(HeightGrid, FillAndSizeChecks) {
  HeightGridPtr g = newHeightGrid(3, 2, 1, 2, 0.5, std::nanf(""));
  ASSERT_EQ(g->data.size(), 6u);
  for (float v : g->data) EXPECT_TRUE(std::isnan(v));
  g = newHeightGrid(3, 2, 1, 2, 0.5, 0.0f);
  for (float v : g->data) EXPECT_EQ(v, 0.0f);
  EXPECT_THROW(newHeightGrid(-1, 2, 0, 0, 1, 0), std::range_error);
  EXPECT_THROW(newHeightGrid(65536, 65536, 0, 0, 1, 0), OverflowError);
}

TEST(FieldHash, PinnedValuesAndSensitivity) {
  // Values from an independent FNV-1a computation in Python (words, not bytes).
  HeightGrid g = *gridOf(2, 1, {1.0f, -2.5f});
  EXPECT_EQ(fieldHash(g, {}), 11849210824620084844ull);
  EXPECT_EQ(fieldHash(g, {255, 0}), 9745882105556119179ull);
  EXPECT_EQ(fieldHash(HeightGrid{}, {}), 590684067820433389ull);
  // One unit in the last place changes it; an empty mask and all-1 mask differ.
  HeightGrid g2 = g;
  g2.data[0] = std::nextafter(1.0f, 2.0f);
  EXPECT_NE(fieldHash(g, {}), fieldHash(g2, {}));
  EXPECT_NE(fieldHash(g, {}), fieldHash(g, {1, 1}));
}

TEST(SourceRef, MatchIdentityAndEnsure) {
  ComponentPtr c = fieldComponent(1, 3, 2, {1, 2, 3, 4, 5, 6}, 0, 0, CombineMode::add, {}, 0.5);
  EXPECT_FALSE(fieldMatchesRef(*c));
  ensureSourceRef(*c);
  ASSERT_TRUE(c->ref);
  EXPECT_TRUE(fieldMatchesRef(*c));
  const GridSource& s = *c->ref->source;
  EXPECT_EQ(s.grid.cell, 1.0);
  EXPECT_EQ(s.grid.ox, 0.0);
  EXPECT_EQ(s.cx, 1.5);
  EXPECT_EQ(s.cy, 1.0);
  EXPECT_EQ(s.mask, Mask(6, 255));
  EXPECT_EQ(c->ref->m[0], 0.5);
  EXPECT_EQ(c->ref->m[3], 0.5);
  // The source's mask is all 255 while the component's is empty: not the identity.
  EXPECT_FALSE(refIsIdentity(*c));
  c->mask = Mask(6, 255);
  c->ref.reset();
  ensureSourceRef(*c);
  EXPECT_TRUE(refIsIdentity(*c));
  // A matching link is kept as it is.
  SourceRefPtr before = c->ref;
  ensureSourceRef(*c);
  EXPECT_EQ(c->ref, before);
  // Editing the field breaks the match; a new source is made from the edited field.
  c->field->data[0] = 9;
  EXPECT_FALSE(fieldMatchesRef(*c));
  ensureSourceRef(*c);
  EXPECT_NE(c->ref, before);
  EXPECT_EQ(c->ref->source->grid.data[0], 9.0f);
  // A NaN height never compares equal, so such a link is not the identity.
  c->field->data[1] = std::nanf("");
  c->ref.reset();
  ensureSourceRef(*c);
  EXPECT_FALSE(refIsIdentity(*c));
  // A link whose source is absent never matches, whatever its hash.
  auto broken = std::make_shared<SourceRef>(*c->ref);
  broken->source = nullptr;
  c->ref = broken;
  EXPECT_FALSE(fieldMatchesRef(*c));
  // Groups and components without fields get no source.
  ComponentPtr g = groupOf(2, {fieldComponent(3, 1, 1, {1})});
  g->field = gridOf(1, 1, {1});
  ensureSourceRef(*g);
  EXPECT_FALSE(g->ref);
}

TEST(Tree, FindWalkAndSheets) {
  auto r = relieftest::latticeRelief(4, 4);
  ComponentPtr deep = fieldComponent(5, 1, 1, {1});
  ComponentPtr inner = groupOf(4, {deep});
  ComponentPtr dupDescendant = fieldComponent(7, 1, 1, {1});
  ComponentPtr outer = groupOf(7, {inner, dupDescendant});
  r->components = {fieldComponent(1, 1, 1, {1}), outer};
  std::vector<ComponentPtr> all = allComponents(*r);
  std::vector<int32_t> ids;
  for (auto& c : all) ids.push_back(c->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 7, 4, 5, 7}));
  EXPECT_EQ(findComponent(*r, 5), deep);
  EXPECT_EQ(findComponent(*r, 7), outer);  // the parent before a descendant with the same id
  EXPECT_EQ(findComponent(*r, 99), nullptr);
  EXPECT_FALSE(reliefIsEmpty(*r));

  r->planes = {1, 2};
  EXPECT_TRUE(std::isnan(planeHeight(*r, -1)));
  EXPECT_TRUE(std::isnan(planeHeight(*r, 2)));
  EXPECT_EQ(planeHeight(*r, 1), 2);
  EXPECT_TRUE(std::isnan(pairedPlaneHeight(*r, 0)));

  Component c;
  r->activeSheet = 4;
  EXPECT_EQ(componentSheet(*r, c), 4);
  c.sheet = 3;
  EXPECT_EQ(componentSheet(*r, c), 2);
  c.sheet = 0;
  r->activeSheet = -3;
  EXPECT_EQ(componentSheet(*r, c), 0);

  std::vector<double> list;
  EXPECT_TRUE(setSheetValue(list, 4, 2.5));
  ASSERT_EQ(list.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(list[i]));
  EXPECT_FALSE(setSheetValue(list, 0, std::nan("")));
  EXPECT_FALSE(setSheetValue(list, 4, 2.5));
  EXPECT_FALSE(setSheetValue(list, -1, 1));
  EXPECT_EQ(list.size(), 5u);
}

TEST(MaskWeight, Table) {
  EXPECT_EQ(maskWeight(0), 0);
  EXPECT_EQ(maskWeight(1), 1);
  EXPECT_EQ(maskWeight(255), 1);
  EXPECT_DOUBLE_EQ(maskWeight(2), 2 / 255.0);
  EXPECT_DOUBLE_EQ(maskWeight(128), 128 / 255.0);
  EXPECT_DOUBLE_EQ(maskWeight(254), 254 / 255.0);
}

}  // namespace
}  // namespace mirsel
