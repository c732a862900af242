// Probes the faces of arbitrary bytes through an in-memory range reader, as the font registry
// probes installed files; the first byte picks the face numbers asked for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fonts/ttf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<int> faces;
  if (data[0] & 1) faces = {0, 1, 2, -1, 4095};
  mirsel::FontRangeReader reader = [&bytes](int64_t offset, int64_t length) {
    if (offset < 0 || length < 1 || offset >= static_cast<int64_t>(bytes.size())) return std::string();
    return bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
  };
  if (faces.empty())
    for (int i = 0; i < std::min(mirsel::faceCount(bytes), 64); ++i) faces.push_back(i);
  mirsel::probeFaces(reader, faces);
  return 0;
}
