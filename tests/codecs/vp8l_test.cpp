#include "codecs/vp8l.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "base/errors.h"
#include "codecs/webp_internal.h"
#include "webp_test_util.h"

namespace mirsel {
namespace {

using webptest::BitWriter;
using webptest::canonicalCode;
using webptest::putNormalCode;
using webptest::putSimpleCode;
using webptest::putSymbol;

std::string messageOfLossless(const std::function<void()>& fn) {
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
    EXPECT_EQ(messageOfLossless([&] { buildPrefixTable(t, 8, l.data(), static_cast<int32_t>(l.size())); }),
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
  EXPECT_EQ(messageOfLossless([&] { readCode(w.finish(), 40, t); }), "WebP: empty prefix code");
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
    EXPECT_EQ(messageOfLossless([&] { readCode(ok.w.finish(), 4, t); }), "WebP: bad prefix code");
    LengthStream bad(5, 0);
    EXPECT_EQ(messageOfLossless([&] { readCode(bad.w.finish(), 4, t); }), "WebP: bad code lengths");
  }
  {
    // A zero run that passes the end of the alphabet.
    LengthStream s;
    s.sym(1);
    s.sym(1);
    s.sym(17);
    s.w.put(7, 3);  // 10 zeros over an alphabet of 8
    PrefixTables t;
    EXPECT_EQ(messageOfLossless([&] { readCode(s.w.finish(), 8, t); }), "WebP: bad code lengths");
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
    EXPECT_EQ(messageOfLossless([&] { readCode(bytes.substr(0, bytes.size() - 1), 8, t); }),
              "WebP: truncated VP8L data");
  }
}

// --- lossless images ---

// Five codes of one group in the simple form.
void putGroup(BitWriter& w, std::vector<int> green, std::vector<int> red, std::vector<int> blue,
              std::vector<int> alpha, std::vector<int> distance = {0}) {
  putSimpleCode(w, std::move(green));
  putSimpleCode(w, std::move(red));
  putSimpleCode(w, std::move(blue));
  putSimpleCode(w, std::move(alpha));
  putSimpleCode(w, std::move(distance));
}

std::string vp8lChunk(int w, int h, const std::string& stream, uint32_t extraBits = 0) {
  const uint32_t v = static_cast<uint32_t>(w - 1) | (static_cast<uint32_t>(h - 1) << 14) | extraBits;
  return "\x2f" + webptest::le32(v) + stream;
}

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

TEST(Vp8lImage, SinglePixelWithoutPixelBits) {
  BitWriter w;
  w.put(0, 1);  // no transform
  w.put(0, 1);  // no cache
  w.put(0, 1);  // no meta image
  putGroup(w, {20}, {10}, {30}, {100});
  const std::string stream = w.finish();
  EXPECT_EQ(decodeVp8lStream(stream, 1, 1, {}, 0, 0), std::vector<uint32_t>{argb(100, 10, 20, 30)});
  // The alpha hint (bit 28) says opaque, but the decoded alpha stands.
  const Image img = decodeVp8l(vp8lChunk(1, 1, stream), {}, 0, 1000, 0, 0);
  EXPECT_EQ(img->data, (std::vector<uint8_t>{10, 20, 30, 100}));
}

TEST(Vp8lImage, ColourIndexingPacksAndExpands) {
  // Two colours: 8 pixels a byte; width 9 packs into 2 pixels and expands back to 9.
  BitWriter w;
  w.put(1, 1);
  w.put(3, 2);
  w.put(1, 8);  // 2 colours
  w.put(0, 1);  // colour table: no cache
  putGroup(w, {20, 5}, {10, 5}, {30, 5}, {255, 0});
  w.put(0xf, 4);  // entry 0: the larger symbol of each code
  w.put(0x0, 4);  // entry 1: delta (0, 5, 5, 5)
  w.put(0, 1);    // no more transforms
  w.put(0, 1);
  w.put(0, 1);
  putGroup(w, {141, 1}, {0}, {0}, {0});
  w.put(1, 1);  // 141 = indices 1,0,1,1,0,0,0,1
  w.put(0, 1);  // 1 = index 1
  const uint32_t e0 = argb(255, 10, 20, 30), e1 = argb(255, 15, 25, 35);
  EXPECT_EQ(decodeVp8lStream(w.finish(), 9, 1, {}, 0, 0),
            (std::vector<uint32_t>{e1, e0, e1, e1, e0, e0, e0, e1, e1}));
}

TEST(Vp8lImage, ColourIndexBeyondTheTableIsTransparentBlack) {
  struct Case {
    int colours;
    std::vector<int> green;  // packed indices of a 2 x 1 image
    std::vector<uint32_t> expect;
  } cases[] = {
      {20, {5, 200}, {0x06060606u, 0u}},  // no packing: index 200 of a 256-entry table
      {3, {7}, {0u, 0x02020202u}},        // 4 a byte: indices 3 and 1 of a 4-entry table
  };
  for (const Case& c : cases) {
    BitWriter w;
    w.put(1, 1);
    w.put(3, 2);
    w.put(static_cast<uint32_t>(c.colours - 1), 8);
    w.put(0, 1);
    putGroup(w, {1}, {1}, {1}, {1});  // every entry one more than the last in each byte
    w.put(0, 1);
    w.put(0, 1);
    w.put(0, 1);
    putGroup(w, c.green, {0}, {0}, {0});
    if (c.green.size() == 2) {
      w.put(0, 1);  // 5
      w.put(1, 1);  // 200
    }
    EXPECT_EQ(decodeVp8lStream(w.finish(), 2, 1, {}, 0, 0), c.expect) << c.colours;
  }
}

TEST(Vp8lImage, StreamFailures) {
  auto oneByOne = [](BitWriter& w) {
    w.put(0, 1);
    putGroup(w, {0}, {0}, {0}, {0});
  };
  struct Case {
    const char* name;
    std::function<void(BitWriter&)> build;
    const char* message;
  } cases[] = {
      {"predictor twice",
       [&](BitWriter& w) {
         for (int i = 0; i < 2; ++i) {
           w.put(1, 1);
           w.put(0, 2);
           w.put(0, 3);
           oneByOne(w);  // 1 x 1 block image
         }
       },
       "WebP: repeated VP8L transform"},
      {"cache bits 0",
       [](BitWriter& w) {
         w.put(0, 1);
         w.put(1, 1);
         w.put(0, 4);
       },
       "WebP: bad VP8L colour cache size"},
      {"cache bits 12",
       [](BitWriter& w) {
         w.put(0, 1);
         w.put(1, 1);
         w.put(12, 4);
       },
       "WebP: bad VP8L colour cache size"},
      {"literal bits missing",
       [](BitWriter& w) {
         w.put(0, 3);
         putGroup(w, {1, 2}, {0}, {0}, {0});
         // two pixels of 1 bit each would follow
       },
       "WebP: truncated VP8L data"},
  };
  for (const Case& c : cases) {
    BitWriter w;
    c.build(w);
    std::string bytes = w.finish();
    if (std::string(c.name) == "literal bits missing") {
      // Cut right after the codes so that the pixel bits are phantom.
      bytes = bytes.substr(0, static_cast<size_t>((w.bitCount() + 7) / 8));
      if (w.bitCount() % 8 == 0) bytes.pop_back();
    }
    EXPECT_EQ(messageOfLossless([&] { decodeVp8lStream(bytes, 2, 1, {}, 0, 0); }), c.message) << c.name;
  }
}

// An image without transforms or cache whose green code holds literals and reference symbols,
// all of one length (their count is a power of two).
struct RefImage {
  BitWriter w;
  webptest::CanonicalCode green;
  RefImage(std::vector<int> symbols, std::vector<int> distanceSymbols) {
    w.put(0, 3);
    int bits = 0;
    while ((1u << bits) < symbols.size()) ++bits;
    std::vector<int> lengths(280, 0);
    for (int s : symbols) lengths[static_cast<size_t>(s)] = bits;
    green = canonicalCode(lengths);
    putNormalCode(w, lengths);
    putSimpleCode(w, {0});
    putSimpleCode(w, {0});
    putSimpleCode(w, {255});
    putSimpleCode(w, std::move(distanceSymbols));
  }
  void put(int g) { putSymbol(w, green, g); }
};

TEST(Vp8lImage, BackwardReferenceDistances) {
  auto px = [](uint32_t g) { return argb(255, 0, g, 0); };
  {
    // Distance code 1 is the pixel above, code 2 the one to the left.
    RefImage img({10, 20, 257, 258}, {0, 1});  // 257, 258: lengths 2 and 3
    for (int g : {10, 20, 10}) img.put(g);
    img.put(258);
    img.w.put(0, 1);  // distance symbol 0: code 1
    img.put(20);
    img.put(257);
    img.w.put(1, 1);  // distance symbol 1: code 2
    EXPECT_EQ(
        decodeVp8lStream(img.w.finish(), 3, 3, {}, 0, 0),
        (std::vector<uint32_t>{px(10), px(20), px(10), px(10), px(20), px(10), px(20), px(20), px(20)}));
  }
  {
    // One pixel wide: code 4 maps to (-1, 1), which gives 0 and becomes distance 1.
    RefImage img({10, 20, 30, 257}, {3});
    img.put(20);
    img.put(30);
    img.put(257);
    EXPECT_EQ(decodeVp8lStream(img.w.finish(), 1, 4, {}, 0, 0),
              (std::vector<uint32_t>{px(20), px(30), px(30), px(30)}));
  }
  struct Case {
    int literalsBefore;
    int pixels;
    const char* message;
  } cases[] = {
      {0, 4, "WebP: bad VP8L backward reference"},  // nothing before it
      {2, 4, nullptr},                              // ends exactly on the last pixel
      {2, 3, "WebP: bad VP8L backward reference"},  // one past the end
  };
  for (const Case& c : cases) {
    RefImage img({10, 257}, {1});
    for (int i = 0; i < c.literalsBefore; ++i) img.put(10);
    img.put(257);
    const std::string bytes = img.w.finish();
    const std::string got = messageOfLossless([&] { decodeVp8lStream(bytes, 1, c.pixels, {}, 0, 0); });
    EXPECT_EQ(got, c.message ? c.message : "(no error)") << c.literalsBefore << " " << c.pixels;
  }
}

TEST(Vp8lImage, MetaImageGroupsAndRenumbering) {
  struct Case {
    int width, height;
    size_t tablesLeft;  // entries of the codes kept after decoding
  } cases[] = {
      {4, 2, 6 * 5 * 256},  // groups 0..5 kept
      {2, 2, 1 * 5 * 256},  // fewer pixels than groups: only the group in use keeps its tables
  };
  for (const Case& c : cases) {
    BitWriter w;
    w.put(0, 1);
    w.put(0, 1);
    w.put(1, 1);  // meta image
    w.put(0, 3);  // 4 x 4 blocks: a 1 x 1 meta image
    w.put(0, 1);
    putGroup(w, {5}, {0}, {0}, {0});  // naming group 5 (green byte)
    for (int g = 0; g <= 5; ++g) putGroup(w, {70 + g}, {1}, {2}, {3});
    const std::string bytes = w.finish();
    Vp8lDecoder dec;
    initVp8lBitReader(dec.reader, reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<int32_t>(bytes.size()));
    int32_t width = c.width;
    const Vp8lPixels px = readVp8lImage(dec, width, c.height, true, {}, 0, 0);
    EXPECT_EQ(std::vector<uint32_t>(px.begin(), px.end()),
              std::vector<uint32_t>(static_cast<size_t>(c.width * c.height), argb(3, 1, 75, 2)));
    EXPECT_EQ(dec.tables.size(), c.tablesLeft);
  }
}

TEST(Vp8lImage, ProgressEvery64Rows) {
  std::vector<int32_t> calls;
  ProgressFn record = [&](int32_t done, int32_t total) {
    EXPECT_EQ(total, 1000);
    calls.push_back(done);
  };
  {
    BitWriter w;
    w.put(0, 3);
    putGroup(w, {9}, {0}, {0}, {0});
    decodeVp8l(vp8lChunk(1, 256, w.finish()), record, 0, 1000, 0, 0);
    EXPECT_EQ(calls, (std::vector<int32_t>{225, 450, 675, 900, 1000}));
  }
  {
    // A reference that jumps from row 60 to row 70 reports at 70, then 64 rows later.
    calls.clear();
    RefImage img({9, 262}, {0});  // 262: lengths 9..12 with 2 extra bits
    for (int i = 0; i < 60; ++i) img.put(9);
    img.put(262);
    img.w.put(1, 2);  // length 10
    for (int i = 70; i < 256; ++i) img.put(9);
    decodeVp8lStream(img.w.finish(), 1, 256, record, 0, 1000);
    EXPECT_EQ(calls, (std::vector<int32_t>{246, 471, 696}));
  }
}

TEST(Vp8lImage, ChunkHeaderFailures) {
  BitWriter w;
  w.put(0, 3);
  putGroup(w, {0}, {0}, {0}, {0});
  const std::string stream = w.finish();
  struct Case {
    std::string payload;
    int width, height;
    const char* message;
  } cases[] = {
      {"\x2f\0\0\0", 0, 0, "WebP: bad VP8L signature"},
      {"\x2e" + webptest::le32(0) + stream, 0, 0, "WebP: bad VP8L signature"},
      {vp8lChunk(1, 1, stream, 1u << 29), 0, 0, "WebP: bad VP8L version"},
      {vp8lChunk(3, 2, stream), 2, 3, "WebP: VP8L image size does not match the container"},
      {vp8lChunk(3, 2, stream), 3, 2, "(no error)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOfLossless([&] { decodeVp8l(c.payload, {}, 0, 1000, c.width, c.height); }), c.message);
  }
}

}  // namespace
}  // namespace mirsel
