// The controller's side of the Grbl and grblHAL conversation as the rest of the program sees it: the
// machine states a status report names, the firmware families and one parsed status report.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/controllertables.h"

namespace mirsel {

enum ControllerState : uint8_t {
  gsDisconnected = 0,
  gsUnknown = 1,
  gsIdle = 2,
  gsRun = 3,
  gsHold = 4,
  gsJog = 5,
  gsAlarm = 6,
  gsDoor = 7,
  gsCheck = 8,
  gsHome = 9,
  gsSleep = 10,
  gsTool = 11,
};

// "Idle", "Run" ...; a value past the table gives "Unknown".
std::string controllerStateName(ControllerState s);

enum FirmwareKind : uint8_t { fwUnknown = 0, fwGrbl = 1, fwGrblHal = 2 };

// "Unknown", "Grbl", "grblHAL".
std::string firmwareName(FirmwareKind f);

// One status report, lengths in millimetres whatever unit the controller reported in.
struct StatusReport {
  ControllerState state = gsDisconnected;
  int32_t substate = -1;
  int32_t axes = 0;
  bool hasMPos = false;
  bool hasWPos = false;
  std::array<double, 6> mpos{};
  std::array<double, 6> wpos{};
  bool hasWco = false;
  std::array<double, 6> wco{};
  bool hasFs = false;
  double feed = 0;
  double spindle = 0;
  bool hasOv = false;
  int32_t ovFeed = 0, ovRapid = 0, ovSpindle = 0;
  bool hasBf = false;
  int32_t bfBlocks = 0;
  int32_t bfBytes = 0;
  bool hasLn = false;
  int32_t line = 0;
  std::string pins;
  std::string accessories;
  bool inches = false;
  bool operator==(const StatusReport&) const = default;
};

// A number for a G-code word: at most `decimals` decimals, no trailing zeros or trailing point,
// never "-0". Never uses the locale.
std::string formatCoord(double x, int decimals);

// The class of one line a controller sent.
enum ReplyKind : uint8_t {
  rkOk = 0,
  rkError = 1,
  rkAlarm = 2,
  rkStatus = 3,
  rkBanner = 4,
  rkMsg = 5,
  rkSetting = 6,
  rkParserState = 7,
  rkProbe = 8,
  rkVersion = 9,
  rkInfo = 10,
  rkOffsets = 11,
  rkStartupEcho = 12,
  rkSettingInfo = 13,
  rkSettingGroup = 14,
  rkHelp = 15,
  rkEcho = 16,
  rkOther = 17,
};

// One classified line; fields the kind does not name keep their zero values.
struct Reply {
  ReplyKind kind = rkOther;
  std::string raw;  // the line exactly as received
  int32_t code = 0;  // error or alarm code, -1 when it could not be read
  std::string text;
  int32_t settingId = 0;
  std::string settingValue;
  StatusReport status;
  FirmwareKind firmware = fwUnknown;
  std::string tag;
  std::vector<double> floats;
  bool probeOk = false;
  SettingInfo info;
  bool operator==(const Reply&) const = default;
};

// What a controller's greeting says of its firmware.
struct GreetingInfo {
  bool found = false;
  FirmwareKind firmware = fwUnknown;
  std::string version;
  bool operator==(const GreetingInfo&) const = default;
};

// A G-code line without its comments, line ends and surrounding white space; a "%" line is empty.
std::string stripComments(std::string_view line);

// The work coordinate system (0 for G54 ... 5 for G59) the line selects last, or -1.
int workOffsetOfLine(std::string_view line);

// State and sub-state (-1 when none) of a status report's first field.
std::pair<ControllerState, int32_t> parseState(std::string_view word);

// Comma-separated numbers; a field that is not one number whole reads as 0.
std::vector<double> parseFloats(std::string_view text);

// One status report in millimetres; `inches` says the controller reports in inches. Never raises.
StatusReport parseStatusReport(std::string_view line, bool inches);

// Completes a report that carried no work offset from the last one known.
void applyWorkOffset(StatusReport& report, const std::array<double, 6>& offset);

// Carries the overrides and the accessory text forward into a report that came without them.
void mergeOverrides(StatusReport& report, const StatusReport& previous);

GreetingInfo parseBanner(std::string_view line);

// Classifies one received line. Never raises: a line it cannot read is rkOther.
Reply classifyReply(std::string_view line);

}  // namespace mirsel
