// The Jog, Spindle and Overrides sections in scripted frames against a stand-in link: the step
// labels in inches, the jog feeds saved at once, the spindle and coolant lines and the laser form,
// what is disabled when, the accessory line, and the real-time byte of every override button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machinejobs/machinestate.h"
#include "machineui/controlsections.h"
#include "machineui_fixture.h"
#include "platform/input.h"
#include "state/machines.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"

namespace mirsel {
namespace {

class ControlSectionFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    setUpMachineJobs(app);
  }
  // Clears `posted` before the click, so the result holds just what this click sent and anything
  // gathered earlier is lost. An empty result means the button sent nothing.
  std::vector<std::string> postsOf(const std::string& label) {
    posted.clear();
    click(label);
    return posted;
  }
  // The click gives the field the focus, Ctrl+A selects the old value so the text replaces it, and
  // Enter commits. The pointer then moves to the corner so it no longer rests on the field.
  void typeInto(const std::string& label, const std::string& text) {
    click(label);
    frame({uitest::keyEvent(Key::a, modControl)});
    frame(machineuitest::typed(text));
    frame({uitest::keyEvent(Key::enter)});
    frame({uitest::moveTo(1, 1)});
  }
};

TEST_F(ControlSectionFrames, StepLabelsFollowTheUnits) {
  draw = [this] { drawJogSection(app); };
  frame();
  for (const char* l : {"0.1", "1", "10", "100"}) EXPECT_TRUE(has(l)) << l;
  app.settings.inches = true;
  frame();
  // The built-in steps are swapped for round inch values, not converted: 0.1 mm would come out
  // near 0.004 in.
  for (const char* l : {"0.001", "0.01", "0.1", "1"}) EXPECT_TRUE(has(l)) << l;
  // "0.1" and "1" are in both lists, so the absence of "100" is what shows the metric list is
  // gone.
  EXPECT_FALSE(has("100"));
  // A list of the user's own keeps its values, converted.
  app.machines[0].jogSteps = {25.4, 50.8};
  // Steps are stored in millimetres whatever the display unit: 50.8 / 25.4 gives the label "2",
  // the second entry and so index 1.
  frame();
  EXPECT_TRUE(has("2"));
  click("2");
  EXPECT_EQ(machineJobsOf(app).jogStepIndex, 1);
}

TEST_F(ControlSectionFrames, AChangedFeedIsInTheMachinesFileAtOnce) {
  draw = [this] { drawJogSection(app); };
  typeInto("Feed XY", "1234");
  EXPECT_EQ(app.machines[0].jogFeedXY, 1234);
  std::string out;
  // Takes either a bare list or an object with "machines". If no machine is called Router, the [0]
  // raises and the tool exits with an error.
  const std::string script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "ms = d if isinstance(d, list) else d['machines']\n"
      "print([m['jogFeedXY'] for m in ms if m['name'] == 'Router'][0])\n";
  // Must be an ASSERT: after a failed run `out` holds no number, and std::stod would throw.
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", script, machinesFile(app)}, out), 0) << out;
  EXPECT_EQ(std::stod(out), 1234);
  click("Keyboard jogging in the Machine view");
  EXPECT_TRUE(app.machines[0].keyboardJog);
  // A plain text search, so it depends on the writer putting one space after the colon.
  EXPECT_NE(testsupport::readFile(machinesFile(app)).find("\"keyboardJog\": true"), std::string::npos);
}

TEST_F(ControlSectionFrames, IdleNoteOnlyWhenConnectedAndUnableToJog) {
  draw = [this] { drawJogSection(app); };
  frame();
  // The two leading spaces are part of the label, and has() needs them to match.
  EXPECT_FALSE(has("  Jogging needs an idle machine"));
  EXPECT_TRUE(has("No gamepad"));
  connectedIdle();
  frame();
  EXPECT_FALSE(has("  Jogging needs an idle machine"));
  app.machineStatus.jobState = JobState::running;
  frame();
  EXPECT_TRUE(has("  Jogging needs an idle machine"));
}

TEST_F(ControlSectionFrames, SpindleAndCoolantLines) {
  draw = [this] { drawSpindleSection(app); };
  connectedIdle();
  EXPECT_EQ(postsOf("On CW (M3)"), std::vector<std::string>{"console:M3 S18000"});
  // A speed of zero is sent as S0; the S word is not dropped.
  typeInto("Speed", "0");
  EXPECT_EQ(postsOf("On CCW (M4)"), std::vector<std::string>{"console:M4 S0"});
  // The line carries a whole number: 1500.4 goes out as S1500.
  machineJobsOf(app).spindleSpeed = 1500.4;
  EXPECT_EQ(postsOf("On CW (M3)"), std::vector<std::string>{"console:M3 S1500"});
  struct Row {
    const char* button;
    const char* line;
  };
  for (const Row& r : {Row{"Off (M5)", "M5"}, Row{"Flood (M8)", "M8"}, Row{"Mist (M7)", "M7"},
                       Row{"Coolant off (M9)", "M9"}})
    EXPECT_EQ(postsOf(r.button), std::vector<std::string>{std::string("console:") + r.line}) << r.button;
}

TEST_F(ControlSectionFrames, ButtonsWaitForAnIdleLinkButTheValueStaysEditable) {
  draw = [this] { drawSpindleSection(app); };
  // Disconnected, then connected with a job paused.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    // The second pass is connected but still not idle, so a link alone must not enable the
    // buttons.
    if (k == 1) {
      connectedIdle();
      app.machineStatus.jobState = JobState::paused;
      app.machineStatus.report.state = ControllerState::hold;
    }
    for (const char* b : {"On CW (M3)", "On CCW (M4)", "Off (M5)", "Flood (M8)", "Coolant off (M9)"})
      EXPECT_TRUE(postsOf(b).empty()) << b;
    typeInto("Speed", "12000");
    EXPECT_EQ(machineJobsOf(app).spindleSpeed, 12000);
  }
}

TEST_F(ControlSectionFrames, ALaserHasPowerAndNoCoolant) {
  app.machines[0].laser = true;
  draw = [this] { drawSpindleSection(app); };
  connectedIdle();
  frame();
  EXPECT_TRUE(has("Laser"));
  EXPECT_TRUE(has("Power (S)"));
  // The field is renamed for a laser, not added beside the old one.
  EXPECT_FALSE(has("Speed"));
  EXPECT_FALSE(has("Flood (M8)"));
  EXPECT_FALSE(has("On CW (M3)"));
  // The laser's power comes from the same default value as the spindle speed, 18000.
  EXPECT_EQ(postsOf("On (M4)"), std::vector<std::string>{"console:M4 S18000"});
}

TEST_F(ControlSectionFrames, TheAccessoryLine) {
  EXPECT_EQ(accessoryStateText(""), "");
  EXPECT_EQ(accessoryStateText("SFM"), "  On: spindle CW, flood, mist");
  // The text has a fixed order of spindle, flood, mist, whatever the order of the letters: S is
  // clockwise, C counter-clockwise, F flood and M mist.
  EXPECT_EQ(accessoryStateText("MFC"), "  On: spindle CCW, flood, mist");
  EXPECT_EQ(accessoryStateText("F"), "  On: flood");
  draw = [this] { drawSpindleSection(app); };
  connectedIdle();
  app.machineStatus.report.accessories = "SFM";
  frame();
  EXPECT_TRUE(has("  On: spindle CW, flood, mist"));
}

TEST_F(ControlSectionFrames, EveryOverrideButtonSendsItsByte) {
  draw = [this] { drawOverridesSection(app); };
  connectedIdle();
  frame();
  // The Feed and Spindle rows share their labels (the last reported is the Spindle row's): the
  // Feed row lies as far above as its title lies above the Spindle title; each "100%" is midway.
  const double dy = rectOf("Feed").y - rectOf("Spindle").y;
  std::vector<std::pair<double, double>> spindleRow;
  // The empty label holds the place of "100%", which cannot be looked up because the Rapid row has
  // that label too. Its zero rectangle is replaced below.
  for (const char* l : {"-10", "-1", "", "+1", "+10"}) {
    const Rect r = *l ? rectOf(l) : Rect{};
    spindleRow.push_back({r.x + r.w / 2, r.y + r.h / 2});
  }
  spindleRow[2] = {(spindleRow[1].first + spindleRow[3].first) / 2, spindleRow[1].second};
  const auto bytesAt = [&](double x, double y) {
    posted.clear();
    clickAt(x, y);
    return posted;
  };
  // In the order of the labels above: -10, -1, 100%, +1, +10. The link writes bytes in decimal, so
  // feed -10, 0x92, is "realtime:146".
  const int feed[5] = {0x92, 0x94, 0x90, 0x93, 0x91}, spindle[5] = {0x9B, 0x9D, 0x99, 0x9C, 0x9A};
  for (size_t i = 0; i < 5; ++i) {
    const auto [x, y] = spindleRow[i];
    EXPECT_EQ(bytesAt(x, y + dy), std::vector<std::string>{"realtime:" + std::to_string(feed[i])}) << i;
    EXPECT_EQ(bytesAt(x, y), std::vector<std::string>{"realtime:" + std::to_string(spindle[i])}) << i;
  }
  struct Row {
    std::string button;
    int byte;
  };
  // "100%" finds the Rapid button here. Stop and restart share 0x9E, as the byte toggles the
  // spindle.
  const std::vector<Row> single = {{"25%", 0x97},      {"50%", 0x96},          {"100%", 0x95},
                                   {"Hold !", 0x21},   {"Resume ~", 0x7E},     {"Spindle stop", 0x9E},
                                   {"Spindle restart", 0x9E}};
  for (const Row& r : single)
    EXPECT_EQ(postsOf(r.button), std::vector<std::string>{"realtime:" + std::to_string(r.byte)}) << r.button;
  // "+10" twice: two bytes, and the label waits for the controller's report.
  posted.clear();
  clickAt(spindleRow[4].first, spindleRow[4].second + dy);
  clickAt(spindleRow[4].first, spindleRow[4].second + dy);
  // 145 is 0x91, feed +10.
  EXPECT_EQ(posted, (std::vector<std::string>{"realtime:145", "realtime:145"}));
  // With no override report the title stays bare, with no guessed percentage.
  EXPECT_TRUE(has("Feed"));
}

TEST_F(ControlSectionFrames, PercentagesOnlyOnceReported) {
  draw = [this] { drawOverridesSection(app); };
  frame();
  EXPECT_TRUE(has("Feed") && has("Spindle") && has("Rapid"));
  EXPECT_TRUE(postsOf("Hold !").empty()) << "disconnected";
  connectedIdle();
  StatusReport& r = app.machineStatus.report;
  // The percentages are shown only once this flag is set.
  r.hasOv = true;
  r.ovFeed = 120;
  r.ovRapid = 50;
  r.ovSpindle = 100;
  frame();
  EXPECT_TRUE(has("Feed   120%"));
  EXPECT_TRUE(has("Spindle   100%"));
  EXPECT_TRUE(has("Rapid   50%"));
  // has() compares whole labels, so the bare title is gone once the percentage is part of it.
  EXPECT_FALSE(has("Feed"));
}

}  // namespace
}  // namespace mirsel
