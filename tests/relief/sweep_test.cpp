// Two-rail sweeps and extrusions against their analytic shapes: arches and semicircles between
// straight rails, blended sections on open and closed rails, touching rails, straight, circular and
// square drives with and without mitred corners, the empty result and the params text.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/jsontree.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "helpers.h"
#include "relief/builders.h"
#include "relief/sweep.h"

namespace mirsel {
namespace {

// A relief whose cell centres lie on whole millimetres (cell 1) or halves.
ReliefPtr centredRelief(double cell = 1) {
  auto r = relieftest::latticeRelief(200, 200, cell);
  r->ox = -cell / 2;
  r->oy = -cell / 2;
  return r;
}

struct CellValue {
  bool inField = false;
  uint8_t mask = 0;
  double height = 0;
};

// The field cell whose centre is nearest (x, y).
CellValue cellAtSweep(const Component& c, double x, double y) {
  const HeightGrid& f = *c.field;
  auto i = static_cast<int64_t>(std::floor((x - f.ox) / f.cell)), j = static_cast<int64_t>(std::floor((y - f.oy) / f.cell));
  if (i < 0 || j < 0 || i >= f.w || j >= f.h) return {};
  size_t k = static_cast<size_t>(j * f.w + i);
  return {true, c.mask[k], f.data[k]};
}

// An arch over a chord of width w with the given sagitta, bulging upwards.
Path arch(double w, double sagitta) {
  Path p = newPath(false);
  moveTo(p, 0, 0);
  arcTo(p, w, 0, -2 * sagitta / w);
  return p;
}

// The height of that arch at x, measured from its chord.
double archHeight(double w, double sagitta, double x) {
  double R = (w * w / 4 + sagitta * sagitta) / (2 * sagitta);
  return std::sqrt(R * R - (x - w / 2) * (x - w / 2)) - (R - sagitta);
}

Path line(double x0, double y0, double x1, double y1) { return pathFromPoints({{x0, y0}, {x1, y1}}, false); }

SweepInput straightRails(std::vector<Path> sections, double gap = 20) {
  SweepInput in;
  in.rail0 = line(0, 0, 100, 0);
  in.rail1 = line(0, gap, 100, gap);
  in.sections = std::move(sections);
  in.name = "Sweep 1";
  return in;
}

TEST(TwoRailSweep, ArchBetweenParallelRails) {
  auto r = centredRelief();
  ASSERT_NEAR(sampleSection(arch(10, 3), 512).maxHeight, 3, 0.01);  // the arc flattened within 0.01 mm
  ComponentPtr c = buildTwoRailSweep(*r, straightRails({arch(10, 3)}));
  EXPECT_EQ(c->kind, "sweep");
  EXPECT_EQ(c->name, "Sweep 1");
  for (double x : {1.0, 50.0, 99.0}) {
    EXPECT_NEAR(cellAtSweep(*c, x, 10).height, 3, 0.01) << x;
    EXPECT_NEAR(cellAtSweep(*c, x, 5).height, archHeight(10, 3, 2.5), 0.015) << x;
    EXPECT_NEAR(cellAtSweep(*c, x, 15).height, archHeight(10, 3, 7.5), 0.015) << x;
    for (double y = 1; y <= 19; ++y) EXPECT_EQ(cellAtSweep(*c, x, y).mask, 1) << x << " " << y;
    EXPECT_EQ(cellAtSweep(*c, x, -1).mask, 0);
    EXPECT_EQ(cellAtSweep(*c, x, 21).mask, 0);
  }
  EXPECT_EQ(cellAtSweep(*c, -1, 10).mask, 0);

  SweepInput scaled = straightRails({arch(10, 3)});
  scaled.scaleWithWidth = true;
  ComponentPtr s = buildTwoRailSweep(*r, scaled);
  EXPECT_NEAR(cellAtSweep(*s, 50, 10).height, 6, 0.02);
  EXPECT_NEAR(cellAtSweep(*s, 50, 5).height, 2 * archHeight(10, 3, 2.5), 0.025);
}

TEST(TwoRailSweep, SemicircleFollowsTheCircle) {
  auto r = centredRelief(0.5);
  const double rad = 8;
  Path semi = newPath(false);
  moveTo(semi, 0, 0);
  arcTo(semi, 2 * rad, 0, -1);
  ComponentPtr c = buildTwoRailSweep(*r, straightRails({semi}, 2 * rad));
  // The cell at y takes the section at x = y; the point (x, height) lies on the circle within the
  // flattening tolerance, measured across the circle (steep near the ends, where height errors grow).
  for (double y = 0.5; y < 2 * rad; y += 0.5) {
    double h = cellAtSweep(*c, 40, y).height;
    EXPECT_NEAR(std::hypot(y - rad, h), rad, 0.011) << y;
    EXPECT_NEAR(h, std::sqrt(rad * rad - (y - rad) * (y - rad)), 0.03) << y;
    EXPECT_EQ(cellAtSweep(*c, 40, y).mask, 1) << y;
  }
}

TEST(TwoRailSweep, SecondRailDrawnBackwardsGivesTheSameField) {
  auto r = centredRelief();
  SweepInput same = straightRails({arch(10, 3)});
  SweepInput back = same;
  back.rail1 = line(100, 20, 0, 20);
  ComponentPtr a = buildTwoRailSweep(*r, same), b = buildTwoRailSweep(*r, back);
  EXPECT_EQ(a->cellX, b->cellX);
  EXPECT_EQ(a->cellY, b->cellY);
  EXPECT_EQ(a->mask, b->mask);
  EXPECT_EQ(a->field->data, b->field->data);
  // The params keep the rails as drawn.
  EXPECT_NE(jsonText((*a->params)["rails"]), jsonText((*b->params)["rails"]));
}

TEST(TwoRailSweep, ThreeSectionsOnOpenRails) {
  auto r = centredRelief();
  ComponentPtr c = buildTwoRailSweep(*r, straightRails({arch(10, 1), arch(10, 2), arch(10, 3)}));
  // Each section at its place, blended linearly between: heights h0 = 1, h1 = 2, h2 = 3 at mid-width.
  const std::pair<double, double> cases[] = {{1, 1.02}, {25, 1.5}, {50, 2}, {75, 2.5}, {99, 2.98}};
  for (auto [x, want] : cases) EXPECT_NEAR(cellAtSweep(*c, x, 10).height, want, 0.02) << x;
}

TEST(TwoRailSweep, TwoSectionsOnClosedNestedRails) {
  auto r = centredRelief();
  SweepInput in;
  in.rail0 = pathFromPoints({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  in.rail1 = pathFromPoints({{20, 20}, {80, 20}, {80, 80}, {20, 80}}, true);
  in.sections = {arch(10, 1), arch(10, 3)};
  ComponentPtr c = buildTwoRailSweep(*r, in);
  // The first section at rail0's start, the second halfway round, blending back to the first.
  struct Case {
    double x, y, want;
  };
  const Case cases[] = {{50, 10, 1.5}, {90, 50, 2.5}, {50, 90, 2.5}, {10, 50, 1.5}};
  for (const Case& k : cases) {
    EXPECT_EQ(cellAtSweep(*c, k.x, k.y).mask, 1);
    EXPECT_NEAR(cellAtSweep(*c, k.x, k.y).height, k.want, 0.02) << k.x << " " << k.y;
  }
  EXPECT_EQ(cellAtSweep(*c, 50, 50).mask, 0);  // inside the inner rail
}

TEST(TwoRailSweep, CellsWhereTheRailsTouchStayUnmasked) {
  auto r = centredRelief();
  SweepInput in;
  in.rail0 = line(0, 0, 100, 20);
  in.rail1 = line(0, 20, 100, 0);
  in.sections = {arch(10, 3)};
  ComponentPtr c = buildTwoRailSweep(*r, in);
  EXPECT_EQ(cellAtSweep(*c, 50, 10).mask, 0);
  EXPECT_EQ(cellAtSweep(*c, 48, 10).mask, 1);
  EXPECT_EQ(cellAtSweep(*c, 52, 10).mask, 1);
}

TEST(TwoRailSweep, BaseHeightParamsAndEmptyResults) {
  auto r = centredRelief();
  r->nextId = 7;
  SweepInput in = straightRails({arch(10, 3), line(2, 0, 2, 5)});
  in.baseHeight = 0.5;
  in.sharpCorners = true;
  ComponentPtr c = buildTwoRailSweep(*r, in);
  EXPECT_EQ(c->id, 7);
  EXPECT_EQ(r->nextId, 8);
  EXPECT_NEAR(cellAtSweep(*c, 50, 10).height, 3.5, 0.01);
  EXPECT_EQ(cellAtSweep(*c, 50, -1).height, 0);  // unmasked cells keep 0, without the base
  // The vertical section is skipped (no width) but still written.
  EXPECT_EQ(jsonText(*c->params),
            "{\"scaleWithWidth\":false,\"sharpCorners\":true,\"baseHeight\":0.5,"
            "\"rails\":[{\"closed\":false,\"v\":[{\"x\":0.0,\"y\":0.0},{\"x\":100.0,\"y\":0.0}]},"
            "{\"closed\":false,\"v\":[{\"x\":0.0,\"y\":20.0},{\"x\":100.0,\"y\":20.0}]}],"
            "\"section\":[{\"closed\":false,\"v\":[{\"x\":0.0,\"y\":0.0,\"b\":-0.6},{\"x\":10.0,\"y\":0.0}]},"
            "{\"closed\":false,\"v\":[{\"x\":2.0,\"y\":0.0},{\"x\":2.0,\"y\":5.0}]}]}");

  SweepInput noWidth = straightRails({line(2, 0, 2, 5)});
  SweepInput onePoint = straightRails({arch(10, 3)});
  onePoint.rail1 = pathFromPoints({{3, 3}}, false);
  for (const SweepInput& e : {noWidth, onePoint}) {
    ComponentPtr empty = buildTwoRailSweep(*r, e);
    EXPECT_EQ(empty->field->w, 1);
    EXPECT_EQ(empty->field->h, 1);
    EXPECT_EQ(empty->mask, Mask{0});
    EXPECT_EQ(empty->cellX, 0);
    EXPECT_TRUE(empty->params->contains("section"));
  }
}

TEST(TwoRailSweep, RailsFarBeyondTheGridLimitsRaise) {
  auto r = centredRelief(0.25);
  SweepInput in = straightRails({arch(10, 3)});
  in.rail0 = line(0, 0, 1e7, 0);
  in.rail1 = line(0, 20, 1e7, 20);
  int32_t next = r->nextId;
  EXPECT_THROW(buildTwoRailSweep(*r, in), OverflowError);
  EXPECT_EQ(r->nextId, next + 1);
}

// ---- Extrude ----

ExtrudeInput extrudeOf(Path drive, Path section, bool sharp = false) {
  ExtrudeInput in;
  in.drive = std::move(drive);
  in.section = std::move(section);
  in.sharpCorners = sharp;
  in.name = "Extrude 1";
  return in;
}

TEST(Builders, NonFiniteCoordinatesNeverCrash) {
  // Geometry never raises on degenerate input: such vectors give a component (maybe empty) or, when
  // they reach past the lattice, OverflowError.
  auto r = centredRelief();
  const double nan = std::nan(""), inf = INFINITY;
  const std::vector<Path> bad = {line(0, 0, nan, 5), line(0, 0, inf, 5), line(-inf, 0, inf, 0),
                                 pathFromPoints({{0, 0}, {nan, nan}, {5, 5}}, true)};
  for (const Path& p : bad) {
    SweepInput s = straightRails({arch(10, 3)});
    s.rail1 = p;
    ExtrudeInput e = extrudeOf(p, arch(10, 3), true);
    SweepInput sec = straightRails({p});
    for (int k = 0; k < 3; ++k) {
      try {
        ComponentPtr c = k == 0 ? buildTwoRailSweep(*r, s) : k == 1 ? buildExtrude(*r, e) : buildTwoRailSweep(*r, sec);
        ASSERT_TRUE(c->field);
        EXPECT_EQ(c->mask.size(), c->field->data.size());
      } catch (const OverflowError&) {
      }
    }
  }
}

// Higher at its left end: 4 (1 - x / 10) over a width of 10.
Path wedgeSection() { return pathFromPoints({{0, 0}, {10, 0}, {0, 4}}, true); }
double wedgeHeight(double t) { return 4 * (1 - t); }

TEST(Extrude, StraightDriveWithRoundEnds) {
  auto r = centredRelief();
  r->ox -= 20;
  r->oy -= 20;
  ComponentPtr c = buildExtrude(*r, extrudeOf(line(0, 0, 100, 0), arch(10, 3)));
  EXPECT_EQ(c->kind, "extrude");
  EXPECT_NEAR(cellAtSweep(*c, 50, 0).height, 3, 0.01);
  for (double y = -4; y <= 4; ++y) {
    EXPECT_EQ(cellAtSweep(*c, 50, y).mask, 1) << y;
    EXPECT_NEAR(cellAtSweep(*c, 50, y).height, archHeight(10, 3, 5 - std::fabs(y)), 0.015) << y;
  }
  EXPECT_EQ(cellAtSweep(*c, 50, 6).mask, 0);
  EXPECT_EQ(cellAtSweep(*c, 50, -6).mask, 0);
  // Round the ends the section turns round the end point.
  EXPECT_NEAR(cellAtSweep(*c, -3, 0).height, archHeight(10, 3, 2), 0.015);
  EXPECT_NEAR(cellAtSweep(*c, 103, 0).height, archHeight(10, 3, 2), 0.015);
  EXPECT_NEAR(cellAtSweep(*c, -3, -3).height, archHeight(10, 3, 5 - std::sqrt(18.0)), 0.015);
  EXPECT_EQ(cellAtSweep(*c, -4, -4).mask, 0);
  EXPECT_EQ(cellAtSweep(*c, 104, 4).mask, 0);
}

TEST(Extrude, AsymmetricSectionFollowsTheDriveDirection) {
  auto r = centredRelief();
  r->oy -= 20;
  ComponentPtr fwd = buildExtrude(*r, extrudeOf(line(0, 0, 100, 0), wedgeSection()));
  ComponentPtr back = buildExtrude(*r, extrudeOf(line(100, 0, 0, 0), wedgeSection()));
  EXPECT_NEAR(cellAtSweep(*fwd, 50, 4).height, wedgeHeight(0.1), 1e-3);  // the left of +x is +y
  EXPECT_NEAR(cellAtSweep(*fwd, 50, -4).height, wedgeHeight(0.9), 1e-3);
  EXPECT_NEAR(cellAtSweep(*back, 50, -4).height, wedgeHeight(0.1), 1e-3);
  EXPECT_NEAR(cellAtSweep(*back, 50, 4).height, wedgeHeight(0.9), 1e-3);
}

TEST(Extrude, CircleDriveEitherWay) {
  auto r = centredRelief();
  r->ox -= 50;
  r->oy -= 50;
  Path circle = circlePath(0, 0, 20);
  ComponentPtr ccw = buildExtrude(*r, extrudeOf(circle, wedgeSection()));
  ComponentPtr cw = buildExtrude(*r, extrudeOf(reversePath(circle), wedgeSection()));
  ASSERT_EQ(ccw->mask, cw->mask);
  ASSERT_EQ(ccw->field->data.size(), cw->field->data.size());
  for (size_t k = 0; k < ccw->field->data.size(); ++k) EXPECT_NEAR(ccw->field->data[k], cw->field->data[k], 1e-3);
  // The left half of the section lies inside, however the circle was drawn.
  EXPECT_NEAR(cellAtSweep(*ccw, 17, 0).height, wedgeHeight(0.2), 0.11);
  EXPECT_NEAR(cellAtSweep(*ccw, 23, 0).height, wedgeHeight(0.8), 0.11);
  EXPECT_NEAR(cellAtSweep(*cw, 0, -17).height, wedgeHeight(0.2), 0.11);
  EXPECT_EQ(cellAtSweep(*ccw, 0, 0).mask, 0);
}

TEST(Extrude, SmallCircleIsFilledToItsCentre) {
  auto r = centredRelief(0.5);
  r->ox -= 20;
  r->oy -= 20;
  Path circle = circlePath(0, 0, 3);
  ComponentPtr c = buildExtrude(*r, extrudeOf(circle, wedgeSection()));
  // The distance from the centre to the flattened drive, which is what the builder measures.
  Polyline D = flattenPath(circle, 0.125);
  double d = INFINITY;
  for (size_t k = 0; k < D.size(); ++k) d = std::min(d, distToSegment(D[k], D[(k + 1) % D.size()], {0, 0}));
  EXPECT_NEAR(d, 3, 0.125);
  EXPECT_NEAR(cellAtSweep(*c, 0, 0).height, wedgeHeight(0.5 - d / 10), 1e-3);
  EXPECT_NEAR(cellAtSweep(*c, 0, 0).height, wedgeHeight(0.2), 0.06);
  for (double x = -2.5; x <= 2.5; x += 0.5)
    for (double y = -2.5; y <= 2.5; y += 0.5)
      if (x * x + y * y < 6.25) {
        EXPECT_EQ(cellAtSweep(*c, x, y).mask, 1) << x << " " << y;
      }
}

TEST(Extrude, SquareDriveWithAndWithoutSharpCorners) {
  auto r = centredRelief();
  r->ox -= 20;
  r->oy -= 20;
  Path square = pathFromPoints({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, true);
  ComponentPtr round = buildExtrude(*r, extrudeOf(square, arch(10, 3)));
  ComponentPtr sharp = buildExtrude(*r, extrudeOf(square, arch(10, 3), true));
  // Outside the corner: rounded away without sharpCorners, mitred with it.
  EXPECT_EQ(cellAtSweep(*round, -4, -4).mask, 0);
  EXPECT_EQ(cellAtSweep(*round, 44, 44).mask, 0);
  EXPECT_NEAR(cellAtSweep(*round, -3, -3).height, archHeight(10, 3, 5 + std::sqrt(18.0)), 0.015);
  EXPECT_EQ(cellAtSweep(*sharp, -4, -4).mask, 1);
  EXPECT_EQ(cellAtSweep(*sharp, 44, 44).mask, 1);
  EXPECT_EQ(cellAtSweep(*sharp, -4, -4).height, cellAtSweep(*sharp, -4, 20).height);
  EXPECT_EQ(cellAtSweep(*sharp, -3, -3).height, cellAtSweep(*sharp, -3, 20).height);
  EXPECT_NEAR(cellAtSweep(*sharp, -4, 20).height, archHeight(10, 3, 9), 0.015);
  // The inner side keeps plain distances.
  EXPECT_EQ(cellAtSweep(*sharp, 4, 4).height, cellAtSweep(*round, 4, 4).height);
  EXPECT_NEAR(cellAtSweep(*sharp, 4, 20).height, archHeight(10, 3, 1), 0.015);
}

TEST(Extrude, ZeroWidthSectionGivesTheEmptyResultWithParams) {
  auto r = centredRelief();
  ExtrudeInput in = extrudeOf(line(0, 0, 10, 0), line(2, 0, 2, 5), true);
  in.baseHeight = 1.25;
  ComponentPtr c = buildExtrude(*r, in);
  EXPECT_EQ(c->field->w, 1);
  EXPECT_EQ(c->field->data, std::vector<float>{0});
  EXPECT_EQ(c->mask, Mask{0});
  EXPECT_EQ(jsonText(*c->params),
            "{\"sharpCorners\":true,\"baseHeight\":1.25,"
            "\"drive\":[{\"closed\":false,\"v\":[{\"x\":0.0,\"y\":0.0},{\"x\":10.0,\"y\":0.0}]}],"
            "\"section\":[{\"closed\":false,\"v\":[{\"x\":2.0,\"y\":0.0},{\"x\":2.0,\"y\":5.0}]}]}");
  // With a width, the base height lands on every masked cell.
  in.section = arch(10, 3);
  ComponentPtr b = buildExtrude(*r, in);
  EXPECT_NEAR(cellAtSweep(*b, 5, 0).height, 4.25, 0.01);
  EXPECT_NEAR(cellAtSweep(*b, 5, 4).height, 1.25 + archHeight(10, 3, 1), 0.015);
}

}  // namespace
}  // namespace mirsel
