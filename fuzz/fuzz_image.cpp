// Decodes a picture by its content (PNG, JPEG, GIF, WebP, TIFF, else BMP), as opening an image does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "codecs/imageload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    mirsel::decodeImage(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const mirsel::ValueError&) {
  } catch (const mirsel::IndexError&) {
  } catch (const mirsel::OverflowError&) {
  }
  return 0;
}
