// The menu bar: every menu listed from the tables the bar draws, in the welcome and the normal
// state; each entry's action through a recording double of the seams; picking entries with the
// pointer in scripted frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/menus.h"
#include "app/shell.h"
#include "machinejobs/machinestate.h"
#include "machineui/machineuistate.h"
#include "recorder.h"
#include "scriptedframe.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using apptest::pointerEvent;
using apptest::Recorder;
using apptest::ScriptedFrames;

// The labels of the shown entries ("-" for a separator).
std::vector<std::string> labels(AppContext& app, const std::string& title) {
  std::vector<std::string> out;
  for (const MenuEntry& e : shownEntries(app, title)) out.push_back(e.separator() ? "-" : e.label);
  return out;
}

std::vector<std::string> titles(AppContext& app) {
  std::vector<std::string> out;
  for (const MenuTable& m : menuTables(app)) out.push_back(m.title);
  return out;
}

const MenuEntry& entry(const std::vector<MenuEntry>& entries, const std::string& label) {
  for (const MenuEntry& e : entries)
    if (e.label == label) return e;
  throw std::runtime_error("no entry " + label);
}

class MenusTest : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  AppContext& app = *frames.app;
  Recorder rec;
  void SetUp() override { rec.install(); }
  void welcome(bool on) { shellOf(app).welcomeShown = on; }
};

TEST_F(MenusTest, TheWelcomePageHasFiveShortMenus) {
  welcome(true);
  EXPECT_EQ(titles(app), (std::vector<std::string>{"File", "Edit", "Toolpaths", "Machine", "Help"}));
  EXPECT_EQ(labels(app, "File"),
            (std::vector<std::string>{"New Job...", "New Window", "Open...", "-", "Import...", "-", "Exit"}));
  EXPECT_EQ(labels(app, "Edit"), (std::vector<std::string>{"Preferences...", "Import and Export Settings...", "-",
                                                           "Light Theme", "Dark Theme", "Follow System Theme"}));
  EXPECT_EQ(labels(app, "Toolpaths"), (std::vector<std::string>{"Tool Database...", "Material Database..."}));
  EXPECT_EQ(labels(app, "Machine"), (std::vector<std::string>{"Machine Setup...", "Gamepad Setup...",
                                                              "Post Processor Editor...", "-", "Open G-code File..."}));
  EXPECT_EQ(labels(app, "Help"),
            (std::vector<std::string>{"Mirsel Help", "Keyboard Shortcuts", "Print Manual...", "Example Projects...", "-",
                                      "Check for Updates...", "About Mirsel"}));
  EXPECT_TRUE(labels(app, "View").empty());
}

TEST_F(MenusTest, TheNormalStateHasEightMenusInOrder) {
  welcome(false);
  EXPECT_EQ(titles(app), (std::vector<std::string>{"File", "Edit", "View", "Vectors", "Model", "Toolpaths", "Machine",
                                                   "Help"}));
  EXPECT_EQ(labels(app, "File"),
            (std::vector<std::string>{"New Job...", "New Window", "Open...", "Save", "Save As...", "Close Job", "-",
                                      "Import...", "Import Vectors...", "Import Image...", "Import 3D Model...",
                                      "Export Vectors...", "Export Component...", "Export Selection as Clipart...",
                                      "Add File to Clipart Library...", "Save Image...", "Save Toolpaths...",
                                      "Project Notes...", "Quote...", "Setup and Tool Sheets...", "-", "Exit"}));
  EXPECT_EQ(labels(app, "Edit"),
            (std::vector<std::string>{"Undo ", "Redo ", "-", "Cut", "Copy", "Paste", "Duplicate", "Delete", "-",
                                      "Select All", "Deselect", "Add to Selection", "-", "Job Setup...",
                                      "Preferences...", "Import and Export Settings...", "-", "Light Theme",
                                      "Dark Theme", "Follow System Theme"}));
  EXPECT_EQ(labels(app, "View"),
            (std::vector<std::string>{
                "2D View", "3D View", "-", "Zoom Extents", "Zoom to Material", "Zoom to Selection", "-", "Show Grid",
                "Snap to Grid", "Snap to Objects", "Rulers", "Toolpaths in 2D view", "Toolpaths in 3D view",
                "Toolpaths in Machine view", "Toolpath direction arrows", "Tool in Preview", "Vectors in 3D view",
                "Images in 3D view", "Components in 2D view", "Other side of a two-sided job", "Material block in 3D",
                "3D Debug Info", "-", "Left Panel", "Right Panel", "New workspace tab", "Hidden sections...",
                "Reset to Default View", "-", "Top", "Isometric", "Front", "Side", "Orthographic"}));
  EXPECT_EQ(labels(app, "Vectors"),
            (std::vector<std::string>{"Rectangle", "Circle", "Ellipse", "Polygon", "Star", "Polyline", "Freehand",
                                      "Text", "-", "Move...", "Scale...", "Rotate...", "Mirror...", "Align...",
                                      "Nest Selected...", "Dimension", "Offset...", "Avoid Area...", "-", "Node Edit",
                                      "Join Open Vectors", "Smart Cut", "Fillet Corners", "Weld", "Subtract",
                                      "Intersect", "Group", "Ungroup", "Convert Text to Vectors", "Trace Image..."}));
  EXPECT_EQ(labels(app, "Model"),
            (std::vector<std::string>{"Create Shape from Vectors...", "Two Rail Sweep...", "Extrude...", "Rope...",
                                      "Sculpt...", "Component from Image...", "Import 3D Model...",
                                      "Bake Selected Components", "Component from Visible Model",
                                      "Flat Plane from Selected Vectors", "Flat Plane from Material",
                                      "Smooth Components...", "Reduce Height...", "Tilt Components...",
                                      "Fade Components...", "Delete Selected Component"}));
  EXPECT_EQ(labels(app, "Toolpaths"),
            (std::vector<std::string>{"Profile...", "Chamfer...", "Pocket...", "Drill...", "Thread Milling...",
                                      "V-Carve...", "Photo V-Carve...", "Quick Engrave...", "3D Roughing...",
                                      "3D Finishing...", "Fluting...", "Edge Form...", "Moulding...",
                                      "Prism Carving...", "Inlay...", "Texture...", "-", "Laser Cut...",
                                      "Laser Fill...", "Laser Picture...", "-", "Tool Database...",
                                      "Material Database...", "Preview Toolpaths...", "Recalculate All",
                                      "Save Toolpaths...", "Project Notes...", "Quote...", "Setup and Tool Sheets..."}));
  EXPECT_EQ(labels(app, "Machine"),
            (std::vector<std::string>{"Connect", "Machine Setup...", "Gamepad Setup...", "Post Processor Editor...",
                                      "Controller Settings ($$)...", "-", "Machine View", "Machine Panel", "Run Panel",
                                      "Console", "-", "Home ($H)", "Unlock ($X)", "Soft Reset (Ctrl-X)",
                                      "Feed Hold (!)", "Cycle Start / Resume (~)", "-", "Build Job from Toolpaths",
                                      "Open G-code File..."}));
}

TEST_F(MenusTest, ShortcutTextsStandOnTheirEntries) {
  welcome(false);
  struct Row {
    std::string menu, label, shortcut;
  };
  const std::vector<Row> rows = {
      {"File", "New Job...", "Ctrl+N"}, {"File", "Open...", "Ctrl+O"},     {"File", "Save", "Ctrl+S"},
      {"File", "Import...", "Ctrl+I"},  {"File", "Exit", "Alt+F4"},        {"Edit", "Undo ", "Ctrl+Z"},
      {"Edit", "Redo ", "Ctrl+Y"},      {"Edit", "Cut", "Ctrl+X"},         {"Edit", "Copy", "Ctrl+C"},
      {"Edit", "Paste", "Ctrl+V"},      {"Edit", "Duplicate", "Ctrl+D"},   {"Edit", "Delete", "Del"},
      {"Edit", "Select All", "Ctrl+A"}, {"Edit", "Deselect", "Esc"},       {"Edit", "Job Setup...", "F4"},
      {"View", "2D View", "F2"},        {"View", "3D View", "F3"},         {"View", "Zoom Extents", "F"},
      {"View", "3D Debug Info", "Ctrl+Shift+D"}, {"Vectors", "Node Edit", "N"}, {"Vectors", "Group", "Ctrl+G"},
      {"Vectors", "Ungroup", "Ctrl+U"}, {"Machine", "Machine View", "F7"}, {"Help", "Mirsel Help", "F1"},
  };
  for (const Row& r : rows) EXPECT_EQ(entry(shownEntries(app, r.menu), r.label).shortcut, r.shortcut) << r.label;
}

// Ctrl+T toggles the toolpaths of the view in front; its text stands on exactly that view's entry.
TEST_F(MenusTest, CtrlTStandsOnTheToolpathsEntryOfTheCurrentView) {
  welcome(false);
  const std::vector<std::string> entries = {"Toolpaths in 2D view", "Toolpaths in 3D view", "Toolpaths in Machine view"};
  for (uint8_t view = 0; view < 3; ++view) {
    viewsOf(app).mainView = view;
    const std::vector<MenuEntry> m = shownEntries(app, "View");
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(entry(m, entries[i]).shortcut, i == view ? "Ctrl+T" : "") << int(view);
  }
}

TEST_F(MenusTest, RecentProjectsSkipMissingFilesAndKeepSix) {
  welcome(true);
  std::vector<std::string> paths;
  for (int i = 0; i < 9; ++i) {
    paths.push_back(frames.dir.str("p" + std::to_string(i) + ".mirsel"));
    if (i >= 2) testsupport::writeFile(paths.back(), "x");
  }
  app.settings.recentFiles = paths;
  EXPECT_EQ(labels(app, "File"),
            (std::vector<std::string>{"New Job...", "New Window", "Open...", "-", "Import...", "-", "p2.mirsel",
                                      "p3.mirsel", "p4.mirsel", "p5.mirsel", "p6.mirsel", "p7.mirsel", "-", "Exit"}));
  entry(shownEntries(app, "File"), "p4.mirsel").action(app);
  EXPECT_EQ(rec.calls, std::vector<std::string>{"requestClose open:" + paths[4]});
}

TEST_F(MenusTest, EnabledAndCheckedFollowTheState) {
  welcome(false);
  int components = 0;
  bool selected = false;
  seams::actions().selectedComponentCount = [&](AppContext&) { return components; };
  seams::actions().anySelected = [&](AppContext&) { return selected; };
  auto enabled = [&](const std::string& menu, const std::string& label) {
    return entry(shownEntries(app, menu), label).enabled;
  };
  EXPECT_FALSE(enabled("File", "Export Component..."));
  EXPECT_FALSE(enabled("File", "Export Selection as Clipart..."));
  selected = true;
  EXPECT_TRUE(enabled("File", "Export Selection as Clipart..."));
  selected = false;
  components = 1;
  EXPECT_TRUE(enabled("File", "Export Component..."));
  EXPECT_TRUE(enabled("File", "Export Selection as Clipart..."));
  EXPECT_FALSE(enabled("Model", "Bake Selected Components"));
  components = 2;
  EXPECT_TRUE(enabled("Model", "Bake Selected Components"));
  // The clipart export is told whether vectors are selected.
  entry(shownEntries(app, "File"), "Export Selection as Clipart...").action(app);
  selected = true;
  entry(shownEntries(app, "File"), "Export Selection as Clipart...").action(app);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"startClipExport component", "startClipExport vectors"}));

  // Disconnected: the machine entries that need a connection are off; a job in progress keeps
  // Connect off.
  for (const char* label : {"Controller Settings ($$)...", "Machine View", "Unlock ($X)", "Soft Reset (Ctrl-X)",
                            "Feed Hold (!)", "Cycle Start / Resume (~)", "Home ($H)"})
    EXPECT_FALSE(enabled("Machine", label)) << label;
  EXPECT_TRUE(enabled("Machine", "Connect"));
  app.machineStatus.jobState = jsRunning;
  EXPECT_FALSE(enabled("Machine", "Connect"));
  app.machineStatus.connState = csConnected;
  EXPECT_EQ(labels(app, "Machine").front(), "Disconnect");
  for (const char* label : {"Controller Settings ($$)...", "Machine View", "Unlock ($X)", "Soft Reset (Ctrl-X)",
                            "Feed Hold (!)", "Cycle Start / Resume (~)"})
    EXPECT_TRUE(enabled("Machine", label)) << label;

  // Follow System Theme: disabled where the desktop cannot say, still showing the stored mode.
  seams::shell().desktopThemeReadable = [](AppContext&) { return false; };
  app.settings.themeMode = 2;
  const MenuEntry follow = entry(shownEntries(app, "Edit"), "Follow System Theme");
  EXPECT_FALSE(follow.enabled);
  EXPECT_TRUE(follow.checked);
  EXPECT_FALSE(entry(shownEntries(app, "Edit"), "Dark Theme").checked);

  // Undo and Redo carry their steps' names.
  seams::actions().undoLabel = [](AppContext&) { return std::string("Move"); };
  seams::actions().canUndo = [](AppContext&) { return true; };
  EXPECT_EQ(labels(app, "Edit")[0], "Undo Move");
  EXPECT_TRUE(enabled("Edit", "Undo Move"));
  EXPECT_FALSE(enabled("Edit", "Redo "));
}

TEST_F(MenusTest, ATwoSidedJobAddsTheSideEntries) {
  welcome(false);
  const std::vector<std::string> oneSided = labels(app, "Vectors");
  EXPECT_EQ(std::count(oneSided.begin(), oneSided.end(), "Switch Side"), 0);
  EXPECT_EQ(std::count(oneSided.begin(), oneSided.end(), "Copy Selection to Other Side"), 0);
  app.document->job.doubleSided = true;
  app.document->activeSide = 0;
  const std::vector<std::string> v = labels(app, "Vectors");
  const auto at = std::find(v.begin(), v.end(), "Align...");
  ASSERT_NE(at, v.end());
  EXPECT_EQ(*(at + 1), "Switch Side");
  EXPECT_EQ(*(at + 2), "Copy Selection to Other Side");
  entry(shownEntries(app, "Vectors"), "Switch Side").action(app);
  EXPECT_EQ(rec.calls, std::vector<std::string>{"switchSide 1"});
}

// Every entry of every menu, picked: the seams it calls and the tool, form, view and tab it leaves.
TEST_F(MenusTest, EachEntryRunsItsAction) {
  welcome(false);
  app.document->job.doubleSided = true;
  seams::actions().selectedComponentCount = [](AppContext&) { return 2; };
  seams::actions().reliefHasComponents = [](AppContext&) { return true; };
  app.machineStatus.connState = csConnected;
  std::vector<int> posted;
  machineJobsHooks().post = [&posted](ControllerMsg m) { posted.push_back(m.kind); };
  seams::machine().canJog = [](AppContext&) { return true; };
  seams::actions().canUndo = [](AppContext&) { return true; };
  seams::actions().canRedo = [](AppContext&) { return true; };
  hideSection(app, panelId(0));
  const std::string importAll =
      "[.svg .dxf .lbrn2 .png .jpg .jpeg .gif .tif .tiff .webp .bmp .stl .obj .mirselclip .mirselclips .mirsel]";
  const std::string clipartAll =
      "[.svg .dxf .lbrn2 .png .jpg .jpeg .gif .tif .tiff .webp .bmp .stl .obj .mirselclip .mirselclips]";
  struct Row {
    std::string menu, label, calls;
    int tool = 0, form = 0, view = 0;
    int panel = -1;  // the panel group brought forward, -1 none
  };
  const std::vector<Row> rows = {
      {"File", "New Job...", "requestClose new"},
      {"File", "Open...", "chooseFile 0 [.mirsel] '' ''"},
      {"File", "Save", "chooseFile 1 [.mirsel] 'untitled.mirsel' 'Save Project As'"},
      {"File", "Save As...", "chooseFile 1 [.mirsel] 'untitled.mirsel' 'Save Project As'"},
      {"File", "Close Job", "requestClose close"},
      {"File", "Import...", "chooseFile 2 " + importAll + " '' ''"},
      {"File", "Import Vectors...", "chooseFile 2 [.svg .dxf .lbrn2] '' 'Import Vectors'"},
      {"File", "Import Image...", "chooseFile 2 [.png .jpg .jpeg .gif .tif .tiff .webp .bmp] '' 'Import Image'"},
      {"File", "Import 3D Model...", "", 0, fkImportMesh, 0, 1},
      {"File", "Export Vectors...", "chooseFile 3 [.svg .dxf .lbrn2] 'vectors.svg' 'Export Vectors'"},
      {"File", "Export Component...", "exportComponentCommand"},
      {"File", "Add File to Clipart Library...", "chooseFile 9 " + clipartAll + " '' 'Add to Clipart Library'"},
      {"File", "Save Image...", "", 0, 0, 1},
      {"File", "Save Toolpaths...", "", 0, fkSaveToolpaths},
      {"File", "Project Notes...", "openProjectNotes"},
      {"File", "Quote...", "openQuote"},
      {"File", "Setup and Tool Sheets...", "rebuildSheets"},
      {"File", "Exit", "requestClose quit"},
      {"Edit", "Undo ", "undo"},
      {"Edit", "Redo ", "redo"},
      {"Edit", "Cut", "cutSelection"},
      {"Edit", "Copy", "copySelection"},
      {"Edit", "Paste", "pasteFromClipboard"},
      {"Edit", "Duplicate", "duplicateSelection 5 -5"},
      {"Edit", "Delete", "deleteSelection"},
      {"Edit", "Select All", "selectAll"},
      {"Edit", "Deselect", "deselectAll"},
      {"Edit", "Add to Selection", "toggleAddToSelection"},
      {"Edit", "Job Setup...", "loadJobSetup"},
      {"Edit", "Preferences...", "openPreferences"},
      {"View", "2D View", ""},
      {"View", "3D View", "", 0, 0, 1},
      {"View", "Zoom Extents", "zoomToFit2D"},
      {"View", "Zoom to Material", "zoomToStock2D"},
      {"View", "Zoom to Selection", "zoomToDrawing2D"},
      {"View", "New workspace tab", ""},
      {"View", "Top", "setView3D top"},
      {"View", "Isometric", "setView3D iso"},
      {"View", "Front", "setView3D front"},
      {"View", "Side", "setView3D right"},
      {"View", "Orthographic", "toggleOrthographic3D"},
      {"Vectors", "Rectangle", "", 2, fkRect, 0, 0},
      {"Vectors", "Circle", "", 3, fkCircle, 0, 0},
      {"Vectors", "Ellipse", "", 4, fkEllipse, 0, 0},
      {"Vectors", "Polygon", "", 5, fkPolygon, 0, 0},
      {"Vectors", "Star", "", 6, fkStar, 0, 0},
      {"Vectors", "Polyline", "", 7, fkPolyline, 0, 0},
      {"Vectors", "Freehand", "", 14, fkFreehand, 0, 0},
      {"Vectors", "Text", "finishTextEdit", 8, fkText, 0, 0},
      {"Vectors", "Move...", "", 0, fkMove, 0, 0},
      {"Vectors", "Scale...", "", 0, fkScale, 0, 0},
      {"Vectors", "Rotate...", "", 0, fkRotate, 0, 0},
      {"Vectors", "Mirror...", "", 0, fkMirror, 0, 0},
      {"Vectors", "Align...", "", 0, fkAlign, 0, 0},
      {"Vectors", "Switch Side", "switchSide 1"},
      {"Vectors", "Copy Selection to Other Side", "copySelectionToOtherSide"},
      {"Vectors", "Nest Selected...", "", 0, fkNest, 0, 0},
      {"Vectors", "Dimension", "dimensionDefaults clearDimensionPoints", 12, fkDimension, 0, 0},
      {"Vectors", "Offset...", "", 0, fkOffset, 0, 0},
      {"Vectors", "Avoid Area...", "openAvoidAreaForm"},
      {"Vectors", "Node Edit", "", 1},
      {"Vectors", "Join Open Vectors", "joinOpenVectors 0.05"},
      {"Vectors", "Smart Cut", "startSmartCut"},
      {"Vectors", "Fillet Corners", "startFilletTool"},
      {"Vectors", "Weld", "combineSelection 0"},
      {"Vectors", "Subtract", "combineSelection 2"},
      {"Vectors", "Intersect", "combineSelection 1"},
      {"Vectors", "Group", "groupSelection"},
      {"Vectors", "Ungroup", "ungroupSelection"},
      {"Vectors", "Convert Text to Vectors", "convertTextToVectors"},
      {"Vectors", "Trace Image...", "openTraceImageForm"},
      {"Model", "Create Shape from Vectors...", "", 0, fkCreateShape, 0, 1},
      {"Model", "Two Rail Sweep...", "", 0, fkSweep, 0, 1},
      {"Model", "Extrude...", "", 0, fkExtrude, 0, 1},
      {"Model", "Rope...", "openRopeForm", 0, 0, 0, 1},
      {"Model", "Sculpt...", "sculptDefaults", 0, fkSculpt, 1, 1},
      {"Model", "Component from Image...", "imageComponentDefaults", 0, fkBitmapComponent, 0, 1},
      {"Model", "Import 3D Model...", "", 0, fkImportMesh, 0, 1},
      {"Model", "Bake Selected Components", "bakeComponents"},
      {"Model", "Component from Visible Model", "componentFromVisibleModelCommand"},
      {"Model", "Flat Plane from Selected Vectors", "addFlatPlane vectors"},
      {"Model", "Flat Plane from Material", "addFlatPlane material"},
      {"Model", "Smooth Components...", "openSmoothForm", 0, 0, 0, 1},
      {"Model", "Reduce Height...", "openReduceHeightForm"},
      {"Model", "Tilt Components...", "openTiltFadeForm tilt"},
      {"Model", "Fade Components...", "openTiltFadeForm fade"},
      {"Model", "Delete Selected Component", "deleteComponents"},
      {"Toolpaths", "Profile...", "openOperationForm 21 Profile"},
      {"Toolpaths", "Chamfer...", "openOperationForm 55 Chamfer"},
      {"Toolpaths", "Pocket...", "openOperationForm 22 Pocket"},
      {"Toolpaths", "Drill...", "openOperationForm 23 Drill"},
      {"Toolpaths", "Thread Milling...", "openOperationForm 54 Thread Mill"},
      {"Toolpaths", "V-Carve...", "openOperationForm 24 V-Carve"},
      {"Toolpaths", "Photo V-Carve...", "openOperationForm 56 Photo V-Carve"},
      {"Toolpaths", "Quick Engrave...", "openOperationForm 25 Engrave"},
      {"Toolpaths", "3D Roughing...", "openOperationForm 26 3D Rough"},
      {"Toolpaths", "3D Finishing...", "openOperationForm 27 3D Finish"},
      {"Toolpaths", "Fluting...", "openOperationForm 31 Fluting"},
      {"Toolpaths", "Edge Form...", "openOperationForm 51 Edge Form"},
      {"Toolpaths", "Moulding...", "openOperationForm 52 Moulding"},
      {"Toolpaths", "Prism Carving...", "openOperationForm 32 Prism"},
      {"Toolpaths", "Inlay...", "openOperationForm 33 Inlay"},
      {"Toolpaths", "Texture...", "openOperationForm 37 Texture"},
      {"Toolpaths", "Laser Cut...", "openOperationForm 48 Laser Cut"},
      {"Toolpaths", "Laser Fill...", "openOperationForm 49 Laser Fill"},
      {"Toolpaths", "Laser Picture...", "openOperationForm 50 Laser Picture"},
      {"Toolpaths", "Tool Database...", "openToolDatabase 0"},
      {"Toolpaths", "Material Database...", "openMaterialDatabase"},
      {"Toolpaths", "Preview Toolpaths...", "", 0, fkPreview},
      {"Toolpaths", "Recalculate All", "recalculateToolpaths"},
      {"Toolpaths", "Save Toolpaths...", "", 0, fkSaveToolpaths},
      {"Toolpaths", "Project Notes...", "openProjectNotes"},
      {"Toolpaths", "Quote...", "openQuote"},
      {"Toolpaths", "Setup and Tool Sheets...", "rebuildSheets"},
      {"Machine", "Disconnect", "disconnectMachine"},
      {"Machine", "Machine Setup...", ""},
      {"Machine", "Gamepad Setup...", "openGamepadSetup"},
      {"Machine", "Post Processor Editor...", "openPostEditor"},
      {"Machine", "Controller Settings ($$)...", ""},
      {"Machine", "Machine View", "", 0, 0, 2},
      {"Machine", "Home ($H)", "homeMachine"},
      {"Machine", "Unlock ($X)", "unlockMachine"},
      {"Machine", "Soft Reset (Ctrl-X)", "softResetMachine"},
      {"Machine", "Feed Hold (!)", "sendRealtime 33"},
      {"Machine", "Cycle Start / Resume (~)", "sendRealtime 126"},
      {"Machine", "Build Job from Toolpaths", "buildJobFromToolpaths"},
      {"Machine", "Open G-code File...", "chooseFile 10 [.gcode .nc .ngc .tap .txt .cnc] '' 'Open G-code File'"},
      {"Help", "Mirsel Help", "openHelp -1"},
      {"Help", "Keyboard Shortcuts", "openHelpTopic keyboard-shortcuts"},
      {"Help", "Print Manual...", "openPrintManual"},
      {"Help", "Example Projects...", "openExamplesPage"},
      {"Help", "Check for Updates...", "checkForUpdates"},
      {"Help", "About Mirsel", "openAbout"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.menu + " > " + r.label);
    rec.calls.clear();
    viewsOf(app).toolMode = 0;
    viewsOf(app).mainView = 0;
    app.formKind = 0;
    app.lastShownTab = -1;
    const MenuEntry e = entry(shownEntries(app, r.menu), r.label);
    EXPECT_TRUE(e.enabled);
    e.action(app);
    EXPECT_EQ(apptest::joined(rec.calls), r.calls);
    EXPECT_EQ(viewsOf(app).toolMode, r.tool);
    EXPECT_EQ(app.formKind, r.form);
    EXPECT_EQ(viewsOf(app).mainView, r.view);
    EXPECT_EQ(app.lastShownTab, r.panel < 0 ? -1 : resolveTab(app, r.panel));
  }
  // The machine windows open themselves, and the connected controller is asked for its settings.
  EXPECT_TRUE(machineUiOf(app).machineSetup.open);
  EXPECT_TRUE(machineUiOf(app).controllerSettings.open);
  EXPECT_EQ(posted, std::vector<int>{mkQuerySettings});
  machineJobsHooks() = MachineJobsHooks{};
  // The entries that change a setting or a flag of the views.
  struct Flip {
    std::string label;
    std::function<bool()> value;
  };
  const std::vector<Flip> flips = {
      {"Show Grid", [&] { return app.settings.showGrid; }},
      {"Snap to Grid", [&] { return app.settings.snapGrid; }},
      {"Snap to Objects", [&] { return app.settings.snapObjects; }},
      {"Rulers", [&] { return app.settings.showRulers; }},
      {"Toolpaths in 2D view", [&] { return app.settings.showToolpaths2D; }},
      {"Toolpaths in 3D view", [&] { return app.settings.showToolpaths3D; }},
      {"Toolpaths in Machine view", [&] { return app.settings.showToolpathsMachine; }},
      {"Toolpath direction arrows", [&] { return app.settings.showToolpathArrows; }},
      {"Tool in Preview", [&] { return app.settings.showToolInPreview; }},
      {"Vectors in 3D view", [&] { return app.settings.showVectors3D; }},
      {"Images in 3D view", [&] { return app.settings.showImages3D; }},
      {"Components in 2D view", [&] { return app.settings.showComponents2D; }},
      {"Other side of a two-sided job", [&] { return app.settings.showOtherSide; }},
      {"Material block in 3D", [&] { return viewsOf(app).showMaterialBlock3D; }},
      {"3D Debug Info", [&] { return viewsOf(app).debugInfo3D; }},
      {"Left Panel", [&] { return app.settings.leftPanelOpen; }},
      {"Right Panel", [&] { return app.settings.rightPanelOpen; }},
  };
  for (const Flip& f : flips) {
    SCOPED_TRACE(f.label);
    const bool before = f.value();
    EXPECT_EQ(entry(shownEntries(app, "View"), f.label).checked, before);
    app.dockChanged = false;
    entry(shownEntries(app, "View"), f.label).action(app);
    EXPECT_EQ(f.value(), !before);
    EXPECT_EQ(app.dockChanged, f.label == "Left Panel" || f.label == "Right Panel");
  }
  // A hidden section enables its menu; picking it asks for the menu at the pointer.
  EXPECT_TRUE(entry(shownEntries(app, "View"), "Hidden sections...").enabled);
  entry(shownEntries(app, "View"), "Hidden sections...").action(app);
  EXPECT_TRUE(app.hiddenMenuRequested);
  entry(shownEntries(app, "View"), "Reset to Default View").action(app);
  EXPECT_FALSE(entry(shownEntries(app, "View"), "Hidden sections...").enabled);
  EXPECT_EQ(app.settings.dockLayout, dockLayoutToJson(app));
  // Zoom Extents in the Machine view fits the 3D camera, not the 2D view.
  rec.calls.clear();
  viewsOf(app).mainView = 2;
  apptest::unfitCamera3D(app);
  entry(shownEntries(app, "View"), "Zoom Extents").action(app);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_TRUE(apptest::camera3DFitted(app));
  // The nesting options get their defaults once, when still unset.
  EXPECT_EQ(shellOf(app).nestSettings.partSpacing, 8);
  EXPECT_EQ(shellOf(app).nestSettings.borderGap, 4);
  shellOf(app).nestSettings.partSpacing = 3;
  entry(shownEntries(app, "Vectors"), "Nest Selected...").action(app);
  EXPECT_EQ(shellOf(app).nestSettings.partSpacing, 3);
}

TEST_F(MenusTest, ThemeEntriesStoreTheModeAndSaveTheSettings) {
  welcome(true);
  entry(shownEntries(app, "Edit"), "Dark Theme").action(app);
  EXPECT_EQ(app.settings.themeMode, 1);
  EXPECT_TRUE(app.settings.darkTheme);
  EXPECT_NE(testsupport::readFile(frames.dir.str("mirsel/settings.json")).find("\"themeMode\": 1"), std::string::npos);
  EXPECT_TRUE(entry(shownEntries(app, "Edit"), "Dark Theme").checked);
  entry(shownEntries(app, "Edit"), "Light Theme").action(app);
  EXPECT_EQ(app.settings.themeMode, 0);
}

// The bar drawn in scripted frames: a click on a title opens its drop-down, a click on an entry runs
// it in that frame; the titles stand where the bar says.
class MenuBarFrames : public MenusTest {
 protected:
  Rect bar{0, 0, 1500, 26};
  void draw(const std::vector<InputEvent>& events) {
    frames.frame(events, [&] { drawMenuBar(app, bar); });
  }
  Rect titleRect(const std::string& title) {
    for (const auto& [t, r] : shellOf(app).menuTitleRects)
      if (t == title) return r;
    return {};
  }
  // Presses a second apart, so that no two make a double click.
  void click(double x, double y) {
    frames.ui().time += 1;
    apptest::clickThrough([&](const std::vector<InputEvent>& e) { draw(e); }, x, y);
  }
  Rect itemRect(const std::string& label) {
    for (const PopupItem& item : frames.ui().popupItems)
      if (item.label == label) return item.rect;
    return {};
  }
  void pick(const std::string& title, const std::string& label) {
    const Rect t = titleRect(title);
    click(t.x + t.w / 2, t.y + t.h / 2);
    draw({});
    const Rect r = itemRect(label);
    ASSERT_GT(r.w, 0) << label;
    click(r.x + r.w / 2, r.y + r.h / 2);
  }
};

TEST_F(MenuBarFrames, TitlesSitSideBySideAcrossTheBar) {
  welcome(false);
  draw({});
  const auto& rects = shellOf(app).menuTitleRects;
  ASSERT_EQ(rects.size(), 8u);
  EXPECT_EQ(rects[0].first, "File");
  double x = 0;
  for (const auto& [title, r] : rects) {
    EXPECT_GT(r.x, x) << title;
    EXPECT_GT(r.w, 20) << title;
    x = r.x + r.w - 1;
  }
}

TEST_F(MenuBarFrames, PickingWithThePointerRunsTheEntry) {
  welcome(false);
  draw({});
  pick("Toolpaths", "Profile...");
  pick("Toolpaths", "Profile...");
  pick("File", "Import...");
  pick("Model", "Sculpt...");
  EXPECT_EQ(rec.calls,
            (std::vector<std::string>{
                "openOperationForm 21 Profile", "openOperationForm 21 Profile",
                "chooseFile 2 [.svg .dxf .lbrn2 .png .jpg .jpeg .gif .tif .tiff .webp .bmp .stl .obj .mirselclip "
                ".mirselclips .mirsel] '' ''",
                "sculptDefaults"}));
  EXPECT_EQ(viewsOf(app).mainView, 1);
  EXPECT_EQ(app.formKind, fkSculpt);
}

TEST_F(MenuBarFrames, ADisabledEntryCannotBePicked) {
  welcome(false);
  draw({});
  pick("File", "Export Component...");
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(MenuBarFrames, ACommandThatFailsStopsTheBarAndReachesTheFrame) {
  welcome(false);
  seams::help().openHelp = [](AppContext&, int) { throw std::runtime_error("no manual"); };
  draw({});
  const Rect t = titleRect("Help");
  click(t.x + t.w / 2, t.y + t.h / 2);
  draw({});
  const Rect r = itemRect("Mirsel Help");
  draw({pointerEvent(iePointerMove, r.x + 5, r.y + 5)});
  draw({pointerEvent(iePress, r.x + 5, r.y + 5, mbLeft)});
  handleUiEvent(frames.ui(), pointerEvent(ieRelease, r.x + 5, r.y + 5, mbLeft));
  beginUiFrame(frames.ui(), 0.016);
  EXPECT_THROW(drawMenuBar(app, bar), std::runtime_error);
}

}  // namespace
}  // namespace mirsel
