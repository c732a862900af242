// Starting the current job on the machine: the checks made first (tools still to pick, alarm, the
// machine's travel, the way to the home position past avoid areas, lines the controller cannot
// take), each of which ends the start with one status message; then the job goes into its
// simulation and to the link. Also the check-mode switch. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace mirsel {

struct AppContext;

// Whether the job stays inside the machine's travel at the current work zero.
struct TravelCheck {
  bool checked = false;
  bool ok = true;
  std::string message;
};

// The answer of the question Start asks before a job that leaves the machine's travel while the
// controller cannot stop it there; startJob(app, true) is the start it agrees to.
inline constexpr const char* kStartOutsideTravelAnswer = "start-outside-travel";

void startJob(AppContext& app, bool outsideTravelAccepted = false);
// "T3", "the first": the tools of a loaded file the user must still pick.
std::vector<std::string> unknownJobTools(AppContext& app);
TravelCheck checkTravel(AppContext& app);
// Why the job's way to its home position is blocked by an avoid area; empty when it is not.
std::string checkAvoidStart(AppContext& app);
// The longest line the controller takes, in bytes with its line end.
int32_t controllerLineLimit(AppContext& app);
void toggleCheckMode(AppContext& app);

}  // namespace mirsel
