// The operator's side of a tool change against a stand-in link: when the job waits for a tool,
// which tool, the "tool changed" step, the new tool's Z probe and completing the change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "support/machinejobs/machinecommand_support.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "machinejobs/toolchange.h"
#include "machinejobs/touchprobe.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

using machinejobstest::MachineCommandBench;

// A job of two toolpaths: lines 0-1 cut with the first tool, line 2 is the tool-change marker,
// line 3 has no move, lines 4-5 cut with the second tool.
class ToolChangeBench : public MachineCommandBench {
 protected:
  // Leaves the job paused at the marker between its two toolpaths, with the lines of the first
  // tool sent and those of the second still to come.
  void SetUp() override {
    MachineCommandBench::SetUp();
    app.document = makeDocument();
    auto job = std::make_shared<JobProgram>();
    first = newTool("Rougher", ToolKind::endMill, 6);
    second = newTool("Finisher", ToolKind::endMill, 3);
    job->toolpaths = {newToolpath("A", "Profile", first), newToolpath("B", "Profile", second)};
    // The number beside each line is the index of its toolpath. The marker and the M5 after it
    // already belong to toolpath 1.
    job->lines = {{"G0 X1", 0}, {"G1 X2", 0}, {markerLine("Tool change: load T2 Finisher"), 1}, {"M5", 1},
                  {"G0 X3", 1}, {"G1 X4", 1}};
    // Maps the count of sent lines to a program line, leaving out the marker at index 2, which is
    // not sent.
    job->codeLines = {0, 1, 3, 4, 5};
    MachineJobsState& mj = machineJobsOf(app);
    mj.job = job;
    // One entry for each program line: the index of its first move, or -1 for a line that moves
    // nothing.
    mj.lineFirstMove = {0, 1, -1, -1, 2, 3};
    ControllerStatus& s = app.machineStatus;
    s.jobState = JobState::paused;
    s.pauseMessage = "Tool change: load T2 Finisher";
    s.linesSent = 2;
  }
  Tool first, second;
};

TEST_F(ToolChangeBench, OnlyAToolPauseOfAnIdleMachineIsAToolChange) {
  struct Case {
    JobState job;
    ControllerState state;
    const char* message;
    bool change;
  };
  // The message is matched without regard to case, and a jogging machine counts like an idle one.
  // A held machine doesn't, nor does a job that still runs.
  const Case cases[] = {
      {JobState::paused, ControllerState::idle, "Tool change: load T2", true},  {JobState::paused, ControllerState::jog, "TOOL CHANGE: LOAD T2", true},
      {JobState::paused, ControllerState::idle, "Paused by the operator", false}, {JobState::paused, ControllerState::hold, "Tool change: load T2", false},
      {JobState::running, ControllerState::idle, "Tool change: load T2", false},
  };
  for (const Case& c : cases) {
    app.machineStatus.jobState = c.job;
    app.machineStatus.report.state = c.state;
    app.machineStatus.pauseMessage = c.message;
    EXPECT_EQ(atToolChange(app), c.change) << c.message << " " << int(c.job) << " " << int(c.state);
  }
}

TEST_F(ToolChangeBench, ToolOfTheNextLine) {
  EXPECT_EQ(toolForChange(app), second);
  app.machineStatus.linesSent = 0;
  EXPECT_EQ(toolForChange(app), first);
  // codeLines has five entries, so 5 is the first count with no next line. A negative count finds
  // no tool either.
  for (int32_t k : {-1, 5, 9}) {
    app.machineStatus.linesSent = k;
    EXPECT_EQ(toolForChange(app), nullptr) << k;
  }
  app.machineStatus.linesSent = 2;
  auto job = std::make_shared<JobProgram>(*machineJobsOf(app).job);
  // With linesSent back at 2 the next line is this one, and 7 is beyond the job's two toolpaths.
  job->lines[3].tool = 7;
  machineJobsOf(app).job = job;
  EXPECT_EQ(toolForChange(app), nullptr) << "a toolpath index beyond the job";
}

// The step goes from 1 (tool loaded) to 2 (Z probed) and back to 0 on completion.
TEST_F(ToolChangeBench, ToolChangedProbedAndCompleted) {
  toolChangeLoaded(app);
  MachineJobsState& mj = machineJobsOf(app);
  EXPECT_EQ(mj.toolChangeStep, 1);
  EXPECT_EQ(mj.toolChangeTool, second);
  EXPECT_EQ(app.status.message,
            "Tool changed: probe Z with it (plate under the tool, lip up), then complete the change to resume");

  // The new tool's Z probe: a failure leaves the step, a success moves it on.
  probeNewToolZ(app);
  EXPECT_TRUE(mj.toolChangeProbe);
  EXPECT_TRUE(mj.probe.plateBeside);
  // The first pass fails and presses the probe again at its end; the second pass succeeds on that
  // new probe.
  for (bool ok : {false, true}) {
    if (!ok) {
      ASSERT_EQ(log.posted.back(), "console:G91 G21\nG38.2 Z-25 F100\nG90");
    }
    ControllerStatus s = app.machineStatus;
    s.probeOk = ok;
    s.probePos = {-400, -300, -70};
    // The higher count marks a new result; the position alone would not tell a repeated contact
    // from an old one.
    s.probeCount += 1;
    log.status = s;
    updateMachine(app);
    EXPECT_EQ(mj.toolChangeStep, ok ? 2 : 1);
    // The flag is cleared on failure too, so each try needs its own call of probeNewToolZ.
    EXPECT_FALSE(mj.toolChangeProbe);
    if (!ok) probeNewToolZ(app);
  }
  EXPECT_EQ(app.status.message, "Z set with the new tool: take the plate off, then complete the tool change to resume");
  // A second press must not take the step back to 1, which would ask for a probe already done.
  toolChangeLoaded(app);
  EXPECT_EQ(mj.toolChangeStep, 2) << "pressed again after the probe";

  restart();
  completeToolChange(app);
  EXPECT_EQ(mj.toolChangeStep, 0);
  EXPECT_FALSE(mj.toolChangeTool);
  // The loaded tool moves from toolChangeTool to spindleTool, so the first is empty once the
  // change is complete.
  EXPECT_EQ(mj.spindleTool, second);
  EXPECT_EQ(mj.spindleToolUntil, 2) << "line 3 has no move; line 4 begins at move 2";
  ASSERT_FALSE(log.posted.empty());
  // A message such as resume is logged as the number of its kind, and it must be the last one
  // posted.
  EXPECT_EQ(log.posted.back(), std::to_string(int(MsgKind::mkResume)));
}

TEST_F(ToolChangeBench, UnknownToolIsAPlaceholderOfTheProbingSize) {
  // 40 is beyond the five code lines, so toolForChange finds no tool and a placeholder takes its
  // place.
  app.machineStatus.linesSent = 40;
  app.document->job.zZero = ZZero::machineBed;
  machineJobsOf(app).probeToolDiameterOverride = 4.5;
  toolChangeLoaded(app);
  const Tool& t = machineJobsOf(app).toolChangeTool;
  ASSERT_TRUE(t);
  EXPECT_EQ(t->name, "Tool");
  EXPECT_EQ(t->kind, ToolKind::endMill);
  EXPECT_EQ(t->diameter, 4.5);
  EXPECT_EQ(app.status.message,
            "Tool changed: probe Z with it (plate flat on the bed beside the stock, lip up), then complete the change "
            "to resume");
}

// toolChangeLoaded is not called here, so there is no new tool to take over: the spindle keeps the
// old one and its limit, but the job must still resume.
TEST_F(ToolChangeBench, CompletingWithoutALoadedToolStillResumes) {
  MachineJobsState& mj = machineJobsOf(app);
  mj.spindleTool = first;
  mj.spindleToolUntil = 1;
  completeToolChange(app);
  EXPECT_EQ(mj.spindleTool, first);
  EXPECT_EQ(mj.spindleToolUntil, 1);
  ASSERT_FALSE(log.posted.empty());
  EXPECT_EQ(log.posted.back(), std::to_string(int(MsgKind::mkResume)));
}

}  // namespace
}  // namespace mirsel
