// Machine Setup in scripted frames: New, Copy and Delete on the list and what a change of selection
// commits, typed jog steps, the rows each kind of connection shows, reading the travel from the
// controller's settings, macros, and OK writing the machines file once while Cancel writes nothing
// (the file read back by Python's own JSON reader).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/profiles.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinesetup.h"
#include "machineui/machineuistate.h"
#include "machineui_fixture.h"
#include "state/machines.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Each frame() lays out the Machine Setup dialog against app. The list starts as "Router" in row 0
// and "Demo CNC" in row 1, and the tests read or change the window's state directly through
// setup().
class MachineSetupFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    // This replaces the 420 pixel wide window of the base fixture. At that width the list might
    // not stand beside the editor, and the tests click its "mprof" rows directly.
    useUi(1000, 760, 1.0);
    draw = [this] { machineSetupDialog(app); };
  }
  MachineUiState& setup() { return machineUiOf(app); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const MachineProfile& p : app.machines) out.push_back(p.name);
    return out;
  }
  // Wheels the editor down until the widget stands clear above the footer's buttons.
  void scrollToShow(const std::string& widget) {
    frame();
    // The rectangles are read again after each wheel step because scrolling moves them. The loop
    // stops after 60 steps, or at once if the widget isn't reported, so the failure then shows in
    // the caller's click.
    for (int i = 0; i < 60 && has(widget) && rectOf(widget).y + rectOf(widget).h > rectOf("OK").y - 12; ++i) {
      const Rect name = rectOf("mname");
      // The wheel acts on what lies under the pointer, so the pointer is first put over the
      // editor's column, at the name field's x and 60 pixels above OK.
      frame({uitest::moveTo(name.x + name.w / 2, rectOf("OK").y - 60), uitest::wheel(-1)});
    }
    frame({uitest::moveTo(1, 1)});
  }
  // Clicks a text field, selects its text and types the replacement, then Enter.
  void retype(const std::string& field, const std::string& text) {
    click(field);
    // Without selecting everything first, the typed text would be added to the old text.
    frame({uitest::keyEvent(Key::a, modControl)});
    frame(machineuitest::typed(text));
    frame({uitest::keyEvent(Key::enter)});
    frame({uitest::moveTo(1, 1)});
  }
};

TEST_F(MachineSetupFrames, NewCopyAndDeleteEditTheListAndSelectionChangesCommit) {
  MachineProfile laser = newMachineProfile("Laser");
  app.machines.push_back(laser);
  openMachineSetup(app);
  frame();
  ASSERT_TRUE(has("mprof2"));
  EXPECT_FALSE(has("Machines")) << "a wide window shows the list beside the editor";
  click("New");
  EXPECT_EQ(names(), (std::vector<std::string>{"Router", "Demo CNC", "Laser", "Machine 4"}));
  EXPECT_EQ(setup().setupSelection, 3);
  EXPECT_EQ(setup().setupWorking.name, "Machine 4");

  // An edit of the working copy reaches the list when another row is chosen.
  setup().setupWorking.spindleRpm = 12000;
  click("mprof0");
  // The commit has to go to the old index, 3, before the selection moves to 0; in the other order
  // Machine 4's edit would land in Router.
  EXPECT_EQ(app.machines[3].spindleRpm, 12000);
  EXPECT_EQ(setup().setupSelection, 0);
  EXPECT_EQ(setup().setupWorking.name, "Router");

  setup().setupWorking.tcpPort = 8080;
  click("Copy");
  // The copy goes in directly after its source, so later entries move down by one and Machine 4 is
  // now row 4.
  EXPECT_EQ(names(), (std::vector<std::string>{"Router", "Router (copy)", "Demo CNC", "Laser", "Machine 4"}));
  EXPECT_EQ(app.machines[0].tcpPort, 8080) << "Copy commits the entry first";
  EXPECT_EQ(app.machines[1].tcpPort, 8080);
  EXPECT_EQ(setup().setupSelection, 1);

  // Delete drops the selected entry without committing its edits and selects within the list.
  setup().setupWorking.name = "Renamed";
  click("mprof4");
  // Five entries stand here with the last one selected. Four clicks bring the list down to Router,
  // and the other two must leave it, since the list may not become empty.
  for (int i = 0; i < 6; ++i) click("Delete");
  EXPECT_EQ(names(), std::vector<std::string>{"Router"});
  EXPECT_EQ(setup().setupSelection, 0);
  EXPECT_EQ(setup().setupWorking.name, "Router");
}

TEST_F(MachineSetupFrames, TypedStepsAreReadOnOkAndTheDefaultListShowsInTheUsersUnit) {
  openMachineSetup(app);
  // No frame has been drawn yet: opening the window is what fills this text from the machine's
  // steps.
  EXPECT_EQ(setup().setupJogStepsText, "0.1, 1, 10, 100");
  scrollToShow("msteps");
  retype("msteps", "10, 1, 1, -5, abc");
  EXPECT_EQ(setup().setupJogStepsText, "10, 1, 1, -5, abc");
  click("OK");
  EXPECT_FALSE(setup().machineSetup.open);
  // The typed order is kept, 10 before 1. The repeated 1, the negative -5 and the unreadable "abc"
  // are dropped.
  EXPECT_EQ(app.machines[0].jogSteps, (std::vector<double>{10, 1}));

  app.settings.inches = true;
  // The first half stored {10, 1}, so the default list is put back. In inches it shows as a round
  // list of its own, not as converted values: 0.1 mm would be about 0.0039 in.
  app.machines[0].jogSteps = {0.1, 1, 10, 100};
  openMachineSetup(app);
  EXPECT_EQ(setup().setupJogStepsText, "0.001, 0.01, 0.1, 1");
}

TEST_F(MachineSetupFrames, EachConnectionShowsItsOwnRows) {
  struct Case {
    const char* what;
    TransportKind conn;
    std::vector<std::string> shownLabels;
    std::vector<std::string> absentLabels;
  };
  // Widgets are found by their exact label, so this text must match the dialog's letter for
  // letter.
  const std::string demoNote = "No port: the controller runs inside Mirsel.";
  const std::vector<Case> cases = {
      {"serial", TransportKind::serial, {"mport", "mportname", "Baud rate"}, {"mhost", "TCP port", demoNote, "demo notice"}},
      {"network", TransportKind::tcp, {"mhost", "TCP port", "Scan"}, {"mport", "Baud rate", demoNote}},
      {"demo", TransportKind::demo, {demoNote, "demo notice"}, {"mport", "mportname", "Baud rate", "mhost", "TCP port"}},
  };
  openMachineSetup(app);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The connection is set on the working copy, and the next frame must pick its rows from that,
    // with nothing committed.
    setup().setupWorking.conn = c.conn;
    frame();
    for (const std::string& l : c.shownLabels) EXPECT_TRUE(has(l)) << l;
    for (const std::string& l : c.absentLabels) EXPECT_FALSE(has(l)) << l;
    for (const char* l : {"Connection", "Controller", "Receive buffer", "Status poll"}) EXPECT_TRUE(has(l)) << l;
  }
}

TEST_F(MachineSetupFrames, TravelIsReadFromTheSettingsThatReadAsNumbers) {
  openMachineSetup(app);
  setup().setupWorking.travel = {100, 321, 40};
  // Setting 130 reads as a number, 131 doesn't and 132 is absent. Only x may change, to 500, while
  // y keeps 321 and z keeps 40.
  app.settingsCopy.values = {{130, "500.000"}, {131, "abc"}};
  frame();
  click("Read from the controller ($130-$132)");
  EXPECT_EQ(setup().setupWorking.travel, (std::array<double, 3>{100, 321, 40})) << "not connected: disabled";
  connectedIdle();
  click("Read from the controller ($130-$132)");
  EXPECT_EQ(setup().setupWorking.travel, (std::array<double, 3>{500, 321, 40}));
}

TEST_F(MachineSetupFrames, HomingNoteOnlyForTheSelectedConnectedMachine) {
  // The four leading spaces are part of the label.
  const std::string note = "    The controller doesn't home ($22 is 0), so soft limits wait until it does.";
  app.settingsCopy.values = {{22, "0"}};
  openMachineSetup(app);
  frame();
  EXPECT_FALSE(has(note)) << "not connected";
  connectedIdle();
  frame();
  EXPECT_TRUE(has(note));
  click("mprof1");
  // A click ends with a frame of its own, so the labels are already those drawn after the row
  // changed.
  EXPECT_FALSE(has(note)) << "another machine than the selected one";
  app.settingsCopy.values = {{22, "1"}};
  click("mprof0");
  // Row 0 is chosen again, so only the changed $22 can account for the missing note.
  EXPECT_FALSE(has(note));
}

TEST_F(MachineSetupFrames, MacrosAreAddedAndANewMachineParksByLiftingFirst) {
  const MachineProfile fresh = newMachineProfile("Fresh");
  ASSERT_EQ(fresh.macros.size(), 1u);
  EXPECT_EQ(fresh.macros[0].name, "Go to park");
  // Only the text before the first line break is compared. A sideways move ahead of the lift could
  // drag the tool through the stock or a clamp.
  EXPECT_EQ(fresh.macros[0].gcode.substr(0, fresh.macros[0].gcode.find('\n')), "G53 G0 Z-1")
      << "the first move only lifts, in machine coordinates";

  openMachineSetup(app);
  scrollToShow("Add macro");
  // The last "Remove line" reported is the park macro's second line; its one line stays.
  click("Remove line");
  // Every line's button has the same label and the last one drawn replaces the others in the map,
  // which is why the second line went.
  EXPECT_EQ(setup().setupWorking.macros[0].gcode, "G53 G0 Z-1");
  scrollToShow("Add macro");
  click("Remove line");
  EXPECT_EQ(setup().setupWorking.macros[0].gcode, "G53 G0 Z-1");
  scrollToShow("Add macro");
  click("Add macro");
  ASSERT_EQ(setup().setupWorking.macros.size(), 2u);
  // The name comes from the new macro's place in the list, counted from 1.
  EXPECT_EQ(setup().setupWorking.macros[1].name, "Macro 2");
  EXPECT_EQ(setup().setupWorking.macros[1].gcode, "");
  scrollToShow("Add macro");
  click("Add macro");
  EXPECT_EQ(setup().setupWorking.macros[2].name, "Macro 3");
}

std::string setupFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives 0 when the file can't be read. A save that puts a new file in place of the old one shows
// as a changed number, even if the text is the same.
ino_t setupInode(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(MachineSetupFrames, OkWritesTheFileOnceAndCancelWritesNothing) {
  // An unusual rate, so the file read back at the end shows that renaming the machine kept its
  // other values.
  app.machines[0].baud = 31250;
  saveMachinesAndSelection(app);
  const std::string path = machinesFile(app);
  const ino_t first = setupInode(path);
  // With no file both numbers would be 0 and both texts empty, and the Cancel checks would pass
  // without testing anything.
  ASSERT_NE(first, 0u);
  const std::string before = setupFileText(path);

  openMachineSetup(app);
  frame();
  retype("mname", "Big router");
  click("Cancel");
  EXPECT_FALSE(setup().machineSetup.open);
  EXPECT_EQ(setupInode(path), first);
  EXPECT_EQ(setupFileText(path), before);
  EXPECT_EQ(app.machines[0].name, "Router") << "an edit never committed is dropped";

  openMachineSetup(app);
  frame();
  retype("mname", "Big router");
  // Changing rows commits the new name to entry 0, and OK then makes row 1 the selected machine.
  click("mprof1");
  click("OK");
  const ino_t second = setupInode(path);
  EXPECT_NE(second, first);
  EXPECT_EQ(app.selectedMachine, 1);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(setupInode(path), second) << "closed, the window writes nothing more";

  // Python's reader silently keeps the last of two equal keys, so the pairs hook asserts that no
  // object in the file repeats one.
  const std::string script =
      "import json, sys\n"
      "def pairs(p):\n"
      "    keys = [k for k, _ in p]\n"
      "    assert len(keys) == len(set(keys)), keys\n"
      "    return dict(p)\n"
      "m = json.load(open(sys.argv[1]), object_pairs_hook=pairs)\n"
      "for p in m: print(p['name'], p['baud'], p['macros'][0]['gcode'].split('\\n')[0] if p['macros'] else '')\n";
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", script, path}, out), 0) << out;
  EXPECT_EQ(out, "Big router 31250 G53 G0 Z-1\nDemo CNC 115200 G53 G0 Z-1\n");
}

}  // namespace
}  // namespace mirsel
