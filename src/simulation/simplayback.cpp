// What players of a simulated stock need besides whole moves: a move cut up to the playback
// point, going back, and the mapping between path length and (move, fraction).
#include <algorithm>
#include <cmath>

#include "simulation/stocksim.h"
#include "simulation/stocksim_internal.h"

namespace mirsel {

namespace {

// Lets a player show any point along the path, by cutting part of a move, going back, and
// converting between path length and a move with a fraction. Lengths come from running sums that
// are built when first needed and dropped when moves are added. Going back restores a snapshot at
// or before the target, or a fresh stock, and leaves the moves in between to be cut again. A
// partial cut changes the stock but not sim.done, so the move is still cut whole later.
bool validMove(const StockSim& sim, int32_t index) { return index >= 0 && index < simMoveCount(sim); }

void updateSimDistances(StockSim& sim) {
  size_t n = sim.moves.size();
  // Entry i is the path length before move i, with the total last: lengths 3 and 5 give 0, 3, 8.
  // The size alone tells whether the sums are current, which holds because movesChanged clears
  // them. Dwells are not included.
  if (sim.distances.size() == n + 1) return;
  sim.distances.assign(n + 1, 0.0);
  for (size_t i = 0; i < n; ++i) sim.distances[i + 1] = sim.distances[i] + simMoveLength(sim, int32_t(i));
}

}  // namespace

void cutPartialMove(StockSim& sim, int32_t index, double fraction) {
  if (!validMove(sim, index) || !(fraction > 0)) return;
  if (!(sim.moves[size_t(index)].colour[3] >= 0.5f)) return;
  uploadSimMoves(sim);
  // A partial cut of the move at the mark or a later one belongs to the stock after the sync, so
  // that is done first.
  if (sim.mark >= 0 && !sim.turned && index >= sim.mark) syncSimAtMark(sim);
  int32_t runIndex = simToolIndexAt(sim, index);
  if (runIndex < 0) return;
  const SimToolRun* run = &sim.toolRuns[size_t(runIndex)];
  // Works on a copy, since the stored move must keep its full length for the later whole cut.
  SimMove m = sim.moves[size_t(index)];
  float t = float(std::min(fraction, 1.0));
  for (int k = 0; k < 3; ++k) m.p1[k] = m.p0[k] + t * (m.p1[k] - m.p0[k]);
  CutterShape shape;
  if (run->tool) shape = cutterShapeFor(sim, *run->tool);
  sim.reachRadius = shape.reach;
  // Cut as a whole move of that length would be.
  uploadCutRect(sim, cutMovesOnCpu(sim, shape, &m, 1));
  int32_t x0, y0, x1, y1;
  if (sim.blocks && simMoveCellRect(sim, m, sim.reachRadius / sim.cell + 1, x0, y0, x1, y1))
    markSurfaceDirty(*sim.blocks, x0, y0, x1, y1);
}

// May stop short of the target: with snapshots at 101 and 202, a target of 150 leaves sim.done at
// 101, and the caller cuts the rest. A target ahead of sim.done changes nothing.
void rewindSim(StockSim& sim, int32_t target, bool force) {
  uploadSimMoves(sim);
  int32_t t = std::clamp(target, 0, simMoveCount(sim));
  if (sim.done < t) return;
  // Force restores even at the same move, which matters after a partial cut, as that leaves
  // sim.done unchanged.
  if (t == sim.done && !force) return;
  const SimSnapshot* best = nullptr;
  for (const SimSnapshot& s : sim.snapshots)
    if (s.moveIndex >= 0 && s.moveIndex <= t && (!best || s.moveIndex > best->moveIndex)) best = &s;
  if (!best) {
    resetStock(sim);
    return;
  }
  gpuBlitTargets(best->target, sim.simTarget, 0, 0, sim.cols, sim.rows, 0, 0, true, true, false, false);
  dropCutCopy(sim);
  if (sim.blocks) markSurfaceAllDirty(*sim.blocks);
  sim.done = best->moveIndex;
  // The mark may lie between the snapshot and the present state, so the other side and the turned
  // flag go back with the heights.
  setOtherSide(sim, best->otherHeights, best->otherColours);
  sim.turned = best->turned;
}

double simMoveLength(const StockSim& sim, int32_t index) {
  if (!validMove(sim, index)) return 0;
  const SimMove& m = sim.moves[size_t(index)];
  // Widened to double before subtracting, so nearby coordinates lose no further digits.
  double dx = double(m.p1[0]) - m.p0[0], dy = double(m.p1[1]) - m.p0[1], dz = double(m.p1[2]) - m.p0[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double simMoveDwell(const StockSim& sim, int32_t index) {
  auto it = sim.dwellDistances.find(index);
  return it == sim.dwellDistances.end() ? 0 : it->second;
}

Vec3 simMoveStart(const StockSim& sim, int32_t index) {
  if (!validMove(sim, index)) return {0, 0, 0};
  const SimMove& m = sim.moves[size_t(index)];
  double shift = size_t(index) < sim.zShifts.size() ? sim.zShifts[size_t(index)] : 0.0;
  return {m.p0[0], m.p0[1], m.p0[2] + shift};
}

Vec3 simMoveEnd(const StockSim& sim, int32_t index) {
  if (!validMove(sim, index)) return {0, 0, 0};
  const SimMove& m = sim.moves[size_t(index)];
  double shift = size_t(index) < sim.zShifts.size() ? sim.zShifts[size_t(index)] : 0.0;
  return {m.p1[0], m.p1[1], m.p1[2] + shift};
}

bool simMoveIsRapid(const StockSim& sim, int32_t index) {
  return validMove(sim, index) && sim.moves[size_t(index)].colour[3] < 0.5f;
}

double simProgress(const StockSim& sim) {
  // No moves counts as finished, which also avoids dividing by zero.
  return sim.moves.empty() ? 1.0 : double(sim.done) / double(sim.moves.size());
}

bool simFinished(const StockSim& sim) { return sim.done >= simMoveCount(sim); }

double simTotalDistance(StockSim& sim) {
  updateSimDistances(sim);
  return sim.distances.back();
}

// An index equal to the number of moves gives the total, and fractions above 1 count as 1. With
// lengths 3 and 5, move 1 at 0.5 lies at 5.5.
double simDistanceAt(StockSim& sim, int32_t index, double fraction) {
  updateSimDistances(sim);
  int32_t i = std::clamp(index, 0, simMoveCount(sim));
  double d = sim.distances[size_t(i)];
  if (fraction > 0 && validMove(sim, i)) d += std::min(fraction, 1.0) * simMoveLength(sim, i);
  return d;
}

std::pair<int32_t, double> simMoveAtDistance(StockSim& sim, double distance) {
  if (sim.moves.empty()) return {0, 0.0};
  updateSimDistances(sim);
  int32_t n = simMoveCount(sim);
  // At or past the end the result is the move count, one past the last valid index, so callers
  // must not use it to look up a move.
  if (distance >= sim.distances.back()) return {n, 0.0};
  if (!(distance > 0)) return {0, 0.0};
  // The last move that starts at or before the length.
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    // Rounded up so that lo = mid always moves on; rounded down, lo 0 and hi 1 would repeat for
    // ever. Among moves that start at the same length the last is found, which passes over those
    // of zero length.
    int32_t mid = lo + (hi - lo + 1) / 2;
    if (sim.distances[size_t(mid)] <= distance) lo = mid;
    else hi = mid - 1;
  }
  double len = sim.distances[size_t(lo) + 1] - sim.distances[size_t(lo)];
  // For lengths 3 and 5, a distance of 5.5 gives move 1 and (5.5 - 3) / 5 = 0.5.
  return {lo, len > 0 ? (distance - sim.distances[size_t(lo)]) / len : 0.0};
}

}  // namespace mirsel
