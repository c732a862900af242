// The inlay fit check and settings search, the starting settings and the comparison of two copies
// of a design (shapely's exclusive-or areas as the referee of the mismatch).
#include "operations/inlayparts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>

#include "../document/run_tool.h"
#include "geometry/path.h"
#include "toolpaths/inlay.h"

namespace mirsel {
namespace {

using testing::runTool;

OpSetup setup() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.materialBottom = -20;
  s.tolerance = 0.01;
  return s;
}

Tool vbit(double angle) {
  Tool t = newTool("v", tkVBit, 12);
  t->includedAngle = angle;
  t->passDepth = 0;
  t->stepover = 1;
  return t;
}

Tool endMill(double d) {
  Tool t = newTool("e", tkEndMill, d);
  t->stepover = 0.4 * d;
  t->passDepth = 0;
  return t;
}

// A plain rectangle and an L that differs from its mirror image.
std::vector<Path> rectDesign() { return {rectPath(0, 0, 12, 8)}; }
// Corners round enough for the end mill's pocket to take the plug.
std::vector<Path> roundedDesign() { return {roundedRectPath(0, 0, 12, 8, 2.5)}; }
Polyline ell(double ox, double oy) {
  return {{ox, oy}, {ox + 10, oy}, {ox + 10, oy + 3}, {ox + 3, oy + 3}, {ox + 3, oy + 8}, {ox, oy + 8}};
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(InlayFit, EndMillPlugDropsIn) {
  InlayParams p = initInlayParams();
  const InlayFitResult r = inlayFitCheck(roundedDesign(), endMill(3), nullptr, p, setup(), 0);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.vbit);
  EXPECT_EQ(r.female.cell, 0.05);
  EXPECT_EQ(r.depth, 4);
  EXPECT_NEAR(r.seatDepth, 3.5, 1e-12);
  EXPECT_GE(r.sink, r.seatDepth - 0.1);
  EXPECT_TRUE(r.fits);
  EXPECT_GT(r.cutFraction, 0.99);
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
  EXPECT_EQ(fitSection(r, 1 << 30).first, fitSection(r, r.female.rows - 1).first);
  EXPECT_TRUE(fitSection(InlayFitResult{}, 0).first.empty());
}

TEST(InlayFit, VBitSurfaceGapTooSmall) {
  InlayParams p = initInlayParams();
  p.surfaceGap = 0.2;
  p.depth = 3;
  const Tool v = vbit(60);
  const InlayFitResult r = inlayFitCheck(rectDesign(), v, nullptr, p, setup(), 0);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.vbit);
  EXPECT_TRUE(r.wallContact);
  EXPECT_LE(r.backingGap, 0.2);
  EXPECT_FALSE(r.fits);
  p.surfaceGap = 2;
  const InlayFitResult ok = inlayFitCheck(rectDesign(), v, nullptr, p, setup(), 0);
  ASSERT_TRUE(ok.ok);
  EXPECT_GT(ok.backingGap, 0.2);
  EXPECT_GE(ok.coverage, 0.9);
  EXPECT_TRUE(ok.fits);
}

}  // namespace
}  // namespace mirsel
