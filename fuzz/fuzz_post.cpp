// Parses the bytes as a post-processor file and as a G-code program.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "post/gcodereader.h"
#include "post/postdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    mirsel::PostDefData post = mirsel::newPostDef();
    mirsel::parseInto(post, text);
  } catch (const mirsel::ValueError&) {
  }
  mirsel::parseGcodeProgram(text, {0, 0, 0});
  return 0;
}
