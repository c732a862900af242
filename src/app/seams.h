// The shell's calls into the parts of the program that are not in this build yet, one record per
// part that will replace them. Each member is a replaceable function named for its operation, and
// starts with what the program does without that part: nothing happens, nothing is open, nothing
// is busy. The part that comes fills its record at start-up (or the shell calls it directly and
// the record goes); a test puts its own record in and puts the defaults back with resetSeams.
// Main thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace mirsel {
struct AppContext;
struct MainLoopState;
struct OwnWindow;
struct Rect;
}  // namespace mirsel

namespace mirsel::seams {

// The shapes most members share: a step, and a question answered for the context.
using Step = std::function<void(AppContext&)>;
using Check = std::function<bool(AppContext&)>;
using Answer = std::function<std::string(AppContext&)>;

// The neutral defaults.
inline void nothing(AppContext&) {}
inline bool answerNo(AppContext&) {
  return false;
}
inline std::string noAnswer(AppContext&) {
  return {};
}

// The defaults that do more than nothing (seams.cpp).
void defaultSplashSetupDone(AppContext& app);
void defaultDrawOwnWindowFrame(AppContext& app, OwnWindow& own, const Rect& content);
void defaultOwnWindowCloseRequested(AppContext& app, OwnWindow& own);
void defaultRequestClose(AppContext& app, const std::string& reason);
bool defaultRecordCaughtError(AppContext& app, const std::string& message);
void defaultCollectDialogResults(AppContext& app);
void defaultRequestOpenProject(AppContext& app, const std::string& path);
bool defaultImportFiles(AppContext& app, const std::vector<std::string>& paths);

// The shell's own parts still to come (this module): the start-up splash, the first-run agreement
// page, the demonstration and recording modes, the example projects, the welcome page, the menu
// bar, the keyboard shortcuts, the views and window layout, the dock's dragging, the handed-over
// files, the modal dialogs across windows, the extra windows' table, quitting while a job runs,
// the window title, Save, and the form's panel.
struct Shell {
  // Start-up splash.
  Step loadSplashLogo = nothing;
  std::function<void(AppContext&, const std::string& text, double progress)> splashStep =
      [](AppContext&, const std::string&, double) {};
  // The splash takes over: its progress base becomes 0.9.
  Step splashSetupDone = defaultSplashSetupDone;
  Check splashVisible = answerNo;
  Check splashAnimating = answerNo;
  Step updateSplash = nothing;
  // First-run agreement page.
  Check agreementNeeded = answerNo;
  Step openAgreementPage = nothing;
  Step agreementPage = nothing;
  // Demonstration project, demonstration and recording modes.
  Step buildDemoProject = nothing;
  std::function<void(AppContext&, MainLoopState&)> runDemoScript = [](AppContext&, MainLoopState&) {};
  std::function<void(AppContext&, MainLoopState&)> recordStep = [](AppContext&, MainLoopState&) {};
  // Example projects and their download dialog.
  Step exampleDownloadStep = nothing;
  Step exampleDownloadDialog = nothing;
  // Welcome page and its thumbnails.
  Step drawWelcomePage = nothing;
  Step releaseWelcomeThumbnails = nothing;
  // Menu bar, keyboard shortcuts, views and window layout (returns the views' drawing time in
  // milliseconds), the dock's section and tab dragging, the number fields' job names.
  Step drawMenuBar = nothing;
  Step keyboardShortcuts = nothing;
  std::function<double(AppContext&)> drawViews = [](AppContext&) { return 0.0; };
  Step cancelDockDragOnEscape = nothing;
  Step setNumberFieldNames = nothing;
  // Modal dialogs across windows, which add the shared dialogs, the help card and the waiting
  // overlay to an extra window; until then a window shows its owner's content and nothing else,
  // and its close button closes the dialog it shows, and the window with it.
  Step routeModalDialogs = nothing;
  std::function<void(AppContext&, OwnWindow&, const Rect& content)> drawOwnWindowFrame =
      defaultDrawOwnWindowFrame;
  std::function<void(AppContext&, OwnWindow&)> ownWindowCloseRequested = defaultOwnWindowCloseRequested;
  Step drawWaitingOverlay = nothing;
  // The chooser results and confirmation answers, which draw the message box among them; until
  // then the message box alone.
  Step collectDialogResults = defaultCollectDialogResults;
  // The dialogs' table of extra windows, quitting while a job runs, the window title ("Mirsel").
  Step drawOwnWindows = nothing;
  Step runQuitHold = nothing;
  Step startQuitHold = nothing;
  Answer windowTitle = [](AppContext&) { return std::string("Mirsel"); };
  // Save, keeping awake while a job runs, and the panel that follows the open form.
  Step saveCommand = nothing;
  Step keepAwakeForJob = nothing;
  Step followFormPanel = nothing;
};

// The 2D design view and the 3D view (module views).
struct Views {
  // 3D view: fitting its camera to the job.
  Step zoomToFit3D = nothing;
  // 2D view: fitting it to the stock, and its width in pixels (0 while it has not been laid out).
  Step zoomToFit2D = nothing;
  std::function<double(AppContext&)> viewWidth2D = [](AppContext&) { return 0.0; };
};

// The project commands and background work (module actions).
struct Actions {
  // Start: the lost-GPU notice, the post-processor list, the autosave of a process that is gone.
  Step takeGraphicsLostNotice = nothing;
  Step loadPosts = nothing;
  Step adoptOrphanedAutosave = nothing;
  // The lost-device handler saves what can be saved; the text is added to the user's message
  // (nothing to add yet).
  Answer onGpuLost = noAnswer;
  // Until the project commands open it, a project given to the program says it was not opened.
  std::function<void(AppContext&, const std::string& path)> requestOpenProject = defaultRequestOpenProject;
  // Per-frame bookkeeping of forms, and the Preview simulation.
  Step clearStaleFormPicks = nothing;
  Step resetPreviewSimulation = nothing;
  Step stopPreviewSimulation = nothing;
  Step startPreviewSimulation = nothing;
  Step checkClipboardOnFocus = nothing;
  Step textToolKeys = nothing;
  // The workers' results.
  Step importMeshFormSteps = nothing;
  Step collectBackgroundResults = nothing;
  Step pollPassSummary = nothing;
  Step applyMovePreferences = nothing;
  Step pendingClipImports = nothing;
  Step collectTraceResults = nothing;
  Step componentPreviewSteps = nothing;
  Step endFitPreview = nothing;
  Step collectNestingResults = nothing;
  // The stale check and the autosave (true when one was written).
  Step markStaleToolpaths = nothing;
  Check writeAutosave = answerNo;
};

// The side panels and toolpath forms, the component commands and wizards (module panels).
struct Panels {
  // Toolpath forms.
  Step setOperationDefaults = nothing;
  Step turnOffClosedFormPicks = nothing;
  Check previewFormOpen = answerNo;
  // Component wizards; lowering the simulation's resolution after a GPU memory error answers
  // whether memory was freed.
  Step inlayWizardStep = nothing;
  Step fitModelWindow = nothing;
  Check lowerSimResolution = answerNo;
};

// The vector import and export (module importexport). importFiles answers whether anything was
// opened or imported; nothing is yet, and each file says so.
struct ImportExport {
  std::function<bool(AppContext&, const std::vector<std::string>& paths)> importFiles = defaultImportFiles;
  Step pendingFileImports = nothing;
};

// The machine link, machine jobs and the machine control panel (module machine).
struct Machine {
  // Link: nothing connects, so nothing is connecting or waiting.
  Check machineConnecting = answerNo;
  Check controllerInboxBusy = answerNo;
  Step requestDisconnect = nothing;
  // Jobs: none runs.
  Step machineStep = nothing;
  Check jobActive = answerNo;
  Step stopJob = nothing;
  // Control panel: the gamepad (true when it did anything), the network scan page, and the
  // machine windows, with the sheets and quote windows drawn at the same point of the frame.
  Check pollGamepad = answerNo;
  Step findMachinesPanel = nothing;
  Step machineAndSheetWindows = nothing;
};

// The dialogs and the tool database window (module dialogs).
struct Dialogs {
  // The close prompts. Until they exist nothing can be unsaved and no job can run, so a "quit"
  // goes through at once; the prompts give no answer.
  std::function<void(AppContext&, const std::string& reason)> requestClose = defaultRequestClose;
  std::function<void(AppContext&, const std::string& reason)> finishClose = [](AppContext&,
                                                                               const std::string&) {};
  Check unsavedChangesPromptOpen = answerNo;
  Answer unsavedChangesPrompt = noAnswer;
  Answer jobRunningPrompt = noAnswer;
  // Windows drawn each frame.
  Step jobSetupWindow = nothing;
  Step toolAndMaterialWindows = nothing;
  Step aboutWindow = nothing;
  Step preferencesWindow = nothing;
};

// The help, its manual and the project notes (module help).
struct Help {
  Step initHelp = nothing;
  Step helpFrameStep = nothing;
  Step waitForManualPdf = nothing;
  Step projectNotesWindow = nothing;
  Step helpCard = nothing;
};

// Printing, sheets and quotes (module print).
struct Print {
  Step printFrameStep = nothing;
  Step quoteFrameStep = nothing;
  Step printDialog = nothing;
};

// The clipart library (module clipart).
struct Clipart {
  Step clipartPackResults = nothing;
  Step clipartFrameStep = nothing;
};

// Updates, crash reports and web requests (module services).
struct Services {
  // Crash reports: the handler installed before anything else, its hook for an error that escapes
  // the program, the reports offered and sent.
  std::function<void(const std::string& configDir, const std::string& version)> installCrashHandler =
      [](const std::string&, const std::string&) {};
  std::function<void(const std::string& message)> crashHandlerHook = [](const std::string&) {};
  Step setupCrashReports = nothing;
  Step crashReportSenderStep = nothing;
  Step crashReportWatch = nothing;
  Check shouldOfferCrashReports = answerNo;
  Step openCrashDialog = nothing;
  Step crashDialog = nothing;
  // A caught error: until its report and dialog exist it reaches standard error and the program
  // goes on; false when even that failed.
  std::function<bool(AppContext&, const std::string& message)> recordCaughtError = defaultRecordCaughtError;
  // Updates: the dialog answers "quit", "restart" or nothing.
  Step startupUpdateCheck = nothing;
  Step updaterFrameStep = nothing;
  Answer updateDialog = noAnswer;
  Check updateInstalled = answerNo;
  Step restartProgram = nothing;
};

// The records in force; each starts with its defaults.
Shell& shell();
Views& views();
Actions& actions();
Panels& panels();
ImportExport& importExport();
Machine& machine();
Dialogs& dialogs();
Help& help();
Print& print();
Clipart& clipart();
Services& services();

// Puts every record back to its defaults.
void resetSeams();

}  // namespace mirsel::seams
