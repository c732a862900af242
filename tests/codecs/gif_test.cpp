#include "codecs/gif.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using testsupport::readFile;
using testsupport::unhex;

std::string rgbaOfGif(const Image& img) {
  return std::string(img->data.begin(), img->data.end());
}

std::string le16(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// Header with a logical screen and, when colours is non-empty, a global table of that many entries
// (a power of two from 2 to 256) of 3 bytes each.
std::string header(uint32_t w, uint32_t h, const std::string& colours = std::string(6, '\0')) {
  std::string s = "GIF89a" + le16(w) + le16(h);
  if (colours.empty()) return s + std::string(3, '\0');
  int entries = static_cast<int>(colours.size() / 3), bits = 0;
  while ((2 << bits) < entries) ++bits;
  s += static_cast<char>(0x80 | bits);
  s += std::string(2, '\0');
  return s + colours;
}

std::string descriptor(uint32_t left, uint32_t top, uint32_t w, uint32_t h, uint8_t flags = 0) {
  return "," + le16(left) + le16(top) + le16(w) + le16(h) + static_cast<char>(flags);
}

// Codes packed least significant bit first, each with its own width.
std::string packCodes(const std::vector<std::pair<uint32_t, int>>& codes) {
  std::string out;
  uint64_t acc = 0;
  int n = 0;
  for (auto [code, size] : codes) {
    acc |= uint64_t(code) << n;
    n += size;
    while (n >= 8) {
      out.push_back(static_cast<char>(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  if (n) out.push_back(static_cast<char>(acc));
  return out;
}

std::string subBlocks(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 255) {
    std::string chunk = data.substr(i, 255);
    out += static_cast<char>(chunk.size());
    out += chunk;
  }
  return out + '\0';
}

// An LZW stream of 8-bit indexes written as literals only: a clear code every 254 literals keeps the
// table below 512 entries, so every code is 9 bits wide.
std::string literalStream(const std::string& indexes, bool endCode = true) {
  std::vector<std::pair<uint32_t, int>> codes;
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (i % 254 == 0) codes.push_back({256, 9});
    codes.push_back({static_cast<uint8_t>(indexes[i]), 9});
  }
  if (endCode) codes.push_back({257, 9});
  return "\x08" + subBlocks(packCodes(codes));
}

std::string pxGif(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return {char(r), char(g), char(b), char(a)};
}

// Two colours: index 0 red, index 1 green.
const std::string kRedGreen("\xff\0\0\0\xff\0", 6);
const std::string kRed = pxGif(255, 0, 0, 255), kGreen = pxGif(0, 255, 0, 255), kClear = pxGif(0, 0, 0, 0);

std::string errorOf(const std::string& bytes) {
  try {
    decodeGif(bytes);
  } catch (const ValueError& e) {
    return e.what();
  }
  return "(no error)";
}

// Pillow's first frame, outside the image and under alpha 0 made transparent black (see gen_gif.py).
TEST(Gif, FixturesMatchPillow) {
  std::ifstream in(MIRSEL_TEST_DATA "/gif_expected.txt");
  ASSERT_TRUE(in);
  std::string line;
  int files = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string name, hex;
    int w, h;
    f >> name >> w >> h >> hex;
    std::string bytes = readFile(std::string(MIRSEL_TEST_DATA "/gif/") + name);
    ASSERT_TRUE(isGif(bytes)) << name;
    Image img = decodeGif(bytes);
    EXPECT_EQ(img->width, w) << name;
    EXPECT_EQ(img->height, h) << name;
    EXPECT_EQ(img->channels, 4) << name;
    EXPECT_TRUE(rgbaOfGif(img) == unhex(hex)) << name;
    ++files;
  }
  EXPECT_GE(files, 15);
}

TEST(Gif, Recognition) {
  struct Case {
    std::string bytes;
    bool gif;
  } cases[] = {{"GIF87a", true},  {"GIF89a", true},  {"GIF88a", false}, {"GIF89", false},
               {"GIF89b", false}, {"gif89a", false}, {"GIF97a", false}};
  for (const Case& c : cases) EXPECT_EQ(isGif(c.bytes), c.gif) << c.bytes;
}

TEST(Gif, Errors) {
  const std::string ok = header(1, 1, kRedGreen);
  const std::string image = descriptor(0, 0, 1, 1) + literalStream("\x01");
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"GIF89b" + std::string(20, '\0'), "GIF: not a GIF"},
      {"GIF89a" + std::string(6, '\0'), "GIF: truncated header"},
      {header(1, 1, kRedGreen).substr(0, 18), "GIF: truncated colour table"},
      {header(1, 1), "GIF: no image (truncated)"},
      {ok, "GIF: no image (truncated)"},
      {ok + ";", "GIF: no image before trailer"},
      {ok + "!", "GIF: truncated extension"},
      {ok + "!\xf9", "GIF: truncated extension"},
      {ok + "!\xf9\x04\x01\x00", "GIF: truncated extension"},
      {ok + std::string("!\xfe\x02hi", 5), "GIF: truncated extension"},
      {ok + std::string("!\xfe\x02hi\x05"
                        "abc",
                        9),
       "GIF: truncated extension"},
      {ok + std::string("!\xfe\x02hi\x00", 6), "GIF: no image (truncated)"},
      {ok + std::string("!\xfe\x00", 3), "GIF: no image (truncated)"},
      {ok + std::string(1, '\0'), "GIF: bad block type 0"},
      {ok + "\xff", "GIF: bad block type 255"},
      {ok + descriptor(0, 0, 1, 1).substr(0, 9), "GIF: truncated image descriptor"},
      {header(1, 1, "") + descriptor(0, 0, 1, 1) + literalStream("\x01"), "GIF: no colour table"},
      {ok + descriptor(0, 0, 1, 1, 0x81) + std::string(11, '\0'), "GIF: truncated colour table"},
      {header(0, 0, kRedGreen) + descriptor(0, 0, 0, 5) + literalStream(""), "GIF: empty image"},
      {header(0, 3, kRedGreen) + descriptor(0, 0, 0, 0) + literalStream(""), "GIF: empty image"},
      {header(16385, 16384, kRedGreen) + image, "GIF: image too large"},
      {header(1, 1, kRedGreen) + descriptor(65535, 65535, 65535, 65535), "GIF: image too large"},
      {ok + descriptor(0, 0, 1, 1), "GIF: truncated image data"},
      {ok + descriptor(0, 0, 1, 1) + std::string("\x00\x01\x00", 3), "GIF: bad LZW code size 0"},
      {ok + descriptor(0, 0, 1, 1) + "\x09\x01\x00", "GIF: bad LZW code size 9"},
      {ok + descriptor(0, 0, 1, 1) + "\xff\x01\x00", "GIF: bad LZW code size 255"},
      // With minCode 2: clear 4, end 5, next 6. A code equal to next right after a clear has no
      // previous string; one above next never exists.
      {ok + descriptor(0, 0, 4, 1) + "\x02" + subBlocks(packCodes({{4, 3}, {6, 3}})), "GIF: bad LZW code"},
      {ok + descriptor(0, 0, 4, 1) + "\x02" + subBlocks(packCodes({{4, 3}, {1, 3}, {7, 3}})),
       "GIF: bad LZW code"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(errorOf(cases[i].bytes), cases[i].message) << "case " << i;
}

TEST(Gif, CodeSizeGrowsAfterEntrySeven) {
  // minCode 2 over colours 0 red, 1 green, 2 and 3 black: clear 4, end 5, first free entry 6.
  // Codes: clear(3) 0(3) 1(3) [adds 6 = 0 1] 6(3) [adds 7 = 1 0, width -> 4] 7(4) [adds 8 = 0 1 1]
  // 8(4) [adds 9 = 1 0 0] end(4). Output: 0 1 0 1 1 0 0 1 1.
  std::string codes = packCodes({{4, 3}, {0, 3}, {1, 3}, {6, 3}, {7, 4}, {8, 4}, {5, 4}});
  Image img = decodeGif(header(9, 1, kRedGreen) + descriptor(0, 0, 9, 1) + "\x02" + subBlocks(codes));
  EXPECT_TRUE(rgbaOfGif(img) == kRed + kGreen + kRed + kGreen + kGreen + kRed + kRed + kGreen + kGreen);
}

TEST(Gif, CodeEqualToNextRepeatsPreviousString) {
  // 0, then 6 (= next: 0 0), then 7 (= next: 0 0 0).
  std::string codes = packCodes({{4, 3}, {0, 3}, {6, 3}, {7, 4}, {5, 4}});
  Image img = decodeGif(header(6, 1, kRedGreen) + descriptor(0, 0, 6, 1) + "\x02" + subBlocks(codes));
  EXPECT_EQ(rgbaOfGif(img), kRed + kRed + kRed + kRed + kRed + kRed);
}

// Data that ends early leaves the rest of the image transparent; strings are cut at w x h indexes.
TEST(Gif, ShortAndLongStreams) {
  std::string idx("\x01\x00\x01\x01\x00\x00", 6);
  std::string hdr = header(3, 2, kRedGreen) + descriptor(0, 0, 3, 2);
  std::string stream = literalStream(idx);
  EXPECT_TRUE(rgbaOfGif(decodeGif(hdr + stream)) == kGreen + kRed + kGreen + kGreen + kRed + kRed);
  EXPECT_TRUE(rgbaOfGif(decodeGif(hdr + literalStream(idx, false))) ==
              kGreen + kRed + kGreen + kGreen + kRed + kRed);
  // The file ends after 32 bits of the 36 that clear and three literals take: the third literal is
  // incomplete and decoding stops without an error.
  std::string cut = "\x08\x04" + packCodes({{256, 9}, {1, 9}, {0, 9}, {1, 9}}).substr(0, 4);
  EXPECT_TRUE(rgbaOfGif(decodeGif(hdr + cut)) == kGreen + kRed + kClear + kClear + kClear + kClear);
  // A sub-block that claims more bytes than the file has gives what is there.
  std::string claimed = "\x08\x40" + packCodes({{256, 9}, {1, 9}, {0, 9}, {1, 9}, {1, 9}});
  EXPECT_TRUE(rgbaOfGif(decodeGif(hdr + claimed)) == kGreen + kRed + kGreen + kGreen + kClear + kClear);
  // More indexes than the image holds: decoding stops at w x h.
  EXPECT_TRUE(rgbaOfGif(decodeGif(hdr + literalStream(idx + idx))) ==
              kGreen + kRed + kGreen + kGreen + kRed + kRed);
  // A string code whose copy runs past the end is cut there.
  std::string over = "\x02" + subBlocks(packCodes({{4, 3}, {1, 3}, {6, 3}, {7, 4}}));
  EXPECT_TRUE(rgbaOfGif(decodeGif(header(4, 1, kRedGreen) + descriptor(0, 0, 4, 1) + over)) ==
              kGreen + kGreen + kGreen + kGreen);
}

TEST(Gif, TransparentIndexFromGraphicControl) {
  const std::string gce = std::string("!\xf9\x04\x01\x00\x00\x01\x00", 8);  // index 1 transparent
  const std::string gceOff = std::string("!\xf9\x04\x00\x00\x00\x01\x00", 8);
  const std::string text = std::string("!\x01\x0c", 3) + std::string(12, '\0') + std::string("\x02hi\x00", 4);
  const std::string emptyText = std::string("!\x01\x00", 3);
  const std::string comment = std::string(
      "!\xfe\x03"
      "abc\x00",
      7);
  const std::string img = descriptor(0, 0, 2, 1) + literalStream(std::string("\x00\x01", 2));
  struct Case {
    std::string blocks;
    std::string want;
  } cases[] = {
      {gce, kRed + kClear},          {gce + comment, kRed + kClear}, {gceOff, kRed + kGreen},
      {gce + gceOff, kRed + kGreen}, {gce + text, kRed + kGreen},    {gce + emptyText, kRed + kGreen},
      {text + gce, kRed + kClear},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(rgbaOfGif(decodeGif(header(2, 1, kRedGreen) + c.blocks + img)) == c.want);
}

TEST(Gif, CanvasCoversScreenAndImage) {
  // The image at (2, 1), 2 x 2, on a 3 x 2 screen: the canvas grows to 4 x 3.
  Image img = decodeGif(header(3, 2, kRedGreen) + descriptor(2, 1, 2, 2) +
                        literalStream(std::string("\x00\x01\x01\x00", 4)));
  ASSERT_EQ(img->width, 4);
  ASSERT_EQ(img->height, 3);
  std::string c = kClear;
  EXPECT_TRUE(rgbaOfGif(img) == c + c + c + c + c + c + kRed + kGreen + c + c + kGreen + kRed);

  // An empty image gives the transparent screen.
  Image empty = decodeGif(header(3, 2, kRedGreen) + descriptor(1, 1, 0, 7) + literalStream(""));
  EXPECT_EQ(empty->width, 3);
  EXPECT_EQ(empty->height, 8);
  EXPECT_TRUE(rgbaOfGif(empty) == std::string(3 * 8 * 4, '\0'));
}

// Indexes past the table's entries are opaque black; a local table replaces the global one whole.
TEST(Gif, PaletteEntriesPastTheTable) {
  std::string idx("\x00\x01\x02\x03\xff", 5);
  Image global = decodeGif(header(5, 1, kRedGreen) + descriptor(0, 0, 5, 1) + literalStream(idx));
  std::string black = pxGif(0, 0, 0, 255);
  EXPECT_TRUE(rgbaOfGif(global) == kRed + kGreen + black + black + black);
  std::string local = descriptor(0, 0, 5, 1, 0x81) + std::string("\x00\x00\xff\x01\x02\x03", 6) +
                      std::string(6, '\x07') + literalStream(idx);
  EXPECT_TRUE(rgbaOfGif(decodeGif(header(5, 1, kRedGreen) + local)) ==
              pxGif(0, 0, 255, 255) + pxGif(1, 2, 3, 255) + pxGif(7, 7, 7, 255) + pxGif(7, 7, 7, 255) + black);
}

TEST(Gif, Progress) {
  std::string idx(400 * 400, '\x01');
  std::string file = header(400, 400, kRedGreen) + descriptor(0, 0, 400, 400) + literalStream(idx);
  std::vector<std::pair<int, int>> calls;
  Image img = decodeGif(file, [&](int32_t done, int32_t total) { calls.emplace_back(done, total); });
  std::vector<std::pair<int, int>> want = {
      {65536 * 900 / 160000, 1000}, {131072 * 900 / 160000, 1000}, {1000, 1000}};
  EXPECT_EQ(calls, want);

  struct Stop {};
  EXPECT_THROW(decodeGif(file, [](int32_t, int32_t) { throw Stop{}; }), Stop);
  // An empty image still ends with (1000, 1000).
  calls.clear();
  decodeGif(header(2, 2, kRedGreen) + descriptor(0, 0, 0, 2) + literalStream(""),
            [&](int32_t done, int32_t total) { calls.emplace_back(done, total); });
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1000, 1000}}));
}

}  // namespace
}  // namespace mirsel
