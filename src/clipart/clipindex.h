// Two private caches in the clip cache folder spare the library scan from reading every file on
// each start: "index.json" keeps each library file's ClipInfo with the stamps of the file and of
// its sidecar, and one ".prev" file per library file keeps its thumbnail and outline rings. Both
// are rebuilt silently when damaged or out of date; no failure here ever reaches the user.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "clipart/clipfile.h"
#include "geometry/types.h"
#include "relief/meshexport.h"

namespace mirsel {

struct ClipIndexEntry {
  FileStamp stamp{0, 0};
  FileStamp side{0, 0};  // the sidecar's stamp; zero for a clip file, which has none
  ClipInfo info;
};

struct ClipPreview {
  double size[2] = {0, 0};               // pixels of an image, else millimetres of the content
  std::vector<std::vector<Vec2>> rings;  // outlines in the unit square
  std::string png;
  bool broken = false;
  std::string error;
};

struct ClipIndexLookup {
  bool found = false;
  ClipInfo info;
};

struct ClipPreviewRead {
  bool ok = false;
  ClipPreview preview;
};

// The folder "cache/clipart" of the configuration folder.
std::string clipCacheDir(const std::string& configDir);

// An empty cache folder makes every operation do nothing.
ClipIndexLookup lookupClipIndex(const std::string& cacheDir, const std::string& path, FileStamp stamp,
                                FileStamp side);
void storeClipIndex(const std::string& cacheDir, const std::string& path, FileStamp stamp, FileStamp side,
                    const ClipInfo& info);
// Writes "index.json" when something changed; with prune, first drops the entries of files not
// looked up or stored since the last pruning save, and deletes their previews.
void saveClipIndex(const std::string& cacheDir, bool prune);
// Forgets the loaded index (at exit, and for tests that start from a clean process state).
void releaseClipIndex();

std::string previewFileName(const std::string& path);
ClipPreviewRead readClipPreview(const std::string& cacheDir, const std::string& path, FileStamp stamp);
void writeClipPreview(const std::string& cacheDir, const std::string& path, FileStamp stamp,
                      const ClipPreview& preview);

ClipInfo clipInfoFromJson(const Json& entry);
Json clipInfoToJson(const ClipInfo& info);

}  // namespace mirsel
