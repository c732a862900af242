/*
 * Holds the computer awake through one sleep inhibition, kept by a child process or a logind
 * descriptor, with a screensaver inhibition beside it when the screen is to stay on. setKeepAwake
 * lets go of what is held and then engages the new mode; inhibitSleep picks the first way present
 * and records its handle in the single KeepAwakeState, from which releaseKeepAwake undoes it.
 * Giving up the sleep inhibition means closing that handle, so those fields must stay accurate.
 */
#include "machine/keepawake.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/fileio.h"
#include "base/spawn.h"
#include "base/text.h"
#include "machine/dbuscall.h"


namespace mirsel {

namespace {

constexpr const char* kAwakeReason = "A job is running on the machine";
constexpr int kDbusTimeoutMs = 2000;

// The destination serves as the interface name as well. One service is listed at two paths, since
// desktops differ in where they put it.
struct ScreenSaverService {
  const char* destination;
  const char* path;
};
constexpr ScreenSaverService kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver"},
    {"org.mate.ScreenSaver", "/org/mate/ScreenSaver"},
};

struct KeepAwakeState {
  int currentMode = kaOff;
  DbusConnection sessionBus = nullptr;
  std::string screenSaverTarget;
  // Has meaning only while screenSaverTarget, kept as "destination|path", is filled.
  uint32_t screenSaverCookie = 0;
  pid_t inhibitorPid = -1;
  int inhibitorIn = -1;   // the child's standard input: closing it ends the child
  int inhibitorOut = -1;  // its standard output and error
  int logindFd = -1;
  std::string failureText;
  int logindPresence = 0;  // 0 unknown, 1 yes, 2 no
  int availability = 0;
  std::string methodText;
  // Inhibitors let go of, not yet reaped: each is waited for without blocking at later calls, so
  // that none is left a zombie.
  std::vector<pid_t> released;
};

KeepAwakeState& awakeState() {
  static KeepAwakeState s;
  return s;
}

void reapReleasedInhibitors() {
  std::erase_if(awakeState().released, [](pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) != 0;  // reaped, or not ours to wait for
  });
}

void closeFd(int& fd) {
  // The -1 set afterwards keeps a repeated release from closing a descriptor number that has since
  // been given to something else.
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void uninhibitScreenSaver() {
  KeepAwakeState& s = awakeState();
  if (!s.sessionBus) return;
  if (!s.screenSaverTarget.empty()) {
    const size_t bar = s.screenSaverTarget.find('|');
    const std::string destination = s.screenSaverTarget.substr(0, bar);
    const std::string path = bar == std::string::npos ? std::string() : s.screenSaverTarget.substr(bar + 1);
    (void)dbusCall(s.sessionBus, destination, path, destination, "UnInhibit", {uintArg(s.screenSaverCookie)},
                   kDbusTimeoutMs);
  }
  s.screenSaverTarget.clear();
  busClose(s.sessionBus);
}

// Best effort: failing here leaves no error text, and setKeepAwake goes by inhibitSleep alone. On
// success the connection stays open, so that UnInhibit goes out on it with the same cookie.
void inhibitScreenSaver() {
  KeepAwakeState& s = awakeState();
  std::string error;
  s.sessionBus = busConnect(false, error);
  if (!s.sessionBus) return;
  for (const ScreenSaverService& svc : kScreenSavers) {
    if (!nameHasOwner(s.sessionBus, svc.destination)) continue;
    const DbusReply r = dbusCall(s.sessionBus, svc.destination, svc.path, svc.destination, "Inhibit",
                                 {stringArg("Mirsel"), stringArg(kAwakeReason)}, kDbusTimeoutMs);
    if (r.ok && r.value >= 0) {
      s.screenSaverTarget = std::string(svc.destination) + "|" + svc.path;
      s.screenSaverCookie = static_cast<uint32_t>(r.value);
      return;
    }
  }
  busClose(s.sessionBus);
}

bool logindAvailable() {
  KeepAwakeState& s = awakeState();
  // A bus that cannot be reached is remembered as 2 as well, so it is not asked again.
  if (s.logindPresence == 0) {
    std::string error;
    DbusConnection bus = busConnect(true, error);
    s.logindPresence = bus && nameHasOwner(bus, "org.freedesktop.login1") ? 1 : 2;
    busClose(bus);
  }
  return s.logindPresence == 1;
}

bool logindInhibit(int mode) {
  KeepAwakeState& s = awakeState();
  std::string error;
  DbusConnection bus = busConnect(true, error);
  if (!bus) {
    s.failureText = "no system bus (" + error + ")";
    return false;
  }
  const DbusReply r = dbusCall(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", "Inhibit",
                               {stringArg(mode == kaComputerAndScreen ? "sleep:idle" : "sleep"), stringArg("Mirsel"),
                                stringArg(kAwakeReason), stringArg("block")},
                               kDbusTimeoutMs);
  // The descriptor keeps the lock without the connection.
  busClose(bus);
  if (!r.ok) {
    s.failureText = r.error;
    return false;
  }
  if (r.value < 0) {
    s.failureText = "logind gave no inhibitor";
    return false;
  }
  s.logindFd = static_cast<int>(r.value);
  return true;
}

// Whatever the child wrote, without waiting for more.
std::string drainOutput(int fd) {
  std::string out;
  char buf[4096];
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Ends at end of file or when the pipe is empty. Without O_NONBLOCK the read could hang on a
  // grandchild that still has the pipe's other end open.
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return out;
  }
}

// Starts the inhibitor program with its argument list, its standard input and output on pipes of
// ours; holds when it still runs 200 ms later.
bool startInhibitor(const std::string& path, std::vector<std::string> args) {
  KeepAwakeState& s = awakeState();
  pid_t pid = -1;
  int toInhibitor = -1, fromInhibitor = -1;
  if (const int rc = spawnPiped(path, args, nullptr, pid, fromInhibitor, &toInhibitor); rc != 0) {
    s.failureText = std::strerror(rc);
    return false;
  }
  // Success takes the whole 200 ms, checked every 5 ms, since only outliving it tells a working
  // inhibitor from one that exits with an error.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (ended == 0) {
    s.inhibitorPid = pid;
    s.inhibitorIn = toInhibitor;
    s.inhibitorOut = fromInhibitor;
    return true;
  }
  // The wait above has already collected this child, so its pid does not go into released.
  // Whatever its exit status, nothing is being inhibited, and what it printed becomes the error
  // text.
  const std::string output(trimSpace(drainOutput(fromInhibitor)));
  s.failureText = output.empty() ? lastPathPart(path) + " ended at once" : output;
  ::close(toInhibitor);
  ::close(fromInhibitor);
  return false;
}

bool inhibitSleep(int mode) {
  KeepAwakeState& s = awakeState();
  const bool screen = mode == kaComputerAndScreen;
  // Only the first way present is used; if it fails, the call fails. The programs hold their
  // inhibition while the command they wrap runs, here a shell blocked in read. GNOME says
  // "suspend" where systemd says "sleep"; "idle" is added for the screen.
  const std::string gnome = findOnPath("gnome-session-inhibit");
  if (!gnome.empty())
    return startInhibitor(gnome, {"gnome-session-inhibit", "--app-id", "mirsel", "--reason", kAwakeReason,
                                  "--inhibit", screen ? "suspend:idle" : "suspend", "sh", "-c", "read _"});
  const std::string systemd = findOnPath("systemd-inhibit");
  if (!systemd.empty())
    return startInhibitor(systemd, {"systemd-inhibit", "--who=Mirsel", std::string("--why=") + kAwakeReason,
                                    "--mode=block", std::string("--what=") + (screen ? "sleep:idle" : "sleep"), "sh",
                                    "-c", "read _"});
  if (logindAvailable()) return logindInhibit(mode);
  s.failureText = "neither gnome-session-inhibit, systemd-inhibit nor logind is there to ask";
  return false;
}

}  // namespace

bool setKeepAwake(int mode) {
  reapReleasedInhibitors();
  KeepAwakeState& s = awakeState();
  if (mode == s.currentMode) return true;
  // The old inhibition goes before the new one is taken, as the state has room for one; a change
  // of mode therefore has a short gap.
  releaseKeepAwake();
  if (mode == kaOff) {
    s.currentMode = kaOff;
    return true;
  }
  if (mode == kaComputerAndScreen) inhibitScreenSaver();
  const bool ok = inhibitSleep(mode);
  // Gives back the screensaver inhibition too, so a failure leaves nothing held; failureText
  // survives for keepAwakeError.
  if (!ok) releaseKeepAwake();
  s.currentMode = ok ? mode : kaOff;
  return ok;
}

void releaseKeepAwake() {
  KeepAwakeState& s = awakeState();
  if (s.inhibitorPid > 0) {
    // The wrapped command waits on its standard input: closing it ends the child, and its
    // inhibition with it.
    closeFd(s.inhibitorIn);
    closeFd(s.inhibitorOut);
    // The child needs a moment to exit, and waiting here would block the caller;
    // reapReleasedInhibitors collects it below if it is gone, otherwise on a later call.
    s.released.push_back(s.inhibitorPid);
    s.inhibitorPid = -1;
  }
  closeFd(s.logindFd);
  uninhibitScreenSaver();
  reapReleasedInhibitors();
  // Nothing is held any more: the next mode asked for engages afresh.
  s.currentMode = kaOff;
}

std::string keepAwakeError() {
  // Not cleared by a later success, so it tells something only after setKeepAwake has returned
  // false.
  return awakeState().failureText;
}

bool keepAwakeAvailable() {
  // Tells that a way is present, not that it would work: no inhibition is tried.
  KeepAwakeState& s = awakeState();
  if (s.availability == 0)
    s.availability =
        !findOnPath("gnome-session-inhibit").empty() || !findOnPath("systemd-inhibit").empty() || logindAvailable()
            ? 1
            : 2;
  return s.availability == 1;
}

std::string keepAwakeMethodText() {
  KeepAwakeState& s = awakeState();
  // The order has to match that of inhibitSleep, or the text would name a way other than the one
  // used.
  if (s.methodText.empty()) {
    if (!findOnPath("gnome-session-inhibit").empty())
      s.methodText = "GNOME is asked not to suspend or blank (gnome-session-inhibit)";
    else if (!findOnPath("systemd-inhibit").empty())
      s.methodText = "systemd is asked not to sleep (systemd-inhibit)";
    else if (logindAvailable())
      s.methodText = "logind is asked not to sleep, over D-Bus";
    else
      s.methodText = "nothing can keep the computer from sleeping here: neither systemd-inhibit nor logind is there";
  }
  return s.methodText;
}

}  // namespace mirsel
