/*
 * Draws the shared dialogs in the window that owns them and runs what their answers ask for. A
 * chosen path is matched by the purpose the chooser was opened for, a confirm key by exact text or
 * prefix, each against a table searched from the front. Actions run at once, inside the drawing
 * pass, so the steps here allow for an action that opens another dialog. A close that waits for a
 * Save As travels as a reason in the shell state: a successful save takes it up, and a chooser
 * that goes without a path drops it.
 */
#include "app/dialogresults.h"

#include <charconv>
#include <exception>
#include <functional>

#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "actions/recalc.h"
#include "actions/savegcode.h"
#include "actions/toolpathlists.h"
#include "actions/vectorexport.h"
#include "app/componentexport.h"
#include "app/closeflow.h"
#include "app/jobfit.h"
#include "app/messagebox.h"
#include "app/ownwindows.h"
#include "app/recovery.h"
#include "app/savequit.h"
#include "print/printdialog.h"
#include "print/quotedoc.h"
#include "print/sheetdoc.h"
#include "help/notesstore.h"
#include "help/printmanual.h"
#include "app/shell.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "clipart/clipfileops.h"
#include "clipart/clippack.h"
#include "codecs/png.h"
#include "dialogs/boxes.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/filechooser.h"
#include "dialogs/tooldb.h"
#include "dialogs/tooldbpages.h"
#include "machinejobs/savedjob.h"
#include "machinejobs/startjob.h"
#include "machineui/controllersettings.h"
#include "panels/importmodelform.h"
#include "panels/machiningtime.h"
#include "panels/openfiles.h"
#include "panels/passeditor.h"
#include "posteditor/posteditor.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/settings.h"
#include "state/settingsdialog.h"
#include "services/crashdialog.h"
#include "state/settingstransfer.h"
#include "ui/context.h"
#include "ui/dialogs.h"

namespace mirsel {

namespace {

// ---- the dialogs' owners ----

// The window record of a dialog whose owner the toolkit keeps (a dialog drawn in a window that is
// not its owner's stays hidden there). Made when missing, so that an owner can be set before the
// dialog's first frame.
std::shared_ptr<DialogState>& ownedRecord(AppContext& app, SharedDialog dialog) {
  DialogsState& dialogs = dialogsOf(app);
  // Anything but the chooser and the message box gets the confirm box's record, so the print
  // dialog must not come this far; ownerSlot answers for it first.
  std::shared_ptr<DialogState>& record = dialog == sdFileChooser  ? dialogs.chooser.dialog
                                         : dialog == sdMessageBox ? dialogs.messageWindow
                                                                  : dialogs.confirmWindow;
  return record;
}

// Gives the place where a dialog's owner is stored, or null when its record is missing and make is
// false. The pointer leads into that record, so use it at once and do not keep it.
std::weak_ptr<UiContext>* ownerSlot(AppContext& app, SharedDialog dialog, bool make) {
  if (dialog == sdPrintDialog) return &shellOf(app).printDialogOwner;
  std::shared_ptr<DialogState>& record = ownedRecord(app, dialog);
  if (!record) {
    if (!make) return nullptr;
    // The reference leads into the dialogs' state, so this assignment also stores the new record
    // there.
    record = std::make_shared<DialogState>();
  }
  return &record->owner;
}

// ---- chosen files ----

void savedImageStatus(AppContext& app, const std::string& path) {
  ShellState& shell = shellOf(app);
  if (!shell.imageToSave) return;
  // The image leaves the shell before the write, so a failed save ends with its status text and
  // leaves no image waiting for the next chosen path.
  const Image image = std::move(shell.imageToSave);
  try {
    writePng(image, path);
    setStatus(app, "Saved image " + fileNameOf(path) + " (" + std::to_string(image->width) + " x " +
                       std::to_string(image->height) + ")");
  } catch (const std::exception& e) {
    setStatus(app, std::string("Save failed: ") + e.what());
  }
}

void saveProjectAs(AppContext& app, const std::string& path) {
  startProjectSave(app, path, [](AppContext& app, bool saved) {
    // A waiting close goes on only from this callback and only after a successful save, so a
    // failed write does not close the project.
    if (!saved) return;
    ShellState& shell = shellOf(app);
    if (shell.pendingCloseReason.empty()) return;
    const std::string reason = std::move(shell.pendingCloseReason);
    // A moved-from string has no guaranteed content, hence the explicit clear. It comes before
    // finishClose, so that call starts with no reason waiting.
    shell.pendingCloseReason.clear();
    finishClose(app, reason);
  });
}

void leaveWelcome(AppContext& app) { shellOf(app).welcomeShown = false; }

// Takes the result of openJobFile: when opening failed, the welcome page stays and no panel comes
// forward.
void openedForTheRunTab(AppContext& app, bool opened) {
  if (!opened) return;
  leaveWelcome(app);
  revealPanel(app, "runrun");
}

void exportControllerSettingsTo(AppContext& app, const std::string& path) {
  try {
    // The settings text is built as an argument of the write, so an error in building it ends in
    // the same status line as an error in writing, and no file is touched in the first case.
    writeFileReplacing(path, exportControllerSettings(app));
    setStatus(app, "Saved controller settings to " + fileNameOf(path));
  } catch (const std::exception& e) {
    setStatus(app, std::string("Save failed: ") + e.what());
  }
}

void importControllerSettingsFrom(AppContext& app, const std::string& path) {
  try {
    const int differ = importControllerSettings(app, readFileBytes(path));
    setStatus(app, std::to_string(differ) + " setting(s) differ from the controller: review and apply them");
  } catch (const std::exception& e) {
    setStatus(app, std::string("Import failed: ") + e.what());
  }
}

void saveHeldJob(AppContext& app, const std::string& path) {
  const bool started = saveJobAtPause(app, path);
  ShellState& shell = shellOf(app);
  // Only state 2 moves on: to 3 when the save started, to 0 when it did not. The state is read
  // after saveJobAtPause, so any other value that call leaves is kept.
  if (shell.jobSaveState == 2) shell.jobSaveState = started ? 3 : 0;
}

using ChosenAction = std::function<void(AppContext&, const std::string&)>;

// One row of the purpose table. The search stops at the first match, so a second row for the same
// purpose would not run.
struct PurposeAction {
  FilePurpose purpose;
  ChosenAction action;
};

// What a chosen path does, by the purpose the chooser was opened for. Purposes missing here (6 and
// 26 to 29) have no action: their path is dropped.
const std::vector<PurposeAction>& purposeActions() {
  static const std::vector<PurposeAction> table = {
      {FilePurpose::openProject, [](AppContext& a, const std::string& p) { requestClose(a, "open:" + p, false); }},
      {FilePurpose::saveProjectAs, saveProjectAs},
      {FilePurpose::import_,
       [](AppContext& a, const std::string& p) {
         // Read before leaveWelcome clears the flag. It tells a file imported from the welcome
         // page, after which the job is fitted, from one added to an open project, whose job stays
         // as it is.
         const bool noJobOpen = shellOf(a).welcomeShown;
         if (!importFileByKind(a, p, {}, false)) return;
         leaveWelcome(a);
         if (noJobOpen) fitJobWhenOpened(a);
       }},
      {FilePurpose::exportVectors, [](AppContext& a, const std::string& p) { exportVectors(a, p, false); }},
      {FilePurpose::import3DModel, [](AppContext& a, const std::string& p) { chooseImportModelFile(a, p); }},
      {FilePurpose::saveToolpaths, [](AppContext& a, const std::string& p) { saveGcode(a, p, operationsToSave(a)); }},
      {FilePurpose::saveImage, savedImageStatus},
      {FilePurpose::exportComponent, exportComponentTo},
      {FilePurpose::addToClipart, [](AppContext& a, const std::string& p) { addFileToLibrary(a, p); }},
      {FilePurpose::openGcode,
       [](AppContext& a, const std::string& p) { openedForTheRunTab(a, openJobFile(a, p)); }},
      {FilePurpose::saveSheetsPdf, saveSheetsPdf},
      {FilePurpose::chooseLogo,
       [](AppContext& a, const std::string& p) {
         // Only the path is kept; the picture is not read here.
         a.settings.companyLogo = p;
         saveSettings(a);
       }},
      {FilePurpose::exportControllerSettings, exportControllerSettingsTo},
      {FilePurpose::importControllerSettings, importControllerSettingsFrom},
      {FilePurpose::saveJobAtPoint, saveHeldJob},
      {FilePurpose::loadSavedJob,
       [](AppContext& a, const std::string& p) { openedForTheRunTab(a, openJobFile(a, p)); }},
      {FilePurpose::insertImage, insertImageFile},
      {FilePurpose::saveManualPdf, saveManualPdf},
      {FilePurpose::exportPost, exportPost},
      {FilePurpose::importPost, importPost},
      {FilePurpose::exportToolDatabase, exportToolDatabase},
      {FilePurpose::importTools, importTools},
      {FilePurpose::exportClipPack, [](AppContext& a, const std::string& p) { exportClipPack(a, p); }},
      {FilePurpose::saveCrashReport, saveReportFileTo},
      {FilePurpose::exportSettings, [](AppContext& a, const std::string& p) { exportSettingsTo(a, p); }},
      {FilePurpose::importSettings, [](AppContext&, const std::string& p) { chooseImportFile(p); }},
      {FilePurpose::saveQuotePdf, [](AppContext& a, const std::string& p) { saveQuotePdf(a, p); }},
      {FilePurpose::saveInvoicePdf, [](AppContext& a, const std::string& p) { saveQuotePdf(a, p); }},
  };
  return table;
}

// ---- confirmation answers ----

using AnswerAction = std::function<void(AppContext&, const std::string& rest, const std::string& key)>;

// An action gets both the text after the prefix, which is empty for an exact row, and the whole
// key, and uses the one it needs.
struct AnswerRow {
  const char* key;  // the whole key, or its prefix when prefix is set
  bool prefix;
  AnswerAction action;
};

// The answer keys in the order they are tried: the exact ones, then the prefixes.
const std::vector<AnswerRow>& answerActions() {
  static const std::vector<AnswerRow> table = {
      {"quit", false,
       [](AppContext& a, const std::string&, const std::string&) {
         // The autosave goes before the quit is asked for. The quit is only a flag, so the rest of
         // this drawing pass still runs.
         removeAutosave(a);
         shellOf(a).quitRequested = true;
       }},
      {"recover", false, [](AppContext& a, const std::string&, const std::string&) { recoverUnsavedWork(a); }},
      {"nest-undo", false, [](AppContext& a, const std::string&, const std::string&) { requestNestCancel(a); }},
      {"nest-keep", false, [](AppContext&, const std::string&, const std::string&) {}},
      {kStartOutsideTravelAnswer, false,
       [](AppContext& a, const std::string&, const std::string&) { startJob(a, true); }},
      {"spoil-cut:", true,
       [](AppContext& a, const std::string&, const std::string& key) {
         // The whole key is passed because answerIds looks for the colon itself: "spoil-cut:4,9"
         // gives 4 and 9, while the bare "4,9" has no colon and would give an empty list.
         applyDepthChoice(a, answerIds(key), SpoilBoardMode::cut);
       }},
      {"spoil-stop:", true,
       [](AppContext& a, const std::string&, const std::string& key) {
         applyDepthChoice(a, answerIds(key), SpoilBoardMode::stop);
       }},
      {"tooldb-delete-folder:", true,
       [](AppContext& a, const std::string& rest, const std::string&) {
         deleteToolFolder(a, rest, true);
       }},
      {"clipart-delete-folder:", true,
       [](AppContext& a, const std::string& rest, const std::string&) { deleteLibraryFolder(a, rest); }},
  };
  return table;
}

// ---- the passes ----

// The main window's pass: no extra window is being drawn.
bool mainWindowPass() { return !currentOwnWindow(); }

void chooserStep(AppContext& app) {
  // The main window goes on even when another window owns the chooser, as only its pass reaches
  // the end, where a chooser closed without a path is noticed.
  if (!mainWindowPass() && !dialogOwnedByWindow(app, sdFileChooser)) return;
  ShellState& shell = shellOf(app);
  // Taken before the chooser is drawn, since that call may close it. The remembered flag covers a
  // chooser that closed in another window's pass since the last main pass.
  const bool wasOpen = shell.chooserSeenOpen || sharedDialogOpen(app, sdFileChooser);
  const std::string path = fileChooserWindow(app);
  if (!path.empty()) {
    // Cleared before the action runs, so the next main pass does not take a chooser that closed
    // with a path for a cancelled one. The return keeps the close reason for saveProjectAs to
    // find.
    shell.chooserSeenOpen = false;
    handleChosenFile(app, path);
    return;
  }
  if (!mainWindowPass()) return;
  // The chooser went without a path: the close, quit, new job or open that waited for its Save As
  // is off. A reason set while no chooser was open waits for one.
  const bool open = sharedDialogOpen(app, sdFileChooser);
  if (wasOpen && !open) shell.pendingCloseReason.clear();
  shell.chooserSeenOpen = open;
}

}  // namespace

// The chooser is judged by its window record, which may not exist yet. The two boxes are judged by
// flags in the app, so a record made just to hold an owner does not make them count as open.
bool sharedDialogOpen(AppContext& app, SharedDialog dialog) {
  switch (dialog) {
    case sdFileChooser: {
      const std::shared_ptr<DialogState>& d = dialogsOf(app).chooser.dialog;
      return d && d->open;
    }
    case sdMessageBox: return app.messageDialog.open;
    case sdConfirmBox: return app.questionDialog.open;
    case sdPrintDialog: return printDialogOpen(app);
  }
  return false;
}

std::shared_ptr<UiContext> dialogOwnerUi(AppContext& app, SharedDialog dialog) {
  std::weak_ptr<UiContext>* slot = ownerSlot(app, dialog, false);
  // The lock also gives null when the owner's context has been destroyed, so a dialog left behind
  // by a closed window falls back to the main window.
  return slot ? slot->lock() : nullptr;
}

void setDialogOwnerUi(AppContext& app, SharedDialog dialog, const std::shared_ptr<UiContext>& ui) {
  // A record is made only when there is an owner to store; giving back a dialog that has no record
  // changes nothing.
  std::weak_ptr<UiContext>* slot = ownerSlot(app, dialog, ui != nullptr);
  if (!slot) return;
  if (ui) *slot = ui;
  else slot->reset();
}

bool dialogOwnedByWindow(AppContext& app, SharedDialog dialog) {
  const std::shared_ptr<UiContext> owner = dialogOwnerUi(app, dialog);
  return owner ? owner == app.ui : mainWindowPass();
}

void handleChosenFile(AppContext& app, const std::string& path) {
  // Copied before the action runs, because the action may open the chooser again for another
  // purpose.
  const FilePurpose purpose = dialogsOf(app).chooser.purpose;
  for (const PurposeAction& row : purposeActions()) {
    if (row.purpose != purpose) continue;
    row.action(app, path);
    return;
  }
}

std::vector<int32_t> answerIds(std::string_view key) {
  std::vector<int32_t> ids;
  const size_t colon = key.find(':');
  if (colon == std::string_view::npos) return ids;
  std::string_view rest = key.substr(colon + 1);
  while (true) {
    const size_t comma = rest.find(',');
    // For the last piece comma is npos, and substr then takes all that is left. "spoil-cut:3,,12"
    // gives the pieces "3", "" and "12", so the ids 3 and 12.
    const std::string_view piece = rest.substr(0, comma);
    if (!piece.empty()) {
      int32_t id = 0;
      const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
      // Parsing stops at the first character that does not fit, so "12x" yields 12 with the end
      // short of the piece; the second test refuses it. A number too large for 32 bits is refused
      // by the first.
      if (ec != std::errc() || end != piece.data() + piece.size())
        throw ValueError("\"" + std::string(piece) + "\" is not an operation id");
      ids.push_back(id);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return ids;
}

void runConfirmation(AppContext& app, const std::string& key) {
  for (const AnswerRow& row : answerActions()) {
    const std::string_view name(row.key);
    if (row.prefix ? key.starts_with(name) : key == name) {
      // For an exact row the cut is at the key's own length, which is allowed and gives an empty
      // rest. "clipart-delete-folder:Signs" gives "Signs", and further colons stay in the rest.
      row.action(app, key.substr(row.prefix ? name.size() : key.size()), key);
      return;
    }
  }
}

void fileChooserStep(AppContext& app) { chooserStep(app); }

void collectDialogResults(AppContext& app) {
  // The chooser comes first, so a message or question raised by the chosen file's action can
  // already be drawn in this same pass.
  chooserStep(app);
  dialogBoxesStep(app);
}

void dialogBoxesStep(AppContext& app) {
  // The views' context menus are drawn with the views.
  if (mainWindowPass()) {
    machiningTimeWindow(app);
    editPassesWindow(app);
  }
  if (dialogOwnedByWindow(app, sdMessageBox)) drawMessageBox(app);
  // Drawn here only for an extra window that owns it; the main window's pass leaves the print
  // dialog out of this step.
  if (!mainWindowPass() && dialogOwnedByWindow(app, sdPrintDialog)) printDialog(app);
  if (dialogOwnedByWindow(app, sdConfirmBox)) {
    const std::string answer = confirmBox(app);
    if (!answer.empty()) runConfirmation(app, answer);
  }
  // Runs after the answers' actions: a dialog an action has just opened counts as open and keeps
  // its owner, while a closed one forgets its window, so its next opening does not inherit it.
  for (SharedDialog dialog : kSharedDialogs)
    if (!sharedDialogOpen(app, dialog)) setDialogOwnerUi(app, dialog, nullptr);
}

}  // namespace mirsel
