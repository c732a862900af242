// One operation's calculation as a self-contained value: everything the calculation reads is copied
// out of the document on the main thread into a CalcRequest, which can then cross to the worker
// without sharing anything with the main thread. Also the document queries that filling it needs
// (the paths and keep-out areas of the sources, the material as the 3D operations take it, the
// model of each job side). Every Z inside a request is top-zero: the material top is 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actions/operation.h"
#include "actions/stockbefore.h"
#include "document/document.h"
#include "geometry/avoid.h"
#include "geometry/types.h"
#include "operations/modeltabs.h"
#include "relief/relief.h"
#include "relief/snapshot.h"
#include "toolpaths/machmodel.h"
#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// A height grid as plain values; empty (w 0) when not filled.
struct GridValues {
  int32_t w = 0, h = 0;
  double ox = 0, oy = 0;
  double cell = 0;
  std::vector<float> data;  // row by row, lowest row first
};
// w > 0 and at least w x h heights.
bool gridComplete(const GridValues& g);
GridValues gridValuesOf(const HeightGrid& grid);
// A new grid of the values; the caller checked gridComplete.
HeightGridPtr gridFromValues(const GridValues& g);

// The picture of a picture-based operation; empty (width 0) otherwise.
struct CalcPicture {
  int32_t width = 0, height = 0;
  std::string rgba;  // four bytes per pixel, top row first
  Vec2 origin;       // mm: the object's bitmap origin
  Vec2 size;         // mm
};

// One model tab as a toolpath must leave it standing.
using ModelTabCut = ModelTabZone;

struct CalcRequest {
  OpKindCode kind{};
  Operation operation;  // a copy whose clearance tools are none
  std::vector<int32_t> sourceIds;
  OpSetup setup;  // model test empty
  // Clones of the library's tools with the operation's cutting data, never changed once filled:
  // copies of the request may share them, the library never does.
  std::shared_ptr<const ToolData> tool;
  std::shared_ptr<const ToolData> clearanceTool;  // none without clearance tool
  std::vector<Path> paths;
  std::vector<int32_t> pathOwners;
  bool projectOnSurface = false;
  bool rest = false;
  Bounds stock;
  double topZ = 0;
  double stockTopZ = 0;  // machine Z of the material top
  GridValues stockGrid;
  GridValues surfaceGrid;
  double surfaceTopZ = 0, surfaceBottomZ = 0, surfaceOffset = 0;
  // A finer model grid for 3D Finishing; fineShapes empty when none is wanted.
  std::vector<ComponentSnapshot> fineShapes;
  double fineX0 = 0, fineY0 = 0, fineCell = 0;
  int32_t fineCols = 0, fineRows = 0;
  int32_t toolpathId = 0;
  int32_t stockStamp = 0;
  CalcPicture picture;
  std::vector<AvoidShape> avoidShapes;
  std::vector<ModelTabCut> modelTabs;
  bool clampToBottom = false;
};

// Fills a request completely, running the stock simulation at once when it needs one.
CalcRequest buildCalcRequest(AppContext& app, OpKindCode kind, const Operation& operation,
                             const std::vector<int32_t>& sourceIds, int32_t toolpathId);
// Fills the request on the operation's side and sheet (a recalculated toolpath's own) and puts the
// document back afterwards, also when filling fails; simRequest describes the simulation to run
// first, or stays empty.
void gatherCalcRequest(AppContext& app, OpKindCode kind, const Operation& operation, const std::vector<int32_t>& sourceIds,
                       int32_t toolpathId, StockSimRequest& simRequest, CalcRequest& request);
// Fills the request for the document's current side and sheet.
void fillCalcRequest(AppContext& app, OpKindCode kind, const Operation& operation, const std::vector<int32_t>& sourceIds,
                     int32_t toolpathId, StockSimRequest& simRequest, CalcRequest& request);
// The simulated stock into the surface (draping) and stock (rest) grids; nothing for none.
void storeSimulatedStock(CalcRequest& request, const HeightGrid* grid);

// The 3D model of a job side, kept on the current model's lattice.
ReliefPtr reliefOfSide(AppContext& app, int32_t side);
// The same without first fitting the current model to the job's stock: the model of a side where
// it lies now, the other side's kept level with the current one.
ReliefPtr reliefOfSideAsPlaced(AppContext& app, int32_t side);
// The machinable paths of the source objects in order, and the id of each path's object.
std::vector<Path> operationPaths(const AppContext& app, const std::vector<int32_t>& sourceIds);
std::vector<int32_t> operationPathOwners(const AppContext& app, const std::vector<int32_t>& sourceIds);
// The keep-out shapes of an object tree, appended.
void objectAvoidShapes(const DocObjectData& object, std::vector<AvoidShape>& shapes);
std::vector<AvoidShape> sheetAvoidShapes(const AppContext& app, int32_t side, int32_t sheet);
// The material as the 3D operations take it: the current side's model clamped into the stock, or a
// flat block at the top when the side has no components.
MachiningModel materialHeightGrid(AppContext& app, bool topZero);
// Leaves out the components of hidden layers and of sheets other than the given one, on both sides.
void applySheetVisibility(AppContext& app, int32_t sheet);

}  // namespace mirsel
