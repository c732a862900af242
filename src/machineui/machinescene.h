// The machine's side of the job in the 3D view: the job's toolpaths as lines, the travel box, the
// bed and the touch plate, and the tool at the machine's position, turning with the spindle. Each
// batch is kept with the text of what it was built from and rebuilt only when that text changes.
// Main thread; the batches are drawn by the 3D view.
#pragma once

#include <memory>
#include <string>

#include "geometry/types.h"
#include "tools/tool.h"
#include "views/batches.h"

namespace mirsel {

struct AppContext;

// The bed, the touch plate and bare tool metal, as the Machine view and the probing picture both
// draw them.
inline constexpr Rgba8 kMachineBedColour{190, 160, 112, 255};
inline constexpr Rgba8 kMachinePlateColour{172, 175, 181, 255};
inline constexpr Rgba8 kMachineToolMetalColour{150, 154, 162, 255};

// The batches and the keys they were built for, and the spin.
struct MachineViewCache {
  LineBatchRef jobLines, travelBox;
  MeshBatchRef bed, plate, cutter;
  std::string jobLinesKey, travelBoxKey, bedKey, plateKey, cutterKey;
  bool travelBoxBuilt = false, bedBuilt = false;
  double spinAngle = 0;
  double spinTime = 0;
};
MachineViewCache& machineViewCacheOf(AppContext& app);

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
