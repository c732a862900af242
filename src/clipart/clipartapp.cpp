/*
 * Keeps one shared clipart library in step with the folders on disk. A scan is requested, its
 * published result is taken by pollClipartScan, and applyScan swaps in the new folder tree and
 * finds the old selection again by path. Adding a file waits for its scan so that the new clip can
 * be selected at once, while deleting a folder leaves the result to a later poll.
 */
#include "clipart/clipartapp.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/text.h"
#include "clipart/clipindex.h"
#include "clipart/clipscan.h"
#include "state/appcontext.h"
#include "state/assets.h"

namespace mirsel {

namespace {

// Searches depth first, a folder before its children. The pointer returned points into the tree,
// so it is good only until the roots are replaced.
ClipFolder* findFolder(const std::vector<ClipFolderPtr>& folders, const std::string& path) {
  for (const ClipFolderPtr& f : folders) {
    if (f->path == path) return f.get();
    if (ClipFolder* found = findFolder(f->children, path)) return found;
  }
  return nullptr;
}

void applyScan(std::vector<ClipFolderPtr> roots) {
  ClipLibrary& lib = clipLibrary();
  // The paths are copied before the roots are replaced, because the selected folder is a plain
  // pointer into the old tree.
  std::string selectedFolder = lib.selectedFolder ? lib.selectedFolder->path : std::string();
  std::string selectedClip = lib.selectedClip ? lib.selectedClip->path : std::string();
  lib.roots = std::move(roots);
  lib.selectedFolder = findFolder(lib.roots, selectedFolder);
  // When the old folder is gone the last root is selected; with no roots the selection stays null.
  if (!lib.selectedFolder && !lib.roots.empty()) lib.selectedFolder = lib.roots.back().get();
  lib.selectedClip = nullptr;
  if (lib.selectedFolder)
    for (const ClipItemPtr& item : lib.selectedFolder->items)
      if (item->path == selectedClip) lib.selectedClip = item;
}

}  // namespace

std::string builtinClipartDir() { return findResourceDir("clipart"); }

std::string userClipartDir(const AppContext& app) { return app.configDir + "/clipart"; }

ClipScanDirs clipScanDirsOf(const AppContext& app) {
  return {builtinClipartDir(), userClipartDir(app), clipCacheDir(app.configDir)};
}

ClipLibrary& clipLibrary() {
  static ClipLibrary library;
  return library;
}

void requestClipartScan(AppContext& app) { requestClipartScan(clipScanDirsOf(app)); }

bool pollClipartScan(AppContext&) {
  std::optional<std::vector<ClipFolderPtr>> roots = takeClipartScan();
  if (!roots) return false;
  applyScan(std::move(*roots));
  return true;
}

void rescanClipart(AppContext& app) {
  requestClipartScan(app);
  // Polls so that a result published between two looks is never missed.
  for (;;) {
    bool applied = pollClipartScan(app);
    // A result applied while another scan is still busy may be out of date, so the loop goes on
    // until one is applied and nothing is running. The calling thread is held meanwhile.
    if (applied && !clipartScanBusy()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool addFileToLibrary(AppContext& app, const std::string& path) {
  try {
    ClipLibrary& lib = clipLibrary();
    if (lib.roots.empty()) rescanClipart(app);
    // Kept as a path, not a folder pointer, since the rescan below replaces the whole tree.
    std::string target =
        lib.selectedFolder && lib.selectedFolder->own ? lib.selectedFolder->path : userClipartDir(app);
    std::filesystem::path source(path);
    std::filesystem::create_directories(target);
    std::string dest = uniqueFilePath(target, source.stem().string(), lowerText(source.extension().string()));
    // canonical resolves links and throws when the source is missing; copy_file throws rather than
    // overwrite an existing file. Both end in the status line through the catch below.
    std::filesystem::copy_file(std::filesystem::canonical(source), dest);
    rescanClipart(app);
    // The scan restored the earlier selection, so the folder that received the file is looked up
    // in the new tree, then the clip by its path.
    lib.selectedFolder = findFolder(lib.roots, target);
    lib.selectedClip = nullptr;
    if (lib.selectedFolder)
      for (const ClipItemPtr& item : lib.selectedFolder->items)
        if (item->path == dest) lib.selectedClip = item;
    setStatus(app, "Added " + std::filesystem::path(dest).filename().string() + " to the clipart library");
    return true;
  } catch (const std::exception& e) {
    setStatus(app, "Could not add the file: " + std::string(e.what()));
    return false;
  }
}

bool deleteLibraryFolder(AppContext& app, const std::string& path) {
  ClipFolderDeletion d = deleteLibraryFolder(clipLibrary(), path);
  if (!d.status.empty()) setStatus(app, d.status);
  // Only requested, not waited for: the tree changes when pollClipartScan next takes a result.
  if (d.rescan) requestClipartScan(app);
  return d.deleted;
}

}  // namespace mirsel
