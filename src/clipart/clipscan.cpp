/*
 * Rebuilds the clip library away from the main thread and swaps the finished tree in on it.
 * requestClipartScan stores the folders and raises a generation number; the worker, started by the
 * first request, copies both, scans without the lock and leaves the tree in one shared slot.
 * pollClipartScan empties that slot on the main thread, merges the trees and selects by path
 * again. The slot, the generations and the stop flag are shared under one mutex, while the
 * progress counters are atomics that can be read without it.
 */
#include "clipart/clipscan.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "clipart/clipindex.h"

namespace mirsel {

namespace {

struct ClipScanState {
  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  bool stop = false;
  ClipScanDirs request;
  int64_t requested = 0;
  int64_t finished = 0;
  std::optional<std::vector<ClipFolderPtr>> published;
  std::atomic<bool> busy{false};
  std::atomic<int> total{0};
  std::atomic<int> done{0};
  std::atomic<int> scans{0};
  int applied = 0;  // main thread only
  // A process that never called the module's exit (a test) still ends with the thread joined.
  ~ClipScanState() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

ClipScanState& scanState() {
  static ClipScanState state;
  return state;
}

int onlineProcessors() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

void scanWorker() {
  ClipScanState& st = scanState();
  int64_t handled = 0;
  for (;;) {
    ClipScanDirs dirs;
    int64_t generation = 0;
    {
      std::unique_lock lock(st.mutex);
      st.wake.wait(lock, [&] { return st.stop || st.requested != handled; });
      if (st.stop) return;
      // Taking the newest number skips those between: with scan 1 running and requests 2 and 3
      // made meanwhile, the next round takes 3 and 2 never runs. The folders are copied under the
      // same lock, so they belong to that number.
      generation = handled = st.requested;
      dirs = st.request;
    }
    std::vector<ClipFolderPtr> roots;
    try {
      ClipScanHooks& hooks = clipScanHooks();
      int processors = hooks.processors ? hooks.processors() : onlineProcessors();
      ClipInfoReader reader = hooks.reader ? hooks.reader : ClipInfoReader(readClipInfo);
      roots = scanLibrary(dirs.builtin, dirs.user, dirs.cache, processors, reader, {&st.total, &st.done});
    } catch (...) {
      // A scan that fails as a whole publishes an empty library rather than ending the thread.
      roots.clear();
    }
    std::lock_guard lock(st.mutex);
    st.published = std::move(roots);
    st.finished = generation;
    // Stays busy when a newer request came in during the scan: finishing 1 while requested is 3
    // leaves the flag set until 3 is published.
    if (st.requested == generation) st.busy = false;
    ++st.scans;
  }
}

}  // namespace

ClipFolder* findFolder(const std::vector<ClipFolderPtr>& folders, const std::string& path) {
  for (const ClipFolderPtr& f : folders) {
    if (f->path == path) return f.get();
    if (ClipFolder* found = findFolder(f->children, path)) return found;
  }
  return nullptr;
}

ClipLibrary& clipLibrary() {
  static ClipLibrary library;
  return library;
}

void selectInLibrary(const std::string& folderPath, const std::string& clipPath) {
  ClipLibrary& lib = clipLibrary();
  lib.selectedFolder = findFolder(lib.roots, folderPath);
  if (!lib.selectedFolder && !lib.roots.empty()) lib.selectedFolder = lib.roots.back().get();
  lib.selectedClip = nullptr;
  if (lib.selectedFolder)
    for (const ClipItemPtr& item : lib.selectedFolder->items)
      if (item->path == clipPath) lib.selectedClip = item;
}

bool pollClipartScan() {
  std::optional<std::vector<ClipFolderPtr>> roots = takeClipartScan();
  if (!roots) return false;
  ClipLibrary& lib = clipLibrary();
  // The paths are copied out first because selectedFolder is a bare pointer into the tree that is
  // about to be replaced.
  std::string folder = lib.selectedFolder ? lib.selectedFolder->path : std::string();
  std::string clip = lib.selectedClip ? lib.selectedClip->path : std::string();
  mergeClipScan(lib.roots, *roots);
  lib.roots = std::move(*roots);
  selectInLibrary(folder, clip);
  ++scanState().applied;
  return true;
}

void rescanClipart(const ClipScanDirs& dirs) {
  requestClipartScan(dirs);
  // Polls so that a result published between two looks is never missed.
  for (;;) {
    bool applied = pollClipartScan();
    if (applied && !clipartScanBusy()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ClipScanHooks& clipScanHooks() {
  static ClipScanHooks hooks;
  return hooks;
}

void startClipartModule() {
  ClipScanState& st = scanState();
  std::lock_guard lock(st.mutex);
  st.stop = false;
  st.published.reset();
  st.scans = 0;
  st.applied = 0;
}

void exitClipartModule() {
  ClipScanState& st = scanState();
  {
    std::lock_guard lock(st.mutex);
    st.stop = true;
  }
  st.wake.notify_all();
  // Joined without the lock, which the worker needs to see stop or to publish. A running scan is
  // not interrupted, so this waits for its end.
  if (st.thread.joinable()) st.thread.join();
  {
    std::lock_guard lock(st.mutex);
    st.published.reset();
    // A new worker counts from 0, so a number left at 3 would make it scan the old request at
    // once.
    st.requested = st.finished = 0;
    st.applied = 0;
    st.busy = false;
    st.stop = false;
  }
  clipLibrary() = ClipLibrary{};
  releaseClipIndex();
}

void requestClipartScan(const ClipScanDirs& dirs) {
  std::error_code ec;
  if (!dirs.user.empty()) std::filesystem::create_directories(dirs.user, ec);
  ClipScanState& st = scanState();
  {
    std::lock_guard lock(st.mutex);
    // A joined thread is no longer joinable, so the first request after an exit starts a new one.
    if (!st.thread.joinable()) st.thread = std::thread(scanWorker);
    ++st.requested;
    st.request = dirs;
    st.busy = true;
  }
  st.wake.notify_one();
}

std::optional<std::vector<ClipFolderPtr>> takeClipartScan() {
  ClipScanState& st = scanState();
  std::lock_guard lock(st.mutex);
  std::optional<std::vector<ClipFolderPtr>> out = std::move(st.published);
  // Moving from an optional leaves it engaged with a moved-from vector; without the reset the next
  // call would hand that out as a fresh scan.
  st.published.reset();
  return out;
}

bool clipartScanBusy() { return scanState().busy; }
int clipartScanTotal() { return scanState().total; }
int clipartScanDone() { return scanState().done; }
int clipartScansRun() { return scanState().scans; }
int clipartScansApplied() { return scanState().applied; }

bool clipartScanRequested() {
  ClipScanState& st = scanState();
  std::lock_guard lock(st.mutex);
  return st.requested > 0;
}

}  // namespace mirsel
