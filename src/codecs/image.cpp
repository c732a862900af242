#include "codecs/image.h"

#include <limits>

#include "base/errors.h"

namespace mirsel {

Image newImage(int32_t width, int32_t height, int32_t channels) {
  if (width < 0 || height < 0 || channels < 1 || channels > 4) throw ValueError("invalid image size");
  int64_t n = static_cast<int64_t>(width) * height;
  if (n > std::numeric_limits<int32_t>::max() / channels) throw ValueError("image too large");
  auto img = std::make_shared<ImageData>();
  img->width = width;
  img->height = height;
  img->channels = channels;
  img->data.assign(static_cast<size_t>(n * channels), 0);
  return img;
}

}  // namespace mirsel
