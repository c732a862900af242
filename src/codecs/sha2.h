// SHA-256 and SHA-512 digests of byte strings, as the Secure Hash Standard defines them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirsel {

// The 32-byte SHA-256 digest of data.
std::string sha256(std::string_view data);
// The SHA-256 digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view text);
// The 64-byte SHA-512 digest of data.
std::string sha512(std::string_view data);
// The SHA-512 digest as 128 lower-case hexadecimal digits.
std::string sha512Hex(std::string_view text);

// Compresses the 64 bytes of data at offset into state; IndexError when they do not all lie in data.
void sha256Block(std::array<uint32_t, 8>& state, std::string_view data, size_t offset);
// Compresses the 128 bytes of data at offset into state; IndexError when they do not all lie in data.
void sha512Block(std::array<uint64_t, 8>& state, std::string_view data, size_t offset);

}  // namespace mirsel
