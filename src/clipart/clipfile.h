// Clip files and the facts the clipart panel shows about any library file: a clip's JSON inside
// the shared container, the ".txt" sidecar beside plain files, tag text, and the file-naming rules
// every writer of the library follows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace mirsel {

enum class ClipKind : uint8_t { vectors = 0, component = 1, bitmap = 2, model = 3 };

struct ClipInfo {
  std::string name;
  std::string description;
  std::vector<std::string> tags;
  ClipKind kind = ClipKind::vectors;
  bool twoSided = false;
  double size[2] = {0, 0};  // width, height; 0, 0 when not measured
  bool broken = false;      // reading the file failed
  std::string error;        // the reason, empty when not broken
};

// The highest clip format version this program reads.
inline constexpr int kClipFormatVersion = 2;

// "Vectors", "3D component", "Bitmap", "3D model".
std::string clipKindName(ClipKind kind);
// The kind a plain file's extension gives (".mirselclip" reads as vectors here: its JSON decides).
ClipKind clipKindOfExtension(const std::string& path);

// Raises FileFormatError when the JSON is not a clip this version can read.
void checkClip(const Json& json);
// Never raises: a failure is reported as broken with the reason.
ClipInfo readClipInfo(const std::string& path);
// Sets description and appends tags; a missing or unreadable file changes nothing.
void readSidecar(const std::string& path, std::string& description, std::vector<std::string>& tags);
// Replaces the sidecar whole (never torn), or deletes it when description and tags are both empty.
// Raises std::system_error when it cannot be written.
void writeSidecar(const std::string& path, const std::string& description,
                  const std::vector<std::string>& tags);
std::vector<std::string> parseTags(std::string_view text);
// The file name without folder and extension, "_" and "-" read as spaces.
std::string clipDisplayName(const std::string& path);
// The entry a clip pack lists for one clip (the clip file's bytes).
Json clipSummary(std::string_view clipBytes);

// Names of written files.
std::string safeFileName(std::string_view text);
std::string uniqueFilePath(const std::string& folder, const std::string& base, const std::string& ext);
std::string uniqueFolderPath(const std::string& parent, const std::string& name);

}  // namespace mirsel
