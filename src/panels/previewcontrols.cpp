#include "panels/previewcontrols.h"

#include "actions/actionsstate.h"
#include "actions/simstart.h"
#include "panels/panelsstate.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "views/simdriver.h"
#include "views/viewsstate.h"

namespace mirsel {

void startPreview(AppContext& app, uint8_t choice) {
  startSimulation(app, choice, false);
  // Plays no animation: every loaded move is cut at the run-through speed, which is set for the
  // resolution when the user has none yet.
  beginRunToEnd(app, app.settings.simResolution);
  app.edit.mainView = MainView::model3D;
  app.redrawRequested = true;
}

void restartSimulation(AppContext& app, uint8_t choice) {
  startSimulation(app, choice, false);
}

void setSimColorCuts(AppContext& app, bool on) {
  app.settings.simColorCuts = on;
  if (const std::shared_ptr<StockSim>& sim = simStartOf(app).stockSim) sim->colourByMove = on;
}

void setSimResolution(AppContext& app, int32_t cells) {
  rescaleRunSpeed(app, app.settings.simResolution, cells);
  app.settings.simResolution = cells;
  app.settings.simResolutionChosen = true;
  resetPreviewPlayback(app);
  // A note about the old resolution (graphics memory ran out) no longer holds.
  actionsOf(app).graphicsNote.clear();
  dropStockSim(app);
}

void resetPreviewPlayback(AppContext& app) {
  ViewsState& v = viewsOf(app);
  app.edit.simPlaying = app.edit.simRunningToEnd = app.edit.simMovingTo = false;
  v.partialMove = -1;
  v.partialFraction = 0;
  v.dwellMove = -1;
  v.dwellLeft = 0;
  v.toolPositionValid = false;
  PanelsState& panels = panelsOf(app);
  panels.previewSeekMove = 0;
  panels.previewSeekFraction = 0;
  SimStartState& s = simStartOf(app);
  s.simMoveIndex = -1;
  s.simMoveFraction = 0;
  s.simStepMark = false;
  // The next preview loads the toolpaths again rather than taking the stopped one as current.
  actionsOf(app).simCurrent = false;
  app.redrawRequested = true;
}

void rescaleRunSpeed(AppContext& app, int32_t fromCells, int32_t toCells) {
  if (fromCells == toCells || viewsOf(app).simBatch <= 0) return;
  rescaleSimBatch(app, fromCells, toCells);
}

}  // namespace mirsel
