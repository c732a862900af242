/*
 * Brings the clipart library in memory and the user's files on disk together: waits for the first
 * read, adds a file or pack, and deletes a folder. Results go to the status line, and changes on
 * disk are followed by a rescan where one is needed.
 */
#include "clipart/clipfileops.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/fileio.h"
#include "base/text.h"
#include "clipart/clipdialog.h"
#include "clipart/clipindex.h"
#include "clipart/cliplibrary.h"
#include "clipart/clippack.h"
#include "clipart/clipscan.h"
#include "clipart/clipthumbs.h"
#include "state/appcontext.h"
#include "state/assets.h"
#include "state/filekinds.h"
#include "state/placement.h"

namespace mirsel {

void ensureClipartRead(AppContext& app) {
  // A library that has roots has been read (a caller may have set the tree itself).
  if (!clipLibrary().roots.empty()) return;
  // A scan already requested is waited for rather than started again. The loop below blocks the
  // caller, sleeping 1 ms whenever a poll brings nothing.
  if (!clipartScanRequested())
    requestClipartScan({findResourceDir("clipart"), userClipartDir(app), clipCacheDir(app.configDir)});
  while (clipartScansApplied() == 0)
    if (!pollClipartScan()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool addFileToLibrary(AppContext& app, const std::string& path) {
  try {
    // Needed before the selected folder is read, since that choice comes from the library tree.
    ensureClipartRead(app);
    const ClipLibrary& lib = clipLibrary();
    const std::string target =
        lib.selectedFolder && lib.selectedFolder->own ? lib.selectedFolder->path : userClipartDir(app);
    if (fileKindOf(path) == FileKind::clipPack)
      return addClipPack(app, path, target);
    const std::string dest = copyIntoLibrary(path, target);
    rescanAndSelect(app, target, dest);
    revealPanel(app, "clipitems");
    setStatus(app, "Added " + lastPathPart(dest) + " to the clipart library");
    // The edit dialog opens only if the rescan really selected the new file.
    if (clipLibrary().selectedClip && clipLibrary().selectedClip->path == dest)
      openEditClip(app, clipLibrary().selectedClip);
    return true;
  } catch (const std::exception& e) {
    setStatus(app, "Could not add the file: " + std::string(e.what()));
    return false;
  }
}

bool deleteLibraryFolder(AppContext& app, const std::string& path) {
  // The library argument picks the other overload, so this is no recursion.
  ClipFolderDeletion d = deleteLibraryFolder(clipLibrary(), path);
  // The result still holds the removed items, so their textures can be released after the
  // deletion.
  for (const ClipItemPtr& item : d.removed) releaseItemTexture(*item);
  if (!d.status.empty()) setStatus(app, d.status);
  if (d.rescan) requestClipartScan({findResourceDir("clipart"), userClipartDir(app), clipCacheDir(app.configDir)});
  if (d.deleted) app.redrawRequested = true;
  return d.deleted;
}

}  // namespace mirsel
