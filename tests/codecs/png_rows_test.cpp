// PNG decoding where the rows are inflated straight into the image and the IDAT chunks are read
// in place: streams cut into chunks anywhere, every 8-bit layout, rows missing at the end, and the
// row filters against the plain rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "codecs/deflate.h"
#include "codecs/png.h"

namespace mirsel {
namespace {

uint32_t gSeed = 1;
uint32_t rndPngRows() {
  gSeed = gSeed * 1664525u + 1013904223u;
  return gSeed >> 8;
}

std::string be32(uint32_t v) {
  std::string s;
  for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>(v >> sh);
  return s;
}

std::string ihdr(uint32_t w, uint32_t h, int depth, int type) {
  return be32(w) + be32(h) + static_cast<char>(depth) + static_cast<char>(type) + std::string(3, '\0');
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// A PNG with the given IHDR data whose zlib stream is cut into IDAT chunks of the given sizes
// (cycled; a size of 0 makes an empty chunk).
std::string pngWithChunks(const std::string& header, const std::string& z, const std::vector<size_t>& sizes) {
  std::string out = kSignature;
  writePngChunk(out, "IHDR", header);
  size_t pos = 0;
  for (size_t i = 0; pos < z.size(); i++) {
    size_t take = std::min(sizes[i % sizes.size()], z.size() - pos);
    writePngChunk(out, "IDAT", z.substr(pos, take));
    pos += take;
  }
  writePngChunk(out, "IEND", "");
  return out;
}

// The IDAT data of a PNG with a single IDAT chunk, as encodePng writes.
std::string idatOf(const std::string& file) {
  size_t at = file.find("IDAT");
  uint32_t len = 0;
  for (int i = 0; i < 4; i++) len = (len << 8) | static_cast<uint8_t>(file[at - 4 + i]);
  return file.substr(at + 4, len);
}

Image randomImage(int w, int h, int channels) {
  Image img = newImage(w, h, channels);
  // Runs and noise, so that the compressed stream holds literals and matches.
  for (size_t i = 0; i < img->data.size(); i++) img->data[i] = rndPngRows() % 3 ? static_cast<uint8_t>(i / 7) : rndPngRows();
  return img;
}

// The pixels as decodePng must return them.
std::vector<uint8_t> asRgba(const Image& img) {
  std::vector<uint8_t> out;
  const int c = img->channels;
  for (size_t i = 0; i < img->data.size(); i += c) {
    const uint8_t* p = &img->data[i];
    if (c <= 2) out.insert(out.end(), {p[0], p[0], p[0], c == 2 ? p[1] : uint8_t{255}});
    else out.insert(out.end(), {p[0], p[1], p[2], c == 4 ? p[3] : uint8_t{255}});
  }
  return out;
}

TEST(PngRows, StreamCutIntoChunksAnywhere) {
  gSeed = 11;
  Image img = randomImage(37, 29, 4);
  const std::vector<uint8_t> want = asRgba(img);
  const std::string header = ihdr(37, 29, 8, 6);
  // Compressed blocks, and stored blocks whose headers and bytes straddle chunk borders.
  std::string raw;
  for (int y = 0; y < 29; y++) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(&img->data[static_cast<size_t>(y) * 37 * 4]), 37 * 4);
  }
  const std::pair<const char*, std::string> streams[] = {
      {"compressed", idatOf(encodePng(img, true))},
      {"stored", zlibStream(raw, 0)},
      {"stored pieces of one row", [&] {
         // Several stored blocks, one per row, so that every block header meets a border somewhere.
         std::string z("\x78\x01", 2);
         for (int y = 0; y < 29; y++) {
           std::string row = raw.substr(static_cast<size_t>(y) * 149, 149);
           std::string block = deflateRaw(row, 0);
           if (y + 1 < 29) block[0] = 0;  // not final
           z += block;
         }
         uint32_t a = adler32(raw);
         return z + be32(a);
       }()},
  };
  const std::pair<const char*, std::vector<size_t>> cuts[] = {
      {"one chunk", {1u << 20}},
      {"one byte each", {1}},
      {"empty chunks between", {3, 0, 1, 0, 0, 7}},
      {"odd sizes", {2, 5, 11, 13, 64, 1}},
  };
  for (const auto& [what, z] : streams) {
    for (const auto& [how, sizes] : cuts) {
      SCOPED_TRACE(std::string(what) + ", " + how);
      EXPECT_EQ(decodePng(pngWithChunks(header, z, sizes))->data, want);
    }
  }
}

TEST(PngRows, EveryEightBitLayout) {
  gSeed = 5;
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {37, 29}, {301, 3}, {2, 64}};
  for (int channels = 1; channels <= 4; channels++) {
    for (auto [w, h] : sizes) {
      Image img = randomImage(w, h, channels);
      for (bool compress : {false, true}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(w) + " x " + std::to_string(h) +
                     (compress ? ", filtered" : ", stored"));
        Image back = decodePng(encodePng(img, compress));
        ASSERT_EQ(back->width, w);
        ASSERT_EQ(back->height, h);
        EXPECT_EQ(back->data, asRgba(img));
      }
    }
  }
}

TEST(PngRows, RowsMissingAfterAMatchAreZero) {
  // Two grey rows of 21 bytes, the second a copy of the first (a match the decoder copies in whole
  // words, writing past its end), then nothing for the last three rows.
  std::string raw(1, '\0');
  for (int x = 0; x < 21; x++) raw += static_cast<char>(100 + x);
  raw += raw;
  for (std::string header : {ihdr(21, 5, 8, 0), ihdr(7, 5, 8, 2)}) {
    Image img = decodePng(pngWithChunks(header, zlibStream(raw, 6), {1u << 20}));
    const size_t stride = static_cast<size_t>(img->width) * 4;
    for (size_t y = 0; y < 5; y++) {
      for (size_t i = 0; i < stride; i++) {
        uint8_t got = img->data[y * stride + i];
        if (y < 2) {
          int want = i % 4 == 3 ? 255 : header[9] == 0 ? 100 + i / 4 : 100 + (i / 4) * 3 + i % 4;
          EXPECT_EQ(got, want);
        } else {
          EXPECT_EQ(got, i % 4 == 3 ? 255 : 0) << "row " << y << " byte " << i;
        }
      }
    }
  }
}

// The filters by their definition, one byte at a time.
void plainUnfilter(int type, std::vector<uint8_t>& row, const std::vector<uint8_t>& up, size_t unit) {
  for (size_t i = 0; i < row.size(); i++) {
    int a = i >= unit ? row[i - unit] : 0, b = up[i], c = i >= unit ? up[i - unit] : 0;
    int add = 0;
    if (type == 1) add = a;
    if (type == 2) add = b;
    if (type == 3) add = (a + b) / 2;
    if (type == 4) {
      int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    row[i] = static_cast<uint8_t>(row[i] + add);
  }
}

TEST(PngRows, FiltersFollowThePlainRule) {
  gSeed = 3;
  for (size_t unit : {1u, 2u, 3u, 4u, 6u, 8u}) {
    for (size_t bytes : {1u, 2u, 5u, 8u, 17u, 64u, 250u}) {
      for (int type = 0; type <= 4; type++) {
        std::vector<uint8_t> row(bytes), up(bytes);
        for (auto& b : row) b = static_cast<uint8_t>(rndPngRows());
        // Small differences too, where the Paeth ties are decided.
        for (size_t i = 0; i < bytes; i++) up[i] = static_cast<uint8_t>(i % 3 ? rndPngRows() : row[i] + rndPngRows() % 3);
        std::vector<uint8_t> want = row;
        plainUnfilter(type, want, up, unit);
        unfilterRow(type, row.data(), up.data(), bytes, unit);
        EXPECT_EQ(row, want) << "type " << type << " unit " << unit << " bytes " << bytes;
      }
    }
  }
}

// 16-bit samples and interlaced images take their rows from the stream as it inflates, a window
// of a few hundred kilobytes at a time: rows, passes and filters that straddle the window's refills.
TEST(PngRows, StreamedRowsAcrossManyRefills) {
  const int w = 613, h = 411;
  // A 16-bit RGBA sample whose high byte is what decoding keeps.
  auto sample = [](int x, int y, int c) {
    return static_cast<uint16_t>(((x * 7 + y * 13 + c * 61) & 0xFF) << 8 | ((x ^ y) & 0xFF));
  };
  struct Pass {
    int x0, y0, dx, dy;
  };
  const std::vector<Pass> adam7 = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (bool interlaced : {false, true}) {
    for (int filter : {0, 2}) {
      SCOPED_TRACE(std::string(interlaced ? "interlaced" : "plain") + ", filter " + std::to_string(filter));
      std::string raw;
      for (const Pass& p : interlaced ? adam7 : std::vector<Pass>{{0, 0, 1, 1}}) {
        std::string prev;
        for (int y = p.y0; y < h; y += p.dy) {
          std::string row;
          for (int x = p.x0; x < w; x += p.dx)
            for (int c = 0; c < 4; c++) {
              uint16_t v = sample(x, y, c);
              row += static_cast<char>(v >> 8);
              row += static_cast<char>(v & 0xFF);
            }
          if (row.empty()) break;
          std::string out = row;
          // Up: each byte less the byte above it in the same pass.
          if (filter == 2 && !prev.empty())
            for (size_t i = 0; i < out.size(); i++) out[i] = static_cast<char>(row[i] - prev[i]);
          raw += static_cast<char>(filter);
          raw += out;
          prev = row;
        }
      }
      std::string header = ihdr(w, h, 16, 6);
      header[12] = interlaced ? 1 : 0;
      Image img = decodePng(pngWithChunks(header, zlibStream(raw, 6), {8192, 77777}));
      ASSERT_EQ(img->width, w);
      ASSERT_EQ(img->height, h);
      bool same = true;
      for (int y = 0; y < h && same; y++)
        for (int x = 0; x < w && same; x++)
          for (int c = 0; c < 4; c++)
            same = same && img->data[(static_cast<size_t>(y) * w + x) * 4 + c] == sample(x, y, c) >> 8;
      EXPECT_TRUE(same);
      // Rows cut off part way are zero: transparent black. Row h - 2 lies in the last third of the
      // stream both plain and interlaced (odd rows make the last pass).
      Image cut = decodePng(pngWithChunks(header, zlibStream(raw.substr(0, raw.size() / 3), 6), {1u << 20}));
      EXPECT_EQ(cut->data[(static_cast<size_t>(h - 2) * w + w - 1) * 4 + 3], 0);
      EXPECT_EQ(cut->data[3], sample(0, 0, 3) >> 8);
      // A stream longer than the rows is not this image.
      EXPECT_THROW(decodePng(pngWithChunks(header, zlibStream(raw + "extra", 6), {1u << 20})), ValueError);
    }
  }
}

}  // namespace
}  // namespace mirsel
