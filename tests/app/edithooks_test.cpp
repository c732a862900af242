// The edit commands as the program wires them: while the user types a text on the canvas, the
// file shortcuts still work and every other key belongs to the text.
#include <gtest/gtest.h>

#include "actions/actionsstate.h"
#include "actions/modelundo.h"
#include "actions/texttoolkeys.h"
#include "actions/undosync.h"
#include "app/shell.h"
#include "app/shortcuts.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "recorder.h"
#include "support/app/scriptedframe.h"
#include "state/viewhelpers.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using apptest::keyEvent;

class EditHooksTest : public ::testing::Test {
 protected:
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  apptest::Recorder rec;
  std::vector<Key> left;

  void SetUp() override {
    shellOf(app).welcomeShown = false;
    text = newTextObject("Note", 20, 100, 100, "", false, false, TextAlign::left);
    addObject(*app.document, text);
    app.edit.toolMode = ToolMode::text;
    editTextObject(app, text);
  }
  // The shortcut phase of a frame: the Text tool's keys, then the shortcuts; answers the windows
  // they opened.
  std::vector<std::string> press(const std::vector<InputEvent>& events) {
    rec.calls.clear();
    left.clear();
    apptest::openedAndSaid(app);
    frames.frame(events, [&] {
      textToolKeys(app);
      handleShortcuts(app);
      for (const KeyPress& k : frames.ui().keyEvents) left.push_back(k.key);
    });
    std::vector<std::string> out = rec.calls;
    out.push_back(apptest::openedAndSaid(app));
    return out;
  }
  static bool called(const std::vector<std::string>& calls, const std::string& prefix) {
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  }

  DocObject text;
};

TEST_F(EditHooksTest, TheFileShortcutsReachTheShellWhileTyping) {
  ASSERT_TRUE(textToolTyping(app));
  EXPECT_TRUE(called(press({keyEvent(Key::s, modControl)}), "chooser 1"));
  EXPECT_TRUE(called(press({keyEvent(Key::o, modControl)}), "chooser 0"));
  EXPECT_TRUE(called(press({keyEvent(Key::i, modControl)}), "chooser 2"));
  EXPECT_EQ(app.textTool.editingId, text->id);
}

TEST_F(EditHooksTest, DeleteAndLettersBelongToTheText) {
  InputEvent n;
  n.kind = InputEventKind::text;
  n.rune = 'n';
  press({keyEvent(Key::end), keyEvent(Key::n), n, keyEvent(Key::f), keyEvent(Key::del)});
  EXPECT_EQ(app.edit.toolMode, ToolMode::text);  // plain N would switch to node editing
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(app.document->objects.size(), 1u);  // Delete took no object away
  textToolEditor(app);  // as the Text form does each frame
  EXPECT_EQ(app.textTool.text, "Noten");
  // Ctrl+D and Ctrl+G are the text's too.
  text->selected = true;
  press({keyEvent(Key::d, modControl), keyEvent(Key::g, modControl)});
  ASSERT_EQ(app.document->objects.size(), 1u);  // neither duplicated nor grouped
  EXPECT_EQ(app.document->objects[0], text);
}

TEST_F(EditHooksTest, TheStartShiftsAndTheTextEditEndWithTheirCommands) {
  ActionsState& a = actionsOf(app);
  recordStartShift(app, 12, text->id, 0.25);
  ASSERT_EQ(a.pathShifts.size(), 1u);
  EXPECT_EQ(a.pathShifts[0].stepId, 12);
  EXPECT_EQ(a.pathShifts[0].shift, 0.25);
  EXPECT_TRUE(textToolTyping(app));
  finishTextEdit(app);
  EXPECT_EQ(app.textTool.editingId, 0);
  EXPECT_FALSE(textToolTyping(app));
  clearModelUndo(app);
  EXPECT_TRUE(a.pathShifts.empty());
}

}  // namespace
}  // namespace mirsel
