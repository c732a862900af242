// Lossy WebP (VP8 key frame) internals: the boolean entropy decoder, the frame state, and the steps
// from headers to RGBA. Used by webp.cpp and the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace mirsel {

struct BoolDecoder {
  const uint8_t* data = nullptr;
  int32_t position = 0;  // next byte to load
  int32_t end = 0;       // end of this partition
  uint64_t value = 0;    // bits loaded ahead
  uint32_t range = 254;  // current range minus 1
  int32_t bits = -8;     // loaded bits beyond the 8 in use
  bool exhausted = false;
};

void initBoolDecoder(BoolDecoder& d, const uint8_t* data, int32_t start, int32_t end);

inline void loadBoolBytes(BoolDecoder& d) {
  if (d.end - d.position >= 8) {
    uint64_t w;
    std::memcpy(&w, d.data + d.position, 8);
    w = __builtin_bswap64(w) >> 8;  // seven bytes, most significant first
    d.position += 7;
    d.value = (d.value << 56) | w;
    d.bits += 56;
  } else if (d.position < d.end) {
    d.value = (d.value << 8) | d.data[d.position++];
    d.bits += 8;
  } else if (!d.exhausted) {
    d.value <<= 8;
    d.bits += 8;
    d.exhausted = true;
  } else {
    d.bits = 0;  // nothing more to add; the caller fails on the exhausted flag
  }
}

inline int getBoolBit(BoolDecoder& d, int prob) {
  uint32_t range = d.range;
  if (d.bits < 0) loadBoolBytes(d);
  const uint32_t split = (range * static_cast<uint32_t>(prob)) >> 8;
  const uint32_t v = static_cast<uint32_t>(d.value >> d.bits);
  int bit;
  if (v > split) {
    range -= split + 1;
    d.value -= static_cast<uint64_t>(split + 1) << d.bits;
    bit = 1;
  } else {
    range = split;
    bit = 0;
  }
  if (range < 127) {
    const int shift = __builtin_clz(range + 1) - 24;
    range = ((range + 1) << shift) - 1;
    d.bits -= shift;
  }
  d.range = range;
  return bit;
}

inline uint32_t getBoolValue(BoolDecoder& d, int n) {
  uint32_t v = 0;
  while (n-- > 0) v = (v << 1) | static_cast<uint32_t>(getBoolBit(d, 128));
  return v;
}

inline int32_t getBoolSigned(BoolDecoder& d, int n) {
  const int32_t v = static_cast<int32_t>(getBoolValue(d, n));
  return getBoolBit(d, 128) ? -v : v;
}

// Prediction modes; a 16 x 16 or chroma mode uses the number of the 4 x 4 mode of the same name.
enum : uint8_t {
  kPredDC = 0,
  kPredTM,
  kPredVE,
  kPredHE,
  kPredRD,
  kPredVR,
  kPredLD,
  kPredVL,
  kPredHD,
  kPredHU
};

struct Vp8BlockInfo {
  int32_t segment = 0;
  uint8_t skip = 0;
  uint8_t is4x4 = 0;
  uint8_t modes[16] = {};
  int32_t uvMode = 0;
  uint32_t lumaKinds = 0;    // 2 bits per 4 x 4 block, the first block in the top two bits
  uint32_t chromaKinds = 0;  // U blocks in bits 0-7, V blocks in bits 8-15
};

struct Vp8FilterInfo {
  int32_t limit = 0;  // 0: not filtered
  int32_t interior = 0;
  uint8_t hevThreshold = 0;
  uint8_t inner = 0;
};

// A picture plane left uninitialised: reconstruction writes every byte before anything reads it.
struct Vp8Plane {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  void allocate(size_t n) {
    bytes = std::make_unique_for_overwrite<uint8_t[]>(n);
    size = n;
  }
  uint8_t& operator[](size_t i) { return bytes[i]; }
  const uint8_t& operator[](size_t i) const { return bytes[i]; }
};

struct Vp8Decoder {
  int32_t width = 0, height = 0;
  int32_t mbCols = 0, mbRows = 0;

  BoolDecoder first;
  BoolDecoder parts[8];
  int32_t partsMinus1 = 0;

  uint8_t segEnabled = 0, segUpdateMap = 0, segAbsolute = 1;
  int32_t segQuant[4] = {}, segFilter[4] = {};
  uint8_t segProbs[3] = {255, 255, 255};

  uint8_t filterSimple = 0;
  int32_t filterLevel = 0, sharpness = 0;
  uint8_t deltasEnabled = 0;
  int32_t refDeltas[4] = {}, modeDeltas[4] = {};
  int32_t filterType = 0;  // 0 none, 1 simple, 2 normal

  // Per segment: luma DC, luma AC, Y2 DC, Y2 AC, chroma DC, chroma AC.
  int32_t dq[4][6] = {};
  // Block types 0 luma after Y2, 1 Y2, 2 chroma, 3 luma with DC; 8 bands, 3 contexts, 11 nodes.
  uint8_t probs[4][8][3][11] = {};
  uint8_t useSkipProb = 0, skipProb = 0;

  // Contexts: above per column, left per row of macroblocks.
  std::vector<uint8_t> aboveModes;  // 4 per column
  std::vector<uint8_t> aboveNz;     // per column: bits 0-3 luma, 4-5 U, 6-7 V
  std::vector<uint8_t> aboveNzDc;   // per column: Y2 flag
  uint8_t leftModes[4] = {};
  uint8_t leftNz = 0;
  uint8_t leftNzDc = 0;

  std::vector<Vp8BlockInfo> blocks;  // the current row
  std::vector<int16_t> coeffs;       // 384 per macroblock of the current row

  // Reconstruction.
  Vp8FilterInfo strengths[4][2];
  std::vector<Vp8FilterInfo> filters;  // the current row
  std::vector<uint8_t> topY, topU, topV;
  Vp8Plane planeY, planeU, planeV;
  int32_t strideY = 0, strideUV = 0;
};

// Tables of the VP8 bitstream.
extern const uint8_t kVp8CoeffUpdateProbs[4][8][3][11];
extern const uint8_t kVp8DefaultCoeffProbs[4][8][3][11];
extern const uint8_t (&kVp8KeyFrameModeProbs)[10][10][9];  // [above][left], in this decoder's numbering
extern const int32_t kVp8DcTable[128];
extern const int32_t kVp8AcTable[128];

void readVp8Headers(Vp8Decoder& dec, const uint8_t* frame, int32_t length);
void readIntraModes(Vp8Decoder& dec);
// Returns true when the macroblock has no non-zero coefficient.
bool readResiduals(Vp8Decoder& dec, int32_t column, BoolDecoder& part);
// Clears the contexts of a macroblock flagged skip.
void skipResiduals(Vp8Decoder& dec, int32_t column);

void computeFilterStrengths(Vp8Decoder& dec);
void reconstructRow(Vp8Decoder& dec, int32_t row);
void filterRow(Vp8Decoder& dec, int32_t row);
// The same filter, line by line (filterRow may use vector instructions).
void filterRowScalar(Vp8Decoder& dec, int32_t row);
void upsampleRowToRgba(const uint8_t* y, const uint8_t* uNear, const uint8_t* vNear, const uint8_t* uFar,
                       const uint8_t* vFar, uint8_t* out, int32_t width);
// The same, pixel by pixel, for the pairs from firstPair on (with the first and last pixels).
void upsampleRowToRgbaScalar(const uint8_t* y, const uint8_t* uNear, const uint8_t* vNear,
                             const uint8_t* uFar, const uint8_t* vFar, uint8_t* out, int32_t width,
                             int32_t firstPair);

}  // namespace mirsel
