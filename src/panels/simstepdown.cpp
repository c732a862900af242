/*
 * Lowers the stock simulation's resolution by one step and lets the running simulations go.
 * stepDownSimResolution first makes sure that a lower step exists and that a simulation shows,
 * then resets the playback and drops both simulations before it changes and saves the setting.
 * Finally it leaves a note and a status text for the user.
 */
#include "panels/simstepdown.h"

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/simstart.h"
#include "panels/previewcontrols.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "views/machineview3d.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// A started simulation without stockSim counts just while the preview form is open.
bool previewShowing(AppContext& app) {
  const SimStartState& s = simStartOf(app);
  return s.stockSim || (app.formKind == FormKind::preview && s.simStarted);
}

bool machineViewShowing(AppContext& app) {
  return machineViewSim(app) != nullptr || app.edit.mainView == MainView::machine;
}

// The OpenGL backend names no device; the sentence goes without it then.
std::string graphicsDeviceInfo() {
  return {};
}

}  // namespace

bool stepDownSimResolution(AppContext& app) {
  const int i = nearestSimResolution(app.settings.simResolution);
  // Index 0 is the lowest step. From index 3 the labels and the new value are those of index 2.
  if (i == 0 || !(previewShowing(app) || machineViewShowing(app))) return false;
  const std::vector<std::string>& labels = simResolutionLabels();
  const std::string& from = labels[size_t(i)];
  const std::string& to = labels[size_t(i - 1)];
  const std::string info = graphicsDeviceInfo();

  resetPreviewPlayback(app);
  dropStockSim(app);
  dropMachineViewSim(app);

  const int32_t r0 = app.settings.simResolution;
  const int32_t r1 = simResolutionStep(i - 1);
  // Needs the old and the new resolution, so it gets both before the setting is overwritten.
  rescaleRunSpeed(app, r0, r1);
  app.settings.simResolution = r1;
  saveSettings(app);

  std::string notice = "The graphics memory ran out at " + from + ", so the resolution went down to " + to +
                       ". Play or Preview again to see the stock at it.";
  if (!info.empty()) notice += " (Graphics memory: " + info + ".)";
  actionsOf(app).graphicsNote = std::move(notice);
  setStatus(app, "Graphics memory full at " + from + ": the stock resolution went down to " + to);
  return true;
}

}  // namespace mirsel
