/*
 * Runs the update check and the download as a small state machine on the main thread, with one
 * worker thread for the network. checkForUpdates or startDownload puts a request in the slot and
 * sets the phase; the worker carries it out and leaves the result there; pollUpdater takes it and
 * hands it to handleCheckAnswer or handleDownloadResult, depending on the phase. A second request
 * is refused until the first result has been taken. A downloaded file reaches install only after
 * its size and SHA-256 match the signed manifest.
 */
#include "services/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/version.h"
#include "services/install.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

constexpr double kUpdateCheckInterval = 72000;  // 20 hours

// The one request slot shared by the main thread and the updater worker. The worker is started by
// the first request and looks at the slot every 50 ms; at exit its curl is stopped and it is joined.
struct UpdaterSlot {
  // Guards the request and result fields down to result. The worker holds it only while copying a
  // request out or a result in, so placing a request or taking a result does not wait for the
  // network.
  std::mutex mutex;
  bool requestPending = false;
  UpdaterRequestKind requestKind = urPost;
  std::string url;
  std::string arg;
  int64_t limit = kDownloadLimitBytes;
  bool resultReady = false;
  HttpResult result;
  std::atomic<bool> stop{false};
  std::thread worker;
  // Main thread only.
  bool busy = false;

  ~UpdaterSlot() { halt(); }

  // Can be called again: after the first join the thread is no longer joinable. Destroying a
  // std::thread that is still joinable would end the program, so the destructor comes through here
  // too.
  void halt() {
    stop = true;
    if (worker.joinable()) worker.join();
  }

  void run() {
    while (!stop) {
      UpdaterRequestKind kind = urPost;
      std::string address, argument;
      int64_t most = kDownloadLimitBytes;
      {
        std::unique_lock lock(mutex);
        if (!requestPending) {
          lock.unlock();
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          continue;
        }
        kind = requestKind;
        address = std::move(url);
        argument = std::move(arg);
        url.clear();
        arg.clear();
        most = limit;
        requestPending = false;
      }
      // Runs without the lock; stop is passed along so that a running transfer can be broken off
      // instead of holding up the join.
      HttpResult r = kind == urDownload ? httpDownload(address, argument, most, &stop)
                                        : httpPost(address, argument, "application/json", 15000, {}, &stop);
      std::lock_guard lock(mutex);
      result = std::move(r);
      resultReady = true;
    }
  }
};

UpdaterSlot& updaterSlot() {
  static UpdaterSlot slot;
  return slot;
}

double updaterNow() {
  const UpdaterSystem& sys = updaterSystem();
  return sys.clock ? sys.clock() : wallClockSeconds();
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder of the owner's alone (0700) inside folder, under a name nobody can guess ahead, so that
// no other user can put another package in the place of the one that was checked. "" when it could
// not be made.
std::string privateDownloadFolder(const std::string& folder) {
  // mkdtemp writes the chosen letters over the six X in this string, so it needs a writable
  // buffer, which holds the real path afterwards.
  std::string path = folder + "/mirsel-update-XXXXXX";
  if (!::mkdtemp(path.data())) return {};
  return path;
}

// Reads at most limit bytes of the file; "" when it cannot be read.
std::string readAtMost(const std::string& path, int64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::string out;
  char buf[65536];
  while (int64_t(out.size()) < limit) {
    const size_t want = size_t(std::min<int64_t>(int64_t(sizeof buf), limit - int64_t(out.size())));
    const ssize_t n = ::read(fd, buf, want);
    // A signal only interrupts the read, so it is tried again. Another error ends it with what was
    // read so far, and a short result fails the size test in checkDownload.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return out;
}

void failCheck(UpdateState& st, std::string message) {
  st.phase = st.silent ? UpdatePhase::idle : UpdatePhase::failed;
  st.message = st.silent ? std::string() : std::move(message);
}

}  // namespace

UpdatesState& updatesOf(AppContext& app) {
  if (!app.updates) app.updates = std::make_shared<UpdatesState>();
  if (!app.updates->window) app.updates->window = std::make_shared<DialogState>();
  return *app.updates;
}

UpdaterSystem& updaterSystem() {
  static UpdaterSystem sys;
  return sys;
}

std::string updaterExecutable() {
  const UpdaterSystem& sys = updaterSystem();
  if (!sys.executable.empty()) return sys.executable;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

InstallKind installKind() {
  // Asked first, because an AppImage runs its program from a temporary mount, so the executable's
  // own path says nothing about the file to be replaced.
  if (const char* appImage = std::getenv("APPIMAGE"); appImage && *appImage) return ikAppImage;
  const std::string self = updaterExecutable();
  if (self.empty()) return ikNone;
  if (self.starts_with("/usr/")) {
    std::error_code ec;
    return std::filesystem::exists(updaterSystem().debianVersionFile, ec) ? ikDeb : ikRpm;
  }
  return self.substr(self.rfind('/') + 1) == "mirsel" ? ikTar : ikNone;
}

// These texts are matched against the kind in the manifest. ikNone gives an empty text, for which
// chooseReleaseFile picks no file, so the window offers the download page.
std::string installKindName(InstallKind kind) {
  switch (kind) {
    case ikExe: return "exe";
    case ikMsi: return "msi";
    case ikZip: return "zip";
    case ikAppImage: return "appimage";
    case ikTar: return "tar";
    case ikDeb: return "deb";
    case ikRpm: return "rpm";
    case ikNone: break;
  }
  return {};
}

std::string updateRequestBody() {
  Json body = Json::object();
  body["version"] = kProgramVersion;
  body["os"] = "linux";
  body["arch"] = "x86";
  body["kind"] = installKindName(installKind());
  return body.dump();
}

bool updaterBusy() {
  return updaterSlot().busy;
}

bool postUpdaterRequest(UpdaterRequestKind kind, const std::string& url, const std::string& arg, int64_t limit) {
  UpdaterSlot& slot = updaterSlot();
  // busy stays true until takeUpdaterResult has fetched the result, so a finished but unread
  // result cannot be overwritten by a new request.
  if (slot.busy) return false;
  {
    std::lock_guard lock(slot.mutex);
    if (!slot.worker.joinable()) {
      // halt leaves stop set; without this reset a worker started after stopUpdater would end at
      // once.
      slot.stop = false;
      slot.worker = std::thread([&slot] { slot.run(); });
    }
    slot.requestKind = kind;
    slot.url = url;
    slot.arg = arg;
    slot.limit = limit;
    slot.resultReady = false;
    slot.requestPending = true;
  }
  slot.busy = true;
  return true;
}

std::optional<HttpResult> takeUpdaterResult() {
  UpdaterSlot& slot = updaterSlot();
  if (!slot.busy) return std::nullopt;
  std::optional<HttpResult> out;
  {
    std::lock_guard lock(slot.mutex);
    if (!slot.resultReady) return std::nullopt;
    out = std::move(slot.result);
    slot.result = {};
    slot.resultReady = false;
  }
  slot.busy = false;
  return out;
}

void stopUpdater() {
  UpdaterSlot& slot = updaterSlot();
  // Joined before the lock is taken: the worker needs the mutex to store its last result, so
  // holding it here would block both for good.
  slot.halt();
  std::lock_guard lock(slot.mutex);
  slot.requestPending = false;
  slot.resultReady = false;
  slot.busy = false;
}

void openUpdateWindow(AppContext& app) {
  UpdatesState& u = updatesOf(app);
  if (u.window->open) return;
  u.window->open = true;
  u.window->placed = false;
}

void checkForUpdates(AppContext& app, bool silent) {
  UpdatesState& u = updatesOf(app);
  if (u.state.phase == UpdatePhase::checking || u.state.phase == UpdatePhase::downloading) {
    if (!silent) openUpdateWindow(app);
    return;
  }
  // Posted before the state is reset, so that a refused request leaves the phase and message of
  // the last check as they were.
  if (!postUpdaterRequest(urPost, serviceBaseAddress() + "/api/update", updateRequestBody())) return;
  u.state = UpdateState{};
  u.state.phase = UpdatePhase::checking;
  u.state.silent = silent;
  // Set when the check starts, so a failed one counts too and the next check at startup waits its
  // 20 hours. pollUpdater saves it once the answer has been handled.
  app.settings.lastUpdateCheck = updaterNow();
  if (!silent) openUpdateWindow(app);
}

void startupUpdateCheck(AppContext& app) {
  if (!app.settings.checkUpdates) return;
  if (const char* off = std::getenv("MIRSEL_NO_UPDATE_CHECK"); off && *off) return;
  if (updaterNow() - app.settings.lastUpdateCheck < kUpdateCheckInterval) return;
  checkForUpdates(app, true);
}

void pollUpdater(AppContext& app) {
  UpdateState& st = updateStateOf(app);
  if (st.openRequested) {
    st.openRequested = false;
    openUpdateWindow(app);
  }
  // The phase set along with the request tells which handler its result belongs to: both kinds
  // share one slot, and the result does not say which it was.
  if (st.phase != UpdatePhase::checking && st.phase != UpdatePhase::downloading) return;
  app.redrawRequested = true;
  std::optional<HttpResult> r = takeUpdaterResult();
  if (!r) return;
  if (st.phase == UpdatePhase::checking) handleCheckAnswer(app, *r);
  else handleDownloadResult(app, *r);
  saveSettings(app);
}

void handleCheckAnswer(AppContext& app, const HttpResult& r) {
  UpdateState& st = updateStateOf(app);
  if (!r.ok || r.status != 200) {
    failCheck(st, r.ok ? serviceHost() + " answered " + std::to_string(r.status) + "."
                       : "Could not reach " + serviceBaseAddress() + ": " + r.text);
    return;
  }
  UpdateAnswer answer = readUpdateAnswer(r.text);
  if (!answer.ok) {
    failCheck(st, answer.error);
    return;
  }
  const std::string kind = installKindName(installKind());
  st.offer = std::move(answer.offer);
  st.major = {};
  st.majorFile = {};
  st.majorHasFile = false;
  // Kept only when it is newer than this program, so that elsewhere a filled st.major.version is
  // enough to know there is one to show.
  if (compareVersions(answer.major.version, kProgramVersion) > 0) {
    st.major = std::move(answer.major);
    const std::optional<ReleaseFile> f = chooseReleaseFile(st.major, kind);
    st.majorHasFile = f.has_value();
    if (f) st.majorFile = *f;
  }
  const bool offerNewer = isNewerVersion(st.offer.version);
  if (!offerNewer && st.major.version.empty()) {
    st.phase = st.silent ? UpdatePhase::idle : UpdatePhase::upToDate;
    return;
  }
  st.phase = UpdatePhase::available;
  st.hasFile = false;
  if (offerNewer) {
    const std::optional<ReleaseFile> f = chooseReleaseFile(st.offer, kind);
    st.hasFile = f.has_value();
    if (f) st.file = *f;
  }
  if (!st.silent) return;
  // A silent check opens the window only for a newer version that was not skipped, or for a major
  // one while the user wants to hear of those; otherwise it goes back to idle and the find is not
  // shown.
  if ((offerNewer && st.offer.version != app.settings.skippedVersion) ||
      (!st.major.version.empty() && app.settings.majorUpdates))
    st.openRequested = true;
  else
    st.phase = UpdatePhase::idle;
}

std::string downloadFolder(AppContext& app) {
  // parseManifest accepts only names without slashes that do not start with a dot, so the paths
  // built here stay in the chosen folder.
  const std::string name = updateStateOf(app).file.file;
  switch (installKind()) {
    case ikAppImage: {
      const char* appImage = std::getenv("APPIMAGE");
      return folderOf(appImage ? appImage : "") + "/.mirsel-update-" + name;
    }
    case ikTar:
    case ikExe: return folderOf(updaterExecutable()) + "/.mirsel-update-" + name;
    case ikDeb:
    case ikRpm: {
      const char* home = std::getenv("HOME");
      const std::string downloads = std::string(home ? home : "") + "/Downloads";
      if (home && *home && isFolder(downloads)) return joinPath(downloads, name);
      return joinPath(webTempFolder(), name);
    }
    default: return joinPath(webTempFolder(), name);
  }
}

void startDownload(AppContext& app) {
  UpdateState& st = updateStateOf(app);
  if (st.phase != UpdatePhase::available || !st.hasFile || updaterBusy()) return;
  std::string path = downloadFolder(app);
  const InstallKind kind = installKind();
  if (kind == ikDeb || kind == ikRpm) {
    // The package is opened by path once checked: it waits in a folder only this user can enter.
    const std::string own = privateDownloadFolder(folderOf(path));
    if (own.empty()) {
      st.phase = UpdatePhase::failed;
      st.message = "The download failed: Mirsel could not make a folder in " + folderOf(path) + ".";
      return;
    }
    path = joinPath(own, st.file.file);
  }
  // A file bigger than the manifest's is not the release: the transfer stops soon after, with room
  // left for an error page, whose status then says what went wrong.
  const int64_t limit = std::max<int64_t>(st.file.size + 1, int64_t{1} << 20);
  if (!postUpdaterRequest(urDownload, releaseFileUrl(st.offer, st.file), path, limit)) {
    if (kind == ikDeb || kind == ikRpm) ::rmdir(folderOf(path).c_str());
    return;
  }
  st.downloadPath = path;
  st.phase = UpdatePhase::downloading;
  st.message.clear();
}

void handleDownloadResult(AppContext& app, const HttpResult& r) {
  UpdateState& st = updateStateOf(app);
  if (!r.ok || r.status != 200) {
    st.phase = UpdatePhase::failed;
    st.message = !r.ok ? "The download failed: " + r.text : "The download answered " + std::to_string(r.status) + ".";
    return;
  }
  // The bytes checked are the bytes installed: the file is read once, checked, and what goes in
  // place of the program is this buffer.
  const std::string bytes = readAtMost(st.downloadPath, st.file.size + 1);
  // The read above stops one byte past the listed size: enough to make a larger file fail the size
  // test without loading all of it.
  if (!checkDownload(bytes, st.file)) {
    ::unlink(st.downloadPath.c_str());
    const std::string folder = folderOf(st.downloadPath);
    // Only the private folder made by startDownload is removed; for other install kinds the file
    // lies in a folder that is not the updater's own. The file goes first because rmdir takes only
    // an empty folder.
    if (folder.substr(folder.rfind('/') + 1).starts_with("mirsel-update-")) ::rmdir(folder.c_str());
    st.phase = UpdatePhase::failed;
    st.message =
        "The download is not the file the release lists (its checksum differs), so it was not installed. Try again, "
        "or download Mirsel from " +
        serviceBaseAddress() + "/download.";
    return;
  }
  if (updaterSystem().afterCheck) updaterSystem().afterCheck(st.downloadPath);
  InstallResult result = install(app, st.downloadPath, bytes);
  st.phase = result.ok ? UpdatePhase::installed : UpdatePhase::failed;
  st.message = std::move(result.message);
  // Opens the window again if the user closed it during the download, so that the outcome is seen.
  openUpdateWindow(app);
}

}  // namespace mirsel
