// The import front end: recognition by content, then whichever reader the bytes choose.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "tools/toolimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    mirsel::importToolLibrary(std::string_view(reinterpret_cast<const char*>(data), size), "1/4 in shank.db");
  } catch (const mirsel::ValueError&) {
  }
  return 0;
}
