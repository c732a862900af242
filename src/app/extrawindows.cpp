#include "app/extrawindows.h"

#include <functional>
#include <memory>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/projectsave.h"
#include "app/closeflow.h"
#include "app/dialogresults.h"
#include "app/ownwindows.h"
#include "app/savequit.h"
#include "app/shell.h"
#include "dialogs/filechooser.h"
#include "dialogs/gcodepreview.h"
#include "dialogs/preferences.h"
#include "dialogs/tooldb.h"
#include "machine/link.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/machinestate.h"
#include "machine/profiles.h"
#include "machineui/gamepadsetup.h"
#include "machineui/machinesetup.h"
#include "panels/formtooldesigner.h"
#include "panels/inlaywizard.h"
#include "posteditor/posteditor.h"
#include "print/quotewindow.h"
#include "print/sheetswindow.h"
#include "help/noteswindow.h"
#include "help/printmanual.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/machines.h"
#include "state/settingsseams.h"
#include "ui/dialogs.h"

namespace mirsel {

namespace {

struct DialogWindow {
  DialogWindowRow row;
  std::function<std::shared_ptr<DialogState>(AppContext&)> state;
  std::function<void(AppContext&)> draw;
};

// The dialogs that can live in extra windows, in the order they are served each frame.
const std::vector<DialogWindow>& dialogWindows() {
  static const std::vector<DialogWindow> table = {
      {{"Project Notes", 820, 640},
       notesWindowState, drawNotesWindow},
      {{"G-code Preview", 620, 520},
       [](AppContext& a) { return gcodePreviewOf(a).dialog; }, gcodePreviewWindow},
      {{"Tool Database", 860, 680},
       [](AppContext& a) { return toolDbOf(a).window; },
       [](AppContext& a) { applyToolPick(a, toolDatabaseWindow(a)); }},
      {{"Print Manual", 900, 720},
       printManualState, drawPrintManual},
      {{"Machine Setup", 820, 640},
       [](AppContext& a) { return machineSetupWindow(a); },
       [](AppContext& a) { machineSetupDialog(a); }},
      {{"Gamepad Setup", 660, 720},
       gamepadSetupState, gamepadSetupDialog},
      {{"Inlay Wizard", 1100, 800},
       inlayWizardDialog, inlayWizard},
      {{"Setup and Tool Sheets", 960, 720},
       sheetsWindowState, sheetsWindow},
      {{"Quote", 1120, 760},
       quoteDialogState, quoteWindow},
      {{"Preferences", 800, 680},
       [](AppContext& a) { return preferencesOf(a).dialog; }, preferencesWindow},
      {{"Post Processor Editor", 1180, 740},
       [](AppContext& a) { return postEditorOf(a).window; }, drawPostEditor},
      {{"Form Tool Designer", 980, 660},
       formToolDialog, formToolDesigner},
  };
  return table;
}

std::string windowTitleOf(AppContext& app, const DialogWindow& dialog) {
  if (&dialog == &dialogWindows().back()) return formToolWindowTitle(app);
  return dialog.row.name;
}

void holding(AppContext& app, ShellState& shell) {
  const JobState state = app.machineStatus.jobState;
  if (state == JobState::running || (state == JobState::paused && fileWorkerBusy(app))) return;
  if (state != JobState::paused) {
    shell.jobSaveState = 0;
    setStatus(app, "The job ended before it held: nothing to save");
    return;
  }
  shell.jobSaveState = 2;
  const std::shared_ptr<const JobProgram>& job = machineJobsOf(app).job;
  const std::string name = safeFileStem(job ? job->name : std::string()) + ".mirseljob";
  chooseFile(app, FilePurpose::saveJobAtPoint, {".mirseljob"}, name, "");
}

void asking(AppContext& app, ShellState& shell) {
  if (sharedDialogOpen(app, sdFileChooser)) return;
  shell.jobSaveState = 0;
  setStatus(app, "Not saved: the job is held and Mirsel stays open");
}

void saved(AppContext& app, ShellState& shell) {
  if (shell.pendingCloseReason == "quit") {
    shell.jobSaveState = 0;
    requestClose(app, "quit", true);
  } else {
    shell.jobSaveState = 5;
  }
}

void closingAfterJob(AppContext& app, ShellState& shell) {
  if (jobStateActive(app.machineStatus.jobState)) return;
  shell.jobSaveState = 0;
  if (machineConnected(app)) disconnectMachine(app);
  unloadJob(app);
  requestClose(app, shell.pendingCloseReason, true);
}

}  // namespace

void drawOwnWindows(AppContext& app) {
  const bool wanted = app.settings.ownWindows;
  for (const DialogWindow& dialog : dialogWindows()) {
    const std::shared_ptr<DialogState> state = dialog.state(app);
    if (!state) continue;
    if (state->open && !state->poppedOut && wanted) {
      openOwnWindowFor(app, state, windowTitleOf(app, dialog), dialog.row.width, dialog.row.height, dialog.draw);
    } else if (state->poppedOut && !wanted) {
      if (const OwnWindowRef own = findOwnWindowByOwner(app, state.get())) closeOwnWindow(app, *own);
    }
  }
}

void applyToolPick(AppContext& app, int32_t index) {
  if (index < 0) return;
  const int purpose = toolDbOf(app).purpose;
  if (purpose == 1) {
    app.toolIndex = index;
    refreshToolCutData(app);
  } else if (purpose == 2) {
    actionsOf(app).operation.clearanceToolIdx = index + 1;
  }
  app.redrawRequested = true;
}

void startQuitHold(AppContext& app) {
  if (app.machineStatus.jobState == JobState::running) pauseJob(app);
  shellOf(app).jobSaveState = 1;
  setStatus(app, "Holding the job to save it");
}

void runQuitHold(AppContext& app) {
  ShellState& shell = shellOf(app);
  switch (shell.jobSaveState) {
    case 1: holding(app, shell); break;
    case 2: asking(app, shell); break;
    case 4: saved(app, shell); break;
    case 5: closingAfterJob(app, shell); break;
    default: break;
  }
}

std::string mainWindowTitle(AppContext& app) {
  if (shellOf(app).welcomeShown) return "Mirsel - Welcome";
  if (!app.document) return "Mirsel";
  const DocumentData& doc = *app.document;
  const std::string name = doc.path.empty() ? doc.job.name : fileNameOf(doc.path);
  return "Mirsel - " + name + (projectModified(app) ? "*" : "");
}

}  // namespace mirsel
