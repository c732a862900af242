/*
 * Turns decoded images into bitmaps, which pair RGBA pixels with the encoded bytes they are saved
 * as, and converts bitmaps to and from JSON. newBitmap checks the size, takes or converts the
 * pixels, settles the source bytes and ends in bitmapFromPixels, which verifies the byte count and
 * gives the id. Ids come from one atomic counter, so bitmaps made on different threads do not
 * share one.
 */
#include "codecs/bitmap.h"

#include <atomic>
#include <cstring>
#include <limits>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "codecs/imageload.h"
#include "codecs/png.h"

namespace mirsel {

namespace {
std::atomic<int32_t> bitmapIdCounter{0};

// The pixel count of a picture whose RGBA bytes must stay addressable with 32-bit sizes.
size_t rgbaPixelCount(int32_t width, int32_t height) {
  if (width < 0 || height < 0) throw ValueError("the image has a negative size");
  const int64_t n = static_cast<int64_t>(width) * height;
  // 23170 x 23170 needs 2147395600 bytes and passes; 23171 x 23171 needs 2147580964 and is
  // refused.
  if (n * 4 > std::numeric_limits<int32_t>::max()) throw OverflowError("the image is too large");
  return static_cast<size_t>(n);
}
}  // namespace

int32_t nextBitmapId() {
  int32_t cur = bitmapIdCounter.load();
  do {
    // A failed exchange reloads cur, so the limit is tested for each value tried and the counter
    // stops there rather than wrapping to negative ids.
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

std::vector<uint8_t> toRgba(const Image& image) {
  const ImageData& im = *image;
  const size_t n = rgbaPixelCount(im.width, im.height);
  const int32_t channels = im.channels == 1 || im.channels == 2 || im.channels == 4 ? im.channels : 3;
  // Extra bytes are ignored; only too few are refused, as the copying below reads n * channels
  // bytes.
  if (im.data.size() < n * static_cast<size_t>(channels))
    throw ValueError("the image holds fewer bytes than its size needs");
  std::vector<uint8_t> out(n * 4);
  const uint8_t* s = im.data.data();
  uint8_t* d = out.data();
  switch (channels) {
    case 4:
      // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
      if (n != 0) std::memcpy(d, s, n * 4);
      break;
    case 1:
      for (size_t i = 0; i < n; ++i, d += 4) d[0] = d[1] = d[2] = s[i], d[3] = 255;
      break;
    case 2:
      for (size_t i = 0; i < n; ++i, d += 4, s += 2) d[0] = d[1] = d[2] = s[0], d[3] = s[1];
      break;
    default:
      for (size_t i = 0; i < n; ++i, d += 4, s += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
      break;
  }
  return out;
}

Bitmap newBitmap(Image image, std::string_view source, bool compress, bool takeOver) {
  ImageData& im = *image;
  const size_t n = rgbaPixelCount(im.width, im.height);
  std::vector<uint8_t> pixels;
  // Only an exact RGBA buffer is taken over: a longer one would leave the bitmap's pixel count
  // disagreeing with its size.
  if (takeOver && image.use_count() == 1 && im.channels == 4 && im.data.size() == n * 4) {
    // The image came by value, so its count is 1 only if the caller moved it in; a caller that
    // kept a reference gets the copying path and its pixels stay intact.
    pixels = std::move(im.data);
    im.data.clear();
  } else {
    pixels = toRgba(image);
  }
  std::string src;
  if (!source.empty()) {
    src.assign(source);
  } else {
    Image copy = newImage(im.width, im.height, 4);
    copy->data = pixels;
    src = encodePng(copy, compress);
  }
  return bitmapFromPixels(im.width, im.height, std::move(pixels), std::move(src));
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
  // The width and height in the node are not read; the size comes from the decoded bytes.
  const std::string bytes = base64Decode(jsonString(node, "png"));
  return decodeBitmap(bytes);
}

}  // namespace mirsel
