// The machine link against noise on the line: Grbl 1.1h's simulator behind socat, and between it
// and the link a relay (tests/machine/data/noise_relay.py) that puts binary bytes, a mangled "ok",
// a lost "ok" or an "ok" the controller never sent into what the controller says. The jobs run in
// the firmware's check mode, which answers every line at once without moving.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_support.h"
#include "support/testsupport.h"

extern char** environ;

namespace mirsel::linktest {
namespace {

// The relay, started on the simulator's pty with its rules; it ends when its input closes.
struct NoiseRelay {
  pid_t pid = -1;
  int input = -1;
  std::string link;
  std::string log;

  NoiseRelay(const Peer& grbl, const std::string& mark, const std::vector<std::string>& rules) {
    link = grbl.dir + "/noisy";
    log = grbl.dir + "/relay.log";
    std::vector<std::string> args = {"/usr/bin/python3", std::string(MIRSEL_SOURCE_DIR) + "/tests/machine/data/noise_relay.py",
                                     grbl.tty, link, mark, log};
    args.insert(args.end(), rules.begin(), rules.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int toRelay[2], fromRelay[2];
    EXPECT_EQ(::pipe(toRelay), 0);
    EXPECT_EQ(::pipe(fromRelay), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toRelay[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromRelay[1], 1);
    posix_spawn_file_actions_addclose(&actions, toRelay[1]);
    posix_spawn_file_actions_addclose(&actions, fromRelay[0]);
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toRelay[0]);
    ::close(fromRelay[1]);
    input = toRelay[1];
    std::string said;
    char c = 0;
    for (;;) {
      const ssize_t n = ::read(fromRelay[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) break;
      said += c;
      if (said.find("ready\n") != std::string::npos) break;
    }
    ::close(fromRelay[0]);
    EXPECT_NE(said.find("ready"), std::string::npos) << "the relay did not start: " << said << " " << errno;
  }
  ~NoiseRelay() {
    if (input >= 0) ::close(input);
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int st = 0;
      ::waitpid(pid, &st, 0);
    }
  }
  // What the relay did, one action a line.
  std::string actions() const { return testsupport::readFile(log); }
};

constexpr const char* kMark = "(noise from here)";

struct OnNoisyGrbl : ::testing::Test {
  TestClock clock;
  std::unique_ptr<Peer> grbl;
  std::unique_ptr<NoiseRelay> relay;
  std::unique_ptr<ControllerLink> link;
  ConsoleLog console;

  // Connects through a relay with these rules and puts the simulator into check mode.
  void connectThrough(const std::vector<std::string>& rules) {
    (void)takeConsoleEntries();
    grbl = Peer::grblSimOnPty();
    relay = std::make_unique<NoiseRelay>(*grbl, kMark, rules);
    link = std::make_unique<ControllerLink>(testServices(clock));
    ControllerMsg m;
    m.kind = MsgKind::mkConnect;
    m.conn = grbl->params();
    m.conn.port = relay->link;
    link->post(m);
    // The simulator greets once at its start; only when that greeting is slow does the link's
    // soft reset bring one (see the firmware tests).
    const auto greetBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (link->status().connState != ConnectionState::connected && std::chrono::steady_clock::now() < greetBy)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (link->status().connState == ConnectionState::connecting) clock.advance(2.6);
    if (!waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connected; }, "connected")) {
      console.take();
      for (const ConsoleEntry& e : console.entries) ADD_FAILURE() << "console: " << e.text;
      FAIL();
    }
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight == 0 && s.statusCount > 0; },
                        "queries answered"));
    link->post(ControllerMsg{MsgKind::mkConsole, "$C", {}, 0, {}, 0, 0});
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.report.state == ControllerState::check && s.bytesInFlight == 0; },
                        "check mode"));
    console.take();
  }
  void TearDown() override {
    link.reset();
    relay.reset();
    grbl.reset();
  }
  void startJob(const std::vector<std::string>& lines) {
    link->post(ControllerMsg{MsgKind::mkStartJob, "", lines, 0, {}, 1, 0});
  }
  bool jobEnds() {
    return waitFor(*link, [](const ControllerStatus& s) { return s.jobState >= JobState::done; }, "the job's end");
  }
  // Every console entry's text of one kind.
  std::vector<std::string> texts(ConsoleKind kind) {
    console.take();
    std::vector<std::string> out;
    for (const ConsoleEntry& e : console.entries)
      if (e.kind == kind) out.push_back(e.text);
    return out;
  }
};

// The mark, then a program of short moves: lines the firmware answers "ok" in check mode.
std::vector<std::string> noisyProgram(int moves) {
  std::vector<std::string> lines = {std::string("G21 G90 ") + kMark};
  for (int i = 0; i < moves; ++i)
    lines.push_back("G1 X" + std::to_string(i % 17) + " Y" + std::to_string(i % 5) + " F800");
  lines.push_back("M5");
  return lines;
}

// Text without control characters whose bytes from 0x80 form well-formed UTF-8 sequences.
bool readableText(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) return false;
    const size_t n = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A line of binary bytes between two answers, and 2 KB of binary bytes without a line end followed
// by 200 with line ends: the link shows them and goes on, and every line of the job is answered.
TEST_F(OnNoisyGrbl, BinaryBytesBetweenAnswersNeverEndTheProgram) {
  connectThrough({"garbage@5", "blob@20", "garbage@21", "blob@40"});
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> lines = noisyProgram(60);
  startJob(lines);
  ASSERT_TRUE(jobEnds());
  const ControllerStatus s = link->status();
  EXPECT_EQ(s.jobState, JobState::done) << statusSummary(s);
  EXPECT_EQ(s.linesAcked, int(lines.size()));
  EXPECT_EQ(s.errorCount, 0) << s.lastError;
  EXPECT_EQ(relay->actions(), "mark\ngarbage 5\nblob 20\ngarbage 21\nblob 40\n");
  // What the console shows of the noise is text: no control characters, no broken UTF-8, each
  // other byte of the noise in a form a person can read, and no line longer than the console keeps.
  int noisy = 0;
  for (const std::string& t : texts(ConsoleKind::received)) {
    EXPECT_TRUE(readableText(t)) << t.size() << " bytes";
    EXPECT_LE(t.size(), 1200u);
    noisy += t.find("\\x") != std::string::npos;
  }
  EXPECT_GE(noisy, 4);
  EXPECT_EQ(link->status().connState, ConnectionState::connected);
}

// An "ok" with binary bytes in front of it is still an answer: the job ends with every line answered.
TEST_F(OnNoisyGrbl, AnOkBehindNoiseIsStillAnAnswer) {
  connectThrough({"noisy@7", "noisy@30"});
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> lines = noisyProgram(40);
  startJob(lines);
  ASSERT_TRUE(jobEnds());
  EXPECT_EQ(relay->actions(), "mark\nnoisy 7\nnoisy 30\n");
  const ControllerStatus s = link->status();
  EXPECT_EQ(s.jobState, JobState::done) << statusSummary(s);
  EXPECT_EQ(s.linesAcked, int(lines.size()));
  EXPECT_EQ(s.jobMessage, "");
}

// An "ok" lost on the line leaves the last line sent unanswered while the controller has nothing
// left to do: the link says so and pauses the job instead of waiting for ever; Resume ends it.
TEST_F(OnNoisyGrbl, AnAnswerLostOnTheLinePausesTheJobAndNamesTheLine) {
  connectThrough({"drop@12"});
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> lines = noisyProgram(30);
  startJob(lines);
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& s) { return s.linesAcked == int(lines.size()) - 1; },
                      "all but one answered"));
  // Past the grace a plain line has to be answered in.
  clock.advance(11);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState != JobState::running; }, "not running"));
  const ControllerStatus s = link->status();
  EXPECT_EQ(s.jobState, JobState::paused) << statusSummary(s);
  const std::string want = "No answer from the controller to line " + std::to_string(lines.size()) + " '" +
                           lines.back() + "', though it has nothing left to do: the answer was lost on the line?";
  EXPECT_TRUE(s.pauseMessage.starts_with(want)) << s.pauseMessage;
  EXPECT_TRUE(console.hasPrefix(ConsoleKind::note, "Paused: " + want));
  link->post(ControllerMsg{MsgKind::mkResume, "", {}, 0, {}, 0, 0});
  ASSERT_TRUE(jobEnds());
  EXPECT_EQ(link->status().jobState, JobState::done);
  EXPECT_EQ(link->status().jobMessage, "1 line was not answered by the controller");
}

// An "ok" the controller never sent: once the answers outnumber the lines sent, the link stops the
// job and says it lost count, and blames no line for the error that follows.
TEST_F(OnNoisyGrbl, AnAnswerNeverSentStopsTheJobAndBlamesNoLine) {
  connectThrough({"extra@10"});
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> lines = noisyProgram(20);
  lines.insert(lines.end() - 1, {"G1 X F300", "(finish spiral)"});  // the firmware's error:2, then a comment
  startJob(lines);
  ASSERT_TRUE(jobEnds());
  EXPECT_EQ(relay->actions(), "mark\nextra 10\n");
  const ControllerStatus s = link->status();
  EXPECT_EQ(s.jobState, JobState::stopped) << statusSummary(s);
  EXPECT_TRUE(s.jobMessage.starts_with("The link lost count of the controller's answers")) << s.jobMessage;
  for (const std::string& t : texts(ConsoleKind::error)) EXPECT_EQ(t.find("finish spiral"), std::string::npos) << t;
  EXPECT_EQ(s.lastError.find("finish spiral"), std::string::npos) << s.lastError;
}

}  // namespace
}  // namespace mirsel::linktest
