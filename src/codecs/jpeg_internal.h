// Pieces of the JPEG decoder shared by its source files: the entropy layer (Huffman tables, bit reader,
// block decoders) and the sample layer (inverse transform, upsampling, colour conversion).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/formaterror.h"
#include "base/progress.h"
#include "codecs/image.h"

namespace mirsel::jpeg {

// Natural (row by row) position of the coefficient coded at each zigzag position.
extern const uint8_t kZigzag[64];

// ---------------------------------------------------------------------------------------------
// Entropy layer.

inline constexpr int32_t kFastAcBits = 11;

struct JpegHuffman {
  // Indexed by the next 9 bits: (code length << 8) | symbol for codes of at most 9 bits, else 0.
  uint16_t fast[512];
  // For AC symbols, indexed by the next kFastAcBits bits where a code of at most 9 bits and the
  // value bits after it fit in them: (value << 8) | (zero run << 4) | bits taken, the value signed
  // and within -128..127; else 0.
  int16_t fastAc[1 << kFastAcBits];
  // For each length l, the first code after those of length l, shifted to 16 bits; [17] stops searches.
  int32_t maxCode[18];
  // For each length, the index of its first symbol minus its first code.
  int32_t delta[17];
  uint8_t symbols[256];
  int32_t count = 0;
  bool defined = false;
};

struct JpegBitReader {
  const uint8_t* data = nullptr;
  size_t length = 0;
  size_t pos = 0;      // next byte to fetch
  uint64_t bits = 0;   // next bit is the most significant one
  int32_t count = 0;   // valid bits in `bits`
  int32_t marker = 0;  // 0: none met; a marker code once one is met; -1 once the data ran out
};

// Loads a table from 16 code-length counts and `total` symbol bytes.
void buildJpegHuffman(JpegHuffman& table, const uint8_t counts[16], const uint8_t* symbols, int32_t total);

// Appends bytes below the valid bits until more than 56 are valid. Stuffed FF 00 gives FF; a marker
// stops the reader, which then supplies zero bytes, as it does past the end of the data. The slow
// paths take and give the reader by value: a reader whose address never escapes stays in registers.
JpegBitReader refillBitsSlow(JpegBitReader r);

inline void refillBits(JpegBitReader& r) {
  // Common case: eight plain bytes ahead, none of them FF; take as many as fit.
  if (r.marker == 0 && r.pos <= r.length && r.length - r.pos >= 8) {
    uint64_t w;
    std::memcpy(&w, r.data + r.pos, 8);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);  // big-endian view
    const uint64_t inv = ~w;
    if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) == 0) {
      const int32_t n = (56 - r.count) / 8 + 1;
      r.bits |= (w >> (64 - 8 * n)) << (64 - 8 * n - r.count);
      r.count += 8 * n;
      r.pos += static_cast<size_t>(n);
      return;
    }
  }
  r = refillBitsSlow(r);
}

// Empties the bit buffer and steps over the next restart marker, searching for it when none was met.
void restartBits(JpegBitReader& r);

// Slow path of decodeHuffman for codes longer than 9 bits, looked up from the next 16 bits:
// (code length << 8) | symbol.
uint32_t decodeHuffmanSlow(uint64_t bits, const JpegHuffman& t);

inline int32_t decodeHuffman(JpegBitReader& r, const JpegHuffman& t) {
  if (r.count <= 15) refillBits(r);
  uint32_t e = t.fast[r.bits >> 55];
  if (e != 0) {
    int32_t l = static_cast<int32_t>(e >> 8);
    r.bits <<= l;
    r.count -= l;
    return static_cast<int32_t>(e & 255);
  }
  e = decodeHuffmanSlow(r.bits, t);
  const int32_t l = static_cast<int32_t>(e >> 8);
  r.bits <<= l;
  r.count -= l;
  return static_cast<int32_t>(e & 255);
}

// Takes an AC code and its value bits in one step when `fastAc` has them: returns the entry, else 0
// with nothing taken.
inline int32_t decodeFastAc(JpegBitReader& r, const JpegHuffman& t) {
  if (r.count <= 15) refillBits(r);
  const int32_t e = t.fastAc[r.bits >> (64 - kFastAcBits)];
  const int32_t n = e & 15;
  r.bits <<= n;
  r.count -= n;
  return e;
}

// The next n bits (1..16) as an unsigned number.
inline uint32_t readBits(JpegBitReader& r, int32_t n) {
  if (r.count < n) refillBits(r);
  uint32_t v = static_cast<uint32_t>(r.bits >> (64 - n));
  r.bits <<= n;
  r.count -= n;
  return v;
}

inline uint32_t readBit(JpegBitReader& r) {
  if (r.count < 1) refillBits(r);
  uint32_t v = static_cast<uint32_t>(r.bits >> 63);
  r.bits <<= 1;
  r.count -= 1;
  return v;
}

// A signed value of s bits (1..16): the sign follows from the top bit.
inline int32_t receiveExtend(JpegBitReader& r, int32_t s) {
  int32_t v = static_cast<int32_t>(readBits(r, s));
  return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

// One block of a sequential frame, dequantised and transformed straight into 8 x 8 samples.
void decodeBaselineBlock(JpegBitReader& r, int32_t& dcPred, const JpegHuffman& dcTable,
                         const JpegHuffman& acTable, const int32_t* quant, uint8_t* out, ptrdiff_t stride);

// Hostile streams can push products and sums past 32 bits; they wrap instead of being undefined.
inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The four kinds of progressive scan. DC terms go to their own small array, where the DC scans
// find them without walking the whole coefficient store; AC terms into blocks of 16-bit
// coefficients kept in zigzag order, the order in which scans walk them.
inline void decodeDcProgressive(JpegBitReader& r, int32_t& dcPred, const JpegHuffman& dcTable, int16_t& dc,
                                bool refine, int32_t al) {
  if (refine) {
    if (readBit(r)) dc = static_cast<int16_t>(dc | (1 << al));
    return;
  }
  const int32_t t = decodeHuffman(r, dcTable);
  if (t > 16) formatError("JPEG", "bad DC code");
  if (t != 0) dcPred = wrapAdd(dcPred, receiveExtend(r, t));
  dc = static_cast<int16_t>(wrapMul(dcPred, 1 << al));
}
void decodeAcFirst(JpegBitReader& r, const JpegHuffman& acTable, int16_t* block, int32_t ss, int32_t se,
                   int32_t al, int32_t& eobRun);
void decodeAcRefine(JpegBitReader& r, const JpegHuffman& acTable, int16_t* block, int32_t ss, int32_t se,
                    int32_t al, int32_t& eobRun);
// Whether refinement scans count and spread bits with the processor's own instructions, which
// they do where these are fast, or with portable code (on: the former where available). Both give
// the same coefficients; tests compare them. Returns the previous setting.
bool useNativeBitOps(bool on);

// ---------------------------------------------------------------------------------------------
// Sample layer.

// A zero-filled array. Large ones come straight from the system as fresh zero pages, with no
// clearing pass, and are asked to be backed by huge pages where the system offers them.
void* allocateZeroed(size_t bytes, bool& mapped);
void releaseZeroed(void* p, size_t bytes, bool mapped);
// Gives the whole pages of a mapped array from byte `from` up to byte `to` back to the system; returns
// where the next call should start. An array from the heap keeps its memory (returns `from`).
size_t releaseZeroedPart(void* p, size_t from, size_t to, bool mapped);

template <class T>
class ZeroedArray {
 public:
  ZeroedArray() = default;
  explicit ZeroedArray(size_t n) : n_(n) {
    if (n > 0) p_ = static_cast<T*>(allocateZeroed(n * sizeof(T), mapped_));
  }
  ~ZeroedArray() { reset(); }
  ZeroedArray(const ZeroedArray&) = delete;
  ZeroedArray& operator=(const ZeroedArray&) = delete;
  ZeroedArray(ZeroedArray&& o) noexcept : p_(o.p_), n_(o.n_), released_(o.released_), mapped_(o.mapped_) {
    o.p_ = nullptr;
    o.n_ = 0;
    o.released_ = 0;
  }
  ZeroedArray& operator=(ZeroedArray&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      n_ = o.n_;
      released_ = o.released_;
      mapped_ = o.mapped_;
      o.p_ = nullptr;
      o.n_ = 0;
      o.released_ = 0;
    }
    return *this;
  }
  void reset() {
    if (p_) releaseZeroed(p_, n_ * sizeof(T), mapped_);
    p_ = nullptr;
    n_ = 0;
    released_ = 0;
  }
  // The first n elements will not be read again: their memory may go back to the system.
  void releaseFront(size_t n) {
    if (p_ && n <= n_) released_ = releaseZeroedPart(p_, released_, n * sizeof(T), mapped_);
  }
  T* data() { return p_; }
  const T* data() const { return p_; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }

 private:
  T* p_ = nullptr;
  size_t n_ = 0;
  size_t released_ = 0;  // bytes at the front already given back
  bool mapped_ = false;
};

struct JpegComponent {
  int32_t id = 0;
  int32_t h = 1, v = 1;
  int32_t tq = 0;
  int32_t td = 0, ta = 0;
  int32_t width = 0, height = 0;           // in samples
  int32_t blocksWide = 0, blocksHigh = 0;  // blocks a scan of this component alone visits
  int32_t bufWide = 0, bufHigh = 0;        // blocks the interleaved MCUs cover
  // Samples, stride bufWide * 8: the whole plane of (bufHigh * 8) rows, or a ring of the most
  // recent `ringRows` rows while rows are turned into pixels as soon as they are made.
  ZeroedArray<uint8_t> pixels;
  int32_t ringRows = 0;               // 0: whole plane
  int32_t rowsReady = 0;              // progressive frames: rows transformed so far into the ring
  // Progressive frames only: bufWide x bufHigh blocks of 64 in zigzag order, whose first term stays
  // unused, and the blocks' DC terms.
  ZeroedArray<int16_t> coefficients;
  ZeroedArray<int16_t> dcTerms;
  int32_t dcPred = 0;

  size_t stride() const { return static_cast<size_t>(bufWide) * 8; }
  size_t rowOffset(int32_t r) const {
    return (ringRows > 0 ? static_cast<size_t>(r % ringRows) : static_cast<size_t>(r)) * stride();
  }
  const uint8_t* row(int32_t r) const { return pixels.data() + rowOffset(r); }
  // The first sample of block row b, whose 8 rows lie together in the plane or the ring.
  uint8_t* blockRow(int32_t b) { return pixels.data() + rowOffset(b * 8); }
  // Turns the plane into a zeroed ring of `rows` rows, a multiple of 8.
  void useRing(int32_t rows) {
    ringRows = rows;
    rowsReady = 0;
    pixels = ZeroedArray<uint8_t>(stride() * static_cast<size_t>(rows));
  }
};

struct JpegFrame {
  int32_t width = 0, height = 0;
  bool progressive = false;
  std::vector<JpegComponent> components;
  int32_t hMax = 1, vMax = 1;
  int32_t mcuCols = 0, mcuRows = 0;
};

// The separable integer inverse DCT of 64 dequantised coefficients (natural order) into 8 rows of
// 8 samples, row i at out + i * stride.
void idctBlock(const int32_t* block, uint8_t* out, ptrdiff_t stride);

// Row y of a component at frame resolution: a row of its plane, or `rowBuffer` filled by upsampling.
const uint8_t* upsampleRow(const JpegComponent& c, int32_t y, int32_t hMax, int32_t vMax, int32_t* sums,
                           uint8_t* rowBuffer);

// What the stream's marker segments say about its colours.
struct JpegColour {
  bool jfif = false;
  bool adobe = false;
  int32_t adobeTransform = 0;
};

// Turns rows of component samples into the RGBA rows of a new image of the frame's size.
class JpegRowWriter {
 public:
  JpegRowWriter(const JpegFrame& frame, const JpegColour& colour);
  // The last row of component c that image row y reads (its upsampling reaches one row beyond).
  int32_t lastRowRead(const JpegComponent& c, int32_t y) const;
  // Writes image row y, the rows being written in order from 0; the components' rows it reads must
  // be at hand in their planes or rings.
  void write(int32_t y);

  Image image;

 private:
  const JpegFrame& frame_;
  const JpegColour& colour_;
  bool transform_ = false;                     // the components are YCbCr or YCCK
  std::vector<std::vector<uint8_t>> rowBuffers_;  // one per component at frame resolution
  std::vector<int32_t> sums_;                     // column sums of the upsampling filter
};

// Builds the RGBA image from the component planes, reporting progress from 800 to 1000 through
// `lastProgress` (-1: nothing reported yet). A progressive frame's coefficients are dequantised with
// `quant` and transformed on the way, a band of rows at a time.
Image buildJpegImage(JpegFrame& frame, const int32_t quant[4][64], const JpegColour& colour,
                     const ProgressFn& progress, int32_t& lastProgress);

// Turns the image as the Exif orientation asks and reports the end of the work (1000).
Image finishJpegImage(Image image, int32_t orientation, const ProgressFn& progress, int32_t& lastProgress);

}  // namespace mirsel::jpeg
