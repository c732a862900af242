/*
 * Puts made-up reports into the crash dialog's pending queue, runs frames of the program's loop
 * and checks which labels are drawn. The fixture starts the loop, `pend` fills the queue together
 * with a file for each report, and the tests then click by label or feed in key and text events.
 * Nothing is posted: a server reply is handed straight to `decideCrashSendAnswer`, and the next
 * frame shows the result. The queue, the typed fields and the dialog itself share one
 * `CrashReportsState`, which the tests read and write directly.
 */
#include "services/crashdialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/app/loopframes.h"
#include "services/contextcapture.h"
#include "services/crashsend.h"
#include "services/crashstate.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

CrashReport dialogReport(const std::string& id, const std::string& kind) {
  CrashReport r;
  r.id = id;
  r.kind = kind;
  r.errorType = "SIGSEGV";
  r.message = "Segmentation fault";
  r.time = "2025-03-05T13:03:22Z";
  return r;
}

class CrashDialogFrames : public apptest::LoopFrames {
 protected:
  CrashDialogFrames() : LoopFrames("crashdialog") {}
  void SetUp() override { startLoop(); }
  // The hooks outlive a single test, and one of them holds a reference to a test's local variable,
  // so they are put back to empty before the loop is taken down.
  void TearDown() override {
    crashContextHooks() = CrashContextHooks{};
    LoopFrames::TearDown();
  }
  CrashReportsState& state() { return crashReportsOf(*app); }
  // The content is only "{}" because the dialog takes its text from the queued `CrashReport`; what
  // counts here is that the file exists and can be deleted.
  std::string reportFile(int n) {
    std::filesystem::create_directories(dir.str("config/crash-reports"));
    const std::string path = dir.str("config/crash-reports/crash-" + std::to_string(n) + ".json");
    EXPECT_TRUE(testsupport::writeFile(path, "{}"));
    return path;
  }
  // Replaces whatever was queued. File numbers start at 1 but ids count from 0, so the third
  // report has crash-3.json and the id 4f2a9c002.
  void pend(int count, const std::string& kind) {
    state().pendingReports.clear();
    for (int i = 0; i < count; ++i)
      state().pendingReports.push_back({reportFile(i + 1), dialogReport("4f2a9c00" + std::to_string(i), kind)});
  }
  // The dialog's height as drawn: the window rectangle of its state.
  double dialogHeight() { return state().window ? state().window->rect.h : 0; }
};

TEST(CrashDialogTexts, TimesAndFileNames) {
  // Berlin is one hour ahead of UTC in March and two in July: 13:03 shows as 14:03, and 23:30 on
  // July 31 moves into the next day and month. `tzset` has to follow the change of TZ before local
  // times are computed.
  testsupport::EnvVar tz("TZ", "Europe/Berlin");
  ::tzset();
  struct Case {
    const char* time;
    const char* shown;
  } cases[] = {
      {"2025-03-05T13:03:22Z", "Mar 5 at 14:03"},
      {"2025-07-31T23:30:00Z", "Aug 1 at 01:30"},
      {"2025-03-05 13:03:22", ""},
      {"", ""},
      {"2025-13-05T13:03:22Z", ""},
  };
  // A time without the T and Z form, an empty one and one with month 13 give an empty text rather
  // than an error.
  for (const Case& c : cases) EXPECT_EQ(crashTimeText(c.time), c.shown) << c.time;
  CrashReport r = dialogReport("4f2a9c0011223344", "signal");
  EXPECT_EQ(savedReportFileName(r), "mirsel-crash-2025-03-05-4f2a9c.mirselcrash");
  r.id = "ab";
  // An id shorter than six characters is used whole. The unusable time is replaced by something as
  // long as a date, so only the length and the ending of the name are compared.
  r.time = "short";
  const std::string name = savedReportFileName(r);
  EXPECT_EQ(name.size(), std::string("mirsel-crash-2025-03-05-ab.mirselcrash").size()) << name;
  EXPECT_TRUE(name.ends_with("-ab.mirselcrash")) << name;
}

TEST_F(CrashDialogFrames, OpensByItselfAndWalksThroughThreeReports) {
  pend(3, "signal");
  frame();
  frame();
  ASSERT_TRUE(state().dialog.open);
  for (const char* label : {"Don't send", "Save report file...", "Send report", "crashdesc", "crashemail",
                            "Show the report"})
    EXPECT_TRUE(has(label)) << label;
  EXPECT_FALSE(has("Save a copy..."));
  EXPECT_FALSE(has("Next"));
  // Sent (as the worker's answer would make it): "Next", then "Close" on the last one.
  state().reportEmail = "ann@example.org";
  decideCrashSendAnswer(*app, HttpResult{true, 200, "{}"});
  frame();
  ASSERT_TRUE(has("Next"));
  EXPECT_FALSE(has("Send report"));
  // The button is as wide as its label and 36 more, at least 90, at the row's right end.
  EXPECT_EQ(shown.at("Next").w, 90);
  click("Next");
  frame();
  // Going on removes the report just handled, 3 to 2, while the address stays filled in for the
  // next one.
  EXPECT_EQ(state().pendingReports.size(), 2u);
  EXPECT_EQ(state().reportEmail, "ann@example.org");
  ASSERT_TRUE(has("Don't send"));
  // Declining also removes the report and goes on, 2 to 1, with no answer from the server needed.
  click("Don't send");
  frame();
  EXPECT_EQ(state().pendingReports.size(), 1u);
  // With nothing queued behind this report, the button after sending reads "Close" where it read
  // "Next" before.
  decideCrashSendAnswer(*app, HttpResult{true, 200, "{}"});
  frame();
  ASSERT_TRUE(has("Close"));
  click("Close");
  frame();
  frame();
  EXPECT_TRUE(state().pendingReports.empty());
  EXPECT_FALSE(state().dialog.open);
  EXPECT_FALSE(has("Close"));
  EXPECT_FALSE(std::filesystem::exists(dir.str("config/crash-reports/crash-3.json")));
}

TEST_F(CrashDialogFrames, WaitsForTheStartScreensAndComesBackAfterClosing) {
  bool splash = true;
  // The flag is captured by reference, so setting it to false below is seen by the very next
  // frame.
  crashContextHooks().splashFading = [&splash](AppContext&) { return splash; };
  pend(1, "signal");
  frame();
  frame();
  EXPECT_FALSE(state().dialog.open);
  splash = false;
  frame();
  frame();
  ASSERT_TRUE(state().dialog.open);
  state().reportDescription = "cutting";
  // Escape closes the window but the report stays: the next frames bring it back, text kept.
  frame({apptest::keyEvent(Key::escape, 0)});
  frame();
  frame();
  EXPECT_TRUE(state().dialog.open);
  EXPECT_TRUE(has("Send report"));
  EXPECT_EQ(state().reportDescription, "cutting");
}

// Showing the report text adds 280 to the height for both kinds (440 to 720, 470 to 750), and a
// caught error adds 30 for its extra offer.
TEST_F(CrashDialogFrames, HeightsAndCaughtErrors) {
  struct Case {
    const char* kind;
    bool shown;
    double height;
  } cases[] = {{"signal", false, 440}, {"signal", true, 720}, {"caught", false, 470}, {"caught", true, 750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.shown ? " shown" : ""));
    pend(1, c.kind);
    state().showReportText = c.shown;
    // All four cases share one app, so the dialog is opened explicitly for each newly queued
    // report instead of waiting for it to appear.
    openCrashDialog(*app);
    frame();
    frame();
    EXPECT_EQ(dialogHeight(), c.height);
    EXPECT_EQ(has("crashtext"), c.shown);
    // The welcome page is not shown by this context: a project is open, so a caught error offers a copy.
    EXPECT_EQ(has("Save a copy..."), std::string(c.kind) == "caught");
  }
}

TEST_F(CrashDialogFrames, NoCopyOfferedOnTheWelcomePage) {
  crashContextHooks().welcomeShowing = [](AppContext&) { return true; };
  pend(1, "caught");
  frame();
  frame();
  ASSERT_TRUE(has("Send report"));
  EXPECT_FALSE(has("Save a copy..."));
}

TEST_F(CrashDialogFrames, FieldsLockOnceSent) {
  pend(1, "signal");
  frame();
  frame();
  state().reportDescription = "before";
  decideCrashSendAnswer(*app, HttpResult{true, 200, "{}"});
  frame();
  // The click would normally give the field the keyboard; the typed x after it must leave "before"
  // unchanged.
  click("crashdesc");
  InputEvent typed;
  typed.kind = InputEventKind::text;
  typed.rune = 'x';
  frame({typed});
  EXPECT_EQ(state().reportDescription, "before");
}

}  // namespace
}  // namespace mirsel
