// The shell's calls into the parts of the program that are not in this build yet, one record per
// part that will replace them. Each member is a replaceable function named for its operation, and
// starts with what the program does without that part: nothing happens, nothing is open, nothing
// is busy. The part that comes fills its record at start-up (or the shell calls it directly and
// the record goes); a test puts its own record in and puts the defaults back with resetSeams.
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/examples.h"

namespace mirsel {
struct AppContext;
struct DialogState;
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
// The state record of a dialog that can live in an extra window; none while its part is missing.
using StateOf = std::function<std::shared_ptr<DialogState>(AppContext&)>;
inline std::shared_ptr<DialogState> noState(AppContext&) {
  return {};
}
// A step given a chosen path, and one that answers whether it worked (or started).
using PathStep = std::function<void(AppContext&, const std::string& path)>;
using PathCheck = std::function<bool(AppContext&, const std::string& path)>;
inline void ignorePath(AppContext&, const std::string&) {}
inline bool refusePath(AppContext&, const std::string&) {
  return false;
}

// A 3D view's point under the pointer, the clipart packs' activity.
struct HoverPoint3D {
  bool overModel = false;
  bool zKnown = false;
  double x = 0, y = 0, z = 0;
};
struct ClipartActivity {
  bool active = false;
  std::string text;
  double fraction = 0;
};

// The defaults that do more than nothing (seams.cpp).
void defaultRequestClose(AppContext& app, const std::string& reason);
bool defaultRecordCaughtError(AppContext& app, const std::string& message);
bool defaultImportFiles(AppContext& app, const std::vector<std::string>& paths);
bool defaultDesktopThemeReadable(AppContext& app);
// The section headers of a default tab, with no content under them, until the side panels draw it.
void defaultDrawHomeTab(AppContext& app, int32_t tab);
// Makes the sheet the document's active one.
void defaultSwitchSheet(AppContext& app, int32_t sheet);

// The shell's own parts still to come (this module): the menu bar, the keyboard shortcuts, the views
// and window layout, the dock's dragging, Save, and the form's panel.
struct Shell {
  // The number fields' job names.
  Step setNumberFieldNames = nothing;
  // The page of free example projects.
  Step openExamplesPage = nothing;
  // Whether the desktop's light or dark preference can be read.
  Check desktopThemeReadable = defaultDesktopThemeReadable;
};

// The 2D design view and the 3D view (module views).
struct Views {
  // 2D view: fitting it to the stock, and its width in pixels (0 while it has not been laid out).
  Step zoomToFit2D = nothing;
  std::function<double(AppContext&)> viewWidth2D = [](AppContext&) { return 0.0; };
  // Drawing the views in viewRect, the 3D view read back into the shell's imageToSave (true when it
  // gave one), their context menus and the 3D debug overlay.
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
  // The toolbar's zoom of the 3D camera (its distance times the factor); the 3D point under the
  // pointer; the stock simulation running and how far (0 to 1, below 0 with no simulation).
  std::function<void(AppContext&, double factor)> zoomCamera3D = [](AppContext&, double) {};
  std::function<HoverPoint3D(AppContext&)> hover3D = [](AppContext&) { return HoverPoint3D{}; };
  Check simulationRunning = answerNo;
  std::function<double(AppContext&)> simProgress = [](AppContext&) { return -1.0; };
};

// The project commands and background work (module actions).
struct Actions {
  Step textToolKeys = nothing;
  // The workers' results.
  Step pendingClipImports = nothing;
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
  // The chosen files and answers of other parts: a component's mesh export, the nesting taken back,
  // the spoilboard question settled (ids, 1 cut as programmed, 2 stop at the material bottom), the
  // loaded machine job unloaded.
  PathStep exportComponentMesh = ignorePath;
  Step undoNest = nothing;
  std::function<void(AppContext&, const std::vector<int32_t>& ids, int mode)> settleSpoilboardCut =
      [](AppContext&, const std::vector<int32_t>&, int) {};
  Step unloadJob = nothing;
  // The status bar's busy states: the model import's progress (per mille), the clip being
  // imported; and the toolbar's sheet picker.
  std::function<int32_t(AppContext&)> modelImportPerMille = [](AppContext&) { return int32_t(0); };
  Answer clipImportName = noAnswer;
  std::function<void(AppContext&, int32_t sheet)> switchSheet = defaultSwitchSheet;
};

// The side panels and toolpath forms, the component commands and wizards (module panels).
struct Panels {
  // Component wizards.
  Step fitModelWindow = nothing;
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
  // The Import 3D Model form takes a chosen mesh file, forgetting the previous file's fit.
  PathStep importMeshFormFile = ignorePath;
  // The Inlay Wizard and the Form Tool Designer, which can live in extra windows: state, drawing,
  // the designer's window title, and the designer's GPU objects freed while its window is current.
  StateOf inlayWizardState = noState;
  Step inlayWizard = nothing;
  StateOf formToolDesignerState = noState;
  Step formToolDesigner = nothing;
  Answer formToolDesignerTitle = [](AppContext&) { return std::string("Form Tool Designer"); };
  Step releaseFormToolDesignerGpu = nothing;
  // The open form's second tool (a tool number: the library index + 1).
  std::function<void(AppContext&, int32_t number)> setSecondTool = [](AppContext&, int32_t) {};
  // The "Machining time by toolpath" window, drawn with the main window's dialogs.
  Step machiningTimeWindow = nothing;
  // A dock tab's sections (default tab number), the open form drawn in its tab (true when it drew
  // one), and the selection's size for the status bar (empty when nothing is selected).
  std::function<void(AppContext&, int32_t tab)> drawHomeTab = defaultDrawHomeTab;
  Check drawOpenForm = answerNo;
  Answer selectionSizeText = noAnswer;
};

// The vector import and export (module importexport). importFiles answers whether anything was
// opened or imported; nothing is yet, and each file says so.
struct ImportExport {
  std::function<bool(AppContext&, const std::vector<std::string>& paths)> importFiles = defaultImportFiles;
  Step pendingFileImports = nothing;
  Step pasteFromClipboard = nothing;
  // A chosen file imported with no drop point (true when it was), and the vectors exported.
  PathCheck importFile = [](AppContext& app, const std::string& path) { return defaultImportFiles(app, {path}); };
  PathStep exportVectorsTo = ignorePath;
};

// The machine link, machine jobs and the machine control panel (module machine).
struct Machine {
  // Control panel: the gamepad (true when it did anything), and the machine windows still to come
  // (the shell draws Machine Setup, Controller Settings and Gamepad Setup itself), with the sheets
  // and quote windows drawn at the same point of the frame.
  Check pollGamepad = answerNo;
  Step machineAndSheetWindows = nothing;
  // The Machine menu's commands; each machine command asks for a redraw after sending. keepAwakeError is why keeping the computer awake failed.
  Step connectMachine = nothing;
  Step disconnectMachine = nothing;
  Step openGamepadSetup = nothing;
  Check canJog = answerNo;
  Step homeMachine = nothing;
  Step unlockMachine = nothing;
  Step softResetMachine = nothing;
  std::function<void(AppContext&, uint8_t byte)> sendRealtime = [](AppContext&, uint8_t) {};
  Step buildJobFromToolpaths = nothing;
  Answer keepAwakeError = noAnswer;
  // Jobs: the program run from a file (true when it loaded), a held job saved at its point (true
  // when the save started) and loaded again, the feed hold, the job's state (a JobState), whether
  // the file worker is busy, and the loaded program's name.
  PathCheck loadGcodeProgram = refusePath;
  PathCheck saveJobAtPoint = refusePath;
  PathCheck loadSavedJob = refusePath;
  Step pauseJob = nothing;
  std::function<int(AppContext&)> jobState = [](AppContext&) { return 0; };
  Check fileWorkerBusy = answerNo;
  Answer loadedProgramName = noAnswer;
  // Controller settings: as text for a file, and a file's text compared with the controller
  // (the number of settings that differ).
  Answer exportControllerSettings = noAnswer;
  std::function<int(AppContext&, const std::string& text)> importControllerSettings = [](AppContext&,
                                                                                          const std::string&) {
    return 0;
  };
  // The Gamepad Setup dialog, which can live in an extra window.
  StateOf gamepadSetupState = noState;
  Step gamepadSetupDialog = nothing;
};

// The dialogs and the tool database window (module dialogs).
struct Dialogs {
  // A close request for a reason ("close", "quit", "new" or "open:" + a project path); the prompts
  // that stand before it ask first (app/closeflow.h).
  std::function<void(AppContext&, const std::string& reason)> requestClose = defaultRequestClose;
  // Windows drawn each frame.
  Step toolAndMaterialWindows = nothing;  // the Material Database window, and the save after it closes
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
  // The tool database: a folder deleted (confirmed), its window's state, the purpose it
  // was opened with (0 browsing, 1 the form's tool, 2 its second tool) and its drawing, which
  // answers the tool picked (-1 none).
  std::function<void(AppContext&, const std::string& name, bool confirmed)> deleteToolFolder =
      [](AppContext&, const std::string&, bool) {};
  StateOf toolDatabaseState = noState;
  std::function<int(AppContext&)> toolDatabasePurpose = [](AppContext&) { return 0; };
  std::function<int(AppContext&)> toolDatabaseWindow = [](AppContext&) { return -1; };
  // The G-code preview, the preferences and the post processor editor in extra windows; the editor
  // answers a close request itself when it needs to (true when it did).
  StateOf gcodePreviewState = noState;
  Step gcodePreviewWindow = nothing;
  StateOf preferencesState = noState;
  StateOf postEditorState = noState;
  Step postEditor = nothing;
  Check postEditorCloseRequested = answerNo;
  // The post processor files.
  PathStep exportPostFile = ignorePath;
  PathStep importPostFile = ignorePath;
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
  // The project notes' picture, the manual as a PDF, the notes and the print manual in extra
  // windows, the help view drawn in a rectangle, the help put back into its dock tab, and the help
  // topic under the pointer (-1 none).
  PathStep insertNoteImage = ignorePath;
  PathStep saveManualPdf = ignorePath;
  StateOf projectNotesState = noState;
  StateOf printManualState = noState;
  Step printManualWindow = nothing;
  std::function<void(AppContext&, const Rect& rect)> drawHelpView = [](AppContext&, const Rect&) {};
  Step returnHelpToDock = nothing;
  std::function<int(AppContext&)> helpTopicUnderPointer = [](AppContext&) { return -1; };
  // The help tab's menu: the help in its own window, and the help closed.
  Step showHelpInWindow = nothing;
  Step closeHelp = nothing;
};

// Printing, sheets and quotes (module print).
struct Print {
  Step printFrameStep = nothing;
  Step quoteFrameStep = nothing;
  Step printDialog = nothing;
  Step openQuote = nothing;
  Step rebuildSheets = nothing;
  // Whether the print dialog is open; the sheets and quotes as PDF files (the invoice variant when
  // told); the sheets and quote windows, which can live in extra windows.
  Check printDialogOpen = answerNo;
  PathStep saveSheetsPdf = ignorePath;
  std::function<void(AppContext&, const std::string& path, bool invoice)> saveQuotePdf =
      [](AppContext&, const std::string&, bool) {};
  StateOf sheetsState = noState;
  Step sheetsWindow = nothing;
  StateOf quoteState = noState;
  Step quoteWindow = nothing;
};

// The clipart library (module clipart).
struct Clipart {
  Step clipartPackResults = nothing;
  Step clipartFrameStep = nothing;
  // Exporting the selection as clipart (vectors when design objects are selected, else the selected
  // component), and a clipart item dropped onto the centre of the window.
  std::function<void(AppContext&, bool vectors)> startClipExport = [](AppContext&, bool) {};
  Step clipartDrop = nothing;
  // A chosen file added to the library, a pack exported, a folder deleted.
  PathStep addFileToClipart = ignorePath;
  PathStep exportClipPack = ignorePath;
  PathStep deleteClipartFolder = ignorePath;
  // What the clipart packs are doing, for the status bar.
  std::function<ClipartActivity(AppContext&)> activity = [](AppContext&) { return ClipartActivity{}; };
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
  // The crash report saved where the user chose.
  PathStep saveCrashReportAs = ignorePath;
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
