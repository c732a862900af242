// The fixed vocabulary of the controller protocol: the built-in catalogue of "$" settings and its
// merging with what a grblHAL controller says about itself, the texts of error and alarm codes, the
// console labels of real-time bytes, and the command lines the program sends to jog, set a work
// zero or change a setting. Constant data and pure functions: any thread may call them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mirsel {

// A controller's own description of one of its settings (or, for a group, of the group).
struct SettingInfo {
  int32_t id = 0;
  int32_t group = 0;
  std::string name;
  std::string unit;
  int32_t valueKind = 0;
  std::string format;
  std::string min;
  std::string max;
  std::string description;
  bool operator==(const SettingInfo&) const = default;
};

// One look-up in the built-in catalogue.
struct CatalogSetting {
  bool known = false;
  std::string name;
  std::string unit;
  std::string description;
  bool operator==(const CatalogSetting&) const = default;
};

// The catalogue row of a setting; an unknown one is named "Setting $" and its number.
CatalogSetting settingInfo(int id);

// The controller's description of the setting when it gave one, else one built from the catalogue.
SettingInfo mergedSettingInfo(const std::map<int32_t, SettingInfo>& infos, int id);

// Every setting number of the map, ascending.
std::vector<int> sortedSettingIds(const std::map<int32_t, std::string>& settings);

// The text of an error or alarm code; "Unknown error code N" / "Unknown alarm code N" past the tables.
std::string errorText(int code);
// An error code in the user's words, for a command given from a button: "Homing is not enabled in
// the controller's settings ($22)" for 5. The controller's own text for a code without words.
std::string errorWords(int code);
std::string alarmText(int code);

// The console label of a real-time byte; "0x" and two upper-case hex digits for any other byte.
std::string realtimeName(uint8_t byte);

// The real-time bytes (Grbl 1.1 values): the status query and soft reset the link sends itself,
// and what the user's controls send: hold, resume, jog cancel, the feed, rapid and spindle
// overrides, the spindle stop and coolant toggles.
enum RealtimeByte : uint8_t {
  rtSoftReset = 0x18,
  rtFeedHold = 0x21,
  rtStatusQuery = 0x3F,
  rtCycleStart = 0x7E,
  rtSafetyDoor = 0x84,
  rtJogCancel = 0x85,
  rtFeed100 = 0x90,
  rtFeedPlus10 = 0x91,
  rtFeedMinus10 = 0x92,
  rtFeedPlus1 = 0x93,
  rtFeedMinus1 = 0x94,
  rtRapid100 = 0x95,
  rtRapid50 = 0x96,
  rtRapid25 = 0x97,
  rtSpindle100 = 0x99,
  rtSpindlePlus10 = 0x9A,
  rtSpindleMinus10 = 0x9B,
  rtSpindlePlus1 = 0x9C,
  rtSpindleMinus1 = 0x9D,
  rtSpindleStop = 0x9E,
  rtFloodToggle = 0xA0,
  rtMistToggle = 0xA1,
};

// A jog line ("$J=G91 G21 X10 F1000"); the empty text for a relative jog that moves nothing.
// Values in mm, feed in mm/min; with `inches` the line is written in inches.
std::string jogCommand(const std::vector<double>& values, double feed, bool inches, bool relative);

// "G10 L20 P<p>" and "X0"-style words for the given axes.
std::string zeroAxesCommand(const std::vector<int>& axes, int p);

// "$<id>=<value>", the value unchanged.
std::string settingCommand(int id, const std::string& value);

// "G54" to "G59"; the index is clamped to 0..5.
std::string wcsName(int index);

// 'X', 'Y', 'Z', 'A', 'B', 'C'; the index is clamped to 0..5.
char axisLetter(int index);

}  // namespace mirsel
