#include "app/clipartsetup.h"

#include "clipart/clipcontent.h"
#include "clipart/clipdialog.h"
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

// The built-in clipart that comes with the program.
std::string builtinClipartDir() { return findResourceDir("clipart"); }

ClipScanDirs clipScanDirsOf(const AppContext& app) {
  return {builtinClipartDir(), userClipartDir(app), clipCacheDir(app.configDir)};
}

}  // namespace

void installClipart() {
  startClipartModule();
  settingsSeams().clipartFolder = [](const AppContext& app) { return userClipartDir(app); };
  settingsSeams().rescanClipartLibrary = [](AppContext& app) { rescanClipart(clipScanDirsOf(app)); };
  // Opened and dropped clips go into the job the way the panel adds them; packs join the library.
  panelHooks().addClipFile = [](AppContext& app, const std::string& path, Vec2 point, bool atPoint) {
    ClipItemPtr item = makeClipItem(path, false, clipCacheDir(app.configDir));
    return addClipToJob(app, *item, point.x, point.y, atPoint);
  };
  panelHooks().addClipPackFile = [](AppContext& app, const std::string& path) { return addClipPack(app, path, ""); };
}

void exitClipart() {
  stopClipPackThread();
  stopThumbnailThreads();
  exitClipartModule();
}

}  // namespace mirsel
