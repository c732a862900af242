/*
 * Runs the two modal prompts that hold back a close, quit, new job or project opening until the
 * user answers. An open call stores the reason and raises the prompt's open flag; the matching
 * draw function, called each frame, builds its wording from that reason, returns the answer in the
 * frame of the click and lowers the flag itself. Both prompts live in one record made on first use
 * inside the dialogs' state. What the shell knows about the job comes through the hooks table.
 */
#include "dialogs/closeprompts.h"

#include "dialogs/dialogshooks.h"
#include "dialogs/dialogsstate.h"
#include "machine/link.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The file name of an "open:" reason's path, without its folder.
std::string closeReasonFileName(const std::string& reason) {
  // Skips the five characters of "open:", so closeReasonOpens must have accepted the reason first;
  // substr throws on a shorter text. "open:/jobs/sign.mirsel" ends as "sign.mirsel".
  const std::string path = reason.substr(5);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// With 0 as its last start position rfind can match at the front alone, which makes this a prefix
// test.
bool closeReasonOpens(const std::string& reason) { return reason.rfind("open:", 0) == 0; }

// The result is the subject of " stops the stream" in the prompt, so it has to stay a singular
// phrase. "quit" has no case of its own and takes the last line.
std::string runningPromptSubject(const std::string& reason) {
  if (reason == "new") return "Starting a new job";
  if (reason == "close") return "Closing the job";
  if (closeReasonOpens(reason)) return "Opening " + closeReasonFileName(reason);
  return "Closing Mirsel";
}

// The open test comes before the store, so a refused request changes nothing. The window object is
// made once and reused by later openings.
bool openClosePrompt(std::shared_ptr<DialogState>& dialog, std::string& stored, const std::string& reason) {
  if (!dialog) dialog = std::make_shared<DialogState>();
  if (dialog->open) return false;
  stored = reason;
  dialog->open = true;
  dialog->placed = false;
  return true;
}

// A footer button as wide as its text plus a margin of logical pixels (scaled).
double promptButtonWidth(UiContext& ui, const std::string& text, double margin) {
  return textWidth(ui, text, 0, 0) + margin * ui.scale;
}

// Holding and saving needs a job that is still streaming or held, its program, and no close
// already waiting for the machine to come to rest.
bool canSaveToResume(AppContext& app) {
  // The state is tested first, so the hooks are asked about a running or paused job only. With the
  // default hooks no program counts as loaded and the result is false.
  const JobState state = app.machineStatus.jobState;
  return (state == JobState::running || state == JobState::paused) && dialogsHooks().jobProgramLoaded(app) &&
         !dialogsHooks().afterStopPending(app);
}

}  // namespace

DialogsHooks& dialogsHooks() {
  static DialogsHooks hooks;
  return hooks;
}

ClosePromptsState& closePromptsOf(AppContext& app) {
  DialogsState& dialogs = dialogsOf(app);
  if (!dialogs.closePrompts) dialogs.closePrompts = std::make_shared<ClosePromptsState>();
  return *dialogs.closePrompts;
}

bool openJobRunningPrompt(AppContext& app, const std::string& reason) {
  ClosePromptsState& st = closePromptsOf(app);
  return openClosePrompt(st.running, st.runningReason, reason);
}

bool openUnsavedChangesPrompt(AppContext& app, const std::string& reason) {
  ClosePromptsState& st = closePromptsOf(app);
  return openClosePrompt(st.unsaved, st.unsavedReason, reason);
}

bool jobRunningPromptOpen(AppContext& app) {
  const ClosePromptsState& st = closePromptsOf(app);
  return st.running && st.running->open;
}

bool unsavedChangesPromptOpen(AppContext& app) {
  const ClosePromptsState& st = closePromptsOf(app);
  return st.unsaved && st.unsaved->open;
}

std::string closeQuestion(const std::string& reason) {
  if (reason == "close") return "Save them before closing the job?";
  if (reason == "quit") return "Save them before quitting?";
  if (reason == "new") return "Save them before starting a new job?";
  if (closeReasonOpens(reason)) return "Save them before opening " + closeReasonFileName(reason) + "?";
  return "Save them first?";
}

std::string jobRunningPrompt(AppContext& app) {
  ClosePromptsState& st = closePromptsOf(app);
  if (!st.running || !st.running->open || !app.ui) return {};
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Put back after the dialog whether or not beginDialog succeeded, so the label set inside does
  // not carry over to what is drawn next.
  const std::string savedContext = ui.contextLabel;
  std::string answer;
  if (beginDialog(ui, "jobquit", "A job is running", st.running, 580 * s, 190 * s, kStandardDialog)) {
    ui.contextLabel = "machine";  // the dialog starts without one
    paragraph(ui,
              "A job is streaming to the machine. " + runningPromptSubject(st.runningReason) +
                  " stops the stream: the machine holds, then resets. Save to resume later holds the job and saves "
                  "it, where it stands and the stock as cut so far, to a .mirseljob file first; Load saved job... in "
                  "the Run tab carries on from there another day.");
    dialogFooter(ui, 0);
    const std::string keep = "Keep running", save = "Save to resume later...";
    const std::string stop = st.runningReason == "quit" ? "Stop the job and close" : "Stop the job";
    // Four columns for the four widgets below, in the same order; the empty label takes the first.
    // The save button also carries an icon, and has the wider margin.
    beginRow(ui, rowHeight(ui),
             {-1, promptButtonWidth(ui, keep, 24), promptButtonWidth(ui, save, 46), promptButtonWidth(ui, stop, 24)});
    label(ui, "");
    const bool kept = button(ui, keep);
    if (button(ui, save, ButtonKind::primary, Icon::save, 0, !canSaveToResume(app))) answer = "save";
    if (button(ui, stop, ButtonKind::danger)) answer = "stop";
    endRow(ui);
    endDialog(ui);
    // "Keep running" closes the prompt yet returns "", just like a frame without a press;
    // jobRunningPromptOpen tells the two apart.
    if (kept || !answer.empty()) st.running->open = false;
  }
  ui.contextLabel = savedContext;
  return answer;
}

std::string unsavedChangesPrompt(AppContext& app) {
  ClosePromptsState& st = closePromptsOf(app);
  if (!st.unsaved || !st.unsaved->open || !app.ui) return {};
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  std::string answer;
  if (beginDialog(ui, "quit", "Unsaved changes", st.unsaved, 460 * s, 180 * s, kStandardDialog)) {
    paragraph(ui, "The project has unsaved changes. " + closeQuestion(st.unsavedReason));
    dialogFooter(ui, 0);
    beginRow(ui, rowHeight(ui), {-1, 100 * s, 100 * s, 100 * s});
    label(ui, "");
    const bool cancelled = button(ui, "Cancel");
    if (button(ui, "Don't save", ButtonKind::danger)) answer = "discard";
    if (button(ui, "Save", ButtonKind::primary)) answer = "save";
    endRow(ui);
    endDialog(ui);
    // Cancel also returns "", so a caller sees it as the prompt no longer being open.
    if (cancelled || !answer.empty()) st.unsaved->open = false;
  }
  return answer;
}

}  // namespace mirsel
