/*
 * Checks the composite height grid and the queries that read it or a component's field, on small
 * lattices built by the shared helpers. The random sweep updates a relief in full, edits fields
 * inside a box, refreshes only that box and compares the result with a second full update. Editing
 * a field does not refresh the composite by itself, so tests change the data directly and then
 * call an update, or set the dirty flag, before they expect new heights. The remaining tests use
 * small grids whose results can be worked out by hand.
 */
#include "relief/queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "helpers.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::kNaNf;
using relieftest::latticeRelief;

// NaN never equals itself, so NaN cells are matched by position first and the other cells by exact
// equality. Two NaNs with different payloads count as the same, and so do 0.0f and -0.0f.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    bool na = std::isnan(a[i]), nb = std::isnan(b[i]);
    if (na != nb) return false;
    if (!na && a[i] != b[i]) return false;
  }
  return true;
}

// Random components in every mode, with masks and NaN cells, some hanging off the lattice.
ReliefPtr randomRelief(std::mt19937& rng) {
  ReliefPtr r = latticeRelief(24, 17);
  r->legacyZ = true;  // keeps each component's offset fixed across whole updates
  // The lattice has 24 by 17 cells, so a component 12 wide at column -6 reaches in as far as
  // column 5, while one placed at column 26 misses the lattice entirely.
  std::uniform_int_distribution<int> count(1, 6), side(1, 12), pos(-6, 26), mode(0, 4), pick(0, 9);
  std::uniform_real_distribution<float> height(-2, 5);
  int n = count(rng);
  for (int k = 0; k < n; ++k) {
    int w = side(rng), h = side(rng);
    std::vector<float> data(static_cast<size_t>(w * h));
    for (float& v : data) v = pick(rng) == 0 ? kNaNf : height(rng);
    Mask mask;
    if (pick(rng) < 5) {
      mask.resize(data.size());
      // About 30% of the cells are outside (0), 35% fully inside (255) and 35% partly covered
      // (100). Half of the components skip this and keep an empty mask, which counts every cell as
      // inside.
      for (uint8_t& m : mask) m = static_cast<uint8_t>(pick(rng) < 3 ? 0 : (pick(rng) < 5 ? 255 : 100));
    }
    ComponentPtr c = fieldComponent(k + 1, w, h, data, pos(rng), pos(rng), static_cast<CombineMode>(mode(rng)), mask);
    c->zScale = 0.5 + pick(rng) * 0.25;
    c->zOffset = pick(rng) * 0.1;
    c->visible = pick(rng) != 0;
    r->components.push_back(c);
  }
  return r;
}

// Box corners run from -5 to 28 and are not sorted, so boxes may be inverted, hang over an edge or
// miss the lattice. An inverted box contains no cells, so it edits nothing and must refresh
// nothing.
TEST(ReliefQueries, RegionUpdateEqualsWholeUpdateOverRandomBoxes) {
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> coord(-5, 28);
  std::uniform_real_distribution<float> height(-3, 3);
  // 300 rounds in every run; the sweep goes on along the same random stream.
  const int rounds = testsupport::sweepRounds(300, 3000);
  for (int round = 0; round < rounds; ++round) {
    ReliefPtr r = randomRelief(rng);
    updateComposite(*r);
    int32_t bx0 = coord(rng), by0 = coord(rng), bx1 = coord(rng), by1 = coord(rng);
    // Change every component inside the box only, as a brush dab would.
    for (const ComponentPtr& c : r->components) {
      HeightGrid& f = *c->field;
      for (int32_t j = 0; j < f.h; ++j)
        for (int32_t i = 0; i < f.w; ++i) {
          int32_t x = c->cellX + i, y = c->cellY + j;
          // Both box bounds are inclusive, as in the region update. An edit outside the box would
          // stay stale in the partial result and make the comparison with the full update fail.
          if (x >= bx0 && x <= bx1 && y >= by0 && y <= by1) f.data[static_cast<size_t>(j * f.w + i)] = height(rng);
        }
    }
    int32_t rev = r->revision;
    updateCompositeRegion(*r, bx0, by0, bx1, by1);
    // This has to be a copy, because the full update below recalculates the composite that it is
    // compared with.
    std::vector<float> partial = r->composite->data;
    // The last column is 23 and the last row 16. A box over columns 20 to 28 still meets the
    // lattice (20 <= 23), while columns 24 to 28 (24 <= 23) or an inverted 10 to 5 do not, and
    // then the revision must stay as it was.
    bool inside = std::max(bx0, 0) <= std::min(bx1, 23) && std::max(by0, 0) <= std::min(by1, 16);
    EXPECT_EQ(r->revision, rev + (inside ? 1 : 0));
    EXPECT_FALSE(r->dirty);
    updateComposite(*r);
    ASSERT_TRUE(sameBits(partial, r->composite->data)) << "round " << round;
  }
}

TEST(ReliefQueries, RegionUpdateRebuildsWrongSizedOrDirtyComposite) {
  ReliefPtr r = latticeRelief(4, 3);
  r->components.push_back(fieldComponent(1, 2, 1, {1, 2}, 1, 1));
  r->composite = newHeightGrid(2, 2, 0, 0, 1, 0.0f);
  // With the flag cleared, the wrong size is the only reason left for a full rebuild. The region
  // asked for is just cell (0, 0), yet the height at column 2, row 1 is checked below.
  r->dirty = false;
  updateCompositeRegion(*r, 0, 0, 0, 0);
  ASSERT_EQ(r->composite->w, 4);
  ASSERT_EQ(r->composite->h, 3);
  EXPECT_EQ(r->composite->data[1 * 4 + 2], 2.0f);
  EXPECT_EQ(r->revision, 1);
  r->dirty = true;
  updateCompositeRegion(*r, 100, 100, 200, 200);  // outside, but the dirty relief is rebuilt whole
  EXPECT_EQ(r->revision, 2);
  EXPECT_FALSE(r->dirty);
}

TEST(ReliefQueries, MergeHighKeepsHeightUnderNaNWhileAddGivesNaN) {
  ReliefPtr r = latticeRelief(2, 1);
  r->legacyZ = true;
  r->components.push_back(fieldComponent(1, 2, 1, {3, 3}));
  r->components.push_back(fieldComponent(2, 1, 1, {kNaNf}, 0, 0, CombineMode::mergeHigh));
  r->components.push_back(fieldComponent(3, 1, 1, {kNaNf}, 1, 0, CombineMode::add));
  updateComposite(*r);
  updateCompositeRegion(*r, 0, 0, 1, 0);
  EXPECT_EQ(r->composite->data[0], 3.0f);
  EXPECT_TRUE(std::isnan(r->composite->data[1]));
}

TEST(ReliefQueries, TopGapRescansAfterPartialUpdateAndIsInfiniteWhenAllNaN) {
  ReliefPtr r = latticeRelief(3, 1);
  r->legacyZ = true;
  r->top = 10;
  ComponentPtr c = fieldComponent(1, 3, 1, {1, 4, 2});
  r->components.push_back(c);
  EXPECT_DOUBLE_EQ(modelTopGap(*r), 6.0);
  c->field->data[1] = 7;
  EXPECT_DOUBLE_EQ(modelTopGap(*r), 6.0);  // cached: nothing recomputed the composite
  updateCompositeRegion(*r, 1, 0, 1, 0);
  EXPECT_DOUBLE_EQ(modelTopGap(*r), 3.0);
  // Unlike the edit above, this one sets the dirty flag, so modelTopGap has to refresh the
  // composite itself before it scans.
  c->field->data = {kNaNf, kNaNf, kNaNf};
  r->dirty = true;
  EXPECT_EQ(modelTopGap(*r), std::numeric_limits<double>::infinity());
  ReliefPtr fresh = latticeRelief(2, 2);
  fresh->composite->data.assign(4, kNaNf);
  // The composite was filled by hand and is marked current, so this case tests the scan alone.
  fresh->dirty = false;
  EXPECT_EQ(modelTopGap(*fresh), std::numeric_limits<double>::infinity());
}

TEST(ReliefQueries, HeightAtPointsAndRanges) {
  ReliefPtr r = latticeRelief(10, 10, 0.5);
  r->ox = 2;
  r->oy = -1;
  ComponentPtr c = fieldComponent(1, 2, 2, {1, 2, 3, 4}, 3, 4, CombineMode::add, {}, 0.5);
  // Lattice cell (3, 4) has its centre at (2 + 1.75, -1 + 2.25); the next cell 0.5 mm further.
  EXPECT_DOUBLE_EQ(componentHeightAtPoint(*r, c.get(), 3.75, 1.25), 1.0);
  // The point lies midway between the centres at 3.75 and 4.25, giving (1 + 2) / 2. The next point
  // is midway between all four centres, giving 10 / 4.
  EXPECT_DOUBLE_EQ(componentHeightAtPoint(*r, c.get(), 4.0, 1.25), 1.5);
  EXPECT_DOUBLE_EQ(componentHeightAtPoint(*r, c.get(), 4.0, 1.5), 2.5);
  EXPECT_DOUBLE_EQ(componentHeightAtPoint(*r, c.get(), 1e9, 1e9), 4.0);     // far corner cell
  EXPECT_DOUBLE_EQ(componentHeightAtPoint(*r, c.get(), -1e9, 1.25), 1.0);   // nearest edge cell
  EXPECT_DOUBLE_EQ(componentHeightAtPoint(*r, nullptr, 0, 0), 0.0);
  c->mask = {1, 0, 200, 1};
  c->field->data[3] = kNaNf;
  // Height 2 is masked out and the last cell is NaN, which leaves 1 and 3. The partly covered cell
  // (200) counts with its full height.
  EXPECT_EQ(componentHeightRange(c.get()), (std::pair<double, double>{1.0, 3.0}));
  c->mask = {0, 0, 0, 1};
  // The only cell inside the mask is NaN, so no height is left and the range falls back to zeros.
  EXPECT_EQ(componentHeightRange(c.get()), (std::pair<double, double>{0.0, 0.0}));
  EXPECT_DOUBLE_EQ(anchoredOffset(1, 5, 3, 0), 3.0);
  EXPECT_DOUBLE_EQ(anchoredOffset(1, 5, 3, 1), 2.0);
  EXPECT_DOUBLE_EQ(anchoredOffset(1, 5, 3, 2), 1.0);
  EXPECT_THROW(anchoredOffset(1, 5, 3, 3), std::out_of_range);
}

TEST(ReliefQueries, VerticalRangeComparesAgainstWhatLiesBelow) {
  ReliefPtr r = latticeRelief(6, 2);
  r->legacyZ = true;
  ComponentPtr low = fieldComponent(1, 3, 1, {2, 5, 1});
  ComponentPtr high = fieldComponent(2, 3, 1, {1, 1, kNaNf}, 1, 0, CombineMode::add);
  r->components = {low, high};
  VerticalRange a = componentVerticalRange(*r, low);  // lowest: against a base of 0
  EXPECT_TRUE(a.found);
  EXPECT_DOUBLE_EQ(a.low, 0.0);
  EXPECT_DOUBLE_EQ(a.high, 5.0);
  VerticalRange b = componentVerticalRange(*r, high);  // over 5, 1 and nothing: 5..6, 1..2, 0 with NaN as below
  EXPECT_TRUE(b.found);
  EXPECT_DOUBLE_EQ(b.low, 0.0);
  EXPECT_DOUBLE_EQ(b.high, 6.0);
  // Nothing is found in two cases: a component in the relief that lies beyond the lattice, and one
  // at the origin that was never added to the relief.
  ComponentPtr off = fieldComponent(3, 1, 1, {1}, 50, 50);
  r->components.push_back(off);
  EXPECT_FALSE(componentVerticalRange(*r, off).found);
  ComponentPtr stray = fieldComponent(4, 1, 1, {1});
  EXPECT_FALSE(componentVerticalRange(*r, stray).found);
}

TEST(ReliefQueries, CombineCellHonoursFieldAndMask) {
  ComponentPtr c = fieldComponent(1, 2, 1, {2, 3}, 5, 5, CombineMode::subtract, {1, 0});
  std::vector<float> heights(4, 10.0f);
  CellWindow w{5, 2, 5};
  EXPECT_TRUE(combineCell(*c, heights, 5, 5, w));
  EXPECT_EQ(heights[0], 8.0f);
  // Column 6 is in the field but masked out, and row 6 lies past the field's single row. Both
  // calls return false.
  EXPECT_FALSE(combineCell(*c, heights, 6, 5, w));
  EXPECT_FALSE(combineCell(*c, heights, 5, 6, w));
  EXPECT_EQ(heights[1], 10.0f);
}

}  // namespace
}  // namespace mirsel
