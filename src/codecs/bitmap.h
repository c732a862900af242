// The picture that documents, undo snapshots and components keep: shared by reference and never
// changed after it is made, so copies of an object share it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "codecs/image.h"

namespace mirsel {

struct BitmapData {
  int32_t id = 0;  // unique within one run, never stored in files
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4 bytes, RGBA, top row first
  std::string source;           // the bytes that represent the picture in files
};

using Bitmap = std::shared_ptr<BitmapData>;

// The next id of the process-wide counter (the first is 1); raises OverflowError once the counter
// holds the largest 32-bit value.
int32_t nextBitmapId();

// A bitmap with a new id over RGBA pixels and the source bytes kept for files. Raises ValueError
// when the pixel count does not match the size.
Bitmap bitmapFromPixels(int32_t width, int32_t height, std::vector<uint8_t> pixels, std::string source);

// The image's pixels as RGBA: grey is spread to red, green and blue, a missing alpha is 255, and a
// channel count other than 1, 2 or 4 is read as RGB. Raises OverflowError when width x height x 4
// does not fit int32, ValueError when the image holds fewer bytes than its size needs.
std::vector<uint8_t> toRgba(const Image& image);

// A bitmap with a new id over the image's pixels. With takeOver, a 4-channel image that no one else
// holds (handed over with std::move) gives its bytes to the bitmap instead of having them copied;
// an image still held elsewhere keeps its bytes. An empty source is replaced by a PNG made from the
// pixels, deflated when compress is set and stored otherwise.
Bitmap newBitmap(Image image, std::string_view source, bool compress, bool takeOver);

// {"width", "height", "png": Base64 of the source bytes, or of PNG bytes made from the pixels when
// the bitmap has no source}.
Json bitmapToJson(const BitmapData& bitmap);
// A new bitmap from "png" alone, decoded by content and keeping the stored bytes as its source; the
// picture's own size counts, not the stored one. A value that is not an object, or a "png" that is
// missing or not a string, reads as no bytes. Raises ValueError for text that is not Base64 or bytes
// that no decoder accepts ("not a bitmap" when there are none).
Bitmap bitmapFromJson(const Json& node);

}  // namespace mirsel
