#include "codecs/bitmap.h"

#include <atomic>
#include <limits>

#include "base/errors.h"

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

}  // namespace mirsel
