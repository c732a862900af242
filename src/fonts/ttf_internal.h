// Big-endian reads from font bytes for the readers of this module. Offsets are 64-bit so that a sum
// of two clamped 32-bit values can never wrap; a read that leaves the bytes raises IndexError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/errors.h"
#include "fonts/ttf.h"

namespace mirsel::fontbytes {

// 32-bit values at or above this are read as it, so offsets and lengths stay positive.
inline constexpr int64_t kU32Clamp = int64_t{1} << 30;

[[noreturn]] void readPastEnd();

inline const uint8_t* at(std::string_view b, int64_t off, int64_t n) {
  if (off < 0 || off > static_cast<int64_t>(b.size()) - n) readPastEnd();
  return reinterpret_cast<const uint8_t*>(b.data()) + off;
}

inline int32_t getU8(std::string_view b, int64_t off) { return *at(b, off, 1); }

inline int32_t getU16(std::string_view b, int64_t off) {
  return static_cast<int32_t>(be16(at(b, off, 2)));
}

inline int32_t getI16(std::string_view b, int64_t off) {
  return static_cast<int16_t>(static_cast<uint16_t>(getU16(b, off)));
}

inline uint32_t getRawU32(std::string_view b, int64_t off) {
  return be32(at(b, off, 4));
}

inline int32_t getU32(std::string_view b, int64_t off) {
  uint32_t v = getRawU32(b, off);
  return v >= kU32Clamp ? static_cast<int32_t>(kU32Clamp) : static_cast<int32_t>(v);
}

inline double getF2Dot14(std::string_view b, int64_t off) { return getI16(b, off) / 16384.0; }

inline std::string_view view(const Font& f) { return *f.bytes; }

// The table's range, or an empty one at 0 when the face has no such table.
inline TableRange table(const Font& f, uint32_t tag) {
  auto it = f.tables.find(tag);
  return it == f.tables.end() ? TableRange{} : it->second;
}

inline bool hasTable(const Font& f, uint32_t tag) { return f.tables.count(tag) != 0; }

}  // namespace mirsel::fontbytes
