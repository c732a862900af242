// The application's side of the machines: the job heights and the calculation values every toolpath
// starts from, the motion limits that machining times use and the cache of those times, the machine
// list with its file, its items for settings transfer and the selected machine, and the console
// log's folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/profiles.h"
#include "toolpaths/opparams.h"
#include "toolpaths/timeplan.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// One source of motion limits that the Machining Time window offers.
struct TimeSourceChoice {
  std::string key;  // "live", "machine:" + a profile's name, or "feeds"
  std::string label;
  bool operator==(const TimeSourceChoice&) const = default;
};

// The remembered time of one toolpath and the five values it was computed from.
struct TimeCacheEntry {
  double storedTime = 0;
  int32_t moveCount = 0;
  double rapidRate = 0;
  std::string source;
  std::string limits;  // the seven limits as text when known, else empty
  double seconds = 0;
};

// Z of the stock top and bottom of the current job (Z zero on the bed or on the material).
double currentStockTopZ(const AppContext& app);
double currentStockBottomZ(const AppContext& app);
// The job-wide values of a calculation: heights, tolerance, path options and the stock rectangle.
OpSetup calcParams(const AppContext& app);

std::vector<TimeSourceChoice> timeSourceChoices(const AppContext& app);
std::string defaultTimeSource(const AppContext& app, const std::vector<TimeSourceChoice>& choices);
// The stored choice while it is still offered, else the default.
std::string currentTimeSource(const AppContext& app);
// All zero for a source that gives no limits.
Kinematics limitsForSource(const AppContext& app, std::string_view key);
Kinematics machineMotionLimits(const AppContext& app);
bool liveMotionKnown(const AppContext& app);
// Seconds to machine the toolpath, from the cache while none of its five values changed.
double toolpathTime(AppContext& app, const ToolpathData& tp);

std::string machinesFile(const AppContext& app);
std::string logsFolder(const AppContext& app);
// The profile's JSON without "uid" and "modified", compact.
std::string machineItemJson(const MachineProfile& p);
// Gives every profile a unique uid, derived from its name where it has none.
void assignMachineUids(std::vector<MachineProfile>& machines);
// Gives every profile a unique uid and stamps `modified` = now on those whose content changed.
void recordMachineItems(std::vector<MachineProfile>& machines, double now);
void recordMachineItems(std::vector<MachineProfile>& machines);
// Hands the console log its folder and the preference's size.
void applyConsoleLog(const AppContext& app);

// Reads the machine list at start-up, adds the demo machines once per configuration, selects the
// machine last used and points the console log at its folder. A file not read whole is kept aside
// as "machines.json.broken" (one status message) before anything is written.
void loadMachines(AppContext& app);
// A copy of the selected machine; an empty list first gets "My machine".
MachineProfile currentMachine(AppContext& app);
// Records and writes the list and remembers the selected machine's name in the preferences.
void saveMachinesAndSelection(AppContext& app);
bool machineConnected(const AppContext& app);

// Typed jog steps in the user's units as millimetres; the default four for a blank text.
std::vector<double> jogStepsFromText(const AppContext& app, std::string_view text);
// Opens the console log in the desktop's default application, or says why not on the status line.
void openConsoleLog(AppContext& app);

}  // namespace mirsel
