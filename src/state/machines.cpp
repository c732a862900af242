/*
 * Chooses the motion limits behind a machining time, remembers the computed times, and loads,
 * stamps and saves the machine list. A time source travels as a text key: timeSourceChoices lists
 * the usable ones, currentTimeSource settles on one, and limitsForSource turns it back into limits
 * for toolpathTime. The shared state lives in AppContext, chiefly machines, the selectedMachine
 * index into it, timeCache and settings. Profiles need their uids before their items are
 * remembered or stamped, because both steps are given the uid.
 */
#include "state/machines.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>

#include "base/floattext.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "document/calcsetup.h"
#include "machine/console.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "state/settingsfile.h"
#include "state/units.h"

namespace mirsel {

namespace {

// Null for an empty list or an index out of range. The pointer leads into app.machines, so it must
// not be kept across a change of that list.
const MachineProfile* selectedProfile(const AppContext& app) {
  const int32_t i = app.selectedMachine;
  return i >= 0 && static_cast<size_t>(i) < app.machines.size() ? &app.machines[i] : nullptr;
}

Kinematics profileLimits(const MachineProfile& p) {
  const std::map<int32_t, std::string> settings(p.motion.begin(), p.motion.end());
  return kinematicsFromGrbl(settings);
}

// Built from the name, so renaming a machine changes its key; a stored timeSource with the old
// name is then no longer offered and currentTimeSource falls back to the default.
std::string machineKey(const MachineProfile& p) { return "machine:" + p.name; }

bool offered(const std::vector<TimeSourceChoice>& choices, std::string_view key) {
  return std::any_of(choices.begin(), choices.end(), [&](const TimeSourceChoice& c) { return c.key == key; });
}

// Shortest round-trip text of every value, so that any change of any value changes the text.
std::string limitsText(const Kinematics& k) {
  std::string text;
  for (double v : {k.maxRateX, k.maxRateY, k.maxRateZ, k.accelX, k.accelY, k.accelZ, k.junctionDeviation}) {
    appendFloat(text, v);
    // The space keeps neighbouring values apart: without it, 1 and 23 would read the same as 12
    // and 3.
    text += ' ';
  }
  return text;
}

}  // namespace

double currentStockTopZ(const AppContext& app) { return app.document ? jobStockTopZ(app.document->job) : 0.0; }

double currentStockBottomZ(const AppContext& app) {
  return app.document ? jobStockBottomZ(app.document->job) : 0.0;
}

// Gathers the safe height and home position from the context and hands them to the three-argument
// calcParams; with no document open, a default DocumentData stands in.
OpSetup calcParams(const AppContext& app) {
  MachineValues machine;
  machine.safeZ = app.safeZ;
  machine.homeX = app.homeX;
  machine.homeY = app.homeY;
  machine.homeZ = app.homeZ;
  return calcParams(app.document ? *app.document : DocumentData{}, machine, app.settings.pathOpt);
}

// A connection alone is not enough: the controller's settings must also yield usable limits.
bool liveMotionKnown(const AppContext& app) {
  return app.machineStatus.connState == ConnectionState::connected && kinematicsKnown(kinematicsFromGrbl(app.settingsCopy.values));
}

// The order is live, then saved machines as listed, then "feeds". The last is added without a
// condition, so the list is never empty.
std::vector<TimeSourceChoice> timeSourceChoices(const AppContext& app) {
  std::vector<TimeSourceChoice> choices;
  if (liveMotionKnown(app)) {
    const MachineProfile* selected = selectedProfile(app);
    choices.push_back({"live", (selected ? selected->name : std::string("controller")) + " (connected)"});
  }
  for (const MachineProfile& p : app.machines)
    if (kinematicsKnown(profileLimits(p))) choices.push_back({machineKey(p), p.name + " (saved " + p.motionSaved + ")"});
  choices.push_back({"feeds", "Feed rates and Rapid rate (Preferences)"});
  return choices;
}

// Prefers the live limits, then the selected machine's saved ones, then the most recently saved of
// any machine, and at last the feed rates.
std::string defaultTimeSource(const AppContext& app, const std::vector<TimeSourceChoice>& choices) {
  if (offered(choices, "live")) return "live";
  if (const MachineProfile* selected = selectedProfile(app); selected && offered(choices, machineKey(*selected)))
    return machineKey(*selected);
  // motionSaved is compared as text, so the choice relies on a form whose text order is its time
  // order. On a tie the machine listed first stays.
  const MachineProfile* newest = nullptr;
  for (const MachineProfile& p : app.machines)
    if (!p.motionSaved.empty() && (!newest || p.motionSaved > newest->motionSaved) && kinematicsKnown(profileLimits(p)))
      newest = &p;
  return newest ? machineKey(*newest) : std::string("feeds");
}

// A stored choice that is not offered is passed over but not cleared, so it takes effect again
// once it is offered, for example after reconnecting.
std::string currentTimeSource(const AppContext& app) {
  const std::vector<TimeSourceChoice> choices = timeSourceChoices(app);
  return !app.timeSource.empty() && offered(choices, app.timeSource) ? app.timeSource
                                                                      : defaultTimeSource(app, choices);
}

// Does not check the connection for "live"; currentTimeSource does that by returning offered keys
// only. "feeds" and the key of a machine no longer listed both fall through to empty limits.
Kinematics limitsForSource(const AppContext& app, std::string_view key) {
  if (key == "live") return kinematicsFromGrbl(app.settingsCopy.values);
  if (key.starts_with("machine:"))
    for (const MachineProfile& p : app.machines)
      if (machineKey(p) == key) return profileLimits(p);
  return {};
}

Kinematics machineMotionLimits(const AppContext& app) { return limitsForSource(app, currentTimeSource(app)); }

// Fills a candidate entry with the present inputs first, and computes a time only when the
// remembered entry differs in one of them. The moves themselves are not compared; their count and
// the stored time stand for them.
double toolpathTime(AppContext& app, const ToolpathData& tp) {
  TimeCacheEntry candidate;
  candidate.source = currentTimeSource(app);
  const Kinematics limits = limitsForSource(app, candidate.source);
  const bool known = kinematicsKnown(limits);
  candidate.storedTime = tp.time;
  candidate.moveCount = static_cast<int32_t>(std::min<size_t>(tp.moves.size(), INT32_MAX));
  candidate.rapidRate = app.settings.rapidRate;
  // Stays empty without known limits; the rapid rate is compared in either case, so changing it
  // also renews times that come from machine limits.
  if (known) candidate.limits = limitsText(limits);
  const auto it = app.timeCache.find(tp.id);
  if (it != app.timeCache.end()) {
    const TimeCacheEntry& e = it->second;
    // Floats compared exactly: a NaN stored time never matches, so it is simply computed again.
    if (e.storedTime == candidate.storedTime && e.moveCount == candidate.moveCount &&
        e.rapidRate == candidate.rapidRate && e.source == candidate.source && e.limits == candidate.limits)
      return e.seconds;
  }
  // With known limits the time comes from the motion estimate, otherwise from the programmed feeds
  // and the preference's rapid rate.
  candidate.seconds = known ? estimateMachiningTime(tp, limits) : movesTime(tp, app.settings.rapidRate);
  const double seconds = candidate.seconds;
  // One entry per toolpath id: a new result replaces the old one, so switching the source back and
  // forth computes again each time.
  app.timeCache[tp.id] = std::move(candidate);
  return seconds;
}

namespace {
// The context's folder once the program has set it up; the folder the environment names before.
std::filesystem::path configFolder(const AppContext& app) {
  return app.configDir.empty() ? std::filesystem::path(configDir()) : std::filesystem::path(app.configDir);
}
}  // namespace

std::string machinesFile(const AppContext& app) { return (configFolder(app) / "machines.json").string(); }

std::string logsFolder(const AppContext& app) { return (configFolder(app) / "logs").string(); }

// Both fields are left out because they are bookkeeping: with "modified" in the text, stamping a
// profile would itself look like a change of content.
std::string machineItemJson(const MachineProfile& p) {
  Json o = machineProfileToJson(p);
  o.erase("uid");
  o.erase("modified");
  return jsonText(o);
}

void assignMachineUids(std::vector<MachineProfile>& machines) {
  assignItemUids(machines, "machine", [](const MachineProfile& p) { return p.name; });
}

void recordMachineItems(std::vector<MachineProfile>& machines, double now) {
  assignMachineUids(machines);
  for (MachineProfile& p : machines) stampItem("machine", p.uid, machineItemJson(p), p.modified, now);
}

void recordMachineItems(std::vector<MachineProfile>& machines) { recordMachineItems(machines, wallClockSeconds()); }

void applyConsoleLog(const AppContext& app) { setConsoleLog(logsFolder(app), app.settings.consoleLogMB); }

void loadMachines(AppContext& app) {
  MachinesFileRead read = readMachinesFile(machinesFile(app));
  // A damaged file goes aside first: the demo machines below, and any later save, write a new one.
  if (!read.whole) keepBrokenFile(app, machinesFile(app), "The machine list");
  app.machines = std::move(read.machines);
  assignMachineUids(app.machines);
  // Remembers the contents as read, before the demo machines join, as the state that later
  // recording is measured against.
  for (const MachineProfile& p : app.machines) rememberItem("machine", p.uid, machineItemJson(p));
  if (!app.settings.demoMachinesAdded) {
    addDemoMachines(app.machines);
    // Saved with the settings below, so demo machines that the user deletes do not return at the
    // next start.
    app.settings.demoMachinesAdded = true;
    recordMachineItems(app.machines);
    saveMachines(machinesFile(app), app.machines);
    saveSettings(app);
  }
  // The first machine is the fallback when lastMachine matches none. The loop runs to the end, so
  // of several machines with that name the last is selected.
  app.selectedMachine = 0;
  for (size_t i = 0; i < app.machines.size(); ++i)
    if (app.machines[i].name == app.settings.lastMachine) app.selectedMachine = static_cast<int32_t>(i);
  applyConsoleLog(app);
}

MachineProfile currentMachine(AppContext& app) {
  if (app.machines.empty()) app.machines.push_back(newMachineProfile("My machine"));
  // Also corrects the stored index: with three machines, 7 becomes 2 and -1 becomes 0. The list
  // must have an entry by now, since an upper bound of -1 would be below the lower one, which
  // clamp does not allow.
  app.selectedMachine = std::clamp<int32_t>(app.selectedMachine, 0, static_cast<int32_t>(app.machines.size()) - 1);
  return app.machines[app.selectedMachine];
}

void saveMachinesAndSelection(AppContext& app) {
  // Before the write, so that the file carries the new uids and change times.
  recordMachineItems(app.machines);
  saveMachines(machinesFile(app), app.machines);
  if (const MachineProfile* selected = selectedProfile(app)) {
    app.settings.lastMachine = selected->name;
    saveSettings(app);
  }
}

bool machineConnected(const AppContext& app) { return app.machineStatus.connState == ConnectionState::connected; }

std::vector<double> jogStepsFromText(const AppContext& app, std::string_view text) {
  text = trimSpace(text);
  // The default steps are millimetres already and skip the conversion below; typed ones go through
  // it, so with inches as the user's unit a typed 0.1 becomes 2.54.
  std::vector<double> steps = text.empty() ? std::vector<double>{0.1, 1, 10, 100} : parseJogSteps(text);
  if (!text.empty())
    for (double& s : steps) s = fromUserUnits(app, s);
  return steps;
}

void openConsoleLog(AppContext& app) {
  const std::string path = consoleLogPath(logsFolder(app));
  std::error_code ec;
  // The error code keeps the test from throwing; a path that cannot be examined is reported like a
  // missing log.
  if (!std::filesystem::is_regular_file(path, ec)) {
    setStatus(app, "No console log yet: it starts when you connect");
    return;
  }
  try {
    openInBrowser(path);
  } catch (const std::exception&) {
    setStatus(app, "Could not open " + path);
  }
}

}  // namespace mirsel
