/*
 * Tests the decompression of raw deflate and zlib streams, whole into a string, in pieces to a
 * sink, and side by side through inflateFlushed. Input comes from two sources: real compressors
 * run as commands over scratch files, and a small bit writer that builds blocks by hand, including
 * ones no normal compressor writes. Accepted streams are compared with the exact original data and
 * refused ones with the exact message. For the side-by-side reader, plain in-order inflate serves
 * as the reference on damaged or awkward streams. The commands need python3, gzip, pigz and
 * libdeflate-gzip on the machine.
 */
#include "codecs/inflate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "base/errors.h"
#include "codecs/deflate.h"
#include "codecs/inflate_internal.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using namespace testsupport;

// Runs a fixed command line (its only variable parts are our own scratch paths).
void run(const std::string& cmd) {
  // A fatal assertion leaves only this function, and the calling test goes on with whatever output
  // file exists. It also requires the function to return void.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Deterministic data that exercises every kind of block and match: JSON-like text, incompressible
// noise (stored blocks), long runs (distance 1, length 258) and short periods (distances 2 to 7).
std::string corpusInflate(size_t size) {
  std::string s;
  uint32_t x = 12345;
  // The comma expression first advances x, then returns 15 of its upper bits. The low bits of such
  // a generator repeat after very few steps, so rnd() % 4 on them would give a poor mix.
  auto rnd = [&] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
  while (s.size() < size) {
    switch (rnd() % 4) {
      case 0:
        for (int i = 0; i < 40; i++) {
          s += "{\"id\": " + std::to_string(rnd()) + ", \"name\": \"item" + std::to_string(rnd() % 97) +
               "\", \"tags\": [\"a\", \"b\"], \"ok\": " + (rnd() % 2 ? "true" : "false") + "},\n";
        }
        break;
      case 1:
        for (int i = 0; i < 3000; i++) s += static_cast<char>(rnd() & 0xFF);
        break;
      case 2:
        s.append(rnd() % 2000 + 1, static_cast<char>(rnd()));
        break;
      default: {
        std::string period;
        // p and r are drawn once in the loop's first clause, not on each pass. The period has 1 to
        // 7 letters and is repeated 0 to 299 times.
        for (unsigned i = 0, p = rnd() % 7 + 1; i < p; i++) period += static_cast<char>('a' + rnd() % 26);
        for (unsigned i = 0, r = rnd() % 300; i < r; i++) s += period;
      }
    }
  }
  // Each round appends a whole stretch and can overshoot, so the surplus is cut to give exactly
  // size bytes.
  s.resize(size);
  return s;
}

std::string hexInflate(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// The plain call for tests that care about neither progress nor size: no callback, a size hint of
// 0 and the largest output cap.
std::string inflateAll(std::string_view data, bool zlib) {
  return inflate(data, zlib, nullptr, 0, kInflateMaxOutput);
}

TEST(Inflate, StreamsOfOtherCompressorsInflateExactly) {
  const std::string text = corpusInflate(300000);
  const std::string in = scratchPath("corpus.bin");
  writeFile(in, text);
  // A gzip file is read as raw deflate by skipping its header. Its trailer stays at the end of the
  // input, which works because decoding stops after the final block.
  struct Case {
    std::string name;
    std::string cmd;  // writes the compressed form of `in` to `out`
    bool zlib;
    size_t skip;  // header bytes to drop before the raw stream
  };
  std::vector<Case> cases;
  for (int level = 0; level <= 9; level++) {
    std::string l = std::to_string(level);
    cases.push_back({"python zlib level " + l,
                     "/usr/bin/python3 -c \"import sys,zlib; d=open(sys.argv[1],'rb').read(); "
                     "open(sys.argv[2],'wb').write(zlib.compress(d," +
                         l + "))\" IN OUT",
                     true, 0});
    cases.push_back(
        {"python raw deflate level " + l,
         "/usr/bin/python3 -c \"import sys,zlib; d=open(sys.argv[1],'rb').read(); "
         "c=zlib.compressobj(" +
             l + ",zlib.DEFLATED,-15); open(sys.argv[2],'wb').write(c.compress(d)+c.flush())\" IN OUT",
         false, 0});
  }
  // Without a stored name the gzip header is exactly 10 bytes.
  for (const char* l : {"1", "6", "9"}) {
    cases.push_back({std::string("gzip -") + l, std::string("gzip -n -") + l + " -c < IN > OUT", false, 10});
    cases.push_back(
        {std::string("pigz -") + l, std::string("pigz -n -p 2 -") + l + " -c < IN > OUT", false, 10});
    cases.push_back(
        {std::string("pigz -z -") + l, std::string("pigz -z -p 2 -") + l + " -c < IN > OUT", true, 0});
    cases.push_back({std::string("libdeflate-gzip -") + l,
                     std::string("libdeflate-gzip -n -") + l + " -c < IN > OUT", false, 10});
  }
  cases.push_back({"libdeflate-gzip -12", "libdeflate-gzip -n -12 -c < IN > OUT", false, 10});
  cases.push_back({"pigz -11 (zopfli)", "head -c 40000 IN | pigz -n -11 -c > OUT", false, 10});
  cases.push_back({"flushed python stream with empty stored blocks",
                   "/usr/bin/python3 -c \"import sys,zlib; d=open(sys.argv[1],'rb').read(); "
                   "c=zlib.compressobj(6); o=b''.join(c.compress(d[i:i+7000])+c.flush(zlib.Z_FULL_FLUSH) "
                   "for i in range(0,len(d),7000)); open(sys.argv[2],'wb').write(o+c.flush())\" IN OUT",
                   true, 0});
  const std::string out = scratchPath("stream.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cmd = c.cmd;
    // Only the first match is replaced, so a command must not contain a capital IN or OUT ahead of
    // its placeholder. OUT is searched after the input path has been put in, so that path must not
    // contain it either.
    cmd.replace(cmd.find("IN"), 2, in);
    cmd.replace(cmd.find("OUT"), 3, out);
    run(cmd);
    std::string stream = readFile(out);
    ASSERT_GT(stream.size(), c.skip);
    // The zopfli command packs only the first 40000 bytes, and its name is what tells this line
    // so.
    std::string expect = c.name.find("zopfli") != std::string::npos ? text.substr(0, 40000) : text;
    // The parity of the name's length varies the size hint across the cases: "gzip -1" has 7
    // characters and gets 0, "pigz -z -1" has 10 and gets the exact size. The result must not
    // depend on it.
    std::string got = inflate(std::string_view(stream).substr(c.skip), c.zlib, nullptr,
                              c.name.size() % 2 ? 0 : static_cast<int64_t>(expect.size()), kInflateMaxOutput);
    EXPECT_TRUE(got == expect) << "sizes " << got.size() << " " << expect.size();
  }
}

// Writes fields least significant bit first, and Huffman codes most significant bit first.
struct BitsInflate {
  // acc holds the n bits not yet written out, and n is between 0 and 7 whenever a call returns.
  // The calls return the writer itself, so a block reads as one chain: put(1, 1).put(1,
  // 2).fixedLit(256) is a final, empty fixed block and gives the bytes 03 00.
  std::string out;
  uint32_t acc = 0;
  int n = 0;
  BitsInflate& put(uint32_t v, int count) {
    for (int i = 0; i < count; i++) {
      acc |= ((v >> i) & 1u) << n;
      if (++n == 8) out += static_cast<char>(acc), acc = 0, n = 0;
    }
    return *this;
  }
  // Going from the top bit down reverses the order used by put: code(30, 5) sends 1, 1, 1, 1, 0.
  BitsInflate& code(uint32_t c, int len) {
    for (int i = len - 1; i >= 0; i--) put((c >> i) & 1u, 1);
    return *this;
  }
  // The four ranges of deflate's fixed literal/length code. 'a' is 97 and becomes 0x30 + 97 = 0x91
  // in 8 bits; 257 becomes 1 in 7 bits; 285 becomes 0xC5 in 8 bits. Symbols 286 and 287 also get
  // codes here, though they stand for no length, which the failure tests use.
  BitsInflate& fixedLit(int sym) {
    if (sym < 144) return code(0x30 + sym, 8);
    if (sym < 256) return code(0x190 + sym - 144, 9);
    if (sym < 280) return code(sym - 256, 7);
    return code(0xC0 + sym - 280, 8);
  }
  // The last partial byte is filled up with zero bits. The writer's state does not change, so more
  // bits may still be added afterwards.
  std::string bytes() const { return n ? out + static_cast<char>(acc) : out; }
};

// Canonical codes of a list of code lengths, as the decoder must assign them.
std::vector<uint32_t> canonical(const std::vector<int>& lens) {
  int count[16] = {};
  for (int l : lens) count[l]++;
  // Absent symbols have length 0 and must not count, or they would shift the first code of each
  // length.
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  // The first code of a length follows the last code of the length before, with one bit added.
  // Lengths {2, 1, 2} give next[1] = 0 and next[2] = (0 + 1) << 1 = 2, so the symbols get 10, 0
  // and 11. Lengths must stay within 0 to 15.
  for (int l = 1; l < 16; l++) next[l] = code = (code + count[l - 1]) << 1;
  std::vector<uint32_t> codes(lens.size());
  for (size_t i = 0; i < lens.size(); i++)
    if (lens[i]) codes[i] = next[lens[i]]++;
  return codes;
}

// A dynamic block header: all 19 code-length code lengths given, then the code-length items
// (symbol, extra value) that follow.
void dynamicHeader(BitsInflate& b, bool final, int hlit, int hdist, const std::vector<int>& clLens,
                   const std::vector<std::pair<int, int>>& items) {
  // The order in which deflate sends the lengths of the code-length code. A changed entry would
  // give lengths to the wrong symbols.
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  // The counts are sent less their minimum: 257 literal lengths as 0, 32 distance lengths as 31,
  // and all 19 code-length lengths as 15, since that field starts at 4.
  b.put(final, 1).put(2, 2).put(hlit - 257, 5).put(hdist - 1, 5).put(15, 4);
  for (int i = 0; i < 19; i++) b.put(clLens[order[i]], 3);
  std::vector<uint32_t> codes = canonical(clLens);
  for (auto [sym, extra] : items) {
    b.code(codes[sym], clLens[sym]);
    // The extra value is what goes into the stream, not the run length. Symbol 18 starts at 11
    // zeros, so {18, 127} stands for 138 of them.
    if (sym == 16) b.put(extra, 2);
    if (sym == 17) b.put(extra, 3);
    if (sym == 18) b.put(extra, 7);
  }
}

// A dynamic header sending every length as a plain code-length symbol of 4 bits; returns the
// literal/length and distance codes.
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> simpleDynamic(BitsInflate& b, bool final,
                                                                      const std::vector<int>& lit,
                                                                      const std::vector<int>& dist) {
  // Sixteen codes of 4 bits fill the code exactly, so each length 0 to 15 is sent as its own value
  // in 4 bits. The repeat symbols 16 to 18 stay unused, and one item is written for each length.
  std::vector<int> cl(19, 0);
  for (int i = 0; i < 16; i++) cl[i] = 4;
  std::vector<std::pair<int, int>> items;
  for (int l : lit) items.push_back({l, 0});
  for (int l : dist) items.push_back({l, 0});
  dynamicHeader(b, final, static_cast<int>(lit.size()), static_cast<int>(dist.size()), cl, items);
  return {canonical(lit), canonical(dist)};
}

// Symbols not listed get length 0 and so have no code. Each listed symbol must be below n.
std::vector<int> lengthsWith(size_t n, std::initializer_list<std::pair<int, int>> set) {
  std::vector<int> v(n, 0);
  for (auto [sym, len] : set) v[sym] = len;
  return v;
}

// Each row builds a stream that goes wrong in one way and names the exact message. Rows that look
// alike show at which stage an error is found: while the code tables are built, while a code is
// read, or once its symbol is known.
TEST(Inflate, EveryFailureMessage) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    bool zlib;
    const char* message;
  };
  const Case cases[] = {
      {"empty raw input", [] { return std::string(); }, false, "empty deflate stream"},
      {"empty zlib input", [] { return std::string(); }, true, "empty deflate stream"},
      {"zeros decode as literals for ever",
       [] {
         // Literal 0 has the code 0 and the end of block has 1. Bits past the end of the input
         // read as zero, so without a check the decoder would produce zero bytes without end.
         BitsInflate b;
         simpleDynamic(b, true, lengthsWith(257, {{0, 1}, {256, 1}}), {0});
         return b.bytes();
       },
       false, "truncated deflate stream"},
      {"stored block without its LEN", [] { return hexInflate({0x01}); }, false, "truncated stored block"},
      {"stored block shorter than LEN",
       [] {
         // LEN is 5 and NLEN its proper complement, but only two bytes follow.
         return hexInflate({0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'});
       },
       false, "truncated stored block"},
      {"zlib stream with header only",
       [] {
         // Nothing is left after the two header bytes. The zero bits read there look like the
         // start of a stored block, whose LEN is then missing, hence a different message from that
         // for an input with no bytes at all.
         return hexInflate({0x78, 0x9C});
       },
       true, "truncated stored block"},
      {"block type 3", [] { return hexInflate({0x07}); }, false, "bad block type"},
      {"repeat first",
       [] {
         // Symbol 16 repeats the length before it, and here it is the very first item.
         BitsInflate b;
         dynamicHeader(b, true, 257, 1, lengthsWith(19, {{16, 1}, {0, 1}}), {{16, 0}});
         return b.bytes();
       },
       false, "repeat with no previous"},
      {"zero run past HLIT + HDIST",
       [] {
         // Two runs of 138 zeros make 276 lengths, while only 257 + 1 = 258 are announced.
         BitsInflate b;
         dynamicHeader(b, true, 257, 1, lengthsWith(19, {{18, 1}, {0, 1}}), {{18, 127}, {18, 127}});
         return b.bytes();
       },
       false, "code lengths overrun"},
      {"over-subscribed code-length code",
       [] {
         // Three symbols can't share the two codes that one bit offers.
         BitsInflate b;
         dynamicHeader(b, true, 257, 1, lengthsWith(19, {{0, 1}, {1, 1}, {2, 1}}), {});
         return b.bytes();
       },
       false, "bad code lengths"},
      {"over-subscribed literal code",
       [] {
         BitsInflate b;
         simpleDynamic(b, true, lengthsWith(257, {{0, 1}, {1, 1}, {256, 1}}), {1});
         return b.bytes();
       },
       false, "bad code lengths"},
      {"code-length code without codes",
       [] {
         // A code-length code with no symbols passes the table check. The error comes only when
         // the first length has to be read with it.
         BitsInflate b;
         dynamicHeader(b, true, 257, 1, std::vector<int>(19, 0), {});
         return b.bytes();
       },
       false, "bad huffman code"},
      {"fixed distance code 30",
       [] {
         // The fixed distance code has no symbol for code 30, so this fails as an unknown code.
         // The dynamic table further down does define a symbol 30, which fails later and with
         // another message.
         BitsInflate b;
         b.put(1, 1).put(1, 2).fixedLit('a').fixedLit(257).code(30, 5);
         return b.bytes();
       },
       false, "bad huffman code"},
      {"literal code missing from an incomplete code",
       [] {
         // Two codes of 2 bits use 00 and 01 only. Such an incomplete code is accepted, and the
         // error appears when a stream uses one of the free codes.
         BitsInflate b;
         auto [lit, dist] = simpleDynamic(b, true, lengthsWith(257, {{'a', 2}, {256, 2}}), {1});
         b.code(3, 2);  // the unused code 11
         return b.bytes();
       },
       false, "bad huffman code"},
      {"fixed length symbol 286", [] { return BitsInflate().put(1, 1).put(1, 2).fixedLit(286).bytes(); }, false,
       "bad length symbol"},
      {"fixed length symbol 287", [] { return BitsInflate().put(1, 1).put(1, 2).fixedLit(287).bytes(); }, false,
       "bad length symbol"},
      {"distance symbol 30 of a 32-symbol table",
       [] {
         // The lengths 2, 2 and 1 fill the literal code: 257 gets 0, 'a' gets 10 and 256 gets 11.
         // The distance code has symbols 0 and 30 with one bit each, so symbol 30 decodes properly
         // and is refused only for its meaning.
         BitsInflate b;
         auto [lit, dist] = simpleDynamic(b, true, lengthsWith(258, {{'a', 2}, {256, 2}, {257, 1}}),
                                          lengthsWith(32, {{0, 1}, {30, 1}}));
         b.code(lit['a'], 2).code(lit[257], 1).code(dist[30], 1);
         return b.bytes();
       },
       false, "bad distance symbol"},
      {"match before the first byte",
       [] { return BitsInflate().put(1, 1).put(1, 2).fixedLit('a').fixedLit(257).code(1, 5).fixedLit(256).bytes(); },
       false, "distance too far"},
      {"match into an empty output",
       [] { return BitsInflate().put(1, 1).put(1, 2).fixedLit(257).code(0, 5).fixedLit(256).bytes(); }, false,
       "distance too far"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = c.make();
    try {
      inflateAll(data, c.zlib);
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The table builder is called directly because a stream can't ask for a length of 16: in a dynamic
// header that number is a repeat symbol.
TEST(Inflate, BuildHuffmanRefusesLongCodes) {
  HuffTable t;
  const uint8_t lens[3] = {1, 16, 1};
  EXPECT_THROW(
      {
        try {
          buildHuffman(t, lens, 3);
        } catch (const ValueError& e) {
          EXPECT_STREQ(e.what(), "bad code length");
          // The message is checked in the inner handler, then the exception is passed on so that
          // EXPECT_THROW can check its type.
          throw;
        }
      },
      ValueError);
}

// Streams that a strict decoder might refuse but this one must read. Together they fix that the
// zlib header, the Adler-32 and NLEN are not verified, and that bytes after the final block are
// ignored.
TEST(Inflate, AcceptedQuirks) {
  struct Case {
    const char* what;
    std::string data;
    bool zlib;
    std::string expect;
  };
  BitsInflate noMatch;
  // The format can't announce zero distance codes, so a block without matches still sends one
  // length, here 0.
  auto [lit, dist] = simpleDynamic(noMatch, true, lengthsWith(257, {{'x', 1}, {256, 1}}), {0});
  noMatch.code(lit['x'], 1).code(lit['x'], 1).code(lit[256], 1);
  BitsInflate twoFixed;
  twoFixed.put(0, 1).put(1, 2).fixedLit('a').fixedLit(256);
  // The match in the second block has length 3 and distance 2, so it reaches back into the first
  // block. After "ab" it copies a, b and then the a it has just written, giving "ababa".
  twoFixed.put(1, 1).put(1, 2).fixedLit('b').fixedLit(257).code(1, 5).fixedLit(256);
  BitsInflate longRun;
  longRun.put(1, 1).put(1, 2).fixedLit('z').fixedLit(285).code(0, 5).fixedLit(256);
  // In the cut-off row, 4B 04 holds 16 bits: 3 of block header, 8 for 'a' and 5 of the 7 zeros
  // that end the block. The two missing ones are read as zeros past the end.
  const Case cases[] = {
      {"empty fixed block", hexInflate({0x03, 0x00}), false, ""},
      {"empty zlib stream", hexInflate({0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}), true, ""},
      {"wrong zlib header and Adler-32", hexInflate({0x12, 0x34, 0x4B, 0x04, 0x00, 0xDE, 0xAD, 0xBE, 0xEF}), true,
       "a"},
      {"zlib stream without trailer", hexInflate({0x78, 0x01, 0x4B, 0x04, 0x00}), true, "a"},
      {"stored block with a wrong NLEN", hexInflate({0x01, 0x02, 0x00, 0x00, 0x00, 'h', 'i'}), false, "hi"},
      {"stored blocks of 0 and 3 bytes",
       hexInflate({0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}), false, "abc"},
      {"end-of-block bits cut off, supplied by zeros past the end", hexInflate({0x4B, 0x04}), false, "a"},
      {"trailing garbage after the final block", hexInflate({0x4B, 0x04, 0x00, 0x07, 0xFF}), false, "a"},
      {"dynamic block with one unused distance length of 0", noMatch.bytes(), false, "xx"},
      {"two fixed blocks", twoFixed.bytes(), false, "ababa"},
      {"length 258 at distance 1", longRun.bytes(), false, std::string(259, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(inflateAll(c.data, c.zlib), c.expect);
  }
}

TEST(Inflate, OutputCap) {
  // 259 bytes out of a few bytes in.
  std::string run = BitsInflate().put(1, 1).put(1, 2).fixedLit('z').fixedLit(285).code(0, 5).fixedLit(256).bytes();
  // The cap is inclusive: one literal and a match of 258 make 259 bytes, which fit a cap of 259
  // and fail at 258.
  EXPECT_EQ(inflate(run, false, nullptr, 0, 259).size(), 259u);
  try {
    inflate(run, false, nullptr, 0, 258);
    ADD_FAILURE() << "no error";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "deflate stream inflates to more than 258 bytes");
  }
  // Literals and stored bytes count against the cap as well.
  EXPECT_THROW(inflate(hexInflate({0x4B, 0x4C, 0x02, 0x00}), false, nullptr, 0, 1), ValueError);
  EXPECT_THROW(inflate(hexInflate({0x01, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i'}), false, nullptr, 0, 1), ValueError);
  EXPECT_EQ(inflate(hexInflate({0x01, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i'}), false, nullptr, 0, 2), "hi");
  // A hint far beyond what the input can hold allocates nothing by itself.
  EXPECT_EQ(inflate(run, false, nullptr, int64_t{1} << 40, int64_t{1} << 40).size(), 259u);
  // The hint does not raise the cap: with a cap of 0 the first byte of output is already too much.
  EXPECT_THROW(inflate(run, false, nullptr, 1000, 0), ValueError);
}

TEST(Inflate, ProgressBeforeEveryBlock) {
  // The first block is empty and takes 5 bytes: one for the padded block header, two for LEN and
  // two for NLEN. The second therefore starts at offset 5 of 13.
  const std::string data = hexInflate({0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'});
  std::vector<std::pair<int, int>> calls;
  auto record = [&](int32_t d, int32_t t) { calls.push_back({d, t}); };
  inflate(data, false, record, 0, 100);
  EXPECT_THAT(calls, testing::ElementsAre(std::pair{0, 13}, std::pair{5, 13}));
  calls.clear();
  std::string z = "\x78\x01" + data;
  inflate(z, true, record, 0, 100);
  // Positions count from the start of the input, zlib header included, so both offsets and the
  // total are 2 higher than for the raw stream.
  EXPECT_THAT(calls, testing::ElementsAre(std::pair{2, 15}, std::pair{7, 15}));
  // A cancellation from the callback passes through unchanged.
  EXPECT_THROW(inflate(
                   data, false, [](int32_t, int32_t) { throw OpStopped(); }, 0, 100),
               OpStopped);
}

TEST(Inflate, DamagedStreamsFailCleanly) {
  // Cut and bit-flipped streams must end in a ValueError or some output, never anything worse.
  const std::string text = corpusInflate(20000);
  const std::string in = scratchPath("small.bin"), out = scratchPath("small.z");
  writeFile(in, text);
  run("/usr/bin/python3 -c \"import sys,zlib; open(sys.argv[2],'wb').write(zlib.compress(open(sys.argv[1],"
      "'rb').read(),9))\" " +
      in + " " + out);
  const std::string stream = readFile(out);
  uint32_t x = 7;
  for (int i = 0; i < 400; i++) {
    // The fixed seed makes the same damage on every run, so a failure can be repeated.
    x = x * 1664525u + 1013904223u;
    std::string damaged = stream;
    if (i % 2) {
      damaged.resize(x % stream.size());
    } else {
      // The first two bytes are left alone because the header is not verified, and a flip there
      // would test nothing.
      size_t at = 2 + x % (stream.size() - 2);
      // The top three bits of x choose one of the eight bits to flip.
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << (x >> 29)));
    }
    try {
      // The cap of 1 MiB bounds the output that a damaged length or code can cause. Only
      // ValueError is accepted, so another exception fails the test.
      inflate(damaged, true, nullptr, 0, 1 << 20);
    } catch (const ValueError&) {
    }
  }
}

// data packed by Python's zlib at level 6.
std::string zlibOf(const std::string& data) {
  // Every call uses the same two scratch files, so the packed data is read back before the next
  // call can overwrite it.
  const std::string in = scratchPath("any.bin"), out = scratchPath("any.z");
  writeFile(in, data);
  run("/usr/bin/python3 -c \"import sys,zlib; open(sys.argv[2],'wb').write(zlib.compress(open(sys.argv[1],"
      "'rb').read(),6))\" " + in + " " + out);
  return readFile(out);
}

// Output of unknown size grows without being copied, and a size hint that is wrong either way
// still gives the exact output; the sink gets the same bytes in order, within the cap.
TEST(Inflate, OutputOfAnySizeAndHint) {
  const std::string data = corpusInflate(3 << 20);
  const std::string z = zlibOf(data);
  // The hints cover none, far too small, exact and three times too large.
  for (int64_t hint : {int64_t{0}, int64_t{1000}, int64_t{65536}, static_cast<int64_t>(data.size()),
                       static_cast<int64_t>(data.size()) * 3}) {
    SCOPED_TRACE(hint);
    EXPECT_TRUE(inflate(z, true, nullptr, hint, kInflateMaxOutput) == data);
  }
  EXPECT_THROW(inflate(z, true, nullptr, 0, static_cast<int64_t>(data.size()) - 1), ValueError);
  EXPECT_EQ(inflate(z, true, nullptr, 0, static_cast<int64_t>(data.size())).size(), data.size());

  std::string got;
  size_t calls = 0;
  InflateSink sink = [&](const uint8_t* p, size_t n) {
    got.append(reinterpret_cast<const char*>(p), n);
    calls++;
  };
  // The input is split after 1000 bytes, with no regard to where a code or block ends, and the
  // return value is the total output size.
  EXPECT_EQ(inflateToSink({z.substr(0, 1000), z.substr(1000)}, true, nullptr, kInflateMaxOutput, sink), data.size());
  EXPECT_TRUE(got == data);
  EXPECT_GT(calls, 4u);  // handed on in pieces, not held whole
  for (int64_t cap : {int64_t{1}, int64_t{40000}, static_cast<int64_t>(data.size()) - 1}) {
    SCOPED_TRACE(cap);
    got.clear();
    try {
      inflateToSink({z}, true, nullptr, cap, sink);
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), "deflate stream inflates to more than " + std::to_string(cap) + " bytes");
    }
    // Output may reach the sink before the cap is found to be exceeded, so the sink can hold a
    // part of it when the error comes, but never more than cap bytes.
    EXPECT_LE(got.size(), static_cast<size_t>(cap));
  }
}

// Without a size the output grows by what the input read so far promises; streams whose ratio
// changes along the way (text after noise, long runs after text, runs first) must still come out
// whole, and exactly at the cap.
TEST(Inflate, OutputGrowsWhereTheRatioChanges) {
  // The noise hardly shrinks, while the 8 MiB of one letter packs about a thousand to one. A guess
  // made from one part is therefore far off for the other.
  std::string noise;
  uint32_t x = 99;
  while (noise.size() < (200u << 10)) noise.push_back(static_cast<char>((x = x * 1664525u + 1013904223u) >> 24));
  const std::string text = corpusInflate(1 << 20), runs(8u << 20, 'a');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"noise then runs", noise + runs},  {"runs then noise", runs + noise},
      {"text then runs", text + runs},    {"noise, text, runs", noise + text + runs},
      {"one byte", std::string(1, 'z')}, {"runs only", runs},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    const std::string z = zlibOf(data);
    for (int64_t hint : {int64_t{0}, int64_t{100}}) {
      EXPECT_TRUE(inflate(z, true, nullptr, hint, kInflateMaxOutput) == data);
      EXPECT_TRUE(inflate(z, true, nullptr, hint, static_cast<int64_t>(data.size())) == data);
    }
    // For the single byte this cap would be 0, which OutputCap already covers.
    if (data.size() > 1) {
      EXPECT_THROW(inflate(z, true, nullptr, 0, static_cast<int64_t>(data.size()) - 1), ValueError);
    }
  }
}

// Reading a stream side by side gives what reading it in order gives, whatever it holds: the
// result, or an error of its own.
void expectSameAsInOrder(std::string_view stream, int64_t cap, const std::string& label) {
  // A failed call leaves its string empty, so when both fail the comparison of the outputs still
  // holds. The two messages are not compared.
  std::string inOrder, sideBySide;
  bool inOrderFailed = false, sideBySideFailed = false;
  try {
    inOrder = inflate(stream, true, nullptr, 0, cap);
  } catch (const ValueError&) {
    inOrderFailed = true;
  }
  try {
    sideBySide = inflateFlushed(stream, true, cap, 64);
  } catch (const ValueError&) {
    sideBySideFailed = true;
  }
  EXPECT_EQ(inOrderFailed, sideBySideFailed) << label;
  EXPECT_TRUE(inOrder == sideBySide) << label << ": sizes " << inOrder.size() << " " << sideBySide.size();
}

TEST(InflateFlushed, PiecesWrittenApartReadAsOneStream) {
  struct Case {
    int level;
    // The last rows are the edges: one piece holding everything, a second piece of a single byte,
    // and 1000 pieces of one byte each.
    size_t size, piece;
  } cases[] = {{6, 300000, 20000}, {1, 300000, 65536}, {9, 100000, 4096}, {0, 200000, 30000},
               {6, 50000, 50000}, {6, 50001, 50000}, {6, 1000, 1}};
  for (const Case& c : cases) {
    const std::string label =
        "level " + std::to_string(c.level) + ", " + std::to_string(c.size) + " bytes by " + std::to_string(c.piece);
    const std::string data = corpusInflate(c.size);
    const std::string stream = zlibStreamInPieces(data, c.level, c.piece);
    EXPECT_TRUE(inflateAll(stream, true) == data) << label;
    EXPECT_TRUE(inflateFlushed(stream, true, kInflateMaxOutput, 64) == data) << label;
    // Each piece but the last ends with its flush mark.
    size_t marks = 0;
    // The mark is the LEN 0 and NLEN FFFF of an empty stored block. Searching on from at + 1 also
    // finds matches that overlap.
    for (size_t at = stream.find(std::string("\0\0\xFF\xFF", 4)); at != std::string::npos;
         at = stream.find(std::string("\0\0\xFF\xFF", 4), at + 1))
      ++marks;
    // (size - 1) / piece is the number of pieces less one: 299999 / 20000 = 14 for 15 pieces. More
    // marks are allowed because the same four bytes can turn up in the data by chance.
    EXPECT_GE(marks, (c.size - 1) / c.piece) << label;
    // The output cap holds as it does in order.
    EXPECT_THROW(inflateFlushed(stream, true, static_cast<int64_t>(c.size) - 1, 64), ValueError) << label;
    EXPECT_EQ(inflateFlushed(stream, true, static_cast<int64_t>(c.size), 64).size(), c.size) << label;
  }
  // Another program's zlib takes the stream, checksum and all.
  const std::string data = corpusInflate(200000);
  const std::string in = scratchPath("pieces.z"), out = scratchPath("pieces.out");
  writeFile(in, zlibStreamInPieces(data, 6, 30000));
  // Python raises an error on a wrong Adler-32, which makes the command fail. inflate does not
  // verify that sum, so the reads above could not show a bad one.
  run("/usr/bin/python3 -c \"import sys,zlib; open(sys.argv[2],'wb').write(zlib.decompress(open(sys.argv[1],'rb')"
      ".read()))\" " + in + " " + out);
  EXPECT_TRUE(readFile(out) == data);
}

// Flush marks that do not cut the stream into independent stretches: matches that reach back over a
// sync flush, and the mark's bytes inside stored data or by chance.
TEST(InflateFlushed, MarksThatDoNotCutTheStream) {
  std::string marked;
  // The number after each mark varies (0, 919, 838 and so on), so the data is not one short period
  // repeated.
  for (int i = 0; i < 4000; i++) marked += std::string("\0\0\xFF\xFF", 4) + std::to_string(i * 7919 % 1000);
  const std::string text = corpusInflate(300000);
  const std::string in = scratchPath("flush.bin"), out = scratchPath("flush.z");
  struct Case {
    std::string label, stream;
  };
  // At level 0 the data is stored as it is, so its marks stand in the stream byte for byte without
  // being flush points.
  std::vector<Case> cases = {{"stored blocks holding the mark", zlibStream(marked, 0)},
                             {"stored pieces holding the mark", zlibStreamInPieces(marked, 0, 5000)},
                             {"compressed text holding the mark", zlibStreamInPieces(marked + text, 6, 9000)}};
  writeFile(in, text);
  for (const char* flush : {"Z_SYNC_FLUSH", "Z_FULL_FLUSH"}) {
    // A sync flush keeps the compressor's history, so later matches may reach back over the mark.
    // A full flush drops it, and the stretches become independent.
    run(std::string("/usr/bin/python3 -c \"import sys,zlib; d=open(sys.argv[1],'rb').read(); c=zlib.compressobj(6); "
                    "o=b''.join(c.compress(d[i:i+7000])+c.flush(zlib.") +
        flush + ") for i in range(0,len(d),7000)); open(sys.argv[2],'wb').write(o+c.flush())\" " + in + " " + out);
    cases.push_back({std::string("python ") + flush, readFile(out)});
  }
  for (const Case& c : cases) {
    expectSameAsInOrder(c.stream, kInflateMaxOutput, c.label);
    // The comparison would also pass if both readers failed, so this makes sure that these valid
    // streams are really read.
    EXPECT_NO_THROW(inflateFlushed(c.stream, true, kInflateMaxOutput, 64)) << c.label;
  }
}

TEST(InflateFlushed, DamageReadsAsItDoesInOrder) {
  const std::string data = corpusInflate(120000);
  const std::string stream = zlibStreamInPieces(data, 6, 8000);
  uint32_t x = 99;
  for (int trial = 0; trial < 120; trial++) {
    x = x * 1103515245u + 12345u;
    std::string bad = stream;
    // at runs from 2 to size - 5, which spares the two header bytes and the four of the checksum
    // at the end.
    size_t at = 2 + (x >> 8) % (bad.size() - 6);
    // The value is between 1 and 128, never 0, so the byte always changes.
    bad[at] = static_cast<char>(bad[at] ^ (1 + (x & 0x7F)));
    expectSameAsInOrder(bad, kInflateMaxOutput, "byte " + std::to_string(at) + " changed");
    // The same offset also serves as a cut in the undamaged stream. At its lowest, 2, only the
    // zlib header is left.
    expectSameAsInOrder(std::string_view(stream).substr(0, at), kInflateMaxOutput,
                        "cut at " + std::to_string(at));
  }
}

}  // namespace
}  // namespace mirsel
