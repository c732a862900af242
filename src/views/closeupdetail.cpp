#include "views/closeupdetail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/simstart.h"
#include "actions/sourceids.h"
#include "relief/relief.h"
#include "relief/snapshot.h"
#include "simulation/heightsurface.h"
#include "simulation/stocksim.h"
#include "simulation/surfaceuploads.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "tools/material.h"
#include "views/modelstate.h"
#include "views/modelterrain.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Coarse cell index of x, clamped into int32 so that far bounds cannot overflow.
int64_t cellIndex(double v) { return int64_t(std::clamp(v, -1e15, 1e15)); }

// The window's outline shrunk by 1.5 fine cells: the hole cut into the coarse surface, which the
// whole patch then overlaps a little, so that no gap opens along the seam.
Bounds shownRect(const DetailWindow& w) {
  Bounds b;
  b.minX = w.originX + 1.5 * w.cell;
  b.minY = w.originY + 1.5 * w.cell;
  b.maxX = w.originX + (w.cols - 1.5) * w.cell;
  b.maxY = w.originY + (w.rows - 1.5) * w.cell;
  return b;
}

std::string windowKey(const DetailWindow& w) {
  return std::to_string(w.i0) + "," + std::to_string(w.j0) + "," + std::to_string(w.i1) + "," + std::to_string(w.j1) +
         ":" + std::to_string(w.level);
}

// ---- The model patch ----

// The window of model cells to refine for this view, or not ok.
DetailWindow modelDetailWindow(AppContext& app, const Relief& relief, double viewHeight) {
  const DetailNeed need = visibleDetailNeed(app, viewHeight);
  return refineWindow(need.bounds, need.finest, relief.ox, relief.oy, relief.cell, relief.width, relief.height,
                      kDetailCellBudget);
}

// Whether the patch may be rebuilt now: not while components are being dragged, and once a patch
// exists not within the settle time of the model's last change. The first change after a drag is
// rebuilt at once, since the drag already kept the user waiting.
bool modelDetailMayRebuild(AppContext& app, ModelDetail& d, int32_t stamp) {
  if (dragHoldsModelDetail(app.edit.dragMode) && stamp != d.lastStamp) {
    d.heldDuringDrag = true;
    return false;
  }
  if (d.heldDuringDrag) {
    d.heldDuringDrag = false;
    d.lastStamp = stamp;
    d.changedAt = -std::numeric_limits<double>::infinity();
  } else if (stamp != d.lastStamp) {
    d.lastStamp = stamp;
    d.changedAt = nowMs(app);
  }
  if (!d.key.empty() && nowMs(app) - d.changedAt < kModelDetailSettleMs) {
    app.redrawRequested = true;
    return false;
  }
  return true;
}

// Rasters the visible components over the window at the fine cell and uploads heights and the
// selection's colours into the patch, reusing it when its size stays.
void buildModelPatch(AppContext& app, Relief& relief, ModelDetail& d, const DetailWindow& w) {
  Bounds fine;
  fine.minX = w.originX;
  fine.minY = w.originY;
  fine.maxX = w.originX + w.cols * w.cell;
  fine.maxY = w.originY + w.rows * w.cell;
  const std::vector<ComponentSnapshot> layers = snapshotComponents(relief, fine, selectedComponents(app));
  const auto [heights, selected] = rasterizeSnapshots(layers, w.originX, w.originY, w.cell, w.cols, w.rows);
  if (d.patch && (d.patch->cols != w.cols || d.patch->rows != w.rows)) {
    releaseSurfaceGpu(*d.patch);
    d.patch.reset();
  }
  if (!d.patch) d.patch = newHeightSurface(w.cols, w.rows, w.originX, w.originY, w.cell);
  HeightSurface& s = *d.patch;
  s.origin = Vec2{w.originX, w.originY};
  s.cell = w.cell;
  setSurfaceHeights(s, int64_t(heights.data.size()), heights.data.data());
  std::vector<uint8_t> rgba(selected.size() * 4);
  for (size_t k = 0; k < selected.size(); ++k) {
    const uint8_t* c = selected[k] != 0 ? kOverlaySelected : kOverlayBase;
    std::copy(c, c + 3, &rgba[k * 4]);
    rgba[k * 4 + 3] = 255;
  }
  setSurfaceColors(s, int64_t(rgba.size()), rgba.data());
}

// ---- The local simulation ----

void releaseSlot(SimDetailSlot& slot) {
  if (slot.sim) releaseSimGpu(*slot.sim);
  slot = SimDetailSlot{};
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Whether the preview is in a state a local simulation may follow: one side only, a 3D Finishing
// toolpath loaded (the only operation whose detail is finer than the stock grid), and the preview
// standing still on a whole move.
bool previewWantsSimDetail(AppContext& app, const StockSim& sim) {
  if (sim.mark >= 0) return false;
  const std::vector<Toolpath> loaded = simStartOf(app).simToolpaths;
  if (std::none_of(loaded.begin(), loaded.end(), [](const Toolpath& t) { return t && t->opKind == "3D Finishing"; }))
    return false;
  const ViewsState& v = viewsOf(app);
  if (app.edit.simPlaying || app.edit.simRunningToEnd || app.edit.simMovingTo) return false;
  return !(v.partialMove >= 0 && v.partialMove == sim.done && v.partialFraction > 0);
}

// What the main simulation is: any change of it makes both local ones useless.
std::string mainSimKey(const StockSim& sim) {
  return std::to_string(reinterpret_cast<uintptr_t>(&sim)) + ":" + std::to_string(sim.generation) + ":" +
         std::to_string(simMoveCount(sim)) + ":" + materialSkinName(MaterialSkin(sim.material)) + "|";
}

// Starts a new pending simulation over the window unless the pending one already covers it, and
// lets it catch up by a slice; once caught up it replaces the active one.
void advancePendingSim(AppContext& app, SimDetail& d, StockSim& main, const DetailWindow& w, const std::string& key,
                       int32_t target) {
  if (key != d.pending.key) {
    releaseSlot(d.pending);
    d.pending.sim = newPatchSim(main, w.originX, w.originY, w.cols, w.rows, w.cell);
    d.pending.key = key;
    d.pending.rect = shownRect(w);
  }
  if (!catchUpSim(*d.pending.sim, target)) {
    app.redrawRequested = true;
    return;
  }
  releaseSlot(d.active);
  d.active = std::move(d.pending);
  d.pending = SimDetailSlot{};
}

}  // namespace

DetailWindow refineWindow(const Bounds& b, double targetCell, double originX, double originY, double cell,
                          int32_t cols, int32_t rows, int64_t budget) {
  DetailWindow w;
  if (b.minX > b.maxX || b.minY > b.maxY || std::isinf(targetCell) || !(cell > 0)) return w;
  const int64_t i0 = std::max<int64_t>(0, cellIndex(std::floor((b.minX - 1 - originX) / cell)));
  const int64_t j0 = std::max<int64_t>(0, cellIndex(std::floor((b.minY - 1 - originY) / cell)));
  const int64_t i1 = std::min<int64_t>(cols, cellIndex(std::ceil((b.maxX + 1 - originX) / cell)));
  const int64_t j1 = std::min<int64_t>(rows, cellIndex(std::ceil((b.maxY + 1 - originY) / cell)));
  if (i0 >= i1 || j0 >= j1) return w;
  const double halvings = std::floor(std::log2(cell / targetCell) + 1e-9);
  // Levels past 30 cannot fit any budget of int64 cells over a window of at least one cell.
  int32_t level = std::isnan(halvings) ? 1 : int32_t(std::clamp(halvings, 1.0, 30.0));
  const int64_t coarse = (i1 - i0) * (j1 - j0);  // at most 2^62
  for (; level >= 1; --level) {
    // 4^level fine cells per coarse one; a product past the budget only rejects the level.
    const int64_t perCoarse = int64_t{1} << (2 * level);
    if (coarse > budget / perCoarse) continue;
    w.ok = true;
    w.originX = originX + double(i0) * cell;
    w.originY = originY + double(j0) * cell;
    w.cell = cell / double(int64_t{1} << level);
    w.cols = int32_t((i1 - i0) << level);
    w.rows = int32_t((j1 - j0) << level);
    w.i0 = int32_t(i0), w.j0 = int32_t(j0), w.i1 = int32_t(i1), w.j1 = int32_t(j1);
    w.level = level;
    return w;
  }
  return w;
}

bool catchUpSim(StockSim& sim, int32_t target) {
  if (target < sim.done) resetStock(sim);
  if (sim.done >= target) return sim.done == target;
  stepSim(sim, std::min(target - sim.done, kCatchUpMovesPerCall));
  return sim.done == target;
}

CloseUpDetail& closeUpDetailOf(AppContext& app) {
  ViewsState& v = viewsOf(app);
  if (!v.closeUpDetail) v.closeUpDetail = std::make_shared<CloseUpDetail>();
  return *v.closeUpDetail;
}

bool dragHoldsModelDetail(uint8_t dragMode) {
  // Sculpting (10), moving (11) and the handle drags of the 2D and the 3D view (12 to 16, 27, 29).
  return (dragMode >= 10 && dragMode <= 16) || dragMode == 27 || dragMode == 29;
}

void updateModelDetail(AppContext& app, double viewHeight) {
  ModelDetail& d = closeUpDetailOf(app).model;
  d.shown = false;
  Relief* relief = currentRelief(app);
  const ModelViewState& mv = modelViewOf(app);
  if (!relief || reliefIsEmpty(*relief) || !mv.terrain || viewsOf(app).fitModel.previewActive) return;
  updateRelief(*relief);
  const DetailWindow w = modelDetailWindow(app, *relief, viewHeight);
  if (!w.ok) return;
  const int32_t stamp = relief->revision;
  const std::string key = std::to_string(stamp) + ":" + windowKey(w) + ":" + selectedComponentsKey(app);
  if (key != d.key) {
    if (!modelDetailMayRebuild(app, d, stamp)) return;
    buildModelPatch(app, *relief, d, w);
    d.key = key;
  }
  d.patch->zOffset = mv.terrain->zOffset;
  d.rect = shownRect(w);
  d.shown = true;
}

void updateSimDetail(AppContext& app, double viewHeight) {
  SimDetail& d = closeUpDetailOf(app).sim;
  d.valid = false;
  StockSim* main = simStartOf(app).stockSim.get();
  if (!main || !previewWantsSimDetail(app, *main)) return;
  const DetailNeed need = visibleDetailNeed(app, viewHeight);
  const DetailWindow w =
      refineWindow(need.bounds, need.finest, main->originX, main->originY, main->cell, main->cols, main->rows,
                   kDetailCellBudget);
  if (!w.ok || std::max(w.cols, w.rows) < kSimDetailMinSide) return;
  const std::string prefix = mainSimKey(*main);
  const std::string key = prefix + windowKey(w);
  if ((!d.active.key.empty() && !startsWith(d.active.key, prefix)) ||
      (!d.pending.key.empty() && !startsWith(d.pending.key, prefix)))
    releaseSimDetail(app);
  const int32_t target = main->done;
  if (key != d.active.key) advancePendingSim(app, d, *main, w, key, target);
  if (!d.active.sim) return;
  d.active.sim->colourByMove = main->colourByMove;
  d.active.sim->writeColours = main->writeColours;
  if (catchUpSim(*d.active.sim, target)) d.valid = true;
  else app.redrawRequested = true;
}

void releaseSimDetail(AppContext& app) {
  SimDetail& d = closeUpDetailOf(app).sim;
  releaseSlot(d.active);
  releaseSlot(d.pending);
  d.valid = false;
}

HeightSurface* shownModelDetail(AppContext& app, Bounds& rect) {
  ModelDetail& d = closeUpDetailOf(app).model;
  if (!d.shown || !d.patch) return nullptr;
  rect = d.rect;
  return d.patch.get();
}

StockSim* shownSimDetail(AppContext& app, Bounds& rect) {
  SimDetail& d = closeUpDetailOf(app).sim;
  if (!d.valid || !d.active.sim) return nullptr;
  rect = d.active.rect;
  return d.active.sim.get();
}

}  // namespace mirsel
