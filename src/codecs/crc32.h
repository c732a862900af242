// CRC-32 (reflected polynomial 0xEDB88320), as PNG chunks and zip archives use it.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirsel {

// The CRC-32 of count bytes of data from start; a negative count means up to the end. A range
// outside the data is cut to it; an empty range gives 0.
uint32_t crc32(std::string_view data, int64_t start = 0, int64_t count = -1);

// Continues a CRC-32 over more bytes: crc32Update(crc32Update(0, a), b) is the CRC-32 of a + b.
uint32_t crc32Update(uint32_t crc, std::string_view data);

}  // namespace mirsel
