// Programs the window module starts: the fatal-error box and the web browser. Every program is
// started with an argument list (posix_spawn), never through a shell line, so no address or message
// text can become a command.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>
#include <vector>

#include "base/text.h"
#include "platform/programs_internal.h"
#include "base/fileio.h"
#include "base/spawn.h"
#include "platform/window.h"

extern char** environ;

namespace mirsel {

namespace {

std::vector<char*> argvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// The exit status word of the program, once it has ended.
int waitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Runs the program with its output (standard error joined to standard output) read and dropped,
// and waits for it. Answers false when it could not be started.
bool runCapturingOutput(const std::string& path, std::vector<std::string> args) {
  pid_t pid = 0;
  int out = -1;
  if (spawnPiped(path, args, nullptr, pid, out) != 0) return false;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out, buf, sizeof buf);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(out);
  waitForExit(pid);
  return true;
}

int64_t monotonicMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// Runs the program in a process group of its own with standard error joined to the captured
// output. Past the time limit the whole group is killed and the run counts as failed: the program
// may have started helpers that would otherwise hold on.
ProgramResult runWithTimeLimit(const std::string& path, std::vector<std::string> args, int limitMs) {
  ProgramResult result;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int out = -1;
  const bool started = spawnPiped(path, args, &attr, pid, out) == 0;
  posix_spawnattr_destroy(&attr);
  if (!started) return result;
  const int64_t deadline = monotonicMs() + limitMs;
  bool timedOut = false;
  char buf[4096];
  for (;;) {
    int64_t left = deadline - monotonicMs();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{out, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    ssize_t got = ::read(out, buf, sizeof buf);
    if (got > 0) {
      if (result.output.size() < (1 << 20)) result.output.append(buf, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;  // end of output
  }
  ::close(out);
  if (timedOut) ::kill(-pid, SIGKILL);
  const int status = waitForExit(pid);
  if (timedOut) return result;
  result.ran = true;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

// Browsers started in the background; reaped on later calls so that none stays a zombie for long.
std::mutex browserMutex;
std::vector<pid_t> browserChildren;

void reapBrowsers() {
  std::lock_guard<std::mutex> lock(browserMutex);
  std::vector<pid_t> still;
  for (pid_t p : browserChildren) {
    int status;
    if (::waitpid(p, &status, WNOHANG) == 0) still.push_back(p);
  }
  browserChildren.swap(still);
}

}  // namespace

bool hasGsettings() { return !findOnPath("gsettings").empty(); }

bool detectDarkTheme() {
  std::string gsettings = findOnPath("gsettings");
  if (!gsettings.empty()) {
    // A desktop service that does not answer would freeze the frame that asks: 2 s at most.
    constexpr int kLimitMs = 2000;
    ProgramResult scheme =
        runWithTimeLimit(gsettings, {"gsettings", "get", "org.gnome.desktop.interface", "color-scheme"}, kLimitMs);
    if (scheme.ran) {
      if (scheme.status == 0 && scheme.output.find("prefer-dark") != std::string::npos) return true;
      if (scheme.status == 0 && scheme.output.find("prefer-light") != std::string::npos) return false;
      ProgramResult theme =
          runWithTimeLimit(gsettings, {"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}, kLimitMs);
      if (theme.ran && theme.status == 0 && lowerText(theme.output).find("dark") != std::string::npos) return true;
    }
  }
  const char* gtkTheme = std::getenv("GTK_THEME");
  return gtkTheme && lowerText(gtkTheme).find("dark") != std::string::npos;
}

void showFatalError(const std::string& title, const std::string& message) {
  struct Candidate {
    const char* program;
    std::vector<std::string> args;
  };
  const Candidate candidates[] = {
      {"zenity", {"zenity", "--error", "--no-wrap", "--title=" + title, "--text=" + message}},
      {"kdialog", {"kdialog", "--title", title, "--error", message}},
      {"xmessage", {"xmessage", "-center", title + "\n\n" + message}},
  };
  for (const auto& c : candidates) {
    std::string path = findOnPath(c.program);
    if (path.empty()) continue;
    if (runCapturingOutput(path, c.args)) break;
  }
  std::string line = "Mirsel: " + title + ": " + message + "\n";
  (void)!::write(2, line.data(), line.size());
}

void openInBrowser(const std::string& address) {
  if (address.empty()) return;
  reapBrowsers();
  std::string opener = findOnPath("xdg-open");
  if (!opener.empty()) {
    std::vector<std::string> args = {"xdg-open", address};
    auto argv = argvOf(args);
    pid_t pid = 0;
    if (::posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
      const int status = waitForExit(pid);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    }
  }
  const char* browsers = std::getenv("BROWSER");
  std::string list = browsers ? browsers : "";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    std::vector<std::string> args = {name, address};
    auto argv = argvOf(args);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
      std::lock_guard<std::mutex> lock(browserMutex);
      browserChildren.push_back(pid);
      return;
    }
  }
}

}  // namespace mirsel
