// The lenient UTF-8 rule, against its decoding table.
#include <gtest/gtest.h>

#include "base/utf8.h"

namespace mirsel {
namespace {

std::vector<std::pair<int32_t, int32_t>> decodeAll(std::string_view s) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (size_t i = 0; i < s.size();) {
    const Utf8Char c = decodeUtf8At(s, i);
    out.emplace_back(c.codePoint, c.length);
    i += static_cast<size_t>(c.length);
  }
  return out;
}

using V = std::vector<std::pair<int32_t, int32_t>>;

TEST(Utf8, TableOfForms) {
  EXPECT_EQ(decodeAll("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), (V{{0x41, 1}, {0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}}));
  EXPECT_EQ(decodeAll("\xF8\x88\x80\x80\x80"), (V{{0x200000, 5}}));
  EXPECT_EQ(decodeAll("\xFC\x84\x80\x80\x80\x80"), (V{{0x4000000, 6}}));
  // Continuation bytes are not tested; overlong forms and surrogates decode as they stand.
  EXPECT_EQ(decodeAll("\xC3\x29"), (V{{0xE9, 2}}));  // 0x29 is no continuation byte
  EXPECT_EQ(decodeAll("\xC0\x80"), (V{{0, 2}}));
  EXPECT_EQ(decodeAll("\xED\xA0\x80"), (V{{0xD800, 3}}));
  // Stray bytes stand for themselves; a form cut short by the end gives U+FFFD and goes on.
  EXPECT_EQ(decodeAll("\x80\xBF\xFE\xFF"), (V{{0x80, 1}, {0xBF, 1}, {0xFE, 1}, {0xFF, 1}}));
  EXPECT_EQ(decodeAll("\xE2"), (V{{0xFFFD, 1}}));
  EXPECT_EQ(decodeAll("\xE2\x82"), (V{{0xFFFD, 1}, {0x82, 1}}));
  EXPECT_EQ(decodeAll(std::string("\0", 1)), (V{{0, 1}}));
}

TEST(Utf8, EncodedLengths) {
  const std::vector<std::pair<int64_t, int32_t>> cases = {
      {0, 1}, {0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4},
      {0x1FFFFF, 4}, {0x200000, 5}, {0x3FFFFFF, 5}, {0x4000000, 6}, {0x7FFFFFFF, 6}};
  for (auto [c, n] : cases) EXPECT_EQ(utf8EncodedLength(c), n) << c;
}

}  // namespace
}  // namespace mirsel
