#include "app/machinejobshooks.h"

#include <cstdint>
#include <vector>

#include "actions/actionhooks.h"
#include "machine/keepawake.h"
#include "app/shell.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/jobsim.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/livefollow.h"
#include "machineui/machinescene.h"
#include "machinejobs/savedjob.h"
#include "machineui/consolepanel.h"
#include "machineui/controllersettings.h"
#include "machineui/gamepadcontrol.h"
#include "machineui/gamepadsetup.h"
#include "machineui/jobpanel.h"
#include "machineui/machinepanel.h"
#include "platform/window.h"
#include "simulation/stocksim.h"
#include "ui/workspace.h"
#include "state/machines.h"
#include "views/machineview3d.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installMachineJobsHooks() {
  MachineJobsHooks& h = machineJobsHooks();
  // The shell's keep-awake step reaches the machine link's service, and its failure text.
  setKeepAwakeHook([](int level) { return setKeepAwake(level); });
  // Jobs from files and saved jobs; the quit prompt's saving step; another project forgets the saved job.
  h.quitSaveStep = [](AppContext& app) { return int(shellOf(app).jobSaveState); };
  h.setQuitSaveStep = [](AppContext& app, int step) { shellOf(app).jobSaveState = step; };
  actionHooks().forgetMachineProgram = [](AppContext& app) {
    MachineJobsState& mj = machineJobsOf(app);
    mj.savedJob.reset();
    mj.savedJobPath.clear();
    mj.savedStock = StockSnapshot{};
    mj.startStock = StockSnapshot{};
    mj.resumeToolpath = 0;
  };
  ViewHooks& v = viewHooks();
  v.laserBeamTop = [](const Tool& tool) { return tool ? laserHeadLift(*tool) : 0.0; };
  v.machineEnvelopeLines = [](AppContext& app) {
    return currentMachine(app).showEnvelope ? travelBoxLines(app) : LineBatchRef{};
  };
  v.machineBedMesh = [](AppContext& app) { return currentMachine(app).showBed ? bedSlabMesh(app) : MeshBatchRef{}; };
  v.probeMarkerMesh = probePlateMesh;
}

void installMachine3DSources(AppContext& app) {
  Machine3DSources& m = machine3DSources(app);
  m.machineSimCurrent = stockKeyMatches;
  m.buildMachineSim = prepareJobSimulation;
  m.machineSim = [](AppContext& app) { return machineJobsOf(app).jobSim.get(); };
  m.dropMachineSim = [](AppContext& app) {
    MachineJobsState& mj = machineJobsOf(app);
    if (mj.jobSim) releaseSimGpu(*mj.jobSim);
    mj.jobSim.reset();
    mj.liveEnabled = false;
  };
  // The machine's side of the job in the Machine view: the stock cut live, the job's lines, the
  // travel box, the bed, the touch plate and the tool at the machine.
  m.followMachineJob = advanceLiveStock;
  m.machineSimShown = [](AppContext& app) { return machineJobsOf(app).liveEnabled; };
  m.machineJobShown = [](AppContext& app) {
    const MachineJobsState& mj = machineJobsOf(app);
    return mj.stockPlaced || (mj.job && mj.liveJobId > 0);
  };
  m.jobToolpathIds = [](AppContext& app) {
    const MachineJobsState& mj = machineJobsOf(app);
    return mj.job ? mj.job->toolpathIds : std::vector<int32_t>{};
  };
  m.programToolpathCount = [](AppContext& app) {
    const MachineJobsState& mj = machineJobsOf(app);
    return mj.job ? int32_t(mj.job->toolpaths.size()) : int32_t(0);
  };
  m.programLines = jobLinesBatch;
  m.machinePosition = [](AppContext& app) {
    const MachineToolPos p = machineToolPosition(app);
    return MachinePosition3D{p.valid, p.position};
  };
  m.beyondTravel = machineToolOutsideTravel;
  m.machineTool = machineTool;
  m.toolMesh = cutterMesh;
  m.toolSpin = spinAngle;
  m.jobActive = [](AppContext& app) { return jobActive(app); };
  m.currentMoveRapid = [](AppContext& app) {
    const MachineJobsState& mj = machineJobsOf(app);
    return mj.tracking && mj.shownMove >= 0 && mj.shownMove < int32_t(mj.liveMoves.size()) &&
           mj.liveMoves[size_t(mj.shownMove)].noCut;
  };
  m.probeMarkerShown = [](AppContext& app) { return machineJobsOf(app).probe.routineActive; };
}

}  // namespace mirsel
