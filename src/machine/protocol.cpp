/*
 * Gives the display texts of machine states and firmware kinds, and passes number formatting for
 * G-code words on to the shared formatter.
 */
#include "machine/protocol.h"

#include <iterator>

#include "base/floattext.h"

namespace mirsel {

std::string controllerStateName(ControllerState s) {
  // Indexed by the enum's number, so a new state needs its text at the same position.
  static const char* const names[] = {"Disconnected", "Unknown", "Idle", "Run",   "Hold",  "Jog",
                                      "Alarm",        "Door",    "Check", "Home", "Sleep", "Tool"};
  return size_t(s) < std::size(names) ? names[size_t(s)] : "Unknown";
}

std::string firmwareName(FirmwareKind f) {
  switch (f) {
    case FirmwareKind::grbl: return "Grbl";
    case FirmwareKind::grblHal: return "grblHAL";
    default: return "Unknown";
  }
}

std::string formatCoord(double x, int decimals) { return formatFixedTrimmed(x, decimals); }

}  // namespace mirsel
