// The application's side of the link with the link replaced: what the job controls post, how the
// per-frame update reports a status, and how a connection is asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "machine/console.h"
#include "machinejobs/machinestate.h"
#include "support/machinejobs/machinejobs_support.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace ts = testsupport;

// What the code under test posted, and the status and settings the test publishes.
struct LinkStandIn {
  std::vector<ControllerMsg> posted;
  ControllerStatus status;
  ControllerSettings settings;

  // The hooks keep a pointer to this object, so it has to outlive them. Each call to status or
  // settings returns a copy of the field as it is at that moment, so a test changes link.status
  // and the next updateMachine works with the new values.
  void install() {
    MachineJobsHooks& h = machineJobsHooks();
    h.post = [this](ControllerMsg m) { posted.push_back(std::move(m)); };
    h.status = [this] { return status; };
    h.settings = [this] { return settings; };
  }
  // Only console messages keep their text. A kind other than console and resume becomes its
  // number, so an unexpected message still fails the comparison instead of going unseen.
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const ControllerMsg& m : posted)
      out.push_back(m.kind == MsgKind::mkConsole  ? "console:" + m.text
                    : m.kind == MsgKind::mkResume ? "resume"
                                                  : std::to_string(int(m.kind)));
    return out;
  }
};

// Tests drive the application in two ways: they fill link.status and call updateMachine as a frame
// would, or write app.machineStatus directly and call a job control. Whatever gets posted lands in
// link.posted in order.
class MachineJobsFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    machinejobstest::setUpRouterApp(app, dir);
    link.install();
    // Reads the member on each call, so a test reaches the next day by assigning today. The
    // console queue is not part of app, so entries queued earlier are taken out and dropped here.
    machineJobsHooks().today = [this] { return today; };
    (void)takeConsoleEntries();
  }
  // The hooks point into this fixture. Putting empty ones in place before it is destroyed keeps
  // them from calling into a dead object.
  void TearDown() override { machineJobsHooks() = MachineJobsHooks{}; }

  // Writes the application's copy of the status, not link.status, so no updateMachine is needed
  // before resumeJob. workZ is in millimetres even when the job is in inches.
  void paused(double workZ, ControllerState state = ControllerState::idle) {
    app.machineStatus.connState = ConnectionState::connected;
    app.machineStatus.jobState = JobState::paused;
    app.machineStatus.report.state = state;
    app.machineStatus.report.wpos[2] = workZ;
  }
  // acked is the number of program lines already answered. With 2 in the resume cases, the two
  // lines ahead of M0 have run, and the modes to put back are those in force after them.
  void loadJob(const std::string& text, int32_t acked) {
    PrepareOptions o;
    o.name = "job";
    o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
    machineJobsOf(app).job = std::make_shared<JobProgram>(prepareProgram(text, o));
    app.machineStatus.linesAcked = acked;
  }

  // Members are destroyed in reverse order, so the folder goes last, after the app that was set up
  // in it.
  ts::ScratchDir dir{"machinejobs-frame"};
  AppContext app;
  LinkStandIn link;
  std::string today = "2026-03-01";
};

// The lift itself runs in G90 G21 with G0, which changes the modes the rest of the job relies on.
// That is why the job's own motion, distance, unit, plane and feed words follow it in the same
// console message, ahead of the resume.
TEST_F(MachineJobsFrame, ResumeLiftsAndPutsTheModesBack) {
  struct Case {
    const char* name;
    const char* program;  // empty: no job loaded
    int32_t acked;
    double workZ;
    ControllerState state;
    bool connected;
    std::vector<std::string> posted;
  };
  // The lift height is 10 here. The inch job stands at Z-0.1 inch, reported as -2.54 mm, and gets
  // G20 back together with F10. At 12 it needs no lift but is still sent G20. The G91 job first
  // returns to Z-2, because its next move counts from where the tool stands. In the arc case the
  // next line goes on in G2 with bare coordinates, so the tool stays at -1 and nothing but the
  // resume is sent.
  const std::vector<Case> cases = {
      {"lift without a job", "", 0, 3, ControllerState::idle, true, {"console:G90 G21\nG0 Z10", "resume"}},
      {"high enough", "", 0, 10, ControllerState::idle, true, {"resume"}},
      {"still holding", "", 0, 3, ControllerState::hold, true, {"resume"}},
      {"not connected", "", 0, 3, ControllerState::idle, false, {"resume"}},
      {"modal G1 comes back", "G21 G90\nG1 Z-1 F300\nM0\nX5", 2, -1, ControllerState::idle, true,
       {"console:G90 G21\nG0 Z10\nG1 G90 G21 G17 F300", "resume"}},
      {"inch job lifted", "G20\nG1 Z-0.1 F10\nM0\nX1", 2, -2.54, ControllerState::idle, true,
       {"console:G90 G21\nG0 Z10\nG1 G90 G20 G17 F10", "resume"}},
      {"inch job not lifted", "G20\nG1 Z-0.1 F10\nM0\nX1", 2, 12, ControllerState::idle, true, {"console:G20", "resume"}},
      {"incremental job goes back down", "G91\nG1 Z-2 F100\nM0\nX5", 2, -2, ControllerState::idle, true,
       {"console:G90 G21\nG0 Z10\nG0 Z-2\nG1 G91 G21 G17 F100", "resume"}},
      {"arc mode is not lifted", "G17 G90\nG2 X1 Y1 I1 J0 Z-1 F100\nM0\nX2 Y0 I1 J0", 2, -1, ControllerState::idle, true,
       {"resume"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.posted.clear();
    machineJobsOf(app).job.reset();
    if (*c.program) loadJob(c.program, c.acked);
    paused(c.workZ, c.state);
    // Has to come after paused(), which sets the connection to connected.
    if (!c.connected) app.machineStatus.connState = ConnectionState::disconnected;
    resumeJob(app);
    EXPECT_EQ(link.kinds(), c.posted);
  }
}

// With the zero on the machine bed the stock's top is at Z18, so the lift goes to 18 + 5 = 23. The
// tool at 12 is above the safe height of 5 but still below the stock's top.
TEST_F(MachineJobsFrame, ResumeLiftsAboveABedZeroedStock) {
  app.document->job.thickness = 18;
  app.document->job.zZero = ZZero::machineBed;
  app.safeZ = 5;
  paused(12);
  resumeJob(app);
  EXPECT_EQ(link.kinds(), (std::vector<std::string>{"console:G90 G21\nG0 Z23", "resume"}));
}

// Scope 0 takes the visible toolpaths, 1 the current one and 2 the visible and hidden ones alike.
// A disabled toolpath or one without moves is in none of the results.
TEST_F(MachineJobsFrame, JobToolpathsByScope) {
  // ids 1..4: with moves and visible; hidden; disabled; without moves.
  for (int id = 1; id <= 4; ++id) {
    Toolpath tp = newToolpath("T" + std::to_string(id), "Profile", newTool("Flat", ToolKind::endMill, 3));
    tp->id = id;
    if (id != 4) rapidMove(*tp, 1, 1, 5);
    tp->visible = id != 2;
    tp->enabled = id != 3;
    app.document->toolpaths.push_back(tp);
  }
  // The current toolpath is the hidden one, which shows that scope 1 does not ask for visibility.
  actionsOf(app).currentToolpathId = 2;
  auto ids = [&] {
    std::vector<int32_t> out;
    for (const Toolpath& tp : jobToolpaths(app)) out.push_back(tp->id);
    return out;
  };
  for (auto [scope, want] : std::vector<std::pair<int32_t, std::vector<int32_t>>>{{0, {1}}, {1, {2}}, {2, {1, 2}}}) {
    machineJobsOf(app).jobScope = scope;
    EXPECT_EQ(ids(), want) << scope;
  }
  EXPECT_EQ(jobToolpaths(app).front(), app.document->toolpaths.front()) << "shared, not copied";
}

TEST_F(MachineJobsFrame, CutsAndTimesOfTheCurrentJob) {
  // The tool change splits the program in two: toolpath 0 has only a rapid, toolpath 1 also has
  // the G1. Indexes 2 and -1 are out of range and give false.
  loadJob("G0 X1\nT1 M6\nG0 X2\nG1 X3 F600", 0);
  EXPECT_FALSE(toolpathHasCuts(app, 0));
  EXPECT_TRUE(toolpathHasCuts(app, 1));
  EXPECT_FALSE(toolpathHasCuts(app, 2));
  EXPECT_FALSE(toolpathHasCuts(app, -1));
  // The time left needs a running job whose line count matches the estimate.
  const JobProgram& job = *machineJobsOf(app).job;
  app.machineStatus.jobState = JobState::running;
  app.machineStatus.jobTotalLines = static_cast<int32_t>(job.lineTimes.size());
  // With no line answered yet, the time left equals the total. One line more than the estimate has
  // times for means they do not belong together, and the result is -1.
  app.machineStatus.linesAcked = 0;
  EXPECT_NEAR(jobTimeLeft(app), jobTotalTime(job), 1e-9);
  app.machineStatus.jobTotalLines += 1;
  EXPECT_EQ(jobTimeLeft(app), -1);
  // A copy, so that the estimate with the slower rapids can be compared with the loaded job's own.
  JobProgram again = job;
  app.settings.rapidRate = 100;
  estimateJobFromApp(app, again);
  EXPECT_GT(again.totalTime, job.totalTime);
}

TEST_F(MachineJobsFrame, StopResetsTheToolChange) {
  MachineJobsState& mj = machineJobsOf(app);
  mj.toolChangeStep = 2;
  mj.toolChangeTool = newTool("T", ToolKind::endMill, 3);
  mj.toolChangeProbe = true;
  // The tool change is reset by the call itself: no updateMachine runs before the checks, so it
  // does not wait for the controller to report the stop.
  stopJob(app);
  EXPECT_EQ(mj.toolChangeStep, 0);
  EXPECT_FALSE(mj.toolChangeTool);
  EXPECT_FALSE(mj.toolChangeProbe);
  ASSERT_EQ(link.posted.size(), 1u);
  EXPECT_EQ(link.posted[0].kind, MsgKind::mkStop);
}

TEST_F(MachineJobsFrame, OneStatusLinePerJobState) {
  // Connecting has a status message of its own. This first frame uses it up, so that the cases
  // below see job messages only.
  link.status.connState = ConnectionState::connected;
  updateMachine(app);
  struct Case {
    JobState state;
    const char* message;
    const char* status;
  };
  // The order matters, since each case has to differ in state from the one before: running comes a
  // second time so that the second done counts as a change. 125 seconds read as 2m 5s. Stopping
  // and idle say nothing.
  for (const Case& c : {Case{JobState::running, "", "Job running"}, Case{JobState::paused, "", "Job paused: Flip it"},
                        Case{JobState::stopping, "", ""}, Case{JobState::done, "", "Job finished in 2m 5s"},
                        Case{JobState::running, "", "Job running"},
                        Case{JobState::done, "1 line was not answered by the controller",
                             "Job finished in 2m 5s (1 line was not answered by the controller)"},
                        Case{JobState::failed, "error:20", "Job failed: error:20"}, Case{JobState::stopped, "", "Job stopped"},
                        Case{JobState::idle, "", ""}}) {
    SCOPED_TRACE(c.status);
    link.status.jobState = c.state;
    link.status.jobMessage = c.message;
    link.status.pauseMessage = "Flip it";
    link.status.jobElapsed = 125;
    // A marker text: where no message is expected, it must still be there after the update.
    app.status.message = "untouched";
    updateMachine(app);
    EXPECT_EQ(app.status.message, *c.status ? c.status : "untouched");
    // A state seen again in the next frame is not told again.
    app.status.message = "untouched";
    updateMachine(app);
    EXPECT_EQ(app.status.message, "untouched");
  }
  // Paused again at the next marker between two frames: the new pause is told.
  link.status.jobState = JobState::paused;
  link.status.pauseMessage = "Tool change: load T2";
  // Both updates see a paused job, so the state alone cannot tell the pauses apart. The second
  // differs in its message and in the answered lines, 12 after 10.
  link.status.linesAcked = 10;
  updateMachine(app);
  link.status.pauseMessage = "Flip it";
  link.status.linesAcked = 12;
  app.status.message = "untouched";
  updateMachine(app);
  EXPECT_EQ(app.status.message, "Job paused: Flip it");
}

TEST_F(MachineJobsFrame, ConnectionWorkOffsetAndConsole) {
  link.status.connState = ConnectionState::connected;
  link.status.firmware = FirmwareKind::grbl;
  link.status.version = "1.1h";
  link.status.portLabel = "/dev/ttyUSB0";
  link.status.wcsIndex = 1;
  // Stock placement and unsaved setting edits do not carry over into a new connection; the first
  // connected frame clears both.
  machineJobsOf(app).stockPlaced = true;
  machineJobsOf(app).settingEdits[110] = "900";
  updateMachine(app);
  EXPECT_EQ(app.status.message, "Connected: Grbl 1.1h on /dev/ttyUSB0");
  EXPECT_EQ(app.edit.mainView, MainView::machine);
  EXPECT_FALSE(machineJobsOf(app).stockPlaced);
  EXPECT_TRUE(machineJobsOf(app).settingEdits.empty());
  // The controller's work offset goes into the profile and, in the same frame, into the machines
  // file.
  EXPECT_EQ(app.machines[0].wcs, 1);
  EXPECT_EQ(readMachinesFile(machinesFile(app)).machines.at(0).wcs, 1);

  // The Console keeps 5000 lines and counts the rest as dropped: 6001 - 5000 = 1001.
  for (int i = 0; i < 6001; ++i) consoleAdd(ConsoleKind::received, "ok", false);
  updateMachine(app);
  EXPECT_EQ(machineJobsOf(app).consoleLines.size(), 5000u);
  EXPECT_EQ(machineJobsOf(app).consoleDropped, 1001);

  // Losing the connection returns to the 3D view. An error text is shown as it is; the plain
  // disconnect message appears only in the second round, where there is none.
  link.status = ControllerStatus{};
  link.status.connError = "The machine stopped answering";
  updateMachine(app);
  EXPECT_EQ(app.status.message, "The machine stopped answering");
  EXPECT_EQ(app.edit.mainView, MainView::model3D);
  link.status.connState = ConnectionState::connected;
  updateMachine(app);
  link.status = ControllerStatus{};
  updateMachine(app);
  EXPECT_EQ(app.status.message, "Disconnected from the machine");
}

// A connected controller polled while it stands still: its repeated reports and the hidden poll
// lines ask for no frame; a move, a shown line or the shown polls do.
TEST_F(MachineJobsFrame, AnIdleControllersRepeatedReportsAskForNoFrame) {
  link.status.connState = ConnectionState::connected;
  link.status.report.state = ControllerState::idle;
  link.status.report.hasWPos = true;
  link.status.statusCount = 1;
  // The first connected frame brings changes of its own, so it runs before the cases start looking
  // at redrawRequested.
  updateMachine(app);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool redraw;
  };
  const std::vector<Case> cases = {
      {"the same report again, with its poll", [&] {
         consoleAdd(ConsoleKind::sent, "?", true);
         consoleAdd(ConsoleKind::received, "<Idle|WPos:0.000,0.000,0.000|FS:0,0>", true);
       }, false},
      {"the same report carrying its overrides this time", [&] {
         link.status.report.hasOv = true;
         link.status.report.ovFeed = 100;
       }, false},
      {"a report of another place", [&] { link.status.report.wpos[0] = 1.5; }, true},
      {"a line the Console shows", [&] { consoleAdd(ConsoleKind::received, "ok", false); }, true},
      {"the polls while the Console shows them", [&] {
         app.settings.consoleShowStatus = true;
         consoleAdd(ConsoleKind::sent, "?", true);
       }, true},
  };
  // The cases build on each other: the position and the Console setting stay changed for later
  // ones. Raising statusCount makes each look like a newly arrived report, so a false result means
  // the report was compared and found the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.redrawRequested = false;
    link.status.statusCount += 1;
    c.change();
    updateMachine(app);
    EXPECT_EQ(app.redrawRequested, c.redraw);
  }
}

TEST_F(MachineJobsFrame, MotionSettingsStoredOncePerDay) {
  link.status.connState = ConnectionState::connected;
  updateMachine(app);
  const std::map<int32_t, std::string> full = {{110, "5000"}, {111, "5000"}, {112, "800"}, {120, "300"},
                                               {121, "300"},  {122, "100"},  {11, "0.010"}};
  const std::string file = machinesFile(app);
  // Settings and status get the same new generation number, so every call counts as newly read
  // settings even when the values are unchanged.
  auto publish = [&](std::map<int32_t, std::string> values) {
    link.settings.values = std::move(values);
    link.settings.generation = ++link.status.settingsGeneration;
    updateMachine(app);
  };
  // Setting 11 missing: the profile is left alone, however often the settings change.
  std::map<int32_t, std::string> missing = full;
  missing.erase(11);
  publish(missing);
  publish(missing);
  EXPECT_TRUE(app.machines[0].motion.empty());
  EXPECT_FALSE(std::filesystem::exists(file));

  publish(full);
  ASSERT_EQ(app.machines[0].motion.size(), 7u);
  // The map sorts 11 first, but the profile stores it last, so the stored order is not the map's.
  EXPECT_EQ(app.machines[0].motion[6], (std::pair<int32_t, std::string>{11, "0.010"}));
  EXPECT_EQ(app.machines[0].motionSaved, "2026-03-01");
  // With the file removed, its existence afterwards tells whether the next publish wrote it.
  std::filesystem::remove(file);
  publish(full);
  EXPECT_FALSE(std::filesystem::exists(file)) << "saved again on the same day";
  today = "2026-03-02";
  publish(full);
  EXPECT_EQ(app.machines[0].motionSaved, "2026-03-02");
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(MachineJobsFrame, ConnectRequests) {
  struct Case {
    const char* name;
    TransportKind conn;
    const char* port;
    std::vector<std::string> startup;
    const char* status;
    bool posted;
    uint8_t connKind;
    int32_t wcs;
  };
  // Only a serial connection with no port is refused; a port missing from the list is still tried.
  // The demo shares connKind 0 with serial and is told apart by its own flag. G55 in the startup
  // lines is the second work offset, index 1, and wins over the profile's 0.
  const std::vector<Case> cases = {
      {"serial without a port", TransportKind::serial, "", {}, "Choose a serial port first", false, 0, 0},
      {"serial port not listed", TransportKind::serial, "/dev/ttyUSB7", {}, "Connecting to /dev/ttyUSB7...", true, 0, 0},
      {"tcp", TransportKind::tcp, "", {}, "Connecting to 10.0.0.5:23...", true, 1, 0},
      {"demo", TransportKind::demo, "", {}, "Connecting to the built-in demo controller...", true, 0, 0},
      {"startup G55", TransportKind::demo, "", {"G21", "G55"}, "Connecting to the built-in demo controller...", true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.posted.clear();
    MachineProfile& p = app.machines[0];
    p.conn = c.conn;
    p.port = c.port;
    p.host = "10.0.0.5";
    p.tcpPort = 23;
    p.laser = true;
    p.startup = c.startup;
    p.wcs = 0;
    // An old line to watch: a connection request empties the Console, a refused one leaves it
    // alone.
    machineJobsOf(app).consoleLines = {newConsoleEntry(ConsoleKind::note, "old", 0, false)};
    connectMachine(app);
    EXPECT_EQ(app.status.message, c.status);
    ASSERT_EQ(link.posted.size(), c.posted ? 1u : 0u);
    EXPECT_EQ(machineJobsOf(app).consoleLines.empty(), c.posted);
    if (!c.posted) continue;
    const ConnectParams& cp = link.posted[0].conn;
    EXPECT_EQ(link.posted[0].kind, MsgKind::mkConnect);
    EXPECT_EQ(cp.demo, c.conn == TransportKind::demo);
    EXPECT_TRUE(cp.demoLaser);
    EXPECT_EQ(cp.connKind, c.connKind);
    EXPECT_EQ(cp.wcs, c.wcs);
    EXPECT_EQ(cp.startup, c.startup);
    EXPECT_EQ(app.settings.lastMachine, "Router");
  }
}

TEST_F(MachineJobsFrame, AskingForAPortWithoutAnOutsideListEndsWithNoPortChosen) {
  for (const bool connectAfter : {false, true}) {
    SCOPED_TRACE(connectAfter);
    link.posted.clear();
    app.machines[0].conn = TransportKind::serial;
    app.machines[0].port = "/dev/ttyUSB3";
    askForPort(app, false, connectAfter);
    EXPECT_EQ(app.status.message, "Choose the machine's port in the browser's list");
    // The request is answered in the frame after it was made. The profile keeps its earlier port,
    // and even with connectAfter set nothing is posted.
    updateMachine(app);
    EXPECT_EQ(app.status.message, "No port chosen");
    // The request is answered once: the next frame leaves the status line alone.
    setStatus(app, "later");
    updateMachine(app);
    EXPECT_EQ(app.status.message, "later");
    EXPECT_EQ(app.machines[0].port, "/dev/ttyUSB3");
    EXPECT_TRUE(link.posted.empty()) << "no connection without a port choice";
  }
}

TEST_F(MachineJobsFrame, PickedToolOfAToolNumber) {
  auto numbered = [](const char* name, int32_t number) {
    Tool t = newTool(name, ToolKind::endMill, 6);
    t->toolNumber = number;
    return t;
  };
  app.tools = {numbered("a", 3), numbered("b", 2), numbered("c", 3)};
  // Maps a tool number to a library index. T2 points at index 2, tool "c", although that tool's
  // own number is 3. A number with neither a pick nor a library tool, such as 7, gives -1.
  machineJobsOf(app).toolPicks = {{2, 2}, {-1, 1}};
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {3, 0},   // the first library tool of the number
      {2, 2},   // the pick wins over the library's T2
      {-1, 1},  // the tool in use before the first T word can be picked too
      {-2, -1},
      {7, -1},
  };
  for (const auto& [number, index] : cases) EXPECT_EQ(pickedToolIndex(app, number), index) << "T" << number;
}

TEST_F(MachineJobsFrame, PortListIsScannedAtMostEveryFourSeconds) {
  ts::ScratchDir root("machinejobs-ports");
  // Ports are looked for under this folder, so the test's empty files in dev stand for devices.
  serialPortRootFolder() = root.path.string();
  auto addPort = [&](const char* name) {
    std::filesystem::create_directories(root.path / "dev");
    ASSERT_TRUE(ts::writeFile((root.path / "dev" / name).string(), ""));
  };
  machinejobstest::HeldMachineClock clock;
  app.machines[0].port = "/dev/ttyUSB1";
  MachineJobsState& mj = machineJobsOf(app);
  clock.setAt(100);
  refreshPortList(app, false);
  EXPECT_TRUE(mj.serialPorts.empty());
  addPort("ttyUSB0");
  clock.setAt(100.5);
  refreshPortList(app, false);  // an empty list is scanned every time
  ASSERT_EQ(mj.serialPorts.size(), 1u);
  // The index is the place of the profile's port in the list, -1 while ttyUSB1 is not there.
  EXPECT_EQ(mj.portListIndex, -1);
  addPort("ttyUSB1");
  // The last scan was at 100.5. At 104.4 only 3.9 s have passed and the new port stays unseen; at
  // 104.5 the full 4 s are reached.
  clock.setAt(104.4);
  refreshPortList(app, false);
  EXPECT_EQ(mj.serialPorts.size(), 1u);
  clock.setAt(104.5);
  refreshPortList(app, false);
  EXPECT_EQ(mj.serialPorts.size(), 2u);
  EXPECT_EQ(mj.portListIndex, 1);
  std::filesystem::remove(root.path / "dev" / "ttyUSB0");
  // The clock has not moved since the last scan, so only the forced refresh can notice the
  // removal. ttyUSB1 moves up to index 0.
  refreshPortList(app, true);
  EXPECT_EQ(mj.serialPorts.size(), 1u);
  EXPECT_EQ(mj.portListIndex, 0);
  // The folder setting is shared by the whole process, so it must not keep pointing at this test's
  // scratch folder.
  serialPortRootFolder().clear();
}

}  // namespace
}  // namespace mirsel
