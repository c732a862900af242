// The entropy layer of the JPEG decoder: Huffman tables, the bit reader's restart handling and the
// decoding of single blocks for sequential and progressive scans.
#include <cstring>

#include "codecs/jpeg_internal.h"

namespace mirsel::jpeg {

namespace {

// Hostile streams can push products and sums past 32 bits; they wrap instead of being undefined.
inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int16_t toCoefficient(int32_t v) { return static_cast<int16_t>(v); }

}  // namespace

void buildJpegHuffman(JpegHuffman& table, const uint8_t counts[16], const uint8_t* symbols, int32_t total) {
  int32_t named = 0;
  for (int32_t i = 0; i < 16; ++i) named += counts[i];
  if (total > 256 || total < 0 || named > total) fail("bad Huffman table");
  std::memset(table.fast, 0, sizeof table.fast);
  std::memset(table.symbols, 0, sizeof table.symbols);
  if (total > 0) std::memcpy(table.symbols, symbols, static_cast<size_t>(total));
  table.count = total;
  int32_t code = 0;
  int32_t k = 0;
  table.maxCode[0] = 0;
  table.delta[0] = 0;
  for (int32_t l = 1; l <= 16; ++l) {
    table.delta[l] = k - code;
    for (int32_t i = 0; i < counts[l - 1]; ++i) {
      if (code >= (1 << l)) fail("bad Huffman code lengths");
      if (l <= 9) {
        uint16_t entry = static_cast<uint16_t>(l * 256 + table.symbols[k]);
        for (int32_t j = code << (9 - l); j < (code + 1) << (9 - l); ++j) table.fast[j] = entry;
      }
      ++code;
      ++k;
    }
    table.maxCode[l] = code << (16 - l);
    code <<= 1;
  }
  table.maxCode[17] = 0x7FFFFFFF;
  table.defined = true;
}

int32_t decodeHuffmanSlow(JpegBitReader& r, const JpegHuffman& t) {
  int32_t top = static_cast<int32_t>(r.bits >> 48);
  int32_t l = 10;
  while (top >= t.maxCode[l]) ++l;
  if (l == 17) fail("bad Huffman code");
  int32_t index = (top >> (16 - l)) + t.delta[l];
  if (index < 0 || index >= t.count) fail("bad Huffman code");
  r.bits <<= l;
  r.count -= l;
  return t.symbols[index];
}

void restartBits(JpegBitReader& r) {
  r.bits = 0;
  r.count = 0;
  if (r.marker == 0) {
    size_t p = r.pos;
    bool found = false;
    while (p + 1 < r.length) {
      if (r.data[p] == 0xFF && r.data[p + 1] >= 0xD0 && r.data[p + 1] <= 0xD7) {
        found = true;
        break;
      }
      ++p;
    }
    if (!found) {
      r.pos = r.length > 0 ? r.length - 1 : 0;
      return;
    }
    r.marker = r.data[p + 1];
    r.pos = p;
  }
  if (r.marker >= 0xD0 && r.marker <= 0xD7) {
    r.pos += 2;
    r.marker = 0;
  }
}

void decodeBaselineBlock(JpegBitReader& r, int32_t& dcPred, const JpegHuffman& dcTable,
                         const JpegHuffman& acTable, const int32_t* quant, uint8_t* out, ptrdiff_t stride) {
  int32_t t = decodeHuffman(r, dcTable);
  if (t > 16) fail("bad DC code");
  if (t != 0) dcPred = wrapAdd(dcPred, receiveExtend(r, t));

  int32_t block[64];
  bool coded = false;
  int32_t k = 1;
  for (;;) {
    int32_t rs = decodeHuffman(r, acTable);
    int32_t s = rs & 15;
    int32_t run = rs >> 4;
    if (s == 0) {
      if (run != 15) break;
      k += 16;
      if (k > 63) break;
      continue;
    }
    k += run;
    if (k > 63) fail("bad AC run");
    if (!coded) {
      std::memset(block, 0, sizeof block);
      coded = true;
    }
    int32_t z = kZigzag[k];
    block[z] = wrapMul(receiveExtend(r, s), quant[z]);
    if (k >= 63) break;
    ++k;
  }

  if (coded) {
    block[0] = wrapMul(quant[0], dcPred);
    idctBlock(block, out, stride);
    return;
  }
  // Only a DC term: every sample is the same, which is what the inverse transform would give.
  int32_t v = (wrapAdd(wrapMul(quant[0], dcPred), 4) >> 3) + 128;
  uint8_t fill = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  for (int32_t i = 0; i < 8; ++i) std::memset(out + i * stride, fill, 8);
}

void decodeDcProgressive(JpegBitReader& r, int32_t& dcPred, const JpegHuffman& dcTable, int16_t* block,
                         bool refine, int32_t al) {
  if (refine) {
    if (readBit(r)) block[0] = toCoefficient(block[0] | (1 << al));
    return;
  }
  int32_t t = decodeHuffman(r, dcTable);
  if (t > 16) fail("bad DC code");
  if (t != 0) dcPred = wrapAdd(dcPred, receiveExtend(r, t));
  block[0] = toCoefficient(wrapMul(dcPred, 1 << al));
}

void decodeAcFirst(JpegBitReader& r, const JpegHuffman& acTable, int16_t* block, int32_t ss, int32_t se,
                   int32_t al, int32_t& eobRun) {
  if (eobRun > 0) {
    --eobRun;
    return;
  }
  int32_t k = ss;
  while (k <= se) {
    int32_t rs = decodeHuffman(r, acTable);
    int32_t s = rs & 15;
    int32_t run = rs >> 4;
    if (s == 0) {
      if (run == 15) {
        k += 16;
        continue;
      }
      eobRun = (1 << run) - 1;
      if (run > 0) eobRun += static_cast<int32_t>(readBits(r, run));
      return;
    }
    if (k + run >= 64) fail("bad AC run");
    k += run;
    block[kZigzag[k]] = toCoefficient(wrapMul(receiveExtend(r, s), 1 << al));
    ++k;
  }
}

namespace {

// Adds the next correction bit to a coefficient already known to be non-zero, away from zero.
inline void refineCoefficient(JpegBitReader& r, int16_t& c, int32_t bit) {
  if (readBit(r) && (c & bit) == 0) c = toCoefficient(c >= 0 ? c + bit : c - bit);
}

}  // namespace

void decodeAcRefine(JpegBitReader& r, const JpegHuffman& acTable, int16_t* block, int32_t ss, int32_t se,
                    int32_t al, int32_t& eobRun) {
  const int32_t bit = 1 << al;
  if (eobRun > 0) {
    --eobRun;
    for (int32_t k = ss; k <= se; ++k) {
      int16_t& c = block[kZigzag[k]];
      if (c != 0) refineCoefficient(r, c, bit);
    }
    return;
  }
  int32_t k = ss;
  while (k <= se) {
    int32_t rs = decodeHuffman(r, acTable);
    int32_t s = rs & 15;
    int32_t run = rs >> 4;
    int32_t fresh = 0;
    if (s == 0) {
      if (run < 15) {
        eobRun = (1 << run) - 1;
        if (run > 0) eobRun += static_cast<int32_t>(readBits(r, run));
        run = 64;  // only refinement of what is already there follows
      }
    } else if (s == 1) {
      fresh = readBit(r) ? bit : -bit;
    } else {
      fail("bad refinement code");
    }
    while (k <= se) {
      int16_t& c = block[kZigzag[k]];
      ++k;
      if (c != 0) {
        refineCoefficient(r, c, bit);
      } else {
        if (run == 0) {
          if (fresh != 0) c = toCoefficient(fresh);
          break;
        }
        --run;
      }
    }
  }
}

}  // namespace mirsel::jpeg
