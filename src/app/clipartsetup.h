// Starts the clipart library with the application and stops its scan thread at exit.
#pragma once

namespace mirsel {

// Module start-up; fills the settings seams' clipart folder and rescan, and the panels' hooks that
// take opened or dropped clips into the job and clip packs into the library.
void installClipart();

// After the last frame: stops and joins the scan thread.
void exitClipart();

}  // namespace mirsel
