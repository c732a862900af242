// Little- and big-endian byte readers and writers shared by the codecs and font readers. The
// readers do not check bounds: the caller has checked that the bytes are there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirsel {

inline const uint8_t* bytePtr(std::string_view b, uint64_t at = 0) {
  return reinterpret_cast<const uint8_t*>(b.data()) + at;
}

inline uint8_t byteAt(std::string_view b, uint64_t at) {
  return static_cast<uint8_t>(b[at]);
}

constexpr uint32_t le16(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8;
}
constexpr uint32_t le24(const uint8_t* p) {
  return le16(p) | uint32_t{p[2]} << 16;
}
constexpr uint32_t le32(const uint8_t* p) {
  return le24(p) | uint32_t{p[3]} << 24;
}
constexpr uint32_t be16(const uint8_t* p) {
  return uint32_t{p[0]} << 8 | p[1];
}
constexpr uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
// `n` bytes (at most 8), most significant first.
constexpr uint64_t beN(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int k = 0; k < n; ++k) v = v << 8 | p[k];
  return v;
}
// `n` bytes (at most 8), least significant first.
constexpr uint64_t leN(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int k = n - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

inline uint32_t le16(std::string_view b, uint64_t at) { return le16(bytePtr(b, at)); }
inline uint32_t le32(std::string_view b, uint64_t at) { return le32(bytePtr(b, at)); }
inline uint32_t be16(std::string_view b, uint64_t at) { return be16(bytePtr(b, at)); }
inline uint32_t be32(std::string_view b, uint64_t at) { return be32(bytePtr(b, at)); }

inline void putLe16(std::string& out, uint32_t v) {
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
}
inline void putLe32(std::string& out, uint32_t v) {
  putLe16(out, v);
  putLe16(out, v >> 16);
}
inline void putBe16(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}
inline void putBe32(std::string& out, uint32_t v) {
  putBe16(out, v >> 16);
  putBe16(out, v);
}

}  // namespace mirsel
