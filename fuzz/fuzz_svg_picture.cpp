// Feeds arbitrary bytes to the SVG picture renderer at scale 1, with DejaVu Sans for its text. It
// must never raise; the image it gives is empty, or of the picture's natural size rounded up and
// within the pixel limit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fonts/ttf.h"
#include "importexport/svgpicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mirsel::SvgFonts fonts{mirsel::loadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), nullptr,
                                nullptr, nullptr};
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const mirsel::Image img = mirsel::svgToImage(text, fonts, 1);
  if (double(img->width) * img->height > mirsel::kSvgPictureMaxPixels) __builtin_trap();
  if (img->width > 0) {
    const auto [w, h] = mirsel::svgSize(text);
    if (img->width != std::ceil(w) || img->height != std::ceil(h)) __builtin_trap();
  }
  return 0;
}
