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

enum class ControllerState : uint8_t {
  disconnected = 0,
  unknown = 1,
  idle = 2,
  run = 3,
  hold = 4,
  jog = 5,
  alarm = 6,
  door = 7,
  check = 8,
  home = 9,
  sleep = 10,
  tool = 11,
};

// "Idle", "Run" ...; a value past the table gives "Unknown".
std::string controllerStateName(ControllerState s);

enum class FirmwareKind : uint8_t { unknown = 0, grbl = 1, grblHal = 2 };

// "Unknown", "Grbl", "grblHAL".
std::string firmwareName(FirmwareKind f);

// One status report, lengths in millimetres whatever unit the controller reported in.
struct StatusReport {
  ControllerState state = ControllerState::disconnected;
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
enum class ReplyKind : uint8_t {
  ok = 0,
  error = 1,
  alarm = 2,
  status = 3,
  banner = 4,
  msg = 5,
  setting = 6,
  parserState = 7,
  probe = 8,
  version = 9,
  info = 10,
  offsets = 11,
  startupEcho = 12,
  settingInfo = 13,
  settingGroup = 14,
  help = 15,
  echo = 16,
  other = 17,
};

// One classified line; fields the kind does not name keep their zero values.
struct Reply {
  ReplyKind kind = ReplyKind::other;
  std::string raw;  // the line exactly as received
  int32_t code = 0;  // error or alarm code, -1 when it could not be read
  std::string text;
  int32_t settingId = 0;
  std::string settingValue;
  StatusReport status;
  FirmwareKind firmware = FirmwareKind::unknown;
  std::string tag;
  std::vector<double> floats;
  bool probeOk = false;
  SettingInfo info;
  bool operator==(const Reply&) const = default;
};

// What a controller's greeting says of its firmware.
struct GreetingInfo {
  bool found = false;
  FirmwareKind firmware = FirmwareKind::unknown;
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

// Classifies one received line. Never raises: a line it cannot read is ReplyKind::other.
Reply classifyReply(std::string_view line);

}  // namespace mirsel
