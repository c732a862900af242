// The inlay fit check and settings search, the starting settings and the comparison of two copies
// of a design (shapely's exclusive-or areas as the referee of the mismatch).
#include "operations/inlayparts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <cmath>
#include <sstream>

#include "support/testsupport.h"
#include "geometry/path.h"
#include "toolpaths/inlay.h"
#include "toolpaths/buildutil.h"
#include "geometry/offset.h"

namespace mirsel {
namespace {

using testsupport::runTool;

OpSetup setup() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.materialBottom = -20;
  s.tolerance = 0.01;
  return s;
}

// The angle is the included one, so 60 here means flanks at 30 degrees to the axis, the angle
// whose tangent appears in the expected values below.
Tool vbitInlay(double angle) {
  Tool t = newTool("v", ToolKind::vBit, 12);
  t->includedAngle = angle;
  t->passDepth = 0;
  t->stepover = 1;
  return t;
}

Tool endMillInlay(double d) {
  Tool t = newTool("e", ToolKind::endMill, d);
  t->stepover = 0.4 * d;
  t->passDepth = 0;
  return t;
}

// A plain rectangle and an L that differs from its mirror image.
std::vector<Path> rectDesign() { return {rectPath(0, 0, 12, 8)}; }
// Corners round enough for the end mill's pocket to take the plug.
std::vector<Path> roundedDesign() { return {roundedRectPath(0, 0, 12, 8, 2.5)}; }
// The area is 10 * 3 + 3 * 5 = 45, and the arms differ in length, so no shift lays the mirror
// image onto the shape.
Polyline ell(double ox, double oy) {
  return {{ox, oy}, {ox + 10, oy}, {ox + 10, oy + 3}, {ox + 3, oy + 3}, {ox + 3, oy + 8}, {ox, oy + 8}};
}

TEST(InlayFit, EndMillPlugDropsIn) {
  InlayParams p = initInlayParams();
  // The last argument is the cell size. With 0 the check picks its own, which for this small
  // design is the finest, 0.05.
  const InlayFitResult r = inlayFitCheck(roundedDesign(), endMillInlay(3), nullptr, p, setup(), 0);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.vbit);
  EXPECT_EQ(r.female.cell, 0.05);
  EXPECT_EQ(r.depth, 4);
  // The plug is meant to come to rest 0.5 above the floor of a pocket 4 deep. The next check lets
  // it stop at most 0.1 short of that.
  EXPECT_NEAR(r.seatDepth, 3.5, 1e-12);
  EXPECT_GE(r.sink, r.seatDepth - 0.1);
  EXPECT_TRUE(r.fits);
  EXPECT_GT(r.cutFraction, 0.99);
  // Pocket, plug and zone share one grid, so the same index means the same place in all three.
  EXPECT_EQ(r.zone.size(), r.female.depths.size());
  EXPECT_EQ(r.male.depths.size(), r.female.depths.size());
  // The pocket is cut to its depth in the middle of the design.
  const int32_t col = static_cast<int32_t>(std::lround((6 - r.female.x0) / r.female.cell));
  const int32_t row = static_cast<int32_t>(std::lround((4 - r.female.y0) / r.female.cell));
  EXPECT_NEAR(depthAt(r.female, col, row), -4, 1e-9);
  const auto [f, m] = fitSection(r, row);
  ASSERT_EQ(f.size(), static_cast<size_t>(r.female.cols));
  EXPECT_EQ(f[col], depthAt(r.female, col, row));
  EXPECT_EQ(m[col], depthAt(r.male, col, row));
  // A row past the end is held at the last one. A result without a grid has no last row either and
  // gives empty sections, as the next check shows.
  EXPECT_EQ(fitSection(r, 1 << 30).first, fitSection(r, r.female.rows - 1).first);
  EXPECT_TRUE(fitSection(InlayFitResult{}, 0).first.empty());
}

TEST(InlayFit, VBitSurfaceGapTooSmall) {
  InlayParams p = initInlayParams();
  p.surfaceGap = 0.2;
  p.depth = 3;
  const Tool v = vbitInlay(60);
  const InlayFitResult r = inlayFitCheck(rectDesign(), v, nullptr, p, setup(), 0.1);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.vbit);
  EXPECT_TRUE(r.wallContact);
  // The walls touch, yet the plug's backing is left with no more than 0.2 above the surface, and
  // that alone must turn the fit down. The same design with a surface gap of 2 passes.
  EXPECT_LE(r.backingGap, 0.2);
  EXPECT_FALSE(r.fits);
  p.surfaceGap = 2;
  const InlayFitResult ok = inlayFitCheck(rectDesign(), v, nullptr, p, setup(), 0.1);
  ASSERT_TRUE(ok.ok);
  EXPECT_GT(ok.backingGap, 0.2);
  EXPECT_GE(ok.coverage, 0.9);
  EXPECT_TRUE(ok.fits);
}

TEST(InlayFit, LevelMoveStampsAsItsSteps) {
  // One long move and the same move as its own steps give the same grid.
  const Tool v = vbitInlay(60);
  DepthGrid one = newDepthGrid(Bounds{-5, -5, 25, 10}, 0.1, 0);
  DepthGrid steps = one;
  Toolpath a = newToolpath("a", "x", v), b = newToolpath("b", "x", v);
  // A path begins at its home position. Putting that at the cutting depth of -1.5 makes the first
  // move level from its very start, with no descent that would stamp other depths.
  a->homeX = b->homeX = 0;
  a->homeY = b->homeY = 0;
  a->homeZ = b->homeZ = -1.5;
  Move m;
  m.kind = MoveKind::feed;
  m.z = -1.5;
  m.x = 17.3;
  m.y = 4.1;
  a->moves.push_back(m);
  // Steps of half a cell: the move is 17.78 long, and 17.78 / 0.05 gives 356 steps. Each target is
  // worked out from the origin, so rounding errors do not add up.
  const int n = static_cast<int>(std::lround(std::hypot(17.3, 4.1) / 0.05));
  for (int j = 1; j <= n; ++j) {
    m.x = 17.3 * j / n;
    m.y = 4.1 * j / n;
    b->moves.push_back(m);
  }
  stampToolpaths(one, {a});
  stampToolpaths(steps, {b});
  int cut = 0;
  for (size_t i = 0; i < one.depths.size(); ++i) {
    EXPECT_NEAR(one.depths[i], steps.depths[i], 1e-9) << i;
    cut += one.depths[i] < 0;
  }
  // Two untouched grids would agree as well, so the test also asks that a good number of cells was
  // cut.
  EXPECT_GT(cut, 1000);
  EXPECT_EQ(*std::min_element(one.depths.begin(), one.depths.end()), -1.5);
}

TEST(InlayFit, CellSizes) {
  // The cell grows with the design so that the grid stays manageable, and the search takes a
  // coarser one than the final check. Small designs get 0.05 from both.
  EXPECT_EQ(fitCellSize(Bounds{0, 0, 300, 100}), 0.5);
  EXPECT_EQ(searchCellSize(Bounds{0, 0, 300, 100}), 0.6);
  EXPECT_EQ(fitCellSize(Bounds{0, 0, 10, 4}), 0.05);
  EXPECT_EQ(searchCellSize(Bounds{0, 0, 10, 4}), 0.05);
  EXPECT_EQ(fitCellSize(Bounds{0, 0, 120, 30}), 0.2);
  // Counts are rounded up to cover the bounds: 1 / 0.3 gives 4 columns and 0.5 / 0.3 gives 2 rows.
  // Every cell starts at the given depth, -2.
  const DepthGrid g = newDepthGrid(Bounds{0, 0, 1, 0.5}, 0.3, -2);
  EXPECT_EQ(g.cols, 4);
  EXPECT_EQ(g.rows, 2);
  EXPECT_EQ(depthAt(g, 3, 1), -2);
  EXPECT_NEAR(cellX(g, 3), 0.9, 1e-12);
}

TEST(InlayFit, NothingToCheck) {
  // An open line encloses no area, so there is nothing to inlay. The search has to give up before
  // its first evaluation, and it also has to cope with an empty list of tools.
  const std::vector<Path> open{pathFromPoints({{0, 0}, {5, 5}}, false)};
  EXPECT_FALSE(inlayFitCheck(open, endMillInlay(3), nullptr, initInlayParams(), setup(), 0).ok);
  const InlaySearchResult s = searchInlaySettings(open, {endMillInlay(3)}, nullptr, initInlayParams(), setup(), 24);
  EXPECT_FALSE(s.found);
  EXPECT_EQ(s.evaluations, 0);
  EXPECT_FALSE(searchInlaySettings(roundedDesign(), {}, nullptr, initInlayParams(), setup(), 24).found);
}

// Returning at once is shown by what was built: no grid at all, rather than by the time taken.
TEST(InlayFit, HugeDesignReturnsAtOnce) {
  // Even with a cell of 0.5 this design would need 40000 by 24000 cells, 960 million for each
  // grid, so the size has to be checked before anything is allocated.
  const std::vector<Path> huge{roundedRectPath(0, 0, 20000, 12000, 50)};
  const InlayFitResult fit = inlayFitCheck(huge, endMillInlay(3), nullptr, initInlayParams(), setup(), 0);
  EXPECT_FALSE(fit.ok);
  EXPECT_TRUE(fit.female.depths.empty());
  EXPECT_TRUE(fit.male.depths.empty());
  EXPECT_TRUE(fit.zone.empty());
  const InlaySearchResult s = searchInlaySettings(huge, {endMillInlay(3), endMillInlay(6)}, nullptr, initInlayParams(), setup(), 24);
  EXPECT_FALSE(s.found);
  EXPECT_FALSE(s.fit.ok);
  EXPECT_TRUE(s.fit.female.depths.empty());
  EXPECT_TRUE(s.fit.male.depths.empty());
}

TEST(InlaySearch, DropsAToolThatCannotCutTheDesign) {
  InlayParams p = initInlayParams();
  // The first cutter is wider than the whole 12 by 8 design. The index reported counts in the list
  // as given, so dropping that cutter must not shift it to 0.
  const InlaySearchResult s = searchInlaySettings(roundedDesign(), {endMillInlay(20), endMillInlay(3)}, nullptr, p, setup(), 24);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.toolIndex, 1);
  EXPECT_EQ(s.evaluations, 2);  // the 20 mm cutter once, then the 3 mm one fits at once
  EXPECT_TRUE(s.fit.fits);
  EXPECT_EQ(s.fit.female.cell, 0.05);  // confirmed on the fine cell
}

TEST(InlayAuto, StartingSettings) {
  // Gaps and depth of 0 stand for not chosen, and the starting values replace them. The step
  // height of 1 is there to show that the end mill sets it back to 0.
  InlayParams zero = initInlayParams();
  zero.sideGap = zero.bottomGap = zero.surfaceGap = 0;
  zero.depth = 0;
  zero.stepHeight = 1;
  zero.stepWidth = 0;
  const Polygons region{{{0, 0}, {12, 0}, {12, 8}, {0, 8}}};
  const InlayParams v = autoInlayParams(region, vbitInlay(60), zero);
  EXPECT_EQ(v.sideGap, 0.1);
  EXPECT_EQ(v.bottomGap, 0.5);
  EXPECT_EQ(v.surfaceGap, 2);
  // Half the width is 4: 4 / tan 30 + 0.5 is above 6, so the depth is held at 6.
  EXPECT_EQ(v.depth, 6);
  const double t = std::tan(std::numbers::pi / 6);
  // With t = tan 30 = 0.577 this is 0.2 + 2.31 + 2, about 4.51: the side gap counted twice, the
  // flank's spread over the surface gap of 2 on both sides, and 2 more.
  EXPECT_NEAR(v.stepWidth, 2 * t * (0.1 / t + 2) + 2, 1e-9);
  const InlayParams e = autoInlayParams(region, endMillInlay(3), zero);
  EXPECT_EQ(e.depth, 4);
  EXPECT_EQ(e.bottomGap, 0.5);
  EXPECT_EQ(e.stepHeight, 0);
  EXPECT_EQ(e.stepWidth, 5);
  EXPECT_NEAR(widestHalfWidth(region), 4, 0.1);
}

// shapely's area of the exclusive or of the first region and the second moved onto it, over the
// first's area, unmirrored and mirrored.
std::pair<double, double> shapelyMismatch(const Polyline& a, const Polyline& b) {
  std::ostringstream py;
  // 17 significant digits bring a double through text and back unchanged, so both sides compare
  // the same coordinates.
  py.precision(17);
  auto list = [&](const Polyline& r) {
    py << '[';
    for (Vec2 p : r) py << '(' << p.x << ',' << p.y << "),";
    py << ']';
  };
  // The second shape is moved so that the lower left corners of the two bounding boxes meet, which
  // removes any shift. The mirrored one is made first and then moved in the same way. Python
  // accepts the comma left after the last point.
  py << "from shapely.geometry import Polygon\nfrom shapely import affinity\na=Polygon(";
  list(a);
  py << ")\nb=Polygon(";
  list(b);
  py << ")\ndef mm(c):\n  c=affinity.translate(c,a.bounds[0]-c.bounds[0],a.bounds[1]-c.bounds[1])\n"
        "  return a.symmetric_difference(c).area/a.area\n"
        "m=affinity.scale(b,xfact=-1,origin='center')\nprint(mm(b),mm(m))\n";
  std::string out;
  // This needs a Python with shapely at that place. If it fails, the message shows what the
  // program printed.
  EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", py.str()}, out), 0) << out;
  std::istringstream in(out);
  double u = -1, m = -1;
  in >> u >> m;
  return {u, m};
}

TEST(InlayShapes, MatchAgainstShapely) {
  const Polyline first = ell(0, 0);
  Polyline mirrored;
  for (Vec2 p : ell(0, 0)) mirrored.push_back({50 - p.x, p.y + 20});
  // Mirroring turns the direction of the ring round, and reversing the points makes it
  // counter-clockwise again like the first shape.
  std::reverse(mirrored.begin(), mirrored.end());
  Polyline copy = ell(30, -7);
  const Polyline other{{0, 0}, {9, 0}, {9, 9}, {0, 9}};
  struct Case {
    const char* what;
    Polyline second;
    bool same, isMirrored;
  };
  for (const Case& c : {Case{"copy", copy, true, false}, Case{"mirror", mirrored, true, true},
                        Case{"other", other, false, false}}) {
    const ShapeMatch m = shapeMatch({first}, {c.second}, 0.01);
    const auto [u, mir] = shapelyMismatch(first, c.second);
    EXPECT_EQ(m.same, c.same) << c.what;
    EXPECT_EQ(m.mirrored, c.isMirrored) << c.what;
    // The match reports the better of the two ways to lay the shapes together, hence the smaller
    // of the plain and mirrored values. The area below is that of the first shape, 45, even for
    // the square of 81.
    EXPECT_NEAR(m.mismatch, std::min(u, mir), 1e-3) << c.what;
    EXPECT_NEAR(m.area, 45, 1e-9) << c.what;
  }
  // Against nothing, the whole area of the first shape is left over, which is a mismatch of 1.
  EXPECT_EQ(shapeMatch({first}, {}, 0.01).mismatch, 1);
  EXPECT_FALSE(shapeMatch({}, {first}, 0.01).same);
}

}  // namespace
}  // namespace mirsel
