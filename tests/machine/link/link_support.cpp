/*
 * Gives the link tests a clock they can shift, polling waits, a console record and three kinds of
 * controller to talk to. Socat joins a pty or a loopback TCP port to a child process, either the
 * Grbl double or the Grbl simulator, and the Peer owns that process and its scratch folder. The
 * fake controller stays in the process: the link's reads and writes become operations on two
 * strings under one mutex. A test makes its peer first, connects the link with the peer's params,
 * then polls status until the state it wants appears.
 */
#include "link_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/errors.h"
#include "support/testsupport.h"

extern char** environ;

namespace mirsel::linktest {

// Runs at the pace of the real clock, shifted by offset, so a test can pass a timeout without
// sleeping through it.
double TestClock::operator()() const { return controllerClock() + offset.load(); }

// The services keep a reference to the clock, so the clock must outlive the link built from them.
// The pause does nothing, so waits the link makes through it take no time.
LinkServices testServices(TestClock& clock) {
  LinkServices s;
  s.clock = [&clock] { return clock(); };
  s.pause = [](int) {};
  return s;
}

std::string statusSummary(const ControllerStatus& s) {
  std::ostringstream o;
  o << "connState " << int(s.connState) << ", jobState " << int(s.jobState) << ", machine state "
    << int(s.report.state) << ":" << s.report.substate << " at X" << s.report.mpos[0] << ", status age " << s.statusAge
    << " s, bytes in flight " << s.bytesInFlight << ", linesAcked " << s.linesAcked << ", jobMessage '"
    << s.jobMessage << "', pauseMessage '" << s.pauseMessage << "', lastError '" << s.lastError << "'";
  return o.str();
}

// Polls snapshots about every 2 ms, so a state that comes and goes between two polls can be
// missed. The limit runs on the real steady clock, so advancing the TestClock does not shorten it.
// On a timeout the test is marked failed but goes on; a caller that cannot continue has to check
// the result.
bool waitFor(const ControllerLink& link, const std::function<bool(const ControllerStatus&)>& pred,
             const std::string& what) {
  // A safety net against a hung link, not a speed limit: a correct link gets there in well under a
  // second of controller time.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    if (pred(link.status())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "the link never came to: " << what << " (" << statusSummary(link.status()) << ")";
  return false;
}

// Appends to what was taken before, so a later check still finds entries that an earlier one
// fetched.
void ConsoleLog::take() {
  for (ConsoleEntry& e : takeConsoleEntries()) entries.push_back(std::move(e));
}

bool ConsoleLog::has(ConsoleKind kind, const std::string& text) { return count(kind, text) > 0; }

bool ConsoleLog::hasPrefix(ConsoleKind kind, const std::string& prefix) {
  take();
  for (const ConsoleEntry& e : entries)
    if (e.kind == kind && e.text.starts_with(prefix)) return true;
  return false;
}

// Counts whole-text matches over everything taken since the log was made, not just the new
// entries.
int ConsoleLog::count(ConsoleKind kind, const std::string& text) {
  take();
  int n = 0;
  for (const ConsoleEntry& e : entries) n += e.kind == kind && e.text == text;
  return n;
}

// ---- peers behind socat ----

namespace {

// Starts the program in folder cwd (the simulator keeps its EEPROM file in the folder it runs in).
pid_t spawn(const std::vector<std::string>& args, const std::string& cwd = {}) {
  // The pointers refer to the strings in args, which outlive the spawn call; the list must end in
  // a null pointer.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the folder in the child alone; the test process keeps its own.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A failed start becomes -1, which keeps kill() and the destructor from signalling any process.
  return r == 0 ? pid : -1;
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Binding to port 0 lets the kernel pick an unused port, and getsockname reads back which one it
// was.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Up to 10000 tries with 2 ms between them: at least 20 seconds before it gives up.
bool waitUntil(const std::function<bool()>& ready) {
  for (int i = 0; i < 10000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool canConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

std::unique_ptr<Peer> startPty(const std::string& command) {
  auto p = std::make_unique<Peer>();
  p->dir = testsupport::freshScratchPath("peer");
  std::filesystem::create_directories(p->dir);
  p->tty = p->dir + "/tty";
  p->logPath = p->dir + "/log";
  const std::string cmd = command + " --log " + p->logPath;
  // With wait-slave socat starts the command once something opens the pty, so the double's log
  // can't appear before the link has connected.
  p->pid = spawn({"socat", "pty,raw,echo=0,wait-slave,link=" + p->tty, "EXEC:" + cmd + ",pty,raw,echo=0"});
  EXPECT_GT(p->pid, 0);
  EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(p->tty); })) << "socat made no pty";
  return p;
}

}  // namespace

std::unique_ptr<Peer> Peer::doubleOnPty(const std::vector<std::string>& options) {
  return startPty(std::string(MIRSEL_GRBL_DOUBLE) + (options.empty() ? "" : " " + joined(options)));
}

std::unique_ptr<Peer> Peer::doubleOnTcp(const std::vector<std::string>& options) {
  auto p = std::make_unique<Peer>();
  p->dir = testsupport::freshScratchPath("peer");
  std::filesystem::create_directories(p->dir);
  p->logPath = p->dir + "/log";
  p->tcpPort = freePort();
  const std::string cmd =
      std::string(MIRSEL_GRBL_DOUBLE) + (options.empty() ? "" : " " + joined(options)) + " --log " + p->logPath;
  p->pid = spawn({"socat", "TCP-LISTEN:" + std::to_string(p->tcpPort) + ",bind=127.0.0.1,reuseaddr", "EXEC:" + cmd});
  EXPECT_GT(p->pid, 0);
  // socat serves one connection: wait for it to listen without making one.
  EXPECT_TRUE(waitUntil([&] {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", p->tcpPort);
    while (std::getline(tcp, line))
      if (line.find(std::string("0100007F") + hex) != std::string::npos && line.find(" 0A ") != std::string::npos)
        return true;
    return false;
  })) << "socat does not listen";
  (void)canConnect;
  return p;
}

std::unique_ptr<Peer> Peer::grblSimOnPty() {
  auto p = std::make_unique<Peer>();
  p->dir = testsupport::freshScratchPath("grbl");
  std::filesystem::create_directories(p->dir);
  p->tty = p->dir + "/tty";
  const std::string cmd = std::string(MIRSEL_GRBL_SIM) + " -n -s /dev/null -b /dev/null -t 20";
  // Run in its own fresh folder, the simulator finds no EEPROM file from another test and starts
  // with default settings.
  p->pid = spawn({"socat", "pty,raw,echo=0,wait-slave,link=" + p->tty, "EXEC:" + cmd + ",pty,raw,echo=0"}, p->dir);
  EXPECT_GT(p->pid, 0);
  EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(p->tty); })) << "socat made no pty";
  return p;
}

// Ends the peer abruptly, in the middle of a session if need be. The child is reaped and pid
// reset, so the destructor won't signal a number the system may have reused; the folder stays
// until then.
void Peer::kill() {
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    pid = -1;
  }
}

Peer::~Peer() {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    int st = 0;
    ::waitpid(pid, &st, 0);
  }
  // The folder goes after the child has been waited for, and the error code keeps a failed removal
  // from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::map<std::string, std::string> Peer::log(bool wait) const {
  if (wait) {
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(logPath); })) << "the double wrote no log";
  }
  // Reads pairs of words split at white space; when a key comes twice, the later value wins. A
  // file that can't be opened gives an empty map.
  std::map<std::string, std::string> m;
  std::ifstream in(logPath);
  std::string key, value;
  while (in >> key >> value) m[key] = value;
  return m;
}

void Peer::waitUp() const {
  EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(logPath + ".up"); })) << "the double never booted";
}

ConnectParams Peer::params(int32_t rxBuffer) const {
  ConnectParams c;
  // A port other than 0 marks a TCP peer; the others are reached through their pty.
  if (tcpPort) {
    c.connKind = 1;
    c.host = "127.0.0.1";
    c.tcpPort = tcpPort;
  } else {
    c.port = tty;
    c.baud = 115200;
  }
  c.rxBuffer = rxBuffer;
  c.pollMs = 50;
  return c;
}

// ---- the in-process controller ----

void FakeController::reply(const std::string& text) {
  std::lock_guard<std::mutex> l(m);
  toSend += text;
}

std::string FakeController::takeWritten() {
  std::lock_guard<std::mutex> l(m);
  // The swap empties written under the lock, so the next call returns just the bytes written since
  // this one.
  std::string s;
  s.swap(written);
  return s;
}

std::vector<std::string> FakeController::writtenLines() {
  std::lock_guard<std::mutex> l(m);
  std::vector<std::string> lines;
  std::string cur;
  for (char c : written) {
    const unsigned char b = static_cast<unsigned char>(c);
    // Real-time bytes are not part of a line and may fall in the middle of one: "G0?X1" and a line
    // end give "G0X1".
    if (b == '?' || b == '!' || b == '~' || b == 0x18 || b >= 0x80) continue;
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  // Text still without its line end is left out, and written is not consumed, so a later call
  // returns these lines again.
  return lines;
}

// The functions hold a plain pointer to this controller, which must outlive the port. They share
// its state with the test's thread, so each takes the mutex.
std::shared_ptr<LinkPort> FakeController::port() {
  auto p = std::make_shared<LinkPort>();
  p->label = "fake";
  p->write = [this](const std::string& bytes) {
    std::lock_guard<std::mutex> l(m);
    if (!open) throw OSError("fake is not open");
    written += bytes;
  };
  p->read = [this](int timeoutMs, int maxBytes) {
    std::unique_lock<std::mutex> l(m);
    if (throwOther) throw 42;  // not even an exception type: still must not escape
    if (failRead) throw OSError("the fake hung up");
    // Noted after the two throws, so waits holds the timeouts of the reads that did not fail.
    waits.push_back(timeoutMs);
    if (toSend.empty()) {
      // The lock is released during the sleep so that the test can queue a reply or the link can
      // write. The sleep is 1 ms at most, whatever the timeout, and a reply queued meanwhile is
      // returned by this same read.
      l.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 1)));
      l.lock();
    }
    // Hands out at most maxBytes and keeps the rest for the next read: 10 bytes queued and a limit
    // of 4 take three reads. With nothing queued the result is an empty string, as after a
    // timeout.
    const size_t n = std::min(toSend.size(), static_cast<size_t>(maxBytes));
    std::string out = toSend.substr(0, n);
    toSend.erase(0, n);
    return out;
  };
  p->isOpen = [this] {
    std::lock_guard<std::mutex> l(m);
    return open;
  };
  p->close = [this] {
    std::lock_guard<std::mutex> l(m);
    open = false;
  };
  return p;
}

LinkServices fakeServices(TestClock& clock, std::shared_ptr<FakeController> fake) {
  LinkServices s = testServices(clock);
  // Each open counts in opened and makes the same fake usable again after a close; bytes still
  // queued or recorded from before are kept.
  s.open = [fake](const ConnectParams&) {
    {
      std::lock_guard<std::mutex> l(fake->m);
      fake->open = true;
      fake->opened += 1;
    }
    return fake->port();
  };
  return s;
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(testsupport::readFile(path));
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

}  // namespace mirsel::linktest
