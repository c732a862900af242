// Scene passes of the 3D view for the model and the simulated stock: whether toolpaths are drawn on
// the model, the model's base plane laid see-through over them with its outline, the see-through
// ghost of a double-sided job's other side, the exact sweeps of undercutting cutters over the
// stair-stepped simulation, and the see-through drawing of the simulated stock.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "toolpaths/sweptmesh.h"
#include "views/batches.h"
#include "views/cutsweeps.h"
#include "views/toolpathdisplay.h"

namespace mirsel {

struct AppContext;
struct Relief;
struct StockSim;

bool modelToolpathsShown(AppContext& app);
void drawModelTerrain(AppContext& app);

// The other side's model for one build of its ghost mesh.
struct OtherSideModel {
  std::shared_ptr<Relief> relief;
  int32_t rows = 0, cols = 0;
  Affine2 transform;
  Job job;
};
double otherSideHeight(int32_t i, int32_t j, const OtherSideModel& model);
Vec3 otherSidePoint(int32_t i, int32_t j, const OtherSideModel& model);
// Refills the mesh with the other side's model when its key changed (true then); at most about
// 240 x 240 quads, each facing up. Nothing when the job is single-sided or the setting is off.
bool updateOtherSideMesh(AppContext& app, MeshBatch& mesh, std::string& key);
void drawOtherSideModel(AppContext& app);

// Where the cut sweeps come from: a toolpath's swept-cutter mesh (no geometry when it has none), and
// how far the first `moves` of its moves reach along it (the cutter at `at` inside the move under way
// when partial). The program's are the toolpath display cache's.
struct CutSweepSource {
  std::function<ToolpathSweepRef(AppContext&, const Toolpath&)> sweep;
  std::function<SweptProgress(const ToolpathSweepRef&, int32_t moves, bool partial, Vec3 at)> progress;
};
CutSweepSource displayCutSweeps();

// The cut sweeps of the runs whose tools undercut, ready for the cut-sweep pass.
std::vector<CutSweepItem> gatherCutSweepItems(AppContext& app, const StockSim& sim, const CutSweepSource& source);
void drawSimCutterSweeps(AppContext& app, StockSim& sim, double alpha);
void drawSimStockSeeThrough(AppContext& app, StockSim& sim);

}  // namespace mirsel
