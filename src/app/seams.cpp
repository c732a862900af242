/*
 * Resets the replaceable example downloader by assigning it a default-built value.
 */
#include "app/seams.h"

namespace mirsel::seams {

void resetSeams() {
  exampleDownloader() = {};
}

}  // namespace mirsel::seams
