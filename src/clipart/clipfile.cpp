/*
 * Reads and checks clip JSON, keeps the description and tags of plain library files in text
 * sidecars, and chooses names for new files and folders. readClipInfo splits by file kind: a clip
 * goes through readClipJsonInto and checkClip, and a failure there becomes a broken record; other
 * files take their facts from the extension and the sidecar. writeSidecar ends its text with the
 * "Tags:" line that readSidecar picks out, and parseTags splits it. Nothing is remembered between
 * calls.
 */
#include "clipart/clipfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/lines.h"
#include "base/text.h"
#include "document/mirselfile.h"
#include "relief/meshexport.h"
#include "state/filekinds.h"

namespace mirsel {

namespace {

// White space as tag text and descriptions trim it (space, tab, vertical tab, CR, LF, form feed).
std::string_view trimClipSpace(std::string_view s) {
  // The range from tab to CR covers codes 9 to 13. The result is a view into the caller's text, so
  // it must be copied before that text goes away.
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string fileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool pathTaken(const std::string& path, bool foldersToo) {
  // lstat looks at a link itself, so a link whose target is gone still counts as taken. Any lstat
  // failure reads as free.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return foldersToo || !S_ISDIR(st.st_mode);
}

void readClipJsonInto(const std::string& path, ClipInfo& info) {
  Json json = readMirselJson(path, "clip");
  // Runs before any field is filled, so JSON that is refused leaves info with only its defaults
  // and the name from the path.
  checkClip(json);
  // A missing or non-string name leaves the one readClipInfo took from the path.
  if (const Json* name = jsonGet(json, "name"); name && name->is_string()) info.name = name->get<std::string>();
  info.description = jsonString(json, "description");
  if (const Json* tags = jsonArray(json, "tags"); tags && tags->is_array()) {
    for (const Json& t : *tags)
      if (t.is_string()) info.tags.push_back(t.get<std::string>());
  }
  // Any kind other than "component", a missing one included, reads as vectors.
  info.kind = jsonString(json, "kind") == "component" ? ClipKind::component : ClipKind::vectors;
  info.twoSided = jsonHas(json, "backComponent");
  info.size[0] = jsonNumber(json, "width");
  info.size[1] = jsonNumber(json, "height");
}

}  // namespace

std::string clipKindName(ClipKind kind) {
  switch (kind) {
    case ClipKind::vectors: return "Vectors";
    case ClipKind::component: return "3D component";
    case ClipKind::bitmap: return "Bitmap";
    case ClipKind::model: return "3D model";
  }
  return "Vectors";
}

ClipKind clipKindOfExtension(const std::string& path) {
  switch (fileKindOf(path)) {
    case FileKind::image: return ClipKind::bitmap;
    case FileKind::model: return ClipKind::model;
    default: return ClipKind::vectors;
  }
}

void checkClip(const Json& json) {
  if (!json.is_object() || jsonString(json, "format") != "mirselclip")
    throw FileFormatError("it is not a Mirsel clip file");
  // The version is read as a 64-bit number so that a huge one is refused as newer, not as damaged.
  const Json* v = jsonGet(json, "version");
  // A missing version, or one that is not a whole number, is accepted.
  if (v && v->is_number_integer()) {
    // Split by sign because a value such as 9223372036854775808 would turn negative as int64_t and
    // pass as an old version. With the limit at 2, version 2 passes and 3 is refused.
    bool above = v->is_number_unsigned() ? v->get<uint64_t>() > uint64_t{kClipFormatVersion}
                                         : v->get<int64_t>() > kClipFormatVersion;
    if (above)
      throw FileFormatError("it was saved by a newer version of Mirsel (clip format " + v->dump() +
                            "; this version reads up to " + std::to_string(kClipFormatVersion) + ")");
  }
}

ClipInfo readClipInfo(const std::string& path) {
  ClipInfo info;
  // Set before reading, so even a broken clip has a name to show.
  info.name = clipDisplayName(path);
  if (fileKindOf(path) == FileKind::clip) {
    try {
      readClipJsonInto(path, info);
    } catch (...) {
      info.broken = true;
      info.error = loadErrorText(std::current_exception());
    }
    return info;
  }
  info.kind = clipKindOfExtension(path);
  readSidecar(sidecarTextPath(path), info.description, info.tags);
  return info;
}

void readSidecar(const std::string& path, std::string& description, std::vector<std::string>& tags) {
  std::string text;
  try {
    if (!isRegularFile(path)) return;
    text = readFileBytes(path);
  } catch (const std::exception&) {
    return;
  }
  std::string collected;
  bool first = true;
  for (std::string_view line : splitLines(text)) {
    std::string_view trimmed = trimClipSpace(line);
    // Only the first five characters are compared, in any letter case: "TAGS: rose, leaf" adds
    // rose and leaf. Several such lines add up, and none of them enters the description.
    if (lowerText(trimmed.substr(0, 5)) == "tags:") {
      for (std::string& t : parseTags(trimmed.substr(5))) tags.push_back(std::move(t));
      continue;
    }
    if (!first) collected += '\n';
    // The untrimmed line is kept, so indentation and blank lines inside the description survive;
    // only the ends of the whole text are trimmed.
    collected += line;
    first = false;
  }
  description = std::string(trimClipSpace(collected));
}

void writeSidecar(const std::string& path, const std::string& description,
                  const std::vector<std::string>& tags) {
  // Trimmed before the test below, so a description of white space alone counts as empty and can
  // lead to deletion.
  std::string d(trimClipSpace(description));
  if (d.empty() && tags.empty()) {
    // ENOENT means there was no sidecar, which is already the wanted state.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      throw std::system_error(errno, std::generic_category(), "cannot delete " + path);
    return;
  }
  // "Red rose" with the tags flower and garden becomes the line "Red rose" followed by "Tags:
  // flower, garden".
  std::string text = d;
  if (!tags.empty()) {
    if (!d.empty()) text += '\n';
    text += "Tags: ";
    for (size_t i = 0; i < tags.size(); ++i) text += (i ? ", " : "") + tags[i];
  }
  text += '\n';
  // A sidecar holds words the user typed: replaced whole so a failed write never leaves half of it.
  writeFileReplacing(path, text);
}

std::vector<std::string> parseTags(std::string_view text) {
  std::vector<std::string> tags;
  for (std::string_view piece : splitText(text, ',')) {
    std::string_view t = trimClipSpace(piece);
    if (t.empty()) continue;
    // The comparison respects case and the first occurrence keeps its place: "a, ,b,a" gives a and
    // b, while Rose and rose stay two tags.
    bool seen = false;
    for (const std::string& have : tags) seen = seen || have == t;
    if (!seen) tags.emplace_back(t);
  }
  return tags;
}

std::string clipDisplayName(const std::string& path) {
  std::string name = fileNameOf(path);
  // Only the last extension goes: "old_rose-2.v1.svg" becomes "old rose 2.v1".
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  for (char& c : name)
    if (c == '_' || c == '-') c = ' ';
  return name;
}

Json clipSummary(std::string_view clipBytes) {
  MirselFile file = unpackMirsel(clipBytes, "clip");
  Json json = parseMirselJson(file.json);
  Json out = Json::object();
  out["name"] = jsonString(json, "name", "Clip");
  out["kind"] = jsonString(json, "kind", "vectors");
  // Sizes pass through as written, so a pack lists them in the clip's own form.
  for (const char* key : {"width", "height"}) {
    const Json* v = jsonGet(json, key);
    out[key] = v && v->is_number() ? *v : Json(0);
  }
  // Written only when true; a one-sided clip's entry has no such key.
  if (jsonHas(json, "backComponent")) out["twoSided"] = true;
  return out;
}

std::string safeFileName(std::string_view text) {
  std::string out(text);
  // Works byte by byte, so a letter stored as two UTF-8 bytes becomes two underscores. A slash is
  // replaced too, which keeps the result a single path part.
  for (char& c : out) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                c == '-' || c == '.';
    if (!keep) c = '_';
  }
  std::string trimmed(trimClipSpace(out));
  return trimmed.empty() ? "clip" : trimmed;
}

std::string uniqueFilePath(const std::string& folder, const std::string& base, const std::string& ext) {
  std::string path = joinPath(folder, base + ext);
  // Counting starts at 2: "Rose.svg", then "Rose 2.svg", then "Rose 3.svg". Nothing is created
  // here; that is left to the caller.
  for (int n = 2; pathTaken(path, false); ++n) path = joinPath(folder, base + " " + std::to_string(n) + ext);
  return path;
}

std::string uniqueFolderPath(const std::string& parent, const std::string& name) {
  std::string path = joinPath(parent, name);
  // Passes true, so an existing folder blocks a name just as a file does.
  for (int n = 2; pathTaken(path, true); ++n) path = joinPath(parent, name + " " + std::to_string(n));
  return path;
}

}  // namespace mirsel
