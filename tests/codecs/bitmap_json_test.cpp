/*
 * Takes bitmaps to JSON and back. A bitmap that carries its source file must return those bytes
 * unchanged, one with pixels only gets a PNG made for it, and unusable input must throw.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "codecs/bitmap.h"
#include "codecs/png.h"

namespace mirsel {
namespace {

// Bytes run 5, 42, 79, 116 and so on, wrapping at 256, so neighbouring channels differ and alpha
// varies too.
std::vector<uint8_t> somePixels(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + 5);
  return px;
}

TEST(BitmapJson, SourceBytesTravelAsTheyAre) {
  Image img = newImage(3, 2, 4);
  img->data = somePixels(3, 2);
  std::string png = encodePng(img, false);
  Bitmap b = bitmapFromPixels(3, 2, img->data, png);
  Json j = bitmapToJson(*b);
  EXPECT_EQ(jsonText(j), R"({"width":3,"height":2,"png":")" + base64Encode(png) + "\"}");
  Bitmap back = bitmapFromJson(parseJson(jsonText(j)));
  EXPECT_EQ(back->source, png);
  EXPECT_EQ(back->pixels, img->data);
  // Reading makes a new bitmap with its own id, even when the content is equal.
  EXPECT_NE(back->id, b->id);
}

TEST(BitmapJson, PixelsWithoutSourceAreWrittenAsPng) {
  Bitmap b = bitmapFromPixels(4, 3, somePixels(4, 3), "");
  Bitmap back = bitmapFromJson(bitmapToJson(*b));
  EXPECT_EQ(back->width, 4);
  EXPECT_EQ(back->height, 3);
  EXPECT_EQ(back->pixels, b->pixels);
  // Skips the first byte of the PNG signature, which is not a letter.
  EXPECT_EQ(back->source.substr(1, 3), "PNG");
}

TEST(BitmapJson, UnreadablePictures) {
  // Covers bad base64, a number in place of text and a missing key, among others; all must end in
  // the same error type.
  const char* cases[] = {R"({"png":"%%%%"})",
                         R"({"png":""})",
                         R"({"png":7})",
                         R"({})",
                         R"({"png":"R0lGODlhAQABAAAAACw="})",
                         R"({"png":"iVBORw0KGgoAAAAA"})"};
  for (const char* c : cases) EXPECT_THROW(bitmapFromJson(parseJson(c)), ValueError) << c;
}

}  // namespace
}  // namespace mirsel
