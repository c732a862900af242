// Font files into Fonts: the sfnt table directory, collections, WOFF 1 and the order in which a face
// is filled.
#include "fonts/ttf.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/bytes.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "codecs/inflate.h"
#include "fonts/cff.h"
#include "fonts/ttf_internal.h"

namespace mirsel {

using namespace fontbytes;

namespace fontbytes {
void readPastEnd() { throw IndexError("read past the end of the font data"); }
}  // namespace fontbytes

namespace {

constexpr int64_t kWoffTableMax = int64_t{64} << 20;
// Together, the tables of one WOFF file may not ask for more than this: a small file of many
// tables that each claim 64 MiB must not make us allocate gigabytes.
constexpr int64_t kWoffTotalMax = int64_t{256} << 20;
constexpr int kMaxFaces = 4096;

bool startsWith(std::string_view b, const char* sig) { return b.size() >= 4 && std::memcmp(b.data(), sig, 4) == 0; }


struct WoffEntry {
  uint32_t tag, origChecksum;
  std::string data;
};

// The offset table's position for a face, checking the face number against the file's kind.
int64_t offsetTableOf(std::string_view b, int faceIndex) {
  if (startsWith(b, "ttcf")) {
    if (faceIndex < 0 || faceIndex >= faceCount(b))
      throw ValueError("the collection has no face " + std::to_string(faceIndex));
    return getU32(b, 12 + 4 * int64_t{faceIndex});
  }
  if (faceIndex != 0) throw ValueError("not a font collection");
  return 0;
}

// Offsets count from the start of the data, not from dir, so faces of a collection can share
// tables. A table that runs past the end is left out rather than refused, and later steps see it
// as missing. If a tag repeats, the last record that fits wins.
void readTableDirectory(Font& f, int64_t dir) {
  std::string_view b = view(f);
  const int64_t size = static_cast<int64_t>(b.size());
  if (dir + 12 > size) throw ValueError("damaged font file");
  const int64_t numTables = getU16(b, dir + 4);
  if (dir + 12 + 16 * numTables > size) throw ValueError("damaged font file");
  for (int64_t i = 0; i < numTables; ++i) {
    const int64_t rec = dir + 12 + 16 * i;
    const uint32_t tag = getRawU32(b, rec);
    const int64_t offset = getU32(b, rec + 8);
    const int64_t length = getU32(b, rec + 12);
    if (offset + length <= size)
      f.tables[tag] = TableRange{static_cast<int32_t>(offset), static_cast<int32_t>(length)};
  }
}

// Settles which tables exist before reading them. The minimum of 54 bytes for head also covers the
// bounding box that fontBBox reads later without a length check of its own.
void readHeadAndHhea(Font& f) {
  std::string_view b = view(f);
  if (!hasTable(f, tagOf("head")) || !hasTable(f, tagOf("hhea")) || !hasTable(f, tagOf("hmtx")))
    throw ValueError("not a TrueType font (missing head/hhea/hmtx)");
  const TableRange head = table(f, tagOf("head"));
  const TableRange hhea = table(f, tagOf("hhea"));
  if (head.length < 54 || hhea.length < 36) throw ValueError("damaged font file");
  f.hasGlyf = hasTable(f, tagOf("glyf")) && hasTable(f, tagOf("loca"));
  if (!f.hasGlyf && !hasTable(f, tagOf("CFF ")) && !hasTable(f, tagOf("CFF2")))
    throw ValueError("the font has no outlines Mirsel can draw (bitmap or colour glyphs only)");
  const int32_t upem = getU16(b, head.offset + 18);
  f.unitsPerEm = upem == 0 ? 1000 : upem;
  f.locaFormat = getI16(b, head.offset + 50);
  f.ascent = getI16(b, hhea.offset + 4);
  f.descent = getI16(b, hhea.offset + 6);
  f.lineGap = getI16(b, hhea.offset + 8);
  f.numberOfHMetrics = getU16(b, hhea.offset + 34);
}

// Without maxp the count stays 0 for openCffOutlines to fill. hmtx must hold 4 bytes for each full
// metric, so 3 metrics need 12 bytes, and a face with none is refused.
void readMaxpAndHmtx(Font& f) {
  if (hasTable(f, tagOf("maxp"))) f.glyphCount = getU16(view(f), table(f, tagOf("maxp")).offset + 4);
  const TableRange hmtx = table(f, tagOf("hmtx"));
  if (f.numberOfHMetrics < 1 || hmtx.length < 4 * int64_t{f.numberOfHMetrics})
    throw ValueError("damaged font file (horizontal metrics)");
}

// Relies on readHeadAndHhea having refused a face with neither glyf outlines nor CFF or CFF2. CFF
// wins when both are there, and a glyph count from maxp is kept.
void openCffOutlines(Font& f) {
  if (f.hasGlyf) return;
  const bool isCff2 = !hasTable(f, tagOf("CFF "));
  const TableRange t = table(f, isCff2 ? tagOf("CFF2") : tagOf("CFF "));
  auto cff = openCff(f.bytes, t.offset, t.length, isCff2, static_cast<int32_t>(std::lround(f.unitsPerEm)));
  if (f.glyphCount < 1) f.glyphCount = cffGlyphCount(*cff);
  f.cff = std::move(cff);
}

// Runs after readHeadAndHhea because it may replace the hhea values, which stand when the table is
// missing or short. The 78 bytes reach the end of the last field read, at 76.
void readOs2Metrics(Font& f) {
  const TableRange os2 = table(f, tagOf("OS/2"));
  if (!hasTable(f, tagOf("OS/2")) || os2.length < 78) return;
  std::string_view b = view(f);
  const int32_t fsSelection = getU16(b, os2.offset + 62);
  const int32_t typoAsc = getI16(b, os2.offset + 68);
  const int32_t typoDesc = getI16(b, os2.offset + 70);
  const int32_t typoGap = getI16(b, os2.offset + 72);
  const int32_t winAsc = getU16(b, os2.offset + 74);
  const int32_t winDesc = getU16(b, os2.offset + 76);
  // Bit 7 of fsSelection asks for the typographic metrics. The three are taken together, so that
  // ascent, descent and gap come from one source.
  if (typoAsc != 0 && (fsSelection & 0x80)) {
    f.ascent = typoAsc;
    f.descent = typoDesc;
    f.lineGap = typoGap;
  } else if (f.ascent == 0 && winAsc != 0) {
    f.ascent = winAsc;
    // The Windows descent is positive downwards, while f.descent is negative below the baseline.
    f.descent = -winDesc;
  }
}

}  // namespace

int faceCount(std::string_view b) {
  if (b.size() < 12 || !startsWith(b, "ttcf")) return 1;
  const int32_t n = static_cast<int32_t>(getRawU32(b, 8));
  return std::min(n, kMaxFaces);
}

// Rebuilds a plain sfnt from WOFF 1, keeping the tables in their directory order. The original
// checksums are copied, not computed again.
std::string woffToSfnt(std::string_view w) {
  if (w.size() < 44 || !startsWith(w, "wOFF")) throw ValueError("not a WOFF font");
  const uint32_t flavor = getRawU32(w, 4);
  const int64_t numTables = getU16(w, 12);
  if (numTables < 1 || numTables > 512 || static_cast<int64_t>(w.size()) < 44 + 20 * numTables)
    throw ValueError("damaged WOFF font");
  // The directory is checked whole before any table is inflated, so that a file whose tables ask
  // for too much together fails without work.
  struct Dir {
    uint32_t offset, compLength, origLength;
  };
  std::vector<Dir> dir;
  std::vector<WoffEntry> entries(static_cast<size_t>(numTables));
  int64_t total = 0;
  for (int64_t i = 0; i < numTables; ++i) {
    const int64_t rec = 44 + 20 * i;
    entries[i].tag = getRawU32(w, rec);
    const Dir d{getRawU32(w, rec + 4), getRawU32(w, rec + 8), getRawU32(w, rec + 12)};
    entries[i].origChecksum = getRawU32(w, rec + 16);
    if ((d.offset & 0x80000000u) || (d.compLength & 0x80000000u) ||
        int64_t{d.offset} + d.compLength > static_cast<int64_t>(w.size()) || d.origLength > kWoffTableMax)
      throw ValueError("damaged WOFF table");
    total += d.origLength;
    if (total > kWoffTotalMax) throw ValueError("damaged WOFF font");
    dir.push_back(d);
  }
  for (int64_t i = 0; i < numTables; ++i) {
    const Dir& d = dir[i];
    std::string_view packed = w.substr(d.offset, d.compLength);
    // A packed length below the original one means the table is compressed. Otherwise the bytes
    // are stored as they are, and the first origLength of them are taken.
    if (d.compLength < d.origLength) {
      // One byte of room past the expected size, so that a stream that runs long is caught here
      // as a damaged table rather than by the decoder's own cap.
      entries[i].data = inflate(packed, true, nullptr, d.origLength, int64_t{d.origLength} + 1);
      if (entries[i].data.size() != d.origLength) throw ValueError("damaged WOFF table");
    } else {
      entries[i].data.assign(packed.substr(0, d.origLength));
    }
  }
  // e becomes the largest exponent with 2^e not above numTables. For 10 tables it is 3, so
  // searchRange is 16 * 8 = 128 and the last header field is 160 - 128 = 32.
  int e = 0;
  while ((int64_t{2} << e) <= numTables) ++e;
  const uint32_t searchRange = 16u << e;
  std::string out;
  putBe32(out, flavor);
  putBe16(out, static_cast<uint32_t>(numTables));
  putBe16(out, searchRange);
  putBe16(out, static_cast<uint32_t>(e));
  putBe16(out, static_cast<uint32_t>(16 * numTables - searchRange));
  // Tables follow the 12-byte header and the 16-byte records, each rounded up to 4 bytes. With 10
  // tables the first lies at 172; if it has 54 bytes it takes up 56, and the next starts at 228.
  int64_t offset = 12 + 16 * numTables;
  for (const WoffEntry& t : entries) {
    putBe32(out, t.tag);
    putBe32(out, t.origChecksum);
    putBe32(out, static_cast<uint32_t>(offset));
    putBe32(out, static_cast<uint32_t>(t.data.size()));
    offset += (static_cast<int64_t>(t.data.size()) + 3) & ~int64_t{3};
  }
  out.reserve(static_cast<size_t>(offset));
  for (const WoffEntry& t : entries) {
    out += t.data;
    // Must match the rounding used for the offsets above: 54 bytes get 2 zeros, and the outer
    // remainder turns 4 into 0 for a length such as 56.
    out.append((4 - t.data.size() % 4) % 4, '\0');
  }
  return out;
}

namespace {

void checkFontStart(std::string_view data) {
  if (data.size() < 12) throw ValueError("not a font file (too short)");
  if (startsWith(data, "wOF2")) throw ValueError("WOFF2 fonts are not supported");
}

// Opening reads the table directory and the header tables, and checks the bounds of what later
// calls read unchecked; the character map and kerning are filled on first use.
FontPtr openFace(std::shared_ptr<const std::string> sfnt, int faceIndex) {
  auto f = std::make_shared<Font>();
  f->bytes = std::move(sfnt);
  // The order of these steps matters: openCffOutlines needs hasGlyf and unitsPerEm from the header
  // tables and the glyph count from maxp.
  readTableDirectory(*f, offsetTableOf(view(*f), faceIndex));
  readHeadAndHhea(*f);
  readMaxpAndHmtx(*f);
  openCffOutlines(*f);
  readOs2Metrics(*f);
  loadCmap(*f);
  // GPOS is loaded only when the kern lists hold no pair and the face has CFF outlines, so
  // openCffOutlines must already have set cff.
  if (!checkKern(*f) && f->cff) loadGpos(*f);
  readNames(*f);
  return f;
}

}  // namespace

FontPtr parseTrueType(std::string_view data, int faceIndex) {
  checkFontStart(data);
  if (startsWith(data, "wOFF")) return openFace(std::make_shared<const std::string>(woffToSfnt(data)), faceIndex);
  return openFace(std::make_shared<const std::string>(data), faceIndex);
}

// The Font shares the caller's bytes, except for WOFF, which is converted into a new string. The
// pointer must not be null, as it is dereferenced at once.
FontPtr parseTrueType(std::shared_ptr<const std::string> data, int faceIndex) {
  checkFontStart(*data);
  if (startsWith(*data, "wOFF")) return openFace(std::make_shared<const std::string>(woffToSfnt(*data)), faceIndex);
  return openFace(std::move(data), faceIndex);
}

// "x.ttc#2" gives "x.ttc" and 2. Without digits alone after the last '#', or with nothing before
// it, the whole reference comes back with face 0, as for "x#2.ttf" or "#2".
std::pair<std::string, int> splitFaceIndex(const std::string& ref) {
  const size_t hash = ref.rfind('#');
  if (hash == std::string::npos || hash < 1 || hash + 1 >= ref.size()) return {ref, 0};
  for (size_t i = hash + 1; i < ref.size(); ++i)
    if (ref[i] < '0' || ref[i] > '9') return {ref, 0};
  struct stat st;
  // A file really named "x.ttc#2" takes precedence over face 2 of "x.ttc", so the answer depends
  // on what is on disk at the time of the call.
  if (::stat(ref.c_str(), &st) == 0) return {ref, 0};
  int face = 0;
  auto [ptr, ec] = std::from_chars(ref.data() + hash + 1, ref.data() + ref.size(), face);
  if (ec != std::errc() || ptr != ref.data() + ref.size()) return {ref, 0};
  return {ref.substr(0, hash), face};
}

// Face 0 gets no suffix, so a single-font file is referred to by its plain path, which
// splitFaceIndex reads back as face 0.
std::string fontRef(const std::string& path, int face) {
  return face == 0 ? path : path + "#" + std::to_string(face);
}

bool fontFileExists(const std::string& ref) {
  struct stat st;
  return ::stat(splitFaceIndex(ref).first.c_str(), &st) == 0;
}

FontPtr loadFontFile(const std::string& ref) {
  auto [path, face] = splitFaceIndex(ref);
  return parseTrueType(std::make_shared<const std::string>(readFileBytes(path)), face);
}

std::string sfntTag(const Font& font, int64_t offset) {
  const uint8_t* p = at(view(font), offset, 4);
  return std::string(reinterpret_cast<const char*>(p), 4);
}

std::shared_ptr<const std::string> fontBytes(const Font& font) { return font.bytes; }

// Copies all the font data on each call; fontBytes hands out the shared bytes instead.
std::string fontData(const Font& font) { return *font.bytes; }

TableRange tableRange(const Font& font, uint32_t tag) { return table(font, tag); }

FontBBox fontBBox(const Font& font) {
  const TableRange head = table(font, tagOf("head"));
  std::string_view b = view(font);
  return {getI16(b, head.offset + 36), getI16(b, head.offset + 38), getI16(b, head.offset + 40),
          getI16(b, head.offset + 42)};
}

}  // namespace mirsel
