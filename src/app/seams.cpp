#include "app/seams.h"

#include <unistd.h>

#include "app/messagebox.h"
#include "app/ownwindows.h"
#include "app/shell.h"
#include "state/appcontext.h"
#include "ui/dialogs.h"

namespace mirsel::seams {

namespace {

// One line on standard error and the status line for a file this build cannot open.
void sayNotOpenedYet(AppContext& app, const std::string& path) {
  const std::string line = "Mirsel: " + path + " was not opened: this version cannot open files yet.\n";
  (void)!::write(2, line.data(), line.size());
  const size_t slash = path.rfind('/');
  setStatus(app, (slash == std::string::npos ? path : path.substr(slash + 1)) +
                     " was not opened: this version cannot open files yet.");
}

}  // namespace

// Start and set-up.
void installCrashHandler(const std::string&, const std::string&) {}  // replaced by the crash reporter
void crashHandlerHook(const std::string&) {}  // replaced by the crash reporter, which writes a report
void loadSplashLogo(AppContext&) {}           // replaced by the start-up splash
void splashStep(AppContext&, const std::string&, double) {}  // replaced by the start-up splash
void splashSetupDone(AppContext& app) { shellOf(app).splashProgressBase = 0.9; }  // the splash takes this over
void takeGraphicsLostNotice(AppContext&) {}  // replaced by the project commands
// Replaced by the project commands, which save what can be saved; nothing to add to the message.
std::string onGpuLost(AppContext&) { return {}; }
void syncDesktopIntegration(AppContext&, bool) {}  // replaced by the desktop integration
void newRenderer3D(AppContext&) {}                 // replaced by the 3D view
void syncReliefToStock(AppContext&) {}             // replaced by the project commands
void loadPosts(AppContext&) {}                     // replaced by the project commands
void setOperationDefaults(AppContext&) {}          // replaced by the toolpath forms
bool agreementNeeded(AppContext&) { return false; }  // replaced by the first-run agreement page
void setupCrashReports(AppContext&) {}               // replaced by the crash reporter
void initHelp(AppContext&) {}                        // replaced by the help
void adoptOrphanedAutosave(AppContext&) {}           // replaced by the project commands

// Main loop.
void buildDemoProject(AppContext&) {}  // replaced by the demonstration project
void startupUpdateCheck(AppContext&) {}  // replaced by the updater
// Replaced by the project commands. Until then a project given to the program is not opened, and
// the user is told so rather than left wondering.
void requestOpenProject(AppContext& app, const std::string& path) { sayNotOpenedYet(app, path); }
// Replaced by the vector import; nothing is opened yet, and each file says so.
bool importFiles(AppContext& app, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) sayNotOpenedYet(app, path);
  return false;
}
bool splashVisible(AppContext&) { return false; }    // replaced by the start-up splash
bool splashAnimating(AppContext&) { return false; }  // replaced by the start-up splash
void updateSplash(AppContext&) {}                    // replaced by the start-up splash
bool pollGamepad(AppContext&) { return false; }      // replaced by the machine control panel
// Replaced by the modal dialogs across windows, which add the shared dialogs, the help card and
// the waiting overlay; until then a window shows its owner's content and nothing else.
void drawOwnWindowFrame(AppContext& app, OwnWindow& own, const Rect&) {
  if (own.content) own.content(app);
}
// Replaced by the modal dialogs across windows, which ask some windows' editors first. Until then
// the close button closes the dialog the window shows, and the window with it.
void ownWindowCloseRequested(AppContext& app, OwnWindow& own) {
  if (std::shared_ptr<DialogState> owner = own.ownerObject.lock()) owner->open = false;
  closeOwnWindow(app, own);
}
// Replaced by the dialogs' close prompts. Until they exist nothing can be unsaved and no job can
// run, so a "quit" goes through at once.
void requestClose(AppContext& app, const std::string& reason) {
  if (reason == "quit") shellOf(app).quitRequested = true;
}
bool unsavedChangesPromptOpen(AppContext&) { return false; }  // replaced by the dialogs
void machineStep(AppContext&) {}                              // replaced by the machine jobs
void keepAwakeForJob(AppContext&) {}                          // replaced by the job keep-awake step
bool machineConnecting(AppContext&) { return false; }         // replaced by the machine link
bool jobActive(AppContext&) { return false; }                 // replaced by the machine jobs
bool controllerInboxBusy(AppContext&) { return false; }       // replaced by the machine link
void runDemoScript(AppContext&, MainLoopState&) {}            // replaced by the demonstration mode
void recordStep(AppContext&, MainLoopState&) {}               // replaced by the recording mode
void waitForManualPdf(AppContext&) {}                         // replaced by the help
void requestDisconnect(AppContext&) {}                        // replaced by the machine link
bool updateInstalled(AppContext&) { return false; }           // replaced by the updater
void restartProgram(AppContext&) {}                           // replaced by the updater

// The frame.
void helpFrameStep(AppContext&) {}           // replaced by the help
void printFrameStep(AppContext&) {}          // replaced by printing
void quoteFrameStep(AppContext&) {}          // replaced by the quotes
void updaterFrameStep(AppContext&) {}        // replaced by the updater
void exampleDownloadStep(AppContext&) {}     // replaced by the example projects
void clipartPackResults(AppContext&) {}      // replaced by the clipart library
void clipartFrameStep(AppContext&) {}        // replaced by the clipart library
void crashReportSenderStep(AppContext&) {}   // replaced by the crash reporter
void crashReportWatch(AppContext&) {}        // replaced by the crash reporter
void openAgreementPage(AppContext&) {}       // replaced by the first-run agreement page
bool shouldOfferCrashReports(AppContext&) { return false; }  // replaced by the crash reporter
void openCrashDialog(AppContext&) {}         // replaced by the crash reporter
void routeModalDialogs(AppContext&) {}       // replaced by the modal dialogs across windows
void clearStaleFormPicks(AppContext&) {}     // replaced by the project commands
void turnOffClosedFormPicks(AppContext&) {}  // replaced by the toolpath forms
void cancelDockDragOnEscape(AppContext&) {}  // replaced by the dock's section and tab dragging
void setNumberFieldNames(AppContext&) {}     // replaced by the number fields' job names
void saveCommand(AppContext&) {}             // replaced by Save
void saveProject(AppContext&) {}             // replaced by Save
void finishClose(AppContext&, const std::string&) {}  // replaced by the dialogs
bool previewFormOpen(AppContext&) { return false; }   // replaced by the toolpath forms
void resetPreviewSimulation(AppContext&) {}  // replaced by the project commands
void closeFormOnOtherSheet(AppContext&) {}   // replaced by the project commands
void stopPreviewSimulation(AppContext&) {}   // replaced by the project commands
void startPreviewSimulation(AppContext&) {}  // replaced by the project commands
void layerBookkeeping(AppContext&) {}        // replaced by the project commands
void componentBookkeeping(AppContext&) {}    // replaced by the project commands
void findMachinesPanel(AppContext&) {}       // replaced by the machine control panel
void checkClipboardOnFocus(AppContext&) {}   // replaced by the project commands
void textToolKeys(AppContext&) {}            // replaced by the project commands
void keyboardShortcuts(AppContext&) {}       // replaced by the keyboard shortcuts
void followFormPanel(AppContext&) {}         // replaced by the form's panel tracking
void importMeshFormSteps(AppContext&) {}     // replaced by the project commands
void updateReliefs(AppContext&) {}           // replaced by the project commands
void collectBackgroundResults(AppContext&) {}  // replaced by the project commands
void pollPassSummary(AppContext&) {}         // replaced by the project commands
void applyMovePreferences(AppContext&) {}    // replaced by the project commands
void pendingFileImports(AppContext&) {}      // replaced by the vector import
void pendingClipImports(AppContext&) {}      // replaced by the project commands
void collectTraceResults(AppContext&) {}     // replaced by the project commands
void componentPreviewSteps(AppContext&) {}   // replaced by the project commands
void endFitPreview(AppContext&) {}           // replaced by the project commands
void collectNestingResults(AppContext&) {}   // replaced by the project commands
void zoomToFit2D(AppContext&) {}             // replaced by the 2D view
void zoomToFit3D(AppContext&) {}             // replaced by the 3D view
double viewWidth2D(AppContext&) { return 0; }  // replaced by the 2D view
bool hasToolpaths(AppContext&) { return false; }  // replaced by the project commands
void markStaleToolpaths(AppContext&) {}      // replaced by the project commands
bool writeAutosave(AppContext&) { return false; }  // replaced by the project commands
void drawWelcomePage(AppContext&) {}         // replaced by the welcome page
void drawMenuBar(AppContext&) {}             // replaced by the menu bar
void releaseWelcomeThumbnails(AppContext&) {}  // replaced by the welcome page's thumbnails
double drawViews(AppContext&) { return 0; }  // replaced by the views and window layout
void inlayWizardStep(AppContext&) {}         // replaced by the component wizards
void drawOwnWindows(AppContext&) {}          // replaced by the dialogs' table of own windows
void projectNotesWindow(AppContext&) {}      // replaced by the help's project notes
void jobSetupWindow(AppContext&) {}          // replaced by the dialogs
void toolAndMaterialWindows(AppContext&) {}  // replaced by the tool database window and its neighbours
void runQuitHold(AppContext&) {}             // replaced by quitting while a job runs
// Replaced by the chooser results and confirmation answers, which draw the message box among them;
// until then the message box alone.
void collectDialogResults(AppContext& app) { messageBox(app); }
void aboutWindow(AppContext&) {}             // replaced by the dialogs
void exampleDownloadDialog(AppContext&) {}   // replaced by the example download dialog
void fitModelWindow(AppContext&) {}          // replaced by the component wizards
std::string updateDialog(AppContext&) { return {}; }       // replaced by the updater
std::string jobRunningPrompt(AppContext&) { return {}; }   // replaced by the dialogs
void stopJob(AppContext&) {}                 // replaced by the machine jobs
void startQuitHold(AppContext&) {}           // replaced by quitting while a job runs
std::string unsavedChangesPrompt(AppContext&) { return {}; }  // replaced by the dialogs
void machineAndSheetWindows(AppContext&) {}  // replaced by the machine panel, sheets and quotes
void preferencesWindow(AppContext&) {}       // replaced by the dialogs
void printDialog(AppContext&) {}             // replaced by printing
void crashDialog(AppContext&) {}             // replaced by the crash reporter
void agreementPage(AppContext&) {}           // replaced by the first-run agreement page
void helpCard(AppContext&) {}                // replaced by the help
void drawWaitingOverlay(AppContext&) {}      // replaced by the modal dialogs across windows
std::string windowTitle(AppContext&) { return "Mirsel"; }  // replaced by the window title
bool lowerSimResolution(AppContext&) { return false; }     // replaced by the component wizards
// Replaced by the crash reporter's caught-error report and its dialog; until then the error reaches
// standard error and the program goes on.
bool recordCaughtError(AppContext&, const std::string& message) {
  std::string line = "Mirsel: " + message + "\n";
  return ::write(2, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

}  // namespace mirsel::seams
