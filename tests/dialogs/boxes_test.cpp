// The message and confirm boxes over scripted frames: their sizes, the answers of their buttons,
// and the close button that answers nothing.
#include <gtest/gtest.h>

#include "chooser_fixture.h"

namespace mirsel::dialogstest {
namespace {

class Boxes : public DialogsFixture {
 protected:
  // Clicks the close button at the right end of the title bar of a dialog.
  void closeDialog(const DialogState& dialog) {
    for (double dx = 8; dx < 40 && dialog.open; dx += 4) clickAt(dialog.rect.x + dialog.rect.w - dx, dialog.rect.y + 16);
  }
};

TEST_F(Boxes, ConfirmWidthGrowsWithItsLabels) {
  struct Case {
    std::string yes, no;
    double scale;
  };
  const std::vector<Case> cases = {
      {"", "", 1}, {"Delete", "Keep", 1}, {"Delete the folder with all its tools", "Keep the folder and its tools", 1},
      {"Delete the folder with all its tools", "Keep the folder and its tools", 2}, {"", "", 2}};
  for (const Case& c : cases) {
    makeUi(1600, 900, c.scale);
    app.ui = ui;
    ui->widgetReport = [this](const std::string&, const std::string& label) { shown[label] = ui->lastRect; };
    askQuestion(app, "Delete", "Delete it?", "del", c.yes, c.no);
    settle();
    const std::string yes = c.yes.empty() ? "Yes" : c.yes, no = c.no.empty() ? "No" : c.no;
    const double yesW = std::max(textWidth(*ui, yes, 0, 0) / c.scale + 24, 90.0) * c.scale;
    const double noW = std::max(textWidth(*ui, no, 0, 0) / c.scale + 24, 90.0) * c.scale;
    EXPECT_DOUBLE_EQ(confirmButtonWidth(*ui, yes), yesW);
    const Rect box = dialogsOf(app).confirmWindow->rect;
    EXPECT_DOUBLE_EQ(box.w, std::max(440 * c.scale, yesW + noW + 60 * c.scale)) << yes;
    // Both buttons keep their whole text, and lie inside the box.
    const Rect y = at(yes), n = at(no);
    EXPECT_DOUBLE_EQ(y.w, yesW);
    EXPECT_DOUBLE_EQ(n.w, noW);
    EXPECT_GE(y.x, box.x);
    EXPECT_LE(n.x + n.w, box.x + box.w);
    app.questionDialog.open = false;
    draw();
  }
  EXPECT_GT(confirmButtonWidth(*ui, "Delete the folder with all its tools") * 2 + 120, 440 * 2);
}

TEST_F(Boxes, ConfirmButtonsAnswerAndTheCloseButtonDoesNot) {
  const std::string id = "tooldb-delete-folder:Brand/a:b";
  struct Case {
    std::string press;  // a button label, or "" for the close button
    std::string noId;
    std::vector<std::string> answers;
  };
  const std::vector<Case> cases = {
      {"Delete", "", {id}},               // the id reaches the dispatch whole, colons and slash kept
      {"Keep", "keep-folder", {"keep-folder"}},
      {"Keep", "", {}},                   // an empty id only closes
      {"", "keep-folder", {}},            // the close button runs neither
  };
  for (const Case& c : cases) {
    answers.clear();
    askQuestion(app, "Delete folder", "Delete Brand/a:b and its tools?", id, "Delete", "Keep", "Never drawn", c.noId);
    settle();
    EXPECT_TRUE(has("Delete"));
    EXPECT_FALSE(has("Never drawn"));
    if (c.press.empty()) closeDialog(*dialogsOf(app).confirmWindow);
    else click(c.press);
    EXPECT_FALSE(app.questionDialog.open) << c.press;
    EXPECT_EQ(answers, c.answers) << c.press;
  }
  // A question asked again opens the box afresh.
  askQuestion(app, "Again", "Again?", "again", "", "");
  settle();
  EXPECT_TRUE(has("Yes"));
  EXPECT_TRUE(has("No"));
  click("Yes");
  EXPECT_EQ(answers, std::vector<std::string>{"again"});
}

TEST_F(Boxes, MessageBoxClosesOnOkAndOnItsCloseButton) {
  for (bool viaOk : {true, false}) {
    showMessage(app, "Saved", "The project was saved.");
    settle();
    const Rect box = dialogsOf(app).messageWindow->rect;
    EXPECT_EQ(box.w, 420);
    EXPECT_GE(box.h, 170);
    EXPECT_TRUE(has("OK"));
    if (viaOk) click("OK");
    else closeDialog(*dialogsOf(app).messageWindow);
    EXPECT_FALSE(app.messageDialog.open);
    draw();
    EXPECT_FALSE(has("OK"));
  }
}

}  // namespace
}  // namespace mirsel::dialogstest
