#include "base/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/errors.h"

namespace mirsel {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeDecodeTable() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}

constexpr std::array<int8_t, 256> kDecode = makeDecodeTable();

// The two characters of every 12-bit value: a group of three bytes takes two lookups.
constexpr std::array<char, 8192> makePairTable() {
  std::array<char, 8192> t{};
  for (int v = 0; v < 4096; ++v) {
    t[2 * v] = kAlphabet[v >> 6];
    t[2 * v + 1] = kAlphabet[v & 63];
  }
  return t;
}

constexpr std::array<char, 8192> kPairs = makePairTable();

// Output is made in a small buffer and appended a piece at a time: the result string is written
// once, and none of its memory is cleared first.
constexpr size_t kPiece = 3072;

[[noreturn]] void bad() {
  throw ValueError("invalid Base64 text");
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t whole = bytes.size() / 3;
  char buf[kPiece / 3 * 4];
  for (size_t g = 0; g < whole;) {
    size_t count = std::min(whole - g, kPiece / 3);
    char* o = buf;
    for (size_t k = 0; k < count; ++k, p += 3, o += 4) {
      uint32_t v = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      o[0] = kPairs[2 * (v >> 12)];
      o[1] = kPairs[2 * (v >> 12) + 1];
      o[2] = kPairs[2 * (v & 0xFFF)];
      o[3] = kPairs[2 * (v & 0xFFF) + 1];
    }
    out.append(buf, o);
    g += count;
  }
  size_t rest = bytes.size() - whole * 3;
  if (rest == 1) {
    uint32_t v = uint32_t{p[0]} << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t v = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) bad();
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  if (text.empty()) return out;
  out.reserve(text.size() / 4 * 3);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  // Every group but the last has four characters of the alphabet ("=" included is refused).
  const size_t groups = text.size() / 4 - 1;
  char buf[kPiece];
  for (size_t g = 0; g < groups;) {
    size_t count = std::min(groups - g, kPiece / 3);
    char* o = buf;
    for (size_t k = 0; k < count; ++k, p += 4, o += 3) {
      int32_t a = kDecode[p[0]], b = kDecode[p[1]], c = kDecode[p[2]], d = kDecode[p[3]];
      if ((a | b | c | d) < 0) bad();
      uint32_t v = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 | static_cast<uint32_t>(c) << 6 |
                   static_cast<uint32_t>(d);
      o[0] = static_cast<char>(v >> 16);
      o[1] = static_cast<char>(v >> 8);
      o[2] = static_cast<char>(v);
    }
    out.append(buf, o);
    g += count;
  }
  // The last group: its padding characters are not decoded.
  size_t used = 4 - pad;
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) {
    int d = 0;
    if (k < used) {
      d = kDecode[p[k]];
      if (d < 0) bad();
    }
    v = v << 6 | static_cast<uint32_t>(d);
  }
  out += static_cast<char>(v >> 16);
  if (used > 2) out += static_cast<char>((v >> 8) & 255);
  if (used > 3) out += static_cast<char>(v & 255);
  return out;
}

}  // namespace mirsel
