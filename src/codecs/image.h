// The decoded raster that every picture decoder returns: 8-bit samples, rows top to bottom,
// channels of a pixel together (1 grey, 2 grey+alpha, 3 RGB, 4 RGBA), straight alpha, 255 opaque.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mirsel {

struct ImageData {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 4;
  std::vector<uint8_t> data;
};

// Images are shared by reference and freed with their last reference.
using Image = std::shared_ptr<ImageData>;

// A zero-filled image; raises ValueError when width x height x channels does not fit int32
// or any of them is negative.
Image newImage(int32_t width, int32_t height, int32_t channels);

// An image whose pixel bytes are still to come: `data` is empty but has room for all of them, so
// that a decoder appending its rows in order touches each byte once, and memory only as the rows
// arrive. Raises as newImage.
Image newImageToFill(int32_t width, int32_t height, int32_t channels);

}  // namespace mirsel
