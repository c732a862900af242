// Starts the clipart library with the application and stops its scan thread at exit.
#pragma once

namespace mirsel {

// Module start-up; fills the settings seams' clipart folder and rescan, and the shell's clipart
// commands (a file added to the library, a folder deleted, the scan result taken each frame).
void installClipart();
// After the last frame: stops and joins the scan thread.
void exitClipart();

}  // namespace mirsel
