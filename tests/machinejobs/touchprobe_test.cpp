// Touch-plate probing against a stand-in link: the setup gathered from the preferences, the machine
// and the job; the texts each probe action posts; the contacts taken one per frame; the end of a
// routine; the zero between two corners; and the unlock that puts absolute mode back after a
// probe that found nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "document/document.h"
#include "support/machinejobs/machinecommand_support.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/touchprobe.h"
#include "post/probing.h"
#include "state/appcontext.h"
#include "ui/context.h"

namespace mirsel {
namespace {

using machinejobstest::MachineCommandBench;

// Bench for the probe actions: a test ticks axes, starts a probe, then plays the controller by
// putting a changed status in log.status. updateMachine takes that status in, and the ProbeRun
// shows what the routine made of it.
class TouchProbeBench : public MachineCommandBench {
 protected:
  void SetUp() override {
    MachineCommandBench::SetUp();
    machinejobstest::setUpProbeJob(app);
    app.machineStatus.report.hasWPos = true;
    machinejobstest::setTouchPlate(app.machines[0], 100);
    app.settings.probeX = app.settings.probeY = app.settings.probeZ = true;
    app.settings.probeCentreMark = false;
  }
  ProbeRun& run() { return machineJobsOf(app).probe; }
  // Time stands still unless a test sets it, so the end of a routine can be tested at exact times
  // after routineStart.
  machinejobstest::HeldMachineClock clock;
  void tick(bool x, bool y, bool z) { machinejobstest::tickProbeAxes(app, x, y, z); }
  // A contact published by the link: probeOk with the machine position.
  void contact(ControllerStatus& s, bool ok, double x, double y, double z) {
    s.probeOk = ok;
    s.probePos = {x, y, z};
    // The count announces a contact, while the position is overwritten by the next one. Two
    // contacts between frames therefore leave a count two higher and only the second position.
    s.probeCount += 1;
  }
};

TEST_F(TouchProbeBench, SetupFollowsTheJobOriginAndTheMachine) {
  struct Case {
    Origin origin;
    ProbeCorner corner;
    double x, y, dirX, dirY;
  };
  // A 300 x 200 stock; the centre origin probes the front left corner.
  const Case cases[] = {
      {Origin::bottomLeft, ProbeCorner::frontLeft, 0, 0, 1, 1},       {Origin::bottomRight, ProbeCorner::frontRight, 0, 0, -1, 1},
      {Origin::topRight, ProbeCorner::backRight, 0, 0, -1, -1},       {Origin::topLeft, ProbeCorner::backLeft, 0, 0, 1, -1},
      {Origin::center, ProbeCorner::frontLeft, -150, -100, 1, 1},
  };
  for (const Case& c : cases) {
    app.document->job.origin = c.origin;
    const ProbeSetup s = currentProbeSetup(app);
    EXPECT_EQ(s.probeCorner, c.corner) << int(c.origin);
    const ProbeCornerFrame f = probeCornerPoint(app);
    EXPECT_EQ(f.x, c.x) << int(c.origin);
    EXPECT_EQ(f.y, c.y) << int(c.origin);
    EXPECT_EQ(f.dirX, c.dirX) << int(c.origin);
    EXPECT_EQ(f.dirY, c.dirY) << int(c.origin);
  }
  // The back-right pass of a job zeroed at its front left corner probes the far corner.
  app.document->job.origin = Origin::bottomLeft;
  machineJobsOf(app).probe.backRightPass = true;
  const ProbeCornerFrame far = probeCornerPoint(app);
  // Z is ticked in SetUp, yet the second pass leaves it out and probes only the sides.
  EXPECT_FALSE(currentProbeSetup(app).probeZ);
  EXPECT_EQ(far.x, 300);
  EXPECT_EQ(far.y, 200);
  EXPECT_EQ(far.dirX, -1);
  EXPECT_EQ(far.dirY, -1);
}

TEST_F(TouchProbeBench, CentreModeFollowsTheOriginAndTheCentreMarkPreference) {
  struct Case {
    Origin origin;
    bool x, z, mark;
    CentreMode mode;
  };
  // A centre mode needs both the centre origin and a sideways axis. With X ticked the preference
  // chooses between the mark and two corners; with Z alone, or with a corner origin, it has no
  // effect.
  const Case cases[] = {
      {Origin::center, true, false, false, CentreMode::twoCorners}, {Origin::center, true, false, true, CentreMode::mark},
      {Origin::center, false, true, true, CentreMode::none},        {Origin::bottomLeft, true, true, true, CentreMode::none},
  };
  for (const Case& c : cases) {
    app.document->job.origin = c.origin;
    tick(c.x, false, c.z);
    app.settings.probeCentreMark = c.mark;
    EXPECT_EQ(currentProbeSetup(app).centreMode, c.mode) << int(c.origin) << c.x << c.z << c.mark;
  }
}

TEST_F(TouchProbeBench, SetupClampsAndDropsZWithXYOnABedZeroedJob) {
  app.document->job.zZero = ZZero::machineBed;
  tick(true, false, true);
  ProbeSetup s = currentProbeSetup(app);
  // X and Z are both ticked here, and on a bed-zeroed job that drops Z from the setup.
  EXPECT_TRUE(s.zOnBed);
  EXPECT_FALSE(s.probeZ);
  tick(false, false, true);
  EXPECT_TRUE(currentProbeSetup(app).probeZ) << "Z alone stays on the bed";

  MachineProfile& p = app.machines[0];
  struct Case {
    double feed, distance, lip, thickness;
    double wantFeed, wantDistance, wantLip, wantThickness;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The floors are a feed of 1, a distance of 0.1, and zero for lip and thickness. NaN must end at
  // the same floors; it equals nothing, not even itself, so one that got through would fail the
  // checks below.
  const Case cases[] = {
      {0.5, 0, -3, -1, 1, 0.1, 0, 0},
      {nan, nan, nan, nan, 1, 0.1, 0, 0},
      {250, 12, 4, 9.5, 250, 12, 4, 9.5},
  };
  for (const Case& c : cases) {
    p.probeFeed = c.feed;
    p.probeDistance = c.distance;
    p.probeLipX = c.lip;
    p.probeThickness = c.thickness;
    s = currentProbeSetup(app);
    EXPECT_EQ(s.probeFeed, c.wantFeed);
    EXPECT_EQ(s.probeDistance, c.wantDistance);
    EXPECT_EQ(s.probePlateX, c.wantLip);
    EXPECT_EQ(s.probePlateZ, c.wantThickness);
  }
}

// The order is the override, the current toolpath's tool, the first toolpath that has a tool, and
// last 6 mm.
TEST_F(TouchProbeBench, ProbingToolDiameterFallsBackInOrder) {
  EXPECT_EQ(probeToolDiameter(app), 6) << "no toolpath has a tool";
  Toolpath bare = newToolpath("No tool", "Profile", nullptr);
  bare->id = 7;
  Toolpath first = newToolpath("First", "Profile", newTool("A", ToolKind::endMill, 3.175));
  first->id = 8;
  Toolpath current = newToolpath("Current", "Profile", newTool("B", ToolKind::endMill, 12));
  current->id = 9;
  // The toolpath without a tool comes first, so the fallback has to step over it to reach 3.175.
  app.document->toolpaths = {bare, first, current};
  EXPECT_EQ(probeToolDiameter(app), 3.175);
  actionsOf(app).currentToolpathId = 9;
  EXPECT_EQ(probeToolDiameter(app), 12);
  actionsOf(app).currentToolpathId = 7;
  EXPECT_EQ(probeToolDiameter(app), 3.175) << "the current toolpath has no tool";
  machineJobsOf(app).probeToolDiameterOverride = 2;
  EXPECT_EQ(probeToolDiameter(app), 2);
}

TEST_F(TouchProbeBench, ZProbeTextsAndTheirResults) {
  tick(false, false, true);
  startProbe(app);
  ASSERT_EQ(log.posted.size(), 1u);
  // The probe moves down at most 25 mm in relative mode, and G90 puts absolute mode back
  // afterwards.
  EXPECT_EQ(log.posted[0], "console:G91 G21\nG38.2 Z-25 F100\nG90");
  EXPECT_EQ(run().zProbePending, 1);
  // Axes are numbered X 0, Y 1, Z 2.
  EXPECT_EQ(run().axisOrder, std::vector<int32_t>{2});
  EXPECT_TRUE(run().routineActive);

  restart();
  // A feed below 1 is raised to 1 in the posted text as well.
  app.machines[0].probeFeed = 0.5;
  runZProbe(app);
  ASSERT_EQ(log.posted.size(), 1u);
  EXPECT_EQ(log.posted[0], "console:G91 G21\nG38.2 Z-25 F1\nG90");

  // The result of the probe, on the stock and with the job zeroed on the bed (an 18 mm stock).
  for (bool bed : {false, true}) {
    SCOPED_TRACE(bed ? "bed" : "stock");
    app.document->job.zZero = bed ? ZZero::machineBed : ZZero::materialSurface;
    runZProbe(app);
    // Drops the probe's own text, so the first entry below is what the result posted.
    restart();
    ControllerStatus s = app.machineStatus;
    contact(s, true, -400, -300, -75);
    log.status = s;
    updateMachine(app);
    ASSERT_EQ(log.posted.size(), 1u);
    // Both set work Z to the plate's 10 mm at the contact. On the stock the tool then lifts 5 mm
    // relative to it. On the bed it goes to the absolute height 23, the 18 mm stock plus 5, as a
    // lift from the plate alone would end below the stock's top. The $# asks for the offsets
    // again.
    EXPECT_EQ(log.posted[0], bed ? "console:G10 L20 P0 Z10\nG90 G21\nG0 Z23\n$#"
                                 : "console:G10 L20 P0 Z10\nG91 G21\nG0 Z5\nG90\n$#");
    EXPECT_EQ(app.status.message,
              bed ? "Probe done: work Z set on the bed" : "Probe done: work Z set to the plate surface");
    EXPECT_EQ(run().zProbePending, 0);
  }

  // A probe that does not reach the plate sets nothing.
  app.document->job.zZero = ZZero::materialSurface;
  runZProbe(app);
  restart();
  ControllerStatus s = app.machineStatus;
  // The failed probe still counts as a result, so the wait ends, but with nothing posted the old
  // work zero stays.
  contact(s, false, -400, -300, -85);
  log.status = s;
  updateMachine(app);
  EXPECT_TRUE(log.posted.empty());
  EXPECT_EQ(app.status.message, "Probe failed: the plate was not reached");
  EXPECT_EQ(run().zProbePending, 0);
}

TEST_F(TouchProbeBench, ProbeActionsNeedAnIdleMachineWithoutARunningJob) {
  struct Case {
    ConnectionState conn;
    ControllerState state;
    JobState job;
    bool sends;
  };
  const Case cases[] = {
      {ConnectionState::connected, ControllerState::idle, JobState::paused, true},   {ConnectionState::connected, ControllerState::jog, JobState::done, true},
      {ConnectionState::connected, ControllerState::run, JobState::idle, false},     {ConnectionState::connected, ControllerState::idle, JobState::running, false},
      {ConnectionState::connected, ControllerState::idle, JobState::stopping, false}, {ConnectionState::connecting, ControllerState::idle, JobState::idle, false},
  };
  tick(false, false, true);
  for (const Case& c : cases) {
    restart();
    app.machineStatus.connState = c.conn;
    app.machineStatus.report.state = c.state;
    app.machineStatus.jobState = c.job;
    // The three actions share one condition. A refused case passes only if all three stay silent;
    // an allowed one needs a single post.
    startProbe(app);
    probeNewToolZ(app);
    setOriginAtTool(app);
    EXPECT_EQ(!log.posted.empty(), c.sends) << int(c.conn) << int(c.state) << int(c.job);
  }
}

TEST_F(TouchProbeBench, CornerRoutineIsSentUpToItsFirstPause) {
  app.document->job.zZero = ZZero::machineBed;
  tick(true, true, false);
  // Z alone would be dropped with X and Y on a bed-zeroed job; the routine still ends at an M0.
  ProbeSetup setup = currentProbeSetup(app);
  setup.probeZ = true;
  GcodeJob job;
  job.xLength = 300;
  job.yLength = 200;
  job.zLength = 18;
  job.zZeroTop = false;
  // The whole routine, pauses and comments included, to compare with the lines that are really
  // sent.
  const std::vector<std::string> all = probingGcode(setup, 6, job, false);
  const std::vector<std::string> lines = probeRoutineLines(app, setup, job);
  ASSERT_FALSE(lines.empty());
  size_t firstPause = 0;
  while (firstPause < all.size() && !all[firstPause].starts_with("M0")) ++firstPause;
  ASSERT_LT(firstPause, all.size() - 2) << "the bed step follows a pause";
  for (const std::string& l : lines) {
    EXPECT_FALSE(l.starts_with("M0")) << l;
    // Comments are cut off, and a line that held nothing else is dropped rather than sent empty.
    EXPECT_EQ(l.find('('), std::string::npos) << l;
    EXPECT_FALSE(l.empty());
  }
  // Only what came before the pause, in order.
  size_t k = 0;
  // Walks the full routine up to the pause and steps k on at each match. Lines that were dropped
  // are passed over, so k reaches the end only if every sent line occurs there in the same order.
  for (size_t i = 0; i < firstPause && k < lines.size(); ++i)
    if (all[i].substr(0, all[i].find(" (")) == lines[k]) ++k;
  EXPECT_EQ(k, lines.size());
}

TEST_F(TouchProbeBench, CentreMarkZeroesWithoutARoutine) {
  app.document->job.origin = Origin::center;
  app.settings.probeCentreMark = true;
  struct Case {
    bool x, y, z;
    ZZero zZero;
    const char* text;
    ProbeNextStep next;
    const char* message;
  };
  // The Z step follows only when Z is ticked and the job is zeroed on the stock. In the last case
  // Z is ticked too, but the job is zeroed on the bed, so nothing comes next.
  const Case cases[] = {
      {true, true, true, ZZero::materialSurface, "console:G10 L20 P0 X0 Y0", ProbeNextStep::stockZ,
       "X and Y zeroed on the centre mark: now raise the tool, lay the plate on the stock under it and press Probe Z"},
      {true, false, false, ZZero::materialSurface, "console:G10 L20 P0 X0", ProbeNextStep::none, "X zeroed on the centre mark"},
      {false, true, true, ZZero::machineBed, "console:G10 L20 P0 Y0", ProbeNextStep::none, "Y zeroed on the centre mark"},
  };
  for (const Case& c : cases) {
    restart();
    app.document->job.zZero = c.zZero;
    tick(c.x, c.y, c.z);
    startProbe(app);
    ASSERT_EQ(log.posted.size(), 1u);
    EXPECT_EQ(log.posted[0], c.text);
    EXPECT_EQ(run().nextStep, c.next);
    EXPECT_EQ(app.status.message, c.message);
    // The zero is set with one G10 line and no probing move, so there is no routine to wait for.
    EXPECT_FALSE(run().routineActive);
  }
  restart();
  tick(false, false, false);
  startProbe(app);
  EXPECT_TRUE(log.posted.empty());
  EXPECT_EQ(app.status.message, "Tick an axis to probe");
}

TEST_F(TouchProbeBench, OneContactTakenPerFrame) {
  tick(true, true, true);
  at(-12, -12, 16);
  startProbe(app);
  // Z goes first, then X and Y.
  ASSERT_EQ(run().axisOrder, (std::vector<int32_t>{2, 0, 1}));
  ASSERT_TRUE(run().estimateValid);
  // The tool began close to the start corner: the estimate is the controller's own offset.
  EXPECT_EQ(run().offsetEstimate[0], -400);
  EXPECT_EQ(run().offsetEstimate[2], -60);
  ControllerStatus s = app.machineStatus;
  // The Z contact on the plate's top and the X contact on its lip arrive between two frames.
  contact(s, true, -400, -300, -45);
  contact(s, true, -413.5, -300, -52);
  log.status = s;
  updateMachine(app);
  // Two results wait, but one frame takes one, and axisOrder says it belongs to Z.
  EXPECT_EQ(run().resultsTaken, 1);
  // The status holds the newer contact's position only; the plate's top is 10 mm up.
  EXPECT_DOUBLE_EQ(run().offsetEstimate[2], -52 - 10);
  EXPECT_EQ(run().offsetEstimate[0], -400);
  // The status is the same as before; the count is still one ahead of resultsTaken, so this frame
  // takes the X contact.
  updateMachine(app);
  EXPECT_EQ(run().resultsTaken, 2);
  // The lip's face is 10 mm outside the stock and the tool's centre 3 mm short of it.
  EXPECT_DOUBLE_EQ(run().offsetEstimate[0], -413.5 + 13);
  EXPECT_EQ(run().lastContact[0], -413.5);
  updateMachine(app);
  EXPECT_EQ(run().resultsTaken, 2) << "no contact waits";
}

TEST_F(TouchProbeBench, ZEstimateCountsAThinPlateAsHalfAMillimetre) {
  tick(true, false, true);
  at(-12, 22.5, 16);
  for (double thickness : {10.0, 0.2}) {
    app.machines[0].probeThickness = thickness;
    startProbe(app);
    ControllerStatus s = app.machineStatus;
    contact(s, true, 0, 0, -40);
    log.status = s;
    updateMachine(app);
    // The plate's thickness is taken off the contact height: -40 - 10 = -50. A plate of 0.2 counts
    // as 0.5, which gives -40.5.
    EXPECT_DOUBLE_EQ(run().offsetEstimate[2], thickness == 10 ? -50 : -40.5);
    // Carries the count on, so that the second pass's contact is one more and not the same one
    // again.
    app.machineStatus.probeCount = s.probeCount;
  }
}

TEST_F(TouchProbeBench, RoutineEndsOnceTheControllerRestsForASecond) {
  tick(true, true, true);
  startProbe(app);
  ASSERT_TRUE(run().routineActive);
  ControllerStatus s = app.machineStatus;
  s.bytesInFlight = 0;
  s.probeOk = true;
  log.status = s;
  // Nothing is in flight, but 0.8 s is less than the second of rest that ends a routine.
  clock.setAt(run().routineStart + 0.8);
  updateMachine(app);
  EXPECT_TRUE(run().routineActive);
  s.bytesInFlight = 20;
  log.status = s;
  clock.setAt(run().routineStart + 1.2);
  updateMachine(app);
  EXPECT_TRUE(run().routineActive) << "lines are still in flight";
  s.bytesInFlight = 0;
  log.status = s;
  // The clock still stands at 1.2 s; the empty queue is the only change, and it ends the routine.
  updateMachine(app);
  EXPECT_FALSE(run().routineActive);
  EXPECT_FALSE(run().estimateValid);
  EXPECT_EQ(run().nextStep, ProbeNextStep::none);

  // A job start ends it at once.
  startProbe(app);
  s.jobState = JobState::running;
  // Bytes in flight hold up the normal end, but not the end that a job start brings.
  s.bytesInFlight = 30;
  log.status = s;
  updateMachine(app);
  EXPECT_FALSE(run().routineActive);
}

TEST_F(TouchProbeBench, FailedRoutineEndsInAlarmAndTheUnlockPutsAbsoluteModeBack) {
  app.document->job.origin = Origin::center;
  tick(true, true, true);
  startProbe(app);
  // With the centre origin and both sides ticked, a second corner is due after this one.
  ASSERT_EQ(run().nextStep, ProbeNextStep::backRight);
  ControllerStatus s = app.machineStatus;
  contact(s, false, 0, 0, -85);
  s.report.state = ControllerState::alarm;
  s.bytesInFlight = 0;
  log.status = s;
  clock.setAt(run().routineStart + 1.5);
  updateMachine(app);
  EXPECT_FALSE(run().routineActive);
  // The failure cancels the second corner as well, since half the measurement is of no use.
  EXPECT_EQ(run().nextStep, ProbeNextStep::none);
  EXPECT_FALSE(run().backRightPass);
  restart();
  // The failed probe left the controller in relative mode, so the first unlock adds G90. That uses
  // up the request, and the second sends $X alone.
  unlockMachine(app);
  unlockMachine(app);
  EXPECT_EQ(log.posted, (std::vector<std::string>{"console:$X\nG90", "console:$X"}));
  restart();
  // Homing carries the same G90 when it comes before an unlock.
  run().restoreAbsolute = true;
  homeMachine(app);
  EXPECT_EQ(log.posted, (std::vector<std::string>{"console:$H\nG90"}));
}

TEST_F(TouchProbeBench, TwoCornersPutTheZeroHalfWayBetween) {
  app.document->job.origin = Origin::center;
  tick(true, false, false);
  app.machines[0].probeLipX = 10;
  // The 6 mm tool adds its radius of 3 to the lip of 10, so each contact lies 13 mm outside the
  // stock's side.
  Toolpath tp = newToolpath("Cut", "Profile", newTool("Six", ToolKind::endMill, 6));
  app.document->toolpaths = {tp};
  startProbe(app);
  ASSERT_EQ(run().nextStep, ProbeNextStep::backRight);
  run().lastContact[0] = -13;  // the front-left contact
  at(0, 0, 20);
  probeBackRightCorner(app);
  ASSERT_TRUE(run().backRightPass);
  EXPECT_EQ(currentProbeSetup(app).probeCorner, ProbeCorner::backRight);
  EXPECT_EQ(run().nextStep, ProbeNextStep::backRightRunning);
  // The first contact is kept apart here because the second pass overwrites lastContact.
  EXPECT_EQ(run().firstCorner[0], -13);
  ControllerStatus s = app.machineStatus;
  contact(s, true, 613, 0, 0);
  // The tool has moved on from the contact at 613 by the time the zero is set, so the posted value
  // must come from where it stands now.
  s.report.mpos[0] = 620;
  log.status = s;
  restart();
  updateMachine(app);
  EXPECT_EQ(run().lastContact[0], 613);
  clock.setAt(run().routineStart + 2);
  updateMachine(app);
  EXPECT_FALSE(run().routineActive);
  EXPECT_FALSE(run().backRightPass);
  // The sides lie at -13 + 13 = 0 and 613 - 13 = 600. The size comes from the contacts and not
  // from the document's stock.
  EXPECT_DOUBLE_EQ(run().measuredSize[0], 600);
  // Machine x 620 gets work x 320: the zero lies at machine x 300.
  ASSERT_EQ(log.posted.size(), 1u);
  EXPECT_EQ(log.posted[0], "console:G10 L20 P0 X320");
  EXPECT_EQ(app.status.message, "Zero set half way between the corners: the stock measured 600.00 mm");
  EXPECT_EQ(run().nextStep, ProbeNextStep::none);
  app.settings.inches = true;
  // The finished run cleared this step, so it is put back for a second call. Only the text changes
  // with the unit: 600 / 25.4 = 23.622.
  run().nextStep = ProbeNextStep::backRightRunning;
  centreBetweenCorners(app);
  EXPECT_EQ(app.status.message, "Zero set half way between the corners: the stock measured 23.622 in");
}

TEST_F(TouchProbeBench, StopClearsTheRun) {
  app.document->job.origin = Origin::center;
  tick(true, true, false);
  startProbe(app);
  // Starting the second pass too gives the stop every part of a run to clear.
  probeBackRightCorner(app);
  machineJobsOf(app).toolChangeProbe = true;
  restart();
  stopProbe(app);
  // Stopping posts one message, the one that drops the queue, and no further motion or zero.
  EXPECT_EQ(log.posted, std::vector<std::string>{std::to_string(int(MsgKind::mkDropQueue))});
  EXPECT_FALSE(run().routineActive);
  EXPECT_FALSE(run().backRightPass);
  EXPECT_EQ(run().nextStep, ProbeNextStep::none);
  EXPECT_FALSE(machineJobsOf(app).toolChangeProbe);
  EXPECT_EQ(app.status.message, "Probe stopped");
}

TEST_F(TouchProbeBench, RoutineStartEstimateMovesToTheExpectedCorner) {
  tick(true, false, false);
  app.machines[0].probePlateSize = 55;
  // The X-only routine starts 20 mm beside the lip, half way along the plate, 3 mm under its top.
  at(100, 100, 50);
  startProbe(app);
  ASSERT_TRUE(run().estimateValid);
  const auto& m = app.machineStatus.report.mpos;
  // An offset is the machine position less the work position. The expected work position is x -10
  // - 20 = -30, y -10 + 55 / 2 = 17.5 and z 10 - 3 = 7.
  EXPECT_DOUBLE_EQ(run().offsetEstimate[0], m[0] - (-10 - 20));
  EXPECT_DOUBLE_EQ(run().offsetEstimate[1], m[1] - (-10 + 27.5));
  EXPECT_DOUBLE_EQ(run().offsetEstimate[2], m[2] - (10 - 3));
  EXPECT_DOUBLE_EQ(run().toolEstimate[0], -30);
  EXPECT_TRUE(machineJobsOf(app).stockPlaced);
}

}  // namespace
}  // namespace mirsel
