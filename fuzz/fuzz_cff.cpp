// Opens arbitrary bytes as a CFF or CFF2 table (the first byte chooses) and draws every glyph.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fonts/cff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data + 1), size - 1);
  std::shared_ptr<mirsel::CffFont> font;
  try {
    font = mirsel::openCff(bytes, 0, static_cast<int32_t>(bytes->size()), data[0] & 1, 1000 + (data[0] >> 1));
  } catch (const mirsel::CffError&) {
    return 0;
  }
  const int32_t glyphs = std::min(mirsel::cffGlyphCount(*font), 3000);
  for (int32_t g = 0; g <= glyphs; ++g) mirsel::cffGlyphOutline(*font, g);
  return 0;
}
