// The Controller Settings window over a stand-in link, and the settings file: the exported text,
// what an import makes pending (and the lines it skips, those whose value would act on the
// controller among them), "Apply changes" as one text, the filter, group headings, option texts
// and editing a value back to the controller's own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "machine/controllertables.h"
#include "machinejobs/machinestate.h"
#include "machineui/controllersettings.h"
#include "machineui/machineuistate.h"
#include "machineui_fixture.h"
#include "state/settingsseams.h"

namespace mirsel {
namespace {

using Posts = std::vector<std::string>;
using Pending = std::map<int32_t, std::string>;

// Checks how changes to a controller's settings are gathered, shown and sent. The controller's
// values sit in app.settingsCopy, and typed or imported changes wait beside them in settingEdits,
// so nothing reaches the controller until Apply joins them into one console text. Export reads
// only the controller's values. Opening the window discards waiting edits, so a test that needs
// some must add them after openControllerSettings.
class ControllerSettingsFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    useUi(900, 700, 1.0);
    draw = [this] { controllerSettingsDialog(app); };
    app.settingsCopy.values = {{0, "10"}, {1, "25"}, {100, "80.000"}, {110, "500.000"}};
  }
  void TearDown() override {
    // The seams are shared by the whole process, and the file chooser test puts a callback there
    // that refers to its own local variables. Without the reset a later test could call it after
    // those are gone.
    resetSettingsSeams();
    MachineUiTest::TearDown();
  }
  Pending& pending() { return machineJobsOf(app).settingEdits; }
  // Types over a setting's value and presses Enter.
  void typeValue(int32_t number, const std::string& text) {
    click("$" + std::to_string(number) + " value");
    frame({uitest::keyEvent(Key::a, modControl)});
    frame(machineuitest::typed(text));
    frame({uitest::keyEvent(Key::enter)});
  }
};

TEST_F(ControllerSettingsFrames, ExportIsTheControllersValuesLineByLine) {
  app.settingsCopy.values = {{100, "80.000"}, {1, "25"}, {0, "10"}};
  machineJobsOf(app).settingEdits = {{1, "99"}};
  EXPECT_EQ(exportControllerSettings(app), "$0=10\n$1=25\n$100=80.000\n") << "no pending edit is written";
  app.machines[0].name = "My CNC";
  EXPECT_EQ(controllerSettingsFileName(app), "My_CNC_settings.txt");
}

TEST_F(ControllerSettingsFrames, ImportCountsLinesThatDifferAndSkipsUnsafeValues) {
  struct Case {
    const char* what;
    std::string text;
    // Counts accepted lines, not settings, so it can be larger than the number of pending entries.
    int added;
    Pending pending;
  };
  // A line equal to the controller's value is skipped outright: after $0=11 and $0=12, the line
  // $0=10 neither counts nor removes the pending 12, giving 2 added and one entry. Values holding
  // real-time characters, control bytes or bytes from 0x80 are skipped whole, not trimmed. The
  // reset case joins two strings because a 0 directly after \x18 would be read as part of the
  // escape.
  const std::vector<Case> cases = {
      {"CRLF, comments, blanks", "; saved from the router\r\n(header)\r\n$ 110 = 5000\r\n$0=10\r\n", 1,
       {{110, "5000"}}},
      {"the exported file", "$0=10\n$1=25\n$100=80.000\n$110=500.000\n", 0, {}},
      {"CR alone ends lines", "$0=11\r$1=26", 2, {{0, "11"}, {1, "26"}}},
      {"a later value replaces and counts again", "$0=11\n$0=12\n$0=10\n", 2, {{0, "12"}}},
      {"unknown number counts", "$130=300", 1, {{130, "300"}}},
      {"unreadable numbers", "$x=1\n$=1\n$1 2=3\n$$\nG0 X1\n$1\n", 0, {}},
      {"feed hold in a value", "$110=5000!", 0, {}},
      {"cycle start, status, reset", std::string("$110=5~\n$110=?\n$110=5\x18") + "0\n", 0, {}},
      {"bytes from 0x80", "$110=5\xc2\xb0\n$110=\x85", 0, {}},
      {"other control bytes", "$110=50\t00\n$110=5\x7f", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An import adds to what is already pending, so each case has to start empty.
    pending().clear();
    EXPECT_EQ(importControllerSettings(app, c.text), c.added);
    EXPECT_EQ(pending(), c.pending);
  }
  EXPECT_TRUE(posted.empty()) << "an import sends nothing";
}

TEST_F(ControllerSettingsFrames, ApplySendsOneTextAndWaitsForTheJob) {
  connectedIdle();
  machineJobsOf(app).settingEdits = {{5, "1"}};
  openControllerSettings(app);
  EXPECT_TRUE(pending().empty()) << "opening drops what was pending";
  EXPECT_EQ(posted, Posts{std::to_string(int(MsgKind::mkQuerySettings))});
  posted.clear();
  // The controller has no $250, yet it counts as pending here; it is left out only when the
  // changes are applied.
  importControllerSettings(app, "$110=5000\n$0=12\n$250=3\n");
  frame();
  EXPECT_TRUE(has("3 change(s) pending"));
  app.machineStatus.jobState = JobState::running;
  click("Apply changes");
  // Refused while the job runs, but the edits are kept: the same click succeeds below once the job
  // state is idle.
  EXPECT_TRUE(posted.empty());
  app.machineStatus.jobState = JobState::idle;
  click("Apply changes");
  // The edits go in number order whatever the order of the import, and the closing $$ makes the
  // controller list its settings again, so the copy can catch up.
  EXPECT_EQ(posted, Posts{"console:$0=12\n$110=5000\n$$"}) << "a number the controller lacks is dropped";
  EXPECT_TRUE(pending().empty());
  EXPECT_TRUE(has("Edit a value, then apply"));
}

TEST_F(ControllerSettingsFrames, TypingBackTheControllersValueDropsTheChange) {
  connectedIdle();
  openControllerSettings(app);
  frame();
  // The spaces are trimmed before the value is stored.
  typeValue(110, " 600 ");
  EXPECT_EQ(pending(), (Pending{{110, "600"}}));
  frame();
  EXPECT_TRUE(has("1 change(s) pending"));
  // Typing the controller's own value removes the entry, unlike an import, which skips such a line
  // and leaves an earlier edit in place.
  typeValue(110, "500.000");
  EXPECT_TRUE(pending().empty());
  click("Close");
  EXPECT_FALSE(machineUiOf(app).controllerSettings.open);
}

TEST_F(ControllerSettingsFrames, FilterGroupsAndOptions) {
  connectedIdle();
  for (int n : {11, 112, 119, 120, 2}) app.settingsCopy.values[n] = "1";
  machineUiOf(app).controllerSettings.open = true;
  // The filter is trimmed and ignores case. It also looks at the words that go with a setting,
  // since the text steps is not in $100 itself.
  machineUiOf(app).settingsFilter = "  STEPS ";
  frame();
  EXPECT_TRUE(has("$100 value"));
  EXPECT_FALSE(has("$0 value"));
  EXPECT_FALSE(has("$110 value"));
  // Finds the numbers that begin with 11, so $11 and $110 stay while $1, $100 and $120 go.
  machineUiOf(app).settingsFilter = "$11";
  frame();
  for (int n : {11, 110, 112, 119}) EXPECT_TRUE(has("$" + std::to_string(n) + " value")) << n;
  for (int n : {1, 100, 120}) EXPECT_FALSE(has("$" + std::to_string(n) + " value")) << n;
  // grblHAL names its groups; a heading stands before the first setting of each.
  SettingInfo hal = mergedSettingInfo({}, 0);
  hal.group = 1;
  app.settingsCopy.infos[0] = hal;
  hal = mergedSettingInfo({}, 110);
  hal.group = 2;
  app.settingsCopy.infos[110] = hal;
  // A setting's info holds only a group number; the heading text comes from this list.
  app.settingsCopy.groups = {{1, "General"}, {2, "Motion"}};
  machineUiOf(app).settingsFilter.clear();
  frame();
  EXPECT_TRUE(has("General"));
  EXPECT_TRUE(has("Motion"));
  EXPECT_LT(rectOf("General").y, rectOf("$0 value").y);
  EXPECT_LT(rectOf("$0 value").y, rectOf("Motion").y);
  EXPECT_LT(rectOf("Motion").y, rectOf("$110 value").y);

  // Masks count options by bits, choices by position; the other kinds have none.
  struct OptionCase {
    int32_t kind;
    const char* format;
    const char* text;
  };
  for (const OptionCase& c : {OptionCase{1, "X, Y ,Z", "1 = X, 2 = Y, 4 = Z"}, OptionCase{2, "X,Y,Z", "1 = X, 2 = Y, 4 = Z"},
                              OptionCase{3, "Off,On", "0 = Off, 1 = On"}, OptionCase{0, "Off,On", ""},
                              OptionCase{5, "Off,On", ""}}) {
    SettingInfo info;
    info.valueKind = c.kind;
    info.format = c.format;
    // In a mask the third name stands for bit 2, hence 4 = Z, while a choice list counts from 0.
    // Spaces around the names are dropped.
    EXPECT_EQ(settingOptionsText(info), c.text) << c.kind;
  }
}

TEST_F(ControllerSettingsFrames, ExportAndImportAskTheFileChooser) {
  std::vector<std::string> asked;
  // Replaces the file dialog with a recorder: each request becomes one line of purpose number,
  // suggested name and filters.
  settingsSeams().chooseFile = [&](AppContext&, FilePurpose purpose, const std::vector<std::string>& filters,
                                   const std::string& name, const std::string&) {
    std::string line = std::to_string(int(purpose)) + " " + name;
    for (const std::string& f : filters) line += " " + f;
    asked.push_back(line);
  };
  app.machines[0].name = "My CNC";
  machineUiOf(app).controllerSettings.open = true;
  click("Import...");  // not connected: refused
  click("Export...");
  connectedIdle();
  click("Import...");
  // Only the export made while disconnected and the import made after connecting got through. The
  // two spaces after 14 are there because an import suggests no file name.
  EXPECT_EQ(asked, (std::vector<std::string>{"13 My_CNC_settings.txt .txt", "14  .txt .nc .gcode"}));
  // With no values from the controller there is nothing to export, so the window shows that it is
  // waiting and the button does not ask for a file.
  app.settingsCopy.values.clear();
  frame();
  EXPECT_TRUE(has("Waiting for the settings..."));
  asked.clear();
  click("Export...");
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace mirsel
