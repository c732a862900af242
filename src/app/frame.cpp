#include "app/frame.h"
#include "app/furniture.h"

#include <optional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/autosave.h"
#include "actions/collect.h"
#include "actions/imagetrace.h"
#include "actions/importpreview.h"
#include "actions/commandstate.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "actions/modelcommands.h"
#include "actions/nesting.h"
#include "actions/texttoolkeys.h"
#include "actions/tiltfade.h"
#include "clipart/clipdialog.h"
#include "clipart/clippack.h"
#include "clipart/clipthumbs.h"
#include "dialogs/about.h"
#include "dialogs/gcodepreview.h"
#include "dialogs/jobsetup.h"
#include "dialogs/materialdb.h"
#include "dialogs/preferences.h"
#include "dialogs/tooldb.h"
#include "machineui/gamepadsetup.h"
#include "panels/componentpreviews.h"
#include "panels/fitmodel.h"
#include "panels/formtooldesigner.h"
#include "panels/openfiles.h"
#include "posteditor/posteditor.h"
#include "print/printdialog.h"
#include "print/quotedoc.h"
#include "print/quotewindow.h"
#include "print/sheetswindow.h"
#include "help/helpstate.h"
#include "help/noteswindow.h"
#include "help/printmanual.h"
#include "services/contextcapture.h"
#include "services/crashdialog.h"
#include "services/crashsend.h"
#include "services/updatedialog.h"
#include "services/updater.h"
#include "state/libraries.h"
#include "ui/dialogs.h"
#include "views/view2d.h"
#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "actions/reachworker.h"
#include "actions/simstart.h"
#include "actions/stalecheck.h"
#include "app/closeflow.h"
#include "app/dialogresults.h"
#include "app/dialogsetup.h"
#include "app/extrawindows.h"
#include "app/jobfit.h"
#include "app/agreement.h"
#include "app/examples.h"
#include "app/layout.h"
#include "app/menus.h"
#include "app/modalwindows.h"
#include "app/savequit.h"
#include "app/shortcuts.h"
#include "app/shell.h"
#include "app/splash.h"
#include "app/startpages.h"
#include "app/welcome.h"
#include "base/errors.h"
#include "document/objects.h"
#include "fonts/registry.h"
#include "machineui/jogpad.h"
#include "machineui/machinescan.h"
#include "machineui/machinesetup.h"
#include "machineui/controllersettings.h"
#include "gpu/gpu.h"
#include "panels/inlaywizard.h"
#include "panels/mouldingsections.h"
#include "panels/simstepdown.h"
#include "panels/viewmenuhost.h"
#include "platform/window.h"
#include "state/machines.h"
#include "state/settingsdialog.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/navigation3d.h"
#include "views/viewsstate.h"
#include "machinejobs/machinestate.h"
#include "help/contexthelp.h"

namespace mirsel {

namespace {

// Number fields may name the job's size: "x" its width, "y" its height and "z" its thickness, from
// the Job Setup window's job while that window is open.
void setNumberFieldNames(AppContext& app) {
  const JobSetupState& setup = jobSetupOf(app);
  const bool editing = setup.dialog && setup.dialog->open;
  if (!editing && !app.document) return;
  const Job& job = editing ? setup.form : app.document->job;
  app.ui->numberNames = {{"x", job.width}, {"y", job.height}, {"z", job.thickness}};
}


// The shell's one monotonic clock, which the main loop's own timings read as well.
double nowMs() { return secondsSinceStart() * 1000; }

// A change of the UI scale or of the window's scale keeps the side panels' share of the window.
void followScales(AppContext& app) {
  ShellState& shell = shellOf(app);
  UiContext& ui = *app.ui;
  const double wanted = app.settings.uiScale;
  if (ui.zoom != wanted) {
    if (ui.zoom > 0) {
      app.leftWidth *= wanted / ui.zoom;
      app.rightWidth *= wanted / ui.zoom;
    }
    ui.zoom = wanted;
  }
  const double windowScale = app.window->scale;
  if (windowScale != shell.lastWindowScale) {
    if (windowScale > 0 && shell.lastWindowScale > 0) {
      app.leftWidth *= windowScale / shell.lastWindowScale;
      app.rightWidth *= windowScale / shell.lastWindowScale;
    }
    shell.lastWindowScale = windowScale;
  }
}

void beginFramePhase(AppContext& app, double dt) {
  beginProfilerFrame(app.profiler);
  followScales(app);
  beginUiFrame(*app.ui, dt);
  markPhase(app.profiler, "begin frame");
}

void helpAndPrintingPhase(AppContext& app) {
  FontRegistry& fonts = fontRegistry();
  if (!fonts.warning.empty()) {
    setStatus(app, fonts.warning);
    fonts.warning.clear();
  }
  pollManualResults(app);
  pollPrint(app);
  quoteUpkeep(app);
  // Drawn before the dialogs' phase, so that the file chooser its Save PDF... opens stacks above it.
  sheetsWindow(app);
  pollUpdater(app);
  pollExampleDownload(app);
  collectPackResults(app);
  clipartFrame(app);
  pollCrashSend(app);
  captureContext(app, false);
  ShellState& shell = shellOf(app);
  if (shell.needsAgreement && !splashAnimating(app)) {
    shell.needsAgreement = false;
    openAgreementPage(app, true);
  }
  if (shouldOpenCrashDialog(app)) openCrashDialog(app);
  markPhase(app.profiler, "help, printing");
}

void followSelection(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (app.document) {
    syncSelectionOrder(*app.document);
    const int32_t last = lastSelectedId(*app.document);
    if (last != shell.seenSelectedId) {
      shell.seenSelectedId = last;
      if (last != 0) app.edit.componentPickedLast = false;
    }
  }
  const int32_t active = actionsOf(app).activeComponentId;
  if (active != shell.lastActiveComponent) {
    shell.lastActiveComponent = active;
    if (active != 0) app.edit.componentPickedLast = true;
  }
}

// A close that waited for the saves on their way is asked again once they are collected.
void closeAfterSaves(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (shell.closeAfterSaves.empty() || projectSavesPending(app)) return;
  const std::string reason = std::move(shell.closeAfterSaves);
  shell.closeAfterSaves.clear();
  requestClose(app, reason, shell.closeAfterSavesForce);
}

void saveThenClose(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (!shell.saveThenClose) return;
  shell.saveThenClose = false;
  if (app.document && app.document->path.empty()) {
    saveCommand(app, false);
  } else {
    const bool started = startProjectSave(app, app.document->path, [](AppContext& app, bool) {
      ShellState& shell = shellOf(app);
      // A failed save keeps the project, and so does a change made while it ran; the close is off
      // then, so that no later save carries it out.
      if (!projectModified(app))
        finishClose(app, shell.pendingCloseReason);
      else
        shell.pendingCloseReason.clear();
    });
    if (!started) shell.pendingCloseReason.clear();
  }
}

void followSheetAndForm(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (app.document &&
      (app.document->activeSheet != shell.lastSheet || app.document->activeSide != shell.lastSide)) {
    if (app.formKind == FormKind::preview) resimulateForSide(app);
    closeFormOfOtherSheet(app);
    shell.lastSheet = app.document->activeSheet;
    shell.lastSide = app.document->activeSide;
  }
  if (app.formKind != shell.lastFormKind) {
    if (shell.lastFormKind == FormKind::preview) stopPreviewPlayback(app);
    if (app.formKind == FormKind::preview) enterPreview(app);
    shell.lastFormKind = app.formKind;
  }
}

void selectionPhase(AppContext& app) {
  routeModalDialogs(app);
  dropStalePicks(app);
  followSelection(app);
  syncDocumentUnits(app);
  turnOffClosedFormPicks(app);
  cancelDockDragOnEscape(app);
  setNumberFieldNames(app);
  saveThenClose(app);
  followSheetAndForm(app);
  syncComponentVisibility(app);
  markPhase(app.profiler, "selection, layers");
}

void machinePhase(AppContext& app) {
  updateMachine(app);
  releaseHeldJog(app);
  updateMachineScan(app);
  markPhase(app.profiler, "machine");
}

void clipboardPhase(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (app.edit.mainView == MainView::machine && !machineConnected(app) && !machineConnecting(app) && !jobActive(app))
    app.edit.mainView = MainView::model3D;
  const bool focused = app.window->focused;
  if (focused != shell.lastFocus) {
    shell.lastFocus = focused;
    if (focused) refreshPasteable(app);
  }
  markPhase(app.profiler, "clipboard");
}

void shortcutsPhase(AppContext& app) {
  textToolKeys(app);
  handleShortcuts(app);
  followFormPanel(app);
  markPhase(app.profiler, "shortcuts");
}

void workersPhase(AppContext& app) {
  importPreviewFrameSteps(app);
  updateActiveModel(app);
  collectBackgroundResults(app, app.ui->time);
  collectProjectSaves(app);
  closeAfterSaves(app);
  pollPassSummary(app);
  watchMoveOptions(app);
  updateModelImport(app);
  processPendingOpens(app);
  fitJobOnceOpened(app);
  pollTrace(app);
  componentPreviewFrameStep(app);
  tiltFadeFrameStep(app);
  fitModelFrameStep(app);
  pollNest(app);
  markPhase(app.profiler, "workers");
}

void staleCheckPhase(AppContext& app, double dt) {
  ShellState& shell = shellOf(app);
  if (shell.fitViewsPending && viewsOf(app).viewRect.w > 0) {
    shell.fitViewsPending = false;
    zoomToFit2D(app);
    zoomToFit3D(app);
  }
  const double now = app.ui->time;
  if (now - shell.lastStaleCheck > 0.5 && app.document && !app.document->toolpaths.empty() && !actionsOf(app).projectLoading) {
    shell.lastStaleCheck = now;
    markStaleToolpaths(app);
    scheduleReachChecks(app);
  }
  autosaveStep(app, dt);
  markPhase(app.profiler, "stale check, autosave");
}

// The milliseconds the views reported drawing; 0 for the welcome page.
double welcomeOrViewsPhase(AppContext& app) {
  if (shellOf(app).welcomeShown) {
    const double top = app.ui->theme.menuBarHeight * app.ui->scale;
    drawWelcomeHost(app, {0, top, app.ui->windowW, app.ui->windowH - top});
    drawMenuBar(app, {0, 0, app.ui->windowW, app.ui->theme.menuBarHeight * app.ui->scale});
    markPhase(app.profiler, "welcome page");
    return 0;
  }
  releaseWelcomeThumbnails(app);
  return drawViews(app);
}

void ownWindowsPhase(AppContext& app) {
  inlayWizardFrame(app);
  drawOwnWindows(app);
  markPhase(app.profiler, "own windows");
}

// While the agreement waits for its answer, the frame's keys are its page's alone: the shortcuts,
// the views, the panels and any prompt the page covers never see them, typed text reaches no field
// behind it, and Tab moves no focus there. Taken before the frame begins; given back to the page.
std::optional<std::vector<KeyPress>> keepKeysForAgreement(AppContext& app) {
  if (!agreementPending(app)) return std::nullopt;
  UiContext& ui = *app.ui;
  std::vector<KeyPress> keys = std::move(ui.keyEvents);
  ui.keyEvents.clear();
  ui.typedText.clear();
  ui.tabPending = false;
  return keys;
}

void dialogsPhase(AppContext& app, std::optional<std::vector<KeyPress>>& agreementKeys) {
  drawNotesWindow(app);
  jobSetupStep(app);
  applyToolPick(app, toolDatabaseWindow(app));
  materialDatabaseStep(app);
  drawPostEditor(app);
  settingsTransferDialog(app);
  runQuitHold(app);
  drawPrintManual(app);
  dialogBoxesStep(app);
  aboutWindow(app);
  drawExampleDialog(app);
  drawProjectNotice(app);
  fitModelWizard(app);
  const std::string update = updateDialog(app);
  if (update == "quit" || update == "restart") requestClose(app, "quit", false);
  closePromptsStep(app);
  inlayWizard(app);
  formToolDesigner(app);
  guideLineDialog(app);
  clipDialog(app);
  gcodePreviewWindow(app);
  machineSetupDialog(app);
  gamepadSetupDialog(app);
  quoteWindow(app);
  controllerSettingsDialog(app);
  preferencesWindow(app);
  printDialog(app);
  crashDialog(app);
  // Modal windows stack in the order they are drawn: the file chooser comes after every window that
  // can open it, so that it stands above it.
  fileChooserStep(app);
  if (agreementKeys) app.ui->keyEvents = std::move(*agreementKeys);
  drawAgreementPage(app);
  markPhase(app.profiler, "dialogs");
}

void helpCardPhase(AppContext& app) {
  openHelpForKey(app);
  drawHelpCard(app);
  drawTooltip(*app.ui);
  drawWaitingOverlay(app);
  markPhase(app.profiler, "help card, tooltips");
}

}  // namespace

double smoothed(double old, double value) { return old > 0 ? 0.9 * old + 0.1 * value : value; }

void autosaveStep(AppContext& app, double dt) {
  ShellState& shell = shellOf(app);
  const double minutes = app.settings.autosaveMinutes;
  if (!(minutes > 0)) return;
  shell.autosaveClock += dt;
  if (shell.autosaveClock < minutes * 60) return;
  if (!(app.ui->time - shell.lastEventTime > 1.5) || app.edit.dragMode != 0 || app.edit.simPlaying ||
      app.edit.simRunningToEnd)
    return;
  shell.autosaveClock = 0;
  const double t0 = nowMs();
  // The frame pays for the snapshot only; the file is written on the save thread.
  if (startAutosave(app, [](AppContext& app, bool written) {
        if (written) setStatus(app, "Autosaved");
      }))
    viewsOf(app).stats.autosaveMs = nowMs() - t0;
}

void drawFrame(AppContext& app, double dt) {
  FrameStats& stats = viewsOf(app).stats;
  const double start = nowMs();
  std::optional<std::vector<KeyPress>> agreementKeys = keepKeysForAgreement(app);
  beginFramePhase(app, dt);
  helpAndPrintingPhase(app);
  selectionPhase(app);
  machinePhase(app);
  clipboardPhase(app);
  shortcutsPhase(app);
  workersPhase(app);
  staleCheckPhase(app, dt);
  const double viewsMs = welcomeOrViewsPhase(app);
  ownWindowsPhase(app);
  dialogsPhase(app, agreementKeys);
  helpCardPhase(app);
  stats.uiMs = smoothed(stats.uiMs, nowMs() - start - viewsMs);
  const double endStart = nowMs();
  endUiFrame(*app.ui);
  stats.endFrameMs = smoothed(stats.endFrameMs, nowMs() - endStart);
  stats.canvasVertices = app.canvas->lastVertexCount;
  stats.canvasBatches = app.canvas->lastDrawCount;
  setWindowTitle(*app.window, mainWindowTitle(app));
}

bool reportFrameError(AppContext& app, std::exception_ptr error) {
  bool memoryFreed = false;
  try {
    std::rethrow_exception(error);
  } catch (const GpuLostError&) {
    return false;
  } catch (const GpuMemoryError& e) {
    memoryFreed = stepDownSimResolution(app);
    if (!memoryFreed && !recordCaughtError(app, e)) return false;
  } catch (const std::exception& e) {
    if (!recordCaughtError(app, e)) return false;
  } catch (...) {
    return false;
  }
  if (app.ui) dropFrameInput(*app.ui);
  gpuEndFrame();
  if (memoryFreed) gpuFinish();
  app.redrawRequested = true;
  return true;
}

}  // namespace mirsel
