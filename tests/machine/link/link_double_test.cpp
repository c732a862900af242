// The machine link over a real pty and a real TCP connection (socat) to the Grbl controller double:
// connecting, the greeting and information queries, programs streamed to the end, every job state
// the controller can force, and what the double saw on the wire: no overflow of its receive buffer,
// no real-time byte inside a line, and the lines in order, each once.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codecs/sha2.h"
#include "link_support.h"
#include "machine/controller_internal.h"
#include "machine/gamepad.h"

namespace mirsel::linktest {
namespace {

constexpr int kConnectQueries = 4;  // "$I", "$$", "$#", "$G" of a fresh Grbl connection

struct OnDouble : ::testing::Test {
  TestClock clock;
  std::unique_ptr<Peer> peer;
  std::unique_ptr<ControllerLink> link;
  ConsoleLog console;

  void SetUp() override { (void)takeConsoleEntries(); }
  void TearDown() override {
    link.reset();
    peer.reset();
  }

  void start(bool tcp, const std::vector<std::string>& options, int32_t rx = 0) {
    link.reset();
    peer = tcp ? Peer::doubleOnTcp(options) : Peer::doubleOnPty(options);
    link = std::make_unique<ControllerLink>(testServices(clock));
    console.entries.clear();
    (void)takeConsoleEntries();
    ControllerMsg m;
    m.kind = MsgKind::mkConnect;
    m.conn = peer->params(rx);
    link->post(m);
  }

  bool connected() {
    return waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connected && s.bytesInFlight == 0 && s.statusCount > 0; },
                   "connected and the queries answered");
  }

  int pauseNotes() {
    console.take();
    return static_cast<int>(std::count_if(console.entries.begin(), console.entries.end(),
                                          [](const ConsoleEntry& e) { return e.text.starts_with("Paused: "); }));
  }
  void startJob(std::vector<std::string> lines) {
    link->post(ControllerMsg{MsgKind::mkStartJob, "", std::move(lines), 0, {}, 1, 0});
  }
  void post(MsgKind kind) { link->post(ControllerMsg{kind, "", {}, 0, {}, 0, 0}); }
  bool jobIs(JobState st) {
    return waitFor(*link, [st](const ControllerStatus& s) { return s.jobState == st; }, jobStateLabel(st));
  }
  // Closes the link and gives the double's log, which it writes when its input ends.
  std::map<std::string, std::string> closeAndLog() {
    post(MsgKind::mkDisconnect);
    waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed");
    return peer->log();
  }
};

std::vector<std::string> program(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("G1 X" + std::to_string(i % 100) + " Y" + std::to_string(i % 37) + " F900");
  return lines;
}

std::string hashOf(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += withoutRealtimeBytes(l) + "\n";
  return sha256Hex(all);
}

TEST_F(OnDouble, ConnectsAndRunsAProgramOverPtyAndTcp) {
  struct Case {
    bool tcp;
    bool hal;
    int32_t limit;
  };
  for (const Case& c : std::vector<Case>{{false, false, 128}, {true, false, 128}, {false, true, 1024}, {true, true, 1024}}) {
    SCOPED_TRACE(std::string(c.tcp ? "tcp " : "pty ") + (c.hal ? "grblHAL" : "Grbl"));
    std::vector<std::string> options = {"--rate", "0.2", "--skip", c.hal ? "6" : "4"};
    if (c.hal) options.push_back("--hal");
    start(c.tcp, options);
    ASSERT_TRUE(connected());
    ControllerStatus s = link->status();
    EXPECT_EQ(s.firmware, c.hal ? FirmwareKind::grblHal : FirmwareKind::grbl);
    EXPECT_EQ(s.rxBufferSize, c.limit);
    EXPECT_FALSE(s.version.empty());
    EXPECT_TRUE(console.hasPrefix(ConsoleKind::note, "Connected to "));
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& st) { return !st.offsets.empty() && !st.parserState.empty(); },
                        "offsets and parser state"));
    EXPECT_EQ(link->settings().values.at(110), "500.000");
    // Settings and work offsets written inside the program must not share the buffer on Grbl.
    std::vector<std::string> lines = program(600);
    lines[100] = "G10 L20 P1 X0 Y0";
    lines[300] = "$110=800";
    startJob(lines);
    ASSERT_TRUE(jobIs(JobState::done));
    s = link->status();
    EXPECT_EQ(s.linesAcked, 600);
    EXPECT_EQ(s.errorCount, 0);
    const auto log = closeAndLog();
    EXPECT_EQ(log.at("overflows"), "0");
    EXPECT_LE(std::stoi(log.at("max-pending")), c.limit);
    EXPECT_GT(std::stoi(log.at("max-pending")), c.limit / 2) << "the buffer was kept fed";
    if (!c.hal) {
      EXPECT_EQ(log.at("nv-shared"), "0");
    }
    EXPECT_EQ(log.at("hashed"), "600");
    EXPECT_EQ(log.at("sha256"), hashOf(lines));
  }
}

TEST_F(OnDouble, TwentyThousandLinesArriveOnceInOrderWithoutRealtimeBytes) {
  start(false, {"--skip", std::to_string(kConnectQueries)});
  ASSERT_TRUE(connected());
  std::vector<std::string> lines = program(20000);
  const char* const comments[] = {"(turn 90\xc2\xb0)", "(\xe2\x80\x9eoutline\xe2\x80\x9c)", "(stop! here)",
                                  "(why?)", "(about ~3 mm)"};
  for (size_t i = 0; i < lines.size(); i += 7) lines[i] += std::string(" ") + comments[(i / 7) % 5];
  startJob(lines);
  ASSERT_TRUE(jobIs(JobState::done));
  EXPECT_EQ(link->status().linesAcked, 20000);
  const auto log = closeAndLog();
  EXPECT_EQ(log.at("hashed"), "20000");
  EXPECT_EQ(log.at("sha256"), hashOf(lines));
  EXPECT_EQ(log.at("realtime-in-line"), "0");
  EXPECT_EQ(log.at("overflows"), "0");
}

TEST_F(OnDouble, HangUpAtLine7000KeepsWhatWasAnswered) {
  // The double kills its socat when line 7,000 of the job arrives.
  start(false, {"--rate", "0.05", "--hangup", std::to_string(kConnectQueries + 7000)});
  ASSERT_TRUE(connected());
  startJob(program(10000));
  ASSERT_TRUE(jobIs(JobState::failed));
  const ControllerStatus s = link->status();
  EXPECT_EQ(s.jobMessage, "Connection lost");
  EXPECT_TRUE(s.connError.starts_with("Connection lost: ")) << s.connError;
  const auto log = peer->log();
  // The last answers written before the hang-up may die with socat on their way: never more than
  // the double answered, and only the last few missing.
  const int answered = std::stoi(log.at("oks")) - kConnectQueries;
  EXPECT_LE(s.linesAcked, answered);
  EXPECT_GE(s.linesAcked, answered - 8);
  EXPECT_LT(s.linesAcked, 7000);
  EXPECT_GT(s.linesAcked, 6900);
}

TEST_F(OnDouble, EveryJobStateTheControllerCanForce) {
  struct Case {
    const char* what;
    std::vector<std::string> options;  // line numbers count the connection's four queries
    std::function<void(OnDouble&)> drive;
    JobState end;
    std::string jobMessage;
    std::string consoleLine;  // a note or error line of the ending, "" for none
  };
  const auto pauseThenResume = [](OnDouble& t) {
    ASSERT_TRUE(waitFor(*t.link, [](const ControllerStatus& s) { return s.linesAcked > 5; }, "streaming"));
    t.post(MsgKind::mkPause);
    ASSERT_TRUE(t.jobIs(JobState::paused));
    EXPECT_EQ(t.link->status().pauseMessage, "Paused by the operator");
    t.post(MsgKind::mkResume);
  };
  // A report sent before the resume reached the controller may pause the job once more: resumed
  // again until it runs to its end.
  const auto resumeWhenPaused = [](OnDouble& t) {
    ASSERT_TRUE(t.jobIs(JobState::paused));
    for (int i = 0; i < 5; ++i) {
      const int pauses = t.pauseNotes();
      t.clock.advance(2);  // past the quiet second after a resume
      t.post(MsgKind::mkResume);
      ASSERT_TRUE(waitFor(*t.link, [&](const ControllerStatus& s) { return s.jobState == JobState::done || t.pauseNotes() > pauses; },
                          "done or paused again"));
      if (t.link->status().jobState == JobState::done) return;
    }
  };

  const std::vector<Case> cases = {
      {"pause and resume", {"--rate", "20"}, pauseThenResume, JobState::done, "", "Job finished in"},
      {"stop while moving", {"--rate", "5"},
       [](OnDouble& t) {
         ASSERT_TRUE(waitFor(*t.link, [](const ControllerStatus& s) { return s.report.state == ControllerState::run; }, "moving"));
         t.post(MsgKind::mkStop);
       },
       JobState::stopped, "controller reset", "Job stopped"},
      {"feed hold at the controller", {"--rate", "1", "--hold", "30"}, resumeWhenPaused, JobState::done, "",
       "Paused: The controller holds the job (a feed hold there). Resume carries on."},
      {"the door", {"--rate", "1", "--door", "30"}, resumeWhenPaused, JobState::done, "",
       "Paused: The safety door is open: close it, then Resume."},
      {"an alarm mid-stream", {"--rate", "1", "--alarm", "30"}, [](OnDouble&) {}, JobState::failed, "Hard limit triggered.",
       "Job failed: Hard limit triggered."},
      {"an error holds the job", {"--rate", "1", "--error", "30"}, resumeWhenPaused, JobState::done, "", "line 26 'G1 X25 Y25 F900': error:20"},
      {"a lost line", {"--drop", "30"},
       [](OnDouble& t) {
         ASSERT_TRUE(waitFor(*t.link, [](const ControllerStatus& s) { return s.linesAcked == 99; }, "all but one"));
         t.clock.advance(11);
         ASSERT_TRUE(t.jobIs(JobState::paused));
         t.post(MsgKind::mkResume);
       },
       JobState::done, "1 line was not answered by the controller", "Paused: No answer from the controller to line 100 "},
      {"a reset under the job", {"--rate", "1", "--reset", "30"}, [](OnDouble&) {}, JobState::failed, "controller reset",
       "Job failed: controller reset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(false, c.options);
    ASSERT_TRUE(connected());
    startJob(program(100));
    c.drive(*this);
    ASSERT_TRUE(jobIs(c.end));
    EXPECT_TRUE(link->status().jobMessage.starts_with(c.jobMessage)) << link->status().jobMessage;
    if (!c.consoleLine.empty()) {
      EXPECT_TRUE(console.hasPrefix(ConsoleKind::note, c.consoleLine) || console.hasPrefix(ConsoleKind::error, c.consoleLine)) << c.consoleLine;
    }
    const auto log = closeAndLog();
    EXPECT_EQ(log.at("overflows"), "0");
    EXPECT_EQ(log.at("realtime-in-line"), "0");
    // The alarm went with the link: nothing is left to unlock on a connection that is gone.
    EXPECT_EQ(link->status().alarmCode, 0);
    EXPECT_EQ(link->status().alarmMessage, "");
  }
}

TEST_F(OnDouble, ConnectionFaultsOfTheController) {
  // No greeting at all: a soft reset after 2.5 s, then the link takes the controller as up.
  start(false, {"--no-greeting"});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connecting; }, "connecting"));
  peer->waitUp();
  clock.advance(2.6);
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus&) { return console.has(ConsoleKind::note, "No greeting yet, sending a soft reset"); },
                      "soft reset"));
  clock.advance(3);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connected; }, "taken as up"));
  EXPECT_EQ(closeAndLog().at("resets"), "1");

  // Reports in inches are read as millimetres.
  start(false, {"--inches"});
  ASSERT_TRUE(connected());
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.settingsGeneration > 0; }, "settings"));
  link->post(ControllerMsg{MsgKind::mkConsole, "G0 X1", {}, 0, {}, 0, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.report.inches; }, "a report in inches"));

  // A hang-up while idle.
  start(true, {"--hangup", std::to_string(kConnectQueries + 1)});
  ASSERT_TRUE(connected());
  link->post(ControllerMsg{MsgKind::mkConsole, "G0 X1", {}, 0, {}, 0, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "hung up"));
  EXPECT_TRUE(link->status().connError.starts_with("Connection lost: ")) << link->status().connError;
}

TEST_F(OnDouble, StopThenDisconnectSendsTheResetBeforeClosing) {
  start(false, {"--rate", "20"});
  ASSERT_TRUE(connected());
  startJob(program(100));
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.report.state == ControllerState::run; }, "moving"));
  // The stop's hold goes out; the link is closed before the controller reports the hold.
  link->post(ControllerMsg{MsgKind::mkStop, "", {}, 0, {}, 0, 0});
  link->post(ControllerMsg{MsgKind::mkDisconnect, "", {}, 0, {}, 0, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed"));
  EXPECT_EQ(peer->log().at("reset-before-close"), "1");
}

TEST_F(OnDouble, OverLongLinesNeverReachTheController) {
  start(false, {"--skip", std::to_string(kConnectQueries)});
  ASSERT_TRUE(connected());
  std::vector<std::string> lines = program(50);
  lines[10] = "G1 X1 (" + std::string(192, 'x') + ")";  // 200 bytes
  startJob(lines);
  ASSERT_TRUE(jobIs(JobState::paused));
  EXPECT_EQ(link->status().jobMessage, "line 11 is longer than the controller's receive buffer (128 bytes)");
  post(MsgKind::mkResume);
  ASSERT_TRUE(jobIs(JobState::done));
  EXPECT_EQ(link->status().linesAcked, 49);
  const auto log = closeAndLog();
  EXPECT_LT(std::stoi(log.at("longest-line")), 128);
  EXPECT_EQ(log.at("overflows"), "0");
  lines.erase(lines.begin() + 10);
  EXPECT_EQ(log.at("sha256"), hashOf(lines));
}

TEST_F(OnDouble, JogCancelAndALostJog) {
  start(false, {"--rate", "50", "--drop", std::to_string(kConnectQueries + 3)});
  ASSERT_TRUE(connected());
  for (int i = 0; i < 2; ++i) link->postJog("$J=G91 X1 F100");
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& s) { return s.bytesInFlight == 30; }, "jogs written"));
  EXPECT_EQ(link->jogsOutstanding(), 2);
  link->post(ControllerMsg{MsgKind::mkJogCancel, "", {}, 0, {}, 0, 0});
  // The controller drops the jogs it had not started; the link gives them up once it reports
  // Idle and they are old.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  clock.advance(1);
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus&) { return link->jogsOutstanding() == 0; }, "jogs gone"));
  // The third jog is lost by the controller: given up once it is idle and the jog is old.
  link->postJog("$J=G91 X1 F100");
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& s) { return s.bytesInFlight > 0; }, "jog written"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  clock.advance(1);
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus&) { return link->jogsOutstanding() == 0; }, "lost jog given up"));
  EXPECT_TRUE(console.has(ConsoleKind::note, "A jog was not acknowledged (dropped by the controller): carrying on without"));
}

// A steady stick streamed to a controller that moves each jog for its length in real time: the
// stream never has more than three jogs unanswered and keeps the machine moving, and when the stick
// centres the machine stops within a quarter of a second rather than running out what was queued.
TEST_F(OnDouble, GamepadJogStreamStopsWhenCentred) {
  start(false, {"--jog-motion"});
  ASSERT_TRUE(connected());
  // The double's clock: the monotonic one, as steady_clock is here.
  const auto monotonicMs = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  const double t0 = monotonicMs();
  const auto seconds = [&] { return (monotonicMs() - t0) / 1000; };
  ContinuousJog jog;
  int posted = 0, mostOutstanding = 0;
  while (seconds() < 10) {
    const ControllerStatus st = link->status();
    const JogStep step =
        continuousJogStep(jog, {600, 300, 0}, seconds(), st.report.state != ControllerState::jog, link->jogsOutstanding());
    ASSERT_FALSE(step.cancel);
    if (!step.line.empty()) {
      link->postJog(step.line);
      ++posted;
    }
    mostOutstanding = std::max(mostOutstanding, link->jogsOutstanding());
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  const double centredMs = monotonicMs();
  ASSERT_TRUE(continuousJogStep(jog, {0, 0, 0}, seconds(), false, link->jogsOutstanding()).cancel);
  post(MsgKind::mkJogCancel);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const auto log = closeAndLog();
  EXPECT_LE(mostOutstanding, 3);
  // Every jog moved its 0.1 s but the few the cancel cut short.
  const double movedMs = std::stod(log.at("jog-ms"));
  EXPECT_LE(movedMs, posted * 100.0 + 1);
  EXPECT_GE(movedMs, posted * 100.0 - 400) << posted << " jogs";
  EXPECT_GT(posted, 50);
  EXPECT_LE(std::stod(log.at("jog-end-ms")) - centredMs, 250);
}

}  // namespace
}  // namespace mirsel::linktest
