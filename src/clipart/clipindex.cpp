/*
 * Keeps the facts about library files in one in-memory table, loaded from disk at the first call
 * for a cache folder, and reads and writes thumbnails as separate files. Lookup, store and save
 * take the same lock and load the table first if need be. Lookups and stores also mark their path
 * as seen, and a pruning save drops the paths without a mark, so it belongs after a scan of the
 * whole library. The preview functions touch neither the table nor the lock.
 */
#include "clipart/clipindex.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "base/farmhash.h"
#include "base/fileio.h"
#include "base/jsontree.h"

namespace mirsel {

namespace {

constexpr std::string_view kPreviewMagic = "CLIPPREV 1";

// One index per process, for one cache folder at a time.
struct ClipIndexState {
  // Guards the fields below, and is held while the index is read from or written to disk.
  std::mutex mutex;
  // The folder the table was loaded for. Empty means nothing is loaded; callers turn an empty
  // cache folder away before they get this far.
  std::string loadedDir;
  std::map<std::string, ClipIndexEntry> table;
  // Paths looked up, found or not, or stored since the last load or pruning save.
  std::set<std::string> seen;
  bool changed = false;
};

ClipIndexState& indexState() {
  static ClipIndexState state;
  return state;
}

// Stamps are nanoseconds: they need all 64 bits, so they are never read as 32-bit integers.
bool readStamp(const Json* v, FileStamp& out) {
  // Zeroed before any check, because loadIndexOf ignores the result and relies on a bad stamp
  // coming out as zero.
  out = {0, 0};
  if (!v || !v->is_array() || v->size() != 2) return false;
  const Json& a = (*v)[0];
  const Json& b = (*v)[1];
  // Both numbers must be of the same signedness, so the tests below need to ask only about the
  // first.
  if (!a.is_number_integer() || !b.is_number_integer() || a.is_number_unsigned() != b.is_number_unsigned())
    return false;
  // An unsigned value above INT64_MAX would turn negative in the conversion, so it is refused.
  if (a.is_number_unsigned() &&
      (a.get<uint64_t>() > uint64_t(INT64_MAX) || b.get<uint64_t>() > uint64_t(INT64_MAX)))
    return false;
  out = {a.get<int64_t>(), b.get<int64_t>()};
  return true;
}

Json stampJson(FileStamp s) { return Json::array({s.first, s.second}); }

void loadIndexOf(ClipIndexState& st, const std::string& dir) {
  if (st.loadedDir == dir) return;
  // Set before the file is read, so a missing or damaged index is tried once and not again at each
  // call.
  st.loadedDir = dir;
  st.table.clear();
  st.seen.clear();
  std::string file = dir + "/index.json";
  try {
    if (!isRegularFile(file)) return;
    Json json = parseJson(readFileBytes(file));
    const Json* version = jsonGet(json, "version");
    if (!version || !version->is_number_integer() || version->get<int64_t>() != 1) return;
    const Json* files = jsonGet(json, "files");
    if (!files || !files->is_object()) throw FileFormatError("files");
    for (const auto& [path, value] : files->items()) {
      // One bad entry discards the whole table, through the catch below.
      if (!value.is_object()) throw FileFormatError("entry");
      ClipIndexEntry e;
      e.info = clipInfoFromJson(value);
      // An unreadable stamp stays zero, which lookupClipIndex refuses, so that file is read
      // afresh.
      readStamp(jsonGet(value, "stamp"), e.stamp);
      readStamp(jsonGet(value, "side"), e.side);
      st.table[path] = std::move(e);
    }
  } catch (...) {
    // A damaged index is an empty one: the scan fills it again.
    st.table.clear();
  }
}

bool makeFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The error code decides, since create_directories also returns false for a folder that already
  // exists.
  return !ec;
}

// Writes the bits lowest byte first whatever the machine's byte order: 1.0 is 0x3F800000 and gives
// the bytes 00 00 80 3F.
void appendFloat32(std::string& out, double v) {
  float f = static_cast<float>(v);
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

double readFloat32(const char* p) {
  uint32_t bits = 0;
  // The cast to unsigned char keeps a byte above 0x7F from spreading its sign into the higher
  // bits.
  for (int i = 0; i < 4; ++i) bits |= uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
  float f = 0;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A header count: a non-negative integer, else the preview is refused.
bool readCount(const Json& v, int64_t& out) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) {
    // The limit of 2^40 keeps the sums and the multiplication by 8 in parsePreview far from
    // overflow.
    if (v.get<uint64_t>() > uint64_t{1} << 40) return false;
    out = static_cast<int64_t>(v.get<uint64_t>());
    return true;
  }
  out = v.get<int64_t>();
  return out >= 0 && out <= int64_t{1} << 40;
}

// Expects a magic line, a JSON header on one line, the PNG bytes and then 8 bytes per ring point.
// On false, p may be partly filled, and bad JSON can throw; readClipPreview deals with both.
bool parsePreview(const std::string& bytes, const std::string& path, FileStamp stamp, ClipPreview& p) {
  size_t first = bytes.find('\n');
  if (first == std::string::npos || std::string_view(bytes).substr(0, first) != kPreviewMagic) return false;
  size_t second = bytes.find('\n', first + 1);
  if (second == std::string::npos) return false;
  Json header = parseJson(std::string_view(bytes).substr(first + 1, second - first - 1));
  if (!header.is_object()) return false;
  const Json* hp = jsonGet(header, "path");
  // File names carry just 32 bits of the path's hash, so two paths can share a preview file. The
  // stored path tells them apart.
  if (!hp || !hp->is_string() || hp->get<std::string>() != path) return false;
  FileStamp got;
  if (!readStamp(jsonGet(header, "stamp"), got) || got != stamp) return false;
  if (const Json* size = jsonGet(header, "size");
      size && size->is_array() && size->size() == 2 && (*size)[0].is_number() && (*size)[1].is_number()) {
    p.size[0] = (*size)[0].get<double>();
    p.size[1] = (*size)[1].get<double>();
  }
  p.broken = jsonBool(header, "broken");
  p.error = jsonString(header, "error");
  int64_t pngLen = 0;
  if (const Json* png = jsonGet(header, "png"); png && !readCount(*png, pngLen)) return false;
  std::vector<int64_t> counts;
  int64_t total = 0;
  if (const Json* rings = jsonGet(header, "rings"); rings && rings->is_array()) {
    for (const Json& c : *rings) {
      int64_t n = 0;
      if (!readCount(c, n)) return false;
      counts.push_back(n);
      total += n;
      if (total > int64_t{1} << 40) return false;
    }
  }
  int64_t start = static_cast<int64_t>(second) + 1;
  // The size must match exactly, which is what keeps the reads below inside the buffer. With a PNG
  // of 100 bytes and rings of 4 and 3 points, 100 + 56 bytes must follow the header.
  if (static_cast<int64_t>(bytes.size()) != start + pngLen + 8 * total) return false;
  p.png = bytes.substr(static_cast<size_t>(start), static_cast<size_t>(pngLen));
  const char* at = bytes.data() + start + pngLen;
  for (int64_t n : counts) {
    std::vector<Vec2> ring;
    ring.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i, at += 8) ring.push_back({readFloat32(at), readFloat32(at + 4)});
    p.rings.push_back(std::move(ring));
  }
  return true;
}

}  // namespace

std::string clipCacheDir(const std::string& configDir) { return configDir + "/cache/clipart"; }

ClipIndexLookup lookupClipIndex(const std::string& cacheDir, const std::string& path, FileStamp stamp,
                                FileStamp side) {
  ClipIndexLookup out;
  if (cacheDir.empty()) return out;
  ClipIndexState& st = indexState();
  std::lock_guard lock(st.mutex);
  loadIndexOf(st, cacheDir);
  // Marked on a miss too, so pruning spares the entry of a file that is still there but has
  // changed.
  st.seen.insert(path);
  auto it = st.table.find(path);
  // Either stamp differing is a miss. The test for zero also shuts out entries whose own stamp
  // could not be read.
  if (it != st.table.end() && stamp.first != 0 && it->second.stamp == stamp && it->second.side == side) {
    out.found = true;
    out.info = it->second.info;
  }
  return out;
}

void storeClipIndex(const std::string& cacheDir, const std::string& path, FileStamp stamp, FileStamp side,
                    const ClipInfo& info) {
  if (cacheDir.empty() || stamp.first == 0) return;
  ClipIndexState& st = indexState();
  std::lock_guard lock(st.mutex);
  loadIndexOf(st, cacheDir);
  st.table[path] = ClipIndexEntry{stamp, side, info};
  st.seen.insert(path);
  st.changed = true;
}

void saveClipIndex(const std::string& cacheDir, bool prune) {
  if (cacheDir.empty()) return;
  ClipIndexState& st = indexState();
  std::lock_guard lock(st.mutex);
  loadIndexOf(st, cacheDir);
  std::vector<std::string> gone;
  if (prune) {
    for (const auto& [path, entry] : st.table)
      if (!st.seen.count(path)) gone.push_back(path);
    // Erased in a second loop, because erasing inside the first would invalidate its iterator.
    for (const std::string& path : gone) st.table.erase(path);
    if (!gone.empty()) st.changed = true;
    // The next pruning save judges by the lookups and stores made from here on.
    st.seen.clear();
  }
  if (st.changed) {
    try {
      Json files = Json::object();
      for (const auto& [path, entry] : st.table) {
        Json e = clipInfoToJson(entry.info);
        e["stamp"] = stampJson(entry.stamp);
        // Left out when zero; loading gives zero back for a missing key, so the comparison in
        // lookupClipIndex still holds.
        if (entry.side.first != 0) e["side"] = stampJson(entry.side);
        files[path] = std::move(e);
      }
      Json root = Json::object();
      root["version"] = 1;
      root["files"] = std::move(files);
      if (makeFolder(cacheDir)) {
        writeFileReplacing(cacheDir + "/index.json", jsonText(root));
        // Reached only once the write has returned, so a failure leaves the table due for the next
        // save.
        st.changed = false;
      }
    } catch (...) {
      // Left changed: the next save tries again.
    }
  }
  for (const std::string& path : gone) ::unlink(joinPath(cacheDir, previewFileName(path)).c_str());
}

void releaseClipIndex() {
  ClipIndexState& st = indexState();
  std::lock_guard lock(st.mutex);
  // With no folder loaded, the next call reads the index from disk again. Changes not yet saved
  // are dropped.
  st.loadedDir.clear();
  st.table.clear();
  st.seen.clear();
  st.changed = false;
}

// Names a preview by 16 hex digits: low bits 1234abcd give 000000001234abcd.prev, while 80000001
// has its top bit set and gives ffffffff80000001.prev.
std::string previewFileName(const std::string& path) {
  // The low 32 bits, sign-extended: the names stay those the caches have always had.
  auto low = static_cast<int32_t>(static_cast<uint32_t>(farmHash64(path)));
  auto wide = static_cast<uint64_t>(static_cast<int64_t>(low));
  static const char digits[] = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, wide >>= 4) name[static_cast<size_t>(i)] = digits[wide & 15];
  return name + ".prev";
}

ClipPreviewRead readClipPreview(const std::string& cacheDir, const std::string& path, FileStamp stamp) {
  ClipPreviewRead out;
  if (cacheDir.empty() || stamp.first == 0) return out;
  try {
    std::string file = joinPath(cacheDir, previewFileName(path));
    if (!isRegularFile(file)) return out;
    out.ok = parsePreview(readFileBytes(file), path, stamp, out.preview);
  } catch (...) {
    out.ok = false;
  }
  // A refused preview may have left some fields filled; the caller gets an empty one instead.
  if (!out.ok) out.preview = ClipPreview{};
  return out;
}

void writeClipPreview(const std::string& cacheDir, const std::string& path, FileStamp stamp,
                      const ClipPreview& preview) {
  if (cacheDir.empty() || stamp.first == 0) return;
  try {
    Json header = Json::object();
    header["path"] = path;
    header["stamp"] = stampJson(stamp);
    header["size"] = Json::array({preview.size[0], preview.size[1]});
    // The lengths in the header are how the reader finds its way through the binary part, so they
    // must match what is appended below.
    header["png"] = static_cast<int64_t>(preview.png.size());
    Json counts = Json::array();
    for (const auto& ring : preview.rings) counts.push_back(static_cast<int64_t>(ring.size()));
    header["rings"] = std::move(counts);
    if (preview.broken) header["broken"] = true;
    if (!preview.error.empty()) header["error"] = preview.error;
    std::string body(kPreviewMagic);
    body += '\n';
    appendJsonText(body, header);
    body += '\n';
    body += preview.png;
    for (const auto& ring : preview.rings)
      for (const Vec2& v : ring) {
        appendFloat32(body, v.x);
        appendFloat32(body, v.y);
      }
    if (makeFolder(cacheDir)) writeFileReplacing(joinPath(cacheDir, previewFileName(path)), body);
  } catch (...) {
    // The preview is simply made again next time.
  }
}

// Missing fields take their defaults, and a kind outside 0 to 3 becomes vectors. A tag that is not
// a string becomes an empty one, so the number of tags stays the same.
ClipInfo clipInfoFromJson(const Json& entry) {
  ClipInfo info;
  info.name = jsonString(entry, "name");
  int32_t kind = jsonInt32Or(entry, "kind", 0);
  info.kind = kind >= 0 && kind <= 3 ? static_cast<ClipKind>(kind) : ClipKind::vectors;
  info.description = jsonString(entry, "description");
  if (const Json* tags = jsonGet(entry, "tags"); tags && tags->is_array())
    for (const Json& t : *tags) info.tags.push_back(t.is_string() ? t.get<std::string>() : std::string());
  info.twoSided = jsonBool(entry, "twoSided");
  if (const Json* size = jsonGet(entry, "size"); size && size->is_array() && size->size() == 2) {
    info.size[0] = jsonAsNumber((*size)[0]);
    info.size[1] = jsonAsNumber((*size)[1]);
  }
  info.broken = jsonBool(entry, "broken");
  info.error = jsonString(entry, "error");
  return info;
}

// Fields at their default are left out, apart from name and kind. saveClipIndex adds "stamp" and
// "side" to the same object, so those two keys must stay free here.
Json clipInfoToJson(const ClipInfo& info) {
  Json e = Json::object();
  e["name"] = info.name;
  e["kind"] = static_cast<int>(info.kind);
  if (!info.description.empty()) e["description"] = info.description;
  if (!info.tags.empty()) e["tags"] = info.tags;
  if (info.twoSided) e["twoSided"] = true;
  if (info.size[0] != 0 || info.size[1] != 0) e["size"] = Json::array({info.size[0], info.size[1]});
  if (info.broken) e["broken"] = true;
  if (!info.error.empty()) e["error"] = info.error;
  return e;
}

}  // namespace mirsel
