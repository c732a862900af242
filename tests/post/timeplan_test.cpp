// The acceleration planner shared by the toolpath time estimate and the G-code program reader.
#include "toolpaths/timeplan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirsel {
namespace {

constexpr double kInfTimeplan = std::numeric_limits<double>::infinity();

MotionSegment seg(double len, double speed, double accel, Vec3 dir = {1, 0, 0}) {
  return MotionSegment{len, speed, accel, dir.x, dir.y, dir.z};
}

double total(const std::vector<double>& t) {
  double s = 0;
  for (double v : t) s += v;
  return s;
}

TEST(TimePlan, SettingsFromTheController) {
  Kinematics none = kinematicsFromGrbl({});
  EXPECT_EQ(none.maxRateX, 0);
  EXPECT_EQ(none.accelZ, 0);
  EXPECT_EQ(none.junctionDeviation, 0.01);
  EXPECT_FALSE(kinematicsKnown(none));
  Kinematics k = kinematicsFromGrbl({{110, " 5000 "},
                                     {111, "4000\n"},
                                     {112, "1000.5"},
                                     {120, "200"},
                                     {121, "abc"},
                                     {122, "-3"},
                                     {11, "0.02"}});
  EXPECT_EQ(k.maxRateX, 5000);
  EXPECT_EQ(k.maxRateY, 4000);
  EXPECT_EQ(k.maxRateZ, 1000.5);
  EXPECT_EQ(k.accelY, 0);   // letters read as the default
  EXPECT_EQ(k.accelZ, -3);  // no range test
  EXPECT_EQ(k.junctionDeviation, 0.02);
  EXPECT_FALSE(kinematicsKnown(k));
}

TEST(TimePlan, TrapezoidsAndTriangles) {
  Kinematics k;
  k.junctionDeviation = 0.01;
  EXPECT_NEAR(total(planSegmentTimes({seg(100, 50, 100)}, k)), 2.5, 1e-12);
  EXPECT_NEAR(total(planSegmentTimes({seg(10, 50, 100)}, k)), 2 * std::sqrt(10.0) / 10, 1e-9);
  // Collinear pieces run through at full speed; a reversal stops at the joint.
  EXPECT_NEAR(total(planSegmentTimes({seg(50, 50, 100), seg(50, 50, 100)}, k)), 2.5, 1e-12);
  EXPECT_NEAR(total(planSegmentTimes({seg(50, 50, 100), seg(50, 50, 100, {-1, 0, 0})}, k)), 3.0, 1e-12);
  // A right angle slows to the junction speed but does not stop.
  double corner = total(planSegmentTimes({seg(50, 50, 100), seg(50, 50, 100, {0, 1, 0})}, k));
  EXPECT_GT(corner, 2.5);
  EXPECT_LT(corner, 3.0);
  EXPECT_TRUE(planSegmentTimes({}, k).empty());
}

TEST(TimePlan, SegmentsRespectEachAxis) {
  Kinematics k{6000, 3000, 1000, 100, 50, 20, 0.01};
  MotionSegment diag = motionSegment({10, 10, 0}, std::sqrt(200.0), kInfTimeplan, k);
  EXPECT_NEAR(diag.maxSpeed, 3000 * std::sqrt(2.0) / 60, 1e-9);
  EXPECT_NEAR(diag.accel, 50 * std::sqrt(2.0), 1e-9);
  MotionSegment x = motionSegment({10, 0, 0}, 10, 1200, k);
  EXPECT_NEAR(x.maxSpeed, 20, 1e-12);
  EXPECT_EQ(x.accel, 100);
  EXPECT_EQ(x.dirX, 1);
  Kinematics zero;
  MotionSegment slow = motionSegment({0, 0, -1}, 1, 600, zero);
  EXPECT_EQ(slow.maxSpeed, 0.001);
  EXPECT_EQ(slow.accel, 1);
  EXPECT_EQ(directionLimit({0, 0, 0}, 1, 1, 1, 1), kInfTimeplan);
}

TEST(TimePlan, ToolpathEstimate) {
  Kinematics k{6000, 6000, 6000, 100, 100, 100, 0.01};
  Tool t = newTool("t", ToolKind::endMill, 6);
  t->feedRate = 3000;
  t->plungeRate = 600;
  Toolpath tp = newToolpath("p", "Profile", t);
  tp->homeX = 0;
  tp->homeY = 0;
  tp->homeZ = 0;
  Move still{MoveKind::feed, 0, 0, 0, 0, 0, 0, 0, 4};
  tp->moves = {still};
  EXPECT_EQ(estimateMachiningTime(*tp, k), 0);  // no motion: the dwell is not counted either
  Move feed{MoveKind::feed, 100, 0, 0, 0, 0, 0, 0, 0};
  tp->moves = {still, feed};
  EXPECT_NEAR(estimateMachiningTime(*tp, k), 2.5 + 4, 1e-9);
  // Straight down with no rate of its own goes at the plunge rate: 10 mm/s, 1.1 s with the ramps.
  Move down{MoveKind::feed, 100, 0, -10, 0, 0, 0, 0, 0};
  tp->homeX = 100;
  tp->moves = {down};
  EXPECT_NEAR(estimateMachiningTime(*tp, k), 1.1, 1e-9);
  // The corner between them is passed at the junction speed, not at a stop.
  tp->homeX = 0;
  tp->moves = {feed, down};
  double both = estimateMachiningTime(*tp, k);
  EXPECT_GT(both, 3.5);
  EXPECT_LT(both, 3.6);
}

}  // namespace
}  // namespace mirsel
