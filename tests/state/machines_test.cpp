#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "machine/console.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settingsfile.h"
#include "support/testsupport.h"
#include "tools/tool.h"

namespace fs = std::filesystem;

namespace mirsel {
namespace {

namespace ts = testsupport;

// Motion settings that give known limits.
const std::vector<std::pair<int32_t, std::string>> kMotion = {
    {110, "5000"}, {111, "5000"}, {112, "1000"}, {120, "500"}, {121, "500"}, {122, "200"}, {11, "0.01"}};

MachineProfile savedProfile(const std::string& name, const std::string& saved) {
  MachineProfile p = newMachineProfile(name);
  p.motion = kMotion;
  p.motionSaved = saved;
  return p;
}

void connectController(AppContext& app, double rateX = 8000) {
  app.machineStatus.connState = ConnectionState::connected;
  app.settingsCopy.values = {{110, std::to_string(rateX)}, {111, "8000"}, {112, "2000"}, {120, "800"},
                             {121, "800"}, {122, "300"}, {11, "0.02"}};
}

class MachineState : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetItems();
    app.configDir = dir.str("cfg");
    setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
  }
  ts::ScratchDir dir{"machinestate"};
  AppContext app;
};

TEST_F(MachineState, HeightsAndCalculationValues) {
  app.document = std::make_shared<DocumentData>();
  Job& job = app.document->job;
  job.thickness = 18;
  job.width = 300;
  job.height = 200;
  app.safeZ = 7;
  app.homeX = 1;
  app.homeY = 2;
  app.homeZ = 30;
  app.settings.pathOpt = {false, true, false, true, false, true, false, 3.5};
  struct Case {
    ZZero zero;
    double top, bottom;
  };
  for (const Case& c : {Case{ZZero::materialSurface, 0, -18}, Case{ZZero::machineBed, 18, 0}}) {
    job.zZero = c.zero;
    EXPECT_EQ(currentStockTopZ(app), c.top);
    EXPECT_EQ(currentStockBottomZ(app), c.bottom);
    const OpSetup s = calcParams(app);
    EXPECT_EQ(s.materialTop, 0);
    EXPECT_EQ(s.materialBottom, -18);
    EXPECT_EQ(s.tolerance, 0.01);
    EXPECT_EQ(s.safeZ, 7);
    EXPECT_EQ(s.homeX, 1);
    EXPECT_EQ(s.homeY, 2);
    EXPECT_EQ(s.homeZ, 30);
    EXPECT_EQ(std::tie(s.pathOpt.stayDown, s.pathOpt.lowLifts, s.pathOpt.areaFirst, s.pathOpt.partsFirst,
                       s.pathOpt.rapidDown, s.pathOpt.mergeLines, s.pathOpt.fitArcs, s.pathOpt.gap),
              std::make_tuple(false, true, false, true, false, true, false, 3.5));
    const Bounds r = stockRect(job);
    EXPECT_EQ(std::tie(s.bounds.minX, s.bounds.minY, s.bounds.maxX, s.bounds.maxY),
              std::tie(r.minX, r.minY, r.maxX, r.maxY));
    EXPECT_FALSE(s.hasModel);
    EXPECT_FALSE(s.insideModel);
  }
}

TEST_F(MachineState, SourcesOfMotionLimits) {
  const TimeSourceChoice feeds{"feeds", "Feed rates and Rapid rate (Preferences)"};
  // Nothing connected, nothing saved.
  app.machines = {newMachineProfile("Router")};
  EXPECT_EQ(timeSourceChoices(app), std::vector<TimeSourceChoice>{feeds});
  EXPECT_EQ(currentTimeSource(app), "feeds");
  EXPECT_FALSE(kinematicsKnown(machineMotionLimits(app)));

  // A connected controller with known limits and no machine selected.
  app.machines.clear();
  app.selectedMachine = -1;
  connectController(app);
  EXPECT_EQ(timeSourceChoices(app),
            (std::vector<TimeSourceChoice>{{"live", "controller (connected)"}, feeds}));
  EXPECT_EQ(currentTimeSource(app), "live");
  EXPECT_EQ(machineMotionLimits(app).maxRateX, 8000);
  EXPECT_EQ(machineMotionLimits(app).junctionDeviation, 0.02);

  // A stored choice that is still offered stays; one no longer offered gives way to the default.
  app.machines = {savedProfile("Router", "2026-01-02")};
  app.selectedMachine = 0;
  EXPECT_EQ(timeSourceChoices(app)[0], (TimeSourceChoice{"live", "Router (connected)"}));
  EXPECT_EQ(timeSourceChoices(app)[1], (TimeSourceChoice{"machine:Router", "Router (saved 2026-01-02)"}));
  app.timeSource = "machine:Router";
  EXPECT_EQ(currentTimeSource(app), "machine:Router");
  EXPECT_EQ(machineMotionLimits(app).maxRateZ, 1000);
  app.timeSource = "live";
  app.machineStatus.connState = ConnectionState::disconnected;  // the controller went away
  EXPECT_EQ(currentTimeSource(app), "machine:Router");
  app.timeSource = "machine:Router";
  app.machines[0].name = "Mill";  // renamed
  EXPECT_EQ(currentTimeSource(app), "machine:Mill");

  // Unknown controller limits (a rate of 0) leave "live" out.
  connectController(app, 0);
  EXPECT_EQ(timeSourceChoices(app)[0].key, "machine:Mill");

  // No machine selected: the greatest saved date wins, the first on a tie; an empty date never.
  app.machineStatus.connState = ConnectionState::disconnected;
  app.timeSource.clear();
  app.selectedMachine = -1;
  struct Case {
    std::string firstSaved, secondSaved, expected;
  };
  for (const Case& c : {Case{"2025-03-01", "2025-04-01", "machine:B"}, Case{"2025-04-01", "2025-04-01", "machine:A"},
                        Case{"", "2025-01-01", "machine:B"}, Case{"2025-05-01", "2025-04-30", "machine:A"}}) {
    app.machines = {savedProfile("A", c.firstSaved), savedProfile("B", c.secondSaved)};
    EXPECT_EQ(currentTimeSource(app), c.expected) << c.firstSaved << " " << c.secondSaved;
  }
  // A profile whose saved limits are incomplete is no source.
  app.machines = {savedProfile("A", "2025-01-01")};
  app.machines[0].motion.pop_back();
  app.machines[0].motion[0].second = "fast";
  EXPECT_EQ(currentTimeSource(app), "feeds");
}

Toolpath squareToolpath(int32_t id) {
  Toolpath tp = newToolpath("Square", "Profile", newTool("End Mill 6mm", ToolKind::endMill, 6));
  tp->id = id;
  rapidMove(*tp, 0, 0, 5);
  plungeMove(*tp, 0, 0, -1, 300);
  for (int i = 0; i < 40; ++i) {
    feedMove(*tp, 100, 0, -1, 1500);
    feedMove(*tp, 100, 100, -1, 1500);
    feedMove(*tp, 0, 100, -1, 1500);
    feedMove(*tp, 0, 0, -1, 1500);
  }
  rapidMove(*tp, 0, 0, 5);
  rapidMove(*tp, 500, 500, 5);
  tp->time = 1;
  return tp;
}

TEST_F(MachineState, ToolpathTimesAreCachedUntilAnInputChanges) {
  Toolpath a = squareToolpath(1), b = squareToolpath(2);
  app.settings.rapidRate = 3000;
  // A move changed behind the cache's back shows whether a call computed or looked up.
  const auto nudge = [](Toolpath& tp) { tp->moves.back().x += 1000; };

  const double first = toolpathTime(app, *a);
  EXPECT_DOUBLE_EQ(first, movesTime(*a, 3000));
  nudge(a);
  EXPECT_EQ(toolpathTime(app, *a), first);  // a hit: the moves are not looked at

  app.settings.rapidRate = 6000;
  EXPECT_DOUBLE_EQ(toolpathTime(app, *a), movesTime(*a, 6000));

  // A new own estimate, or another move count, computes again.
  nudge(a);
  const double beforeNew = toolpathTime(app, *a);
  a->time = 2;
  EXPECT_NE(toolpathTime(app, *a), beforeNew);
  nudge(a);
  a->moves.push_back(a->moves.back());
  EXPECT_DOUBLE_EQ(toolpathTime(app, *a), movesTime(*a, 6000));

  // With known limits the planner's estimate; another source or other limits compute again.
  const double bFeeds = toolpathTime(app, *b);
  connectController(app);
  const double live = toolpathTime(app, *a);
  EXPECT_DOUBLE_EQ(live, estimateMachiningTime(*a, machineMotionLimits(app)));
  EXPECT_GT(live, movesTime(*a, 6000) * 0.5);
  nudge(a);
  EXPECT_EQ(toolpathTime(app, *a), live);
  app.settingsCopy.values[120] = "800.0000001";  // a change far below any rounding of the text
  EXPECT_NE(toolpathTime(app, *a), live);

  app.machines = {savedProfile("Router", "2026-01-01")};
  app.timeSource = "machine:Router";
  const double saved = toolpathTime(app, *a);
  EXPECT_DOUBLE_EQ(saved, estimateMachiningTime(*a, limitsForSource(app, "machine:Router")));
  app.machines[0].motion[0].second = "9000";  // the saved limits change
  EXPECT_DOUBLE_EQ(toolpathTime(app, *a), estimateMachiningTime(*a, limitsForSource(app, "machine:Router")));

  // Recomputing one toolpath renews only its entry: b's entry is still the one from "feeds".
  EXPECT_EQ(app.timeCache.at(2).source, "feeds");
  EXPECT_EQ(app.timeCache.at(2).seconds, bFeeds);
  EXPECT_EQ(app.timeCache.at(1).source, "machine:Router");
}

TEST_F(MachineState, MachineItemsFilesAndSelection) {
  EXPECT_EQ(machinesFile(app), dir.str("cfg/machines.json"));
  EXPECT_EQ(logsFolder(app), dir.str("cfg/logs"));

  std::vector<MachineProfile> list = {newMachineProfile("A"), newMachineProfile("B"), newMachineProfile("A")};
  list[1].uid = "taken";
  list[2].uid = "taken";
  recordMachineItems(list, 100);
  EXPECT_FALSE(list[0].uid.empty());
  EXPECT_EQ(list[1].uid, "taken");
  EXPECT_NE(list[2].uid, "taken");
  EXPECT_NE(list[2].uid, list[0].uid);
  for (const MachineProfile& p : list) EXPECT_EQ(p.modified, 100);
  // Unchanged content keeps its time; any change but uid and modified stamps it.
  list[0].modified = 5;
  list[1].safeZ = 11;
  list[2].motion = {{110, "1"}};
  recordMachineItems(list, 200);
  EXPECT_EQ(list[0].modified, 5);
  EXPECT_EQ(list[1].modified, 200);
  EXPECT_EQ(list[2].modified, 200);
  EXPECT_EQ(machineItemJson(list[0]).find("\"uid\""), std::string::npos);
  EXPECT_EQ(parseJson(machineItemJson(list[0])).size(), 38u);

  // The first load adds the demo machines once; the last machine used is selected.
  saveMachines(machinesFile(app), {newMachineProfile("Router"), newMachineProfile("Laser")});
  app.settings.lastMachine = "Laser";
  loadMachines(app);
  ASSERT_EQ(app.machines.size(), 4u);
  EXPECT_EQ(app.machines[3].name, "Demo Laser");
  EXPECT_TRUE(app.settings.demoMachinesAdded);
  EXPECT_EQ(app.selectedMachine, 1);
  EXPECT_EQ(readMachines(machinesFile(app)).size(), 4u);
  EXPECT_EQ(currentMachine(app).name, "Laser");

  // Deleted demo machines stay deleted; a name nobody has selects the first.
  app.machines.resize(2);
  app.selectedMachine = 5;
  EXPECT_EQ(currentMachine(app).name, "Laser");
  EXPECT_EQ(app.selectedMachine, 1);
  saveMachinesAndSelection(app);
  app.settings.lastMachine = "Gone";
  loadMachines(app);
  EXPECT_EQ(app.machines.size(), 2u);
  EXPECT_EQ(app.selectedMachine, 0);
  app.machines.clear();
  EXPECT_EQ(currentMachine(app).name, "My machine");
  EXPECT_EQ(app.machines.size(), 1u);
}

TEST_F(MachineState, DamagedMachinesFileIsKeptAside) {
  // A machine list with a bare NaN (no JSON number), one cut off, one that is no list, one with an
  // element that is no machine: each is kept byte for byte beside the new file, the user is told
  // once, and neither the demo machines nor a later save write over the copy.
  const std::string good = R"([{"name": "Router", "safeZ": 12}, {"name": "Laser", "laser": true}])";
  const char* damaged[] = {R"([{"name": "Router", "safeZ": NaN}, {"name": "Laser"}])",
                           R"([{"name": "Router", "safeZ": 12}, {"name": "Las)",
                           R"({"name": "Router"})",
                           R"([{"name": "Router"}, 7])"};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    fs::remove_all(dir.str("cfg"));
    fs::create_directories(dir.str("cfg"));
    ts::writeFile(machinesFile(app), text);
    app.settings.demoMachinesAdded = false;
    app.status.message.clear();
    loadMachines(app);
    EXPECT_EQ(ts::readFile(machinesFile(app) + ".broken"), text);
    EXPECT_EQ(app.status.message,
              "The machine list could not be read whole; the old file is kept as machines.json.broken");
    ASSERT_TRUE(fs::exists(machinesFile(app)));  // the demo machines went into a new file
    app.machines[0].name = "Edited";
    saveMachinesAndSelection(app);
    EXPECT_EQ(ts::readFile(machinesFile(app) + ".broken"), text);
    EXPECT_EQ(readMachines(machinesFile(app))[0].name, "Edited");
  }

  // A whole file, an empty list and no file at all keep nothing aside and say nothing.
  for (const std::string& text : {good, std::string("[]"), std::string()}) {
    fs::remove_all(dir.str("cfg"));
    fs::create_directories(dir.str("cfg"));
    if (!text.empty()) ts::writeFile(machinesFile(app), text);
    app.status.message.clear();
    loadMachines(app);
    EXPECT_FALSE(fs::exists(machinesFile(app) + ".broken")) << text;
    EXPECT_EQ(app.status.message, "") << text;
  }
  EXPECT_EQ(app.machines.size(), 1u);
  EXPECT_EQ(app.machines[0].name, "My machine");
}

TEST_F(MachineState, JogStepsAndConsoleLogFile) {
  app.settings.inches = true;
  EXPECT_EQ(jogStepsFromText(app, "  "), (std::vector<double>{0.1, 1, 10, 100}));
  EXPECT_EQ(jogStepsFromText(app, "0.5"), std::vector<double>{12.7});
  app.settings.inches = false;
  EXPECT_EQ(jogStepsFromText(app, "2;0.5"), (std::vector<double>{2, 0.5}));

  openConsoleLog(app);
  EXPECT_EQ(app.status.message, "No console log yet: it starts when you connect");

  // The log gets the folder "logs" and the preference's size; 0 turns it off.
  app.settings.consoleLogMB = 0;
  applyConsoleLog(app);
  logLine('>', "G0 X1");
  flushConsoleLogForTests();
  EXPECT_FALSE(fs::exists(consoleLogPath(logsFolder(app))));
  app.settings.consoleLogMB = 0.001;  // 1048 bytes: rotated at 524
  applyConsoleLog(app);
  for (int i = 0; i < 30; ++i) logLine('>', "G0 X" + std::to_string(i));
  flushConsoleLogForTests();
  const std::string log = ts::readFile(consoleLogPath(logsFolder(app)));
  EXPECT_NE(log.find(" > G0 X29\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(logsFolder(app) + "/console.1.log"));
  EXPECT_LE(log.size(), 524u);
  setConsoleLog("", 0);
  flushConsoleLogForTests();
}

}  // namespace
}  // namespace mirsel
