#include "app/savequit.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "machine/keepawake.h"
#include "dialogs/filechooser.h"
#include "app/closeflow.h"
#include "app/shell.h"
#include "machine/link.h"
#include "platform/window.h"
#include "state/placement.h"
#include "state/viewhelpers.h"

extern char** environ;

namespace mirsel {

namespace {

// The program itself, started with no arguments, sharing our standard streams, folder and
// environment, and no other descriptor of ours (one opened without close-on-exec would otherwise
// live on in the second program). Answers 0 or the error number.
int spawnSelf(pid_t& pid, const std::string& path) {
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  posix_spawn_file_actions_t actions;
  if (const int error = ::posix_spawn_file_actions_init(&actions)) return error;
  int error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (error == 0) error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return error;
}

}  // namespace

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void saveCommand(AppContext& app, bool saveAs) {
  const std::string path = projectSavePath(app);
  if (!saveAs && !path.empty()) {
    startProjectSave(app, path);
    return;
  }
  chooseFile(app, FilePurpose::saveProjectAs, {".mirsel"}, path.empty() ? "untitled.mirsel" : fileNameOf(path), "Save Project As");
}

void quitApplication(AppContext& app) { requestClose(app, "quit", false); }

void newWindowProcess(AppContext& app) {
  ShellState& shell = shellOf(app);
  pid_t pid = -1;
  const std::string self = "/proc/self/exe";
  const int error = shell.spawnProgram ? shell.spawnProgram(pid, self) : spawnSelf(pid, self);
  if (error != 0) {
    setStatus(app, std::string("Could not start a new window: ") + std::strerror(error));
    return;
  }
  // The new process is not watched, only collected once it ends (reapWindowProcesses).
  if (pid > 0) shell.windowProcesses.push_back(pid);
  setStatus(app, "Opened a new window");
}

void reapWindowProcesses(AppContext& app) {
  if (!app.shell) return;
  std::vector<pid_t>& pids = app.shell->windowProcesses;
  // Each of our own children by its id: a wait for any child would take the exit of processes
  // that other parts of the program started and wait for themselves.
  std::erase_if(pids, [](pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

std::string jobAwakeReason(const ControllerStatus& status) {
  if (!jobStateActive(status.jobState)) return {};
  if (status.jobState == JobState::stopping) return "Stopping the job";
  const long percent =
      status.jobTotalLines > 0 ? std::lround(100.0 * status.linesAcked / status.jobTotalLines) : 0;
  if (status.jobState == JobState::paused) return "Job held at " + std::to_string(percent) + "%";
  return "Job running: " + std::to_string(percent) + "%";
}

void keepAwakeForJob(AppContext& app) {
  ShellState& shell = shellOf(app);
  const bool active = jobStateActive(app.machineStatus.jobState);
  const int32_t mode = std::clamp(app.settings.jobAwake, 0, 2);
  std::string reason = jobAwakeReason(app.machineStatus);
  if (active == shell.awakeActive && reason == shell.awakeReason && mode == shell.awakeMode) return;
  shell.awakeActive = active;
  shell.awakeReason = reason;
  shell.awakeMode = mode;
  if (!app.window) return;
  const bool kept = keepAwake(*app.window, active, reason, mode);
  // Mode 0 asks for nothing, so nothing can have failed.
  if (active && mode > 0 && !kept)
    setStatus(app, "Mirsel could not keep the computer awake for this job: " + keepAwakeError());
}

int32_t formPanelGroup(FormKind kind) {
  switch (kind) {
    case FormKind::saveToolpaths: case FormKind::preview:
    case FormKind::profile: case FormKind::pocket: case FormKind::drill: case FormKind::vCarve: case FormKind::engrave: case FormKind::rough3D: case FormKind::finish3D:
    case FormKind::fluting: case FormKind::prism: case FormKind::inlay: case FormKind::texture:
    case FormKind::laserCut: case FormKind::laserFill: case FormKind::laserPicture: case FormKind::edgeForm: case FormKind::moulding:
    case FormKind::threadMill: case FormKind::chamfer: case FormKind::photoVCarve:
      return 4;
    case FormKind::createShape: case FormKind::importMesh: case FormKind::sweep: case FormKind::extrude:
    case FormKind::bitmapComponent: case FormKind::sculpt: case FormKind::compSize: case FormKind::compMove: case FormKind::compAlign: case FormKind::compRotate: case FormKind::compMirror: case FormKind::compCut:
    case FormKind::rope: case FormKind::modelTabs:
      return 1;
    default:
      return 0;
  }
}

void followFormPanel(AppContext& app) {
  if (app.formKind == FormKind::none) {
    app.lastShownForm = FormKind::none;
    return;
  }
  if (app.formKind == app.lastShownForm) return;
  const int32_t group = formPanelGroup(app.formKind);
  if (resolveTab(app, group) >= 0) showPanel(app, group);
  else if (const int32_t first = firstDockedTab(app); first >= 0) showPanel(app, first);
  // Once per form kind, also when no tab could show it: the user's own tab choice stands after.
  app.lastShownForm = app.formKind;
}

double millisecondsSince(double stampSeconds) { return (secondsSinceStart() - stampSeconds) * 1000; }

}  // namespace mirsel
