// What tests replace in the shell and how they put the program's own back: the examples'
// downloader (app/examples.h) is the one left. Main thread only.
#pragma once

#include "app/examples.h"

namespace mirsel::seams {

// Puts back everything a test replaced.
void resetSeams();

}  // namespace mirsel::seams
