/*
 * Draws the 3D view's extra passes for the model and the simulated stock. The ghost of the other
 * side is a mesh kept in the shared view resources and rebuilt only when its text key changes. Cut
 * sweeps are first gathered as items, one for each undercutting run that has something to show,
 * and then drawn against the stock's textures. Detail patches are drawn into a hole left in the
 * coarser surface. The passes change shared renderer and depth state, so their order matters and
 * that state is put back afterwards.
 */
#include "views/modelpasses.h"

#include <algorithm>
#include <cmath>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/simstart.h"
#include "base/floattext.h"
#include "geometry/vec.h"
#include "relief/relief.h"
#include "simulation/heightsurface.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "views/closeupdetail.h"
#include "views/lines3d.h"
#include "views/modelstate.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"
#include "views/simdisplay.h"
#include "views/terrainpasses.h"
#include "views/toolpathdisplay.h"
#include "views/view3dresources.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

constexpr Rgba8 kModelOutline{120, 100, 72, 255};
constexpr Rgba8 kOtherSide{96, 130, 180, 255};
// The ghost mesh keeps to about this many quads a side whatever the relief's resolution.
constexpr int32_t kGhostCells = 240;

// A single-sided job ignores the toolpath's side and compares the sheet alone.
bool onShownSheetAndSide(const DocumentData& doc, const ToolpathData& t, int32_t side) {
  return t.sheet == doc.activeSheet && (!doc.job.doubleSided || t.side == side);
}

// Any further value that should trigger a rebuild of the ghost mesh has to be added to this key.
// The relief's address and revision tell apart different models and edits of the same one.
std::string otherSideKey(const Relief& relief, const DocumentData& doc) {
  auto text = [](double v) { return formatFloat(v); };
  return std::to_string(reinterpret_cast<uintptr_t>(&relief)) + "|" + std::to_string(relief.revision) + "|" +
         (doc.job.flipHorizontal ? "f" : "n") + "|" + text(doc.job.thickness) + "|" + text(relief.top) + "|" +
         text(relief.ox) + "," + text(relief.oy) + "|" + std::to_string(doc.activeSide) + "|" +
         std::to_string(relief.width) + "x" + std::to_string(relief.height);
}

void addGhostQuads(MeshBatch& mesh, const OtherSideModel& m) {
  const int32_t cols = m.cols, rows = m.rows;
  const int32_t larger = std::max(cols, rows);
  // Rounded up to stay within the limit: 1000 cells give a step of 5 and so 200 quads along that
  // side.
  const int32_t step = larger <= kGhostCells ? 1 : (larger + kGhostCells - 1) / kGhostCells;
  for (int32_t u = 0; u < cols - 1; u += step) {
    for (int32_t v = 0; v < rows - 1; v += step) {
      // The far corner is clamped to the last cell, so the mesh reaches the edge even when the
      // step does not divide the size.
      const int32_t ue = std::min(u + step, cols - 1), ve = std::min(v + step, rows - 1);
      // One raised corner is enough to keep the quad, so slopes running down to the base are not
      // cut off.
      const double highest = std::max({otherSideHeight(u, v, m), otherSideHeight(ue, v, m),
                                       otherSideHeight(ue, ve, m), otherSideHeight(u, ve, m)});
      if (!(highest > 0.01)) continue;  // the bare base is not drawn
      const Vec3 p0 = otherSidePoint(u, v, m), p1 = otherSidePoint(ue, v, m), p2 = otherSidePoint(ue, ve, m),
                 p3 = otherSidePoint(u, ve, m);
      // The mirror may turn the quad over; every quad faces up.
      if (cross(p1 - p0, p2 - p0).z >= 0) addQuad(mesh, p0, p1, p2, p3, kOtherSide);
      else addQuad(mesh, p0, p3, p2, p1, kOtherSide);
    }
  }
}

}  // namespace

// One visible toolpath on the active sheet and side is enough, but the model's terrain must
// already have been built.
bool modelToolpathsShown(AppContext& app) {
  if (!app.settings.showToolpaths3D || !app.document) return false;
  Relief* relief = currentRelief(app);
  if (relief == nullptr || reliefIsEmpty(*relief)) return false;
  if (modelViewOf(app).terrain.get() == nullptr) return false;
  const DocumentData& doc = *app.document;
  for (const Toolpath& t : doc.toolpaths) {
    if (t && t->visible && onShownSheetAndSide(doc, *t, doc.activeSide)) return true;
  }
  return false;
}

void drawModelTerrain(AppContext& app) {
  HeightSurface* surface = modelViewOf(app).terrain.get();
  View3DResources* res = view3DResources();
  if (surface == nullptr || res == nullptr || !app.renderer3d) return;
  Renderer3D& r = *app.renderer3d;
  const double z0 = surface->zOffset;
  Bounds detailRect;
  HeightSurface* detail = shownModelDetail(app, detailRect);
  TopPass pass;
  pass.useDistance = true;
  pass.planePass = 2;  // only the fragments on the base plane
  pass.planeZ = z0;
  pass.alpha = 0.55;
  pass.updateLevels = true;
  // The coarse surface leaves this rectangle out; otherwise both surfaces would blend there and
  // look denser than the rest.
  if (detail != nullptr) pass.hole = holeOf(detailRect);
  drawTerrainTop(r, *surface, pass);
  if (detail != nullptr) {
    // The pass is reused for the detail surface, which would otherwise be cut by the hole meant
    // for the coarse one.
    pass.hole = HoleRect{};
    drawTerrainTop(r, *detail, pass);
  }
  const double x0 = surface->origin.x, y0 = surface->origin.y;
  const double x1 = x0 + surface->cell * surface->cols, y1 = y0 + surface->cell * surface->rows;
  LineBatch& outline = *res->modelOutlineLines;
  // The batch is kept between calls, so the last outline must go before the four edges are added.
  clearLineBatch(outline);
  addLineSegment(outline, {x0, y0, z0}, {x1, y0, z0}, kModelOutline);
  addLineSegment(outline, {x1, y0, z0}, {x1, y1, z0}, kModelOutline);
  addLineSegment(outline, {x1, y1, z0}, {x0, y1, z0}, kModelOutline);
  addLineSegment(outline, {x0, y1, z0}, {x0, y0, z0}, kModelOutline);
  drawLineBatch(r, outline, true, 1.5, false, 0, 0, LineSurfaces{});
}

// Heights are stored row by row. Indexes past the end are clamped to the last cell, negative ones
// are not, and the composite is read unchecked, so the caller must make sure that it exists and
// holds cols x rows values.
double otherSideHeight(int32_t i, int32_t j, const OtherSideModel& model) {
  const int32_t col = std::min(i, model.cols - 1), row = std::min(j, model.rows - 1);
  return model.relief->composite->data[size_t(row) * size_t(model.cols) + size_t(col)];
}

Vec3 otherSidePoint(int32_t i, int32_t j, const OtherSideModel& model) {
  const Relief& r = *model.relief;
  const Vec2 p = applyAffine(model.transform, {r.ox + i * r.cell, r.oy + j * r.cell});
  // Heights count downwards here because this side faces the other way: with the stock bottom at
  // -18 and a top of 10, a height of 0 lies at -8 and a height of 10 at -18.
  return {p.x, p.y, jobStockBottomZ(model.job) + r.top - otherSideHeight(i, j, model)};
}

bool updateOtherSideMesh(AppContext& app, MeshBatch& mesh, std::string& key) {
  if (!app.document) return false;
  const DocumentData& doc = *app.document;
  OtherSideModel model;
  model.job = doc.job;
  if (!doc.job.doubleSided || !app.settings.showOtherSide) return false;
  // Sides are numbered 0 and 1, so this picks the one not being edited.
  model.relief = reliefOfSideAsPlaced(app, 1 - doc.activeSide);
  if (!model.relief || reliefIsEmpty(*model.relief)) return false;
  // Comes before the key, the size and the composite are read, so that all of them describe the
  // same state.
  updateRelief(*model.relief);
  const std::string newKey = otherSideKey(*model.relief, doc);
  if (newKey == key) return false;
  // Stored before the grid is checked: if the grid is too small, the mesh stays empty until the
  // key changes again.
  key = newKey;
  clearMeshBatch(mesh);
  model.transform = flipTransform(doc);
  model.cols = model.relief->width;
  model.rows = model.relief->height;
  const HeightGridPtr& grid = model.relief->composite;
  // The product is taken in 64 bits, since two large 32-bit sizes could overflow. This check is
  // what lets the height lookups go without their own.
  const bool gridHolds =
      grid && int64_t(grid->data.size()) >= int64_t(model.cols) * int64_t(model.rows);
  if (model.cols > 1 && model.rows > 1 && gridHolds) addGhostQuads(mesh, model);
  return true;
}

void drawOtherSideModel(AppContext& app) {
  View3DResources* res = view3DResources();
  if (res == nullptr || !app.renderer3d || !app.document) return;
  if (!app.document->job.doubleSided || !app.settings.showOtherSide) return;
  if (!res->otherSideMesh) res->otherSideMesh = newMeshBatch();
  updateOtherSideMesh(app, *res->otherSideMesh, res->otherSideKey);
  // The ghost shows through everything drawn before it.
  drawMeshBatch(*app.renderer3d, *res->otherSideMesh, mat4Identity(), 0.3, false, false, false, true);
}

CutSweepSource displayCutSweeps() {
  CutSweepSource s;
  s.sweep = toolpathSweep;
  s.progress = [](const ToolpathSweepRef& sweep, int32_t moves, bool partial, Vec3 at) {
    return sweep.mesh ? sweptMeshProgress(*sweep.mesh, moves, partial, at) : SweptProgress{};
  };
  return s;
}

std::vector<CutSweepItem> gatherCutSweepItems(AppContext& app, const StockSim& sim, const CutSweepSource& source) {
  std::vector<CutSweepItem> items;
  if (!app.document) return items;
  const DocumentData& doc = *app.document;
  const ViewsState& v = viewsOf(app);
  const int32_t shown = scene3DSources(app).shownSide(app);
  // The partial move counts only when it directly follows the finished ones: with 5 done, moves 0
  // to 4 are complete and the partial one must be 5.
  const bool partial = v.partialMove == sim.done && v.partialFraction > 0;
  const int32_t cur = partial ? v.partialMove : (sim.done > 0 ? sim.done - 1 : 0);
  // The run whose tool is at work; -1 matches no run, so without a valid tool position, or once
  // the simulation is finished, no cutter position is used.
  const int32_t row = v.toolPositionValid && !simFinished(sim) ? simToolIndexAt(sim, cur) : -1;
  // A copy, so the list cannot change under the loop while the source's functions run.
  const std::vector<Toolpath> toolpaths = simStartOf(app).simToolpaths;
  for (size_t k = 0; k < toolpaths.size(); ++k) {
    const auto i = static_cast<int32_t>(k);  // the run index too
    const Toolpath& t = toolpaths[k];
    if (!t || !onShownSheetAndSide(doc, *t, shown)) continue;
    if (!simToolUndercuts(sim, i)) continue;  // only undercutting form tools need the exact sweep
    const ToolpathSweepRef sweep = source.sweep(app, t);
    if (!sweep.geometry) continue;
    int32_t n = simSourceMovesDone(sim, i);
    // The index of the move under way plus one is a count that includes it: at index 7 the sweep
    // covers 8 moves. The larger value keeps finished moves from being lost.
    if (i == row && partial) n = std::max(n, simSourceMoveAt(sim, row, sim.done) + 1);
    if (n <= 0) continue;
    const SweptProgress p = source.progress(sweep, n, i == row, v.toolPosition);
    // The cutter shows while it stands inside the move under way.
    if (p.indexCount <= 0 && !p.partial) continue;
    CutSweepItem item;
    item.geometry = sweep.geometry;
    item.count = p.indexCount;
    item.cutSeg = p.activeSegment;
    item.cutPos = p.point;
    item.cutLeft = p.leftNormal;
    item.cutFwd = p.dir;
    item.showCutter = p.partial;
    if (app.settings.simColorCuts) item.cutColor = {t->color[0], t->color[1], t->color[2]};
    else item.cutColor = {-1, -1, -1};
    items.push_back(std::move(item));
  }
  return items;
}

void drawSimCutterSweeps(AppContext& app, StockSim& sim, double alpha) {
  if (!app.renderer3d) return;
  const std::vector<CutSweepItem> items = gatherCutSweepItems(app, sim, displayCutSweeps());
  if (items.empty()) return;  // jobs without undercutting tools pay nothing here
  // Must succeed before sim.viewDepthTex is handed to the sweep pass below.
  if (!viewDepthTarget(sim).ok) return;
  CutSweepStock stock;
  stock.colors = stockColourTexture(sim);
  stock.originX = sim.originX;
  stock.originY = sim.originY;
  stock.cell = sim.cell;
  if (!sim.otherHeights) stock.heights = sim.depthTex;
  stock.bottomZ = sim.zBottom;
  stock.topZ = sim.zTop;
  stock.sideColor = stockSideColour(sim);
  drawCutSweeps(*app.renderer3d, items, int32_t(items.size()), sim.viewDepthTex, stock, alpha);
}

void drawSimStockSeeThrough(AppContext& app, StockSim& sim) {
  if (!app.renderer3d) return;
  Renderer3D& r = *app.renderer3d;
  Bounds patchRect;
  StockSim* patchSim = shownSimDetail(app, patchRect);
  StockSim* previewSim = simStartOf(app).stockSim.get();
  // The detail patch belongs to the preview simulation, so any other stock is drawn whole, without
  // patch or hole.
  StockSim* patch = patchSim != nullptr && previewSim == &sim ? patchSim : nullptr;
  const HoleRect hole = patch != nullptr ? holeOf(patchRect) : HoleRect{};
  // Depth only first: only the nearest stock surface stays in the depth buffer, so the translucent
  // pass blends each pixel's front surface once and hides the stock's own back faces.
  gpuSetColorMask(false);
  r.depthOnly = true;
  drawSimSurface(sim, r, 0, 1, false, hole);
  if (patch != nullptr) drawSimSurface(*patch, r, 0, 1, true, HoleRect{});
  drawSimUnderside(sim, r, 0, 1);
  r.depthOnly = false;
  // Colour writes must be on again before the second round, or the translucent surfaces would
  // leave no trace.
  gpuSetColorMask(true);
  // The second round draws the same surfaces at the depths just stored, so equal depth has to
  // pass; a strict less test would reject them.
  gpuSetDepthFunc(DepthFunc::lessEqual);
  gpuSetDepthWrite(false);
  drawSimSurface(sim, r, 0, 0.55, false, hole);
  if (patch != nullptr) drawSimSurface(*patch, r, 0, 0.55, true, HoleRect{});
  drawSimUnderside(sim, r, 0, 0.55);
  // Puts depth writing and the strict test back for whatever is drawn next.
  gpuSetDepthWrite(true);
  gpuSetDepthFunc(DepthFunc::less);
}

}  // namespace mirsel
