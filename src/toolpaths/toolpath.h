// A toolpath: the moves one tool makes for one operation, with the positions it was computed for,
// its parameters, display settings and warning counters; and the queries its consumers share
// (lengths, machining time, straightened arcs, depth, bounds). Millimetres, mm/min, radians, seconds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "tools/tool.h"

namespace mirsel {

enum class MoveKind : uint8_t {
  rapid = 0,
  feed = 1,
  plunge = 2,
  arcCw = 3,   // clockwise about (cx, cy); z changes linearly along it
  arcCcw = 4,  // counter-clockwise
};

// One move to its end point; it starts where the move before it ended (the first one at home).
// A rate, power or dwell of 0 means the tool's own value, or none.
struct Move {
  MoveKind kind = MoveKind::rapid;
  double x = 0, y = 0, z = 0;
  double cx = 0, cy = 0;
  double rate = 0;
  double power = 0;
  double dwell = 0;
};

// The number a kind is stored as and tables are indexed by.
constexpr uint8_t moveKindCode(MoveKind kind) { return static_cast<uint8_t>(kind); }

inline bool isArcMove(const Move& m) {
  return m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw;
}

inline Vec3 moveEnd(const Move& m) {
  return {m.x, m.y, m.z};
}

// A straight move made from a move, with the index of the move it came from.
struct FlatMove : Move {
  int32_t source = 0;
};

enum class SpoilBoardMode : uint8_t { ask = 0, cut = 1, stop = 2 };

// Result of the background check whether the tool's shank meets standing material.
struct ShankCheck {
  int32_t stamp = 0;
  int32_t hit = 0;
  double excess = 0;
  std::array<double, 3> values{};  // further values of the check, carried only
  int32_t rubs = 0;
};

// A value no toolpath has had yet, for movesRevision.
int64_t nextMovesRevision();

struct ToolpathData {
  int32_t id = 0;
  std::string name;
  std::string opKind;
  Tool tool;  // may be absent
  std::vector<Move> moves;
  // Says which moves these are: a new toolpath takes a fresh value, and whoever rewrites moves in
  // place takes another (markMovesChanged), so caches of values computed from the moves can tell.
  int64_t movesRevision = nextMovesRevision();
  double safeZ = 5.0;
  double homeX = 0, homeY = 0, homeZ = 20.0;
  bool visible = true;
  bool enabled = true;
  std::array<float, 3> color{0.2f, 0.5f, 1.0f};
  bool colorSet = false;
  JsonPtr params;  // the operation's parameters, shared
  std::vector<int32_t> sourceIds;
  bool projected = false;
  bool rested = false;
  bool restEmptied = false;
  int32_t dependHash = 0;
  double time = 0;
  bool needsCalc = false;
  int32_t side = 0;
  int32_t sheet = 0;
  int32_t sourceHash = 0;
  bool stale = false;
  // The stamp of the earlier toolpaths a projected or rested calculation used; not saved.
  int32_t stockStamp = 0;
  double burnDepth = 0;
  ShankCheck shankCheck;
  Polygons clearedRegion;
  double avoidLeftOut = 0;
  int32_t avoidBlocked = 0;
  int32_t liftsInMaterial = 0;
  bool chipClearing = false;
  bool ordered = false;
  bool restMachining = false;
  int32_t tabOverruns = 0;
  int32_t tabsDropped = 0;
  int32_t leadsDropped = 0;
  SpoilBoardMode spoilBoard = SpoilBoardMode::ask;
};

using Toolpath = std::shared_ptr<ToolpathData>;

// A new toolpath with the defaults above and a new empty params object.
Toolpath newToolpath(std::string name, std::string opKind, Tool tool);
// Copies every field of src into dst; the tool and params become shared with src.
void copyToolpath(ToolpathData& dst, const ToolpathData& src);

void rapidMove(ToolpathData& tp, double x, double y, double z);
// A move of the kind to (x, y, z) at the rate, every other field 0, for a move list being built
// outside a toolpath; rapidTo is the rapid one.
Move newMove(MoveKind kind, double x, double y, double z, double rate = 0);
Move rapidTo(double x, double y, double z);
void feedMove(ToolpathData& tp, double x, double y, double z, double rate);
void plungeMove(ToolpathData& tp, double x, double y, double z, double rate);
void arcMove(ToolpathData& tp, double x, double y, double z, double cx, double cy, bool ccw, double rate);
// Travel to (x, y) at the safe height, first rising straight up when the last move ended below it.
void rapidAtSafe(ToolpathData& tp, double x, double y);
std::vector<Move> movesFromArray(size_t n, const Move* moves);
Move copyMove(const Move& m);

Vec3 lastPosition(const ToolpathData& tp);
bool isLaserToolpath(const ToolpathData& tp);
bool projectedOrRested(const ToolpathData& tp);
bool isCuttingMove(const Move& m);
// Signed sweep of an arc move started at (px, py); never 0: an arc ending where it starts is a full turn.
double arcSweepFrom(double px, double py, const Move& m);
double arcLengthFrom(double px, double py, double pz, const Move& m);
double moveLengthFrom(double px, double py, double pz, const Move& m);

// Machining time in seconds without acceleration; rapids at rapidRate (mm/min).
double movesTime(const ToolpathData& tp, double rapidRate);
// movesTime, also stored in tp.time.
double estimateToolpathTime(ToolpathData& tp, double rapidRate);
// The moves with every arc split into straight feed pieces within tol of the arc.
std::vector<FlatMove> flattenMoves(const ToolpathData& tp, double tol);
std::vector<Move> linearMoves(const ToolpathData& tp, double tol);

// Gives the toolpath a fresh movesRevision after its moves were rewritten in place.
void markMovesChanged(ToolpathData& tp);
// Raises moves below floorZ to it (not for lasers); true when any move changed.
bool clampToFloor(ToolpathData& tp, double floorZ);
// How far the cutting moves go below level; 0 for lasers and when they stay within 1e-6 of it.
double depthBelow(const ToolpathData& tp, double level);
Bounds3 cutBounds(const ToolpathData& tp);

// "45s", "4m 0s", "1h 2m 3s".
std::string formatDuration(double seconds);
std::string spoilBoardModeName(SpoilBoardMode mode);

}  // namespace mirsel
