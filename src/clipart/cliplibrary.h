// The library as folder trees: walking the built-in and the user's clipart folders into ClipFolders
// of ClipItems (infos from the clip index, read from the file only on a miss), and the file
// operations on the user's own folders.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clipart/clipedit.h"

namespace mirsel {

struct ClipFolder;
using ClipFolderPtr = std::shared_ptr<ClipFolder>;

struct ClipFolder {
  std::string name;
  std::string path;
  bool own = false;
  std::vector<ClipItemPtr> items;
  std::vector<ClipFolderPtr> children;
  bool expanded = false;
};

// A file the walk found, for the readers to fill in later.
struct ClipScanJob {
  ClipFolder* folder = nullptr;
  std::string path;
};

// Folders deeper than this below a root are not part of the library.
inline constexpr int kClipMaxDepth = 8;

// The walk alone: no file is opened. Links, to files and folders alike, are left out.
ClipFolderPtr scanFolder(const std::string& path, bool own, int depth, std::vector<ClipScanJob>& jobs);
// The walk and every item made on the calling thread.
ClipFolderPtr scanFolderNow(const std::string& path, bool own, int depth, const std::string& cacheDir);
ClipItemPtr makeClipItem(const std::string& path, bool own, const std::string& cacheDir);
ClipItemPtr newClipItem(const std::string& path, const ClipInfo& info, bool own, FileStamp stamp);
FileStamp sideStamp(const std::string& path);

// Reads the infos of paths, on the calling thread and on `extra` more threads when more than 7 files
// are to be read; done counts finished files. The opener reads one file (readClipInfo by default).
using ClipInfoReader = std::function<ClipInfo(const std::string& path)>;
std::vector<ClipInfo> readClipInfos(const std::vector<std::string>& paths, int processors,
                                    const ClipInfoReader& reader, int* threadsStarted = nullptr);
// clamp(processors - 1, 0, 3) for more than 7 misses, else 0.
int clipReaderThreads(size_t misses, int processors);

// One whole scan of both roots ("Mirsel clipart" built in, then "My clipart"; a root whose folder
// is missing is left out): the walk, index lookups, the misses read (in parallel past 7), stored
// unless broken, and the index saved with pruning. What the scan thread runs for each request.
struct ClipScanProgress {
  std::atomic<int>* total = nullptr;
  std::atomic<int>* done = nullptr;
};
std::vector<ClipFolderPtr> scanLibrary(const std::string& builtinDir, const std::string& userDir,
                                       const std::string& cacheDir, int processors,
                                       const ClipInfoReader& reader, ClipScanProgress progress = {});

// The library's roots and what the user selected in them.
struct ClipLibrary {
  std::vector<ClipFolderPtr> roots;
  ClipFolder* selectedFolder = nullptr;
  ClipItemPtr selectedClip;
};

// Carries the old tree over into a fresh scan: an unchanged item (same path and stamp, not broken)
// stays the same object, with its loaded content and thumbnail, taking the fresh facts; sub-folders
// keep the user's open or closed state, roots open as the scan made them.
void mergeClipScan(const std::vector<ClipFolderPtr>& old, std::vector<ClipFolderPtr>& fresh);

// Copies a file (a link followed to its target) into folder, made when missing, under a name no
// file there has: photo.png, then photo 2.png. The extension is lower-cased. Raises on failure.
std::string copyIntoLibrary(const std::string& source, const std::string& folder);

// Folder names in ASCII order ignoring case.
bool compareFolderNames(const std::string& a, const std::string& b);
// (clips, folders) in a folder's tree, itself not counted.
std::pair<int, int> countFolder(const ClipFolder& folder);

struct ClipFolderDeletion {
  bool deleted = false;
  bool rescan = false;  // the disk may no longer match the tree
  std::string status;
  std::vector<ClipItemPtr> removed;  // their textures are to be released
};
// Deletes an own folder that is not a root, its files and sub-folders from disk; a link inside is
// removed as a link, never followed.
ClipFolderDeletion deleteLibraryFolder(ClipLibrary& library, const std::string& path);

}  // namespace mirsel
