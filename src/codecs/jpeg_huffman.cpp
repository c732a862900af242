// The entropy layer of the JPEG decoder: Huffman tables, the bit reader's restart handling and the
// decoding of single blocks for sequential and progressive scans.
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "codecs/jpeg_internal.h"
#include "base/formaterror.h"

namespace mirsel::jpeg {

namespace {

// Hostile streams can push products and sums past 32 bits; they wrap instead of being undefined.
inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int16_t toCoefficient(int32_t v) {
  return static_cast<int16_t>(v);
}

}  // namespace

void buildJpegHuffman(JpegHuffman& table, const uint8_t counts[16], const uint8_t* symbols, int32_t total) {
  int32_t named = 0;
  for (int32_t i = 0; i < 16; ++i) named += counts[i];
  if (total > 256 || total < 0 || named > total) formatError("JPEG", "bad Huffman table");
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
      if (code >= (1 << l)) formatError("JPEG", "bad Huffman code lengths");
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

void refillBitsSlow(JpegBitReader& r) {
  while (r.count <= 56) {
    uint32_t byte = 0;
    if (r.marker == 0) {
      if (r.pos >= r.length) {
        r.marker = -1;
      } else {
        byte = r.data[r.pos++];
        if (byte == 0xFF) {
          size_t p = r.pos;
          while (p < r.length && r.data[p] == 0xFF) ++p;
          if (p >= r.length) {
            r.marker = -1;
            r.pos = r.length;
            byte = 0;
          } else if (r.data[p] == 0) {
            r.pos = p + 1;
          } else {
            r.marker = r.data[p];
            r.pos = p - 1;
            byte = 0;
          }
        }
      }
    }
    r.bits |= static_cast<uint64_t>(byte) << (56 - r.count);
    r.count += 8;
  }
}

int32_t decodeHuffmanSlow(JpegBitReader& r, const JpegHuffman& t) {
  int32_t top = static_cast<int32_t>(r.bits >> 48);
  int32_t l = 10;
  while (top >= t.maxCode[l]) ++l;
  if (l == 17) formatError("JPEG", "bad Huffman code");
  int32_t index = (top >> (16 - l)) + t.delta[l];
  if (index < 0 || index >= t.count) formatError("JPEG", "bad Huffman code");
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

void decodeBaselineBlock(JpegBitReader& reader, int32_t& dcPred, const JpegHuffman& dcTable,
                         const JpegHuffman& acTable, const int32_t* quant, uint8_t* out, ptrdiff_t stride) {
  JpegBitReader r = reader;  // a local copy stays in registers
  int32_t t = decodeHuffman(r, dcTable);
  if (t > 16) formatError("JPEG", "bad DC code");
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
    if (k > 63) formatError("JPEG", "bad AC run");
    if (!coded) {
      std::memset(block, 0, sizeof block);
      coded = true;
    }
    int32_t z = kZigzag[k];
    block[z] = wrapMul(receiveExtend(r, s), quant[z]);
    if (k >= 63) break;
    ++k;
  }
  reader = r;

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

void decodeDcProgressive(JpegBitReader& reader, int32_t& dcPred, const JpegHuffman& dcTable, int16_t* block,
                         bool refine, int32_t al) {
  JpegBitReader r = reader;
  if (refine) {
    if (readBit(r)) block[0] = toCoefficient(block[0] | (1 << al));
  } else {
    int32_t t = decodeHuffman(r, dcTable);
    if (t > 16) formatError("JPEG", "bad DC code");
    if (t != 0) dcPred = wrapAdd(dcPred, receiveExtend(r, t));
    block[0] = toCoefficient(wrapMul(dcPred, 1 << al));
  }
  reader = r;
}

void decodeAcFirst(JpegBitReader& reader, const JpegHuffman& acTable, int16_t* block, int32_t ss, int32_t se,
                   int32_t al, int32_t& eobRun) {
  if (eobRun > 0) {
    --eobRun;
    return;
  }
  JpegBitReader r = reader;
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
      break;
    }
    if (k + run >= 64) formatError("JPEG", "bad AC run");
    k += run;
    block[k] = toCoefficient(wrapMul(receiveExtend(r, s), 1 << al));
    ++k;
  }
  reader = r;
}

namespace {

// Gives each coefficient named in `refine` (bit k for coefficient k, taken in rising order) its
// correction bit: when the bit is 1 and the coefficient lacks it, the coefficient moves away from
// zero by it. Branch-free per coefficient, since the bits are as good as random.
inline void refineMasked(JpegBitReader& r, int16_t* block, uint64_t refine, int32_t bit) {
  while (refine != 0) {
    if (r.count < 16) refillBits(r);
    for (int32_t j = 0; j < 16 && refine != 0; ++j) {
      const int32_t pos = __builtin_ctzll(refine);
      refine &= refine - 1;
      const int32_t c = block[pos];
      const int32_t b = static_cast<int32_t>(r.bits >> 63);
      r.bits <<= 1;
      r.count -= 1;
      const int32_t apply = -(b & static_cast<int32_t>((c & bit) == 0));
      const int32_t step = c >= 0 ? bit : -bit;
      block[pos] = toCoefficient(c + (step & apply));
    }
  }
}

// Bit k set where coefficient k of the block is not zero.
inline uint64_t nonzeroMask(const int16_t* block) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  uint64_t zeros = 0;
  for (int32_t i = 0; i < 4; ++i) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 8));
    __m128i z = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    zeros |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(z))) << (16 * i);
  }
  return ~zeros;
#else
  uint64_t mask = 0;
  for (int32_t k = 0; k < 64; ++k)
    if (block[k] != 0) mask |= uint64_t{1} << k;
  return mask;
#endif
}

}  // namespace

void decodeAcRefine(JpegBitReader& reader, const JpegHuffman& acTable, int16_t* block, int32_t ss, int32_t se,
                    int32_t al, int32_t& eobRun) {
  const int32_t bit = 1 << al;
  const uint64_t toEnd = ~uint64_t{0} >> (63 - se);
  const uint64_t nonzero = nonzeroMask(block);
  JpegBitReader r = reader;
  if (eobRun > 0) {
    // Only the coefficients already non-zero take a correction bit, in zigzag order.
    --eobRun;
    refineMasked(r, block, nonzero & toEnd & (~uint64_t{0} << ss), bit);
    reader = r;
    return;
  }
  // The advance works on bit masks: refine the non-zero coefficients before the (run + 1)-th zero
  // one, which takes the new coefficient. Storing it never changes the mask ahead of k.
  int32_t k = ss;
  while (k <= se) {
    int32_t rs = decodeHuffman(r, acTable);
    int32_t s = rs & 15;
    int32_t run = rs >> 4;
    int32_t fresh = 0;
    bool endOfBand = false;
    if (s == 0) {
      if (run < 15) {
        eobRun = (1 << run) - 1;
        if (run > 0) eobRun += static_cast<int32_t>(readBits(r, run));
        endOfBand = true;  // only refinement of what is already there follows
      }
    } else if (s == 1) {
      fresh = readBit(r) ? bit : -bit;
    } else {
      formatError("JPEG", "bad refinement code");
    }
    const uint64_t ahead = (~uint64_t{0} << k) & toEnd;
    uint64_t zeros = endOfBand ? 0 : ~nonzero & ahead;
    for (int32_t i = 0; i < run && zeros != 0; ++i) zeros &= zeros - 1;
    uint64_t refine = nonzero & ahead;
    int32_t stop = se + 1;
    if (zeros != 0) {
      stop = __builtin_ctzll(zeros);
      refine &= (uint64_t{1} << stop) - 1;
    }
    refineMasked(r, block, refine, bit);
    if (zeros != 0 && fresh != 0) block[stop] = toCoefficient(fresh);
    k = stop + 1;
  }
  reader = r;
}

}  // namespace mirsel::jpeg
