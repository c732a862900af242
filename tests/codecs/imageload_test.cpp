/*
 * Checks that a picture's bytes alone decide which decoder reads them, and that the resulting
 * bitmap keeps the right source. Expected values come from calling a format's decoder directly on
 * the same bytes; the general entry points must then give the same pixels, the same error text and
 * a matching series of progress reports. Fixtures also travel to JSON text and back. The last
 * tests cover cancelling from the progress callback and paths that can't be read as a file.
 */
#include "codecs/imageload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "codecs/bmp.h"
#include "codecs/gif.h"
#include "codecs/jpeg.h"
#include "codecs/png.h"
#include "codecs/tiff.h"
#include "codecs/webp.h"
#include "picture_oracles.h"

namespace mirsel {
namespace {

using testsupport::readFile;
using Decoder = std::function<Image(std::string_view, const ProgressFn&)>;

// The lambdas give the decoders one call shape, so the tables below can hold them as values and
// call them alike.
const Decoder kPng = [](std::string_view b, const ProgressFn& p) { return decodePng(b, p); };
const Decoder kJpeg = [](std::string_view b, const ProgressFn& p) { return decodeJpeg(b, p); };
const Decoder kGif = [](std::string_view b, const ProgressFn& p) { return decodeGif(b, p); };
const Decoder kWebp = [](std::string_view b, const ProgressFn& p) { return decodeWebp(b, p); };
const Decoder kTiff = [](std::string_view b, const ProgressFn& p) { return decodeTiff(b, p); };
const Decoder kBmp = [](std::string_view b, const ProgressFn& p) { return decodeBmp(b, p); };

// The message that a call raises as ValueError, or "" when it raises nothing.
std::string messageOfLoad(const std::function<void()>& call) {
  // Only ValueError is turned into text. An exception of another type leaves this helper and fails
  // the test that called it.
  try {
    call();
  } catch (const ValueError& e) {
    return e.what();
  }
  return "";
}

// Taking ints lets callers write bytes above 0x7F without a narrowing error. padTo is a minimum
// length, never a cut: {'B', 'M'} with 40 gives those two bytes and 38 of value 1, while a list
// already that long stays as it is.
std::string bytesOf(std::initializer_list<int> values, size_t padTo = 0, char pad = '\x01') {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  if (s.size() < padTo) s.append(padTo - s.size(), pad);
  return s;
}

// Damaged files of every format must reach their own decoder: the content tests, not the order of
// luck, pick it. The expected message is what that decoder alone says about the bytes.
TEST(ImageLoad, ContentPicksTheDecoder) {
  struct Case {
    const char* what;
    std::string bytes;
    Decoder decoder;
  } cases[] = {
      {"PNG signature, damaged header", bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 40), kPng},
      {"PNG with only seven bytes", bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}), kBmp},
      {"JPEG start, then PNG signature", bytesOf({0xFF, 0xD8, 0xFF, 0x89, 'P', 'N', 'G'}, 40), kJpeg},
      {"GIF87a", bytesOf({'G', 'I', 'F', '8', '7', 'a'}, 40), kGif},
      {"GIF89a", bytesOf({'G', 'I', 'F', '8', '9', 'a'}, 40), kGif},
      {"GIF88a is no GIF", bytesOf({'G', 'I', 'F', '8', '8', 'a'}, 40), kBmp},
      {"WebP", bytesOf({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}, 40), kWebp},
      {"RIFF of another kind", bytesOf({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, 40), kBmp},
      {"little-endian TIFF", bytesOf({'I', 'I', 42, 0}, 40), kTiff},
      {"big-endian TIFF", bytesOf({'M', 'M', 0, 42}, 40), kTiff},
      {"BM file header", bytesOf({'B', 'M'}, 40), kBmp},
      {"nothing", "", kBmp},
  };
  for (const Case& c : cases) {
    const std::string want = messageOfLoad([&] { c.decoder(c.bytes, {}); });
    // A row proves something only if its decoder refuses the bytes. With an empty message, a wrong
    // choice of decoder that also raised nothing would pass unseen.
    ASSERT_NE(want, "") << c.what;
    EXPECT_EQ(messageOfLoad([&] { decodeImage(c.bytes); }), want) << c.what;
    EXPECT_EQ(messageOfLoad([&] { decodeBitmap(c.bytes); }), want) << c.what;
  }
  // One byte short of the signature, the data falls through to the bitmap decoder. The text is
  // spelled out here, because the table only compares one decoder's message with another's.
  EXPECT_EQ(messageOfLoad([] { decodeImage(std::string("\x89PNG\r\n\x1a", 7)); }), "not a bitmap");
}

// The expected pixels come from the JPEG without its tail, so the appended PNG must change nothing
// in them. The source, however, is the input as given, tail included.
TEST(ImageLoad, JpegWinsWhateverFollowsItsStart) {
  std::string jpeg = readFile(MIRSEL_TEST_DATA "/jpeg/baseline_420.jpg");
  std::string withTail = jpeg + readFile(MIRSEL_TEST_DATA "/png/rgb8.png");
  Image direct = decodeJpeg(jpeg);
  EXPECT_EQ(decodeImage(withTail)->data, direct->data);
  Bitmap b = decodeBitmap(withTail);
  EXPECT_EQ(b->pixels, direct->data);
  EXPECT_EQ(b->source, withTail);
}

// What a bitmap's source must be after loading: the file's own bytes, a PNG made from the pixels,
// or one of these two depending on how large the TIFF is beside its pixels.
enum class Source { kFileBytes, kPng, kByTiffSize };

struct FixtureKind {
  const char* folder;
  const char* extension;
  Decoder decoder;
  Source source;
};

// Every picture fixture of the decoder tests goes through the front door: the pixels are those of
// its format's decoder, the source follows the format's rule, and JSON out and in keeps pixels and
// source.
TEST(ImageLoad, EveryDecoderFixtureLoadsAndTravelsThroughJson) {
  const FixtureKind kinds[] = {
      {"png", ".png", kPng, Source::kFileBytes},    {"jpeg", ".jpg", kJpeg, Source::kFileBytes},
      {"gif", ".gif", kGif, Source::kFileBytes},    {"webp", ".webp", kWebp, Source::kFileBytes},
      {"tiff", ".tif", kTiff, Source::kByTiffSize}, {"bmp", ".bmp", kBmp, Source::kPng},
  };
  int tiffKept = 0, tiffMadePng = 0;
  for (const FixtureKind& kind : kinds) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(MIRSEL_TEST_DATA "/") + kind.folder))
      if (entry.path().extension() == kind.extension) files.push_back(entry.path());
    ASSERT_FALSE(files.empty()) << kind.folder;
    for (const auto& file : files) {
      SCOPED_TRACE(file.filename().string());
      const std::string bytes = readFile(file.string());
      Image direct;
      const std::string failure = messageOfLoad([&] { direct = kind.decoder(bytes, {}); });
      if (!failure.empty()) {
        // Some fixtures are refused by their decoder. Loading them must raise the same message,
        // and there are no pixels to compare after that.
        EXPECT_EQ(messageOfLoad([&] { loadBitmap(file.string()); }), failure);
        continue;
      }
      EXPECT_EQ(loadImage(file.string())->data, direct->data);
      Bitmap b = loadBitmap(file.string());
      ASSERT_EQ(b->width, direct->width);
      ASSERT_EQ(b->height, direct->height);
      EXPECT_TRUE(b->pixels == direct->data);

      bool keepsFile = kind.source == Source::kFileBytes;
      if (kind.source == Source::kByTiffSize) {
        // A TIFF is kept when it is smaller than half its RGBA pixels. For 100 x 100 the limit is
        // 100 * 100 * 4 / 2 = 20000: a file of 19999 bytes is kept, one of 20000 becomes a PNG.
        // Widening the first factor keeps the product in 64 bits.
        keepsFile = static_cast<int64_t>(bytes.size()) < int64_t{direct->width} * direct->height * 4 / 2;
        (keepsFile ? tiffKept : tiffMadePng)++;
      }
      if (keepsFile) {
        EXPECT_TRUE(b->source == bytes);
      } else {
        ASSERT_TRUE(isPng(b->source));
        EXPECT_TRUE(decodePng(b->source)->data == direct->data);
      }

      const Json json = bitmapToJson(*b);
      // The field is called png whatever the format: for a kept JPEG it holds the JPEG's bytes in
      // base64.
      EXPECT_EQ(jsonString(json, "png"), base64Encode(b->source));
      Bitmap back = bitmapFromJson(parseJson(jsonText(json)));
      EXPECT_NE(back->id, b->id);
      EXPECT_EQ(back->width, b->width);
      EXPECT_EQ(back->height, b->height);
      EXPECT_TRUE(back->pixels == b->pixels);
      EXPECT_TRUE(back->source == b->source);  // a project written again stores the same text
    }
  }
  // Both sides of the TIFF rule are among the fixtures.
  EXPECT_GT(tiffKept, 0);
  EXPECT_GT(tiffMadePng, 0);
}

using Calls = std::vector<std::pair<int32_t, int32_t>>;

// The returned function refers to calls, so the vector must outlive it.
ProgressFn recorder(Calls& calls) {
  return [&calls](int32_t done, int32_t total) { calls.emplace_back(done, total); };
}

TEST(ImageLoad, ProgressOfEachFormatEndsAtTheWhole) {
  const std::pair<const char*, Decoder> files[] = {
      {"/png/rgb8_i.png", kPng},       {"/jpeg/progressive_420.jpg", kJpeg}, {"/gif/pillow_64.gif", kGif},
      {"/webp/lossy_q50.webp", kWebp}, {"/tiff/rgb8_lzw.tif", kTiff},
  };
  for (const auto& [name, decoder] : files) {
    SCOPED_TRACE(name);
    const std::string bytes = readFile(std::string(MIRSEL_TEST_DATA) + name);
    Calls want, got;
    decoder(bytes, recorder(want));
    // decodeBitmap adds one report of its own after those of the decoder, even when the decoder
    // has already ended with (1000, 1000).
    want.emplace_back(1000, 1000);
    decodeBitmap(bytes, recorder(got));
    EXPECT_EQ(got, want);
  }
}

TEST(ImageLoad, BmpProgressFillsTheFirstThirtyPercent) {
  for (const char* name : {"/bmp/rgb24.bmp", "/bmp/pal8_topdown.bmp", "/bmp/pillow_rgb.bmp"}) {
    SCOPED_TRACE(name);
    const std::string bytes = readFile(std::string(MIRSEL_TEST_DATA) + name);
    Calls rows, got;
    decodeBmp(bytes, recorder(rows));
    ASSERT_FALSE(rows.empty());
    Calls want;
    // Row counts are rescaled to thousandths of the whole load: row 32 of 64 becomes 32 * 300 / 64
    // = 150. The max keeps a total of 0 from dividing by zero.
    for (auto [done, total] : rows) want.emplace_back(done * 300 / std::max(total, 1), 1000);
    want.emplace_back(300, 1000);
    want.emplace_back(1000, 1000);
    decodeBitmap(bytes, recorder(got));
    EXPECT_EQ(got, want);
    // The last two reports are (300, 1000) and (1000, 1000), so the third from the end is the
    // final row.
    EXPECT_EQ(got[got.size() - 3].first, 300);  // the rows end exactly where the PNG work begins
  }
}

struct Cancelled {};

TEST(ImageLoad, CancellingStopsTheLoad) {
  for (const char* name : {"/png/rgb8.png", "/jpeg/baseline_444.jpg", "/gif/pillow_64.gif",
                           "/webp/lossless.webp", "/tiff/rgb8_lzw.tif", "/bmp/rgb24.bmp"}) {
    SCOPED_TRACE(name);
    // Once at the first report, once at the final one after the bitmap is built.
    for (int32_t at : {0, 1000}) {
      // With at = 0 the very first report throws; with at = 1000 the smaller ones pass. Cancelled
      // derives from nothing, so a handler for standard exceptions can't swallow it.
      ProgressFn stop = [at](int32_t done, int32_t) {
        if (done >= at) throw Cancelled{};
      };
      EXPECT_THROW(loadBitmap(std::string(MIRSEL_TEST_DATA) + name, stop), Cancelled);
    }
  }
}

TEST(ImageLoad, UnreadableFile) {
  const std::string missing = testsupport::freshScratchPath("no_such_picture");
  EXPECT_THROW(loadBitmap(missing), std::system_error);
  EXPECT_THROW(loadImage(missing), std::system_error);
  EXPECT_THROW(loadBitmap(MIRSEL_TEST_DATA), std::system_error);  // a folder is no file
}

}  // namespace
}  // namespace mirsel
