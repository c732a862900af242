// The library scan thread: one long-lived thread serves scan requests, newest first, and publishes
// each finished tree for the main thread to take once per frame. Exit stops and joins it.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "clipart/cliplibrary.h"

namespace mirsel {

// What a scan reads; tests replace the processor count and the file reader.
struct ClipScanHooks {
  std::function<int()> processors;  // online processors
  ClipInfoReader reader;            // reads one library file's info
};
ClipScanHooks& clipScanHooks();

struct ClipScanDirs {
  std::string builtin;
  std::string user;
  std::string cache;
};

// Module start-up and exit: exit wakes and joins the scan thread and forgets the clip index.
void startClipartModule();
void exitClipartModule();

// Returns at once; the thread starts with the first request. Requests made during a scan merge.
void requestClipartScan(const ClipScanDirs& dirs);
// The newest finished scan's roots, once; none while nothing new is published.
std::optional<std::vector<ClipFolderPtr>> takeClipartScan();
// Requested and not yet published.
bool clipartScanBusy();
int clipartScanTotal();
int clipartScanDone();
// The library the panel shows (main thread only).
ClipLibrary& clipLibrary();
// Takes a published scan into the library (the selection kept by path, else the last root); true
// when one was applied.
bool pollClipartScan();
// Requests a scan and returns when its result is applied.
void rescanClipart(const ClipScanDirs& dirs);
// Depth first, each folder before its sub-folders, by exact path.
ClipFolder* findFolder(const std::vector<ClipFolderPtr>& folders, const std::string& path);
// Selects the folder of this path and, in it, the item of clipPath.
void selectInLibrary(const std::string& folderPath, const std::string& clipPath);

// How many scans the thread has finished since start-up.
int clipartScansRun();
// Whether a scan was ever asked for since start-up, and how many results the main thread has
// taken into the library.
bool clipartScanRequested();
int clipartScansApplied();

}  // namespace mirsel
