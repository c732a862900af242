// Clip packs: one ".mirselclips" file carrying up to 64 clip files with a name, a description,
// tags and a montage of the first clips' previews. Reading, writing and the montage; exporting the
// clips the Export Clip Pack dialog prepared; and adding a pack to the library, unpacked into a
// folder of its own on the pack thread and reported by the main thread once per frame.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clipart/cliplibrary.h"
#include "codecs/image.h"

namespace mirsel {

struct AppContext;

inline constexpr int kClipPackMaxClips = 64;
inline constexpr int kClipPackFormatVersion = 1;
// The montage's side, and how many clips it shows at most.
inline constexpr int kClipPackPreviewSize = 512;
inline constexpr int kClipPackPreviewClips = 9;

struct ClipPack {
  std::string name;
  std::string description;
  std::vector<std::string> tags;
  std::vector<std::string> clips;  // whole clip files, in pack order
};

// Raises FileFormatError for a file that is no pack, is newer or lost its clips, and the container
// reader's and file layer's errors. fallbackName stands in for an empty or blank "name".
ClipPack readClipPack(const std::string& path);
ClipPack readClipPackBytes(std::string_view bytes, const std::string& fallbackName);
// The pack file's bytes; ValueError for no clips or more than 64, the clip readers' errors for a
// clip that cannot be unpacked or summarised.
std::string packClipFiles(const std::vector<std::string>& clips, const std::string& name,
                          const std::string& description, const std::vector<std::string>& tags);
// The montage of the previews on an n x n transparent canvas (RGBA).
Image packPreview(const std::vector<std::string>& pngs, int n);
// The picture (RGBA) scaled into the rectangle at its aspect, centred, area-sampled.
void drawFitted(ImageData& canvas, const ImageData& picture, double x, double y, double w, double h);
// count pictures in rows rows: the first rows take the extra ones.
std::vector<int> splitIntoRows(int count, int rows);
// The picture cut to its pixels whose alpha is above 8, as RGBA; null when there are none.
Image cropToOpaque(const Image& picture);

// What the Export Clip Pack dialog prepared: the clip files and the texts typed (main thread).
struct ClipPackDraft {
  std::vector<std::string> clips;
  std::string name;
  std::string description;
  std::string tags;  // as typed, comma separated
};
ClipPackDraft& clipPackDraft();
// Today's local date as "2026-01-02".
std::string localDateText();
// Writes the draft's first 64 clips to path (".mirselclips" appended when missing), replacing a
// file there whole; a failure goes to the status line. True when written.
bool exportClipPack(AppContext& app, const std::string& path);

// Adding a pack to the library.
struct AddPackResult {
  std::string packPath;
  std::string libraryDir;
  std::string folderPath;
  int count = 0;
  std::string error;
  ClipFolderPtr folder;
};
using PackProgressFn = std::function<void(const std::string& name, int done, int total)>;
// Unpacks into a new folder under libraryDir, named after the pack; (folder, files written).
std::pair<std::string, std::vector<std::string>> unpackClipPack(const std::string& packPath,
                                                                const std::string& libraryDir,
                                                                const PackProgressFn& progress);
// Queues a pack (an empty libraryFolder: the user's clipart folder); false when it is not there.
bool addClipPack(AppContext& app, const std::string& path, const std::string& libraryFolder);
// Once per frame: the finished packs put into the library and reported.
void collectPackResults(AppContext& app);

// What the panel shows while packs are added.
struct ClipPackActivity {
  bool busy = false;
  std::string name;
  int done = 0;
  int total = 0;
};
ClipPackActivity clipPackActivity();
// Packs queued and not yet reported.
int clipPacksPending();
// Wakes and joins the pack thread and forgets its queues (module exit).
void stopClipPackThread();

}  // namespace mirsel
