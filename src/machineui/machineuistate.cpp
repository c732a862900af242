/*
 * Creates the machine screens' shared state on first use and readies it for opening Machine Setup
 * or the controller settings.
 */
#include "machineui/machineuistate.h"

#include <memory>

#include "machine/controller.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinestate.h"
#include "state/machines.h"

namespace mirsel {

MachineUiState& machineUiOf(AppContext& app) {
  if (!app.machineUi) app.machineUi = std::make_shared<MachineUiState>();
  return *app.machineUi;
}

void openMachineSetup(AppContext& app) {
  MachineUiState& m = machineUiOf(app);
  m.setupWorking = currentMachine(app);  // also makes the selection valid
  // Read after currentMachine, which may have corrected it, so the index and the working copy
  // match.
  m.setupSelection = app.selectedMachine;
  m.setupJogStepsText = jogStepsText(app, m.setupWorking);
  m.setupShowsList = true;
  m.machineSetup.open = true;
  m.machineSetup.setUp = false;
}

void openControllerSettings(AppContext& app) {
  MachineUiState& m = machineUiOf(app);
  machineJobsOf(app).settingEdits.clear();
  m.settingsFilter.clear();
  m.controllerSettings.open = true;
  m.controllerSettings.setUp = false;
  // Asks for the settings only when a controller is connected to answer.
  if (machineConnected(app)) postToLink(MsgKind::mkQuerySettings);
}

}  // namespace mirsel
