// Helpers of the WebP tests: files, the dwebp oracle, and small writers that craft VP8L bit
// streams, VP8 boolean-coded partitions and RIFF containers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace mirsel::webptest {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::writeFile;

inline std::string dataPath(const std::string& name) {
  return std::string(MIRSEL_TEST_DATA) + "/webp/" + name;
}

struct Pam {
  int width = 0, height = 0, depth = 0;
  std::vector<uint8_t> data;
};

inline Pam parsePam(const std::string& bytes) {
  Pam p;
  const size_t end = bytes.find("ENDHDR\n");
  if (end == std::string::npos) return p;
  std::istringstream header(bytes.substr(0, end));
  std::string key;
  while (header >> key) {
    if (key == "WIDTH") header >> p.width;
    if (key == "HEIGHT") header >> p.height;
    if (key == "DEPTH") header >> p.depth;
  }
  p.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(end + 7), bytes.end());
  return p;
}

// The reference pixels of a WebP file as dwebp gives them (RGBA).
inline Pam dwebpPixels(const std::string& webpPath) {
  const std::string out = testsupport::freshScratchPath("ref.pam");
  const int rc = runTool({"dwebp", "-quiet", "-pam", webpPath, "-o", out});
  EXPECT_EQ(rc, 0) << "dwebp failed on " << webpPath;
  Pam p = parsePam(readFile(out));
  std::remove(out.c_str());
  return p;
}

// Least-significant-bit-first bit writer of lossless streams.
struct BitWriter {
  std::string bytes;
  uint64_t acc = 0;
  int used = 0;
  void put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      acc |= static_cast<uint64_t>((value >> i) & 1) << used;
      if (++used == 8) {
        bytes.push_back(static_cast<char>(acc));
        acc = 0;
        used = 0;
      }
    }
  }
  std::string finish() {
    std::string out = bytes;
    if (used > 0) out.push_back(static_cast<char>(acc));
    return out;
  }
  int64_t bitCount() const { return static_cast<int64_t>(bytes.size()) * 8 + used; }
};

// Canonical codes of a list of code lengths: code[i] and length[i] per symbol.
struct CanonicalCode {
  std::vector<uint32_t> code;
  std::vector<int> length;
};

inline CanonicalCode canonicalCode(const std::vector<int>& lengths) {
  CanonicalCode c;
  c.length = lengths;
  c.code.assign(lengths.size(), 0);
  int count[16] = {};
  for (int l : lengths) ++count[l];
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int len = 1; len < 16; ++len) {
    code = (code + static_cast<uint32_t>(count[len - 1])) << 1;
    next[len] = code;
  }
  for (size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s]) c.code[s] = next[lengths[s]]++;
  }
  return c;
}

// Writes a symbol's code, its first bit first.
inline void putSymbol(BitWriter& w, const CanonicalCode& c, int symbol) {
  const int len = c.length[static_cast<size_t>(symbol)];
  for (int b = len - 1; b >= 0; --b) w.put((c.code[static_cast<size_t>(symbol)] >> b) & 1, 1);
}

// A prefix code in the simple form with one or two symbols below 256.
inline void putSimpleCode(BitWriter& w, std::vector<int> symbols) {
  w.put(1, 1);
  w.put(static_cast<uint32_t>(symbols.size() - 1), 1);
  const bool wide = symbols[0] > 1;
  w.put(wide ? 1 : 0, 1);
  w.put(static_cast<uint32_t>(symbols[0]), wide ? 8 : 1);
  if (symbols.size() == 2) w.put(static_cast<uint32_t>(symbols[1]), 8);
}

// A prefix code in the normal form: every length written as a 4-bit code-length symbol.
inline void putNormalCode(BitWriter& w, const std::vector<int>& lengths) {
  w.put(0, 1);
  w.put(19 - 4, 4);
  // Order 17, 18, 0, 1, 2, 3, 4, 5, 16, 6, ..., 15: length 4 for 0..15, none for 16..18.
  static const int kOrder[19] = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int sym : kOrder) w.put(sym < 16 ? 4 : 0, 3);
  w.put(0, 1);  // lengths for the whole alphabet
  for (int l : lengths) {
    for (int b = 3; b >= 0; --b) w.put((static_cast<uint32_t>(l) >> b) & 1, 1);
  }
}

// The boolean entropy coder of lossy streams (the counterpart of the decoder).
struct BoolEncoder {
  std::string out;
  uint32_t range = 255;
  uint32_t bottom = 0;
  int bitCount = 24;
  void addOne() {
    size_t i = out.size();
    while (i > 0 && static_cast<uint8_t>(out[i - 1]) == 255) out[--i] = 0;
    if (i > 0) out[i - 1] = static_cast<char>(static_cast<uint8_t>(out[i - 1]) + 1);
  }
  void put(int bit, int prob) {
    const uint32_t split = 1 + (((range - 1) * static_cast<uint32_t>(prob)) >> 8);
    if (bit) {
      bottom += split;
      range -= split;
    } else {
      range = split;
    }
    while (range < 128) {
      range <<= 1;
      if (bottom & (1u << 31)) addOne();
      bottom <<= 1;
      if (!--bitCount) {
        out.push_back(static_cast<char>(bottom >> 24));
        bottom &= (1u << 24) - 1;
        bitCount = 8;
      }
    }
  }
  void putValue(uint32_t v, int n) {
    for (int b = n - 1; b >= 0; --b) put((v >> b) & 1, 128);
  }
  void putSigned(int32_t v, int n) {
    putValue(static_cast<uint32_t>(v < 0 ? -v : v), n);
    put(v < 0, 128);
  }
  std::string finish() {
    int c = bitCount;
    uint32_t v = bottom;
    if (v & (1u << (32 - c))) addOne();
    v <<= c & 7;
    c >>= 3;
    while (--c >= 0) v <<= 8;
    for (c = 0; c < 4; ++c) {
      out.push_back(static_cast<char>(v >> 24));
      v <<= 8;
    }
    return out;
  }
};

inline std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}
inline std::string le24(uint32_t v) {
  return le32(v).substr(0, 3);
}

inline std::string chunk(const std::string& fourcc, const std::string& payload) {
  std::string c = fourcc + le32(static_cast<uint32_t>(payload.size())) + payload;
  if (payload.size() & 1) c.push_back('\0');
  return c;
}

inline std::string riff(const std::string& chunks) {
  return "RIFF" + le32(static_cast<uint32_t>(chunks.size() + 4)) + "WEBP" + chunks;
}

}  // namespace mirsel::webptest
