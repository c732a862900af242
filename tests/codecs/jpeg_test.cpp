/*
 * Exercises decodeJpeg, applyOrientation and exifOrientation with two kinds of input: fixture
 * files, whose pixels are compared with djpeg, with Pillow or with a second decode of related
 * bytes, and streams assembled byte by byte, whose samples or error text are known in advance. The
 * builders nest: segment frames a payload, the header and table functions call it, JpegBitWriter
 * makes the entropy-coded bits, and flatImage joins these into a whole image. Builders do not
 * validate their arguments, so tests can also use them to make malformed headers. The
 * bit-operation switch is the one decoder setting changed here, and the test that changes it puts
 * the earlier value back.
 */
#include "codecs/jpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/errors.h"
#include "codecs/jpeg_internal.h"
#include "picture_oracles.h"

namespace mirsel {
namespace {

using codecstest::djpegReference;
using codecstest::maxSampleDiff;
using codecstest::pillowReference;
using testsupport::readFile;

// The trailing slash matters, because fixture names are appended directly.
const std::string kDir = std::string(MIRSEL_TEST_DATA) + "/jpeg/";

// ---------------------------------------------------------------------------------------------
// Building small streams by hand.

std::string be16(int v) {
  // Big endian, as JPEG header fields are: 300 gives the bytes 01 2C. Values above 65535 lose
  // their upper bits.
  return std::string{static_cast<char>((v >> 8) & 255), static_cast<char>(v & 255)};
}

// The length field counts its own two bytes but not the marker, hence the + 2: a payload of 6
// bytes is written as FF, code, 00 08, payload.
std::string segment(int code, const std::string& payload) {
  return std::string{'\xFF', static_cast<char>(code)} + be16(static_cast<int>(payload.size()) + 2) + payload;
}

// Plain literals work here because neither marker holds a zero byte. Strings with a zero byte
// inside need the std::string constructor that takes a length, or they would end at that byte.
const std::string kSoi = "\xFF\xD8";
const std::string kEoi = "\xFF\xD9";

struct FrameComponent {
  // The scan header must repeat this id to select the component, and the ids can also decide the
  // colour space.
  int id;
  // Sampling factors, horizontal in the high four bits and vertical in the low four: 0x41 is 4
  // across and 1 down.
  int hv;
  // Index of the quantisation table, matching the index given to quantTable.
  int tq;
};

// The marker code picks the coding process: the tests use 0xC0 for baseline and 0xC2 for
// progressive, with other codes for the unsupported kinds.
std::string frameHeader(int code, int width, int height, const std::vector<FrameComponent>& comps,
                        int precision = 8) {
  std::string p{static_cast<char>(precision)};
  // Height comes before width in the stream, the reverse of the parameter order.
  p += be16(height) + be16(width);
  p += static_cast<char>(comps.size());
  for (const auto& c : comps)
    p += {static_cast<char>(c.id), static_cast<char>(c.hv), static_cast<char>(c.tq)};
  return segment(code, p);
}

// One 8-bit table of 64 equal values: with 8 every DC step of 1 is one sample level.
std::string quantTable(int index, int value = 8) {
  // The index byte has zero in its high four bits, which announces 8-bit entries. An 8 x 8 block
  // holding only a DC coefficient has samples of coefficient * table value / 8, so the default 8
  // makes the two scales cancel.
  return segment(0xDB, std::string{static_cast<char>(index)} + std::string(64, static_cast<char>(value)));
}

// counts[i] is the number of codes of length i + 1, and missing lengths are filled with zero up to
// the 16 the format needs. The symbols follow in order of code length. Nothing checks that their
// number equals the sum of the counts, which the truncation cases rely on.
std::string huffmanTable(int cls, int index, const std::vector<int>& counts, const std::string& symbols) {
  std::string p{static_cast<char>(cls << 4 | index)};
  for (int i = 0; i < 16; ++i) p += static_cast<char>(i < static_cast<int>(counts.size()) ? counts[i] : 0);
  return segment(0xC4, p + symbols);
}

// DC table: categories 0 to 11, each with the 4-bit code equal to its number.
std::string dcCategories(int index = 0) {
  // Twelve codes of length 4 are numbered from 0000 to 1011, so each code equals its symbol. The
  // codes 1100 to 1111 stay unassigned. The explicit length 12 keeps the leading zero byte.
  return huffmanTable(0, index, {0, 0, 0, 12},
                      std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 12));
}
// AC table: end of block as the one-bit code 0.
std::string acEobOnly(int index = 0) {
  // The one symbol is a zero byte, built by count because the literal "\0" would convert to an
  // empty string.
  return huffmanTable(1, index, {1}, std::string(1, '\0'));
}

struct ScanComponent {
  int id;
  // Huffman table choice, DC table in the high four bits and AC table in the low four: 0x10 means
  // DC table 1 and AC table 0.
  int tables;
};

// ss and se bound the coefficients in zigzag order, and the defaults take the whole block as a
// sequential scan must. ahal packs the successive approximation bits, high then low: 0 is a first
// scan at full precision, and 0x10 refines down to bit 0.
std::string scanHeader(const std::vector<ScanComponent>& comps, int ss = 0, int se = 63, int ahal = 0) {
  std::string p{static_cast<char>(comps.size())};
  for (const auto& c : comps) p += {static_cast<char>(c.id), static_cast<char>(c.tables)};
  p += {static_cast<char>(ss), static_cast<char>(se), static_cast<char>(ahal)};
  return segment(0xDA, p);
}

// Entropy-coded bits, most significant first, padded with 1 bits and with FF bytes stuffed.
struct JpegBitWriter {
  std::string out;
  uint32_t acc = 0;
  int n = 0;
  // Only the low `count` bits are written, and a count of 0 writes nothing. A byte goes out as
  // soon as it is full, so n stays between 0 and 7 between calls.
  void put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc = acc << 1 | ((bits >> i) & 1);
      if (++n == 8) emit();
    }
  }
  void emit() {
    out += static_cast<char>(acc);
    // Without the zero after it, a data byte of FF would be read as the start of a marker.
    if (acc == 0xFF) out += '\0';
    // Clearing the accumulator keeps its value within one byte, which the comparison with 0xFF
    // depends on.
    acc = 0;
    n = 0;
  }
  // Padding stops when emit sets n back to 0, so a stream already on a byte boundary gains
  // nothing. Padding can itself complete an FF byte, which is then stuffed like the others.
  std::string finish() {
    while (n != 0) put(1, 1);
    return out;
  }
  // A DC difference with the dcCategories table.
  void dc(int diff) {
    // The category s is the number of bits in the magnitude. For 50 it is 6, written as 0110 and
    // then 110010. For -51 it is also 6, but the value bits are -51 + 63 = 12, or 001100: a
    // leading 0 marks a negative value. A difference of 0 has category 0 and no value bits. The
    // table has no category above 11, so the magnitude must not exceed 2047.
    int mag = std::abs(diff);
    int s = 0;
    while ((1 << s) <= mag) ++s;
    put(static_cast<uint32_t>(s), 4);
    if (s > 0) put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << s) - 1), s);
  }
};

// A baseline image of one 8 x 8 block per component whose samples all equal `values` (components
// sampled 1 x 1, quantisation 8), with `extra` segments after SOI.
std::string flatImage(const std::vector<int>& ids, const std::vector<int>& values,
                      const std::string& extra = "", int width = 8, int height = 8) {
  // Needs one value for each id, in the same order, with values from 0 to 255.
  std::vector<FrameComponent> fc;
  std::vector<ScanComponent> sc;
  for (int id : ids) {
    fc.push_back({id, 0x11, 0});
    sc.push_back({id, 0x00});
  }
  JpegBitWriter bw;
  // Partial blocks at the right and bottom edges are coded whole, so sizes round up: 16 x 8 gives
  // 2 blocks and 9 x 8 does too. With 1 x 1 sampling each MCU holds one block per component, which
  // is why the inner loop runs over the ids.
  const int blocks = ((width + 7) / 8) * ((height + 7) / 8);
  for (int b = 0; b < blocks; ++b) {
    for (size_t i = 0; i < ids.size(); ++i) {
      // DC values are coded as differences from the component's previous block, starting from 0.
      // The first block therefore carries the level and later ones repeat it with 0. Samples are
      // stored shifted down by 128, so a grey of 77 is coded as -51.
      bw.dc(b == 0 ? values[i] - 128 : 0);
      // End of block in the acEobOnly table: no AC coefficients, so the block stays flat.
      bw.put(0, 1);
    }
  }
  // Tables 0 serve every component, and they must stand before the scan that uses them. Extra
  // segments come straight after SOI, ahead of the frame header.
  return kSoi + extra + quantTable(0) + dcCategories() + acEobOnly() + frameHeader(0xC0, width, height, fc) +
         scanHeader(sc) + bw.finish() + kEoi;
}

// Expects four channels and a position inside the image, since neither is checked.
std::vector<uint8_t> pixelAt(const Image& img, int x, int y) {
  auto p = img->data.begin() + (static_cast<ptrdiff_t>(y) * img->width + x) * 4;
  return std::vector<uint8_t>(p, p + 4);
}

// Only ValueError becomes text. Another kind of exception passes through and fails the calling
// test, so a decoder that throws the wrong type is not mistaken for one that reports properly.
std::string errorOfJpeg(const std::string& bytes) {
  try {
    decodeJpeg(bytes);
  } catch (const ValueError& e) {
    return e.what();
  }
  return "(no error)";
}

// ---------------------------------------------------------------------------------------------
// Real files against djpeg.

class JpegAgainstDjpeg : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegAgainstDjpeg, WithinTwoLevelsOfIntegerDjpeg) {
  const std::string path = kDir + GetParam();
  Image ours = decodeJpeg(readFile(path));
  Image ref = djpegReference(path);
  ASSERT_TRUE(ref) << "djpeg failed on " << path;
  ASSERT_EQ(ours->channels, 4);
  EXPECT_EQ(ours->width, ref->width);
  EXPECT_EQ(ours->height, ref->height);
  int diff = maxSampleDiff(ours, ref);
  // Without this lower bound a negative result would pass the upper limit as a tiny difference.
  EXPECT_GE(diff, 0);
  EXPECT_LE(diff, 2) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegAgainstDjpeg,
                         ::testing::Values("baseline_420.jpg", "baseline_422.jpg", "baseline_444.jpg",
                                           "baseline_440.jpg", "baseline_411.jpg", "baseline_31.jpg",
                                           "optimized.jpg", "grey.jpg", "rgb.jpg", "rgb_ids_only.jpg",
                                           "no_jfif.jpg", "progressive_420.jpg", "progressive_444.jpg",
                                           "progressive_grey.jpg", "restart_rows.jpg",
                                           "restart_blocks_progressive.jpg", "cmyk_adobe.jpg",
                                           "ycck_adobe.jpg"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // extension is cut at the dot: "grey.jpg" becomes "grey".
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

// jpegtran rewrites the same coefficients as progressive scans: both must decode to the same pixels.
TEST(JpegProgressive, SameCoefficientsSamePixelsAsBaseline) {
  for (const char* name : {"baseline_420", "restart_rows"}) {
    Image baseline = decodeJpeg(readFile(kDir + name + ".jpg"));
    Image progressive = decodeJpeg(readFile(kDir + "lossless_progressive_" + name + ".jpg"));
    EXPECT_EQ(progressive->data, baseline->data) << name;
  }
}

// Refinement scans spread their correction bits by processor instructions where these are fast and
// by portable code elsewhere: both must give the same pixels.
TEST(JpegProgressive, PortableBitOperationsGiveTheSamePixels) {
  for (const char* name : {"progressive_420.jpg", "progressive_444.jpg", "progressive_grey.jpg",
                           "restart_blocks_progressive.jpg", "lossless_progressive_restart_rows.jpg"}) {
    const std::string bytes = readFile(kDir + name);
    // The value returned here is handed back at the end, so that later tests run with the setting
    // this one found. Both modes are then set explicitly, which makes the comparison independent
    // of that setting.
    const bool was = jpeg::useNativeBitOps(false);
    Image portable = decodeJpeg(bytes);
    jpeg::useNativeBitOps(true);
    Image native = decodeJpeg(bytes);
    jpeg::useNativeBitOps(was);
    EXPECT_EQ(portable->data, native->data) << name;
  }
}

class JpegOrientation : public ::testing::TestWithParam<int> {};

TEST_P(JpegOrientation, TurnsAsPillowDoes) {
  const std::string path = kDir + "orient_" + std::to_string(GetParam()) + ".jpg";
  Image ours = decodeJpeg(readFile(path));
  Image ref = pillowReference(path, true);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ours->width, ref->width);
  EXPECT_EQ(ours->height, ref->height);
  int diff = maxSampleDiff(ours, ref);
  EXPECT_GE(diff, 0);
  EXPECT_LE(diff, 2);
}

// The upper end is exclusive, so the values are 1 to 8, the whole range of EXIF orientations.
INSTANTIATE_TEST_SUITE_P(Exif, JpegOrientation, ::testing::Range(1, 9));

// ---------------------------------------------------------------------------------------------
// Colour interpretation, on flat crafted images whose samples are known exactly.

TEST(JpegColour, ComponentsAndMarkersDecideTheColourSpace) {
  const std::string jfif = segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  std::string adobePayload("Adobe\0\x64\0\0\0\0\0", 12);
  auto adobe = [&](int transform) {
    std::string p = adobePayload;
    // The transform is the last of the payload's 12 bytes: 0 for no transform, 1 for YCbCr and 2
    // for YCCK.
    p[11] = static_cast<char>(transform);
    return segment(0xEE, p);
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint8_t> rgba;
  };
  // The ink rows by number: with Adobe, 200 * 150 / 255 = 117.6 gives 118; without it, 55 * 105 /
  // 255 = 22.6 gives 23; and for YCCK, 218 * 100 / 255 = 85.49 gives 85.
  const std::vector<Case> cases = {
      {"grey", flatImage({1}, {77}), {77, 77, 77, 255}},
      // Y 128, Cb 128, Cr 255 gives red 255 (clamped), green 37, blue 128.
      {"ycc by ids", flatImage({1, 2, 3}, {128, 128, 255}), {255, 37, 128, 255}},
      {"ycc by jfif", flatImage({'R', 'G', 'B'}, {128, 128, 255}, jfif), {255, 37, 128, 255}},
      {"rgb by ids", flatImage({'R', 'G', 'B'}, {128, 128, 255}), {128, 128, 255, 255}},
      {"rgb by adobe", flatImage({1, 2, 3}, {10, 20, 30}, adobe(0)), {10, 20, 30, 255}},
      {"ycc by adobe", flatImage({'R', 'G', 'B'}, {128, 128, 255}, adobe(1)), {255, 37, 128, 255}},
      // Inverted Adobe inks: x * k / 255; plain inks: (255 - x) * (255 - k) / 255, both rounded.
      {"cmyk adobe", flatImage({1, 2, 3, 4}, {200, 100, 50, 150}, adobe(0)), {118, 59, 29, 255}},
      {"cmyk plain", flatImage({1, 2, 3, 4}, {200, 100, 50, 150}), {23, 64, 84, 255}},
      // YCCK: Y 128, Cb 128, Cr 255 is RGB (255, 37, 128), inverted to inks (0, 218, 127).
      {"ycck", flatImage({1, 2, 3, 4}, {128, 128, 255, 100}, adobe(2)), {0, 85, 50, 255}},
  };
  for (const Case& c : cases) {
    Image img = decodeJpeg(c.bytes);
    ASSERT_EQ(img->width, 8) << c.name;
    ASSERT_EQ(img->channels, 4) << c.name;
    // Opposite corners of the block are compared, which also catches a block that is not flat.
    EXPECT_EQ(pixelAt(img, 0, 0), c.rgba) << c.name;
    EXPECT_EQ(pixelAt(img, 7, 7), c.rgba) << c.name;
  }
}

// Sampling factors such as 4 and 3, whose ratio rounds to 1, leave a component narrower and shorter
// than the frame: its samples are spread by the nearest-sample rule, never read past its plane.
TEST(JpegColour, UnevenSamplingFactorsStayInsideTheirPlanes) {
  struct Case {
    int yhv, chv;
    int width, height;
  };
  for (const Case& c : std::vector<Case>{
           {0x41, 0x31, 32, 8}, {0x14, 0x13, 8, 32}, {0x44, 0x33, 40, 40}, {0x42, 0x31, 33, 17}}) {
    const int hMax = c.yhv >> 4, vMax = c.yhv & 15;
    // An MCU spans 8 * hMax by 8 * vMax pixels and partial ones are coded whole. For 0x42 at 33 x
    // 17 it is 32 x 16 pixels, so 2 across and 2 down make 4 MCUs.
    const int mcus = ((c.width + 8 * hMax - 1) / (8 * hMax)) * ((c.height + 8 * vMax - 1) / (8 * vMax));
    JpegBitWriter bw;
    for (int m = 0; m < mcus; ++m) {
      // An interleaved MCU holds all blocks of one component before the next, in frame order and h
      // * v for each: 8, 3 and 1 for the last case. The test for luma compares the factors, so a
      // new case must give luma factors that differ from both other components.
      for (int hv : {c.yhv, c.chv, 0x11}) {
        for (int b = 0; b < (hv >> 4) * (hv & 15); ++b) {
          bw.dc(m == 0 && b == 0 && hv == c.yhv ? 50 : 0);  // luma 178 throughout, chroma 128
          bw.put(0, 1);
        }
      }
    }
    std::string bytes = kSoi + quantTable(0) + dcCategories() + acEobOnly() +
                        frameHeader(0xC0, c.width, c.height, {{1, c.yhv, 0}, {2, c.chv, 0}, {3, 0x11, 0}}) +
                        scanHeader({{1, 0}, {2, 0}, {3, 0}}) + bw.finish() + kEoi;
    Image img = decodeJpeg(bytes);
    ASSERT_EQ(img->width, c.width);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(pixelAt(img, x, y), (std::vector<uint8_t>{178, 178, 178, 255})) << x << "," << y;
  }
}

TEST(JpegColour, SingleComponentIgnoresItsSamplingFactors) {
  std::string plain = readFile(kDir + "grey.jpg");
  std::string claimed = plain;
  // The frame header's one component says 2 x 2; alone it is sampled 1 x 1 all the same.
  size_t sof = claimed.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // Counting from the marker: 2 bytes of marker, 2 of length, 1 of precision, 2 of height, 2 of
  // width, 1 of count and 1 of id put the sampling byte at offset 11. The check also guards
  // against having found these two bytes somewhere other than in the frame header.
  ASSERT_EQ(claimed[sof + 11], '\x11');
  claimed[sof + 11] = '\x22';
  EXPECT_EQ(decodeJpeg(claimed)->data, decodeJpeg(plain)->data);
}

// A sequential frame is turned into pixels while its one scan is decoded, unless a segment after the
// scan could still change them; then it goes through whole planes. Both ways give the same pixels.
TEST(JpegSequential, SegmentsAfterTheScanCountAsBefore) {
  // The fixture must end exactly with EOI, because the new segment is inserted by cutting off the
  // last two bytes.
  auto beforeEoi = [](const std::string& bytes, const std::string& seg) {
    EXPECT_EQ(bytes.substr(bytes.size() - 2), kEoi);
    return bytes.substr(0, bytes.size() - 2) + seg + kEoi;
  };
  const std::string other = segment(0xE0, "XXXX");  // an APP0 that is not JFIF: planes, same colours
  for (const char* name : {"baseline_420.jpg", "baseline_422.jpg", "baseline_444.jpg", "baseline_440.jpg",
                           "baseline_411.jpg", "baseline_31.jpg", "grey.jpg", "restart_rows.jpg",
                           "cmyk_adobe.jpg"}) {
    const std::string bytes = readFile(kDir + name);
    EXPECT_EQ(decodeJpeg(beforeEoi(bytes, other))->data, decodeJpeg(bytes)->data) << name;
  }
  // An Adobe segment saying RGB counts wherever it stands.
  const std::string plain = readFile(kDir + "no_jfif.jpg");
  const std::string adobeRgb = segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\0", 12));
  Image late = decodeJpeg(beforeEoi(plain, adobeRgb));
  // The reference places the same segment right after the two SOI bytes, where it is known before
  // decoding starts.
  EXPECT_EQ(late->data, decodeJpeg(plain.substr(0, 2) + adobeRgb + plain.substr(2))->data);
  // Shows that the segment really changes the colours. Otherwise the comparison above would also
  // hold if both positions were ignored.
  EXPECT_NE(late->data, decodeJpeg(plain)->data);
}

// ---------------------------------------------------------------------------------------------
// Orientation.

TEST(JpegOrientation, RotationMovesTheFirstColumnToTheTopRow) {
  Image img = newImage(4, 2, 4);
  for (int i = 0; i < 8; ++i) img->data[static_cast<size_t>(i) * 4] = static_cast<uint8_t>(i);  // red = index
  // Orientation 6 is a quarter turn clockwise, so a 4 x 2 image becomes 2 x 4.
  Image turned = applyOrientation(img, 6);
  ASSERT_EQ(turned->width, 2);
  ASSERT_EQ(turned->height, 4);
  // Top row: the input's first column from bottom to top (pixels 4 then 0).
  EXPECT_EQ(turned->data[0], 4);
  EXPECT_EQ(turned->data[4], 0);
  EXPECT_EQ(turned->data[8], 5);
  // Byte 28 is pixel 7, the bottom right one, which receives the end of the input's top row.
  EXPECT_EQ(turned->data[28], 3);
}

// Builds an APP1 payload with one directory of two entries. An orientation of 0 replaces the
// orientation entry by another tag, which keeps the size and entry count the same.
std::string exifApp1(bool little, int orientation, bool shortType = true) {
  auto u16 = [&](int v) { return little ? std::string{char(v & 255), char(v >> 8)} : be16(v); };
  auto u32 = [&](uint32_t v) {
    std::string b = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    // Bytes are laid out most significant first and reversed for little endian, so the result does
    // not depend on the machine's own byte order.
    if (little) std::reverse(b.begin(), b.end());
    return b;
  };
  std::string tiff = little ? "II" : "MM";
  // The directory offset 8 is counted from the byte-order mark, not from the start of the payload:
  // it points just past the 8-byte TIFF header.
  tiff += u16(42) + u32(8) + u16(2);
  tiff += u16(0x010F) + u16(2) + u32(4) + u32(0);  // Make, not the orientation
  if (orientation > 0) {
    tiff += u16(274) + u16(shortType ? 3 : 4) + u32(1);
    // The value field is four bytes wide whatever the type. A short fills its first two bytes in
    // either byte order, so the padding comes after it.
    tiff += shortType ? u16(orientation) + u16(0) : u32(static_cast<uint32_t>(orientation));
  } else {
    tiff += u16(0x0110) + u16(3) + u32(1) + u32(0);
  }
  // Offset of the next directory, where 0 means there is none.
  tiff += u32(0);
  return segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

// Width reveals the turn: orientations 5 to 8 swap the sides and make 16 x 8 into 8 x 16, while 1
// to 4 leave the width at 16. A segment without the tag does not end the search, but one with a
// usable value does, so 3 followed by 5 stays 16 wide.
TEST(JpegOrientation, FirstApp1WithAnOrientationWins) {
  struct Case {
    const char* name;
    std::string segments;
    int width;  // of the 16 x 8 image after turning
  };
  const std::vector<Case> cases = {
      {"none", "", 16},
      {"little endian short", exifApp1(true, 6), 8},
      {"big endian long", exifApp1(false, 8, false), 8},
      {"out of range value", exifApp1(true, 9), 16},
      {"second segment used", exifApp1(true, 0) + exifApp1(false, 5), 8},
      {"first segment wins", exifApp1(true, 3) + exifApp1(false, 5), 16},
      {"not exif", segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29)), 16},
  };
  for (const Case& c : cases) {
    Image img = decodeJpeg(flatImage({1}, {90}, c.segments, 16, 8));
    EXPECT_EQ(img->width, c.width) << c.name;
  }
}

TEST(JpegOrientation, MalformedExifPayloadsGiveOne) {
  std::string good = exifApp1(false, 6);
  // Drops the marker and the length field, leaving 44 bytes: 6 of "Exif" header, then the TIFF
  // data that offsets refer to.
  std::string payload = good.substr(4);
  auto orient = [](const std::string& p) { return exifOrientation(p, 0, p.size()); };
  EXPECT_EQ(orient(payload), 6);
  // The orientation entry takes bytes 28 to 39 of the payload. Keeping 36 bytes leaves its tag,
  // type and count but loses the value.
  std::string cut = payload.substr(0, payload.size() - 8);  // entry runs past the payload
  EXPECT_EQ(orient(cut), 1);
  std::string badOrder = payload;
  badOrder[6] = 'X';
  EXPECT_EQ(orient(badOrder), 1);
  std::string farIfd = payload;
  // Byte 10 is the high byte of the big-endian directory offset, which becomes 0x7F000008.
  farIfd[10] = '\x7F';  // IFD offset beyond the payload
  EXPECT_EQ(orient(farIfd), 1);
  // Thirteen bytes are one short of the "Exif" header plus the TIFF header, 6 + 8.
  EXPECT_EQ(orient(payload.substr(0, 13)), 1);
  EXPECT_EQ(exifOrientation(payload, 4, payload.size()), 1);  // range past the bytes
}

// ---------------------------------------------------------------------------------------------
// Damaged and hostile streams.

TEST(JpegErrors, EachMessageFromACraftedStream) {
  const std::string q = quantTable(0);
  const std::string tables = q + dcCategories() + acEobOnly();
  const std::string grey = frameHeader(0xC0, 8, 8, {{1, 0x11, 0}});
  // Luma is sampled 2 x 2, so the 16 x 16 frame is a single MCU.
  const std::string rgb = frameHeader(0xC0, 16, 16, {{1, 0x22, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
  const std::string prog = frameHeader(0xC2, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
  // Entropy data of zero bits: code 0 in the hand-made tables, repeated for as long as the decoder
  // asks.
  const std::string zeros(16, '\0');
  struct Case {
    std::string bytes;
    const char* message;
  };
  // Each stream is correct up to the point its message names, since an earlier fault would be
  // reported instead. The size rows pin the limit: 16384 x 16384, or 268435456 pixels, gets past
  // the size check, and one more column does not. The "(no error)" rows show that a scan needs
  // only the tables it uses: a progressive DC scan no AC table, an AC scan no DC table, and a DC
  // refinement no table at all. Several of them also end without EOI.
  const std::vector<Case> cases = {
      {"\xFF\xD8", "JPEG: not a JPEG"},
      {std::string("\xFF\xD8\x00\x00", 4), "JPEG: not a JPEG"},
      {"\x89PNG\r\n", "JPEG: not a JPEG"},
      {kSoi + "\xFF\xDB\x00", "JPEG: truncated header"},
      {kSoi + std::string("\xFF\xDB\x00\x01", 4), "JPEG: truncated segment"},
      {kSoi + std::string("\xFF\xDB\x00\x50\x00", 5), "JPEG: truncated segment"},
      {kSoi + grey + grey, "JPEG: more than one frame"},
      {kSoi + tables + grey + scanHeader({{1, 0}}) + std::string(4, '\0') + grey,
       "JPEG: more than one frame"},
      {kSoi + segment(0xC0, std::string(5, '\x08')), "JPEG: truncated frame header"},
      {kSoi + segment(0xC0, std::string("\x08\0\x08\0\x08\x03\x01\x11\0", 9)),
       "JPEG: truncated frame header"},
      {kSoi + frameHeader(0xC0, 8, 8, {{1, 0x11, 0}}, 12),
       "JPEG: only 8-bit precision is supported (got 12)"},
      {kSoi + frameHeader(0xC1, 0, 8, {{1, 0x11, 0}}), "JPEG: image size missing (DNL is not supported)"},
      {kSoi + frameHeader(0xC0, 16385, 16384, {{1, 0x11, 0}}), "JPEG: image too large"},
      {kSoi + frameHeader(0xC0, 65535, 65535, {{1, 0x11, 0}}), "JPEG: image too large"},
      {kSoi + frameHeader(0xC0, 16384, 16384, {{1, 0x11, 0}}), "JPEG: no image data"},
      {kSoi + frameHeader(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}}), "JPEG: unsupported component count 2"},
      {kSoi + frameHeader(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x51, 0}, {3, 0x11, 0}}),
       "JPEG: bad sampling factors"},
      {kSoi + frameHeader(0xC0, 8, 8, {{1, 0x10, 0}, {2, 0x11, 0}, {3, 0x11, 0}}),
       "JPEG: bad sampling factors"},
      {kSoi + frameHeader(0xC0, 8, 8, {{1, 0x11, 4}}), "JPEG: bad quantization table index"},
      {kSoi + frameHeader(0xC3, 8, 8, {{1, 0x11, 0}}), "JPEG: lossless / hierarchical JPEG is not supported"},
      {kSoi + frameHeader(0xC5, 8, 8, {{1, 0x11, 0}}), "JPEG: lossless / hierarchical JPEG is not supported"},
      {kSoi + frameHeader(0xC9, 8, 8, {{1, 0x11, 0}}), "JPEG: arithmetic coding is not supported"},
      {kSoi + frameHeader(0xCF, 8, 8, {{1, 0x11, 0}}), "JPEG: arithmetic coding is not supported"},
      {kSoi + segment(0xC4, std::string(10, '\0')), "JPEG: truncated Huffman table"},
      {kSoi + huffmanTable(0, 0, {2}, "\x01"), "JPEG: truncated Huffman table"},
      {kSoi + huffmanTable(2, 0, {1}, "\x01"), "JPEG: bad Huffman table"},
      {kSoi + huffmanTable(0, 4, {1}, "\x01"), "JPEG: bad Huffman table"},
      {kSoi + huffmanTable(0, 0, {3}, "\x01\x02\x03"), "JPEG: bad Huffman code lengths"},
      {kSoi + segment(0xDB, std::string(1, '\x24') + std::string(64, '\x01')),
       "JPEG: bad quantization table"},
      {kSoi + segment(0xDB, std::string(1, '\x10') + std::string(64, '\x01')),
       "JPEG: truncated quantization table"},
      {kSoi + segment(0xDD, "\x01"), "JPEG: truncated restart interval"},
      {kSoi + tables + scanHeader({{1, 0}}), "JPEG: scan before frame header"},
      {kSoi + grey + segment(0xDA, ""), "JPEG: truncated scan header"},
      {kSoi + grey + segment(0xDA, std::string("\x05\x01\x00\x00\x3F\x00", 6)), "JPEG: bad scan header"},
      {kSoi + grey + segment(0xDA, std::string("\x02\x01\x00\x00\x3F\x00", 6)), "JPEG: bad scan header"},
      {kSoi + tables + grey + scanHeader({{7, 0}}), "JPEG: scan names an unknown component"},
      {kSoi + tables + grey + scanHeader({{1, 0x40}}), "JPEG: bad Huffman table index"},
      {kSoi + tables + grey + scanHeader({{1, 0x04}}), "JPEG: bad Huffman table index"},
      {kSoi + tables + prog + scanHeader({{1, 0}}, 5, 4), "JPEG: bad progressive scan"},
      {kSoi + tables + prog + scanHeader({{1, 0}}, 1, 64), "JPEG: bad progressive scan"},
      {kSoi + tables + prog + scanHeader({{1, 0}}, 1, 63, 0x0E), "JPEG: bad progressive scan"},
      {kSoi + tables + prog + scanHeader({{1, 0}}, 0, 5), "JPEG: bad progressive DC scan"},
      {kSoi + tables + prog + scanHeader({{1, 0}, {2, 0}, {3, 0}}, 1, 63),
       "JPEG: progressive AC scan with several components"},
      {kSoi + q + acEobOnly() + grey + scanHeader({{1, 0}}), "JPEG: missing DC Huffman table"},
      {kSoi + q + dcCategories() + grey + scanHeader({{1, 0}}), "JPEG: missing AC Huffman table"},
      {kSoi + q + dcCategories(1) + acEobOnly() + grey + scanHeader({{1, 0x10}}) + zeros + kEoi,
       "(no error)"},
      {kSoi + q + dcCategories() + prog + scanHeader({{1, 0}, {2, 0}, {3, 0}}, 0, 0) + zeros, "(no error)"},
      {kSoi + q + acEobOnly() + prog + scanHeader({{1, 0}}, 1, 63) + zeros, "(no error)"},
      {kSoi + q + acEobOnly() + prog + scanHeader({{1, 0}}, 0, 0, 0x10) + zeros, "(no error)"},
      {kSoi + q + acEobOnly() + prog + scanHeader({{1, 0}}, 0, 0), "JPEG: missing DC Huffman table"},
      {kSoi + q + dcCategories() + prog + scanHeader({{1, 0}}, 1, 5), "JPEG: missing AC Huffman table"},
      {kSoi + q + dcCategories() + acEobOnly() + kEoi, "JPEG: no frame header"},
      {kSoi + tables + rgb + kEoi, "JPEG: no image data"},
      // Entropy data: a DC category above 16.
      {kSoi + q + huffmanTable(0, 0, {1}, "\x11") + acEobOnly() + grey + scanHeader({{1, 0}}) + zeros,
       "JPEG: bad DC code"},
      // Only the code 0 exists, and the data is all ones.
      {kSoi + q + huffmanTable(0, 0, {1}, std::string(1, '\0')) + acEobOnly() + grey + scanHeader({{1, 0}}) +
           std::string("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8),
       "JPEG: bad Huffman code"},
      // Runs of 15 zeros then a coefficient: the fourth lands past position 63.
      {kSoi + q + dcCategories() + huffmanTable(1, 0, {1}, "\xF1") + grey + scanHeader({{1, 0}}) + zeros,
       "JPEG: bad AC run"},
      {kSoi + q + dcCategories() + huffmanTable(1, 0, {1}, "\xF1") + prog + scanHeader({{1, 0}}, 1, 63) +
           zeros,
       "JPEG: bad AC run"},
      // A refinement symbol with two value bits.
      {kSoi + q + huffmanTable(1, 0, {1}, "\x02") + prog + scanHeader({{1, 0}}, 1, 63, 0x10) + zeros,
       "JPEG: bad refinement code"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOfJpeg(c.bytes), c.message) << "case: " << c.message;
}

TEST(JpegErrors, ZeroRunsThatEndInsideTheBlockAreFine) {
  // Three runs of 16 reach position 49; a fourth end-of-run symbol passes 63 and ends the block.
  const std::string ac = huffmanTable(1, 0, {0, 3}, std::string("\x00\xF0\xF1", 3));
  auto stream = [&](std::vector<std::pair<uint32_t, int>> codes) {
    JpegBitWriter bw;
    bw.dc(0);
    for (auto [bits, n] : codes) bw.put(bits, n);
    return kSoi + quantTable(0) + dcCategories() + ac + frameHeader(0xC0, 8, 8, {{1, 0x11, 0}}) +
           scanHeader({{1, 0}}) + bw.finish() + kEoi;
  };
  // From position 1, three skips lead to 17, 33 and 49. A fourth plain skip leads to 65 and just
  // ends the block. In the second stream symbol 10 would put a coefficient at 49 + 15 = 64,
  // outside the block, and that is an error.
  EXPECT_EQ(errorOfJpeg(stream({{1, 2}, {1, 2}, {1, 2}, {1, 2}})), "(no error)");
  EXPECT_EQ(errorOfJpeg(stream({{1, 2}, {1, 2}, {1, 2}, {2, 2}, {0, 1}})), "JPEG: bad AC run");
}

// ---------------------------------------------------------------------------------------------
// Leniency: damaged entropy data still decodes.

std::string entropyStart(const std::string& bytes) {
  size_t sos = bytes.find("\xFF\xDA");
  return sos == std::string::npos
             ? ""
             : bytes.substr(0, sos + 2 + ((uint8_t(bytes[sos + 2]) << 8) | uint8_t(bytes[sos + 3])));
}

TEST(JpegLenient, CutStreamsDecodeTheirCompleteRows) {
  const std::string full = readFile(kDir + "baseline_444.jpg");
  Image whole = decodeJpeg(full);
  const size_t head = entropyStart(full).size();
  // The first cut leaves a scan header with no entropy data at all. Even that must yield an image
  // of full size, unlike a stream with no scan, which is an error.
  for (size_t cut : {head, head + 100, full.size() / 2, full.size() - 2}) {
    Image part;
    ASSERT_NO_THROW(part = decodeJpeg(full.substr(0, cut))) << cut;
    ASSERT_EQ(part->width, whole->width);
    ASSERT_EQ(part->height, whole->height);
    if (cut == full.size() - 2) {
      EXPECT_EQ(part->data, whole->data) << "only the EOI marker was missing";
    }
  }
  // Half of the entropy data holds at least the first MCU row of 4:4:4 8 x 8 blocks.
  Image half = decodeJpeg(full.substr(0, (head + full.size()) / 2));
  // Four pixel rows are compared, half of the first MCU row, so the check stays within what the
  // cut data is known to contain.
  const size_t rowBytes = static_cast<size_t>(whole->width) * 4;
  EXPECT_TRUE(std::equal(whole->data.begin(), whole->data.begin() + static_cast<ptrdiff_t>(4 * rowBytes),
                         half->data.begin()));
}

TEST(JpegLenient, StuffedAndRepeatedFillBytes) {
  const std::string full = readFile(kDir + "baseline_420.jpg");
  const size_t head = entropyStart(full).size();
  // Searching from the start of the entropy data avoids an FF 00 pair inside a header segment.
  size_t ff = full.find(std::string("\xFF\x00", 2), head);
  ASSERT_NE(ff, std::string::npos) << "fixture has no stuffed byte";
  std::string doubled = full.substr(0, ff) + "\xFF" + full.substr(ff);  // FF FF 00 is FF too
  EXPECT_EQ(decodeJpeg(doubled)->data, decodeJpeg(full)->data);
  // Junk between segments is skipped.
  const size_t second = full.find('\xFF', 4);
  std::string junk = full.substr(0, second) + "junk" + full.substr(second);
  EXPECT_EQ(decodeJpeg(junk)->data, decodeJpeg(full)->data);
}

// Gives the offsets of RST0 to RST7. In entropy-coded data an FF that belongs to the data is
// followed by 00, so these pairs can only be markers.
std::vector<size_t> restartMarkers(const std::string& bytes) {
  std::vector<size_t> at;
  for (size_t i = entropyStart(bytes).size(); i + 1 < bytes.size(); ++i)
    if (uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) >= 0xD0 && uint8_t(bytes[i + 1]) <= 0xD7)
      at.push_back(i);
  return at;
}

TEST(JpegLenient, RestartMarkersOutOfOrderOrMissing) {
  const std::string full = readFile(kDir + "restart_rows.jpg");
  std::vector<size_t> at = restartMarkers(full);
  ASSERT_GT(at.size(), 2u);
  std::string renumbered = full;
  // All markers get the same number, so the decoder must accept a restart whose number is not the
  // next in sequence.
  for (size_t i : at) renumbered[i + 1] = '\xD5';
  EXPECT_EQ(decodeJpeg(renumbered)->data, decodeJpeg(full)->data);

  std::string removed;
  size_t prev = 0;
  for (size_t i : at) {
    removed += full.substr(prev, i - prev);
    // Skips the two marker bytes and keeps the data on both sides.
    prev = i + 2;
  }
  removed += full.substr(prev);
  // Only survival is required. Without its markers the stream need not give the original pixels.
  EXPECT_NO_THROW(decodeJpeg(removed));
}

TEST(JpegLenient, RestartIntervalOfOneWithoutMarkers) {
  JpegBitWriter bw;
  for (int b = 0; b < 4; ++b) {
    bw.dc(b == 0 ? 20 : 0);
    bw.put(0, 1);
  }
  // The interval of one MCU announces a marker after each block, yet the four blocks follow each
  // other directly in the bits. The first block precedes any expected marker, so its value is
  // certain: 128 + 20 = 148. The other three are left unchecked.
  std::string bytes = kSoi + quantTable(0) + dcCategories() + acEobOnly() + segment(0xDD, be16(1)) +
                      frameHeader(0xC0, 32, 8, {{1, 0x11, 0}}) + scanHeader({{1, 0}}) + bw.finish() + kEoi;
  Image img;
  ASSERT_NO_THROW(img = decodeJpeg(bytes));
  EXPECT_EQ(pixelAt(img, 0, 0)[0], 148);
}

// ---------------------------------------------------------------------------------------------
// Progress.

TEST(JpegProgress, RisesToOneThousandOnceAndCancels) {
  for (const char* name : {"baseline_420.jpg", "progressive_420.jpg", "restart_rows.jpg"}) {
    std::vector<int32_t> seen;
    decodeJpeg(readFile(kDir + name), [&](int32_t done, int32_t total) {
      EXPECT_EQ(total, 1000);
      seen.push_back(done);
    });
    ASSERT_FALSE(seen.empty()) << name;
    // Sorted and without equal neighbours together mean strictly rising, so a value is never
    // reported twice.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << name;
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << name << ": repeated value";
    EXPECT_EQ(seen.back(), 1000) << name;
    EXPECT_NE(std::find(seen.begin(), seen.end(), 800), seen.end()) << name;
  }
  // An exception thrown by the callback is the way to cancel, and it must reach the caller with
  // its type unchanged.
  EXPECT_THROW(
      decodeJpeg(readFile(kDir + "progressive_420.jpg"), [](int32_t, int32_t) { throw OpStopped(); }),
      OpStopped);
}

}  // namespace
}  // namespace mirsel
