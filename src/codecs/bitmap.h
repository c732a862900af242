// The picture that documents, undo snapshots and components keep: shared by reference and never
// changed after it is made, so copies of an object share it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"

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

// {"width", "height", "png": Base64 of the source bytes, or of PNG bytes made from the pixels when
// the bitmap has no source}.
Json bitmapToJson(const BitmapData& bitmap);
// A new bitmap from "png" alone; the picture's own size counts, not the stored one. Raises
// ValueError for text that is not Base64 or bytes that are not a picture it can decode.
Bitmap bitmapFromJson(const Json& node);

}  // namespace mirsel
