// Family, style and full names, style flags, and the probing of font files that reads only the
// header tables of each face.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/errors.h"
#include "fonts/ttf.h"
#include "base/utf8.h"
#include "fonts/ttf_internal.h"

namespace mirsel {

using namespace fontbytes;

namespace {

// Finds a face's names and its bold and italic flags in two ways: from a Font already loaded, or
// by fetching small ranges of a file through a reader callback. Both ways share the name table
// parser and the style flag helpers. When probing, a WOFF file is first unpacked into memory,
// after which the same range reads serve it. The callback may return fewer bytes than asked, so
// lengths are checked before a result is parsed, and bounds errors are caught for each face.
constexpr int64_t kMaxProbedWoff = int64_t{32} << 20;
constexpr int64_t kMaxNameTable = int64_t{1} << 20;


// Ranks a name record; the highest rank wins its slot. US English (0x409) on platform 3 gives 3,
// other Unicode records 2, platform 1 with encoding 0 gives 1, and 0 means the record is not used.
// The rank also picks the decoding: 1 is copied as bytes, 2 and 3 are read as UTF-16.
int nameRank(int32_t platform, int32_t encoding, int32_t language) {
  if (platform == 3 && (encoding == 1 || encoding == 10)) return language == 0x409 ? 3 : 2;
  if (platform == 0) return 2;
  if (platform == 1 && encoding == 0) return 1;
  return 0;
}

// Style flags from the first bytes of OS/2 (fsSelection) and head (macStyle); a flag once set stays.
void styleFlagsFromOs2(std::string_view os2, bool& bold, bool& italic) {
  // The field takes bytes 62 and 63, which is why the callers ask for at least 64 bytes of table.
  const int32_t fsSelection = getU16(os2, 62);
  bold = (fsSelection & 0x20) != 0;
  italic = (fsSelection & 0x01) != 0;
}

// This only ever sets flags, while the OS/2 helper assigns both, so it has to run second or its
// result would be overwritten.
void styleFlagsFromHead(std::string_view head, bool& bold, bool& italic) {
  const int32_t macStyle = getU16(head, 44);
  if (macStyle & 1) bold = true;
  if (macStyle & 2) italic = true;
}

// Every early return hands back the untouched info; the result is built in a separate object, so
// no half-filled face gets out.
FontFaceInfo probeFace(const FontRangeReader& reader, std::string_view start, int face) {
  FontFaceInfo info;
  if (face < 0 || face >= faceCount(start)) return info;
  int64_t dir = 0;
  if (start.size() >= 4 && start.substr(0, 4) == "ttcf") {
    // A collection lists its faces' directory offsets from byte 12, four bytes each: face 2 is
    // read at byte 20. A plain font keeps its directory at 0.
    const std::string off = reader(12 + 4 * int64_t{face}, 4);
    if (off.size() < 4) return info;
    dir = getU32(off, 0);
  }
  const std::string header = reader(dir, 12);
  if (header.size() < 12) return info;
  const int64_t numTables = getU16(header, 4);
  // Bounds the next read to 512 records of 16 bytes, 8192 bytes in all.
  if (numTables < 1 || numTables > 512) return info;
  const std::string records = reader(dir + 12, numTables * 16);
  if (static_cast<int64_t>(records.size()) < numTables * 16) return info;
  bool glyf = false, loca = false, cff = false;
  int64_t nameOff = 0, nameLen = 0, os2Off = 0, os2Len = 0, headOff = 0, headLen = 0;
  for (int64_t i = 0; i < numTables; ++i) {
    const uint32_t tag = getRawU32(records, 16 * i);
    const int64_t offset = getU32(records, 16 * i + 8);
    const int64_t length = getU32(records, 16 * i + 12);
    if (tag == tagOf("glyf")) glyf = true;
    else if (tag == tagOf("loca")) loca = true;
    else if (tag == tagOf("CFF ") || tag == tagOf("CFF2")) cff = true;
    else if (tag == tagOf("name")) nameOff = offset, nameLen = length;
    else if (tag == tagOf("OS/2")) os2Off = offset, os2Len = length;
    else if (tag == tagOf("head")) headOff = offset, headLen = length;
  }
  // A face needs outlines to count: glyf together with loca, or one of the CFF tables.
  if (!(glyf && loca) && !cff) return info;
  if (nameLen < 1 || nameLen > kMaxNameTable) return info;
  const FontNames names = parseNameTable(reader(nameOff, nameLen));
  FontFaceInfo out;
  out.family = names.family;
  out.style = names.style;
  if (os2Len >= 64) {
    const std::string os2 = reader(os2Off, 64);
    if (os2.size() == 64) styleFlagsFromOs2(os2, out.bold, out.italic);
  }
  if (headLen >= 46) {
    const std::string head = reader(headOff, 46);
    if (head.size() == 46) styleFlagsFromHead(head, out.bold, out.italic);
  }
  // A face without a family name is not ok, even when its style and flags were read.
  out.ok = !out.family.empty();
  return out;
}

}  // namespace

// Decodes big-endian UTF-16; an odd last byte is dropped. A surrogate without its partner goes to
// appendUtf8 as it is.
std::string utf16beToUtf8(std::string_view bytes) {
  std::string out;
  const size_t n = bytes.size() / 2;
  auto unit = [&](size_t i) {
    return (uint32_t(uint8_t(bytes[2 * i])) << 8) | uint32_t(uint8_t(bytes[2 * i + 1]));
  };
  for (size_t i = 0; i < n; ++i) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const uint32_t lo = unit(i + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low unit is
        // then skipped, or it would be added again.
        appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    appendUtf8(out, u);
  }
  return out;
}

// Picks the best record for family (name id 1), style (2) and full name (4). A table under 6 bytes
// gives empty names.
FontNames parseNameTable(std::string_view t) {
  FontNames out;
  if (t.size() < 6) return out;
  const int64_t size = static_cast<int64_t>(t.size());
  const int32_t count = getU16(t, 2);
  const int64_t stringOffset = getU16(t, 4);
  std::string found[3];
  int rank[3] = {0, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    const int64_t rec = 6 + 12 * int64_t{i};
    // The count may promise more records than the table holds; reading stops at the first that
    // does not fit. A record whose text lies outside is merely passed over.
    if (rec + 12 > size) break;
    const int32_t platform = getU16(t, rec), encoding = getU16(t, rec + 2), language = getU16(t, rec + 4);
    const int32_t nameId = getU16(t, rec + 6), length = getU16(t, rec + 8), offset = getU16(t, rec + 10);
    const int slot = nameId == 1 ? 0 : nameId == 2 ? 1 : nameId == 4 ? 2 : -1;
    if (slot < 0) continue;
    const int64_t begin = stringOffset + offset;
    if (begin + length > size) continue;
    const int r = nameRank(platform, encoding, language);
    // On equal rank the earlier record stays. A better ranked one replaces it wherever it stands,
    // so record order matters only between equals.
    if (r == 0 || length == 0 || r <= rank[slot]) continue;
    std::string_view raw = t.substr(static_cast<size_t>(begin), static_cast<size_t>(length));
    std::string text = r == 1 ? std::string(raw) : utf16beToUtf8(raw);
    if (text.empty()) continue;
    // Control characters show as blanks: a tab or line break in a name would otherwise shift the
    // fields of the fonts cache file and of every list the name is shown in.
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    found[slot] = std::move(text);
    rank[slot] = r;
  }
  out.family = found[0];
  out.style = found[1];
  // Without a full name the family stands in for it.
  out.fullName = found[2].empty() ? found[0] : found[2];
  return out;
}

void readNames(Font& font) {
  // Without a name table the style flags are left as they were too, since they are read further
  // down.
  if (!hasTable(font, tagOf("name"))) return;
  std::string_view b = view(font);
  const TableRange name = table(font, tagOf("name"));
  // Cuts a table that claims to run past the end of the data.
  const int64_t len = std::min<int64_t>(name.length, static_cast<int64_t>(b.size()) - name.offset);
  const FontNames names = parseNameTable(b.substr(static_cast<size_t>(name.offset), static_cast<size_t>(len)));
  font.family = names.family;
  font.style = names.style;
  font.fullName = names.fullName;
  const TableRange os2 = table(font, tagOf("OS/2"));
  if (hasTable(font, tagOf("OS/2")) && os2.length >= 64) styleFlagsFromOs2(b.substr(os2.offset), font.bold, font.italic);
  const TableRange head = table(font, tagOf("head"));
  if (head.length >= 46) styleFlagsFromHead(b.substr(head.offset), font.bold, font.italic);
}

// A failed open leaves a negative descriptor, which the other methods test for; nothing is thrown.
FontFileReader::FontFileReader(const std::string& path) { fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

FontFileReader::~FontFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Once bytes are held, their size replaces that of the file on disk. A failed open or fstat gives
// 0, which makes every read empty.
int64_t FontFileReader::fileSize() const {
  if (inMemory_) return static_cast<int64_t>(bytes_.size());
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

// Switches later reads to these bytes; the descriptor stays open until destruction.
void FontFileReader::holdBytes(std::string bytes) {
  bytes_ = std::move(bytes);
  inMemory_ = true;
}

// Returns what exists of the range, so the result may be shorter than asked or empty: 12 bytes
// asked at offset 95 of a 100-byte file give 5.
std::string FontFileReader::read(int64_t offset, int64_t length) const {
  std::string out;
  if (length < 1 || offset < 0) return out;
  if (inMemory_) {
    if (offset >= static_cast<int64_t>(bytes_.size())) return out;
    return bytes_.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
  }
  if (fd_ < 0) return out;
  // Never more than the file holds, so a crafted length cannot make us allocate for nothing.
  const int64_t size = fileSize();
  if (offset >= size) return out;
  out.resize(static_cast<size_t>(std::min(length, size - offset)));
  size_t got = 0;
  // One pread may deliver less than asked, so it goes on until the range is full, the file ends or
  // a call fails. The string is then cut to what arrived.
  while (got < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return out;
}

std::string readFontRange(const FontFileReader& reader, int64_t offset, int64_t length) {
  return reader.read(offset, length);
}

// Gives one result per requested face, in the same order, unless the first 12 bytes cannot be
// read, which gives an empty list.
std::vector<FontFaceInfo> probeFaces(const FontRangeReader& reader, const std::vector<int>& faces) {
  const std::string start = reader(0, 12);
  if (start.size() < 12) return {};
  std::vector<FontFaceInfo> out;
  out.reserve(faces.size());
  for (int face : faces) {
    try {
      out.push_back(probeFace(reader, start, face));
    } catch (const IndexError&) {
      // A damaged face keeps its place with an empty info, so the results still line up with the
      // request and the other faces are still probed.
      out.push_back(FontFaceInfo{});
    }
  }
  return out;
}

// An empty face list asks for all faces. A file that cannot be opened or unpacked gives an empty
// result.
std::vector<FontFaceInfo> fontFileFaces(const std::string& path, const std::vector<int>& faces) {
  FontFileReader file(path);
  if (!file.isOpen()) return {};
  const std::string start = file.read(0, 12);
  std::string_view head = start;
  std::string converted;
  if (head.size() >= 4 && head.substr(0, 4) == "wOFF") {
    // Checked before the read, because unpacking needs the whole file in memory.
    if (file.fileSize() > kMaxProbedWoff) return {};
    try {
      converted = woffToSfnt(file.read(0, file.fileSize()));
    } catch (const ValueError&) {
      return {};
    } catch (const IndexError&) {
      return {};
    }
    file.holdBytes(std::move(converted));
  }
  std::vector<int> list = faces;
  if (list.empty()) {
    // Read again rather than taken from start, which still holds the WOFF header after an
    // unpacking.
    const int n = faceCount(file.read(0, 12));
    for (int i = 0; i < n; ++i) list.push_back(i);
  }
  return probeFaces([&file](int64_t off, int64_t len) { return file.read(off, len); }, list);
}

}  // namespace mirsel
