/*
 * Writes an edited name, description, tags and folder back to a clip on disk. saveClipEdit first
 * rewrites a clip file's own JSON, then moves or renames the file if needed, and last writes the
 * sidecar text of a plain file. The item in memory is updated after those steps, and exceptions
 * from the helpers end in its one catch.
 */
#include "clipart/clipedit.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "document/mirselfile.h"
#include "state/filekinds.h"

namespace mirsel {

namespace {

// A bare file name gives ".", so the result can be listed as a folder.
std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string editFileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension as written (with its dot), and the file name without it.
std::pair<std::string, std::string> splitExtension(const std::string& path) {
  std::string name = editFileName(path);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {name, std::string()};
  // The stem comes first and the extension second, split at the last dot: "rose.v2.svg" gives
  // "rose.v2" and ".svg".
  return {name.substr(0, dot), name.substr(dot)};
}

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool pathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Two plain files such as "rose.svg" and "rose.png" both read "rose.txt". A clip file of the same
// stem does not count, as it holds its own text. With the error code, a folder that cannot be
// opened gives an empty listing and the answer false.
bool sidecarShared(const std::string& path) {
  auto [stem, ext] = splitExtension(path);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folderOf(path), ec)) {
    std::string other = entry.path().filename().string();
    if (other == editFileName(path)) continue;
    auto [otherStem, otherExt] = splitExtension(other);
    const FileKind kind = extensionKind(otherExt);
    if (otherStem == stem && kind != FileKind::clip && isClipItemKind(kind)) return true;
  }
  return false;
}

namespace {

// rename replaces a file already at the target on POSIX systems, so callers must pass a free path.
// It also cannot cross file systems; that ends in the exception.
void moveFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot move " + lastPathPart(from));
}

// The clip's JSON with the edited keys in place, written back through a temporary file: a write cut
// short must never destroy the only copy of the user's clip.
void rewriteClip(const std::string& path, const std::string& name, const std::string& description,
                 const std::vector<std::string>& tags) {
  MirselFile file = readMirselFile(path, "clip");
  // Starting from the stored JSON keeps the keys that are not edited here, and the file's first
  // blob is passed on unchanged.
  Json json = parseMirselJson(file.json);
  if (!json.is_object()) throw FileFormatError("it is not a Mirsel clip file");
  json["name"] = name;
  json["description"] = description;
  json["tags"] = tags;
  saveMirselFile(path, "clip", json, file.firstBlob, {}, {}, {});
}

}  // namespace

ClipEditResult saveClipEdit(ClipItem& item, const std::string& name, const std::string& description,
                            const std::vector<std::string>& tags, const std::string& folder) {
  ClipEditResult result;
  // Clips that are not the user's own are refused with an empty path and an empty status.
  if (!item.own) return result;
  try {
    std::string newName(trimSpace(name));
    if (newName.empty()) newName = item.name;
    auto [stem, ext] = splitExtension(item.path);
    bool clip = fileKindOf(item.path) == FileKind::clip;
    if (clip) rewriteClip(item.path, newName, description, tags);

    std::string path = item.path;
    std::string from = folderOf(item.path);
    std::string target = folder.empty() ? from : folder;
    if (target != from || newName != item.name) {
      // A move to another folder alone keeps the file's stem. Only a changed name gives a new one,
      // made fit for a file name.
      std::string base = newName != item.name ? safeFileName(newName) : stem;
      std::filesystem::create_directories(target);
      std::string newPath = uniqueFilePath(target, base, ext);
      std::string oldSide = sidecarTextPath(item.path);
      // item.path still names the old place here, so the old sidecar is looked up beside the file
      // before it moves.
      bool shared = !clip && pathExists(oldSide) && sidecarShared(item.path);
      moveFile(item.path, newPath);
      if (!clip && pathExists(oldSide)) {
        // A sidecar another file still reads stays where it is; the moved file takes a copy.
        if (shared)
          writeFileReplacing(sidecarTextPath(newPath), readFileBytes(oldSide));
        else
          moveFile(oldSide, sidecarTextPath(newPath));
      }
      path = newPath;
    }
    // Runs on the final path, also when nothing was moved, so an edit of the text alone is saved
    // too.
    if (!clip) writeSidecar(sidecarTextPath(path), description, tags);

    // Reached only when no step threw. A filled result.path is the sign of success for the caller.
    item.path = path;
    item.name = newName;
    item.description = description;
    item.tags = tags;
    result.path = path;
  } catch (const std::exception& e) {
    result.status = "Could not save the clip: " + std::string(e.what());
  }
  return result;
}

}  // namespace mirsel
