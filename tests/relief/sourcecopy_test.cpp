// A linked component rendered again at its source's own resolution: the copy must stand where the
// component's field stands and carry the same heights there, whatever the link's map.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "relief/resample.h"
#include "relief/solid.h"

namespace mirsel {
namespace {

constexpr int32_t kSrcW = 12, kSrcH = 9;
constexpr double kZ = 2, kBase = 0.5;

// Heights at source cell centres; a plane unless `random`, which makes every cell tell apart.
GridSourcePtr makeSource(bool random) {
  auto s = std::make_shared<GridSource>();
  s->grid.w = kSrcW;
  s->grid.h = kSrcH;
  std::mt19937 rng(7);
  for (int32_t j = 0; j < kSrcH; ++j)
    for (int32_t i = 0; i < kSrcW; ++i)
      s->grid.data.push_back(random ? static_cast<float>(rng() % 1000) / 100.0f
                                    : static_cast<float>(1 + 0.25 * (i + 0.5) + 0.5 * (j + 0.5)));
  s->mask.assign(s->grid.data.size(), 255);
  // Off the middle, so that a mapping that forgets the centre shows.
  s->cx = 5.3;
  s->cy = 4.1;
  return s;
}

struct Link {
  const char* name;
  double m[4];
  double ax, ay;  // lattice position, in cells, of the source centre
  double cell;    // the relief lattice's cell
  bool exact;     // source cells fall whole on copy cells
};

const double kRot = M_PI / 6;
const Link kLinks[] = {
    {"identity", {0.5, 0, 0, 0.5}, 30.3, 25.1, 0.5, true},  // source corner already on the lattice
    {"scaled", {2, 0, 0, 2}, 40.3, 31.7, 0.5, true},
    {"anisotropic", {1.5, 0, 0, 3}, 22.6, 18.2, 0.5, false},
    {"rotated",
     {1.2 * std::cos(kRot), -1.2 * std::sin(kRot), 1.2 * std::sin(kRot), 1.2 * std::cos(kRot)},
     33.1,
     29.4,
     0.5,
     false},
    {"quarterTurn", {0, -1, 1, 0}, 26.45, 27.9, 0.5, true},
    {"mirrored", {-1, 0, 0, 1}, 51.2, 47.77, 0.25, true},
    {"translated", {1, 0, 0, 1}, 13.37, -4.81, 0.5, true},
};

// The relief lattice's origin lies off world zero and off any cell multiple.
constexpr double kOriginX = -20.13, kOriginY = 7.61;

ComponentPtr linked(const Link& l, const GridSourcePtr& src) {
  auto c = std::make_shared<Component>();
  c->name = "linked";
  c->zScale = 1.5;
  EXPECT_TRUE(applySourceMapping(*c, src, l.m, l.ax, l.ay, kZ, kBase, l.cell, kOriginX, kOriginY));
  return c;
}

// Where the link put the source centre, in world mm, from how the component was made.
Vec2 mappedCentre(const Link& l) { return {kOriginX + l.ax * l.cell, kOriginY + l.ay * l.cell}; }

// The source point (in source cell units, cell i spanning i to i + 1) under world point p.
Vec2 sourcePoint(const Link& l, const GridSource& s, Vec2 p) {
  Vec2 t = mappedCentre(l);
  double dx = p.x - t.x, dy = p.y - t.y, det = l.m[0] * l.m[3] - l.m[1] * l.m[2];
  return {(l.m[3] * dx - l.m[1] * dy) / det + s.cx, (-l.m[2] * dx + l.m[0] * dy) / det + s.cy};
}

Vec2 cellCentre(const HeightGrid& g, int32_t i, int32_t j) { return {g.ox + (i + 0.5) * g.cell, g.oy + (j + 0.5) * g.cell}; }

struct Box {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};
Box coveredBox(const HeightGrid& g, const Mask& mask) {
  Box b;
  for (int32_t j = 0; j < g.h; ++j)
    for (int32_t i = 0; i < g.w; ++i)
      if (mask[static_cast<size_t>(j * g.w + i)] != 0) {
        b.x0 = std::min(b.x0, g.ox + i * g.cell), b.x1 = std::max(b.x1, g.ox + (i + 1) * g.cell);
        b.y0 = std::min(b.y0, g.oy + j * g.cell), b.y1 = std::max(b.y1, g.oy + (j + 1) * g.cell);
      }
  return b;
}

class SourceCopyLinks : public ::testing::TestWithParam<Link> {};

TEST_P(SourceCopyLinks, CopyCarriesTheFieldsHeightsAtTheSameWorldPoints) {
  const Link& l = GetParam();
  GridSourcePtr src = makeSource(false);
  ComponentPtr c = linked(l, src);
  SourceCopy sc = componentAtSourceResolution(*c, false);
  ASSERT_TRUE(sc.component && sc.component->field);
  const Component& k = *sc.component;
  const HeightGrid& g = *k.field;
  EXPECT_FALSE(k.ref);
  EXPECT_EQ(k.cellX, 0);
  EXPECT_EQ(k.cellY, 0);
  EXPECT_EQ(k.zScale, 1.5);
  EXPECT_EQ(g.ox, sc.offset.x);
  EXPECT_EQ(g.oy, sc.offset.y);
  EXPECT_NEAR(g.cell, std::min(std::hypot(l.m[0], l.m[2]), std::hypot(l.m[1], l.m[3])), 1e-12);
  ASSERT_EQ(k.mask.size(), g.data.size());

  // Same area: the covered boxes agree to within a cell of either grid.
  Box a = coveredBox(g, k.mask), b = coveredBox(*c->field, c->mask);
  double tol = g.cell + c->field->cell + 1e-9;
  EXPECT_NEAR(a.x0, b.x0, tol);
  EXPECT_NEAR(a.x1, b.x1, tol);
  EXPECT_NEAR(a.y0, b.y0, tol);
  EXPECT_NEAR(a.y1, b.y1, tol);

  // Same heights away from the edges (where coverage and the kept peak make both differ).
  int compared = 0;
  for (int32_t j = 0; j < g.h; ++j)
    for (int32_t i = 0; i < g.w; ++i) {
      Vec2 p = cellCentre(g, i, j);
      Vec2 s = sourcePoint(l, *src, p);
      if (!(s.x >= 2 && s.x <= kSrcW - 2 && s.y >= 2 && s.y <= kSrcH - 2)) continue;
      size_t at = static_cast<size_t>(j * g.w + i);
      EXPECT_EQ(k.mask[at], 255) << i << "," << j;
      EXPECT_NEAR(g.data[at], sampleGrid(*c->field, p.x, p.y), 1e-4) << i << "," << j;
      ++compared;
    }
  EXPECT_GE(compared, 12);
}

TEST_P(SourceCopyLinks, RelativeOffsetIsTakenFromTheMappedCentre) {
  const Link& l = GetParam();
  GridSourcePtr src = makeSource(false);
  ComponentPtr c = linked(l, src);
  SourceCopy whole = componentAtSourceResolution(*c, false), rel = componentAtSourceResolution(*c, true);
  Vec2 t = mappedCentre(l);
  EXPECT_NEAR(rel.offset.x, whole.offset.x - t.x, 1e-9);
  EXPECT_NEAR(rel.offset.y, whole.offset.y - t.y, 1e-9);
  EXPECT_EQ(rel.component->field->ox, rel.offset.x);
  EXPECT_EQ(rel.component->field->data, whole.component->field->data);
  EXPECT_EQ(rel.component->mask, whole.component->mask);
  if (l.exact && l.m[1] == 0) {
    // At the copy's own (0, 0) lies the source centre: on the plane its height is known.
    double expect = (1 + 0.25 * src->cx + 0.5 * src->cy) * kZ + kBase;
    EXPECT_NEAR(sampleGrid(*rel.component->field, 0, 0), expect, 1e-4);
  }
}

TEST_P(SourceCopyLinks, AlignedLinksKeepSourceCellsWhole) {
  const Link& l = GetParam();
  if (!l.exact) return;
  GridSourcePtr src = makeSource(true);
  ComponentPtr c = linked(l, src);
  SourceCopy sc = componentAtSourceResolution(*c, false);
  const HeightGrid& g = *sc.component->field;
  EXPECT_EQ(static_cast<int64_t>(g.w) * g.h, kSrcW * kSrcH);
  for (int32_t j = 0; j < g.h; ++j)
    for (int32_t i = 0; i < g.w; ++i) {
      Vec2 s = sourcePoint(l, *src, cellCentre(g, i, j));
      double fx = s.x - std::floor(s.x), fy = s.y - std::floor(s.y);
      ASSERT_NEAR(fx, 0.5, 1e-6) << l.name << " " << i << "," << j;
      ASSERT_NEAR(fy, 0.5, 1e-6) << l.name << " " << i << "," << j;
      size_t at = static_cast<size_t>(j * g.w + i);
      int32_t si = static_cast<int32_t>(std::floor(s.x)), sj = static_cast<int32_t>(std::floor(s.y));
      ASSERT_TRUE(si >= 0 && si < kSrcW && sj >= 0 && sj < kSrcH);
      EXPECT_EQ(sc.component->mask[at], 255);
      EXPECT_NEAR(g.data[at], src->grid.data[static_cast<size_t>(sj * kSrcW + si)] * kZ + kBase, 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, SourceCopyLinks, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<Link>& p) { return std::string(p.param.name); });

TEST(SourceCopy, EditedOrUnlinkedFieldsAreCopiedAsTheyStand) {
  GridSourcePtr src = makeSource(false);
  ComponentPtr edited = linked(kLinks[1], src);
  edited->field->data[3] += 1;  // a sculpted cell the source does not know
  ComponentPtr unlinked = std::make_shared<Component>(*edited);
  unlinked->ref.reset();
  unlinked->children.push_back(std::make_shared<Component>());
  for (const ComponentPtr& c : {edited, unlinked}) {
    const HeightGrid& f = *c->field;
    Vec2 centre{f.ox + f.w * 0.5 * f.cell, f.oy + f.h * 0.5 * f.cell};
    Vec2 t = c->ref ? mappedCentre(kLinks[1]) : centre;
    for (bool relative : {false, true}) {
      SourceCopy sc = componentAtSourceResolution(*c, relative);
      const HeightGrid& g = *sc.component->field;
      EXPECT_NE(&g, &f);
      EXPECT_EQ(g.data, f.data);
      EXPECT_EQ(g.cell, f.cell);
      EXPECT_EQ(sc.component->mask, c->mask);
      EXPECT_TRUE(sc.component->children.empty());
      EXPECT_FALSE(sc.component->ref);
      EXPECT_NEAR(sc.offset.x, f.ox - (relative ? t.x : 0), 1e-12);
      EXPECT_NEAR(sc.offset.y, f.oy - (relative ? t.y : 0), 1e-12);
      EXPECT_EQ(g.ox, sc.offset.x);
    }
  }
  Component empty;
  SourceCopy none = componentAtSourceResolution(empty, true);
  EXPECT_FALSE(none.component->field);
}

}  // namespace
}  // namespace mirsel
