// Canonical prefix codes of lossless WebP: reading the code lengths and building lookup tables
// that decode any symbol of up to 15 bits with at most two lookups.
#include <algorithm>
#include <array>

#include "codecs/vp8l.h"
#include "base/formaterror.h"
#include "codecs/webp_internal.h"

namespace mirsel {

// Turns the code lengths stored in a stream into tables that the readSymbol functions index
// directly with upcoming bits. readPrefixCode is the entry point: it fills the caller's scratch
// array with one length per symbol, through readCodeLengths unless the code is in simple form,
// then has buildPrefixTable append the table. Codes share one growing vector, so a table is
// identified by its start index, not by a pointer that a resize would invalidate. The reader must
// be initialised first, and its position carries from one code to the next.
void initVp8lBitReader(Vp8lBitReader& r, const uint8_t* data, int32_t size) {
  r = Vp8lBitReader{};
  r.data = data;
  r.size = size;
}

int32_t buildPrefixTable(PrefixTables& tables, int rootBits, const uint8_t* lengths, int32_t n) {
  std::array<int32_t, 16> count{};
  for (int32_t i = 0; i < n; ++i) {
    if (lengths[i] > 15) formatError("WebP", "bad code length");
    ++count[lengths[i]];
  }
  if (count[0] == n) formatError("WebP", "empty prefix code");
  for (int len = 1; len <= 14; ++len) {
    if (count[len] > (1 << len)) formatError("WebP", "bad prefix code");
  }

  // Canonical order: by length, then by symbol.
  std::array<int32_t, 16> offset{};
  // A counting sort: offset[len] is the first slot for that length, and the scan below advances
  // it, so symbols of equal length stay in ascending order.
  for (int len = 1; len < 15; ++len) offset[len + 1] = offset[len] + count[len];
  const int32_t used = n - count[0];
  std::vector<uint16_t> sorted(static_cast<size_t>(used));
  for (int32_t i = 0; i < n; ++i) {
    if (lengths[i] != 0) sorted[static_cast<size_t>(offset[lengths[i]]++)] = static_cast<uint16_t>(i);
  }

  const int32_t start = static_cast<int32_t>(tables.size());
  const int32_t rootSize = 1 << rootBits;
  // A lone symbol costs no bits: its entries have a bit count of 0, so decoding returns it without
  // consuming anything, whatever length was stored.
  if (used == 1) {
    tables.resize(static_cast<size_t>(start + rootSize), sorted[0]);
    return start;
  }

  // Every bit pattern must be covered exactly once.
  int32_t open = 1;
  for (int len = 1; len <= 15; ++len) {
    // open counts the unassigned codes of the current length. Lengths 1, 2, 2 give 1, then 0, and
    // pass; 2, 2 alone leave codes open and are rejected.
    open = 2 * open - count[len];
    if (open < 0) formatError("WebP", "bad prefix code");
  }
  if (open != 0) formatError("WebP", "incomplete prefix code");

  // Codes, bit-reversed because the stream delivers a code's first bit lowest.
  std::array<uint32_t, 16> next{};
  uint32_t code = 0;
  for (int len = 1; len <= 15; ++len) {
    // The factor (len > 1) leaves out count[0], the unused symbols, which take up no code space.
    // Lengths 1, 2, 2 yield the codes 0, 10 and 11.
    code = (code + static_cast<uint32_t>(count[len - 1] * (len > 1))) << 1;
    next[len] = code;
  }
  std::vector<uint32_t> reversed(static_cast<size_t>(used));
  for (int32_t k = 0; k < used; ++k) {
    const int len = lengths[sorted[static_cast<size_t>(k)]];
    uint32_t c = next[len]++;
    uint32_t rev = 0;
    for (int b = 0; b < len; ++b) {
      rev = (rev << 1) | (c & 1);
      c >>= 1;
    }
    reversed[static_cast<size_t>(k)] = rev;
  }

  // Longest code under each root prefix sizes its second-level table.
  const uint32_t rootMask = static_cast<uint32_t>(rootSize - 1);
  std::vector<uint8_t> maxLen(static_cast<size_t>(rootSize), 0);
  for (int32_t k = 0; k < used; ++k) {
    const int len = lengths[sorted[static_cast<size_t>(k)]];
    if (len > rootBits) {
      uint8_t& m = maxLen[reversed[static_cast<size_t>(k)] & rootMask];
      m = std::max(m, static_cast<uint8_t>(len));
    }
  }

  tables.resize(static_cast<size_t>(start + rootSize), 0);
  std::vector<int32_t> subStart(static_cast<size_t>(rootSize), -1);
  for (int32_t k = 0; k < used; ++k) {
    const uint32_t sym = sorted[static_cast<size_t>(k)];
    const int len = lengths[sym];
    const uint32_t rev = reversed[static_cast<size_t>(k)];
    if (len <= rootBits) {
      const uint32_t entry = (static_cast<uint32_t>(len) << 16) | sym;
      // The bits above the code belong to whatever follows, so each of their values needs a copy:
      // a 3-bit code fills 32 entries of a 256-entry root.
      for (uint32_t i = rev; i < static_cast<uint32_t>(rootSize); i += 1u << len) {
        tables[static_cast<size_t>(start) + i] = entry;
      }
      continue;
    }
    const uint32_t prefix = rev & rootMask;
    const int width = maxLen[prefix] - rootBits;
    if (subStart[prefix] < 0) {
      const int32_t at = static_cast<int32_t>(tables.size()) - start;
      subStart[prefix] = at;
      tables.resize(tables.size() + (size_t{1} << width), 0);
      // The value is relative to the root entry itself, because readSymbolLoaded adds it to its
      // current position. With 8 root bits, prefix 255, a table at 256 and a longest code of 10,
      // the link holds 10 bits and value 1.
      tables[static_cast<size_t>(start) + prefix] = (static_cast<uint32_t>(rootBits + width) << 16) |
                                                    static_cast<uint32_t>(at - static_cast<int32_t>(prefix));
    }
    // Only the remaining bits are stored, since the reader has already dropped the root bits when
    // it gets here.
    const int sub = len - rootBits;
    const uint32_t entry = (static_cast<uint32_t>(sub) << 16) | sym;
    const size_t base = static_cast<size_t>(start + subStart[prefix]);
    for (uint32_t i = rev >> rootBits; i < (1u << width); i += 1u << sub) tables[base + i] = entry;
  }
  return start;
}

void readCodeLengths(Vp8lBitReader& r, const uint8_t* codeLengthLengths, int32_t alphabetSize,
                     uint8_t* codeLengths) {
  PrefixTables lengthCode;
  lengthCode.reserve(128);
  // The lengths come from 3-bit fields, so none exceeds 7 and the 7-bit root needs no second
  // level. The vector starts empty, which is why symbols are read at index 0 below.
  buildPrefixTable(lengthCode, 7, codeLengthLengths, 19);

  int32_t toRead = alphabetSize;
  if (readVp8lBits(r, 1)) {
    const int k = static_cast<int>(readVp8lBits(r, 3));
    // This limits the code-length symbols read, not the lengths produced: a repeat counts once.
    // Lengths not reached keep the zeros set by readPrefixCode.
    toRead = static_cast<int32_t>(readVp8lBits(r, 2 + 2 * k)) + 2;
    if (toRead > alphabetSize) formatError("WebP", "bad code lengths");
  }

  // A repeat code 16 that comes before any nonzero length repeats 8. Zero lengths do not update
  // this value.
  uint8_t previous = 8;
  int32_t symbol = 0;
  for (int32_t read = 0; symbol < alphabetSize && read < toRead; ++read) {
    const int32_t c = readSymbolRoot(r, lengthCode.data(), 0, 7);
    if (c < 16) {
      codeLengths[symbol++] = static_cast<uint8_t>(c);
      if (c != 0) previous = static_cast<uint8_t>(c);
    } else {
      int32_t repeat;
      uint8_t value = 0;
      if (c == 16) {
        repeat = 3 + static_cast<int32_t>(readVp8lBits(r, 2));
        value = previous;
      } else if (c == 17) {
        repeat = 3 + static_cast<int32_t>(readVp8lBits(r, 3));
      } else {
        repeat = 11 + static_cast<int32_t>(readVp8lBits(r, 7));
      }
      // Must come before the fill, as a repeat of up to 138 could otherwise write past the
      // alphabet.
      if (symbol + repeat > alphabetSize) formatError("WebP", "bad code lengths");
      std::fill(codeLengths + symbol, codeLengths + symbol + repeat, value);
      symbol += repeat;
    }
    if (vp8lTruncated(r)) formatError("WebP", "truncated VP8L data");
  }
}

int32_t readPrefixCode(Vp8lBitReader& r, int32_t alphabetSize, std::vector<uint8_t>& codeLengths,
                       PrefixTables& tables) {
  // Clears what the previous code left in the shared scratch array; both forms below write only
  // some of the entries.
  std::fill(codeLengths.begin(), codeLengths.end(), 0);
  if (readVp8lBits(r, 1)) {
    const int symbols = static_cast<int>(readVp8lBits(r, 1)) + 1;
    const int firstBits = readVp8lBits(r, 1) ? 8 : 1;
    const uint32_t s0 = readVp8lBits(r, firstBits);
    // A symbol outside the alphabet is dropped; if none remains, buildPrefixTable reports an empty
    // code. Two different symbols get one bit each, with 0 going to the smaller one whatever their
    // order in the stream, and two equal ones collapse into a zero-bit code.
    if (static_cast<int32_t>(s0) < alphabetSize) codeLengths[s0] = 1;
    if (symbols == 2) {
      const uint32_t s1 = readVp8lBits(r, 8);
      if (static_cast<int32_t>(s1) < alphabetSize) codeLengths[s1] = 1;
    }
  } else {
    static constexpr uint8_t kOrder[19] = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    uint8_t lengthLengths[19] = {};
    // Gives 4 to 19, so kOrder is never overrun; lengths that are not sent stay 0.
    const int n = static_cast<int>(readVp8lBits(r, 4)) + 4;
    for (int i = 0; i < n; ++i) lengthLengths[kOrder[i]] = static_cast<uint8_t>(readVp8lBits(r, 3));
    readCodeLengths(r, lengthLengths, alphabetSize, codeLengths.data());
  }
  if (vp8lTruncated(r)) formatError("WebP", "truncated VP8L data");
  return buildPrefixTable(tables, 8, codeLengths.data(), alphabetSize);
}

}  // namespace mirsel
