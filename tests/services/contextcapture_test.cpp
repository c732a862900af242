/*
 * Drives the context pairs, their timed capture and the recording of caught errors through a
 * fixture that installs the crash handler in a scratch folder. Two hand-set clocks keep the timing
 * exact: the UI time paces the capture, while the fixture's own counter dates the caught errors. A
 * caught error passes into a report file, the list of pending reports, the dialog and the status
 * line, and the tests look at these places after each step. The captured context is read back
 * without an application context, so it is shared by the whole process and reset for each fixture.
 */
#include "services/contextcapture.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "document/document.h"
#include "services/crashstate.h"
#include "services/reportfiles.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::EnvVar;
using testsupport::ScratchDir;

// A context with a UI, a document and a crash handler installed in a fresh configuration folder.
struct CaughtFixture {
  // Members are destroyed in reverse order, so the application goes before the scratch folder and
  // the environment values it was built under.
  EnvVar home{"HOME", "/home/tester"}, user{"USER", "tester"}, userName{"USERNAME", std::nullopt};
  EnvVar host{"HOSTNAME", "testbox"}, computer{"COMPUTERNAME", std::nullopt};
  ScratchDir config{"caughtconfig"};
  AppContext app;
  double now = 1000;
  CaughtFixture() {
    installCrashHandler(config.str(), "1.1.2");
    // What an earlier test captured would otherwise still be current, and its time could hold back
    // the first capture here.
    resetContextCapture();
    app.ui = std::make_shared<UiContext>();
    app.document = makeDocument();
    // The lambda keeps a pointer to this fixture, so the fixture must stay where it was built; a
    // copy would still read the first one's counter.
    crashReportsOf(app).clock = [this] { return now; };
  }
  std::vector<std::string> caughtFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(crashReportsFolder())) names.push_back(e.path().filename().string());
    // Directory iteration has no set order, hence the sort.
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::string valueOf(const ContextPairs& pairs, const std::string& key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return v;
  // A missing key gives a text no pair is expected to hold, so it shows up as a readable mismatch
  // and differs from an empty value.
  return "(none)";
}

TEST(ContextCapture, PairsOfTheApplication) {
  CaughtFixture f;
  f.app.edit.mainView = MainView::model3D;
  f.app.formKind = FormKind::profile;
  f.app.document->sheets = {"Sheet 1", "Sheet 2"};
  f.app.settings.inches = true;
  f.app.ui->scale = 1.25;
  const ContextPairs pairs = contextPairs(f.app);
  std::vector<std::string> keys;
  for (const auto& [k, v] : pairs) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"View", "Form", "Sheets", "Vectors", "Toolpaths", "Units", "App scale",
                                            "Uptime"}));
  EXPECT_EQ(valueOf(pairs, "View"), "3D");
  EXPECT_EQ(valueOf(pairs, "Form"), "Profile");
  EXPECT_EQ(valueOf(pairs, "Sheets"), "2");
  EXPECT_EQ(valueOf(pairs, "Units"), "inches");
  EXPECT_EQ(valueOf(pairs, "App scale"), "125%");
  EXPECT_EQ(valueOf(pairs, "Uptime"), "0 s");

  // The pairs marked "when" come in their places, and the welcome page through the shell's hook.
  f.app.document->sheets.clear();
  // A document without sheets still counts as one, and side 1 of a double-sided job reads as the
  // bottom.
  f.app.document->job.doubleSided = true;
  f.app.document->activeSide = 1;
  f.app.machineStatus.connState = ConnectionState::connecting;
  // With no form open the Form pair drops out altogether instead of appearing empty.
  f.app.formKind = FormKind::none;
  f.app.edit.mainView = MainView::machine;
  // The percentage is cut, not rounded: 0.999 gives 99%, not 100%.
  f.app.ui->scale = 0.999;
  f.app.settings.inches = false;
  crashContextHooks().welcomeShowing = [](AppContext&) { return true; };
  const ContextPairs more = contextPairs(f.app);
  // The hooks are global, so they are put back at once or later contexts would report the welcome
  // page too.
  crashContextHooks() = CrashContextHooks{};
  keys.clear();
  for (const auto& [k, v] : more) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"View", "Page", "Sheets", "Side", "Vectors", "Toolpaths", "Machine",
                                            "Units", "App scale", "Uptime"}));
  EXPECT_EQ(valueOf(more, "View"), "Machine");
  EXPECT_EQ(valueOf(more, "Page"), "Welcome");
  EXPECT_EQ(valueOf(more, "Sheets"), "1");
  EXPECT_EQ(valueOf(more, "Side"), "bottom");
  EXPECT_EQ(valueOf(more, "Machine"), "Connecting");
  EXPECT_EQ(valueOf(more, "Units"), "mm");
  EXPECT_EQ(valueOf(more, "App scale"), "99%");
}

TEST(ContextCapture, OnceASecondUnlessTheTrailMoved) {
  CaughtFixture f;
  f.app.ui->time = 50;
  captureContext(f.app, false);
  EXPECT_EQ(valueOf(currentContext(), "Units"), "mm");
  EXPECT_NE(crashHeadText().find(R"("Units":"mm")"), std::string::npos);
  f.app.settings.inches = true;
  // Half a second after the first capture and with no new trail entry, the old units must stay.
  f.app.ui->time = 50.5;
  captureContext(f.app, false);
  EXPECT_EQ(valueOf(currentContext(), "Units"), "mm");
  // A new trail entry lifts the wait, but for one capture only: the next call at the same time
  // changes nothing.
  logUiAction("Menu: View > 3D");
  captureContext(f.app, false);
  EXPECT_EQ(valueOf(currentContext(), "Units"), "inches");
  EXPECT_NE(crashHeadText().find(R"("Units":"inches")"), std::string::npos);
  f.app.settings.inches = false;
  captureContext(f.app, false);
  EXPECT_EQ(valueOf(currentContext(), "Units"), "inches");
  // Exactly one second after the capture at 50.5, which shows that the limit itself is enough.
  f.app.ui->time = 51.5;
  captureContext(f.app, false);
  EXPECT_EQ(valueOf(currentContext(), "Units"), "mm");
  f.app.settings.inches = true;
  // The true flag captures at once, with neither time passed nor a trail entry added.
  captureContext(f.app, true);
  EXPECT_EQ(valueOf(currentContext(), "Units"), "inches");
}

TEST(CaughtErrors, ThirdWithinTwentySecondsGivesUp) {
  CaughtFixture f;
  f.app.formKind = FormKind::profile;
  const std::string own = "caught-" + std::to_string(::getpid()) + "-";
  ASSERT_TRUE(recordCaughtError(f.app, ValueError("bad value in /home/x/y/plan.svg")));
  CrashReportsState& s = crashReportsOf(f.app);
  ASSERT_EQ(s.pendingReports.size(), 1u);
  // A copy, because the next error puts its report at the front and shifts this one to index 1.
  const PendingReport first = s.pendingReports[0];
  const std::string name = fs::path(first.path).filename().string();
  EXPECT_TRUE(name.starts_with(own)) << name;
  // Eight hex digits of the report id and the five characters of ".json" follow the prefix.
  EXPECT_EQ(name.size(), own.size() + 8 + 5);
  EXPECT_EQ(name.substr(own.size(), 8), first.report.id.substr(0, 8));
  EXPECT_EQ(name.substr(own.size(), 8).find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(name.ends_with(".json"));
  EXPECT_EQ(testsupport::readFile(first.path), reportText(first.report));
  EXPECT_EQ(first.report.kind, "caught");
  EXPECT_EQ(first.report.errorType, "ValueError");
  EXPECT_EQ(first.report.message, "bad value in <path>.svg");
  EXPECT_EQ(first.report.stack, "");
  ASSERT_FALSE(first.report.trail.empty());
  EXPECT_EQ(first.report.trail.back(), "Error: ValueError");
  EXPECT_EQ(valueOf(first.report.context, "Form"), "Profile");
  EXPECT_NE(first.report.id, baseReport().id);
  EXPECT_TRUE(s.dialog.open);
  EXPECT_FALSE(s.dialog.setUp);
  EXPECT_EQ(f.app.status.message, "Mirsel hit an error and kept running: ValueError: bad value in <path>.svg");
  EXPECT_EQ(f.app.formKind, FormKind::profile);

  // The errors fall at 1000, 1010 and 1019.5. The second closes the open form, which the first had
  // left alone; the third comes 19.5 seconds after the first and so gives up.
  f.now += 10;
  ASSERT_TRUE(recordCaughtError(f.app, std::runtime_error("second")));
  EXPECT_EQ(f.app.formKind, FormKind::none);
  ASSERT_EQ(s.pendingReports.size(), 2u);
  EXPECT_NE(s.pendingReports[0].report.id, first.report.id);
  EXPECT_EQ(s.pendingReports[1].path, first.path);
  EXPECT_EQ(f.caughtFiles().size(), 2u);

  f.now += 9.5;
  EXPECT_FALSE(recordCaughtError(f.app, ValueError("third")));
  // Giving up removes the files already written, while the two pending entries stay in memory and
  // the third error adds none.
  EXPECT_TRUE(f.caughtFiles().empty());
  EXPECT_EQ(s.pendingReports.size(), 2u);
}

TEST(CaughtErrors, SpacedErrorsNeverGiveUp) {
  CaughtFixture f;
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(recordCaughtError(f.app, ValueError("again"))) << i;
    // At 25 seconds apart no two errors share a twenty-second window, and equal messages still
    // give separate reports.
    f.now += 25;
  }
  EXPECT_EQ(crashReportsOf(f.app).pendingReports.size(), 5u);
  EXPECT_EQ(f.caughtFiles().size(), 5u);
}

TEST(CaughtErrors, FinishedReportOfTheDialogMakesWay) {
  CaughtFixture f;
  ASSERT_TRUE(recordCaughtError(f.app, ValueError("one")));
  CrashReportsState& s = crashReportsOf(f.app);
  const std::string sentPath = s.pendingReports[0].path;
  // Stands in for a dialog whose report has been sent, with leftovers in each field that the next
  // error must clear.
  s.reportSendState = ReportSendState::rsSent;
  s.reportMessage = "Sent.";
  s.showReportText = true;
  s.reportDescription = "typed";
  f.now += 30;
  ASSERT_TRUE(recordCaughtError(f.app, ValueError("two")));
  ASSERT_EQ(s.pendingReports.size(), 1u);
  EXPECT_EQ(s.pendingReports[0].report.message, "two");
  // The sent report leaves both the list and the disk, so the new one stands alone and does not
  // inherit the typed description.
  EXPECT_FALSE(fs::exists(sentPath));
  EXPECT_EQ(s.reportSendState, ReportSendState::rsIdle);
  EXPECT_EQ(s.reportMessage, "");
  EXPECT_FALSE(s.showReportText);
  EXPECT_EQ(s.reportDescription, "");
  EXPECT_TRUE(s.dialog.open);
}

TEST(CaughtErrors, BuildReportKeepsStacksOfTwoLinesOrMore) {
  CaughtFixture f;
  // Blank lines do not count towards the two, and kept lines lose the folders before src.
  const std::pair<const char*, const char*> cases[] = {
      {"at /home/u/w/src/a(1)", ""},
      {"  \n at one line \n\n", ""},
      {"at /home/u/w/src/a(1)\nat /home/u/w/src/b(2)", "at src/a(1)\nat src/b(2)"},
  };
  for (const auto& [stack, want] : cases) EXPECT_EQ(buildReport("exception", "E", "m", stack).stack, want);
  // An exception report shares the id of the base report, whereas each caught one gets its own.
  EXPECT_EQ(buildReport("exception", "E", "m", "").id, baseReport().id);
  EXPECT_NE(buildReport("caught", "E", "m", "").id, baseReport().id);
}

}  // namespace
}  // namespace mirsel
