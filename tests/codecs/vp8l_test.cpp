#include "codecs/vp8l.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "base/errors.h"
#include "codecs/webp.h"
#include "webp_test_util.h"

namespace mirsel {
namespace {

using webptest::BitWriter;
using webptest::canonicalCode;
using webptest::putNormalCode;
using webptest::putSimpleCode;
using webptest::putSymbol;

std::string messageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ValueError& e) {
    return e.what();
  }
  return "(no error)";
}

int64_t consumedBits(const Vp8lBitReader& r) {
  return 8 * int64_t{r.position} + r.phantom - r.count;
}

struct Stream {
  std::string bytes;
  Vp8lBitReader reader;
  explicit Stream(std::string b) : bytes(std::move(b)) {
    initVp8lBitReader(reader, reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<int32_t>(bytes.size()));
  }
};

// --- bit reader ---

TEST(Vp8lBitReader, ReadsLeastSignificantBitFirstAndMarksTruncation) {
  Stream s(std::string("\xb4\x01", 2));  // 1011 0100, 0000 0001
  EXPECT_EQ(readVp8lBits(s.reader, 3), 4u);
  EXPECT_EQ(readVp8lBits(s.reader, 6), 0x36u);  // 10110 of byte 0, then bit 0 of byte 1
  EXPECT_FALSE(vp8lTruncated(s.reader));
  EXPECT_EQ(readVp8lBits(s.reader, 7), 0u);
  EXPECT_FALSE(vp8lTruncated(s.reader)) << "all 16 bits consumed, none past the end";
  readVp8lBits(s.reader, 1);
  EXPECT_TRUE(vp8lTruncated(s.reader));
}

TEST(Vp8lBitReader, LongStreamsReadTheSameThroughBothRefillPaths) {
  std::mt19937 rng(3);
  BitWriter w;
  std::vector<std::pair<uint32_t, int>> values;
  for (int i = 0; i < 3000; ++i) {
    const int n = 1 + static_cast<int>(rng() % 24);
    const uint32_t v = rng() & ((1u << n) - 1);
    values.push_back({v, n});
    w.put(v, n);
  }
  Stream s(w.finish());
  for (const auto& [v, n] : values) ASSERT_EQ(readVp8lBits(s.reader, n), v);
  EXPECT_FALSE(vp8lTruncated(s.reader));
}

// --- prefix tables ---

int32_t decodeWith(const std::vector<int>& lengths, const std::string& bits, int32_t* consumed = nullptr) {
  std::vector<uint8_t> l(lengths.begin(), lengths.end());
  PrefixTables t;
  const int32_t idx = buildPrefixTable(t, 8, l.data(), static_cast<int32_t>(l.size()));
  BitWriter w;
  for (char c : bits) w.put(c == '1', 1);
  Stream s(w.finish());
  const int32_t sym = readSymbol(s.reader, t, idx);
  if (consumed) *consumed = static_cast<int32_t>(consumedBits(s.reader));
  return sym;
}

TEST(PrefixTable, BuildFailures) {
  struct Case {
    std::vector<int> lengths;
    const char* message;
  } cases[] = {
      {{1, 2}, "WebP: incomplete prefix code"},
      {{1, 1, 1}, "WebP: bad prefix code"},
      {{2, 2, 2, 2, 3, 3}, "WebP: bad prefix code"},  // over-subscribed only at length 3
      {{0, 0, 0}, "WebP: empty prefix code"},
      {{1, 16}, "WebP: bad code length"},
      {{3, 3, 3, 3, 3, 3, 3}, "WebP: incomplete prefix code"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> l(c.lengths.begin(), c.lengths.end());
    PrefixTables t;
    EXPECT_EQ(messageOf([&] { buildPrefixTable(t, 8, l.data(), static_cast<int32_t>(l.size())); }),
              c.message);
  }
}

TEST(PrefixTable, TwoOneBitCodesAndSingleSymbols) {
  EXPECT_EQ(decodeWith({1, 1}, "0"), 0);
  EXPECT_EQ(decodeWith({1, 1}, "1"), 1);
  int32_t used = -1;
  // One symbol of any length costs no bits.
  EXPECT_EQ(decodeWith({0, 0, 7, 0}, "1111", &used), 2);
  EXPECT_EQ(used, 0);
}

// Random complete codes up to 15 bits, so that long codes go through second-level tables.
TEST(PrefixTable, RandomCompleteCodesRoundTrip) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 40; ++trial) {
    const int alphabet = trial % 2 ? 280 + 256 : 40 + trial;
    const int leaves = 2 + static_cast<int>(rng() % static_cast<uint32_t>(alphabet - 1));
    std::vector<int> depths = {0};
    while (static_cast<int>(depths.size()) < leaves) {
      const size_t i = rng() % depths.size();
      if (depths[i] >= 15) continue;
      const int d = ++depths[i];
      depths.push_back(d);
    }
    std::vector<int> symbols(static_cast<size_t>(alphabet));
    for (int i = 0; i < alphabet; ++i) symbols[static_cast<size_t>(i)] = i;
    std::shuffle(symbols.begin(), symbols.end(), rng);
    std::vector<int> lengths(static_cast<size_t>(alphabet), 0);
    for (int i = 0; i < leaves; ++i)
      lengths[static_cast<size_t>(symbols[static_cast<size_t>(i)])] = depths[static_cast<size_t>(i)];

    const webptest::CanonicalCode code = canonicalCode(lengths);
    BitWriter w;
    std::vector<int> sent;
    for (int k = 0; k < 500; ++k) {
      const int s = symbols[rng() % static_cast<uint32_t>(leaves)];
      sent.push_back(s);
      putSymbol(w, code, s);
    }
    std::vector<uint8_t> l(lengths.begin(), lengths.end());
    PrefixTables t;
    t.push_back(12345);  // a table is found by its index, not at 0
    const int32_t idx = buildPrefixTable(t, 8, l.data(), alphabet);
    Stream s(w.finish());
    for (int want : sent) ASSERT_EQ(readSymbol(s.reader, t, idx), want) << "trial " << trial;
    EXPECT_FALSE(vp8lTruncated(s.reader));
  }
}

// --- reading codes from the stream ---

int32_t readCode(const std::string& bytes, int32_t alphabet, PrefixTables& t,
                 Vp8lBitReader* after = nullptr) {
  Stream s(bytes);
  std::vector<uint8_t> lengths(static_cast<size_t>(std::max(alphabet, 280)));
  const int32_t idx = readPrefixCode(s.reader, alphabet, lengths, t);
  if (after) *after = s.reader;
  return idx;
}

TEST(ReadPrefixCode, SimpleForms) {
  struct Case {
    std::vector<int> symbols;
    int32_t alphabet;
    std::string bits;  // symbols to decode
    std::vector<int> expect;
  } cases[] = {
      {{200}, 256, "", {200, 200}}, {{1}, 40, "", {1}},
      {{7, 7}, 256, "", {7, 7}},                                 // the same symbol twice is a one-symbol code
      {{3, 9}, 256, "01", {3, 9}},                               // the smaller symbol gets code 0
      {{9, 3}, 256, "10", {9, 3}},  {{5, 200}, 40, "", {5, 5}},  // a symbol outside the alphabet drops out
  };
  for (const Case& c : cases) {
    BitWriter w;
    putSimpleCode(w, c.symbols);
    const int64_t header = w.bitCount();
    for (char b : c.bits) w.put(b == '1', 1);
    PrefixTables t;
    Stream s(w.finish());
    std::vector<uint8_t> lengths(280);
    const int32_t idx = readPrefixCode(s.reader, c.alphabet, lengths, t);
    for (int want : c.expect) EXPECT_EQ(readSymbol(s.reader, t, idx), want);
    EXPECT_EQ(consumedBits(s.reader), header + static_cast<int64_t>(c.bits.size()));
  }
  BitWriter w;
  putSimpleCode(w, {100, 250});
  PrefixTables t;
  EXPECT_EQ(messageOf([&] { readCode(w.finish(), 40, t); }), "WebP: empty prefix code");
}

TEST(ReadPrefixCode, NormalFormRoundTrip) {
  std::vector<int> lengths(280, 0);
  lengths[0] = 1;
  lengths[65] = 2;
  lengths[256] = 3;
  lengths[279] = 3;
  BitWriter w;
  putNormalCode(w, lengths);
  const webptest::CanonicalCode code = canonicalCode(lengths);
  for (int s : {279, 0, 65, 256, 0}) putSymbol(w, code, s);
  Stream s(w.finish());
  std::vector<uint8_t> buf(280);
  PrefixTables t;
  const int32_t idx = readPrefixCode(s.reader, 280, buf, t);
  for (int want : {279, 0, 65, 256, 0}) EXPECT_EQ(readSymbol(s.reader, t, idx), want);
  EXPECT_FALSE(vp8lTruncated(s.reader));
}

// Code-length streams written with a 2-bit code-length code: 0 -> "00", 1 -> "01", 16 -> "10",
// 17 -> "11" (canonical order by symbol).
struct LengthStream {
  BitWriter w;
  LengthStream(int maxSymbolCodes = -1, int maxSymbolBitsK = 0) {
    w.put(0, 1);      // normal form
    w.put(9 - 4, 4);  // 9 code-length lengths: 17, 18, 0, 1, 2, 3, 4, 5, 16
    const int order[9] = {17, 18, 0, 1, 2, 3, 4, 5, 16};
    for (int sym : order) w.put(sym == 0 || sym == 1 || sym == 16 || sym == 17 ? 2 : 0, 3);
    if (maxSymbolCodes < 0) {
      w.put(0, 1);
    } else {
      w.put(1, 1);
      w.put(static_cast<uint32_t>(maxSymbolBitsK), 3);
      w.put(static_cast<uint32_t>(maxSymbolCodes - 2), 2 + 2 * maxSymbolBitsK);
    }
  }
  void sym(int s) {
    const int code = s == 0 ? 0 : s == 1 ? 1 : s == 16 ? 2 : 3;
    w.put((code >> 1) & 1, 1);
    w.put(code & 1, 1);
  }
};

// The lengths that readCodeLengths gives for a stream made by LengthStream.
std::vector<uint8_t> lengthsOf(const std::string& bytes, int32_t alphabet) {
  Stream st(bytes);
  readVp8lBits(st.reader, 1);
  readVp8lBits(st.reader, 4);
  uint8_t ll[19] = {};
  for (int sym : {17, 18, 0, 1, 2, 3, 4, 5, 16}) ll[sym] = static_cast<uint8_t>(readVp8lBits(st.reader, 3));
  std::vector<uint8_t> out(static_cast<size_t>(alphabet), 0);
  readCodeLengths(st.reader, ll, alphabet, out.data());
  return out;
}

TEST(ReadCodeLengths, RepeatsAndLimits) {
  {
    // 16 at the very start repeats the initial previous length 8; the count of codes read
    // (2 here) counts a repeat as one code.
    LengthStream s(2, 0);
    s.sym(16);
    s.w.put(1, 2);  // 4 times
    s.sym(1);
    EXPECT_EQ(lengthsOf(s.w.finish(), 6), (std::vector<uint8_t>{8, 8, 8, 8, 1, 0}));
  }
  {
    // As many codes as the alphabet holds is accepted; one more is refused.
    LengthStream ok(4, 0);
    for (int i = 0; i < 4; ++i) ok.sym(1);
    // 4 codes of length 1 over an alphabet of 4: over-subscribed, but the count itself passes.
    PrefixTables t;
    EXPECT_EQ(messageOf([&] { readCode(ok.w.finish(), 4, t); }), "WebP: bad prefix code");
    LengthStream bad(5, 0);
    EXPECT_EQ(messageOf([&] { readCode(bad.w.finish(), 4, t); }), "WebP: bad code lengths");
  }
  {
    // A zero run that passes the end of the alphabet.
    LengthStream s;
    s.sym(1);
    s.sym(1);
    s.sym(17);
    s.w.put(7, 3);  // 10 zeros over an alphabet of 8
    PrefixTables t;
    EXPECT_EQ(messageOf([&] { readCode(s.w.finish(), 8, t); }), "WebP: bad code lengths");
  }
  {
    // Two symbols of length 1, then zeros to the end: complete, and a stream ending exactly
    // after its last bit is not truncated; cutting the last byte is.
    LengthStream s;
    s.sym(1);
    s.sym(1);
    s.sym(17);
    s.w.put(3, 3);  // 6 zeros: alphabet of 8 done
    const std::string bytes = s.w.finish();
    PrefixTables t;
    Vp8lBitReader after;
    readCode(bytes, 8, t, &after);
    EXPECT_FALSE(vp8lTruncated(after));
    EXPECT_EQ(messageOf([&] { readCode(bytes.substr(0, bytes.size() - 1), 8, t); }),
              "WebP: truncated VP8L data");
  }
}

}  // namespace
}  // namespace mirsel
