#include "codecs/bmp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/errors.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using testsupport::readFile;
using testsupport::unhex;


// A DIB info header of the given size (40 or more), zero past the fields that the decoder reads.
std::string infoHeader(uint32_t size, int32_t w, int32_t h, uint16_t bits, uint32_t compression = 0,
                       uint32_t used = 0, std::vector<uint32_t> masks = {}) {
  std::string s;
  putLe32(s, size);
  putLe32(s, static_cast<uint32_t>(w));
  putLe32(s, static_cast<uint32_t>(h));
  putLe16(s, 1);
  putLe16(s, bits);
  putLe32(s, compression);
  putLe32(s, 0);
  putLe32(s, 0);
  putLe32(s, 0);
  putLe32(s, used);
  putLe32(s, 0);
  for (uint32_t m : masks) putLe32(s, m);
  s.resize(std::max<size_t>(s.size(), size), '\0');
  return s;
}

std::string coreHeader(uint16_t w, int16_t h, uint16_t bits) {
  std::string s;
  putLe32(s, 12);
  putLe16(s, w);
  putLe16(s, static_cast<uint16_t>(h));
  putLe16(s, 1);
  putLe16(s, bits);
  return s;
}

std::string fileHeader(uint32_t offset) {
  std::string s = "BM";
  putLe32(s, 0);
  putLe32(s, 0);
  putLe32(s, offset);
  return s;
}

std::string rgbaOf(const Image& img) {
  return std::string(img->data.begin(), img->data.end());
}

std::string px(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return {char(r), char(g), char(b), char(a)};
}

std::string expectThrow(const std::string& bytes, bool fileHeader) {
  try {
    decodeDib(bytes, fileHeader);
  } catch (const ValueError& e) {
    return e.what();
  }
  return "(no error)";
}

// Files built by hand, by Pillow and by ImageMagick, each against Pillow's decoding. The bare DIB
// (file header dropped) must decode the same where the pixels follow the colour table directly.
TEST(Bmp, FixturesMatchPillow) {
  std::ifstream in(MIRSEL_TEST_DATA "/bmp_expected.txt");
  ASSERT_TRUE(in);
  std::string line;
  int files = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string name, hex;
    int w, h;
    f >> name >> w >> h >> hex;
    std::string bytes = readFile(std::string(MIRSEL_TEST_DATA "/bmp/") + name);
    ASSERT_TRUE(isBmp(bytes)) << name;
    Image img = decodeBmp(bytes);
    EXPECT_EQ(img->width, w) << name;
    EXPECT_EQ(img->height, h) << name;
    EXPECT_EQ(img->channels, 4) << name;
    EXPECT_TRUE(rgbaOf(img) == unhex(hex)) << name;
    ++files;
  }
  EXPECT_GE(files, 20);
}

TEST(Bmp, BareDibDecodesLikeTheFile) {
  for (const char* name : {"pal1.bmp", "pal4_used5.bmp", "pal8_core.bmp", "rgb24_topdown.bmp",
                           "rgb16_565.bmp", "rgba32_v5.bmp", "im_bmp3_4bit.bmp", "im_rgb565.bmp"}) {
    std::string bytes = readFile(std::string(MIRSEL_TEST_DATA "/bmp/") + name);
    EXPECT_TRUE(rgbaOf(decodeBmp(bytes)) == rgbaOf(decodeBmp(bytes.substr(14)))) << name;
  }
}

TEST(Bmp, Errors) {
  std::string pixels4x2(16, '\0');
  struct Case {
    std::string bytes;
    bool fileHeader;
    const char* message;
  } cases[] = {
      {std::string(11, '\0'), false, "not a bitmap"},
      {"BM" + std::string(23, '\0'), true, "not a bitmap"},
      // 17 bytes beginning "BM" are no file: their header size, read from "BM..", is unsupported.
      {"BM" + std::string(15, '\x01'), false, "unsupported bitmap header"},
      {infoHeader(20, 4, 2, 8), false, "unsupported bitmap header"},
      {infoHeader(40, 4, 2, 8).substr(0, 39), false, "unsupported bitmap header"},
      {fileHeader(0) + infoHeader(40, 4, 2, 8).substr(0, 39), true, "unsupported bitmap header"},
      {infoHeader(40, 0, 2, 24) + pixels4x2, false, "bad bitmap size"},
      {infoHeader(40, -4, 2, 24) + pixels4x2, false, "bad bitmap size"},
      {infoHeader(40, 4, 0, 24) + pixels4x2, false, "bad bitmap size"},
      {infoHeader(40, 1, INT32_MIN, 24) + pixels4x2, false, "bad bitmap size"},
      {infoHeader(40, 0x4000000, 3, 1), false, "bad bitmap size"},
      {infoHeader(40, 0x4000000, -3, 1), false, "bad bitmap size"},
      {infoHeader(40, 0x8000000, 2, 1), false, "bad bitmap size"},
      {coreHeader(0, 2, 24) + pixels4x2, false, "bad bitmap size"},
      // The limit itself passes the size check and then finds no pixels.
      {infoHeader(40, 0x8000000, 1, 1), false, "truncated bitmap"},
      {infoHeader(40, 0x4000000, -2, 1), false, "truncated bitmap"},
      {infoHeader(40, 4, 2, 8, 1) + pixels4x2, false, "compressed bitmaps are not supported"},
      {infoHeader(40, 4, 2, 4, 2) + pixels4x2, false, "compressed bitmaps are not supported"},
      {infoHeader(40, 4, 2, 24, 4) + pixels4x2, false, "compressed bitmaps are not supported"},
      {infoHeader(40, 4, 2, 24, 5) + pixels4x2, false, "compressed bitmaps are not supported"},
      {infoHeader(40, 4, 2, 16, 3) + std::string(11, '\0'), false, "truncated bitmap"},
      {infoHeader(40, 4, 2, 16, 6) + std::string(15, '\0'), false, "truncated bitmap"},
      {infoHeader(56, 4, 2, 16, 3).substr(0, 55), false, "truncated bitmap"},  // a 56-byte header has 4 masks
      {infoHeader(40, 4, 2, 2) + std::string(64, '\0'), false, "unsupported bit depth 2"},
      {infoHeader(40, 4, 2, 0) + std::string(64, '\0'), false, "unsupported bit depth 0"},
      {infoHeader(40, 4, 2, 48) + std::string(64, '\0'), false, "unsupported bit depth 48"},
      {coreHeader(4, 2, 15) + std::string(64, '\0'), false, "unsupported bit depth 15"},
      // Rows are padded to 4 bytes, and the last row's padding must be there too.
      {infoHeader(40, 3, 2, 24) + std::string(15, '\0'), false, "truncated bitmap"},
      {infoHeader(40, 4, -2, 32) + std::string(31, '\0'), false, "truncated bitmap"},
      {fileHeader(54) + infoHeader(40, 4, 2, 32) + std::string(31, '\0'), true, "truncated bitmap"},
      // A huge header size puts the pixels far past the end.
      {"\xf0\xff\xff\xff" + infoHeader(40, 1, 1, 24).substr(4) + std::string(64, '\0'), false,
       "truncated bitmap"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(expectThrow(cases[i].bytes, cases[i].fileHeader), cases[i].message) << "case " << i;

  EXPECT_FALSE(isBmp("BM" + std::string(15, '\0')));
  EXPECT_TRUE(isBmp("BM" + std::string(16, '\0')));
  // 18 bytes beginning "BM" are read as a file, whose DIB header is then cut short.
  try {
    decodeBmp("BM" + std::string(16, '\0'));
    ADD_FAILURE();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "not a bitmap");
  }
}

// Stored rows go bottom-up for a positive height and top-down for a negative one, in both headers.
TEST(Bmp, RowOrder) {
  // Two rows of one 24-bit pixel each, padded: first stored row red, second blue.
  std::string rows = std::string("\0\0\xff\0", 4) + std::string("\xff\0\0\0", 4);
  std::string red = px(255, 0, 0, 255), blue = px(0, 0, 255, 255);
  struct Case {
    std::string dib;
    std::string want;
  } cases[] = {
      {coreHeader(1, 2, 24) + rows, blue + red},
      {coreHeader(1, -2, 24) + rows, red + blue},
      {infoHeader(40, 1, 2, 24) + rows, blue + red},
      {infoHeader(40, 1, -2, 24) + rows, red + blue},
  };
  for (const Case& c : cases) {
    Image img = decodeDib(c.dib, false);
    EXPECT_EQ(img->height, 2);
    EXPECT_TRUE(rgbaOf(img) == c.want);
  }
}

TEST(Bmp, AlphaOfThirtyTwoBitPixels) {
  std::string zero = infoHeader(40, 2, 1, 32) + std::string("\x10\x20\x30\x00\x40\x50\x60\x00", 8);
  EXPECT_TRUE(rgbaOf(decodeDib(zero, false)) == px(0x30, 0x20, 0x10, 255) + px(0x60, 0x50, 0x40, 255));
  std::string one = infoHeader(40, 2, 1, 32) + std::string("\x10\x20\x30\x00\x40\x50\x60\x80", 8);
  EXPECT_TRUE(rgbaOf(decodeDib(one, false)) == px(0x30, 0x20, 0x10, 0) + px(0x60, 0x50, 0x40, 0x80));
  // Bit fields without an alpha mask: opaque whatever the fourth byte holds.
  std::string noAlpha = infoHeader(40, 1, 1, 32, 3) + std::string("\0\0\xff\0\0\xff\0\0\xff\0\0\0", 12) +
                        std::string("\x10\x20\x30\x77", 4);
  EXPECT_TRUE(rgbaOf(decodeDib(noAlpha, false)) == px(0x30, 0x20, 0x10, 255));
}

// Channel masks: the lowest run of set bits, wide channels keep their top 8 bits, narrow ones scale.
TEST(Bmp, MaskChannels) {
  auto one16 = [](std::vector<uint32_t> masks, uint32_t compression, uint32_t value) {
    std::string s = infoHeader(masks.size() == 4 ? 108 : 40, 1, 1, 16, compression, 0,
                               masks.size() == 4 ? masks : std::vector<uint32_t>{});
    if (masks.size() == 3)
      for (uint32_t m : masks) putLe32(s, m);
    putLe16(s, value);
    putLe16(s, 0);
    return rgbaOf(decodeDib(s, false));
  };
  auto one32 = [](std::vector<uint32_t> masks, uint32_t value) {
    std::string s = infoHeader(124, 1, 1, 32, 3, 0, masks);
    putLe32(s, value);
    return rgbaOf(decodeDib(s, false));
  };
  EXPECT_TRUE(one16({}, 0, 0x7FFF) == px(255, 255, 255, 255));
  EXPECT_TRUE(one16({}, 0, 0x0421) == px(8, 8, 8, 255));  // 1 * 255 / 31
  EXPECT_TRUE(one16({0xF800, 0x07E0, 0x001F}, 3, 0xF81F) == px(255, 0, 255, 255));
  // 4-4-4-4: each 4-bit value v gives v * 17.
  EXPECT_TRUE(one16({0x0F00, 0x00F0, 0x000F, 0xF000}, 3, 0x8421) == px(68, 34, 17, 136));
  // A 1-bit alpha mask is 0 or 255.
  EXPECT_TRUE(one16({0x7C00, 0x03E0, 0x001F, 0x8000}, 3, 0x8000 | 0x3E0) == px(0, 255, 0, 255));
  // 10-10-10: the top 8 of each 10 bits.
  EXPECT_TRUE(one32({0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                    (0x3FFu << 20) | (0x200u << 10) | 0x0FF | (2u << 30)) == px(255, 128, 63, 170));
  // Set bits above a gap are ignored: red mask 0x00F0000F uses the low nibble alone.
  EXPECT_TRUE(one32({0x00F0000F, 0x0000FF00, 0x00000000, 0xFF000000}, 0xFFFFF3F5) == px(85, 0xF3, 0, 255));
}

// Where the masks of a 40-byte header sit decides where the table and the pixels of a bare DIB start.
TEST(Bmp, MasksAfterFortyByteHeader) {
  std::string three = infoHeader(40, 1, 1, 32, 3);
  for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) putLe32(three, m);
  putLe32(three, 0x11223344);
  EXPECT_TRUE(rgbaOf(decodeDib(three, false)) == px(0x22, 0x33, 0x44, 255));

  std::string four = infoHeader(40, 1, 1, 32, 6);
  for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) putLe32(four, m);
  putLe32(four, 0x11223344);
  EXPECT_TRUE(rgbaOf(decodeDib(four, false)) == px(0x22, 0x33, 0x44, 0x11));
}

TEST(Bmp, ColourTables) {
  // Colours used 16 on an 8-bit bitmap: indexes 16 and up are opaque black.
  std::string dib = infoHeader(40, 4, 1, 8, 0, 16);
  for (int k = 0; k < 16; ++k) dib += std::string{char(k), char(k * 2), char(k * 3), 0};
  dib += std::string("\x01\x0f\x10\xff", 4);
  EXPECT_TRUE(rgbaOf(decodeDib(dib, false)) ==
              px(3, 2, 1, 255) + px(45, 30, 15, 255) + px(0, 0, 0, 255) + px(0, 0, 0, 255));

  // A core header's table has 3-byte entries; 4-bit indexes fill each byte from the top.
  std::string core = coreHeader(3, 1, 4);
  for (int k = 0; k < 16; ++k) core += std::string{char(k), char(0), char(0)};
  core += std::string("\x12\x30\x00\x00", 4);
  EXPECT_TRUE(rgbaOf(decodeDib(core, false)) == px(0, 0, 1, 255) + px(0, 0, 2, 255) + px(0, 0, 3, 255));

  // The pixels sit before a table that runs past the end of the data: the entries that are there
  // are read (from the pixel bytes), the rest stay black.
  std::string file = fileHeader(54) + infoHeader(40, 8, 1, 1);
  file += std::string("\x5f\x00\x00\x00", 4);  // pixels 01011111, then padding
  Image img = decodeBmp(file);
  EXPECT_TRUE(rgbaOf(img) == px(0, 0, 0x5f, 255) + px(0, 0, 0, 255) + px(0, 0, 0x5f, 255) + px(0, 0, 0, 255) +
                                 px(0, 0, 0, 255) + px(0, 0, 0, 255) + px(0, 0, 0, 255) + px(0, 0, 0, 255));
}

// An offset field of 0 or past the end falls back to the position after the colour table.
TEST(Bmp, BadPixelOffsetFallsBack) {
  std::string body = infoHeader(40, 1, 1, 24) + std::string("\x01\x02\x03\x00", 4);
  for (uint32_t offset : {0u, 58u, 1000u, 0xFFFFFFFFu}) {
    Image img = decodeBmp(fileHeader(offset) + body);
    EXPECT_TRUE(rgbaOf(img) == px(3, 2, 1, 255)) << offset;
  }
  // A valid offset is honoured, even when it points into the header.
  Image img = decodeBmp(fileHeader(14) + body);
  EXPECT_TRUE(rgbaOf(img) == px(0, 0, 40, 255));
}

TEST(Bmp, ProgressReportsRows) {
  std::string dib = infoHeader(40, 1, 130, 24) + std::string(130 * 4, '\0');
  std::vector<std::pair<int, int>> calls;
  decodeDib(dib, false, [&](int32_t done, int32_t total) { calls.emplace_back(done, total); });
  std::vector<std::pair<int, int>> want = {{0, 130}, {64, 130}, {128, 130}, {130, 130}};
  EXPECT_EQ(calls, want);

  struct Stop {};
  EXPECT_THROW(decodeDib(dib, false,
                         [](int32_t done, int32_t) {
                           if (done >= 64) throw Stop{};
                         }),
               Stop);
}

}  // namespace
}  // namespace mirsel
