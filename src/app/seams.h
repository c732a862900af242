// The shell's calls into the parts of the program that are not in this build yet, one record per
// part that will replace them. Each member is a replaceable function named for its operation, and
// starts with what the program does without that part: nothing happens, nothing is open, nothing
// is busy. The part that comes fills its record at start-up (or the shell calls it directly and
// the record goes); a test puts its own record in and puts the defaults back with resetSeams.
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/examples.h"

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
void defaultDrawOwnWindowFrame(AppContext& app, OwnWindow& own, const Rect& content);
void defaultOwnWindowCloseRequested(AppContext& app, OwnWindow& own);
void defaultRequestClose(AppContext& app, const std::string& reason);
bool defaultRecordCaughtError(AppContext& app, const std::string& message);
void defaultCollectDialogResults(AppContext& app);
bool defaultImportFiles(AppContext& app, const std::vector<std::string>& paths);
bool defaultDesktopThemeReadable(AppContext& app);

// The shell's own parts still to come (this module): the start-up splash, the first-run agreement
// page, the demonstration and recording modes, the example projects, the welcome page, the menu
// bar, the keyboard shortcuts, the views and window layout, the dock's dragging, the handed-over
// files, the modal dialogs across windows, the extra windows' table, quitting while a job runs,
// the window title, Save, and the form's panel.
struct Shell {
  // Demonstration project, demonstration and recording modes.
  Step buildDemoProject = nothing;
  std::function<void(AppContext&, MainLoopState&)> runDemoScript = [](AppContext&, MainLoopState&) {};
  std::function<void(AppContext&, MainLoopState&)> recordStep = [](AppContext&, MainLoopState&) {};
  // The dock's section and tab dragging, the number fields' job names.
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
  // The window furniture around the views: a dock side (side, its rectangle, open, has panes), the
  // workspace menus, the section drag, the tab drag over the centre, the toolbar and the status bar
  // in their rectangles, a new workspace tab beside tab 0, the page of free example projects.
  std::function<void(AppContext&, int side, const Rect& rect, bool open, bool hasPanes)> drawDockSide =
      [](AppContext&, int, const Rect&, bool, bool) {};
  Step workspaceMenus = nothing;
  Step sectionDrag = nothing;
  Step tabDragOverCentre = nothing;
  std::function<void(AppContext&, const Rect&)> drawToolbar = [](AppContext&, const Rect&) {};
  std::function<void(AppContext&, const Rect&)> drawStatusBar = [](AppContext&, const Rect&) {};
  Step newWorkspaceTab = nothing;
  Step openExamplesPage = nothing;
  // Whether the desktop's light or dark preference can be read.
  Check desktopThemeReadable = defaultDesktopThemeReadable;
};

// The 2D design view and the 3D view (module views).
struct Views {
  // 3D view: fitting its camera to the job.
  Step zoomToFit3D = nothing;
  // 2D view: fitting it to the stock, and its width in pixels (0 while it has not been laid out).
  Step zoomToFit2D = nothing;
  std::function<double(AppContext&)> viewWidth2D = [](AppContext&) { return 0.0; };
  // Drawing the views in viewRect, the 3D view read back into the preview picture (true when it gave
  // one), their context menus and the 3D debug overlay.
  Step drawView2D = nothing;
  Step drawView3D = nothing;
  Check captureView3D = answerNo;
  Step drawViewMenus = nothing;
  Step drawDebugOverlay3D = nothing;
  // The 2D view's zoom to the material and to the selection; the 3D camera's named views ("top",
  // "iso", "front", "right") and its orthographic flag.
  Step zoomToStock2D = nothing;
  Step zoomToDrawing2D = nothing;
  std::function<void(AppContext&, const std::string& name)> setView3D = [](AppContext&, const std::string&) {};
  Check orthographic3D = answerNo;
  Step toggleOrthographic3D = nothing;
  // Mouse tools: the text being typed on the canvas ends; the Dimension tool's picked points are
  // emptied; Escape for the drawing tools; the text form's per-frame update; the focus identity the
  // Text tool holds while the user types on the canvas (0 none); whether the selected components'
  // handles are shown (told whether the main view is the 3D view).
  Step finishTextEdit = nothing;
  Step clearDimensionPoints = nothing;
  Step escapeDrawingTools = nothing;
  Step textFormUpdate = nothing;
  std::function<int64_t(AppContext&)> textToolFocusId = [](AppContext&) { return int64_t(0); };
  std::function<bool(AppContext&, bool view3D)> showComponentHandles = [](AppContext&, bool) { return false; };
};

// The project commands and background work (module actions).
struct Actions {
  Step stopPreviewSimulation = nothing;
  Step checkClipboardOnFocus = nothing;
  Step textToolKeys = nothing;
  // The workers' results.
  Step importMeshFormSteps = nothing;
  Step pollPassSummary = nothing;
  Step applyMovePreferences = nothing;
  Step pendingClipImports = nothing;
  Step collectTraceResults = nothing;
  Step componentPreviewSteps = nothing;
  Step endFitPreview = nothing;
  Step collectNestingResults = nothing;
  // The edit commands: undo and redo with their step names, the clipboard, the selection.
  Step undo = nothing;
  Step redo = nothing;
  Check canUndo = answerNo;
  Check canRedo = answerNo;
  Answer undoLabel = noAnswer;
  Answer redoLabel = noAnswer;
  Step cutSelection = nothing;
  Step copySelection = nothing;
  Step deleteSelection = nothing;
  std::function<void(AppContext&, double dx, double dy)> duplicateSelection = [](AppContext&, double, double) {};
  Step selectAll = nothing;
  Step deselectAll = nothing;
  Step toggleAddToSelection = nothing;
  // What is selected: any design object, the number of selected 3D components.
  Check anySelected = answerNo;
  std::function<int(AppContext&)> selectedComponentCount = [](AppContext&) { return 0; };
  // Moving the selection (translation, undo label) and the selected components (by millimetres,
  // or by whole cells of the model).
  std::function<void(AppContext&, double dx, double dy, const std::string& label)> transformSelection =
      [](AppContext&, double, double, const std::string&) {};
  std::function<void(AppContext&, double dx, double dy, const std::string& label)> moveComponentsBy =
      [](AppContext&, double, double, const std::string&) {};
  std::function<void(AppContext&, double dx, double dy)> nudgeComponentsByCells = [](AppContext&, double,
                                                                                      double) {};
  // Job Setup for the current job; the other side of a two-sided job.
  Step loadJobSetup = nothing;
  std::function<void(AppContext&, int side)> switchSide = [](AppContext&, int) {};
  Step copySelectionToOtherSide = nothing;
  // Vector commands: join (tolerance mm), group, combine (0 weld, 1 intersect, 2 subtract).
  std::function<void(AppContext&, double tolerance)> joinOpenVectors = [](AppContext&, double) {};
  Step groupSelection = nothing;
  Step ungroupSelection = nothing;
  std::function<void(AppContext&, int mode)> combineSelection = [](AppContext&, int) {};
  Step convertTextToVectors = nothing;
  Step openTraceImageForm = nothing;
  Step openAvoidAreaForm = nothing;
  // Component commands; addFlatPlane covers the material when told so, else the selected vectors.
  Step openRopeForm = nothing;
  Step bakeComponents = nothing;
  Check reliefHasComponents = answerNo;
  Step componentFromVisibleModelCommand = nothing;
  std::function<void(AppContext&, bool coverMaterial)> addFlatPlane = [](AppContext&, bool) {};
  Step deleteComponents = nothing;
  Step exportComponentCommand = nothing;
  // Toolpaths: a new operation form (kind code, the name it is numbered after), and recalculating
  // every operation.
  std::function<void(AppContext&, int kind, const std::string& name)> openOperationForm =
      [](AppContext&, int, const std::string&) {};
  Step recalculateToolpaths = nothing;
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
  // Forms of the Vectors and Model menus; each settings record that is still unset gets its
  // defaults first (sculpting, image component, dimension).
  Step startSmartCut = nothing;
  Step startFilletTool = nothing;
  Step openSmoothForm = nothing;
  Step openReduceHeightForm = nothing;
  std::function<void(AppContext&, bool fade)> openTiltFadeForm = [](AppContext&, bool) {};
  Step sculptDefaults = nothing;
  Step imageComponentDefaults = nothing;
  Step dimensionDefaults = nothing;
};

// The vector import and export (module importexport). importFiles answers whether anything was
// opened or imported; nothing is yet, and each file says so.
struct ImportExport {
  std::function<bool(AppContext&, const std::vector<std::string>& paths)> importFiles = defaultImportFiles;
  Step pendingFileImports = nothing;
  Step pasteFromClipboard = nothing;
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
  // The Machine menu's commands and the arrow keys left for jogging; each machine command asks for
  // a redraw after sending. keepAwakeError is why keeping the computer awake failed.
  Step connectMachine = nothing;
  Step disconnectMachine = nothing;
  Step openMachineSetup = nothing;
  Step openGamepadSetup = nothing;
  Step openControllerSettings = nothing;
  Check canJog = answerNo;
  Step homeMachine = nothing;
  Step unlockMachine = nothing;
  Step softResetMachine = nothing;
  std::function<void(AppContext&, uint8_t byte)> sendRealtime = [](AppContext&, uint8_t) {};
  Step buildJobFromToolpaths = nothing;
  Step keyboardJog = nothing;
  // The Machine view's overlay, drawn in viewRect before the 3D view.
  Step drawMachineViewOverlay = nothing;
  Answer keepAwakeError = noAnswer;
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
  // The file chooser (purpose, filters, proposed name, title; an empty title is the purpose's own),
  // and the windows the menus open.
  std::function<void(AppContext&, int purpose, const std::vector<std::string>& filters, const std::string& name,
                     const std::string& title)>
      chooseFile = [](AppContext&, int, const std::vector<std::string>&, const std::string&, const std::string&) {};
  Step openPreferences = nothing;
  std::function<void(AppContext&, int purpose)> openToolDatabase = [](AppContext&, int) {};
  Step openMaterialDatabase = nothing;
  Step openPostEditor = nothing;
  Step openAbout = nothing;
};

// The help, its manual and the project notes (module help).
struct Help {
  Step initHelp = nothing;
  Step helpFrameStep = nothing;
  Step waitForManualPdf = nothing;
  Step projectNotesWindow = nothing;
  Step helpCard = nothing;
  // The manual at a topic index (-1 its start page) or a topic name, its printing, the project
  // notes, and F1 in the main window (help at the topic under the pointer).
  std::function<void(AppContext&, int topic)> openHelp = [](AppContext&, int) {};
  std::function<void(AppContext&, const std::string& topic)> openHelpTopic = [](AppContext&, const std::string&) {};
  Step openPrintManual = nothing;
  Step openProjectNotes = nothing;
  Step contextHelpKey = nothing;
};

// Printing, sheets and quotes (module print).
struct Print {
  Step printFrameStep = nothing;
  Step quoteFrameStep = nothing;
  Step printDialog = nothing;
  Step openQuote = nothing;
  Step rebuildSheets = nothing;
};

// The clipart library (module clipart).
struct Clipart {
  Step clipartPackResults = nothing;
  Step clipartFrameStep = nothing;
  // Exporting the selection as clipart (vectors when design objects are selected, else the selected
  // component), and a clipart item dropped onto the centre of the window.
  std::function<void(AppContext&, bool vectors)> startClipExport = [](AppContext&, bool) {};
  Step clipartDrop = nothing;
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
  Step checkForUpdates = nothing;
  // Web requests: the service's base address, a page of it opened in the browser, and a download
  // into a file (stopped early once its flag is set). Until they exist nothing is downloaded: no
  // server answers.
  Answer serviceBaseAddress = [](AppContext&) { return std::string("https://mirsel.app"); };
  std::function<void(AppContext&, const std::string& address)> openServicePage = [](AppContext&,
                                                                                    const std::string&) {};
  HttpDownload httpDownload = [](const std::string&, const std::string&, const std::atomic<bool>&) {
    return HttpAnswer{false, 0, "this version makes no web requests yet"};
  };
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
