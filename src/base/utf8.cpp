// The lenient UTF-8 decoder.
#include "base/utf8.h"

namespace mirsel {

Utf8Char decodeUtf8At(std::string_view text, size_t pos) {
  const uint32_t b0 = static_cast<uint8_t>(text[pos]);
  int32_t length;
  uint32_t value;
  if (b0 < 0x80) return {static_cast<int32_t>(b0), 1};
  // The lead byte gives the length and the top bits. E2 82 AC has length 3 and starts at 2; the
  // next bytes make it 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
  if (b0 >= 0xC0 && b0 <= 0xDF) length = 2, value = b0 & 0x1F;
  else if (b0 >= 0xE0 && b0 <= 0xEF) length = 3, value = b0 & 0x0F;
  else if (b0 >= 0xF0 && b0 <= 0xF7) length = 4, value = b0 & 0x07;
  else if (b0 >= 0xF8 && b0 <= 0xFB) length = 5, value = b0 & 0x03;
  else if (b0 >= 0xFC && b0 <= 0xFD) length = 6, value = b0 & 0x01;
  else return {static_cast<int32_t>(b0), 1};
  // Only the lead byte is consumed, so a text ending in E2 82 gives U+FFFD and then 0x82 as
  // itself.
  if (pos + static_cast<size_t>(length) > text.size()) return {0xFFFD, 1};
  for (int32_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<uint8_t>(text[pos + i]) & 0x3F);
  return {static_cast<int32_t>(value), length};
}

// A negative value counts as 1. From 0x200000 up the result is longer than the four bytes
// appendUtf8 writes at most.
int32_t utf8EncodedLength(int64_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  if (c < 0x200000) return 4;
  if (c < 0x4000000) return 5;
  return 6;
}

void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Without the cap, larger values would spill into the marker bits of the lead byte.
    c = c > 0x10FFFF ? 0x10FFFF : c;
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void appendValidUtf8(std::string& out, int32_t c) {
  // Negatives are caught before the cast, which would turn them into huge values that appendUtf8
  // writes as U+10FFFF.
  if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  appendUtf8(out, static_cast<uint32_t>(c));
}

}  // namespace mirsel
