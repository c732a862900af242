// The application's one stock simulation of the current job: kept matched to the stock, loaded with
// the chosen toolpaths (in a double-sided job the other side first, each side in list order), and
// where the tool stands. The Preview form and the frame start it; stepping and drawing belong to
// the simulation and the views. Main thread, with the drawing context current.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;
struct StockSim;

// What the simulation start keeps between frames. The change mark simCurrent and workPending are
// in the actions' record; the animation's play flags are the views'.
struct SimStartState {
  std::shared_ptr<StockSim> stockSim;
  std::vector<int32_t> simToolpathIds;  // in load order
  std::vector<Toolpath> simToolpaths;
  uint8_t simChoice = 0;  // the last start's choice: 0 visible, 1 the current toolpath, 2 all
  bool simStarted = false;
  bool simHasMoves = false;
  bool simStepMark = false;
  int32_t simMoveIndex = -1;
  double simMoveFraction = 0;
  Vec3 simToolPosition;
};
SimStartState& simStartOf(AppContext& app);

// The simulation for the current stock: made when missing or stale (its GPU objects freed first),
// kept with its cut state while the stock and its material stay; a material change redraws the
// uncut block in the new material.
StockSim& ensureStockSim(AppContext& app);
// Loads the chosen toolpaths (which as simChoice); keepStock keeps what was cut so far.
void startSimulation(AppContext& app, uint8_t which, bool keepStock);
// The tool's place at the current simulation step; (0, 0, 0) without moves.
Vec3 simulationToolPosition(AppContext& app);
// The frame's step when the Preview form opens: the 3D view, and a start unless the loaded
// simulation is still current.
void enterPreview(AppContext& app);
// The frame's step when the side changes under an open Preview form.
void resimulateForSide(AppContext& app);
// The views' cached toolpath geometry is freed; a new start draws from fresh geometry.
void clearToolpathViewCache(AppContext& app);
// Frees the simulation with its GPU objects (a new project, a lost context).
void dropStockSim(AppContext& app);
bool isTwoSided(const AppContext& app);

}  // namespace mirsel
