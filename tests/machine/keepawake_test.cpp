// Keeping the computer awake, against stand-in inhibitor programs on PATH that record their
// arguments, and against python3-dbusmock services on two private buses standing in for the
// session and the system bus (data/dbus_peers.py).
#include "machine/keepawake.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "base/fileio.h"
#include "base/syslib.h"
#include "base/text.h"
#include "machine/dbuscall.h"
#include "support/testsupport.h"

// posix_spawn takes the environment as an argument, so the Python child gets the one this process
// has at that moment.
extern char** environ;

namespace mirsel {
namespace {

// The two buses with their mocks, for the whole file: the login manager's presence is asked once
// per process.
struct AwakeBuses {
  // Stays -1 while there is no child, since the destructor waits only for a positive pid.
  pid_t pid = -1;
  // Write end of the child's standard input, held open as long as the mocks are needed; closing it
  // gives the child end of input.
  int toPeers = -1;
  std::string folder;
  std::string session, system;
  std::string error;

  // Starts the Python script, reads its output up to the "ready" line, picks out the two bus
  // addresses and publishes them through the environment. It must therefore run before the code
  // under test connects to either bus.
  AwakeBuses() {
    folder = testsupport::scratchPath("awake-buses");
    // The tests search the logs for text, so a log left by an earlier run could satisfy them
    // wrongly.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    int in[2], out[2];
    // Close-on-exec keeps these descriptors out of every spawned program. If the script inherited
    // in[1], it would hold its own input open and never see it end. The duplicates on 0 and 1 lose
    // the flag and survive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string script = testsupport::dataPath("dbus_peers.py");
    std::vector<std::string> args = {"/usr/bin/python3", script, folder};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    // The child's two ends are closed here next. With out[1] still open in this process, the read
    // loop below would block forever if the script died before printing "ready".
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    toPeers = in[1];
    if (rc != 0) {
      error = "could not start dbus_peers.py";
      // The pid is unspecified after a failed spawn, so it is reset to keep the destructor from
      // waiting for it.
      pid = -1;
      ::close(out[0]);
      return;
    }
    std::string text;
    char buf[512];
    // A read may return part of a line or several at once, so the pieces are gathered in text and
    // searched as a whole. End of file or an error ends the loop too, and the address check below
    // then decides.
    while (text.find("ready\n") == std::string::npos) {
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    for (std::string_view line : splitText(text, '\n')) {
      if (line.starts_with("session ")) session = std::string(line.substr(8));
      if (line.starts_with("system ")) system = std::string(line.substr(7));
    }
    if (session.empty() || system.empty()) error = "the buses did not start: " + text;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", system.c_str(), 1);
  }
  // The input is closed before the wait; in the other order, a script waiting for its input to end
  // would keep waitpid blocked.
  ~AwakeBuses() {
    if (toPeers >= 0) ::close(toPeers);
    if (pid > 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
  // Reads the file anew at each call, so a polling test sees lines the mocks have added since.
  std::string log(const std::string& name) const { return testsupport::readFile(folder + "/" + name); }
};

// Built at the first call and kept until the process exits. Each test using a bus or an inhibitor
// calls this first, which also puts the bus addresses in place.
AwakeBuses& awakeBuses() {
  static AwakeBuses buses;
  return buses;
}

// A folder of stand-in programs as the whole search path.
struct FakeInhibitors {
  std::string bin;
  // Optional so that the destructor can end the PATH override at a chosen point, before the folder
  // goes.
  std::optional<testsupport::EnvVar> path;

  // With PATH reduced to this folder, an inhibitor installed on the computer cannot be picked up.
  // The scripts written here therefore use only shell builtins such as echo and read.
  FakeInhibitors() {
    bin = testsupport::scratchPath("awake-bin");
    std::filesystem::remove_all(bin);
    std::filesystem::create_directories(bin);
    path.emplace("PATH", bin);
  }
  // Keep-awake state belongs to the process, not to this object. Releasing first lets a held
  // script end and makes the next test start from off.
  ~FakeInhibitors() {
    releaseKeepAwake();
    path.reset();
    std::filesystem::remove_all(bin);
  }
  // One that records its process and arguments, one per line, and holds until its input closes.
  void holding(const std::string& name) {
    // Process ids are appended, so their number is the number of starts, while the arguments go to
    // a file per process id and runs do not overwrite each other.
    testsupport::writeScript(bin + "/" + name,
                             "echo $$ >> " + bin + "/" + name + ".pids\n"
                             "for a in \"$@\"; do echo \"$a\"; done > " + bin + "/" + name + ".$$\n"
                             "read _\n");
  }
  // Replaces a script of the same name but leaves its .pids file, so starts are counted across
  // both versions. The output is put between single quotes and must not contain one.
  void endingAtOnce(const std::string& name, const std::string& output) {
    testsupport::writeScript(bin + "/" + name, "echo $$ >> " + bin + "/" + name + ".pids\n" +
                                                   (output.empty() ? "" : "echo '" + output + "'\n") + "exit 1\n");
  }
  // In order of starting. A program that was never started gives an empty list.
  std::vector<std::string> pids(const std::string& name) const {
    std::vector<std::string> out;
    const std::string text = testsupport::readFile(bin + "/" + name + ".pids");
    for (std::string_view l : splitText(text, '\n'))
      if (!l.empty()) out.emplace_back(l);
    return out;
  }
  std::vector<std::string> args(const std::string& name, const std::string& pid) const {
    std::vector<std::string> out;
    const std::string text = testsupport::readFile(bin + "/" + name + "." + pid);
    for (std::string_view l : splitText(text, '\n'))
      if (!l.empty()) out.emplace_back(l);
    return out;
  }
};

// 'Z' for a zombie, 0 when the process is gone, else its state letter.
char processState(const std::string& pid) {
  const std::string stat = testsupport::readFile("/proc/" + pid + "/stat");
  // The command name stands in parentheses and may hold spaces or a ')' itself, so the last one
  // counts. In "12 (sh) S 1" it is at index 6 and the state at 8.
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// Polls for about 4 seconds, 400 rounds of 10 ms, and checks once more after the last sleep.
bool waitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The last three arguments are the command the inhibitor runs: a shell blocked on its input, so
// the lock lasts until the caller closes the pipe.
const std::vector<std::string> kSystemdArgs = {"--who=Mirsel", "--why=A job is running on the machine",
                                               "--mode=block", "--what=sleep", "sh", "-c", "read _"};

TEST(KeepAwakePrograms, OneInhibitorPerModeAndNoZombie) {
  ASSERT_EQ(awakeBuses().error, "");
  FakeInhibitors fake;
  fake.holding("systemd-inhibit");
  EXPECT_TRUE(setKeepAwake(kaComputer));
  EXPECT_TRUE(setKeepAwake(kaComputer));
  const std::vector<std::string> pids = fake.pids("systemd-inhibit");
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_EQ(fake.args("systemd-inhibit", pids[0]), kSystemdArgs);
  EXPECT_EQ(processState(pids[0]), 'S');
  // Released: the child ends when its input closes and is reaped, now or at a later call.
  EXPECT_TRUE(setKeepAwake(kaOff));
  // Each round releases again because that call is also what reaps an ended child. A zombie would
  // report 'Z', so 0 proves that it was collected.
  EXPECT_TRUE(waitUntil([&] {
    releaseKeepAwake();
    return processState(pids[0]) == 0;
  })) << "state " << processState(pids[0]);
}

TEST(KeepAwakePrograms, GnomeFirstAndTheScreenSaverInMode2) {
  ASSERT_EQ(awakeBuses().error, "");
  FakeInhibitors fake;
  fake.holding("gnome-session-inhibit");
  fake.holding("systemd-inhibit");
  ASSERT_TRUE(setKeepAwake(kaComputerAndScreen));
  std::vector<std::string> pids = fake.pids("gnome-session-inhibit");
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_EQ(fake.args("gnome-session-inhibit", pids[0]),
            (std::vector<std::string>{"--app-id", "mirsel", "--reason", "A job is running on the machine", "--inhibit",
                                      "suspend:idle", "sh", "-c", "read _"}));
  EXPECT_NE(awakeBuses().log("screensaver.log").find("Inhibit \"Mirsel\" \"A job is running on the machine\""),
            std::string::npos)
      << awakeBuses().log("screensaver.log");
  // Down to mode 1: the cookie goes back, and a new inhibitor holds without the idle part.
  ASSERT_TRUE(setKeepAwake(kaComputer));
  // The mock logs in another process, hence the polling. 4242 is the cookie it returns from
  // Inhibit.
  EXPECT_TRUE(waitUntil([&] { return awakeBuses().log("screensaver.log").find("UnInhibit 4242") != std::string::npos; }))
      << awakeBuses().log("screensaver.log");
  pids = fake.pids("gnome-session-inhibit");
  ASSERT_EQ(pids.size(), 2u);
  // Index 5 is the value after "--inhibit", the fifth argument.
  EXPECT_EQ(fake.args("gnome-session-inhibit", pids[1])[5], "suspend");
  EXPECT_TRUE(fake.pids("systemd-inhibit").empty());
  // Released from outside (as at quit): the next call engages again.
  releaseKeepAwake();
  ASSERT_TRUE(setKeepAwake(kaComputer));
  // A call repeating the current mode starts nothing, so the third start shows that the release
  // had cleared the mode.
  EXPECT_EQ(fake.pids("gnome-session-inhibit").size(), 3u);
}

TEST(KeepAwakePrograms, AnInhibitorEndingAtOnceLeavesTheModeOff) {
  ASSERT_EQ(awakeBuses().error, "");
  FakeInhibitors fake;
  fake.endingAtOnce("systemd-inhibit", "");
  EXPECT_FALSE(setKeepAwake(kaComputer));
  EXPECT_EQ(keepAwakeError(), "systemd-inhibit ended at once");
  // Off after the failure: the next call tries again, and the program's own words are the reason.
  fake.endingAtOnce("systemd-inhibit", "  Failed to inhibit: Access denied  ");
  EXPECT_FALSE(setKeepAwake(kaComputer));
  EXPECT_EQ(keepAwakeError(), "Failed to inhibit: Access denied");
  // One start from each script version: a failed attempt is not remembered as engaged.
  EXPECT_EQ(fake.pids("systemd-inhibit").size(), 2u);
  // A file on the path that cannot run gives the system's reason.
  testsupport::writeFile(fake.bin + "/systemd-inhibit", "not a program");
  ::chmod((fake.bin + "/systemd-inhibit").c_str(), 0755);
  EXPECT_FALSE(setKeepAwake(kaComputer));
  EXPECT_NE(keepAwakeError(), "");
}

// With no program on PATH the lock is taken from the login manager over the system bus, asking for
// sleep and idle together.
TEST(KeepAwakeLogind, TheLockHoldsUntilReleased) {
  ASSERT_EQ(awakeBuses().error, "");
  FakeInhibitors nothingOnPath;
  std::string error;
  DbusConnection system = busConnect(true, error);
  ASSERT_NE(system, nullptr) << error;
  const auto lockHeld = [&] {
    return dbusCall(system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                    "LockHeld", {}, 2000)
        .value;
  };
  ASSERT_TRUE(setKeepAwake(kaComputerAndScreen)) << keepAwakeError();
  EXPECT_NE(awakeBuses().log("logind.log").find("Inhibit \"sleep:idle\" \"Mirsel\" \"A job is running on the machine\" \"block\""),
            std::string::npos)
      << awakeBuses().log("logind.log");
  EXPECT_EQ(lockHeld(), 1);
  releaseKeepAwake();
  // The service learns of the release in its own process, so the count may drop a little later.
  EXPECT_TRUE(waitUntil([&] { return lockHeld() == 0; }));
  busClose(system);
  EXPECT_TRUE(keepAwakeAvailable());
}

TEST(DbusCalls, RepliesErrorsAndOwners) {
  ASSERT_EQ(awakeBuses().error, "");
  std::string error;
  DbusConnection session = busConnect(false, error);
  ASSERT_NE(session, nullptr) << error;
  EXPECT_TRUE(nameHasOwner(session, "org.freedesktop.ScreenSaver"));
  EXPECT_FALSE(nameHasOwner(session, "org.mate.ScreenSaver"));
  DbusReply r = dbusCall(session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                         "org.freedesktop.ScreenSaver", "Inhibit", {stringArg("a"), stringArg("b")}, 2000);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, 4242);
  // A string reply: ok, no number.
  r = dbusCall(session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
               "Name", {}, 2000);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, -1);
  r = dbusCall(session, "org.example.Nobody", "/", "org.example.Nobody", "Hello", {}, 2000);
  EXPECT_FALSE(r.ok);
  // The bus itself answers for a name without an owner; the error text is the D-Bus error name, a
  // colon and the message.
  EXPECT_TRUE(r.error.starts_with("org.freedesktop.DBus.Error.ServiceUnknown: ")) << r.error;
  busClose(session);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(dbusCall(nullptr, "a.b", "/", "a.b", "C", {}, 10).error, "not connected");
}

// The child's side: a computer without libdbus-1.
TEST(DbusMissingChild, LooksOnce) {
  if (!std::getenv("MIRSEL_DBUS_MISSING")) GTEST_FAIL() << "runs only as the child of DbusMissing";
  systemLibrary(SystemLibraryId::dbus).fileNames = {"libdbus-1-not-here.so.3"};
  int opens = 0;
  LibraryLoader counting = systemLibraryLoader();
  // The capture copies the old function before the assignment replaces it; otherwise the wrapper
  // would call itself.
  counting.open = [&opens, inner = counting.open](const char* name) {
    ++opens;
    return inner(name);
  };
  libraryLoader() = counting;
  std::string first, second;
  EXPECT_EQ(busConnect(false, first), nullptr);
  EXPECT_EQ(busConnect(true, second), nullptr);
  testsupport::reportChildOutcome(first + "|" + second + "|" + std::to_string(opens));
}

TEST(DbusMissing, EveryConnectionSaysSoAndTheLibraryIsLookedForOnce) {
  const testsupport::ChildRun run = testsupport::runSelfAsChild("DbusMissingChild.LooksOnce", {"MIRSEL_DBUS_MISSING=1"});
  // Both messages, then a count of 1: the second connection reuses the failed lookup.
  EXPECT_EQ(run.outcome, "libdbus-1 is not installed|libdbus-1 is not installed|1") << run.output;
}

}  // namespace
}  // namespace mirsel
