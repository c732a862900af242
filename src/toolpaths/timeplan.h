// Running time with a Grbl-style controller's motion limits: straight segments, corner speeds from
// the junction deviation, a look-ahead that keeps every speed change reachable, and a trapezoid
// speed profile per segment; the machine starts and ends at rest.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// Rates in mm/min, accelerations in mm/s², junction deviation in mm. All zeros means unknown.
struct Kinematics {
  double maxRateX = 0, maxRateY = 0, maxRateZ = 0;
  double accelX = 0, accelY = 0, accelZ = 0;
  double junctionDeviation = 0;
};

// One straight piece of motion for the planner.
struct MotionSegment {
  double length = 0;    // mm, above 1e-9
  double maxSpeed = 0;  // mm/s, at least 0.001
  double accel = 0;     // mm/s², at least 1
  double dirX = 0, dirY = 0, dirZ = 0;
};

// The value of a controller setting read as a number; def when absent or not a number.
double grblSettingValue(const std::map<int32_t, std::string>& settings, int32_t number, double def);
// Settings 110-112 (rates), 120-122 (accelerations) and 11 (junction deviation, default 0.01).
Kinematics kinematicsFromGrbl(const std::map<int32_t, std::string>& settings);
bool kinematicsKnown(const Kinematics& k);
// The highest value along delta at which no axis passes its own limit; +infinity for no axis.
double directionLimit(Vec3 delta, double length, double limitX, double limitY, double limitZ);
// requestedRate in mm/min; +infinity asks for as fast as the axes allow.
MotionSegment motionSegment(Vec3 delta, double length, double requestedRate, const Kinematics& k);
// Seconds per segment, from rest to rest.
std::vector<double> planSegmentTimes(const std::vector<MotionSegment>& segments, const Kinematics& k);
// Seconds to run the toolpath, dwells included; the toolpath carries a tool.
double estimateMachiningTime(const ToolpathData& tp, const Kinematics& k);

}  // namespace mirsel
