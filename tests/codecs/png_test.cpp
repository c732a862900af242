/*
 * Checks PNG decoding and encoding by building small files in memory, chunk by chunk, and
 * comparing the decoded pixels, error text or progress reports with values worked out by hand. The
 * helpers produce raw bytes, zlibStream packs the rows, and png frames the chunks, so a test can
 * leave out, repeat or misplace any part of a file. Broader checks compare fixtures with stored
 * Pillow output, send encoded images back through the decoder and run pngcheck on them. The last
 * tests cover the row flip, the CRC functions and the limits on image size that the codec relies
 * on.
 */
#include "codecs/png.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "codecs/crc32.h"
#include "codecs/deflate.h"
#include "codecs/inflate.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using namespace testsupport;

namespace fs = std::filesystem;

// Big-endian, as PNG stores its integers: the shift brings each byte down to the low 8 bits and
// the cast drops the rest, so 13 gives 0, 0, 0, 13.
std::string be32Png(uint32_t v) {
  std::string s;
  for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>(v >> sh);
  return s;
}

// Takes ints so that values above 127 can be listed without a narrowing error. Bytes are appended
// one at a time, so zeros are kept where a C string would end.
std::string bytesPng(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

// Eight bytes long, so the first chunk starts at offset 8. The fixed offsets in the tests below
// count from there.
const std::string kSignaturePng("\x89PNG\r\n\x1a\n", 8);

// The 13 bytes of IHDR data: width, height, depth, colour type, two zero bytes for the compression
// and filter methods, then the interlace method. Nothing is checked, so bad headers can be built
// too.
std::string ihdrPng(uint32_t w, uint32_t h, int depth, int type, int interlace = 0) {
  return be32Png(w) + be32Png(h) + static_cast<char>(depth) + static_cast<char>(type) + std::string(2, '\0') +
         static_cast<char>(interlace);
}

// A PNG made of the given chunks (type, data), after the signature.
std::string png(std::initializer_list<std::pair<std::string, std::string>> chunks) {
  // Chunks are written in the order given and no IEND is added, so a test that wants one must list
  // it.
  std::string out = kSignaturePng;
  for (const auto& [type, data] : chunks) writePngChunk(out, type, data);
  return out;
}

// Returns a copy, so the pixels outlive the temporary image that decodePng returns in the calling
// expression.
std::vector<uint8_t> rgba(const Image& img) {
  return img->data;
}

TEST(Png, FixtureMatrixMatchesPillow) {
  // Every colour type and depth, plain and interlaced, with tRNS, made by gen_png.py.
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(MIRSEL_TEST_DATA) / "png")) {
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(entry.path().filename().string());
    // The expected pixels lie beside each picture under the same stem, as bare RGBA bytes without
    // a header.
    fs::path expectPath = entry.path();
    expectPath.replace_extension(".rgba");
    std::string expect = readFile(expectPath.string());
    Image img = loadPng(entry.path().string());
    ASSERT_EQ(img->channels, 4);
    // Must come before the comparison: std::equal gets only the start of the expected bytes and
    // would read past their end if they were fewer.
    ASSERT_EQ(img->data.size(), expect.size());
    // The cast matters where char is signed: a byte of 200 would otherwise read as -56 and differ
    // from the decoded 200.
    EXPECT_TRUE(
        std::equal(img->data.begin(), img->data.end(), reinterpret_cast<const uint8_t*>(expect.data())));
    count++;
  }
  // Without this, a folder with few or no fixtures would pass, since the loop would have nothing
  // to compare.
  EXPECT_GE(count, 30);
}

TEST(Png, PixelConversions) {
  // One whole file and the RGBA bytes it must decode to, four per pixel, row by row.
  struct Case {
    const char* what;
    std::string file;
    std::vector<uint8_t> pixels;
  };
  // Each row in the streams starts with its filter byte, here 0. Samples below 8 bits are packed
  // from the high bits down and scaled to 0..255: 0xF1 at depth 4 holds 15 and 1, which times 17
  // give 255 and 17. A tRNS key is compared before that scaling: 0x90 at depth 2 holds samples 2
  // and 1, so key 2 clears the first pixel although its colour comes out as 170.
  const Case cases[] = {
      {"grey depth 1, sample 1", png({{"IHDR", ihdrPng(1, 1, 1, 0)}, {"IDAT", zlibStream(bytesPng({0, 0x80}), 6)}}),
       {255, 255, 255, 255}},
      {"grey depth 2, sample 1", png({{"IHDR", ihdrPng(1, 1, 2, 0)}, {"IDAT", zlibStream(bytesPng({0, 0x40}), 6)}}),
       {85, 85, 85, 255}},
      {"grey depth 4, samples 15 and 1",
       png({{"IHDR", ihdrPng(2, 1, 4, 0)}, {"IDAT", zlibStream(bytesPng({0, 0xF1}), 6)}}),
       {255, 255, 255, 255, 17, 17, 17, 255}},
      {"16-bit RGB keeps the high bytes",
       png({{"IHDR", ihdrPng(1, 1, 16, 2)}, {"IDAT", zlibStream(bytesPng({0, 0x12, 0xAB, 0x34, 0xCD, 0x56, 0xEF}), 6)}}),
       {0x12, 0x34, 0x56, 255}},
      {"grey key makes its sample transparent",
       png({{"IHDR", ihdrPng(3, 1, 8, 0)}, {"tRNS", bytesPng({0, 7})}, {"IDAT", zlibStream(bytesPng({0, 7, 8, 7}), 6)}}),
       {7, 7, 7, 0, 8, 8, 8, 255, 7, 7, 7, 0}},
      {"grey key at depth 2 compares the 2-bit sample",
       png({{"IHDR", ihdrPng(2, 1, 2, 0)}, {"tRNS", bytesPng({0, 2})}, {"IDAT", zlibStream(bytesPng({0, 0x90}), 6)}}),
       {170, 170, 170, 0, 85, 85, 85, 255}},
      {"16-bit grey key compares all 16 bits",
       png({{"IHDR", ihdrPng(2, 1, 16, 0)}, {"tRNS", bytesPng({0x12, 0x34})},
            {"IDAT", zlibStream(bytesPng({0, 0x12, 0x34, 0x12, 0x35}), 6)}}),
       {0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255}},
      {"RGB key needs all three samples",
       png({{"IHDR", ihdrPng(2, 1, 8, 2)}, {"tRNS", bytesPng({0, 1, 0, 2, 0, 3})},
            {"IDAT", zlibStream(bytesPng({0, 1, 2, 3, 1, 2, 4}), 6)}}),
       {1, 2, 3, 0, 1, 2, 4, 255}},
      {"16-bit RGB key",
       png({{"IHDR", ihdrPng(1, 1, 16, 2)}, {"tRNS", bytesPng({1, 2, 3, 4, 5, 6})},
            {"IDAT", zlibStream(bytesPng({0, 1, 2, 3, 4, 5, 6}), 6)}}),
       {1, 3, 5, 0}},
      {"tRNS in an RGBA image changes nothing",
       png({{"IHDR", ihdrPng(1, 1, 8, 6)}, {"tRNS", bytesPng({0, 1, 0, 2, 0, 3})},
            {"IDAT", zlibStream(bytesPng({0, 1, 2, 3, 4}), 6)}}),
       {1, 2, 3, 4}},
      {"short tRNS in a grey image is ignored",
       png({{"IHDR", ihdrPng(1, 1, 8, 0)}, {"tRNS", bytesPng({0})}, {"IDAT", zlibStream(bytesPng({0, 0}), 6)}}),
       {0, 0, 0, 255}},
      {"palette index beyond 4 entries is transparent black",
       png({{"IHDR", ihdrPng(2, 1, 8, 3)}, {"PLTE", bytesPng({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
            {"tRNS", bytesPng({100})}, {"IDAT", zlibStream(bytesPng({0, 1, 7}), 6)}}),
       {4, 5, 6, 255, 0, 0, 0, 0}},
      {"grey+alpha 16 bits",
       png({{"IHDR", ihdrPng(1, 1, 16, 4)}, {"IDAT", zlibStream(bytesPng({0, 0xAA, 0x01, 0x55, 0x02}), 6)}}),
       {0xAA, 0xAA, 0xAA, 0x55}},
      {"IDAT split over chunks, a wrong CRC and no IEND",
       [] {
         std::string z = zlibStream(bytesPng({0, 9, 8, 7}), 6);
         // The cut after 3 bytes falls just behind the two-byte zlib header, so the decoder must
         // carry the stream on across the text chunk between the two IDATs.
         std::string f = png({{"IHDR", ihdrPng(1, 1, 8, 2)}, {"IDAT", z.substr(0, 3)}, {"tEXt", "a\0b"},
                              {"IDAT", z.substr(3)}});
         // 8 bytes of length and type and 13 of data follow the signature, so this is offset 29,
         // the first CRC byte. XOR with a nonzero value is sure to change it.
         f[kSignaturePng.size() + 8 + 13] ^= 0x55;  // the IHDR CRC
         return f;
       }(),
       {9, 8, 7, 255}},
      {"a cut last chunk counts as the end",
       png({{"IHDR", ihdrPng(1, 1, 8, 0)}, {"IDAT", zlibStream(bytesPng({0, 200}), 6)}}) + be32Png(100) + "IDAT" + "xx",
       {200, 200, 200, 255}},
      {"missing rows of an RGBA image are transparent black",
       png({{"IHDR", ihdrPng(1, 2, 8, 6)}, {"IDAT", zlibStream(bytesPng({0, 1, 2, 3, 4}), 6)}}),
       {1, 2, 3, 4, 0, 0, 0, 0}},
      {"missing rows of an RGB image are opaque black",
       png({{"IHDR", ihdrPng(1, 2, 8, 2)}, {"IDAT", zlibStream(bytesPng({0, 1, 2, 3}), 6)}}), {1, 2, 3, 255, 0, 0, 0, 255}},
      {"later IHDR overrides the first",
       png({{"IHDR", ihdrPng(5, 5, 8, 2)}, {"IHDR", ihdrPng(1, 1, 8, 0)}, {"IDAT", zlibStream(bytesPng({0, 50}), 6)}}),
       {50, 50, 50, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rgba(decodePng(c.file)), c.pixels);
  }
}

TEST(Png, InterlacedPassLayout) {
  // A 3x3 image whose samples are numbered in the order of the passes that hold them:
  // pass 1: (0,0); 4: (2,0); 5: (0,2) (2,2); 6: (1,0) (1,2); 7: (0,1) (1,1) (2,1).
  std::string raw = bytesPng({0, 1, /*p4*/ 0, 2, /*p5*/ 0, 3, 4, /*p6*/ 0, 5, 0, 6, /*p7*/ 0, 7, 8, 9});
  // Every row of a pass has its own filter byte, which is why pass 6 is stored as 0, 5, 0, 6.
  // Passes 2 and 3 start at column 4 and row 4, outside a 3x3 image, and add no bytes at all.
  Image img = decodePng(png({{"IHDR", ihdrPng(3, 3, 8, 0, 1)}, {"IDAT", zlibStream(raw, 6)}}));
  std::vector<uint8_t> grey;
  // Grey is repeated in red, green and blue, so the first byte of every four is enough.
  for (size_t i = 0; i < img->data.size(); i += 4) grey.push_back(img->data[i]);
  EXPECT_THAT(grey, testing::ElementsAre(1, 5, 2, 7, 8, 9, 3, 6, 4));
  // Only pass 1 holds a pixel here. The other six are empty and must not expect even a filter
  // byte, or the two-byte stream would be too short.
  Image one = decodePng(png({{"IHDR", ihdrPng(1, 1, 8, 0, 1)}, {"IDAT", zlibStream(bytesPng({0, 42}), 6)}}));
  EXPECT_EQ(one->data[0], 42);
}

// Sums wrap at 256, and the left neighbour is the byte already restored. Average, fourth byte:
// left 128 and up 243 give 185, and 200 + 185 = 385 becomes 129. Paeth, last byte: left 92, up 86
// and upper-left 89 predict 89, so upper-left wins and 7 + 89 = 96.
TEST(Png, Filters) {
  // Each filter type on a two-row RGB image, checked against the rule written out by hand.
  const uint8_t up[6] = {255, 65, 89, 243, 109, 86};
  const uint8_t filtered[6] = {1, 2, 3, 200, 100, 7};
  struct Case {
    int type;
    std::vector<uint8_t> expect;
  } cases[] = {
      {0, {1, 2, 3, 200, 100, 7}},
      {1, {1, 2, 3, 201, 102, 10}},
      {2, {0, 67, 92, 187, 209, 93}},
      {3, {128, 34, 47, 129, 171, 73}},
      // Paeth: the first pixel takes "up"; then left, up and upper-left win in turn.
      {4, {0, 67, 92, 200, 209, 96}},
  };
  for (const Case& c : cases) {
    // unfilterRow works in place, so each type needs a fresh copy of the filtered bytes.
    std::vector<uint8_t> row(filtered, filtered + 6);
    // 6 is the row's length in bytes and 3 the bytes per pixel, the distance back to the left
    // neighbour.
    unfilterRow(c.type, row.data(), up, 6, 3);
    EXPECT_EQ(row, c.expect) << "filter " << c.type;
  }
  std::vector<uint8_t> row(6);
  EXPECT_THROW(unfilterRow(5, row.data(), up, 6, 3), ValueError);
}

TEST(Png, Messages) {
  // A complete stream for a 1x1 grey image, one filter byte and one sample, so that cases using it
  // fail for their chunks and not for their data.
  std::string okData = zlibStream(bytesPng({0, 0}), 6);
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  };
  // Many header cases carry no IDAT, so the header has to be rejected before the data is looked
  // at; otherwise they would report an empty deflate stream. The size cases sit just past the
  // limits: 65536 x 2049 exceeds 2^27 pixels, while 65537 x 1 is small in area but one too wide.
  // The limit of 2 bytes in the last case is one filter byte plus one sample.
  const Case cases[] = {
      {"short", "\x89PNG\r\n", "not a PNG"},
      {"wrong signature", "\x89PNX\r\n\x1a\nxxxxxxxx", "not a PNG"},
      {"short IHDR", png({{"IHDR", ihdrPng(1, 1, 8, 0).substr(0, 12)}}), "bad PNG header"},
      {"no IHDR", png({{"IDAT", okData}}), "PNG without a header"},
      {"IHDR after IEND", png({{"IEND", ""}, {"IHDR", ihdrPng(1, 1, 8, 0)}}), "PNG without a header"},
      {"IHDR cut off", kSignaturePng + be32Png(13) + "IHDR" + ihdrPng(1, 1, 8, 0).substr(0, 10),
       "PNG without a header"},
      {"zero width", png({{"IHDR", ihdrPng(0, 5, 8, 0)}}), "unsupported PNG size 0 x 5"},
      {"too tall", png({{"IHDR", ihdrPng(65536, 2049, 1, 0)}}), "unsupported PNG size 65536 x 2049"},
      {"too wide", png({{"IHDR", ihdrPng(65537, 1, 1, 0)}}), "unsupported PNG size 65537 x 1"},
      {"huge width is clamped", png({{"IHDR", ihdrPng(0xFFFFFFFF, 1, 1, 0)}}),
       "unsupported PNG size 1073741824 x 1"},
      {"interlace 2", png({{"IHDR", ihdrPng(1, 1, 8, 0, 2)}}), "bad PNG interlace method"},
      {"colour type 1", png({{"IHDR", ihdrPng(1, 1, 8, 1)}}), "bad PNG colour type"},
      {"colour type 5", png({{"IHDR", ihdrPng(1, 1, 8, 5)}}), "bad PNG colour type"},
      {"colour type 7", png({{"IHDR", ihdrPng(1, 1, 8, 7)}}), "bad PNG colour type"},
      {"grey depth 3", png({{"IHDR", ihdrPng(1, 1, 3, 0)}}), "bad PNG bit depth 3"},
      {"palette depth 16", png({{"IHDR", ihdrPng(1, 1, 16, 3)}}), "bad PNG bit depth 16"},
      {"RGB depth 4", png({{"IHDR", ihdrPng(1, 1, 4, 2)}}), "bad PNG bit depth 4"},
      {"no palette", png({{"IHDR", ihdrPng(1, 1, 8, 3)}, {"IDAT", okData}}), "PNG palette missing"},
      {"short palette", png({{"IHDR", ihdrPng(1, 1, 8, 3)}, {"PLTE", "ab"}, {"IDAT", okData}}),
       "PNG palette missing"},
      {"filter 5", png({{"IHDR", ihdrPng(1, 1, 8, 0)}, {"IDAT", zlibStream(bytesPng({5, 0}), 6)}}),
       "bad PNG filter"},
      {"no IDAT", png({{"IHDR", ihdrPng(1, 1, 8, 0)}}), "empty deflate stream"},
      {"damaged stream", png({{"IHDR", ihdrPng(1, 1, 8, 0)}, {"IDAT", bytesPng({0x78, 0x9C, 0x07})}}),
       "bad block type"},
      {"stream longer than the rows",
       png({{"IHDR", ihdrPng(1, 1, 8, 0)}, {"IDAT", zlibStream(bytesPng({0, 0, 0}), 6)}}),
       "deflate stream inflates to more than 2 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      decodePng(c.file);
      // Reached only when decodePng returns normally. An exception of another type passes the
      // handler below and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Png, LargestImage) {
  // 2^27 pixels decode; the stream holds no rows, so all of them come from zero bytes.
  Image img = decodePng(png({{"IHDR", ihdrPng(65536, 2048, 1, 0)}, {"IDAT", zlibStream("", 6)}}));
  EXPECT_EQ(img->width, 65536);
  EXPECT_EQ(img->height, 2048);
  EXPECT_EQ(img->data[0], 0);
  // The last byte is the alpha of the last pixel: missing rows of a grey image come out as opaque
  // black. The RGBA result takes 2^29 bytes, so this test needs at least half a gigabyte of
  // memory.
  EXPECT_EQ(img->data[img->data.size() - 1], 255);
}

TEST(Png, EncodeAndRoundTrip) {
  Image one = newImage(1, 1, 4);
  one->data = {10, 20, 30, 40};
  std::string file = encodePng(one, false);
  // IHDR at 8, IDAT at 33.
  EXPECT_EQ(file.substr(8, 8), be32Png(13) + "IHDR");
  EXPECT_EQ(file.substr(16, 13), ihdrPng(1, 1, 8, 6));
  // The zlib header 78 01, then one final stored block: flag 01, length 5 as 05 00 and its
  // complement FA FF, low byte first. The five bytes are the filter byte and the pixel. The
  // Adler-32 covers those uncompressed bytes only and is big-endian.
  std::string idat = bytesPng({0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0, 10, 20, 30, 40}) +
                     be32Png(adler32(bytesPng({0, 10, 20, 30, 40})));
  EXPECT_EQ(file.substr(33, 8), be32Png(static_cast<uint32_t>(idat.size())) + "IDAT");
  EXPECT_EQ(file.substr(41, idat.size()), idat);
  // The last chunk has no data, so it takes 12 bytes: zero length, type, and the fixed CRC of the
  // letters IEND.
  EXPECT_EQ(file.substr(file.size() - 12), be32Png(0) + "IEND" + bytesPng({0xAE, 0x42, 0x60, 0x82}));

  // Colour type by channel count; pixels come back as RGBA.
  const int kType[5] = {0, 0, 4, 2, 6};
  for (int ch = 1; ch <= 4; ch++) {
    for (bool compress : {false, true}) {
      SCOPED_TRACE(std::to_string(ch) + (compress ? " compressed" : " stored"));
      // Wide enough that the stored form needs several blocks.
      Image img = newImage(ch == 3 ? 9000 : 301, 7, ch);
      // The pattern repeats every 256 bytes except that it moves up by one after each 301, so
      // misplaced rows are likely to show.
      for (size_t i = 0; i < img->data.size(); i++) img->data[i] = static_cast<uint8_t>(i * 7 + i / 301);
      std::string f = encodePng(img, compress);
      // Offset 25 is the colour type: 8 of signature, 8 of length and type, 4 each of width and
      // height, and 1 of depth.
      EXPECT_EQ(static_cast<uint8_t>(f[25]), kType[ch]);
      Image back = decodePng(f);
      ASSERT_EQ(back->data.size(), static_cast<size_t>(img->width) * 7 * 4);
      bool same = true;
      for (size_t p = 0; p < static_cast<size_t>(img->width) * 7; p++) {
        const uint8_t* s = &img->data[p * ch];
        const uint8_t* d = &back->data[p * 4];
        // Starts as opaque grey; the lines below replace alpha for 2 and 4 channels and the
        // colours for 3 and 4.
        uint8_t want[4] = {s[0], s[0], s[0], 255};
        if (ch == 2) want[3] = s[1];
        if (ch >= 3) want[0] = s[0], want[1] = s[1], want[2] = s[2];
        if (ch == 4) want[3] = s[3];
        same = same && std::equal(want, want + 4, d);
      }
      EXPECT_TRUE(same);
      std::string path = scratchPath("check.png");
      // The temporary stream is closed at the end of this statement, so the file is complete
      // before pngcheck opens it.
      std::ofstream(path, std::ios::binary) << f;
      // Needs pngcheck on the path: if the shell can't find it, the status is nonzero and the test
      // fails.
      EXPECT_EQ(std::system(("pngcheck -q " + path + " > /dev/null").c_str()), 0);
    }
  }
  // writePng writes the stored form, which loadPng reads back.
  Image img = newImage(3, 2, 3);
  img->data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  std::string path = scratchPath("written.png");
  writePng(img, path);
  EXPECT_EQ(readFile(path), encodePng(img, false));
  // Byte 22 is the blue of pixel 5, the last of the six, which was 18 in the three-channel source.
  EXPECT_EQ(loadPng(path)->data[4 * 5 + 2], 18);
  // File errors arrive as std::system_error, apart from the ValueError used for bad contents.
  EXPECT_THROW(loadPng(scratchPath("missing.png")), std::system_error);
  EXPECT_THROW(writePng(img, scratchPath("no/such/dir.png")), std::system_error);
}

// Progress runs to 1000, with the rows taking the part from 800 up. With integer division, 64 of
// 300 rows give 800 + 42 = 842 and 256 give 970.
TEST(Png, Progress) {
  Image img = newImage(50, 300, 3);
  for (size_t i = 0; i < img->data.size(); i++) img->data[i] = static_cast<uint8_t>(i % 251);
  std::string f = encodePng(img, true);
  std::vector<std::pair<int, int>> calls;
  decodePng(f, [&](int32_t d, int32_t t) { calls.push_back({d, t}); });
  // At least one report from inflating, four from the rows and the final one.
  ASSERT_GE(calls.size(), 6u);
  EXPECT_LT(calls.front().first, 800);  // inflate's report before its first block
  for (size_t i = 1; i < calls.size(); i++) EXPECT_GE(calls[i].first, calls[i - 1].first);
  for (auto [d, t] : calls) EXPECT_EQ(t, 1000);
  // Rows report at 64, 128, 192 and 256 of 300.
  EXPECT_THAT(calls, testing::IsSupersetOf(
                         {std::pair{800 + 64 * 200 / 300, 1000}, std::pair{800 + 256 * 200 / 300, 1000}}));
  EXPECT_EQ(calls.back(), (std::pair{1000, 1000}));
  // An exception thrown by the callback must leave decodePng unchanged; this is how a caller stops
  // it. The condition holds off until the row stage, so inflating has already reported by then.
  EXPECT_THROW(decodePng(f,
                         [](int32_t d, int32_t) {
                           if (d > 800) throw OpStopped();
                         }),
               OpStopped);
}

TEST(Png, FlipAndCrc) {
  Image img = newImage(2, 3, 1);
  img->data = {1, 2, 3, 4, 5, 6};
  // Whole rows of two bytes trade places and the middle one stays; the order within a row is kept.
  // The single row further down must come back unchanged.
  flipVertical(img);
  EXPECT_THAT(img->data, testing::ElementsAre(5, 6, 3, 4, 1, 2));
  Image row = newImage(3, 1, 2);
  row->data = {1, 2, 3, 4, 5, 6};
  flipVertical(row);
  EXPECT_THAT(row->data, testing::ElementsAre(1, 2, 3, 4, 5, 6));

  // 0xCBF43926 is the standard CRC-32 check value for these nine digits. The optional arguments
  // are a start offset and a length, so the padded strings must give the same result.
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32("xx123456789", 2), 0xCBF43926u);
  EXPECT_EQ(crc32("xx123456789yy", 2, 9), 0xCBF43926u);
  EXPECT_EQ(crc32("abc", 1, 0), 0u);
  EXPECT_EQ(crc32(""), 0u);
  // A start beyond the end counts as empty input and gives 0 instead of throwing.
  EXPECT_EQ(crc32("abc", 7, 2), 0u);
  // The result of one call is the starting value of the next, so data in pieces gives the same CRC
  // as in one go.
  EXPECT_EQ(crc32Update(crc32Update(0, "12345"), "6789"), 0xCBF43926u);
}

TEST(Png, ImageSizeLimits) {
  EXPECT_EQ(newImage(3, 2, 4)->data.size(), 24u);
  EXPECT_THROW(newImage(-1, 2, 4), ValueError);
  // The product is 2^32, which would wrap to 0 in 32-bit arithmetic and pass as a small image.
  EXPECT_THROW(newImage(65536, 65536, 1), ValueError);
  // 46341 squared is 2147488281, just over the largest signed 32-bit value, 2147483647.
  EXPECT_THROW(newImage(46341, 46341, 1), ValueError);
  EXPECT_THROW(newImage(1, 1, 5), ValueError);
  // Large images take the huge-page path and are zero-filled all the same.
  Image large = newImage(3000, 1000, 4);
  ASSERT_EQ(large->data.size(), 12000000u);
  EXPECT_EQ(std::count(large->data.begin(), large->data.end(), 0), 12000000);
  // An image to fill has room for its bytes but none yet, and the same limits.
  Image toFill = newImageToFill(3000, 1000, 4);
  // The vector's size is still 0, so whoever fills it must append or resize before indexing. The
  // reserved capacity lets 12000000 bytes go in without a reallocation.
  EXPECT_TRUE(toFill->data.empty());
  EXPECT_GE(toFill->data.capacity(), 12000000u);
  EXPECT_THROW(newImageToFill(46341, 46341, 1), ValueError);
  EXPECT_THROW(newImageToFill(1, -1, 4), ValueError);
}

}  // namespace
}  // namespace mirsel
