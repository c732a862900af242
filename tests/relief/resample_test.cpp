// Resampling and source rendering: the written cases, and small random grids against a numpy
// computation of the same rules (data/gen_resample.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "helpers.h"
#include "relief/resample.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::gridOf;

// The table keeps the pairs of all targets in one run: those of target t lie from starts[t] up to,
// but not including, starts[t + 1]. So starts has one entry more than there are targets, and a
// target without pairs has two equal bounds.
std::vector<std::pair<int32_t, double>> pairsOf(const WeightTable& t, int32_t target) {
  std::vector<std::pair<int32_t, double>> out;
  for (int32_t p = t.starts[target]; p < t.starts[target + 1]; ++p) out.push_back({t.indices[p], t.weights[p]});
  return out;
}

TEST(WeightTables, WrittenCases) {
  WeightTable s = scaleWeights(4, 2, 0.5);
  ASSERT_EQ(s.count(), 2);
  EXPECT_EQ(pairsOf(s, 0), (std::vector<std::pair<int32_t, double>>{{0, 0.5}, {1, 0.5}}));
  EXPECT_EQ(pairsOf(s, 1), (std::vector<std::pair<int32_t, double>>{{2, 0.5}, {3, 0.5}}));
  WeightTable e = scaleWeights(2, 4, 2);
  // Target 0 has its centre at 0.5 / 2 - 0.5 = -0.25 in source cells, between cells -1 and 0 with
  // weights 0.25 and 0.75. Cell -1 is clamped to 0, and the two pairs for cell 0 stay separate
  // instead of being merged.
  EXPECT_EQ(pairsOf(e, 0), (std::vector<std::pair<int32_t, double>>{{0, 0.25}, {0, 0.75}}));
  EXPECT_EQ(pairsOf(e, 3), (std::vector<std::pair<int32_t, double>>{{1, 0.75}, {1, 0.25}}));
  // Scale 1, no offset or shift: one pair per target inside the source, none outside.
  WeightTable a = axisWeights(3, 5, 0, 1, 0);
  for (int32_t t = 0; t < 3; ++t) EXPECT_EQ(pairsOf(a, t), (std::vector<std::pair<int32_t, double>>{{t, 1.0}}));
  EXPECT_TRUE(pairsOf(a, 3).empty());
  EXPECT_TRUE(pairsOf(a, 4).empty());
  // Far-off and degenerate tables give no pairs and never loop or overflow.
  EXPECT_TRUE(pairsOf(axisWeights(3, 1, 1e300, 1, 0), 0).empty());
  EXPECT_TRUE(pairsOf(axisWeights(3, 1, 0, std::nan(""), 0), 0).empty());
  EXPECT_TRUE(pairsOf(scaleWeights(3, 1, -2), 0).empty());
  EXPECT_TRUE(pairsOf(scaleWeights(3, 1, std::nan("")), 0).empty());
  // A tiny factor covers the whole source and, clamped, its last cell for the rest.
  auto tiny = pairsOf(scaleWeights(3, 1, 1e-200), 0);
  double sum = 0;
  for (auto& p : tiny) sum += p.second;
  EXPECT_NEAR(sum, 1, 1e-12);
  EXPECT_LE(tiny.size(), 4u);
}

TEST(Coverage, BytesAndThreshold) {
  // 0.5 * 255 = 127.5 rounds up to 128. From 0.998 on the result is 255, although 0.998 * 255 =
  // 254.49 would round to 254. Tiny coverage is raised to 2, because a mask byte of 1 already
  // stands for a cell fully inside.
  EXPECT_EQ(coverageByte(0.5), 128);
  EXPECT_EQ(coverageByte(0.999), 255);
  EXPECT_EQ(coverageByte(0.998), 255);
  EXPECT_EQ(coverageByte(0.001), 2);
  EXPECT_EQ(coverageByte(0.9979), 254);
  // One target over a source cell by weights 0.003 and 0.5: the first stays 0 with mask 0.
  HeightGrid g = *gridOf(1, 1, {8});
  WeightTable cols;
  cols.starts = {0, 1, 2, 3};
  cols.indices = {0, 0, 0};
  cols.weights = {0.003, 0.5, 0.999};
  WeightTable rows = axisWeights(1, 1, 0, 1, 0);
  MaskedGrid r = applyAxisWeights(g, Mask{255}, cols, rows, true);
  // Heights are plain weighted sums, not divided by the coverage: 8 * 0.5 = 4 and 8 * 0.999 =
  // 7.992. Since coverageByte gives 2 even for 0.001, the 0 in the mask for 0.003 comes from a
  // cutoff of its own.
  EXPECT_EQ(r.grid.data, (std::vector<float>{0, 4, static_cast<float>(8 * 0.999)}));
  EXPECT_EQ(r.mask, (Mask{0, 128, 255}));
}

TEST(SampleMasked, EdgesWithAndWithoutClamp) {
  HeightGrid g = *gridOf(2, 2, {6, 1, 1, 1});
  // Positions count from cell centres, so x = -0.5 lies half a cell before the first centre.
  // Without the clamp that half is lost: coverage 0.5 and value 0.5 * 6 = 3. With the clamp the
  // edge cell fills it.
  auto [c0, v0] = sampleMasked(g, {}, -0.5, 0, false);
  EXPECT_EQ(c0, 0.5);
  EXPECT_EQ(v0, 3);
  auto [c1, v1] = sampleMasked(g, {}, -0.5, 0, true);
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(v1, 6);
  // A masked neighbour is skipped in both sums; a partial one counts by its weight.
  auto [c2, v2] = sampleMasked(g, {0, 255, 51, 255}, 0.5, 0.5, false);
  EXPECT_DOUBLE_EQ(c2, 0.25 * 2 + 0.25 * 0.2);
  // Three neighbours of height 1 at weight 0.25 give 0.75. The partial mask byte, 51 / 255 = 0.2,
  // reduces only the coverage and leaves the height's share whole.
  EXPECT_DOUBLE_EQ(v2, 0.75);
  auto [c3, v3] = sampleMasked(g, {}, std::nan(""), 1e308, false);
  EXPECT_EQ(c3, 0);
  EXPECT_EQ(v3, 0);
}

TEST(ResizeGrid, SizesAndMasks) {
  HeightGrid g = *gridOf(10, 10, std::vector<float>(100, 2));
  // 10 * 0.01 = 0.1 would round to no cells, so each side is raised to 1. An empty mask stays
  // empty in the result.
  MaskedGrid a = resizeGrid(g, {}, 0.01, 0.01, 1);
  EXPECT_EQ(a.grid.w, 1);
  EXPECT_EQ(a.grid.h, 1);
  EXPECT_FLOAT_EQ(a.grid.data[0], 2);
  EXPECT_TRUE(a.mask.empty());
  MaskedGrid b = resizeGrid(g, Mask(100, 255), 0.35, 2, 1);
  // 10 * 0.35 = 3.5 rounds up to 4 columns.
  EXPECT_EQ(b.grid.w, 4);
  EXPECT_EQ(b.grid.h, 20);
  EXPECT_EQ(b.mask.size(), 80u);
  EXPECT_EQ(b.grid.ox, g.ox);
  EXPECT_THROW(resizeGrid(g, {}, 1e12, 1, 1), OverflowError);
  EXPECT_THROW(resizeGrid(g, {}, std::nan(""), 1, 1), OverflowError);
  // Each side, 1e6 cells, fits in 32 bits, but the product of 1e12 cells does not, so the total is
  // checked as well as the sides.
  EXPECT_THROW(resizeGrid(g, {}, 1e5, 1e5, 1), OverflowError);
}

// ---- Against numpy ----

struct Fixture {
  std::string kind;
  // The meaning depends on the kind. A resize holds two factors, an integer argument and a flag
  // for using the mask. A render holds the source centre, the four map entries and the five
  // numbers passed on to resampleSource. The order must match the data file.
  std::vector<double> params;
  int32_t w = 0, h = 0;
  std::vector<float> src;
  Mask mask;
  // From here on come the expected results: size, lattice position, heights and mask.
  int32_t W = 0, H = 0, x0 = 0, y0 = 0;
  std::vector<float> v;
  Mask m;
};

// A "resize" or "render" line opens a case and the tagged lines after it fill that case in, so
// such a line must come first: out.back() needs an element. A file that can't be opened gives an
// empty list.
std::vector<Fixture> readFixtures() {
  std::ifstream in(std::string(MIRSEL_TEST_DATA) + "/resample_cases.txt");
  std::vector<Fixture> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "resize" || tag == "render") {
      out.emplace_back();
      out.back().kind = tag;
      s >> out.back().w >> out.back().h;
      double d;
      while (s >> d) out.back().params.push_back(d);
      continue;
    }
    Fixture& f = out.back();
    // Numbers are read as double and then narrowed, because extracting into a uint8_t would take a
    // single character rather than a number.
    double d;
    if (tag == "src") {
      while (s >> d) f.src.push_back(static_cast<float>(d));
    } else if (tag == "mask") {
      while (s >> d) f.mask.push_back(static_cast<uint8_t>(d));
    } else if (tag == "out") {
      s >> f.W >> f.H >> f.x0 >> f.y0;
    } else if (tag == "v") {
      while (s >> d) f.v.push_back(static_cast<float>(d));
    } else if (tag == "m") {
      while (s >> d) f.m.push_back(static_cast<uint8_t>(d));
    }
  }
  return out;
}

void expectGridsAgree(const std::vector<float>& got, const Mask& gotMask, const Fixture& f, const std::string& what) {
  // The sizes are settled before any indexing. A failed ASSERT leaves only this helper, so the
  // calling test goes on to its next case.
  ASSERT_EQ(got.size(), f.v.size()) << what;
  ASSERT_EQ(gotMask.size(), f.m.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    // The tolerance is relative for heights above 1 and fixed at 2e-5 below that: a height of 50
    // may differ by 0.001. Mask bytes may differ by one step of rounding.
    EXPECT_NEAR(got[i], f.v[i], 2e-5 * std::max(1.0f, std::fabs(f.v[i]))) << what << " cell " << i;
    if (!gotMask.empty()) {
      EXPECT_LE(std::abs(int(gotMask[i]) - int(f.m[i])), 1) << what << " cell " << i;
    }
  }
}

TEST(ResampleOracle, ResizesAgreeWithNumpy) {
  int n = 0;
  for (const Fixture& f : readFixtures()) {
    if (f.kind != "resize") continue;
    ++n;
    HeightGrid g = *gridOf(f.w, f.h, f.src);
    bool masked = f.params[3] != 0;
    MaskedGrid r = resizeGrid(g, masked ? f.mask : Mask{}, f.params[0], f.params[1], static_cast<int32_t>(f.params[2]));
    EXPECT_EQ(r.grid.w, f.W);
    EXPECT_EQ(r.grid.h, f.H);
    expectGridsAgree(r.grid.data, r.mask, f, "resize " + std::to_string(n));
  }
  // Without a minimum count, a missing or shortened data file would let the loop pass without
  // comparing anything.
  EXPECT_GE(n, 9);
}

TEST(ResampleOracle, RenderingsAgreeWithNumpy) {
  int n = 0;
  for (const Fixture& f : readFixtures()) {
    if (f.kind != "render") continue;
    ++n;
    GridSource s;
    s.grid = *gridOf(f.w, f.h, f.src);
    s.mask = f.mask;
    s.cx = f.params[0];
    s.cy = f.params[1];
    const double m[4] = {f.params[2], f.params[3], f.params[4], f.params[5]};
    SourceRaster r = resampleSource(s, m, f.params[6], f.params[7], f.params[8], f.params[9], f.params[10]);
    std::string what = "render " + std::to_string(n);
    EXPECT_FALSE(r.tooLarge) << what;
    EXPECT_EQ(r.w, f.W) << what;
    EXPECT_EQ(r.h, f.H) << what;
    EXPECT_EQ(r.x0, f.x0) << what;
    EXPECT_EQ(r.y0, f.y0) << what;
    expectGridsAgree(r.data, r.mask, f, what);
  }
  EXPECT_GE(n, 16);
}

// ---- Rendering: exact cases ----

std::shared_ptr<GridSource> tenBySix() {
  auto s = std::make_shared<GridSource>();
  s->grid = *gridOf(10, 6, {});
  // No two cells get the same height, so a shifted, mirrored or turned reading shows up as a
  // mismatch.
  for (int i = 0; i < 60; ++i) s->grid.data.push_back(static_cast<float>(i % 7) * 0.5f + static_cast<float>(i) * 0.01f);
  // Every fifth cell has the byte 1, which means fully inside just as 255 does. Cell 13 (column 3,
  // row 1) is the only one outside.
  for (int i = 0; i < 60; ++i) s->mask.push_back(i % 5 == 0 ? 1 : 255);
  s->mask[13] = 0;
  s->cx = 5;
  s->cy = 3;
  return s;
}

TEST(RenderSource, IdentitySnapsOntoTheLattice) {
  auto s = tenBySix();
  const double cell = 0.5, m[4] = {cell, 0, 0, cell};
  Component c;
  // The source is 10 by 6 cells around its centre, so its corner falls at 20.2 - 5 = 15.2 and 7.3
  // - 3 = 4.3, which snap to 15 and 4.
  ASSERT_TRUE(applySourceMapping(c, s, m, 20.2, 7.3, 1, 0, cell, 100, 200));
  EXPECT_EQ(c.cellX, 15);
  EXPECT_EQ(c.cellY, 4);
  ASSERT_EQ(c.field->w, 10);
  ASSERT_EQ(c.field->h, 6);
  EXPECT_EQ(c.field->ox, 100 + 15 * cell);
  EXPECT_EQ(c.field->oy, 200 + 4 * cell);
  EXPECT_EQ(c.field->cell, cell);
  for (int i = 0; i < 60; ++i) {
    if (s->mask[i] == 0) {
      EXPECT_EQ(c.mask[i], 0);
      continue;
    }
    EXPECT_EQ(c.mask[i], 255) << i;
    // Equality is exact on purpose: once snapped, each cell must copy one source cell, with no
    // blending between neighbours.
    EXPECT_EQ(c.field->data[i], s->grid.data[i]) << i;
  }
  // The 0.2 and 0.3 cells dropped by the snap are not kept in the link, and the field's centre
  // below is at the snapped 20 and 7.
  EXPECT_EQ(c.ref->ox, 0);
  EXPECT_EQ(c.ref->oy, 0);
  EXPECT_EQ(c.ref->source, s);
  EXPECT_TRUE(fieldMatchesRef(c));
  Vec2 fc = fieldCentre(c);
  EXPECT_EQ(fc.x, 20);
  EXPECT_EQ(fc.y, 7);
  // Halves round away from zero.
  ASSERT_TRUE(applySourceMapping(c, s, m, 20.5, 7.5, 1, 0, cell, 0, 0));
  EXPECT_EQ(c.cellX, 16);
  // 7.5 - 3 = 4.5 becomes 5, where rounding halves to even would give 4.
  EXPECT_EQ(c.cellY, 5);
}

TEST(RenderSource, MirrorAndQuarterTurnAreExact) {
  auto s = tenBySix();
  const double cell = 2;
  Component c;
  // The map carries the cell size, and dividing by the same lattice cell leaves a net scale of 1.
  // Each result cell therefore matches one source cell, here column 9 - i of the same row.
  const double mirror[4] = {-cell, 0, 0, cell};
  ASSERT_TRUE(applySourceMapping(c, s, mirror, 3.3, -4.1, 1, 0, cell, 0, 0));
  ASSERT_EQ(c.field->w, 10);
  ASSERT_EQ(c.field->h, 6);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 10; ++i) {
      int src = j * 10 + (9 - i), dst = j * 10 + i;
      if (s->mask[src] == 0) continue;
      EXPECT_EQ(c.field->data[dst], s->grid.data[src]);
    }
  const double quarter[4] = {0, -cell, cell, 0};
  ASSERT_TRUE(applySourceMapping(c, s, quarter, 8, 8, 1, 0, cell, 0, 0));
  ASSERT_EQ(c.field->w, 6);
  ASSERT_EQ(c.field->h, 10);
  // (x, y) = (-sy, sx) about the centre: result column i is source row 5 - i, result row j source column j.
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 6; ++i) {
      int src = (5 - i) * 10 + j, dst = j * 6 + i;
      EXPECT_EQ(c.mask[dst], s->mask[src] == 0 ? 0 : 255);
      if (s->mask[src] != 0) {
        EXPECT_EQ(c.field->data[dst], s->grid.data[src]);
      }
    }
}

TEST(RenderSource, FortyFiveDegreesCropsWithPartialEdges) {
  auto s = std::make_shared<GridSource>();
  s->grid = *gridOf(8, 8, std::vector<float>(64, 1));
  s->mask.assign(64, 255);
  s->cx = 4;
  s->cy = 4;
  double r = std::sqrt(0.5);
  const double m[4] = {r, -r, r, r};
  SourceRaster out = resampleSource(*s, m, 0, 0, 1, 1, 0);
  // The diamond reaches 4 * sqrt(2) = 5.66 cells each way: 12 cells across after the crop.
  EXPECT_EQ(out.w, 12);
  EXPECT_EQ(out.h, 12);
  EXPECT_EQ(out.x0, -6);
  EXPECT_EQ(out.y0, -6);
  int partial = 0, full = 0;
  // Only bytes from 2 to 254 are partial, since 1 counts as fully inside.
  for (uint8_t b : out.mask) partial += (b > 1 && b < 255), full += (b == 255);
  EXPECT_GT(partial, 20);
  EXPECT_GE(full, 36);
  // The centre is fully inside; a corner of the box is outside the diamond.
  EXPECT_EQ(out.mask[6 * 12 + 6], 255);
  EXPECT_EQ(out.mask[0], 0);
}

TEST(RenderSource, TooLargeLeavesTheComponentAlone) {
  auto s = tenBySix();
  ComponentPtr c = fieldComponent(1, 2, 1, {4, 5});
  HeightGridPtr before = c->field;
  const double huge[4] = {4000, 0, 0, 1};
  // Ten source columns at 4000 cells each would need 40000 columns. The refusal is a false return,
  // and the component keeps its old field and gets no link.
  EXPECT_FALSE(applySourceMapping(*c, s, huge, 0, 0, 1, 0, 1, 0, 0));
  EXPECT_EQ(c->field, before);
  EXPECT_FALSE(c->ref);
  SourceRaster r = resampleSource(*s, huge, 0, 0, 1, 1, 0);
  EXPECT_TRUE(r.tooLarge);
  EXPECT_EQ(r.w, 1);
  // A lattice position beyond int32 is an overflow; the component is unchanged.
  const double unit[4] = {1, 0, 0, 1};
  EXPECT_THROW(applySourceMapping(*c, s, unit, 1e300, 0, 1, 0, 1, 0, 0), OverflowError);
  EXPECT_THROW(applySourceMapping(*c, s, unit, std::nan(""), 0, 1, 0, 1, 0, 0), OverflowError);
  EXPECT_EQ(c->field, before);
  // A singular map, or no cell, gives the empty 1 x 1 result.
  const double flat[4] = {1, 0, 0, 0};
  SourceRaster e = resampleSource(*s, flat, 2.7, -3.2, 1, 1, 0);
  // The determinant is 0, so nothing can be mapped back to the source. The single cell is placed
  // by rounding down: 2.7 gives 2 and -3.2 gives -4, where truncation would give -3.
  EXPECT_EQ(e.w, 1);
  EXPECT_EQ(e.x0, 2);
  EXPECT_EQ(e.y0, -4);
  EXPECT_EQ(e.mask, Mask{0});
  EXPECT_FALSE(e.tooLarge);
  // Unlike a result that is too large, a singular map counts as success: the old field is replaced
  // by one cell that lies outside the mask.
  ASSERT_TRUE(applySourceMapping(*c, s, flat, 2.7, -3.2, 1, 0, 1, 0, 0));
  EXPECT_EQ(c->field->w, 1);
  EXPECT_EQ(c->mask, Mask{0});
}

TEST(RenderSource, ASpikeSurvivesAShrinkByFour) {
  auto s = std::make_shared<GridSource>();
  s->grid = *gridOf(16, 16, std::vector<float>(256, 0));
  s->grid.data[5 * 16 + 9] = 20;
  s->mask.assign(256, 255);
  s->cx = 8;
  s->cy = 8;
  const double m[4] = {0.25, 0, 0, 0.25};
  SourceRaster r = resampleSource(*s, m, 10, 10, 1, 2, 0.5);
  ASSERT_EQ(r.w, 4);
  ASSERT_EQ(r.h, 4);
  float best = 0;
  for (float v : r.data) best = std::max(best, v);
  // The spike keeps its full height through the shrink, and only then do the height factor 2 and
  // the offset 0.5 apply, giving 40.5.
  EXPECT_EQ(best, 20 * 2 + 0.5f);  // plain box filtering would give 20 / 16 * 2 + 0.5
  // A clip rectangle renders only its part.
  ClipRect clip{9, 9, 10, 11};
  SourceRaster c = resampleSource(*s, m, 10, 10, 1, 1, 0, clip);
  // The whole result spans cells 8 to 12 each way. The clip's upper bounds are exclusive, so it is
  // 10 - 9 = 1 cell wide and 11 - 9 = 2 high.
  EXPECT_EQ(c.w, 1);
  EXPECT_EQ(c.h, 2);
  EXPECT_EQ(c.x0, 9);
  EXPECT_EQ(c.y0, 9);
}

}  // namespace
}  // namespace mirsel
