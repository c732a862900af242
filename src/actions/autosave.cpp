#include "actions/autosave.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/calcworker.h"
#include "actions/failures.h"
#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "document/mirselfile.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

constexpr const char* kGraphicsNoteFile = "graphics-lost.txt";

void makeConfigDir(const AppContext& app) {
  std::filesystem::create_directories(app.configDir);
}

// The process id in an autosave file's name: "autosave-" + a decimal number without leading zeros,
// within pid_t, + ".mirsel". 0 when the name is not of that form; -1 for the old name without an id.
long autosaveNamePid(std::string_view name) {
  if (name == "autosave.mirsel") return -1;
  constexpr std::string_view head = "autosave-", tail = ".mirsel";
  if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(name.size() - tail.size()) != tail)
    return 0;
  const std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  if (digits.front() < '1' || digits.front() > '9') return 0;
  long pid = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return 0;
  if (pid > long(std::numeric_limits<pid_t>::max())) return 0;
  return pid;
}

// Gone only when the kernel says no such process; EPERM means it runs under another user.
bool processGone(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The autosave target a "NAME.saving-PID-N" temporary belongs to; empty for other names.
std::string_view temporaryTarget(std::string_view name) {
  const size_t at = name.find(".mirsel.saving-");
  if (at == std::string_view::npos) return {};
  const std::string_view target = name.substr(0, at + 7);
  return autosaveNamePid(target) != 0 ? target : std::string_view();
}

bool copyExclusive(const std::string& from, const std::string& to) {
  std::string bytes;
  try {
    bytes = readFileBytes(from);
  } catch (const std::system_error&) {
    return false;
  }
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool ok = done == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) ::unlink(to.c_str());
  return ok;
}

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot rename without replacing: a hard link fails on a name that is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Moves a file to a name that is free; never replaces a file standing there. Across file systems
// the copy is made whole beside the target first, so a crash never leaves a torn file under the
// target's name, and the original goes last.
bool moveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameWithoutReplacing(from, to)) return true;
  if (errno != EXDEV) return false;
  const std::string copy = to + ".saving-" + std::to_string(::getpid()) + "-0";
  if (!copyExclusive(from, copy)) return false;
  if (!renameWithoutReplacing(copy, to)) {
    const int error = errno;
    ::unlink(copy.c_str());
    errno = error;
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

struct Orphan {
  std::string name;
  timespec time{};
};

bool newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Phase one of adoption: the newest orphan among the folder's regular files, and the targets of
// the temporaries left beside autosave files.
std::string newestOrphan(const std::string& folder, std::set<std::string>& temporaryTargets) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  const long self = long(::getpid());
  bool found = false;
  Orphan best;
  while (struct dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (std::string_view target = temporaryTarget(name); !target.empty()) {
      temporaryTargets.emplace(target);
      continue;
    }
    const long pid = autosaveNamePid(name);
    if (pid == 0 || pid == self) continue;
    struct stat st;
    // lstat: a link is never adopted, whatever it leads to.
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (pid > 0 && !processGone(pid)) continue;
    if (!found || newer(st.st_mtim, best.time)) {
      best = Orphan{std::string(name), st.st_mtim};
      found = true;
    }
  }
  ::closedir(dir);
  return found ? best.name : std::string();
}

std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = upperAscii(text[0]);
  return text;
}

}  // namespace

bool autosave(AppContext& app) {
  // After the saves on their way, so that it sees what they leave.
  finishProjectSaves(app);
  bool written = false;
  if (!startAutosave(app, [&written](AppContext&, bool ok) { written = ok; })) return false;
  finishProjectSaves(app);
  return written;
}

bool autosaveExists(AppContext& app) {
  struct stat st;
  return ::stat(autosavePath(app).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void adoptOrphanAutosave(AppContext& app) {
  const std::string folder = app.configDir;
  std::set<std::string> temporaryTargets;
  const std::string orphan = newestOrphan(folder, temporaryTargets);
  // Temporaries of killed writers: nobody writes to an orphan's name again, so its next save
  // would never clear them.
  for (const std::string& target : temporaryTargets) removeStaleTemporaries(folder, target);
  if (orphan.empty()) return;
  const std::string own = autosavePath(app);
  struct stat st;
  // A dead process had our id and left its file: that one is offered, the others wait.
  if (::lstat(own.c_str(), &st) == 0 || errno != ENOENT) return;
  moveWithoutReplacing(joinPath(folder, orphan), own);
}

bool recoverAutosave(AppContext& app, const std::string& autosaveOf) {
  return requestOpenProject(app, autosavePath(app), autosaveOf, true);
}

std::string keepBrokenAutosave(AppContext& app) {
  const std::string from = autosavePath(app);
  std::string to = from + ".broken";
  for (int n = 2; n < 100; ++n) {
    if (moveWithoutReplacing(from, to)) return to;
    if (errno != EEXIST) return {};
    to = from + ".broken-" + std::to_string(n);
  }
  return {};
}

namespace {

// The Preview form runs the stock simulation while it is open, and the Machine view shows the
// simulation of the job.
bool stockSimulationShown(const AppContext& app) {
  return app.formKind == FormKind::preview || app.edit.mainView == MainView::machine;
}

}  // namespace

std::string onGraphicsLost(AppContext& app) {
  std::vector<std::string> reasons;
  const int step = nearestSimResolution(app.settings.simResolution);
  if (step > 0 && stockSimulationShown(app)) {
    const std::string before = simResolutionLabels()[size_t(step)];
    const std::string after = simResolutionLabels()[size_t(step - 1)];
    app.settings.simResolution = simResolutionStep(step - 1);
    app.settings.simResolutionChosen = true;
    reasons.push_back("the stock was at " + before + ", it goes down to " + after + " for the next start");
    try {
      makeConfigDir(app);
      writeFileReplacing(joinPath(app.configDir, kGraphicsNoteFile),
                         "The graphics stopped working with the stock at " + before +
                             ", so Mirsel closed and the resolution went down to " + after + ". Pick " + before +
                             " again to try it.");
    } catch (...) {
      if (!isOrdinaryFailure(std::current_exception())) throw;
    }
  }
  saveSettings(app);
  if (autosave(app)) reasons.push_back("the project is kept for recovery");
  return capitalised(joinText(reasons, "; "));
}

void takeGraphicsLostNote(AppContext& app) {
  const std::string path = joinPath(app.configDir, kGraphicsNoteFile);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  try {
    actionsOf(app).graphicsNote = std::string(trimSpace(readFileBytes(path)));
  } catch (...) {
    if (!isOrdinaryFailure(std::current_exception())) throw;
  }
  ::unlink(path.c_str());
}

}  // namespace mirsel
