// The Console panel and the Macros section in scripted frames over a stand-in link: what the
// filters hide, how the command line sends (the three real-time characters as bytes, nothing else
// during a job), the history that Up and Down walk, the disconnected state, and macros sent as one
// text whatever their line ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/console.h"
#include "machinejobs/machinestate.h"
#include "machineui/consolepanel.h"
#include "machineui/machinepanel.h"
#include "machineui/machineuistate.h"
#include "machineui_fixture.h"
#include "state/machines.h"
#include "support/testsupport.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

using Posts = std::vector<std::string>;

// Drives the console section frame by frame with scripted clicks and keys, then checks the strings
// collected in posted and the state left in app and ui. A line from the mdi field shows up in
// posted as realtime: with a byte's number or as console: with the trimmed text, or it is refused
// and stays in the field. What goes through depends on the connection and the job state, so tests
// that send call connectedIdle() first and then change jobState. The second fixture does the same
// for macros, whose text is stripped of comments and blank lines before it is posted.
class ConsolePanelFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    // The side panel's body: what the log may fill.
    draw = [this] {
      pushClip(*canvas, {10, 10, 320, 860});
      consoleSection(app);
      popClip(*canvas);
    };
  }
  // Types a line into the command field and presses Enter.
  void enterLine(const std::string& text) {
    frame();  // the rows under the log settle after the first frame
    click("mdi");
    frame({uitest::keyEvent(Key::a, modControl)});  // over what a refused line left
    frame(machineuitest::typed(text));
    frame({uitest::keyEvent(Key::enter)});
  }
  // Reads the field's own edit buffer in ui, which is what the user sees while walking the
  // history; mdiText in the panel state is checked separately.
  std::string fieldText() { return fieldState(*ui, widgetId(*ui, "mdi")).editText; }
};

TEST_F(ConsolePanelFrames, FiltersHideStatusTrafficAndLowerCaseOkOnly) {
  connectedIdle();
  MachineJobsState& mj = machineJobsOf(app);
  // Line numbers count from the first line ever logged, so with 5 dropped the six entries below
  // are numbers 5 to 10. The last argument marks status traffic, which is why both the sent
  // question mark and its report vanish under the status filter.
  mj.consoleDropped = 5;
  mj.consoleLines = {newConsoleEntry(ConsoleKind::sent, "?", 0, true),
                     newConsoleEntry(ConsoleKind::received, "<Idle|MPos:0,0,0>", 0, true),
                     newConsoleEntry(ConsoleKind::sent, "G0 X1", 0, false),
                     newConsoleEntry(ConsoleKind::received, "ok", 0, false),
                     newConsoleEntry(ConsoleKind::received, "OK", 0, false),
                     newConsoleEntry(ConsoleKind::error, "error:20", 0, false)};
  // With both filters off, 5 and 6 go as status traffic and 8 as the plain ok. The upper-case OK
  // at 9 stays, because the match is case-sensitive.
  EXPECT_EQ(consoleShownLines(mj.consoleLines, 5, false, false), (std::vector<int32_t>{7, 9, 10}));
  EXPECT_EQ(consoleShownLines(mj.consoleLines, 5, true, false), (std::vector<int32_t>{5, 6, 7, 9, 10}));
  EXPECT_EQ(consoleShownLines(mj.consoleLines, 5, false, true), (std::vector<int32_t>{7, 8, 9, 10}));
  EXPECT_EQ(consoleLineText(mj.consoleLines[2]), "> G0 X1");
  EXPECT_EQ(consoleLineText(mj.consoleLines[4]), "< OK");
  EXPECT_EQ(consoleLineText(mj.consoleLines[5]), "  error:20");
  const Theme& t = ui->theme;
  EXPECT_EQ(consoleLineColor(mj.consoleLines[3], t), t.text);
  EXPECT_EQ(consoleLineColor(mj.consoleLines[2], t), t.accent);
  EXPECT_EQ(consoleLineColor(newConsoleEntry(ConsoleKind::note, "n", 0, false), t), t.textMuted);
  EXPECT_EQ(consoleLineColor(mj.consoleLines[5], t), t.danger);
  // The boxes switch the settings and keep them.
  click("Status reports");
  EXPECT_TRUE(app.settings.consoleShowStatus);
  click("ok replies");
  EXPECT_TRUE(app.settings.consoleShowOk);
  // Clear drops the lines and keeps their numbering going.
  click("Clear");
  EXPECT_TRUE(mj.consoleLines.empty());
  // The 5 lines dropped earlier plus the 6 just cleared, so the next line becomes number 11 and no
  // number is used twice.
  EXPECT_EQ(mj.consoleDropped, 11);
}

TEST_F(ConsolePanelFrames, QuestionMarkGoesAsTheStatusByteAndHistoryIsWalked) {
  connectedIdle();
  enterLine("?");
  // 63 is the character code of the question mark: it is posted as a single byte, not as a console
  // line.
  EXPECT_EQ(posted, Posts{"realtime:63"});
  MachineUiState& m = machineUiOf(app);
  EXPECT_EQ(m.mdiHistory, std::vector<std::string>{"?"});
  EXPECT_TRUE(isFocused(*ui, widgetId(*ui, "mdi"))) << "Enter gives the field the focus again";
  posted.clear();
  for (const char* line : {"G0 X1", "G0 X1", "$G"}) {
    // No click or select-all here: typing works only because the last Enter emptied the field and
    // gave it the focus back. The spaces around the line must not reach the controller or the
    // history.
    frame(machineuitest::typed(std::string("  ") + line + " "));
    frame({uitest::keyEvent(Key::enter)});
  }
  EXPECT_EQ(posted, (Posts{"console:G0 X1", "console:G0 X1", "console:$G"}));
  EXPECT_EQ(m.mdiHistory, (std::vector<std::string>{"?", "G0 X1", "$G"})) << "a repeated line is kept once";
  EXPECT_EQ(m.mdiText, "");
  // The cursor rests one past the newest entry after a send, so the first Up gives the last line
  // sent. Two Downs from G0 X1 pass $G and end on the empty field again.
  frame({uitest::keyEvent(Key::up)});
  EXPECT_EQ(fieldText(), "$G");
  frame({uitest::keyEvent(Key::up)});
  EXPECT_EQ(fieldText(), "G0 X1");
  frame({uitest::keyEvent(Key::down)});
  EXPECT_EQ(fieldText(), "$G");
  frame({uitest::keyEvent(Key::down)});
  EXPECT_EQ(fieldText(), "");
  // An empty line sends nothing; the history holds the newest 100.
  posted.clear();
  frame({uitest::keyEvent(Key::enter)});
  EXPECT_TRUE(posted.empty());
  // Three entries are already there, so 101 more make 104 and the oldest four go: the three typed
  // above and G4 P0. That leaves G4 P1 to G4 P100, with the cursor at 100, one past the last
  // index.
  for (int i = 0; i < 101; ++i) {
    m.mdiText = "G4 P" + std::to_string(i);
    sendMdiLine(app);
  }
  // Stops the test on a wrong size, so front() is not called on an empty history.
  ASSERT_EQ(m.mdiHistory.size(), 100u);
  EXPECT_EQ(m.mdiHistory.front(), "G4 P1");
  EXPECT_EQ(m.mdiHistoryCursor, 100);
}

TEST_F(ConsolePanelFrames, DisconnectedOnlyClearActs) {
  machineJobsOf(app).consoleLines = {newConsoleEntry(ConsoleKind::note, "Disconnected", 0, false)};
  // Gives Send and Enter something to send, so an empty posted shows a refusal and not just an
  // empty field.
  machineUiOf(app).mdiText = "G0 X1";
  frame();
  for (const char* label : {"Send", "$$", "$#", "$G", "$I", "$X", "Reset", "Grbl settings ($$)..."}) click(label);
  click("mdi");
  frame({uitest::keyEvent(Key::enter)});
  EXPECT_TRUE(posted.empty());
  EXPECT_FALSE(machineUiOf(app).controllerSettings.open);
  click("Clear");
  frame();
  EXPECT_TRUE(has("Not connected"));
}

TEST_F(ConsolePanelFrames, DuringAJobOnlyRealTimeBytesAndResetGo) {
  connectedIdle();
  app.machineStatus.jobState = JobState::running;
  enterLine("G0 X10");
  EXPECT_EQ(machineUiOf(app).mdiText, "G0 X10") << "a refused line stays to be sent later";
  EXPECT_EQ(app.status.message, "Not sent: a job is running (only !, ? and ~ go through)");
  for (const char* label : {"$$", "$#", "$G", "$I", "$X"}) click(label);
  EXPECT_TRUE(posted.empty());
  // The refused G0 X10 is still in the field, so enterLine has to select and replace it. The
  // exclamation mark goes as byte 33, and Reset as byte 24, which is Ctrl-X.
  enterLine("!");
  click("Reset");
  EXPECT_EQ(posted, (Posts{"realtime:33", "realtime:24"}));
  app.machineStatus.jobState = JobState::idle;
  posted.clear();
  // The same five buttons again, to show that the job state alone held them back.
  for (const char* label : {"$$", "$#", "$G", "$I", "$X"}) click(label);
  EXPECT_EQ(posted, (Posts{"console:$$", "console:$#", "console:$G", "console:$I", "console:$X"}));
  click("Grbl settings ($$)...");
  EXPECT_TRUE(machineUiOf(app).controllerSettings.open);
}

// The log's menu offers the log file only while one is kept, and opens it with the desktop's opener.
TEST_F(ConsolePanelFrames, OpenLogFileRunsTheOpenerWithTheLogsPath) {
  testsupport::ScratchDir bin("console-opener");
  const std::string record = bin.str("opened");
  {
    std::ofstream script(bin.str("xdg-open"));
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << "'\n";
  }
  std::filesystem::permissions(bin.str("xdg-open"), std::filesystem::perms::owner_all);
  // The scratch folder comes first in the search path, so its xdg-open is found before one
  // installed on the system.
  testsupport::EnvVar path("PATH", bin.str() + ":" + std::getenv("PATH"));
  const std::string log = consoleLogPath(logsFolder(app));
  // An output stream creates the file but not its folders.
  std::filesystem::create_directories(std::filesystem::path(log).parent_path());
  std::ofstream(log) << "> $G\n";
  connectedIdle();
  machineJobsOf(app).consoleLines = {newConsoleEntry(ConsoleKind::sent, "$G", 0, false)};
  const auto openMenu = [this] {
    frame();
    frame({uitest::moveTo(60, 84)});
    frame({uitest::pressAt(60, 84, MouseButton::right)});
    frame({uitest::releaseAt(60, 84, MouseButton::right)});
    frame();
  };
  app.settings.consoleLogMB = 0;
  openMenu();
  EXPECT_TRUE(has("Copy All"));
  EXPECT_FALSE(has("Open Log File"));
  // Closes the first menu, so that the second right click opens a fresh one under the new setting.
  frame({uitest::keyEvent(Key::escape)});
  app.settings.consoleLogMB = 20;
  openMenu();
  click("Open Log File");
  std::string opened;
  // The opener runs on its own, so the record is polled for up to 4 seconds (400 times 10 ms). A
  // missing or still empty file leaves opened empty and the loop goes on.
  for (int i = 0; i < 400 && opened.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::getline(in, opened);
  }
  EXPECT_EQ(opened, log);
}

class MacroSectionFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    draw = [this] { drawMacrosSection(app); };
  }
  // Opens the section (closed at first) and clicks the Run button in the row of the macro's name.
  void runRow(const std::string& name, int which = 0) {
    frame();
    // The heading toggles the section, so it is clicked only while no Run button is drawn; a
    // second click would close it again.
    if (!has("Run")) click("Macros");
    frame();
    // The shown map keeps one rectangle per label, so with several rows this is just one of the
    // Run buttons. Only its x is used, as the buttons share a column; the height comes from the
    // macro's own row.
    const Rect run = rectOf("Run");
    const Rect row = rowRects(name).at(size_t(which));
    clickAt(run.x + run.w / 2, row.y + row.h / 2);
  }
  // Collects each rectangle reported under the name in one frame, in drawing order, which the
  // shown map cannot do for macros with equal names. The first callback refers to the local rows,
  // so it must be replaced before returning.
  std::vector<Rect> rowRects(const std::string& name) {
    std::vector<Rect> rows;
    ui->widgetRectReport = [&](const std::string&, const std::string& label, const Rect& r) {
      shown[label] = r;
      if (label == name) rows.push_back(r);
    };
    frame();
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { shown[label] = r; };
    return rows;
  }
};

TEST_F(MacroSectionFrames, LineEndsCommentsAndNamesAndJobs) {
  connectedIdle();
  // Park and Park LF must post the same text: carriage returns, the comment line, the trailing
  // comment and the last line end all go. Notes has nothing left after that, so three runs give
  // two posts.
  app.machines[0].macros = {{"Park", "G90 G0 Z0\r\nG53 G0 X0 Y0\r\n"},
                            {"Park LF", "G90 G0 Z0\n(travel)\nG53 G0 X0 Y0 ; home\n"},
                            {"Notes", "(nothing here)\r\n\r\n; only words\n"},
                            {"Twin", "G0 X1"},
                            {"Twin", "G0 X2"}};
  runRow("Park");
  runRow("Park LF");
  runRow("Notes");
  EXPECT_EQ(posted, (Posts{"console:G90 G0 Z0\nG53 G0 X0 Y0", "console:G90 G0 Z0\nG53 G0 X0 Y0"}));
  posted.clear();
  // Run acts on the row and not on the name: the second Twin posts G0 X2, the first G0 X1.
  runRow("Twin", 1);
  runRow("Twin", 0);
  EXPECT_EQ(posted, (Posts{"console:G0 X2", "console:G0 X1"}));
  posted.clear();
  // A paused job still counts as a job, so the macro is refused as it would be while running.
  app.machineStatus.jobState = JobState::paused;
  runRow("Park");
  EXPECT_TRUE(posted.empty());
  // A machine without macros shows no section at all.
  app.machines[0].macros.clear();
  frame();
  EXPECT_FALSE(has("Macros"));
}

}  // namespace
}  // namespace mirsel
