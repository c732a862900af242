/*
 * Checks that machine profiles come back unchanged from JSON and from disk, and how odd or damaged
 * input is read. Most tests are tables: a loop feeds each row to the code and compares the whole
 * result, so a field that changes by accident fails the row as well. Reading starts from the
 * defaults of newMachineProfile, which are also what readMachines gives when the file holds no
 * usable list. The last tests cover the demo machines, typed jog steps, file stems and display
 * labels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/jsontree.h"
#include "machine/link.h"
#include "machine/profiles.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace ts = testsupport;

MachineProfile fromText(const std::string& text) { return machineProfileFromJson(parseJson(text)); }

TEST(MachineProfiles, ReadingKeepsDefaultsAndClamps) {
  const MachineProfile d = newMachineProfile("My machine");
  struct Case {
    const char* json;
    // Gets a fresh copy of the defaults, so an empty lambda means that the input was ignored and
    // nothing changed.
    std::function<void(MachineProfile&)> expect;  // turns the defaults into the expected profile
  };
  // Numbers out of range are clamped where a range exists: pollMs 10 becomes 50 and 5000 becomes
  // 2000. A wrong type or a number too big for a 32-bit int keeps the default. Inside a list a bad
  // element keeps its place as 0 or an empty string, so [1, "x", 3] reads as 1, 0, 3. An empty
  // jogSteps list falls back to the defaults, but an empty macros list stays empty.
  const std::vector<Case> cases = {
      {R"({"pollMs": 10})", [](MachineProfile& p) { p.pollMs = 50; }},
      {R"({"pollMs": 5000})", [](MachineProfile& p) { p.pollMs = 2000; }},
      {R"({"pollMs": "10"})", [](MachineProfile&) {}},
      {R"({"pollMs": 10.5})", [](MachineProfile&) {}},
      {R"({"conn": 7, "wcs": 9, "firmware": -3})", [](MachineProfile& p) { p.conn = TransportKind::demo; p.wcs = 5; }},
      {R"({"conn": -1})", [](MachineProfile& p) { p.conn = TransportKind::serial; }},
      {R"({"baud": 1099511627776, "tcpPort": -2147483649})", [](MachineProfile&) {}},
      {R"({"baud": 2147483647})", [](MachineProfile& p) { p.baud = 2147483647; }},
      {R"({"travel": [300, 200]})", [](MachineProfile& p) { p.travel = {300, 200, 0}; }},
      {R"({"travel": [1, 2, 3, 4]})", [](MachineProfile& p) { p.travel = {1, 2, 3}; }},
      {R"({"travel": [1, "x", 3]})", [](MachineProfile& p) { p.travel = {1, 0, 3}; }},
      {R"({"travel": 5})", [](MachineProfile&) {}},
      {R"({"jogSteps": []})", [](MachineProfile&) {}},
      {R"({"jogSteps": [0.5, "a"]})", [](MachineProfile& p) { p.jogSteps = {0.5, 0}; }},
      {R"({"macros": []})", [](MachineProfile& p) { p.macros.clear(); }},
      {R"({"macros": [{"name": 3, "gcode": "M5"}, 7]})", [](MachineProfile& p) { p.macros = {{"", "M5"}, {"", ""}}; }},
      {R"({"motion": {"110": "5000", "x1": "9", "11": 4}})",
       [](MachineProfile& p) { p.motion = {{110, "5000"}, {11, ""}}; }},
      {R"({"safeZ": 12, "laser": 1, "showBed": false})", [](MachineProfile& p) { p.safeZ = 12; p.showBed = false; }},
      {R"({"startup": ["G21", 5]})", [](MachineProfile& p) { p.startup = {"G21", ""}; }},
      {R"({"name": "Router", "modified": 17.5, "uid": "u1"})",
       [](MachineProfile& p) { p.name = "Router"; p.modified = 17.5; p.uid = "u1"; }},
      {R"([1, 2])", [](MachineProfile&) {}},
  };
  for (const Case& c : cases) {
    MachineProfile expected = d;
    c.expect(expected);
    EXPECT_EQ(fromText(c.json), expected) << c.json;
  }
  // The table takes both sides from the same defaults and would not notice if they changed, so two
  // of them are pinned here as literals.
  EXPECT_EQ(d.macros, (std::vector<MachineMacro>{{"Go to park", "G53 G0 Z-1\nG53 G0 X-1 Y-1"}}));
  EXPECT_EQ(d.jogSteps, (std::vector<double>{0.1, 1, 10, 100}));
}

TEST(MachineProfiles, WritingGivesEveryKeyInOrderAndReadsBack) {
  MachineProfile p = demoLaserProfile();
  // 0.1 + 0.2 is 0.30000000000000004 as a double, so a writer that rounds to fewer digits fails
  // the comparison after reading back.
  p.jogSteps = {0.1 + 0.2, 1e-7, 250};
  p.travel = {1.0 / 3, 2, 1e20};
  p.startup = {"G21", "$X"};
  p.macros = {{"Home", "$H"}, {"Zero", "G10 L20 P1 X0\nG10 L20 P1 Y0"}};
  // 110 before 11 is neither numeric nor alphabetical order, which shows that the settings keep
  // the order they were given in.
  p.motion = {{110, "5000.000"}, {11, "0.010"}};
  p.motionSaved = "2026-12-13";
  p.uid = "abc";
  p.modified = 1765000000.25;
  const Json o = machineProfileToJson(p);
  std::vector<std::string> keys;
  // Comparing a vector of keys checks their order too, which comparing the profiles read back
  // cannot do.
  for (const auto& [k, v] : o.items()) keys.push_back(k);
  const std::vector<std::string> order = {
      "name", "conn", "port", "baud", "host", "tcpPort", "firmware", "rxBuffer", "pollMs", "travel",
      "jogSteps", "jogFeedXY", "jogFeedZ", "spindleRpm", "spindleMax", "safeZ", "probeThickness", "probeFeed",
      "probeDistance", "probeRetract", "probeLipX", "probeLipY", "probePlateSize", "probeLipDrop", "laser",
      "keyboardJog", "stripComments", "resetOnConnect", "pauseOnToolChange", "showEnvelope", "showBed",
      "softLimits", "keepOutAvoid", "startup", "wcs", "macros", "motion", "motionSaved", "uid", "modified"};
  EXPECT_EQ(keys, order);
  EXPECT_EQ(o["motion"].dump(), R"({"110":"5000.000","11":"0.010"})");
  EXPECT_EQ(o["conn"].dump(), "2");
  EXPECT_EQ(machineProfileFromJson(parseJson(jsonText(o))), p);

  // An empty step list is the one value here that does not survive the round trip: reading
  // replaces it with the four default steps.
  p.jogSteps.clear();
  EXPECT_EQ(machineProfileFromJson(parseJson(jsonText(machineProfileToJson(p)))).jogSteps,
            (std::vector<double>{0.1, 1, 10, 100}));
}

TEST(MachineProfiles, MachinesFile) {
  ts::ScratchDir dir("machines");
  // The cfg folder does not exist yet, so the first read meets a missing file.
  const std::string path = dir.str("cfg/machines.json");
  // Nothing, an empty list, damaged text or another top level: one default machine.
  EXPECT_EQ(readMachines(path), std::vector<MachineProfile>{newMachineProfile("My machine")});
  for (const char* text : {"[]", "{\"name\": \"A\"}", "[{\"name\": \"A\"", "\x01\x02", "[5]"}) {
    std::filesystem::create_directories(dir.str("cfg"));
    ts::writeFile(path, text);
    EXPECT_EQ(readMachines(path), std::vector<MachineProfile>{newMachineProfile("My machine")}) << text;
  }

  std::vector<MachineProfile> list = {newMachineProfile("Router"), demoCncProfile(), demoLaserProfile()};
  list[0].conn = TransportKind::tcp;
  list[0].motion = {{120, "500"}};
  // With the folder gone again, saveMachines has to create it before it can write.
  std::filesystem::remove_all(dir.str("cfg"));
  saveMachines(path, list);
  EXPECT_EQ(readMachines(path), list);
  // The file as another JSON reader sees it: one array, two spaces a level.
  std::string out;
  // The script prints the number of machines, the first one's name and conn (1 is tcp), its 40
  // keys, and whether the second line of the file starts with two spaces and a brace.
  ASSERT_EQ(ts::runTool({"/usr/bin/python3", "-c",
                         "import json,sys; t=open(sys.argv[1]).read(); a=json.loads(t);"
                         "print(len(a), a[0]['name'], a[0]['conn'], len(a[0]), t.splitlines()[1][:3]=='  {')",
                         path},
                        out),
            0);
  EXPECT_EQ(out, "3 Router 1 40 True\n");

  // A folder that cannot be made (a file stands in its place): nothing written, no error.
  ts::writeFile(dir.str("blocked"), "x");
  EXPECT_NO_THROW(saveMachines(dir.str("blocked/sub/machines.json"), list));
  EXPECT_FALSE(std::filesystem::exists(dir.str("blocked/sub")));
}

TEST(MachineProfiles, DemoMachines) {
  // The match goes by name: a plain new profile called "Demo CNC" is enough to stand for the CNC,
  // while "demo laser" does not count as the laser. So one machine is added, and a second call
  // adds none.
  std::vector<MachineProfile> list = {newMachineProfile("Demo CNC"), newMachineProfile("demo laser")};
  EXPECT_FALSE(hasDemoMachines(list));
  EXPECT_EQ(addDemoMachines(list), 1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2], demoLaserProfile());
  EXPECT_TRUE(hasDemoMachines(list));
  EXPECT_EQ(addDemoMachines(list), 0);

  const MachineProfile cnc = demoCncProfile();
  EXPECT_EQ(cnc.conn, TransportKind::demo);
  EXPECT_EQ(cnc.firmware, FirmwareKind::grbl);
  EXPECT_EQ(cnc.travel, (std::array<double, 3>{800, 760, 100}));
  EXPECT_FALSE(cnc.resetOnConnect);
  EXPECT_EQ(cnc.macros.size(), 1u);
  const MachineProfile laser = demoLaserProfile();
  EXPECT_TRUE(laser.laser);
  EXPECT_TRUE(laser.macros.empty());
  EXPECT_EQ(laser.spindleMax, 1000);
}

TEST(MachineProfiles, TypedJogStepsAndFileStems) {
  const std::vector<double> defaults = {0.1, 1, 10, 100};
  // Commas, semicolons and white space all separate steps. Only finite numbers above zero are
  // kept, in the order typed and without repeats, so "5, 5, -1, 0, word" leaves 5. 1e400 overflows
  // a double and is dropped like inf. When nothing is left, the defaults are used.
  const std::vector<std::pair<const char*, std::vector<double>>> steps = {
      {"0.1,1;10  100", defaults},
      {"5, 5, -1, 0, word", {5}},
      {"", defaults},
      {" ,;; ", defaults},
      {"10 1", {10, 1}},
      {"inf nan 2.5e0 1e400", {2.5}},
      {" 0.25 ;\t0.5 ", {0.25, 0.5}},
  };
  for (const auto& [text, expected] : steps) EXPECT_EQ(parseJogSteps(text), expected) << text;

  // Slashes, brackets and bytes outside ASCII are dropped rather than replaced, which is why "Sign
  // / Rev B" keeps two spaces. Dots stay, but without slashes the result cannot lead into another
  // folder. Spaces at the ends are trimmed, and an empty result becomes "job".
  const std::vector<std::pair<const char*, const char*>> stems = {
      {"Sign / Rev B (final)", "Sign  Rev B final"},
      {"\xc3\xa9\xc3\xa8", "job"},
      {"/()*", "job"},
      {"  a_b-c.d  ", "a_b-c.d"},
      {"../../etc/passwd", "....etcpasswd"},
      {"", "job"},
  };
  for (const auto& [name, stem] : stems) EXPECT_EQ(safeFileStem(name), stem) << name;
}

TEST(MachineLink, Labels) {
  EXPECT_EQ(jobStateLabel(JobState::done), "Done");
  // A value outside the enum gives an empty label.
  EXPECT_EQ(jobStateLabel(static_cast<JobState>(7)), "");
  EXPECT_EQ(connectionStateLabel(ConnectionState::connected), "csConnected");
  EXPECT_EQ(controllerStateName(ControllerState::tool), "Tool");
  EXPECT_EQ(firmwareName(FirmwareKind::grblHal), "grblHAL");
  // Rounding comes first, then trailing zeros and the sign of a zero go: -0.0001 rounds to -0.000
  // and shows as 0, and -2.50049 shows as -2.5.
  EXPECT_EQ(formatCoord(-0.0001, 3), "0");
  EXPECT_EQ(formatCoord(10, 3), "10");
  EXPECT_EQ(formatCoord(-2.50049, 3), "-2.5");
}

}  // namespace
}  // namespace mirsel
