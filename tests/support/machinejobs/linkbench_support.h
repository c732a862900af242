// What the tests of the application's side of the link share: an application whose link runs the
// real controller thread against a controller behind socat (the double or the demo), frames of
// the machine phase stepped by the test until the status copy shows what it waits for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "link_support.h"
#include "machine/console.h"
#include "machine/controller.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "machinejobs_support.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "ui/context.h"

namespace mirsel::machinejobstest {

using linktest::Peer;
using linktest::TestClock;

class MachineJobsOnLink : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpRouterApp(app, dir);
    app.machines[0].pollMs = 50;
    app.machines[0].resetOnConnect = false;
    (void)takeConsoleEntries();
  }
  void TearDown() override {
    if (link) {
      disconnectMachine(app);
      frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed");
    }
    machineJobsHooks() = MachineJobsHooks{};
    link.reset();
    peer.reset();
  }
  void useLink() {
    link = std::make_unique<ControllerLink>(linktest::testServices(clock));
    MachineJobsHooks& h = machineJobsHooks();
    h.post = [this](ControllerMsg m) { link->post(std::move(m)); };
    h.status = [this] { return link->status(); };
    h.settings = [this] { return link->settings(); };
  }
  // Frames of the machine phase until the status copy satisfies pred; with a UI context the frames
  // carry the steady clock's time.
  bool frameUntil(const std::function<bool(const ControllerStatus&)>& pred, const std::string& what) {
    for (int i = 0; i < 12000; ++i) {
      if (app.ui) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        app.ui->time = std::chrono::duration<double>(now).count();
      }
      updateMachine(app);
      if (pred(app.machineStatus)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no frame saw: " << what;
    return false;
  }
  void connectTo(const Peer& p) {
    app.machines[0].conn = TransportKind::serial;
    app.machines[0].port = p.tty;
    connectMachine(app);
    EXPECT_EQ(app.status.message, "Connecting to " + p.tty + "...");
    ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::connected && s.statusCount > 0 &&
                                                                  s.bytesInFlight == 0 && !s.parserState.empty(); },
                           "connected"));
  }
  void startJob(const JobProgram& job) {
    machineJobsOf(app).job = std::make_shared<JobProgram>(job);
    ControllerMsg m;
    m.kind = MsgKind::mkStartJob;
    m.lines = job.sendLines;
    m.number = 1;
    link->post(std::move(m));
  }

  // Frames of a started job: the status line of each pause is noted and the job resumed, until done.
  void resumeUntilDone(std::vector<std::string>& pauses) {
    for (;;) {
      ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.jobState == JobState::paused || s.jobState == JobState::done; },
                             "paused or done"));
      if (app.machineStatus.jobState == JobState::done) return;
      pauses.push_back(app.status.message);
      ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.report.state == ControllerState::idle; }, "idle"));
      const ControllerStatus at = app.machineStatus;
      resumeJob(app);
      ASSERT_TRUE(frameUntil([&at](const ControllerStatus& s) {
        return s.jobState != JobState::paused || s.linesAcked != at.linesAcked || s.pauseMessage != at.pauseMessage;
      }, "resumed"));
    }
  }

  testsupport::ScratchDir dir{"machinejobs-link"};
  AppContext app;
  TestClock clock;
  std::unique_ptr<ControllerLink> link;
  std::unique_ptr<Peer> peer;
};

}  // namespace mirsel::machinejobstest
