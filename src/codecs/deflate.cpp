#include "codecs/deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "base/errors.h"

namespace mirsel {
namespace {

// ---------------------------------------------------------------------------------------------
// Bit writer

struct BitWriter {
  std::string out;
  uint64_t buf = 0;
  unsigned cnt = 0;  // bits held in buf, below 32 between calls
};

// Appends the low n bits of value (n at most 32), least significant bit first.
inline void putBits(BitWriter& w, uint32_t value, unsigned n) {
  w.buf |= static_cast<uint64_t>(value & static_cast<uint32_t>((uint64_t{1} << n) - 1)) << w.cnt;
  w.cnt += n;
  if (w.cnt >= 32) {
    char b[4] = {static_cast<char>(w.buf), static_cast<char>(w.buf >> 8), static_cast<char>(w.buf >> 16),
                 static_cast<char>(w.buf >> 24)};
    w.out.append(b, 4);
    w.buf >>= 32;
    w.cnt -= 32;
  }
}

// Pads the last partial byte with zero bits and moves everything held to the output.
void flushBits(BitWriter& w) {
  while (w.cnt > 0) {
    w.out += static_cast<char>(w.buf);
    w.buf >>= 8;
    w.cnt = w.cnt > 8 ? w.cnt - 8 : 0;
  }
  w.buf = 0;
}

// ---------------------------------------------------------------------------------------------
// Code tables

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kClOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length code (0..28) of each match length 3..258.
constexpr std::array<uint8_t, 259> kLengthCode = [] {
  std::array<uint8_t, 259> t{};
  for (int c = 0; c < 29; c++) {
    int end = c == 28 ? 259 : kLengthBase[c] + (1 << kLengthExtra[c]);
    if (c == 27) end = 258;  // 258 has a code of its own
    for (int l = kLengthBase[c]; l < end; l++) t[l] = static_cast<uint8_t>(c);
  }
  return t;
}();

inline unsigned distCode(unsigned distance) {
  unsigned d = distance - 1;
  if (d < 4) return d;
  unsigned hb = 31 - static_cast<unsigned>(std::countl_zero(d));
  return 2 * hb + ((d >> (hb - 1)) & 1);
}

inline uint32_t reverseBits(uint32_t code, unsigned len) {
  uint32_t r = 0;
  for (unsigned i = 0; i < len; i++) r |= ((code >> i) & 1u) << (len - 1 - i);
  return r;
}

struct FixedCodes {
  uint8_t litLen[288];
  uint16_t litCode[288];
  uint8_t distLen[30];
  uint16_t distCode[30];
};

const FixedCodes& fixedCodes() {
  static const FixedCodes f = [] {
    FixedCodes t{};
    std::vector<uint8_t> l(288);
    for (int i = 0; i < 288; i++) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    std::vector<uint16_t> c = canonicalCodes(l);
    for (int i = 0; i < 288; i++) t.litLen[i] = l[i], t.litCode[i] = c[i];
    for (int i = 0; i < 30; i++) t.distLen[i] = 5, t.distCode[i] = static_cast<uint16_t>(reverseBits(i, 5));
    return t;
  }();
  return f;
}

// ---------------------------------------------------------------------------------------------
// Blocks

struct DeflateBlock {
  std::vector<uint32_t> tokens;
  uint32_t litFreq[286] = {};
  uint32_t distFreq[30] = {};
  uint64_t extraBits = 0;
  size_t blockStart = 0;
  size_t blockEnd = 0;
};

constexpr uint32_t kMatchFlag = 0x80000000u;

void writeStoredBlocks(BitWriter& w, const uint8_t* data, size_t start, size_t count, bool final) {
  size_t done = 0;
  do {
    size_t piece = std::min<size_t>(count - done, 65535);
    bool last = done + piece == count;
    putBits(w, final && last ? 1 : 0, 1);
    putBits(w, 0, 2);
    flushBits(w);
    char hdr[4] = {static_cast<char>(piece), static_cast<char>(piece >> 8), static_cast<char>(~piece),
                   static_cast<char>(~piece >> 8)};
    w.out.append(hdr, 4);
    w.out.append(reinterpret_cast<const char*>(data) + start + done, piece);
    done += piece;
  } while (done < count);
}

void writeBlockData(BitWriter& w, const std::vector<uint32_t>& tokens, const uint16_t* litCode,
                    const uint8_t* litLen, const uint16_t* dCode, const uint8_t* dLen) {
  for (uint32_t t : tokens) {
    if (!(t & kMatchFlag)) {
      putBits(w, litCode[t], litLen[t]);
      continue;
    }
    unsigned len = ((t >> 16) & 0xFF) + 3;
    unsigned dist = (t & 0xFFFF) + 1;
    unsigned lc = kLengthCode[len];
    putBits(w, litCode[257 + lc], litLen[257 + lc]);
    if (kLengthExtra[lc]) putBits(w, len - kLengthBase[lc], kLengthExtra[lc]);
    unsigned dc = distCode(dist);
    putBits(w, dCode[dc], dLen[dc]);
    if (kDistExtra[dc]) putBits(w, dist - kDistBase[dc], kDistExtra[dc]);
  }
  putBits(w, litCode[256], litLen[256]);
}

void flushBlock(BitWriter& w, DeflateBlock& b, const uint8_t* data, bool final) {
  b.litFreq[256]++;
  std::vector<uint8_t> litLens = huffmanLengths(b.litFreq, 286, 15);
  std::vector<uint8_t> distLens = huffmanLengths(b.distFreq, 30, 15);
  int hlit = 286;
  while (hlit > 257 && litLens[hlit - 1] == 0) hlit--;
  int hdist = 30;
  while (hdist > 1 && distLens[hdist - 1] == 0) hdist--;

  std::vector<uint8_t> seq(litLens.begin(), litLens.begin() + hlit);
  seq.insert(seq.end(), distLens.begin(), distLens.begin() + hdist);
  std::vector<std::pair<uint8_t, uint8_t>> rle = rleCodeLengths(seq);
  uint32_t clFreq[19] = {};
  for (auto [sym, extra] : rle) clFreq[sym]++;
  std::vector<uint8_t> clLens = huffmanLengths(clFreq, 19, 7);
  int hclen = 19;
  while (hclen > 4 && clLens[kClOrder[hclen - 1]] == 0) hclen--;

  const FixedCodes& fx = fixedCodes();
  uint64_t dynamic = 17 + 3 * static_cast<uint64_t>(hclen) + b.extraBits;
  for (auto [sym, extra] : rle) dynamic += clLens[sym] + (sym == 16 ? 2 : sym == 17 ? 3 : sym == 18 ? 7 : 0);
  uint64_t fixed = 3 + b.extraBits;
  for (int i = 0; i < 286; i++) {
    dynamic += static_cast<uint64_t>(b.litFreq[i]) * litLens[i];
    fixed += static_cast<uint64_t>(b.litFreq[i]) * fx.litLen[i];
  }
  for (int i = 0; i < 30; i++) {
    dynamic += static_cast<uint64_t>(b.distFreq[i]) * distLens[i];
    fixed += static_cast<uint64_t>(b.distFreq[i]) * 5;
  }
  uint64_t n = b.blockEnd - b.blockStart;
  uint64_t stored = 8 * n + 40 * std::max<uint64_t>(1, (n + 65534) / 65535);

  if (std::min(dynamic, fixed) < stored + 7) {
    putBits(w, final ? 1 : 0, 1);
    if (fixed <= dynamic) {
      putBits(w, 1, 2);
      writeBlockData(w, b.tokens, fx.litCode, fx.litLen, fx.distCode, fx.distLen);
    } else {
      putBits(w, 2, 2);
      putBits(w, hlit - 257, 5);
      putBits(w, hdist - 1, 5);
      putBits(w, hclen - 4, 4);
      for (int i = 0; i < hclen; i++) putBits(w, clLens[kClOrder[i]], 3);
      std::vector<uint16_t> clCodes = canonicalCodes(clLens);
      for (auto [sym, extra] : rle) {
        putBits(w, clCodes[sym], clLens[sym]);
        if (sym == 16) putBits(w, extra, 2);
        if (sym == 17) putBits(w, extra, 3);
        if (sym == 18) putBits(w, extra, 7);
      }
      std::vector<uint16_t> litCodes = canonicalCodes(litLens);
      std::vector<uint16_t> distCodes = canonicalCodes(distLens);
      writeBlockData(w, b.tokens, litCodes.data(), litLens.data(), distCodes.data(), distLens.data());
    }
  } else {
    writeStoredBlocks(w, data, b.blockStart, n, final);
  }

  b.tokens.clear();
  std::fill(std::begin(b.litFreq), std::end(b.litFreq), 0);
  std::fill(std::begin(b.distFreq), std::end(b.distFreq), 0);
  b.extraBits = 0;
  b.blockStart = b.blockEnd;
}

// ---------------------------------------------------------------------------------------------
// Matcher

struct LevelParams {
  int maxChain;
  int niceLength;
  bool lazy;
};

constexpr LevelParams kLevels[10] = {{0, 0, false},     {4, 8, false},    {8, 16, false},   {16, 32, false},
                                     {32, 32, true},    {64, 64, true},   {128, 128, true}, {256, 258, true},
                                     {1024, 258, true}, {4096, 258, true}};

constexpr int kWindow = 32768;
constexpr size_t kMaxBlock = 65535;

struct DeflateState {
  const uint8_t* data;
  size_t n;
  std::unique_ptr<int32_t[]> head{new int32_t[kWindow]};
  std::unique_ptr<int32_t[]> chain{new int32_t[kWindow]};
  LevelParams params;
  DeflateBlock block;
  BitWriter writer;
};

inline uint32_t hashAt(const uint8_t* p) {
  uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  return (v * 0x9E3779B1u) >> 17;
}

inline void insertHash(DeflateState& s, size_t q) {
  if (q + 3 > s.n) return;
  uint32_t h = hashAt(s.data + q);
  s.chain[q % kWindow] = s.head[h];
  s.head[h] = static_cast<int32_t>(q);
}

// The number of equal leading bytes at a and b, at most limit.
inline size_t matchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t len = 0;
  while (len + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    if (uint64_t diff = x ^ y) {
      if constexpr (std::endian::native == std::endian::little)
        return len + static_cast<size_t>(std::countr_zero(diff) >> 3);
      else
        return len + static_cast<size_t>(std::countl_zero(diff) >> 3);
    }
    len += 8;
  }
  while (len < limit && a[len] == b[len]) len++;
  return len;
}

struct Match {
  size_t length = 0;
  size_t distance = 0;
};

Match findMatch(DeflateState& s, size_t pos) {
  const uint8_t* d = s.data;
  if (pos + 3 > s.n) return {};
  uint32_t h = hashAt(d + pos);
  int64_t cand = s.head[h];
  size_t limit = std::min<size_t>(s.n - pos, 258);
  size_t best = 0, bestDist = 0;
  if (s.params.maxChain > 0 && cand >= 0 && static_cast<int64_t>(pos) - cand <= kWindow) {
    const size_t nice = static_cast<size_t>(s.params.niceLength);
    for (int examined = 0; examined < s.params.maxChain; examined++) {
      const uint8_t* c = d + cand;
      if (c[best] == d[pos + best] && c[0] == d[pos]) {
        size_t len = matchLength(c, d + pos, limit);
        if (len > best) {
          best = len;
          bestDist = pos - static_cast<size_t>(cand);
          if (best >= nice || best >= limit) break;
        }
      }
      cand = s.chain[cand % kWindow];
      if (cand < 0 || static_cast<int64_t>(pos) - cand > kWindow) break;
    }
  }
  s.chain[pos % kWindow] = s.head[h];
  s.head[h] = static_cast<int32_t>(pos);
  if (best < 3 || (best == 3 && bestDist > 4096)) return {};
  return {best, bestDist};
}

inline void emitLiteral(DeflateState& s, uint8_t b) {
  DeflateBlock& k = s.block;
  if (k.blockEnd - k.blockStart + 1 > kMaxBlock) flushBlock(s.writer, k, s.data, false);
  k.tokens.push_back(b);
  k.litFreq[b]++;
  k.blockEnd++;
}

inline void emitMatch(DeflateState& s, size_t length, size_t distance) {
  DeflateBlock& k = s.block;
  if (k.blockEnd - k.blockStart + length > kMaxBlock) flushBlock(s.writer, k, s.data, false);
  k.tokens.push_back(kMatchFlag | static_cast<uint32_t>((length - 3) << 16) |
                     static_cast<uint32_t>(distance - 1));
  unsigned lc = kLengthCode[length];
  unsigned dc = distCode(static_cast<unsigned>(distance));
  k.litFreq[257 + lc]++;
  k.distFreq[dc]++;
  k.extraBits += kLengthExtra[lc] + kDistExtra[dc];
  k.blockEnd += length;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Code construction

std::vector<uint8_t> huffmanLengths(const uint32_t* freq, int count, int maxLength) {
  if (maxLength < 1 || maxLength > 15 || count > (1 << maxLength))
    throw std::logic_error("alphabet too large for the code length limit");
  std::vector<uint8_t> lengths(static_cast<size_t>(count), 0);
  std::vector<std::pair<uint32_t, int>> used;
  for (int i = 0; i < count; i++)
    if (freq[i] > 0) used.push_back({freq[i], i});
  std::sort(used.begin(), used.end());
  const size_t k = used.size();
  if (k < 2) {
    int have = 0;
    if (k == 1) lengths[used[0].second] = 1, have = 1;
    for (int i = 0; i < count && have < 2; i++)
      if (lengths[i] == 0) lengths[i] = 1, have++;
    return lengths;
  }

  // Two-queue construction: leaves in sorted order, internal nodes in order of creation; on equal
  // weights the leaf goes first.
  std::vector<uint64_t> weight(2 * k - 1);
  std::vector<uint32_t> parent(2 * k - 1, 0);
  for (size_t i = 0; i < k; i++) weight[i] = used[i].first;
  size_t leaf = 0, inner = k, next = k;
  auto take = [&]() -> size_t {
    if (leaf < k && (inner >= next || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  for (size_t step = 0; step + 1 < k; step++) {
    size_t a = take();
    size_t b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<uint32_t>(next);
    next++;
  }

  std::vector<int> depth(2 * k - 1, 0);
  int overflow = 0;
  for (size_t i = 2 * k - 1; i-- > 0;) {
    if (i == 2 * k - 2) continue;  // the root
    int d = depth[parent[i]] + 1;
    if (d > maxLength) d = maxLength, overflow++;
    depth[i] = d;
  }
  if (overflow == 0) {
    for (size_t i = 0; i < k; i++) lengths[used[i].second] = static_cast<uint8_t>(depth[i]);
    return lengths;
  }

  // Move leaves out of the overfull bottom level by splitting the deepest leaf that has room
  // below it, then hand the lengths out again, the longest to the least frequent.
  int lenCount[16] = {};
  for (size_t i = 0; i < k; i++) lenCount[depth[i]]++;
  while (overflow > 0) {
    int j = maxLength - 1;
    while (lenCount[j] == 0) j--;
    lenCount[j]--;
    lenCount[j + 1] += 2;
    lenCount[maxLength]--;
    overflow -= 2;
  }
  size_t i = 0;
  for (int len = maxLength; len >= 1; len--)
    for (int c = 0; c < lenCount[len]; c++) lengths[used[i++].second] = static_cast<uint8_t>(len);
  return lengths;
}

std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths) {
  uint32_t count[16] = {};
  for (uint8_t l : lengths) count[l]++;
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int l = 1; l < 16; l++) {
    code = (code + count[l - 1]) << 1;
    next[l] = code;
  }
  std::vector<uint16_t> codes(lengths.size(), 0);
  for (size_t i = 0; i < lengths.size(); i++) {
    unsigned l = lengths[i];
    if (l) codes[i] = static_cast<uint16_t>(reverseBits(next[l]++, l));
  }
  return codes;
}

std::vector<std::pair<uint8_t, uint8_t>> rleCodeLengths(const std::vector<uint8_t>& v) {
  std::vector<std::pair<uint8_t, uint8_t>> out;
  int last = -1;
  size_t i = 0;
  while (i < v.size()) {
    uint8_t val = v[i];
    size_t r = 1;
    while (i + r < v.size() && v[i + r] == val) r++;
    if (val == 0 && r >= 11) {
      size_t m = std::min<size_t>(r, 138);
      out.push_back({18, static_cast<uint8_t>(m - 11)});
      i += m;
    } else if (val == 0 && r >= 3) {
      out.push_back({17, static_cast<uint8_t>(r - 3)});
      i += r;
    } else if (val != 0 && r >= 3 && val == last) {
      size_t m = std::min<size_t>(r, 6);
      out.push_back({16, static_cast<uint8_t>(m - 3)});
      i += m;
    } else {
      out.push_back({val, 0});
      i += 1;
    }
    last = val;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Streams

std::string deflateRaw(std::string_view input, int level, const ProgressFn& progress) {
  level = std::clamp(level, 0, 9);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(input.data());
  const size_t n = input.size();
  if (level == 0) {
    BitWriter w;
    w.out.reserve(n + 5 * (n / 65535 + 1));
    writeStoredBlocks(w, data, 0, n, true);
    return std::move(w.out);
  }
  // Positions live in 32-bit tables and progress counts in 32-bit integers.
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw ValueError("data too large to compress");

  DeflateState s;
  s.data = data;
  s.n = n;
  s.params = kLevels[level];
  std::fill(s.head.get(), s.head.get() + kWindow, -1);
  std::fill(s.chain.get(), s.chain.get() + kWindow, -1);
  s.block.tokens.reserve(kMaxBlock);
  s.writer.out.reserve(n / 2 + 64);

  size_t nextReport = 65536;
  size_t pos = 0;
  Match pending;
  while (pos < n) {
    if (progress && pos >= nextReport) {
      progress(static_cast<int32_t>(pos), static_cast<int32_t>(n));
      nextReport = pos + 65536;
    }
    Match cur = findMatch(s, pos);
    if (pending.length) {
      if (cur.length > pending.length) {
        emitLiteral(s, data[pos - 1]);
        pending = cur;
        pos += 1;
      } else {
        emitMatch(s, pending.length, pending.distance);
        for (size_t q = pos + 1; q <= pos + pending.length - 2; q++) insertHash(s, q);
        pos = pos - 1 + pending.length;
        pending = {};
      }
    } else if (cur.length == 0) {
      emitLiteral(s, data[pos]);
      pos += 1;
    } else if (s.params.lazy && cur.length < static_cast<size_t>(s.params.niceLength)) {
      pending = cur;
      pos += 1;
    } else {
      emitMatch(s, cur.length, cur.distance);
      for (size_t q = pos + 1; q < pos + cur.length; q++) insertHash(s, q);
      pos += cur.length;
    }
  }
  if (pending.length) emitMatch(s, pending.length, pending.distance);
  flushBlock(s.writer, s.block, data, true);
  flushBits(s.writer);
  if (progress) progress(static_cast<int32_t>(n), static_cast<int32_t>(n));
  return std::move(s.writer.out);
}

std::string deflateString(std::string_view data, int level, const ProgressFn& progress) {
  return deflateRaw(data, level, progress);
}

uint32_t adler32(std::string_view data) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  size_t n = data.size();
  uint32_t a = 1, b = 0;
  while (n > 0) {
    size_t chunk = std::min<size_t>(n, 5552);
    n -= chunk;
    for (size_t i = 0; i < chunk; i++) {
      a += p[i];
      b += a;
    }
    p += chunk;
    a %= 65521;
    b %= 65521;
  }
  return (b << 16) | a;
}

std::string zlibStream(std::string_view data, int level) {
  level = std::clamp(level, 0, 9);
  static constexpr uint8_t kFlagByte[10] = {0x01, 0x01, 0x5E, 0x5E, 0x5E, 0x5E, 0x9C, 0xDA, 0xDA, 0xDA};
  std::string out;
  out += static_cast<char>(0x78);
  out += static_cast<char>(kFlagByte[level]);
  out += deflateRaw(data, level);
  uint32_t a = adler32(data);
  for (int sh = 24; sh >= 0; sh -= 8) out += static_cast<char>(a >> sh);
  return out;
}

std::string zlibCompress(std::string_view data, int level) {
  return zlibStream(data, level);
}

}  // namespace mirsel
