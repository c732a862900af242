// The machine link against the real firmware: Grbl 1.1h's simulator behind a socat pty, with its own
// parser, 128-byte receive buffer, planner, real-time commands and status reports. A program written
// by the built-in Grbl post is answered "ok" line by line; a hold, a resume, a stop and a jog cancel
// are carried out by the firmware itself.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_support.h"
#include "machine/protocol.h"
#include "post/gcodewriter.h"
#include "post/postdef.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel::linktest {
namespace {

struct OnGrbl : ::testing::Test {
  TestClock clock;
  std::unique_ptr<Peer> peer;
  std::unique_ptr<ControllerLink> link;
  ConsoleLog console;

  void SetUp() override {
    (void)takeConsoleEntries();
    peer = Peer::grblSimOnPty();
    link = std::make_unique<ControllerLink>(testServices(clock));
    ControllerMsg m;
    m.kind = MsgKind::mkConnect;
    m.conn = peer->params();
    link->post(m);
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState != ConnectionState::disconnected; }, "opened"));
    // The simulator greets once at its start, which on a loaded machine can take seconds. Only if
    // no greeting comes does the link's soft reset after its wait bring one: a reset sent while the
    // first greeting is on its way brings a second, which the link can only take for a reset of
    // the controller, forgetting queries that are still answered.
    const auto greetBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (link->status().connState == ConnectionState::connecting && std::chrono::steady_clock::now() < greetBy)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (link->status().connState == ConnectionState::connecting) clock.advance(2.6);
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connected; }, "connected"));
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight == 0 && s.statusCount > 0; },
                        "queries answered"));
  }
  void TearDown() override {
    link.reset();
    peer.reset();
  }
  void post(MsgKind kind, std::string text = {}) { link->post(ControllerMsg{kind, std::move(text), {}, 0, {}, 0, 0}); }
  bool jobIs(JobState st) {
    return waitFor(*link, [st](const ControllerStatus& s) { return s.jobState == st; }, jobStateLabel(st));
  }

  // The simulator's two threads once lost each other's writes to the firmware's shared bytes and
  // stalled for good in the middle of a move, its position frozen; the tests' copy is built with a
  // lock over them (tests/machine/grbl/realtime-lock.patch). A stall would be the simulator's fault,
  // not the link's: a wait on a moving machine tells the two apart, naming the wait in stalled
  // instead of failing, and the older tests start again on a fresh simulator (withFreshSimOnStall).
  std::string stalled;
  bool settles(const std::function<bool(const ControllerStatus&)>& pred, const std::string& what) {
    using std::chrono::steady_clock;
    const auto start = steady_clock::now();
    auto movedAt = start;
    std::array<double, 6> lastPos = link->status().report.mpos;
    while (steady_clock::now() - start < std::chrono::seconds(60)) {
      const ControllerStatus s = link->status();
      if (pred(s)) return true;
      if (s.report.mpos != lastPos) {
        lastPos = s.report.mpos;
        movedAt = steady_clock::now();
      }
      const bool moving = s.report.state == ControllerState::run || s.report.state == ControllerState::jog ||
                          (s.report.state == ControllerState::hold && s.report.substate == 1);
      if (moving && steady_clock::now() - movedAt > std::chrono::seconds(5)) {
        stalled = what + " (" + statusSummary(s) + ")";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string notes;
    console.take();
    for (const ConsoleEntry& e : console.entries) notes += "\n  console: " + e.text;
    ADD_FAILURE() << "the link never came to: " << what << " (" << statusSummary(link->status()) << ")" << notes;
    return false;
  }
  bool jobSettles(JobState st) {
    return settles([st](const ControllerStatus& s) { return s.jobState == st; }, jobStateLabel(st));
  }
  // Runs body, and again on a fresh simulator and link when the simulator stalled, three times at most.
  void withFreshSimOnStall(const std::function<void()>& body) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) {
        TearDown();
        SetUp();
        if (HasFatalFailure()) return;
      }
      stalled.clear();
      body();
      if (stalled.empty() || HasFailure()) return;
      std::printf("grbl-sim stalled at %s; starting again on a fresh one\n", stalled.c_str());
    }
    ADD_FAILURE() << "grbl-sim stalled on each of three runs, the last at: " << stalled;
  }
};

// A program of the built-in Grbl post: a zigzag of many short cuts in two passes.
std::vector<std::string> postProgram(int moves) {
  Tool mill = newTool("3mm (flat)", ToolKind::endMill, 3);
  mill->toolNumber = 1;
  mill->feedRate = 1500;
  mill->plungeRate = 300;
  Toolpath tp = newToolpath("Zigzag", "Pocket", mill);
  tp->moves.push_back(newMove(MoveKind::rapid, 0, 0, 5, 0));
  tp->moves.push_back(newMove(MoveKind::plunge, 0, 0, -1, 0));
  for (int i = 0; i < moves; ++i)
    tp->moves.push_back(newMove(MoveKind::feed, (i % 2) ? 0.0 : 40.5, 0.25 * i, i < moves / 2 ? -1 : -2, 0));
  tp->moves.push_back(newMove(MoveKind::rapid, 0, 0, 5, 0));
  GcodeJob job;
  job.xLength = job.yLength = 600;
  job.zLength = 20;
  job.safeZ = 5;
  const PostDef post = loadPostFile(std::string(MIRSEL_SOURCE_DIR) + "/assets/posts/Grbl_mm.pp", {});
  const std::string text = gcodeText(post, {tp}, job, "zigzag", {});
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    start = end + 1;
  }
  return lines;
}

TEST_F(OnGrbl, APostsProgramIsAnsweredOkLineByLine) {
  const std::vector<std::string> lines = postProgram(1990);
  ASSERT_GE(lines.size(), 2000u);
  // The firmware's check mode runs every line through its parser without moving.
  post(MsgKind::mkConsole, "$C");
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.report.state == ControllerState::check; }, "check mode"));
  link->post(ControllerMsg{MsgKind::mkStartJob, "", lines, 0, {}, 1, 0});
  ASSERT_TRUE(jobIs(JobState::done));
  const ControllerStatus s = link->status();
  EXPECT_EQ(s.errorCount, 0) << s.lastError;
  EXPECT_EQ(s.linesSent, int(lines.size()));
  EXPECT_EQ(s.linesAcked, int(lines.size()));
}

TEST_F(OnGrbl, HoldResumeAndStopAreCarriedOutByTheFirmware) {
  withFreshSimOnStall([&] {
    const std::vector<std::string> program = {"G21 G91", "G1 X20 F1200", "G1 Y20", "G1 X-20", "G1 Y-20", "G90"};
    link->post(ControllerMsg{MsgKind::mkStartJob, "", program, 0, {}, 1, 0});
    if (!settles([](const ControllerStatus& s) { return s.report.state == ControllerState::run; }, "moving")) return;
    post(MsgKind::mkPause);
    if (!jobSettles(JobState::paused)) return;
    // The firmware takes a resume only once the hold is complete (Hold:0).
    if (!settles([](const ControllerStatus& s) { return s.report.state == ControllerState::hold && s.report.substate == 0; }, "held"))
      return;
    clock.advance(2);
    post(MsgKind::mkResume);
    if (!settles([](const ControllerStatus& s) { return s.report.state == ControllerState::run && s.jobState == JobState::running; },
                 "moving again"))
      return;
    // Stopped while moving: a feed hold, then the soft reset once the firmware holds; its greeting
    // ends the job.
    post(MsgKind::mkStop);
    if (!jobSettles(JobState::stopped)) return;
    EXPECT_TRUE(console.has(ConsoleKind::note, "Job stopped"));
    EXPECT_TRUE(console.has(ConsoleKind::note, "Controller reset"));
    // The lines the reset lost are forgotten; the parser state and offsets are read again.
    EXPECT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight == 0; }, "re-read answered"));
  });
}

TEST_F(OnGrbl, AJobRunsToItsEndAndAJogIsCancelled) {
  withFreshSimOnStall([&] {
    link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G21 G91", "G1 X2 F1200", "G1 X-2", "G90"}, 0, {}, 1, 0});
    if (!jobSettles(JobState::done)) return;
    EXPECT_EQ(link->status().linesAcked, 4);
    // The firmware answers a line once it is planned, so the job is done while the last move still
    // runs; it takes a jog only when idle (else error:8).
    // A report asked for after the end, not the Idle of before the first move.
    const int32_t seen = link->status().statusCount;
    if (!settles([seen](const ControllerStatus& s) { return s.report.state == ControllerState::idle && s.statusCount > seen + 1; },
                 "idle after the job"))
      return;
    // Jog and cancel the jog. The jog is a minute long: the simulator keeps its own time, and on a
    // loaded machine it runs behind and then catches up, which could finish a short jog between two
    // status reports.
    link->postJog("$J=G91 X100 F100");
    if (!settles([](const ControllerStatus& s) { return s.report.state == ControllerState::jog; }, "jogging")) return;
    link->post(ControllerMsg{MsgKind::mkJogCancel, "", {}, 0, {}, 0, 0});
    if (!settles([&](const ControllerStatus& s) { return s.report.state == ControllerState::idle && link->jogsOutstanding() == 0; },
                 "jog cancelled"))
      return;
    EXPECT_LT(link->status().report.mpos[0], 99.0) << "the jog stopped short of its end";
  });
}

// Homing is off in the firmware's default settings: "$H" is answered error:5, which the link keeps
// with the line it answered, so the button that sent it can say why in words.
TEST_F(OnGrbl, AnErrorAnswerIsKeptWithTheLineItAnswered) {
  const int32_t before = link->status().commandErrors;
  post(MsgKind::mkConsole, "$H");
  ASSERT_TRUE(waitFor(*link, [before](const ControllerStatus& s) { return s.commandErrors > before; }, "an error"));
  const ControllerStatus s = link->status();
  EXPECT_EQ(s.commandErrorCode, 5);
  EXPECT_EQ(s.commandErrorLine, "$H");
  EXPECT_EQ(errorWords(s.commandErrorCode), "Homing is not enabled in the controller's settings ($22)");
}

// Many short incremental moves, each planned while the step interrupt ends the one before and the
// link asks for a report every few milliseconds: the firmware's flags and its transmit switch are
// written by both of the simulator's threads at once. Run once, with no fresh simulator to fall
// back on: the machine ends where the moves add up to, never frozen mid-move.
TEST_F(OnGrbl, ShortIncrementalMovesUnderReportsNeverStall) {
  // A brisk machine, so that the moves take little of the simulator's time on a loaded computer.
  post(MsgKind::mkConsole, "$120=1000");
  post(MsgKind::mkConsole, "$121=1000");
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight == 0; }, "settings written"));
  std::vector<std::string> program = {"G21 G91"};
  double x = 0, y = 0;
  for (int i = 0; i < 60; ++i) {
    const double dx = i % 2 ? 0.5 : -0.25, dy = i % 3 ? 0.25 : -0.5;
    x += dx;
    y += dy;
    program.push_back("G1 X" + formatCoord(dx, 3) + " Y" + formatCoord(dy, 3) + " F3000");
  }
  program.push_back("G90");
  link->post(ControllerMsg{MsgKind::mkStartJob, "", program, 0, {}, 1, 0});
  ASSERT_TRUE(jobSettles(JobState::done)) << stalled;
  const int32_t seen = link->status().statusCount;
  ASSERT_TRUE(settles([seen](const ControllerStatus& s) { return s.report.state == ControllerState::idle && s.statusCount > seen + 1; },
                      "idle after the job"))
      << stalled;
  EXPECT_NEAR(link->status().report.mpos[0], x, 1e-3);
  EXPECT_NEAR(link->status().report.mpos[1], y, 1e-3);
}

// "$13=1" typed in the console mid-session makes the firmware report in inches from its answer on:
// every report the link reads after that answer is converted, before the settings are read again,
// and every position the link publishes equals the one the firmware reported, in millimetres.
TEST_F(OnGrbl, ReportsAfterSettingInchesAreReadInInches) {
  withFreshSimOnStall([&] {
    post(MsgKind::mkConsole, "G21 G90 G0 X10 Y5");
    if (!settles([](const ControllerStatus& s) { return s.report.state == ControllerState::idle && s.report.mpos[0] > 9.99 && s.bytesInFlight == 0; },
                 "at X10"))
      return;
    post(MsgKind::mkConsole, "$13=1");
    post(MsgKind::mkConsole, "G0 X20 Y7.5");
    // Snapshots while the machine moves in the new unit: (report count, machine position).
    std::vector<std::pair<int32_t, std::array<double, 6>>> seen;
    const auto by = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < by) {
      const ControllerStatus s = link->status();
      if (seen.empty() || seen.back().first != s.statusCount) seen.emplace_back(s.statusCount, s.report.mpos);
      if (s.report.state == ControllerState::idle && s.report.mpos[0] > 19.99 && s.bytesInFlight == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const ControllerStatus end = link->status();
    EXPECT_NEAR(end.report.mpos[0], 20, 0.01);
    EXPECT_NEAR(end.report.mpos[1], 7.5, 0.01);
    // The firmware's own reports, counted as the link counts them; those after the answer to
    // "$13=1" are in inches.
    console.take();
    std::vector<std::array<double, 3>> reported(1);  // reported[n]: the n-th report of the session
    bool inches = false, sentSetting = false;
    int32_t firstInInches = -1;
    for (const ConsoleEntry& e : console.entries) {
      if (e.kind == ConsoleKind::sent && e.text == "$13=1") sentSetting = true;
      if (e.kind == ConsoleKind::received && e.text == "ok" && sentSetting && !inches) {
        inches = true;
        firstInInches = int32_t(reported.size());
      }
      if (e.kind != ConsoleKind::received || !e.filtered) continue;
      const size_t at = e.text.find("MPos:");
      std::array<double, 3> p{};
      if (at != std::string::npos) {
        double x = 0, y = 0, z = 0;
        if (std::sscanf(e.text.c_str() + at + 5, "%lf,%lf,%lf", &x, &y, &z) == 3) p = {x, y, z};
      }
      for (double& v : p) v *= inches ? 25.4 : 1;
      reported.push_back(p);
    }
    ASSERT_GT(firstInInches, 0) << "no answer to $13=1";
    int compared = 0;
    for (const auto& [count, pos] : seen) {
      if (count < firstInInches || count >= int32_t(reported.size())) continue;
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(pos[size_t(a)], reported[size_t(count)][size_t(a)], 0.0026) << "report " << count;
      ++compared;
    }
    EXPECT_GE(compared, 3);
    // The settings were read again.
    EXPECT_TRUE(waitFor(*link, [&](const ControllerStatus&) {
      const ControllerSettings cs = link->settings();
      return cs.values.count(13) && cs.values.at(13) == "1";
    }, "$13 read as 1"));
  });
}

}  // namespace
}  // namespace mirsel::linktest
