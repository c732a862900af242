// Feeds any bytes to the shader compiler as either stage (the first byte picks which), with a
// plain text for the other stage. Only the documented errors may come out, and every module that
// does come out must hold together: its header, its id bound and each instruction's word count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shaders/shaders.h"

namespace {

void checkModule(const std::vector<uint32_t>& words) {
  if (words.size() < 5 || words[0] != 0x07230203u || words[1] != 0x00010000u || words[2] != 0 || words[4] != 0) {
    std::abort();
  }
  if (words[3] < 2) std::abort();
  size_t at = 5;
  while (at < words.size()) {
    const uint32_t count = words[at] >> 16;
    if (count == 0 || count > words.size() - at) std::abort();
    at += count;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string kVertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  static const std::string kFragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const mirsel::CompiledShader c = data[0] & 1 ? mirsel::compile(kVertex, text) : mirsel::compile(text, kFragment);
    checkModule(c.vertexWords);
    checkModule(c.fragmentWords);
  } catch (const mirsel::ValueError&) {  // GlslError is one, as is a location that is no number
  } catch (const mirsel::OverflowError&) {
  }
  return 0;
}
