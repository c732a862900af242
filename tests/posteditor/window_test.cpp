// The Post Processor Editor window over scripted frames on the recording canvas: closing with
// changes, the narrow layout, find, token insertion, the issues pane's height and Ctrl+S.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ui/widget_helpers.h"
#include "platform/input.h"
#include "posteditor_fixture.h"
#include "ui/context.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// Drives the whole editor window frame by frame and checks both the editor's state and the files
// on disk. Each frame first forgets the old widget rectangles and then collects new ones by label,
// so lookups and clicks refer to the last frame drawn. A click or key press is spread over several
// frames, as real input would be. Tests therefore have to draw after changing state directly,
// before they look for a widget or click it.
class PostEditorWindow : public postedtest::PostFilesFixture {
 protected:
  void SetUp() override {
    PostFilesOn::SetUp();
    useWindow(1300, 860);
  }
  // Can be called again to change the size, as the narrow test does after SetUp. The application's
  // context pointer and both report hooks are set after makeUi so that they belong to the current
  // context.
  void useWindow(int32_t w, int32_t h) {
    makeUi(w, h, 1.0);
    app.ui = ui;
    ui->widgetReport = [this](const std::string&, const std::string& label) { shown[label] = ui->lastRect; };
    // Rows and areas report their own rectangles.
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { shown[label] = r; };
  }
  void draw(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    frame(events, [this] { drawPostEditor(app); });
  }
  void open() {
    openPostEditor(app);
    draw();
    draw();
  }
  bool has(const std::string& label) const { return shown.count(label) > 0; }
  // A missing label is recorded as a failure and yields an empty rectangle, so the test carries on
  // without map::at throwing.
  Rect at(const std::string& label) const {
    EXPECT_TRUE(has(label)) << label;
    return has(label) ? shown.at(label) : Rect{};
  }
  // Move, press and release each get their own frame; the last, empty one leaves rectangles that
  // reflect the click's result.
  void clickAt(double x, double y) {
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
    draw();
  }
  void click(const std::string& label) {
    const Rect r = at(label);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
  }
  void key(Key k, uint8_t mods = 0) {
    draw({uitest::keyEvent(k, mods)});
    draw({uitest::keyEvent(k, mods, false)});
  }
  std::map<std::string, Rect> shown;
};

TEST_F(PostEditorWindow, ClosingWithChangesAsksAndDontSaveReloadsOnReopening) {
  open();
  const std::string file = selectedEntry(app).path;
  const std::string name = selectedEntry(app).name;
  type("+ edit\n");
  draw();
  // The title bar's close button clears the open flag; the window answers with the question.
  ed().window->open = false;
  draw();
  EXPECT_TRUE(ed().window->open);
  EXPECT_EQ(ed().prompt, PromptKind::saveBeforeClose);
  // The question was raised during the previous frame; this one reports its buttons so that they
  // can be clicked.
  draw();
  EXPECT_TRUE(has("Don't save"));
  click("Don't save");
  EXPECT_FALSE(ed().window->open);
  openPostEditor(app);
  draw();
  EXPECT_EQ(text(), testsupport::readFile(file));
  EXPECT_EQ(selectedEntry(app).name, name);
  EXPECT_FALSE(editorChanged(app));
}

TEST_F(PostEditorWindow, SwitchingWithChangesAsksButCopyDoesNot) {
  open();
  type("+ edit\n");
  draw();
  click("pp2");
  EXPECT_EQ(ed().prompt, PromptKind::saveBeforeSwitch);
  // The selection stays on the first post while the question is open.
  EXPECT_EQ(ed().selected, 0);
  click("Cancel");
  // Cancel kept the edit, so the text is still changed here, yet copying goes straight to the name
  // prompt.
  click("Copy...");
  EXPECT_EQ(ed().prompt, PromptKind::copyName);
  EXPECT_EQ(ed().nameText, selectedEntry(app).name + " copy");
}

TEST_F(PostEditorWindow, NarrowWindowsShowTheListThenThePaneWithABackButton) {
  useWindow(600, 700);
  open();
  EXPECT_TRUE(has("pp1"));
  EXPECT_FALSE(has("ppedit"));
  click("pp1");
  EXPECT_EQ(ed().selected, 1);
  EXPECT_TRUE(ed().showDetail);
  draw();
  EXPECT_TRUE(has("ppedit"));
  EXPECT_FALSE(has("pp1"));
  click("Posts");
  EXPECT_FALSE(ed().showDetail);
  EXPECT_TRUE(has("pp1"));
}

TEST_F(PostEditorWindow, FindWrapsBothWaysAndReportsMissingText) {
  open();
  setEditorText(*ed().editor, "alpha\nbeta gamma\nalpha two\nend");
  ed().findText = "alpha";
  ed().editor->caret = ed().editor->anchor = {3, 0};
  draw();
  key(Key::f3);
  EXPECT_EQ(ed().editor->caret.line, 0) << "forwards across the end";
  key(Key::f3, modShift);
  EXPECT_EQ(ed().editor->caret.line, 2) << "backwards across the start";
  ed().findText = "omega";
  key(Key::f3);
  EXPECT_EQ(ed().status, "\"omega\" is not in the text.");
  EXPECT_TRUE(ed().statusIsError);
  // Ctrl+F takes a selection within one line into the find field.
  ed().editor->caret = {1, 0};
  // The anchor lies after the caret, so this is a selection made backwards; columns 0 to 4 of
  // "beta gamma" give "beta".
  ed().editor->anchor = {1, 4};
  key(Key::f, modControl);
  EXPECT_EQ(ed().findText, "beta");
}

TEST_F(PostEditorWindow, TheTokenListInsertsAVarIdAsOneEdit) {
  selectName("Grbl (mm) (*.gcode)");
  open();
  ASSERT_TRUE(ed().builtPost);
  int32_t item = 0;
  // List rows are one higher than the variable's index, as row 0 is not a variable. Zero can
  // therefore also mean "not found", which the assertion below catches.
  for (size_t i = 0; i < ed().builtPost->vars.size(); ++i)
    if (ed().builtPost->vars[i].name == "X_POSITION") item = int32_t(i) + 1;
  ASSERT_GT(item, 0);
  ed().editor->caret = ed().editor->anchor = {0, 0};
  const std::string before = text();
  const Rect r = at("pptoken");
  clickAt(r.x + r.w / 2, r.y + r.h / 2);
  const Rect list = ui->popupRect;
  // Aims at the middle of the row: for item 3 that is 3.5 row heights below the list's top, plus
  // 4.
  clickAt(list.x + list.w / 3, list.y + 4 + (item + 0.5) * itemHeight(*ui));
  // The variable is looked up by its name, X_POSITION, but what goes into the text is its id in
  // brackets.
  EXPECT_EQ(text(), "[X]" + before);
  EXPECT_EQ(ed().tokenChoice, 0);
  editorUndo(*ed().editor);
  EXPECT_EQ(text(), before);
}

TEST_F(PostEditorWindow, FiveIssuesKeepThePaneFourRowsHigh) {
  open();
  // Five tokens the post does not know, to give at least five issues.
  setEditorText(*ed().editor,
                "POST_NAME = \"x\"\nbegin HEADER\n\"[Q1]\"\n\"[Q2]\"\n\"[Q3]\"\n\"[Q4]\"\n\"[Q5]\"\n");
  draw();
  draw();
  ASSERT_GE(ed().issues.size(), 5u);
  EXPECT_TRUE(has("iss4"));
  // Four rows of 22 plus 8 make 96; a fifth row would make it 118. The fifth issue, iss4, is still
  // reported.
  EXPECT_DOUBLE_EQ(at("ppissues").h, 8 + 22 * 4);
}

TEST_F(PostEditorWindow, CtrlSSavesOnlyChangedText) {
  open();
  ASSERT_TRUE(selectedEntry(app).builtIn);
  // The selected post is a built-in one, so saving is expected to write a file of the same name in
  // the user's folder.
  const std::string copy = userPosts() + "/" + fs::path(selectedEntry(app).path).filename().string();
  key(Key::s, modControl);
  // Even the folder must be absent, so saving unchanged text may not create it.
  EXPECT_FALSE(fs::exists(userPosts())) << "nothing to save";
  EXPECT_TRUE(ed().status.empty());
  type("+ edit\n");
  key(Key::s, modControl);
  // The saved file is the editor's text with a newline added at the end.
  EXPECT_EQ(testsupport::readFile(copy), text() + "\n");
  EXPECT_FALSE(editorChanged(app));
}

}  // namespace
}  // namespace mirsel
