/*
 * Answers the 3D view's questions about the machine from the machine jobs' current state, and
 * keeps the replaceable drawing sources in the context. The answers are read afresh on each call;
 * only the source functions and dropMachineViewSim change anything.
 */
#include "views/machineview3d.h"

#include <memory>

#include "machinejobs/machinestate.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "views/batches.h"

namespace mirsel {

namespace {

// Each source gets a callable, because calling an empty std::function throws; the view can call
// them without checking.
Machine3DSources defaultMachine3DSources() {
  Machine3DSources s;
  s.programLines = [](AppContext&) { return std::shared_ptr<LineBatch>{}; };
  s.toolMesh = [](AppContext&, const Tool&, bool) { return std::shared_ptr<MeshBatch>{}; };
  s.toolSpin = [](AppContext&, const Tool&, bool, double) { return 0.0; };
  return s;
}

}  // namespace

Machine3DSources& machine3DSources(AppContext& app) {
  if (!app.machine3DSources)
    app.machine3DSources = std::make_shared<Machine3DSources>(defaultMachine3DSources());
  return *app.machine3DSources;
}

// References obtained earlier must not be used after this; the next request makes a new set of
// defaults.
void resetMachine3DSources(AppContext& app) { app.machine3DSources.reset(); }

StockSim* machineViewSim(AppContext& app) { return machineJobsOf(app).jobSim.get(); }

bool machineViewSimShown(AppContext& app) { return machineJobsOf(app).liveEnabled; }

void dropMachineViewSim(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  // The GPU side is released while the simulation still exists, before the reset lets go of it.
  if (mj.jobSim) releaseSimGpu(*mj.jobSim);
  mj.jobSim.reset();
  mj.liveEnabled = false;
}

bool machineJobShown(AppContext& app) {
  const MachineJobsState& mj = machineJobsOf(app);
  // Placed material is enough by itself, but a job counts only once it has a live id above 0.
  return mj.stockPlaced || (mj.job && mj.liveJobId > 0);
}

std::vector<int32_t> machineJobToolpathIds(AppContext& app) {
  const MachineJobsState& mj = machineJobsOf(app);
  return mj.job ? mj.job->toolpathIds : std::vector<int32_t>{};
}

int32_t machineProgramToolpathCount(AppContext& app) {
  const MachineJobsState& mj = machineJobsOf(app);
  return mj.job ? int32_t(mj.job->toolpaths.size()) : int32_t(0);
}

bool machineMoveRapid(AppContext& app) {
  const MachineJobsState& mj = machineJobsOf(app);
  // Both bounds are tested before indexing, so a negative move or one past the list's end gives
  // false.
  return mj.tracking && mj.shownMove >= 0 && mj.shownMove < int32_t(mj.liveMoves.size()) &&
         mj.liveMoves[size_t(mj.shownMove)].noCut;
}

bool probeMarkerShown(AppContext& app) { return machineJobsOf(app).probe.routineActive; }

}  // namespace mirsel
