// Touch-plate probing on a connected controller: the probing choices gathered from the preferences,
// the machine and the job; the operator's probe actions, which post G-code texts and never wait; and
// the per-frame steps that take the controller's contacts, set the work zero and end a routine.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/demo.h"
#include "machine/link.h"
#include "post/gcodewriter.h"

namespace mirsel {

struct AppContext;

// The stock corner an X/Y routine probes, in job coordinates, with the directions from it into the
// stock (+1 or -1 on each axis).
struct ProbeCornerFrame {
  double x = 0, y = 0;
  double dirX = 1, dirY = 1;
};

// The setup of the next probe: preferences, the selected machine and the job's origin and Z zero.
ProbeSetup currentProbeSetup(AppContext& app);
ProbeCornerFrame probeCornerPoint(AppContext& app);
// The probing tool's diameter in mm: the override, else the current toolpath's tool, else the first
// toolpath's tool, else 6.
double probeToolDiameter(AppContext& app);
// "X", "Y", "Z" for the ticked axes, in that order.
std::string probeAxesText(const ProbeSetup& setup);

// The operator's actions. All but stopProbe do nothing unless the machine is connected, idle or
// jogging, and no job runs or stops.
void runZProbe(AppContext& app);
void probeNewToolZ(AppContext& app);
void startProbe(AppContext& app);
void probeBackRightCorner(AppContext& app);
void stopProbe(AppContext& app);
void setOriginAtTool(AppContext& app);

// A routine's controller lines: the probing text up to its first program pause, comments stripped,
// empty lines dropped.
std::vector<std::string> probeRoutineLines(AppContext& app, const ProbeSetup& setup, const GcodeJob& job);
// Starts following a Z probe (xy false) or an X/Y routine (xy true).
void beginProbeRun(AppContext& app, bool xy);
// The faces the demo controller's probe can touch for the current run, in machine coordinates.
std::vector<ProbeSurface> demoProbeSurfaces(AppContext& app);

// The per-frame steps: one new contact of a routine per frame; the result of a single Z probe; the
// zero half way between two probed corners; the end of a routine.
void collectProbeResult(AppContext& app, const ControllerStatus& s);
void takeZProbeResult(AppContext& app);
void centreBetweenCorners(AppContext& app);
void endProbeRoutine(AppContext& app, const ControllerStatus& s);

}  // namespace mirsel
