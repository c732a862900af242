// What the 3D view's Machine view reads of the machine: the machine jobs' simulated stock, the
// job's state, where the machine is and which tool it holds come straight from the machine jobs,
// which sit below this module. What is made above it (the loaded program's lines, the tool's model
// and its spin, drawn by the Machine panel's scene) comes through replaceable functions with the
// answer the program gives while nothing supplies one; the Machine panel installs its own in the
// context at start-up and tests install their own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tools/tool.h"

namespace mirsel {

struct AppContext;
struct StockSim;
struct LineBatch;
struct MeshBatch;

struct Machine3DSources {
  // The loaded G-code program's moves as lines. Default: none.
  std::function<std::shared_ptr<LineBatch>(AppContext&)> programLines;
  // The tool's model (red when beyond the travel); none without one. Default: none.
  std::function<std::shared_ptr<MeshBatch>(AppContext&, const Tool& tool, bool beyond)> toolMesh;
  // The turn about z of the shown tool this frame (radians). Default: 0.
  std::function<double(AppContext&, const Tool& tool, bool spinning, double direction)> toolSpin;
};

// The context's sources, made with the defaults on first use; reset puts every default back.
Machine3DSources& machine3DSources(AppContext& app);
void resetMachine3DSources(AppContext& app);

// The Machine view's simulated stock (null: none), and whether it is shown.
StockSim* machineViewSim(AppContext& app);
bool machineViewSimShown(AppContext& app);
// Frees the Machine view's simulation and forgets that it held the job's stock, so the next frame
// builds it again (after the stock resolution went down).
void dropMachineViewSim(AppContext& app);
// A job is shown on the machine: its material placed or a job started.
bool machineJobShown(AppContext& app);
// The ids of the document toolpaths the machine job runs, and how many toolpaths the loaded
// program holds (0: none loaded).
std::vector<int32_t> machineJobToolpathIds(AppContext& app);
int32_t machineProgramToolpathCount(AppContext& app);
// The job is being followed and the move it is at is a rapid.
bool machineMoveRapid(AppContext& app);
// The touch-plate probing routine runs, so its plate is drawn.
bool probeMarkerShown(AppContext& app);

}  // namespace mirsel
