/*
 * Estimates running time under per-axis rate and acceleration limits. estimateMachiningTime walks
 * the flattened moves and picks a rate for each, motionSegment turns that into a speed and
 * acceleration along the direction of travel, and planSegmentTimes times the complete list, which
 * it needs because braking is worked out from the last segment backwards. Rates are in mm/min
 * until motionSegment divides by 60; the planner works in mm/s. Zero limits do not fail but fall
 * to the floors set there, so kinematicsKnown tells whether the result means anything.
 */
#include "toolpaths/timeplan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/floattext.h"
#include "toolpaths/flatmoves_internal.h"

namespace mirsel {

namespace {

constexpr double kInfTimeplan = std::numeric_limits<double>::infinity();

bool isSpaceChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

double grblSettingValue(const std::map<int32_t, std::string>& settings, int32_t number, double def) {
  auto it = settings.find(number);
  if (it == settings.end()) return def;
  std::string_view t = it->second;
  while (!t.empty() && isSpaceChar(t.front())) t.remove_prefix(1);
  while (!t.empty() && isSpaceChar(t.back())) t.remove_suffix(1);
  double v;
  return parseFloat(t, v) ? v : def;
}

Kinematics kinematicsFromGrbl(const std::map<int32_t, std::string>& settings) {
  Kinematics k;
  k.maxRateX = grblSettingValue(settings, 110, 0);
  k.accelX = grblSettingValue(settings, 120, 0);
  k.maxRateY = grblSettingValue(settings, 111, 0);
  k.accelY = grblSettingValue(settings, 121, 0);
  k.maxRateZ = grblSettingValue(settings, 112, 0);
  k.accelZ = grblSettingValue(settings, 122, 0);
  k.junctionDeviation = grblSettingValue(settings, 11, 0.01);
  return k;
}

bool kinematicsKnown(const Kinematics& k) {
  return k.maxRateX > 0 && k.maxRateY > 0 && k.maxRateZ > 0 && k.accelX > 0 && k.accelY > 0 && k.accelZ > 0;
}

double directionLimit(Vec3 delta, double length, double limitX, double limitY, double limitZ) {
  double best = kInfTimeplan;
  const double comps[3] = {delta.x, delta.y, delta.z};
  const double limits[3] = {limitX, limitY, limitZ};
  for (int i = 0; i < 3; ++i) {
    double c = std::abs(comps[i]) / length;
    // An axis that hardly moves sets no limit, and skipping it avoids dividing by almost nothing.
    // For a diagonal XY move each share is 0.707, so a 1000 mm/min limit on X allows 1414 along
    // the path.
    if (!(c > 1e-9)) continue;
    best = std::min(best, limits[i] / c);
  }
  return best;
}

MotionSegment motionSegment(Vec3 delta, double length, double requestedRate, const Kinematics& k) {
  MotionSegment s;
  double vAxes = directionLimit(delta, length, k.maxRateX, k.maxRateY, k.maxRateZ);
  double v = std::min(requestedRate, vAxes) / 60.0;
  s.maxSpeed = v > 0.001 ? v : 0.001;  // also for a rate that is not a number
  double aAxes = directionLimit(delta, length, k.accelX, k.accelY, k.accelZ);
  s.accel = aAxes > 1 ? aAxes : 1;
  s.length = length;
  s.dirX = delta.x / length;
  s.dirY = delta.y / length;
  s.dirZ = delta.z / length;
  return s;
}

std::vector<double> planSegmentTimes(const std::vector<MotionSegment>& segs, const Kinematics& k) {
  size_t n = segs.size();
  std::vector<double> times(n);
  if (n == 0) return times;
  // A negative deviation would give no corner speed at all rather than an imaginary one.
  double jd = k.junctionDeviation > 0 ? k.junctionDeviation : 0;
  // v[i] is the speed at the junction before segment i; v[0] and v[n] are the standstill at either
  // end.
  std::vector<double> v(n + 1, 0.0);
  for (size_t i = 1; i < n; ++i) {
    const MotionSegment& a = segs[i - 1];
    const MotionSegment& b = segs[i];
    double c = a.dirX * b.dirX + a.dirY * b.dirY + a.dirZ * b.dirZ;
    double j;
    if (c > 0.9999) {
      j = kInfTimeplan;
    } else if (c < -0.9999) {
      j = 0;
    } else {
      double h = std::sqrt((c + 1) * 0.5);
      // For a right angle c = 0, h = 0.707 and h / (1 - h) = 2.414; with acceleration 100 and
      // deviation 0.01 the corner speed is sqrt(2.414), about 1.55 mm/s.
      j = std::sqrt(std::min(a.accel, b.accel) * jd * h / (1 - h));
    }
    v[i] = std::min({j, a.maxSpeed, b.maxSpeed});
  }
  double w = 0;
  // Backward pass: lowers each junction to a speed from which the next one can still be reached by
  // braking. Before a final 2 mm segment with acceleration 100 that is sqrt(2 * 100 * 2) = 20
  // mm/s.
  for (size_t i = n; i-- > 0;) {
    w = std::min(v[i], std::sqrt(w * w + 2 * segs[i].accel * segs[i].length));
    v[i] = w;
  }
  v[0] = 0;
  w = 0;
  // Forward pass: the same for speeding up. A junction lowered here is still faster than the one
  // before it, so the braking settled by the backward pass stays possible.
  for (size_t i = 1; i < n; ++i) {
    w = std::min(v[i], std::sqrt(w * w + 2 * segs[i - 1].accel * segs[i - 1].length));
    v[i] = w;
  }
  v[n] = 0;
  for (size_t i = 0; i < n; ++i) {
    double u = v[i], e = v[i + 1], a = segs[i].accel, len = segs[i].length;
    // The speed at which speeding up and braking would meet with no cruise between. From rest to
    // rest over 2 mm at 100 it is 14.14 mm/s, giving about 0.28 s. The max with u and e below
    // keeps rounding from making either phase negative.
    double peak = std::sqrt((2 * a * len + u * u + e * e) / 2);
    double vc = std::max(std::min(segs[i].maxSpeed, peak), std::max(u, e));
    double accDist = (vc * vc - u * u) / (2 * a);
    double decDist = (vc * vc - e * e) / (2 * a);
    times[i] = std::max(len - accDist - decDist, 0.0) / vc + (vc - e) / a + (vc - u) / a;
  }
  return times;
}

double estimateMachiningTime(const ToolpathData& tp, const Kinematics& k) {
  double feed = tp.tool ? feedRateMmPerMin(*tp.tool) : 0;
  double plunge = tp.tool ? plungeRateMmPerMin(*tp.tool) : 0;
  feed = feed > 1 ? feed : 1;
  plunge = plunge > 1 ? plunge : 1;
  // The pieces are planned as they are walked: a long toolpath is not copied to be timed.
  std::vector<MotionSegment> segs;
  segs.reserve(tp.moves.size());
  Vec3 pos{tp.homeX, tp.homeY, tp.homeZ};
  walkFlatMoves(tp, 0.01, [&](const Move& m) {
    Vec3 d{m.x - pos.x, m.y - pos.y, m.z - pos.z};
    double len = length(d);
    // Moves that go nowhere are dropped because motionSegment divides by the length.
    if (len > 1e-9) {
      // The order matters: a rapid ignores any rate it carries, a move's own rate beats the
      // tool's, and a straight descent without one counts as a plunge even when stored as a feed.
      double rate;
      if (m.kind == MoveKind::rapid)
        rate = kInfTimeplan;
      else if (m.rate > 0)
        rate = m.rate;
      else if (m.kind == MoveKind::plunge)
        rate = plunge;
      else if (d.z < -1e-9 && std::abs(d.x) < 1e-9 && std::abs(d.y) < 1e-9)
        rate = plunge;
      else
        rate = feed;
      segs.push_back(motionSegment(d, len, rate, k));
    }
    pos = {m.x, m.y, m.z};
  });
  if (segs.empty()) return 0;
  double total = 0;
  for (double t : planSegmentTimes(segs, k)) total += t;
  // Dwells come from the toolpath's own moves, not the flattened pieces, so an arc split into many
  // pieces counts its dwell once.
  for (const Move& m : tp.moves) total += m.dwell;
  return total;
}

}  // namespace mirsel
