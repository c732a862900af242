/*
 * Checks decodeTiff against two kinds of evidence: stored files whose pixels are compared with a
 * Pillow decode of the same path, and tiny files assembled in memory whose expected pixels or
 * error text are worked out by hand. The hand-made files start in simpleTiff, which merges a
 * test's fields into a basic one-strip image and passes the result to Builder, which lays out
 * header, data, IFD and overflow values as bytes. Tests then look at single pixels through
 * pixelAtTiff or at the exception text through errorOfTiff. Compressed LZW input comes from
 * packCodesTiff, which can write codes in either bit order. The last test covers the progress
 * callback, both its values and an exception thrown out of it.
 */
#include "codecs/tiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "codecs/jpeg.h"
#include "codecs/tiff_internal.h"
#include "picture_oracles.h"

namespace mirsel {
namespace {

using codecstest::maxSampleDiff;
using codecstest::pillowReference;
using testsupport::readFile;

const std::string kDirTiff = std::string(MIRSEL_TEST_DATA) + "/tiff/";

// ---------------------------------------------------------------------------------------------
// Real files against Pillow.

struct Fixture {
  // File name below kDirTiff. The part before the first dot also becomes the test's name, so it
  // must be unique in the list and hold just letters, digits and underscores, as GoogleTest
  // requires.
  const char* name;
  // Pillow rounds CMYK and premultiplied alpha its own way, and decodes JPEG with libjpeg: those
  // may differ by a level or two, everything else must be exact.
  int tolerance;
};

class TiffAgainstPillow : public ::testing::TestWithParam<Fixture> {};

// Size and channel count are asserted before any samples are compared, and the reference is
// asserted non-null before it is dereferenced, so a failed Pillow run ends the test with a message
// instead of a crash.
TEST_P(TiffAgainstPillow, SameRgba) {
  const std::string path = kDirTiff + GetParam().name;
  Image ours = decodeTiff(readFile(path));
  Image ref = pillowReference(path);
  ASSERT_TRUE(ref) << "Pillow failed on " << path;
  ASSERT_EQ(ours->channels, 4);
  ASSERT_EQ(ours->width, ref->width);
  ASSERT_EQ(ours->height, ref->height);
  // With tolerance 0 the whole buffers are compared, which also catches a difference in length;
  // otherwise the largest difference of a single sample decides.
  if (GetParam().tolerance == 0) {
    EXPECT_EQ(ours->data, ref->data);
  } else {
    EXPECT_LE(maxSampleDiff(ours, ref), GetParam().tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TiffAgainstPillow,
    ::testing::Values(
        Fixture{"rgb8_none_strips.tif", 0}, Fixture{"rgb8_lzw.tif", 0}, Fixture{"rgb8_lzw_predictor.tif", 0},
        Fixture{"rgb8_deflate_predictor.tif", 0}, Fixture{"rgb8_packbits_big_endian.tif", 0},
        Fixture{"rgb8_jpeg_ycbcr.tif", 2}, Fixture{"rgb8_jpeg_rgb.tif", 2}, Fixture{"rgb8_planar_lzw.tif", 0},
        Fixture{"rgb8_tiles_deflate.tif", 0}, Fixture{"rgb8_tiles_planar_packbits.tif", 0},
        Fixture{"rgb8_tiles_jpeg.tif", 2}, Fixture{"rgb8_bigtiff_lzw.tif", 0},
        Fixture{"rgb16_deflate_predictor.tif", 0}, Fixture{"rgb16_lzw_predictor_big_endian.tif", 0},
        Fixture{"grey1_packbits.tif", 0}, Fixture{"grey1_lsb_fill.tif", 0}, Fixture{"white1_none.tif", 0},
        Fixture{"grey2_none.tif", 0}, Fixture{"grey4_lzw.tif", 0}, Fixture{"palette4_lzw.tif", 0},
        Fixture{"palette8_deflate.tif", 0}, Fixture{"cmyk_lzw.tif", 1}, Fixture{"rgba_associated_lzw.tif", 1},
        Fixture{"rgba_unassociated_tiles.tif", 0}),
    [](const auto& info) {
      // Cuts "rgb8_lzw.tif" to "rgb8_lzw", because a dot is not allowed in a parameterised test
      // name.
      std::string n = info.param.name;
      return n.substr(0, n.find('.'));
    });

// The uncompressed chunky file is the yardstick here and is itself held to an exact match with
// Pillow by the fixture list above. A mismatch here therefore points at how planes, tiles, byte
// order, BigTIFF offsets or the predictor are handled, not at the picture.
TEST(TiffLayouts, PlanarAndTiledGatherTheSamePixelsAsChunky) {
  Image chunky = decodeTiff(readFile(kDirTiff + "rgb8_none_strips.tif"));
  for (const char* name : {"rgb8_planar_lzw.tif", "rgb8_tiles_deflate.tif", "rgb8_tiles_planar_packbits.tif",
                           "rgb8_bigtiff_lzw.tif", "rgb8_packbits_big_endian.tif", "rgb8_lzw_predictor.tif"})
    EXPECT_EQ(decodeTiff(readFile(kDirTiff + name))->data, chunky->data) << name;
}

// ---------------------------------------------------------------------------------------------
// Building small files by hand: the pixel data right after the header, then the IFD, then the
// values that do not fit their entries.

struct Field {
  // Builder sorts entries by this number, so a test may list its fields in whatever order reads
  // best.
  int tag;
  // TIFF field type code, which sets how many bytes each value takes. Type 0 is a marker used by
  // these helpers: simpleTiff drops such a field before building.
  int type;
  std::vector<int64_t> values;
  // A negative number means "use the real one" for both overrides, so 0 is a usable override: the
  // "count 0 bits" case writes a value but declares none.
  int64_t countOverride = -1;   // a count that disagrees with the values
  int64_t offsetOverride = -1;  // a value offset that points elsewhere
};

// Type codes from the TIFF specification; kLong8 is the 64-bit integer that BigTIFF adds.
constexpr int kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kFloat = 11, kLong8 = 16;

// Writes a file in one of four shapes, from byte order (`little`) and classic or BigTIFF layout
// (`big`). It does not validate its input, which is what lets the error tests produce inconsistent
// counts and offsets.
struct Builder {
  bool little = true;
  bool big = false;

  // Size of the header that build() writes, and so the file offset of the pixel data: 2 + 2 + 4 =
  // 8 bytes for classic, 2 + 2 + 2 + 2 + 8 = 16 for BigTIFF. simpleTiff uses it as the strip
  // offset, so it must change together with the header code.
  int64_t dataAt() const { return big ? 16 : 8; }

  // Encodes the low `size` bytes of v in the chosen byte order; higher bytes are dropped.
  // num(0x12FF, 2) gives FF 12 when little and 12 FF when big-endian. Size must not exceed 8, or
  // the shift would reach the width of v.
  std::string num(uint64_t v, int size) const {
    std::string b(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
      b[static_cast<size_t>(little ? i : size - 1 - i)] = static_cast<char>(v >> (8 * i));
    return b;
  }

  // Bytes per value for each type code. Types 14 and 15 have size 0, so their values add no bytes
  // while the entry still declares its count; an unlisted code counts as one byte.
  static int typeSize(int type) {
    static const std::map<int, int> sizes = {{1, 1},  {2, 1},  {3, 2},  {4, 4},  {5, 8},  {6, 1},
                                             {7, 1},  {8, 2},  {9, 4},  {10, 8}, {11, 4}, {12, 8},
                                             {13, 4}, {14, 0}, {15, 0}, {16, 8}, {17, 8}, {18, 8}};
    auto it = sizes.find(type);
    return it == sizes.end() ? 1 : it->second;
  }

  // All offsets are worked out before a byte is written, so the final concatenation must keep the
  // order header, data, IFD, heap. The fields are taken by value because they are sorted here:
  // TIFF wants entries in ascending tag order.
  std::string build(std::vector<Field> fields, const std::string& data) const {
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
    // An entry is tag (2), type (2), count and value slot: 2 + 2 + 4 + 4 = 12 bytes, or 2 + 2 + 8
    // + 8 = 20 in BigTIFF. Values up to the slot's size are stored in the entry itself.
    const int64_t entrySize = big ? 20 : 12;
    const int64_t inlineSize = big ? 8 : 4;
    const int64_t ifdAt = dataAt() + static_cast<int64_t>(data.size());
    // The heap follows the entry count, the entries and the next-IFD offset. With 4 data bytes and
    // 7 fields in a classic file, the IFD is at 12 and the heap at 12 + 2 + 84 + 4 = 102.
    const int64_t heapAt =
        ifdAt + (big ? 8 : 2) + entrySize * static_cast<int64_t>(fields.size()) + (big ? 8 : 4);
    std::string ifd = num(fields.size(), big ? 8 : 2);
    std::string heap;
    for (const Field& f : fields) {
      const int size = typeSize(f.type);
      std::string raw;
      for (int64_t v : f.values) {
        // Rationals are pairs of 32-bit numbers, so each value v is written as v/1.
        if (f.type == kRational || f.type == 10) {
          raw += num(static_cast<uint64_t>(v), 4) + num(1, 4);
        } else {
          raw += num(static_cast<uint64_t>(v), size);
        }
      }
      const int64_t count = f.countOverride >= 0 ? f.countOverride : static_cast<int64_t>(f.values.size());
      ifd += num(static_cast<uint64_t>(f.tag), 2) + num(static_cast<uint64_t>(f.type), 2) +
             num(static_cast<uint64_t>(count), big ? 8 : 4);
      // An explicit offset wins over both other placements, and the field's own values are then
      // not written at all. {8, 8} with offset 5000 thus declares two values that lie outside the
      // small file.
      if (f.offsetOverride >= 0) {
        ifd += num(static_cast<uint64_t>(f.offsetOverride), static_cast<int>(inlineSize));
      } else if (static_cast<int64_t>(raw.size()) <= inlineSize &&
                 static_cast<int64_t>(size) * count <= inlineSize) {
        // Short values are padded after their bytes, in big-endian files too: a SHORT 1 becomes 00
        // 01 00 00, not 00 00 00 01. The condition also looks at the declared count, since a
        // reader decides from that count whether the slot holds a value or an offset.
        raw.resize(static_cast<size_t>(inlineSize), '\0');
        ifd += raw;
      } else {
        // The offset is taken before raw is appended, so it points at this field's first byte.
        ifd += num(static_cast<uint64_t>(heapAt + static_cast<int64_t>(heap.size())),
                   static_cast<int>(inlineSize));
        heap += raw;
      }
    }
    // A zero next-IFD offset ends the chain after this single directory.
    ifd += num(0, big ? 8 : 4);
    std::string head = little ? "II" : "MM";
    if (big) {
      // BigTIFF has version 43, then the offset size 8 and a zero word, before the 8-byte IFD
      // offset; classic TIFF has version 42 and a 4-byte offset.
      head += num(43, 2) + num(8, 2) + num(0, 2) + num(static_cast<uint64_t>(ifdAt), 8);
    } else {
      head += num(42, 2) + num(static_cast<uint64_t>(ifdAt), 4);
    }
    return head + data + ifd + heap;
  }
};

// An uncompressed image of one strip with the given fields added to (or replacing) the basic ones.
std::string simpleTiff(int width, int height, int spp, int bits, int photometric, const std::string& data,
                       std::vector<Field> extra = {}, Builder b = {}) {
  // Compression (259) and RowsPerStrip (278) are not among the basic fields, so the decoder's
  // defaults of no compression and a single strip apply unless a test adds them. The byte count
  // follows the data passed in, so packed data gets its packed length.
  std::vector<Field> fields = {
      {256, kLong, {width}},
      {257, kLong, {height}},
      {258, kShort, std::vector<int64_t>(static_cast<size_t>(spp), bits)},
      {262, kShort, {photometric}},
      {273, kLong, {b.dataAt()}},
      {277, kShort, {spp}},
      {279, kLong, {static_cast<int64_t>(data.size())}},
  };
  // A field with a matching tag is replaced whole, including its type, value count and overrides;
  // nothing else is adjusted to fit. Changing the width, for instance, leaves the strip's byte
  // count as it was.
  for (Field& e : extra) {
    auto it = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.tag == e.tag; });
    if (it != fields.end()) {
      *it = e;
    } else {
      fields.push_back(e);
    }
  }
  std::vector<Field> kept;
  for (Field& f : fields)
    if (f.type != 0) kept.push_back(f);  // type 0 removes a field
  return b.build(kept, data);
}

// Makes the marker that simpleTiff filters out. It must go through simpleTiff: Builder::build
// gives type 0 no special meaning and would write it as an entry.
const Field kRemove(int tag) {
  return Field{tag, 0, {}};
}

// LZW codes of `bits` bits each, most or least significant bit first.
std::string packCodesTiff(const std::vector<std::pair<int, int>>& codes, bool msbFirst) {
  // Codes may have different widths, since the LZW tests switch from 9 to 10 bits. Code 256 in 9
  // bits followed by 65 starts with bytes 80 10 when the most significant bit goes first, and with
  // 00 83 in the other order.
  std::string out;
  uint64_t acc = 0;
  int held = 0;
  for (auto [code, bits] : codes) {
    if (msbFirst) {
      acc = acc << bits | static_cast<uint64_t>(code);
      held += bits;
      while (held >= 8) {
        // Bits already written stay in acc above the held ones; the cast to char discards them,
        // and the 64-bit shift eventually pushes them out.
        out += static_cast<char>(acc >> (held - 8));
        held -= 8;
      }
    } else {
      acc |= static_cast<uint64_t>(code) << held;
      held += bits;
      while (held >= 8) {
        out += static_cast<char>(acc & 255);
        acc >>= 8;
        held -= 8;
      }
    }
  }
  // The last partial byte is filled with zero bits: below the code bits in the first order, above
  // them in the second.
  if (held > 0) out += static_cast<char>(msbFirst ? acc << (8 - held) : acc);
  return out;
}

// Returns the decoder's message, or a fixed text when nothing is thrown, so that a missing error
// appears as an ordinary string mismatch. Exceptions other than ValueError pass through and fail
// the calling test.
std::string errorOfTiff(const std::string& bytes) {
  try {
    decodeTiff(bytes);
  } catch (const ValueError& e) {
    return e.what();
  }
  return "(no error)";
}

// Copies one RGBA pixel. It relies on four channels per pixel and does not check x and y, so
// callers must stay inside the image.
std::vector<uint8_t> pixelAtTiff(const Image& img, int x, int y) {
  auto p = img->data.begin() + (static_cast<ptrdiff_t>(y) * img->width + x) * 4;
  return std::vector<uint8_t>(p, p + 4);
}

// ---------------------------------------------------------------------------------------------
// Messages.

TEST(TiffErrors, EachMessageFromACraftedFile) {
  // Twelve bytes fill a 2 x 2 RGB image exactly, so rgbTiff({}) would be well formed and each case
  // below breaks it just through the fields it passes.
  const std::string rgb(2 * 2 * 3, '\x40');
  auto rgbTiff = [&](std::vector<Field> extra) { return simpleTiff(2, 2, 3, 8, 2, rgb, std::move(extra)); };
  Builder bigTiff;
  bigTiff.big = true;
  std::string hugeOffset = bigTiff.build({{256, kLong, {1}}}, "");
  // Bytes 8 to 15 of a BigTIFF header hold the first IFD offset, replaced here by 2147483648, one
  // more than a signed 32-bit integer can hold.
  hugeOffset.replace(8, 8, bigTiff.num(uint64_t{1} << 31, 8));
  std::string badBig = bigTiff.build({{256, kLong, {1}}}, "");
  // Byte 4 is the low byte of the little-endian offset size, changed from 8 to 4.
  badBig[4] = 4;
  // The six zero bytes are an entry count of 0 and an empty next-IFD offset.
  std::string noEntries = std::string("II*\0\x08\0\0\0", 8) + std::string(6, '\0');
  std::string tooMany =
      std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\x10", 2) + std::string(40000, '\0');
  // Five entries need 60 bytes, but 30 follow the count.
  std::string pastEnd = std::string("II*\0\x08\0\0\0", 8) + std::string("\x05\0", 2) + std::string(30, '\0');
  const std::string lzwJunk = std::string("\x80\x4B\x00", 3);  // clear, then code 300 with nothing defined

  struct Case {
    std::string bytes;
    const char* message;
  };
  // Some neighbouring cases mark a limit. Width 1048577 is refused while 1048576 gets as far as
  // the strip size check, where 1048576 x 20 x 16 samples x 4 bytes is 1342177280 bytes. 20000 x
  // 20000 fails although each side is well below that width. One row per strip makes two strips of
  // a 2 x 2 image, so a single offset is too few, and with two offsets the single byte count is.
  const std::vector<Case> cases = {
      {std::string("II*\0\x08\0\0", 7), "TIFF: not a TIFF"},
      {"PK\x03\x04 not a tiff", "TIFF: not a TIFF"},
      {std::string("II*\0\x08\0\0\0", 8), "TIFF: truncated file"},
      {hugeOffset, "TIFF: offset or value out of range"},
      {badBig, "TIFF: bad BigTIFF header"},
      {noEntries, "TIFF: bad IFD"},
      {tooMany, "TIFF: bad IFD"},
      {pastEnd, "TIFF: bad IFD"},
      {rgbTiff({{270, kUndefined, {1}, 100000, 8}}), "TIFF: bad tag count"},
      {rgbTiff({{273, kLong, {8, 8}, -1, 5000}}), "TIFF: tag data out of range"},
      {rgbTiff({{256, kRational, {2}}}), "TIFF: non-integer value for tag 256"},
      {rgbTiff({{256, kLong, {0}}}), "TIFF: bad image size"},
      {rgbTiff({{256, kLong, {1048577}}}), "TIFF: bad image size"},
      {rgbTiff({{256, kLong, {20000}}, {257, kLong, {20000}}}), "TIFF: bad image size"},
      {rgbTiff({{277, kShort, {17}}}), "TIFF: bad SamplesPerPixel"},
      {rgbTiff({{258, kShort, {8, 8, 16}}}), "TIFF: mixed BitsPerSample"},
      {rgbTiff({{258, kShort, {12, 12, 12}}}), "TIFF: unsupported BitsPerSample 12"},
      {rgbTiff({{339, kShort, {1, 1, 3}}}), "TIFF: unsupported SampleFormat 3"},
      {rgbTiff({{284, kShort, {3}}}), "TIFF: bad PlanarConfiguration"},
      {rgbTiff({{259, kShort, {3}}}), "TIFF: CCITT compression is not supported"},
      {rgbTiff({{259, kShort, {6}}}), "TIFF: old-style JPEG compression is not supported"},
      {rgbTiff({{259, kShort, {34712}}}), "TIFF: unsupported compression 34712"},
      {rgbTiff({{317, kShort, {3}}}), "TIFF: unsupported Predictor 3"},
      {rgbTiff({{259, kShort, {7}}, {317, kShort, {3}}}), "TIFF: unsupported Predictor 3"},
      {simpleTiff(4, 2, 1, 4, 1, std::string(4, '\0'), {{317, kShort, {2}}}),
       "TIFF: predictor with 4-bit samples"},
      {simpleTiff(2, 2, 1, 16, 3, std::string(8, '\0')), "TIFF: palette with 16-bit indices"},
      {simpleTiff(2, 2, 4, 8, 5, std::string(16, '\0'), {{332, kShort, {2}}}),
       "TIFF: separated image that is not CMYK"},
      {rgbTiff({{262, kShort, {6}}}), "TIFF: YCbCr is only supported with JPEG compression"},
      {rgbTiff({{262, kShort, {4}}}), "TIFF: unsupported Photometric 4"},
      {simpleTiff(2, 2, 2, 8, 2, std::string(8, '\0')), "TIFF: too few samples for the photometric"},
      {rgbTiff({{324, kLong, {8}}, {325, kLong, {12}}}), "TIFF: bad tile size"},
      {rgbTiff({{322, kLong, {65537}}, {323, kLong, {16}}}), "TIFF: bad tile size"},
      {rgbTiff({{278, kShort, {1}}}), "TIFF: missing strip/tile offsets"},
      {rgbTiff({{278, kShort, {1}}, {273, kLong, {8, 14}}}), "TIFF: missing strip/tile byte counts"},
      {simpleTiff(1048576, 20, 16, 32, 2, "", {{273, kLong, {8}}, {279, kLong, {0}}}),
       "TIFF: strip or tile too large"},
      {rgbTiff({{259, kShort, {7}}, {284, kShort, {2}}, {273, kLong, {8, 8, 8}}, {279, kLong, {4, 4, 4}}}),
       "TIFF: JPEG with separate planes"},
      {rgbTiff({{259, kShort, {7}}, {347, kUndefined, std::vector<int64_t>(8, 0xFF), -1, 100000}}),
       "TIFF: JPEGTables out of range"},
      {rgbTiff({{273, kLong, {5000}}}), "TIFF: strip/tile out of range"},
      {rgbTiff({{259, kShort, {7}}, {279, kLong, {3}}}), "TIFF: empty JPEG strip/tile"},
      {simpleTiff(2, 2, 3, 8, 2, lzwJunk, {{259, kShort, {5}}}), "TIFF: corrupt LZW data"},
      {simpleTiff(2, 2, 1, 8, 3, std::string(4, '\0'), {{320, kShort, {1, 2, 3}}}),
       "TIFF: missing or short ColorMap"},
      {simpleTiff(2, 2, 1, 8, 3, std::string(4, '\0')), "TIFF: missing or short ColorMap"},
      // JPEG and Deflate data keep their own decoders' messages.
      {rgbTiff({{259, kShort, {7}}, {279, kLong, {12}}}), "JPEG: not a JPEG"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOfTiff(c.bytes), c.message) << "case: " << c.message;
}

// ---------------------------------------------------------------------------------------------
// Tags and layout.

TEST(TiffTags, AbsentIgnoredAndDefaultedTags) {
  // Four bytes of 0x80: a 2 x 2 image at 8 bits per sample, or an 8 x 4 image at 1 bit.
  const std::string grey(4, '\x80');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint8_t> first;  // pixel (0, 0)
    int width;
  };
  // The 8 x 4 cases show that BitsPerSample fell back to 1: the first bit of 0x80 is set, so pixel
  // (0, 0) is white, whereas reading 8-bit samples would give 128.
  const std::vector<Case> cases = {
      // A FLOAT resolution is never read; an entry of type 14 or with no values counts as absent.
      {"unread float", simpleTiff(2, 2, 1, 8, 1, grey, {{282, kFloat, {1}}}), {128, 128, 128, 255}, 2},
      {"type 14 bits", simpleTiff(8, 4, 1, 8, 1, grey, {{258, 14, {8}}}), {255, 255, 255, 255}, 8},
      {"count 0 bits", simpleTiff(8, 4, 1, 8, 1, grey, {{258, kShort, {8}, 0}}), {255, 255, 255, 255}, 8},
      {"no bits at all", simpleTiff(8, 4, 1, 8, 1, grey, {kRemove(258)}), {255, 255, 255, 255}, 8},
      // Photometric defaults from the sample count.
      {"default grey", simpleTiff(2, 2, 1, 8, 1, grey, {kRemove(262)}), {128, 128, 128, 255}, 2},
      {"extra bits values",
       simpleTiff(2, 2, 3, 8, 2, std::string(12, '\x10'), {{258, kShort, {8, 8, 8, 16}}}),
       {16, 16, 16, 255},
       2},
      {"rows per strip 0", simpleTiff(2, 2, 1, 8, 1, grey, {{278, kLong, {0}}}), {128, 128, 128, 255}, 2},
      {"rows per strip huge",
       simpleTiff(2, 2, 1, 8, 1, grey, {{278, kLong, {1000}}}),
       {128, 128, 128, 255},
       2},
      {"sample format unspecified",
       simpleTiff(2, 2, 1, 8, 1, grey, {{339, kShort, {4}}}),
       {128, 128, 128, 255},
       2},
      {"planar ignored for one sample",
       simpleTiff(2, 2, 1, 8, 1, grey, {{284, kShort, {7}}}),
       {128, 128, 128, 255},
       2},
      {"bigtiff long8",
       simpleTiff(2, 2, 1, 8, 1, grey, {{256, kLong8, {2}}}, Builder{true, true}),
       {128, 128, 128, 255},
       2},
      {"big endian", simpleTiff(2, 2, 1, 8, 1, grey, {}, Builder{false, false}), {128, 128, 128, 255}, 2},
  };
  for (const Case& c : cases) {
    Image img;
    // Asserted rather than expected, because the lines below dereference img.
    ASSERT_NO_THROW(img = decodeTiff(c.bytes)) << c.name;
    EXPECT_EQ(img->width, c.width) << c.name;
    EXPECT_EQ(pixelAtTiff(img, 0, 0), c.first) << c.name;
  }
}

TEST(TiffTags, TileTagsWinOverStripTags) {
  const std::string data("\x10\x20\x30\x40", 4);
  Image strips = decodeTiff(simpleTiff(2, 2, 1, 8, 1, data));
  // Rows are two bytes wide in the strip, so the second row starts at the third byte.
  EXPECT_EQ(pixelAtTiff(strips, 0, 1)[0], 0x30);
  // The same bytes as one 16 x 16 tile: the second image row starts 16 bytes in, past the data.
  Image tiles = decodeTiff(simpleTiff(
      2, 2, 1, 8, 1, data, {{322, kLong, {16}}, {323, kLong, {16}}, {324, kLong, {8}}, {325, kLong, {4}}}));
  // simpleTiff still writes the strip tags 273 and 279, so both descriptions are present and these
  // values show that the tile tags were used. Tile offset 8 is the start of the data, and samples
  // past its 4 bytes read as 0.
  EXPECT_EQ(pixelAtTiff(tiles, 1, 0)[0], 0x20);
  EXPECT_EQ(pixelAtTiff(tiles, 0, 1)[0], 0x00);
}

TEST(TiffTags, FourthSampleIsAlphaUnlessExtraSamplesSaysOtherwise) {
  const std::string px = std::string("\x10\x20\x30\x80", 4);
  struct Case {
    const char* name;
    std::vector<Field> extra;
    std::vector<uint8_t> rgba;
  };
  // The values of tag 338 are 0 for unspecified, 1 for associated (premultiplied) and 2 for
  // unassociated alpha. For 0 the fourth sample is ignored and the pixel comes out opaque.
  const std::vector<Case> cases = {
      {"absent", {}, {0x10, 0x20, 0x30, 0x80}},
      {"unassociated", {{338, kShort, {2}}}, {0x10, 0x20, 0x30, 0x80}},
      {"unspecified", {{338, kShort, {0}}}, {0x10, 0x20, 0x30, 255}},
      // Premultiplied: 0x10 * 255 / 0x80, rounded, is 32.
      {"associated", {{338, kShort, {1}}}, {32, 64, 96, 0x80}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixelAtTiff(decodeTiff(simpleTiff(1, 1, 4, 8, 2, px, c.extra)), 0, 0), c.rgba) << c.name;
}

TEST(TiffSamples, PremultipliedAlphaEdges) {
  // Alpha 0 clears the colour; 64 over alpha 128 becomes 128; a colour above its alpha is capped.
  const std::string px = std::string(
      "\x40\x40\x40\x00"
      "\x40\x40\xC8\x80",
      8);
  Image img = decodeTiff(simpleTiff(2, 1, 4, 8, 2, px, {{338, kShort, {1}}}));
  EXPECT_EQ(pixelAtTiff(img, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
  // 64 * 255 / 128 is 127.5, which rounds up to 128; 200 * 255 / 128 is about 398 and is cut to
  // 255.
  EXPECT_EQ(pixelAtTiff(img, 1, 0), (std::vector<uint8_t>{128, 128, 255, 128}));
}

TEST(TiffSamples, GreyInversionAndInks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint8_t> rgba;
  };
  // For cyan the ink formula gives (55 * 105 + 127) / 255 = 5902 / 255 = 23. Samples below 8 bits
  // are stretched to the full range: 0x80 read as two bits is 2 of 3, and 2 * 85 = 170. With white
  // as zero, 0x30 becomes 255 - 48 = 0xCF.
  const std::vector<Case> cases = {
      // Inks: ((255 - x) * (255 - k) + 127) / 255 for C 200, M 100, Y 50, K 150.
      {"cmyk", simpleTiff(1, 1, 4, 8, 5, std::string("\xC8\x64\x32\x96", 4)), {23, 64, 84, 255}},
      {"white is zero", simpleTiff(1, 1, 1, 8, 0, std::string("\x30", 1)), {0xCF, 0xCF, 0xCF, 255}},
      {"one bit white is zero", simpleTiff(1, 1, 1, 1, 0, std::string("\x80", 1)), {0, 0, 0, 255}},
      {"two bits", simpleTiff(1, 1, 1, 2, 1, std::string("\x80", 1)), {170, 170, 170, 255}},
      {"grey with alpha", simpleTiff(1, 1, 2, 8, 1, std::string("\x30\x40", 2)), {0x30, 0x30, 0x30, 0x40}},
  };
  for (const Case& c : cases) EXPECT_EQ(pixelAtTiff(decodeTiff(c.bytes), 0, 0), c.rgba) << c.name;
}

TEST(TiffSamples, SixteenAndThirtyTwoBitsKeepTheirHighByte) {
  Builder be{false, false};
  for (Builder b : {Builder{}, be}) {
    // 0x12FF tells truncation from scaling: 4863 / 257 is about 18.9 and would round to 0x13,
    // while taking the high byte gives 0x12. Running both byte orders puts that byte at either end
    // of the sample.
    std::string two = b.num(0x12FF, 2) + b.num(0x1200, 2);
    Image img = decodeTiff(simpleTiff(2, 1, 1, 16, 1, two, {}, b));
    EXPECT_EQ(pixelAtTiff(img, 0, 0)[0], 0x12);
    EXPECT_EQ(pixelAtTiff(img, 1, 0)[0], 0x12);
    std::string four = b.num(0xAB00FFFF, 4);
    EXPECT_EQ(pixelAtTiff(decodeTiff(simpleTiff(1, 1, 1, 32, 1, four, {}, b)), 0, 0)[0], 0xAB);
  }
}

TEST(TiffSamples, PredictorCarriesAcrossBytesOfWideSamples) {
  // Two 16-bit samples: 0x00FF then a difference of 0x0001 gives 0x0100.
  Builder b;
  std::string data = b.num(0x00FF, 2) + b.num(0x0001, 2);
  Image img = decodeTiff(simpleTiff(2, 1, 1, 16, 1, data, {{317, kShort, {2}}}, b));
  EXPECT_EQ(pixelAtTiff(img, 0, 0)[0], 0x00);
  // Adding byte by byte would lose the carry out of FF + 01 and leave the high byte 0.
  EXPECT_EQ(pixelAtTiff(img, 1, 0)[0], 0x01);
  // 32-bit, big-endian: 0xFFFFFFFF plus 2 wraps to 1.
  Builder be{false, false};
  std::string d32 = be.num(0xFFFFFFFF, 4) + be.num(2, 4);
  Image wide = decodeTiff(simpleTiff(2, 1, 1, 32, 1, d32, {{317, kShort, {2}}}, be));
  EXPECT_EQ(pixelAtTiff(wide, 0, 0)[0], 0xFF);
  // Byte-wise addition would leave FF in the top byte here, so 0 proves a full 32-bit addition
  // that wraps.
  EXPECT_EQ(pixelAtTiff(wide, 1, 0)[0], 0x00);
}

TEST(TiffSamples, PaletteTakesHighBytesOnlyWhenSomeValueIsWide) {
  const std::string idx("\x01\x00", 2);  // 4-bit indices 0, 1, 0
  // A ColorMap stores all reds, then all greens, then all blues. With 4-bit indices that is 3 x 16
  // = 48 values, so the green of entry 1 is at 16 + 1.
  std::vector<int64_t> narrow(48, 0), wide(48, 0);
  narrow[1] = 200;       // red of entry 1
  narrow[16 + 1] = 100;  // green of entry 1
  wide[1] = 0xC800;
  wide[16 + 1] = 0x6400;
  Image a = decodeTiff(simpleTiff(3, 1, 1, 4, 3, idx, {{320, kShort, narrow}}));
  Image b = decodeTiff(simpleTiff(3, 1, 1, 4, 3, idx, {{320, kShort, wide}}));
  EXPECT_EQ(pixelAtTiff(a, 1, 0), (std::vector<uint8_t>{200, 100, 0, 255}));
  // 0xC800 and 0x6400 have high bytes 200 and 100, so both maps must give the same colour. The
  // narrow map has no value above 255 and is taken as it is; using its high bytes would turn it
  // black.
  EXPECT_EQ(pixelAtTiff(b, 1, 0), (std::vector<uint8_t>{200, 100, 0, 255}));
  EXPECT_EQ(pixelAtTiff(a, 0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST(TiffSamples, OrientationTurnsTheImage) {
  // The stored rows are 0 40 80 and 120 160 200. Orientation 6 swaps width and height, so the left
  // column of the result is the stored bottom row.
  std::string data;
  for (int i = 0; i < 6; ++i) data += static_cast<char>(i * 40);
  Image img = decodeTiff(simpleTiff(3, 2, 1, 8, 1, data, {{274, kShort, {6}}}));
  ASSERT_EQ(img->width, 2);
  ASSERT_EQ(img->height, 3);
  // Rotated clockwise: the top row is the first column read from the bottom.
  EXPECT_EQ(pixelAtTiff(img, 0, 0)[0], 120);
  EXPECT_EQ(pixelAtTiff(img, 1, 0)[0], 0);
  EXPECT_EQ(pixelAtTiff(img, 0, 2)[0], 200);
}

// ---------------------------------------------------------------------------------------------
// Compressed data.

TEST(TiffCompression, BothLzwBitOrders) {
  // clear, 'A', 'B', 258 ("AB"), 260 ("ABA": the code being defined), end.
  const std::vector<std::pair<int, int>> codes = {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {260, 9}, {257, 9}};
  // The codes expand to A, B, AB and ABA. Code 258 is defined when B arrives and 259 (BA) when 258
  // is read; 260 is used before its entry is complete, so it must be built from the previous
  // string plus that string's own first character.
  const std::string expected = "ABABABA";
  for (bool msb : {true, false}) {
    std::string packed = packCodesTiff(codes, msb);
    // Checks the packer, not the decoder: the set bit of the clear code 256 must land at the top
    // of the first byte in one order and at the bottom of the second byte in the other. No tag
    // tells the decoder which order is used, so it has the data alone to go by.
    EXPECT_EQ(msb ? static_cast<uint8_t>(packed[0]) : static_cast<uint8_t>(packed[1]) & 1, msb ? 0x80 : 1);
    Image img = decodeTiff(simpleTiff(7, 1, 1, 8, 1, packed, {{259, kShort, {5}}}));
    std::string got;
    for (int x = 0; x < 7; ++x) got += static_cast<char>(pixelAtTiff(img, x, 0)[0]);
    EXPECT_EQ(got, expected) << (msb ? "TIFF order" : "old order");
  }
}

TEST(TiffCompression, CodeWidthGrowsOneEntryEarlierInTheTiffOrder) {
  // 254 literals after the clear define entries 258..510: the TIFF order reads 10-bit codes from
  // there on, the old order only after one more entry.
  for (bool msb : {true, false}) {
    std::vector<std::pair<int, int>> codes = {{256, 9}};
    std::string expected;
    for (int i = 0; i < 254; ++i) {
      codes.push_back({i % 2 ? 'y' : 'x', 9});
      expected += i % 2 ? 'y' : 'x';
    }
    // The first literal after a clear defines nothing, so 254 literals make 253 entries. In the
    // old order 'z' is still read with 9 bits and defines entry 511, after which the end code
    // takes 10 bits in both orders.
    const int width = msb ? 10 : 9;
    codes.push_back({'z', width});
    expected += 'z';
    codes.push_back({257, 10});
    std::string packed = packCodesTiff(codes, msb);
    const int n = static_cast<int>(expected.size());
    Image img = decodeTiff(simpleTiff(n, 1, 1, 8, 1, packed, {{259, kShort, {5}}}));
    std::string got;
    for (int x = 0; x < n; ++x) got += static_cast<char>(pixelAtTiff(img, x, 0)[0]);
    EXPECT_EQ(got, expected) << (msb ? "TIFF order" : "old order");
  }
}

// The packed literal is written in pieces because a hex escape swallows all hex digits that follow
// it: "\x01ab" would be a single escape.
TEST(TiffCompression, PackBitsRunsLiteralsAndNoOps) {
  // Literal "ab", no-op, run of 3 'c', a run cut by the end of the row.
  const std::string packed(
      "\x01"
      "ab"
      "\x80"
      "\xFE"
      "c"
      "\xF0"
      "d",
      8);
  // 0x01 copies two bytes, 0x80 does nothing, 0xFE (-2) repeats the next byte 3 times, and 0xF0
  // (-16) asks for 17 copies of 'd', of which just the two remaining pixels are filled.
  Image img = decodeTiff(simpleTiff(7, 1, 1, 8, 1, packed, {{259, kShort, {32773}}}));
  std::string got;
  for (int x = 0; x < 7; ++x) got += static_cast<char>(pixelAtTiff(img, x, 0)[0]);
  EXPECT_EQ(got, "abcccdd");
}

TEST(TiffCompression, ShortDataLeavesZerosAndCountsPastTheEndAreCut) {
  // The strip is the last thing in the file, one byte short, and its count runs past the end.
  auto file = [](int64_t stripAt) {
    return simpleTiff(2, 2, 3, 8, 2, "", {{273, kLong, {stripAt}}, {279, kLong, {500}}});
  };
  // The strip offset is a LONG held in its entry, so the file has the same length whatever it
  // says. A first build with 0 measures that length, and the second points the strip at the bytes
  // appended after it.
  const int64_t at = static_cast<int64_t>(file(0).size());
  Image img = decodeTiff(file(at) + std::string(11, '\x7F'));
  EXPECT_EQ(pixelAtTiff(img, 0, 0), (std::vector<uint8_t>{127, 127, 127, 255}));
  // The strip needs 2 x 2 x 3 = 12 bytes and has 11, so just the blue sample of the last pixel is
  // left at zero.
  EXPECT_EQ(pixelAtTiff(img, 1, 1), (std::vector<uint8_t>{127, 127, 0, 255}));
  // LZW data that stops early, without its end code, leaves the rest zero as well.
  const std::string lzw = packCodesTiff({{256, 9}, {65, 9}, {66, 9}}, true);
  Image part = decodeTiff(simpleTiff(2, 2, 3, 8, 2, lzw, {{259, kShort, {5}}}));
  EXPECT_EQ(pixelAtTiff(part, 0, 0), (std::vector<uint8_t>{65, 66, 0, 255}));
  EXPECT_EQ(pixelAtTiff(part, 1, 1), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST(TiffCompression, JpegStripIgnoresThePredictor) {
  const std::string jpeg = readFile(std::string(MIRSEL_TEST_DATA) + "/jpeg/baseline_444.jpg");
  Image expected = decodeJpeg(jpeg);
  std::string tiff =
      simpleTiff(expected->width, expected->height, 3, 8, 2, jpeg, {{259, kShort, {7}}, {317, kShort, {2}}});
  // Both sides decode the same JPEG bytes with this project's decoder, so the match must be exact.
  // Applying predictor 2 would add each pixel to the one on its right and change the picture.
  EXPECT_EQ(decodeTiff(tiff)->data, expected->data);
}

// ---------------------------------------------------------------------------------------------
// Progress.

TEST(TiffProgress, RisesToOneThousandAndCancels) {
  std::vector<int32_t> seen;
  decodeTiff(readFile(kDirTiff + "rgb8_planar_lzw.tif"), [&](int32_t done, int32_t total) {
    EXPECT_EQ(total, 1000);
    seen.push_back(done);
  });
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1000);
  EXPECT_EQ(seen[seen.size() - 2], 900);
  // An exception thrown by the callback has to leave decodeTiff with its type unchanged, as this
  // is how a caller cancels.
  EXPECT_THROW(decodeTiff(readFile(kDirTiff + "rgb8_lzw.tif"), [](int32_t, int32_t) { throw OpStopped(); }),
               OpStopped);
}

}  // namespace
}  // namespace mirsel
