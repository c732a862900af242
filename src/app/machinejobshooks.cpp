#include "app/machinejobshooks.h"

#include "actions/actionhooks.h"
#include "machine/keepawake.h"
#include "app/shell.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/jobsim.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinescene.h"
#include "machinejobs/savedjob.h"
#include "machineui/consolepanel.h"
#include "machineui/controllersettings.h"
#include "machineui/gamepadcontrol.h"
#include "machineui/gamepadsetup.h"
#include "machineui/jobpanel.h"
#include "machineui/machinepanel.h"
#include "platform/window.h"
#include "ui/workspace.h"
#include "state/machines.h"
#include "views/machineview3d.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installMachineJobsHooks(AppContext& app) {
  MachineJobsHooks& h = machineJobsHooks();
  // The shell's keep-awake step reaches the machine link's service, and its failure text.
  setKeepAwakeHook([](int level) { return setKeepAwake(level); });
  // Jobs from files and saved jobs; the quit prompt's saving step; another project forgets the saved job.
  h.quitSaveStep = [](AppContext& app) { return int(shellOf(app).jobSaveState); };
  h.setQuitSaveStep = [](AppContext& app, int step) { shellOf(app).jobSaveState = step; };
  actionHooks(app).forgetMachineProgram = [](AppContext& app) {
    MachineJobsState& mj = machineJobsOf(app);
    mj.savedJob.reset();
    mj.savedJobPath.clear();
    mj.savedStock = StockSnapshot{};
    mj.startStock = StockSnapshot{};
    mj.resumeToolpath = 0;
  };
  ViewHooks& v = viewHooks(app);
  v.laserBeamTop = [](const Tool& tool) { return tool ? laserHeadLift(*tool) : 0.0; };
  v.machineEnvelopeLines = [](AppContext& app) {
    return currentMachine(app).showEnvelope ? travelBoxLines(app) : LineBatchRef{};
  };
  v.machineBedMesh = [](AppContext& app) { return currentMachine(app).showBed ? bedSlabMesh(app) : MeshBatchRef{}; };
  v.probeMarkerMesh = probePlateMesh;
}

void installMachine3DSources(AppContext& app) {
  // What the Machine panel's scene makes for the Machine view: the loaded program's lines and the
  // tool's model turning with the spindle.
  Machine3DSources& m = machine3DSources(app);
  m.programLines = jobLinesBatch;
  m.toolMesh = cutterMesh;
  m.toolSpin = spinAngle;
}

}  // namespace mirsel
