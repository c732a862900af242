// Feeds arbitrary bytes to the LightBurn reader, which may only raise ValueError, and writes what
// it read back out: the writer must take every shape the reader gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "importexport/lbrn2.h"
#include "importexport/lbrn2writer.h"

namespace {

void gather(const std::vector<mirsel::LbShape>& shapes, mirsel::LbExportLayer& layer) {
  for (const mirsel::LbShape& s : shapes) {
    layer.paths.insert(layer.paths.end(), s.paths.begin(), s.paths.end());
    gather(s.children, layer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  mirsel::isLightBurnText(text);
  try {
    mirsel::LbImport im = mirsel::importLbrn2(text);
    mirsel::LbExportLayer layer;
    if (!im.cutSettings.empty()) layer.cut = im.cutSettings[0];
    gather(im.shapes, layer);
    mirsel::writeLbrn2({layer}, im.optimize);
  } catch (const mirsel::ValueError&) {
  }
  return 0;
}
