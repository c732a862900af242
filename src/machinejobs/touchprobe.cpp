#include "machinejobs/touchprobe.h"

#include "state/appcontext.h"

namespace mirsel {

ProbeSetup currentProbeSetup(AppContext&) { return {}; }
ProbeCornerFrame probeCornerPoint(AppContext&) { return {}; }
double probeToolDiameter(AppContext&) { return 6; }
std::string probeAxesText(const ProbeSetup&) { return {}; }
void runZProbe(AppContext&) {}
void probeNewToolZ(AppContext&) {}
void startProbe(AppContext&) {}
void probeBackRightCorner(AppContext&) {}
void stopProbe(AppContext&) {}
void setOriginAtTool(AppContext&) {}
std::vector<std::string> probeRoutineLines(AppContext&, const ProbeSetup&, const GcodeJob&) { return {}; }
void beginProbeRun(AppContext&, bool) {}
std::vector<ProbeSurface> demoProbeSurfaces(AppContext&) { return {}; }
void collectProbeResult(AppContext&, const ControllerStatus&) {}
void takeZProbeResult(AppContext&) {}
void centreBetweenCorners(AppContext&) {}
void endProbeRoutine(AppContext&, const ControllerStatus&) {}

}  // namespace mirsel
