/*
 * Keeps the 3D terrain in step with the current model, and works out how much finer detail the
 * camera could show. updateModelTerrain runs the cycle: a full rebuild when the model changed,
 * then an upload of the cells still marked dirty, then a repaint of the overlay if its key
 * differs. The terrain, the dirty rectangle and the key of the last overlay live in the shared
 * model view state. Overlay colours show either the selected components or, in fit display, the
 * cells that leave the material.
 */
#include "views/modelterrain.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/sourceids.h"
#include "base/floattext.h"
#include "relief/relief.h"
#include "relief/snapshot.h"
#include "simulation/heightsurface.h"
#include "simulation/surfaceuploads.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "views/camera.h"
#include "views/modelstate.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

// Only the cell counts matter; a new origin or cell size is written into the existing terrain.
bool terrainFitsModel(const HeightSurface& s, const Relief& relief) {
  return s.cols == relief.width && s.rows == relief.height;
}

void tintOutsideMaterial(AppContext& app, const Relief& relief, std::vector<uint8_t>& px, int32_t minCol,
                         int32_t minRow, int32_t cols, int32_t rows) {
  const HeightGrid& g = *relief.composite;
  double top = currentStockTopZ(app), bottom = currentStockBottomZ(app);
  // The lift puts the model's top level at the stock top. With the stock top at 18 and relief.top
  // at 5 it is 13, so a cell of height 5.5 reaches 18.5 and is tinted. The margin of 0.02 spares
  // cells that are level with a face.
  double lift = top - relief.top;
  for (int32_t j = 0; j < rows; ++j) {
    for (int32_t i = 0; i < cols; ++i) {
      int64_t col = minCol + i, row = minRow + j;
      if (col >= g.w || row >= g.h) continue;
      double z = lift + g.data[static_cast<size_t>(row * g.w + col)];
      if (z > top + 0.02 || z < bottom - 0.02) {
        uint8_t* p = &px[(static_cast<size_t>(j) * cols + i) * 4];
        std::copy(kOverlayOutside, kOverlayOutside + 3, p);
      }
    }
  }
}

void tintSelectedComponents(AppContext& app, const Relief& relief, std::vector<uint8_t>& px, int32_t minCol,
                            int32_t minRow, int32_t cols, int32_t rows) {
  for (int32_t id : selectedComponents(app)) {
    ComponentPtr c = findComponent(relief, id);
    if (!c || !c->field || !c->visible) continue;
    const HeightGrid& f = *c->field;
    // A mask whose size differs from the field's is ignored, and the component's whole rectangle
    // is tinted.
    bool masked = c->mask.size() == f.data.size() && !c->mask.empty();
    // The component is cut to the painted region with exclusive ends: columns 10..19 and a
    // component 30 wide at 15 leave 15 up to but not including 20. Its far end is summed in 64
    // bits so that a large cell position cannot overflow.
    int32_t i0 = std::max(minCol, c->cellX), i1 = std::min<int64_t>(minCol + cols, int64_t{c->cellX} + f.w);
    int32_t j0 = std::max(minRow, c->cellY), j1 = std::min<int64_t>(minRow + rows, int64_t{c->cellY} + f.h);
    for (int32_t row = j0; row < j1; ++row) {
      for (int32_t col = i0; col < i1; ++col) {
        size_t k = static_cast<size_t>(row - c->cellY) * f.w + (col - c->cellX);
        if (masked && c->mask[k] == 0) continue;
        uint8_t* p = &px[(static_cast<size_t>(row - minRow) * cols + (col - minCol)) * 4];
        std::copy(kOverlaySelected, kOverlaySelected + 3, p);
      }
    }
  }
}

// Clip-space point of a world point under a column-major matrix.
void projectPoint(const DMat4& m, double x, double y, double z, double out[4]) {
  for (int r = 0; r < 4; ++r) out[r] = m.m[r] * x + m.m[4 + r] * y + m.m[8 + r] * z + m.m[12 + r];
}

}  // namespace

// The bounds are inclusive and are cut to the model, so callers may pass a rectangle that sticks
// out.
void paintModelOverlay(AppContext& app, int32_t minCol, int32_t minRow, int32_t maxCol, int32_t maxRow) {
  ModelViewState& mv = modelViewOf(app);
  Relief* relief = currentRelief(app);
  if (!relief || !mv.terrain || !terrainFitsModel(*mv.terrain, *relief)) return;
  minCol = std::max(minCol, 0);
  minRow = std::max(minRow, 0);
  maxCol = std::min(maxCol, relief->width - 1);
  maxRow = std::min(maxRow, relief->height - 1);
  if (maxCol < minCol || maxRow < minRow) return;
  int32_t cols = maxCol - minCol + 1, rows = maxRow - minRow + 1;
  // The buffer covers only the region. It starts in the base colour, which is how cells that are
  // no longer selected lose their tint.
  std::vector<uint8_t> px(static_cast<size_t>(cols) * rows * 4);
  for (size_t k = 0; k < px.size(); k += 4) {
    std::copy(kOverlayBase, kOverlayBase + 3, &px[k]);
    px[k + 3] = 255;
  }
  if (mv.fitDisplay) {
    if (relief->composite) tintOutsideMaterial(app, *relief, px, minCol, minRow, cols, rows);
  } else {
    tintSelectedComponents(app, *relief, px, minCol, minRow, cols, rows);
  }
  setSurfaceColorsRegion(*mv.terrain, minCol, minRow, cols, rows, static_cast<int64_t>(px.size()), px.data());
  ++mv.overlayPaints;
}

std::string modelOverlayKey(AppContext& app) {
  Relief* relief = currentRelief(app);
  std::string key;
  if (modelViewOf(app).fitDisplay) {
    // The key lists what the fit colours depend on, so a change of selection causes no repaint in
    // this mode. The prefix keeps it apart from selection keys, which start with a number.
    key = "fit:" + std::to_string(relief ? relief->revision : 0) + ":";
    appendFloat(key, relief ? relief->top : 0);
    key += ":";
    appendFloat(key, currentStockTopZ(app));
    key += ":";
    appendFloat(key, currentStockBottomZ(app));
    return key;
  }
  return selectedComponentsKey(app);
}

std::string selectedComponentsKey(AppContext& app) {
  Relief* relief = currentRelief(app);
  std::string key;
  if (!relief) return key;
  for (int32_t id : selectedComponents(app)) {
    ComponentPtr c = findComponent(*relief, id);
    if (!c) continue;
    // Component 7 at cell (12, -3) adds "7:12,-3;". A changed field or mask does not show in the
    // key, which is why syncModelTerrain forces a repaint while anything is selected.
    key += std::to_string(id) + ":" + std::to_string(c->cellX) + "," + std::to_string(c->cellY) + ";";
  }
  return key;
}

void refreshModelOverlay(AppContext& app, bool force) {
  ModelViewState& mv = modelViewOf(app);
  Relief* relief = currentRelief(app);
  if (!relief || !mv.terrain) return;
  std::string key = modelOverlayKey(app);
  if (!force && key == mv.overlayKey) return;
  mv.overlayKey = std::move(key);
  paintModelOverlay(app, 0, 0, relief->width - 1, relief->height - 1);
}

void syncModelTerrain(AppContext& app) {
  ModelViewState& mv = modelViewOf(app);
  Relief* relief = currentRelief(app);
  if (!relief) {
    // A terrain of a model that is gone would keep showing it.
    if (mv.terrain) releaseSurfaceGpu(*mv.terrain);
    mv.terrain.reset();
    mv.overlayKey.clear();
    actionsOf(app).modelChanged = false;
    return;
  }
  // This must come before the size test and the height upload, since both read what it may change.
  updateRelief(*relief);
  // A new terrain starts grey: it takes the overlay's colours even when its key is that of no
  // selection.
  const bool fresh = !mv.terrain || !terrainFitsModel(*mv.terrain, *relief);
  if (fresh) {
    if (mv.terrain) releaseSurfaceGpu(*mv.terrain);
    mv.terrain.reset();
    mv.terrain = newHeightSurface(relief->width, relief->height, relief->ox, relief->oy, relief->cell);
    mv.overlayKey.clear();
  }
  HeightSurface& s = *mv.terrain;
  // Set on every sync because a model can move or change its cell size while keeping its cell
  // counts.
  s.origin = Vec2{relief->ox, relief->oy};
  s.cell = relief->cell;
  if (relief->composite)
    setSurfaceHeights(s, static_cast<int64_t>(relief->composite->data.size()), relief->composite->data.data());
  s.zOffset = currentStockTopZ(app) - relief->top;
  actionsOf(app).modelChanged = false;
  refreshModelOverlay(app, fresh || !selectedComponents(app).empty());
}

void uploadTerrainDirty(AppContext& app) {
  ModelViewState& mv = modelViewOf(app);
  if (!mv.dirtyCells.valid) return;
  ModelCellRect r = mv.dirtyCells;
  // Cleared before the checks below, so a rectangle that cannot be uploaded is dropped rather than
  // tried again each frame.
  mv.dirtyCells.valid = false;
  Relief* relief = currentRelief(app);
  if (!mv.terrain || !relief || !relief->composite) return;
  if (!terrainFitsModel(*mv.terrain, *relief)) {
    // Rows of another width would land in the wrong cells, so a full sync is requested for the
    // next update instead.
    actionsOf(app).modelChanged = true;
    return;
  }
  const HeightGrid& g = *relief->composite;
  int32_t x0 = std::max(r.minCol, 0), y0 = std::max(r.minRow, 0);
  int32_t x1 = std::min(r.maxCol, g.w - 1), y1 = std::min(r.maxRow, g.h - 1);
  if (x1 < x0 || y1 < y0) return;
  setSurfaceHeightsRegion(*mv.terrain, x0, y0, x1 - x0 + 1, y1 - y0 + 1, static_cast<int64_t>(g.data.size()),
                          g.data.data(), g.w);
}

void updateModelTerrain(AppContext& app) {
  Relief* relief = currentRelief(app);
  // The missing terrain is tested as well, because a model can be unchanged and still never have
  // been shown.
  if (actionsOf(app).modelChanged || (relief && relief->dirty) || (relief && !modelViewOf(app).terrain))
    syncModelTerrain(app);
  uploadTerrainDirty(app);
  refreshModelOverlay(app, false);
}

// Joins the bounds of the components on screen that hold finer detail than the model's grid and
// are viewed closely enough to show it, and gives the smallest cell size they need.
DetailNeed visibleDetailNeed(AppContext& app, double viewHeightPx) {
  DetailNeed out;
  ModelViewState& mv = modelViewOf(app);
  // The negated comparison also turns away a height that is not a number.
  Relief* relief = currentRelief(app);
  if (!relief || relief->components.empty() || !(viewHeightPx >= 8) || !mv.terrain || !app.renderer3d)
    return out;
  updateRelief(*relief);
  const OrbitCamera& cam = app.renderer3d->camera;
  DMat4 vp = cameraViewProjectionD(cam);
  Vec3 eye = cameraEye(cam);
  double t = std::tan(cam.fov / 2);
  double nearDist = std::max(0.01 * cam.distance, 0.1);
  double zo = mv.terrain->zOffset;
  double limit = 0.8 * relief->cell;
  for (const ComponentPtr& c : relief->components) {
    if (!c->visible || c->viewHidden || !c->field) continue;
    double own = finestCell(*c);
    // Detail must be at least a fifth finer than the model's cell to be worth showing.
    if (own > limit) continue;
    Bounds rect = fieldRect(*relief, *c);
    double z0 = zo, z1 = std::max(0.0, maxComponentHeight(c.get()) * c->zScale) + zo;
    bool behind = false;
    double nx0 = 1e300, ny0 = 1e300, nx1 = -1e300, ny1 = -1e300;
    double nearest = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 8; ++k) {
      double x = (k & 1) ? rect.maxX : rect.minX, y = (k & 2) ? rect.maxY : rect.minY, z = (k & 4) ? z1 : z0;
      double clip[4];
      projectPoint(vp, x, y, z, clip);
      nearest = std::min(nearest, std::hypot(x - eye.x, y - eye.y, z - eye.z));
      // A corner at or behind the eye has no usable projection. The component then counts as on
      // screen, since its remaining corners alone could wrongly place it outside.
      if (!(clip[3] > 1e-9)) {
        behind = true;
        continue;
      }
      double nx = clip[0] / clip[3], ny = clip[1] / clip[3];
      nx0 = std::min(nx0, nx);
      nx1 = std::max(nx1, nx);
      ny0 = std::min(ny0, ny);
      ny1 = std::max(ny1, ny);
    }
    // A box is off screen only when all its corners lie beyond the same edge of the view.
    bool onScreen = behind || !(nx0 > 1 || nx1 < -1 || ny0 > 1 || ny1 < -1);
    if (!onScreen) continue;
    double d = cam.ortho ? cam.distance : std::max(nearest, nearDist);
    // Three quarters of a pixel's size at that distance, but no finer than the component's own
    // cells. At distance 200 with t 0.5 and 1000 pixels a pixel covers 0.2, so the need is 0.15,
    // which passes the limit of 0.16 for a model cell of 0.2.
    double need = std::max(2 * d * t / viewHeightPx * 0.75, own);
    if (need <= limit) {
      extend(out.bounds, Vec2{rect.minX, rect.minY});
      extend(out.bounds, Vec2{rect.maxX, rect.maxY});
      out.finest = std::min(out.finest, need);
    }
  }
  return out;
}

}  // namespace mirsel
