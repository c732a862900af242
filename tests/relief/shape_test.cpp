// Shape components: the written square cases, profiles, limits and bases, holes, params, and a star
// with a hole whose edge coverage and heights follow shapely's exact distances (data/gen_star_shape.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "base/jsontree.h"
#include "geometry/path.h"
#include "helpers.h"
#include "relief/resample.h"
#include "relief/shape.h"

namespace mirsel {
namespace {

Path squareShape(double x0, double y0, double x1, double y1) {
  return pathFromPoints({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
}

// Sets the fields directly, so the cases depend on the defaults in this signature and not on those
// of initShapeParams. At the default 45 degrees an angled profile is as high as the distance from
// the edge.
ShapeParams paramsOf(ShapeProfile profile, HeightLimit limit = HeightLimit::none, double height = 3, double angle = 45, double base = 0) {
  ShapeParams p;
  p.profile = profile;
  p.heightLimit = limit;
  p.height = height;
  p.angle = angle;
  p.baseHeight = base;
  return p;
}

// Both lookups take indices within the field, which include its margin. With the square at the
// origin, index 2 is the first cell inside it.
float atShape(const Component& c, int32_t i, int32_t j) { return c.field->data[static_cast<size_t>(j * c.field->w + i)]; }
uint8_t maskAt(const Component& c, int32_t i, int32_t j) { return c.mask[static_cast<size_t>(j * c.field->w + i)]; }

TEST(Shapes, FlatSquareOnTheLattice) {
  auto r = relieftest::latticeRelief(40, 40, 0.5);
  // The component takes its id from the relief's counter and moves the counter on by one.
  r->nextId = 5;
  ComponentPtr c = buildShapeComponent(*r, {squareShape(0, 0, 10, 10)}, paramsOf(ShapeProfile::flat), "Shape 5");
  EXPECT_EQ(c->id, 5);
  EXPECT_EQ(r->nextId, 6);
  EXPECT_EQ(c->kind, "shape");
  EXPECT_EQ(c->name, "Shape 5");
  // The 10 mm side spans 20 cells, and a margin of two on each side makes 24. That margin starts
  // at cell -2, or -1 mm.
  ASSERT_EQ(c->field->w, 24);
  ASSERT_EQ(c->field->h, 24);
  EXPECT_EQ(c->cellX, -2);
  EXPECT_EQ(c->cellY, -2);
  EXPECT_EQ(c->field->ox, -1);
  for (int32_t j = 0; j < 24; ++j)
    for (int32_t i = 0; i < 24; ++i) {
      // The sides lie on lattice lines, so no cell is partly covered: a centre 0.25 mm inside
      // gives full coverage, and one equally far outside gives none.
      bool inside = i >= 2 && i < 22 && j >= 2 && j < 22;
      EXPECT_EQ(atShape(*c, i, j), inside ? 3.0f : 0.0f) << i << " " << j;
      EXPECT_EQ(maskAt(*c, i, j), inside ? 255 : 0) << i << " " << j;
    }
  EXPECT_EQ(c->baseHeight, 0);
  // A limit means nothing to a flat shape.
  ComponentPtr limited = buildShapeComponent(*r, {squareShape(0, 0, 10, 10)}, paramsOf(ShapeProfile::flat, HeightLimit::limit, 3), "x");
  EXPECT_EQ(limited->field->data, c->field->data);
}

TEST(Shapes, AngledSquareDistances) {
  auto r = relieftest::latticeRelief(40, 40, 0.5);
  ComponentPtr c = buildShapeComponent(*r, {squareShape(0, 0, 10, 10)}, paramsOf(ShapeProfile::angled), "a");
  // Along the middle row: exact distances near the side, cell-centre distances deeper in.
  const float want[] = {0.25f, 0.75f, 1.25f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f};
  for (int32_t k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(atShape(*c, 2 + k, 12), want[k]) << k;
  EXPECT_FLOAT_EQ(maxComponentHeight(c.get()), 5);
  EXPECT_EQ(maskAt(*c, 2, 12), coverageByte(0.25 / 0.5 + 0.5));
  ComponentPtr scaled = buildShapeComponent(*r, {squareShape(0, 0, 10, 10)}, paramsOf(ShapeProfile::angled, HeightLimit::scale, 2), "s");
  EXPECT_FLOAT_EQ(maxComponentHeight(scaled.get()), 2);
  // Scaling brings the peak of 5 to 2 and takes every other height along by the same factor, so
  // 0.25 becomes 0.1.
  EXPECT_FLOAT_EQ(atShape(*scaled, 2, 12), 0.25f * 2 / 5);
}

TEST(Shapes, RoundProfileAndLimit) {
  auto r = relieftest::latticeRelief(40, 40, 0.5);
  ComponentPtr c = buildShapeComponent(*r, {squareShape(0, 0, 10, 10)}, paramsOf(ShapeProfile::round, HeightLimit::none, 3, 90), "r");
  // An angle of 90 is held at 89.5. The arc's radius is chosen so that it meets the edge at that
  // angle and levels out at the greatest depth of 5, giving a peak of about 4.96.
  double th = 89.5 * M_PI / 180, R = 5 / std::sin(th);
  EXPECT_FLOAT_EQ(atShape(*c, 11, 11), R * (1 - std::cos(th)));
  EXPECT_EQ(shapeProfileHeight(2, 5, paramsOf(ShapeProfile::round, HeightLimit::none, 3, 90)), shapeProfileHeight(2, 5, paramsOf(ShapeProfile::round, HeightLimit::none, 3, 89.5)));
  // A greatest depth of zero gives height 0.
  EXPECT_EQ(shapeProfileHeight(2, 0, paramsOf(ShapeProfile::round)), 0);
  EXPECT_EQ(shapeProfileHeight(2, 5, paramsOf(ShapeProfile::flat)), 0);
  // An unknown profile is treated as angled, and an angle of 0 is raised to 0.5 degrees.
  EXPECT_DOUBLE_EQ(shapeProfileHeight(2, 5, paramsOf(ShapeProfile(7), HeightLimit::none, 3, 0)), 2 * std::tan(0.5 * M_PI / 180));
  // Unlike scaling, a limit cuts off what is above 1 and leaves lower cells exactly as they were.
  // The free shape peaks near 2.07, so the limit really takes effect, and the count at the end
  // shows that enough cells lie below it.
  ComponentPtr limited = buildShapeComponent(*r, {squareShape(0, 0, 10, 10)}, paramsOf(ShapeProfile::round, HeightLimit::limit, 1, 45), "l");
  ComponentPtr free = buildShapeComponent(*r, {squareShape(0, 0, 10, 10)}, paramsOf(ShapeProfile::round, HeightLimit::none, 1, 45), "f");
  int below = 0;
  for (size_t k = 0; k < free->field->data.size(); ++k) {
    EXPECT_LE(limited->field->data[k], 1.0f);
    if (free->field->data[k] < 1) {
      EXPECT_EQ(limited->field->data[k], free->field->data[k]);
      ++below;
    }
  }
  EXPECT_GT(below, 100);
}

TEST(Shapes, BaseHeight) {
  auto r = relieftest::latticeRelief(40, 40, 0.5);
  // Off the lattice lines, so the edge cells are partly covered.
  Path p = squareShape(0.1, 0.1, 5.1, 5.1);
  ComponentPtr plain = buildShapeComponent(*r, {p}, paramsOf(ShapeProfile::angled), "p");
  ComponentPtr up = buildShapeComponent(*r, {p}, paramsOf(ShapeProfile::angled, HeightLimit::none, 3, 45, 2), "u");
  ComponentPtr down = buildShapeComponent(*r, {p}, paramsOf(ShapeProfile::angled, HeightLimit::none, 3, 45, -1), "d");
  EXPECT_EQ(up->baseHeight, 2);
  // A negative base still lowers the heights, but the component records 0 for it.
  EXPECT_EQ(down->baseHeight, 0);
  int partial = 0;
  for (size_t k = 0; k < plain->field->data.size(); ++k) {
    // The base is weighted by coverage: a cell with weight 0.5 gains 1 from a base of 2. Adding
    // the full base everywhere would raise a step along the partly covered rim.
    double w = maskWeight(plain->mask[k]);
    EXPECT_FLOAT_EQ(up->field->data[k], static_cast<float>(plain->field->data[k] + 2 * w)) << k;
    EXPECT_FLOAT_EQ(down->field->data[k], static_cast<float>(plain->field->data[k] - w)) << k;
    // Counts cells that are neither empty nor full, since without them the weighting above would
    // go untested.
    partial += plain->mask[k] > 1 && plain->mask[k] < 255;
  }
  EXPECT_GT(partial, 20);
}

TEST(Shapes, RingWithAHole) {
  auto r = relieftest::latticeRelief(40, 40, 0.5);
  Path outer = squareShape(0, 0, 10, 10), hole = squareShape(3, 3, 7, 7);
  // The second ring lies inside the first and is cut out of it. It spans 3 to 7 mm, which is field
  // cells 8 to 15 on both axes.
  ComponentPtr c = buildShapeComponent(*r, {outer, hole}, paramsOf(ShapeProfile::angled), "h");
  // Cells inside the hole are outside; the cells around it measure to the hole's side.
  for (int32_t j = 8; j < 16; ++j)
    for (int32_t i = 8; i < 16; ++i) {
      EXPECT_EQ(maskAt(*c, i, j), 0) << i << " " << j;
      EXPECT_EQ(atShape(*c, i, j), 0);
    }
  EXPECT_FLOAT_EQ(atShape(*c, 7, 12), 0.25f);   // just left of the hole
  EXPECT_FLOAT_EQ(atShape(*c, 5, 12), 1.25f);   // 1.25 from both the outer side and the hole
  // Cells 1.75 mm from both rings lie 2 mm from the nearest outside cell centre, beyond the band of
  // exact distances.
  EXPECT_FLOAT_EQ(maxComponentHeight(c.get()), 2.0f);
}

TEST(Shapes, EmptyRegionAndParams) {
  auto r = relieftest::latticeRelief(40, 40, 0.5);
  // The origin is moved off zero to show that the field for an empty region is placed at the
  // relief's own origin.
  r->ox = 3;
  r->oy = 4;
  ComponentPtr e = buildShapeComponent(*r, {}, paramsOf(ShapeProfile::flat), "e");
  ASSERT_EQ(e->field->w, 1);
  ASSERT_EQ(e->field->h, 1);
  EXPECT_EQ(e->field->ox, 3);
  EXPECT_EQ(e->field->oy, 4);
  EXPECT_EQ(e->mask, Mask{0});
  EXPECT_EQ(e->cellX, 0);
  // The settings are stored even when nothing was built, with an empty path list.
  EXPECT_EQ(jsonText(*e->params), R"({"profile":0,"angle":45.0,"baseHeight":0.0,"heightLimit":0,"height":3.0,"paths":[]})");
  // A path that encloses nothing (all its points on one line) gives the same 1 x 1 field.
  ComponentPtr line = buildShapeComponent(*r, {pathFromPoints({{0, 0}, {5, 0}, {9, 0}}, true)}, paramsOf(ShapeProfile::flat), "l");
  EXPECT_EQ(line->field->w, 1);
  EXPECT_EQ(line->mask, Mask{0});
  // Mixes a straight edge, an arc and a curve. In the stored form an edge's bulge or control
  // points belong to the vertex where the edge starts, and a straight edge adds nothing to its
  // vertex.
  Path open = newPath(false);
  moveTo(open, 0, 0);
  lineTo(open, 5, 0);
  arcTo(open, 5, 5, 0.5);
  cubicTo(open, 6, 6, 7, 7, 0, 5);
  ComponentPtr c = buildShapeComponent(*r, {open}, paramsOf(ShapeProfile::angled, HeightLimit::scale, 10, 30, 0), "e");
  EXPECT_EQ(jsonText(*c->params),
            R"({"profile":2,"angle":30.0,"baseHeight":0.0,"heightLimit":2,"height":10.0,"paths":[{"closed":false,"v":[)"
            R"({"x":0.0,"y":0.0},{"x":5.0,"y":0.0,"b":0.5},{"x":5.0,"y":5.0,"c1x":6.0,"c1y":6.0,"c2x":7.0,"c2y":7.0},)"
            R"({"x":0.0,"y":5.0}]}]})");
  ShapeParams d;
  d.profile = ShapeProfile::flat;
  initShapeParams(d);
  EXPECT_EQ(d.profile, ShapeProfile::round);
  EXPECT_EQ(d.angle, 45);
  EXPECT_EQ(d.height, 5);
  EXPECT_EQ(d.heightLimit, HeightLimit::none);
  // The label falls back in the same way as the height function: an unknown profile is called
  // angled.
  EXPECT_STREQ(shapeProfileLabel(ShapeProfile(9)), "Angled");
  EXPECT_STREQ(heightLimitLabel(HeightLimit::scale), "Scale to exact height");
}

TEST(Shapes, StarWithAHoleAgreesWithShapely) {
  std::ifstream in(std::string(MIRSEL_TEST_DATA) + "/star_shape.txt");
  std::string line, tag;
  double cell = 0;
  std::vector<Path> rings;
  struct Cell {
    double d;
    bool inside;
  };
  std::map<std::pair<int32_t, int32_t>, Cell> cells;
  // The first word of a line selects its meaning: the cell size, a ring as coordinate pairs up to
  // the end of the line, or a lattice cell with its distance to the outline and whether its centre
  // is inside.
  while (std::getline(in, line)) {
    std::istringstream s(line);
    s >> tag;
    if (tag == "cell") {
      s >> cell;
    } else if (tag == "ring") {
      std::vector<Vec2> pts;
      double x, y;
      while (s >> x >> y) pts.push_back({x, y});
      rings.push_back(pathFromPoints(pts, true));
    } else if (tag == "c") {
      int32_t i, j;
      Cell c;
      int inside;
      s >> i >> j >> c.d >> inside;
      c.inside = inside != 0;
      cells[{i, j}] = c;
    }
  }
  // One ring is the star and the other its hole. Stopping here keeps an unreadable data file from
  // passing with nothing compared.
  ASSERT_EQ(rings.size(), 2u);
  ASSERT_GT(cells.size(), 200u);
  auto r = relieftest::latticeRelief(60, 60, cell);
  ComponentPtr c = buildShapeComponent(*r, rings, paramsOf(ShapeProfile::angled), "star");
  auto insideAt = [&](int32_t i, int32_t j) {
    auto it = cells.find({i, j});
    // Cells that the data does not list count as outside.
    return it != cells.end() && it->second.inside;
  };
  int checkedInside = 0, checkedEdge = 0;
  for (const auto& [ij, k] : cells) {
    auto [i, j] = ij;
    // The data uses lattice cells, so the component's position is taken off to get field indices.
    // The check that follows must stop the test, as the lookups have no range check of their own.
    int32_t fi = i - c->cellX, fj = j - c->cellY;
    ASSERT_TRUE(fi >= 0 && fj >= 0 && fi < c->field->w && fj < c->field->h);
    uint8_t got = maskAt(*c, fi, fj);
    if (k.inside) {
      // Coverage grows from one half on the outline to full at half a cell inside; a quarter of a
      // cell in gives 0.75. One step of the byte is allowed for rounding.
      EXPECT_LE(std::abs(int(got) - int(coverageByte(std::clamp(k.d / cell + 0.5, 0.0, 1.0)))), 1) << i << " " << j;
      // The region passes through the polygon engine's 0.1 micrometre grid.
      EXPECT_NEAR(atShape(*c, fi, fj), k.d, 1e-4) << i << " " << j;
      ++checkedInside;
      continue;
    }
    bool touches = false;
    for (int dj = -1; dj <= 1; ++dj)
      for (int di = -1; di <= 1; ++di) touches |= (di || dj) && insideAt(i + di, j + dj);
    // An outside cell is partly covered only if one of its eight neighbours is inside and the
    // outline is less than half a cell away. At a fifth of a cell the coverage is 0.3. Its height
    // stays 0 all the same.
    uint8_t want = touches && k.d < 0.5 * cell ? coverageByte(0.5 - k.d / cell) : 0;
    EXPECT_LE(std::abs(int(got) - int(want)), 1) << i << " " << j << " d " << k.d;
    EXPECT_EQ(atShape(*c, fi, fj), 0);
    checkedEdge += want != 0;
  }
  // Both branches must have been exercised often enough; cells with no expected coverage do not
  // count towards the edge total.
  EXPECT_GT(checkedInside, 100);
  EXPECT_GT(checkedEdge, 30);
}

}  // namespace
}  // namespace mirsel
