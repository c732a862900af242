// Toolpaths turned into the moves of a simulated stock: arcs cut into straight pieces, laser moves
// lowered to the depth they burn, travels kept for playback, lead-ins routed round avoid areas.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "geometry/avoid.h"
#include "simulation/stocksim.h"
#include "simulation/stocksim_internal.h"
#include "toolpaths/avoidstep.h"
#include "tools/cutter.h"
#include "tools/formtool.h"

namespace mirsel {

namespace {

// Turns toolpaths into straight moves at the end of sim.moves, adding one tool run per toolpath
// that links its moves to their source moves. Each move has an entry in zShifts, and the alpha of
// its colour tells a cut (1) from a travel (0). The position where a toolpath ends is kept, so
// that a chained one can start from it and returnSimHome can travel back from it. Adding moves
// makes the upload state, the path lengths and the snapshots stale, so these are reset at the end.
// The lookups by move or run then rest on the ranges of the runs.
SimMove makeSimMove(Vec3 a, Vec3 b, const std::array<float, 3>& colour, float alpha) {
  SimMove m;
  m.p0 = {float(a.x), float(a.y), float(a.z)};
  m.p1 = {float(b.x), float(b.y), float(b.z)};
  m.colour = {colour[0], colour[1], colour[2], alpha};
  return m;
}

// Called before each push_back, even where the result is not used, because moves are numbered with
// int32 throughout.
int32_t nextMoveIndex(const StockSim& sim) {
  if (sim.moves.size() >= size_t(std::numeric_limits<int32_t>::max()))
    throw OverflowError("too many simulation moves");
  return int32_t(sim.moves.size());
}

void movesChanged(StockSim& sim) {
  sim.movesUploaded = false;
  sim.distances.clear();
  clearSnapshots(sim);
}

// The playback length of a dwell: the distance the move's rate covers in that time.
double dwellDistance(const FlatMove& m, Vec3 pos, const ToolData* tool) {
  double rate = m.rate;
  if (!(rate > 0)) {
    // A move straight down counts as a plunge whatever its kind, with a small tolerance in x and
    // y.
    bool plunge = m.kind == MoveKind::plunge ||
                  (std::fabs(m.x - pos.x) <= 1e-9 && std::fabs(m.y - pos.y) <= 1e-9 && m.z < pos.z);
    if (!tool) rate = 1000;
    else rate = plunge ? plungeRateMmPerMin(*tool) : feedRateMmPerMin(*tool);
  }
  // The rate is per minute and the dwell in seconds: 600 mm/min for 2 seconds gives 20 mm. The
  // floor of 1 keeps a tiny rate from making the dwell vanish from playback.
  return std::max(rate, 1.0) * m.dwell / 60;
}

}  // namespace

// Returns one trace entry per flattened move, with positions as the toolpath has them, before any
// lowering for a laser. Detour points add moves to the stock but no entries to the trace.
std::vector<SimMoveTrace> appendToolpathMoves(StockSim& sim, const ToolpathData& toolpath,
                                              const std::array<float, 3>& colour) {
  sim.generation += 1;
  int32_t first = simMoveCount(sim);
  Vec3 pos = sim.chain && sim.hasLast ? Vec3{sim.lastX, sim.lastY, sim.lastZ}
                                      : Vec3{toolpath.homeX, toolpath.homeY, toolpath.homeZ};
  const ToolData* tool = toolpath.tool.get();
  bool laser = isLaserToolpath(toolpath);
  AvoidRegions regions;
  // Detours need a known position to travel from, so a toolpath that starts at its own home is not
  // routed.
  if (sim.chain && sim.hasLast && !sim.avoidShapes.empty() && tool)
    regions = buildAvoidRegions(sim.avoidShapes, toolRadius(*tool));
  bool routing = !avoidRegionsEmpty(regions);
  int32_t leadInEnd = routing ? firstRoutedMove(toolpath.moves, pos.z, toolpath.safeZ) : 0;

  // A quarter of a cell, at most 0.01: cells of 0.02 give 0.005, cells of 0.1 give 0.01.
  std::vector<FlatMove> flat = flattenMoves(toolpath, std::min(sim.cell / 4, 0.01));
  std::vector<SimMoveTrace> trace;
  trace.reserve(flat.size());
  SimToolRun run;
  run.tool = toolpath.tool;
  run.firstMove = first;
  for (FlatMove& m : flat) {
    bool rapid = m.kind == MoveKind::rapid;
    // Lead-in moves before the first routed one are held at the current position, so the detour
    // starts from where the last toolpath ended.
    if (routing && m.source < leadInEnd) {
      m.x = pos.x;
      m.y = pos.y;
      m.z = pos.z;
    }
    SimMoveTrace t;
    t.fromX = pos.x;
    t.fromY = pos.y;
    t.fromZ = pos.z;
    t.sourceMove = m.source;
    t.rapid = rapid;
    Vec3 end{m.x, m.y, m.z};
    // The first move that is not a rapid ends routing for the rest of the toolpath.
    if (routing && !rapid) routing = false;
    if (routing) {
      std::vector<Vec3> points;
      // Without a route the points are dropped and the travel goes straight to its end.
      if (!routeAroundAvoids(regions, toolpath.safeZ, pos, end, points)) points.clear();
      for (const Vec3& p : points) {
        nextMoveIndex(sim);
        sim.moves.push_back(makeSimMove(pos, p, colour, 0));
        sim.zShifts.push_back(0);
        run.sourceMoves.push_back(m.source);
        // The final leg below then starts at the last detour point, while the trace entry still
        // starts before the detour.
        pos = p;
      }
    }
    if (!rapid) {
      double off = 0;
      if (laser) {
        // Power is a percentage, held between 5 and 100, and zero or less counts as full. A burn
        // depth of 2 at power 50 lowers the move by 1, plus the focal length of the tool.
        double s = m.power > 0 ? std::clamp(m.power / 100, 0.05, 1.0) : 1.0;
        off = std::max(toolpath.burnDepth, 0.0) * s + (tool ? tool->focalLength : 0.0);
      }
      t.simMove = nextMoveIndex(sim);
      sim.moves.push_back(makeSimMove({pos.x, pos.y, pos.z - off}, {end.x, end.y, end.z - off}, colour, 1));
      // Kept so that simMoveStart and simMoveEnd can add the lowering back and give the toolpath's
      // own height.
      sim.zShifts.push_back(float(off));
      run.sourceMoves.push_back(m.source);
      if (m.dwell > 0) sim.dwellDistances[t.simMove] = dwellDistance(m, pos, tool);
    } else if (sim.chain) {
      t.simMove = nextMoveIndex(sim);
      sim.moves.push_back(makeSimMove(pos, end, colour, 0));
      sim.zShifts.push_back(0);
      run.sourceMoves.push_back(m.source);
    }
    t.toX = end.x;
    t.toY = end.y;
    t.toZ = end.z;
    trace.push_back(t);
    pos = end;
  }
  sim.lastX = pos.x;
  sim.lastY = pos.y;
  sim.lastZ = pos.z;
  sim.hasLast = true;
  sim.lastHomeX = toolpath.homeX;
  sim.lastHomeY = toolpath.homeY;
  sim.lastHomeZ = toolpath.homeZ;
  sim.lastToolRadius = tool ? toolRadius(*tool) : 0;
  sim.lastSafeZ = toolpath.safeZ;
  run.moveCount = simMoveCount(sim) - first;
  sim.toolRuns.push_back(std::move(run));
  movesChanged(sim);
  return trace;
}

void addToolpathToSim(StockSim& sim, const ToolpathData& toolpath, const std::array<float, 3>& colour) {
  appendToolpathMoves(sim, toolpath, colour);
}

// Travels from the last position to the home of the last toolpath: up first if home is higher,
// then round the avoid areas, then to home. The moves join the last run but get no source move, so
// simSourceMoveAt gives -1 for them. Clearing hasLast makes a second call add nothing.
void returnSimHome(StockSim& sim) {
  sim.generation += 1;
  if (!sim.chain || !sim.hasLast || sim.moves.empty() || sim.toolRuns.empty()) return;
  std::vector<Vec3> points;
  if (sim.lastHomeZ > sim.lastZ + 1e-9) points.push_back({sim.lastX, sim.lastY, sim.lastHomeZ});
  if (!sim.avoidShapes.empty()) {
    AvoidRegions regions = buildAvoidRegions(sim.avoidShapes, sim.lastToolRadius);
    double h = std::max(sim.lastZ, sim.lastHomeZ);
    std::vector<Vec3> route;
    if (routeAroundAvoids(regions, sim.lastSafeZ, {sim.lastX, sim.lastY, h}, {sim.lastHomeX, sim.lastHomeY, h}, route))
      points.insert(points.end(), route.begin(), route.end());
  }
  points.push_back({sim.lastHomeX, sim.lastHomeY, sim.lastHomeZ});
  const SimMove& last = sim.moves.back();
  // Copied out first, since push_back may move the storage and leave the reference to the last
  // move dangling.
  std::array<float, 3> colour{last.colour[0], last.colour[1], last.colour[2]};
  Vec3 pos{sim.lastX, sim.lastY, sim.lastZ};
  for (const Vec3& p : points) {
    if (std::hypot(p.x - pos.x, p.y - pos.y, p.z - pos.z) < 1e-9) continue;
    nextMoveIndex(sim);
    sim.moves.push_back(makeSimMove(pos, p, colour, 0));
    sim.zShifts.push_back(0);
    sim.toolRuns.back().moveCount += 1;
    pos = p;
  }
  sim.hasLast = false;
  movesChanged(sim);
}

// Each run covers firstMove up to but not including firstMove + moveCount, so an empty run matches
// no move. The sum is taken in 64 bits to avoid overflow.
int32_t simToolIndexAt(const StockSim& sim, int32_t move) {
  for (size_t i = 0; i < sim.toolRuns.size(); ++i) {
    const SimToolRun& r = sim.toolRuns[i];
    if (move >= r.firstMove && int64_t(move) < int64_t(r.firstMove) + r.moveCount) return int32_t(i);
  }
  return -1;
}

Tool simToolAt(const StockSim& sim, int32_t move) {
  int32_t i = simToolIndexAt(sim, move);
  return i < 0 ? nullptr : sim.toolRuns[size_t(i)].tool;
}

int32_t simToolFirstMove(const StockSim& sim, int32_t run) {
  if (run < 0 || size_t(run) >= sim.toolRuns.size()) return -1;
  return sim.toolRuns[size_t(run)].firstMove;
}

bool simToolUndercuts(const StockSim& sim, int32_t run) {
  if (run < 0 || size_t(run) >= sim.toolRuns.size()) return false;
  const Tool& t = sim.toolRuns[size_t(run)].tool;
  return t && formToolUndercuts(*t);
}

int32_t simSourceMoveAt(const StockSim& sim, int32_t run, int32_t move) {
  if (run < 0 || size_t(run) >= sim.toolRuns.size()) return -1;
  const SimToolRun& r = sim.toolRuns[size_t(run)];
  int64_t k = int64_t(move) - r.firstMove;
  if (k < 0 || k >= int64_t(r.sourceMoves.size())) return -1;
  return r.sourceMoves[size_t(k)];
}

// Gives one more than the source move of the last cut move, so an arc counts as soon as its first
// piece is cut. With firstMove 10 and 13 moves done, entry 2 is read. The index is held to the
// last entry because moves back home have none.
int32_t simSourceMovesDone(const StockSim& sim, int32_t run) {
  if (run < 0 || size_t(run) >= sim.toolRuns.size()) return 0;
  const SimToolRun& r = sim.toolRuns[size_t(run)];
  if (sim.done <= r.firstMove || r.sourceMoves.empty()) return 0;
  int64_t count = int64_t(r.sourceMoves.size());
  int64_t k = std::min<int64_t>(int64_t(sim.done) - r.firstMove - 1, count - 1);
  return r.sourceMoves[size_t(k)] + 1;
}

// Makes an uncut stock on another grid with the parent's moves, tools and settings, to be cut by
// itself.
StockSimRef newPatchSim(const StockSim& parent, double originX, double originY, int32_t cols, int32_t rows,
                        double cell) {
  StockSimRef sim = newStockSim(originX, originY, cols * cell, rows * cell, parent.zBottom, parent.zTop,
                                std::max(cols, rows));
  // Shifts the pattern to the patch's place on the parent: a patch 25 to the right draws its first
  // column as the parent's pattern at 25.
  sim->patternOffsetX = originX - parent.originX;
  sim->patternOffsetY = originY - parent.originY;
  sim->material = parent.material;
  sim->moves = parent.moves;
  sim->distances = parent.distances;
  sim->zShifts = parent.zShifts;
  sim->toolRuns = parent.toolRuns;
  sim->dwellDistances = parent.dwellDistances;
  sim->chain = parent.chain;
  sim->colourByMove = parent.colourByMove;
  sim->writeColours = parent.writeColours;
  sim->checkShank = parent.checkShank;
  // Makes uploadSimMoves set the snapshot interval to zero, so the patch spends no memory on
  // snapshots.
  sim->noSnapshots = true;
  sim->movesUploaded = false;
  resetStock(*sim);
  return sim;
}

}  // namespace mirsel
