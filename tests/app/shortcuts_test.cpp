// The keyboard shortcuts on synthetic key events in scripted frames: what each leaves in the
// document, the views and the windows, with a recording double of the help's seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/modelundo.h"
#include "actions/projectsave.h"
#include "actions/texttoolkeys.h"
#include "document/undo.h"
#include "views/view2d.h"
#include "app/shell.h"
#include "app/shortcuts.h"
#include "help/helpstate.h"
#include "help/helpwindow.h"
#include "recorder.h"
#include "support/app/scriptedframe.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using apptest::keyEvent;
using apptest::Recorder;
using apptest::ScriptedFrames;

class ShortcutsTest : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  AppContext& app = *frames.app;
  Recorder rec;
  // The keys still in the frame's events once the shortcuts have read theirs.
  std::vector<Key> left;
  void SetUp() override {
    shellOf(app).welcomeShown = false;
  }
  // One frame with the keys; answers the help's calls the shortcuts made, then the windows they
  // opened and what they said.
  std::vector<std::string> press(const std::vector<InputEvent>& keys) {
    rec.calls.clear();
    left.clear();
    apptest::openedAndSaid(app);
    frames.frame(keys, [&] {
      handleShortcuts(app);
      for (const KeyPress& k : frames.ui().keyEvents) left.push_back(k.key);
    });
    std::vector<std::string> out = rec.calls;
    if (std::string opened = apptest::openedAndSaid(app); !opened.empty()) out.push_back(opened);
    return out;
  }
  DocObject rect(double x, double y, const std::string& name, bool selected = true) {
    return apptest::addRectangle(app, x, y, 20, 10, selected, name);
  }
  std::string names() { return apptest::objectNames(app); }
};

using Calls = std::vector<std::string>;

TEST_F(ShortcutsTest, CtrlKeysRunTheirCommandsAndAreConsumed) {
  struct Row {
    Key key;
    uint8_t mods;
    std::string opened;  // the windows opened
    std::function<void()> prepare = [] {};
    std::string objects = "";  // the design's objects after the key
  };
  const uint8_t ctrl = modControl, ctrlShift = modControl | modShift;
  const auto undone = [&] {  // a deleted rectangle "U"
    rect(0, 0, "U");
    deleteSelection(app);
  };
  const std::vector<Row> rows = {
      {Key::n, ctrl, "jobSetup new"},
      {Key::o, ctrl, "chooser 0 [.mirsel] '' ''"},
      {Key::s, ctrl, "chooser 1 [.mirsel] 'untitled.mirsel' 'Save Project As'"},
      {Key::z, ctrl, "", undone, "U*"},
      {Key::z, ctrlShift, "",
       [&] {
         undone();
         undoCommand(app);
       },
       ""},
      {Key::y, ctrl, "",
       [&] {
         undone();
         undoCommand(app);
       },
       ""},
      {Key::a, ctrl, "",
       [&] {
         rect(0, 0, "A", false);
         rect(50, 0, "B", false);
       },
       "A* B*"},
      {Key::c, ctrl, "", [&] { rect(0, 0, "K"); }, "K*"},
      {Key::x, ctrl, "", [&] { rect(0, 0, "C"); }, ""},
      {Key::v, ctrl, "",
       [&] {
         rect(0, 0, "P");
         copySelection(app);
         clearSelection(*app.document);
       },
       "P P*"},
      {Key::d, ctrl, "", [&] { rect(0, 0, "D"); }, "D D*"},
      {Key::g, ctrl, "",
       [&] {
         rect(0, 0, "A");
         rect(50, 0, "B");
       },
       "Group*"},
      {Key::u, ctrl, "", [&] { groupObjects(*app.document, {rect(0, 0, "A"), rect(50, 0, "B")})->selected = true; },
       "A* B*"},
      {Key::i, ctrl,
       "chooser 2 [.svg .dxf .lbrn2 .png .jpg .jpeg .gif .tif .tiff .webp .bmp .stl .obj .mirselclip .mirselclips "
       ".mirsel] '' ''"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(keyIndex(r.key)) + " " + std::to_string(r.mods));
    app.document->objects.clear();
    app.document->modified = false;
    r.prepare();
    Calls expected;
    if (!r.opened.empty()) expected.push_back(r.opened);
    EXPECT_EQ(press({keyEvent(r.key, r.mods)}), expected);
    EXPECT_EQ(names(), r.objects);
    EXPECT_TRUE(left.empty());
  }
  // Copy and Cut filled the clipboard.
  ASSERT_EQ(clipboardContent().vectors.size(), 1u);
  EXPECT_EQ(clipboardContent().vectors[0]->name, "P");
}

// A quick press lets go of its modifier before the frame runs, and presses between two frames may
// be several: each is read with its own modifiers, in order.
TEST_F(ShortcutsTest, QuickPressesBetweenTwoFramesEachRunWithTheirOwnModifiers) {
  const auto keyRelease = [](Key key, uint8_t mods) {
    InputEvent e = keyEvent(key, mods);
    e.kind = InputEventKind::keyUp;
    return e;
  };
  app.document->objects.clear();
  rect(0, 0, "A");
  // Ctrl down, D, D up, Ctrl up, twice over, all before one frame: both duplicates are made.
  std::vector<InputEvent> keys;
  for (int i = 0; i < 2; ++i) {
    keys.push_back(keyEvent(Key::control, modControl));
    keys.push_back(keyEvent(Key::d, modControl));
    keys.push_back(keyRelease(Key::d, modControl));
    keys.push_back(keyRelease(Key::control, 0));
  }
  press(keys);
  EXPECT_EQ(app.document->objects.size(), 3u) << names();
  app.document->objects.resize(2);
  app.document->objects[0]->selected = false;
  app.document->objects[1]->selected = false;
  // A plain key in the same frame as a Ctrl press keeps its own meaning: N switches to node editing.
  app.edit.toolMode = ToolMode::select;
  press({keyEvent(Key::control, modControl), keyEvent(Key::a, modControl), keyRelease(Key::a, modControl),
         keyRelease(Key::control, 0), keyEvent(Key::n, 0)});
  EXPECT_EQ(names(), "A* A*");
  EXPECT_EQ(app.edit.toolMode, ToolMode::nodeEdit);
}

TEST_F(ShortcutsTest, UndoAndRedoMarkTheVectorsChanged) {
  for (uint8_t mods : {uint8_t(modControl), uint8_t(modControl | modShift)}) {
    ActionsState& a = actionsOf(app);
    a.vectorsChanged2D = a.vectorsChanged3D = false;
    press({keyEvent(Key::z, mods)});
    EXPECT_TRUE(a.vectorsChanged2D && a.vectorsChanged3D) << int(mods);
  }
}

TEST_F(ShortcutsTest, CtrlSOnASavedProjectWritesWithoutAsking) {
  testsupport::ScratchDir dir("ctrl-s");
  app.document->path = dir.str("box.mirsel");
  app.document->modified = true;
  EXPECT_EQ(press({keyEvent(Key::s, modControl)}), (Calls{}));
  // Written on the save thread, and taken in by a later frame.
  finishProjectSaves(app);
  EXPECT_EQ(app.status.message, "Saved box.mirsel");
  EXPECT_TRUE(std::filesystem::exists(dir.str("box.mirsel")));
  EXPECT_FALSE(app.document->modified);
  EXPECT_EQ(press({keyEvent(Key::s, modControl | modShift)}),
            (Calls{"chooser 1 [.mirsel] 'box.mirsel' 'Save Project As'"}));
}

TEST_F(ShortcutsTest, CtrlShiftDFlipsTheDebugInformationAndDoesNotDuplicate) {
  EXPECT_EQ(press({keyEvent(Key::d, modControl | modShift)}), (Calls{}));
  EXPECT_TRUE(viewsOf(app).debugInfo3D);
}

TEST_F(ShortcutsTest, CtrlTTogglesTheToolpathsOfTheViewInFront) {
  const std::vector<std::string> texts = {"Toolpaths hidden in the 2D view", "Toolpaths shown in the 3D view",
                                          "Toolpaths hidden in the Machine view"};
  for (uint8_t view = 0; view < 3; ++view) {
    app.edit.mainView = MainView(view);
    EXPECT_EQ(press({keyEvent(Key::t, modControl)}), (Calls{"status '" + texts[view] + "'"}));
  }
  EXPECT_FALSE(app.settings.showToolpaths2D);
  EXPECT_TRUE(app.settings.showToolpaths3D);
  EXPECT_FALSE(app.settings.showToolpathsMachine);
  EXPECT_EQ(press({keyEvent(Key::t, modControl)}),
            (Calls{"status 'Toolpaths shown in the Machine view'"}));
}

TEST_F(ShortcutsTest, PlainKeysSwitchViewsToolsAndZoom) {
  app.edit.toolMode = ToolMode::rectangle;
  press({keyEvent(Key::n)});
  EXPECT_EQ(app.edit.toolMode, ToolMode::nodeEdit);
  press({keyEvent(Key::n, modShift)});
  EXPECT_EQ(app.edit.toolMode, ToolMode::select);
  press({keyEvent(Key::f3)});
  EXPECT_EQ(app.edit.mainView, MainView::model3D);
  apptest::unfitCamera3D(app);
  EXPECT_EQ(press({keyEvent(Key::f)}), (Calls{}));
  EXPECT_TRUE(apptest::camera3DFitted(app));
  press({keyEvent(Key::f2)});
  EXPECT_EQ(app.edit.mainView, MainView::design2D);
  apptest::unfitCamera3D(app);
  // In the 2D view F fits the view to the stock and the design.
  ViewsState& v = viewsOf(app);
  zoomToFit2D(app);
  const std::array<double, 3> fitted = {v.viewCentreX, v.viewCentreY, v.viewZoom};
  v.viewCentreX = v.viewCentreY = 999;
  v.viewZoom = 17;
  EXPECT_EQ(press({keyEvent(Key::f)}), (Calls{}));
  EXPECT_EQ((std::array<double, 3>{v.viewCentreX, v.viewCentreY, v.viewZoom}), fitted);
  EXPECT_FALSE(apptest::camera3DFitted(app));
  EXPECT_EQ(press({keyEvent(Key::f4)}), (Calls{"jobSetup current"}));
}

TEST_F(ShortcutsTest, TheWelcomePageReadsOnlyNewOpenImportAndHelp) {
  shellOf(app).welcomeShown = true;
  EXPECT_EQ(press({keyEvent(Key::n, modControl)}), (Calls{"jobSetup new"}));
  EXPECT_EQ(press({keyEvent(Key::o, modControl)}), (Calls{"chooser 0 [.mirsel] '' ''"}));
  EXPECT_EQ(press({keyEvent(Key::i, modControl)}).size(), 1u);
  for (const InputEvent& e : {keyEvent(Key::f2), keyEvent(Key::s, modControl), keyEvent(Key::left), keyEvent(Key::f)}) {
    SCOPED_TRACE(int(e.key));
    EXPECT_EQ(press({e}), (Calls{}));
    EXPECT_EQ(left, std::vector<Key>{e.key});
  }
  EXPECT_EQ(app.edit.mainView, MainView::design2D);
  // A topic asked for by F1 in an extra window opens in the main window's next frame.
  app.settings.helpPlace = kHelpPlacePanel;
  shellOf(app).helpTopicRequest = 3;
  press({});
  EXPECT_EQ(shellOf(app).helpTopicRequest, -1);
  EXPECT_TRUE(isHelpShown(app));
  EXPECT_TRUE(helpOf(app).pendingTopic == 3 || helpOf(app).helpPage == 3);
}

TEST_F(ShortcutsTest, AFocusedFieldKeepsItsKeysExceptTheCanvasText) {
  frames.ui().focusId = 77;
  EXPECT_TRUE(press({keyEvent(Key::s, modControl)}).empty());
  EXPECT_EQ(left, std::vector<Key>{Key::s});
  // The focus of the text typed on the canvas.
  frames.ui().focusId = kTextToolFocusId;
  app.edit.toolMode = ToolMode::text;
  app.formKind = FormKind::text;
  app.textTool.pendingBox = true;
  ASSERT_TRUE(textToolTyping(app));
  EXPECT_EQ(press({keyEvent(Key::s, modControl)}).back(), "chooser 1 [.mirsel] 'untitled.mirsel' 'Save Project As'");
  EXPECT_TRUE(left.empty());
}

// Where the arrows put the selected rectangle: its lower-left corner, and the undo step they made.
struct NudgedTo {
  double x, y;
};

TEST_F(ShortcutsTest, ArrowsNudgeTheSelection) {
  const DocObject moved = rect(0, 0, "R");
  app.settings.gridSpacing = 0;
  struct Row {
    std::vector<InputEvent> keys;
    double dx, dy;
  };
  const std::vector<Row> rows = {
      {{keyEvent(Key::right)}, 0.01, 0},
      {{keyEvent(Key::right, modShift)}, 0.1, 0},
      {{keyEvent(Key::right, modAlt)}, 0.001, 0},
      {{keyEvent(Key::right, modShift | modAlt)}, 0.1, 0},
      // Each press of a frame is a step of its own: there and back again.
      {{keyEvent(Key::left), keyEvent(Key::right)}, 0, 0},
      {{keyEvent(Key::up), keyEvent(Key::down)}, 0, 0},
      {{keyEvent(Key::right), keyEvent(Key::right)}, 0.02, 0},
      {{keyEvent(Key::up), keyEvent(Key::left)}, -0.01, 0.01},
  };
  const auto corner = [&] {
    const Bounds b = objectBounds(*moved);
    return NudgedTo{b.minX, b.minY};
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.dx) + " " + std::to_string(r.dy));
    const NudgedTo before = corner();
    EXPECT_EQ(press(r.keys), (Calls{}));
    EXPECT_NEAR(corner().x - before.x, r.dx, 1e-9);
    EXPECT_NEAR(corner().y - before.y, r.dy, 1e-9);
    EXPECT_EQ(undoTopName(*app.document), "Nudge");
    EXPECT_TRUE(left.empty());
  }
  app.settings.gridSpacing = 5;
  NudgedTo before = corner();
  press({keyEvent(Key::down, modShift)});
  EXPECT_NEAR(corner().y - before.y, -50, 1e-9);
  // With the components' handles shown the selection moves by whole cells of the model, the
  // components with it.
  const ComponentPtr block = apptest::addModelBlock(app, 100, 100, 20, 20, 3);
  actionsOf(app).selectedComponentIds = {block->id};
  actionsOf(app).activeComponentId = block->id;
  const double cell = actionsOf(app).activeRelief->cell;
  before = corner();
  press({keyEvent(Key::left)});
  EXPECT_EQ(block->cellX, 100 - int32_t(std::lround(5 / cell)));
  EXPECT_NEAR(corner().x - before.x, (block->cellX - 100) * cell, 1e-9);
  EXPECT_EQ(block->cellY, 100);
}

TEST_F(ShortcutsTest, VectorsHiddenInThe3DViewLeaveTheArrowsToTheComponents) {
  const DocObject vector = rect(0, 0, "R");
  const ComponentPtr block = apptest::addModelBlock(app, 100, 100, 20, 20, 3);
  actionsOf(app).selectedComponentIds = {block->id};
  actionsOf(app).activeComponentId = block->id;
  const double cell = actionsOf(app).activeRelief->cell;
  app.edit.mainView = MainView::model3D;
  app.settings.showVectors3D = false;
  app.settings.showImages3D = false;
  press({keyEvent(Key::up)});
  EXPECT_EQ(block->cellY, 100 + int32_t(std::lround(10 / cell)));
  EXPECT_EQ(objectBounds(*vector).minY, 0);
  app.settings.showImages3D = true;
  const int32_t cellY = block->cellY;
  press({keyEvent(Key::up)});
  EXPECT_EQ(block->cellY, cellY);
  EXPECT_NEAR(objectBounds(*vector).minY, 10, 1e-9);
  EXPECT_EQ(undoTopName(*app.document), "Nudge");
}

TEST_F(ShortcutsTest, ArrowsNotTakenReachTheJog) {
  const auto arrowLeft = [&] { return std::find(left.begin(), left.end(), Key::left) != left.end(); };
  // Nothing selected: the arrows stay (no machine view, so the jog leaves them too).
  press({keyEvent(Key::left)});
  EXPECT_TRUE(arrowLeft());
  // A drawing tool: the arrows are not read for nudging even with a selection.
  rect(0, 0, "R");
  app.edit.toolMode = ToolMode::rectangle;
  EXPECT_EQ(press({keyEvent(Key::left)}), (Calls{}));
  EXPECT_TRUE(arrowLeft());
  app.edit.toolMode = ToolMode::select;
  press({keyEvent(Key::left)});
  EXPECT_FALSE(arrowLeft());
}

TEST_F(ShortcutsTest, SideAndMachineKeysNeedATwoSidedJobAndAConnection) {
  EXPECT_EQ(press({keyEvent(Key::f6)}), (Calls{}));
  EXPECT_EQ(left, std::vector<Key>{Key::f6});
  press({keyEvent(Key::f7)});
  EXPECT_EQ(app.edit.mainView, MainView::design2D);
  EXPECT_EQ(left, std::vector<Key>{Key::f7});
  app.document->job.doubleSided = true;
  app.document->activeSide = 1;
  EXPECT_EQ(press({keyEvent(Key::f6)}), (Calls{"status 'Editing the top side'"}));
  EXPECT_EQ(app.document->activeSide, 0);
  EXPECT_TRUE(left.empty());
  app.machineStatus.connState = ConnectionState::connected;
  press({keyEvent(Key::f7)});
  EXPECT_EQ(app.edit.mainView, MainView::machine);
  EXPECT_TRUE(left.empty());
}

}  // namespace
}  // namespace mirsel
