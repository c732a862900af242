// The DXF reader on any bytes, and the writer on whatever contours it finds.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "importexport/dxfreader.h"
#include "importexport/dxfwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    mirsel::DxfDrawing drawing = mirsel::parseDxf(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<mirsel::Path> paths;
    for (const mirsel::DxfShape& s : drawing.shapes) paths.push_back(s.path);
    mirsel::parseDxf(mirsel::writeDxf(paths, "0"));
  } catch (const mirsel::ValueError&) {
  }
  return 0;
}
