#include "codecs/deflate.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/errors.h"
#include "codecs/deflate_internal.h"
#include "codecs/deflate_tables.h"

namespace mirsel {
namespace {

// ---------------------------------------------------------------------------------------------
// Bit writer

// The output grows by whole blocks: before a block is written, room for all of its bytes (their
// count is known exactly from the block's cost) is added at the end of out, and the bytes are then
// stored through a pointer, four at a time.
struct BitWriter {
  std::string out;  // bytes [0, len) are written; the rest is room
  size_t len = 0;
  uint64_t buf = 0;
  unsigned cnt = 0;  // bits held in buf, below 32 between calls
};

// Makes room for `bytes` more output bytes and a word of slack. Capacity grows geometrically, but
// only the room asked for is cleared, so no page is touched before it is about to be written.
void makeRoom(BitWriter& w, size_t bytes) {
  size_t need = w.len + bytes + 8;
  if (need <= w.out.size()) return;
  if (need > w.out.capacity()) w.out.reserve(std::max(need, 2 * w.out.capacity()));
  w.out.resize(need);
}

inline void store32le(char* p, uint32_t v) {
  p[0] = static_cast<char>(v);
  p[1] = static_cast<char>(v >> 8);
  p[2] = static_cast<char>(v >> 16);
  p[3] = static_cast<char>(v >> 24);
}

inline void store64le(char* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Appends the low n bits of value (n at most 32, the rest of value zero), least significant bit
// first. The caller has made room.
inline void putBitsRaw(BitWriter& w, uint64_t value, unsigned n) {
  w.buf |= value << w.cnt;
  w.cnt += n;
  if (w.cnt >= 32) {
    store32le(w.out.data() + w.len, static_cast<uint32_t>(w.buf));
    w.len += 4;
    w.buf >>= 32;
    w.cnt -= 32;
  }
}

// Appends the low n bits of value (n at most 32), least significant bit first.
inline void putBits(BitWriter& w, uint32_t value, unsigned n) {
  putBitsRaw(w, value & static_cast<uint32_t>((uint64_t{1} << n) - 1), n);
}

// Pads the last partial byte with zero bits and moves everything held to the output.
void flushBits(BitWriter& w) {
  while (w.cnt > 0) {
    w.out[w.len++] = static_cast<char>(w.buf);
    w.buf >>= 8;
    w.cnt = w.cnt > 8 ? w.cnt - 8 : 0;
  }
  w.buf = 0;
}

// The bytes written, the room cut off.
std::string finishOutput(BitWriter& w) {
  w.out.resize(w.len);
  return std::move(w.out);
}

// ---------------------------------------------------------------------------------------------
// Code tables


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
  makeRoom(w, count + 9 * (count / 65535 + 1));
  size_t done = 0;
  do {
    size_t piece = std::min<size_t>(count - done, 65535);
    bool last = done + piece == count;
    putBits(w, final && last ? 1 : 0, 1);
    putBits(w, 0, 2);
    flushBits(w);
    char* p = w.out.data() + w.len;
    p[0] = static_cast<char>(piece);
    p[1] = static_cast<char>(piece >> 8);
    p[2] = static_cast<char>(~piece);
    p[3] = static_cast<char>(~piece >> 8);
    if (piece) std::memcpy(p + 4, data + start + done, piece);
    w.len += 4 + piece;
    done += piece;
  } while (done < count);
}

// Codes and lengths of one block's alphabets.
struct BlockCodes {
  const uint16_t* litCode;
  const uint8_t* litLen;
  const uint16_t* distCode;
  const uint8_t* distLen;
};

void writeBlockData(BitWriter& w, const std::vector<uint32_t>& tokens, const BlockCodes& c) {
  // Each match length's code followed by its extra bits, as one run of at most 20 bits.
  uint32_t lenBits[256];
  uint8_t lenCount[256];
  for (unsigned l = 0; l < 256; l++) {
    unsigned len = l + 3;
    unsigned lc = kLengthCode[len];
    lenBits[l] = c.litCode[257 + lc] | static_cast<uint32_t>(len - kLengthBase[lc]) << c.litLen[257 + lc];
    lenCount[l] = static_cast<uint8_t>(c.litLen[257 + lc] + kLengthExtra[lc]);
  }
  // The writer's state in locals for the loop: stores through the output pointer could otherwise
  // touch it, as far as the compiler knows, and keep it in memory. Fewer than 8 bits are held
  // between symbols, and a symbol adds at most 48 (a match's length and distance with their extra
  // bits), so each symbol is put in whole and then its whole bytes stored as one 8-byte word,
  // without a branch; makeRoom leaves a word of slack past the block's bytes.
  uint64_t buf = w.buf;
  unsigned cnt = w.cnt;
  char* out = w.out.data() + w.len;
  auto spill = [&] {
    while (cnt >= 8) {
      *out++ = static_cast<char>(buf);
      buf >>= 8;
      cnt -= 8;
    }
  };
  spill();
  auto put = [&](uint64_t value, unsigned n) {
    buf |= value << cnt;
    cnt += n;
  };
  auto store = [&] {
    store64le(out, buf);
    out += cnt >> 3;
    buf >>= cnt & 56u;
    cnt &= 7u;
  };
  for (uint32_t t : tokens) {
    if (!(t & kMatchFlag)) {
      put(c.litCode[t], c.litLen[t]);
      store();
      continue;
    }
    unsigned l = (t >> 16) & 0xFF;
    put(lenBits[l], lenCount[l]);
    unsigned dist = (t & 0xFFFF) + 1;
    unsigned dc = distCode(dist);
    // The distance code and its extra bits, at most 28 bits.
    put(c.distCode[dc] | static_cast<uint64_t>(dist - kDistBase[dc]) << c.distLen[dc], c.distLen[dc] + kDistExtra[dc]);
    store();
  }
  put(c.litCode[256], c.litLen[256]);
  store();
  w.buf = buf;
  w.cnt = cnt;
  w.len = static_cast<size_t>(out - w.out.data());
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
    makeRoom(w, static_cast<size_t>(std::min(dynamic, fixed) / 8 + 8));
    putBits(w, final ? 1 : 0, 1);
    if (fixed <= dynamic) {
      putBits(w, 1, 2);
      writeBlockData(w, b.tokens, {fx.litCode, fx.litLen, fx.distCode, fx.distLen});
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
      writeBlockData(w, b.tokens, {litCodes.data(), litLens.data(), distCodes.data(), distLens.data()});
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
  // As zlib's level 6 does: a match of lazyLength bytes or more is taken at once, without a search
  // at the next position for a longer one, and a search that has to beat a pending match of
  // goodLength bytes or more walks only a quarter of maxChain. 259 turns either off.
  int lazyLength = 259;
  int goodLength = 259;
};

constexpr LevelParams kLevels[10] = {{0, 0, false},     {4, 8, false},    {8, 16, false},   {16, 32, false},
                                     {32, 32, true},    {64, 64, true},   {128, 128, true, 16, 8},
                                     {256, 258, true},  {1024, 258, true}, {4096, 258, true}};

// Whether a search that has to beat a match of floor bytes takes the short walk.
inline bool shortWalk(const LevelParams& params, size_t floor) {
  return floor >= static_cast<size_t>(params.goodLength);
}

// The hash-chain steps a search may take when it has to beat a match of floor bytes.
inline int chainFor(const LevelParams& params, size_t floor) {
  return shortWalk(params, floor) ? params.maxChain >> 2 : params.maxChain;
}

constexpr int kWindow = 32768;
constexpr size_t kMaxBlock = 65535;
// Length of the prefix that the long-prefix chains are keyed on, and the size of their head table.
constexpr size_t kLongPrefix = 16;
constexpr size_t kLongHashSize = size_t{1} << 15;

// A hash chain's head: its newest position and, with the long-prefix chains only, how many
// positions have entered it, modulo 65536. The two share a cache line, so entering a position
// into both chains touches one line of this table rather than two.
struct ChainHead {
  int32_t pos;
  uint16_t count;
};

struct DeflateState {
  const uint8_t* data;
  size_t n;
  std::unique_ptr<ChainHead[]> head{new ChainHead[kWindow]};
  // By position mod 32768: how far back the previous position with the same hash lies (see
  // linkPosition); distances take half the room of positions, so more of the table stays in cache.
  // Only slots of inserted positions are ever read, so the table needs no clearing.
  std::unique_ptr<uint16_t[]> chain{new uint16_t[kWindow]};
  // The long-prefix chains (see walkLongPrefix): heads by the hash of a position's first
  // kLongPrefix bytes, and by position mod 32768 the link to the previous position with that hash
  // (as in chain) and, apart, the position's number within its hash chain: a walk waits on each
  // link before its next step, and links alone take half the room, so more of them stay in cache.
  // Made when first needed (startLongChains): many inputs never need them.
  std::unique_ptr<int32_t[]> longHead;
  std::unique_ptr<uint16_t[]> longChain;
  std::unique_ptr<uint16_t[]> longNumber;
  LevelParams params;
  // Whether the long-prefix chains are kept now, whether this level may keep them at all, and what
  // steerLongChains measures to turn them on and off.
  bool longChains = false;
  bool longChainsAllowed = false;
  uint64_t longSteps = 0;  // hash-chain steps taken past a best of kLongPrefix - 1 while they are off
  size_t segmentStart = 0;
  int segmentsOn = 0;
  DeflateBlock block;
  BitWriter writer;
};

inline uint32_t load32le(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline uint64_t load64le(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

inline uint32_t hashOf(uint32_t threeBytes) {
  return (threeBytes * 0x9E3779B1u) >> 17;
}

inline uint32_t hashAt(const uint8_t* p) {
  return hashOf((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
}

// The same hash from one four-byte load, for positions with a fourth byte after them.
inline uint32_t hashAt4(const uint8_t* p) {
  return hashOf(__builtin_bswap32(load32le(p)) >> 8);
}

// By position mod 32768, the chain table holds how far back the previous position with the same
// hash lies, capped at kNoLink: any step of more than kWindow lands beyond the window of every
// later position and stops the walk there, so one comparison ends a walk for either reason.
constexpr uint16_t kNoLink = 0xFFFF;

// What the head tables hold for a hash no position has entered yet: far enough before the input's
// start to lie beyond the window of any position, so it needs no test of its own.
constexpr int32_t kNoPosition = -2 * kWindow;

// How far back prev lies from q, as a chain link.
inline uint32_t linkBack(size_t q, int32_t prev) {
  return static_cast<uint32_t>(std::min<int64_t>(static_cast<int64_t>(q) - prev, kNoLink));
}

// Records prev (a position, or kNoPosition) as the chain successor of q.
inline void linkPosition(uint16_t* chain, size_t q, int32_t prev) {
  chain[q % kWindow] = static_cast<uint16_t>(linkBack(q, prev));
}

// The hash of the kLongPrefix (16) bytes at p, within kLongHashSize.
inline uint32_t longHashAt(const uint8_t* p) {
  static_assert(kLongPrefix == 16 && kLongHashSize == size_t{1} << 15);
  uint64_t a = load64le(p) * 0x9E3779B97F4A7C15ull;
  uint64_t b = load64le(p + 8) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<uint32_t>((a + b) >> 49);
}

// Whether the first kLongPrefix bytes at c are k0 and k1.
inline bool samePrefix(const uint8_t* c, uint64_t k0, uint64_t k1) {
  return load64le(c) == k0 && load64le(c + 8) == k1;
}

// Numbers q, whose hash is h, within its hash chain and, when kLongPrefix bytes follow it, enters
// it into its long-prefix chain.
inline void insertLong(DeflateState& s, size_t q, uint32_t h) {
  const uint16_t number = s.head[h].count++;
  if (q + kLongPrefix <= s.n) {
    uint32_t lh = longHashAt(s.data + q);
    s.longChain[q % kWindow] = static_cast<uint16_t>(linkBack(q, s.longHead[lh]));
    s.longNumber[q % kWindow] = number;
    s.longHead[lh] = static_cast<int32_t>(q);
  }
}

// Enters q, whose hash is h, into its hash chain, and into the long-prefix chains while they are
// kept.
inline void insertPosition(DeflateState& s, size_t q, uint32_t h) {
  linkPosition(s.chain.get(), q, s.head[h].pos);
  s.head[h].pos = static_cast<int32_t>(q);
  if (s.longChains) insertLong(s, q, h);
}

inline uint32_t hashOfPosition(const DeflateState& s, size_t q) {
  return q + 4 <= s.n ? hashAt4(s.data + q) : hashAt(s.data + q);
}

inline void insertHash(DeflateState& s, size_t q) {
  if (q + 3 > s.n) return;
  insertPosition(s, q, hashOfPosition(s, q));
}

// Inserts the positions from..to-1.
inline void insertRange(DeflateState& s, size_t from, size_t to) {
  size_t fast = s.n >= 4 ? std::min(to, s.n - 3) : 0;
  size_t q = from;
  if (s.longChains) {
    // Both chains in one loop over the positions with kLongPrefix bytes after them, the tables
    // held in locals.
    const uint8_t* d = s.data;
    ChainHead* head = s.head.get();
    uint16_t* chain = s.chain.get();
    int32_t* longHead = s.longHead.get();
    uint16_t* longChain = s.longChain.get();
    uint16_t* longNumber = s.longNumber.get();
    const size_t both = s.n >= kLongPrefix ? std::min(to, s.n - kLongPrefix + 1) : 0;
    for (; q < both; q++) {
      const uint32_t h = hashAt4(d + q);
      chain[q % kWindow] = static_cast<uint16_t>(linkBack(q, head[h].pos));
      head[h].pos = static_cast<int32_t>(q);
      const uint32_t number = head[h].count++;
      const uint32_t lh = longHashAt(d + q);
      longChain[q % kWindow] = static_cast<uint16_t>(linkBack(q, longHead[lh]));
      longNumber[q % kWindow] = static_cast<uint16_t>(number);
      longHead[lh] = static_cast<int32_t>(q);
    }
    for (; q < fast; q++) insertPosition(s, q, hashAt4(s.data + q));
  } else {
    ChainHead* head = s.head.get();
    uint16_t* chain = s.chain.get();
    for (; q < fast; q++) {
      uint32_t h = hashAt4(s.data + q);
      linkPosition(chain, q, head[h].pos);
      head[h].pos = static_cast<int32_t>(q);
    }
  }
  for (; q < to; q++) insertHash(s, q);
}

struct Match {
  size_t length = 0;
  size_t distance = 0;
};

// Bytes a match search may read past its position on the fast path: the longest match and the
// last eight-byte load that starts inside it.
constexpr size_t kFastReach = 258 + 8;

// The number of equal leading bytes at c and p, at most limit; may read up to 7 bytes past limit.
inline size_t matchLength(const uint8_t* c, const uint8_t* p, size_t limit) {
  size_t len = 0;
  for (;;) {
    uint64_t x = load64le(c + len) ^ load64le(p + len);
    if (x) return std::min(limit, len + static_cast<size_t>(std::countr_zero(x) >> 3));
    len += 8;
    if (len >= limit) return limit;
  }
}

// Once the best is kLongPrefix - 1 bytes or more, only candidates whose first kLongPrefix bytes
// equal those at pos can beat it, and all of them lie on pos's long-prefix chain, newest first as
// on the hash chain. Walking that chain instead visits the same improving candidates in the same
// order while skipping the many that share only a shorter prefix. The hash chain's limit still
// holds: a candidate with pos's prefix shares its hash chain, and its place on it is the difference
// of the two positions' numbers within that chain (count is the chain's count before pos enters).
// Candidates already seen on the hash chain may come again; they cannot beat the best a second
// time. Returns false, leaving best and bestDist as they were, when the long-prefix chain is
// crowded with positions of other prefixes, for the caller to walk the hash chain instead.
bool walkLongPrefix(const DeflateState& s, size_t pos, uint16_t count, unsigned maxChain, size_t& best,
                    size_t& bestDist) {
  const uint8_t* d = s.data;
  const uint8_t* p = d + pos;
  const uint16_t* link = s.longChain.get();
  const uint16_t* numbers = s.longNumber.get();
  const size_t nice = static_cast<size_t>(s.params.niceLength);
  const int64_t low = static_cast<int64_t>(pos) - kWindow;
  const uint64_t k0 = load64le(p), k1 = load64le(p + 8);
  size_t b = best, bd = bestDist;
  uint32_t end4 = load32le(p + b - 3);
  const uint8_t* de = d + b - 3;
  int64_t cand = s.longHead[longHashAt(p)];
  unsigned strangers = 0;
  while (cand >= low) {
    const uint32_t e = link[static_cast<size_t>(cand) % kWindow];
    const uint8_t* c = d + cand;
    if (samePrefix(c, k0, k1)) {
      if (static_cast<uint16_t>(count - numbers[static_cast<size_t>(cand) % kWindow]) > maxChain) break;
      if (load32le(de + cand) == end4) {
        size_t len = matchLength(c, p, 258);
        if (len > b) {
          b = len;
          bd = pos - static_cast<size_t>(cand);
          if (b >= nice || b >= 258) break;
          end4 = load32le(p + b - 3);
          de = d + b - 3;
        }
      }
    } else if (++strangers > maxChain) {
      return false;
    }
    cand -= e & 0xFFFF;
  }
  best = b;
  bestDist = bd;
  return true;
}

// What a search at a position found: the best length and its distance, or, with distance 0, the
// length the search started from when no candidate beat it.
//
// With every position below pos in the hash chains (the parse inserts each position exactly once,
// in order), the candidates a search visits and the order it visits them in depend on the input
// and on whether the floor reaches goodLength (the short walk), and so does what it finds when it
// beats its start: the first candidate that reaches niceLength or the limit, or else the first of
// the longest. Beyond that the floor only sets the start, and a search that beats no candidate says
// only that none is longer than its start. So a search done with one floor mostly answers for any
// other on the same side of goodLength (see ConsumeSteps::find), which lets workers search ahead of
// the parse.
struct Found {
  size_t best = 2;
  size_t distance = 0;
};

// A match of floor bytes or fewer counts as none, and so does one of three bytes more than 4096
// bytes back.
inline Match result(size_t best, size_t bestDist, size_t floor) {
  if (best <= floor || best < 3 || (best == 3 && bestDist > 4096)) return {};
  return {best, bestDist};
}

inline Match result(Found f, size_t floor) {
  return result(f.best, f.distance, floor);
}

// Searches the chain of pos for a match longer than floor, then inserts pos. The caller passes the
// length of the pending lazy match as floor, since only a longer match can replace it.
//
// Starting the best at a length below niceLength and below the limit changes neither where the
// walk stops nor any result longer than that start, because the best is a running maximum and the
// walk stops when it reaches niceLength or the limit. Results of two bytes or fewer count as none,
// so the walk starts at two bytes at least, and at floor (kept below niceLength) above that.
//
// A candidate can only beat the best so far when its first best + 1 bytes equal those at pos, so
// candidates are screened by the bytes ending at the best length and by the first bytes before
// their length is measured.
Found searchMatch(DeflateState& s, size_t pos, size_t floor) {
  bool longChains = s.longChains;
  const uint8_t* d = s.data;
  const size_t n = s.n;
  if (pos + 3 > n) return {};
  const uint8_t* p = d + pos;
  const size_t nice = static_cast<size_t>(s.params.niceLength);
  const bool fast = n - pos >= kFastReach;
  const uint32_t h = fast ? hashAt4(p) : hashAt(p);
  const int32_t first = s.head[h].pos;
  // The next search is most often at pos + 1, and its walk waits first on its head.
  if (fast) __builtin_prefetch(&s.head[hashAt4(p + 1)]);
  const uint16_t* chain = s.chain.get();
  const size_t limit = std::min<size_t>(n - pos, 258);
  const int64_t ipos = static_cast<int64_t>(pos);
  // Candidates below this position lie beyond the window.
  const int64_t low = ipos - kWindow;
  size_t best, bestDist;
  int64_t cand;
  // With the long chains off: the steps left when the best reached kLongPrefix - 1.
  int leftAtLong = -1;
walk:
  best = std::max<size_t>(std::min(floor, nice - 1), 2), bestDist = 0;
  cand = first;
  if (best < limit && cand >= low) {
    const int chainSteps = chainFor(s.params, floor);
    int left = chainSteps;
    if (fast) {
      if (best == 2) {
        // No match of three bytes yet: the three bytes at pos, compared in one four-byte load.
        const uint32_t start3 = load32le(p) & 0xFFFFFFu;
        for (;;) {
          const uint8_t* c = d + cand;
          if ((load32le(c) & 0xFFFFFFu) == start3) {
            best = matchLength(c, p, limit);
            bestDist = pos - static_cast<size_t>(cand);
            if (best >= nice || best >= limit) goto done;
            --left;
            cand -= chain[static_cast<size_t>(cand) % kWindow];
            break;
          }
          if (--left == 0) goto done;
          cand -= chain[static_cast<size_t>(cand) % kWindow];
          if (cand < low) goto done;
        }
        if (left == 0 || cand < low) goto done;
      }
      if (best >= kLongPrefix - 1) {
        if (longChains) goto longPrefix;
        leftAtLong = left;
      }
      {
        const uint32_t start4 = load32le(p);
        uint32_t end4 = load32le(p + best - 3);
        const uint8_t* de = d + best - 3;
        for (;;) {
          if (load32le(de + cand) == end4 && load32le(d + cand) == start4) [[unlikely]] {
            size_t len = matchLength(d + cand, p, limit);
            if (len > best) {
              best = len;
              bestDist = pos - static_cast<size_t>(cand);
              if (best >= nice || best >= limit) break;
              if (best >= kLongPrefix - 1 && leftAtLong < 0) {
                if (longChains) goto longPrefix;
                leftAtLong = left;
              }
              end4 = load32le(p + best - 3);
              de = d + best - 3;
            }
          }
          if (--left == 0) break;
          cand -= chain[static_cast<size_t>(cand) % kWindow];
          if (cand < low) break;
        }
        if (leftAtLong >= 0) s.longSteps += static_cast<unsigned>(leftAtLong - left);
      }
      goto done;
    longPrefix:
      if (!walkLongPrefix(s, pos, s.head[h].count, static_cast<unsigned>(chainSteps), best, bestDist)) {
        longChains = false;
        goto walk;
      }
    } else {
      // Near the end of the input: byte by byte, never reading past it.
      for (; left > 0; left--) {
        const uint8_t* c = d + cand;
        if (c[best] == p[best] && c[0] == p[0]) {
          size_t len = 0;
          while (len < limit && c[len] == p[len]) len++;
          if (len > best) {
            best = len;
            bestDist = pos - static_cast<size_t>(cand);
            if (best >= nice || best >= limit) break;
          }
        }
        cand -= chain[cand % kWindow];
        if (cand < low) break;
      }
    }
  }
done:
  insertPosition(s, pos, h);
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
// Steering the long-prefix chains
//
// Every position enters the long-prefix chains, which costs about as much as its hash-chain entry;
// they pay for that only where many hash-chain steps are taken past a best of kLongPrefix - 1 bytes
// (records with long repeated parts do that; program text and binaries far less). So the input is
// taken in segments: a segment without them counts those steps, and when they are many the chains
// are built for the window behind and kept for a run of segments, after which the next segment
// measures again. Turning them on or off changes no match found, only the way to it.

constexpr size_t kSegment = 65536;
// Steps past the long prefix per input byte from which the chains are kept, as a fraction.
constexpr uint64_t kStepsNumerator = 5, kStepsDenominator = 2;
constexpr int kSegmentsOn = 32;

// Builds the long-prefix chains and the chain numbers of the window behind pos, every position
// below pos being in the hash chains and none from pos on.
void startLongChains(DeflateState& s, size_t pos) {
  if (!s.longHead) {
    s.longHead.reset(new int32_t[kLongHashSize]);
    s.longChain.reset(new uint16_t[kWindow]);
    s.longNumber.reset(new uint16_t[kWindow]);
  }
  std::fill(s.longHead.get(), s.longHead.get() + kLongHashSize, kNoPosition);
  for (size_t h = 0; h < kWindow; h++) s.head[h].count = 0;
  s.longChains = true;
  // Positions with fewer than three bytes after them are in no chain.
  const size_t end = std::min(pos, s.n >= 3 ? s.n - 2 : 0);
  for (size_t q = end > static_cast<size_t>(kWindow) ? end - kWindow : 0; q < end; q++)
    insertLong(s, q, hashOfPosition(s, q));
}

// At the start of each segment, with pos the parse position.
void steerLongChains(DeflateState& s, size_t pos) {
  const uint64_t bytes = pos - s.segmentStart;
  s.segmentStart = pos;
  if (!s.longChains) {
    if (s.longSteps * kStepsDenominator > bytes * kStepsNumerator) {
      startLongChains(s, pos);
      s.segmentsOn = 0;
    }
  } else if (++s.segmentsOn >= kSegmentsOn) {
    s.longChains = false;
  }
  s.longSteps = 0;
}

// ---------------------------------------------------------------------------------------------
// The parse

namespace {

// The lazy parse (zlib's) from pos to end over a source of matches, steps. At each position the parse
// visits, steps.find(pos, floor) gives the match there (none, or one longer than floor); positions
// inside a chosen match go to steps.skip without a search, and the chosen literals and matches to
// steps.literal and steps.match. steps.visit returning false ends the parse early. Returns the
// match still pending where the parse ended.
template <class Steps>
Match lazyParse(Steps& steps, const uint8_t* data, size_t pos, size_t end, const LevelParams& params) {
  Match pending;
  const size_t nice = static_cast<size_t>(params.niceLength);
  const size_t lazyLength = static_cast<size_t>(params.lazyLength);
  while (pos < end) {
    if (!steps.visit(pos)) break;
    Match cur = steps.find(pos, pending.length);
    if (pending.length) {
      if (cur.length >= lazyLength) {
        steps.literal(data[pos - 1]);
        steps.match(cur.length, cur.distance);
        steps.skip(pos + 1, pos + cur.length);
        pos += cur.length;
        pending = {};
      } else if (cur.length > pending.length) {
        steps.literal(data[pos - 1]);
        pending = cur;
        pos += 1;
      } else {
        steps.match(pending.length, pending.distance);
        steps.skip(pos + 1, pos + pending.length - 1);
        pos = pos - 1 + pending.length;
        pending = {};
      }
    } else if (cur.length == 0) {
      steps.literal(data[pos]);
      pos += 1;
    } else if (params.lazy && cur.length < nice && cur.length < lazyLength) {
      pending = cur;
      pos += 1;
    } else {
      steps.match(cur.length, cur.distance);
      steps.skip(pos + 1, pos + cur.length);
      pos += cur.length;
    }
  }
  return pending;
}

// Reports progress about every 64 KiB of input.
struct ProgressTicker {
  const ProgressFn& fn;
  size_t total;
  size_t next = 65536;

  void at(size_t pos) {
    if (fn && pos >= next) {
      fn(static_cast<int32_t>(pos), static_cast<int32_t>(total));
      next = pos + 65536;
    }
  }
};

// Turns the long-prefix chains on and off at each segment's start (see steerLongChains).
inline void steerAt(DeflateState& s, size_t pos) {
  if (s.longChainsAllowed && pos - s.segmentStart >= kSegment) steerLongChains(s, pos);
}

// The whole parse on the calling thread: each position searched where the parse visits it.
struct SerialSteps {
  DeflateState& s;
  ProgressTicker ticker;

  bool visit(size_t pos) {
    ticker.at(pos);
    steerAt(s, pos);
    return true;
  }
  Match find(size_t pos, size_t floor) { return result(searchMatch(s, pos, floor), floor); }
  void skip(size_t from, size_t to) { insertRange(s, from, to); }
  void literal(uint8_t b) { emitLiteral(s, b); }
  void match(size_t length, size_t distance) { emitMatch(s, length, distance); }
};

// ---------------------------------------------------------------------------------------------
// Searching on worker threads
//
// A search's Found depends on the input alone once its floor is taken apart (see Found), so workers
// can run the parse over slices of the input ahead of the calling thread, each from a hash state of
// its own built from the window before its slice, and keep what each search found. The calling
// thread then runs the parse again over the whole input, taking each search's Found from the
// workers. A worker's parse starts afresh at its slice's start, where the true parse may stand
// inside a match or hold one pending; it mostly falls into step with the true parse within a few
// matches, and until then the calling thread searches for itself. The output is the serial one,
// byte for byte; only where the searches run changes.

// Found of a search, as the table of a slice keeps it: a flag that the position was searched, a
// flag that it took the short walk (its floor reached goodLength), the length (at most 258) and the
// distance (at most 32768). 0: not searched.
constexpr uint32_t kSearched = 0x80000000u;
constexpr uint32_t kShortWalk = 0x40000000u;

inline uint32_t packFound(Found f, bool shortWalk) {
  return kSearched | (shortWalk ? kShortWalk : 0u) | static_cast<uint32_t>(f.best) << 16 |
         static_cast<uint32_t>(f.distance);
}

// The parse of one slice on a worker: searches as the serial parse does, keeps each Found, emits
// nothing. Positions the parse skips are marked unsearched.
struct SearchSteps {
  DeflateState& s;
  uint32_t* found;  // by position less the slice's start
  size_t start;
  size_t end;
  const std::atomic<bool>& stop;

  bool visit(size_t pos) {
    if (pos - s.segmentStart < kSegment) return true;
    if (s.longChainsAllowed)
      steerLongChains(s, pos);
    else
      s.segmentStart = pos;
    return !stop.load(std::memory_order_relaxed);
  }
  Match find(size_t pos, size_t floor) {
    Found f = searchMatch(s, pos, floor);
    found[pos - start] = packFound(f, shortWalk(s.params, floor));
    return result(f, floor);
  }
  void skip(size_t from, size_t to) {
    insertRange(s, from, to);
    to = std::min(to, end);
    if (from < to) std::fill(found + (from - start), found + (to - start), 0u);
  }
  void literal(uint8_t) {}
  void match(size_t, size_t) {}
};

// A fresh hash state for searches from pos on: the window before pos in the hash chains.
void startSearchAt(DeflateState& s, size_t pos) {
  std::fill(s.head.get(), s.head.get() + kWindow, ChainHead{kNoPosition, 0});
  s.longChains = false;
  s.longSteps = 0;
  s.segmentStart = pos;
  s.segmentsOn = 0;
  insertRange(s, pos > static_cast<size_t>(kWindow) ? pos - kWindow : 0, pos);
}

// The workers and the tables of the slices they have searched. The calling thread takes the slices
// in order (slice); a worker searches a slice only once the calling thread is done with the slice
// that last used its table, so at most `ring` tables exist at any time.
class SearchPipeline {
 public:
  SearchPipeline(const uint8_t* data, size_t n, const LevelParams& params, unsigned workers, size_t sliceBytes)
      : data_(data),
        n_(n),
        params_(params),
        sliceBytes_(sliceBytes),
        slices_((n + sliceBytes - 1) / sliceBytes),
        ring_(std::min<size_t>(slices_, ringFor(workers))),
        ready_(slices_, 0) {
    for (size_t i = 0; i < ring_; i++) tables_.emplace_back(new uint32_t[sliceBytes]);
    threads_.reserve(workers);
    // Fewer workers than asked for (the system may refuse threads) only take longer; with none,
    // running() tells the caller to search on its own.
    try {
      for (unsigned i = 0; i < workers; i++) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
  }
  ~SearchPipeline() { stopAll(); }
  SearchPipeline(const SearchPipeline&) = delete;
  SearchPipeline& operator=(const SearchPipeline&) = delete;

  // Tables for the slices of all workers and two more, so that a worker that finishes a slice
  // rarely waits for the calling thread to free one.
  static size_t ringFor(unsigned workers) { return workers + 2; }

  size_t sliceBytes() const { return sliceBytes_; }
  bool running() const { return !threads_.empty(); }

  // The table of slice k, once searched, or null for a slice kept for the calling thread, or one
  // not searched yet when the caller would rather not wait. The calling thread is done with the
  // slices before k; they are waited for, so that no worker still writes to a table that is handed
  // on (only a slice the parse stepped over or did not wait for can still be in work).
  const uint32_t* slice(size_t k, bool wait) {
    std::unique_lock lock(mutex_);
    for (size_t j = consumed_; j <= k; j++) {
      consumed_ = j;
      changed_.notify_all();
      if (j == k && !wait && !ready_[k]) return nullptr;
      changed_.wait(lock, [&] { return ready_[j] || error_; });
      if (error_) std::rethrow_exception(error_);
    }
    return ready_[k] == kKept ? nullptr : tables_[k % ring_].get();
  }

  // Keeps the next count slices that no worker has taken for the calling thread to search itself.
  void keepForCaller(size_t count) {
    std::lock_guard lock(mutex_);
    for (; count > 0 && next_ < slices_; count--) ready_[next_++] = kKept;
  }

 private:
  static constexpr char kSearchedSlice = 1, kKept = 2;

 private:
  void work() {
    try {
      DeflateState st;
      st.data = data_;
      st.n = n_;
      st.params = params_;
      st.longChainsAllowed = params_.maxChain >= 64;
      for (;;) {
        size_t k;
        {
          std::unique_lock lock(mutex_);
          if (stop_ || next_ >= slices_) return;
          k = next_++;
          changed_.wait(lock, [&] { return stop_ || k < consumed_ + ring_; });
          if (stop_) return;
        }
        const size_t start = k * sliceBytes_, end = std::min(n_, start + sliceBytes_);
        startSearchAt(st, start);
        SearchSteps steps{st, tables_[k % ring_].get(), start, end, stop_};
        lazyParse(steps, data_, start, end, params_);
        if (stop_) return;  // the parse ended early, its table unfinished
        {
          std::lock_guard lock(mutex_);
          ready_[k] = kSearchedSlice;
        }
        changed_.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        if (!error_) error_ = std::current_exception();
      }
      changed_.notify_all();
    }
  }

  void stopAll() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  const uint8_t* data_;
  size_t n_;
  LevelParams params_;
  size_t sliceBytes_;
  size_t slices_;
  size_t ring_;
  std::vector<std::unique_ptr<uint32_t[]>> tables_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> ready_;  // by slice: 0, kSearchedSlice, or kKept
  size_t next_ = 0;          // the next slice for a worker to take
  size_t consumed_ = 0;      // the calling thread is done with the slices below this
  std::atomic<bool> stop_{false};
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

// The parse on the calling thread with the workers' searches: it emits the blocks and searches only
// where no worker's search answers (see SearchPipeline). Its own hash state, in s, covers the
// positions from `synced` back through the window only when such a search is needed.
//
// On long stretches of maximal matches (runs of one byte, short periods) a worker's parse may never
// fall into step with the true one, and all its searches go to waste. So after a slice in which
// most searches were the calling thread's own, it keeps the next 2, 4, 8, ... slices that no worker
// has taken yet for itself, and does not wait for a slice still in work, until a slice searched by
// a worker serves again.
struct ConsumeSteps {
  DeflateState& s;
  SearchPipeline& pipe;
  ProgressTicker ticker;
  const uint32_t* found = nullptr;  // null: the slice is the calling thread's own
  size_t sliceStart = 0;
  size_t sliceEnd = 0;
  size_t synced = 0;  // positions below this are in s's hash chains, back to a window before it
  size_t visits = 0;  // searches the parse asked for in a worker's slice
  size_t own = 0;     // those the calling thread had to do itself
  unsigned misses = 0;

  bool visit(size_t pos) {
    ticker.at(pos);
    return true;
  }
  Match find(size_t pos, size_t floor) {
    if (pos >= sliceEnd) enterSlice(pos);
    if (!found) return searchHere(pos, floor);
    visits++;
    const uint32_t r = found[pos - sliceStart];
    if (r && ((r & kShortWalk) != 0) == shortWalk(s.params, floor)) {
      const Found f{(r >> 16) & 0x1FF, r & 0xFFFF};
      // A search that beat its start found what any search there finds beyond its floor; one that
      // did not says only that nothing there is longer than its start.
      if (f.distance) return result(f, floor);
      if (f.best <= std::max<size_t>(floor, 2)) return {};
    }
    own++;
    return searchHere(pos, floor);
  }
  void skip(size_t, size_t) {}
  void literal(uint8_t b) { emitLiteral(s, b); }
  void match(size_t length, size_t distance) { emitMatch(s, length, distance); }

  void enterSlice(size_t pos) {
    if (found) {
      if (2 * own > visits) {
        misses = std::min(misses + 1, 20u);
        pipe.keepForCaller(size_t{1} << misses);
      } else {
        misses = 0;
      }
    }
    visits = own = 0;
    const size_t k = pos / pipe.sliceBytes();
    found = pipe.slice(k, misses == 0);
    sliceStart = k * pipe.sliceBytes();
    sliceEnd = sliceStart + pipe.sliceBytes();
  }

  Match searchHere(size_t pos, size_t floor) {
    // Positions before the window of pos are never read again, so when the gap behind is wider
    // than the window, entering starts at the window: chains then end at older positions, which
    // lie before any later search's window.
    const size_t low = pos > static_cast<size_t>(kWindow) ? pos - kWindow : 0;
    insertRange(s, std::max(synced, low), pos);
    synced = pos + 1;
    return result(searchMatch(s, pos, floor), floor);
  }
};

// ---------------------------------------------------------------------------------------------
// Streams

// Room reserved for the whole output up front: the most a stream can take (every block stored)
// plus a header and trailer. Pages of the reservation that are never written are never touched.
size_t outputBound(size_t n) {
  return n + 5 * (n / 65535 + 1) + 64;
}

// From this input size on, the search runs on worker threads.
constexpr size_t kThreadedFrom = size_t{1} << 20;
constexpr unsigned kMaxWorkers = 8;

// The processors this thread may run on.
unsigned availableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// The threading for an input of n bytes: a few slices per worker, so that the workers stay busy to
// the end, of 256 KiB at least, so that each slice's start (a window to hash, a parse falling into
// step) costs little, and within 16 MiB of tables (4 bytes per position) for all slices at once.
DeflateThreads defaultThreads(size_t n, int level) {
  if (n < kThreadedFrom || level < 1) return {};
  const unsigned workers = std::min(availableProcessors(), kMaxWorkers);
  if (workers < 2) return {};
  const size_t most = std::min<size_t>(size_t{1} << 20, (size_t{16} << 20) / (4 * SearchPipeline::ringFor(workers)));
  const size_t slice = std::clamp<size_t>(n / (4 * workers), size_t{1} << 18, most);
  return {workers, slice};
}

// Writes the raw deflate stream of input after what w holds. Unless final, the stream goes on: its
// last block is not marked final and an empty stored block brings it to a byte boundary.
void deflateTo(BitWriter& w, std::string_view input, int level, const DeflateThreads& threads,
               const ProgressFn& progress, bool final = true) {
  level = std::clamp(level, 0, 9);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(input.data());
  const size_t n = input.size();
  if (level == 0) {
    writeStoredBlocks(w, data, 0, n, final);
    if (!final) writeStoredBlocks(w, data, 0, 0, false);
    return;
  }
  // Positions live in 32-bit tables and progress counts in 32-bit integers.
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw ValueError("data too large to compress");

  DeflateState s;
  s.data = data;
  s.n = n;
  s.params = kLevels[level];
  std::fill(s.head.get(), s.head.get() + kWindow, ChainHead{kNoPosition, 0});
  s.block.tokens.reserve(kMaxBlock);
  s.writer = std::move(w);

  Match pending;
  std::optional<SearchPipeline> pipe;
  if (threads.workers > 0 && threads.sliceBytes > 0 && n > threads.sliceBytes) {
    const size_t slices = (n + threads.sliceBytes - 1) / threads.sliceBytes;
    pipe.emplace(data, n, s.params, static_cast<unsigned>(std::min<size_t>(threads.workers, slices)),
                 threads.sliceBytes);
    if (!pipe->running()) pipe.reset();
  }
  if (pipe) {
    ConsumeSteps steps{s, *pipe, {progress, n}};
    pending = lazyParse(steps, data, 0, n, s.params);
  } else {
    // Walks at the lower levels are too short for the long-prefix chains to gain anything.
    s.longChainsAllowed = s.params.maxChain >= 64;
    SerialSteps steps{s, {progress, n}};
    pending = lazyParse(steps, data, 0, n, s.params);
  }
  if (pending.length) emitMatch(s, pending.length, pending.distance);
  flushBlock(s.writer, s.block, data, final);
  if (final)
    flushBits(s.writer);
  else
    writeStoredBlocks(s.writer, data, 0, 0, false);
  w = std::move(s.writer);
  if (progress) progress(static_cast<int32_t>(n), static_cast<int32_t>(n));
}

}  // namespace

std::string deflateRawThreads(std::string_view input, int level, const DeflateThreads& threads,
                              const ProgressFn& progress) {
  BitWriter w;
  w.out.reserve(outputBound(input.size()));
  deflateTo(w, input, level, threads, progress);
  return finishOutput(w);
}

std::string deflateRaw(std::string_view input, int level, const ProgressFn& progress) {
  return deflateRawThreads(input, level, defaultThreads(input.size(), level), progress);
}

std::string deflateString(std::string_view data, int level, const ProgressFn& progress) {
  return deflateRaw(data, level, progress);
}

uint32_t adler32(std::string_view data) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  size_t n = data.size();
  uint32_t a = 1, b = 0;
  while (n > 0) {
    // 5552 bytes keep both sums within 32 bits before they are reduced.
    size_t chunk = std::min<size_t>(n, 5552);
    n -= chunk;
#if defined(__SSE2__)
    // Sixteen bytes at a time in vector lanes: over the blocks, b gains sixteen times a for each
    // block, sixteen times the sum of the bytes of all earlier blocks (gathered in prior) and each
    // byte weighted by how many of its block's sixteen sums it enters. Every step is exact modulo
    // 2^32 and the chunk's true sums fit in 32 bits, so the result is the same.
    if (size_t blocks = chunk / 16) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i weightLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
      const __m128i weightHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
      __m128i sum = zero, prior = zero, weighted = zero;
      for (size_t i = 0; i < blocks; i++, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        prior = _mm_add_epi32(prior, sum);
        sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
        weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightLow),
                                                         _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightHigh)));
      }
      auto total = [](__m128i x) {
        x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
        x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(x));
      };
      b += static_cast<uint32_t>(blocks) * 16 * a + 16 * total(prior) + total(weighted);
      a += total(sum);
      chunk -= blocks * 16;
    }
#endif
    // Eight bytes at a time: b gains eight times a and each byte weighted by how many of the eight
    // sums it enters, which leaves the sums exactly as byte-by-byte adding would.
    for (; chunk >= 8; chunk -= 8, p += 8) {
      uint32_t sum = 0, weighted = 0;
      for (int k = 0; k < 8; k++) {
        sum += p[k];
        weighted += static_cast<uint32_t>(8 - k) * p[k];
      }
      b += 8 * a + weighted;
      a += sum;
    }
    for (; chunk > 0; chunk--, p++) {
      a += *p;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return (b << 16) | a;
}

std::string zlibStream(std::string_view data, int level) {
  level = std::clamp(level, 0, 9);
  static constexpr uint8_t kFlagByte[10] = {0x01, 0x01, 0x5E, 0x5E, 0x5E, 0x5E, 0x9C, 0xDA, 0xDA, 0xDA};
  // Header, body and trailer go into one buffer: a large stream is never copied.
  BitWriter w;
  w.out.reserve(outputBound(data.size()));
  w.out.resize(2);
  w.out[0] = static_cast<char>(0x78);
  w.out[1] = static_cast<char>(kFlagByte[level]);
  w.len = 2;
  deflateTo(w, data, level, defaultThreads(data.size(), level), nullptr);
  makeRoom(w, 4);
  uint32_t a = adler32(data);
  for (int sh = 24; sh >= 0; sh -= 8) w.out[w.len++] = static_cast<char>(a >> sh);
  return finishOutput(w);
}

std::string zlibStreamInPieces(std::string_view data, int level, size_t pieceBytes) {
  level = std::clamp(level, 0, 9);
  if (pieceBytes == 0 || data.size() <= pieceBytes) return zlibStream(data, level);
  static constexpr uint8_t kFlagByte[10] = {0x01, 0x01, 0x5E, 0x5E, 0x5E, 0x5E, 0x9C, 0xDA, 0xDA, 0xDA};
  BitWriter w;
  w.out.reserve(outputBound(data.size()) + 16 * (data.size() / pieceBytes + 1));
  w.out.resize(2);
  w.out[0] = static_cast<char>(0x78);
  w.out[1] = static_cast<char>(kFlagByte[level]);
  w.len = 2;
  for (size_t at = 0; at < data.size(); at += pieceBytes) {
    std::string_view piece = data.substr(at, pieceBytes);
    const bool last = at + piece.size() == data.size();
    deflateTo(w, piece, level, defaultThreads(piece.size(), level), nullptr, last);
  }
  makeRoom(w, 4);
  uint32_t a = adler32(data);
  for (int sh = 24; sh >= 0; sh -= 8) w.out[w.len++] = static_cast<char>(a >> sh);
  return finishOutput(w);
}

std::string zlibCompress(std::string_view data, int level) {
  return zlibStream(data, level);
}

}  // namespace mirsel
