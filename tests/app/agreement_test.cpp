// The first-run agreement page and the project notice, in scripted frames: which preferences ask
// for the page, reading it to its end, agreeing and declining; the notice's titles and buttons.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "actions/calcworker.h"
#include "actions/finishops.h"
#include "actions/lifecycle.h"
#include "actions/operation.h"
#include "app/agreement.h"
#include "app/dialogsetup.h"
#include "app/shell.h"
#include "app/startpages.h"
#include "dialogs/closeprompts.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/jobsetup.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "support/app/loopframes.h"
#include "support/app/scriptedframe.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "tools/tool.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"
#include "ui/dialogs.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

TEST(AgreementNumbers, OnlyTheCurrentVersionCountsAsAccepted) {
  AppContext app;
  const struct {
    const char* accepted;
    bool needed;
  } rows[] = {{"", true}, {"1.1.1", true}, {"1.0.0", true}, {"1.1.2", false}, {"1.1.20", true}, {" 1.1.2", true}};
  for (const auto& row : rows) {
    app.settings.eulaAccepted = row.accepted;
    EXPECT_EQ(agreementNeeded(app), row.needed) << row.accepted;
  }
}

TEST(AgreementNumbers, TheEndIsReachedWithinFourPixelsTimesTheScale) {
  const struct {
    double content, view, scroll, s;
    bool atEnd;
  } rows[] = {
      {1000, 400, 600, 1, true},  {1000, 400, 596, 1, true}, {1000, 400, 595.9, 1, false},
      {1000, 400, 592, 2, true},  {1000, 400, 0, 1, false},  {300, 400, 0, 1, true},  // a text that fits
      {404, 400, 0, 1, true},
  };
  for (const auto& row : rows)
    EXPECT_EQ(agreementAtEnd(row.scroll, agreementMaxScroll(row.content, row.view), row.s), row.atEnd)
        << row.content << " " << row.scroll;
}

// The page in frames on a window of 1500 x 900, its buttons found where the frame put them.
class AgreementFrames : public ::testing::Test {
 protected:
  apptest::ScriptedFrames frames;
  std::map<std::string, Rect> buttons;

  void SetUp() override {
    frames.ui().widgetReport = [this](const std::string&, const std::string& label) {
      buttons[label] = frames.ui().lastRect;
    };
  }
  AppContext& app() { return *frames.app; }
  StartPagesState& pages() { return startPagesOf(app()); }
  void draw(const std::vector<InputEvent>& events = {}) {
    buttons.clear();
    frames.frame(events, [&] { drawAgreementPage(app()); });
  }
  void click(const std::string& label) {
    ASSERT_TRUE(buttons.count(label)) << label;
    const Rect r = buttons[label];
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    apptest::clickThrough([&](const std::vector<InputEvent>& e) { draw(e); }, x, y);
  }
  std::string settingsFile() { return testsupport::readFile(configDir() + "/settings.json"); }
};

TEST_F(AgreementFrames, AgreeingNeedsTheTextReadToItsEnd) {
  app().settings.eulaAccepted = "1.0.0";
  openAgreementPage(app(), true);
  EXPECT_TRUE(pages().agreementDialog->open);
  EXPECT_FALSE(pages().agreementReachedEnd);
  draw();
  draw();
  ASSERT_TRUE(buttons.count("I agree"));
  ASSERT_TRUE(buttons.count("I do not agree"));
  EXPECT_FALSE(buttons.count("Close"));
  // Disabled until the end: a click does nothing.
  click("I agree");
  EXPECT_EQ(app().settings.eulaAccepted, "1.0.0");
  EXPECT_TRUE(pages().agreementDialog->open);
  // Page Down moves by most of a page; End reaches the end.
  draw({apptest::keyEvent(Key::pageDown)});
  EXPECT_GT(pages().agreementScroll, 0);
  EXPECT_FALSE(pages().agreementReachedEnd);
  draw({apptest::keyEvent(Key::end)});
  EXPECT_TRUE(pages().agreementReachedEnd);
  // Scrolling back up keeps "I agree" enabled.
  draw({apptest::keyEvent(Key::home)});
  EXPECT_EQ(pages().agreementScroll, 0);
  EXPECT_TRUE(pages().agreementReachedEnd);
  click("I agree");
  EXPECT_EQ(app().settings.eulaAccepted, "1.1.2");
  EXPECT_FALSE(pages().agreementDialog->open);
  EXPECT_FALSE(pages().agreementMustAgree);
  EXPECT_NE(settingsFile().find("\"eulaAccepted\": \"1.1.2\""), std::string::npos) << settingsFile();
  draw();
  EXPECT_FALSE(pages().agreementDialog->open);
}

TEST_F(AgreementFrames, ScrollingToWithinFourPixelsOfTheEndCounts) {
  openAgreementPage(app(), true);
  draw();
  draw();
  draw({apptest::keyEvent(Key::end)});
  const double end = pages().agreementScroll;
  ASSERT_GT(end, 0);
  openAgreementPage(app(), true);
  pages().agreementScroll = end - 3;
  draw();
  EXPECT_TRUE(pages().agreementReachedEnd);
  openAgreementPage(app(), true);
  pages().agreementScroll = end - 5;
  draw();
  EXPECT_FALSE(pages().agreementReachedEnd);
}

TEST_F(AgreementFrames, DecliningQuitsWithoutWritingTheAnswer) {
  app().settings.eulaAccepted = "1.0.0";
  openAgreementPage(app(), true);
  draw();
  draw();
  click("I do not agree");
  EXPECT_TRUE(shellOf(app()).quitRequested);
  EXPECT_EQ(app().settings.eulaAccepted, "1.0.0");
  EXPECT_EQ(settingsFile(), "");
}

TEST_F(AgreementFrames, TheRequiredPageCannotBeDismissed) {
  openAgreementPage(app(), true);
  draw();
  draw({apptest::keyEvent(Key::escape)});
  pages().agreementDialog->open = false;
  draw();
  EXPECT_TRUE(pages().agreementDialog->open);
}

TEST_F(AgreementFrames, TheReadingPageClosesAndNeedsNoScrolling) {
  openAgreementPage(app(), false);
  EXPECT_TRUE(pages().agreementReachedEnd);
  draw();
  draw();
  EXPECT_FALSE(buttons.count("I agree"));
  click("Close");
  EXPECT_FALSE(pages().agreementDialog->open);
  draw();
  EXPECT_FALSE(pages().agreementDialog->open);
  EXPECT_EQ(app().settings.eulaAccepted, "");
}

// Whole frames of the main window with the agreement page up over unsaved work, on the welcome page
// as at a first start and over the views: the keys a user presses while reading.
class AgreementOverFrames : public apptest::LoopFrames {
 protected:
  AgreementOverFrames() : LoopFrames("agreementover") {}
  void SetUp() override {
    startLoop();
    installDialogs();
    app->settings.eulaAccepted = "1.0.0";
    app->document->modified = true;
  }
  void TearDown() override {
    stopCalcWorker();
    LoopFrames::TearDown();
  }
  // What a key could have reached behind the page: a prompt, the chooser, a new job's setup, the
  // document, the view, the tool and the toolpaths shown.
  std::string behindThePage() {
    const DialogPtr& chooser = dialogsOf(*app).chooser.dialog;
    const DialogPtr& setup = jobSetupOf(*app).dialog;
    return std::string(unsavedChangesPromptOpen(*app) ? "unsaved prompt, " : "") +
           (chooser && chooser->open ? "chooser, " : "") + (setup && setup->open ? "job setup, " : "") +
           (app->document.get() == document ? "" : "another document, ") +
           (app->document->modified ? "modified" : "saved") + ", view " + std::to_string(int(app->edit.mainView)) +
           ", tool " + std::to_string(toolModeIndex(app->edit.toolMode)) +
           (app->settings.showToolpaths2D ? "" : ", toolpaths hidden");
  }
  void agree() {
    frame({apptest::keyEvent(Key::end)});
    click("I agree");
    ASSERT_EQ(app->settings.eulaAccepted, "1.1.2");
    frame();
  }
  DocumentData* document = nullptr;
};

// Each key on a fresh start, so that what one key did cannot hide what the next one does.
TEST_F(AgreementOverFrames, NoKeyReachesTheProgramUntilTheAgreementIsAccepted) {
  const uint8_t ctrl = modControl;
  const std::vector<InputEvent> keys = {
      apptest::keyEvent(Key::n, ctrl), apptest::keyEvent(Key::o, ctrl), apptest::keyEvent(Key::i, ctrl),
      apptest::keyEvent(Key::s, ctrl), apptest::keyEvent(Key::t, ctrl), apptest::keyEvent(Key::f3),
      apptest::keyEvent(Key::n),
  };
  for (bool welcome : {true, false}) {
    for (const InputEvent& key : keys) {
      SCOPED_TRACE(std::string(welcome ? "on the welcome page, key " : "over the views, key ") +
                   std::to_string(keyIndex(key.key)));
      TearDown();
      SetUp();
      shellOf(*app).welcomeShown = welcome;
      document = app->document.get();
      openAgreementPage(*app, true);
      frame();
      ASSERT_TRUE(has("I agree"));
      const std::string before = behindThePage();
      frame({key});
      frame();
      EXPECT_EQ(behindThePage(), before);
    }
    // The page's own keys still scroll it and its button agrees; then the same shortcut acts.
    const std::string before = behindThePage();
    agree();
    EXPECT_EQ(behindThePage(), before);
    frame({apptest::keyEvent(Key::n, ctrl)});
    frame();
    EXPECT_TRUE(unsavedChangesPromptOpen(*app));
  }
}

// A notice left open under the page (a project from an older version, opened from the command line
// at start) cannot be read there: the keys that close it wait until the page has gone.
TEST_F(AgreementOverFrames, ANoticeUnderThePageIsNotClosedUnread) {
  StartPagesState& pages = startPagesOf(*app);
  app->document->mirselVersion = "1.0.0";
  openProjectNotice(*app);
  ASSERT_TRUE(pages.noticeDialog->open);
  openAgreementPage(*app, true);
  frame();
  for (Key key : {Key::enter, Key::escape}) {
    frame({apptest::keyEvent(key)});
    frame();
    EXPECT_TRUE(pages.noticeDialog->open) << int(key);
  }
  agree();
  EXPECT_TRUE(pages.noticeDialog->open);
  frame({apptest::keyEvent(Key::enter)});
  EXPECT_FALSE(pages.noticeDialog->open);
}

// The project notice, opened for a project with remarks.
class NoticeFrames : public AgreementFrames {
 protected:
  void TearDown() override { stopCalcWorker(); }
  void drawNotice(const std::vector<InputEvent>& events = {}) {
    buttons.clear();
    frames.frame(events, [&] { drawProjectNotice(app()); });
  }
  void clickNotice(const std::string& label) {
    ASSERT_TRUE(buttons.count(label)) << label;
    const Rect r = buttons[label];
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    apptest::clickThrough([&](const std::vector<InputEvent>& e) { drawNotice(e); }, x, y);
  }
  // A Profile toolpath of a rectangle, stored as its calculation would have stored it.
  void addToolpath() {
    Document& doc = app().document;
    Job job = doc->job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    setJob(*doc, job);
    Tool mill = newTool("End Mill 6", ToolKind::endMill, 6);
    mill->id = 1;
    mill->passDepth = 3;
    mill->feedRate = 1500;
    mill->plungeRate = 500;
    app().tools = {mill};
    app().safeZ = 5;
    app().homeZ = 20;
    syncReliefToStock(app());
    DocObject panel = addPathObject(*doc, rectPath(20, 20, 100, 50), "Panel");
    Operation op = initOperation();
    op.name = "Outline";
    Toolpath tp = newToolpath(op.name, opKindName(OpKindCode::profile), mill);
    tp->id = newId(*doc);
    tp->sourceIds = {panel->id};
    stampOperationToolpaths(app(), {tp}, OpKindCode::profile, op);
    doc->toolpaths.push_back(tp);
  }
};

TEST_F(NoticeFrames, TitlesAndButtonsFollowTheRemarks) {
  const struct {
    const char* name;
    const char* saved;
    bool example, toolpaths;
    std::string title;
    size_t paragraphs;
    bool recalculate;
  } rows[] = {
      {"an example", "1.1.2", true, true, "Example project", 1, false},
      {"an older version without toolpaths", "1.0.0", false, false, "Made with another version of Mirsel", 1, false},
      {"an older version with toolpaths", "1.0.0", false, true, "Made with another version of Mirsel", 1, true},
      {"an older example with toolpaths", "1.0.0", true, true, "Made with another version of Mirsel", 2, true},
      {"this version", "1.1.2", false, true, "", 0, false},
  };
  for (const auto& row : rows) {
    app().document = makeDocument();
    if (row.toolpaths) addToolpath();
    app().document->mirselVersion = row.saved;
    app().document->demo = row.example;
    pages().noticeDialog->open = false;
    openProjectNotice(app());
    EXPECT_EQ(pages().noticeDialog->open, row.paragraphs > 0) << row.name;
    if (!pages().noticeDialog->open) continue;
    EXPECT_EQ(pages().noticeTitle, row.title) << row.name;
    EXPECT_EQ(pages().noticeParagraphs.size(), row.paragraphs) << row.name;
    drawNotice();
    drawNotice();
    EXPECT_TRUE(buttons.count("OK")) << row.name;
    EXPECT_EQ(buttons.count("Recalculate all") == 1, row.recalculate) << row.name;
    drawNotice({apptest::keyEvent(row.example ? Key::escape : Key::enter)});
    EXPECT_FALSE(pages().noticeDialog->open) << row.name;
  }
}

TEST_F(NoticeFrames, RecalculateAllClosesTheNoticeAndStartsEveryToolpath) {
  addToolpath();
  app().document->mirselVersion = "1.0.0";
  openProjectNotice(app());
  drawNotice();
  drawNotice();
  clickNotice("Recalculate all");
  EXPECT_FALSE(pages().noticeDialog->open);
  EXPECT_EQ(app().status.message, "Recalculating every toolpath with Mirsel 1.1.2");
}

}  // namespace
}  // namespace mirsel
