// Feeds any bytes to the shader compiler as either stage (the first byte picks which), with a
// plain text for the other stage. Only the documented errors may come out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shaders/shaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string kVertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  static const std::string kFragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    if (data[0] & 1)
      mirsel::compile(kVertex, text);
    else
      mirsel::compile(text, kFragment);
  } catch (const mirsel::ValueError&) {  // GlslError is one, as is a location that is no number
  } catch (const mirsel::OverflowError&) {
  }
  return 0;
}
