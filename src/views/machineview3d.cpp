#include "views/machineview3d.h"

#include <memory>

#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "views/batches.h"

namespace mirsel {

namespace {

Machine3DSources defaultMachine3DSources() {
  Machine3DSources s;
  s.machineSimCurrent = [](AppContext&) { return true; };
  s.buildMachineSim = [](AppContext&) {};
  s.followMachineJob = [](AppContext&) {};
  s.machineSim = [](AppContext&) -> StockSim* { return nullptr; };
  s.machineSimShown = [](AppContext&) { return false; };
  s.machineJobShown = [](AppContext&) { return false; };
  s.dropMachineSim = [](AppContext&) {};
  s.jobToolpathIds = [](AppContext&) { return std::vector<int32_t>{}; };
  s.programToolpathCount = [](AppContext&) { return int32_t(0); };
  s.programLines = [](AppContext&) { return std::shared_ptr<LineBatch>{}; };
  s.machinePosition = [](AppContext&) { return MachinePosition3D{}; };
  s.beyondTravel = [](AppContext&) { return false; };
  s.machineTool = [](AppContext&) { return Tool{}; };
  s.toolMesh = [](AppContext&, const Tool&, bool) { return std::shared_ptr<MeshBatch>{}; };
  s.toolSpin = [](AppContext&, const Tool&, bool, double) { return 0.0; };
  s.jobActive = [](AppContext&) { return false; };
  s.currentMoveRapid = [](AppContext&) { return false; };
  s.probeMarkerShown = [](AppContext&) { return false; };
  s.spoilboardDepth = [](AppContext&, const ToolpathData&) { return 0.0; };
  return s;
}

}  // namespace

Machine3DSources& machine3DSources(AppContext& app) {
  if (!app.machine3DSources)
    app.machine3DSources = std::make_shared<Machine3DSources>(defaultMachine3DSources());
  return *app.machine3DSources;
}

void resetMachine3DSources(AppContext& app) { app.machine3DSources.reset(); }

}  // namespace mirsel
