// The Job panel in scripted frames: a G-code file read by the file worker shows one tool row per
// range that cuts and names the tools still to pick, a pick reads the file again with it; the
// summary's unreadable lines, bounds and units; the travel notice against the built-in demo
// controller on the real controller thread; and a two-toolpath document built through the shipped
// Grbl post, whose build stages show while the worker runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/machinejobs/jobfixture_support.h"
#include "actions/postlist.h"
#include "base/jsontree.h"
#include "link_support.h"
#include "machine/controller.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/machinestate.h"
#include "machineui/jobpanel.h"
#include "machineui_link_fixture.h"
#include "panels/panelhooks.h"
#include "platform/input.h"
#include "state/machines.h"
#include "machinejobs/program.h"
#include "state/settingsseams.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// A file with T3 cutting, T4 moving by rapids only, then T5 cutting, in millimetres.
constexpr const char* kJptThreeTools =
    "G21 G90\n"
    "T3 M6\n"
    "G0 X0 Y0 Z5\n"
    "G1 Z-1 F300\n"
    "G1 X10\n"
    "T4 M6\n"
    "G0 X20 Y0 Z5\n"
    "G0 X30\n"
    "T5 M6\n"
    "G1 Z-2 F300\n"
    "G1 X40 Y10\n"
    "M30\n";

class JobPanelOnLink : public machineuitest::MachineUiOnLink {
 protected:
  void SetUp() override {
    MachineUiOnLink::SetUp();
    useUi(420, 1200, 1.0);
    draw = [this] { jobSection(app); };
  }
  void TearDown() override {
    jobBuilderSeams() = JobBuilderSeams{};
    MachineUiOnLink::TearDown();
  }
  // The file worker's and the job builder's results are taken in the machine phase too.
  void machinePhase() override {
    updateMachine(app);
    takeFileResult(app);
    takeJobBuild(app);
  }
  // The label shown this frame that holds the text, or "" when none does.
  std::string labelWith(const std::string& part) const {
    for (const auto& [label, r] : shown)
      if (label.find(part) != std::string::npos) return label;
    return {};
  }
  std::string writeProgram(const std::string& name, const std::string& text) {
    const std::string path = scratch.str(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The file read by the file worker, as "Open..." would leave it, then one frame of the panel.
  void loadProgram(const std::string& path) {
    ASSERT_TRUE(loadGcodeFile(app, path, false)) << app.status.message;
    ASSERT_TRUE(framesUntil([this] { return !fileWorkerBusy(app); }, "the file read"));
    ASSERT_TRUE(machineJobsOf(app).job) << app.status.message;
    frame();
  }
  void addLibraryTool(const std::string& name, int32_t number) {
    Tool t = newTool(name, ToolKind::endMill, 3);
    t->toolNumber = number;
    app.tools.push_back(t);
  }
  void connectDemo() {
    app.selectedMachine = 1;
    connectMachine(app);
    ASSERT_TRUE(framesUntil(
        [this] { return app.machineStatus.connState == ConnectionState::connected && app.settingsCopy.values.count(130) > 0; },
        "the demo connected with its settings"));
  }
};

TEST_F(JobPanelOnLink, ToolRowsCountOnlyTheRangesThatCutAndNameTheToolsToPick) {
  machineJobsOf(app).jobSource = 1;
  loadProgram(writeProgram("three.nc", kJptThreeTools));
  // The job counts its lines as the load's message, the progress and the save point count them:
  // each tool change's pause is a line of the job.
  EXPECT_EQ(app.status.message.rfind("Loaded three.nc: 15 lines", 0), 0u) << app.status.message;
  EXPECT_EQ(machineJobsOf(app).job->sendLines.size(), 15u);
  EXPECT_TRUE(has("three.nc"));
  EXPECT_TRUE(has("Tools, in the order the program uses them:"));
  EXPECT_TRUE(has("First (T3)")) << shownLabels();
  EXPECT_TRUE(has("Change 1 (T5)")) << shownLabels();
  EXPECT_EQ(labelWith("(T4)"), "");
  EXPECT_FALSE(has("Change 2 (T5)"));
  EXPECT_TRUE(has("  No tool in the Tool Database has the number of T3, T5: pick the tool to load before Start."))
      << shownLabels();
  EXPECT_TRUE(has("Job tools"));
  EXPECT_TRUE(has("  15 lines  \xC2\xB7  3 tool range(s)  \xC2\xB7  3 tool change(s)  \xC2\xB7  est. " +
                  formatDuration(jobTotalTime(*machineJobsOf(app).job))))
      << shownLabels();

  // A library tool numbered 3 answers for T3; only T5 is still to pick.
  addLibraryTool("Vee 90", 7);
  addLibraryTool("Ball 3", 3);
  loadProgram(machineJobsOf(app).jobFilePath);
  EXPECT_TRUE(has("  No tool in the Tool Database has the number of T5: pick the tool to load before Start."))
      << shownLabels();

  // Picking the V-bit for T5 reads the file again with it, and nothing is missing any more.
  click("machinefilet2");
  frame(machineuitest::typed("Vee"));
  frame({uitest::keyEvent(Key::enter)});
  EXPECT_EQ(machineJobsOf(app).toolPicks, (std::map<int32_t, int32_t>{{5, 0}}));
  EXPECT_TRUE(fileWorkerBusy(app));
  ASSERT_TRUE(framesUntil([this] { return !fileWorkerBusy(app); }, "the file read again"));
  frame();
  EXPECT_EQ(labelWith("No tool in the Tool Database"), "") << shownLabels();
  EXPECT_EQ(pickedToolIndex(app, 5), 0);
  // A saved job brings its own tools: the list goes even though the path still matches.
  machineJobsOf(app).savedJob = std::make_shared<Json>(Json::object());
  frame();
  EXPECT_FALSE(has("First (T3)"));
  EXPECT_FALSE(has("Tools, in the order the program uses them:"));
}

TEST_F(JobPanelOnLink, PicksAreRefusedWhileAJobRuns) {
  machineJobsOf(app).jobSource = 1;
  addLibraryTool("Vee 90", 7);
  loadProgram(writeProgram("three.nc", kJptThreeTools));
  app.machineStatus.jobState = JobState::running;
  click("machinefilet2");
  frame(machineuitest::typed("Vee"));
  frame({uitest::keyEvent(Key::enter)});
  EXPECT_TRUE(machineJobsOf(app).toolPicks.empty());
  EXPECT_FALSE(fileWorkerBusy(app));
  app.machineStatus.jobState = JobState::idle;
}

TEST_F(JobPanelOnLink, UnreadableLinesAreListedUpToThreeThenCounted) {
  machineJobsOf(app).jobSource = 1;
  struct Case {
    int count;
    bool listed;
  };
  for (const Case& c : {Case{3, true}, Case{4, false}}) {
    SCOPED_TRACE(c.count);
    std::string text = "G21\nG1 X1 F100\n";
    for (int i = 0; i < c.count; ++i) text += "G1 X$" + std::to_string(i) + "\n";
    loadProgram(writeProgram("bad" + std::to_string(c.count) + ".nc", text));
    const std::string counted = "  " + std::to_string(c.count) + " lines were not understood (sent anyway)";
    EXPECT_EQ(has(counted), !c.listed) << shownLabels();
    EXPECT_EQ(labelWith("  line 3: ") != "", c.listed) << shownLabels();
  }
}

TEST_F(JobPanelOnLink, BoundsAreShownInTheUsersUnits) {
  machineJobsOf(app).jobSource = 1;
  struct Case {
    const char* program;
    bool inches;
    const char* bounds;
    bool inchNote;
  };
  const std::vector<Case> cases = {
      {"G21\nG0 X25.4 Y-25.4 Z25.4\nG1 X0 Y0 Z0 F100\n", true, "  X 0 .. 1   Y -1 .. 0   Z 0 .. 1", false},
      {"G21\nG0 X1.23456 Y2 Z3\nG1 X-0.5 Y0 Z0 F100\n", false, "  X -0.5 .. 1.235   Y 0 .. 2   Z 0 .. 3", false},
      {"G20\nG0 X1 Y1 Z0.5\nG1 X0 Y0 Z0 F10\n", false, "  X 0 .. 25.4   Y 0 .. 25.4   Z 0 .. 12.7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    app.settings.inches = c.inches;
    loadProgram(writeProgram("bounds.nc", c.program));
    EXPECT_TRUE(has(c.bounds)) << shownLabels();
    EXPECT_EQ(has("  The program is in inches (G20)."), c.inchNote);
  }
}

TEST_F(JobPanelOnLink, TheTravelNoticeAddsTheSoftLimitsSentenceOnlyWhenTheyAreOn) {
  machineJobsOf(app).jobSource = 1;
  loadProgram(writeProgram("far.nc", "G21\nG0 X5000 Y0 Z0\nG1 X5010 F100\n"));
  EXPECT_EQ(labelWith("machine travel"), "") << "no notice before connecting";
  connectDemo();
  const std::string sentence =
      ". Soft limits are on, so Start won't run it: move the work zero, or turn Soft limits off in Machine Setup.";
  frame();
  const std::string outside = labelWith("Outside the machine travel: X ");
  ASSERT_NE(outside, "") << shownLabels();
  EXPECT_TRUE(outside.ends_with(sentence)) << outside;

  app.machines[1].softLimits = false;
  frame();
  const std::string plain = labelWith("Outside the machine travel: X ");
  ASSERT_NE(plain, "") << shownLabels();
  EXPECT_EQ(plain.find("Soft limits are on"), std::string::npos) << plain;
  EXPECT_EQ(plain + sentence, outside);

  // A program inside the travel at the demo's work zero gets the information notice.
  app.machines[1].softLimits = true;
  const auto& wco = app.machineStatus.workOffset;
  const auto& sign = machineJobsOf(app).axisSigns;
  const auto inside = [&](size_t a) { return std::to_string((sign[a] == 1 ? 1.0 : -1.0) * 5 - wco[a]); };
  loadProgram(writeProgram("near.nc", "G21\nG0 X" + inside(0) + " Y" + inside(1) + " Z" + inside(2) + "\n"));
  EXPECT_TRUE(has("The job stays inside the machine travel at the current work zero.")) << shownLabels();
}

TEST_F(JobPanelOnLink, ABuildShowsItsStagesThenTheJobsToolChange) {
  // The shared two-tool sign without its third toolpath: T1 then T2, one change between them.
  machinejobstest::setUpTwoToolJob(app, scratch);
  app.document->toolpaths.pop_back();
  // The writer waits until the test has seen the worker's stage on the panel.
  std::atomic<bool> release{false};
  jobBuilderSeams().generate = [&release](const PostDef& post, const std::vector<Toolpath>& toolpaths,
                                          const GcodeJob& job, const std::string& name, const GcodeOptions& options) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return generateMapped(post, toolpaths, job, name, options);
  };
  frame();
  EXPECT_TRUE(has("Post"));
  EXPECT_TRUE(has("Toolpaths (tick the visible ones, click to select):"));
  click("Build job from toolpaths");
  EXPECT_TRUE(machineJobsOf(app).jobBuilding) << app.status.message;
  EXPECT_TRUE(framesUntil([this] { return labelWith("Building: posting the toolpaths  (") != ""; },
                          "the posting stage"));
  release = true;
  ASSERT_TRUE(framesUntil([this] { return !machineJobsOf(app).jobBuilding; }, "the build taken"));
  frame();
  EXPECT_EQ(labelWith("Building: "), "");
  EXPECT_TRUE(has(machineJobsOf(app).job->name)) << shownLabels();
  const std::string summary = labelWith(" tool range(s)");
  EXPECT_NE(summary.find("  \xC2\xB7  1 tool change(s)  \xC2\xB7  est. "), std::string::npos) << summary;
}

TEST_F(JobPanelOnLink, ToolpathRowsWithoutPostsAndForBothSides) {
  machinejobstest::setUpTwoToolJob(app, scratch);
  app.posts.clear();
  app.document->toolpaths[1]->side = 1;
  app.document->toolpaths[2]->stale = true;
  frame();
  EXPECT_FALSE(has("Post"));
  for (const char* row : {"Visible", "Selected", "All", "Build job from toolpaths"}) EXPECT_TRUE(has(row)) << row;
  EXPECT_FALSE(has("Top side"));
  EXPECT_TRUE(has("1 toolpath(s) are out of date.")) << shownLabels();

  Job job = app.document->job;
  job.doubleSided = true;
  job.flipHorizontal = true;
  setJob(*app.document, job);
  frame();
  EXPECT_TRUE(has("Double-sided job (2 top, 1 bottom toolpath(s)): build and run one side, turn the stock over left "
                  "to right, zero it again on the same corner, then build and run the other side."))
      << shownLabels();
  click("Bottom side");
  EXPECT_EQ(app.document->activeSide, 1);
  click("Selected");
  EXPECT_EQ(machineJobsOf(app).jobScope, 1);
}

TEST_F(JobPanelOnLink, ARunningJobDisablesWhatWouldChangeIt) {
  machineJobsOf(app).jobSource = 1;
  loadProgram(writeProgram("three.nc", kJptThreeTools));
  std::vector<std::string> asked;
  const auto savedChooser = settingsSeams().chooseFile;
  settingsSeams().chooseFile = [&asked](AppContext&, FilePurpose purpose, const std::vector<std::string>& filters,
                                        const std::string& name, const std::string& title) {
    std::string call = std::to_string(int(purpose)) + ":";
    for (const std::string& f : filters) call += f + " ";
    asked.push_back(call + "[" + name + "][" + title + "]");
  };
  const auto savedSetup = panelHooks().loadJobSetup;
  int setups = 0;
  panelHooks().loadJobSetup = [&setups](AppContext&) { ++setups; };
  const Job before = app.document->job;
  for (JobState state : {JobState::running, JobState::paused, JobState::stopping}) {
    app.machineStatus.jobState = state;
    for (const char* button : {"Open...", "Stock setup...", "Fit stock to program"}) click(button);
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(setups, 0);
  EXPECT_EQ(app.document->job.width, before.width);

  app.machineStatus.jobState = JobState::done;
  click("Open...");
  EXPECT_EQ(asked, (std::vector<std::string>{"10:.gcode .nc .ngc .tap .txt .cnc [][]"}));
  click("Stock setup...");
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(has("Stock setup"));
  click("Fit stock to program");
  EXPECT_TRUE(app.status.message.starts_with("Stock set to ")) << app.status.message;
  EXPECT_NE(labelWith("Stock (guessed from the program's cuts): "), "") << shownLabels();
  settingsSeams().chooseFile = savedChooser;
  panelHooks().loadJobSetup = savedSetup;
}

}  // namespace
}  // namespace mirsel
