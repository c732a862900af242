// Shared builder routines: path JSON text, section profiles, cell blocks (and their size limit), the
// storing of a field; and guide curves: corners, mitred distances, positions along a curve, wedges.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/jsontree.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "helpers.h"
#include "relief/builders.h"
#include "relief/guide.h"

namespace mirsel {
namespace {

Path openPath(std::initializer_list<Vec2> pts) { return pathFromPoints(pts, false); }

TEST(PathJson, KeysFollowTheSegmentKind) {
  Path p = newPath(false);
  moveTo(p, 0, 0);
  lineTo(p, 10, 0);
  arcTo(p, 10, 5, 0.5);
  cubicTo(p, 8, 7, 2, 7.25, 0, 5);
  closePath(p);
  EXPECT_EQ(jsonText(pathsToJson({p, openPath({{1, 2}, {3, -4}})})),
            "[{\"closed\":true,\"v\":[{\"x\":0.0,\"y\":0.0},{\"x\":10.0,\"y\":0.0,\"b\":0.5},"
            "{\"x\":10.0,\"y\":5.0,\"c1x\":8.0,\"c1y\":7.0,\"c2x\":2.0,\"c2y\":7.25},{\"x\":0.0,\"y\":5.0}]},"
            "{\"closed\":false,\"v\":[{\"x\":1.0,\"y\":2.0},{\"x\":3.0,\"y\":-4.0}]}]");
  EXPECT_EQ(jsonText(pathsToJson({})), "[]");
}

TEST(SectionProfile, WrittenCases) {
  // A flat line never rises above its chord.
  SectionProfile flat = sampleSection(openPath({{0, 2}, {10, 2}}), 512);
  ASSERT_EQ(flat.samples.size(), 512u);
  EXPECT_EQ(flat.maxHeight, 0);
  for (double s : flat.samples) EXPECT_EQ(s, 0);

  SectionProfile arch = sampleSection(openPath({{0, 0}, {5, 3}, {10, 0}}), 512);
  EXPECT_DOUBLE_EQ(arch.width, 10);
  EXPECT_NEAR(arch.maxHeight, 3, 0.01);
  EXPECT_NEAR(arch.samples[0], 0, 0.01);
  EXPECT_NEAR(arch.samples[511], 0, 0.01);
  EXPECT_NEAR(arch.samples[127], 0.6 * (127.5 / 512 * 10), 1e-9);

  // Ends at different heights: measured above the sloping chord.
  SectionProfile slope = sampleSection(openPath({{0, 0}, {5, 4}, {10, 2}}), 512);
  EXPECT_NEAR(slope.samples[0], 0, 0.02);
  EXPECT_NEAR(slope.samples[511], 0, 0.02);
  EXPECT_NEAR(slope.maxHeight, 3, 0.02);

  // A closed circle is measured from its lowest point: its lower half does not matter.
  SectionProfile circle = sampleSection(circlePath(0, 0, 5), 512);
  EXPECT_NEAR(circle.width, 10, 1e-9);
  EXPECT_NEAR(circle.samples[255], 10, 0.01);
  EXPECT_NEAR(circle.samples[0], 5, 0.35);
  EXPECT_NEAR(circle.samples[511], 5, 0.35);

  // A vertical line has no width: zeros, and the sweep command refuses it.
  SectionProfile vertical = sampleSection(openPath({{3, 0}, {3, 5}}), 512);
  EXPECT_EQ(vertical.width, 0);
  EXPECT_EQ(vertical.samples.size(), 512u);
  EXPECT_EQ(vertical.maxHeight, 0);
  EXPECT_EQ(sectionExtent(openPath({{3, 0}, {3, 5}})), std::make_pair(0.0, 0.0));
  EXPECT_TRUE(sampleSection(openPath({{3, 0}}), 512).samples.empty());

  // A section that dips below its chord gives negative samples there.
  SectionProfile dip = sampleSection(openPath({{0, 0}, {5, -2}, {10, 0}}), 64);
  EXPECT_LT(dip.samples[32], -1.9);
  EXPECT_EQ(dip.maxHeight, 0);
  auto [w, h] = sectionExtent(openPath({{0, 0}, {5, 3}, {10, 0}}));
  EXPECT_EQ(w, 10);
  EXPECT_NEAR(h, 3, 0.1);
}

TEST(SectionProfile, HeightAtFraction) {
  SectionProfile p;
  p.samples = {1, 3, 7};
  EXPECT_EQ(sectionHeightAt(p, 0), 1);
  EXPECT_EQ(sectionHeightAt(p, 1), 7);
  EXPECT_EQ(sectionHeightAt(p, -5), 1);
  EXPECT_DOUBLE_EQ(sectionHeightAt(p, 0.5), 3);
  EXPECT_DOUBLE_EQ(sectionHeightAt(p, 2.0 / 3), 5);  // halfway between the centres of samples 1 and 2
  EXPECT_EQ(sectionHeightAt(SectionProfile{}, 0.5), 0);
}

TEST(CellBlocks, CoverTheBox) {
  auto r = relieftest::latticeRelief(100, 100, 0.5);
  r->ox = 1;
  r->oy = 2;
  Bounds box{2, 3, 4, 5};
  CellRect c = cellRectForBox(*r, box);
  EXPECT_EQ(c.cellX, 2);
  EXPECT_EQ(c.cellY, 2);
  EXPECT_EQ(c.w, 4);
  EXPECT_EQ(c.h, 4);
  EXPECT_EQ(c.originX, 2);
  EXPECT_EQ(c.originY, 3);
  // Thinner than a cell, and left of the grid: still a block of one cell a side.
  CellRect thin = cellRectForBox(*r, Bounds{-10.1, 3.2, -10.1, 3.3});
  EXPECT_EQ(thin.cellX, -23);
  EXPECT_EQ(thin.w, 1);
  EXPECT_EQ(thin.h, 1);
}

TEST(CellBlocks, PastTheGridLimitsRaiseBeforeAllocating) {
  auto r = relieftest::latticeRelief(100, 100, 0.25);
  // 40000 cells a side is past the 32768 that a model file may hold.
  try {
    cellRectForBox(*r, Bounds{0, 0, 10000, 25});
    FAIL() << "no error";
  } catch (const OverflowError& e) {
    EXPECT_NE(std::string(e.what()).find("40000 x 100 cells"), std::string::npos) << e.what();
  }
  // 20000 x 20000 is within the side limit but past 2^27 cells.
  EXPECT_THROW(cellRectForBox(*r, Bounds{0, 0, 5000, 5000}), OverflowError);
  // Sizes beyond 32 bits are computed without wrapping round.
  try {
    cellRectForBox(*r, Bounds{0, 0, 1e9, 1e9});
    FAIL() << "no error";
  } catch (const OverflowError& e) {
    EXPECT_NE(std::string(e.what()).find("4000000000 x 4000000000"), std::string::npos) << e.what();
  }
  // A small block far beyond the int32 lattice, and a box that is not a number.
  EXPECT_THROW(cellRectForBox(*r, Bounds{1e12, 0, 1e12 + 1, 1}), OverflowError);
  EXPECT_THROW(cellRectForBox(*r, Bounds{std::nan(""), 0, 1, 1}), OverflowError);
  // The largest block files accept is still made.
  CellRect big = cellRectForBox(*r, Bounds{0, 0, 8192, 1});
  EXPECT_EQ(big.w, 32768);
}

TEST(StoreBuiltField, BaseOnlyOnMaskedCells) {
  auto r = relieftest::latticeRelief(10, 10);
  Component c;
  HeightGridPtr f = relieftest::gridOf(3, 1, {1, 2, 3});
  storeBuiltField(c, f, {1, 0, 1}, 4, -2, 0.5);
  EXPECT_EQ(c.field->data, (std::vector<float>{1.5f, 2, 3.5f}));
  EXPECT_EQ(c.mask, (Mask{1, 0, 1}));
  EXPECT_EQ(c.cellX, 4);
  EXPECT_EQ(c.cellY, -2);
  setEmptyResult(*r, c);
  EXPECT_EQ(c.field->w, 1);
  EXPECT_EQ(c.field->data, std::vector<float>{0});
  EXPECT_EQ(c.mask, Mask{0});
}

// ---- Guide curves ----

TEST(GuideCurves, CornersAndMitredDistances) {
  // A 90 degree left turn at the origin, arriving along +x and leaving along +y.
  Polyline turn{{-5, 0}, {0, 0}, {0, 5}};
  GuideCurve sharp = newGuideCurve(turn, false, true, 0.5, false);
  GuideCurve round = newGuideCurve(turn, false, false, 0.5, false);
  EXPECT_TRUE(guideCorner(sharp, 1).isCorner);
  EXPECT_FALSE(guideCorner(sharp, 0).isCorner);
  EXPECT_FALSE(guideCorner(sharp, 2).isCorner);
  EXPECT_DOUBLE_EQ(guideDistance(sharp, 1, -1), 1);
  EXPECT_DOUBLE_EQ(guideDistance(round, 1, -1), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(guideDistance(sharp, 2, -0.5), 2);
  EXPECT_DOUBLE_EQ(guideDistance(sharp, -1, 1), 1);  // the inner side keeps its plain distance
  // Near an open curve's end the distance is plain: equal-distance lines are round there.
  EXPECT_DOUBLE_EQ(guideDistance(sharp, -8, -4), 5);

  // Turns of 5 and 160 degrees are no corners; nor is a point next to a repeated point.
  auto bend = [](double degrees) {
    double a = degrees * M_PI / 180;
    return Polyline{{-5, 0}, {0, 0}, {5 * std::cos(a), 5 * std::sin(a)}};
  };
  EXPECT_FALSE(guideCorner(newGuideCurve(bend(5), false, true, 0.5, false), 1).isCorner);
  EXPECT_FALSE(guideCorner(newGuideCurve(bend(160), false, true, 0.5, false), 1).isCorner);
  EXPECT_TRUE(guideCorner(newGuideCurve(bend(149), false, true, 0.5, false), 1).isCorner);
  GuideCurve repeated = newGuideCurve({{-5, 0}, {0, 0}, {0, 0}, {0, 5}}, false, true, 0.5, false);
  EXPECT_FALSE(guideCorner(repeated, 1).isCorner);
  EXPECT_FALSE(guideCorner(repeated, 2).isCorner);
  // Closed: every point of a square is a corner.
  GuideCurve square = newGuideCurve({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, true, 0.5, false);
  for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(guideCorner(square, i).isCorner) << i;
  EXPECT_DOUBLE_EQ(guideDistance(square, -1, -2), 2);
  EXPECT_FALSE(guideCorner(newGuideCurve({{0, 0}, {1, 0}}, true, true, 0.5, false), 0).isCorner);
}

TEST(GuideCurves, PositionsAlongTheCurve) {
  GuideCurve open = newGuideCurve({{0, 0}, {10, 0}, {10, 10}}, false, false, 0.5, true);
  EXPECT_DOUBLE_EQ(open.length, 20);
  EXPECT_DOUBLE_EQ(guidePosition(open, -1, 0), 0);
  EXPECT_DOUBLE_EQ(guidePosition(open, 10, 12), 1);
  EXPECT_DOUBLE_EQ(guidePosition(open, 11, 0), 0.5);
  EXPECT_DOUBLE_EQ(guidePosition(open, 5, 1), 0.25);
  EXPECT_DOUBLE_EQ(guidePosition(open, 9, 5), 0.75);  // the nearest edge may be one of the way back
  // Two points: the only other edge is the way back.
  GuideCurve two = newGuideCurve({{0, 0}, {8, 0}}, false, false, 0.5, true);
  EXPECT_DOUBLE_EQ(guidePosition(two, 2, -1), 0.25);
  EXPECT_DOUBLE_EQ(guidePosition(two, 6, 1), 0.75);

  GuideCurve loop = newGuideCurve({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, false, 0.5, true);
  EXPECT_DOUBLE_EQ(loop.length, 40);
  EXPECT_DOUBLE_EQ(guidePosition(loop, 5, -1), 0.125);
  EXPECT_DOUBLE_EQ(guidePosition(loop, 5, 11), 0.625);
  EXPECT_DOUBLE_EQ(guidePosition(loop, -1, 5), 0.875);  // on the closing edge
  EXPECT_DOUBLE_EQ(guidePosition(loop, -1, 10), 0.75);
  // Without arc lengths there is no position.
  EXPECT_EQ(guidePosition(newGuideCurve({{0, 0}, {10, 0}}, false, false, 0.5, false), 5, 0), 0);
}

TEST(GuideCurves, NearestEdgeMatchesTheSegmentGridSearch) {
  // A wavy open curve and a closed star: the edge hierarchy finds the same nearest distance as the
  // geometry kernel's widening grid search, with or without a (possibly poor) hint, and an edge that
  // follows the curve.
  Polyline wave;
  for (int i = 0; i <= 60; ++i) wave.push_back({i * 0.5, 3 * std::sin(i * 0.3)});
  Path star = starPath(0, 0, 10, 4, 7, 0.2);
  for (auto [pts, closed] : {std::pair{wave, false}, std::pair{flattenPath(star, 0.1), true}}) {
    GuideCurve g = newGuideCurve(pts, closed, false, 0.5, false);
    const auto n = static_cast<int32_t>(pts.size());
    int32_t hint = -1;
    for (int j = -40; j <= 40; ++j)
      for (int i = -40; i <= 80; i += 3) {
        double x = i * 0.37, y = j * 0.41;
        SegmentHit want = nearestSegment(g.index, x, y);
        SegmentHit got = guideNearest(g, x, y, hint);
        SegmentHit cold = guideNearest(g, x, y);
        hint = (i * 7 + j) % 5 == 0 ? 0 : got.index;
        ASSERT_GE(got.index, 0);
        // Equal but for the last bit: an open curve's way back measures the same edge reversed.
        EXPECT_NEAR(got.dist, want.dist, 1e-13) << x << " " << y;
        EXPECT_NEAR(cold.dist, want.dist, 1e-13) << x << " " << y;
        EXPECT_LT(got.index, closed ? n : n - 1);
      }
  }
  EXPECT_EQ(guideNearest(newGuideCurve({}, false, false, 0.5, false), 1, 1).index, -1);
  SegmentHit one = guideNearest(newGuideCurve({{3, 4}}, false, false, 0.5, false), 0, 0);
  EXPECT_EQ(one.index, 0);
  EXPECT_EQ(one.dist, 5);
}

TEST(GuideCurves, CornerWedges) {
  GuideCurve turn = newGuideCurve({{-5, 0}, {0, 0}, {0, 5}}, false, true, 0.5, false);
  Polygons w = cornerWedges(turn, 2);
  ASSERT_EQ(w.size(), 1u);
  ASSERT_EQ(w[0].size(), 4u);
  EXPECT_TRUE(isCcw(w[0]));
  EXPECT_NEAR(polygonArea(w[0]), 4, 1e-12);  // the square (0, 0) to (2, -2) on the turn's outer side
  for (Vec2 p : w[0]) {
    EXPECT_GE(p.x, -1e-12);
    EXPECT_LE(p.y, 1e-12);
  }
  // A right turn puts the wedge on the other side.
  Polygons right = cornerWedges(newGuideCurve({{-5, 0}, {0, 0}, {0, -5}}, false, true, 0.5, false), 2);
  ASSERT_EQ(right.size(), 1u);
  for (Vec2 p : right[0]) EXPECT_GE(p.y, -1e-12);
  EXPECT_TRUE(cornerWedges(newGuideCurve({{0, 0}, {5, 0}}, false, true, 0.5, false), 2).empty());
}

}  // namespace
}  // namespace mirsel
