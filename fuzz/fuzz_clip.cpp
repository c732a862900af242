// Reads the bytes as the JSON part of a component clip and makes its solid, as the calculation worker
// does for clips from clip packs. Only the documented errors may come out: the clip messages and the
// other ValueErrors (FileFormatError for a bad component record, JSON text, Base64), and
// OverflowError for sizes beyond the grid limits.
//
// Build and run with
//   bash fuzz/build.sh && build/fuzz/fuzz_clip -max_total_time=300 -max_len=4096 -rss_limit_mb=2048
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "base/jsontree.h"
#include "relief/solid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    mirsel::Json j = mirsel::parseJson(text);
    mirsel::Mesh m = mirsel::clipSolid(j);
    for (const auto& t : m.triangles)
      for (int32_t i : t)
        if (i < 0 || static_cast<size_t>(i) >= m.vertices.size()) __builtin_trap();
  } catch (const mirsel::ValueError&) {
  } catch (const mirsel::OverflowError&) {
  }
  return 0;
}
