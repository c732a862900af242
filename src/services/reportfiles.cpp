/*
 * Keeps crash reports as JSON files and collects at start-up those that earlier runs left.
 * setupCrashReports completes the base report, lists the folder, and then either hands the list to
 * the dialog's state or deletes the files. Listing also cleans up, as a .json file that does not
 * read as a report is deleted there. Failures to read, write or remove a file are swallowed or
 * returned as false.
 */
#include "services/reportfiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/fileio.h"
#include "gpu/gpu.h"
#include "platform/graphics.h"
#include "services/crashhandler.h"
#include "services/crashstate.h"
#include "services/updater.h"
#include "state/settings.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// The file's modification time as time text; empty when it cannot be examined.
std::string modificationTimeText(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return {};
  return timeText(st.st_mtim.tv_sec);
}

// The graphics as the reports name them: the backend, then the device the start-up was told of.
std::string reportGpuText(AppContext& app) {
  std::string text(gpuBackendName(gpuBackend));
  const std::string& device = viewsOf(app).stats.renderer;
  if (!device.empty()) text += " \xC2\xB7 " + device;
  return text;
}

bool crashReportsTurnedOff(const AppContext& app) {
  // Any non-empty value turns the reports off, "0" included.
  const char* off = std::getenv("MIRSEL_NO_CRASH_REPORTS");
  return !app.settings.crashReports || (off && *off);
}

}  // namespace

bool writeReportFile(const std::string& path, const CrashReport& report) {
  try {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent, and then there is no folder to make.
    if (!parent.empty()) std::filesystem::create_directories(parent);
    writeFileReplacing(path, reportText(report));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void removeReportFile(const std::string& path) {
  if (path.empty()) return;
  // The error_code form does not throw on a file system error, and a file already gone is no
  // error.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

std::vector<PendingReport> listPendingReports(const std::string& folder, long long ownProcessId) {
  std::vector<PendingReport> out;
  if (folder.empty()) return out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  const std::string own = ownProcessId >= 0 ? crashReportPath(folder, ownProcessId) : std::string();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = (std::filesystem::path(folder) / name).string();
    unsigned char type = entry->d_type;
    // Some file systems leave the type out of the directory entry. lstat describes a link itself,
    // so it can be skipped below; stat would describe its target.
    if (type == DT_UNKNOWN) {
      struct stat st{};
      if (::lstat(path.c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR || type == DT_LNK) continue;
    // The name is checked before the contents, so files with other endings are neither read nor
    // deleted.
    if (!name.ends_with(".json") || path == own) continue;
    std::string text;
    try {
      text = readFileBytes(path);
    } catch (const std::exception&) {
      continue;
    }
    std::optional<CrashReport> report = crashReportFromJson(text);
    if (!report) {
      removeReportFile(path);
      continue;
    }
    // A missing time or identifier is filled in for this list only; the file is not rewritten.
    if (report->time.empty()) report->time = modificationTimeText(path);
    if (report->id.empty()) report->id = newReportId();
    out.push_back({path, std::move(*report)});
  }
  ::closedir(dir);
  // The time texts put the largest unit first at fixed width, so comparing them as text orders
  // them by time. Equal times keep the folder's order, and a report still without a time goes
  // last.
  std::stable_sort(out.begin(), out.end(),
                   [](const PendingReport& a, const PendingReport& b) { return a.report.time > b.report.time; });
  return out;
}

std::string installKindText() {
  return installKindName(installKind());
}

void setupCrashReports(AppContext& app) {
  if (crashReportsFolder().empty()) return;
  baseReport().install = installKindText();
  baseReport().gpu = reportGpuText(app);
  // install and gpu are set before this call, so that the prepared head can include them.
  prepareCrashHead();
  std::vector<PendingReport> pending = listPendingReports(crashReportsFolder(), ::getpid());
  // The list is made even when reports are off, because it tells which files to delete.
  if (crashReportsTurnedOff(app)) {
    for (const PendingReport& p : pending) removeReportFile(p.path);
    return;
  }
  crashReportsOf(app).pendingReports = std::move(pending);
}

}  // namespace mirsel
