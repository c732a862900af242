#include "app/seams.h"

#include <unistd.h>

namespace mirsel::seams {

bool defaultRecordCaughtError(AppContext&, const std::string& message) {
  std::string line = "Mirsel: " + message + "\n";
  return ::write(2, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

Help& help() {
  static Help record;
  return record;
}
Print& print() {
  static Print record;
  return record;
}
Clipart& clipart() {
  static Clipart record;
  return record;
}
Services& services() {
  static Services record;
  return record;
}

void resetSeams() {
  help() = Help{};
  print() = Print{};
  clipart() = Clipart{};
  services() = Services{};
}

}  // namespace mirsel::seams
