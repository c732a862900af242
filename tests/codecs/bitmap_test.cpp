/*
 * Builds bitmaps from raw RGBA bytes, decoded images, file bytes and JSON, and checks the size,
 * pixels, source bytes and id that come out. The image tests go through imageOf, which can give an
 * image a buffer that does not fit its size. Ids come from a counter shared by all threads, so
 * where consecutive ids are expected, no other bitmap may be created in between. Images are shared
 * handles, which is why several tests look at the image again after the conversion.
 */
#include "codecs/bitmap.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "codecs/imageload.h"
#include "codecs/png.h"

namespace mirsel {
namespace {

TEST(Bitmap, RecordAndIds) {
  Bitmap a = bitmapFromPixels(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, "src");
  Bitmap b = bitmapFromPixels(0, 0, {}, "empty");
  EXPECT_GE(a->id, 1);
  EXPECT_EQ(b->id, a->id + 1);  // consecutive ids
  EXPECT_EQ(a->width, 2);
  EXPECT_EQ(a->height, 1);
  EXPECT_EQ(a->pixels.size(), 8u);
  EXPECT_EQ(a->source, "src");
  // Each row isolates one check: 2x2 needs 16 bytes, not 8; -1 times -4 times 4 is 16, so only a
  // sign check refuses it; 1x1 is one byte short; 65536 squared wraps to 0 in 32 bits and would
  // then match the empty buffer.
  struct Bad {
    int32_t w, h;
    size_t bytes;
  } bad[] = {{2, 2, 8}, {-1, -4, 16}, {1, 1, 3}, {65536, 65536, 0}};
  for (const auto& c : bad)
    EXPECT_THROW(bitmapFromPixels(c.w, c.h, std::vector<uint8_t>(c.bytes), ""), ValueError) << c.w;
}

TEST(Bitmap, IdsAreUniqueAcrossThreads) {
  std::vector<std::vector<int32_t>> got(4);
  std::vector<std::thread> threads;
  for (auto& v : got)
    threads.emplace_back([&v] {
      // Each thread fills its own vector, so the id counter is the only thing they share.
      for (int i = 0; i < 1000; ++i) v.push_back(nextBitmapId());
    });
  for (auto& t : threads) t.join();
  // The set drops duplicates, so any id handed out twice leaves fewer than 4 * 1000 entries.
  std::set<int32_t> all;
  for (const auto& v : got) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), 4000u);
}

// Replaces the buffer without comparing it with the size, which lets a test build an image whose
// data is too short.
Image imageOf(int32_t w, int32_t h, int32_t channels, std::vector<uint8_t> data) {
  Image im = newImage(w, h, channels);
  im->data = std::move(data);
  return im;
}

TEST(Bitmap, ToRgbaSpreadsEveryChannelCount) {
  struct Case {
    int32_t channels;
    std::vector<uint8_t> data;  // two pixels
    std::vector<uint8_t> rgba;
  } cases[] = {
      {1, {7, 200}, {7, 7, 7, 255, 200, 200, 200, 255}},
      {2, {7, 0, 200, 99}, {7, 7, 7, 0, 200, 200, 200, 99}},
      {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
      {4, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {5, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0}, {1, 2, 3, 255, 4, 5, 6, 255}},  // read as RGB
      {0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
  };
  for (const Case& c : cases) {
    Image im = imageOf(2, 1, 1, c.data);
    // Set after construction, so that newImage never sees the odd counts 0 and 5.
    im->channels = c.channels;
    EXPECT_EQ(toRgba(im), c.rgba) << c.channels;
    EXPECT_EQ(im->data, c.data) << "the image is left as it was";
  }
}

TEST(Bitmap, ToRgbaRefusesSizesItCannotHold) {
  // Enlarged only after construction, so no gigabytes are allocated.
  Image huge = newImage(0, 0, 4);
  huge->width = 40000;  // 1.6e9 pixels fit 32 bits, their 6.4e9 bytes do not
  huge->height = 40000;
  EXPECT_THROW(toRgba(huge), OverflowError);
  EXPECT_THROW(newBitmap(huge, "x", false, true), OverflowError);
  // 3 * 2 * 3 needs 18 bytes, so this is one short.
  Image shortData = imageOf(3, 2, 3, std::vector<uint8_t>(17));
  EXPECT_THROW(toRgba(shortData), ValueError);
  EXPECT_THROW(newBitmap(shortData, "x", false, false), ValueError);
}

TEST(Bitmap, NewBitmapTakesRgbaOverAndFillsAMissingSource) {
  std::vector<uint8_t> px(6 * 5 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7 % 251);
  for (bool compress : {false, true}) {
    Image im = imageOf(6, 5, 4, px);
    // Noted before the move; finding the same address in the bitmap proves that the buffer changed
    // owner.
    const uint8_t* buffer = im->data.data();
    Bitmap b = newBitmap(std::move(im), {}, compress, true);
    EXPECT_EQ(b->pixels.data(), buffer) << "taken over, not copied";
    EXPECT_EQ(b->width, 6);
    EXPECT_EQ(b->height, 5);
    // The source was empty, so it must now be a PNG that decodes to the same pixels, whether or
    // not compression was asked for.
    ASSERT_TRUE(isPng(b->source));
    EXPECT_EQ(decodePng(b->source)->data, px);
  }
  // Without takeOver, or for another channel count, the image keeps its bytes.
  Image rgba = imageOf(6, 5, 4, px);
  Bitmap copied = newBitmap(rgba, "own bytes", false, false);
  EXPECT_EQ(rgba->data, px);
  EXPECT_EQ(copied->pixels, px);
  EXPECT_EQ(copied->source, "own bytes");
  // One channel has to be widened into a new buffer, so takeOver leaves grey intact and it can be
  // used again below.
  Image grey = imageOf(2, 1, 1, {10, 20});
  Bitmap fromGrey = newBitmap(grey, "g", false, true);
  EXPECT_EQ(grey->data, (std::vector<uint8_t>{10, 20}));
  EXPECT_EQ(fromGrey->pixels, (std::vector<uint8_t>{10, 10, 10, 255, 20, 20, 20, 255}));
  Bitmap next = newBitmap(grey, "g", false, true);
  EXPECT_EQ(next->id, fromGrey->id + 1);
  // An image someone else still holds is copied even when takeOver is asked: its holder keeps it.
  Image shared = imageOf(6, 5, 4, px);
  // Both handles name one image, so moving the pixels out through one would empty the other.
  Image holder = shared;
  Bitmap fromShared = newBitmap(shared, {}, false, true);
  EXPECT_EQ(holder->data, px);
  EXPECT_EQ(fromShared->pixels, px);
}

TEST(Bitmap, JsonReadsPngAloneAndKeepsTheStoredBytes) {
  // The explicit lengths keep the zero bytes, at which a plain literal would end.
  const std::string gif = std::string("GIF89a\x02\x00\x01\x00\x80\x00\x00", 13) +
                          std::string("\x00\x00\x00\xff\xff\xff", 6) +
                          std::string("\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b", 16);
  Bitmap b = decodeBitmap(gif);
  ASSERT_EQ(b->width, 2);
  EXPECT_EQ(b->source, gif);
  const std::string text = base64Encode(gif);
  // The source goes out as it is, under the key "png" even though it is a GIF.
  EXPECT_EQ(jsonText(bitmapToJson(*b)), R"({"width":2,"height":1,"png":")" + text + "\"}");
  // A stored size that disagrees with the picture is not read.
  Bitmap back = bitmapFromJson(parseJson(R"({"width":99,"height":-4,"png":")" + text + "\"}"));
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->height, 1);
  EXPECT_EQ(back->pixels, b->pixels);
  EXPECT_EQ(back->source, gif);
  EXPECT_GT(back->id, b->id);

  // Missing, empty, null, wrongly typed and wrongly cased entries must all end in the same error.
  for (const char* noPicture : {R"({})", R"({"png":""})", R"({"png":null})", R"({"png":[1]})", R"([])",
                                R"("iVBORw0KGgo=")", R"({"PNG":"R0lGODlh"})"}) {
    try {
      bitmapFromJson(parseJson(noPicture));
      ADD_FAILURE() << noPicture;
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "not a bitmap") << noPicture;
    }
  }
}

}  // namespace
}  // namespace mirsel
