// The built-in demo machine through the controller thread: on the real clock the demo connects,
// runs a long job with arcs, dwells, a program pause, a feed hold and a stop, and takes as long as its
// own planner says.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_support.h"
#include "machine/demo.h"
#include "machine/demo_internal.h"
#include "machine/linkports.h"
#include "machine/protocol.h"
#include "machine/transport.h"

namespace mirsel::linktest {
namespace {

struct OnDemoMachine : ::testing::Test {
  std::shared_ptr<DemoController> demo;
  std::unique_ptr<ControllerLink> link;
  ConsoleLog console;

  void SetUp() override { (void)takeConsoleEntries(); }
  void TearDown() override { link.reset(); }

  // Connects over the machine transports as the program does, or with the demo kept for the test.
  void connect(bool keepDemo, bool laser = false) {
    LinkServices services;
    if (keepDemo)
      services.open = [this](const ConnectParams& p) {
        const TransportPtr t = openVirtualTransport(p.demoLaser);
        demo = t->demo;
        return linkPortOf(t);
      };
    link = std::make_unique<ControllerLink>(services);
    ControllerMsg m;
    m.kind = MsgKind::mkConnect;
    m.conn.demo = true;
    m.conn.demoLaser = laser;
    link->post(m);
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connected; }, "connected"));
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight == 0 && s.statusCount > 0; },
                        "queries answered"));
  }
  void post(MsgKind kind) {
    ControllerMsg m;
    m.kind = kind;
    link->post(m);
  }
  void startJob(const std::vector<std::string>& lines) {
    ControllerMsg m;
    m.kind = MsgKind::mkStartJob;
    m.lines = lines;
    m.number = 1;
    link->post(m);
  }
  bool jobIs(JobState st) {
    return waitFor(*link, [st](const ControllerStatus& s) { return s.jobState == st; }, jobStateLabel(st));
  }
};

TEST_F(OnDemoMachine, TheDemoMachinesConnectAndTakeProbeFaces) {
  connect(false);
  EXPECT_TRUE(console.has(ConsoleKind::note, "Connected to Demo CNC (built-in simulator) (Grbl 1.1h)"));
  ControllerStatus s = link->status();
  EXPECT_TRUE(s.isDemo);
  EXPECT_EQ(s.firmware, FirmwareKind::grbl);
  EXPECT_EQ(s.report.state, ControllerState::idle);
  EXPECT_DOUBLE_EQ(s.report.mpos[0], -600);
  EXPECT_DOUBLE_EQ(s.workOffset[2], -40);

  // A face handed over through the link stops the probe there.
  ControllerMsg faces;
  faces.kind = MsgKind::mkDemoState;
  faces.probeSurfaces = {ProbeSurface{2, -1, -27.5, -700, -600, -500, -400}};
  faces.value = 1.5;
  link->post(faces);
  const int32_t probesBefore = s.probeCount;
  ControllerMsg probe;
  probe.kind = MsgKind::mkConsole;
  probe.text = "G38.2 Z0 F3000";
  link->post(probe);
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& st) { return st.probeCount > probesBefore; }, "probed"));
  s = link->status();
  EXPECT_TRUE(s.probeOk);
  ASSERT_EQ(s.probePos.size(), 3u);
  EXPECT_DOUBLE_EQ(s.probePos[2], -27.5);
  link.reset();

  connect(false, true);
  EXPECT_TRUE(console.has(ConsoleKind::note, "Connected to Demo laser (built-in simulator) (Grbl 1.1h)"));
}

// A long program: a circle of short cuts at F3500 (each at least 10 ms), arcs along it, dwells and a
// program pause, with feed lines between the cuts as posts write them.
std::vector<std::string> demoJobProgram() {
  std::vector<std::string> lines = {"G21 G90 G17", "G0 Z5", "G0 X20 Y0", "G1 Z-1 F3500"};
  const double radius = 20, step = 0.6 / radius;
  double angle = 0;
  const auto at = [&](double a) {
    return "X" + formatCoord(radius * std::cos(a), 4) + " Y" + formatCoord(radius * std::sin(a), 4);
  };
  for (int cut = 1; lines.size() < 4990; ++cut) {
    if (cut == 1200) lines.push_back("M0");
    if (cut % 250 == 0) lines.push_back("G4 P0.05");
    if (cut % 240 == 0) {
      // Ten steps of the circle as one arc about its centre.
      const double from = angle;
      angle += 10 * step;
      lines.push_back("G3 " + at(angle) + " I" + formatCoord(-radius * std::cos(from), 4) + " J" +
                      formatCoord(-radius * std::sin(from), 4));
    } else {
      angle += step;
      lines.push_back("G1 " + at(angle));
    }
    lines.push_back("F3500");
  }
  while (lines.size() < 4999) lines.push_back("F3500");
  lines.push_back("G0 Z5");
  return lines;
}

TEST_F(OnDemoMachine, ALongJobTakesThePlannedTimeAndHoldsAndStopsAsTheLinkSays) {
  connect(true);
  ASSERT_TRUE(demo);
  const std::vector<std::string> program = demoJobProgram();
  ASSERT_EQ(program.size(), 5000u);
  const int64_t plannedBefore = demo->plannedMicros;
  startJob(program);
  // The program's M0 holds the machine; the link pauses the job until Resume.
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::paused; }, "paused by M0"));
  ControllerStatus s = link->status();
  EXPECT_EQ(s.report.state, ControllerState::hold);
  EXPECT_EQ(s.report.substate, 0);
  const int acked = s.linesAcked;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(link->status().report.mpos, s.report.mpos);
  post(MsgKind::mkResume);
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& st) { return st.jobState == JobState::running && st.linesAcked > acked + 200; },
                      "running after M0"));
  // A feed hold mid-job freezes the machine where it is; Resume carries on.
  post(MsgKind::mkPause);
  ASSERT_TRUE(jobIs(JobState::paused));
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& st) { return st.report.state == ControllerState::hold && st.report.substate == 1; },
                      "held while moving"));
  const auto heldAt = link->status().report.mpos;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(link->status().report.mpos, heldAt);
  post(MsgKind::mkResume);
  ASSERT_TRUE(jobIs(JobState::done));
  s = link->status();
  EXPECT_EQ(s.errorCount, 0) << s.lastError;
  EXPECT_EQ(s.linesAcked, 5000);
  const double planned = static_cast<double>(demo->plannedMicros - plannedBefore) / 1e6;
  const double ran = s.jobElapsed - s.pausedTotal;
  EXPECT_GE(ran, planned);
  EXPECT_LE(ran, planned * 1.02) << "ran " << ran << " s for " << planned << " s planned";
  EXPECT_GT(s.pausedTotal, 0.7);
  std::printf("job: %.3f s run, %.3f s planned, %.3f s paused\n", ran, planned, s.pausedTotal);

  // Stopped while moving with every line answered: a feed hold, the soft reset a second later (the
  // demo stays in Hold:1), and its greeting ends the job, although the machine reports Idle first.
  const double startX = s.report.mpos[0];
  startJob({"G91 G1 X30 F600", "G1 Y30", "G90"});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& st) { return st.report.state == ControllerState::run; }, "moving"));
  post(MsgKind::mkStop);
  ASSERT_TRUE(jobIs(JobState::stopped));
  EXPECT_TRUE(console.has(ConsoleKind::note, "Job stopped"));
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& st) { return st.report.state == ControllerState::idle && st.bytesInFlight == 0; },
                      "idle after the reset"));
  EXPECT_LT(link->status().report.mpos[0], startX + 29) << "the move stopped short of its end";
}

}  // namespace
}  // namespace mirsel::linktest
