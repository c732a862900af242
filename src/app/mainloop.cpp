#include "app/mainloop.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "actions/actionsstate.h"
#include "actions/calcworker.h"
#include "actions/projectsave.h"
#include "actions/imagetrace.h"
#include "actions/reachworker.h"
#include "app/agreement.h"
#include "app/closeflow.h"
#include "app/demo.h"
#include "app/examples.h"
#include "app/frame.h"
#include "app/jobfit.h"
#include "app/modalwindows.h"
#include "app/ownwindows.h"
#include "app/program.h"
#include "app/savequit.h"
#include "machine/keepawake.h"
#include "app/shell.h"
#include "app/splash.h"
#include "app/widgetreport.h"
#include "base/errors.h"
#include "base/floattext.h"
#include "dialogs/closeprompts.h"
#include "gpu/gpu.h"
#include "help/helpstate.h"
#include "machine/controller.h"
#include "machineui/gamepadcontrol.h"
#include "machineui/probeanim.h"
#include "print/manualbuild.h"
#include "print/partpictures.h"
#include "panels/inlayworker.h"
#include "panels/openfiles.h"
#include "panels/panelsstate.h"
#include "platform/window.h"
#include "state/filekinds.h"
#include "state/instancelock.h"
#include "state/libraries.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/thememode.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/smoothing.h"
#include "views/simdriver.h"
#include "views/viewsstate.h"
#include "machinejobs/machinestate.h"
#include "services/install.h"
#include "services/updater.h"

namespace mirsel {

namespace {

// With nothing due the window is drawn every five seconds (a status message expires, a clock moves
// on) and the pass waits for input in between: an idle program costs next to nothing (a frame on a
// software renderer takes some 30 ms of processor time). Anything that moves asks for its frames
// through the frame-due test and is drawn at the full rate.
constexpr double kIdleFrameSeconds = 5.0;
// How long a pass waits at most for a PDF of the manual being saved.
constexpr double kManualSaveWaitSeconds = 60.0;
constexpr double kHandoverSeconds = 0.25;
// The frame's time step while frames keep coming: a stall never makes an animation jump. After an
// idle wait the whole wait is handed on, so that the UI clock keeps pace with the real one.
constexpr double kBusyStepLimit = 0.1;

const char* envValue(const char* name) { return std::getenv(name); }
bool envSetAndNotEmpty(const char* name) {
  const char* v = envValue(name);
  return v && *v;
}

// MIRSEL_THEME is an override of this run that never touches the stored "themeMode", so nothing
// has to be put back before the preferences are saved.
void applyThemeOption(AppContext& app) {
  const char* theme = envValue("MIRSEL_THEME");
  if (!theme) return;
  const std::string_view v(theme);
  if (v != "light" && v != "dark") return;
  setThemeOverride(app, theme);
  applyTheme(app, true);
}

void readDemoAndRecordOptions(AppContext& app, MainLoopState& loop) {
  ShellState& shell = shellOf(app);
  loop.demo = envSetAndNotEmpty("MIRSEL_DEMO");
  const char* shots = envValue("MIRSEL_SHOTS");
  loop.screenshotFolder = shots && *shots ? shots : "screenshots";
  if (loop.demo) {
    buildDemoProject(app);
    ::mkdir(loop.screenshotFolder.c_str(), 0755);
  }
  const char* record = envValue("MIRSEL_RECORD");
  loop.recordFolder = record ? record : "";
  loop.recordFrames = recordFramesSetting(envValue("MIRSEL_RECORD_FRAMES"));
  loop.recordIndex = 0;
  loop.recordTail = -1;
  startWidgetReport(app, envValue("MIRSEL_WIDGETS") ? envValue("MIRSEL_WIDGETS") : "");
  if (const char* delay = envValue("MIRSEL_FRAME_DELAY_MS")) loop.frameDelayMs = std::clamp(std::atoi(delay), 0, 2000);
  if (!loop.recordFolder.empty()) {
    buildDemoProject(app);
    if (app.document) app.document->job.skin = "Walnut";
    app.settings.leftPanelOpen = false;
    app.settings.rightPanelOpen = false;
    app.dockChanged = true;
    ::mkdir(loop.recordFolder.c_str(), 0755);
  }
  if (loop.demo || !loop.recordFolder.empty()) {
    shell.splashStart = 0;
    shell.noSplash = true;
    shell.needsAgreement = false;
    shell.welcomeShown = false;
  }
}

void openCommandLineFiles(AppContext& app) {
  std::vector<std::string> files = candidateFiles(programArguments());
  if (files.empty()) return;
  if (fileKindOf(files.front()) == FileKind::project)
    requestOpenProject(app, files.front(), "", false);
  else
    openFiles(app, files);
}

// A dropped file is opened on its own; an error while opening it is dealt with like an error of a
// frame, so a bad file never ends the program with the user's work unsaved.
void openDroppedFile(AppContext& app, const std::string& path) {
  try {
    openFiles(app, std::vector<std::string>{path});
  } catch (...) {
    if (!reportFrameError(app, std::current_exception())) throw;
  }
}

// Until the agreement page is up (the splash, then its fade) the window takes no input; while the
// page waits for its answer, a file dropped on the window is not opened behind it. The gap is
// decided by the clock, not by the page's flag: input that comes after the fade, in the pass whose
// frame opens the page, is the page's (a slow frame must not swallow the first click on it).
void handleEvents(AppContext& app, MainLoopState& loop) {
  loop.events = pollEvents(*app.window);
  if (splashVisible(app) || (shellOf(app).needsAgreement && splashAnimating(app)))
    std::erase_if(loop.events, [](const InputEvent& e) { return coveredBySplash(InputEventKind(e.kind)); });
  for (const InputEvent& e : loop.events) {
    if (e.kind != InputEventKind::fileDrop) handleUiEvent(*app.ui, e);
    else if (!agreementPending(app)) openDroppedFile(app, e.text);
  }
  markPhase(viewsOf(app).loopProfiler, "events");
}

void serveOtherWindows(AppContext& app, MainLoopState& loop) {
  for (const InputEvent& e : loop.events) {
    if (!passiveInput(e.kind)) {
      markOwnWindowsForRedraw(app);
      break;
    }
  }
  if (!app.ownWindowList.empty() &&
      pumpOwnWindows(app, drawOwnWindowFrame, ownWindowCloseRequested, nullptr))
    app.redrawRequested = true;
  Profiler& profiler = viewsOf(app).loopProfiler;
  markPhase(profiler, "other windows");
  if (pollGamepad(app)) {
    app.redrawRequested = true;
    markOwnWindowsForRedraw(app);
  }
  markPhase(profiler, "gamepad");
}

void serveHandover(AppContext& app, MainLoopState& loop, double now) {
  if (shellOf(app).secondaryInstance) return;
  if (now - loop.lastHandoverCheck < kHandoverSeconds) return;
  loop.lastHandoverCheck = now;
  takeHandedFiles(app);
}

// The milliseconds an idle pass may wait for input: until the next idle frame, the next look for
// handed-over files or the next frame of an extra window, whichever comes first, and at least one.
int idleWaitMs(const AppContext& app, const MainLoopState& loop, double now) {
  double until = loop.lastFrameTime + kIdleFrameSeconds;
  if (!app.shell || !app.shell->secondaryInstance) until = std::min(until, loop.lastHandoverCheck + kHandoverSeconds);
  until = std::min(until, now + secondsUntilOwnWindowDraw(app, now));
  return std::clamp(static_cast<int>(std::ceil((until - now) * 1000)), 1, static_cast<int>(kIdleFrameSeconds * 1000));
}

void serveCloseButton(AppContext& app) {
  if (!app.window->closeRequested) return;
  app.window->closeRequested = false;
  if (app.window->platform) app.window->platform->clearCloseRequested();
  requestClose(app, "quit", false);
  app.redrawRequested = true;
}

bool windowHidden(const Window& w) { return w.width < 2 || w.height < 2; }

// A minimised window draws nothing, yet a running job keeps being served.
void serveHiddenWindow(AppContext& app) {
  if (unsavedChangesPromptOpen(app)) activateWindow(*app.window, "");
  updateMachine(app);
  keepAwakeForJob(app);
  shellSleep(app, 30);
}

void countFps(AppContext& app, MainLoopState& loop) {
  loop.framesSinceFps += 1;
  const double now = secondsSinceStart();
  const double elapsed = now - loop.fpsStart;
  if (elapsed >= 0.5) {
    viewsOf(app).stats.fps = loop.framesSinceFps / elapsed;
    loop.framesSinceFps = 0;
    loop.fpsStart = now;
  }
}

// One line for each presented frame, on the loop's clock (seconds since the window module started,
// as the splash's start): when the frame began and was presented, whether it began with the splash
// on screen, and how many passes had waited idle by then. A start can so be followed frame by frame
// without touching its input.
void logFrame(const MainLoopState& loop, AppContext& app, double start, double end) {
  if (loop.frameLog.empty()) return;
  std::FILE* f = std::fopen(loop.frameLog.c_str(), "a");
  if (!f) return;
  const std::string line = "frame " + std::to_string(loop.frameNumber) + " start " + formatFloat(start) + " end " +
                           formatFloat(end) + " splashStart " + formatFloat(shellOf(app).splashStart) + " splash " +
                           (loop.splashInLastFrame ? "1" : "0") + " idlePasses " +
                           std::to_string(viewsOf(app).stats.idlePasses) + "\n";
  std::fputs(line.c_str(), f);
  std::fclose(f);
}

// The drawing half of a pass: begin the window's frame, draw the UI, present. False when the
// frame's error was absorbed (nothing is presented then).
bool drawAndPresent(AppContext& app, MainLoopState& loop, double now, double dt, bool afterIdle) {
  FrameStats& stats = viewsOf(app).stats;
  // Asked before the frame, whose own look at the splash comes later: a frame that begins with the
  // splash gone opens what waited for the fade.
  const bool splashOn = splashAnimating(app);
  const Color& bg = app.ui->theme.windowBg;
  gpuBeginWindowFrame(app.window->width, app.window->height, bg.r, bg.g, bg.b, 1.0, true);
  markPhase(viewsOf(app).loopProfiler, "theme, clear");
  try {
    drawFrame(app, std::min(dt, afterIdle ? kIdleFrameSeconds : kBusyStepLimit));
  } catch (...) {
    if (!reportFrameError(app, std::current_exception())) throw;
    return false;
  }
  writeWidgetReport(app);
  if (loop.frameDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(loop.frameDelayMs));
  keepAwakeForJob(app);
  updateSplash(app);
  if (app.ui->redraw) app.redrawRequested = true;
  // The 3D view could ask for the GPU to finish before the present, so that the present time
  // measures the swap alone; it never does, since waiting costs more than the figure is worth.
  if (gpuSyncWanted(app)) gpuFinish();
  const double presentStart = secondsSinceStart();
  swapBuffers(*app.window);
  const double presentEnd = secondsSinceStart();
  stats.presentMs = smoothed(stats.presentMs, (presentEnd - presentStart) * 1000);
  stats.frameMs = smoothed(stats.frameMs, (presentEnd - now) * 1000);
  stats.frameCount += 1;
  loop.splashInLastFrame = splashOn;
  logFrame(loop, app, now, presentEnd);
  countFps(app, loop);
  loop.frameNumber += 1;
  if (loop.demo) runDemoScript(app, loop);
  if (!loop.recordFolder.empty()) recordStep(app, loop);
  return true;
}

}  // namespace

void openFiles(AppContext& app, const std::vector<std::string>& files) {
  if (files.empty()) return;
  ShellState& shell = shellOf(app);
  const bool noJobOpen = shell.welcomeShown;
  const PanelsState& panels = panelsOf(app);
  const int64_t openedBefore = panels.openedFiles;
  if (!openFiles(app, files, {}, false)) return;
  // Every file already tried and none opened: nothing was started, and the page stays.
  if (panels.openQueue.empty() && panels.openedFiles == openedBefore) return;
  shell.welcomeShown = false;
  // With no job open, what the files bring becomes the job that is shown.
  if (noJobOpen) fitJobWhenOpened(app);
}

void takeHandedFiles(AppContext& app) {
  // The requests are gone from the folder once taken, so each is served on its own: an opener's
  // error is reported like an error of a frame and the later requests of the batch still open.
  for (const HandoffRequest& request : collectHandoffRequests(app.configDir + "/running.lock")) {
    try {
      if (app.window) activateWindow(*app.window, request.token);
      openFiles(app, request.files);
    } catch (...) {
      if (!reportFrameError(app, std::current_exception())) throw;
    }
    app.redrawRequested = true;
  }
}

bool coveredBySplash(InputEventKind kind) {
  switch (kind) {
    case InputEventKind::pointerMove:
    case InputEventKind::press:
    case InputEventKind::release:
    case InputEventKind::doubleClick:
    case InputEventKind::wheel:
    case InputEventKind::keyDown:
    case InputEventKind::keyUp:
    case InputEventKind::text:
    case InputEventKind::fileDrop:
    case InputEventKind::touchScroll:
    case InputEventKind::turn:
      return true;
    default:
      return false;
  }
}

int32_t recordFramesSetting(const char* value) {
  if (!value) return 420;
  const std::string_view v(value);
  int32_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size())
    throw ValueError("MIRSEL_RECORD_FRAMES must be a whole number, not \"" + std::string(v) + "\"");
  return std::max(n, 60);
}

bool frameDue(AppContext& app, const MainLoopState& loop) {
  const ActionsState& actions = actionsOf(app);
  // A recording writes every frame, the frames before its simulation plays and after it ends too:
  // at the idle pace its tail alone would take minutes. The splash's fade asks for frames until one
  // has been drawn without it: the last fading frame still shows some of the card, and the
  // agreement page waits for the fade to have ended.
  return loop.demo || !loop.recordFolder.empty() || loop.recentEventFrames > 0 || splashAnimating(app) ||
         loop.splashInLastFrame || app.edit.simPlaying ||
         app.edit.simRunningToEnd || app.edit.simMovingTo || app.edit.dragMode != 0 || app.redrawRequested ||
         actions.calculating || actions.projectLoading || actions.modelImporting ||
         actions.tracePending || projectSavesPending(app) || app.ui->activeId != 0 || machineConnecting(app) ||
         jobActive(app) ||
         (machineConnected(app) && controllerInboxBusy());
}

void startMainLoop(AppContext& app, MainLoopState& loop) {
  applyThemeOption(app);
  readDemoAndRecordOptions(app, loop);
  const char* frameLog = envValue("MIRSEL_FRAME_LOG");
  loop.frameLog = frameLog ? frameLog : "";
  if (!loop.demo && loop.recordFolder.empty()) {
    startupUpdateCheck(app);
    openCommandLineFiles(app);
  }
  const double now = secondsSinceStart();
  loop.lastFrameTime = loop.lastHandoverCheck = loop.fpsStart = now;
  loop.frameNumber = 0;
  loop.screenshotTrigger = -1;
  loop.recentEventFrames = 3;
  loop.framesSinceFps = 0;
  loop.firstPass = true;
  loop.state = 1;
}

void runPass(AppContext& app, MainLoopState& loop) {
  ShellState& shell = shellOf(app);
  beginProfilerFrame(viewsOf(app).loopProfiler);
  handleEvents(app, loop);
  serveOtherWindows(app, loop);
  serveHandover(app, loop, secondsSinceStart());
  serveCloseButton(app);
  reapWindowProcesses(app);
  loop.state = 1;
  // A PDF of the manual being saved is finished (or given up) before the loop goes on.
  if (helpOf(app).pdfSavePending) waitForManualWork(app, kManualSaveWaitSeconds);
  if (windowHidden(*app.window)) {
    serveHiddenWindow(app);
    return;
  }
  const double now = secondsSinceStart();
  if (!loop.events.empty()) {
    loop.recentEventFrames = 3;
    shell.lastEventTime = app.ui->time;
  }
  for (const InputEvent& e : loop.events)
    if (e.kind == InputEventKind::focusIn) askDesktopThemeAgain(app);
  followSystemTheme(app, now);
  bool due = frameDue(app, loop);
  // Between frames a connected controller is still followed: what the window shows of it (a hold
  // or an alarm at the machine, a move started there) is drawn at once, not at the next idle frame,
  // while its repeated reports draw nothing.
  if (!due && machineConnected(app)) {
    updateMachine(app);
    due = frameDue(app, loop);
  }
  if (!due && now - loop.lastFrameTime < kIdleFrameSeconds) {
    viewsOf(app).stats.idlePasses += 1;
    loop.waitedIdle = true;
    shellWaitForInput(app, idleWaitMs(app, loop, now));
    return;
  }
  viewsOf(app).stats.idleFrame = !due;
  app.redrawRequested = false;
  if (loop.recentEventFrames > 0) loop.recentEventFrames -= 1;
  const double dt = now - loop.lastFrameTime;
  loop.lastFrameTime = now;
  const bool afterIdle = loop.waitedIdle;
  loop.waitedIdle = false;
  drawAndPresent(app, loop, now, dt, afterIdle);
}

void runQuitSequence(AppContext& app, MainLoopState& loop) {
  // A save on its way is written whole before the program ends.
  stopProjectSaver();
  stopCalcWorker();
  stopPassSummaryWorker();
  stopTraceWorker();
  stopExampleWorker();
  stopSmoothingWorker();
  stopInlayWorker();
  closeAllOwnWindows(app);
  // The probing picture's GPU objects go while the main window's context is still there.
  releaseProbeAnimation();
  releasePictureJob(app);
  if (helpOf(app).pdfSavePending) waitForManualWork(app, kManualSaveWaitSeconds);
  stopManualBuilder();
  if (machineConnected(app) || machineConnecting(app))
    postDisconnect();
  releaseKeepAwake();
  saveMachinesAndSelection(app);
  saveSettings(app);
  saveTools(app);
  releaseInstanceLock(app.configDir + "/running.lock");
  stopUpdater();
  // The last step: the installed version starts once this one has put everything away.
  restartProgram(app);
  loop.state = -1;
}

void resumeMainLoop(AppContext& app, MainLoopState& loop) {
  if (loop.state == 0) startMainLoop(app, loop);
  if (loop.state == 1) {
    if (shellOf(app).quitRequested) {
      loop.state = 3;
    } else {
      // The first pass follows the start-up in the same resumption; later ones get one each.
      loop.state = 2;
      loop.firstPass = false;
      runPass(app, loop);
    }
  }
  if (loop.state == 3) runQuitSequence(app, loop);
}

void runMainLoop(const AppContextRef& app) {
  MainLoopState loop;
  while (loop.state != -1) resumeMainLoop(*app, loop);
}

}  // namespace mirsel
