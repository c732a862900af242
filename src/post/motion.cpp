/*
 * Writes the program lines for one move at a time. Values go into the writer's number table first
 * and a block of the post is then expanded to print them, so setNumber has to come before
 * expandKnown. Cuts end in emitCut, which picks one block of a pair; rapids, plunges and retracts
 * can expand a block of their own. The choices depend on cutKind, lastRate, jetOn and lastPower,
 * which carry over between moves, so moves must arrive in program order.
 */
#include "post/motion.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"

namespace mirsel {

namespace {

constexpr double kPiMotion = 3.141592653589793;

double toolFeed(const ToolpathData& tp) {
  return tp.tool ? feedRateMmPerMin(*tp.tool) : 0;
}
double toolPlunge(const ToolpathData& tp) {
  return tp.tool ? plungeRateMmPerMin(*tp.tool) : 0;
}

void setEnd(GcodeWriter& w, const Move& m) {
  setNumber(w, nnXPosition, m.x * w.unit);
  setNumber(w, nnYPosition, m.y * w.unit);
  setNumber(w, nnZPosition, m.z * w.unit);
}

// Writes one block of a pair, falling back to the other one.
void usePair(GcodeWriter& w, KnownBlock want, KnownBlock other, KnownBlock first, KnownBlock plain) {
  if (writerHasBlock(w, want)) {
    expandKnown(w, want);
  } else if (writerHasBlock(w, other)) {
    expandKnown(w, other);
  } else {
    throw ValueError("post-processor '" + w.post->name + "' defines neither " + knownBlockNames()[first] +
                     " nor " + knownBlockNames()[plain]);
  }
}

}  // namespace

// A cut of a new kind or at a new rate opens with the first block of its pair; a repeat uses the
// plain one. A feed rate change block announces the new rate itself, leaving only the kind to
// decide. At a program's start, straight cuts at 1200 and 900 give first, first without that
// block, and change, first, change, plain with it.
void emitCut(GcodeWriter& w, double rate, uint8_t kind, KnownBlock first, KnownBlock plain) {
  setNumber(w, nnFeedRate, rate * w.unit);
  bool changed = w.lastRate < 0 || std::abs(w.lastRate - rate) > 1e-9;
  bool usePlain;
  if (changed && writerHasBlock(w, kbFeedRateChange)) {
    expandKnown(w, kbFeedRateChange);
    usePlain = kind == w.cutKind;
  } else if (changed) {
    usePlain = false;
  } else {
    usePlain = kind == w.cutKind;
  }
  if (usePlain)
    usePair(w, plain, first, first, plain);
  else
    usePair(w, first, plain, first, plain);
  w.cutKind = kind;
  w.lastRate = rate;
}

void setArcValues(GcodeWriter& w, double fx, double fy, double fz, const Move& m) {
  double u = w.unit;
  double s = arcSweepFrom(fx, fy, m);
  double r = std::hypot(fx - m.cx, fy - m.cy);
  setNumber(w, nnArcCentreIIncPosition, (m.cx - fx) * u);
  setNumber(w, nnArcCentreJIncPosition, (m.cy - fy) * u);
  setNumber(w, nnArcCentreIAbsPosition, m.cx * u);
  setNumber(w, nnArcCentreJAbsPosition, m.cy * u);
  // The R word form asks for a negative radius for arcs of more than half a turn.
  setNumber(w, nnArcRadius, (std::abs(s) > 3.141592654589793 ? -r : r) * u);
  // The start angle plus half the signed sweep points at the middle of the arc. A quarter turn
  // counter-clockwise from (10, 0) around (0, 0) gives 45 degrees and, before the unit factor, a
  // middle point near (7.071, 7.071).
  double mid = s / 2 + std::atan2(fy - m.cy, fx - m.cx);
  setNumber(w, nnArcMidX, (m.cx + r * std::cos(mid)) * u);
  setNumber(w, nnArcMidY, (m.cy + r * std::sin(mid)) * u);
  setNumber(w, nnArcMidZ, (fz + m.z) / 2 * u);
  setNumber(w, nnArcStartX, fx * u);
  setNumber(w, nnArcStartY, fy * u);
  setNumber(w, nnArcAngle, std::abs(s) * 180 / kPiMotion);
}

std::vector<Move> arcToLines(double fx, double fy, double fz, const Move& m, double tolerance) {
  double r = std::hypot(fx - m.cx, fy - m.cy);
  double s = arcSweepFrom(fx, fy, m);
  int64_t n = 1;
  if (r > tolerance) {
    // A chord over the angle step strays from its arc by r * (1 - cos(step / 2)); setting that
    // equal to the tolerance gives step. With r 10 and tolerance 0.01, d is 0.999, step is about
    // 0.0894 and a half turn becomes 36 pieces.
    double d = 1 - tolerance / r;
    if (!(d >= -1)) d = -1;
    // For a huge radius d rounds to 1 and acos returns 0; the floor keeps the division below
    // finite.
    double step = std::max(2 * std::acos(d), 0.0001);
    double count = std::ceil(std::abs(s) / step);
    // A sweep is at most a turn, so the count stays below 2π / 0.0001.
    n = count >= 2 ? static_cast<int64_t>(std::min(count, 1e6)) : 1;
  }
  std::vector<Move> out;
  out.reserve(static_cast<size_t>(n));
  double a0 = std::atan2(fy - m.cy, fx - m.cx);
  for (int64_t i = 1; i <= n; ++i) {
    Move p;
    p.kind = MoveKind::feed;
    p.rate = m.rate;
    // The last piece takes the given end point, so rounding in cos and sin leaves no gap before
    // the next move.
    if (i == n) {
      p.x = m.x;
      p.y = m.y;
      p.z = m.z;
    } else {
      double t = static_cast<double>(i) / static_cast<double>(n);
      double a = a0 + s * t;
      p.x = m.cx + r * std::cos(a);
      p.y = m.cy + r * std::sin(a);
      p.z = fz + (m.z - fz) * t;
    }
    out.push_back(p);
  }
  return out;
}

void setPower(GcodeWriter& w, const Move& m, const ToolpathData& tp) {
  double power = m.power > 0 ? m.power : (tp.tool ? tp.tool->power : 0);
  power = std::clamp(power, 0.0, 100.0);
  // std::clamp returns NaN unchanged, because its comparisons with NaN are false, hence this
  // separate test.
  if (std::isnan(power)) power = 0;
  setNumber(w, nnPower, power);
  if (!w.jetOn) {
    expandKnown(w, kbJetToolOn);
    w.jetOn = true;
  } else if (std::abs(power - w.lastPower) > 1e-9) {
    expandKnown(w, kbJetToolPower);
  }
  w.lastPower = power;
}

void emitMotion(GcodeWriter& w, double fx, double fy, double fz, const Move& m, const ToolpathData& tp) {
  bool stillXY = std::abs(m.x - fx) <= 1e-9 && std::abs(m.y - fy) <= 1e-9;
  // An arc that ends where it starts is a full turn, not a standstill: a laser cuts it lit.
  const bool arcMove = m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw;
  bool still = !arcMove && stillXY && std::abs(m.z - fz) <= 1e-9;
  if (w.laser) {
    if (m.kind == MoveKind::rapid) {
      // The jet goes off before the travel line is written, and also for a zero-length rapid,
      // which returns further down.
      if (w.jetOn) expandKnown(w, kbJetToolOff);
      w.jetOn = false;
    } else if (!still) {
      setPower(w, m, tp);
    }
  }
  if (m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw) {
    bool cw = m.kind == MoveKind::arcCw;
    KnownBlock first = cw ? kbFirstCwArcMove : kbFirstCcwArcMove;
    KnownBlock plain = cw ? kbCwArcMove : kbCcwArcMove;
    if (!writerHasBlock(w, first) && !writerHasBlock(w, plain)) {
      double px = fx, py = fy, pz = fz;
      // The pieces go to emitMotion rather than emitMove, so the arc's dwell is written once,
      // after the last piece. They are feeds, so the recursion stops after one level.
      for (const Move& piece : arcToLines(fx, fy, fz, m, 0.01)) {
        emitMotion(w, px, py, pz, piece, tp);
        px = piece.x;
        py = piece.y;
        pz = piece.z;
      }
      return;
    }
    setArcValues(w, fx, fy, fz, m);
    setEnd(w, m);
    double rate = m.rate > 0 ? m.rate : toolFeed(tp);
    emitCut(w, rate, cw ? 2 : 3, first, plain);
    return;
  }
  if (m.kind == MoveKind::feed || m.kind == MoveKind::plunge) {
    if (still) return;
    setEnd(w, m);
    // A feed straight down counts as a plunge too, so without a rate of its own it gets the tool's
    // plunge rate.
    bool plunge = m.kind == MoveKind::plunge || (stillXY && m.z < fz);
    if (!plunge) {
      double rate = m.rate > 0 ? m.rate : toolFeed(tp);
      if (m.kind == MoveKind::feed && stillXY && m.z > fz && writerHasBlock(w, kbRetractMove)) {
        setNumber(w, nnFeedRate, rate * w.unit);
        expandKnown(w, kbRetractMove);
        // 0 matches none of the kinds passed to emitCut, so the next cut opens with its first
        // block.
        w.cutKind = 0;
      } else {
        emitCut(w, rate, 1, kbFirstFeedMove, kbFeedMove);
      }
    } else {
      double rate = m.rate > 0 ? m.rate : toolPlunge(tp);
      setNumber(w, nnPlungeRate, rate * w.unit);
      if (writerHasBlock(w, kbPlungeMove)) {
        setNumber(w, nnFeedRate, rate * w.unit);
        expandKnown(w, kbPlungeMove);
        w.cutKind = 0;
        w.lastRate = rate;
      } else {
        emitCut(w, rate, 1, kbFirstFeedMove, kbFeedMove);
      }
    }
    return;
  }
  if (still) return;
  setEnd(w, m);
  bool rise = stillXY && fz < m.z;
  if (rise && writerHasBlock(w, kbRetractMove)) {
    expandKnown(w, kbRetractMove);
  } else if (writerHasBlock(w, kbRapidMove)) {
    expandKnown(w, kbRapidMove);
  } else {
    throw ValueError("post-processor '" + w.post->name + "' has no RAPID_MOVE block");
  }
  w.cutKind = 0;
}

void emitMove(GcodeWriter& w, double fx, double fy, double fz, const Move& m, const ToolpathData& tp) {
  emitMotion(w, fx, fy, fz, m, tp);
  if (m.kind != MoveKind::rapid && m.dwell > 0) {
    setNumber(w, nnDwell, m.dwell);
    if (!writerHasBlock(w, kbDwellMove))
      throw ValueError("post-processor '" + w.post->name +
                       "' has no DWELL_MOVE block for the dwell at the bottom of the holes of '" + tp.name +
                       "': add one (a line like \"G4[DWELL]\", with VAR DWELL = [DWELL|A|P|1.2]), or set the "
                       "toolpath's Dwell to 0");
    expandKnown(w, kbDwellMove);
    w.cutKind = 0;
  }
}

}  // namespace mirsel
