#include "app/frame.h"

#include <string>

#include "app/seams.h"
#include "app/shell.h"
#include "base/errors.h"
#include "document/objects.h"
#include "fonts/registry.h"
#include "gpu/gpu.h"
#include "platform/window.h"
#include "state/machines.h"
#include "state/settingsdialog.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {

namespace {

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
  seams::helpFrameStep(app);
  seams::printFrameStep(app);
  seams::quoteFrameStep(app);
  seams::updaterFrameStep(app);
  seams::exampleDownloadStep(app);
  seams::clipartPackResults(app);
  seams::clipartFrameStep(app);
  seams::crashReportSenderStep(app);
  seams::crashReportWatch(app);
  ShellState& shell = shellOf(app);
  if (shell.needsAgreement && !seams::splashAnimating(app)) {
    shell.needsAgreement = false;
    seams::openAgreementPage(app);
  }
  if (seams::shouldOfferCrashReports(app)) seams::openCrashDialog(app);
  markPhase(app.profiler, "help, printing");
}

void followSelection(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (app.document) {
    syncSelectionOrder(*app.document);
    const int32_t last = lastSelectedId(*app.document);
    if (last != shell.seenSelectedId) {
      shell.seenSelectedId = last;
      if (last != 0) shell.componentPickedLast = false;
    }
  }
  if (shell.activeComponent != shell.lastActiveComponent) {
    shell.lastActiveComponent = shell.activeComponent;
    if (shell.activeComponent != 0) shell.componentPickedLast = true;
  }
}

void saveThenClose(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (!shell.saveThenClose) return;
  shell.saveThenClose = false;
  if (app.document && app.document->path.empty()) {
    seams::saveCommand(app);
  } else {
    seams::saveProject(app);
    if (app.document && !app.document->modified) seams::finishClose(app, shell.pendingCloseReason);
  }
}

void followSheetAndForm(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (app.document &&
      (app.document->activeSheet != shell.lastSheet || app.document->activeSide != shell.lastSide)) {
    if (app.formKind == fkPreview) seams::resetPreviewSimulation(app);
    seams::closeFormOnOtherSheet(app);
    shell.lastSheet = app.document->activeSheet;
    shell.lastSide = app.document->activeSide;
  }
  if (app.formKind != shell.lastFormKind) {
    if (shell.lastFormKind == fkPreview) seams::stopPreviewSimulation(app);
    if (app.formKind == fkPreview) seams::startPreviewSimulation(app);
    shell.lastFormKind = app.formKind;
  }
}

void selectionPhase(AppContext& app) {
  seams::routeModalDialogs(app);
  seams::clearStaleFormPicks(app);
  followSelection(app);
  syncDocumentUnits(app);
  seams::turnOffClosedFormPicks(app);
  seams::cancelDockDragOnEscape(app);
  seams::setNumberFieldNames(app);
  saveThenClose(app);
  followSheetAndForm(app);
  seams::layerBookkeeping(app);
  seams::componentBookkeeping(app);
  markPhase(app.profiler, "selection, layers");
}

void machinePhase(AppContext& app) {
  seams::machineStep(app);
  seams::findMachinesPanel(app);
  markPhase(app.profiler, "machine");
}

void clipboardPhase(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (shell.mainView == 2 && !machineConnected(app) && !seams::machineConnecting(app) &&
      !seams::jobActive(app))
    shell.mainView = 1;
  const bool focused = app.window->focused;
  if (focused != shell.lastFocus) {
    shell.lastFocus = focused;
    if (focused) seams::checkClipboardOnFocus(app);
  }
  markPhase(app.profiler, "clipboard");
}

void shortcutsPhase(AppContext& app) {
  seams::textToolKeys(app);
  seams::keyboardShortcuts(app);
  seams::followFormPanel(app);
  markPhase(app.profiler, "shortcuts");
}

void workersPhase(AppContext& app) {
  seams::importMeshFormSteps(app);
  seams::updateReliefs(app);
  seams::collectBackgroundResults(app);
  seams::pollPassSummary(app);
  seams::applyMovePreferences(app);
  seams::pendingFileImports(app);
  seams::pendingClipImports(app);
  seams::collectTraceResults(app);
  seams::componentPreviewSteps(app);
  seams::endFitPreview(app);
  seams::collectNestingResults(app);
  markPhase(app.profiler, "workers");
}

void staleCheckPhase(AppContext& app, double dt) {
  ShellState& shell = shellOf(app);
  if (shell.fitViewsPending && seams::viewWidth2D(app) > 0) {
    shell.fitViewsPending = false;
    seams::zoomToFit2D(app);
    seams::zoomToFit3D(app);
  }
  const double now = app.ui->time;
  if (now - shell.lastStaleCheck > 0.5 && seams::hasToolpaths(app) && !shell.projectLoading) {
    shell.lastStaleCheck = now;
    seams::markStaleToolpaths(app);
  }
  autosaveStep(app, dt);
  markPhase(app.profiler, "stale check, autosave");
}

// The milliseconds the views reported drawing; 0 for the welcome page.
double welcomeOrViewsPhase(AppContext& app) {
  if (shellOf(app).welcomeShown) {
    seams::drawWelcomePage(app);
    seams::drawMenuBar(app);
    markPhase(app.profiler, "welcome page");
    return 0;
  }
  seams::releaseWelcomeThumbnails(app);
  return seams::drawViews(app);
}

void ownWindowsPhase(AppContext& app) {
  seams::inlayWizardStep(app);
  seams::drawOwnWindows(app);
  markPhase(app.profiler, "own windows");
}

void dialogsPhase(AppContext& app) {
  ShellState& shell = shellOf(app);
  seams::projectNotesWindow(app);
  seams::jobSetupWindow(app);
  seams::toolAndMaterialWindows(app);
  settingsTransferDialog(app);
  seams::runQuitHold(app);
  seams::collectDialogResults(app);
  seams::aboutWindow(app);
  seams::exampleDownloadDialog(app);
  seams::fitModelWindow(app);
  const std::string update = seams::updateDialog(app);
  if (update == "quit" || update == "restart") seams::requestClose(app, "quit");
  const std::string running = seams::jobRunningPrompt(app);
  if (running == "stop") {
    seams::stopJob(app);
    if (shell.pendingCloseReason == "quit") {
      shell.jobSaveState = 0;
      seams::requestClose(app, "quit");
    } else {
      shell.jobSaveState = 5;
    }
  } else if (running == "save") {
    seams::startQuitHold(app);
  }
  const std::string unsaved = seams::unsavedChangesPrompt(app);
  if (unsaved == "discard") seams::finishClose(app, shell.pendingCloseReason);
  if (unsaved == "save") shell.saveThenClose = true;
  seams::machineAndSheetWindows(app);
  seams::preferencesWindow(app);
  seams::printDialog(app);
  seams::crashDialog(app);
  seams::agreementPage(app);
  markPhase(app.profiler, "dialogs");
}

void helpCardPhase(AppContext& app) {
  seams::helpCard(app);
  drawTooltip(*app.ui);
  seams::drawWaitingOverlay(app);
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
  if (!(app.ui->time - shell.lastEventTime > 1.5) || shell.dragMode != 0 || shell.simPlaying ||
      shell.simRunningToEnd)
    return;
  shell.autosaveClock = 0;
  const double t0 = nowMs();
  if (seams::writeAutosave(app)) {
    shell.stats.autosaveMs = nowMs() - t0;
    setStatus(app, "Autosaved");
  }
}

void drawFrame(AppContext& app, double dt) {
  ShellState& shell = shellOf(app);
  const double start = nowMs();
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
  dialogsPhase(app);
  helpCardPhase(app);
  shell.stats.uiMs = smoothed(shell.stats.uiMs, nowMs() - start - viewsMs);
  const double endStart = nowMs();
  endUiFrame(*app.ui);
  shell.stats.endFrameMs = smoothed(shell.stats.endFrameMs, nowMs() - endStart);
  shell.stats.canvasVertices = app.canvas->lastVertexCount;
  shell.stats.canvasBatches = app.canvas->lastDrawCount;
  setWindowTitle(*app.window, seams::windowTitle(app));
}

bool reportFrameError(AppContext& app, std::exception_ptr error) {
  bool memoryFreed = false;
  try {
    std::rethrow_exception(error);
  } catch (const GpuLostError&) {
    return false;
  } catch (const GpuMemoryError& e) {
    memoryFreed = seams::lowerSimResolution(app);
    if (!memoryFreed && !seams::recordCaughtError(app, e.what())) return false;
  } catch (const std::exception& e) {
    if (!seams::recordCaughtError(app, e.what())) return false;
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
