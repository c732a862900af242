#include "codecs/bitmap.h"

#include <atomic>
#include <limits>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "codecs/png.h"

namespace mirsel {

namespace {
std::atomic<int32_t> bitmapIdCounter{0};
}

int32_t nextBitmapId() {
  int32_t cur = bitmapIdCounter.load();
  do {
    if (cur == std::numeric_limits<int32_t>::max()) throw OverflowError("bitmap ids exhausted");
  } while (!bitmapIdCounter.compare_exchange_weak(cur, cur + 1));
  return cur + 1;
}

Bitmap bitmapFromPixels(int32_t width, int32_t height, std::vector<uint8_t> pixels, std::string source) {
  if (width < 0 || height < 0 ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 != pixels.size())
    throw ValueError("the pixels do not match the picture size");
  auto b = std::make_shared<BitmapData>();
  b->id = nextBitmapId();
  b->width = width;
  b->height = height;
  b->pixels = std::move(pixels);
  b->source = std::move(source);
  return b;
}

Json bitmapToJson(const BitmapData& bitmap) {
  Json o = Json::object();
  o["width"] = bitmap.width;
  o["height"] = bitmap.height;
  // A picture made from pixels alone still needs bytes that a reader can decode, or the file that
  // holds it could not be opened again.
  if (bitmap.source.empty() && bitmap.width > 0 && bitmap.height > 0 &&
      bitmap.pixels.size() == static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 4) {
    Image img = newImage(bitmap.width, bitmap.height, 4);
    img->data = bitmap.pixels;
    o["png"] = base64Encode(encodePng(img, true));
  } else {
    o["png"] = base64Encode(bitmap.source);
  }
  return o;
}

Bitmap bitmapFromJson(const Json& node) {
  std::string bytes = base64Decode(jsonString(node, "png"));
  // Only PNG sources are decoded so far; the other picture formats join when loading images by
  // their content does.
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    throw ValueError("the picture is not in a format that can be read");
  Image img = decodePng(bytes);
  std::vector<uint8_t> pixels = std::move(img->data);
  return bitmapFromPixels(img->width, img->height, std::move(pixels), std::move(bytes));
}

}  // namespace mirsel
