// The compressor's block coding, apart from its contract for its own tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/progress.h"

namespace mirsel {

// Length-limited Huffman code lengths for the given symbol frequencies (count symbols); a symbol of
// frequency 0 gets length 0 unless it is needed to make up a code of two symbols.
std::vector<uint8_t> huffmanLengths(const uint32_t* freq, int count, int maxLength);

// The canonical codes of the lengths, each bit-reversed within its length so that it can be sent
// least significant bit first.
std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths);

// Run-length coding of code lengths as pairs (symbol 0..18, extra value).
std::vector<std::pair<uint8_t, uint8_t>> rleCodeLengths(const std::vector<uint8_t>& lengths);

// How the match search is spread over threads: workers searching ahead of the calling thread, each
// taking sliceBytes of input at a time. No workers: all on the calling thread.
struct DeflateThreads {
  unsigned workers = 0;
  size_t sliceBytes = 0;
};

// deflateRaw with the threading given rather than the one chosen for the input's size and the
// machine. The bytes are the same for every threading.
std::string deflateRawThreads(std::string_view data, int level, const DeflateThreads& threads,
                              const ProgressFn& progress = nullptr);

}  // namespace mirsel
