#include "app/seams.h"

#include "state/appcontext.h"

namespace mirsel::seams {

void sayNotInThisBuild(AppContext& app, const std::string& what) {
  const std::string text = what + " is not in this build of Mirsel.";
  setStatus(app, text);
  showMessage(app, "Not in This Build", text);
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
