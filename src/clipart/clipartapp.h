// The clipart library as the application uses it: its folders, the scan requested and its result
// taken each frame, and the file commands that report in the status line.
#pragma once

#include <string>

#include "clipart/cliplibrary.h"
#include "clipart/clipscan.h"

namespace mirsel {

struct AppContext;

// The built-in clipart that comes with the program, and the user's own folder.
std::string builtinClipartDir();
std::string userClipartDir(const AppContext& app);
ClipScanDirs clipScanDirsOf(const AppContext& app);

// The library the panel shows (main thread only).
ClipLibrary& clipLibrary();

void requestClipartScan(AppContext& app);
// Takes a published scan into the library; true when one was applied.
bool pollClipartScan(AppContext& app);
// Requests a scan and returns when its result is applied.
void rescanClipart(AppContext& app);

// Copies a file into the selected own folder (else the user's folder) under a free name.
bool addFileToLibrary(AppContext& app, const std::string& path);
bool deleteLibraryFolder(AppContext& app, const std::string& path);

}  // namespace mirsel
