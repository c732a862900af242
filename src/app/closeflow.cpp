#include "app/closeflow.h"

#include "actions/calcworker.h"
#include "actions/lifecycle.h"
#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "app/agreement.h"
#include "app/extrawindows.h"
#include "app/shell.h"
#include "dialogs/closeprompts.h"
#include "dialogs/dialogshooks.h"
#include "dialogs/jobsetup.h"
#include "document/document.h"
#include "machine/link.h"
#include "machinejobs/machinestate.h"
#include "panels/jobsetup.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "views/navigation3d.h"
#include "views/view2d.h"

namespace mirsel {

namespace {

// The after-stop step of the shell's job-save sequence: a stopped job's close waits for rest.
constexpr int32_t kCloseAfterStop = 5;

// A prompt that was open and closed this frame without an answer drops the request behind it, so
// that a later Save As closes nothing.
void dropCancelledRequest(ShellState& shell, bool wasOpen, bool open, const std::string& answer) {
  if (wasOpen && !open && answer.empty()) shell.pendingCloseReason.clear();
}

void actOnRunningPrompt(AppContext& app, ShellState& shell) {
  const bool wasOpen = jobRunningPromptOpen(app);
  const std::string answer = jobRunningPrompt(app);
  dropCancelledRequest(shell, wasOpen, jobRunningPromptOpen(app), answer);
  if (answer == "stop") {
    stopJob(app);
    // A quit goes on at once (the link resets the machine before it closes); anything else waits
    // for the machine to come to rest.
    if (closePromptsOf(app).runningReason == "quit") {
      shell.jobSaveState = 0;
      requestClose(app, "quit", true);
    } else {
      shell.jobSaveState = kCloseAfterStop;
    }
  } else if (answer == "save") {
    startQuitHold(app);
  }
}

void actOnUnsavedPrompt(AppContext& app, ShellState& shell) {
  const bool wasOpen = unsavedChangesPromptOpen(app);
  const std::string answer = unsavedChangesPrompt(app);
  dropCancelledRequest(shell, wasOpen, unsavedChangesPromptOpen(app), answer);
  if (answer == "discard") finishClose(app, closePromptsOf(app).unsavedReason);
  if (answer == "save") shell.saveThenClose = true;
}

}  // namespace

void requestClose(AppContext& app, const std::string& reason, bool force) {
  ShellState& shell = shellOf(app);
  // Whether anything is left unsaved is known once the saves on their way have ended.
  if (projectSavesPending(app)) {
    shell.closeAfterSaves = reason;
    shell.closeAfterSavesForce = force;
    return;
  }
  if (!force && jobStateActive(app.machineStatus.jobState)) {
    if (openJobRunningPrompt(app, reason)) shell.pendingCloseReason = reason;
    return;
  }
  // The agreement page covers every dialog and nothing below it can have been worked on yet, so a
  // quit before the agreement is the same refusal as "I do not agree": the program ends at once,
  // nothing is asked that could not be seen, and the recovery file stays for the next start.
  if (reason == "quit" && agreementPending(app)) {
    shell.quitRequested = true;
    return;
  }
  if (projectModified(app)) {
    if (openUnsavedChangesPrompt(app, reason)) shell.pendingCloseReason = reason;
    return;
  }
  finishClose(app, reason);
}

void finishClose(AppContext& app, const std::string& reasonGiven) {
  // A copy: the reason given may be the pending one, which is done with now.
  const std::string reason = reasonGiven;
  ShellState& shell = shellOf(app);
  shell.pendingCloseReason.clear();
  if (reason == "close") {
    newDocument(app, newJobStock(app.settings));
    app.document->modified = false;
    shell.welcomeShown = true;
    setStatus(app, "Closed the job");
  } else if (reason == "quit") {
    removeAutosave(app);
    shell.quitRequested = true;
  } else if (reason == "new") {
    loadJobSetup(app, true);
  } else if (reason.rfind("open:", 0) == 0) {
    const std::string path = reason.substr(5);
    requestOpenProject(app, path, "", false);
  }
}

void closePromptsStep(AppContext& app) {
  ShellState& shell = shellOf(app);
  actOnRunningPrompt(app, shell);
  actOnUnsavedPrompt(app, shell);
}

void jobSetupStep(AppContext& app) {
  if (!jobSetupWindow(app)) return;
  const JobSetupState& st = jobSetupOf(app);
  if (st.newJob)
    newDocument(app, st.form);
  else
    jobSetupCommand(app, st.form);
  if (!app.cutDataEdited) refreshToolCutData(app);
  zoomToFit2D(app);
  zoomToFit3D(app);
}

void installCloseFlow() {
  dialogsHooks().afterStopPending = [](AppContext& app) { return shellOf(app).jobSaveState == kCloseAfterStop; };
  dialogsHooks().jobProgramLoaded = [](AppContext& app) { return machineJobsOf(app).job != nullptr; };
}

}  // namespace mirsel
