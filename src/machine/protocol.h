// The controller's side of the Grbl and grblHAL conversation as the rest of the program sees it: the
// machine states a status report names, the firmware families and one parsed status report.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

}  // namespace mirsel
