// Opens a font face from arbitrary bytes (sfnt, collection or WOFF), then draws every glyph, looks
// up code points and asks for some kerning pairs, as text drawing does. The first byte picks the
// face number.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "fonts/ttf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int face = data[0] % 4;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  mirsel::FontPtr font;
  try {
    font = mirsel::parseTrueType(bytes, face);
  } catch (const mirsel::ValueError&) {
    return 0;
  } catch (const mirsel::IndexError&) {
    return 0;
  }
  const int32_t glyphs = std::min<int32_t>(font->glyphCount, 2000);
  for (int32_t g = 0; g <= glyphs; ++g) {
    try {
      mirsel::glyphShape(*font, g);
      mirsel::compositeComponents(*font, g);
    } catch (const mirsel::IndexError&) {
    }
  }
  for (int32_t c : {0x20, 0x41, 0x56, 0xE9, 0x20AC, 0x1F600}) mirsel::glyphIndex(*font, c);
  for (int32_t l = 0; l < 12; ++l)
    for (int32_t r = 0; r < 12; ++r) {
      try {
        mirsel::kerning(*font, l * 7 % (glyphs + 1), r * 5 % (glyphs + 1));
      } catch (const mirsel::IndexError&) {
      }
    }
  return 0;
}
