// The Run panel in scripted frames against a stand-in link: what each button does by job state,
// connection, tools and the file worker; the tool-change steps and which pauses bring them; the
// progress texts; the check-mode box; and a job saved at its point, read back by Python's zipfile
// and json, loaded again with its notice and "Start from:" choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/jsontree.h"
#include "machine/controller.h"
#include "machine/profiles.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "machinejobs/savedjob.h"
#include "machineui/runpanel.h"
#include "machineui_fixture.h"
#include "runpanel_support.h"
#include "state/settingsseams.h"
#include "support/testsupport.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

using runpaneltest::rpTwoToolJob;

struct RpChosen {
  int purpose = -1;
  std::vector<std::string> filters;
  std::string name;
};

// The tests write app.machineStatus and the jobs state by hand, draw frames, then compare the
// reported labels in shown and the messages in posted. An entry in posted is either a message kind
// as a decimal number or a text such as "console:$C".
class RunPanelFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    setUpMachineJobs(app);
    machineJobsHooks().prepareSimulation = [](AppContext&) {};
    // Stands in for the file dialog: it keeps what the panel asked for and hands no path back, so
    // a test that needs the file written calls saveJobAtPause itself. The last argument is not
    // kept.
    settingsSeams().chooseFile = [this](AppContext&, FilePurpose p, const std::vector<std::string>& filters,
                                        const std::string& name, const std::string&) {
      chosen = {int(p), filters, name};
    };
    // The panel draws from a copy, so a change to app.machineStatus made while drawing cannot
    // alter the status halfway through a frame.
    draw = [this] {
      const ControllerStatus copy = app.machineStatus;
      drawRunPanel(app, copy);
    };
  }
  // The worker is waited for first, while app and the fixture are still whole. The chooser seam is
  // reset because its lambda holds this fixture's pointer, which must not be used once the test is
  // over.
  void TearDown() override {
    untilWorkerRests();
    resetSettingsSeams();
    MachineUiTest::TearDown();
  }
  // The file worker's frames until it has nothing in flight; a failure after 20 s.
  void untilWorkerRests() {
    // At most 4000 rounds of 5 ms, which gives the 20 s. Results are taken here on the test's
    // thread, as no frames are drawn while waiting.
    for (int i = 0; i < 4000 && fileWorkerBusy(app); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      takeFileResult(app);
    }
    // This failure does not end the test, so callers go on and check the result they waited for
    // with their own ASSERT. The status message says what the worker last reported.
    EXPECT_FALSE(fileWorkerBusy(app)) << app.status.message;
  }
  bool wasPosted(MsgKind kind) const {
    // The whole entry must equal the number, so kind 1 does not match an entry "12", and a console
    // text cannot match.
    for (const std::string& p : posted)
      if (p == std::to_string(int(kind))) return true;
    return false;
  }
  // What a click on the button did: its message posted, its lines sent or its file chooser opened.
  bool clickActs(const std::string& label) {
    // Both records are emptied first, so that what an earlier click left behind is not counted for
    // this one.
    posted.clear();
    chosen = {};
    click(label);
    if (label == "Start") return wasPosted(MsgKind::mkStartJob);
    if (label == "Pause") return wasPosted(MsgKind::mkPause);
    if (label == "Resume") return wasPosted(MsgKind::mkResume);
    if (label == "Stop") return wasPosted(MsgKind::mkStop);
    // The framing lines go out as console text rather than as a message kind, so the first entry
    // is checked by its beginning.
    if (label == "Frame job") return !posted.empty() && posted.front().starts_with("console:G90 G21");
    if (label == "Save job at this point and stop...") return chosen.purpose == int(FilePurpose::saveJobAtPoint);
    if (label == "Load saved job...") return chosen.purpose == int(FilePurpose::loadSavedJob);
    // A label without a check above fails the test. A plain false would read as a button that is
    // disabled, and a new button could pass unchecked.
    ADD_FAILURE() << "no check for " << label;
    return false;
  }
  // connectedIdle comes first so that the job and controller states set after it are the ones that
  // stand. A pause can be met with the controller in idle, jog or hold, and the panel treats these
  // differently.
  void pausedAt(const std::string& message, ControllerState state) {
    connectedIdle();
    app.machineStatus.jobState = JobState::paused;
    app.machineStatus.report.state = state;
    app.machineStatus.pauseMessage = message;
  }
  // Every reported label that begins with the text.
  std::vector<std::string> labelsFrom(const std::string& start) const {
    // Whole labels are returned, so a caller can count them to catch a text drawn twice, or
    // compare the full wording when only its beginning is known beforehand.
    std::vector<std::string> out;
    for (const auto& [label, r] : shown)
      if (label.starts_with(start)) out.push_back(label);
    return out;
  }

  RpChosen chosen;
};

// A button is in one of three conditions: listed in absent, it must not be drawn; listed in
// enabled, its click must act; in neither list, it is drawn but its click must do nothing. In the
// row "ready", for example, Pause and Stop are shown but inert.
TEST_F(RunPanelFrames, ButtonsByJobStateConnectionToolsAndWorker) {
  struct Row {
    const char* name;
    bool connected;
    int job;  // 0 none, 1 ready, 2 tools still to pick
    JobState state;
    ControllerState controller;
    bool busy;
    std::vector<std::string> enabled;
    std::vector<std::string> absent;
  };
  const std::string start = "Start", pause = "Pause", resume = "Resume", stop = "Stop",
                    frameJob = "Frame job", save = "Save job at this point and stop...",
                    load = "Load saved job...";
  const Row rows[] = {
      {"not connected", false, 1, JobState::idle, ControllerState::idle, false, {load}, {resume, save}},
      {"no program", true, 0, JobState::idle, ControllerState::idle, false, {load}, {resume, save}},
      {"tools to pick", true, 2, JobState::idle, ControllerState::idle, false, {load}, {resume, save}},
      {"ready", true, 1, JobState::idle, ControllerState::idle, false, {start, frameJob, load}, {resume, save}},
      {"ready, worker busy", true, 1, JobState::idle, ControllerState::idle, true, {start, frameJob}, {resume, save}},
      {"running", true, 1, JobState::running, ControllerState::run, false, {pause, stop}, {resume, save, load}},
      {"paused", true, 1, JobState::paused, ControllerState::hold, false, {resume, stop, save}, {pause, load}},
      {"paused, worker busy", true, 1, JobState::paused, ControllerState::idle, true, {resume, stop}, {pause, load}},
      {"stopping", true, 1, JobState::stopping, ControllerState::hold, false, {stop}, {resume, save, load}},
      {"done", true, 1, JobState::done, ControllerState::idle, false, {start, frameJob, load}, {resume, save}},
      {"failed", true, 1, JobState::failed, ControllerState::idle, false, {start, frameJob, load}, {resume, save}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh status for the row, so that the "not connected" row does not depend on what stood
    // there before.
    app.machineStatus = ControllerStatus{};
    if (row.connected) connectedIdle();
    app.machineStatus.jobState = row.state;
    app.machineStatus.report.state = row.controller;
    MachineJobsState& mj = machineJobsOf(app);
    // Job 2 is built without library tools, which leaves its tool numbers unmatched, so Start and
    // Frame job must stay inert although a program is loaded.
    mj.job = row.job == 0 ? nullptr : rpTwoToolJob("part", row.job == 1);
    // The busy mark is the request kind as a number, 0 for none. It is set by hand with no task
    // behind it, so no result will come to clear it.
    mj.fileBusy = row.busy ? uint8_t(FileRequestKind::fkResume) : 0;
    mj.fileLabel = "Saving sign.mirseljob";
    // Posted 65 s ago, which the bar must show as 1m 5s.
    mj.filePosted = machineClockSeconds() - 65;
    frame();
    // The worker's bar with the time since its task was posted.
    EXPECT_EQ(labelsFrom("Saving sign.mirseljob").size(), row.busy ? 1u : 0u);
    if (row.busy) {
      EXPECT_TRUE(has("Saving sign.mirseljob: starting  (1m 5s)"));
    }
    // The buttons are clicked one after another in the same row, so a click must not change what
    // the next one does: in "ready", Frame job still has to act after Start was clicked.
    for (const std::string& b : {start, pause, resume, stop, frameJob, save, load}) {
      const bool absent = std::find(row.absent.begin(), row.absent.end(), b) != row.absent.end();
      EXPECT_EQ(has(b), !absent) << b;
      if (absent) continue;
      const bool enabled = std::find(row.enabled.begin(), row.enabled.end(), b) != row.enabled.end();
      EXPECT_EQ(clickActs(b), enabled) << b;
    }
    mj.fileBusy = 0;
  }
}

TEST_F(RunPanelFrames, ToolChangeStepsComeWithAPauseAboutATool) {
  struct Row {
    const char* message;
    ControllerState state;
    bool steps;
  };
  // The word "tool" counts in either case and anywhere in the message, and a jogging machine still
  // shows the steps, since the operator jogs during the change. In hold the steps stay away even
  // for a tool-change message.
  const Row rows[] = {{"Tool change: load T2 Mill 2", ControllerState::idle, true},
                      {"CHANGE THE TOOL", ControllerState::jog, true},
                      {"Tool", ControllerState::idle, true},
                      {"Check the clamps", ControllerState::idle, false},
                      {"Tool change: load T2", ControllerState::hold, false}};
  machineJobsOf(app).job = rpTwoToolJob("part", true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    pausedAt(row.message, row.state);
    frame();
    EXPECT_EQ(has("Tool changed"), row.steps);
    EXPECT_EQ(has("3. Take the plate off and carry on"), row.steps);
    // The pause's reason also shows with the progress.
    EXPECT_TRUE(has(row.message));
  }
}

// The change goes through toolChangeStep: 0 while the old tool is in, 1 once "Tool changed" is
// clicked, and back to 0 on resume. Probing belongs to step 1 but is not required to leave it.
TEST_F(RunPanelFrames, ProbeWaitsForTheNewToolAndResumeNeedsNoProbe) {
  MachineJobsState& mj = machineJobsOf(app);
  mj.job = rpTwoToolJob("part", true);
  pausedAt("Tool change: load T2 Mill 2", ControllerState::idle);
  // The job stands at the first line of the second tool's stretch.
  app.machineStatus.linesSent = 6;
  // The first six lines of kRpTwoToolProgram end just before "T2 M6", so the steps must name Mill
  // 2, the library tool with number 2.
  app.machineStatus.linesAcked = 6;
  frame();
  EXPECT_TRUE(has("1. Jog the tool clear and put in Mill 2"));
  EXPECT_TRUE(has("2. Set the plate under it, lip up, and probe Z"));
  // Both buttons are already drawn at step 0, but a click must send nothing until the operator has
  // said that the tool is in.
  for (const char* b : {"Probe Z", "Tool change complete: resume"}) {
    posted.clear();
    click(b);
    EXPECT_TRUE(posted.empty()) << b << " acted before the tool was in";
  }
  click("Tool changed");
  EXPECT_EQ(mj.toolChangeStep, 1);
  EXPECT_EQ(
      app.status.message,
      "Tool changed: probe Z with it (plate under the tool, lip up), then complete the change to resume");
  EXPECT_TRUE(has("1. Jog the tool clear and put in Mill 2  - done"));
  // With Z zero on the bed the plate cannot lie on the stock, so the wording of step 2 changes.
  // The document is changed by hand, so a frame must be drawn before the labels are read.
  app.document->job.zZero = ZZero::machineBed;
  frame();
  EXPECT_TRUE(has("2. Lay the plate flat on the bed beside the stock, lip up, jog over it and probe Z"));
  posted.clear();
  click("Tool change complete: resume");
  EXPECT_TRUE(wasPosted(MsgKind::mkResume));
  // Back at 0, so the next tool change begins with its first step again.
  EXPECT_EQ(mj.toolChangeStep, 0);
}

TEST_F(RunPanelFrames, ProgressTexts) {
  struct Row {
    JobState state;
    int32_t total, acked, errors;
    const char* bar;  // empty: no progress shown
    const char* section;
  };
  // The percentage is rounded to the nearest whole: 8 of 12 is 66.7 and reads 67%, 4 of 12 is 33.3
  // and reads 33%. A total of 0 must give 0% without a division by zero. The section is the
  // toolpath that the acknowledged count falls in, so 3 and 4 lie in T1 and 8 in T2.
  const Row rows[] = {{JobState::running, 0, 0, 0, "0 / 0 lines  (0%)", ""},
                      {JobState::running, 12, 3, 2, "3 / 12 lines  (25%)", "  part T1"},
                      {JobState::paused, 12, 8, 0, "8 / 12 lines  (67%)", "  part T2"},
                      {JobState::done, 12, 12, 0, "12 / 12 lines  (100%)", ""},
                      {JobState::failed, 12, 4, 1, "4 / 12 lines  (33%)", "  part T1"},
                      {JobState::idle, 12, 5, 0, "", ""}};
  machineJobsOf(app).job = rpTwoToolJob("part", true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bar);
    connectedIdle();
    ControllerStatus& s = app.machineStatus;
    s.jobState = row.state;
    s.jobTotalLines = row.total;
    s.linesAcked = row.acked;
    s.errorCount = row.errors;
    s.jobElapsed = 65;
    s.pauseMessage = row.state == JobState::paused ? "Check the clamps" : "";
    s.jobMessage = row.state == JobState::failed ? "error:22 on line 5" : "";
    frame();
    const bool shows = *row.bar != 0;
    if (shows) {
      EXPECT_TRUE(has(row.bar));
    }
    // 65 s reads 1m 5s. The label is matched by its beginning, as more text may follow the time,
    // and it must appear exactly once when progress is shown.
    EXPECT_EQ(labelsFrom("  Elapsed 1m 5s").size(), shows ? 1u : 0u);
    if (*row.section) {
      EXPECT_TRUE(has(row.section));
    }
    // The rejected count belongs to a running or paused job. The failed row has one error, yet
    // must show its job message instead of the count.
    const bool active = row.state == JobState::running || row.state == JobState::paused;
    EXPECT_EQ(has("  2 line(s) rejected by the controller"), active && row.errors == 2);
    EXPECT_EQ(has("  1 line(s) rejected by the controller"), false) << "only while active";
    EXPECT_EQ(has("Check the clamps"), row.state == JobState::paused);
    EXPECT_EQ(has("error:22 on line 5"), row.state == JobState::failed);
  }
}

TEST_F(RunPanelFrames, CheckModeIsAskedOnlyWhileConnectedWithoutAJob) {
  struct Row {
    const char* name;
    bool connected;
    JobState state;
    bool sends;
  };
  const Row rows[] = {{"not connected", false, JobState::idle, false},
                      {"idle", true, JobState::idle, true},
                      {"running", true, JobState::running, false},
                      {"paused", true, JobState::paused, false},
                      {"done", true, JobState::done, true}};
  // Both directions are tried because Grbl's $C is a toggle: the same command turns check mode on
  // and off. A finished job counts as no job, so "done" sends it too.
  for (const bool on : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (on ? ", in check mode" : ""));
      app.machineStatus = ControllerStatus{};
      if (row.connected) connectedIdle();
      app.machineStatus.jobState = row.state;
      app.machineStatus.checkMode = on;
      posted.clear();
      click("Check mode: run without moving ($C)");
      EXPECT_EQ(posted, row.sends ? std::vector<std::string>{"console:$C"} : std::vector<std::string>{});
      EXPECT_EQ(app.machineStatus.checkMode, on) << "the box waits for the controller";
    }
  }
}

TEST_F(RunPanelFrames, SavedJobNoticeAndStartChoices) {
  struct Row {
    const char* name;
    const char* json;
    bool stock;
    const char* notice;
    std::vector<std::string> choices;
  };
  const Row rows[] = {
      {"with a tool and toolpaths",
       R"({"name":"Sign","resumeIndex":41,"total":90,"savedAt":"2026-12-01 10:20","tool":"Mill 2",
           "toolpathNames":["Rough","Finish"]})",
       true,
       "Saved job sign.mirseljob: Sign, line 42 of 90, 2026-12-01 10:20, with the stock as cut. Load Mill 2, "
       "then "
       "Start rises to the safe height, rapids over the saved point, starts the spindle, feeds down to the "
       "point and "
       "carries on.",
       {"the saved point (line 42)", "the start of Rough", "the start of Finish"}},
      {"without a tool",
       R"({"name":"Sign","resumeIndex":0,"total":3,"savedAt":"today","toolpathNames":[]})",
       false,
       "Saved job sign.mirseljob: Sign, line 1 of 3, today. Start rises to the safe height, rapids over the "
       "saved "
       "point, starts the spindle, feeds down to the point and carries on.",
       {}},
      {"members missing or of another kind",
       R"({"resumeIndex":"seven","toolpathNames":"Rough"})",
       false,
       "Saved job sign.mirseljob: , line 1 of 0, . Start rises to the safe height, rapids over the saved "
       "point, "
       "starts the spindle, feeds down to the point and carries on.",
       {}},
  };
  MachineJobsState& mj = machineJobsOf(app);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mj.savedJob = std::make_shared<Json>(parseJson(row.json));
    // The full path is kept here, but the notice shows just the file name.
    mj.savedJobPath = scratch.str("sign.mirseljob");
    mj.savedStock = {};
    // Heights in the saved stock are what bring "with the stock as cut" into the notice.
    if (row.stock) mj.savedStock.heights = {1, 2, 3, 4};
    frame();
    EXPECT_TRUE(has(row.notice));
    EXPECT_EQ(has("Start from:"), !row.choices.empty());
    for (const std::string& c : row.choices) EXPECT_TRUE(has(c)) << c;
    // A job on the machine hides it.
    app.machineStatus.jobState = JobState::running;
    frame();
    EXPECT_FALSE(has(row.notice));
    app.machineStatus.jobState = JobState::idle;
  }
  // While the worker is busy the choice cannot change.
  mj.savedJob = std::make_shared<Json>(parseJson(rows[0].json));
  mj.fileBusy = uint8_t(FileRequestKind::fkResume);
  click("the start of Finish");
  EXPECT_EQ(mj.resumeToolpath, 0);
  // The mark was set by hand, so it is taken back before TearDown waits for the worker to rest.
  mj.fileBusy = 0;
}

// The road of a job saved at its point and started again another day: the chooser's name, the
// archive as Python reads it, the notice of the loaded job word for word, and a restart from the
// start of a toolpath, which rebuilds the program.
TEST_F(RunPanelFrames, SaveAtThePointLoadAndStartFromAToolpath) {
  MachineJobsState& mj = machineJobsOf(app);
  mj.job = rpTwoToolJob("Front sign (v2).nc", true);
  // Progress is counted in codeLines, while the saved file's total is the number of sendLines, so
  // the two are kept apart here.
  const int32_t codeLines = int32_t(mj.job->codeLines.size());
  pausedAt("Check the clamps", ControllerState::hold);
  app.machineStatus.jobTotalLines = codeLines;
  // Two lines before the end lies within the second tool's stretch. That is why the file must name
  // Mill 2, and why a restart from T2 must have more lines than one from the point.
  app.machineStatus.linesSent = app.machineStatus.linesAcked = codeLines - 2;
  frame();
  // Taken before the save, while the button and its note are still on the panel, and compared
  // further down with the numbers Python reads from the file.
  const std::vector<std::string> saveNote = labelsFrom("Writes the job, where it stands (line ");
  click("Save job at this point and stop...");
  EXPECT_EQ(chosen.purpose, int(FilePurpose::saveJobAtPoint));
  EXPECT_EQ(chosen.filters, std::vector<std::string>{".mirseljob"});
  // The program's .nc is dropped and the brackets go. The expected name is also spelled out below,
  // so a change in safeFileStem itself is noticed.
  EXPECT_EQ(chosen.name, safeFileStem("Front sign (v2)") + ".mirseljob");
  EXPECT_EQ(chosen.name, "Front sign v2.mirseljob");

  // What the file-result dispatcher does with the chosen path.
  const std::string path = scratch.str(chosen.name);
  // Count and point are read before saveJobAtPause, which also stops the job they describe.
  const size_t sendCount = mj.job->sendLines.size();
  const int32_t point = savePointLine(app);
  posted.clear();
  ASSERT_TRUE(saveJobAtPause(app, path)) << app.status.message;
  EXPECT_TRUE(wasPosted(MsgKind::mkStop));
  // The archive is written by the worker, so it must be finished before Python opens it.
  untilWorkerRests();
  std::string out;
  // Reading with Python's own modules checks the file independently of the program's reader. One
  // value is printed per line, and the getline calls below must keep the same order.
  const std::string script =
      "import json, sys, zipfile\n"
      "j = json.loads(zipfile.ZipFile(sys.argv[1]).read('job.json'))\n"
      "print(j['resumeIndex']); print(j['total']); print(j['name']); print(j['savedAt']); print(j['tool'])\n"
      "print('|'.join(j['toolpathNames']))\n";
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", script, path}, out), 0) << out;
  std::istringstream in(out);
  std::string resumeIndex, total, name, savedAt, tool, names;
  std::getline(in, resumeIndex);
  std::getline(in, total);
  std::getline(in, name);
  std::getline(in, savedAt);
  std::getline(in, tool);
  std::getline(in, names);
  EXPECT_EQ(name, "Front sign (v2).nc");
  EXPECT_EQ(total, std::to_string(sendCount));
  EXPECT_EQ(std::stoi(resumeIndex), point);
  EXPECT_EQ(tool, "Mill 2");
  // The note under the button gave the numbers the file keeps.
  EXPECT_EQ(saveNote,
            std::vector<std::string>{"Writes the job, where it stands (line " +
                                     std::to_string(std::stoi(resumeIndex) + 1) + " of " + total +
                                     ") and the stock as cut so far to a .mirseljob file, so it can be "
                                     "resumed another day, then stops the machine."});
  // Toolpaths are named after the job and the tool number. The job's name keeps its .nc here,
  // unlike the suggested file name.
  EXPECT_EQ(names, "Front sign (v2).nc T1|Front sign (v2).nc T2");

  // Another day: the machine stopped, the saved job read back from its file.
  app.machineStatus.jobState = JobState::stopped;
  // Cleared so that the notice below can come only from what is read back from the file.
  mj.savedJob.reset();
  mj.savedJobPath.clear();
  // This only starts the reading; savedJob is filled once the worker's result has been taken.
  ASSERT_TRUE(loadSavedJob(app, path));
  untilWorkerRests();
  ASSERT_TRUE(mj.savedJob) << app.status.message;
  frame();
  const int32_t line = std::stoi(resumeIndex) + 1;
  EXPECT_TRUE(
      has("Saved job Front sign v2.mirseljob: Front sign (v2).nc, line " + std::to_string(line) + " of " +
          total + ", " + savedAt +
          ". Load Mill 2, then Start rises to the safe height, rapids over the saved point, starts the "
          "spindle, feeds down to the point and carries on."));
  EXPECT_TRUE(has("Start from:"));
  EXPECT_TRUE(has("the saved point (line " + std::to_string(line) + ")"));
  ASSERT_TRUE(mj.job);
  // The count is kept as a number because the next choice replaces mj.job with a rebuilt program.
  const size_t fromPoint = mj.job->sendLines.size();
  click("the start of Front sign (v2).nc T2");
  // Choice 0 is the saved point and the toolpaths count from 1, so T2 is 2.
  EXPECT_EQ(mj.resumeToolpath, 2);
  EXPECT_EQ(app.status.message, "Preparing the resume...");
  untilWorkerRests();
  ASSERT_TRUE(mj.job);
  EXPECT_GT(mj.job->sendLines.size(), fromPoint) << "the second toolpath from its first line";
}

}  // namespace
}  // namespace mirsel
