// The menu bar: every menu listed from the tables the bar draws, in the welcome and the normal
// state; each entry's action through a recording double of the seams; picking entries with the
// pointer in scripted frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/tiltfade.h"
#include "app/clipartsetup.h"
#include "clipart/clipdialog.h"
#include "app/menus.h"
#include "app/shell.h"
#include "services/updater.h"
#include "services/web.h"
#include "views/modelstate.h"
#include "platform/window.h"
#include "views/camera.h"
#include "views/view2d.h"
#include "machinejobs/machinestate.h"
#include "machineui/machineuistate.h"
#include "print/printstate.h"
#include "help/helpstate.h"
#include "help/helpwindow.h"
#include "ui/dialogs.h"
#include "recorder.h"
#include "support/app/scriptedframe.h"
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
  // Each separator becomes "-", so one comparison of lists covers the labels, their order and the
  // places of the dividing lines. A menu that the current state does not have gives an empty list,
  // which the welcome test uses for "View".
  std::vector<std::string> out;
  for (const MenuEntry& e : shownEntries(app, title)) out.push_back(e.separator() ? "-" : e.label);
  return out;
}

// The titles keep the order of the tables, so an equality check on the result also fails when two
// menus change places.
std::vector<std::string> titles(AppContext& app) {
  std::vector<std::string> out;
  for (const MenuTable& m : menuTables(app)) out.push_back(m.title);
  return out;
}

// The result refers into the list that was passed in. Callers often pass a temporary list, so they
// use the entry within the same statement or copy it, as EachEntryRunsItsAction does. The first
// entry with the label wins. Labels such as "Quote..." stand in two menus, which is why a search
// covers the entries of one menu.
const MenuEntry& entry(const std::vector<MenuEntry>& entries, const std::string& label) {
  for (const MenuEntry& e : entries)
    if (e.label == label) return e;
  // A function that returns a reference can neither use ASSERT_ macros nor answer "nothing". The
  // exception makes GoogleTest fail the case with the missing label in its text.
  throw std::runtime_error("no entry " + label);
}

// The base of all the cases here. A case sets fields of the application state directly, asks for
// the menu's entries again and looks at them or runs an entry's action. The entries are built from
// the state at the time of asking, so a list taken before a change does not show it.
class MenusTest : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  // Members are initialised in the order of their declaration, and this reference is bound through
  // frames. It has to stay below frames, or it would be bound through an object that does not
  // exist yet.
  AppContext& app = *frames.app;
  Recorder rec;
  // Switches between the two sets of menus: five short ones with the welcome page shown, eight
  // full ones without it.
  void welcome(bool on) { shellOf(app).welcomeShown = on; }
};

TEST_F(MenusTest, TheWelcomePageHasFiveShortMenus) {
  welcome(true);
  EXPECT_EQ(titles(app), (std::vector<std::string>{"File", "Edit", "Toolpaths", "Machine", "Help"}));
  // No recent projects are set here, so a single separator stands between Import... and Exit. With
  // recent files the names follow that separator and a second one comes before Exit, as
  // RecentProjectsSkipMissingFilesAndKeepSix shows.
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
  // Asking for a menu that the welcome page lacks is allowed and gives no entries, not an error.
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
  // The trailing spaces in "Undo " and "Redo " belong to the labels. The name of the step is put
  // behind them, and a fresh document has no step to name. After a deletion the first label reads
  // "Undo Delete".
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
  // This is the list of a one-sided job. A two-sided job puts two more entries directly after
  // Align..., which ATwoSidedJobAddsTheSideEntries checks.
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
  // The first label depends on the connection: "Connect" here, "Disconnect" once the state is
  // connected. The other labels stay listed without a machine, and those that need one are merely
  // disabled.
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
  // The labels must match exactly, including the space at the end of "Undo " and "Redo ", because
  // entry() compares whole strings and throws when it finds none.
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
  // The order matters: the position in this list is also the number of the view, with 0 for 2D, 1
  // for 3D and 2 for Machine. For view 1, just "Toolpaths in 3D view" may carry Ctrl+T and the
  // other two must have an empty shortcut.
  const std::vector<std::string> entries = {"Toolpaths in 2D view", "Toolpaths in 3D view", "Toolpaths in Machine view"};
  for (uint8_t view = 0; view < 3; ++view) {
    app.edit.mainView = MainView(view);
    // The list is fetched again after each change of the view, since the shortcut text is settled
    // when the entries are built.
    const std::vector<MenuEntry> m = shownEntries(app, "View");
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(entry(m, entries[i]).shortcut, i == view ? "Ctrl+T" : "") << int(view);
  }
}

TEST_F(MenusTest, RecentProjectsSkipMissingFilesAndKeepSix) {
  welcome(true);
  std::vector<std::string> paths;
  for (int i = 0; i < 9; ++i) {
    paths.push_back(frames.dir.str("p" + std::to_string(i) + ".mirsel"));
    // Nine paths are listed, but p0 and p1 are never written. Seven files exist, p2 to p8, and the
    // menu shows the first six, p2 to p7. This also proves that missing files are dropped before
    // the limit of six is applied: the other order would cut the list to p0 to p5 and show just
    // four names.
    if (i >= 2) testsupport::writeFile(paths.back(), "x");
  }
  app.settings.recentFiles = paths;
  EXPECT_EQ(labels(app, "File"),
            (std::vector<std::string>{"New Job...", "New Window", "Open...", "-", "Import...", "-", "p2.mirsel",
                                      "p3.mirsel", "p4.mirsel", "p5.mirsel", "p6.mirsel", "p7.mirsel", "-", "Exit"}));
  // Picking one starts opening it.
  entry(shownEntries(app, "File"), "p4.mirsel").action(app);
  // Just the start of the load is checked. The name is set by the time the action returns,
  // whatever becomes of the one-byte file. The status message is printed on failure because it may
  // tell why no load began.
  EXPECT_EQ(actionsOf(app).projectLoadName, "p4.mirsel") << app.status.message;
}

TEST_F(MenusTest, EnabledAndCheckedFollowTheState) {
  welcome(false);
  const DocObject vector = apptest::addRectangle(app, 0, 0, 20, 10, false);
  const ComponentPtr first = apptest::addModelBlock(app, 10, 10, 20, 20, 3);
  const ComponentPtr second = apptest::addModelBlock(app, 40, 10, 20, 20, 3);
  // The list of selected components and the active one are two separate fields and have to agree.
  // The last id of the list becomes the active one, and 0 stands for none when the list is empty.
  const auto selectComponents = [&](const std::vector<int32_t>& ids) {
    actionsOf(app).selectedComponentIds = ids;
    actionsOf(app).activeComponentId = ids.empty() ? 0 : ids.back();
  };
  // Builds the menu anew at each call, so each check below sees the selection or connection as it
  // was set just before.
  auto enabled = [&](const std::string& menu, const std::string& label) {
    return entry(shownEntries(app, menu), label).enabled;
  };
  EXPECT_FALSE(enabled("File", "Export Component..."));
  EXPECT_FALSE(enabled("File", "Export Selection as Clipart..."));
  vector->selected = true;
  EXPECT_TRUE(enabled("File", "Export Selection as Clipart..."));
  vector->selected = false;
  selectComponents({first->id});
  EXPECT_TRUE(enabled("File", "Export Component..."));
  EXPECT_TRUE(enabled("File", "Export Selection as Clipart..."));
  // Baking merges components and needs at least two. With one selected the entry is off, and with
  // the second one added it turns on.
  EXPECT_FALSE(enabled("Model", "Bake Selected Components"));
  selectComponents({first->id, second->id});
  EXPECT_TRUE(enabled("Model", "Bake Selected Components"));
  // The clipart export saves the vectors when any are selected, else the components.
  entry(shownEntries(app, "File"), "Export Selection as Clipart...").action(app);
  // Both blocks are selected and the rectangle is not, so the export takes the components. A few
  // lines further on the rectangle is selected as well, with the blocks still selected, and the
  // vectors then take precedence.
  EXPECT_EQ(clipDialogState().mode, ClipDialogMode::component);
  EXPECT_EQ(clipDialogState().name, "Component clip");
  EXPECT_TRUE(clipDialogState().dialog->open);
  vector->selected = true;
  entry(shownEntries(app, "File"), "Export Selection as Clipart...").action(app);
  EXPECT_EQ(clipDialogState().mode, ClipDialogMode::vectors);
  // The dialog's state is reached without an application context, so it outlives this test's
  // frames. It is put back to its defaults here, or a later case in the same process would begin
  // with an open dialog.
  clipDialogState() = ClipDialogState{};
  exitClipart();

  // Disconnected: the machine entries that need a connection are off; a job in progress keeps
  // Connect off.
  for (const char* label : {"Controller Settings ($$)...", "Machine View", "Unlock ($X)", "Soft Reset (Ctrl-X)",
                            "Feed Hold (!)", "Cycle Start / Resume (~)", "Home ($H)"})
    EXPECT_FALSE(enabled("Machine", label)) << label;
  EXPECT_TRUE(enabled("Machine", "Connect"));
  // The job state is set while the link is still down, to show that a job in progress alone is
  // enough to disable Connect.
  app.machineStatus.jobState = JobState::running;
  EXPECT_FALSE(enabled("Machine", "Connect"));
  app.machineStatus.connState = ConnectionState::connected;
  // The job is still marked as running here. The first entry changes its label with the connection
  // state alone.
  EXPECT_EQ(labels(app, "Machine").front(), "Disconnect");
  // "Home ($H)" is in the disconnected list above but not in this one. Its enabled state on a live
  // connection is checked in EachEntryRunsItsAction, where the controller is idle.
  for (const char* label : {"Controller Settings ($$)...", "Machine View", "Unlock ($X)", "Soft Reset (Ctrl-X)",
                            "Feed Hold (!)", "Cycle Start / Resume (~)"})
    EXPECT_TRUE(enabled("Machine", label)) << label;

  // Follow System Theme: enabled where the desktop can say, always showing the stored mode.
  app.settings.themeMode = 2;
  // A copy, not a reference: the list that entry() looks into is a temporary and is gone after
  // this statement, while the entry is still read in the next two.
  const MenuEntry follow = entry(shownEntries(app, "Edit"), "Follow System Theme");
  // The expected value depends on the desktop the test runs on, so it is asked for and not written
  // down. The check mark, in contrast, has to show mode 2 even where the entry is disabled.
  EXPECT_EQ(follow.enabled, canFollowSystemTheme());
  EXPECT_TRUE(follow.checked);
  EXPECT_FALSE(entry(shownEntries(app, "Edit"), "Dark Theme").checked);

  // Undo and Redo carry their steps' names.
  vector->selected = true;
  // With the component selection emptied, the rectangle is all that is selected, so the deletion
  // makes a step for it alone and the two blocks play no part.
  selectComponents({});
  deleteSelection(app);
  // The label is "Undo " followed by the step's name, "Delete". Nothing has been undone yet, so
  // Redo keeps its bare label and stays off.
  EXPECT_EQ(labels(app, "Edit")[0], "Undo Delete");
  EXPECT_TRUE(enabled("Edit", "Undo Delete"));
  EXPECT_FALSE(enabled("Edit", "Redo "));
}

TEST_F(MenusTest, ATwoSidedJobAddsTheSideEntries) {
  welcome(false);
  // The one-sided list is taken first, to show that the two entries are absent and not merely
  // disabled.
  const std::vector<std::string> oneSided = labels(app, "Vectors");
  EXPECT_EQ(std::count(oneSided.begin(), oneSided.end(), "Switch Side"), 0);
  EXPECT_EQ(std::count(oneSided.begin(), oneSided.end(), "Copy Selection to Other Side"), 0);
  app.document->job.doubleSided = true;
  app.document->activeSide = 0;
  const std::vector<std::string> v = labels(app, "Vectors");
  const auto at = std::find(v.begin(), v.end(), "Align...");
  // An ASSERT, because the next lines read the elements behind this position. In a one-sided job
  // "Nest Selected..." stands directly after Align..., so the two side entries are inserted
  // between them.
  ASSERT_NE(at, v.end());
  EXPECT_EQ(*(at + 1), "Switch Side");
  EXPECT_EQ(*(at + 2), "Copy Selection to Other Side");
  entry(shownEntries(app, "Vectors"), "Switch Side").action(app);
  // Side 0 is the top and side 1 the bottom: the action moves the document from the one to the
  // other.
  EXPECT_EQ(app.document->activeSide, 1);
}

// Every entry of every menu, picked on a fresh two-sided job with what it works on: what it leaves in
// the document, the models, the clipboard, the camera and the machine link, the windows it opens,
// and the tool, form, view and tab it leaves.
TEST_F(MenusTest, EachEntryRunsItsAction) {
  // Example Projects... opens the service's page through xdg-open: a stand-in that opens nothing.
  const std::string bin = frames.dir.str("bin");
  std::filesystem::create_directories(bin);
  // The script has to carry the exact name xdg-open, since the program is found by its name along
  // PATH.
  testsupport::writeScript(bin + "/xdg-open", "exit 0\n");
  const char* oldPath = std::getenv("PATH");
  testsupport::EnvVar path("PATH", bin + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));
  welcome(false);
  app.machineStatus.connState = ConnectionState::connected;
  // The loop below expects each entry to be enabled. The machine entries need a connection for
  // that, and an idle controller lets Home through as well.
  app.machineStatus.report.state = ControllerState::idle;
  // The hook stands in for the machine link and turns each message into words the table can
  // compare. Realtime commands are recorded as the decimal value of their byte: Ctrl-X is 24, "!"
  // is 33 and "~" is 126. The hooks are shared by the whole process and this one captures the test
  // object, so they have to be reset before the test ends.
  machineJobsHooks().post = [this](ControllerMsg m) {
    if (m.kind == MsgKind::mkConsole) rec.calls.push_back("console " + m.text);
    else if (m.kind == MsgKind::mkRealtime) rec.calls.push_back("realtime " + std::to_string(m.byte));
    else if (m.kind == MsgKind::mkDisconnect) rec.calls.push_back("disconnect");
    else if (m.kind == MsgKind::mkQuerySettings) rec.calls.push_back("querySettings");
    else rec.calls.push_back("message " + std::to_string(int(m.kind)));
  };
  apptest::unfitCamera3D(app);
  // Nothing in the table needs this section hidden. It is for the checks after the loop, where
  // "Hidden sections..." is enabled because at least one section is hidden.
  hideSection(app, panelId(0));
  const std::string importAll =
      "[.svg .dxf .lbrn2 .png .jpg .jpeg .gif .tif .tiff .webp .bmp .stl .obj .mirselclip .mirselclips .mirsel]";
  // The same file types as for importing, without .mirsel: a whole project can be imported but not
  // added to the clipart library.
  const std::string clipartAll =
      "[.svg .dxf .lbrn2 .png .jpg .jpeg .gif .tif .tiff .webp .bmp .stl .obj .mirselclip .mirselclips]";
  // Null until the loop sets it, and set again for each row because each row gets a new document.
  // The lambdas below capture the variable by reference, so they see the document of the row being
  // run. They must not be called before the loop.
  DocumentData* doc = nullptr;
  // The rectangle is 20 wide and 10 high with its lower corner at x, y, and is selected unless
  // told otherwise. It comes back as an object, so a row can measure or group it directly.
  const auto rect = [&](double x, double y, const std::string& name, bool selected = true) {
    return apptest::addRectangle(app, x, y, 20, 10, selected, name);
  };
  // The names stand in the order of the document, each with a "*" behind it when the object is
  // selected. "P P*" therefore means two objects named P, the second one selected.
  const auto names = [&] { return apptest::objectNames(app); };
  const auto components = [&] { return apptest::componentNames(app); };
  // The blocks are set 30 apart along x and all of them are selected, with the last one active.
  // The count must be at least 1, because the last id of an empty list cannot be read.
  const auto selectBlocks = [&](int count) {
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i) ids.push_back(apptest::addModelBlock(app, 10 + 30 * i, 10, 20, 20, 3)->id);
    actionsOf(app).selectedComponentIds = ids;
    actionsOf(app).activeComponentId = ids.back();
  };
  const auto undoable = [&] {  // a deleted rectangle "U" that Undo brings back
    rect(0, 0, "U");
    deleteSelection(app);
  };
  // The 2D view as fitting the bounds leaves it.
  const auto fittedTo = [&](const Bounds& b) {
    ViewsState& v = viewsOf(app);
    const double x = v.viewCentreX, y = v.viewCentreY, zoom = v.viewZoom;
    fitViewToBounds(app, b);
    const std::array<double, 3> out = {v.viewCentreX, v.viewCentreY, v.viewZoom};
    // The old view is put back after the trial fit. If it were left in place, the view would
    // already be what the check expects, and an entry that did nothing would pass.
    v.viewCentreX = x;
    v.viewCentreY = y;
    v.viewZoom = zoom;
    return out;
  };
  // The values are compared exactly and not within a tolerance. That holds because the entry and
  // fittedTo() do the same arithmetic on the same bounds.
  const auto view2D = [&] {
    const ViewsState& v = viewsOf(app);
    return std::array<double, 3>{v.viewCentreX, v.viewCentreY, v.viewZoom};
  };
  // Carries the view worked out in a row's prepare step over to its check. It is declared outside
  // the table because the two are separate functions.
  std::array<double, 3> expectedView{};
  // Returns a check to be run later. The name is captured by value, because the parameter no
  // longer exists when the check runs. The check turns a copy of the camera to the named view and
  // compares the angles, so the table holds no angles of its own.
  const auto namedView = [&](const char* name) {
    return [&, name] {
      OrbitCamera expected = app.renderer3d->camera;
      setNamedView(expected, name);
      EXPECT_EQ(app.renderer3d->camera.yaw, expected.yaw);
      EXPECT_EQ(app.renderer3d->camera.pitch, expected.pitch);
    };
  };
  // at() throws when the object is missing, where plain indexing would read past the end of the
  // list.
  const auto width = [&](size_t i) {
    const Bounds b = objectBounds(*doc->objects.at(i));
    return b.maxX - b.minX;
  };
  // One entry and all it is expected to leave behind. The defaults describe an entry that touches
  // neither tool, form, view nor tab, so a row names just what differs from the state the loop
  // sets up.
  struct Row {
    // The text to expect from the recorded calls, followed by the file choosers opened and the
    // status lines shown. An empty string is a check too: the entry must have done none of these.
    std::string menu, label, effects;
    int tool = 0;
    FormKind form = FormKind::none;
    // The number of the main view afterwards: 0 for 2D, 1 for 3D, 2 for Machine. Each row starts
    // in 2D.
    int view = 0;
    int panel = -1;  // the panel group brought forward, -1 none
    // Runs before the entry is looked up. What it opens or says is thrown away, so it does not
    // count towards the row's effects.
    std::function<void()> prepare = [] {};
    std::function<void()> check = [] {};
  };
  // Fills the place of the prepare step in rows that have just a check.
  const auto none = [] {};
  // Building the table runs none of the prepare and check steps, which matters because the
  // document pointer is still null here. Calls such as namedView("top") do run now, but they
  // merely hand back a function for later.
  const std::vector<Row> rows = {
      {"File", "New Job...", "jobSetup new"},
      {"File", "Open...", "chooser 0 [.mirsel] '' ''"},
      {"File", "Save", "chooser 1 [.mirsel] 'untitled.mirsel' 'Save Project As'"},
      {"File", "Save As...", "chooser 1 [.mirsel] 'untitled.mirsel' 'Save Project As'"},
      {"File", "Close Job", "status 'Closed the job'", 0, FormKind::none, 0, -1,
       [&] {
         rect(0, 0, "A");
         // With the flag cleared the job closes at once, and the status line is the single effect.
         // The rectangle gives the check something that has to be gone afterwards.
         app.document->modified = false;
       },
       [&] {
         EXPECT_TRUE(app.document->objects.empty());
         EXPECT_TRUE(shellOf(app).welcomeShown);
       }},
      {"File", "Import...", "chooser 2 " + importAll + " '' ''"},
      {"File", "Import Vectors...", "chooser 2 [.svg .dxf .lbrn2] '' 'Import Vectors'"},
      {"File", "Import Image...", "chooser 2 [.png .jpg .jpeg .gif .tif .tiff .webp .bmp] '' 'Import Image'"},
      {"File", "Import 3D Model...", "", 0, FormKind::importMesh, 0, 1},
      {"File", "Export Vectors...", "chooser 3 [.svg .dxf .lbrn2] 'vectors.svg' 'Export Vectors'"},
      {"File", "Export Component...", "chooser 8 [.stl .obj] 'Block.stl' ''", 0, FormKind::none, 0, -1, [&] { selectBlocks(1); }},
      {"File", "Add File to Clipart Library...", "chooser 9 " + clipartAll + " '' 'Add to Clipart Library'"},
      {"File", "Save Image...", "", 0, FormKind::none, 1},
      {"File", "Save Toolpaths...", "", 0, FormKind::saveToolpaths},
      {"File", "Project Notes...", "", 0, FormKind::none, 0, -1, none, [&] {
         // A failed ASSERT leaves just this lambda, so the remaining rows still run. It guards the
         // pointer that the next line follows.
         ASSERT_TRUE(helpOf(app).notesWindow);
         EXPECT_TRUE(helpOf(app).notesWindow->open);
         // The same entry stands in the Toolpaths menu and is tested again there. If this window
         // stayed open, that later row could pass without its action doing anything.
         helpOf(app).notesWindow->open = false;
       }},
      {"File", "Quote...", "", 0, FormKind::none, 0, -1, none, [&] {
         ASSERT_TRUE(printOf(app).quoteWindow.quoteDialog);
         EXPECT_TRUE(printOf(app).quoteWindow.quoteDialog->open);
       }},
      {"File", "Setup and Tool Sheets...", "", 0, FormKind::none, 0, -1, none, [&] {
         ASSERT_TRUE(printOf(app).sheetsDoc);
         EXPECT_TRUE(printOf(app).sheetsDialog->open);
       }},
      {"File", "Exit", "quit"},
      {"Edit", "Undo Delete", "", 0, FormKind::none, 0, -1, undoable, [&] { EXPECT_EQ(names(), "U*"); }},
      {"Edit", "Redo Delete", "", 0, FormKind::none, 0, -1,
       [&] {
         // Deletes U and then undoes the deletion, which leaves a step to redo. The entry is named
         // "Redo Delete" just in that state. Picking it takes U away again.
         undoable();
         undoCommand(app);
       },
       [&] { EXPECT_EQ(names(), ""); }},
      {"Edit", "Cut", "", 0, FormKind::none, 0, -1, [&] { rect(0, 0, "C"); },
       [&] {
         // A cut has two halves, and both are checked: the object has left the document, and the
         // clipboard holds it under its name.
         EXPECT_EQ(names(), "");
         ASSERT_EQ(clipboardContent().vectors.size(), 1u);
         EXPECT_EQ(clipboardContent().vectors[0]->name, "C");
       }},
      {"Edit", "Copy", "", 0, FormKind::none, 0, -1, [&] { rect(0, 0, "K"); },
       [&] {
         EXPECT_EQ(names(), "K*");
         ASSERT_EQ(clipboardContent().vectors.size(), 1u);
         EXPECT_EQ(clipboardContent().vectors[0]->name, "K");
       }},
      {"Edit", "Paste", "", 0, FormKind::none, 0, -1,
       [&] {
         rect(0, 0, "P");
         copySelection(app);
         // Without this the original would stay selected. The expected "P P*" shows that pasting
         // selects the new copy, and not that the old selection survived.
         clearSelection(*doc);
       },
       [&] { EXPECT_EQ(names(), "P P*"); }},
      {"Edit", "Duplicate", "", 0, FormKind::none, 0, -1, [&] { rect(10, 10, "D"); },
       [&] {
         ASSERT_EQ(names(), "D D*");
         const Bounds b = objectBounds(*doc->objects[1]);
         // The copy is set off by 5 to the right and 5 down, so it does not hide the original:
         // from the corner 10, 10 to 15, 5.
         EXPECT_DOUBLE_EQ(b.minX, 15);
         EXPECT_DOUBLE_EQ(b.minY, 5);
       }},
      {"Edit", "Delete", "", 0, FormKind::none, 0, -1, [&] { rect(0, 0, "X"); }, [&] { EXPECT_EQ(names(), ""); }},
      {"Edit", "Select All", "", 0, FormKind::none, 0, -1,
       [&] {
         rect(0, 0, "A", false);
         rect(50, 0, "B", false);
       },
       [&] { EXPECT_EQ(names(), "A* B*"); }},
      {"Edit", "Deselect", "", 0, FormKind::none, 0, -1,
       [&] {
         rect(0, 0, "A");
         rect(50, 0, "B");
       },
       [&] { EXPECT_EQ(names(), "A B"); }},
      {"Edit", "Add to Selection",
       "status 'Add to selection on: tap or click vectors and components to add them, or to take them out again'", 0,
       FormKind::none, 0, -1, [&] { app.addToSelection = false; },
       [&] { EXPECT_TRUE(app.addToSelection); }},
      {"Edit", "Job Setup...", "jobSetup current"},
      {"Edit", "Preferences...", "preferences"},
      {"View", "2D View", ""},
      {"View", "3D View", "", 0, FormKind::none, 1},
      {"View", "Zoom Extents", "", 0, FormKind::none, 0, -1,
       [&] {
         // The extents are the stock together with all the objects. The rectangle lies far outside
         // the stock, at -900, -900, so a fit to the material alone would give a different view.
         // It is not selected, so a fit to the selection would not match either.
         Bounds b = stockRect(doc->job);
         includeBounds(b, objectBounds(*rect(-900, -900, "Far", false)));
         expectedView = fittedTo(b);
       },
       [&] { EXPECT_EQ(view2D(), expectedView); }},
      {"View", "Zoom to Material", "", 0, FormKind::none, 0, -1,
       [&] {
         // The same far rectangle, this time selected. Neither its place nor its selection may
         // affect a fit to the material.
         rect(-900, -900, "Far");
         expectedView = fittedTo(stockRect(doc->job));
       },
       [&] { EXPECT_EQ(view2D(), expectedView); }},
      {"View", "Zoom to Selection", "", 0, FormKind::none, 0, -1,
       [&] {
         rect(100, 100, "S");
         // The rectangle reaches from 100, 100 to 120, 110. The fit leaves a margin of 3 on each
         // side, which gives 97, 97 to 123, 113.
         expectedView = fittedTo({97, 97, 123, 113});
       },
       [&] { EXPECT_EQ(view2D(), expectedView); }},
      {"View", "New workspace tab", ""},
      {"View", "Top", "", 0, FormKind::none, 1, -1, none, namedView("top")},
      {"View", "Isometric", "", 0, FormKind::none, 1, -1, none, namedView("iso")},
      {"View", "Front", "", 0, FormKind::none, 1, -1, none, namedView("front")},
      {"View", "Side", "", 0, FormKind::none, 1, -1, none, namedView("right")},
      {"View", "Orthographic", "", 0, FormKind::none, 0, -1, [&] { app.renderer3d->camera.ortho = false; },
       [&] { EXPECT_TRUE(app.renderer3d->camera.ortho); }},
      {"Vectors", "Rectangle", "", 2, FormKind::rect, 0, 0},
      {"Vectors", "Circle", "", 3, FormKind::circle, 0, 0},
      {"Vectors", "Ellipse", "", 4, FormKind::ellipse, 0, 0},
      {"Vectors", "Polygon", "", 5, FormKind::polygon, 0, 0},
      {"Vectors", "Star", "", 6, FormKind::star, 0, 0},
      {"Vectors", "Polyline", "", 7, FormKind::polyline, 0, 0},
      {"Vectors", "Freehand", "", 14, FormKind::freehand, 0, 0},
      {"Vectors", "Text", "", 8, FormKind::text, 0, 0, [&] { app.textTool.editingId = 4321; },
       [&] { EXPECT_EQ(app.textTool.editingId, 0); }},
      {"Vectors", "Move...", "", 0, FormKind::move, 0, 0},
      {"Vectors", "Scale...", "", 0, FormKind::scale, 0, 0},
      {"Vectors", "Rotate...", "", 0, FormKind::rotate, 0, 0},
      {"Vectors", "Mirror...", "", 0, FormKind::mirror, 0, 0},
      {"Vectors", "Align...", "", 0, FormKind::align, 0, 0},
      {"Vectors", "Switch Side", "status 'Editing the bottom side'", 0, FormKind::none, 0, -1, none, [&] { EXPECT_EQ(app.document->activeSide, 1); }},
      {"Vectors", "Copy Selection to Other Side", "status 'Copied 1 vectors to the bottom side (mirrored)'", 0, FormKind::none, 0,
       -1, [&] { rect(0, 0, "M"); }, [&] { EXPECT_EQ(doc->objects.size(), 2u); }},
      {"Vectors", "Nest Selected...", "", 0, FormKind::nest, 0, 0},
      {"Vectors", "Dimension", "", 12, FormKind::dimension, 0, 0,
       [&] {
         // A text height of 0 counts as not yet set, and the entry must replace it with a usable
         // one. The single point stands for a drawing begun earlier, which must not become the
         // first point of the dimension.
         viewsOf(app).dimension.textHeight = 0;
         viewsOf(app).drawPoints = {{1, 2}};
       },
       [&] {
         EXPECT_GT(viewsOf(app).dimension.textHeight, 0);
         EXPECT_TRUE(viewsOf(app).drawPoints.empty());
       }},
      {"Vectors", "Offset...", "", 0, FormKind::offset, 0, 0},
      {"Vectors", "Avoid Area...", "", 0, FormKind::avoidArea, 0, 0},
      {"Vectors", "Node Edit", "", 1},
      {"Vectors", "Join Open Vectors", "", 0, FormKind::none, 0, -1,
       [&] {
         // Two open lines that meet at 10, 0, both ending there. One of them has to be turned
         // round to make a single run, and the shared point is kept once: 0, 0 then 10, 0 then 10,
         // 10 makes three vertices.
         addPathObject(*doc, pathFromPoints({{0, 0}, {10, 0}}, false), "A")->selected = true;
         addPathObject(*doc, pathFromPoints({{10, 10}, {10, 0}}, false), "B")->selected = true;
       },
       [&] {
         ASSERT_EQ(doc->objects.size(), 1u);
         EXPECT_EQ(doc->objects[0]->path.verts.size(), 3u);
       }},
      {"Vectors", "Smart Cut", "", toolModeIndex(ToolMode::smartCut), FormKind::smartCut, 0, 0},
      {"Vectors", "Fillet Corners", "", toolModeIndex(ToolMode::fillet), FormKind::fillet, 0, 0},
      {"Vectors", "Weld", "", 0, FormKind::none, 0, -1,
       [&] {
         // A covers 0 to 20 along x and B covers 10 to 30. Joined they reach from 0 to 30, so the
         // width is 30. Subtract and Intersect start from the same pair.
         rect(0, 0, "A");
         rect(10, 0, "B");
       },
       [&] {
         ASSERT_EQ(doc->objects.size(), 1u);
         EXPECT_NEAR(width(0), 30, 1e-6);
       }},
      {"Vectors", "Subtract", "", 0, FormKind::none, 0, -1,
       [&] {
         rect(0, 0, "A");
         rect(10, 0, "B");
       },
       [&] {
         ASSERT_EQ(doc->objects.size(), 1u);
         // Taking either rectangle away from the other leaves a strip 10 wide, from 0 to 10 or
         // from 20 to 30. The small tolerance allows for rounding in the geometry.
         EXPECT_NEAR(width(0), 10, 1e-6);
       }},
      {"Vectors", "Intersect", "", 0, FormKind::none, 0, -1,
       [&] {
         rect(0, 0, "A");
         rect(10, 0, "B");
       },
       [&] {
         ASSERT_EQ(doc->objects.size(), 1u);
         // The overlap runs from 10 to 20, so it is 10 wide.
         EXPECT_NEAR(width(0), 10, 1e-6);
       }},
      {"Vectors", "Group", "", 0, FormKind::none, 0, -1,
       [&] {
         rect(0, 0, "A");
         rect(50, 0, "B");
       },
       [&] {
         ASSERT_EQ(doc->objects.size(), 1u);
         // Both rectangles now lie inside one object of the group kind, so the document's own list
         // has shrunk from two to one.
         EXPECT_EQ(doc->objects[0]->kind, ObjKind::group);
       }},
      {"Vectors", "Ungroup", "", 0, FormKind::none, 0, -1,
       [&] { groupObjects(*doc, {rect(0, 0, "A"), rect(50, 0, "B")})->selected = true; },
       [&] { EXPECT_EQ(names(), "A* B*"); }},
      {"Vectors", "Convert Text to Vectors", "", 0, FormKind::none, 0, -1,
       [&] {
         // The text object is put together by hand, with two circles as the outlines of an "o", so
         // the result does not hang on which fonts are installed. The inner circle is the hole of
         // the letter.
         auto text = std::make_shared<DocObjectData>();
         text->kind = ObjKind::text;
         text->name = "Text";
         text->text.text = "o";
         text->paths = {circlePath(5, 5, 3), circlePath(5, 5, 1.5)};
         text->selected = true;
         addObject(*doc, text);
       },
       [&] {
         // An empty document would pass the loop below without a single check, so it is ruled out
         // first. The number of paths is left open, and just their kind is fixed.
         ASSERT_FALSE(doc->objects.empty());
         for (const DocObject& o : doc->objects) EXPECT_EQ(o->kind, ObjKind::path);
       }},
      {"Vectors", "Trace Image...", "", 0, FormKind::traceBitmap, 0, -1},
      {"Model", "Create Shape from Vectors...", "", 0, FormKind::createShape, 0, 1},
      {"Model", "Two Rail Sweep...", "", 0, FormKind::sweep, 0, 1},
      {"Model", "Extrude...", "", 0, FormKind::extrude, 0, 1},
      {"Model", "Rope...", "", 0, FormKind::rope, 0, 1},
      {"Model", "Sculpt...", "", 0, FormKind::sculpt, 1, 1},
      {"Model", "Component from Image...", "", 0, FormKind::bitmapComponent, 0, 1},
      {"Model", "Import 3D Model...", "", 0, FormKind::importMesh, 0, 1},
      {"Model", "Bake Selected Components", "status 'Baked 2 components into Baked 3'", 0, FormKind::none, 0, -1,
       [&] { selectBlocks(2); }, [&] { EXPECT_EQ(components(), "Baked 3*"); }},
      {"Model", "Component from Visible Model",
       "status 'Created Visible model 2; the original components are hidden'", 0, FormKind::none, 0, -1,
       [&] { apptest::addModelBlock(app, 10, 10, 20, 20, 3); },
       [&] { EXPECT_EQ(components(), "Block Visible model 2*"); }},
      {"Model", "Flat Plane from Selected Vectors", "", 0, FormKind::none, 0, -1, [&] { rect(10, 10, "F"); },
       [&] { EXPECT_EQ(components(), "Flat plane 1*"); }},
      {"Model", "Flat Plane from Material", "", 0, FormKind::none, 0, -1, none,
       [&] { EXPECT_EQ(components(), "Flat plane 1*"); }},
      {"Model", "Smooth Components...", "", 0, FormKind::smoothComponents, 1, 1},
      {"Model", "Reduce Height...", "", 0, FormKind::reduceHeight, 1, 1},
      {"Model", "Tilt Components...", "", 0, FormKind::tiltFade, 1, 1, none,
       [&] { EXPECT_EQ(tiltFadeOf(app).tiltFadeMode, TiltFadeMode::tilt); }},
      {"Model", "Fade Components...", "", 0, FormKind::tiltFade, 1, 1, none,
       [&] { EXPECT_EQ(tiltFadeOf(app).tiltFadeMode, TiltFadeMode::fade); }},
      {"Model", "Delete Selected Component", "", 0, FormKind::none, 0, -1, [&] { selectBlocks(1); },
       [&] { EXPECT_EQ(components(), ""); }},
      {"Toolpaths", "Tool Database...", "toolDatabase 0"},
      {"Toolpaths", "Material Database...", "materialDatabase"},
      {"Toolpaths", "Preview Toolpaths...", "", 0, FormKind::preview},
      {"Toolpaths", "Recalculate All", "status 'No toolpaths to calculate'"},
      {"Toolpaths", "Save Toolpaths...", "", 0, FormKind::saveToolpaths},
      {"Toolpaths", "Project Notes...", "", 0, FormKind::none, 0, -1, none, [&] {
         ASSERT_TRUE(helpOf(app).notesWindow);
         EXPECT_TRUE(helpOf(app).notesWindow->open);
         helpOf(app).notesWindow->open = false;
       }},
      {"Toolpaths", "Quote...", "", 0, FormKind::none, 0, -1, none, [&] {
         ASSERT_TRUE(printOf(app).quoteWindow.quoteDialog);
         EXPECT_TRUE(printOf(app).quoteWindow.quoteDialog->open);
       }},
      {"Toolpaths", "Setup and Tool Sheets...", "", 0, FormKind::none, 0, -1, none, [&] {
         ASSERT_TRUE(printOf(app).sheetsDoc);
         EXPECT_TRUE(printOf(app).sheetsDialog->open);
       }},
      {"Machine", "Disconnect", "disconnect"},
      {"Machine", "Machine Setup...", ""},
      {"Machine", "Gamepad Setup...", "gamepadSetup"},
      {"Machine", "Post Processor Editor...", "postEditor"},
      {"Machine", "Controller Settings ($$)...", "querySettings"},
      {"Machine", "Machine View", "", 0, FormKind::none, 2},
      {"Machine", "Home ($H)", "console $H"},
      {"Machine", "Unlock ($X)", "console $X"},
      {"Machine", "Soft Reset (Ctrl-X)", "realtime 24"},
      {"Machine", "Feed Hold (!)", "realtime 33"},
      {"Machine", "Cycle Start / Resume (~)", "realtime 126"},
      {"Machine", "Build Job from Toolpaths", "status 'No post processors found in '"},
      {"Machine", "Open G-code File...", "chooser 10 [.gcode .nc .ngc .tap .txt .cnc] '' 'Open G-code File'"},
      {"Help", "Mirsel Help", "", 0, FormKind::none, 0, -1, [&] { app.settings.helpPlace = kHelpPlacePanel; },
       [&] {
         EXPECT_TRUE(isHelpShown(app));
         closeHelp(app);
       }},
      {"Help", "Keyboard Shortcuts", "", 0, FormKind::none, 0, -1, [&] { app.settings.helpPlace = kHelpPlacePanel; },
       [&] {
         const HelpState& h = helpOf(app);
         EXPECT_TRUE(isHelpShown(app));
         // Two outcomes are accepted: the anchor is still waiting to be shown, or the book is
         // there and stands at the anchor's page. findAnchor() may give a negative number for an
         // unknown anchor, which counts as page 0 here.
         EXPECT_TRUE(h.pendingAnchor == "keyboard-shortcuts" ||
                     (h.helpBook && h.helpPage == std::max(findAnchor(*h.helpBook, "keyboard-shortcuts"), 0)));
         closeHelp(app);
       }},
      {"Help", "Print Manual...", "", 0, FormKind::none, 0, -1, none, [&] {
         ASSERT_TRUE(helpOf(app).manualWindow);
         EXPECT_TRUE(helpOf(app).manualWindow->open);
       }},
      {"Help", "Example Projects...",
       "status 'Opened the example projects at " + serviceBaseAddress() + "/store/c/project?free=1'"},
      // While a download runs, the entry only brings its window back.
      {"Help", "Check for Updates...", "", 0, FormKind::none, 0, -1, [&] { updateStateOf(app).phase = UpdatePhase::downloading; },
       [&] {
         EXPECT_TRUE(updatesOf(app).window->open);
         EXPECT_EQ(updateStateOf(app).phase, UpdatePhase::downloading);
         updatesOf(app).window->open = false;
         // The phase was set by hand and no real download stands behind it, so it goes back to
         // idle before other rows run.
         updateStateOf(app).phase = UpdatePhase::idle;
       }},
      {"Help", "About Mirsel", "about"},
  };
  // The table above is const, so it is copied before the rows for the operations are added to it.
  std::vector<Row> all = rows;
  // Each operation entry opens its form on a new operation named after it.
  const std::vector<std::tuple<std::string, FormKind, std::string>> operations = {
      {"Profile...", FormKind::profile, "Profile"},         {"Chamfer...", FormKind::chamfer, "Chamfer"},
      {"Pocket...", FormKind::pocket, "Pocket"},            {"Drill...", FormKind::drill, "Drill"},
      {"Thread Milling...", FormKind::threadMill, "Thread Mill"}, {"V-Carve...", FormKind::vCarve, "V-Carve"},
      {"Photo V-Carve...", FormKind::photoVCarve, "Photo V-Carve"}, {"Quick Engrave...", FormKind::engrave, "Engrave"},
      {"3D Roughing...", FormKind::rough3D, "3D Rough"},    {"3D Finishing...", FormKind::finish3D, "3D Finish"},
      {"Fluting...", FormKind::fluting, "Fluting"},         {"Edge Form...", FormKind::edgeForm, "Edge Form"},
      {"Moulding...", FormKind::moulding, "Moulding"},      {"Prism Carving...", FormKind::prism, "Prism"},
      {"Inlay...", FormKind::inlay, "Inlay"},               {"Texture...", FormKind::texture, "Texture"},
      {"Laser Cut...", FormKind::laserCut, "Laser Cut"},    {"Laser Fill...", FormKind::laserFill, "Laser Fill"},
      {"Laser Picture...", FormKind::laserPicture, "Laser Picture"},
  };
  // The name is captured by value because the loop variable is gone when the check runs. The
  // number behind it is always 1, since each row starts on a new document without operations:
  // "Pocket..." opens on "Pocket 1".
  for (const auto& [label, kind, name] : operations)
    all.push_back({"Toolpaths", label, "", 0, kind, 0, -1, none,
                   [&, name] { EXPECT_EQ(actionsOf(app).operation.name, name + " 1"); }});
  // A copy, because each row replaces the document it comes from. All the rows use a two-sided
  // job, since the two side entries are not listed otherwise.
  Job twoSided = app.document->job;
  twoSided.doubleSided = true;
  for (const Row& r : all) {
    SCOPED_TRACE(r.menu + " > " + r.label);
    // From here to the prepare step the row's starting state is set. The fields below live outside
    // the document, so a new document alone is not relied on to clear them, and what one row left
    // would otherwise show up in the next.
    newDocument(app, twoSided);
    doc = app.document.get();
    welcome(false);
    actionsOf(app).selectedComponentIds.clear();
    actionsOf(app).activeComponentId = 0;
    app.edit.toolMode = ToolMode::select;
    app.edit.mainView = MainView::design2D;
    app.formKind = FormKind::none;
    // -1 means that no tab has been brought forward. It lets the check tell an entry that shows a
    // tab from one that leaves the tabs alone.
    app.lastShownTab = -1;
    r.prepare();
    rec.calls.clear();
    // Called to empty the record, and the result is dropped on purpose. With the line above it
    // makes sure that just the entry's own effects are compared.
    apptest::openedAndSaid(app);
    // Looked up after the prepare step, because labels depend on the state: "Undo Delete" does not
    // exist until something has been deleted. It is a copy, so it stays valid while the action
    // changes the very state the list was built from.
    const MenuEntry e = entry(shownEntries(app, r.menu), r.label);
    EXPECT_TRUE(e.enabled);
    e.action(app);
    std::string effects = apptest::joined(rec.calls);
    // Recorded calls come first, then what was opened or said, with a space between them just when
    // both are present.
    if (const std::string opened = apptest::openedAndSaid(app); !opened.empty())
      effects += (effects.empty() ? "" : " ") + opened;
    EXPECT_EQ(effects, r.effects);
    EXPECT_EQ(toolModeIndex(app.edit.toolMode), r.tool);
    EXPECT_EQ(app.formKind, r.form);
    EXPECT_EQ(int(app.edit.mainView), r.view);
    // The row names a panel group, and resolveTab() turns it into the tab that stands for it in
    // the current dock. The comparison thus does not depend on tab numbers.
    EXPECT_EQ(app.lastShownTab, r.panel < 0 ? -1 : resolveTab(app, r.panel));
    r.check();
  }
  // The machine windows open themselves.
  EXPECT_TRUE(machineUiOf(app).machineSetup.open);
  // The row for this entry saw just the query sent to the controller. That its window opened as
  // well is checked here, and it can be because no row closes it.
  EXPECT_TRUE(machineUiOf(app).controllerSettings.open);
  // Takes the recording hook away. It captures this test object, so a message posted after the
  // test would otherwise reach an object that no longer exists.
  machineJobsHooks() = MachineJobsHooks{};
  // The entries that change a setting or a flag of the views.
  struct Flip {
    // Reads the setting afresh at each call, so the same function gives the value before and after
    // the action.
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
    // The check mark has to agree with the stored value before anything is picked, whatever the
    // default of that setting is. No defaults are written into the table.
    EXPECT_EQ(entry(shownEntries(app, "View"), f.label).checked, before);
    app.dockChanged = false;
    entry(shownEntries(app, "View"), f.label).action(app);
    EXPECT_EQ(f.value(), !before);
    // The flag was cleared just before the action. Opening or closing a side panel has to set it,
    // and the other entries must leave it alone.
    EXPECT_EQ(app.dockChanged, f.label == "Left Panel" || f.label == "Right Panel");
  }
  // A hidden section enables its menu; picking it asks for the menu at the pointer.
  EXPECT_TRUE(entry(shownEntries(app, "View"), "Hidden sections...").enabled);
  entry(shownEntries(app, "View"), "Hidden sections...").action(app);
  EXPECT_TRUE(app.hiddenMenuRequested);
  entry(shownEntries(app, "View"), "Reset to Default View").action(app);
  // Resetting the view brings the hidden section back, so nothing is left for this menu to offer
  // and it turns off again.
  EXPECT_FALSE(entry(shownEntries(app, "View"), "Hidden sections...").enabled);
  // The stored layout has to match the one in use after the reset. A stale one in the settings
  // would bring the old arrangement back when they are read again.
  EXPECT_EQ(app.settings.dockLayout, dockLayoutToJson(app));
  // Zoom Extents in the Machine view fits the 3D camera, not the 2D view.
  app.edit.mainView = MainView::machine;
  // An arbitrary number that a fit would hardly produce. If the entry moved the 2D view, this
  // value would be overwritten.
  viewsOf(app).viewCentreX = 4321;
  apptest::unfitCamera3D(app);
  entry(shownEntries(app, "View"), "Zoom Extents").action(app);
  EXPECT_EQ(viewsOf(app).viewCentreX, 4321);
  EXPECT_TRUE(apptest::camera3DFitted(app));
  // The nesting options get their defaults once, when still unset.
  EXPECT_EQ(shellOf(app).nestSettings.partSpacing, 8);
  // Both values were filled in by the "Nest Selected..." row of the table, which ran in the loop
  // above.
  EXPECT_EQ(shellOf(app).nestSettings.borderGap, 4);
  // A value the user might have chosen. Opening the form again must leave it at 3 and not bring
  // back the default of 8.
  shellOf(app).nestSettings.partSpacing = 3;
  entry(shownEntries(app, "Vectors"), "Nest Selected...").action(app);
  EXPECT_EQ(shellOf(app).nestSettings.partSpacing, 3);
}

TEST_F(MenusTest, ThemeEntriesStoreTheModeAndSaveTheSettings) {
  welcome(true);
  entry(shownEntries(app, "Edit"), "Dark Theme").action(app);
  EXPECT_EQ(app.settings.themeMode, 1);
  // The mode and the dark flag are two fields: the mode is what was picked, the flag is what is
  // drawn. Both have to change at once.
  EXPECT_TRUE(app.settings.darkTheme);
  // The file is searched as plain text, so the check relies on the writer putting one space behind
  // the colon. Finding the entry straight after the action shows that the settings are saved at
  // once and not at exit.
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
  // Runs one whole frame with the given events and nothing but the bar in it. The places of the
  // titles and of the open menu's entries come from such a frame, so at least one has to be drawn
  // before they are asked for.
  void draw(const std::vector<InputEvent>& events) {
    frames.frame(events, [&] { drawMenuBar(app, bar); });
  }
  Rect titleRect(const std::string& title) {
    for (const auto& [t, r] : shellOf(app).menuTitleRects)
      if (t == title) return r;
    // An unknown title gives an empty rectangle, as does any title before the first frame.
    return {};
  }
  // Presses a second apart, so that no two make a double click.
  void click(double x, double y) {
    frames.ui().time += 1;
    apptest::clickThrough([&](const std::vector<InputEvent>& e) { draw(e); }, x, y);
  }
  // Finds an entry in the drop-down that is open at the moment. With no menu open, or an unknown
  // label, the rectangle is empty, which pick() notices by its width of 0.
  Rect itemRect(const std::string& label) {
    for (const PopupItem& item : frames.ui().popupItems)
      if (item.label == label) return item.rect;
    return {};
  }
  void pick(const std::string& title, const std::string& label) {
    const Rect t = titleRect(title);
    click(t.x + t.w / 2, t.y + t.h / 2);
    // The click opens the drop-down, and one more frame lets its entries settle before their
    // places are read.
    draw({});
    const Rect r = itemRect(label);
    // Stops here when the entry was not found. Otherwise the click would land at 0, 0 and the case
    // would fail later for a less obvious reason.
    ASSERT_GT(r.w, 0) << label;
    click(r.x + r.w / 2, r.y + r.h / 2);
  }
};

TEST_F(MenuBarFrames, TitlesSitSideBySideAcrossTheBar) {
  welcome(false);
  draw({});
  const auto& rects = shellOf(app).menuTitleRects;
  // An ASSERT, because the next line reads the first element.
  ASSERT_EQ(rects.size(), 8u);
  EXPECT_EQ(rects[0].first, "File");
  double x = 0;
  for (const auto& [title, r] : rects) {
    EXPECT_GT(r.x, x) << title;
    EXPECT_GT(r.w, 20) << title;
    // Each title must start to the right of this value. Taking 1 off allows neighbours to overlap
    // by less than a pixel, which covers rounding. The start value of 0 means that the first title
    // keeps a little distance from the bar's edge.
    x = r.x + r.w - 1;
  }
}

TEST_F(MenuBarFrames, PickingWithThePointerRunsTheEntry) {
  welcome(false);
  draw({});
  pick("Toolpaths", "Profile...");
  // Picked twice on purpose: an operation that was merely opened is not yet in the job, so the
  // second pick starts on "Profile 1" again and not on "Profile 2".
  pick("Toolpaths", "Profile...");
  pick("File", "Import...");
  pick("Model", "Sculpt...");
  EXPECT_EQ(actionsOf(app).operation.name, "Profile 1");
  // The picks of the other menus open no chooser and say nothing, so the text holds the Import...
  // chooser once. A pick that ran its entry twice would show here.
  EXPECT_EQ(apptest::openedAndSaid(app),
            "chooser 2 [.svg .dxf .lbrn2 .png .jpg .jpeg .gif .tif .tiff .webp .bmp .stl .obj .mirselclip "
            ".mirselclips .mirsel] '' ''");
  EXPECT_GT(modelViewOf(app).sculpt.diameter, 0);
  // The last pick decides the view and the form: Sculpt... switches from 2D to 3D, and its form
  // replaces that of the profile.
  EXPECT_EQ(app.edit.mainView, MainView::model3D);
  EXPECT_EQ(app.formKind, FormKind::sculpt);
}

TEST_F(MenuBarFrames, ADisabledEntryCannotBePicked) {
  welcome(false);
  draw({});
  // Nothing is selected in the new document, so the entry is listed but off. It still has a place
  // in the drop-down, which pick() needs, and the click on it must not open a chooser.
  pick("File", "Export Component...");
  EXPECT_EQ(apptest::openedAndSaid(app), "");
}

TEST_F(MenuBarFrames, ACommandThatFailsStopsTheBarAndReachesTheFrame) {
  welcome(false);
  // The hooks are shared by the whole process, so the current ones are kept and put back at the
  // end. Otherwise later cases would meet the throwing function.
  const HelpWindowHooks kept = helpWindowHooks();
  helpWindowHooks().openWindow = [](AppContext&, int32_t, const std::string&, int32_t, int32_t) -> bool {
    throw std::runtime_error("no help window");
  };
  // The throwing hook is reached just when help is set to open in a window of its own. With help
  // in the panel the entry would not call it.
  app.settings.helpPlace = kHelpPlaceWindow;
  draw({});
  const Rect t = titleRect("Help");
  click(t.x + t.w / 2, t.y + t.h / 2);
  draw({});
  const Rect r = itemRect("Mirsel Help");
  draw({pointerEvent(InputEventKind::pointerMove, r.x + 5, r.y + 5)});
  draw({pointerEvent(InputEventKind::press, r.x + 5, r.y + 5, MouseButton::left)});
  // The last frame is taken apart by hand in place of draw(). The entry runs when the button is
  // released, inside drawMenuBar(), and calling that directly lets EXPECT_THROW see the exception
  // exactly where it leaves the bar.
  handleUiEvent(frames.ui(), pointerEvent(InputEventKind::release, r.x + 5, r.y + 5, MouseButton::left));
  beginUiFrame(frames.ui(), 0.016);
  EXPECT_THROW(drawMenuBar(app, bar), std::runtime_error);
  helpWindowHooks() = kept;
}

}  // namespace
}  // namespace mirsel
