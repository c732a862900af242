// Lossless WebP (VP8L) internals: the least-significant-bit-first reader, canonical prefix codes
// with two-level lookup tables, and the steps of the image decoder. Used by webp.cpp and the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/progress.h"
#include "base/uninitallocator.h"

namespace mirsel {

struct Vp8lBitReader {
  const uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t position = 0;  // next byte to load
  uint64_t buffer = 0;   // loaded bits not yet consumed; the next bit is bit 0
  int32_t count = 0;     // valid bits in buffer
  int32_t phantom = 0;   // zero bits loaded past the end of the data
};

void initVp8lBitReader(Vp8lBitReader& r, const uint8_t* data, int32_t size);

// Tops the buffer up to 57..64 bits; past the end of the data zero bytes are counted as phantom.
inline void refillVp8l(Vp8lBitReader& r) {
  if (r.size - r.position >= 8) {
    uint64_t w;
    std::memcpy(&w, r.data + r.position, 8);  // little-endian host
    const int n = (64 - r.count) >> 3;
    if (n < 8) w &= (uint64_t{1} << (8 * n)) - 1;
    r.buffer |= w << r.count;
    r.position += n;
    r.count += 8 * n;
    return;
  }
  while (r.count <= 56) {
    uint64_t b = 0;
    if (r.position < r.size) {
      b = r.data[r.position++];
    } else {
      r.phantom += 8;
    }
    r.buffer |= b << r.count;
    r.count += 8;
  }
}

// Reads n bits (n <= 24), the first bit read being the least significant.
inline uint32_t readVp8lBits(Vp8lBitReader& r, int n) {
  if (r.count < n) refillVp8l(r);
  const uint32_t v = static_cast<uint32_t>(r.buffer) & ((1u << n) - 1);
  r.buffer >>= n;
  r.count -= n;
  return v;
}

// A phantom bit has been consumed: the stream ended before its data did.
inline bool vp8lTruncated(const Vp8lBitReader& r) {
  return r.count < r.phantom;
}

// All lookup tables of one stream; an entry is (bits << 16) | value.
using PrefixTables = std::vector<uint32_t>;

// Appends the lookup table of a canonical code (root of 2^rootBits entries plus second-level tables)
// and returns the index of its root.
int32_t buildPrefixTable(PrefixTables& tables, int rootBits, const uint8_t* lengths, int32_t n);

// Fills the code lengths of a normal code from the 19 lengths of its code-length code.
void readCodeLengths(Vp8lBitReader& r, const uint8_t* codeLengthLengths, int32_t alphabetSize,
                     uint8_t* codeLengths);

// Reads one prefix code (simple or normal form) and returns the index of its table.
int32_t readPrefixCode(Vp8lBitReader& r, int32_t alphabetSize, std::vector<uint8_t>& codeLengths,
                       PrefixTables& tables);

// Decodes one symbol with the code whose root table (2^rootBits entries) starts at index, where the
// caller has made sure the buffer holds enough bits for the longest code.
inline int32_t readSymbolLoaded(Vp8lBitReader& r, const uint32_t* tables, int32_t index, int rootBits = 8) {
  const uint32_t mask = (1u << rootBits) - 1;
  int32_t pos = index + static_cast<int32_t>(r.buffer & mask);
  uint32_t e = tables[pos];
  int bits = static_cast<int>(e >> 16);
  if (bits > rootBits) {
    r.buffer >>= rootBits;
    r.count -= rootBits;
    const int sub = bits - rootBits;
    pos += static_cast<int32_t>(e & 0xffff) + static_cast<int32_t>(r.buffer & ((1u << sub) - 1));
    e = tables[pos];
    bits = static_cast<int>(e >> 16);
  }
  r.buffer >>= bits;
  r.count -= bits;
  return static_cast<int32_t>(e & 0xffff);
}

// The same, topping the buffer up first.
inline int32_t readSymbolRoot(Vp8lBitReader& r, const uint32_t* tables, int32_t index, int rootBits) {
  if (r.count < 32) refillVp8l(r);
  return readSymbolLoaded(r, tables, index, rootBits);
}

inline int32_t readSymbol(Vp8lBitReader& r, const PrefixTables& tables, int32_t index) {
  return readSymbolRoot(r, tables.data(), index, 8);
}

// --- image decoding ---

// Pixel arrays are filled completely by the decoder before anything reads them, so they are
// allocated without being cleared first.
using Vp8lPixels = std::vector<uint32_t, UninitAllocator<uint32_t>>;

struct Vp8lTransform {
  int32_t kind = 0;  // 0 predictor, 1 cross-colour, 2 subtract green, 3 colour indexing
  int32_t bits = 0;
  int32_t width = 0;  // the image width before this transform was read
  int32_t height = 0;
  Vp8lPixels data;
};

struct PrefixGroup {
  int32_t green = 0, red = 0, blue = 0, alpha = 0, distance = 0;
  bool trivial = false;       // red, blue and alpha codes each have a single symbol
  bool alphaTrivial = false;  // the alpha code has a single symbol (an opaque picture's)
  uint32_t literal = 0;       // their symbols packed as a pixel with green 0
};

struct Vp8lDecoder {
  Vp8lBitReader reader;
  PrefixTables tables;
  std::vector<Vp8lTransform> transforms;
  uint32_t seenKinds = 0;
  std::vector<uint8_t> codeLengths;  // scratch, sized for the largest alphabet
};

// Decodes one entropy-coded image; at the top level it first reads the transforms (which may
// narrow width) and the meta prefix image. Progress (top level only) runs between first and last.
Vp8lPixels readVp8lImage(Vp8lDecoder& dec, int32_t& width, int32_t height, bool topLevel,
                         const ProgressFn& progress, int32_t first, int32_t last);

// Undoes the transforms in reverse reading order; returns pixels of the original width.
Vp8lPixels applyInverseTransforms(Vp8lDecoder& dec, Vp8lPixels pixels);

// The whole stream: transforms read, pixels decoded, transforms undone.
Vp8lPixels decodeVp8lPixelStream(std::string_view bytes, int32_t width, int32_t height,
                                 const ProgressFn& progress, int32_t first, int32_t last);

}  // namespace mirsel
