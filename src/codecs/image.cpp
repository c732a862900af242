/*
 * Creates the pixel buffers of decoded pictures, checking the dimensions before any pixel memory
 * is taken.
 */
#include "codecs/image.h"

#include <cstdint>
#include <limits>

#include "base/errors.h"
#include "base/hugepages.h"

namespace mirsel {

Image newImageToFill(int32_t width, int32_t height, int32_t channels) {
  if (width < 0 || height < 0 || channels < 1 || channels > 4) throw ValueError("invalid image size");
  int64_t n = static_cast<int64_t>(width) * height;
  // Dividing the limit avoids overflow in the check: with 4 channels, up to 536870911 pixels pass.
  if (n > std::numeric_limits<int32_t>::max() / channels) throw ValueError("image too large");
  auto img = std::make_shared<ImageData>();
  img->width = width;
  img->height = height;
  img->channels = channels;
  const size_t bytes = static_cast<size_t>(n * channels);
  // The advice has to come between taking the memory and the first write to it.
  reserveLarge(img->data, bytes);
  return img;
}

Image newImage(int32_t width, int32_t height, int32_t channels) {
  Image img = newImageToFill(width, height, channels);
  // Fills the reserved room with zeros; the sizes were checked by newImageToFill, so the product
  // cannot overflow.
  img->data.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
  return img;
}

}  // namespace mirsel
