// The built-in demo machine against the real firmware: the same short programs give the same kinds
// of replies from the demo and from Grbl 1.1h's simulator.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_support.h"
#include "machine/demo.h"
#include "machine/demo_internal.h"
#include "machine/protocol.h"
#include "support/testsupport.h"

extern char** environ;

namespace mirsel::linktest {
namespace {

using Clock = std::chrono::steady_clock;

// Grbl 1.1h's simulator on two pipes, in a folder of its own (it keeps its settings there). The
// process and the folder are a Peer's, which ends and removes them.
struct SimOnPipes {
  Peer proc;
  int toSim = -1;
  int fromSim = -1;
  std::string pending;
  // The last status report seen, for a failure to show what the simulator was doing.
  std::string lastStatus;

  SimOnPipes() {
    proc.dir = testsupport::freshScratchPath("grblpipes");
    std::filesystem::create_directories(proc.dir);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, proc.dir.c_str());
    // The simulator writes through stdio: unbuffered, each reply leaves at once.
    const std::vector<std::string> args = {"stdbuf", "-i0", "-o0", MIRSEL_GRBL_SIM, "-n", "-s", "/dev/null", "-b",
                                           "/dev/null"};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&proc.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) proc.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toSim = in[1];
    fromSim = out[0];
  }
  SimOnPipes(const SimOnPipes&) = delete;
  SimOnPipes& operator=(const SimOnPipes&) = delete;
  ~SimOnPipes() {
    if (toSim >= 0) ::close(toSim);
    if (fromSim >= 0) ::close(fromSim);
  }

  void send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(toSim, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // The next line without its line end; empty with `got` false when none came within ms.
  std::string line(int ms, bool& got) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t nl = pending.find('\n');
      if (nl != std::string::npos) {
        std::string l = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        got = true;
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{fromSim, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fromSim, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<size_t>(n));
    }
    got = false;
    return "";
  }
  // Waits for the start-up greeting.
  bool greeted() {
    for (int i = 0; i < 50; ++i) {
      bool got = false;
      const std::string l = line(200, got);
      if (got && l.starts_with("Grbl 1.1h")) return true;
    }
    return false;
  }
  // Polls until the machine reports Idle or Alarm; the other lines that come meanwhile go to `late`.
  // The simulator can lose a status request under load (its two threads share the request flags),
  // so an unanswered one is sent again.
  bool settled(std::vector<std::string>& late) {
    const auto giveUp = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < giveUp) {
      send("?");
      bool got = false;
      for (std::string l = line(300, got); got; l = line(300, got)) {
        if (!l.starts_with("<")) {
          if (!l.empty()) late.push_back(l);
          continue;
        }
        lastStatus = l;
        if (l.starts_with("<Idle") || l.starts_with("<Alarm")) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        break;
      }
    }
    return false;
  }
  // The lines answering one command, up to its "ok" or "error:"; alarms and messages on the way too.
  std::vector<std::string> answer(const std::string& command) {
    std::vector<std::string> lines;
    send(command + "\n");
    for (;;) {
      bool got = false;
      std::string l = line(20000, got);
      if (!got) {
        lines.push_back("(no answer)");
        return lines;
      }
      if (l.empty() || l.starts_with("<")) continue;
      lines.push_back(l);
      if (l == "ok" || l.starts_with("error:")) return lines;
    }
  }
};

// The demo on its own clock, moved by the test: a command's answer is everything it wrote until it
// answered the line and stands still.
std::vector<std::string> demoAnswer(DemoController& d, int64_t& now, const std::string& command) {
  demoReceive(d, command + "\n");
  std::string out;
  for (int i = 0; i < 100000; ++i) {
    demoStep(d);
    out += demoTakeOutput(d, -1);
    const bool answered = out.starts_with("ok\r\n") || out.find("\nok\r\n") != std::string::npos ||
                          out.find("error:") != std::string::npos;
    if (answered && !d.moving && d.queue.empty() && !d.dwelling) break;
    now += 5000000;
  }
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl = out.find('\n'); nl != std::string::npos; nl = out.find('\n', start)) {
    std::string l = out.substr(start, nl - start);
    start = nl + 1;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) lines.push_back(l);
  }
  return lines;
}

// The reply kinds of an answer with repeats folded: the firmware lists more settings and offsets
// than the demo, but of the same kinds and in the same order. `anyOrder` sorts them, for a probe
// whose alarm the firmware sends before its "ok" and the demo after.
std::vector<ReplyKind> foldedKinds(const std::vector<std::string>& lines, bool anyOrder) {
  std::vector<ReplyKind> kinds;
  for (const std::string& l : lines) kinds.push_back(classifyReply(l).kind);
  if (anyOrder) std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

// One run of the program on a fresh simulator and a fresh demo, comparing their replies line by
// line. stall names the command after which the simulator stopped moving, if it did.
void compareDemoWithGrbl(const std::vector<std::string>& program, std::string& stall) {
  SimOnPipes sim;
  ASSERT_GT(sim.proc.pid, 0) << "grbl-sim did not start";
  ASSERT_TRUE(sim.greeted()) << "no greeting from grbl-sim";
  // The firmware's default rates and accelerations are a crawl: the demo's own make the moves short.
  for (const char* setting : {"$110=5000", "$111=5000", "$112=1000", "$120=500", "$121=500", "$122=200"})
    ASSERT_EQ(sim.answer(setting).back(), "ok") << setting;
  int64_t now = 1000000000;
  DemoClock c;
  c.now = [&now] { return now; };
  c.sleep = [&now](int ms) { now += ms * 1000000LL; };
  const std::shared_ptr<DemoController> demo = newDemoController(false, c);
  // Both have greeted before the first command.
  (void)demoAnswer(*demo, now, "");
  now += 100000000;
  demoStep(*demo);
  ASSERT_NE(demoTakeOutput(*demo, -1).find("Grbl 1.1h"), std::string::npos);
  for (const std::string& command : program) {
    std::vector<std::string> real = sim.answer(command);
    if (!sim.settled(real)) {
      stall = "grbl-sim never came to rest after " + command + "; last status " +
              (sim.lastStatus.empty() ? std::string("(none)") : sim.lastStatus);
      return;
    }
    // Its two threads also share the output buffer: a status report can come out cut in two, which
    // says nothing about the demo either.
    for (const std::string& l : real)
      if (!l.starts_with("<") && l.find("MPos:") != std::string::npos) {
        stall = "grbl-sim cut a status report in two after " + command + ": " + l;
        return;
      }
    std::vector<std::string> ours = demoAnswer(*demo, now, command);
    const bool probe = command.starts_with("G38");
    // The simulator's probe input reads as touching from the start (its Pn field shows P), so it
    // refuses the probe before moving, with the same alarm but no probe report.
    if (probe) std::erase_if(ours, [](const std::string& l) { return l.starts_with("[PRB:"); });
    std::string shown;
    for (const std::string& l : real) shown += "  grbl: " + l + "\n";
    for (const std::string& l : ours) shown += "  demo: " + l + "\n";
    EXPECT_EQ(foldedKinds(ours, probe), foldedKinds(real, probe)) << command << "\n" << shown;
    if (!probe) {
      EXPECT_EQ(ours.back(), real.back()) << command << "\n" << shown;
    }
  }
}

TEST(DemoAgainstGrbl, ShortProgramsGetTheSameKindsOfReplies) {
  // Moves, arcs, offsets and $-commands. Left out are the demo's known laxities: it has no check
  // mode ($C) and refuses any line holding "M6" as text.
  const std::vector<std::string> program = {
      "$I",
      "G21 G90 G17",
      "G0 X10 Y5",
      "G1 X20 F3000",
      "G2 X30 Y5 I5 J0",
      "G3 X20 Y5 R5",
      "G91 G1 X-5 Y2",
      "X-5",
      "G90",
      "$G",
      "G10 L2 P2 X-100 Y-100 Z-10",
      "G10 L20 P1 X0 Y0",
      "G10 L2 P7 X0",
      "G55",
      "$#",
      "G54",
      "G4 P0.2",
      "M3 S1000",
      "M5",
      "M6 T2",
      "T2",
      "$$",
      "$J=G91 X1 F600",
      "$130=500",
      "$130=800.000",
      "G0 X0 Y0",
      // A probe that touches nothing ends in an alarm, which "$X" clears (outside an alarm the demo
      // also answers "$X" with its message, the firmware with "ok" alone).
      "G38.2 Z24 F600",
      "$X",
      "G0 X0",
  };
  // The simulator's two threads share its request flags, and under load it can stall in Run for good,
  // its position frozen. A stalled run says nothing about the demo: the comparison starts again on a
  // fresh simulator, three times at most.
  std::string stall;
  for (int attempt = 0; attempt < 3; ++attempt) {
    stall.clear();
    compareDemoWithGrbl(program, stall);
    if (stall.empty() || ::testing::Test::HasFatalFailure()) break;
  }
  EXPECT_EQ(stall, "");
}

}  // namespace
}  // namespace mirsel::linktest
