#include "app/seams.h"

#include "state/appcontext.h"

namespace mirsel::seams {

Print& print() {
  static Print record;
  return record;
}

void resetSeams() {
  print() = Print{};
  exampleDownloader() = {};
}

}  // namespace mirsel::seams
