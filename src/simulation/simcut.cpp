// Cutting the moves of a simulated stock into its heights, runs of one tool at a time, with
// snapshots for going back and reports of the changed cells to the block grid.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "simulation/stocksim.h"
#include "simulation/stocksim_internal.h"

namespace mirsel {

namespace {

// Cuts the moves from sim.done onwards into the heights in batches, each within one tool run and
// ending at snapshot points and at the mark. The stepping loop first has the snapshot interval
// worked out, since the slots and the batch limits depend on it. Cells changed by the batches
// gather in one pending rectangle, which must be uploaded before a snapshot or a sync at the mark
// reads the textures. The area within reach of the cutting moves goes to the block grid, straight
// away for small batches and through a map of tiles for large ones.
constexpr int32_t kDirtyTile = 128;

// Floor or ceiling of a cell coordinate as an int32, clamped in double first so that a move far
// off the grid or not a number never reaches an undefined conversion.
int32_t cellCoord(double v, bool up) {
  double r = up ? std::ceil(v) : std::floor(v);
  // A value that is not a number gives a first cell past the grid or a last cell before it, so
  // simMoveCellRect finds the rectangle off the grid.
  if (std::isnan(r)) return up ? -1 : std::numeric_limits<int32_t>::max();
  return int32_t(std::clamp(r, -2147483648.0, 2147483647.0));
}

}  // namespace

void uploadSimMoves(StockSim& sim) {
  if (sim.movesUploaded) return;
  if (sim.moves.empty()) {
    sim.movesUploaded = true;
    sim.snapshotInterval = 0;
    return;
  }
  int64_t bytes = int64_t(sim.moves.size()) * int64_t(sizeof(SimMove));
  // Thrown before movesUploaded is set, so the next call checks again instead of going on with too
  // many moves.
  if (bytes > std::numeric_limits<int32_t>::max()) throw OverflowError("too many simulation moves");
  sim.movesUploaded = true;
  int32_t count = simMoveCount(sim);
  // The added 1 keeps the interval above zero and the points within the slots: 1000 moves and 9
  // snapshots give 1000 / 10 + 1 = 101, so points fall at 101, 202 and so on up to 909, nine in
  // all.
  sim.snapshotInterval = (count <= 64 || sim.noSnapshots) ? 0 : count / (sim.maxSnapshots + 1) + 1;
}

// Adds up to n empty slots. A counted step asks for one, which spreads the memory and time over
// many steps, while a cut of everything asks for all at once.
void ensureSnapshotSlots(StockSim& sim, int32_t n) {
  if (int32_t(sim.snapshots.size()) >= sim.maxSnapshots || sim.snapshotInterval == 0) return;
  for (int32_t i = 0; i < n && int32_t(sim.snapshots.size()) < sim.maxSnapshots; ++i) {
    SimSnapshot slot;
    try {
      slot.colourTex = gpuNewTexture(sim.cols, sim.rows, TextureFormat::rgba8, nullptr, false, true);
      slot.depthTex = gpuNewTexture(sim.cols, sim.rows, TextureFormat::depth32F, nullptr, false, true);
      slot.target = gpuNewTextureTarget(slot.colourTex, slot.depthTex);
    } catch (const GpuMemoryError&) {
      // A short memory lowers the number of snapshots instead of failing the cut.
    }
    // A slot that could not be made lowers the limit to the slots that exist, so later calls
    // return at once. With no slot at all the interval becomes zero and batches stop being split
    // for snapshots.
    if (!slot.target || !slot.target->complete) {
      releaseSnapshotGpu(slot);
      sim.maxSnapshots = int32_t(sim.snapshots.size());
      if (sim.maxSnapshots == 0) sim.snapshotInterval = 0;
      return;
    }
    // A depth clear obeys the depth write mask, so writing has to be on before the target is
    // cleared.
    gpuSetDepthWrite(true);
    gpuBeginTarget(slot.target, clearColor(0, 0, 0, 0, true));
    gpuEndTarget(nullptr);
    sim.snapshots.push_back(std::move(slot));
  }
}

// Fills the first free slot, one with a negative moveIndex, and does nothing when all are taken.
// The other side and the turned flag are kept along with the textures because rewindSim puts them
// back together.
void takeSnapshot(StockSim& sim) {
  for (SimSnapshot& s : sim.snapshots) {
    if (s.moveIndex >= 0) continue;
    gpuBlitTargets(sim.simTarget, s.target, 0, 0, sim.cols, sim.rows, 0, 0, true, true, false, false);
    s.moveIndex = sim.done;
    s.otherHeights = sim.otherHeights;
    s.otherColours = sim.otherColours;
    s.turned = sim.turned;
    return;
  }
}

int32_t freeSnapshotSlots(const StockSim& sim) {
  return int32_t(std::count_if(sim.snapshots.begin(), sim.snapshots.end(),
                               [](const SimSnapshot& s) { return s.moveIndex < 0; }));
}

bool hasSnapshotAt(const StockSim& sim, int32_t index) {
  return std::any_of(sim.snapshots.begin(), sim.snapshots.end(),
                     [&](const SimSnapshot& s) { return s.moveIndex == index; });
}

// Gives the cells a move may touch, not clipped to the grid, and false when it misses the grid.
// With origin 0, cell 0.5 and margin 3, a move from x 10 to 20 covers cells 17 to 43. The outputs
// stay unset when an end point is not finite.
bool simMoveCellRect(const StockSim& sim, const SimMove& m, double margin, int32_t& x0, int32_t& y0,
                     int32_t& x1, int32_t& y1) {
  double lox = std::min(m.p0[0], m.p1[0]), hix = std::max(m.p0[0], m.p1[0]);
  double loy = std::min(m.p0[1], m.p1[1]), hiy = std::max(m.p0[1], m.p1[1]);
  if (!std::isfinite(lox) || !std::isfinite(hix) || !std::isfinite(loy) || !std::isfinite(hiy))
    return false;
  x0 = cellCoord((lox - sim.originX) / sim.cell - margin, false);
  y0 = cellCoord((loy - sim.originY) / sim.cell - margin, false);
  x1 = cellCoord((hix - sim.originX) / sim.cell + margin, true);
  y1 = cellCoord((hiy - sim.originY) / sim.cell + margin, true);
  return !(x1 < 0 || y1 < 0 || x0 >= sim.cols || y0 >= sim.rows);
}

void markMovesDirty(StockSim& sim, int32_t first, int32_t n) {
  // Uses the reach of the tool last set in sim.reachRadius, so that must belong to these moves
  // before the call.
  double margin = sim.reachRadius / sim.cell + 1;
  int32_t tilesX = (sim.cols + kDirtyTile - 1) / kDirtyTile;
  int32_t tilesY = (sim.rows + kDirtyTile - 1) / kDirtyTile;
  int32_t end = int32_t(std::min<int64_t>(int64_t(first) + n, int64_t(sim.moves.size())));
  for (int32_t i = std::max(first, 0); i < end; ++i) {
    const SimMove& m = sim.moves[size_t(i)];
    // An alpha below 0.5 marks a travel, which cuts nothing.
    if (!(m.colour[3] >= 0.5f)) continue;
    int32_t x0, y0, x1, y1;
    if (!simMoveCellRect(sim, m, margin, x0, y0, x1, y1)) continue;
    // The limit is on the size of the batch, not on the cells: above 1024 moves, tiles are flagged
    // once however many moves cross them, and flushDirtyTiles reports them later.
    if (n <= 1024) {
      if (sim.blocks) markSurfaceDirty(*sim.blocks, x0, y0, x1, y1);
      continue;
    }
    size_t tiles = size_t(tilesX) * size_t(tilesY);
    // Cleared only when the size differs, so flags set by earlier batches of the same step remain
    // until the flush.
    if (sim.dirtyTiles.size() != tiles) sim.dirtyTiles.assign(tiles, 0);
    // The rectangle is known to overlap the grid, so clipping leaves a valid range. Cells 100 to
    // 300 of a wide grid fall in tiles 0 to 2.
    int32_t tx0 = std::max(x0, 0) / kDirtyTile, tx1 = std::min(x1, sim.cols - 1) / kDirtyTile;
    int32_t ty0 = std::max(y0, 0) / kDirtyTile, ty1 = std::min(y1, sim.rows - 1) / kDirtyTile;
    for (int32_t ty = ty0; ty <= ty1; ++ty)
      for (int32_t tx = tx0; tx <= tx1; ++tx) sim.dirtyTiles[size_t(ty) * tilesX + tx] = 1;
    sim.tilesDirty = true;
  }
}

void flushDirtyTiles(StockSim& sim) {
  if (!sim.tilesDirty) return;
  sim.tilesDirty = false;
  int32_t tilesX = (sim.cols + kDirtyTile - 1) / kDirtyTile;
  for (size_t t = 0; t < sim.dirtyTiles.size(); ++t) {
    if (sim.dirtyTiles[t] != 1) continue;
    sim.dirtyTiles[t] = 0;
    int32_t x0 = int32_t(t % size_t(tilesX)) * kDirtyTile, y0 = int32_t(t / size_t(tilesX)) * kDirtyTile;
    // Tiles are reported at full size, so the last one can run past the grid: with 300 columns,
    // tile 2 spans 256 to 383.
    if (sim.blocks) markSurfaceDirty(*sim.blocks, x0, y0, x0 + kDirtyTile - 1, y0 + kDirtyTile - 1);
  }
}

// A negative count cuts all that is left. The result counts travels too, since they also advance
// sim.done.
int32_t stepSim(StockSim& sim, int32_t count) {
  uploadSimMoves(sim);
  int32_t total = simMoveCount(sim);
  auto markDue = [&] { return sim.mark >= 0 && !sim.turned && sim.done >= sim.mark; };
  // Checked before the early return, so a mark at the very end is still handled when no move is
  // left.
  if (markDue()) syncSimAtMark(sim);
  if (sim.done >= total) return 0;
  ensureSnapshotSlots(sim, count < 0 ? sim.maxSnapshots : 1);
  int32_t budget = count < 0 ? total : count;
  int32_t cut = 0;
  {
    DrawStateScope keep;
    // The cells cut since the textures were last brought up to date.
    CutRect pending;
    auto uploadPending = [&] {
      uploadCutRect(sim, pending);
      pending = CutRect{};
    };
    const ToolData* current = nullptr;
    CutterShape shape;
    while (budget > 0 && sim.done < total) {
      if (markDue()) {
        uploadPending();
        syncSimAtMark(sim);
        // Forgetting the tool makes the next batch work out its shape again after the sync.
        current = nullptr;
      }
      int32_t run = simToolIndexAt(sim, sim.done);
      if (run < 0) break;
      const SimToolRun& r = sim.toolRuns[size_t(run)];
      int32_t end = int32_t(std::min<int64_t>(int64_t(r.firstMove) + r.moveCount, total));
      int32_t n = std::min(budget, end - sim.done);
      // Ends the batch at the next multiple of the interval: with interval 101 and 150 moves done,
      // at most 101 * 2 - 150 = 52 more are cut, up to 202.
      if (sim.snapshotInterval > 0)
        n = std::min(n, sim.snapshotInterval * (sim.done / sim.snapshotInterval + 1) - sim.done);
      // No move past the mark may be cut before the sync, so the batch ends exactly on it.
      if (sim.mark >= 0 && sim.done < sim.mark) n = std::min(n, sim.mark - sim.done);
      if (n <= 0) break;
      if (r.tool && r.tool.get() != current) {
        shape = cutterShapeFor(sim, *r.tool);
        sim.reachRadius = shape.reach;
        current = r.tool.get();
      }
      CutRect changed = cutMovesOnCpu(sim, shape, sim.moves.data() + sim.done, n);
      if (!changed.empty()) {
        pending.x0 = std::min(pending.x0, changed.x0);
        pending.y0 = std::min(pending.y0, changed.y0);
        pending.x1 = std::max(pending.x1, changed.x1);
        pending.y1 = std::max(pending.y1, changed.y1);
      }
      // Has to come after reachRadius is set and before sim.done moves on, as both describe this
      // batch.
      markMovesDirty(sim, sim.done, n);
      sim.done += n;
      budget -= n;
      cut += n;
      // After going back, the same points are passed again, so a point that already has a snapshot
      // must not use up another slot.
      if (sim.snapshotInterval > 0 && sim.done < total && sim.done % sim.snapshotInterval == 0 &&
          freeSnapshotSlots(sim) > 0 && !hasSnapshotAt(sim, sim.done)) {
        uploadPending();
        takeSnapshot(sim);
      }
    }
    uploadPending();
    flushDirtyTiles(sim);
    // The last batch may have ended on the mark, with no further turn of the loop to notice it.
    if (markDue()) syncSimAtMark(sim);
  }
  return cut;
}

}  // namespace mirsel
