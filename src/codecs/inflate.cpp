#include "codecs/inflate.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/hugepages.h"
#include "base/sidebyside.h"
#include "codecs/deflate_tables.h"
#include "codecs/inflate_internal.h"

namespace mirsel {
namespace {

// The reader may load up to 17 zero bytes past the end of the input before the stream counts as
// truncated: refills run ahead of the bits actually needed.
constexpr size_t kPhantomBytes = 17;

// Bytes kept allocated past the logical end of the output, so that copies may move whole words.
constexpr size_t kSlack = kInflateSlack;

inline uint64_t load64leInflate(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The input may come in pieces (the IDAT chunks of a PNG file) that are read as one stream without
// being copied together. Positions count bytes from the start of the whole stream.
struct Piece {
  const uint8_t* data;
  size_t start;  // position of data[0]
  size_t size;
};

struct BitReader {
  const uint8_t* data;  // the bytes of the current piece
  size_t start;         // position of data[0]
  size_t end;           // position just after the current piece
  size_t n;             // length of the whole stream
  size_t pos;           // position of the next byte to load
  uint64_t buf;
  unsigned cnt;
  const Piece* pieces;  // the non-empty pieces, in order
  size_t pieceCount;
  size_t piece;  // index of the current piece
};

// Makes the piece holding position pos current (or the last piece when pos is past the end). Reading
// only moves forward, except when a stored block gives back the whole bytes left in the buffer.
void seek(BitReader& r, size_t pos) {
  while (r.piece > 0 && pos < r.pieces[r.piece].start) r.piece--;
  while (r.piece + 1 < r.pieceCount && pos >= r.pieces[r.piece].start + r.pieces[r.piece].size) r.piece++;
  const Piece& p = r.pieces[r.piece];
  r.data = p.data;
  r.start = p.start;
  r.end = p.start + p.size;
}

// The byte at position pos, which must be below n.
inline uint8_t byteAt(BitReader& r, size_t pos) {
  if (pos < r.start || pos >= r.end) seek(r, pos);
  return r.data[pos - r.start];
}

[[gnu::noinline]] void refillSlow(BitReader& r) {
  while (r.cnt <= 56) {
    uint64_t b = 0;
    if (r.pos < r.n) {
      b = byteAt(r, r.pos);
    } else if (r.pos - r.n >= kPhantomBytes) {
      throw ValueError("truncated deflate stream");
    }
    r.buf |= b << r.cnt;
    r.cnt += 8;
    r.pos++;
  }
}

// Loads bytes until the buffer holds more than 56 bits; eight at a time while they are all real
// and in the current piece.
inline void refill(BitReader& r) {
  if (r.cnt > 56) return;
  if (r.pos + 8 <= r.end) [[likely]] {
    r.buf |= load64leInflate(r.data + (r.pos - r.start)) << r.cnt;
    unsigned k = (64 - r.cnt) >> 3;
    r.pos += k;
    r.cnt += 8 * k;
  } else {
    refillSlow(r);
  }
}

inline uint32_t readBits(BitReader& r, unsigned count) {
  if (count == 0) return 0;
  if (r.cnt < count) refill(r);
  uint32_t v = static_cast<uint32_t>(r.buf & ((uint64_t{1} << count) - 1));
  r.buf >>= count;
  r.cnt -= count;
  return v;
}

inline uint32_t reverse16(uint32_t v) {
  v = ((v >> 1) & 0x5555) | ((v & 0x5555) << 1);
  v = ((v >> 2) & 0x3333) | ((v & 0x3333) << 2);
  v = ((v >> 4) & 0x0F0F) | ((v & 0x0F0F) << 4);
  v = ((v >> 8) & 0x00FF) | ((v & 0x00FF) << 8);
  return v;
}

[[gnu::noinline]] unsigned decodeSlow(BitReader& r, const HuffTable& t) {
  uint32_t code = reverse16(static_cast<uint32_t>(r.buf & 0xFFFF));
  unsigned s = 11;
  while (code >= t.maxCode[s]) s++;
  if (s >= 16) throw ValueError("bad huffman code");
  uint32_t idx = (code >> (16 - s)) - t.firstCode[s] + t.firstSymbol[s];
  if (idx > 319 || t.size[idx] != s) throw ValueError("bad huffman code");
  r.buf >>= s;
  r.cnt -= s;
  return t.value[idx];
}

inline unsigned decodeSym(BitReader& r, const HuffTable& t) {
  if (r.cnt <= 15) refill(r);
  unsigned e = t.fast[r.buf & 1023];
  if (e != 0) [[likely]] {
    unsigned len = e >> 9;
    r.buf >>= len;
    r.cnt -= len;
    return e & 511;
  }
  return decodeSlow(r, t);
}

// The output: cap bytes of logical length plus kSlack, of which w are written. Three ways:
// - fixed: the caller's buffer of known size (inflateInto); it never grows;
// - string: the result itself, sized once from the caller's size where there is one. Without one
//   (or when it proves too small) it grows to the size that the output so far, extrapolated over
//   the input still to come, points to: text compresses evenly, so one or two steps reach the
//   end, and the decoded bytes are written once into the string that is returned rather than
//   copied into it afterwards. Memory that the allocator hands back warm is reused as it is;
// - sink: a window of the last 32 KiB and room for more, handed on to the caller whenever full,
//   for callers that consume the output as it comes (PNG rows).
struct Output {
  std::string str;
  uint8_t* p = nullptr;
  size_t w = 0;
  size_t cap = 0;
  size_t maxSize = 0;
  const size_t* consumed = nullptr;  // input bytes read so far, for the extrapolation
  size_t inputStart = 0;             // where the input of this output starts
  size_t inputSize = 0;              // and where it ends
  // A piece inflated beside others: plain memory that grows in place where it can, its total
  // across all pieces held to the cap.
  bool heap = false;
  std::atomic<int64_t>* shared = nullptr;
  const InflateSink* sink = nullptr;
  std::unique_ptr<uint8_t[]> window;
  size_t handed = 0;  // bytes already given to the sink
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes into the caller's buffer of size bytes plus kSlack; it never grows.
  void startFixed(uint8_t* out, size_t size) {
    p = out;
    cap = size;
    maxSize = size;
  }

  // A string of first bytes (at most maxSize), or without a size a first guess from the input.
  void start(size_t first, bool known) {
    if (!known) first = std::min(std::max(kFirstGuess, inputSize * kFirstRatio), maxSize);
    resize(first);
  }

  void startSink(const InflateSink& s) {
    sink = &s;
    window.reset(new uint8_t[kWindow + kSinkRoom + kSlack]);
    p = window.get();
    cap = std::min(kWindow + kSinkRoom, maxSize);
  }

  ~Output() { std::free(heapData); }

  void resize(size_t len) {
    if (heap) {
      if (shared && shared->fetch_add(static_cast<int64_t>(len - cap)) + static_cast<int64_t>(len - cap) >
                        static_cast<int64_t>(maxSize))
        throw ValueError("pieces inflate to more than the cap");
      void* q = std::realloc(heapData, len + kSlack);
      if (!q) throw std::bad_alloc();
      heapData = static_cast<uint8_t*>(q);
      adviseHugePages(heapData, len + kSlack);
      p = heapData;
      cap = len;
      return;
    }
    str.resize(len + kSlack);
    p = reinterpret_cast<uint8_t*>(str.data());
    cap = len;
  }

  // Goes on writing after the bytes of s, which later matches may copy from.
  void startAfter(std::string&& s) {
    w = s.size();
    str = std::move(s);
    resize(std::max(w, std::min(w + std::max(w >> 2, size_t{1} << 20), maxSize)));
  }

  uint8_t* heapData = nullptr;

  // The size to grow to when needed bytes do not fit: the output so far scaled by the input still
  // to come, with a margin, and never less than a quarter more than now.
  size_t grownSize(size_t needed) const {
    double guess = static_cast<double>(cap) * 1.25;
    if (consumed && *consumed > inputStart && *consumed < inputSize) {
      const double ratio = static_cast<double>(w) / static_cast<double>(*consumed - inputStart);
      guess = std::max(guess, ratio * static_cast<double>(inputSize - inputStart) * 1.03 + 65536.0);
    }
    const double limit = static_cast<double>(maxSize);
    const size_t target = guess >= limit ? maxSize : static_cast<size_t>(guess);
    return std::min(std::max(needed, target), maxSize);
  }

  // Hands the window's bytes to the sink, keeping the last 32 KiB that later matches may copy.
  void flush(size_t keep) {
    if (w <= keep) return;
    size_t give = w - keep;
    (*sink)(p, give);
    handed += give;
    std::memmove(p, p + give, keep);
    w = keep;
    cap = std::min(kWindow + kSinkRoom, maxSize - handed);
  }

  std::string finish() {
    if (sink) {
      flush(0);
      return {};
    }
    str.resize(w);
    return std::move(str);
  }

  static constexpr size_t kFirstGuess = size_t{1} << 16;
  static constexpr size_t kFirstRatio = 1;
  static constexpr size_t kWindow = 32768;
  static constexpr size_t kSinkRoom = size_t{256} << 10;
};

[[gnu::noinline]] void grow(Output& o, size_t needed) {
  if (needed + o.handed > o.maxSize) {
    throw ValueError("deflate stream inflates to more than " + std::to_string(o.maxSize) + " bytes");
  }
  if (o.sink) {
    // At most a stored block (65535 bytes) is asked for at once: the room always holds it.
    o.flush(Output::kWindow);
    return;
  }
  o.resize(o.grownSize(needed));
}

// Copies len bytes from dist bytes back; an overlapping copy repeats the pattern, as a byte-by-byte
// copy in increasing order would. May write up to 7 bytes past the end (into the slack).
inline void copyMatch(uint8_t* d, size_t dist, size_t len) {
  const uint8_t* s = d - dist;
  uint8_t* end = d + len;
  if (dist >= 8) {
    do {
      std::memcpy(d, s, 8);
      d += 8;
      s += 8;
    } while (d < end);
  } else if (dist == 1) {
    std::memset(d, *s, len);
  } else {
    // Write whole periods byte by byte until the run is at least 8 long; the pattern repeats with
    // that multiple of the distance too, so the rest can move 8 bytes a step from that far back.
    size_t q = dist * ((8 + dist - 1) / dist);
    size_t head = std::min(q, len);
    for (size_t i = 0; i < head; i++) d[i] = s[i];
    d += head;
    s = d - q;
    while (d < end) {
      std::memcpy(d, s, 8);
      d += 8;
      s += 8;
    }
  }
}

void inflateBlock(BitReader& r, Output& o, const HuffTable& lit, const HuffTable& dist) {
  uint8_t* out = o.p;
  for (;;) {
    unsigned sym = decodeSym(r, lit);
    if (sym < 256) {
      if (o.w >= o.cap) [[unlikely]] {
        grow(o, o.w + 1);
        out = o.p;
      }
      out[o.w++] = static_cast<uint8_t>(sym);
      continue;
    }
    if (sym == 256) return;
    if (sym > 285) throw ValueError("bad length symbol");
    unsigned li = sym - 257;
    size_t len = kLengthBase[li] + readBits(r, kLengthExtra[li]);
    unsigned dsym = decodeSym(r, dist);
    if (dsym > 29) throw ValueError("bad distance symbol");
    size_t d = kDistBase[dsym] + readBits(r, kDistExtra[dsym]);
    if (d > o.w) throw ValueError("distance too far");
    if (o.w + len > o.cap) [[unlikely]] {
      grow(o, o.w + len);
      out = o.p;
    }
    copyMatch(out + o.w, d, len);
    o.w += len;
  }
}

}  // namespace

void buildHuffman(HuffTable& t, const uint8_t* lengths, int count) {
  std::memset(&t, 0, sizeof t);
  uint32_t counts[16] = {};
  for (int i = 0; i < count; i++) {
    if (lengths[i] > 15) throw ValueError("bad code length");
    counts[lengths[i]]++;
  }
  uint32_t nextCode[16] = {};
  uint32_t code = 0, k = 0;
  for (unsigned len = 1; len <= 15; len++) {
    nextCode[len] = t.firstCode[len] = code;
    t.firstSymbol[len] = k;
    code += counts[len];
    if (counts[len] > 0 && code - 1 >= (1u << len)) throw ValueError("bad code lengths");
    t.maxCode[len] = code << (16 - len);
    code *= 2;
    k += counts[len];
  }
  t.maxCode[16] = t.maxCode[17] = 65536;
  for (int i = 0; i < count; i++) {
    unsigned s = lengths[i];
    if (s == 0) continue;
    uint32_t c = nextCode[s] - t.firstCode[s] + t.firstSymbol[s];
    t.size[c] = static_cast<uint8_t>(s);
    t.value[c] = static_cast<uint16_t>(i);
    if (s <= 10) {
      uint32_t j = reverse16(nextCode[s]) >> (16 - s);
      for (; j < 1024; j += 1u << s) t.fast[j] = static_cast<uint16_t>((s << 9) | i);
    }
    nextCode[s]++;
  }
}

namespace {

// Where the blocks decoded end: the bit after the last one, and whether it was the final block.
struct SpanEnd {
  size_t bit = 0;
  bool final = false;
};

constexpr size_t kNoStop = std::numeric_limits<size_t>::max();

// Decodes blocks of the stream of the pieces (n bytes in all, n > 0) into o, from the block that
// starts at bit startBit, until the final block or the first block that ends at or past stopBit.
SpanEnd inflateSpan(const std::vector<Piece>& pieces, size_t n, size_t startBit, size_t stopBit,
                    const ProgressFn& progress, Output& o) {
  BitReader r{};
  r.n = n;
  r.pieces = pieces.data();
  r.pieceCount = pieces.size();
  r.piece = 0;
  r.pos = startBit / 8;
  seek(r, r.pos);
  readBits(r, static_cast<unsigned>(startBit % 8));
  o.consumed = &r.pos;
  // Tables are large; they live here for the whole call, the fixed ones built on first use.
  struct Tables {
    HuffTable fixedLit, fixedDist, codeLen, lit, dist;
  };
  auto tables = std::make_unique<Tables>();
  bool fixedBuilt = false;

  for (;;) {
    if (progress) {
      int64_t done = static_cast<int64_t>(r.pos) - r.cnt / 8;
      done = std::clamp<int64_t>(done, 0, static_cast<int64_t>(n));
      progress(static_cast<int32_t>(std::min<int64_t>(done, INT32_MAX)),
               static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)));
    }
    unsigned final = readBits(r, 1);
    unsigned type = readBits(r, 2);
    if (type == 0) {
      r.pos -= r.cnt / 8;
      r.buf = 0;
      r.cnt = 0;
      if (r.pos > n || n - r.pos < 4) throw ValueError("truncated stored block");
      size_t len = byteAt(r, r.pos) | (byteAt(r, r.pos + 1) << 8);
      r.pos += 4;
      if (n - r.pos < len) throw ValueError("truncated stored block");
      if (o.w + len > o.cap) grow(o, o.w + len);
      // The bytes may run over several pieces.
      for (size_t done = 0; done < len;) {
        byteAt(r, r.pos);
        size_t take = std::min(len - done, r.end - r.pos);
        std::memcpy(o.p + o.w, r.data + (r.pos - r.start), take);
        o.w += take;
        r.pos += take;
        done += take;
      }
    } else if (type == 1) {
      if (!fixedBuilt) {
        uint8_t lens[288];
        std::fill(lens, lens + 144, 8);
        std::fill(lens + 144, lens + 256, 9);
        std::fill(lens + 256, lens + 280, 7);
        std::fill(lens + 280, lens + 288, 8);
        buildHuffman(tables->fixedLit, lens, 288);
        std::fill(lens, lens + 30, 5);
        buildHuffman(tables->fixedDist, lens, 30);
        fixedBuilt = true;
      }
      inflateBlock(r, o, tables->fixedLit, tables->fixedDist);
    } else if (type == 2) {
      unsigned hlit = readBits(r, 5) + 257;
      unsigned hdist = readBits(r, 5) + 1;
      unsigned hclen = readBits(r, 4) + 4;
      uint8_t clens[19] = {};
      for (unsigned i = 0; i < hclen; i++) clens[kClOrder[i]] = static_cast<uint8_t>(readBits(r, 3));
      buildHuffman(tables->codeLen, clens, 19);
      uint8_t lens[320] = {};
      unsigned total = hlit + hdist;
      unsigned i = 0;
      while (i < total) {
        unsigned sym = decodeSym(r, tables->codeLen);
        if (sym < 16) {
          lens[i++] = static_cast<uint8_t>(sym);
          continue;
        }
        unsigned rep;
        uint8_t v = 0;
        if (sym == 16) {
          if (i == 0) throw ValueError("repeat with no previous");
          v = lens[i - 1];
          rep = 3 + readBits(r, 2);
        } else if (sym == 17) {
          rep = 3 + readBits(r, 3);
        } else if (sym == 18) {
          rep = 11 + readBits(r, 7);
        } else {
          throw ValueError("bad code length code");
        }
        if (i + rep > total) throw ValueError("code lengths overrun");
        std::fill(lens + i, lens + i + rep, v);
        i += rep;
      }
      buildHuffman(tables->lit, lens, static_cast<int>(hlit));
      buildHuffman(tables->dist, lens + hlit, static_cast<int>(hdist));
      inflateBlock(r, o, tables->lit, tables->dist);
    } else {
      throw ValueError("bad block type");
    }
    const size_t endBit = r.pos * 8 - r.cnt;
    if (final || endBit >= stopBit) return {endBit, final != 0};
  }
}

// Decodes the whole stream of the pieces into o.
void inflateStream(const std::vector<Piece>& pieces, size_t n, bool zlib, const ProgressFn& progress, Output& o) {
  inflateSpan(pieces, n, zlib ? 16 : 0, kNoStop, progress, o);
}

std::vector<Piece> piecesOf(const std::string_view* views, size_t count, size_t& n) {
  std::vector<Piece> pieces;
  n = 0;
  for (size_t i = 0; i < count; i++) {
    if (views[i].empty()) continue;
    pieces.push_back({reinterpret_cast<const uint8_t*>(views[i].data()), n, views[i].size()});
    n += views[i].size();
  }
  return pieces;
}

}  // namespace

std::string inflate(std::string_view data, bool zlib, const ProgressFn& progress, int64_t sizeHint,
                    int64_t maxSize) {
  const size_t n = data.size();
  if (n == 0) throw ValueError("empty deflate stream");
  Output o;
  o.maxSize = maxSize > 0 ? static_cast<size_t>(maxSize) : 0;
  // The hint sizes the first allocation, but never beyond the cap or what the input can possibly
  // expand to (a deflate stream yields at most 1032 bytes per input byte), so a hostile hint
  // cannot allocate by itself.
  size_t first = sizeHint > 0 ? static_cast<size_t>(sizeHint) : 0;
  if (n < (std::numeric_limits<size_t>::max() - 1024) / 1032) first = std::min(first, n * 1032 + 1024);
  first = std::min(first, o.maxSize);
  o.inputSize = n;
  o.start(first, first > 0);
  inflateStream({Piece{reinterpret_cast<const uint8_t*>(data.data()), 0, n}}, n, zlib, progress, o);
  return o.finish();
}

size_t inflateInto(const std::vector<std::string_view>& pieces, bool zlib, const ProgressFn& progress,
                   uint8_t* out, size_t size) {
  size_t n = 0;
  std::vector<Piece> list = piecesOf(pieces.data(), pieces.size(), n);
  if (n == 0) throw ValueError("empty deflate stream");
  Output o;
  o.startFixed(out, size);
  inflateStream(list, n, zlib, progress, o);
  return o.w;
}

size_t inflateToSink(const std::vector<std::string_view>& pieces, bool zlib, const ProgressFn& progress,
                     int64_t maxSize, const InflateSink& sink) {
  size_t n = 0;
  std::vector<Piece> list = piecesOf(pieces.data(), pieces.size(), n);
  if (n == 0) throw ValueError("empty deflate stream");
  Output o;
  o.maxSize = maxSize > 0 ? static_cast<size_t>(maxSize) : 0;
  o.startSink(sink);
  inflateStream(list, n, zlib, progress, o);
  o.finish();
  return o.handed;
}

namespace {

// A stretch of the stream from one flush point, inflated on its own.
struct SideResult {
  bool ok = false;
  SpanEnd end;
  uint8_t* data = nullptr;  // malloc'ed, size bytes
  size_t size = 0;
  ~SideResult() { std::free(data); }
};

// Byte positions just after each "00 00 FF FF" in the stream: where a writer that flushed left a
// block to start with an empty window. Some may be chance bytes inside compressed data; a stretch
// is only used once the stretch before it is seen to end exactly there.
std::vector<size_t> flushPoints(std::string_view data, size_t from, size_t spacing) {
  static constexpr char kMark[4] = {0, 0, '\xFF', '\xFF'};
  std::vector<size_t> out;
  size_t last = from;
  const char* base = data.data();
  size_t at = from;
  while (at + 4 <= data.size()) {
    const void* hit = ::memmem(base + at, data.size() - at, kMark, 4);
    if (!hit) break;
    size_t after = static_cast<size_t>(static_cast<const char*>(hit) - base) + 4;
    if (after - last >= spacing && after < data.size()) {
      out.push_back(after);
      last = after;
    }
    at = after - 3;
  }
  return out;
}

}  // namespace

std::string inflateFlushed(std::string_view data, bool zlib, int64_t maxSize, size_t minStretch) {
  const size_t n = data.size();
  const size_t workers = processorCount();
  const size_t first = zlib ? 2 : 0;
  minStretch = std::max<size_t>(minStretch, 1);
  std::vector<size_t> starts;
  if (workers >= 2 && n >= 2 * minStretch) starts = flushPoints(data, first, minStretch);
  if (starts.empty()) return inflate(data, zlib, nullptr, 0, maxSize);
  starts.insert(starts.begin(), first);
  const size_t cap = maxSize > 0 ? static_cast<size_t>(maxSize) : 0;
  const std::vector<Piece> pieces{Piece{reinterpret_cast<const uint8_t*>(data.data()), 0, n}};

  // Every stretch inflated on its own, from its flush point to the first block that ends at or
  // past the next one. A chance flush point fails or ends elsewhere, and costs only its own time.
  const size_t count = starts.size();
  std::vector<SideResult> side(count);
  std::atomic<int64_t> used{0};
  runSideBySide(count, workers, [&](size_t k) {
    const size_t stop = k + 1 < count ? starts[k + 1] : n;
    Output o;
    o.heap = true;
    o.shared = &used;
    o.maxSize = cap;
    o.inputStart = starts[k];
    o.inputSize = stop;
    try {
      // Text that flushes at all compresses a few times; the first guess is usually the last.
      o.resize(std::min(cap, (stop - starts[k]) * 3 + 65536));
      side[k].end = inflateSpan(pieces, n, starts[k] * 8, k + 1 < count ? stop * 8 : kNoStop, nullptr, o);
      side[k].ok = true;
      side[k].size = o.w;
      side[k].data = std::exchange(o.heapData, nullptr);
    } catch (...) {
      // Damage, or a stretch that needs the bytes before it: read in order below.
    }
  });

  auto stretchAt = [&](size_t bit) -> size_t {
    if (bit % 8 != 0) return count;
    auto it = std::lower_bound(starts.begin(), starts.end(), bit / 8);
    return it != starts.end() && *it == bit / 8 ? static_cast<size_t>(it - starts.begin()) : count;
  };
  auto tooLarge = [&] {
    throw ValueError("deflate stream inflates to more than " + std::to_string(cap) + " bytes");
  };

  // The usual case: each stretch ends where the next begins, up to the final block. The pieces are
  // then copied to their places side by side.
  std::vector<size_t> chain;
  size_t total = 0;
  for (size_t k = 0; k < count && side[k].ok;) {
    chain.push_back(k);
    total += side[k].size;
    if (side[k].end.final) break;
    k = stretchAt(side[k].end.bit);
  }
  if (!chain.empty() && side[chain.back()].end.final) {
    if (total > cap) tooLarge();
    std::string out;
    out.reserve(total);
    adviseHugePages(out.data(), total);
    out.resize(total);
    std::vector<size_t> offsets(chain.size());
    for (size_t i = 1; i < chain.size(); ++i) offsets[i] = offsets[i - 1] + side[chain[i - 1]].size;
    runSideBySide(chain.size(), workers, [&](size_t i) {
      const SideResult& r = side[chain[i]];
      if (r.size) std::memcpy(out.data() + offsets[i], r.data, r.size);
    });
    return out;
  }

  // Otherwise the stream is read in order, taking each stretch that starts where reading stands
  // and inflating the rest with the output so far as its window.
  std::string out;
  size_t bit = first * 8;
  size_t k = 0;
  for (;;) {
    if (k < count && side[k].ok) {
      if (out.size() + side[k].size > cap) tooLarge();
      out.append(reinterpret_cast<const char*>(side[k].data), side[k].size);
      if (side[k].end.final) return out;
      bit = side[k].end.bit;
    } else {
      auto nextStart = std::upper_bound(starts.begin(), starts.end(), bit / 8);
      const size_t stop = nextStart == starts.end() ? kNoStop : *nextStart * 8;
      Output o;
      o.maxSize = cap;
      o.inputSize = n;
      o.startAfter(std::move(out));
      SpanEnd end = inflateSpan(pieces, n, bit, stop, nullptr, o);
      out = o.finish();
      if (end.final) return out;
      bit = end.bit;
    }
    k = stretchAt(bit);
  }
}

}  // namespace mirsel
