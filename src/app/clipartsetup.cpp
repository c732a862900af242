#include "app/clipartsetup.h"

#include <filesystem>

#include "app/seams.h"
#include "clipart/clipcontent.h"
#include "clipart/clipindex.h"
#include "clipart/cliplibrary.h"
#include "clipart/clippack.h"
#include "clipart/clipscan.h"
#include "clipart/clipthumbs.h"
#include "panels/panelhooks.h"
#include "state/appcontext.h"
#include "state/assets.h"
#include "state/settingsseams.h"

namespace mirsel {

namespace {

// The built-in clipart that comes with the program, and the user's own folder.
std::string builtinClipartDir() { return findResourceDir("clipart"); }
std::string userClipartDir(const AppContext& app) { return app.configDir + "/clipart"; }

ClipScanDirs clipScanDirsOf(const AppContext& app) {
  return {builtinClipartDir(), userClipartDir(app), clipCacheDir(app.configDir)};
}

// Copies a file into the selected own folder (else the user's folder) under a free name.
bool addFileToLibrary(AppContext& app, const std::string& path) {
  try {
    ClipLibrary& lib = clipLibrary();
    if (lib.roots.empty()) rescanClipart(clipScanDirsOf(app));
    std::string target =
        lib.selectedFolder && lib.selectedFolder->own ? lib.selectedFolder->path : userClipartDir(app);
    std::string dest = copyIntoLibrary(path, target);
    rescanClipart(clipScanDirsOf(app));
    selectInLibrary(target, dest);
    setStatus(app, "Added " + std::filesystem::path(dest).filename().string() + " to the clipart library");
    return true;
  } catch (const std::exception& e) {
    setStatus(app, "Could not add the file: " + std::string(e.what()));
    return false;
  }
}

bool deleteFolderOfLibrary(AppContext& app, const std::string& path) {
  ClipFolderDeletion d = deleteLibraryFolder(clipLibrary(), path);
  for (const ClipItemPtr& item : d.removed) releaseItemTexture(*item);
  if (!d.status.empty()) setStatus(app, d.status);
  if (d.rescan) requestClipartScan(clipScanDirsOf(app));
  return d.deleted;
}

}  // namespace

void installClipart() {
  startClipartModule();
  settingsSeams().clipartFolder = [](const AppContext& app) { return userClipartDir(app); };
  settingsSeams().rescanClipartLibrary = [](AppContext& app) { rescanClipart(clipScanDirsOf(app)); };
  seams::Clipart& c = seams::clipart();
  // Opened and dropped clips go into the job the way the panel adds them; packs join the library.
  panelHooks().addClipFile = [](AppContext& app, const std::string& path, Vec2 point, bool atPoint) {
    ClipItemPtr item = makeClipItem(path, false, clipCacheDir(app.configDir));
    return addClipToJob(app, *item, point.x, point.y, atPoint);
  };
  panelHooks().addClipPackFile = [](AppContext& app, const std::string& path) { return addClipPack(app, path, ""); };
  c.addFileToClipart = [](AppContext& app, const std::string& path) { addFileToLibrary(app, path); };
  c.deleteClipartFolder = [](AppContext& app, const std::string& path) { deleteFolderOfLibrary(app, path); };
}

void exitClipart() {
  stopClipPackThread();
  stopThumbnailThreads();
  exitClipartModule();
}

}  // namespace mirsel
