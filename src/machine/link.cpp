/*
 * Turns connection and job states into fixed texts, with the enum's number as the table index, and
 * supplies the seconds clock of the link.
 */
#include "machine/link.h"

#include <chrono>
#include <iterator>

namespace mirsel {

std::string connectionStateLabel(ConnectionState s) {
  // The order must follow the enum's numbers, as must the table in jobStateLabel.
  static const char* const names[] = {"csDisconnected", "csConnecting", "csConnected"};
  return size_t(s) < std::size(names) ? names[size_t(s)] : "";
}

std::string jobStateLabel(JobState s) {
  static const char* const names[] = {"Idle", "Running", "Paused", "Stopping", "Done", "Failed", "Stopped"};
  return size_t(s) < std::size(names) ? names[size_t(s)] : "";
}

double controllerClock() {
  using Clock = std::chrono::steady_clock;
  // Set once, by the first call, which therefore returns about 0.
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace mirsel
