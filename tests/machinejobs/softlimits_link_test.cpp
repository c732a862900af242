// Jogging, going to the zero, typed moves and a started job on the controller double with Grbl's
// homing and soft limits on: nothing the program sends ever leaves the travel, so the double never
// answers error:15 and never raises the soft-limit alarm.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_support.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/startjob.h"
#include "support/machinejobs/machinejobs_support.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using linktest::Peer;
using linktest::TestClock;

class SoftLimitsOnDouble : public ::testing::Test {
 protected:
  void SetUp() override {
    machinejobstest::setUpRouterApp(app, dir);
    app.machines[0].pollMs = 50;
    app.machines[0].resetOnConnect = false;
    app.machines[0].travel = {0, 0, 0};  // the controller's $130 to $132 stand in
    (void)takeConsoleEntries();
    link = std::make_unique<ControllerLink>(linktest::testServices(clock));
    MachineJobsHooks& h = machineJobsHooks();
    h.post = [this](ControllerMsg m) { link->post(std::move(m)); };
    h.postJog = [this](const std::string& line) { link->postJog(line); };
    h.status = [this] { return link->status(); };
    h.settings = [this] { return link->settings(); };
    h.prepareSimulation = [](AppContext&) {};
  }
  void TearDown() override {
    disconnectMachine(app);
    frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed");
    machineJobsHooks() = MachineJobsHooks{};
    link.reset();
    peer.reset();
  }
  bool frameUntil(const std::function<bool(const ControllerStatus&)>& pred, const std::string& what) {
    for (int i = 0; i < 12000; ++i) {
      updateMachine(app);
      if (pred(app.machineStatus)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no frame saw: " << what << " (" << linktest::statusSummary(app.machineStatus) << ")";
    return false;
  }
  // Idle with every jog and line answered, at the machine position.
  void settleAt(double x, double y, double z, const std::string& what) {
    ASSERT_TRUE(frameUntil([&](const ControllerStatus& s) {
      return s.report.state == ControllerState::idle && s.bytesInFlight == 0 && link->jogsOutstanding() == 0 &&
             std::abs(s.report.mpos[0] - x) < 1e-6 && std::abs(s.report.mpos[1] - y) < 1e-6 &&
             std::abs(s.report.mpos[2] - z) < 1e-6;
    }, what));
    // A new report follows the jogs: the next jog starts from it.
    machineJobsOf(app).jogUnderway = false;
  }

  testsupport::ScratchDir dir{"machinejobs-softlimits"};
  AppContext app;
  TestClock clock;
  std::unique_ptr<ControllerLink> link;
  std::unique_ptr<Peer> peer;
};

TEST_F(SoftLimitsOnDouble, MovesStayInsideTheTravel) {
  peer = Peer::doubleOnPty({"--modal", "--soft-limits", "300x200x80"});
  app.machines[0].port = peer->tty;
  connectMachine(app);
  ASSERT_TRUE(frameUntil([this](const ControllerStatus& s) {
    // Homing locks the machine until it homes.
    return s.connState == ConnectionState::connected && s.bytesInFlight == 0 && app.settingsCopy.values.count(132) != 0 &&
           s.report.state == ControllerState::alarm;
  }, "connected with the settings, locked"));
  homeMachine(app);
  settleAt(-1, -1, -1, "homed");
  ASSERT_TRUE(softLimitsActive(app));

  // Steps of 100 mm driven into each end of each axis, faster than the reports come.
  machineJobsOf(app).jogStepIndex = 3;
  const double travel[3] = {300, 200, 80};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const int dir[3] = {axis == 0, axis == 1, axis == 2};
    for (int i = 0; i < 5; ++i) jogStep(app, dir[0], dir[1], dir[2]);
    double end[3] = {-1, -1, -1};
    end[axis] = 0;
    settleAt(end[0], end[1], end[2], "at the top end");
    for (int i = 0; i < 5; ++i) jogStep(app, -dir[0], -dir[1], -dir[2]);
    end[axis] = -travel[axis];
    settleAt(end[0], end[1], end[2], "at the bottom end");
    jogStep(app, -dir[0], -dir[1], -dir[2]);
    EXPECT_EQ(app.status.message, std::string("Soft limits: ") + "XYZ"[axis] + " at the end of travel");
    // Back to the middle for the next axis.
    jogStep(app, dir[0], dir[1], dir[2]);
    end[axis] = std::min(-travel[axis] + 100, 0.0);
    settleAt(end[0], end[1], end[2], "back in");
    moveAxisTo(app, axis, -1);
    end[axis] = -1;
    settleAt(end[0], end[1], end[2], "typed move");
  }
  // A continuous jog runs to the end of the travel, there it stops.
  jogToward(app, -1, 0, 0);
  settleAt(-300, -1, -1, "continuous jog at X's end");
  jogToward(app, 0, -1, -1);
  settleAt(-300, -200, -80, "continuous jog to Y and Z's ends");

  // Zero in the middle, wander off, and go back to it.
  moveAxisTo(app, 0, -150);
  settleAt(-150, -200, -80, "X typed");
  moveAxisTo(app, 1, -100);
  settleAt(-150, -100, -80, "Y typed");
  moveAxisTo(app, 2, -60);
  settleAt(-150, -100, -60, "Z typed");
  zeroAxes(app, {0, 1, 2});
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.workOffset[0] == -150 && s.workOffset[2] == -60; },
                         "the new work offset"));
  EXPECT_TRUE(machineJobsOf(app).stockPlaced);
  moveAxisTo(app, 0, 70);
  settleAt(-80, -100, -60, "X typed in work coordinates");
  goToZero(app);
  settleAt(-150, -100, -60, "at the work zero");

  // A job inside the travel runs to its end.
  PrepareOptions o;
  o.name = "square";
  o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
  JobProgram job = prepareProgram("G90 G21\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X60 F900\nG1 Y60\nG0 Z5\nG0 X0 Y0\n", o);
  job.toolKnown.assign(job.toolpaths.size(), true);
  machineJobsOf(app).job = std::make_shared<JobProgram>(job);
  startJob(app);
  EXPECT_EQ(machineJobsOf(app).liveJobId, 1);
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.jobState == JobState::done; }, "job done"));
  EXPECT_EQ(app.machineStatus.errorCount, 0);

  disconnectMachine(app);
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed"));
  const auto log = peer->log();
  EXPECT_EQ(log.at("soft-limit-errors"), "0");
  EXPECT_EQ(log.at("soft-limit-alarms"), "0");
}

}  // namespace
}  // namespace mirsel
