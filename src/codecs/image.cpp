#include "codecs/image.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>

#include "base/errors.h"

namespace mirsel {

namespace {

// Asks the system to back the whole 2 MB pages inside a large, still untouched array with huge
// pages: a picture of tens of megabytes then costs some dozens of page faults instead of tens of
// thousands. Only advice, so a system without huge pages simply ignores it.
void adviseHugePages(uint8_t* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (bytes < 4 * kHuge) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace

Image newImageToFill(int32_t width, int32_t height, int32_t channels) {
  if (width < 0 || height < 0 || channels < 1 || channels > 4) throw ValueError("invalid image size");
  int64_t n = static_cast<int64_t>(width) * height;
  if (n > std::numeric_limits<int32_t>::max() / channels) throw ValueError("image too large");
  auto img = std::make_shared<ImageData>();
  img->width = width;
  img->height = height;
  img->channels = channels;
  const size_t bytes = static_cast<size_t>(n * channels);
  // The advice has to come between taking the memory and the first write to it.
  img->data.reserve(bytes);
  adviseHugePages(img->data.data(), bytes);
  return img;
}

Image newImage(int32_t width, int32_t height, int32_t channels) {
  Image img = newImageToFill(width, height, channels);
  img->data.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
  return img;
}

}  // namespace mirsel
