/*
 * Sets up the state of a simulated stock, brings it back to the uncut block and frees its GPU
 * objects. newStockSim gets the grid from simGridFor and the snapshot limit from simMaxSnapshots
 * before it makes textures, and those textures are given no data until resetStock or another
 * writer fills them. resetStock restores the block but keeps the moves; clearSimJob forgets the
 * moves and leaves the block as it is. setOtherSide is the one place here where the other side's
 * heights and colours change, so the revision counter and the dirty marks follow them.
 */
#include "simulation/stocksim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "simulation/stocksim_internal.h"

namespace mirsel {

namespace {

void destroyTexture(GpuTexture& t) {
  if (t) gpuDestroyTexture(t);
  t.reset();
}
void destroyTarget(GpuTarget& t) {
  if (t) gpuDestroyTarget(t);
  t.reset();
}
void destroyMesh(GpuMesh& m) {
  if (m) gpuDestroyMesh(m);
  m.reset();
}
// The record stays: a released simulation that is still drawn uses a program that holds nothing.
void destroyProgram(const GpuShader& p) {
  if (p) gpuDestroyShader(p);
}

void dropSnapshots(StockSim& sim) {
  for (SimSnapshot& s : sim.snapshots) releaseSnapshotGpu(s);
  sim.snapshots.clear();
  sim.snapshotInterval = 0;
}

}  // namespace

void clearSnapshots(StockSim& sim) { dropSnapshots(sim); }

SimGrid simGridFor(double width, double height, int64_t resolution) {
  SimGrid g;
  double longer = std::max(width, height);
  double res = double(std::max<int64_t>(resolution, 64));
  // The longer side gets res cells: 300 x 200 at 600 gives cells of 0.5, so 600 columns and 400
  // rows. Resolutions under 64 count as 64.
  g.cell = longer / res;
  // A size that is not a number or not above 0 leaves the smallest grid rather than a count
  // conversion that has no meaning.
  auto count = [&](double side) -> int32_t {
    double n = std::round(side / g.cell);
    // Written as a negation so that NaN, which fails the comparison, also gives 8.
    if (!(n >= 8)) return 8;
    if (n > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(n);
  };
  if (!(g.cell > 0) || !std::isfinite(g.cell)) {
    g.cell = 1;
    return g;
  }
  g.cols = count(width);
  g.rows = count(height);
  return g;
}

int32_t simMaxSnapshots(int32_t cols, int32_t rows) {
  int64_t bytes = int64_t(cols) * int64_t(rows) * 8;
  if (bytes > std::numeric_limits<int32_t>::max())
    throw OverflowError("the simulation grid is too large");
  if (bytes <= 0) return 8;
  // A cell takes 8 bytes, 4 of depth and 4 of colour. 2000 x 2000 cells are 32,000,000 bytes, so 3
  // snapshots fit; a small grid stops at 8 and a huge one still gets 1.
  return int32_t(std::clamp<int64_t>(int64_t(1.2e8) / bytes, 1, 8));
}

StockSimRef newStockSim(double originX, double originY, double width, double height, double zBottom,
                        double zTop, int64_t resolution) {
  SimGrid g = simGridFor(width, height, resolution);
  // Size checks come before any GPU object is made.
  int32_t maxSnapshots = simMaxSnapshots(g.cols, g.rows);
  auto sim = std::make_shared<StockSim>();
  sim->cols = g.cols;
  sim->rows = g.rows;
  sim->cell = g.cell;
  sim->originX = originX;
  sim->originY = originY;
  sim->zTop = zTop;
  sim->zBottom = zBottom;
  sim->maxSnapshots = maxSnapshots;
  try {
    sim->patternProgram = newPatternProgram();
    sim->triangleMesh = gpuNewMesh(0, {}, 0, {}, false);
    sim->colourTex = gpuNewTexture(sim->cols, sim->rows, TextureFormat::rgba8, nullptr, false, true);
    sim->depthTex = gpuNewTexture(sim->cols, sim->rows, TextureFormat::depth32F, nullptr, false, true);
    sim->simTarget = gpuNewTextureTarget(sim->colourTex, sim->depthTex);
    if (!sim->simTarget || !sim->simTarget->complete)
      throw ValueError("Simulation framebuffer incomplete");
    sim->blocks = newHeightSurface(sim->cols, sim->rows, originX, originY, sim->cell);
  } catch (...) {
    // The objects made so far are in the record and the release skips handles still empty, so a
    // failure at any step is cleaned up the same way.
    releaseSimGpu(*sim);
    throw;
  }
  return sim;
}

void resetStock(StockSim& sim) {
  DrawStateScope keep;
  drawMaterialPattern(sim);
  // A depth clear has no effect while depth writes are off.
  gpuSetDepthWrite(true);
  ClearOp clear;
  clear.clearDepth = true;
  gpuBeginTarget(sim.simTarget, clear);
  gpuEndTarget(nullptr);
  if (sim.blocks) markSurfaceAllDirty(*sim.blocks);
  // Only the colours are copied; the depth just cleared stays.
  gpuBlitTargets(sim.patternTarget, sim.simTarget, 0, 0, sim.cols, sim.rows, 0, 0, true, false,
                 false, false);
  dropCutCopy(sim);
  sim.done = 0;
  setOtherSide(sim, nullptr, nullptr);
  sim.turned = false;
}

void clearSimJob(StockSim& sim) {
  sim.generation += 1;
  sim.moves.clear();
  sim.dwellDistances.clear();
  sim.zShifts.clear();
  sim.distances.clear();
  sim.toolRuns.clear();
  sim.hasLast = false;
  sim.movesUploaded = false;
  sim.done = 0;
  // A negative mark makes simSingleSided true again.
  sim.mark = -1;
  dropSnapshots(sim);
}

void setSimMaterial(StockSim& sim, MaterialSkin skin) {
  if (skin == sim.material && sim.patternTex) return;
  sim.material = skin;
  destroyTarget(sim.patternTarget);
  destroyTexture(sim.patternTex);
  destroyTarget(sim.turnedPatternTarget);
  destroyTexture(sim.turnedPatternTex);
}

void setOtherSide(StockSim& sim, std::shared_ptr<const std::vector<float>> heights,
                  std::shared_ptr<const std::vector<uint8_t>> colours) {
  // Pointers are compared, not contents: a new array with equal values still counts as a change,
  // while clearing an other side that is already empty costs nothing.
  if (heights == sim.otherHeights && colours == sim.otherColours) return;
  sim.otherHeights = std::move(heights);
  sim.otherColours = std::move(colours);
  sim.otherRevision += 1;
  if (sim.blocks) markSurfaceAllDirty(*sim.blocks);
}

int32_t simMoveCount(const StockSim& sim) { return int32_t(sim.moves.size()); }

bool simSingleSided(const StockSim& sim) { return sim.mark < 0; }

void releaseSnapshotGpu(SimSnapshot& slot) {
  destroyTarget(slot.target);
  destroyTexture(slot.depthTex);
  destroyTexture(slot.colourTex);
}

// The moves and the other side's arrays stay in the record; clearing movesUploaded notes that the
// moves need uploading again.
void releaseSimGpu(StockSim& sim) {
  dropSnapshots(sim);
  destroyTarget(sim.viewDepthTarget);
  destroyTexture(sim.viewDepthTex);
  destroyTexture(sim.otherHeightsTex);
  destroyTexture(sim.otherColoursTex);
  destroyTarget(sim.patternTarget);
  destroyTexture(sim.patternTex);
  destroyTarget(sim.turnedPatternTarget);
  destroyTexture(sim.turnedPatternTex);
  destroyMesh(sim.triangleMesh);
  destroyTarget(sim.simTarget);
  destroyTexture(sim.colourTex);
  destroyTexture(sim.depthTex);
  destroyProgram(sim.patternProgram);
  dropCutCopy(sim);
  sim.cutDepths = {};
  sim.cutColours = {};
  sim.movesUploaded = false;
  if (sim.blocks) releaseSurfaceGpu(*sim.blocks);
}

// Covers the viewport, blending and the scissor test. Other settings, such as the depth write
// resetStock turns on, are not put back by DrawStateScope.
DrawState captureDrawState() {
  DrawState s;
  GpuRect v = gpuGetViewport();
  s.x = v.x;
  s.y = v.y;
  s.width = v.width;
  s.height = v.height;
  s.blend = gpuBlendEnabled();
  s.scissor = gpuScissorEnabled();
  return s;
}

void restoreDrawState(const DrawState& state) {
  gpuSetViewport(state.x, state.y, state.width, state.height);
  gpuSetBlend(state.blend);
  gpuSetScissorTest(state.scissor);
}

}  // namespace mirsel
