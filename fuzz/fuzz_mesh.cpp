// Feeds the bytes to the binary STL, ASCII STL and OBJ readers, and rasterises whatever loads on a
// small grid. Only the documented errors may come out: ValueError (bad numbers, bad OBJ indices, too
// many vertices) and std::runtime_error from the STL reader's choice ("binary STL too short").
//
// Not under fuzz/ because that folder belongs to the fuzzing set-up; build and run it with
//   bash fuzz/build.sh && build/fuzz/fuzz_mesh -max_total_time=300 -max_len=8192
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "base/errors.h"
#include "relief/mesh.h"

namespace {

void rasterise(const mirsel::Mesh& m) {
  (void)mirsel::rasterizeHeightfield(m, m.boundsMin.x, m.boundsMin.y, 0.37, 16, 16, 2, false);
  (void)mirsel::rasterizeHeightfield(m, -5, -5, 1.0, 8, 8, 1, true);
  (void)mirsel::rasterizeCoverage(m, m.boundsMin.x, m.boundsMin.y, 0.5, 8, 8, 0, -1e-6, 0.5, 2, 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using Reader = mirsel::MeshPtr (*)(std::string_view);
  for (Reader read : {Reader(mirsel::parseBinaryStl), Reader(mirsel::parseAsciiStl), Reader(mirsel::parseObjText)}) {
    try {
      rasterise(*read(bytes));
    } catch (const mirsel::ValueError&) {
    } catch (const std::runtime_error& e) {
      // Only the binary reader's "too short" is an I/O error here.
      if (std::string_view(e.what()).find("binary STL too short") != 0) throw;
    }
  }
  try {
    rasterise(*mirsel::parseStlBytes(bytes, "fuzz.stl"));
  } catch (const mirsel::ValueError&) {
  } catch (const std::runtime_error& e) {
    if (std::string_view(e.what()).find("not a valid STL file") != 0 &&
        std::string_view(e.what()).find("binary STL too short") != 0)
      throw;
  }
  return 0;
}
