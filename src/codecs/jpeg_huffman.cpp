// The entropy layer of the JPEG decoder: Huffman tables, the bit reader's restart handling and the
// decoding of single blocks for sequential and progressive scans.
#include <atomic>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "codecs/jpeg_internal.h"
#include "base/formaterror.h"

namespace mirsel::jpeg {

namespace {

inline int16_t toCoefficient(int32_t v) {
  return static_cast<int16_t>(v);
}

// Clears 64 coefficients with plain vector stores: a string instruction, which a memset of this
// size becomes, costs more to start than the whole job.
inline void zeroBlock(int32_t* block) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (int32_t i = 0; i < 64; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i), zero);
#else
  std::memset(block, 0, 64 * sizeof(int32_t));
#endif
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
  for (int32_t i = 0; i < (1 << kFastAcBits); ++i) {
    table.fastAc[i] = 0;
    const uint16_t code = table.fast[i >> (kFastAcBits - 9)];
    const int32_t length = code >> 8;
    const int32_t run = (code >> 4) & 15;
    const int32_t size = code & 15;
    if (length == 0 || size == 0 || length + size > kFastAcBits) continue;
    const int32_t bits = (i >> (kFastAcBits - length - size)) & ((1 << size) - 1);
    const int32_t value = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
    if (value < -128 || value > 127) continue;
    table.fastAc[i] = static_cast<int16_t>(value * 256 + run * 16 + length + size);
  }
  table.defined = true;
}

JpegBitReader refillBitsSlow(JpegBitReader r) {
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
  return r;
}

uint32_t decodeHuffmanSlow(uint64_t bits, const JpegHuffman& t) {
  int32_t top = static_cast<int32_t>(bits >> 48);
  int32_t l = 10;
  while (top >= t.maxCode[l]) ++l;
  if (l == 17) formatError("JPEG", "bad Huffman code");
  int32_t index = (top >> (16 - l)) + t.delta[l];
  if (index < 0 || index >= t.count) formatError("JPEG", "bad Huffman code");
  return static_cast<uint32_t>(l) << 8 | t.symbols[index];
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
    if (const int32_t e = decodeFastAc(r, acTable); e != 0) {
      k += (e >> 4) & 15;
      if (k > 63) formatError("JPEG", "bad AC run");
      if (!coded) {
        zeroBlock(block);
        coded = true;
      }
      const int32_t z = kZigzag[k];
      block[z] = wrapMul(e >> 8, quant[z]);
      if (k >= 63) break;
      ++k;
      continue;
    }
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
      zeroBlock(block);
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

void decodeAcFirst(JpegBitReader& reader, const JpegHuffman& acTable, int16_t* block, int32_t ss, int32_t se,
                   int32_t al, int32_t& eobRun) {
  if (eobRun > 0) {
    --eobRun;
    return;
  }
  JpegBitReader r = reader;
  int32_t k = ss;
  while (k <= se) {
    if (const int32_t e = decodeFastAc(r, acTable); e != 0) {
      const int32_t run = (e >> 4) & 15;
      if (k + run >= 64) formatError("JPEG", "bad AC run");
      k += run;
      block[k] = toCoefficient(wrapMul(e >> 8, 1 << al));
      ++k;
      continue;
    }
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

inline uint64_t reverseBitsJpegHuffman(uint64_t v) {
  v = __builtin_bswap64(v);
  v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
  v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
  return ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
}

// Bit counting, selecting and depositing, by the processor's own instructions where it has fast
// ones. The instructions are written out so that the rest of the program keeps its baseline target.
template <bool kNative>
struct BitOps {
  static int32_t count(uint64_t v) {
#if defined(__GNUC__) && defined(__x86_64__)
    if constexpr (kNative) {
      uint64_t n;
      asm("popcnt %1, %0" : "=r"(n) : "rm"(v) : "cc");
      return static_cast<int32_t>(n);
    }
#endif
    v -= (v >> 1) & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int32_t>((v * 0x0101010101010101ull) >> 56);
  }
  // The low bits of `v`, lowest first, spread over the set bits of `mask`, lowest first.
  static uint64_t deposit(uint64_t v, uint64_t mask) {
#if defined(__GNUC__) && defined(__x86_64__)
    if constexpr (kNative) {
      uint64_t out;
      asm("pdep %2, %1, %0" : "=r"(out) : "r"(v), "rm"(mask));
      return out;
    }
#endif
    uint64_t out = 0;
    for (; mask != 0; mask &= mask - 1, v >>= 1) out |= mask & (~mask + 1) & (0 - (v & 1));
    return out;
  }
  // The (n + 1)-th highest set bit of `v` alone, or 0 when it has no more than n.
  static uint64_t highest(uint64_t v, int32_t n) {
    if constexpr (kNative) {
      const int32_t total = count(v);
      return total > n ? deposit(uint64_t{1} << (total - 1 - n), v) : 0;
    }
    for (int32_t i = 0; i < n && v != 0; ++i) v &= ~((uint64_t{1} << 63) >> __builtin_clzll(v));
    return v == 0 ? 0 : (uint64_t{1} << 63) >> __builtin_clzll(v);
  }
};

// Processors with BMI2 whose pdep is not microcode (the first two Zen generations take hundreds of
// cycles for it).
bool fastDeposit() {
#if defined(__GNUC__) && defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") && !__builtin_cpu_is("znver1") &&
         !__builtin_cpu_is("znver2");
#else
  return false;
#endif
}

const bool kFastDepositAvailable = fastDeposit();
std::atomic<bool> nativeBitOps{kFastDepositAvailable};

// The next n bits (0..63), first bit read most significant.
inline uint64_t readWideBits(JpegBitReader& r, int32_t n) {
  auto take = [&r](int32_t m) {  // m in 0..56: a refill leaves at least 57 bits
    if (r.count < m) refillBits(r);
    const uint64_t v = (r.bits >> (63 - m)) >> 1;  // no branch for m = 0, which is common
    r.bits <<= m;
    r.count -= m;
    return v;
  };
  if (n <= 56) return take(n);
  const uint64_t high = take(n - 32);
  return high << 32 | take(32);
}

// Masks below are bit-reversed: coefficient k is bit 63 - k. Correction bits arrive for the
// coefficients in rising order, so the first one read, the most significant, belongs on the highest
// bit of the mask, which is what depositing gives without turning the bits round.
template <bool kNative>
inline uint64_t readCorrections(JpegBitReader& r, uint64_t maskRev) {
  return BitOps<kNative>::deposit(readWideBits(r, BitOps<kNative>::count(maskRev)), maskRev);
}

// Gives each coefficient named in `correctRev` its correction bit: a coefficient that lacks the bit
// moves away from zero by it.
inline void applyCorrections(int16_t* block, uint64_t correctRev, int32_t bit) {
#ifdef __SSE2__
  const __m128i laneBits = _mm_setr_epi16(128, 64, 32, 16, 8, 4, 2, 1);
  const __m128i bitv = _mm_set1_epi16(static_cast<int16_t>(bit));
  for (int32_t g = 0; g < 8; ++g) {
    const auto m = static_cast<int16_t>((correctRev >> (56 - 8 * g)) & 0xFF);
    const __m128i chosen = _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(m), laneBits), laneBits);
    __m128i* at = reinterpret_cast<__m128i*>(block + 8 * g);
    const __m128i c = _mm_loadu_si128(at);
    const __m128i has = _mm_cmpeq_epi16(_mm_and_si128(c, bitv), bitv);
    const __m128i sign = _mm_srai_epi16(c, 15);
    const __m128i step = _mm_sub_epi16(_mm_xor_si128(bitv, sign), sign);
    _mm_storeu_si128(at, _mm_add_epi16(c, _mm_andnot_si128(has, _mm_and_si128(step, chosen))));
  }
#else
  for (uint64_t m = correctRev; m != 0; m &= m - 1) {
    const int32_t pos = 63 - __builtin_ctzll(m);
    const int32_t c = block[pos];
    if ((c & bit) == 0) block[pos] = toCoefficient(c >= 0 ? c + bit : c - bit);
  }
#endif
}

template <bool kNative>
[[gnu::always_inline]] inline void refineBlock(JpegBitReader& reader, const JpegHuffman& acTable, int16_t* block,
                                               int32_t ss, int32_t se, int32_t al, int32_t& eobRun) {
  using Ops = BitOps<kNative>;
  const int32_t bit = 1 << al;
  const uint64_t bandRev = (~uint64_t{0} >> ss) & (~uint64_t{0} << (63 - se));
  const uint64_t nonzeroRev = reverseBitsJpegHuffman(nonzeroMask(block)) & bandRev;
  JpegBitReader r = reader;
  uint64_t correct = 0;
  if (eobRun > 0) {
    // Only the coefficients already non-zero take a correction bit, in zigzag order.
    --eobRun;
    correct = readCorrections<kNative>(r, nonzeroRev);
  } else {
    // Each symbol refines the non-zero coefficients before the (run + 1)-th zero one, which takes
    // the new coefficient. A new coefficient lies behind the next start, so the masks of the
    // block as it came stay valid.
    int32_t k = ss;
    while (k <= se) {
      const int32_t rs = decodeHuffman(r, acTable);
      const int32_t s = rs & 15;
      const int32_t run = rs >> 4;
      const uint64_t ahead = bandRev & (~uint64_t{0} >> k);
      int32_t fresh = 0;
      if (s == 0) {
        if (run < 15) {
          eobRun = (1 << run) - 1;
          if (run > 0) eobRun += static_cast<int32_t>(readBits(r, run));
          correct |= readCorrections<kNative>(r, nonzeroRev & ahead);  // the rest of the band
          break;
        }
      } else if (s == 1) {
        fresh = readBit(r) ? bit : -bit;
      } else {
        formatError("JPEG", "bad refinement code");
      }
      const uint64_t target = Ops::highest(ahead & ~nonzeroRev, run);
      uint64_t refine = nonzeroRev & ahead;
      if (target != 0) refine &= ~((target << 1) - 1);
      correct |= readCorrections<kNative>(r, refine);
      if (target == 0) break;  // the band ended first
      const int32_t stop = __builtin_clzll(target);
      if (fresh != 0) block[stop] = toCoefficient(fresh);
      k = stop + 1;
    }
  }
  reader = r;
  if (correct != 0) applyCorrections(block, correct, bit);
}

}  // namespace

void decodeAcRefine(JpegBitReader& reader, const JpegHuffman& acTable, int16_t* block, int32_t ss, int32_t se,
                    int32_t al, int32_t& eobRun) {
  if (nativeBitOps.load(std::memory_order_relaxed)) {
    refineBlock<true>(reader, acTable, block, ss, se, al, eobRun);
  } else {
    refineBlock<false>(reader, acTable, block, ss, se, al, eobRun);
  }
}

bool useNativeBitOps(bool on) {
  return nativeBitOps.exchange(on && kFastDepositAvailable, std::memory_order_relaxed);
}

}  // namespace mirsel::jpeg
