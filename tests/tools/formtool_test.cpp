#include "tools/formtool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/cutter.h"

namespace mirsel {
namespace {

constexpr double kInfFormtool = std::numeric_limits<double>::infinity();

Tool formTool(FormShape shape, double d, double h, double neckD, double shankD, double neckLen) {
  Tool t = newTool("form", ToolKind::formTool, d);
  setFormProfile(*t, formShapeProfile(shape, d, h, neckD, 14));
  t->shankDiameter = shankD;
  t->neckLength = neckLen;
  return t;
}

TEST(FormToolAnalysis, TSlotCutterUndercutsAtTheTopOfItsBlade) {
  Tool t = formTool(FormShape::tSlot, 20, 5, 8, 8, 20);
  EXPECT_TRUE(formToolUndercuts(*t));
  EXPECT_NEAR(undercutHeight(*t), 5, 0.02);
  for (double r : {0.0, 2.0, 5.0, 9.99, 10.0}) {
    EXPECT_EQ(formToolHeightAt(*t, r), 0) << r;
  }
  EXPECT_EQ(toolHeightAt(*t, 10 + 2e-9), kInfFormtool);
  EXPECT_EQ(toolHeightAt(*t, -3), 0);
  EXPECT_EQ(toolColumnBaseAt(*t, 7), kInfFormtool);  // nothing rises from the blade out there
  EXPECT_EQ(toolColumnBaseAt(*t, 3), 0);
  EXPECT_NEAR(toolFirstSolidTopAt(*t, 7), 5, 0.02);
  EXPECT_EQ(toolFirstSolidTopAt(*t, 3), kOpenTop);
  EXPECT_EQ(toolFirstSolidTopAt(*t, 11), -kInfFormtool);
  // Two bands: the column out to the neck, the blade beyond it.
  std::vector<ProfileBand> bands = formToolBands(*t);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].rLo, 0);
  EXPECT_NEAR(bands[0].rHi, 4, 20.0 / 255);
  EXPECT_EQ(bands[0].spans.size(), 1u);
  EXPECT_EQ(bands[0].spans[0].hi, kOpenTop);
  EXPECT_NEAR(bands[1].rHi, 10 + 5.0 / 255, 1e-9);
  EXPECT_NEAR(bands[1].spans[0].hi, 5, 0.02);
}

TEST(FormToolAnalysis, BladeOnANarrowNeckAboveAWideShank) {
  // A blade of radius 10 on a neck of radius 2 under a shank of radius 6: at r = 4 the tool is
  // solid in the blade, empty along the neck and solid again from the shank up.
  Tool t = formTool(FormShape::keyhole, 20, 5, 4, 12, 10);
  const auto a = analyseFormTool(*t);
  int j = static_cast<int>(std::lround(4.0 / 10 * 255));
  const auto& row = a->rows[static_cast<size_t>(j)];
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0].lo, 0);
  EXPECT_NEAR(row[0].hi, 5, 0.02);
  EXPECT_DOUBLE_EQ(row[1].lo, 15);
  EXPECT_EQ(row[1].hi, kOpenTop);
  EXPECT_DOUBLE_EQ(toolColumnBaseAt(*t, 4), 15);
  EXPECT_TRUE(a->undercut);
}

TEST(FormToolAnalysis, RoundOverDoesNotUndercut) {
  Tool t = formTool(FormShape::roundOver, 25.4, 6.35, 0, 0, 0);
  EXPECT_FALSE(formToolUndercuts(*t));
  EXPECT_EQ(undercutHeight(*t), kOpenTop);
  EXPECT_EQ(formToolHeightAt(*t, 0), 0);
  EXPECT_EQ(formToolHeightAt(*t, 6.3), 0);
  EXPECT_GT(formToolHeightAt(*t, 8), 0);
  EXPECT_NEAR(formToolHeightAt(*t, 12.7), 6.35, 0.1);
  // The height climbs along the quarter circle about (12.7, 0).
  double prev = -1;
  for (double r = 6.4; r <= 12.7; r += 0.1) {
    double h = formToolHeightAt(*t, r);
    EXPECT_GE(h, prev - 1e-9) << r;
    if (r >= 7 && r <= 12.2) {
      EXPECT_NEAR(h, std::sqrt(6.35 * 6.35 - (12.7 - r) * (12.7 - r)), 0.1) << r;
    }
    prev = h;
  }
}

TEST(FormToolAnalysis, DovetailAndThreadMillUndercut) {
  EXPECT_TRUE(formToolUndercuts(*formTool(FormShape::dovetail, 12.7, 12.7, 6.35, 6.35, 5)));
  Tool tm = newTool("M6", ToolKind::threadMill, 4.8);
  tm->includedAngle = 60;
  tm->threadPitch = 1;
  tm->threadTeeth = 12;
  tm->fluteLength = 12;
  tm->shankDiameter = 6;
  EXPECT_TRUE(formToolUndercuts(*tm));
  EXPECT_NEAR(undercutHeight(*tm), 0.5, 0.03);  // the crest of the first tooth
  // Cutting as a flat end mill all the same.
  EXPECT_EQ(toolHeightAt(*tm, 2.4), 0);
}

TEST(FormToolAnalysis, SinglePointSectionIsNotAnalysed) {
  Tool t = newTool("one", ToolKind::formTool, 6);
  t->profile = {{3, 0}};
  EXPECT_FALSE(formToolUndercuts(*t));
  EXPECT_TRUE(formToolBands(*t).empty());
  EXPECT_EQ(toolHeightAt(*t, 2.9), 0);
  EXPECT_EQ(toolColumnBaseAt(*t, 2.9), 0);
  EXPECT_EQ(toolColumnBaseAt(*t, 3.1), kInfFormtool);
  EXPECT_EQ(toolFirstSolidTopAt(*t, 2.9), kOpenTop);
  EXPECT_FALSE(t->analysis);
}

TEST(FormToolAnalysis, CacheFollowsTheCuttingGeometryOnly) {
  Tool t = formTool(FormShape::tSlot, 20, 5, 8, 8, 20);
  auto first = analyseFormTool(*t);
  t->name = "renamed";
  t->feedRate = 99;
  t->numFlutes = 4;
  EXPECT_EQ(analyseFormTool(*t), first);

  Tool clone = cloneTool(*t);
  EXPECT_EQ(clone->analysis, first);  // clones share the cached object

  t->neckLength = 10;
  auto second = analyseFormTool(*t);
  EXPECT_NE(second, first);
  EXPECT_EQ(clone->analysis, first);  // the clone keeps its own until it needs another
  EXPECT_EQ(analyseFormTool(*clone), first);

  t->shankDiameter = 20;
  auto third = analyseFormTool(*t);
  EXPECT_NE(third, second);
  EXPECT_EQ(toolColumnBaseAt(*t, 7), 15);  // the wide shank now rises above the neck

  t->profile[1].x = 9;
  EXPECT_NE(analyseFormTool(*t), third);

  // -0 and +0 hash alike.
  Tool z = formTool(FormShape::tSlot, 20, 5, 8, 8, 0);
  uint32_t k = formProfileHash(*z);
  z->neckLength = -0.0;
  EXPECT_EQ(formProfileHash(*z), k);
}

TEST(FormToolAnalysis, SolidRadius) {
  Tool t = formTool(FormShape::tSlot, 20, 5, 8, 0, 20);
  EXPECT_EQ(solidRadiusAt(*t, -1e-6), -1);
  EXPECT_EQ(solidRadiusAt(*t, 0), 10);
  EXPECT_EQ(solidRadiusAt(*t, 5), 10);
  EXPECT_EQ(solidRadiusAt(*t, 10), 4);   // along the neck
  EXPECT_EQ(solidRadiusAt(*t, 100), 4);  // above the neck without a shank: the top radius
  t->shankDiameter = 12;
  EXPECT_EQ(solidRadiusAt(*t, 100), 6);
  // A section that starts off the axis is closed to the axis at the tip.
  Tool r = formTool(FormShape::roundOver, 25.4, 6.35, 0, 0, 0);
  EXPECT_NEAR(solidRadiusAt(*r, 0), 6.35, 1e-12);
}

}  // namespace
}  // namespace mirsel
