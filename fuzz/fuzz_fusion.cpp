// Runs the fusion tool library reader, then the shank guess, over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "tools/toolimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    mirsel::ToolImport r =
        mirsel::fusionToolLibrary(std::string_view(reinterpret_cast<const char*>(data), size));
    mirsel::guessShankDiameters(r, "fuzz");
  } catch (const mirsel::ValueError&) {
  }
  return 0;
}
