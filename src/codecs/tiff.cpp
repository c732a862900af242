// The TIFF file structure: header, first image file directory, tags, and the checks and chunk
// geometry that the strip and tile decoder relies on.
#include "codecs/tiff.h"

#include <string>

#include "base/bytes.h"
#include "base/errors.h"
#include "base/formaterror.h"
#include "codecs/tiff_internal.h"

namespace mirsel {
namespace tiff {


namespace {

// Serves both as the ceiling readTiff32 clamps to and as the largest decoded strip or tile, in
// bytes.
constexpr int64_t kTwo30 = int64_t{1} << 30;

// The bytes of a number at position, or "truncated file".
const uint8_t* at(std::string_view bytes, int64_t position, int64_t size) {
  // Subtracting on the length side avoids overflow in position + size. For 10 bytes and a size of
  // 4 the last valid position is 6; a file shorter than size makes the right side negative, so
  // every position fails.
  if (position < 0 || position > static_cast<int64_t>(bytes.size()) - size) formatError("TIFF", "truncated file");
  return reinterpret_cast<const uint8_t*>(bytes.data()) + position;
}

uint64_t readUnsigned(std::string_view bytes, bool little, int64_t position, int64_t size) {
  const uint8_t* p = at(bytes, position, size);
  return little ? leN(p, static_cast<int>(size)) : beN(p, static_cast<int>(size));
}

std::string decimal(int64_t v) {
  return std::to_string(v);
}

}  // namespace

int32_t readTiff16(std::string_view bytes, bool littleEndian, int64_t position) {
  return static_cast<int32_t>(readUnsigned(bytes, littleEndian, position, 2));
}

// Clamps large values to 2^30 instead of failing, so the result is never negative. A RowsPerStrip
// of 0xFFFFFFFF, meaning a single strip, thus reads as 1073741824 and is cut to the image height
// later.
int32_t readTiff32(std::string_view bytes, bool littleEndian, int64_t position) {
  const uint64_t v = readUnsigned(bytes, littleEndian, position, 4);
  return static_cast<int32_t>(v >= static_cast<uint64_t>(kTwo30) ? kTwo30 : static_cast<int64_t>(v));
}

// Unlike readTiff32 this refuses what does not fit an int32_t, so a BigTIFF offset of 2^31 or more
// is an error.
int32_t readTiff64(std::string_view bytes, bool littleEndian, int64_t position) {
  const uint64_t v = readUnsigned(bytes, littleEndian, position, 8);
  if (v >= (uint64_t{1} << 31)) formatError("TIFF", "offset or value out of range");
  return static_cast<int32_t>(v);
}

// Bytes per value, indexed by the TIFF type code. Codes 14 and 15 and those outside 1 to 18 give
// 0.
int32_t tiffTypeSize(int32_t type) {
  static const int32_t kSizes[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
  return type >= 1 && type <= 18 ? kSizes[type] : 0;
}

std::vector<int32_t> readTagValues(std::string_view bytes, bool littleEndian, const TiffEntry& e) {
  const int64_t length = static_cast<int64_t>(bytes.size());
  const int64_t size = tiffTypeSize(e.type);
  // Bounding count by the file length first keeps the reserve below proportionate to the file,
  // whatever count the entry claims.
  if (e.valuePos < 0 || e.count > length || e.valuePos + static_cast<int64_t>(e.count) * size > length)
    formatError("TIFF", "tag data out of range");
  std::vector<int32_t> values;
  values.reserve(static_cast<size_t>(e.count));
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  for (int64_t i = 0; i < e.count; ++i) {
    const int64_t p = e.valuePos + i * size;
    switch (e.type) {
      case 1:  // BYTE
      case 2:  // ASCII
      case 7:  // UNDEFINED
        values.push_back(d[p]);
        break;
      case 6:  // SBYTE
        // The cast restores the sign: 0xFF becomes -1.
        values.push_back(static_cast<int8_t>(d[p]));
        break;
      case 3:  // SHORT
        values.push_back(readTiff16(bytes, littleEndian, p));
        break;
      case 8:  // SSHORT
        values.push_back(static_cast<int16_t>(readTiff16(bytes, littleEndian, p)));
        break;
      case 4:   // LONG
      case 9:   // SLONG
      case 13:  // IFD
        values.push_back(readTiff32(bytes, littleEndian, p));
        break;
      case 16:  // LONG8
      case 17:  // SLONG8
      case 18:  // IFD8
        values.push_back(readTiff64(bytes, littleEndian, p));
        break;
      // Rationals and floats end up here, but only when their values are asked for; an entry such
      // as a resolution that nobody reads does no harm.
      default:
        formatError("TIFF", "non-integer value for tag " + decimal(e.tag));
    }
  }
  return values;
}

std::vector<int32_t> tagValues(std::string_view bytes, bool littleEndian,
                               const std::vector<TiffEntry>& entries, int32_t tag) {
  // The first entry wins when a tag is repeated. An empty result means the tag is absent, since
  // readTiffLayout drops entries with a zero count.
  for (const TiffEntry& e : entries)
    if (e.tag == tag) return readTagValues(bytes, littleEndian, e);
  return {};
}

int32_t tagInt(std::string_view bytes, bool littleEndian, const std::vector<TiffEntry>& entries, int32_t tag,
               int32_t fallback) {
  std::vector<int32_t> v = tagValues(bytes, littleEndian, entries, tag);
  return v.empty() ? fallback : v[0];
}

namespace {

// Tests presence without decoding, so an entry with an unusable value type still counts.
bool hasTag(const std::vector<TiffEntry>& entries, int32_t tag) {
  for (const TiffEntry& e : entries)
    if (e.tag == tag) return true;
  return false;
}

}  // namespace

TiffLayout readTiffLayout(std::string_view bytes) {
  if (bytes.size() < 8 || !isTiff(bytes)) formatError("TIFF", "not a TIFF");
  TiffLayout L;
  // One byte is enough, because isTiff has already required II or MM.
  const bool little = bytes[0] == 'I';
  L.littleEndian = little;
  const int64_t length = static_cast<int64_t>(bytes.size());

  // Header and the first IFD; later IFDs (pages) are not read.
  const bool big = readTiff16(bytes, little, 2) == 43;
  int64_t ifd, count, first, entrySize;
  if (big) {
    // A BigTIFF header states its offset size, which must be 8, followed by a zero field; the IFD
    // offset comes after them.
    if (readTiff16(bytes, little, 4) != 8 || readTiff16(bytes, little, 6) != 0) formatError("TIFF", "bad BigTIFF header");
    ifd = readTiff64(bytes, little, 8);
    count = readTiff64(bytes, little, ifd);
    first = ifd + 8;
    entrySize = 20;
  } else {
    ifd = readTiff32(bytes, little, 4);
    count = readTiff16(bytes, little, ifd);
    first = ifd + 2;
    entrySize = 12;
  }
  // The whole entry table must lie in the file: a classic IFD at 8 with 3 entries starts them at
  // 10 and needs 10 + 3 * 12 = 46 bytes.
  if (count < 1 || count > 4096 || first + count * entrySize > length) formatError("TIFF", "bad IFD");

  for (int64_t i = 0; i < count; ++i) {
    const int64_t e = first + i * entrySize;
    TiffEntry entry;
    entry.tag = readTiff16(bytes, little, e);
    entry.type = readTiff16(bytes, little, e + 2);
    entry.count = big ? readTiff64(bytes, little, e + 4) : readTiff32(bytes, little, e + 4);
    const bool known = (entry.type >= 1 && entry.type <= 13) || (entry.type >= 16 && entry.type <= 18);
    // Entries of unknown type or with no values are skipped, not refused, so their tags count as
    // missing and get the defaults below.
    if (!known || entry.count <= 0) continue;
    if (entry.count > length) formatError("TIFF", "bad tag count");
    const int64_t inlineSize = big ? 8 : 4;
    int64_t valuePos = e + (big ? 12 : 8);
    // Values that fit the entry's value field are stored in it; otherwise the field holds their
    // offset. In a classic file 2 SHORTs take 4 bytes and stay inline, 3 take 6 and do not. The
    // position is range-checked when the values are read.
    if (static_cast<int64_t>(tiffTypeSize(entry.type)) * entry.count > inlineSize)
      valuePos = big ? readTiff64(bytes, little, valuePos) : readTiff32(bytes, little, valuePos);
    entry.valuePos = static_cast<int32_t>(valuePos);
    L.entries.push_back(entry);
  }
  const std::vector<TiffEntry>& E = L.entries;
  auto tag = [&](int32_t t, int32_t fallback) { return tagInt(bytes, little, E, t, fallback); };
  auto values = [&](int32_t t) { return tagValues(bytes, little, E, t); };

  // Checks, in an order that decides which message a file with several faults gets.
  L.width = tag(256, 0);
  L.height = tag(257, 0);
  if (L.width < 1 || L.width > 1048576 || L.height < 1 || L.height > 1048576 ||
      static_cast<int64_t>(L.width) * L.height > 134217728)
    formatError("TIFF", "bad image size");

  L.samplesPerPixel = tag(277, 1);
  if (L.samplesPerPixel < 1 || L.samplesPerPixel > 16) formatError("TIFF", "bad SamplesPerPixel");

  const std::vector<int32_t> bits = values(258);
  L.bits = bits.empty() ? 1 : bits[0];
  // A single value stands for all samples, and values beyond SamplesPerPixel are not compared.
  for (size_t i = 1; i < bits.size() && i < static_cast<size_t>(L.samplesPerPixel); ++i)
    if (bits[i] != L.bits) formatError("TIFF", "mixed BitsPerSample");
  if (L.bits != 1 && L.bits != 2 && L.bits != 4 && L.bits != 8 && L.bits != 16 && L.bits != 32)
    formatError("TIFF", "unsupported BitsPerSample " + decimal(L.bits));

  // Accepts unsigned integer (1) and undefined (4) samples; a missing tag passes, as there is
  // nothing to loop over.
  for (int32_t f : values(339))
    if (f != 1 && f != 4) formatError("TIFF", "unsupported SampleFormat " + decimal(f));

  // With one sample both planar arrangements are the same, so the tag is not even read.
  if (L.samplesPerPixel != 1) {
    const int32_t planar = tag(284, 1);
    if (planar != 1 && planar != 2) formatError("TIFF", "bad PlanarConfiguration");
    L.planar = planar == 2;
  }

  L.compression = tag(259, 1);
  // The accepted codes are none, LZW, JPEG, Deflate (8 and 32946) and PackBits (32773).
  switch (L.compression) {
    case 1:
    case 5:
    case 7:
    case 8:
    case 32773:
    case 32946:
      break;
    case 2:
    case 3:
    case 4:
      formatError("TIFF", "CCITT compression is not supported");
    case 6:
      formatError("TIFF", "old-style JPEG compression is not supported");
    default:
      formatError("TIFF", "unsupported compression " + decimal(L.compression));
  }
  const bool jpeg = L.compression == 7;

  L.predictor = tag(317, 1);
  if ((jpeg || L.predictor != 2) && L.predictor != 1 && L.predictor != 2)
    formatError("TIFF", "unsupported Predictor " + decimal(L.predictor));
  // Horizontal differencing is accepted only for samples of whole bytes. JPEG data is exempt from
  // this check.
  if (L.predictor == 2 && !jpeg && L.bits != 8 && L.bits != 16 && L.bits != 32)
    formatError("TIFF", "predictor with " + decimal(L.bits) + "-bit samples");

  // Without the tag, one or two samples are taken as grey with 0 as black, three or more as RGB.
  L.photometric = tag(262, L.samplesPerPixel < 3 ? 1 : 2);
  switch (L.photometric) {
    case 0:
    case 1:
      L.colourSamples = 1;
      break;
    case 2:
      L.colourSamples = 3;
      break;
    case 3:
      L.colourSamples = 1;
      if (L.bits > 8) formatError("TIFF", "palette with " + decimal(L.bits) + "-bit indices");
      break;
    case 5:
      L.colourSamples = 4;
      if (tag(332, 1) != 1) formatError("TIFF", "separated image that is not CMYK");
      break;
    case 6:
      L.colourSamples = 3;
      if (!jpeg) formatError("TIFF", "YCbCr is only supported with JPEG compression");
      break;
    default:
      formatError("TIFF", "unsupported Photometric " + decimal(L.photometric));
  }
  if (L.samplesPerPixel < L.colourSamples) formatError("TIFF", "too few samples for the photometric");

  // The sample after the colour samples may be alpha; further extra samples are ignored.
  if (L.samplesPerPixel > L.colourSamples) {
    const std::vector<int32_t> extra = values(338);
    // RGB with 4 samples and no ExtraSamples tag gets straight alpha. Any first value other than 1
    // or 2 leaves alpha at its default.
    if (extra.empty() || extra[0] == 2) {
      L.alpha = TiffLayout::kStraightAlpha;
    } else if (extra[0] == 1) {
      L.alpha = TiffLayout::kPremultipliedAlpha;
    }
  }

  // Both are passed on as read, without a range check, so users of the layout must expect other
  // values.
  L.fillOrder = tag(266, 1);
  L.orientation = tag(274, 1);

  // Chunk geometry.
  L.tiled = hasTag(E, 322) || hasTag(E, 324);
  if (L.tiled) {
    L.tw = tag(322, 0);
    L.th = tag(323, 0);
    if (L.tw < 1 || L.tw > 65536 || L.th < 1 || L.th > 65536) formatError("TIFF", "bad tile size");
    L.offsets = values(324);
    L.byteCounts = values(325);
  } else {
    // Strips are treated as tiles as wide as the image, so the geometry below serves both.
    L.tw = L.width;
    L.th = tag(278, L.height);
    if (L.th > L.height || L.th < 1) L.th = L.height;
    L.offsets = values(273);
    L.byteCounts = values(279);
  }
  // Rounds up so that a partial chunk at the edge counts: width 1000 with 256-wide tiles gives
  // 1255 / 256 = 4 across.
  L.across = static_cast<int32_t>((static_cast<int64_t>(L.width) + L.tw - 1) / L.tw);
  L.down = static_cast<int32_t>((static_cast<int64_t>(L.height) + L.th - 1) / L.th);
  L.planes = L.planar ? L.samplesPerPixel : 1;
  // Needs 64 bits: 2^27 one-pixel tiles in 16 planes make 2^31 chunks. Surplus offsets or byte
  // counts are tolerated, too few are not.
  const int64_t chunks = static_cast<int64_t>(L.across) * L.down * L.planes;
  if (static_cast<int64_t>(L.offsets.size()) < chunks) formatError("TIFF", "missing strip/tile offsets");
  if (static_cast<int64_t>(L.byteCounts.size()) < chunks) formatError("TIFF", "missing strip/tile byte counts");
  L.chunkSamples = L.planar ? 1 : L.samplesPerPixel;
  // Rows are padded to whole bytes: 10 one-bit samples give (10 + 7) / 8 = 2.
  L.rowBytes = (static_cast<int64_t>(L.tw) * L.chunkSamples * L.bits + 7) / 8;
  if (L.rowBytes * L.th > kTwo30) formatError("TIFF", "strip or tile too large");

  if (jpeg) {
    if (L.planar) formatError("TIFF", "JPEG with separate planes");
    for (const TiffEntry& e : E) {
      if (e.tag != 347) continue;
      // This entry bypasses readTagValues, so its range is checked here, with count taken as a
      // number of bytes.
      if (static_cast<int64_t>(e.valuePos) + e.count > length) formatError("TIFF", "JPEGTables out of range");
      std::string_view t = bytes.substr(static_cast<size_t>(e.valuePos), static_cast<size_t>(e.count));
      // Tables are kept only when they begin with the JPEG start marker FF D8. A closing FF D9 is
      // cut off, leaving the stream open; the minimum of 4 bytes keeps the two markers from
      // overlapping.
      if (t.size() >= 4 && static_cast<uint8_t>(t[0]) == 0xFF && static_cast<uint8_t>(t[1]) == 0xD8) {
        if (static_cast<uint8_t>(t[t.size() - 2]) == 0xFF && static_cast<uint8_t>(t[t.size() - 1]) == 0xD9)
          t.remove_suffix(2);
        L.jpegTables = t;
      }
      break;
    }
  }
  return L;
}

}  // namespace tiff

// The magic number is 42 for classic files and 43 for BigTIFF, stored in the byte order that II
// (little-endian) or MM (big-endian) announces.
bool isTiff(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  if (d[0] == 'I' && d[1] == 'I') return (d[2] == 0x2A || d[2] == 0x2B) && d[3] == 0;
  if (d[0] == 'M' && d[1] == 'M') return d[2] == 0 && (d[3] == 0x2A || d[3] == 0x2B);
  return false;
}

// The layout is read and checked in full before any chunk is decoded, so a structural fault raises
// before progress is handed on.
Image decodeTiff(std::string_view bytes, const ProgressFn& progress) {
  const tiff::TiffLayout layout = tiff::readTiffLayout(bytes);
  return tiff::decodeTiffChunks(bytes, layout, progress);
}

}  // namespace mirsel
