/*
 * Checks the text side of the controller protocol: reply lines and status reports going in, G-code
 * and command lines going out, and the tables of settings, codes and realtime bytes. Most tests
 * are tables of inputs with expected results, run by one loop. For replies and status reports a
 * row's function edits a default object into the expected one, and the whole objects are compared,
 * so a field set by mistake fails as well as a missing one. Several rows sit on either side of a
 * threshold or beyond a number's range to pin down snapping and clamping. The last test feeds
 * damaged lines to the parsers and requires that they do not throw.
 */
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "machine/controllertables.h"
#include "machine/protocol.h"

namespace mirsel {
namespace {

using Axes = std::array<double, 6>;

TEST(ReplyClassifier, ClassifiesEveryKindOfLine) {
  // A marker for "the line without its trailing blanks". The leading control character keeps it
  // apart from the texts the rows really expect.
  const std::string kTrim = "\x01trimmed";
  struct Case {
    const char* line;
    ReplyKind kind;
    std::function<void(Reply&)> expect;  // fills the expected fields besides kind, raw and text
    std::string text;                    // kTrim: the trimmed line
  };
  // An error or alarm code is read from the leading digits: "12abc" gives 12, no digits give -1
  // with the rest of the line as text, and oversized numbers clamp to the 32-bit limits. Prefixes
  // are case-sensitive, so "OK" and "alarm:1" are other. A trailing note is cut from a setting's
  // value, "10 (step pulse, usec)" giving "10", but stays when nothing stands before it. "$x=1" is
  // still a setting and keeps the default id.
  const std::vector<Case> cases = {
      {"", ReplyKind::other, nullptr, kTrim},
      {"   \r", ReplyKind::other, nullptr, ""},
      {"ok", ReplyKind::ok, nullptr, kTrim},
      {"ok \r\n", ReplyKind::ok, nullptr, "ok"},
      {"OK", ReplyKind::other, nullptr, kTrim},
      {"oks", ReplyKind::other, nullptr, kTrim},
      {"error:9", ReplyKind::error, [](Reply& r) { r.code = 9; }, errorText(9)},
      {"error: 22 ", ReplyKind::error, [](Reply& r) { r.code = 22; }, errorText(22)},
      {"error:Invalid gcode ID:24", ReplyKind::error, [](Reply& r) { r.code = -1; }, "Invalid gcode ID:24"},
      {"error:12abc", ReplyKind::error, [](Reply& r) { r.code = 12; }, errorText(12)},
      {"error:", ReplyKind::error, [](Reply& r) { r.code = -1; }, ""},
      {"error:99999999999999999999", ReplyKind::error, [](Reply& r) { r.code = 2147483647; },
       "Unknown error code 2147483647"},
      {"error:-99999999999999999999", ReplyKind::error, [](Reply& r) { r.code = -2147483647 - 1; },
       "Unknown error code -2147483648"},
      {"ALARM:1", ReplyKind::alarm, [](Reply& r) { r.code = 1; }, alarmText(1)},
      {"ALARM:x", ReplyKind::alarm, [](Reply& r) { r.code = -1; }, "x"},
      {"alarm:1", ReplyKind::other, nullptr, kTrim},
      {"Error:1", ReplyKind::other, nullptr, kTrim},
      {"$110=5000.000", ReplyKind::setting, [](Reply& r) { r.settingId = 110; r.settingValue = "5000.000"; }, kTrim},
      {"$0=10 (step pulse, usec)", ReplyKind::setting, [](Reply& r) { r.settingValue = "10"; }, kTrim},
      {"$N0= (comment)", ReplyKind::setting, [](Reply& r) { r.settingValue = " (comment)"; }, kTrim},
      {"$x=1", ReplyKind::setting, [](Reply& r) { r.settingValue = "1"; }, kTrim},
      {"$$", ReplyKind::other, nullptr, kTrim},
      {">G21G54:ok", ReplyKind::startupEcho, nullptr, "G21G54"},
      {">G21", ReplyKind::other, nullptr, kTrim},
      {"[MSG:Caution: Unlocked]", ReplyKind::msg, nullptr, "Caution: Unlocked"},
      {"[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", ReplyKind::parserState, nullptr, "G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0"},
      {"[VER:1.1h.20190825:]", ReplyKind::version, nullptr, "1.1h.20190825:"},
      {"[HLP:$$ $# $G $I $N]", ReplyKind::help, nullptr, "$$ $# $G $I $N"},
      {"[echo:G1X1]", ReplyKind::echo, nullptr, "G1X1"},
      {"[OPT:V,15,128]", ReplyKind::info, [](Reply& r) { r.tag = "OPT"; }, "V,15,128"},
      {"[NVS STORAGE:*FLASH]", ReplyKind::info, [](Reply& r) { r.tag = "NVS STORAGE"; }, "*FLASH"},
      {"[msg:x]", ReplyKind::other, nullptr, kTrim},
      {"[PRB:1.000,2.500,-3.000:1]", ReplyKind::probe, [](Reply& r) { r.floats = {1, 2.5, -3}; r.probeOk = true; }, kTrim},
      {"[PRB:1.000,2.500,-3.000]", ReplyKind::probe, [](Reply& r) { r.floats = {1, 2.5, -3}; }, kTrim},
      {"[PRB:1,2,3: 1 ]", ReplyKind::probe, [](Reply& r) { r.floats = {1, 2, 3}; r.probeOk = true; }, kTrim},
      {"[PRB:1,2,3:0]", ReplyKind::probe, [](Reply& r) { r.floats = {1, 2, 3}; }, kTrim},
      {"[G54:10.000,0.000,-1.500]", ReplyKind::offsets, [](Reply& r) { r.tag = "G54"; r.floats = {10, 0, -1.5}; }, kTrim},
      {"[G28:0,0,0]", ReplyKind::offsets, [](Reply& r) { r.tag = "G28"; r.floats = {0, 0, 0}; }, kTrim},
      {"[TLO:0.500]", ReplyKind::offsets, [](Reply& r) { r.tag = "TLO"; r.floats = {0.5}; }, kTrim},
      {"[G5:1]", ReplyKind::other, nullptr, kTrim},
      {"[XYZ:1,2]", ReplyKind::other, nullptr, kTrim},
      {"[MSG:unterminated", ReplyKind::other, nullptr, kTrim},
      {"[SETTING:110|44|X-axis maximum rate|mm/min|7|#####0.000|0|1e6]", ReplyKind::settingInfo,
       [](Reply& r) {
         // The fields between the bars are taken in order. The line has eight, so the ninth stays
         // empty, and limits such as "1e6" are kept as text. With only two fields, as in
         // "[SETTING:5|2]" below, the kind is still set but info keeps its defaults.
         r.info = {110, 44, "X-axis maximum rate", "mm/min", 7, "#####0.000", "0", "1e6", ""};
       },
       kTrim},
      {"[SETTING:5|2|Invert limit pins]", ReplyKind::settingInfo,
       [](Reply& r) { r.info.id = 5; r.info.group = 2; r.info.name = "Invert limit pins"; }, kTrim},
      {"[SETTING:5|2]", ReplyKind::settingInfo, nullptr, kTrim},
      {"[SETTINGGROUP:44|0|X-axis]", ReplyKind::settingGroup,
       [](Reply& r) { r.info.id = 44; r.info.name = "X-axis"; }, kTrim},
      {"Grbl 1.1h ['$' for help]", ReplyKind::banner, [](Reply& r) { r.firmware = FirmwareKind::grbl; }, "1.1h"},
      {"GrblHAL 1.1f ['$' or '$HELP' for help]", ReplyKind::banner, [](Reply& r) { r.firmware = FirmwareKind::grblHal; }, "1.1f"},
      {"Grbl", ReplyKind::other, nullptr, kTrim},
      {"<Idle|MPos:0.000,0.000,0.000|FS:0,0>", ReplyKind::status,
       [](Reply& r) { r.status = parseStatusReport("<Idle|MPos:0.000,0.000,0.000|FS:0,0>", false); }, kTrim},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Reply want;
    want.kind = c.kind;
    want.raw = c.line;
    want.text = c.text;
    // Only trailing spaces, CR and LF are removed for the expected text; leading blanks would
    // stay.
    if (c.text == kTrim) {
      std::string t = c.line;
      while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\n')) t.pop_back();
      want.text = t;
    }
    // Runs last so that a row can override the defaults filled in above.
    if (c.expect) c.expect(want);
    EXPECT_EQ(classifyReply(c.line), want);
  }
}

TEST(StatusReports, ParseEveryFieldInMillimetresAndInches) {
  struct Case {
    const char* line;
    bool inches;
    std::function<void(StatusReport&)> expect;  // turns a fresh report (with `inches`) into the expected one
  };
  // A status line's state comes first and the other fields may be missing. An Ov field needs its
  // three values: "Ov:100,50" below leaves hasOv false. An empty line or a lone "<" gives the
  // unknown state.
  const std::vector<Case> cases = {
      {"<Hold:1|MPos:1,2,3|FS:0,0|WCO:1,2,0>", false,
       [](StatusReport& r) {
         r.state = ControllerState::hold;
         r.substate = 1;
         r.axes = 3;
         r.hasMPos = r.hasWPos = r.hasWco = r.hasFs = true;
         r.mpos = Axes{1, 2, 3};
         r.wco = Axes{1, 2, 0};
         // Derived as machine position minus offset: 1-1, 2-2 and 3-0.
         r.wpos = Axes{0, 0, 3};
       }},
      {"<Idle|WPos:0.0005,10,0|WCO:0,0,0>", false,
       [](StatusReport& r) {
         r.state = ControllerState::idle;
         r.axes = 3;
         r.hasMPos = r.hasWPos = r.hasWco = true;
         r.wpos = Axes{0.0005, 10, 0};  // read values are never snapped
         // Machine position is derived the other way, work position plus offset.
         r.mpos = Axes{0, 10, 0};       // the derived 0.0005 is
       }},
      {"<Idle|WPos:0.0011,0,0|WCO:0,0,0>", false,
       [](StatusReport& r) {
         r.state = ControllerState::idle;
         r.axes = 3;
         r.hasMPos = r.hasWPos = r.hasWco = true;
         // 0.0011 is just beyond the snapping threshold for millimetres, so the derived value
         // survives.
         r.wpos = r.mpos = Axes{0.0011, 0, 0};
       }},
      {"<Run|MPos:1,2,0|FS:10,12000>", true,
       [](StatusReport& r) {
         r.state = ControllerState::run;
         r.axes = 3;
         r.hasMPos = r.hasFs = true;
         // Lengths and feed are converted to millimetres: 1 and 2 inches become 25.4 and 50.8, and
         // feed 10 becomes 254. Spindle speed is no length and stays 12000. Without an offset no
         // work position is derived.
         r.mpos = Axes{25.4, 50.8, 0};
         r.feed = 254;
         r.spindle = 12000;
       }},
      {"<Jog|MPos:0.0001,1,0|WCO:0,0,0>", true,
       [](StatusReport& r) {
         r.state = ControllerState::jog;
         r.axes = 3;
         r.hasMPos = r.hasWPos = r.hasWco = true;
         r.mpos = Axes{0.0001 * 25.4, 25.4, 0};
         // The same 0.00254 would survive in a millimetre report, where 0.0011 already does; inch
         // reports need the wider threshold.
         r.wpos = Axes{0, 25.4, 0};  // 0.00254 mm lies within the inch threshold
       }},
      {"<Idle|MPos:0,0,0|Ov:150.9,100,-20.7>", false,
       [](StatusReport& r) {
         r.state = ControllerState::idle;
         r.axes = 3;
         r.hasMPos = r.hasOv = true;
         // Fractions are cut toward zero, not rounded: 150.9 gives 150 and -20.7 gives -20.
         r.ovFeed = 150;
         r.ovRapid = 100;
         r.ovSpindle = -20;
       }},
      {"<Idle|Ov:100,50>", false, [](StatusReport& r) { r.state = ControllerState::idle; }},
      {"<Idle|Ov:1e12,-1e12,5|Bf:15,128.7|Ln:99999999999>", false,
       [](StatusReport& r) {
         r.state = ControllerState::idle;
         r.hasOv = r.hasBf = r.hasLn = true;
         // 1e12 does not fit in 32 bits and is clamped to the nearest limit, as is the long line
         // number below.
         r.ovFeed = 2147483647;
         r.ovRapid = -2147483647 - 1;
         r.ovSpindle = 5;
         r.bfBlocks = 15;
         r.bfBytes = 128;
         r.line = 2147483647;
       }},
      {"<Run,MPos:1.000,2.000,3.000,WPos:0.500,1.000,1.500,Buf:3,RX:0,Ln:12,F:500.>", false,
       [](StatusReport& r) {
         // The older layout separates fields by commas, the same sign that separates coordinates,
         // so a new field is recognised by its name. Buf and RX are skipped, and hasBf stays
         // false.
         r.state = ControllerState::run;
         r.axes = 3;
         r.hasMPos = r.hasWPos = r.hasFs = r.hasLn = true;
         r.mpos = Axes{1, 2, 3};
         r.wpos = Axes{0.5, 1, 1.5};
         r.line = 12;
         r.feed = 500;
       }},
      {"<Door:x|MPos:1,2,3,4,5,6,7|Pn:XYZP|A:SFM|F:300|Ln:abc|H:1,1>", false,
       [](StatusReport& r) {
         r.state = ControllerState::door;
         // The seventh coordinate is dropped, six being the size of the arrays. The substate "x"
         // and the line number "abc" keep their defaults, though hasLn records that the field was
         // there.
         r.axes = 6;
         r.hasMPos = r.hasFs = r.hasLn = true;
         r.mpos = Axes{1, 2, 3, 4, 5, 6};
         r.pins = "XYZP";
         r.accessories = "SFM";
         r.feed = 300;
       }},
      {"<Tool|MPos:1,abc,,nan,inf,1e999>", false,
       [](StatusReport& r) {
         r.state = ControllerState::tool;
         r.axes = 6;
         r.hasMPos = true;
         // Unreadable, empty, non-finite and overflowing entries become 0 but still count as axes,
         // so later coordinates keep their places.
         r.mpos = Axes{1, 0, 0, 0, 0, 0};
       }},
      {"<Sleep|WCO:>", false, [](StatusReport& r) { r.state = ControllerState::sleep; r.hasWco = true; }},
      {"<Dancing|MPos:1,2>", false,
       [](StatusReport& r) {
         // An unknown state word does not stop the parsing; the position is still read.
         r.state = ControllerState::unknown;
         r.axes = 2;
         r.hasMPos = true;
         r.mpos = Axes{1, 2};
       }},
      {"<", false, [](StatusReport& r) { r.state = ControllerState::unknown; }},
      {"", false, [](StatusReport& r) { r.state = ControllerState::unknown; }},
      {"<Alarm:-3>", false, [](StatusReport& r) { r.state = ControllerState::alarm; r.substate = -3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StatusReport want;
    // Set before the row's function runs, as the report carries the unit it was parsed with.
    want.inches = c.inches;
    c.expect(want);
    EXPECT_EQ(parseStatusReport(c.line, c.inches), want);
  }
}

TEST(StatusReports, WorkOffsetAndOverridesCarryForward) {
  StatusReport r = parseStatusReport("<Run|MPos:10,20,5.0005>", false);
  // Fills in the work position from an offset remembered from elsewhere: 10-10, 20-5, and
  // 5.0005-5, which is snapped to 0.
  applyWorkOffset(r, Axes{10, 5, 5});
  EXPECT_FALSE(r.hasWco);  // the caller still sees that this report carried none
  EXPECT_TRUE(r.hasWPos);
  EXPECT_EQ(r.wpos, (Axes{0, 15, 0}));

  StatusReport own = parseStatusReport("<Run|WPos:1,1,1|WCO:1,1,1>", false);
  applyWorkOffset(own, Axes{9, 9, 9});
  // The report's own offset wins: 1+1 is 2, where the passed one would give 10.
  EXPECT_EQ(own.mpos, (Axes{2, 2, 2}));

  StatusReport w = parseStatusReport("<Run|WPos:1,1,1>", true);
  applyWorkOffset(w, Axes{-25.4, 0, 1});
  // The offset is in millimetres even for an inch report: 1 inch is 25.4, so the sums are 0, 25.4
  // and 26.4.
  EXPECT_EQ(w.mpos, (Axes{0, 25.4, 26.4}));

  const StatusReport prev = parseStatusReport("<Run|Ov:120,50,80|A:SF>", false);
  StatusReport next = parseStatusReport("<Run|MPos:0,0,0>", false);
  // Overrides and accessories are taken over together from the earlier report when the new one has
  // no Ov field.
  mergeOverrides(next, prev);
  EXPECT_TRUE(next.hasOv);
  EXPECT_EQ(next.ovFeed, 120);
  EXPECT_EQ(next.ovRapid, 50);
  EXPECT_EQ(next.ovSpindle, 80);
  EXPECT_EQ(next.accessories, "SF");

  StatusReport fresh = parseStatusReport("<Run|Ov:100,100,100>", false);
  mergeOverrides(fresh, prev);
  EXPECT_EQ(fresh.ovFeed, 100);
  // A report with its own Ov but no A field means that no accessory is on, so "SF" must not carry
  // over.
  EXPECT_EQ(fresh.accessories, "");
}

TEST(GcodeLines, CommentsAndWorkOffsets) {
  // A semicolon ends the line even inside parentheses, and nested parentheses are counted.
  // Removing a note leaves the blanks on both sides, hence two spaces in "G1 X1  Y2". An unclosed
  // note swallows the rest, and a stray ')' is dropped.
  const std::vector<std::pair<const char*, const char*>> strip = {
      {"G1 X1 (move; fast) Y2", "G1 X1"},
      {"G1 X1 (note) Y2\r\n", "G1 X1  Y2"},
      {"G0 X5 ; rapid", "G0 X5"},
      {"G1 (a (nested) comment) X3", "G1  X3"},
      {"  %  ", ""},
      {"%", ""},
      {") G1 X1", "G1 X1"},
      {"(unclosed G1 X1", ""},
      {"G1\rX2", "G1X2"},
  };
  for (const auto& [in, out] : strip) EXPECT_EQ(stripComments(in), out) << in;

  // G54 to G59 map to 0 to 5, and -1 means none. The last one on the line wins, so "G55G56" gives
  // 2. Comments do not count, and "G54.0" equals G54 while "G54.1" is another code.
  const std::vector<std::pair<const char*, int>> wcs = {
      {"G90 G55 G0 X1", 1}, {"G54 G1 X0 G59", 5},  {"g 56", 2},          {"G54.1", -1},
      {"G54.0", 0},         {"G1 X54", -1},        {"(G55) G0", -1},     {"G5..4", -1},
      {"G", -1},            {"G540", -1},          {"G55G56", 2},        {"G58 ; G57", 4},
  };
  for (const auto& [in, want] : wcs) EXPECT_EQ(workOffsetOfLine(in), want) << in;

  // Rounded to the given digits, then stripped of trailing zeros, but only behind a decimal point:
  // 100 stays "100". A value rounding to minus zero prints as "0".
  const std::vector<std::tuple<double, int, const char*>> coords = {
      {-0.0001, 3, "0"}, {2.5, 3, "2.5"}, {7, 3, "7"}, {100, 0, "100"}, {12.3456, 2, "12.35"}, {-1.5, 4, "-1.5"},
  };
  for (const auto& [x, d, want] : coords) EXPECT_EQ(formatCoord(x, d), want);
}

TEST(GcodeLines, GreetingsAndStates) {
  struct Case {
    const char* line;
    GreetingInfo want;
  };
  // A space must follow the name, so "Grbl" alone and a tab after it are rejected. Letter case and
  // leading blanks do not matter, and a bracket in place of the version leaves it empty.
  const std::vector<Case> cases = {
      {"Grbl 1.1h ['$' for help]", {true, FirmwareKind::grbl, "1.1h"}},
      {"  grblHAL 1.1f ['$' or '$HELP' for help]", {true, FirmwareKind::grblHal, "1.1f"}},
      {"GRBLHAL   2.0", {true, FirmwareKind::grblHal, "2.0"}},
      {"Grbl ['$' for help]", {true, FirmwareKind::grbl, ""}},
      {"Grbl", {}},
      {"Grblx 1.1", {}},
      {"grbl\t1.1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseBanner(c.line), c.want) << c.line;

  // The number after the colon is the substate, -1 if missing or unreadable. The word must match
  // as a whole, so "Idle2" is unknown, but in either letter case.
  const std::vector<std::tuple<const char*, ControllerState, int>> states = {
      {"Idle", ControllerState::idle, -1},   {"HOLD:0", ControllerState::hold, 0}, {"Door:2", ControllerState::door, 2}, {"Tool", ControllerState::tool, -1},
      {"Hold:x", ControllerState::hold, -1}, {"Home:", ControllerState::home, -1}, {"Idle2", ControllerState::unknown, -1}, {"check", ControllerState::check, -1},
  };
  for (const auto& [word, state, sub] : states) {
    EXPECT_EQ(parseState(word), std::make_pair(state, int32_t{sub})) << word;
  }
  // Empty text gives one zero, not an empty list.
  EXPECT_EQ(parseFloats(""), std::vector<double>{0});
  EXPECT_EQ(parseFloats("1,,2.5, 3 ,x"), (std::vector<double>{1, 0, 2.5, 3, 0}));
}

TEST(ControllerTables, CatalogueAndCodeTexts) {
  // Every catalogue row, the grblHAL ones exactly those that only grblHAL has.
  const std::vector<int> halOnly = {14, 15, 16, 17, 18, 19, 28, 29, 33, 34,  35,  36,  37,  39,  40,
                                    41, 42, 43, 44, 45, 46, 47, 62, 63, 64, 65, 103, 113, 123, 133};
  int known = 0;
  for (int id = -5; id < 300; ++id) {
    const CatalogSetting c = settingInfo(id);
    if (!c.known) {
      // An unknown id still gets a usable name, with known false telling it from a real row.
      EXPECT_EQ(c, (CatalogSetting{false, "Setting $" + std::to_string(id), "", ""}));
      continue;
    }
    ++known;
    EXPECT_FALSE(c.name.empty());
    EXPECT_FALSE(c.unit.empty());
    const bool hal = std::find(halOnly.begin(), halOnly.end(), id) != halOnly.end();
    // Tests both directions: a listed id must have the prefix, and an unlisted one must not.
    EXPECT_EQ(c.description.rfind("grblHAL: ", 0) == 0, hal) << id;
  }
  // 30 ids from the list above and 34 others; a lost or added row changes the sum.
  EXPECT_EQ(known, 64);
  EXPECT_EQ(settingInfo(0).name, "Step pulse time");
  EXPECT_EQ(settingInfo(131).description,
            "Maximum Y-axis travel distance from homing switch. Determines valid machine space for "
            "soft-limits and homing search distances.");
  EXPECT_EQ(settingInfo(38).name, "Setting $38");

  const std::map<int32_t, SettingInfo> none;
  // With nothing reported by the controller, the entry is built from the built-in catalogue, and
  // its value kind differs between settings 22 and 23.
  const SettingInfo s22 = mergedSettingInfo(none, 22);
  EXPECT_EQ(s22.unit, "boolean");
  EXPECT_EQ(s22.valueKind, 0);
  EXPECT_EQ(mergedSettingInfo(none, 23).valueKind, 1);
  EXPECT_EQ(mergedSettingInfo(none, 250), (SettingInfo{250, 0, "Setting $250", "", 0, "", "", "", ""}));
  const SettingInfo reported{22, 5, "Homing", "", 2, "", "", "", ""};
  // A reported entry is taken whole: its empty unit is not filled from the catalogue, which has
  // "boolean" for 22.
  EXPECT_EQ(mergedSettingInfo({{22, reported}}, 22), reported);

  EXPECT_EQ(sortedSettingIds({}), std::vector<int>{});
  // Sorted as numbers; as text, 10 would come before 2.
  EXPECT_EQ(sortedSettingIds({{130, "a"}, {2, "b"}, {10, "c"}}), (std::vector<int>{2, 10, 130}));

  // The gaps of the code tables.
  int errors = 0, alarms = 0;
  // Counts the codes whose text differs from the fallback, over a range reaching past both ends of
  // the tables, so an entry added or lost shows up.
  for (int code = -2; code < 100; ++code) {
    if (errorText(code) != "Unknown error code " + std::to_string(code)) ++errors;
    if (alarmText(code) != "Unknown alarm code " + std::to_string(code)) ++alarms;
  }
  EXPECT_EQ(errors, 57);
  EXPECT_EQ(alarms, 18);
  // These codes lie between or beside known ones and must not borrow a neighbour's text.
  for (int gap : {0, 18, 19, 51, 59, 66, 69, 71, 78, 81}) EXPECT_EQ(errorText(gap), "Unknown error code " + std::to_string(gap));
  EXPECT_EQ(alarmText(19), "Unknown alarm code 19");
  EXPECT_EQ(errorText(80), "Setting value is not a valid number or string (grblHAL)");
  EXPECT_EQ(alarmText(18), "Homing fail. Bad configuration (grblHAL).");
}

TEST(ControllerTables, RealtimeLabelsAndCommandTexts) {
  // A byte without a label is shown as two uppercase hex digits, as 0x0A is.
  const std::vector<std::pair<uint8_t, const char*>> labels = {
      {0x18, "soft reset (Ctrl-X)"}, {'?', "status (?)"}, {0x85, "jog cancel"}, {0xA1, "toggle mist coolant"},
      {0x98, "0x98"},                {0x9F, "0x9F"},      {0x0A, "0x0A"},       {0xFF, "0xFF"},
  };
  for (const auto& [b, want] : labels) EXPECT_EQ(realtimeName(b), want);
  int labelled = 0;
  // A label is a name not starting with "0x"; the comparison adds 1 for each.
  for (int b = 0; b < 256; ++b) labelled += realtimeName(static_cast<uint8_t>(b)).rfind("0x", 0) != 0;
  EXPECT_EQ(labelled, 22);

  struct Jog {
    std::vector<double> values;
    double feed;
    bool inches, relative;
    const char* want;
  };
  // Relative moves leave out axes that do not move and give an empty command when none does; 1e-9
  // counts as no move, 1e-8 does not. Absolute moves keep zeros, since 0 is a target there. Inputs
  // are in millimetres: 10 becomes 0.3937 inches and feed 1000 becomes 39.37. In millimetres
  // -12.3456 is rounded to -12.346 and feed 99.96 to 100. A seventh value repeats the letter C.
  const std::vector<Jog> jogs = {
      {{10, -5, 0}, 1000, false, true, "$J=G91 G21 X10 Y-5 F1000"},
      {{10, -5, 0}, 1000, true, true, "$J=G91 G20 X0.3937 Y-0.1969 F39.37"},
      {{0, 1e-10, -1e-9}, 500, false, true, ""},
      {{0, 0, 0}, 500, false, false, "$J=G90 G21 X0 Y0 Z0 F500"},
      {{0.00049}, 100, false, false, "$J=G90 G21 X0 F100"},
      {{1e-8}, 100, false, true, "$J=G91 G21 X0 F100"},
      {{1, 2, 3, 4, 5, 6, 7}, 1, false, false, "$J=G90 G21 X1 Y2 Z3 A4 B5 C6 C7 F1"},
      {{25.4}, 123.45, true, false, "$J=G90 G20 X1 F4.86"},
      {{-12.3456}, 99.96, false, true, "$J=G91 G21 X-12.346 F100"},
  };
  for (const Jog& j : jogs) EXPECT_EQ(jogCommand(j.values, j.feed, j.inches, j.relative), j.want);

  // The first argument lists axis indices, the second is the P number, written as given.
  EXPECT_EQ(zeroAxesCommand({0, 1}, 1), "G10 L20 P1 X0 Y0");
  EXPECT_EQ(zeroAxesCommand({2}, 0), "G10 L20 P0 Z0");
  EXPECT_EQ(settingCommand(110, "5000"), "$110=5000");
  // Indices out of range are clamped to the first or last name rather than rejected, and the axis
  // letters below follow the same rule.
  EXPECT_EQ(wcsName(-1), "G54");
  EXPECT_EQ(wcsName(2), "G56");
  EXPECT_EQ(wcsName(9), "G59");
  EXPECT_EQ(axisLetter(7), 'C');
  EXPECT_EQ(axisLetter(-3), 'X');
  EXPECT_EQ(axisLetter(3), 'A');
}

// Lines a controller never sends but a damaged link can: cut-off, very long and non-ASCII.
TEST(ReplyClassifier, HostileLinesNeverRaise) {
  // The NUL line is built by count and character, because a string made from the literal "\0"
  // would be empty.
  std::vector<std::string> lines = {"<Idle|MPos:1,2", "error:", "[PRB:", "[SETTING:|||||||||", "$=", "$",
                                    "\xff\xfe<Run|MPos:\xc3\xa9", "<\x80|WCO:\x80,\x81>", std::string(1, '\0'),
                                    "[G54:" + std::string(100000, ',') + "]"};
  // Each prefix leads to a different parsing path, which then meets 100000 digits.
  for (const char* head : {"<Idle|MPos:", "error:", "[MSG:", "$1=", "Grbl ", "[PRB:", ">"})
    lines.push_back(head + std::string(100000, '9'));
  lines.push_back("<Run|" + std::string(100000, '|') + ">");
  lines.push_back(std::string(100000, '\xe9'));
  for (const std::string& l : lines) {
    // Besides the whole line, its empty, one-character and half-length beginnings are tried, as a
    // broken transfer could leave them.
    for (size_t cut : {size_t{0}, size_t{1}, l.size() / 2, l.size()}) {
      const std::string part = l.substr(0, cut);
      EXPECT_NO_THROW(classifyReply(part));
      EXPECT_NO_THROW(parseStatusReport(part, true));
      EXPECT_NO_THROW(workOffsetOfLine(part));
    }
  }
  EXPECT_EQ(classifyReply("<Idle|MPos:" + std::string(100000, '9')).status.mpos[0], 0);  // 1e100000 is no number
  // Where char is signed these bytes are negative, which character tests must cope with.
  EXPECT_EQ(classifyReply(std::string(100000, '\xe9')).kind, ReplyKind::other);
  // The setting's value is kept as text at full length, neither shortened nor converted.
  EXPECT_EQ(classifyReply("$1=" + std::string(100000, '9')).settingValue.size(), 100000u);
}

}  // namespace
}  // namespace mirsel
