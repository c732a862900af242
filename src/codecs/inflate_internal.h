// The decoder's Huffman tables, apart from the decompressor's contract for its own tests.
#pragma once

#include <cstdint>

namespace mirsel {

// A canonical Huffman decoding table: a 10-bit direct lookup and the canonical tables that the
// longer codes are searched in.
struct HuffTable {
  uint16_t fast[1024];  // (code length << 9) | symbol, 0 when no code of 10 bits or fewer
  uint32_t firstCode[17];
  uint32_t firstSymbol[17];
  uint32_t maxCode[18];
  uint8_t size[320];
  uint16_t value[320];
};

// Fills the table from the code lengths of symbols 0, 1, 2, ... (at most 320). Incomplete codes are
// accepted; over-subscribed ones raise "bad code lengths", a length above 15 "bad code length".
void buildHuffman(HuffTable& table, const uint8_t* lengths, int count);

}  // namespace mirsel
