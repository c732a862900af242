// Starting a job: the checks in their order with their texts, the travel check's figures, the way
// to the home position past avoid areas, lines too long for the controller, and what a start that
// passes posts.
#include "machinejobs/startjob.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/jsontree.h"
#include "support/machinejobs/machinecommand_support.h"
#include "post/postdef.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

using machinejobstest::MachineCommandBench;

class StartBench : public MachineCommandBench {
 protected:
  void SetUp() override {
    MachineCommandBench::SetUp();
    PostDefData post = newPostDef();
    post.name = "Home first";
    // checkAvoidStart has a way to the home position to examine only because the header goes
    // there. AvoidStartMessages swaps in a header without it.
    post.blocks.begin("HEADER") = {"G0 X[X_HOME_POSITION] Y[Y_HOME_POSITION]"};
    app.posts = {std::make_shared<const PostDefData>(post)};
  }
  // A job of one toolpath that cuts a slot from x0 to x1 at y 20, home at (homeX, homeY, 20).
  std::shared_ptr<JobProgram> slotJob(double x0, double x1, double homeX = 0, double homeY = 0) {
    auto job = std::make_shared<JobProgram>();
    Toolpath tp = newToolpath("Slot", "Profile", newTool("End Mill 6mm", ToolKind::endMill, 6));
    tp->homeX = homeX;
    tp->homeY = homeY;
    rapidMove(*tp, x0, 20, 5);
    feedMove(*tp, x1, 20, -2, 600);
    job->toolpaths = {tp};
    job->toolNumbers = {1};
    job->toolKnown = {true};
    // std::to_string writes six decimals, so x0 10 gives "G0 X10.000000 Y20 Z5". The text is
    // written by hand and doesn't follow later changes to the toolpath or the bounds.
    job->sendLines = {"G90 G21", "G0 X" + std::to_string(x0) + " Y20 Z5", "G1 X" + std::to_string(x1) + " Z-2 F600"};
    // The travel check reads these bounds, not the moves, so a test can push the job out of the
    // travel by changing max.x alone.
    job->moveBounds.min = {x0, 20, -2};
    job->moveBounds.max = {x1, 20, 20};
    // The state and the caller share one object: a test that edits the returned job edits the job
    // startJob sees.
    machineJobsOf(app).job = job;
    return job;
  }

  // The 3 matches the three sendLines of slotJob; a job with more lines would need another text.
  std::vector<std::string> started(int id) { return {"start:" + std::to_string(id) + ":3"}; }
};

TEST_F(StartBench, PassingStartPostsTheJobOnce) {
  slotJob(10, 50);
  // A start takes the next id, so 4 becomes 5. The ignored starts below must leave it at 5.
  machineJobsOf(app).liveJobId = 4;
  app.edit.mainView = MainView::design2D;
  startJob(app);
  EXPECT_EQ(log.posted, started(5));
  EXPECT_EQ(machineJobsOf(app).liveJobId, 5);
  EXPECT_TRUE(machineJobsOf(app).stockPlaced);
  EXPECT_EQ(simulationsLoaded, 1);
  EXPECT_EQ(app.edit.mainView, MainView::machine);
  // While it runs, pauses or stops, Start does nothing; nor without a connection.
  for (JobState js : {JobState::running, JobState::paused, JobState::stopping}) {
    // The log still holds the start posted above; without emptying it the check below would fail
    // on that old entry.
    restart();
    app.machineStatus.jobState = js;
    startJob(app);
    EXPECT_TRUE(log.posted.empty());
  }
  // A finished job may be started again, so with done back in place the missing connection alone
  // is what stops this start.
  app.machineStatus.jobState = JobState::done;
  app.machineStatus.connState = ConnectionState::connecting;
  startJob(app);
  EXPECT_TRUE(log.posted.empty());
  EXPECT_EQ(app.status.message, "");
  EXPECT_EQ(machineJobsOf(app).liveJobId, 5);
}

// startJob reports the first check that fails and stops there, so with several faults present at
// once the message shows the order: tool, alarm, travel, avoid area, line length.
TEST_F(StartBench, RefusalsInTheirOrder) {
  // Every check fails at first; each case mends the one before it.
  auto job = slotJob(10, 900);
  job->source = 1;
  job->toolKnown = {false};
  // With -1 there is no T number to name, so the message says "the first"; numbers from 0 up give
  // names such as T3 in UnknownTools.
  job->toolNumbers = {-1};
  job->avoidShapes = {AvoidShape{}};
  app.machineStatus.report.state = ControllerState::alarm;
  // The area spans -5 to 5 both ways and so covers the home position at 0, 0.
  addAvoidRect(-5, -5, 5, 5, false);
  const std::vector<std::string> expected = {
      "Pick the tool for the first on the Run tab first",
      "The machine is in alarm: unlock ($X) or home ($H) first",
      "Not started: soft limits (see Run tab)",
      "Not started: avoid area (see Run tab)",
      "Not started: line 3 is longer than the controller takes (128 bytes)",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    restart();
    startJob(app);
    EXPECT_EQ(app.status.message, expected[i]);
    EXPECT_TRUE(log.posted.empty());
    EXPECT_EQ(simulationsLoaded, 0);
    // A refused start uses up no id, which is why the start that finally passes gets id 1.
    EXPECT_EQ(machineJobsOf(app).liveJobId, 0);
    if (i == 0) {
      job->toolKnown = {true};
      job->source = 0;
    }
    if (i == 1) app.machineStatus.report.state = ControllerState::idle;
    if (i == 2) job->moveBounds.max.x = 50;
    if (i == 3) {
      // The home position and the tool both go to x 100, clear of the area, so neither the place
      // nor the way to it is refused any more.
      job->toolpaths[0]->homeX = 100;
      at(100, 0, 20);
      job->sendLines[2] = "G1 X50 Z-2 F600 (" + std::string(120, 'c') + ")";
    }
  }
  restart();
  // The 138-byte line fits a buffer of 256, so nothing is left to refuse.
  app.machines[0].rxBuffer = 256;
  startJob(app);
  EXPECT_EQ(log.posted, started(1));
}

TEST_F(StartBench, UnknownTools) {
  auto job = slotJob(10, 50);
  job->source = 1;
  // This toolpath has no feed move and so cuts nothing: T4 is not asked for although its tool is
  // unknown too.
  Toolpath rapidsOnly = newToolpath("T4", "Profile", newTool("End Mill 6mm", ToolKind::endMill, 6));
  rapidMove(*rapidsOnly, 0, 0, 5);
  Toolpath second = newToolpath("T5", "Profile", newTool("End Mill 6mm", ToolKind::endMill, 6));
  feedMove(*second, 1, 1, -1, 300);
  job->toolpaths = {job->toolpaths[0], rapidsOnly, second};
  job->toolNumbers = {3, 4, 5};
  job->toolKnown = {false, false, false};
  EXPECT_EQ(unknownJobTools(app), (std::vector<std::string>{"T3", "T5"}));
  startJob(app);
  EXPECT_EQ(app.status.message, "Pick the tool for T3, T5 on the Run tab first");
  // Having a saved job is enough; this one is an empty object. It is taken away again below so
  // that the source alone decides the last check.
  machineJobsOf(app).savedJob = std::make_shared<Json>(Json::object());
  EXPECT_TRUE(unknownJobTools(app).empty()) << "a saved job never asks";
  machineJobsOf(app).savedJob.reset();
  job->source = 0;
  EXPECT_TRUE(unknownJobTools(app).empty()) << "a job built from toolpaths never asks";
}

TEST_F(StartBench, TravelCheck) {
  struct Case {
    const char* name;
    double workZeroX;
    double maxX;
    bool ok;
    std::string message;
  };
  app.settingsCopy.values[130] = "590";
  // Machine X is the work zero plus the job's bounds, and the travel runs from -590 to 0. For
  // "outside", -605 + 10 = -595 and -605 + 500 = -105. The last two cases end at 0.005 and 0.02,
  // either side of the tolerance.
  const std::vector<Case> cases = {
      {"within 0.01 of the travel", -600, 500, true, "The job stays inside the machine travel at the current work zero."},
      {"outside", -605, 500, false, "Outside the machine travel: X -595 .. -105 (travel -590 .. 0)"},
      {"0.005 past", -400, 400.005, true, "The job stays inside the machine travel at the current work zero."},
      {"0.02 past", -400, 400.02, false, "Outside the machine travel: X -390 .. 0.02 (travel -590 .. 0)"},
  };
  auto job = slotJob(10, 500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.machineStatus.workOffset[0] = c.workZeroX;
    job->moveBounds.max.x = c.maxX;
    const TravelCheck t = checkTravel(app);
    EXPECT_TRUE(t.checked);
    EXPECT_EQ(t.ok, c.ok);
    EXPECT_EQ(t.message, c.message);
  }
  // With the profile's soft limits off the job starts wherever it lies.
  app.machines[0].softLimits = false;
  startJob(app);
  EXPECT_EQ(log.posted, started(1));
  // Empty bounds give nothing to compare: the result is unchecked, not outside.
  job->moveBounds = Bounds3{};
  EXPECT_FALSE(checkTravel(app).checked);
}

// Soft limits ticked but homing off: the Run tab warns that the job leaves the travel, and Start
// asks before it sends anything; only the answer "Start anyway" starts it. With homing on it is
// refused, with soft limits unticked it starts at once.
TEST_F(StartBench, OutsideTheTravelWithoutHomingAsksFirst) {
  struct Case {
    const char* what;
    const char* homing;  // $22
    bool softLimits;
    bool asks;
    bool starts;
  };
  const std::vector<Case> cases = {
      {"homing off", "0", true, true, false},
      {"homing on", "1", true, false, false},
      {"soft limits unticked", "0", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    // The counter adds up over the cases, so it goes back to zero for the exact figure below.
    simulationsLoaded = 0;
    app.questionDialog.open = false;
    app.questionAnswerId.clear();
    slotJob(10, 900);
    app.settingsCopy.values[22] = c.homing;
    app.machines[0].softLimits = c.softLimits;
    startJob(app);
    EXPECT_EQ(app.questionDialog.open, c.asks);
    EXPECT_EQ(log.posted.empty(), !c.starts);
    EXPECT_EQ(simulationsLoaded, c.starts ? 1 : 0);
    // The other two cases are settled by the first call: one is refused, one has started.
    if (!c.asks) continue;
    EXPECT_EQ(app.questionAnswerId, kStartOutsideTravelAnswer);
    EXPECT_TRUE(app.questionText.starts_with("Outside the machine travel: X ")) << app.questionText;
    EXPECT_EQ(machineJobsOf(app).liveJobId, 0);
    // The second argument stands for the answer "Start anyway" and passes the question. The id is
    // 1 because asking used none up.
    startJob(app, true);
    EXPECT_EQ(log.posted, started(1));
  }
}

TEST_F(StartBench, AvoidStartMessages) {
  addAvoidRect(40, -10, 60, 10, false);
  const std::string homeInside =
      "The home position (X 50 mm Y 0 mm) is inside an avoid area, and the job starts by going there, so "
      "Start won't run it. Move the home position (Material Setup, on the Toolpaths tab) or the area.";
  const std::string crossing =
      "The job starts by going straight from the tool to the home position, and that crosses an avoid area, so "
      "Start won't run it. Jog the tool clear of the area, towards the home position, first.";
  struct Case {
    const char* name;
    double homeX;
    std::array<double, 3> tool;
    std::string message;
  };
  // The area spans x 40 to 60 at y 0. Home at 50 lies inside, and is reported even with no way
  // left to go. From 100 to 0 the tool crosses it; from 20 to 0 it stays short of 40.
  const std::vector<Case> cases = {
      {"home inside, tool there too", 50, {50, 0, 20}, homeInside},
      {"way crosses the area", 0, {100, 0, 20}, crossing},
      {"way is clear", 0, {20, 0, 20}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = slotJob(10, 30, c.homeX, 0);
    job->avoidShapes = {AvoidShape{}};
    at(c.tool[0], c.tool[1], c.tool[2]);
    EXPECT_EQ(checkAvoidStart(app), c.message);
  }
  // A post whose header does not go home skips the check.
  PostDefData plain = newPostDef();
  plain.blocks.begin("HEADER") = {"G90"};
  app.posts = {std::make_shared<const PostDefData>(plain)};
  // Home is at x 50 again, inside the area, so the empty answer comes from the header alone.
  slotJob(10, 30, 50, 0)->avoidShapes = {AvoidShape{}};
  EXPECT_EQ(checkAvoidStart(app), "");
}

TEST_F(StartBench, CheckModeAndLineLimits) {
  toggleCheckMode(app);
  EXPECT_EQ(log.posted, (std::vector<std::string>{"console:$C"}));
  EXPECT_EQ(controllerLineLimit(app), 128);
  app.machineStatus.firmware = FirmwareKind::grblHal;
  EXPECT_EQ(controllerLineLimit(app), 1024);
  // The profile's rxBuffer takes the place of the firmware's figure in both directions: here it
  // lowers 1024 to 64, and in RefusalsInTheirOrder 256 raises 128.
  app.machines[0].rxBuffer = 64;
  EXPECT_EQ(controllerLineLimit(app), 64);
  restart();
  app.machineStatus.connState = ConnectionState::connecting;
  toggleCheckMode(app);
  EXPECT_TRUE(log.posted.empty());
}

}  // namespace
}  // namespace mirsel
