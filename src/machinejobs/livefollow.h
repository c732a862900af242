// Following the machine along its job: where the controller's reports put it on the job's path,
// the simulated stock cut as far as the machine really is, the tool's smoothed position and the
// tool in the spindle. Main thread; the Machine view draws what this finds.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "machinejobs/jobsim.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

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

}  // namespace mirsel
