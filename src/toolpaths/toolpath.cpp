/*
 * Builds, measures and adjusts toolpaths held as lists of moves. A move stores only where it ends,
 * so code that needs its start carries the previous end along, beginning at the home position;
 * changing one end point therefore also changes where the next move starts. The append helpers add
 * moves at the back, and a rate of 0 in them leaves the choice to movesTime, which falls back on
 * the tool's feed or plunge rate. Editing moves in place goes with markMovesChanged, as in
 * clampToFloor, while the append helpers leave the revision alone.
 */
#include "toolpaths/toolpath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "base/jsontree.h"
#include "toolpaths/flatmoves_internal.h"

namespace mirsel {

namespace {

constexpr double kTwoPiToolpath = 6.283185307179586;

void append(ToolpathData& tp, MoveKind kind, double x, double y, double z, double rate) {
  tp.moves.push_back(newMove(kind, x, y, z, rate));
}

// A usable rate in mm/min: at most 1, or not a number, counts as 1.
double usableRate(double r) {
  return r > 1 ? r : 1;
}

}  // namespace

// One counter serves all toolpaths, so two of them do not get the same number even from different
// threads. Relaxed order is enough because only the number's uniqueness counts; it does not
// publish other data.
int64_t nextMovesRevision() {
  static std::atomic<int64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void markMovesChanged(ToolpathData& tp) { tp.movesRevision = nextMovesRevision(); }

Toolpath newToolpath(std::string name, std::string opKind, Tool tool) {
  auto tp = std::make_shared<ToolpathData>();
  tp->name = std::move(name);
  tp->opKind = std::move(opKind);
  tp->tool = std::move(tool);
  // A fresh object for each toolpath, so parameters written to one do not appear in another.
  tp->params = std::make_shared<Json>(Json::object());
  return tp;
}

void copyToolpath(ToolpathData& dst, const ToolpathData& src) {
  if (&dst != &src) dst = src;
}

Move newMove(MoveKind kind, double x, double y, double z, double rate) {
  Move m;
  m.kind = kind;
  m.x = x;
  m.y = y;
  m.z = z;
  m.rate = rate;
  return m;
}

Move rapidTo(double x, double y, double z) {
  return newMove(MoveKind::rapid, x, y, z);
}

void rapidMove(ToolpathData& tp, double x, double y, double z) {
  append(tp, MoveKind::rapid, x, y, z, 0);
}

void feedMove(ToolpathData& tp, double x, double y, double z, double rate) {
  append(tp, MoveKind::feed, x, y, z, rate);
}

void plungeMove(ToolpathData& tp, double x, double y, double z, double rate) {
  append(tp, MoveKind::plunge, x, y, z, rate);
}

void arcMove(ToolpathData& tp, double x, double y, double z, double cx, double cy, bool ccw, double rate) {
  append(tp, ccw ? MoveKind::arcCcw : MoveKind::arcCw, x, y, z, rate);
  // newMove takes no centre, so it is filled in once the move is in the list. It is an absolute
  // position, not an offset from the start, as arcSweepFrom relies on.
  tp.moves.back().cx = cx;
  tp.moves.back().cy = cy;
}

void rapidAtSafe(ToolpathData& tp, double x, double y) {
  if (!tp.moves.empty()) {
    const Move last = tp.moves.back();
    // Lifts straight up before going sideways, so the rapid does not cross the material at cutting
    // depth. A tool already at or above safeZ gets just the one move.
    if (last.z < tp.safeZ - 1e-9) rapidMove(tp, last.x, last.y, tp.safeZ);
  }
  rapidMove(tp, x, y, tp.safeZ);
}

std::vector<Move> movesFromArray(size_t n, const Move* moves) {
  // With n = 0 the pointer is not touched, so it may then be null.
  return n == 0 ? std::vector<Move>{} : std::vector<Move>(moves, moves + n);
}

Move copyMove(const Move& m) {
  return m;
}

Vec3 lastPosition(const ToolpathData& tp) {
  if (tp.moves.empty()) return {tp.homeX, tp.homeY, tp.homeZ};
  return moveEnd(tp.moves.back());
}

bool isLaserToolpath(const ToolpathData& tp) {
  return tp.tool && tp.tool->kind == ToolKind::laser;
}

bool projectedOrRested(const ToolpathData& tp) {
  return tp.projected || tp.rested;
}

// Plunges, arcs and feeds all count, even a feed that runs above the material or lifts out of it.
bool isCuttingMove(const Move& m) {
  return m.kind != MoveKind::rapid;
}

double arcSweepFrom(double px, double py, const Move& m) {
  double a0 = std::atan2(py - m.cy, px - m.cx);
  double a1 = std::atan2(m.y - m.cy, m.x - m.cx);
  double sweep = a1 - a0;
  // The raw difference of two atan2 angles can have the wrong sign, so full turns are added until
  // it matches the direction. From 350 to 10 degrees is 20 counter-clockwise but -340 clockwise.
  // An arc that ends where it starts becomes a full circle, not nothing.
  if (m.kind == MoveKind::arcCcw) {
    while (sweep <= 1e-12) sweep += kTwoPiToolpath;
  } else {
    while (sweep >= -1e-12) sweep -= kTwoPiToolpath;
  }
  return sweep;
}

double arcLengthFrom(double px, double py, double pz, const Move& m) {
  double r = std::hypot(px - m.cx, py - m.cy);
  double along = std::abs(arcSweepFrom(px, py, m)) * r;
  double dz = m.z - pz;
  // A helix unrolls to the slanted side of a triangle: half a turn at radius 10 that drops 5 gives
  // sqrt(31.42² + 5²), about 31.81. The radius is taken at the start point.
  return std::sqrt(along * along + dz * dz);
}

double moveLengthFrom(double px, double py, double pz, const Move& m) {
  if (isArcMove(m)) return arcLengthFrom(px, py, pz, m);
  double dx = m.x - px, dy = m.y - py, dz = m.z - pz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Each move is timed at constant speed, with no acceleration; estimateMachiningTime is the one
// that plans speed changes. rapidRate is divided by as given, so it must be above zero.
double movesTime(const ToolpathData& tp, double rapidRate) {
  if (tp.moves.empty()) return 0;
  // Without a tool there are no rates of its own; they count as the slowest usable rate.
  double feed = usableRate(tp.tool ? feedRateMmPerMin(*tp.tool) : 0);
  double plunge = usableRate(tp.tool ? plungeRateMmPerMin(*tp.tool) : 0);
  double x = tp.homeX, y = tp.homeY, z = tp.homeZ;
  double total = 0;
  for (const Move& m : tp.moves) {
    double len = moveLengthFrom(x, y, z, m);
    double rate;
    if (m.kind == MoveKind::rapid) {
      rate = rapidRate;
    } else if (m.rate > 0) {
      rate = m.rate;
    } else if (m.kind == MoveKind::plunge) {
      rate = plunge;
    } else {
      // An arc always travels in XY, so only a straight move can be a pure descent.
      bool descent = !isArcMove(m) && m.z < z - 1e-9 && std::abs(m.x - x) <= 1e-9 && std::abs(m.y - y) <= 1e-9;
      rate = descent ? plunge : feed;
    }
    // Rates are per minute and dwells in seconds: 100 mm at 1200 mm/min adds 5 s.
    total += len / rate * 60 + m.dwell;
    x = m.x;
    y = m.y;
    z = m.z;
  }
  return total;
}

double estimateToolpathTime(ToolpathData& tp, double rapidRate) {
  tp.time = movesTime(tp, rapidRate);
  return tp.time;
}

std::vector<FlatMove> flattenMoves(const ToolpathData& tp, double tol) {
  std::vector<FlatMove> out;
  // Just a starting size: an arc can yield several pieces.
  out.reserve(tp.moves.size());
  walkFlatMoves(tp, tol, [&](const FlatMove& f) { out.push_back(f); });
  return out;
}

std::vector<Move> linearMoves(const ToolpathData& tp, double tol) {
  std::vector<Move> out;
  out.reserve(tp.moves.size());
  // The cast keeps the plain move and drops what FlatMove adds to it.
  walkFlatMoves(tp, tol, [&](const FlatMove& f) { out.push_back(static_cast<const Move&>(f)); });
  return out;
}
// Raises end points below the floor and leaves X and Y alone, so the path seen from above does not
// change. Points within 1e-9 of the floor stay as they are, and the revision advances only if
// something was raised. Laser toolpaths are left untouched.
bool clampToFloor(ToolpathData& tp, double floorZ) {
  if (isLaserToolpath(tp)) return false;
  bool changed = false;
  for (Move& m : tp.moves)
    if (m.z < floorZ - 1e-9) {
      m.z = floorZ;
      changed = true;
    }
  if (changed) markMovesChanged(tp);
  return changed;
}

double depthBelow(const ToolpathData& tp, double level) {
  if (isLaserToolpath(tp) || tp.moves.empty()) return 0;
  double lowest = std::numeric_limits<double>::infinity();
  bool any = false;
  double z = tp.homeZ;
  for (const Move& m : tp.moves) {
    if (isCuttingMove(m)) {
      any = true;
      // Both ends count: after a rapid down to -2, a feed that ends at -1 still started at -2.
      lowest = std::min({lowest, z, m.z});
    }
    z = m.z;
  }
  if (!any) return 0;
  double d = level - lowest;
  // Rounding noise, and paths that stay above the level, both count as no depth.
  return d < 1e-6 ? 0 : d;
}

// Collects the start and end points of the moves that are not rapids. With none of those, the box
// comes back just as Bounds3 starts out.
Bounds3 cutBounds(const ToolpathData& tp) {
  Bounds3 b;
  auto extend3 = [&b](double x, double y, double z) {
    b.min = {std::min(b.min.x, x), std::min(b.min.y, y), std::min(b.min.z, z)};
    b.max = {std::max(b.max.x, x), std::max(b.max.y, y), std::max(b.max.z, z)};
  };
  double x = tp.homeX, y = tp.homeY, z = tp.homeZ;
  for (const Move& m : tp.moves) {
    if (isCuttingMove(m)) {
      extend3(x, y, z);
      extend3(m.x, m.y, m.z);
    }
    x = m.x;
    y = m.y;
    z = m.z;
  }
  return b;
}

std::string formatDuration(double seconds) {
  // Rounding comes before the split into units, so 59.6 becomes 60 and reads "1m 0s" rather than
  // "60s"; 3725 reads "1h 2m 5s".
  double t = std::trunc(seconds + 0.5);
  // Keep the conversion defined for NaN and absurd values.
  if (!(t == t)) t = 0;
  t = std::clamp(t, -9.2e18, 9.2e18);
  int64_t s = static_cast<int64_t>(t);
  int64_t h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
  if (s >= 3600) return std::to_string(h) + "h " + std::to_string(m) + "m " + std::to_string(sec) + "s";
  if (s < 60) return std::to_string(sec) + "s";
  return std::to_string(m) + "m " + std::to_string(sec) + "s";
}

std::string spoilBoardModeName(SpoilBoardMode mode) {
  switch (mode) {
    case SpoilBoardMode::ask:
      return "ask";
    case SpoilBoardMode::cut:
      return "cut";
    case SpoilBoardMode::stop:
      return "stop";
  }
  // Reached only by a value that matches none of the cases.
  return "";
}

}  // namespace mirsel
