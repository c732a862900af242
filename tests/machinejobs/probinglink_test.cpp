// Touch-plate probing and tool changes through the real controller thread: on the demo controller,
// whose simulated probe stops on the plate faces the application hands it; on the controller
// double, whose probe never touches; and the double as grblHAL holding in its Tool state at an M6.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "support/machinejobs/jobfixture_support.h"
#include "link_support.h"
#include "support/machinejobs/linkbench_support.h"
#include "machine/protocol.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "machinejobs/toolchange.h"
#include "machinejobs/touchprobe.h"
#include "post/gcodewriter.h"
#include "state/appcontext.h"
#include "ui/context.h"

namespace mirsel {
namespace {

using linktest::Peer;
using machinejobstest::MachineJobsOnLink;

// Runs probing and tool changes end to end: a test sets up a job, connects to the demo controller
// or to a double, starts a routine and runs frames until the controller's status shows the result.
// The helpers that send text wait for the controller to come to rest, so what a test reads next
// belongs to its own command. The main measure is the G54 offset before and after: the plate is
// simulated where the job zero says the stock is, so a correct routine leaves the offset as it
// was. Helpers use fatal assertions, which end only the helper, so callers wrap them.
class ProbingOnLink : public MachineJobsOnLink {
 protected:
  void SetUp() override {
    MachineJobsOnLink::SetUp();
    machinejobstest::setUpProbeJob(app);
    // Comes after the job set-up because it writes over machine settings; the two-tool test calls
    // it again after setting up its own job.
    setUpProbing();
  }
  // A fast probe, so that the demo's moves are short.
  void setUpProbing() {
    // Created only when missing, so a second call in the same test keeps the first one.
    if (!app.ui) app.ui = std::make_shared<UiContext>();
    app.machines[0].pollMs = 50;
    app.machines[0].resetOnConnect = false;
    machinejobstest::setTouchPlate(app.machines[0], 3000);
    app.settings.probeCentreMark = false;
  }
  void tick(bool x, bool y, bool z) { machinejobstest::tickProbeAxes(app, x, y, z); }
  // Grbl's $110 to $112 are maximum rates in mm/min and $120 to $122 accelerations in mm/s², so
  // 60000 lets an axis travel a metre a second. Each setting is answered before the next one goes
  // out.
  void connectDemo() {
    useLink();
    app.machines[0].conn = TransportKind::demo;
    connectMachine(app);
    // Being connected is not enough: a report must be in and no bytes outstanding, or the settings
    // below would mix with the connection's own traffic.
    ASSERT_TRUE(frameUntil([](const ControllerStatus& s) {
      return s.connState == ConnectionState::connected && s.statusCount > 0 && s.bytesInFlight == 0;
    }, "connected to the demo"));
    // A quick machine: the routines' moves run in real time, and their checks are of positions.
    for (const char* setting : {"$110=60000", "$111=60000", "$112=60000", "$120=20000", "$121=20000", "$122=20000"})
      ASSERT_NO_FATAL_FAILURE(send(setting));
  }
  // The controller at rest with everything answered, seen in two fresh reports.
  void settle() {
    // The count is taken first, and a single new report is not enough, because it may have been on
    // its way before the last command took effect. From a count of 7 the wait ends at 9 at the
    // earliest. Alarm counts as rest too: a probe that misses its plate ends there, and a wait for
    // idle alone would not be met.
    const int32_t count = app.machineStatus.statusCount;
    ASSERT_TRUE(frameUntil([count](const ControllerStatus& s) {
      return s.statusCount > count + 1 && s.bytesInFlight == 0 &&
             (s.report.state == ControllerState::idle || s.report.state == ControllerState::alarm);
    }, "at rest"));
  }
  void send(const std::string& text) {
    sendMachineText(app, text);
    settle();
  }
  // The G54 offset "$#" reports.
  std::array<double, 3> g54() {
    send("$#");
    for (const StoredOffset& o : app.machineStatus.offsets)
      if (o.tag == "G54" && o.values.size() >= 3) return {o.values[0], o.values[1], o.values[2]};
    // A function that returns a value cannot use ASSERT, so a missing offset is recorded as a
    // failure and zeros go back to the caller.
    ADD_FAILURE() << "no G54 offset";
    return {};
  }
  // G90 is part of the line so that the target is absolute whatever mode the last routine left.
  // The numbers are work coordinates and shift with the offset in force.
  void moveTo(double x, double y, double z) {
    send("G90 G0 X" + formatCoord(x, 3) + " Y" + formatCoord(y, 3) + " Z" + formatCoord(z, 3));
  }
  void untilRoutineEnds() {
    // A routine and a Z probe have separate flags, and both must be clear. They are the
    // application's view; settling afterwards waits for the controller itself, so that offsets and
    // position are read at rest.
    ProbeRun& run = machineJobsOf(app).probe;
    ASSERT_TRUE(frameUntil([&run](const ControllerStatus&) { return !run.routineActive && !run.zProbePending; },
                           "the end of the routine"));
    settle();
  }
};

TEST_F(ProbingOnLink, CornerRoutinesLeaveTheWorkZeroWhereTheStockWasPlaced) {
  ASSERT_NO_FATAL_FAILURE(connectDemo());
  // G10 L20 P1 moves nothing: it sets G54 so that the present spot reads X500 Y400 Z80. The work
  // zero then lies that far to the negative side of the starting point, which leaves room for the
  // moves around it.
  send("G10 L20 P1 X500 Y400 Z80");
  struct Corner {
    Origin origin;
    double x, y, inX, inY;  // the stock corner in job coordinates and the directions into the stock
  };
  // The job zero is the chosen corner itself, so x and y stay 0 and only the inward directions
  // change.
  const Corner corners[] = {{Origin::bottomLeft, 0, 0, 1, 1},
                            {Origin::bottomRight, 0, 0, -1, 1},
                            {Origin::topRight, 0, 0, -1, -1},
                            {Origin::topLeft, 0, 0, 1, -1}};
  struct Axes {
    bool x, y, z;
  };
  const Axes axes[] = {{true, false, false}, {false, true, false}, {true, true, true}};
  for (const Corner& c : corners) {
    for (const Axes& a : axes) {
      SCOPED_TRACE(std::to_string(int(c.origin)) + (a.x ? " X" : "") + (a.y ? " Y" : "") + (a.z ? " Z" : ""));
      app.document->job.origin = c.origin;
      tick(a.x, a.y, a.z);
      // Where the operator puts the tool: over the plate's outer corner, or beside a lone lip.
      double sx = c.x - 10 * c.inX, sy = c.y - 10 * c.inY, sz = 15;
      if (!a.z) {
        // For bottomLeft and X alone, sx goes from -10 to -30, beside the lip, and sy from -10 to
        // 17.5, along its length. For topRight the signs turn and the tool stands at 30, -17.5.
        // The lower Z brings the tip down to the lip's side.
        sx += a.x ? -20 * c.inX : 27.5 * c.inX;
        sy += a.x ? 27.5 * c.inY : -20 * c.inY;
        sz = 7;
      }
      ASSERT_NO_FATAL_FAILURE(moveTo(sx, sy, sz));
      const std::array<double, 3> before = g54();
      startProbe(app);
      ASSERT_TRUE(machineJobsOf(app).probe.routineActive) << app.status.message;
      ASSERT_NO_FATAL_FAILURE(untilRoutineEnds());
      const ProbeRun& run = machineJobsOf(app).probe;
      EXPECT_TRUE(app.machineStatus.probeOk);
      // A routine cut short would leave the count behind the number of axes it set out to probe.
      EXPECT_EQ(static_cast<size_t>(run.resultsTaken), run.axisOrder.size());
      EXPECT_EQ(app.machineStatus.report.state, ControllerState::idle);
      const std::array<double, 3> after = g54();
      const bool probed[3] = {a.x, a.y, a.z};
      for (size_t k = 0; k < 3; ++k) {
        if (!probed[k]) continue;
        EXPECT_NEAR(after[k], before[k], 1e-3) << k;
        // The estimate the 3D view drew from agrees with the controller's offset.
        EXPECT_NEAR(run.offsetEstimate[k], before[k], 1e-3) << k;
      }
    }
  }
}

TEST_F(ProbingOnLink, TwoCornersMeasureTheStock) {
  ASSERT_NO_FATAL_FAILURE(connectDemo());
  send("G10 L20 P1 X700 Y500 Z80");
  Job& job = app.document->job;
  // With the zero in the middle the corners lie at 300 and 200 to either side. The tool starts 10
  // mm outside the front left one, at -310, -210, and the second pass 10 mm outside the opposite
  // one, at 310, 210.
  job.width = 600;
  job.height = 400;
  job.origin = Origin::center;
  tick(true, true, true);
  ASSERT_NO_FATAL_FAILURE(moveTo(-310, -210, 15));
  const std::array<double, 3> before = g54();
  startProbe(app);
  // This value is set as soon as the first pass starts and is still there when it ends, so it
  // tells what comes next and not that the tool is moving.
  ASSERT_EQ(machineJobsOf(app).probe.nextStep, ProbeNextStep::backRight);
  ASSERT_NO_FATAL_FAILURE(untilRoutineEnds());
  ASSERT_EQ(machineJobsOf(app).probe.nextStep, ProbeNextStep::backRight);
  ASSERT_NO_FATAL_FAILURE(moveTo(310, 210, 15));
  probeBackRightCorner(app);
  // The second pass has a value of its own, so that its end can be told from the end of the first.
  ASSERT_EQ(machineJobsOf(app).probe.nextStep, ProbeNextStep::backRightRunning);
  ASSERT_NO_FATAL_FAILURE(untilRoutineEnds());
  const ProbeRun& run = machineJobsOf(app).probe;
  EXPECT_NEAR(run.measuredSize[0], 600, 1e-3);
  EXPECT_NEAR(run.measuredSize[1], 400, 1e-3);
  EXPECT_EQ(app.status.message, "Zero set half way between the corners: the stock measured 600.00 mm x 400.00 mm");
  EXPECT_EQ(run.nextStep, ProbeNextStep::none);
  EXPECT_FALSE(run.backRightPass);
  const std::array<double, 3> after = g54();
  // Half way between -300 and 300 is 0, as it is between -200 and 200, so the measured middle has
  // to fall on the old zero.
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(after[static_cast<size_t>(a)], before[static_cast<size_t>(a)], 1e-3) << a;
}

TEST_F(ProbingOnLink, ZProbeSetsTheWorkZOnTheStockAndOnTheBed) {
  ASSERT_NO_FATAL_FAILURE(connectDemo());
  send("G10 L20 P1 X400 Y300 Z90");
  tick(false, false, true);
  for (bool bed : {false, true}) {
    SCOPED_TRACE(bed ? "bed" : "stock");
    app.document->job.zZero = bed ? ZZero::machineBed : ZZero::materialSurface;
    // With the zero on the bed, Z counts from the bed and the tool has to start higher to clear
    // the 18 mm stock.
    ASSERT_NO_FATAL_FAILURE(moveTo(40, 40, bed ? 30 : 14));
    const std::array<double, 3> before = g54();
    startProbe(app);
    ASSERT_EQ(machineJobsOf(app).probe.zProbePending, 1);
    ASSERT_NO_FATAL_FAILURE(untilRoutineEnds());
    EXPECT_EQ(app.status.message,
              bed ? "Probe done: work Z set on the bed" : "Probe done: work Z set to the plate surface");
    const std::array<double, 3> after = g54();
    EXPECT_NEAR(after[2], before[2], 1e-3);
    // Lifted by the retract above the plate, or to the retract above the 18 mm stock on the bed.
    EXPECT_NEAR(app.machineStatus.report.wpos[2], bed ? 23 : 15, 1e-3);
  }
}

TEST_F(ProbingOnLink, StopEndsARoutineOnTheWay) {
  ASSERT_NO_FATAL_FAILURE(connectDemo());
  app.document->job.origin = Origin::center;
  tick(true, true, true);
  ASSERT_NO_FATAL_FAILURE(moveTo(-160, -110, 15));
  startProbe(app);
  ASSERT_EQ(machineJobsOf(app).probe.nextStep, ProbeNextStep::backRight);
  // The stop has to land while the tool is moving; before that there would be no motion to break
  // off.
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.report.state == ControllerState::run; }, "probing"));
  stopProbe(app);
  EXPECT_EQ(app.status.message, "Probe stopped");
  ASSERT_NO_FATAL_FAILURE(settle());
  const ProbeRun& run = machineJobsOf(app).probe;
  EXPECT_FALSE(run.routineActive);
  // Stopping also gives up the second corner, which would otherwise still stand as the next step.
  EXPECT_EQ(run.nextStep, ProbeNextStep::none);
  EXPECT_FALSE(run.backRightPass);
  EXPECT_EQ(app.machineStatus.report.state, ControllerState::idle) << "the rest of the routine was dropped";
}

// A built job of two tools pauses for the second; the operator names it in, probes it and goes on.
TEST_F(ProbingOnLink, ToolChangeOfABuiltJobOnTheDemo) {
  machinejobstest::setUpTwoToolJob(app, dir);
  setUpProbing();
  tick(false, false, true);
  ASSERT_NO_FATAL_FAILURE(connectDemo());
  ASSERT_TRUE(buildJobNow(app));
  MachineJobsState& mj = machineJobsOf(app);
  // Copied so that the line indices below stay tied to the program as built, whatever happens to
  // the job state while it runs.
  const JobProgram built = *mj.job;
  // The first simulated move of each line, as the job's simulation numbers them: one per line
  // that moves an axis.
  mj.lineFirstMove.assign(built.lines.size(), -1);
  int32_t moves = 0;
  for (size_t i = 0; i < built.lines.size(); ++i) {
    // Messages and comments can hold the letters X, Y or Z without moving anything, so both are
    // taken out before the search. The lines G0 Z5, M5 and G1 X5 would get 0, -1 and 1.
    const std::string code = isMarkerLine(built.lines[i].text) ? "" : stripComments(built.lines[i].text);
    if (code.find_first_of("XYZ") != std::string::npos) mj.lineFirstMove[i] = moves++;
  }
  startJob(built);
  // Paused says that sending has stopped, idle that the moves already sent are finished; the tool
  // is at the change position only when both hold.
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.jobState == JobState::paused && s.report.state == ControllerState::idle; },
                         "the tool change"));
  EXPECT_TRUE(app.machineStatus.pauseMessage.starts_with("Tool change: load T2")) << app.machineStatus.pauseMessage;
  ASSERT_TRUE(atToolChange(app));
  const Tool next = toolForChange(app);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->toolNumber, 2);
  EXPECT_EQ(next->name, "Mill 2");
  toolChangeLoaded(app);
  // The step counts the change along: 1 once the tool is in, 2 once its Z is set, 0 again on
  // completion.
  EXPECT_EQ(mj.toolChangeStep, 1);
  EXPECT_EQ(mj.toolChangeTool, next);

  // Above the plate on the stock, then the new tool's Z.
  ASSERT_NO_FATAL_FAILURE(send("G90 G0 Z20"));
  probeNewToolZ(app);
  // Marks the probe as part of the change, so that its end advances the step and leaves the job
  // paused while the plate is still on the stock.
  ASSERT_TRUE(mj.toolChangeProbe);
  ASSERT_NO_FATAL_FAILURE(untilRoutineEnds());
  EXPECT_EQ(mj.toolChangeStep, 2);
  EXPECT_EQ(app.status.message, "Z set with the new tool: take the plate off, then complete the tool change to resume");
  EXPECT_EQ(app.machineStatus.jobState, JobState::paused);

  // linesSent counts code lines, so it is also the index of the next one to send, and codeLines
  // turns that into a line of the program. With 5 sent, the job goes on at codeLines[5].
  int32_t from = built.codeLines.at(static_cast<size_t>(app.machineStatus.linesSent));
  while (mj.lineFirstMove.at(static_cast<size_t>(from)) < 0) ++from;
  // The first move the new tool makes, lines without a move having been passed over.
  const int32_t expectedUntil = mj.lineFirstMove[static_cast<size_t>(from)];
  completeToolChange(app);
  EXPECT_EQ(mj.spindleTool, next);
  EXPECT_EQ(mj.spindleToolUntil, expectedUntil);
  EXPECT_EQ(mj.toolChangeStep, 0);
  // The second change (back to T1) is completed straight away.
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) {
    // Done is accepted as well, so that a job that does not pause again fails at the assertion
    // below instead of running out the wait.
    return s.jobState == JobState::done || (s.jobState == JobState::paused && s.report.state == ControllerState::idle &&
                                    s.pauseMessage.starts_with("Tool change: load T1"));
  }, "the second tool change"));
  ASSERT_EQ(app.machineStatus.jobState, JobState::paused);
  // No tool is named in this time, and the check after the job expects spindleToolUntil to keep
  // the first change's value.
  completeToolChange(app);
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.jobState == JobState::done; }, "done"));
  EXPECT_EQ(mj.spindleToolUntil, expectedUntil);
  EXPECT_FALSE(mj.spindleTool) << "released with the job";
}

// Adds nothing to the fixture; its tests run against the double, and each case opens a peer of its
// own.
class ProbeFailOnDouble : public ProbingOnLink {};

TEST_F(ProbeFailOnDouble, ProbeThatNeverTouchesLeavesAbsoluteModeAfterTheUnlock) {
  struct Case {
    const char* name;
    bool xy;
    bool home;
  };
  const Case cases[] = {{"Z probe", false, false}, {"corner routine", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer = Peer::doubleOnPty({"--modal", "--probe-fail"});
    useLink();
    connectTo(*peer);
    // A centred job makes this a two-corner routine, so its failure must also withdraw the second
    // corner already announced.
    app.document->job.origin = c.xy ? Origin::center : Origin::bottomLeft;
    tick(c.xy, c.xy, !c.xy);
    startProbe(app);
    ASSERT_TRUE(machineJobsOf(app).probe.routineActive);
    EXPECT_EQ(machineJobsOf(app).probe.nextStep, c.xy ? ProbeNextStep::backRight : ProbeNextStep::none);
    ASSERT_NO_FATAL_FAILURE(untilRoutineEnds());
    if (!c.xy) {
      EXPECT_EQ(app.status.message, "Probe failed: the plate was not reached");
    }
    EXPECT_FALSE(app.machineStatus.probeOk);
    // Grbl refuses motion in alarm until it is unlocked or homed, so the return to absolute mode
    // can be seen only after that.
    EXPECT_EQ(app.machineStatus.report.state, ControllerState::alarm);
    EXPECT_EQ(machineJobsOf(app).probe.nextStep, ProbeNextStep::none);
    // Unlocked (or homed), the controller is back in absolute mode.
    if (c.home)
      homeMachine(app);
    else
      unlockMachine(app);
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_NO_FATAL_FAILURE(send("$G"));
    const std::string modes = app.machineStatus.parserState;
    // A G91 left behind would turn the next absolute target into a distance from where the tool
    // stands.
    EXPECT_NE(modes.find("G90"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("G91"), std::string::npos) << modes;
    disconnectMachine(app);
    ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed"));
    // The link goes before the peer it talks to, and both are made anew so that no modal state
    // carries over into the next case.
    link.reset();
    peer.reset();
  }
}

// grblHAL holds in its Tool state at the M6 it is sent: after the operator's change at the announcing
// pause it is told to carry on; an M6 nothing announced pauses the job.
TEST_F(ProbeFailOnDouble, GrblHalToolStateAtTheM6) {
  struct Case {
    const char* name;
    bool announced;
  };
  // The 9 given to the double is the six connection lines plus three. The announcing pause is a
  // marker and no code line, so the M6 keeps its place in both cases.
  for (const Case& c : {Case{"announced", true}, Case{"unannounced", false}}) {
    SCOPED_TRACE(c.name);
    // The connection sends six lines of its own; the M6 is the job's third line.
    peer = Peer::doubleOnPty({"--hal", "--skip", "6", "--tool", "9"});
    useLink();
    connectTo(*peer);
    app.machines[0].safeZ = -100;
    PrepareOptions o;
    o.name = "change";
    o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
    o.withoutComments = true;
    // With keepM6 the M6 stays in the program either way; this decides only whether a pause stands
    // in front of it.
    o.pauseAtM6 = c.announced;
    o.keepM6 = true;
    startJob(prepareProgram("G21 G90\nG0 X1\nT2 M6\nG0 X2\n", o));
    if (c.announced) {
      ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.jobState == JobState::paused && s.report.state == ControllerState::idle; },
                             "the announcing pause"));
      ASSERT_TRUE(atToolChange(app));
      toolChangeLoaded(app);
      // The old pause can still be in the status just after completion. Comparing with its message
      // keeps the wait from taking it for a second one.
      const std::string announcing = app.machineStatus.pauseMessage;
      completeToolChange(app);
      ASSERT_TRUE(frameUntil([&announcing](const ControllerStatus& s) {
        return s.jobState == JobState::done || (s.jobState == JobState::paused && s.pauseMessage != announcing);
      }, "done or paused again"));
      EXPECT_EQ(app.machineStatus.jobState, JobState::done) << app.machineStatus.pauseMessage;
      bool carriedOn = false;
      // The hold passes without pausing the job, so this console line is what shows that it took
      // place.
      for (const ConsoleEntry& e : machineJobsOf(app).consoleLines)
        carriedOn = carriedOn || e.text == "The controller held for the tool change (T2 M6): the tool is in, carrying on";
      EXPECT_TRUE(carriedOn);
    } else {
      // There is no wait for idle here, because the controller stays in its Tool state until told
      // to go on.
      ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.jobState == JobState::paused; }, "the hold"));
      EXPECT_EQ(app.machineStatus.pauseMessage, "Tool change: the controller holds for it (M6). Change the tool, then Resume.");
      EXPECT_EQ(app.status.message,
                "Job paused: Tool change: the controller holds for it (M6). Change the tool, then Resume.");
      resumeJob(app);
      ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.jobState == JobState::done; }, "done"));
    }
    disconnectMachine(app);
    ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed"));
    const auto log = peer->log();
    // 7e is the character ~, Grbl's cycle start, which travels as a realtime byte outside the line
    // stream. The application sends it by itself in the announced case and on Resume in the other.
    EXPECT_NE(log.at("realtime").find("7e"), std::string::npos) << log.at("realtime");
    link.reset();
    peer.reset();
  }
}

}  // namespace
}  // namespace mirsel
