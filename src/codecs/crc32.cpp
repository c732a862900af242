/*
 * Computes CRC-32 four bytes at a time from compile-time tables; the ranged function trims its
 * range and passes it to the updating one with a starting value of 0.
 */
#include "codecs/crc32.h"

#include <array>

namespace mirsel {
namespace {

// Built at compile time, so the table is complete before any thread can read it.
constexpr std::array<std::array<uint32_t, 256>, 4> kTables = [] {
  std::array<std::array<uint32_t, 256>, 4> t{};
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  // Table s holds the effect of a byte followed by s zero bytes, so the first byte of each group
  // of four uses table 3.
  for (uint32_t i = 0; i < 256; i++)
    for (int s = 1; s < 4; s++) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}();

}  // namespace

uint32_t crc32Update(uint32_t crc, std::string_view data) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  size_t n = data.size();
  uint32_t c = ~crc;
  // Four bytes a step through four tables.
  while (n >= 4) {
    c ^= uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    c = kTables[3][c & 0xFF] ^ kTables[2][(c >> 8) & 0xFF] ^ kTables[1][(c >> 16) & 0xFF] ^
        kTables[0][c >> 24];
    p += 4;
    n -= 4;
  }
  while (n--) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t crc32(std::string_view data, int64_t start, int64_t count) {
  int64_t size = static_cast<int64_t>(data.size());
  if (start < 0) start = 0;
  if (start >= size) return 0;
  // Comparing with size - start avoids overflowing start + count; size 10, start 8, count 5 leaves
  // 2 bytes.
  if (count < 0 || count > size - start) count = size - start;
  return crc32Update(0, data.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

}  // namespace mirsel
