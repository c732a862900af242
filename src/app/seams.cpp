#include "app/seams.h"

#include "state/appcontext.h"

namespace mirsel::seams {

void sayNotInThisBuild(AppContext& app, const std::string& what) {
  const std::string text = what + " is not in this build of Mirsel.";
  setStatus(app, text);
  showMessage(app, "Not in This Build", text);
}

void helpNotInThisBuild(AppContext& app, int) { sayNotInThisBuild(app, "Mirsel Help"); }

void helpTopicNotInThisBuild(AppContext& app, const std::string& topic) {
  if (topic == "keyboard-shortcuts") sayNotInThisBuild(app, "The help page of keyboard shortcuts");
  else sayNotInThisBuild(app, "Mirsel Help");
}



Help& help() {
  static Help record;
  return record;
}
Print& print() {
  static Print record;
  return record;
}

void resetSeams() {
  help() = Help{};
  print() = Print{};
  exampleDownloader() = {};
}

}  // namespace mirsel::seams
