/*
 * Fills a request in layers: the outer call moves the document to the side and then the sheet the
 * operation belongs to, the inner one copies tools, paths, material and keep-out shapes from
 * there, and the document is put back afterwards. Meanwhile the active side, sheet and relief
 * differ from what the user sees, so code called during the filling works on the operation's
 * place. Stock left by earlier toolpaths is merely described while filling; its heights are
 * simulated separately and put in by storeSimulatedStock. The remaining functions supply paths,
 * keep-out shapes and the relief of a side.
 */
#include "actions/calcrequest.h"

#include <algorithm>
#include <cmath>

#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modeltabgeom.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/polyline.h"
#include "relief/transform.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/machines.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

using actions_detail::clampSide;

bool isModelKind(OpKindCode kind) { return kind == OpKindCode::rough3d || kind == OpKindCode::finish3d; }

Bounds grownBy(const Bounds& b, double d) { return Bounds{b.minX - d, b.minY - d, b.maxX + d, b.maxY + d}; }

// Rectangles that do not overlap give a minimum above the maximum: 0..10 and 20..30 in X become
// minX 20, maxX 10. The caller therefore tests the result with isEmpty before using it.
Bounds meetOf(const Bounds& a, const Bounds& b) {
  return Bounds{std::max(a.minX, b.minX), std::max(a.minY, b.minY), std::min(a.maxX, b.maxX), std::min(a.maxY, b.maxY)};
}

// The last document toolpath with the id; none for 0 or no match.
const ToolpathData* lastToolpathWithId(const DocumentData& doc, int32_t id) {
  const ToolpathData* found = nullptr;
  if (id == 0) return found;
  for (const Toolpath& tp : doc.toolpaths)
    if (tp && tp->id == id) found = tp.get();
  return found;
}

// Takes the first source that is a bitmap with pixels and ignores the rest; without one the
// picture keeps width 0. The pixels are copied, so the request holds nothing of the object.
void fillPicture(const AppContext& app, const std::vector<int32_t>& sourceIds, CalcPicture& picture) {
  for (int32_t id : sourceIds) {
    DocObject obj = findObject(*app.document, id);
    if (!obj || obj->kind != ObjKind::bitmap || !obj->bitmap) continue;
    const BitmapData& bm = *obj->bitmap;
    picture.width = bm.width;
    picture.height = bm.height;
    picture.rgba.assign(bm.pixels.begin(), bm.pixels.end());
    picture.origin = obj->bitmapOrigin;
    picture.size = obj->bitmapSize;
    return;
  }
}

// The finer lattice of 3D Finishing over the part of the model the tool can reach.
void describeFineGrid(AppContext& app, const Operation& operation, const ToolData& tool, CalcRequest& request) {
  // The caller has checked that there is an active relief with components and has already filled
  // the request's stock, paths and tool, which are read here.
  Relief& model = *actionsOf(app).activeRelief;
  const double r = toolRadius(tool);
  Bounds limit = grownBy(request.stock, r);
  if (operation.finish3d.boundary == BoundaryKind::selection) {
    Bounds pts;
    for (const Path& p : request.paths)
      for (Vec2 q : flattenPath(p, 0.1)) extend(pts, q);
    // The offset counts by its size, so an inward one also widens the limit: offset -2 with radius
    // 3 grows the selection by 5. A selection without points leaves the limit at the grown stock.
    if (!isEmpty(pts)) limit = meetOf(limit, grownBy(pts, std::fabs(operation.finish3d.boundaryOffset) + r));
  }
  // Returning early here or below leaves fineShapes empty, which tells the calculation that no
  // finer grid is wanted.
  const Bounds used = snapshotBounds(model, limit);
  if (isEmpty(used)) return;
  // The model's bounds get the tool radius plus 1 as a margin, then are cut back to the limit and
  // to the lattice, so the plan spends no cells where there is nothing to cut.
  const Bounds area = meetOf(meetOf(limit, grownBy(used, r + 1)), gridExtent(model));
  if (isEmpty(area)) return;
  const FineGridPlan plan = fineGridPlan(area, finestCellIn(model, area), toolSampleStep(tool), model.cell);
  if (!plan.ok) return;
  request.fineShapes = snapshotComponents(model, area, {});
  request.fineX0 = area.minX;
  request.fineY0 = area.minY;
  request.fineCell = plan.cell;
  request.fineCols = plan.cols;
  request.fineRows = plan.rows;
}

// These pointers would tie the copied operation to tools the main thread owns. The clearance tool
// travels as a clone in the request's own field instead.
void clearClearanceTools(Operation& op) {
  op.pocket.clearanceTool = nullptr;
  op.vcarve.clearanceTool = nullptr;
  op.inlay.clearanceTool = nullptr;
  // Not among the three the form names, but read by the generator: it must not be shared either.
  op.moulding.clearanceTool = nullptr;
}

// Runs fill, then restore, also when fill raises.
template <typename Fill, typename Restore>
void fillThenRestore(Fill&& fill, Restore&& restore) {
  try {
    fill();
  } catch (...) {
    // The restore comes before the rethrow, so whoever handles the failure finds the document back
    // on the user's side and sheet.
    restore();
    throw;
  }
  restore();
}

}  // namespace

// Both sizes are known to be positive before the casts, and the product is formed in size_t
// because it can exceed int32: 50000 x 50000 is 2.5 billion.
bool gridComplete(const GridValues& g) {
  return g.w > 0 && g.h > 0 && g.data.size() >= static_cast<size_t>(g.w) * static_cast<size_t>(g.h);
}

GridValues gridValuesOf(const HeightGrid& grid) {
  return GridValues{grid.w, grid.h, grid.ox, grid.oy, grid.cell, grid.data};
}

HeightGridPtr gridFromValues(const GridValues& g) {
  auto grid = std::make_shared<HeightGrid>();
  grid->w = g.w;
  grid->h = g.h;
  grid->ox = g.ox;
  grid->oy = g.oy;
  grid->cell = g.cell;
  grid->data = g.data;
  return grid;
}

CalcRequest buildCalcRequest(AppContext& app, OpKindCode kind, const Operation& operation,
                             const std::vector<int32_t>& sourceIds, int32_t toolpathId) {
  CalcRequest request;
  StockSimRequest sim;
  // Whether a simulation is needed is known only after the filling. If it yields no grid, the
  // request stays as it was filled.
  gatherCalcRequest(app, kind, operation, sourceIds, toolpathId, sim, request);
  if (sim.needed)
    if (HeightGridPtr grid = simulateStockNow(sim)) storeSimulatedStock(request, grid.get());
  return request;
}

void gatherCalcRequest(AppContext& app, OpKindCode kind, const Operation& operation, const std::vector<int32_t>& sourceIds,
                       int32_t toolpathId, StockSimRequest& simRequest, CalcRequest& request) {
  request = CalcRequest{};
  DocumentData& doc = *app.document;
  ActionsState& a = actionsOf(app);
  int32_t side = doc.activeSide, sheet = doc.activeSheet;
  if (const ToolpathData* own = lastToolpathWithId(doc, toolpathId)) {
    side = own->side;
    sheet = own->sheet;
  }
  // The side is switched first and the function calls itself once: the inner call finds the
  // toolpath's side active, skips this block and goes on to the sheet.
  if (doc.job.doubleSided && side != doc.activeSide && (side == 0 || side == 1)) {
    const int32_t oldSide = doc.activeSide;
    // The active relief is put in its slot first because the restore below reads it back from
    // there.
    a.sideReliefs[size_t(clampSide(oldSide))] = a.activeRelief;
    // This must come before activeSide changes: for the active side the lookup returns the active
    // relief, which is still the old side's model.
    ReliefPtr target = reliefOfSide(app, side);
    doc.activeSide = side;
    a.activeRelief = target;
    fillThenRestore([&] { gatherCalcRequest(app, kind, operation, sourceIds, toolpathId, simRequest, request); },
                    [&] {
                      doc.activeSide = oldSide;
                      a.activeRelief = a.sideReliefs[size_t(clampSide(oldSide))];
                    });
    return;
  }
  const int32_t sheets = static_cast<int32_t>(doc.sheets.size());
  // A sheet index that no longer exists is filled on the current sheet; with 3 sheets the valid
  // ones are 0 to 2.
  if (sheet == doc.activeSheet || sheet >= sheets || sheet < 0) {
    fillCalcRequest(app, kind, operation, sourceIds, toolpathId, simRequest, request);
    return;
  }
  const int32_t oldSheet = doc.activeSheet;
  // Component visibility depends on the sheet and matters to the 3D kinds alone. It is decided
  // once, so that the switch and the restore do the same.
  const bool visibility = isModelKind(kind) && a.activeRelief;
  setActiveSheet(doc, sheet);
  if (visibility) applySheetVisibility(app, sheet);
  fillThenRestore([&] { fillCalcRequest(app, kind, operation, sourceIds, toolpathId, simRequest, request); },
                  [&] {
                    setActiveSheet(doc, oldSheet);
                    if (visibility) applySheetVisibility(app, oldSheet);
                  });
}

void fillCalcRequest(AppContext& app, OpKindCode kind, const Operation& operation, const std::vector<int32_t>& sourceIds,
                     int32_t toolpathId, StockSimRequest& simRequest, CalcRequest& request) {
  request = CalcRequest{};
  const DocumentData& doc = *app.document;
  request.kind = kind;
  request.operation = operation;
  clearClearanceTools(request.operation);
  request.sourceIds = sourceIds;
  request.setup = calcParams(app);
  // The request must share nothing with the main thread, so a model test that came with the
  // parameters is not carried along.
  request.setup.insideModel = nullptr;

  request.tool = toolWithCutData(app, operation.toolIdx, operation.rates, operation.ratesCustom);
  // The clearance tool index counts from 1, with 0 for none, so index 1 is tool 0 of the library.
  // It gets default rates, as the operation's custom rates belong to its main tool.
  if (operation.clearanceToolIdx > 0)
    request.clearanceTool = toolWithCutData(app, operation.clearanceToolIdx - 1, ToolRates{}, false);

  request.paths = operationPaths(app, sourceIds);
  request.pathOwners = operationPathOwners(app, sourceIds);
  request.stock = stockRect(doc.job);
  request.topZ = 0;
  request.stockTopZ = jobStockTopZ(doc.job);
  request.rest = operation.rest && kind != OpKindCode::threadMill;
  request.clampToBottom = operation.spoilBoard == SpoilBoardMode::stop;
  request.toolpathId = toolpathId;

  // In a double-sided job the side has already been switched to the toolpath's. In a single-sided
  // one it may differ, but sheetAvoidShapes then ignores it.
  int32_t side = doc.activeSide;
  if (const ToolpathData* own = lastToolpathWithId(doc, toolpathId)) side = own->side;
  request.avoidShapes = sheetAvoidShapes(app, side, doc.activeSheet);
  if (operation.keepTabs && (kind == OpKindCode::profile || kind == OpKindCode::pocket || isModelKind(kind)))
    request.modelTabs = sheetModelTabCuts(app, side, doc.activeSheet, true);
  if (kind == OpKindCode::photoVCarve || kind == OpKindCode::laserPicture) fillPicture(app, sourceIds, request.picture);
  request.projectOnSurface = operation.project && !isModelKind(kind) && kind != OpKindCode::threadMill;

  if (isModelKind(kind)) {
    const MachiningModel material = materialHeightGrid(app, true);
    request.surfaceGrid = gridValuesOf(*material.grid);
    request.surfaceTopZ = material.top;
    request.surfaceBottomZ = material.bottom;
    request.surfaceOffset = material.base;
    // This comes after materialHeightGrid, which fits the relief to the stock first; the finer
    // grid is then measured on the fitted model.
    const ReliefPtr& model = actionsOf(app).activeRelief;
    if (kind == OpKindCode::finish3d && model && !model->components.empty()) describeFineGrid(app, operation, *request.tool, request);
  }
  // Draping and rest machining both start from the stock the earlier toolpaths left. simRequest is
  // assigned nowhere else, so the caller must pass in an empty one.
  if (request.projectOnSurface || request.rest) {
    StockBefore before = gatherStockBefore(app, operation, toolpathId);
    request.stockStamp = before.stamp;
    simRequest = std::move(before.sim);
  }
}

void storeSimulatedStock(CalcRequest& request, const HeightGrid* grid) {
  if (!grid) return;
  // A draped operation with rest needs the same heights in both grids, so both conditions are
  // tested and the grid may be copied twice.
  if (request.projectOnSurface) {
    request.surfaceGrid = gridValuesOf(*grid);
    request.surfaceTopZ = request.topZ;
  }
  if (request.rest) request.stockGrid = gridValuesOf(*grid);
}

ReliefPtr reliefOfSide(AppContext& app, int32_t side) {
  syncReliefToStock(app);
  return reliefOfSideAsPlaced(app, side);
}

ReliefPtr reliefOfSideAsPlaced(AppContext& app, int32_t side) {
  ActionsState& a = actionsOf(app);
  if (!a.activeRelief) return nullptr;
  const DocumentData& doc = *app.document;
  // For the active side the slot may be out of date, so the active relief itself is returned. A
  // side other than 0 or 1 has no slot and gets the same model.
  if (side == doc.activeSide || (side != 0 && side != 1)) return a.activeRelief;
  const Relief& current = *a.activeRelief;
  ReliefPtr& slot = a.sideReliefs[size_t(side)];
  // The other side's model is created on first use, at the active model's origin, and then resized
  // to the active model's extent.
  if (!slot) {
    const Job base = baseJob(doc);
    slot = newRelief(base.width, base.height, current.ox, current.oy, jobResolutionCells(doc.job));
    resizeReliefGrid(*slot, current.width, current.height);
  }
  // Differences up to 1e-6 count as rounding and cause no move. A slot at 0 beside a current
  // origin of -50 is shifted by -50.
  if (std::fabs(slot->ox - current.ox) > 1e-6 || std::fabs(slot->oy - current.oy) > 1e-6)
    translateRelief(*slot, current.ox - slot->ox, current.oy - slot->oy);
  if (slot->width != current.width || slot->height != current.height)
    resizeReliefGrid(*slot, current.width, current.height);
  return slot;
}

std::vector<Path> operationPaths(const AppContext& app, const std::vector<int32_t>& sourceIds) {
  std::vector<Path> out;
  for (int32_t id : sourceIds)
    if (DocObject obj = findObject(*app.document, id))
      for (Path& p : objectCutPaths(*obj)) out.push_back(std::move(p));
  return out;
}

// Must stay aligned with operationPaths: both walk the ids in order, skip those without an object
// and rely on objectCutPaths. Object 7 with two paths followed by object 9 with one gives 7, 7, 9.
std::vector<int32_t> operationPathOwners(const AppContext& app, const std::vector<int32_t>& sourceIds) {
  std::vector<int32_t> out;
  for (int32_t id : sourceIds)
    if (DocObject obj = findObject(*app.document, id)) out.insert(out.end(), objectCutPaths(*obj).size(), obj->id);
  return out;
}

void objectAvoidShapes(const DocObjectData& object, std::vector<AvoidShape>& shapes) {
  // A marked object becomes one shape made of its closed paths, and its children are not visited
  // on their own. Open paths and rings under three points enclose nothing; if no ring is left, no
  // shape is added.
  if (object.avoid) {
    AvoidShape shape;
    for (const Path& p : objectPaths(object)) {
      if (!p.closed) continue;
      Polyline ring = flattenPath(p, 0.01);
      if (ring.size() >= 3) shape.polys.push_back(std::move(ring));
    }
    if (shape.polys.empty()) return;
    shape.clearance = object.clearance;
    shape.kind = object.passOver ? 1 : 0;
    shapes.push_back(std::move(shape));
    return;
  }
  // An unmarked group passes the question on, so a marked child inside it still keeps the tool
  // out.
  if (object.kind == ObjKind::group)
    for (const DocObject& child : object.children)
      if (child) objectAvoidShapes(*child, shapes);
}

// Sheet and side are tested on top-level objects; children go with their group. The side counts in
// a double-sided job only.
std::vector<AvoidShape> sheetAvoidShapes(const AppContext& app, int32_t side, int32_t sheet) {
  std::vector<AvoidShape> out;
  const DocumentData& doc = *app.document;
  for (const DocObject& obj : doc.objects)
    if (obj && obj->sheet == sheet && (!doc.job.doubleSided || obj->side == side)) objectAvoidShapes(*obj, out);
  return out;
}

MachiningModel materialHeightGrid(AppContext& app, bool topZero) {
  syncReliefToStock(app);
  const Job& job = app.document->job;
  // With topZero a thickness of 18 gives a top of 0 and a bottom of -18; otherwise the job's own
  // heights apply.
  const double top = topZero ? 0.0 : jobStockTopZ(job);
  const double bottom = topZero ? -job.thickness : jobStockBottomZ(job);
  Relief& model = *actionsOf(app).activeRelief;
  if (model.components.empty()) {
    const Bounds stock = stockRect(job);
    return flatMachiningModel(job.width, job.height, stock.minX, stock.minY, model.cell, top, top, bottom);
  }
  return reliefMachiningModel(model, top, bottom, 0);
}

void applySheetVisibility(AppContext& app, int32_t sheet) {
  ActionsState& a = actionsOf(app);
  const DocumentData& doc = *app.document;
  for (const ReliefPtr& model : a.sideReliefs) {
    if (!model) continue;
    for (const ComponentPtr& c : allComponents(*model)) {
      const Layer layer = doc.layers.empty() ? nullptr : layerById(doc, c->layerId);
      // The component's sheet counts from 1 and the parameter from 0, so a component on sheet 2
      // shows for index 1; a component sheet of 0 means it belongs to no particular one. A
      // component without a known layer counts as visible.
      const bool leftOut = (layer && !layer->visible) || (c->sheet > 0 && c->sheet != sheet + 1);
      // An unchanged component is passed over, so a repeated call does not mark the relief as
      // dirty.
      if (leftOut == c->viewHidden) continue;
      c->viewHidden = leftOut;
      model->dirty = true;
      if (model == a.activeRelief) a.modelChanged = true;
    }
  }
}

}  // namespace mirsel
