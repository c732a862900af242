/*
 * Hashes in-memory byte strings with SHA-256 and SHA-512. A digest starts from a copy of the fixed
 * initial words, compresses the whole blocks in order, then lets finish pad the remainder and
 * compress one or two last blocks. The state array is all that passes from block to block, so each
 * block must go in exactly once and in sequence. The block functions run a single compression on a
 * state the caller owns, with no initial words or padding.
 */
#include "codecs/sha2.h"

#include <cstring>

#include "base/errors.h"

namespace mirsel {
namespace {

constexpr std::array<uint32_t, 8> kSha256Init = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// compress256 uses one entry per round, so the order matters and the length must match its loop
// bound.
constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<uint64_t, 8> kSha512Init = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

constexpr uint64_t kSha512K[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

// n must lie in 1 to 31: with 0 the left shift would be by the full 32 bits, which is undefined.
// The constants passed below run from 2 to 25.
inline uint32_t rotr32(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}
inline uint64_t rotr64(uint64_t x, int n) {
  return (x >> n) | (x << (64 - n));
}

// Mixes one block into state in place. p must have 64 readable bytes, which is not checked here;
// all sums wrap modulo 2^32, as the algorithm requires.
void compress256(std::array<uint32_t, 8>& state, const unsigned char* p) {
  uint32_t w[64];
  // Loads big-endian whatever the host order: 61 62 63 80 becomes 0x61626380. The casts come
  // before the shifts because a promoted int could overflow when shifted by 24.
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
           uint32_t(p[4 * i + 3]);
  // Each new word depends on those 2, 7, 15 and 16 places back, so the schedule has to be filled
  // upwards.
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = rotr32(w[i - 15], 7) ^ rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr32(w[i - 2], 17) ^ rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 =
        h + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + ((e & f) ^ (~e & g)) + kSha256K[i] + w[i];
    uint32_t t2 = (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // Shifting starts from h so that each variable is read before it is overwritten; e needs the
    // old d, and b the old a.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding to the incoming state, rather than replacing it, chains this block to the ones before.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

// Same scheme as compress256, on 128 bytes, 64-bit words and 80 rounds, with its own rotation
// counts.
void compress512(std::array<uint64_t, 8>& state, const unsigned char* p) {
  uint64_t w[80];
  for (int i = 0; i < 16; ++i) {
    uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v = v << 8 | p[8 * i + k];
    w[i] = v;
  }
  for (int i = 16; i < 80; ++i) {
    uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
    uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 80; ++i) {
    uint64_t t1 =
        h + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) + ((e & f) ^ (~e & g)) + kSha512K[i] + w[i];
    uint64_t t2 = (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

const unsigned char* bytesOf(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Pads the tail of the message (fewer bytes than one block) with 0x80, zeros and the bit length,
// into one block when the length field still fits behind the tail, else two.
template <size_t Block, size_t LenField, typename Compress>
void finish(std::string_view data, Compress compress) {
  // The tail is shorter than a block, so the marker byte after it always lands in the first block.
  const size_t r = data.size() % Block;
  // Room for both possible blocks. The zero fill supplies the padding between marker and length.
  unsigned char buf[2 * Block] = {};
  // The guard keeps memcpy away from the null pointer that an empty view may hold.
  if (r > 0) std::memcpy(buf, data.data() + (data.size() - r), r);
  buf[r] = 0x80;
  // With 64-byte blocks a tail of 55 still fits in one, as 55 + 1 marker + 8 length = 64; a tail
  // of 56 needs two. For SHA-512 the last fitting tail is 111.
  size_t blocks = r < Block - LenField ? 1 : 2;
  // The bit count is at most 2^64 - 1 here; the upper half of SHA-512's 128-bit field stays zero.
  uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  unsigned char* end = buf + blocks * Block;
  // Stores the length big-endian, working back from the end of the last block: 3 bytes of data are
  // 24 bits, so the final byte is 0x18.
  for (int i = 0; i < 8; ++i) end[-1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  compress(buf);
  if (blocks == 2) compress(buf + Block);
}

std::string toHex(const std::string& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  // Reading as unsigned char keeps both indices in 0 to 15; a negative char would index before the
  // table.
  for (unsigned char c : digest) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

}  // namespace

void sha256Block(std::array<uint32_t, 8>& state, std::string_view data, size_t offset) {
  // Testing offset first keeps the subtraction from wrapping. With 100 bytes, offset 36 leaves
  // exactly 64 and passes, while 37 throws before state is touched.
  if (offset > data.size() || data.size() - offset < 64) throw IndexError("block outside the data");
  compress256(state, bytesOf(data) + offset);
}

void sha512Block(std::array<uint64_t, 8>& state, std::string_view data, size_t offset) {
  if (offset > data.size() || data.size() - offset < 128) throw IndexError("block outside the data");
  compress512(state, bytesOf(data) + offset);
}

std::string sha256(std::string_view data) {
  std::array<uint32_t, 8> state = kSha256Init;
  const unsigned char* p = bytesOf(data);
  // Rounds down to full blocks: 130 bytes give 128 and leave 2 for finish. Empty data gives 0, so
  // only the padding block is compressed.
  size_t whole = data.size() / 64 * 64;
  for (size_t off = 0; off < whole; off += 64) compress256(state, p + off);
  finish<64, 8>(data, [&](const unsigned char* b) { compress256(state, b); });
  std::string out(32, '\0');
  // Words leave high byte first, so 0x6a09e667 would come out as 6a 09 e6 67.
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<char>(state[i] >> (24 - 8 * k));
  return out;
}

std::string sha512(std::string_view data) {
  std::array<uint64_t, 8> state = kSha512Init;
  const unsigned char* p = bytesOf(data);
  size_t whole = data.size() / 128 * 128;
  for (size_t off = 0; off < whole; off += 128) compress512(state, p + off);
  finish<128, 16>(data, [&](const unsigned char* b) { compress512(state, b); });
  std::string out(64, '\0');
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 8; ++k) out[8 * i + k] = static_cast<char>(state[i] >> (56 - 8 * k));
  return out;
}

std::string sha256Hex(std::string_view text) {
  return toHex(sha256(text));
}
std::string sha512Hex(std::string_view text) {
  return toHex(sha512(text));
}

}  // namespace mirsel
