// The machine's side of the job in the 3D view: the stock cut as far as the machine really is,
// found from the controller's reports on the job's path; the job's toolpaths as lines; the travel
// box, the bed and the touch plate; and the tool at the machine's position, turning with the
// spindle. Each batch is kept with the text of what it was built from and rebuilt only when that
// text changes. Main thread; the batches are drawn by the 3D view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "machinejobs/jobsim.h"
#include "tools/tool.h"
#include "views/batches.h"

namespace mirsel {

struct AppContext;

// The bed, the touch plate and bare tool metal, as the Machine view and the probing picture both
// draw them.
inline constexpr Rgba8 kMachineBedColour{190, 160, 112, 255};
inline constexpr Rgba8 kMachinePlateColour{172, 175, 181, 255};
inline constexpr Rgba8 kMachineToolMetalColour{150, 154, 162, 255};

// The batches and the keys they were built for, the spin and the placeholder tool used while probing.
struct MachineViewCache {
  LineBatchRef jobLines, travelBox;
  MeshBatchRef bed, plate, cutter;
  std::string jobLinesKey, travelBoxKey, bedKey, plateKey, cutterKey;
  bool travelBoxBuilt = false, bedBuilt = false;
  double spinAngle = 0;
  double spinTime = 0;
  Tool probeTool;
  double probeToolDiameter = 0;
};
MachineViewCache& machineViewCacheOf(AppContext& app);

// Where the machine lies on the job's moves: found, the move and the fraction along it.
struct JobMoveHit {
  bool found = false;
  int32_t move = 0;
  double fraction = 0;
};
JobMoveHit nearestJobMove(const std::vector<LiveMove>& moves, int32_t start, double startFraction, int32_t reach,
                          Vec3 point);

// Forgets where the machine was found: a job is loaded into the simulation afresh.
void resetLiveFollowing(AppContext& app);
// Once a frame in the Machine view: finds the machine on the job's path and cuts the simulated stock
// up to where the view shows it.
void advanceLiveStock(AppContext& app);

struct SmoothedPositions {
  bool valid = false;
  Vec3 work, machine;
};
SmoothedPositions smoothedPositions(AppContext& app);

struct MachineToolPos {
  bool valid = false;
  Vec3 position;
};
MachineToolPos machineToolPosition(AppContext& app);
// The tool drawn in the spindle; empty for none.
Tool machineTool(AppContext& app);
// The tool's position lies past the machine's travel by more than 0.05 mm.
bool machineToolOutsideTravel(AppContext& app);

LineBatchRef jobLinesBatch(AppContext& app);
// Null when the machine's travel is not known.
LineBatchRef travelBoxLines(AppContext& app);
MeshBatchRef bedSlabMesh(AppContext& app);
MeshBatchRef probePlateMesh(AppContext& app);
MeshBatchRef cutterMesh(AppContext& app, const Tool& tool, bool outside);
// The solid of a tool, tip at the origin, axis z, filled into the batch.
void buildCutterSolid(const ToolData& tool, MeshBatch& batch);
// How far the tool has turned (radians) about z this frame; direction +1 counter-clockwise.
double spinAngle(AppContext& app, const Tool& tool, bool turning, double direction);
Mat4 spinTransform(AppContext& app, const Tool& tool, bool turning, double direction);
// How high above the work the laser head is drawn: none with a focal length, else 25 mm.
double laserHeadLift(const ToolData& tool);

}  // namespace mirsel
