/*
 * Holds the main thread's side of the machine link. Once a frame updateMachine fetches the link's
 * status, compares it with the one kept in app.machineStatus, and turns the differences into
 * status-line messages, position samples, saved profile values and redraw requests. The steps that
 * compare must run before the new status replaces the old one. In the other direction the job
 * controls post messages through the hooks and change little themselves; their effect comes back
 * with a later status. The bookkeeping shared by these steps lives in MachineJobsState, reached
 * through machineJobsOf.
 */
#include "machinejobs/machinestate.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/toolpathlists.h"
#include "machine/controller.h"
#include "machine/link.h"
#include "machine/protocol.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/touchprobe.h"
#include "platform/window.h"
#include "post/gcodetime.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"
#include "toolpaths/timeplan.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// One set of hooks for the whole program, built with its defaults at the first call. Replacing a
// member changes it for every later caller.
MachineJobsHooks& machineJobsHooks() {
  static MachineJobsHooks hooks;
  return hooks;
}

void postToLink(MsgKind kind, const std::string& text) {
  ControllerMsg m;
  m.kind = kind;
  m.text = text;
  machineJobsHooks().post(std::move(m));
}

double machineClockSeconds() { return secondsSinceStart(); }

// The state is made at the first request, so callers need no null test, whichever of them comes
// first.
MachineJobsState& machineJobsOf(AppContext& app) {
  if (!app.machineJobs) app.machineJobs = std::make_shared<MachineJobsState>();
  return *app.machineJobs;
}

void setUpMachineJobs(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  mj.machineViewOnStart = true;
  mj.jobScope = 0;
  mj.settingEdits.clear();
  mj.spindleSpeed = currentMachine(app).spindleRpm;
}

namespace {

void requestRedraw(AppContext& app) { app.redrawRequested = true; }

std::string localDate() {
  if (const auto& today = machineJobsHooks().today) return today();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Ten characters and the closing zero fit. storeMotionSettings compares this text for equality
  // with the saved date, so its form must stay the same.
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Leaves spindleTool alone: the tool just put in stays in the spindle after the change is over,
// and reportJobState drops it when the job ends.
void resetToolChange(MachineJobsState& mj) {
  mj.toolChangeStep = 0;
  mj.toolChangeTool.reset();
  mj.toolChangeProbe = false;
}

}  // namespace

// The connection is asked first, because the last report keeps its state after the link has gone.
ControllerState machineState(const AppContext& app) {
  return machineConnected(app) ? app.machineStatus.report.state : ControllerState::disconnected;
}

bool machineConnecting(const AppContext& app) { return app.machineStatus.connState == ConnectionState::connecting; }

bool jobActive(const AppContext& app) {
  return jobStateActive(app.machineStatus.jobState);
}

// The reference points into app.machines, so it must not be kept across anything that adds or
// removes machines. The call to currentMachine is made for its effect on the list and the
// selection, and its result is dropped.
MachineProfile& profileInUse(AppContext& app) {
  if (app.selectedMachine < 0 || size_t(app.selectedMachine) >= app.machines.size()) (void)currentMachine(app);
  return app.machines[size_t(app.selectedMachine)];
}

// A paused job does not forbid jogging. A running or stopping one does, even at a moment when the
// controller reports idle.
bool canJog(AppContext& app) {
  const ControllerState st = machineState(app);
  const JobState js = app.machineStatus.jobState;
  return machineConnected(app) && (st == ControllerState::idle || st == ControllerState::jog) && js != JobState::running && js != JobState::stopping;
}

// Without a connection the text is dropped, not kept for later.
void sendMachineText(AppContext& app, const std::string& text) {
  if (!machineConnected(app)) return;
  postToLink(MsgKind::mkConsole, text);
  requestRedraw(app);
}

void pauseJob(AppContext&) { postToLink(MsgKind::mkPause); }

double machineLiftZ(AppContext& app) { return std::max(currentMachine(app).safeZ, safeZHeight(app)); }

// Posts up to three things in a fixed order: the lift, the job's modes, the resume. Paused at Z -3
// with a lift height of 5, an absolute program gets a rapid to 5 and its modes; an incremental one
// also gets a rapid back to -3 before them. When the controller is not idle in the pause, the
// resume goes out alone.
void resumeJob(AppContext& app) {
  const ControllerStatus st = app.machineStatus;
  MachineJobsState& mj = machineJobsOf(app);
  if (st.jobState == JobState::paused && st.report.state == ControllerState::idle) {
    const bool connected = st.connState == ConnectionState::connected;
    const double liftZ = machineLiftZ(app);
    const double workZ = st.report.wpos[2];
    // The lift leaves the controller in G90 G21 G0; the job's own modes come back after it. An arc
    // mode cannot be put back without axis words, so a job paused in one goes on unlifted.
    const ModalState modes = mj.job ? modalStateAfter(*mj.job, st.linesAcked) : ModalState{};
    // G0, G1 and G80 can be set again without axis words; every other motion mode counts as an arc
    // here.
    const bool arcMode = modes.motion != 0 && modes.motion != 1 && modes.motion != 80;
    bool lifted = false;
    // The small margin keeps a tool already standing at the lift height from being sent there
    // again.
    if (workZ < liftZ - 1e-6 && !arcMode) {
      std::string lift = "G90 G21\nG0 Z" + formatCoord(liftZ, 3);
      // An incremental program counts from where it stopped, so the tool goes back down to it.
      if (modes.incremental) lift += "\nG0 Z" + formatCoord(workZ, 3);
      if (mj.job) lift += "\n" + modalRestoreLine(modes);
      if (connected) {
        postToLink(MsgKind::mkConsole, lift);
        requestRedraw(app);
      }
      // With a job loaded the lift text ended with its modes, units included, so the separate G20
      // below is not needed.
      lifted = mj.job != nullptr;
    }
    // An inch program that goes on without the lift gets G20 again, so that its coordinates are
    // read as inches whatever units were set during the pause.
    if (!lifted && mj.job && mj.job->inches && connected) {
      postToLink(MsgKind::mkConsole, "G20");
      requestRedraw(app);
    }
  }
  // Posted last: the lift and the modes have to come before the job's next line.
  postToLink(MsgKind::mkResume);
  requestRedraw(app);
}

// The tool change is dropped at once, without waiting for the stopped state to come back in a
// status.
void stopJob(AppContext& app) {
  resetToolChange(machineJobsOf(app));
  postToLink(MsgKind::mkStop);
}

// The line tables hold indexes into liveMoves, and segmentToolpath holds indexes into the job's
// toolpaths. They are cleared together with the job, since none of them means anything beside
// another program.
void unloadJob(AppContext& app) {
  if (jobStateActive(app.machineStatus.jobState)) return;
  MachineJobsState& mj = machineJobsOf(app);
  resetToolChange(mj);
  mj.job.reset();
  mj.jobFilePath.clear();
  mj.jobSim.reset();
  mj.liveMoves.clear();
  mj.lineFirstMove.clear();
  mj.lineLastMove.clear();
  mj.segmentToolpath.clear();
  mj.liveSimCount = 0;
  mj.jobStockKey.clear();
  mj.liveEnabled = false;
  mj.tracking = false;
  mj.history.clear();
  app.redrawRequested = true;
}

void clearConsole(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  // The dropped count grows by what is removed, so that this count plus a line's place in the list
  // names the same line before and after. Clearing 300 lines raises it by 300.
  mj.consoleDropped += static_cast<int32_t>(mj.consoleLines.size());
  mj.consoleLines.clear();
  mj.consoleClears += 1;
}

std::vector<Toolpath> jobToolpaths(AppContext& app) {
  const int32_t scope = machineJobsOf(app).jobScope;
  const int32_t current = actionsOf(app).currentToolpathId;
  std::vector<Toolpath> out;
  for (Toolpath& tp : sheetOperations(app)) {
    if (!tp || !tp->enabled || tp->moves.empty()) continue;
    // Any scope other than 1 and 2 means the visible toolpaths. With scope 1 and no toolpath of
    // the current id the list comes out empty.
    if (scope == 2 || (scope == 1 ? tp->id == current : tp->visible)) out.push_back(std::move(tp));
  }
  return out;
}

void estimateJobFromApp(AppContext& app, JobProgram& program) {
  estimateJobProgram(program, app.settings.rapidRate, machineMotionLimits(app));
}

bool toolpathHasCuts(AppContext& app, int32_t index) {
  const auto& job = machineJobsOf(app).job;
  if (!job || index < 0 || static_cast<size_t>(index) >= job->toolpaths.size()) return false;
  for (const Move& m : job->toolpaths[static_cast<size_t>(index)]->moves)
    if (m.kind != MoveKind::rapid) return true;
  return false;
}

int32_t pickedToolIndex(AppContext& app, int32_t toolNumber) {
  const MachineJobsState& mj = machineJobsOf(app);
  if (const auto it = mj.toolPicks.find(toolNumber); it != mj.toolPicks.end()) return it->second;
  if (toolNumber < 0) return -1;
  // Empty places in the library are passed over. With two tools of number 3 at places 2 and 5, the
  // answer is 2.
  for (size_t i = 0; i < app.tools.size(); ++i)
    if (app.tools[i] && app.tools[i]->toolNumber == toolNumber) return static_cast<int32_t>(i);
  return -1;
}

double jobTimeLeft(AppContext& app) {
  const ControllerStatus& st = app.machineStatus;
  const MachineJobsState& mj = machineJobsOf(app);
  // A line count that differs from the status's total means that the times belong to another
  // program than the one being run, so no estimate is given.
  if (!jobActive(app) || !mj.job || st.jobTotalLines == 0 ||
      static_cast<size_t>(st.jobTotalLines) != mj.job->lineTimes.size())
    return -1;
  // Time spent in pauses is taken out of the elapsed time: 600 s with 120 s paused counts as 480 s
  // of work.
  return remainingSeconds(mj.job->lineTimes, st.jobTotalLines, st.linesAcked, st.sinceProgress,
                          st.jobElapsed - st.pausedTotal, st.jobState == JobState::paused);
}

namespace {

// The console keeps its newest 5000 lines once it reaches 6001.
// What the Machine panel, the view and the status bar show of a report: not whether the report
// happened to carry its occasional parts (offsets, overrides) this time.
bool shownReportChanged(const StatusReport& a, const StatusReport& b) {
  if (a.state != b.state || a.substate != b.substate || a.mpos != b.mpos || a.wpos != b.wpos ||
      a.feed != b.feed || a.spindle != b.spindle || a.pins != b.pins || a.accessories != b.accessories ||
      a.line != b.line || a.inches != b.inches)
    return true;
  if (a.hasWco && b.hasWco && a.wco != b.wco) return true;
  return a.hasOv && b.hasOv && (a.ovFeed != b.ovFeed || a.ovRapid != b.ovRapid || a.ovSpindle != b.ovSpindle);
}

// Empties the link's queue into the panel's own list, then trims that list.
void takeConsole(AppContext& app, MachineJobsState& mj) {
  std::vector<ConsoleEntry> entries = takeConsoleEntries();
  if (entries.empty()) return;
  // The status polls and their answers are kept but hidden unless the Console shows them: they alone
  // ask for no frame.
  bool shown = app.settings.consoleShowStatus;
  for (ConsoleEntry& e : entries) {
    shown = shown || !e.filtered;
    mj.consoleLines.push_back(newConsoleEntry(e.kind, std::move(e.text), e.time, e.filtered));
  }
  // Trimming in blocks avoids shifting the whole list for each new line. At 6010 lines the oldest
  // 1010 go, and the next trim comes about a thousand lines later.
  if (mj.consoleLines.size() >= 6001) {
    const size_t drop = mj.consoleLines.size() - 5000;
    mj.consoleLines.erase(mj.consoleLines.begin(), mj.consoleLines.begin() + static_cast<std::ptrdiff_t>(drop));
    mj.consoleDropped += static_cast<int32_t>(drop);
  }
  if (shown) requestRedraw(app);
}

// Compares the new status count with the one in app.machineStatus, so it has to run before
// updateMachine stores the new status. A repeated status adds no sample.
void samplePosition(AppContext& app, MachineJobsState& mj, const ControllerStatus& s) {
  PositionSamples& ps = mj.positionSamples;
  // Samples from before a lost connection would make the drawn tool glide from its old place after
  // the next one.
  if (s.connState != ConnectionState::connected) {
    ps.count = 0;
    return;
  }
  if (s.statusCount != app.machineStatus.statusCount && s.report.hasWPos) {
    PositionSample sample;
    sample.time = s.lastStatusTime;
    for (int a = 0; a < 3; ++a) {
      sample.work[a] = s.report.wpos[a];
      // A report without a machine position has the work position stand in for it.
      sample.machine[a] = s.report.hasMPos ? s.report.mpos[a] : s.report.wpos[a];
    }
    // The older sample is pushed out so that the newest one is at index count - 1, where
    // smoothedPositions looks for it.
    if (ps.count == 2) ps.samples[0] = ps.samples[1];
    ps.samples[ps.count == 2 ? 1 : ps.count] = sample;
    if (ps.count < 2) ++ps.count;
  }
  // The view is drawn a little behind the reports, so frames are still needed for a short time
  // after the last movement was reported.
  if (ps.count == 2 && ps.samples[0].work != ps.samples[1].work &&
      controllerClock() - ps.samples[1].time < 0.45)
    requestRedraw(app);
}

// Acts on the change from lastConnState, not on the state, so each message is given once and the
// user can leave the Machine view while connected.
void followConnection(AppContext& app, MachineJobsState& mj, const ControllerStatus& s) {
  if (s.connState == ConnectionState::disconnected && mj.lastConnState != ConnectionState::disconnected) {
    setStatus(app, s.connError.empty() ? "Disconnected from the machine" : s.connError);
    if (app.edit.mainView == MainView::machine) app.edit.mainView = MainView::model3D;
  } else if (s.connState == ConnectionState::connected && mj.lastConnState != ConnectionState::connected) {
    setStatus(app, "Connected: " + firmwareName(s.firmware) + " " + s.version + " on " + s.portLabel);
    // Edits not yet sent were made against the settings of the earlier connection.
    mj.settingEdits.clear();
    mj.stockPlaced = false;
    app.edit.mainView = MainView::machine;
  }
  mj.lastConnState = s.connState;
}

void followWorkOffset(AppContext& app, const ControllerStatus& s) {
  if (s.connState != ConnectionState::connected) return;
  MachineProfile& p = profileInUse(app);
  // The controller's active work offset wins over the profile's. Saving happens on a difference
  // alone, because this runs every frame.
  if (s.wcsIndex == p.wcs) return;
  p.wcs = s.wcsIndex;
  saveMachinesAndSelection(app);
}

// A job that goes on and stops at its next pause between two frames is paused in both; the lines
// acknowledged meanwhile or the new message show it is another pause, which is told too.
bool pausedAgain(const ControllerStatus& before, const ControllerStatus& s) {
  return before.jobState == JobState::paused && s.jobState == JobState::paused &&
         (s.linesAcked != before.linesAcked || s.pauseMessage != before.pauseMessage);
}

// Runs while app.machineStatus still holds the previous status, which pausedAgain needs to tell
// two pauses apart.
void reportJobState(AppContext& app, MachineJobsState& mj, const ControllerStatus& s) {
  if (s.jobState == mj.lastJobState && !pausedAgain(app.machineStatus, s)) return;
  switch (s.jobState) {
    case JobState::running: setStatus(app, "Job running"); break;
    case JobState::paused: setStatus(app, "Job paused: " + s.pauseMessage); break;
    case JobState::done: {
      std::string text = "Job finished in " + formatDuration(s.jobElapsed);
      // Lines the controller never answered are worth telling beside the time.
      if (!s.jobMessage.empty()) text += " (" + s.jobMessage + ")";
      setStatus(app, std::move(text));
      break;
    }
    case JobState::failed: setStatus(app, "Job failed: " + s.jobMessage); break;
    case JobState::stopped: setStatus(app, "Job stopped"); break;
    default: break;
  }
  mj.lastJobState = s.jobState;
  // A tool change belongs to a pause; any other state ends it. The spindle tool lasts longer,
  // through running, paused and stopping.
  if (s.jobState != JobState::paused) resetToolChange(mj);
  if (s.jobState != JobState::running && s.jobState != JobState::paused && s.jobState != JobState::stopping) mj.spindleTool.reset();
}

// The controller's motion settings go into the selected profile when they changed, or once a day.
void storeMotionSettings(AppContext& app) {
  if (app.machineStatus.connState != ConnectionState::connected || app.machines.empty()) return;
  const std::map<int32_t, std::string>& values = app.settingsCopy.values;
  std::vector<std::pair<int32_t, std::string>> pairs;
  // Grbl's maximum rates, accelerations and junction deviation. They are gathered in this fixed
  // order, so the stored list can be compared with the new one directly.
  for (int32_t number : {110, 111, 112, 120, 121, 122, 11})
    if (auto it = values.find(number); it != values.end()) pairs.emplace_back(number, it->second);
  // All seven or nothing: a partly received listing leaves the profile as it was.
  if (pairs.size() != 7 || !kinematicsKnown(kinematicsFromGrbl(values))) return;
  MachineProfile& p = profileInUse(app);
  const std::string today = localDate();
  if (pairs == p.motion && today == p.motionSaved) return;
  p.motion = std::move(pairs);
  p.motionSaved = today;
  saveMachinesAndSelection(app);
}

void takeSettings(AppContext& app, const ControllerStatus& s) {
  if (s.settingsGeneration == app.settingsSeen) return;
  app.settingsCopy = machineJobsHooks().settings();
  // The copy's own generation is remembered, since the link may have published newer settings
  // after the status was taken.
  app.settingsSeen = app.settingsCopy.generation;
  requestRedraw(app);
  storeMotionSettings(app);
}

}  // namespace

void updateMachine(AppContext& app) {
  takeJobBuild(app);
  takeFileResult(app);
  MachineJobsState& mj = machineJobsOf(app);
  const ControllerStatus s = machineJobsHooks().status();
  takeConsole(app, mj);
  // A reference, not a copy: it shows the old status until app.machineStatus is assigned below, so
  // comparisons with it must stay above that.
  const ControllerStatus& before = app.machineStatus;
  // A controller polled while it stands still answers the same report several times a second: only
  // what the window shows of it asks for a frame, so an idle connected machine costs no drawing.
  if (shownReportChanged(s.report, before.report) || s.connState != before.connState ||
      s.jobState != before.jobState || s.linesAcked != before.linesAcked)
    requestRedraw(app);
  samplePosition(app, mj, s);
  followConnection(app, mj, s);
  followWorkOffset(app, s);
  reportJobState(app, mj, s);
  takeSettings(app, s);
  takeCommandError(app, s.commandErrors, s.commandErrorCode, s.commandErrorLine);
  // Comes after takeCommandError, so that an error noted from this same status does not stay
  // beside a button once the link is down.
  if (s.connState == ConnectionState::disconnected) {
    mj.buttonErrorPlace.clear();
    mj.buttonError.clear();
  }
  takePortChoice(app);
  collectProbeResult(app, s);
  // The count at sending tells this probe's answer from earlier ones. takeZProbeResult is handed
  // the app alone, so the status with the answer is stored before the call.
  if (mj.probe.zProbePending && s.probeCount > mj.probe.probeCountAtSend) {
    app.machineStatus = s;
    takeZProbeResult(app);
  }
  app.machineStatus = s;
  updateAxisSigns(app);
  endProbeRoutine(app, s);
  // While the machine moves each frame asks for the next, even when no new report has come, so
  // that the smoothed position keeps moving.
  if (s.connState != ConnectionState::disconnected &&
      (s.jobState == JobState::running || s.report.state == ControllerState::run || s.report.state == ControllerState::jog || s.report.state == ControllerState::home))
    requestRedraw(app);
}

}  // namespace mirsel
