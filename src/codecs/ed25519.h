// Ed25519 signature verification (the pure variant, without context or pre-hashing). Only public
// data passes through here, so nothing needs to run in constant time; there is no signing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

// An element of GF(2^255 - 19) as eight 32-bit words, least significant first. Kept below 2^256 but
// not necessarily below p; reduced to its canonical value before it is encoded, compared or tested.
struct FieldElem {
  std::array<uint32_t, 8> w{};
};

// A curve point in extended coordinates: x = X/Z, y = Y/Z, x*y = T/Z.
struct ExtPoint {
  FieldElem X, Y, Z, T;
};

// An unsigned integer as 32-bit words, least significant first (scalars modulo the group order L).
using BigNat = std::vector<uint32_t>;

// True only when signature (64 bytes: R, then S) is valid for message under publicKey (32 bytes).
// Malformed input of any kind gives false, never an exception.
bool ed25519Verify(std::string_view message, std::string_view signature, std::string_view publicKey);

// The building blocks, on 32-byte little-endian encodings.
std::optional<ExtPoint> decodePoint(std::string_view bytes);
std::string encodePoint(const ExtPoint& p);
ExtPoint pointAdd(const ExtPoint& a, const ExtPoint& b);
ExtPoint pointDouble(const ExtPoint& a);
// [scalar]point by double-and-add over the scalar's little-endian bytes, most significant bit first.
ExtPoint scalarMult(const ExtPoint& point, std::string_view scalar);
// The neutral point (0, 1) and the base point B.
ExtPoint neutralPoint();
ExtPoint basePoint();
// The little-endian number is strictly below the group order L.
bool scalarBelowL(std::string_view bytes);
// The little-endian number modulo L, as 32 bytes.
std::string reduceModL(std::string_view bytes);

}  // namespace mirsel
