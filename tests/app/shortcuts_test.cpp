// The keyboard shortcuts on synthetic key events in scripted frames, with a recording double of the
// seams they call.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "actions/actionsstate.h"
#include "app/shell.h"
#include "app/shortcuts.h"
#include "recorder.h"
#include "scriptedframe.h"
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
  std::vector<uint8_t> left;
  void SetUp() override {
    rec.install();
    shellOf(app).welcomeShown = false;
  }
  // One frame with the keys; answers the calls the shortcuts made.
  std::vector<std::string> press(const std::vector<InputEvent>& keys) {
    rec.calls.clear();
    left.clear();
    frames.frame(keys, [&] {
      handleShortcuts(app);
      for (const KeyPress& k : frames.ui().keyEvents) left.push_back(k.key);
    });
    return rec.calls;
  }
};

using Calls = std::vector<std::string>;

TEST_F(ShortcutsTest, CtrlKeysRunTheirCommandsAndAreConsumed) {
  struct Row {
    uint8_t key, mods;
    Calls calls;
  };
  const uint8_t ctrl = modControl, ctrlShift = modControl | modShift;
  const std::vector<Row> rows = {
      {keyN, ctrl, {"requestClose new"}},
      {keyO, ctrl, {"chooseFile 0 [.mirsel] '' ''"}},
      {keyS, ctrl, {"chooseFile 1 [.mirsel] 'untitled.mirsel' 'Save Project As'"}},
      {keyZ, ctrl, {"undo"}},
      {keyZ, ctrlShift, {"redo"}},
      {keyY, ctrl, {"redo"}},
      {keyA, ctrl, {"selectAll"}},
      {keyC, ctrl, {"copySelection"}},
      {keyX, ctrl, {"cutSelection"}},
      {keyV, ctrl, {"pasteFromClipboard"}},
      {keyD, ctrl, {"duplicateSelection 5 -5"}},
      {keyG, ctrl, {"groupSelection"}},
      {keyU, ctrl, {"ungroupSelection"}},
      {keyI, ctrl,
       {"chooseFile 2 [.svg .dxf .lbrn2 .png .jpg .jpeg .gif .tif .tiff .webp .bmp .stl .obj .mirselclip .mirselclips "
        ".mirsel] '' ''"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.key));
    // The help key runs in every frame of the normal state, after the shortcuts.
    Calls expected = r.calls;
    expected.push_back("contextHelpKey");
    EXPECT_EQ(press({keyEvent(r.key, r.mods)}), expected);
    EXPECT_TRUE(left.empty());
  }
}

TEST_F(ShortcutsTest, UndoAndRedoMarkTheVectorsChanged) {
  for (uint8_t mods : {uint8_t(modControl), uint8_t(modControl | modShift)}) {
    ActionsState& a = actionsOf(app);
    a.vectorsChanged2D = a.vectorsChanged3D = false;
    press({keyEvent(keyZ, mods)});
    EXPECT_TRUE(a.vectorsChanged2D && a.vectorsChanged3D) << int(mods);
  }
}

TEST_F(ShortcutsTest, CtrlSOnASavedProjectWritesWithoutAsking) {
  testsupport::ScratchDir dir("ctrl-s");
  app.document->path = dir.str("box.mirsel");
  app.document->modified = true;
  EXPECT_EQ(press({keyEvent(keyS, modControl)}), (Calls{"contextHelpKey"}));
  EXPECT_TRUE(std::filesystem::exists(dir.str("box.mirsel")));
  EXPECT_FALSE(app.document->modified);
  EXPECT_EQ(press({keyEvent(keyS, modControl | modShift)}),
            (Calls{"chooseFile 1 [.mirsel] 'box.mirsel' 'Save Project As'", "contextHelpKey"}));
}

TEST_F(ShortcutsTest, CtrlShiftDFlipsTheDebugInformationAndDoesNotDuplicate) {
  EXPECT_EQ(press({keyEvent(keyD, modControl | modShift)}), (Calls{"contextHelpKey"}));
  EXPECT_TRUE(viewsOf(app).debugInfo3D);
}

TEST_F(ShortcutsTest, CtrlTTogglesTheToolpathsOfTheViewInFront) {
  const std::vector<std::string> texts = {"Toolpaths hidden in the 2D view", "Toolpaths shown in the 3D view",
                                          "Toolpaths hidden in the Machine view"};
  for (uint8_t view = 0; view < 3; ++view) {
    viewsOf(app).mainView = view;
    press({keyEvent(keyT, modControl)});
    EXPECT_EQ(app.status.message, texts[view]);
  }
  EXPECT_FALSE(app.settings.showToolpaths2D);
  EXPECT_TRUE(app.settings.showToolpaths3D);
  EXPECT_FALSE(app.settings.showToolpathsMachine);
  press({keyEvent(keyT, modControl)});
  EXPECT_EQ(app.status.message, "Toolpaths shown in the Machine view");
}

TEST_F(ShortcutsTest, PlainKeysSwitchViewsToolsAndZoom) {
  viewsOf(app).toolMode = 2;
  press({keyEvent(keyN)});
  EXPECT_EQ(viewsOf(app).toolMode, 1);
  press({keyEvent(keyN, modShift)});
  EXPECT_EQ(viewsOf(app).toolMode, 0);
  press({keyEvent(keyF3)});
  EXPECT_EQ(viewsOf(app).mainView, 1);
  apptest::unfitCamera3D(app);
  EXPECT_EQ(press({keyEvent(keyF)}), (Calls{"contextHelpKey"}));
  EXPECT_TRUE(apptest::camera3DFitted(app));
  press({keyEvent(keyF2)});
  EXPECT_EQ(viewsOf(app).mainView, 0);
  apptest::unfitCamera3D(app);
  EXPECT_EQ(press({keyEvent(keyF)}), (Calls{"zoomToFit2D", "contextHelpKey"}));
  EXPECT_FALSE(apptest::camera3DFitted(app));
  EXPECT_EQ(press({keyEvent(keyF4)}), (Calls{"loadJobSetup", "contextHelpKey"}));
}

TEST_F(ShortcutsTest, TheWelcomePageReadsOnlyNewOpenImportAndHelp) {
  shellOf(app).welcomeShown = true;
  EXPECT_EQ(press({keyEvent(keyN, modControl)}), (Calls{"requestClose new", "contextHelpKey"}));
  EXPECT_EQ(press({keyEvent(keyO, modControl)}), (Calls{"chooseFile 0 [.mirsel] '' ''", "contextHelpKey"}));
  EXPECT_EQ(press({keyEvent(keyI, modControl)}).size(), 2u);
  for (const InputEvent& e : {keyEvent(keyF2), keyEvent(keyS, modControl), keyEvent(keyLeft), keyEvent(keyF)}) {
    SCOPED_TRACE(int(e.key));
    EXPECT_EQ(press({e}), (Calls{"contextHelpKey"}));
    EXPECT_EQ(left, std::vector<uint8_t>{e.key});
  }
  EXPECT_EQ(viewsOf(app).mainView, 0);
  shellOf(app).helpTopicRequest = 3;
  EXPECT_EQ(press({}), (Calls{"contextHelpKey", "openHelp 3"}));
  EXPECT_EQ(shellOf(app).helpTopicRequest, -1);
}

TEST_F(ShortcutsTest, AFocusedFieldKeepsItsKeysExceptTheCanvasText) {
  frames.ui().focusId = 77;
  EXPECT_TRUE(press({keyEvent(keyS, modControl)}).empty());
  EXPECT_EQ(left, std::vector<uint8_t>{keyS});
  seams::views().textToolFocusId = [](AppContext&) { return int64_t(77); };
  EXPECT_EQ(press({keyEvent(keyS, modControl)}).front(), "chooseFile 1 [.mirsel] 'untitled.mirsel' 'Save Project As'");
  EXPECT_TRUE(left.empty());
}

TEST_F(ShortcutsTest, ArrowsNudgeTheSelection) {
  seams::actions().anySelected = [](AppContext&) { return true; };
  app.settings.gridSpacing = 0;
  struct Row {
    std::vector<InputEvent> keys;
    std::string call;
  };
  const std::vector<Row> rows = {
      {{keyEvent(keyRight)}, "transformSelection 0.01 0 Nudge"},
      {{keyEvent(keyRight, modShift)}, "transformSelection 0.1 0 Nudge"},
      {{keyEvent(keyRight, modAlt)}, "transformSelection 0.001 0 Nudge"},
      {{keyEvent(keyRight, modShift | modAlt)}, "transformSelection 0.1 0 Nudge"},
      {{keyEvent(keyLeft), keyEvent(keyRight)}, "transformSelection 0.01 0 Nudge"},
      {{keyEvent(keyUp), keyEvent(keyDown)}, "transformSelection 0 -0.01 Nudge"},
      {{keyEvent(keyUp), keyEvent(keyLeft)}, "transformSelection -0.01 0.01 Nudge"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.call);
    EXPECT_EQ(press(r.keys), (Calls{r.call, "contextHelpKey"}));
    EXPECT_TRUE(left.empty());
  }
  app.settings.gridSpacing = 5;
  EXPECT_EQ(press({keyEvent(keyDown, modShift)}).front(), "transformSelection 0 -50 Nudge");
  // With the components' handles shown the selection moves by whole cells of the model.
  seams::views().showComponentHandles = [](AppContext&, bool) { return true; };
  EXPECT_EQ(press({keyEvent(keyLeft)}).front(), "nudgeComponentsByCells -5 0");
}

TEST_F(ShortcutsTest, VectorsHiddenInThe3DViewLeaveTheArrowsToTheComponents) {
  seams::actions().anySelected = [](AppContext&) { return true; };
  seams::actions().selectedComponentCount = [](AppContext&) { return 1; };
  viewsOf(app).mainView = 1;
  app.settings.showVectors3D = false;
  app.settings.showImages3D = false;
  EXPECT_EQ(press({keyEvent(keyUp)}).front(), "moveComponentsBy 0 10 Nudge component");
  app.settings.showImages3D = true;
  EXPECT_EQ(press({keyEvent(keyUp)}).front(), "transformSelection 0 10 Nudge");
}

TEST_F(ShortcutsTest, ArrowsNotTakenReachTheJog) {
  const auto arrowLeft = [&] { return std::find(left.begin(), left.end(), keyLeft) != left.end(); };
  // Nothing selected: the arrows stay (no machine view, so the jog leaves them too).
  press({keyEvent(keyLeft)});
  EXPECT_TRUE(arrowLeft());
  // A drawing tool: the arrows are not read for nudging even with a selection.
  seams::actions().anySelected = [](AppContext&) { return true; };
  viewsOf(app).toolMode = 2;
  EXPECT_EQ(press({keyEvent(keyLeft)}), (Calls{"contextHelpKey"}));
  EXPECT_TRUE(arrowLeft());
  viewsOf(app).toolMode = 0;
  press({keyEvent(keyLeft)});
  EXPECT_FALSE(arrowLeft());
}

TEST_F(ShortcutsTest, SideAndMachineKeysNeedATwoSidedJobAndAConnection) {
  EXPECT_EQ(press({keyEvent(keyF6)}), (Calls{"contextHelpKey"}));
  EXPECT_EQ(left, std::vector<uint8_t>{keyF6});
  press({keyEvent(keyF7)});
  EXPECT_EQ(viewsOf(app).mainView, 0);
  EXPECT_EQ(left, std::vector<uint8_t>{keyF7});
  app.document->job.doubleSided = true;
  app.document->activeSide = 1;
  EXPECT_EQ(press({keyEvent(keyF6)}), (Calls{"contextHelpKey", "switchSide 0"}));
  EXPECT_TRUE(left.empty());
  app.machineStatus.connState = csConnected;
  press({keyEvent(keyF7)});
  EXPECT_EQ(viewsOf(app).mainView, 2);
  EXPECT_TRUE(left.empty());
}

}  // namespace
}  // namespace mirsel
