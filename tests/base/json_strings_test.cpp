// The JSON writer's strings, which are copied in runs found eight bytes at a time, against the
// escaping rule applied one byte at a time; and Base64 of long inputs, which is coded in pieces,
// against the bit-by-bit definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/jsontree.h"

namespace mirsel {
namespace {

uint32_t gSeed = 1;
uint32_t rnd() {
  gSeed = gSeed * 1664525u + 1013904223u;
  return gSeed >> 8;
}

// The length of the well-formed UTF-8 sequence at s[i], 0 when there is none (the rule of the
// JSON texts the program writes: no overlong forms, surrogates or code points above U+10FFFF).
size_t sequenceAt(const std::string& s, size_t i) {
  auto b = [&](size_t k) { return k < s.size() ? static_cast<unsigned>(static_cast<unsigned char>(s[k])) : 0u; };
  unsigned c = b(i);
  size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; k++)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  unsigned c1 = b(i + 1);
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
    return 0;
  return len;
}

std::string plainQuoted(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t n = sequenceAt(s, i);
      out += n ? s.substr(i, n) : "\xEF\xBF\xBD";
      i += n ? n : 1;
      continue;
    }
    const char* named = c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\b' ? "\\b" : c == '\f' ? "\\f"
                      : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
    if (named) {
      out += named;
    } else if (c < 0x20) {
      const char* hex = "0123456789abcdef";
      out += std::string("\\u00") + hex[c >> 4] + hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
    i++;
  }
  return out + "\"";
}

TEST(JsonStrings, RunsAndSpecialBytesAnywhere) {
  gSeed = 9;
  // A special byte, or a sequence, at every offset of the eight-byte words, inside plain runs.
  const std::vector<std::string> specials = {"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "\x7f", "\xC3\xA9",
                                             "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xFF", "\xE2\x82",
                                             "\xED\xA0\x80", "\xC0\xAF", " ", "~"};
  for (size_t len = 0; len < 40; len++) {
    for (const std::string& sp : specials) {
      for (size_t at = 0; at <= len; at++) {
        std::string s(len, 'a');
        for (size_t i = 0; i < len; i++) s[i] = static_cast<char>('A' + i % 26);
        s.insert(at, sp);
        std::string text = jsonText(Json(s));
        ASSERT_EQ(text, plainQuoted(s)) << "length " << len << " at " << at;
      }
    }
  }
  // Random bytes of every value, and long mostly plain strings.
  for (int round = 0; round < 300; round++) {
    std::string s;
    size_t len = rnd() % 300;
    bool mostlyPlain = round % 2;
    for (size_t i = 0; i < len; i++)
      s += static_cast<char>(mostlyPlain && rnd() % 16 ? 'a' + rnd() % 26 : rnd() & 0xFF);
    ASSERT_EQ(jsonText(Json(s)), plainQuoted(s));
  }
}

TEST(JsonStrings, TextOfATreeAppendsToWhatIsThere) {
  Json doc = Json::object();
  doc["long"] = std::string(5000, 'x') + "\n\"" + std::string(3000, '\xFF');
  doc["list"] = Json::array({1, 2.5, "three", Json::object({{"k\t", nullptr}}), -1e300, true});
  doc["empty"] = Json::object();
  std::string want = "{\"long\":" + plainQuoted(doc["long"].get<std::string>()) +
                     ",\"list\":[1,2.5,\"three\",{\"k\\t\":null},-1e+300,true],\"empty\":{}}";
  EXPECT_EQ(jsonText(doc), want);
  std::string out = "prefix ";
  appendJsonText(out, doc);
  EXPECT_EQ(out, "prefix " + want);
}

// Base64 by its definition: the bits taken six at a time.
std::string plainBase64(const std::string& raw) {
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t bits = raw.size() * 8;
  for (size_t b = 0; b < bits; b += 6) {
    int v = 0;
    for (size_t k = b; k < b + 6; k++) {
      int bit = k < bits ? (static_cast<unsigned char>(raw[k / 8]) >> (7 - k % 8)) & 1 : 0;
      v = v << 1 | bit;
    }
    out += alphabet[v];
  }
  while (out.size() % 4) out += '=';
  return out;
}

TEST(Base64Long, PiecesAgreeWithTheDefinition) {
  gSeed = 4;
  for (size_t len : {0u, 1u, 2u, 3u, 2303u, 2304u, 2305u, 3072u, 3073u, 9216u, 10000u, 100001u}) {
    std::string raw;
    for (size_t i = 0; i < len; i++) raw += static_cast<char>(rnd());
    std::string text = base64Encode(raw);
    ASSERT_EQ(text, plainBase64(raw)) << len;
    ASSERT_EQ(base64Decode(text), raw) << len;
  }
}

TEST(Base64Long, BadCharacterAnywhereIsRefused) {
  gSeed = 8;
  std::string raw;
  for (int i = 0; i < 9000; i++) raw += static_cast<char>(rnd());
  const std::string text = base64Encode(raw);
  for (size_t at : {size_t{0}, size_t{3}, size_t{4095}, size_t{4096}, size_t{4097}, text.size() - 5,
                    text.size() - 4}) {
    for (char c : {'!', '=', '\n', '\xC3'}) {
      std::string t = text;
      t[at] = c;
      EXPECT_THROW(base64Decode(t), ValueError) << at << " " << static_cast<int>(c);
    }
  }
}

}  // namespace
}  // namespace mirsel
