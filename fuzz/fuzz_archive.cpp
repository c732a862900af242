// Reads the bytes as a zlib stream (whole and handed on in pieces), a raw deflate stream, a zip archive, a gzip file and a tar archive.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "codecs/inflate.h"
#include "codecs/zip.h"

namespace {
template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const mirsel::ValueError&) {
  } catch (const mirsel::IndexError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int64_t cap = 64 << 20;
  guarded([&] { mirsel::inflate(bytes, true, nullptr, 0, cap); });
  guarded([&] { mirsel::inflate(bytes, false, nullptr, 0, cap); });
  guarded([&] {
    mirsel::inflateToSink({bytes.substr(0, size / 2), bytes.substr(size / 2)}, true, nullptr, cap,
                          [](const uint8_t*, size_t) {});
  });
  guarded([&] { mirsel::unzipSelected(bytes, nullptr, nullptr, cap); });
  guarded([&] { mirsel::gunzip(bytes); });
  guarded([&] { mirsel::tarFile(bytes, "a.txt"); });
  return 0;
}
