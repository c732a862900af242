#include "machine/protocol.h"

#include <iterator>

#include "base/floattext.h"

namespace mirsel {

std::string controllerStateName(ControllerState s) {
  static const char* const names[] = {"Disconnected", "Unknown", "Idle", "Run",   "Hold",  "Jog",
                                      "Alarm",        "Door",    "Check", "Home", "Sleep", "Tool"};
  return s < std::size(names) ? names[s] : "Unknown";
}

std::string firmwareName(FirmwareKind f) {
  switch (f) {
    case fwGrbl: return "Grbl";
    case fwGrblHal: return "grblHAL";
    default: return "Unknown";
  }
}

std::string formatCoord(double x, int decimals) { return formatFixedTrimmed(x, decimals); }

}  // namespace mirsel
