// The compressor's block coding, apart from its contract for its own tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace mirsel {

// Length-limited Huffman code lengths for the given symbol frequencies (count symbols); a symbol of
// frequency 0 gets length 0 unless it is needed to make up a code of two symbols.
std::vector<uint8_t> huffmanLengths(const uint32_t* freq, int count, int maxLength);

// The canonical codes of the lengths, each bit-reversed within its length so that it can be sent
// least significant bit first.
std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths);

// Run-length coding of code lengths as pairs (symbol 0..18, extra value).
std::vector<std::pair<uint8_t, uint8_t>> rleCodeLengths(const std::vector<uint8_t>& lengths);

}  // namespace mirsel
