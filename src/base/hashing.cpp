/*
 * Computes 32-bit hashes by three routes: integers and doubles through a folded 64-bit multiply,
 * texts through FarmHash, and byte runs through mixHash steps closed by finishHash.
 */
#include "base/hashing.h"

#include <bit>

#include "base/farmhash.h"

namespace mirsel {

namespace {

// High and low halves of the 128-bit product, folded together.
uint64_t wyMix(uint64_t a, uint64_t b) {
  // Widening a before the multiply keeps the high 64 bits, which the fold needs.
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(p >> 64) ^ static_cast<uint64_t>(p);
}

uint32_t wyHash64(uint64_t u) {
  return static_cast<uint32_t>(wyMix(wyMix(0xa0761d6478bd642fULL, u ^ 0xe7037ed1a0b428dbULL), 0xeb44accab455d16dULL));
}

}  // namespace

uint32_t mixHash(uint32_t h, uint32_t v) {
  h += v;
  h += h << 10;
  h ^= h >> 6;
  return h;
}

uint32_t finishHash(uint32_t h) {
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

uint32_t hashInt(int32_t i) { return wyHash64(static_cast<uint64_t>(static_cast<int64_t>(i))); }

uint32_t hashFloat(double x) { return wyHash64(std::bit_cast<uint64_t>(x + 0.0)); }

uint32_t hashText(std::string_view text) { return static_cast<uint32_t>(farmHash64(text)); }

uint32_t hashBytes(std::string_view bytes) {
  if (bytes.empty()) return 0;
  uint32_t h = 0;
  // Reading bytes as unsigned char makes 0xFF add 255 whether or not plain char is signed.
  for (unsigned char b : bytes) h = mixHash(h, b);
  return finishHash(h);
}

}  // namespace mirsel
