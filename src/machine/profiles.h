// The machines a user runs: how to reach each controller, the machine's travel, jogging, spindle and
// probing values, switches, startup lines, macros and the controller's motion settings as last
// seen; their JSON form and the machines file that holds the list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "machine/protocol.h"
#include "machine/transport.h"

namespace mirsel {

struct MachineMacro {
  std::string name;
  std::string gcode;  // one or more lines separated by line feeds
  bool operator==(const MachineMacro&) const = default;
};

struct MachineProfile {
  std::string name;
  TransportKind conn = TransportKind::serial;
  std::string port;
  int32_t baud = 115200;
  std::string host = "192.168.1.10";
  int32_t tcpPort = 23;
  FirmwareKind firmware = FirmwareKind::unknown;
  int32_t rxBuffer = 0;
  int32_t pollMs = 200;
  std::array<double, 3> travel{};
  std::vector<double> jogSteps{0.1, 1, 10, 100};
  double jogFeedXY = 2000;
  double jogFeedZ = 600;
  double spindleRpm = 18000;
  double spindleMax = 24000;
  double safeZ = 10;
  double probeThickness = 10;
  double probeFeed = 100;
  double probeDistance = 25;
  double probeRetract = 5;
  double probeLipX = 10;
  double probeLipY = 10;
  double probePlateSize = 55;
  double probeLipDrop = 15;
  bool laser = false;
  bool keyboardJog = false;
  bool stripComments = true;
  bool resetOnConnect = true;
  bool pauseOnToolChange = true;
  bool showEnvelope = true;
  bool showBed = true;
  bool softLimits = true;
  bool keepOutAvoid = true;
  std::vector<std::string> startup;
  int32_t wcs = 0;
  // Parking lifts first, in machine coordinates, so that the tool never crosses clamps or stock at
  // a work height, then stops just inside the homed corner, clear of the limit switches.
  std::vector<MachineMacro> macros{{"Go to park", "G53 G0 Z-1\nG53 G0 X-1 Y-1"}};
  // The controller's motion settings (110, 111, 112, 120, 121, 122, 11) with their value texts.
  std::vector<std::pair<int32_t, std::string>> motion;
  std::string motionSaved;  // local date "yyyy-MM-dd" on which motion was stored
  std::string uid;
  double modified = 0;  // seconds since 1970 of the last change
  bool operator==(const MachineProfile&) const = default;
};

MachineProfile newMachineProfile(std::string name);
// Never fails on content: missing keys and keys of another kind keep their defaults.
MachineProfile machineProfileFromJson(const Json& node);
Json machineProfileToJson(const MachineProfile& p);

// The profiles of the machines file; never empty ("My machine" when the file gives none) and never
// raises for a missing, unreadable or damaged file.
std::vector<MachineProfile> readMachines(const std::string& path);

// The machines file as read, and whether it was read whole: false when the file is there but could
// not be read, is not JSON (a NaN, a cut-off end), is not a list or holds an element that is no
// machine. Such a file must be kept aside before anything is saved over it.
struct MachinesFileRead {
  std::vector<MachineProfile> machines;  // never empty, as readMachines
  bool whole = true;
};
MachinesFileRead readMachinesFile(const std::string& path);
// Writes the file, creating its folder; failures are swallowed.
void saveMachines(const std::string& path, const std::vector<MachineProfile>& machines);

MachineProfile demoCncProfile();
MachineProfile demoLaserProfile();
// Appends each demo machine whose name is not in the list; returns how many.
int addDemoMachines(std::vector<MachineProfile>& machines);
bool hasDemoMachines(const std::vector<MachineProfile>& machines);

// The steps of a typed list ("0.1, 1, 10, 100"): positive, distinct, in typed order; the default
// four when nothing is left.
std::vector<double> parseJogSteps(std::string_view text);

// A default file-name stem from a job's or other name: ASCII letters, digits, space, "-", "." and
// "_" kept, trimmed; "job" when nothing is left.
std::string safeFileStem(std::string_view name);

}  // namespace mirsel
