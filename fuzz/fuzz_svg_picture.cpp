// Feeds arbitrary bytes to the SVG picture renderer at scale 1, with DejaVu Sans for its text. It
// must never raise; the image it gives is empty or of the picture's size within the pixel limit,
// and a pixel that is not transparent has some alpha.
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
  for (size_t i = 0; i + 3 < img->data.size(); i += 4) {
    if (img->data[i + 3] == 0 && (img->data[i] | img->data[i + 1] | img->data[i + 2])) __builtin_trap();
  }
  mirsel::svgSize(text);
  return 0;
}
