// What the 3D view's Machine view reads of the machine jobs, which sit above this module: the
// machine's simulated stock and the job's state, the loaded G-code program, where the machine is
// and which tool it holds, the tool's model and its spin. Each entry is a replaceable function with
// the answer the program gives while no machine job supplies one (no simulation, no job, no
// program, no position); the machine jobs install theirs in the context at start-up and tests
// install their own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;
struct StockSim;
struct LineBatch;
struct MeshBatch;
struct ToolpathData;

// The machine's position in job coordinates, valid once the controller has reported one.
struct MachinePosition3D {
  bool valid = false;
  Vec3 position;
};

struct Machine3DSources {
  // The Machine view's simulation: kept current for the job, built, and brought to the machine's
  // progress. Defaults: current, nothing, nothing.
  std::function<bool(AppContext&)> machineSimCurrent;
  std::function<void(AppContext&)> buildMachineSim;
  std::function<void(AppContext&)> followMachineJob;
  // The Machine view's simulated stock (null: none), whether it is shown, and whether a job is shown
  // on the machine (its material placed or a job started). Defaults: none, no, no.
  std::function<StockSim*(AppContext&)> machineSim;
  std::function<bool(AppContext&)> machineSimShown;
  std::function<bool(AppContext&)> machineJobShown;
  // Frees the Machine view's simulation and forgets that it held the job's stock, so the next frame
  // builds it again (after the stock resolution went down). Default: nothing.
  std::function<void(AppContext&)> dropMachineSim;
  // The ids of the document toolpaths the machine job runs. Default: none.
  std::function<std::vector<int32_t>(AppContext&)> jobToolpathIds;
  // The loaded G-code program: how many toolpaths it holds (0 none loaded) and its moves as lines.
  // Defaults: 0, none.
  std::function<int32_t(AppContext&)> programToolpathCount;
  std::function<std::shared_ptr<LineBatch>(AppContext&)> programLines;
  // The machine's position, whether the smoothed position lies beyond the travel, and the tool in
  // the machine ("Probe tool" while probing; null none). Defaults: not valid, no, none.
  std::function<MachinePosition3D(AppContext&)> machinePosition;
  std::function<bool(AppContext&)> beyondTravel;
  std::function<Tool(AppContext&)> machineTool;
  // The tool's model (red when beyond the travel); none without one. Default: none.
  std::function<std::shared_ptr<MeshBatch>(AppContext&, const Tool& tool, bool beyond)> toolMesh;
  // The turn about z of the shown tool this frame (radians). Default: 0.
  std::function<double(AppContext&, const Tool& tool, bool spinning, double direction)> toolSpin;
  // Whether a job runs, whether the current move is a rapid, and whether the probe marker is shown.
  // Defaults: no, no, no.
  std::function<bool(AppContext&)> jobActive;
  std::function<bool(AppContext&)> currentMoveRapid;
  std::function<bool(AppContext&)> probeMarkerShown;
  // How deep a toolpath's cuts may reach into the spoilboard below the stock (mm). Default: 0.
  std::function<double(AppContext&, const ToolpathData& toolpath)> spoilboardDepth;
};

// The context's sources, made with the defaults on first use; reset puts every default back.
Machine3DSources& machine3DSources(AppContext& app);
void resetMachine3DSources(AppContext& app);

}  // namespace mirsel
