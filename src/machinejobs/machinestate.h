// What the application keeps of the machine link on the main thread: the ports last listed, the
// console, the jog and position bookkeeping, the current job, and the once-a-frame update that
// takes the link's published status and turns its changes into status-line messages. The
// queries every machine screen asks (connected, connecting, job active) and the job controls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "machine/console.h"
#include "machine/controller.h"
#include "machine/link.h"
#include "machine/profiles.h"
#include "machine/serialports.h"
#include "machinejobs/jobsim.h"
#include "machinejobs/program.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;
struct StockSim;

// The machine's progress along the job's path at a status report (seconds, mm).
struct LiveProgressSample {
  double time = 0;
  double distance = 0;
};

// The last two status positions, so that drawing keeps up while the machine moves.
struct PositionSample {
  double time = 0;
  std::array<double, 3> work{};
  std::array<double, 3> machine{};
};
struct PositionSamples {
  std::array<PositionSample, 2> samples{};
  int32_t count = 0;
};

// What the operator is told to do after a probe; the Machine panel offers the matching button.
enum class ProbeNextStep : uint8_t {
  none = 0,
  bedZ = 1,              // probe Z with the plate flat on the bed
  stockZ = 2,            // probe Z with the plate on the stock
  backRight = 3,         // the front-left corner is done: probe the back right corner
  backRightRunning = 4,  // the back-right routine runs; the zero then goes half way between
};

// A probe in progress and what it found. Offsets are machine minus work position.
struct ProbeRun {
  int32_t zProbePending = 0;  // a single Z probe waits for its result
  int32_t probeCountAtSend = 0;
  bool routineActive = false;
  double routineStart = 0;  // UI time
  std::array<double, 3> offsetEstimate{};
  bool estimateValid = false;
  bool xyRoutine = false;
  bool plateBeside = false;  // the Z plate lies beside the stock or under a new tool
  bool zOnBed = false;
  ProbeNextStep nextStep = ProbeNextStep::none;
  std::array<double, 3> lastContact{};  // machine position of the last contact per axis
  std::array<double, 3> firstCorner{};
  bool backRightPass = false;
  std::array<double, 2> measuredSize{};
  std::array<double, 3> toolEstimate{};  // work coordinates when the run began
  std::vector<int32_t> axisOrder;
  int32_t resultsTaken = 0;
  // A probe that found nothing leaves a controller that refused its closing G90 (in alarm) in
  // incremental mode; the next unlock or homing puts absolute mode back.
  bool restoreAbsolute = false;
};

// Lines a button of the Machine panel sent, with the place of the button ("status", "spindle",
// "probe", "macros") and its name, so that an error answer is shown where the button is.
struct ButtonLines {
  std::string place;
  std::string label;
  std::vector<std::string> lines;
};

struct MachineJobsState {
  std::vector<SerialPortEntry> serialPorts;
  double portsListedAt = 0;
  int32_t portListIndex = -1;
  // What a port picked in an outside list is for (askForPort): 0 the selected machine, 1 the
  // selected machine, which then connects, 2 the Machine Setup form, which takes setupPortChoice.
  int32_t portChoiceUse = 0;
  std::string setupPortChoice;
  // The user's tools for the tool numbers of the loaded G-code file: tool number to tool-library
  // index, cleared when another file is loaded.
  std::map<int32_t, int32_t> toolPicks;
  ConnectionState lastConnState = ConnectionState::disconnected;
  JobState lastJobState = JobState::idle;
  // The last few button commands, newest last; the link's count of error answers already looked
  // at; and the error shown at a button's place (place "" shows none).
  std::vector<ButtonLines> buttonLines;
  int32_t commandErrorsSeen = 0;
  std::string buttonErrorPlace, buttonError;
  std::vector<ConsoleEntry> consoleLines;
  int32_t consoleDropped = 0;
  // Counts the clearings of the console, so that its view goes back to following the newest line.
  int32_t consoleClears = 0;
  int32_t jogStepIndex = 0;
  bool continuousJog = false;
  int64_t heldJogButton = 0;  // the jog pad button held down (a widget id), 0 none
  std::array<double, 3> lastJogTarget{};
  bool jogUnderway = false;
  double lastJogTime = 0;
  std::array<int32_t, 3> axisSigns{};
  ControllerState lastControllerState = ControllerState::disconnected;
  double spindleSpeed = 0;
  std::map<int32_t, std::string> settingEdits;
  PositionSamples positionSamples;
  int32_t jobScope = 0;  // 0 the visible toolpaths, 1 the current one, 2 all
  bool machineViewOnStart = true;
  bool stockPlaced = false;
  int32_t liveJobId = 0;  // the number of the last job started, 0 before the first
  // The tool change under way in a job: its step (0 none, 1 the new tool is in, 2 Z set with it),
  // the tool loaded, and whether the coming Z probe measures it. After a change the tool shown in
  // the spindle until the live view reaches the simulated move spindleToolUntil (-1 none).
  int32_t toolChangeStep = 0;
  Tool toolChangeTool;
  bool toolChangeProbe = false;
  Tool spindleTool;
  int32_t spindleToolUntil = -1;
  // The touch-plate probe, and the probing tool's diameter set by hand (0 or less: none).
  ProbeRun probe;
  double probeToolDiameterOverride = 0;
  // The current job, replaced whole when a new one arrives.
  std::shared_ptr<const JobProgram> job;
  // The job builder on this side: a build under way, its label and when it started (UI time).
  bool jobBuilding = false;
  std::string jobBuildLabel;
  double jobBuildStarted = 0;
  // The stock the job starts from (cols 0: the uncut block), and the job's own simulation with the
  // tables that tie program lines to simulated moves: per line its first and last move (-1 none)
  // and the tool in the spindle there.
  StockSnapshot startStock;
  std::shared_ptr<StockSim> jobSim;
  std::vector<LiveMove> liveMoves;
  std::vector<int32_t> lineFirstMove, lineLastMove, segmentToolpath;
  int32_t liveSimCount = 0;
  std::string jobStockKey;
  bool liveEnabled = false;
  // Following the running job in the Machine view: where the machine was last found on the job's
  // path and what the view shows (a move and how far along it), where the tool is drawn, and the
  // recent progress samples that pace the view behind the machine.
  int32_t machineMove = 0;
  double machineFraction = 0;
  int32_t shownMove = 0;
  double shownFraction = 0;
  // The part of a move last cut for the view (the simulated move, how far along, and how many
  // moves the simulation had cut then): cutting it again changes nothing, and an idle machine's
  // reports would otherwise cut it again with each one.
  int32_t partialCutMove = -1;
  double partialCutFraction = 0;
  int32_t partialCutDone = -1;
  Vec3 simToolPos;
  bool tracking = false;
  std::vector<LiveProgressSample> history;
  int32_t historyStatusCount = 0;
  // The placeholder tool shown while probing, made for the probe's diameter.
  Tool probeTool;
  double probeToolShownDiameter = 0;
  // The file worker's request in flight (a FileRequestKind, 0 none), its label, path and the UI
  // time it was posted; the file the current job was read from; the Job section's source (0 the
  // toolpaths, 1 a G-code file); whether the stock is fitted to the program once it is read.
  uint8_t fileBusy = 0;
  std::string fileLabel, filePath;
  double filePosted = 0;
  std::string jobFilePath;
  int32_t jobSource = 0;
  bool fitStockAfterLoading = false;
  // The job saved at a pause (null when none) with its file, its stock, and the toolpath to resume
  // from (0 the saved line); the note on where the stock came from, kept with the setup it describes.
  std::shared_ptr<Json> savedJob;
  std::string savedJobPath;
  StockSnapshot savedStock;
  int32_t resumeToolpath = 0;
  std::string stockNote, stockNoteKey;
};

// What this module needs of the modules above it, filled by the application at start-up: the
// local date ("yyyy-MM-dd").
// Tests hand in a link of their own.
struct MachineJobsHooks {
  std::function<void(ControllerMsg msg)> post = [](ControllerMsg msg) { controllerLink().post(std::move(msg)); };
  std::function<ControllerStatus()> status = getControllerStatus;
  std::function<ControllerSettings()> settings = getControllerSettings;
  std::function<std::string()> today;  // empty: the local date of the clock
  // A jog line, counted by the link as posted; and the job loaded into its stock simulation at Start.
  std::function<void(const std::string& line)> postJog = [](const std::string& line) { controllerLink().postJog(line); };
  std::function<void(AppContext&)> prepareSimulation = prepareJobSimulation;
  // The quit prompt's job-saving step (3 saving, 4 saved), read and set.
  std::function<int(AppContext&)> quitSaveStep = [](AppContext&) { return 0; };
  std::function<void(AppContext&, int step)> setQuitSaveStep = [](AppContext&, int) {};
};
MachineJobsHooks& machineJobsHooks();
// Posts a request of that kind (with a text) to the link in force.
void postToLink(MsgKind kind, const std::string& text = {});
// The machine screens' clock: monotonic seconds, which the stamps of builds, file posts and probing
// routines are taken and compared on.
double machineClockSeconds();

MachineJobsState& machineJobsOf(AppContext& app);
// The selected machine profile in place, the list and the selection made valid first as
// currentMachine makes them: the machine screens ask for it several times a frame, and a copy of
// the profile (names, steps, macros, startup lines) each time would be made only to read a field.
MachineProfile& profileInUse(AppContext& app);
// The rest of the machines' loading: the job settings and the spindle speed of the selected
// machine, and a fresh console view.
void setUpMachineJobs(AppContext& app);

ControllerState machineState(const AppContext& app);
bool machineConnecting(const AppContext& app);
bool jobActive(const AppContext& app);
bool canJog(AppContext& app);
void sendMachineText(AppContext& app, const std::string& text);
// The work Z the tool is lifted to before it travels: the machine's safe Z or the job's own safe
// height above the stock, whichever is higher.
double machineLiftZ(AppContext& app);
void pauseJob(AppContext& app);
void resumeJob(AppContext& app);
void stopJob(AppContext& app);
// Forgets the loaded program and what was simulated of it, unless the job is running, paused or
// stopping.
void unloadJob(AppContext& app);
void clearConsole(AppContext& app);
// The toolpaths a job runs, by jobScope: enabled ones with moves of the current sheet and side,
// then the visible ones (0), the current one (1) or all (2). Shared, not copied.
std::vector<Toolpath> jobToolpaths(AppContext& app);
// The estimate of a job with the preferences' rapid rate and the machine's motion limits.
void estimateJobFromApp(AppContext& app, JobProgram& program);
// The current job's toolpath at the index has a move that is not a rapid.
bool toolpathHasCuts(AppContext& app, int32_t index);
// The tool-library index for a tool number of the loaded file: the user's pick, else the first
// library tool of that number; -1 for a negative or unknown number.
int32_t pickedToolIndex(AppContext& app, int32_t toolNumber);
// Seconds left of the running job, -1 when unknown.
double jobTimeLeft(AppContext& app);
// The per-frame update, in the frame's "machine" phase.
void updateMachine(AppContext& app);

// Connecting: the port list (listed again at most every 4 s unless forced or empty), the request
// made from the selected machine, and the connection's start and end.
void refreshPortList(AppContext& app, bool force);
ConnectParams connectParamsFor(AppContext& app);
void connectMachine(AppContext& app);
void disconnectMachine(AppContext& app);
// Asks the user to pick the port in an outside list, where the platform has one; the answer is
// taken by takePortChoice, which the per-frame update calls.
void askForPort(AppContext& app, bool forSetup, bool connectAfter);
void takePortChoice(AppContext& app);

}  // namespace mirsel
