// The simulated machine's planner: a trapezoidal profile per block with acceleration limited per
// axis and Grbl's junction deviation toward the next queued block, re-planning on an override, and
// the probe that stops at the first face it meets.
#include <algorithm>
#include <cmath>
#include <string>

#include "machine/demo_internal.h"

namespace mirsel {
namespace {

// Plans and ends one move at a time from the blocks the interpreter queues. startBlock fixes
// origin and target, lets a probe shorten the target, and has planProfile fill in the speeds and
// times that profileAt later evaluates. finishMove settles the position and hands the end speed on
// as the next block's entry speed, so the two must alternate. replanMove splits a running move at
// its current point when an override changes. Lengths are in mm and speeds in mm/s, while block
// rates are in mm/min.
double lengthOf(const DemoVec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

DemoVec difference(const DemoVec& a, const DemoVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

DemoVec along(const DemoVec& from, const DemoVec& to, double fraction) {
  return {from[0] + (to[0] - from[0]) * fraction, from[1] + (to[1] - from[1]) * fraction,
          from[2] + (to[2] - from[2]) * fraction};
}

// mm/s of a rate in mm/min under an override factor; a standstill rate still crawls.
double nominalSpeed(double rate, double factor) {
  const double perMinute = rate * factor;
  // A rate of 1000 at 50% gives 500 / 60 = 8.33 mm/s. The floor of 1 mm/min keeps the speed above
  // zero, so every move ends.
  return perMinute > 1 ? perMinute / 60 : 1.0 / 60;
}

double blockFactor(const DemoController& d, const DemoBlock& b) {
  // Jogs ignore the overrides, which is also why replanMove leaves them alone.
  if (b.jog) return 1;
  return (b.rapid ? d.rapidOverride : d.feedOverride) / 100.0;
}

// The block being started must already be off the queue, since the front is taken as its
// successor. Homing and probe moves begin and end at rest, as does the last queued block.
double exitSpeedToward(const DemoController& d, const DemoBlock& block, double accel) {
  if (block.probe || block.text == "$H" || d.queue.empty()) return 0;
  const DemoBlock& next = d.queue.front();
  if (next.probe || next.text == "$H") return 0;
  const double junction =
      junctionSpeed(d, difference(d.moveTarget, d.moveOrigin), difference(next.target, d.moveTarget), accel);
  return std::min(junction, nominalSpeed(next.rate, blockFactor(d, next)));
}

// Whether the start point's machine position on the two other axes lies on a face widened by q.
bool onFace(const ProbeSurface& s, const DemoVec& machineStart, size_t axis, double q) {
  // The two other axes are gathered in ascending order, which is the order of the u and v bounds.
  size_t others[2];
  size_t n = 0;
  for (size_t k = 0; k < 3; ++k)
    if (k != axis) others[n++] = k;
  const double u = machineStart[others[0]], v = machineStart[others[1]];
  return u >= s.uMin - q && u <= s.uMax + q && v >= s.vMin - q && v <= s.vMax + q;
}

// Where a probe move from S to T first touches a face, as a fraction of the way; -1 when none.
double faceContactFraction(const DemoController& d, const DemoVec& s, const DemoVec& t) {
  const double dx = std::fabs(t[0] - s[0]), dy = std::fabs(t[1] - s[1]), dz = std::fabs(t[2] - s[2]);
  // The axis of longest travel decides which faces count; on a tie X goes before Y, and either
  // goes before Z.
  size_t axis = dy > dx ? 1 : 0;
  if (dz > std::max(dx, dy)) axis = 2;
  const int dir = t[axis] > s[axis] ? 1 : -1;
  const double m0 = s[axis] + d.activeOffset[axis];
  const double m1 = t[axis] + d.activeOffset[axis];
  DemoVec machineStart{};
  for (size_t k = 0; k < 3; ++k) machineStart[k] = s[k] + d.activeOffset[k];
  // Sideways, the tool's edge touches while its centre is still a radius short of the face.
  // Downwards the tip meets the plane itself, and the radius widens the face's outline instead.
  const double r = axis == 2 ? 0 : d.probeRadius;
  const double q = axis == 2 ? d.probeRadius : 0;
  double best = -1;
  for (const ProbeSurface& face : d.probeSurfaces) {
    if (face.axis != static_cast<int32_t>(axis) || face.direction != dir) continue;
    // For an X face at 50 approached upwards with radius 2, contact is at 48; a move from 40 to 60
    // gets the fraction 8 / 20 = 0.4.
    const double p = face.plane - dir * r;
    if (p < std::min(m0, m1) || p > std::max(m0, m1) || m1 == m0) continue;
    if (!onFace(face, machineStart, axis, q)) continue;
    const double fraction = (p - m0) / (m1 - m0);
    if (best < 0 || fraction < best) best = fraction;
  }
  return best;
}

void findProbeContact(DemoController& d, const DemoVec& s, const DemoVec& t) {
  const double distance = lengthOf(difference(t, s));
  d.probeContact = false;
  if (d.probeSurfaces.empty() || distance <= 1e-9) {
    // With no faces described, contact comes after probeReach in whatever direction the probe
    // travels, provided the move is longer: a reach of 3 in a 20 mm move stops it at 0.15 of the
    // way.
    if (d.probeReach > 0 && d.probeReach < distance) {
      d.moveTarget = along(s, t, d.probeReach / distance);
      d.probeContact = true;
    }
  } else if (const double fraction = faceContactFraction(d, s, t); fraction >= 0) {
    d.moveTarget = along(s, t, fraction);
    d.probeContact = true;
  }
  // parseMotion had put programPos at the full target; later lines must start from where the probe
  // really stops.
  d.programPos = d.moveTarget;
}

}  // namespace

void startBlock(DemoController& d, const DemoBlock& block, int64_t startTime) {
  d.moveOrigin = d.workPos;
  d.moveTarget = block.target;
  d.moveIsProbe = block.probe;
  d.moveIsJog = block.jog;
  d.moveIsHoming = block.text == "$H";
  // This comes before the length, the acceleration and the exit speed, as all three depend on the
  // target it may shorten.
  if (block.probe) findProbeContact(d, d.workPos, block.target);
  const double length = lengthOf(difference(d.moveTarget, d.moveOrigin));
  d.moveRate = block.rate;
  d.moveRapid = block.rapid;
  d.moveFactor = blockFactor(d, block);
  const double a = accelAlong(d, difference(d.moveTarget, d.moveOrigin));
  const double exit = exitSpeedToward(d, block, a);
  planProfile(d, length, nominalSpeed(d.moveRate, d.moveFactor), d.prevExitSpeed, exit, a);
  d.speed = d.startSpeed;
  d.moveStartTime = startTime;
  d.moving = true;
  d.plannedMicros += moveMicros(d);
  if (d.moveIsHoming)
    d.stateWord = "Home";
  else if (!d.stateWord.starts_with("Hold") && !d.stateWord.starts_with("Door"))
    d.stateWord = block.jog ? "Jog" : "Run";
}

void planProfile(DemoController& d, double length, double nominal, double entry, double exit, double acceleration) {
  // The floor of 1 mm/s² keeps the divisions below defined when a setting is zero or negative.
  const double a = acceleration > 1 ? acceleration : 1;
  d.accel = a;
  d.moveLength = length;
  double h = std::min(entry, nominal);
  // A move without length takes no time and passes its entry speed on; the negated test also
  // catches NaN.
  if (!(length >= 1e-9)) {
    d.accelTime = d.cruiseTime = d.decelTime = 0;
    d.startSpeed = d.cruiseSpeed = d.endSpeed = h;
    d.moveDuration = 0;
    return;
  }
  double l = std::min(exit, nominal);
  // An exit speed out of reach within the length is lowered, then an entry speed too high to brake
  // from. With a = 500 over 1 mm from rest, an exit of 50 drops to √1000 = 31.6.
  if (l * l > h * h + 2 * a * length) l = std::sqrt(h * h + 2 * a * length);
  if (h * h > l * l + 2 * a * length) h = std::sqrt(l * l + 2 * a * length);
  // The peak is the speed at which the two ramps alone use up the length. Over 10 mm from rest to
  // rest at a = 500 it is 70.7, so a nominal 50 is reached: 0.1 s up, 5 mm of cruise in 0.1 s and
  // 0.1 s down, 300 ms in all.
  const double peak = std::sqrt((h * h + l * l + 2 * a * length) / 2);
  const double vc = std::max({h, l, std::min(nominal, peak)});
  d.startSpeed = h;
  d.cruiseSpeed = vc;
  d.endSpeed = l;
  d.accelTime = (vc - h) / a;
  d.decelTime = (vc - l) / a;
  const double cruiseLength = length - (vc * vc - h * h) / (2 * a) - (vc * vc - l * l) / (2 * a);
  d.cruiseTime = vc > 1e-9 ? std::max(0.0, cruiseLength) / vc : 0;
  d.moveDuration = 1000 * (d.accelTime + d.cruiseTime + d.decelTime);
}

ProfilePoint profileAt(const DemoController& d, double t) {
  const double h = d.startSpeed, vc = d.cruiseSpeed, a = d.accel;
  const double d1 = (vc * vc - h * h) / (2 * a);
  if (t <= d.accelTime) return {h * t + a * t * t / 2, h + a * t};
  if (t <= d.accelTime + d.cruiseTime) return {d1 + (t - d.accelTime) * vc, vc};
  // Time past the end is held at the end of the braking ramp, or the formula would run the move
  // backwards.
  const double tau = std::min(t - d.accelTime - d.cruiseTime, d.decelTime);
  return {d1 + d.cruiseTime * vc + vc * tau - a * tau * tau / 2, vc - a * tau};
}

// Besides returning the share of the way covered, this updates d.speed.
double profileFraction(DemoController& d, double ms) {
  const ProfilePoint p = profileAt(d, ms / 1000);
  d.speed = p.speed;
  if (d.moveLength <= 1e-9) return 1;
  const double f = p.distance / d.moveLength;
  return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 1;
}

void finishMove(DemoController& d) {
  d.workPos = d.moveTarget;
  d.moving = false;
  // The end speed is kept as the entry speed startBlock gives the next block.
  d.prevExitSpeed = d.speed = d.endSpeed;
  if (d.moveIsHoming) {
    d.moveIsHoming = false;
    d.stateWord = "Idle";
    demoReply(d, "ok");
  }
  if (d.moveIsProbe) {
    // The touch point is reported in machine coordinates, so later offset changes do not alter it.
    for (size_t k = 0; k < 3; ++k) d.probeMachinePos[k] = d.workPos[k] + d.activeOffset[k];
    demoReply(d, probeReportText(d));
    if (!d.probeContact) {
      // A probe that met nothing raises an alarm, and the moves queued behind it, which relied on
      // the contact, are dropped; programPos returns to the real position with them.
      d.queue.clear();
      d.programPos = d.workPos;
      d.stateWord = "Alarm";
      d.output += "ALARM:4\r\n";
    }
  }
}

void replanMove(DemoController& d) {
  if (!d.moving || d.moveIsJog) return;
  const double factor = (d.moveRapid ? d.rapidOverride : d.feedOverride) / 100.0;
  const int64_t now = demoNow(d);
  const int64_t elapsedUs = (now - d.moveStartTime) / 1000;
  // The old duration is read before planProfile overwrites it, as the correction of the planned
  // total needs it.
  const int64_t durationUs = moveMicros(d);
  // A move already due keeps its old plan and only takes the new factor.
  if (elapsedUs < durationUs && factor > 0) {
    const ProfilePoint p = profileAt(d, static_cast<double>(std::max<int64_t>(elapsedUs, 0)) / 1e6);
    const double f = d.moveLength <= 1e-9 ? 1 : std::clamp(p.distance / d.moveLength, 0.0, 1.0);
    const DemoVec point = along(d.moveOrigin, d.moveTarget, f);
    d.workPos = point;
    // The rest is planned as a new move from the current point. Its direction is unchanged, so the
    // acceleration still holds, and the start time must move to now as well.
    d.moveOrigin = point;
    planProfile(d, lengthOf(difference(d.moveTarget, point)), nominalSpeed(d.moveRate, factor), p.speed, d.endSpeed,
                d.accel);
    d.speed = p.speed;
    // The planned total follows the new end of the move.
    d.plannedMicros += (now - d.moveStartTime) / 1000 + moveMicros(d) - durationUs;
    d.moveStartTime = now;
  }
  d.moveFactor = factor;
}

double accelAlong(const DemoController& d, const DemoVec& direction) {
  const double n = lengthOf(direction);
  if (!(n >= 1e-9) || !std::isfinite(n)) return 500;
  static const char* const kAxisKeys[3] = {"$120", "$121", "$122"};
  double best = -1;
  for (size_t k = 0; k < 3; ++k) {
    const double share = std::fabs(direction[k]) / n;
    if (share <= 1e-6) continue;
    // An axis carries only its share of the acceleration, so its limit is divided by that share
    // and the lowest wins. Along (3,4,0) with $120=500 and $121=200 the limits are 833 and 250,
    // giving 250.
    const double a = settingFloat(d, kAxisKeys[k], 500) / share;
    if (best < 0 || a < best) best = a;
  }
  return best < 0 ? 500 : best;
}

double junctionSpeed(const DemoController& d, const DemoVec& d1, const DemoVec& d2, double acceleration) {
  const double n1 = lengthOf(d1), n2 = lengthOf(d2);
  if (!(n1 >= 1e-9) || !(n2 >= 1e-9)) return 0;
  const double c = (d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2]) / (n1 * n2);
  // Nearly straight on, the corner sets no limit and the caller's minimum picks the next block's
  // speed; this also avoids dividing by 1 - s near zero. Nearly a reversal requires a full stop.
  if (c > 0.9999) return 1e9;
  if (!(c >= -0.9999)) return 0;
  // s is 1 for going straight on and 0 for turning back. A right angle has s = 0.707, so a = 500
  // and $11 = 0.01 give √(5 × 2.414) = 3.47 mm/s.
  const double s = std::sqrt((1 + c) / 2);
  return std::sqrt(acceleration * settingFloat(d, "$11", 0.01) * s / (1 - s));
}

}  // namespace mirsel
