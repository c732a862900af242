// The Inlay operation: which operation each half goes to, the male band against shapely's areas
// (data/clearing_oracle.py), the depth rules and the names.
#include "toolpaths/inlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/boolean.h"
#include "geometry/path.h"
#include "support/toolpaths/oracle.h"
#include "toolpaths/buildutil.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

using camtest::lettersOf;
using camtest::OracleCase;

// The inlay's helper rules for tool type, depths, cut region and mirroring are checked against
// values worked out by formula, and whole operations are run on letter outlines to see their
// names, depths and kind. The depth rules feed the band test, which derives the expected V-bit
// width from them. The male band is compared with an area computed independently by the oracle.
// The setup differs from the shared one in its home position, so that a toolpath can be seen to
// have taken it over.
OpSetup jobSetupInlay() {
  OpSetup s = camtest::jobSetup();
  s.homeX = 3;
  return s;
}

Tool vbit(double angle) {
  Tool t = newTool("v", ToolKind::vBit, 12);
  t->includedAngle = angle;
  t->passDepth = 0;
  return t;
}

Tool endMillInlay(double d) {
  Tool t = newTool("e", ToolKind::endMill, d);
  t->stepover = 0.4 * d;
  t->passDepth = 0;
  return t;
}

TEST(Inlay, VBitTest) {
  // The kind of tool is not enough: the included angle must lie between 0 and 180 degrees, both
  // ends excluded. At either end the half angle's tangent gives no usable slope.
  Tool engraving = newTool("g", ToolKind::engraving, 3);
  engraving->includedAngle = 0;
  struct Case {
    const char* what;
    Tool tool;
    bool want;
  };
  const Case cases[] = {
      {"60 degree V-bit", vbit(60), true},   {"179 degree V-bit", vbit(179), true},
      {"180 degree V-bit", vbit(180), false}, {"engraving tool of no angle", engraving, false},
      {"end mill", endMillInlay(6), false},       {"no tool", nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isVBitLike(c.tool), c.want) << c.what;
}

TEST(Inlay, DepthRules) {
  InlayParams p = initInlayParams();  // depth 4, bottom gap 0.5, side gap 0.1, surface gap 2
  // On a 60 degree V, moving the wall sideways by 0.1 costs 0.1 / tan 30 = 0.173 of depth. The
  // wall is then 4 - 0.5 - 0.173 = 3.327 deep and the male cut 5.5. An end mill's upright walls
  // lose nothing to the side gap, which leaves 3.5.
  const double sg = 0.1 / std::tan(std::numbers::pi / 6);
  EXPECT_NEAR(inlayWallDepth(vbit(60), p), 3.5 - sg, 1e-12);
  EXPECT_NEAR(inlayMaleCutDepth(vbit(60), p), 3.5 - sg + 2 + sg, 1e-12);
  EXPECT_NEAR(inlayWallDepth(endMillInlay(6), p), 3.5, 1e-12);
  p.stepHeight = 1;
  EXPECT_NEAR(inlayMaleCutDepth(endMillInlay(6), p), 4.5, 1e-12);
  // A wall that would be negative is none; the male cut is then the surface and side gaps.
  p.depth = 0.5;
  // Here 0.5 - 0.5 - 0.173 falls below zero, so the wall depth is held at 0 and the male cut is
  // 2.173.
  EXPECT_EQ(inlayWallDepth(vbit(60), p), 0);
  EXPECT_NEAR(inlayMaleCutDepth(vbit(60), p), 2 + sg, 1e-12);
}

TEST(Inlay, HalvesGoByTheTool) {
  const std::vector<Path> paths = lettersOf("B");
  InlayParams p = initInlayParams();
  p.kind = InlayKind::female;
  std::vector<Toolpath> pocket = inlayOp(paths, endMillInlay(2), p, jobSetupInlay(), "I");
  ASSERT_EQ(pocket.size(), 1u);
  EXPECT_EQ(pocket[0]->name, "I (Female)");
  EXPECT_EQ(pocket[0]->opKind, "Inlay");
  double deepest = 0;
  for (const Move& m : pocket[0]->moves) deepest = std::min(deepest, m.z);
  EXPECT_DOUBLE_EQ(deepest, -4);
  std::vector<Toolpath> carve = inlayOp(paths, vbit(60), p, jobSetupInlay(), "I");
  ASSERT_EQ(carve.size(), 1u);
  EXPECT_EQ(carve[0]->opKind, "Inlay");
  deepest = 0;
  for (const Move& m : carve[0]->moves) deepest = std::min(deepest, m.z);
  EXPECT_NEAR(deepest, -4, 1e-9);  // the flat floor at "depth"
  p.kind = InlayKind::male;
  std::vector<Toolpath> male = inlayOp(paths, vbit(60), p, jobSetupInlay(), "I");
  // Only the last toolpath is looked at, because the number of male toolpaths is not fixed here.
  EXPECT_EQ(male.back()->name, "I (Male)");
  // Only open vectors: one empty toolpath with the suffix and the setup's heights.
  std::vector<Toolpath> none = inlayOp({pathFromPoints({{0, 0}, {4, 4}}, false)}, vbit(60), p, jobSetupInlay(), "I");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(none[0]->moves.empty());
  EXPECT_EQ(none[0]->name, "I (Male)");
  EXPECT_EQ(none[0]->opKind, "Inlay");
  EXPECT_EQ(none[0]->homeX, 3);
  EXPECT_EQ(none[0]->safeZ, 5);
}

TEST(Inlay, MaleBand) {
  const std::vector<Path> paths = lettersOf("g");
  const Polygons region = closedRegion(paths, 0.01);
  struct Case {
    const char* what;
    Tool tool;
    bool mirror;
    double width;  // the band's width
  };
  InlayParams p = initInlayParams();
  p.kind = InlayKind::male;
  // The V widens by 2 * tan 30 for each millimetre of depth, so (5.5 - 3.327) * 1.155 + 0.2 is
  // about 2.71.
  const double vWidth = (inlayMaleCutDepth(vbit(60), p) - inlayWallDepth(vbit(60), p)) * 2 *
                            std::tan(std::numbers::pi / 6) + 0.2;
  const Case cases[] = {
      {"6 mm end mill: the step width rules", endMillInlay(6), true, 10},
      {"12 mm end mill: its width rules", endMillInlay(12), false, 12.2},
      {"V-bit: the V's width rules", vbit(60), true, std::max(vWidth, 10.0)},
  };
  for (const Case& c : cases) {
    p.mirror = c.mirror;
    const Polygons band = inlayCutRegion(region, c.tool, p, 0.01);
    OracleCase q;
    q.region(paths);
    q.param("mirror", c.mirror);
    q.param("width", c.width);
    q.param("sideGap", p.sideGap);
    for (const Polyline& r : band) q.ring(r);
    auto m = q.ask("band");
    // The area of the symmetric difference also catches a band that has the right size but lies in
    // the wrong place or is not mirrored, which comparing the areas alone would miss.
    EXPECT_LT(m.at("xor"), 0.002 * m.at("area")) << c.what;
    EXPECT_NEAR(polygonsArea(band), m.at("area"), 0.002 * m.at("area")) << c.what;
  }
  // The female half cuts the region as it is.
  p.kind = InlayKind::female;
  // The mirror flag is still set from the last case, so this also shows that the female half
  // ignores it.
  EXPECT_EQ(inlayCutRegion(region, endMillInlay(6), p, 0.01), region);
}

TEST(Inlay, MirrorKeepsOrientation) {
  const Polygons region{{{0, 0}, {10, 0}, {10, 4}, {0, 4}}, {{1, 1}, {1, 2}, {3, 2}, {3, 1}}};
  const Polygons m = mirrorRegionX(region);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_GT(polygonArea(m[0]), 0);
  EXPECT_LT(polygonArea(m[1]), 0);
  // Within the box from 0 to 10, x becomes 10 - x, so the hole at 1 to 3 moves to 7 to 9.
  // Mirroring alone would turn each ring's direction around, so the points are also reversed: the
  // hole's last point (3, 1) comes first, at x = 7.
  EXPECT_EQ(m[1][0].x, 7);  // the hole moves to the other end
}

}  // namespace
}  // namespace mirsel
