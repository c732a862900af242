/*
 * Checks cutter geometry against numbers worked out by hand. Sections and outlines are lists of
 * points with x the distance from the tool's axis and y the height above the tip. The tests go
 * from the height of the cutting surface at a radius, and the radius at a height, to the sections
 * generated for thread mills and form shapes, then to sections drawn as polylines, scaling, reach
 * and the full outline. Each test builds its own tools, so they share no state and can run in any
 * order.
 */
#include "tools/cutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirsel {
namespace {

// The expected height where the tool has no cutting surface, such as beyond its edge.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Overwrites tip, angle and corner with the arguments even when they are left out. The default
// angle of 90 gives a half angle of 45 degrees, so a sharp V-bit's height equals its radius.
Tool makeTool(ToolKind kind, double d, double tip = 0, double angle = 90, double corner = 0) {
  Tool t = newTool("t", kind, d);
  t->tipDiameter = tip;
  t->includedAngle = angle;
  t->cornerRadius = corner;
  return t;
}

struct HeightCase {
  const char* what;
  Tool tool;
  double r;
  double height;
};

// The rounded rows follow from circles: the 1 mm tip ball at r = 0.4 gives 0.5 - sqrt(0.25 - 0.16)
// = 0.2, and the 1 mm corner, which starts at r = 2, gives 1 - sqrt(1 - 0.25) = 0.134 at 2.5. On
// the taper the cone's apex lies 0.5 / sin(5.4 degrees) below the ball's centre, so at r = 1 the
// height is 0.5 - 5.313 + 10.579 = 5.766.
TEST(CutterGeometry, HeightOfTheCuttingSurface) {
  const HeightCase cases[] = {
      {"end mill at its edge", makeTool(ToolKind::endMill, 6), 3, 0},
      {"end mill just past its edge", makeTool(ToolKind::endMill, 6), 3.0001, kInf},
      {"end mill, negative r", makeTool(ToolKind::endMill, 6), -2, 0},
      {"thread mill is flat here", makeTool(ToolKind::threadMill, 4.8, 0, 60), 2, 0},
      {"6 mm ball at r = 3", makeTool(ToolKind::ballNose, 6), 3, 3},
      {"6 mm ball at r = 0", makeTool(ToolKind::ballNose, 6), 0, 0},
      {"6 mm ball past its edge", makeTool(ToolKind::ballNose, 6), 3.01, kInf},
      {"90 degree V-bit at r = 2", makeTool(ToolKind::vBit, 12.7), 2, 2},
      {"90 degree V-bit past its edge", makeTool(ToolKind::vBit, 12.7), 6.36, kInf},
      {"V-bit of no diameter runs on", makeTool(ToolKind::vBit, 0), 40, 40},
      {"engraving flat tip", makeTool(ToolKind::engraving, 3.175, 0.2, 20), 0.1, 0},
      {"engraving cone", makeTool(ToolKind::engraving, 3.175, 0.2, 20), 0.6, 0.5 / std::tan(10 * M_PI / 180)},
      {"V-bit of angle 0 never reaches out", makeTool(ToolKind::vBit, 6, 0, 0), 1, kInf},
      {"tapered ball inside the ball", makeTool(ToolKind::taperedBallNose, 6, 1, 10.8), 0.4, 0.2},
      {"tapered ball on the taper", makeTool(ToolKind::taperedBallNose, 6, 1, 10.8), 1, 5.765868095264077},
      {"tapered ball past its diameter", makeTool(ToolKind::taperedBallNose, 6, 1, 10.8), 3.1, kInf},
      {"radiused end mill flat part", makeTool(ToolKind::radiusedEndMill, 6, 0, 90, 1), 2, 0},
      {"radiused end mill corner", makeTool(ToolKind::radiusedEndMill, 6, 0, 90, 1), 2.5, 0.1339745962155614},
      {"radiused end mill, corner above the radius is a ball", makeTool(ToolKind::radiusedEndMill, 6, 0, 90, 9), 3,
       3},
      {"form tool of one point is flat",
       [] {
         // makeTool takes no section, so the row sets one on a tool of its own.
         Tool t = makeTool(ToolKind::formTool, 6);
         t->profile = {{3, 0}};
         return t;
       }(),
       2, 0},
  };
  for (const HeightCase& c : cases) {
    // Infinite rows are compared by isinf and sign, because infinity minus infinity is NaN and
    // EXPECT_NEAR could not pass.
    double h = toolHeightAt(*c.tool, c.r);
    if (std::isinf(c.height))
      EXPECT_TRUE(std::isinf(h) && h > 0) << c.what << ": " << h;
    else
      EXPECT_NEAR(h, c.height, 1e-9) << c.what;
  }
}

TEST(CutterGeometry, TaperedBallEndsWhereTheTaperBegins) {
  Tool t = makeTool(ToolKind::taperedBallNose, 6, 1, 10.8);
  // The cone touches the ball where the ball's slope equals the taper's, at radius 0.5 * cos(5.4
  // degrees) and not at the full 0.5. Both pieces have height 0.5 - 0.5 * sin(5.4 degrees) = 0.453
  // there.
  double edge = 0.5 * std::cos(toolHalfAngle(*t));
  EXPECT_NEAR(edge, 0.49778, 1e-5);
  // The two pieces meet: no step where the ball hands over to the cone.
  EXPECT_NEAR(toolHeightAt(*t, edge - 1e-9), toolHeightAt(*t, edge + 1e-9), 1e-7);
  // And the radius at a height inverts the height at a radius on both pieces.
  for (double r : {0.2, 0.45, 1.0, 2.5})
    EXPECT_NEAR(toolRadiusAtHeight(*t, toolHeightAt(*t, r)), r, 1e-9) << r;
  // Far above the taper the radius stops at half the diameter.
  EXPECT_DOUBLE_EQ(toolRadiusAtHeight(*t, 1000), 3);
}

TEST(CutterGeometry, RadiusAtHeight) {
  EXPECT_NEAR(toolRadiusAtHeight(*makeTool(ToolKind::vBit, 12.7), 2), 2, 1e-12);
  // The cone alone would give 20 at this height; half the diameter limits it. The next check has
  // diameter 0, which means no limit.
  EXPECT_DOUBLE_EQ(toolRadiusAtHeight(*makeTool(ToolKind::vBit, 12.7), 20), 6.35);
  EXPECT_NEAR(toolRadiusAtHeight(*makeTool(ToolKind::vBit, 0), 20), 20, 1e-9);
  // A ball nose gives its full radius even at height 0.1, so the inverse relation checked for the
  // tapered ball doesn't hold for this kind.
  EXPECT_DOUBLE_EQ(toolRadiusAtHeight(*makeTool(ToolKind::ballNose, 6), 0.1), 3);
}

// A given tooth count wins; with 0 the rows come from flute over pitch, 15 / 1.25 = 12, and are at
// least 1. Without a pitch, or for another kind of tool, there is one row whatever the count says.
TEST(CutterGeometry, ThreadMillTeeth) {
  struct Case {
    double pitch;
    int32_t teeth;
    double flute;
    ToolKind kind;
    // Limited to kMaxThreadRows. In the last row 1e300 / 1e-300 overflows to infinity, so the
    // limit has to act before the conversion to an integer, which is undefined for such a value.
    int32_t rows;
  } cases[] = {
      {1.25, 0, 15, ToolKind::threadMill, 12},
      {1.25, 0, 1, ToolKind::threadMill, 1},
      {0, 8, 15, ToolKind::threadMill, 1},
      {1, 5, 15, ToolKind::threadMill, 5},
      {1, 0, 0, ToolKind::threadMill, 1},
      {1, 5, 15, ToolKind::endMill, 1},
      {1, 2000000000, 15, ToolKind::threadMill, kMaxThreadRows},
      {1e-300, 0, 1e300, ToolKind::threadMill, kMaxThreadRows},
  };
  for (const Case& c : cases) {
    Tool t = makeTool(c.kind, 4.8, 0, 60);
    t->threadPitch = c.pitch;
    t->threadTeeth = c.teeth;
    t->fluteLength = c.flute;
    EXPECT_EQ(threadMillTeeth(*t), c.rows) << c.pitch << " " << c.teeth << " " << c.flute;
  }
}

TEST(CutterGeometry, M6ThreadMillProfile) {
  Tool t = makeTool(ToolKind::threadMill, 4.8, 0, 60);
  t->threadPitch = 1;
  t->threadTeeth = 12;
  t->fluteLength = 12;
  std::vector<Vec2> p = threadMillProfile(*t);
  ASSERT_EQ(p.size(), 38u);
  // The teeth are 0.6134 deep at pitch 1. With 30 degrees per side, half a tooth's width at the
  // root is w = 0.6134 * tan(30 degrees) = 0.35415. A tooth thus takes 0.708 of each 1 mm and
  // leaves a gap.
  const double root = 2.4 - 0.6134, w = 0.35414665512091636;
  EXPECT_NEAR(p[0].x, root, 1e-12);
  EXPECT_EQ(p[0].y, 0);
  // Tooth k is centred at height k + 0.5 and takes three points: foot of the lower flank, tip,
  // foot of the upper flank.
  for (int k = 0; k < 12; ++k) {
    EXPECT_NEAR(p[1 + 3 * k].x, root, 1e-12);
    EXPECT_NEAR(p[1 + 3 * k].y, k + 0.5 - w, 1e-12);
    EXPECT_NEAR(p[2 + 3 * k].x, 2.4, 1e-12);
    EXPECT_NEAR(p[2 + 3 * k].y, k + 0.5, 1e-12);
    EXPECT_NEAR(p[3 + 3 * k].y, k + 0.5 + w, 1e-12);
  }
  EXPECT_NEAR(p.back().x, root, 1e-12);
  EXPECT_EQ(p.back().y, 12);
  EXPECT_TRUE(hasCutterProfile(*t));
  EXPECT_NEAR(profileMaxRadius(*t), 2.4, 1e-12);
  EXPECT_EQ(profileHeight(*t), 12);
  // The top radius is that of the last point, at the root, and not the 2.4 of the tips.
  EXPECT_NEAR(cutterTopRadius(*t), root, 1e-12);
  // No angle of its own gives 60-degree teeth; a coarse pitch keeps the teeth apart.
  t->includedAngle = 0;
  EXPECT_NEAR(threadMillProfile(*t)[1].y, 0.5 - w, 1e-12);
}

TEST(CutterGeometry, FormShapes) {
  std::vector<Vec2> ro = formShapeProfile(FormShape::roundOver, 25.4, 6.35, 0, 14);
  ASSERT_EQ(ro.size(), 14u);
  EXPECT_NEAR(ro.front().x, 6.35, 1e-12);
  EXPECT_EQ(ro.front().y, 0);
  EXPECT_NEAR(ro.back().x, 12.7, 1e-12);
  EXPECT_NEAR(ro.back().y, 10.16, 1e-12);

  std::vector<Vec2> dv = formShapeProfile(FormShape::dovetail, 12.7, 12.7, 6.35, 14);
  ASSERT_EQ(dv.size(), 3u);
  // The angle is per side: 6.35 - 12.7 * tan(14 degrees) = 3.18353, just wider than the neck's
  // radius of 3.175.
  EXPECT_NEAR(dv[2].x, std::max(3.175, 3.183534363891605), 1e-12);
  EXPECT_NEAR(dv[2].y, 12.7, 1e-12);
  // A steep dovetail stops at the neck.
  EXPECT_NEAR(formShapeProfile(FormShape::dovetail, 12.7, 12.7, 6.35, 60)[2].x, 3.175, 1e-12);

  std::vector<Vec2> ts = formShapeProfile(FormShape::tSlot, 20, 5, 8, 14);
  ASSERT_EQ(ts.size(), 4u);
  EXPECT_EQ(ts[3].x, 4);
  EXPECT_EQ(ts[3].y, 5);

  std::vector<Vec2> cove = formShapeProfile(FormShape::cove, 16, 16, 6, 14);
  EXPECT_EQ(cove.back().x, 3);
  // At 3/8 pi up the barrel its radius is 8 * cos(67.5 degrees) = 3.06, still outside the neck's
  // 3. The neck point follows 0.01 higher.
  EXPECT_NEAR(cove.back().y, 8 + 8 * std::sin(3 * M_PI / 8) + 0.01, 1e-12);

  std::vector<Vec2> hr = formShapeProfile(FormShape::halfRound, 19, 12.7, 8, 14);
  // The groove takes 12.7 of the height and the flanges the other 2.85.
  EXPECT_NEAR(hr.back().y, 15.55, 1e-12);
  EXPECT_EQ(hr.back().x, 4);

  // Sizes at or below 0.1 (or NaN) become 0.1; the neck never exceeds the blade.
  std::vector<Vec2> tiny = formShapeProfile(FormShape::tSlot, std::nan(""), -1, 50, 14);
  ASSERT_EQ(tiny.size(), 3u);  // the neck step collapses onto the blade's top corner
  // The limit acts on the radius, so x is 0.1 and not 0.05. Comparisons with NaN are false, so the
  // limit has to be written in a form that NaN fails.
  EXPECT_DOUBLE_EQ(tiny[1].x, 0.1);
  EXPECT_DOUBLE_EQ(tiny[2].y, 0.1);
  EXPECT_EQ(formShapeName(FormShape::cove), "Undercut cove (barrel)");
  // A number that names no shape gives an empty text.
  EXPECT_EQ(formShapeName(static_cast<FormShape>(6)), "");
}

// The end at {10, 2} becomes the origin and the rest is measured outwards and upwards from it:
// {12, 7} turns into {2, 5}. The mirrored copy and the reversed order must give the same points in
// the same order.
TEST(CutterGeometry, ProfileFromPolylineFacesEitherWay) {
  const std::vector<Vec2> section = {{10, 2}, {14, 2}, {14, 5}, {12, 7}};
  std::vector<Vec2> mirror, topDown(section.rbegin(), section.rend());
  for (Vec2 p : section) mirror.push_back({-p.x, p.y});
  std::vector<Vec2> want = {{0, 0}, {4, 0}, {4, 3}, {2, 5}};
  for (const auto& in : {section, mirror, topDown}) {
    std::vector<Vec2> got = profileFromPolyline(in);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-12);
      EXPECT_NEAR(got[i].y, want[i].y, 1e-12);
    }
  }
  // One point makes no section.
  EXPECT_TRUE(profileFromPolyline({{1, 1}}).empty());
}

TEST(CutterGeometry, ScaleAndSync) {
  Tool t = newTool("f", ToolKind::formTool, 1);
  // Replaces the diameter of 1 given above by the section's own 20, and sets the flute length to
  // its height.
  setFormProfile(*t, formShapeProfile(FormShape::tSlot, 20, 5, 8, 14));
  t->neckLength = 20;
  t->shankDiameter = 8;
  EXPECT_EQ(t->diameter, 20);
  EXPECT_EQ(t->fluteLength, 5);
  ToolData before = *t;
  // Scaling to the present diameter, to zero or to a negative one must leave the tool as it is.
  scaleFormProfile(*t, 20);
  scaleFormProfile(*t, 0);
  scaleFormProfile(*t, -4);
  EXPECT_EQ(t->diameter, before.diameter);
  EXPECT_EQ(t->neckLength, before.neckLength);
  ASSERT_EQ(t->profile.size(), before.profile.size());
  for (size_t i = 0; i < t->profile.size(); ++i) EXPECT_TRUE(t->profile[i] == before.profile[i]);
  // From 20 to 10 is a factor of 0.5, which applies to neck and shank as well as to the section:
  // 20 becomes 10 and 8 becomes 4.
  scaleFormProfile(*t, 10);
  EXPECT_DOUBLE_EQ(t->diameter, 10);
  EXPECT_DOUBLE_EQ(t->fluteLength, 2.5);
  EXPECT_DOUBLE_EQ(t->neckLength, 10);
  EXPECT_DOUBLE_EQ(t->shankDiameter, 4);
}

TEST(CutterGeometry, ReachAndLengths) {
  Tool e = makeTool(ToolKind::endMill, 6);
  e->fluteLength = 22;
  e->neckLength = 5;
  // Reach is flute plus neck, 22 + 5.
  EXPECT_EQ(toolReach(*e), 27);
  EXPECT_TRUE(shankLimitsReach(*e));  // no shank data counts as a full-width shank
  e->shankDiameter = 4;
  EXPECT_FALSE(shankLimitsReach(*e));
  e->fluteLength = 0;
  // Flute length 0 counts as unknown, so the reach is unlimited even though the neck is still 5.
  EXPECT_TRUE(std::isinf(toolReach(*e)));
  EXPECT_FALSE(shankLimitsReach(*e));
  Tool l = makeTool(ToolKind::laser, 0.1);
  EXPECT_TRUE(std::isinf(toolReach(*l)));
  EXPECT_FALSE(shankLimitsReach(*l));

  Tool d = makeTool(ToolKind::endMill, 6);
  d->fluteLength = 22;
  d->shankDiameter = 6;
  // Without an overall length, 25 mm is added to the flute; once one is set, it is used as it
  // stands.
  EXPECT_EQ(toolDrawLength(*d), 22 + 25);
  d->overallLength = 57;
  EXPECT_EQ(toolDrawLength(*d), 57);
}

TEST(CutterGeometry, OutlineOfAnEndMillWithoutCuttingLength) {
  Tool t = makeTool(ToolKind::endMill, 6);
  t->fluteLength = 0;
  std::vector<Vec2> o = toolOutline(*t, 12);
  // Flat tip along the axis, then the side up to 3 x radius, the shank and back to the axis.
  EXPECT_TRUE(o.front() == Vec2(0, 0));
  // The tip is divided into 12 steps, so points 0 to 12 run along it and point 12 is the corner.
  EXPECT_TRUE(o[12] == Vec2(3, 0));
  EXPECT_TRUE(o[13] == Vec2(3, 9));
  EXPECT_EQ(o.back().x, 0);
  EXPECT_EQ(o.back().y, o[o.size() - 2].y);
  // The shank rises at least 1 mm above the side, even if the draw length is shorter.
  EXPECT_EQ(o.back().y, std::max(9.0 + 1, toolDrawLength(*t)));
}

TEST(CutterGeometry, OutlineOfAFormToolFollowsItsSection) {
  Tool t = newTool("f", ToolKind::formTool, 1);
  setFormProfile(*t, formShapeProfile(FormShape::tSlot, 20, 5, 8, 14));
  t->neckLength = 20;
  t->shankDiameter = 8;
  std::vector<Vec2> o = toolOutline(*t, 12);
  // The axis point comes twice, once as the outline's start and once as the section's first point.
  // The neck then rises from 5 to 5 + 20 = 25, and the shank begins there at the same radius 4,
  // which repeats that point too.
  std::vector<Vec2> want = {{0, 0}, {0, 0}, {10, 0}, {10, 5}, {4, 5}, {4, 25}, {4, 25}};
  // Two more points must follow: the top of the shank and the return to the axis.
  ASSERT_GE(o.size(), want.size() + 2);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(o[i] == want[i]) << i;
  EXPECT_EQ(o[want.size()].x, 4);
  EXPECT_EQ(o.back().x, 0);
}

}  // namespace
}  // namespace mirsel
