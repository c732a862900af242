// A million lines over a socat pty to the controller double answering at once: lines per second
// and processor use (getrusage) of the controller thread, of a loop that sends one line and waits
// for its "ok", and of a character-counting streamer in Python on pyserial. Then, with the double
// executing one line per millisecond, the mean of the bytes waiting unanswered in its buffer when a
// line arrives. Outside the sanitizer suite; run by hand (scripts/bench.sh).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "machine/console.h"
#include "machine/controller.h"

extern char** environ;

namespace mirsel {
namespace {

// The number of lines; MIRSEL_BENCH_LINES makes a quicker run.
long lineCount() {
  const char* v = std::getenv("MIRSEL_BENCH_LINES");
  return v ? std::atol(v) : 1000000;
}

std::string programLine(long i) { return "G1 X" + std::to_string(i % 100) + " Y" + std::to_string(i % 37) + " F900"; }

struct Double {
  pid_t pid = -1;
  std::string dir, tty, log;
  explicit Double(const std::string& options) {
    dir = std::filesystem::temp_directory_path() / ("bench-link-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    tty = dir + "/tty";
    log = dir + "/log";
    std::filesystem::remove(log);
    const std::string cmd = std::string(MIRSEL_GRBL_DOUBLE) + " " + options + " --log " + log;
    std::vector<std::string> args = {"socat", "pty,raw,echo=0,wait-slave,link=" + tty, "EXEC:" + cmd + ",pty,raw,echo=0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnp(&pid, "socat", nullptr, nullptr, argv.data(), environ);
    while (!std::filesystem::exists(tty)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::map<std::string, std::string> readLog() const {
    while (!std::filesystem::exists(log)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::map<std::string, std::string> m;
    std::ifstream in(log);
    std::string k, v;
    while (in >> k >> v) m[k] = v;
    return m;
  }
  ~Double() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int st = 0;
      waitpid(pid, &st, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

double cpuSeconds(int who) {
  rusage r{};
  getrusage(who, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void report(benchmark::State& state, long lines, double wall, double cpu) {
  state.SetIterationTime(wall);
  state.counters["lines_per_s"] = static_cast<double>(lines) / wall;
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
}

// Streams through a ControllerLink; returns the double's log.
std::map<std::string, std::string> streamThroughLink(benchmark::State* state, const std::string& options, long lines) {
  Double d(options);
  ControllerLink link;
  ConnectParams p;
  p.port = d.tty;
  p.baud = 115200;
  p.pollMs = 200;
  ControllerMsg m;
  m.kind = MsgKind::mkConnect;
  m.conn = p;
  link.post(m);
  while (link.status().connState != ConnectionState::connected || link.status().bytesInFlight != 0 || link.status().statusCount == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::vector<std::string> program;
  program.reserve(static_cast<size_t>(lines));
  for (long i = 0; i < lines; ++i) program.push_back(programLine(i));
  const double cpu0 = cpuSeconds(RUSAGE_SELF);
  const auto t0 = std::chrono::steady_clock::now();
  link.post(ControllerMsg{MsgKind::mkStartJob, "", std::move(program), 0, {}, 1, 0});
  while (link.status().jobState != JobState::done && link.status().jobState != JobState::failed)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The waiting loop above costs next to nothing; the process's time is the controller thread's.
  const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
  if (state) report(*state, lines, wall, cpu);
  link.post(ControllerMsg{MsgKind::mkDisconnect, "", {}, 0, {}, 0, 0});
  while (link.status().connState != ConnectionState::disconnected) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  (void)takeConsoleEntries();  // the console kept every line; nobody reads it here
  return d.readLog();
}

void BM_ControllerThread(benchmark::State& state) {
  for (auto _ : state) streamThroughLink(&state, "", lineCount());
}

int openRaw(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Waits for a line that starts with prefix; what follows it stays in rest.
void waitFor(int fd, std::string& rest, const std::string& prefix) {
  char buf[4096];
  for (;;) {
    size_t lf;
    while ((lf = rest.find('\n')) != std::string::npos) {
      const std::string line = rest.substr(0, lf);
      rest.erase(0, lf + 1);
      if (line.starts_with(prefix)) return;
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return;
    rest.append(buf, static_cast<size_t>(n));
  }
}

void BM_SendAndWaitForOk(benchmark::State& state) {
  const long lines = lineCount();
  for (auto _ : state) {
    Double d("");
    const int fd = openRaw(d.tty);
    std::string rest;
    writeAll(fd, "\r\n\r\n");
    waitFor(fd, rest, "Grbl");
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < lines; ++i) {
      const std::string l = programLine(i) + "\n";
      writeAll(fd, l);
      waitFor(fd, rest, "ok");
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    report(state, lines, wall, cpuSeconds(RUSAGE_SELF) - cpu0);
    ::close(fd);
  }
}

void BM_PyserialStreamer(benchmark::State& state) {
  const long lines = lineCount();
  for (auto _ : state) {
    Double d("");
    std::vector<std::string> args = {"/usr/bin/python3", MIRSEL_STREAMER, d.tty, std::to_string(lines)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    int st = 0;
    waitpid(pid, &st, 0);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Children's time counts socat and the double too once they are reaped: read it before.
    report(state, lines, wall, cpuSeconds(RUSAGE_CHILDREN) - cpu0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) state.SkipWithError("the streamer failed (python3-serial?)");
  }
}

void BM_MeanUnansweredAtOneLinePerMs(benchmark::State& state) {
  for (auto _ : state) {
    const long lines = std::min(lineCount(), 5000L);
    const auto t0 = std::chrono::steady_clock::now();
    const auto log = streamThroughLink(nullptr, "--rate 1", lines);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.counters["mean_unanswered_bytes"] = std::stod(log.at("mean-pending"));
    state.counters["max_unanswered_bytes"] = std::stod(log.at("max-pending"));
  }
}

BENCHMARK(BM_ControllerThread)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SendAndWaitForOk)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PyserialStreamer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MeanUnansweredAtOneLinePerMs)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mirsel
