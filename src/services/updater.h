// The updater's engine: how this copy was installed, the check with the update service, the
// download of the release file and its hand-over to the installer, and the state the Check for
// Updates window shows. Requests run on one worker thread started by the first of them; everything
// else runs on the main thread, once per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/update.h"
#include "services/web.h"

namespace mirsel {

struct AppContext;
struct DialogState;

// How this copy was installed. Only ikNone, ikAppImage, ikTar, ikDeb and ikRpm are found on this
// system; the others exist because manifests name them.
enum InstallKind : uint8_t { ikNone = 0, ikExe = 1, ikMsi = 2, ikZip = 3, ikAppImage = 4, ikTar = 5, ikDeb = 6, ikRpm = 7 };

enum class UpdatePhase : uint8_t {
  idle = 0,
  checking = 1,
  upToDate = 2,
  available = 3,
  downloading = 4,
  installed = 5,
  failed = 6
};

struct UpdateState {
  UpdatePhase phase = UpdatePhase::idle;
  bool silent = false;
  UpdateOffer offer;
  ReleaseFile file;
  bool hasFile = false;
  UpdateOffer major;
  ReleaseFile majorFile;
  bool majorHasFile = false;
  std::string message;
  std::string downloadPath;
  std::string restartPath;
  bool quitRequested = false;
  bool restartRequested = false;
  bool openRequested = false;
};

// The updater's part of the application context: the state, and the window's dialog record, which
// outlives a fresh check.
struct UpdatesState {
  UpdateState state;
  std::shared_ptr<DialogState> window;
};

UpdatesState& updatesOf(AppContext& app);
inline UpdateState& updateStateOf(AppContext& app) {
  return updatesOf(app).state;
}

// What the updater asks of the system, swappable by tests: the running executable ("" reads
// /proc/self/exe), the file whose presence marks a Debian system, and the wall clock in seconds
// since 1970 (empty: the system's).
struct UpdaterSystem {
  std::string executable;
  std::string debianVersionFile = "/etc/debian_version";
  std::function<double()> clock;
  // Called with the download's path once its bytes have been read and checked.
  std::function<void(const std::string& path)> afterCheck;
};
UpdaterSystem& updaterSystem();

InstallKind installKind();
// The text that requests, manifests and crash reports use for a kind ("" for ikNone).
std::string installKindName(InstallKind kind);
// The running executable's absolute path ("" when it cannot be read).
std::string updaterExecutable();

// The update request's body: version, os, arch and install kind, compact JSON.
std::string updateRequestBody();

void checkForUpdates(AppContext& app, bool silent);
void startupUpdateCheck(AppContext& app);
// Once per frame, before the window is drawn.
void pollUpdater(AppContext& app);
// The window's "Install Update": only with an offer that has a file and no request running.
void startDownload(AppContext& app);
// The full path of the file to download the chosen release file into.
std::string downloadFolder(AppContext& app);
void handleCheckAnswer(AppContext& app, const HttpResult& r);
void handleDownloadResult(AppContext& app, const HttpResult& r);
// Opens the Check for Updates window, placed afresh; nothing when it is open already.
void openUpdateWindow(AppContext& app);

enum UpdaterRequestKind : uint8_t { urDownload = 0, urPost = 1 };
// False while a request is in flight. For a download arg is the target path and limit its largest
// size; for a POST arg is the body.
bool postUpdaterRequest(UpdaterRequestKind kind, const std::string& url, const std::string& arg,
                        int64_t limit = kDownloadLimitBytes);
std::optional<HttpResult> takeUpdaterResult();
// Whether a request is in flight and its result not yet taken.
bool updaterBusy();
// At exit: the running request's curl is stopped and the worker joined.
void stopUpdater();

}  // namespace mirsel
