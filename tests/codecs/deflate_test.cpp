#include "codecs/deflate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "codecs/deflate_internal.h"
#include "codecs/inflate.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using namespace testsupport;

using testing::ElementsAre;
using testing::ElementsAreArray;

std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

std::string noiseBytes(size_t n, uint32_t seed) {
  std::string s;
  uint32_t x = seed;
  for (size_t i = 0; i < n; i++) s += static_cast<char>((x = x * 747796405u + 2891336453u) >> 24);
  return s;
}

std::string corpus(size_t size, uint32_t seed) {
  std::string s;
  uint32_t x = seed;
  auto rnd = [&] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
  while (s.size() < size) {
    switch (rnd() % 4) {
      case 0:
        for (int i = 0; i < 30; i++)
          s += "{\"x\": " + std::to_string(rnd() % 1000) + ", \"label\": \"part" +
               std::to_string(rnd() % 50) + "\"},\n";
        break;
      case 1:
        for (int i = 0; i < 2500; i++) s += static_cast<char>(rnd() & 0xFF);
        break;
      case 2:
        s.append(rnd() % 1500 + 1, static_cast<char>(rnd()));
        break;
      default: {
        std::string period;
        for (unsigned i = 0, p = rnd() % 9 + 1; i < p; i++) period += static_cast<char>('a' + rnd() % 26);
        for (unsigned i = 0, r = rnd() % 200; i < r; i++) s += period;
      }
    }
  }
  s.resize(size);
  return s;
}

// An independent reader of deflate streams that reports the tokens and blocks, so that tests can
// check the matcher's and the block coder's decisions.
struct TokDeflate {
  size_t pos;
  int len;  // 0 for a literal
  int dist;
  int lit;
  bool operator==(const TokDeflate&) const = default;
};
struct Blk {
  int type;
  bool final;
  int hlit = 0, hdist = 0, hclen = 0;
  size_t size = 0;  // bytes of output
};
struct Parsed {
  std::vector<TokDeflate> toks;
  std::vector<Blk> blocks;
  std::string out;
};

struct BitIn {
  std::string_view d;
  size_t bit = 0;
  int get(int n) {
    int v = 0;
    for (int i = 0; i < n; i++, bit++) {
      if (bit / 8 >= d.size()) throw std::runtime_error("past end");
      v |= ((static_cast<uint8_t>(d[bit / 8]) >> (bit % 8)) & 1) << i;
    }
    return v;
  }
};

// Canonical decoding, one bit at a time.
struct Code {
  std::map<std::pair<int, int>, int> codes;  // (length, code) -> symbol
  explicit Code(const std::vector<int>& lens) {
    int count[16] = {}, next[16] = {};
    for (int l : lens) count[l]++;
    count[0] = 0;
    for (int l = 1, code = 0; l < 16; l++) next[l] = code = (code + count[l - 1]) << 1;
    for (size_t i = 0; i < lens.size(); i++)
      if (lens[i]) codes[{lens[i], next[lens[i]]++}] = static_cast<int>(i);
  }
  int decode(BitIn& in) const {
    int code = 0;
    for (int l = 1; l < 16; l++) {
      code = (code << 1) | in.get(1);
      auto it = codes.find({l, code});
      if (it != codes.end()) return it->second;
    }
    throw std::runtime_error("bad code");
  }
};

Parsed parse(std::string_view raw) {
  static const int lbase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int lext[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  Parsed p;
  BitIn in{raw};
  for (;;) {
    Blk b;
    b.final = in.get(1);
    b.type = in.get(2);
    size_t start = p.out.size();
    if (b.type == 0) {
      in.bit = (in.bit + 7) / 8 * 8;
      int len = in.get(16);
      in.get(16);
      for (int i = 0; i < len; i++) p.out += static_cast<char>(in.get(8));
    } else {
      std::vector<int> lit(288), dist(30, 5);
      if (b.type == 1) {
        for (int i = 0; i < 288; i++) lit[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
      } else {
        b.hlit = in.get(5) + 257;
        b.hdist = in.get(5) + 1;
        b.hclen = in.get(4) + 4;
        std::vector<int> cl(19, 0);
        for (int i = 0; i < b.hclen; i++) cl[order[i]] = in.get(3);
        std::vector<int> all;
        while (static_cast<int>(all.size()) < b.hlit + b.hdist) {
          int s = Code(cl).decode(in);
          if (s < 16) all.push_back(s);
          if (s == 16) all.insert(all.end(), 3 + in.get(2), all.back());
          if (s == 17) all.insert(all.end(), 3 + in.get(3), 0);
          if (s == 18) all.insert(all.end(), 11 + in.get(7), 0);
        }
        lit.assign(all.begin(), all.begin() + b.hlit);
        dist.assign(all.begin() + b.hlit, all.end());
      }
      const Code litCode(lit), distCode(dist);
      for (;;) {
        int s = litCode.decode(in);
        if (s == 256) break;
        if (s < 256) {
          p.toks.push_back({p.out.size(), 0, 0, s});
          p.out += static_cast<char>(s);
          continue;
        }
        int len = lbase[s - 257] + in.get(lext[s - 257]);
        int ds = distCode.decode(in);
        int eb = ds < 4 ? 0 : ds / 2 - 1;
        int d = (ds < 4 ? ds + 1 : ((2 + ds % 2) << eb) + 1) + in.get(eb);
        p.toks.push_back({p.out.size(), len, d, -1});
        for (int i = 0; i < len; i++) p.out += p.out[p.out.size() - d];
      }
    }
    b.size = p.out.size() - start;
    p.blocks.push_back(b);
    if (b.final) break;
  }
  return p;
}

TEST(Deflate, PinnedBytes) {
  EXPECT_EQ(deflateRaw("", 0), bytes({0x01, 0x00, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(deflateRaw("", -3), bytes({0x01, 0x00, 0x00, 0xFF, 0xFF}));
  for (int level = 1; level <= 9; level++) EXPECT_EQ(deflateRaw("", level), bytes({0x03, 0x00})) << level;
  EXPECT_EQ(zlibStream("", 6), bytes({0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  const int header[] = {0x01, 0x01, 0x5E, 0x5E, 0x5E, 0x5E, 0x9C, 0xDA, 0xDA, 0xDA};
  for (int level = -1; level <= 12; level++) {
    std::string z = zlibCompress("abc", level);
    int want = header[std::clamp(level, 0, 9)];
    EXPECT_EQ(static_cast<uint8_t>(z[0]), 0x78) << level;
    EXPECT_EQ(static_cast<uint8_t>(z[1]), want) << level;
    EXPECT_EQ((0x7800 + want) % 31, 0);
    EXPECT_EQ(z.substr(z.size() - 4), bytes({0x02, 0x4D, 0x01, 0x27})) << level;  // Adler-32 of "abc"
  }
  // Level 0 cuts into stored pieces of 65535 bytes, only the last one final.
  std::string big(65536, 'q');
  std::string s = deflateRaw(big, 0);
  ASSERT_EQ(s.size(), 65536u + 10);
  EXPECT_EQ(s.substr(0, 5), bytes({0x00, 0xFF, 0xFF, 0x00, 0x00}));
  EXPECT_EQ(s.substr(65540, 6), bytes({0x01, 0x01, 0x00, 0xFE, 0xFF, 'q'}));
}

TEST(Deflate, Adler32) {
  EXPECT_EQ(adler32(""), 1u);
  EXPECT_EQ(adler32("Wikipedia"), 0x11E60398u);
  // Long enough for the sums to be reduced several times.
  // All bytes 0xFF give the largest sums; varied bytes, at every length up to a few blocks and from
  // an odd start, check the weighting of each byte.
  std::string varied;
  for (uint32_t x = 5; varied.size() < 100001;) x = x * 1103515245u + 12345u, varied += static_cast<char>(x >> 24);
  std::vector<std::string_view> inputs;
  std::string ff(100000, '\xFF');
  inputs.push_back(ff);
  inputs.push_back(std::string_view(varied).substr(1));
  for (size_t n = 1; n <= 70; n++) inputs.push_back(std::string_view(varied).substr(3, n));
  for (std::string_view in : inputs) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : in) a = (a + c) % 65521, b = (b + a) % 65521;
    EXPECT_EQ(adler32(in), (b << 16) | a) << in.size() << " bytes";
  }
}

// Each zlib stream inflates to its bytes with our inflate, with zlib through Python and with qpdf's
// zlib-flate. Each peer runs once for the whole table: a program start costs more than a stream.
struct PeerCase {
  std::string what;
  std::string z;
  const std::string* want;
};

void expectPeersInflate(const std::vector<PeerCase>& cases) {
  std::vector<std::string> files;
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(inflate(cases[i].z, true, nullptr, 0, kInflateMaxOutput) == *cases[i].want);
    files.push_back(scratchPath("ours" + std::to_string(i) + ".z"));
    ASSERT_TRUE(writeFile(files.back(), cases[i].z));
  }
  std::vector<std::string> python = {
      "/usr/bin/python3", "-c",
      "import sys, zlib\n"
      "for f in sys.argv[1:]:\n"
      "    open(f + '.py', 'wb').write(zlib.decompress(open(f, 'rb').read()))\n"};
  python.insert(python.end(), files.begin(), files.end());
  std::string out;
  ASSERT_EQ(runTool(python, out), 0) << out;
  std::vector<std::string> qpdf = {"/bin/sh", "-c",
                                   "for f do zlib-flate -uncompress < \"$f\" > \"$f.qpdf\" || exit 1; done", "sh"};
  qpdf.insert(qpdf.end(), files.begin(), files.end());
  ASSERT_EQ(runTool(qpdf, out), 0) << out;
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(readFile(files[i] + ".py") == *cases[i].want);
    EXPECT_TRUE(readFile(files[i] + ".qpdf") == *cases[i].want);
    for (const char* suffix : {"", ".py", ".qpdf"}) std::remove((files[i] + suffix).c_str());
  }
}

TEST(Deflate, OursInflateWithZlibAndQpdf) {
  struct Input {
    const char* what;
    std::string data;
  };
  const Input inputs[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"mixed corpus", corpus(250000, 99)},
      {"equal bytes", std::string(100000, 'e')},
      {"noise", corpus(0, 1) + noiseBytes(70000, 5)},
  };
  std::vector<PeerCase> cases;
  for (const Input& input : inputs)
    for (int level = 0; level <= 9; level++)
      cases.push_back({std::string(input.what) + " level " + std::to_string(level), zlibStream(input.data, level),
                       &input.data});
  expectPeersInflate(cases);
}

TEST(Deflate, BlocksCoverAtMost65535Bytes) {
  std::string data(100000, 'r');
  Parsed p = parse(deflateRaw(data, 6));
  EXPECT_EQ(p.out, data);
  ASSERT_GE(p.blocks.size(), 2u);
  for (size_t i = 0; i < p.blocks.size(); i++) {
    EXPECT_LE(p.blocks[i].size, 65535u);
    EXPECT_EQ(p.blocks[i].final, i + 1 == p.blocks.size());
  }
  EXPECT_EQ(p.toks[0], (TokDeflate{0, 0, 0, 'r'}));
  for (size_t i = 1; i < p.toks.size(); i++) EXPECT_EQ(p.toks[i].dist, 1);
  // The mixed corpus too, at every level.
  std::string mixed = corpus(200000, 3);
  for (int level : {1, 4, 6, 9}) {
    Parsed q = parse(deflateRaw(mixed, level));
    EXPECT_TRUE(q.out == mixed);
    for (const Blk& b : q.blocks) EXPECT_LE(b.size, 65535u);
  }
}

TEST(Deflate, LazyMatching) {
  // At the start of the third piece "abcde" matches 5 bytes; one byte on, "bcdefghij" matches 9.
  const std::string data = "abcde#bcdefghij!abcdefghij?";
  const size_t pos = 16;
  auto at = [&](const Parsed& p) {
    std::vector<TokDeflate> v;
    for (const TokDeflate& t : p.toks)
      if (t.pos >= pos) v.push_back(t);
    return v;
  };
  for (int level : {4, 6, 9})
    EXPECT_THAT(at(parse(deflateRaw(data, level))),
                ElementsAre(TokDeflate{16, 0, 0, 'a'}, TokDeflate{17, 9, 11, -1}, TokDeflate{26, 0, 0, '?'}))
        << level;
  for (int level : {1, 2, 3})
    EXPECT_THAT(at(parse(deflateRaw(data, level))),
                ElementsAre(TokDeflate{16, 5, 16, -1}, TokDeflate{21, 5, 11, -1}, TokDeflate{26, 0, 0, '?'}))
        << level;
}

TEST(Deflate, ThreeByteMatchesOnlyWithin4096) {
  std::string filler;
  uint32_t x = 1;
  for (int i = 0; i < 5000; i++) filler += static_cast<char>('0' + (x = x * 1103515245u + 12345u) % 10);
  struct Case {
    std::string head, tail;
    bool match;
  } cases[] = {
      {"xyz", "xyz", false},
      {"wxyz", "wxyz", true},
  };
  for (const Case& c : cases) {
    std::string data = c.head + filler + c.tail;
    Parsed p = parse(deflateRaw(data, 9));
    ASSERT_EQ(p.out, data);
    const TokDeflate& last = p.toks.back();
    if (c.match) {
      EXPECT_EQ(last, (TokDeflate{data.size() - 4, 4, static_cast<int>(data.size() - 4), -1}));
    } else {
      EXPECT_EQ(last, (TokDeflate{data.size() - 1, 0, 0, 'z'}));
      EXPECT_EQ(p.toks[p.toks.size() - 3], (TokDeflate{data.size() - 3, 0, 0, 'x'}));
    }
    // Within 4096 bytes the three bytes are a match.
    std::string near = c.head + filler.substr(0, 4000) + c.tail;
    EXPECT_GT(parse(deflateRaw(near, 9)).toks.back().len, 0);
  }
}

TEST(Deflate, BlockCodingChoice) {
  // Every 3-byte string of a 16-letter de Bruijn sequence occurs once: no matches, skewed literals.
  std::string db;
  {
    std::vector<int> a(3 * 16, 0);
    std::function<void(int, int)> gen = [&](int t, int p) {
      if (t > 3) {
        if (3 % p == 0)
          for (int j = 1; j <= p; j++) db += static_cast<char>('a' + a[j]);
      } else {
        a[t] = a[t - p];
        gen(t + 1, p);
        for (int j = a[t - p] + 1; j < 16; j++) a[t] = j, gen(t + 1, t);
      }
    };
    gen(1, 1);
  }
  ASSERT_EQ(db.size(), 4096u);
  Parsed p = parse(deflateRaw(db, 6));
  ASSERT_EQ(p.blocks.size(), 1u);
  EXPECT_EQ(p.blocks[0].type, 2);
  EXPECT_EQ(p.blocks[0].hdist, 2);  // distance symbols 0 and 1 sent with length 1
  for (const TokDeflate& t : p.toks) EXPECT_EQ(t.len, 0);

  const std::string noise = noiseBytes(3000, 9);
  Parsed q = parse(deflateRaw(noise, 6));
  ASSERT_EQ(q.blocks.size(), 1u);
  EXPECT_EQ(q.blocks[0].type, 0);
  EXPECT_EQ(q.out, noise);

  Parsed r = parse(deflateRaw("hello hello hello", 6));
  EXPECT_EQ(r.blocks[0].type, 1);
}

TEST(Deflate, HuffmanLengths) {
  uint32_t fib[20];
  fib[0] = fib[1] = 1;
  for (int i = 2; i < 20; i++) fib[i] = fib[i - 1] + fib[i - 2];
  std::vector<uint8_t> l = huffmanLengths(fib, 20, 15);
  EXPECT_THAT(l, ElementsAre(15, 15, 15, 15, 15, 15, 15, 15, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1));
  double kraft = 0;
  for (uint8_t v : l) kraft += std::ldexp(1.0, -v);
  EXPECT_DOUBLE_EQ(kraft, 1.0);

  struct Case {
    std::vector<uint32_t> freq;
    int max;
    std::vector<uint8_t> lengths;
  } cases[] = {
      {{0, 0, 0, 0}, 7, {1, 1, 0, 0}},
      {{0, 0, 5, 0}, 7, {1, 0, 1, 0}},
      {{7, 0, 0, 9}, 7, {1, 0, 0, 1}},
      {{1, 1, 1, 1}, 7, {2, 2, 2, 2}},
      // Equal weights: the leaf is taken before the internal node of the same weight.
      {{1, 1, 2}, 7, {2, 2, 1}},
      {{2, 1, 1, 2}, 7, {2, 2, 2, 2}},
      {{1, 2, 4, 8, 16, 32, 64, 128, 256}, 4, {4, 4, 4, 4, 4, 4, 4, 4, 1}},
  };
  for (const Case& c : cases)
    EXPECT_THAT(huffmanLengths(c.freq.data(), static_cast<int>(c.freq.size()), c.max),
                ElementsAreArray(c.lengths));
  std::vector<uint32_t> many(300, 1);
  EXPECT_THROW(huffmanLengths(many.data(), 300, 8), std::logic_error);
}

TEST(Deflate, CanonicalCodesAndRle) {
  EXPECT_THAT(canonicalCodes({2, 1, 3, 3}), ElementsAre(0b01, 0b0, 0b011, 0b111));
  using P = std::pair<uint8_t, uint8_t>;
  struct Case {
    std::vector<uint8_t> lengths;
    std::vector<P> rle;
  } cases[] = {
      {{5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{5, 0}, {16, 1}, {18, 1}}},
      {{5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{5, 0}, {16, 1}, {17, 7}}},
      {{0, 0, 3, 3, 3}, {{0, 0}, {0, 0}, {3, 0}, {3, 0}, {3, 0}}},
      {{4, 4, 4, 4, 4, 4, 4, 4, 4}, {{4, 0}, {16, 3}, {4, 0}, {4, 0}}},
      {std::vector<uint8_t>(140, 0), {{18, 127}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) EXPECT_THAT(rleCodeLengths(c.lengths), ElementsAreArray(c.rle));
}

TEST(Deflate, Progress) {
  std::string data = corpus(200000, 5);
  std::vector<std::pair<int, int>> calls;
  deflateRaw(data, 1, [&](int32_t d, int32_t t) { calls.push_back({d, t}); });
  ASSERT_GE(calls.size(), 3u);
  EXPECT_GE(calls[0].first, 65536);
  EXPECT_LT(calls[0].first, 65536 + 258);
  for (size_t i = 1; i + 1 < calls.size(); i++) {
    EXPECT_GE(calls[i].first - calls[i - 1].first, 65536);
    EXPECT_LT(calls[i].first - calls[i - 1].first, 65536 + 258);
  }
  for (auto [d, t] : calls) EXPECT_EQ(t, 200000);
  EXPECT_EQ(calls.back(), (std::pair{200000, 200000}));

  calls.clear();
  deflateRaw(data.substr(0, 1000), 6, [&](int32_t d, int32_t t) { calls.push_back({d, t}); });
  EXPECT_THAT(calls, ElementsAre(std::pair{1000, 1000}));
  calls.clear();
  deflateRaw(data, 0, [&](int32_t d, int32_t t) { calls.push_back({d, t}); });
  EXPECT_TRUE(calls.empty());
  EXPECT_THROW(deflateString(data, 6,
                             [](int32_t d, int32_t) {
                               if (d > 100000) throw OpStopped();
                             }),
               OpStopped);
}

// ---------------------------------------------------------------------------------------------
// Searching on worker threads

// Lines of words between runs of one character hundreds to thousands of bytes long.
std::string textWithRuns(size_t n) {
  static const char* words[] = {"spindle", "feed", "plunge", "ramp", "tab", "onion", "skin", "stock"};
  std::string s;
  uint32_t x = 17;
  auto rnd = [&] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
  while (s.size() < n) {
    for (unsigned i = 0, k = rnd() % 40; i < k; i++) s += std::string(words[rnd() % 8]) + (rnd() % 9 ? " " : ".\n");
    s.append(200 + rnd() % 3000, " -=*"[rnd() % 4]);
  }
  s.resize(n);
  return s;
}

// Inputs that start the parse of a slice differently: noise (no matches), equal bytes and a short
// period (only maximal matches, which a parse begun at another byte may never fall into step
// with), text with long runs, and the mixed corpus.
std::vector<std::pair<std::string, std::string>> threadingInputs(size_t n) {
  std::string period;
  while (period.size() < n) period += "G1 X";
  period.resize(n);
  return {{"noise", noiseBytes(n, 3)},
          {"equal bytes", std::string(n, '\0')},
          {"period four", period},
          {"text with runs", textWithRuns(n)},
          {"mixed corpus", corpus(n, 8)}};
}

// The levels the threaded searches are compared at: one of each kind of search (greedy, lazy, lazy
// with the long-prefix chains and the short walk, the longest chains) in every run, all nine in the
// sweep.
std::vector<int> levelsCompared(bool all) {
  return all ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} : std::vector<int>{1, 4, 6, 9};
}

std::string differenceAt(const std::string& got, const std::string& want) {
  if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
  return "first difference at byte " +
         std::to_string(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
}

TEST(Deflate, WorkerThreadsWriteTheSerialBytes) {
  const DeflateThreads setups[] = {{3, 65536}, {2, 20000}, {5, 100003}};
  const std::vector<int> levels = levelsCompared(sweepRounds(0, 1));
  for (const auto& [what, data] : threadingInputs(300000)) {
    for (int level : levels) {
      const std::string serial = deflateRawThreads(data, level, {});
      for (const DeflateThreads& t : setups) {
        SCOPED_TRACE(what + " level " + std::to_string(level) + ", " + std::to_string(t.workers) + " workers, slices of " +
                     std::to_string(t.sliceBytes));
        const std::string got = deflateRawThreads(data, level, t);
        ASSERT_TRUE(got == serial) << differenceAt(got, serial);
      }
    }
  }
}

// Level 6 walks a quarter of the chain to beat a pending match of 8 bytes or more. At a slice's
// start the worker's parse holds no match where the true one holds one of 10 bytes, so the worker's
// search walks the whole chain and finds a longer match than the short walk reaches: the calling
// thread must search again rather than take it.
TEST(Deflate, WorkerSearchesWithAnotherWalk) {
  const size_t slice = 20000;
  std::string data = noiseBytes(8000, 41) + "wertyuiopASDFGH!";
  for (int i = 0; i < 40; i++) data += "wert" + noiseBytes(20, 100 + i);
  data += "qwertyuiopZ" + noiseBytes(300, 42);
  data += noiseBytes(slice - 1 - data.size(), 43) + "qwertyuiopASDFGH?" + noiseBytes(5000, 44);
  const std::string serial = deflateRawThreads(data, 6, {});
  const Parsed p = parse(serial);
  ASSERT_TRUE(p.out == data);
  // The serial parse takes the pending match: the longer one lies beyond the short walk.
  const int distance = static_cast<int>(slice - 1 - data.find("qwertyuiopZ"));
  EXPECT_THAT(p.toks, testing::Contains(TokDeflate{slice - 1, 10, distance, -1}));
  const std::string got = deflateRawThreads(data, 6, {2, slice});
  EXPECT_TRUE(got == serial) << differenceAt(got, serial);
}

// Inputs ending at, just before and just after the end of a slice; slices of the window's size.
TEST(Deflate, WorkerThreadsAtSliceEnds) {
  const size_t slice = 32768;
  const std::string mixed = corpus(3 * slice + 300, 12);
  const std::vector<int> levels = levelsCompared(sweepRounds(0, 1));
  for (size_t size : {slice + 1, slice + 2, slice + 258, 2 * slice - 1, 2 * slice, 2 * slice + 1, 3 * slice + 300}) {
    const std::string data = mixed.substr(0, size);
    for (int level : levels) {
      SCOPED_TRACE(std::to_string(size) + " bytes, level " + std::to_string(level));
      const std::string serial = deflateRawThreads(data, level, {});
      const std::string got = deflateRawThreads(data, level, {2, slice});
      ASSERT_TRUE(got == serial) << differenceAt(got, serial);
    }
  }
}

// deflateRaw switches to worker threads at 1 MiB (when the machine has two processors or more); the
// bytes stay those of the serial search, and zlib reads them, on each side of the threshold.
TEST(Deflate, AroundTheThreadingThreshold) {
  const size_t mib = size_t{1} << 20;
  const std::string mixed = corpus(mib + 300000, 31);
  const std::vector<int> levels = levelsCompared(sweepRounds(0, 1));
  for (size_t size : {mib - 1, mib, mib + 1, mib + 300000}) {
    const std::string data = mixed.substr(0, size);
    for (int level : levels) {
      SCOPED_TRACE(std::to_string(size) + " bytes, level " + std::to_string(level));
      const std::string serial = deflateRawThreads(data, level, {});
      const std::string got = deflateRaw(data, level);
      ASSERT_TRUE(got == serial) << differenceAt(got, serial);
    }
  }
  std::vector<PeerCase> cases;
  for (int level : levels) cases.push_back({"level " + std::to_string(level), zlibStream(mixed, level), &mixed});
  expectPeersInflate(cases);
}

TEST(Deflate, WorkerThreadsLeaveProgressToTheCaller) {
  const std::string data = corpus(size_t{3} << 20, 21);
  std::vector<std::pair<int, int>> serial;
  deflateRawThreads(data, 6, {}, [&](int32_t d, int32_t t) { serial.push_back({d, t}); });
  ASSERT_GE(serial.size(), 40u);
  const DeflateThreads threaded = {3, size_t{1} << 18};
  std::vector<std::pair<int, int>> calls;
  std::set<std::thread::id> threads;
  auto record = [&](int32_t d, int32_t t) {
    calls.push_back({d, t});
    threads.insert(std::this_thread::get_id());
  };
  deflateRawThreads(data, 6, threaded, record);
  EXPECT_EQ(calls, serial);
  calls.clear();
  deflateRaw(data, 6, record);
  EXPECT_EQ(calls, serial);
  EXPECT_EQ(threads, std::set{std::this_thread::get_id()});

  // Stopping from the callback stops the workers too, and the next compression runs as before.
  EXPECT_THROW(deflateRawThreads(data, 6, threaded,
                                 [](int32_t d, int32_t) {
                                   if (d > (1 << 20)) throw OpStopped();
                                 }),
               OpStopped);
  EXPECT_TRUE(deflateRawThreads(data, 4, threaded) == deflateRawThreads(data, 4, {}));
}

TEST(Deflate, LevelsAreClamped) {
  std::string data = corpus(50000, 11);
  EXPECT_EQ(deflateRaw(data, 12), deflateRaw(data, 9));
  EXPECT_EQ(deflateRaw(data, -3), deflateRaw(data, 0));
  // Higher levels never lose to level 1 on text.
  EXPECT_LE(deflateRaw(data, 9).size(), deflateRaw(data, 1).size());
}

}  // namespace
}  // namespace mirsel
