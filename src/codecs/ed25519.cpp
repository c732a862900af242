/*
 * Checks signatures by testing [S]B = R + [k]A on the curve, where k is a SHA-512 hash reduced
 * modulo the group order. Field arithmetic works on eight 32-bit words and lets results grow past
 * p, folding overflow of 2^256 back in; reduction waits until a value is compared, tested or
 * encoded. Point formulas build on that, and scalar multiplication on them. The curve constants
 * are computed once from small integers and read from then on, so they need no locking. Decoding
 * takes them as a parameter because it also helps to build them.
 */
#include "codecs/ed25519.h"

#include "codecs/sha2.h"

namespace mirsel {
namespace {

using Words = std::array<uint32_t, 8>;

constexpr Words kP = {0xFFFFFFED, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                      0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF};
// Exponents: p - 2 (inversion), (p - 5) / 8 (square root of a ratio), (p - 1) / 4 (root of -1).
constexpr Words kPMinus2 = {0xFFFFFFEB, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF};
constexpr Words kPMinus5Div8 = {0xFFFFFFFD, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x0FFFFFFF};
constexpr Words kPMinus1Div4 = {0xFFFFFFFB, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x1FFFFFFF};

// The group order L, little-endian.
constexpr uint8_t kOrderL[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                 0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

FieldElem feFromInt(uint32_t v) {
  FieldElem r;
  r.w[0] = v;
  return r;
}

// Adds 38 * carry to r (2^256 = 38 mod p) until no carry leaves bit 256.
void foldCarry(Words& r, uint64_t carry) {
  // Ends quickly: callers pass a carry of at most 38, and if adding 38 * carry overflows again,
  // what is left in r is so small that the next pass cannot carry.
  while (carry) {
    uint64_t t = carry * 38;
    for (int i = 0; i < 8; ++i) {
      t += r[i];
      r[i] = static_cast<uint32_t>(t);
      t >>= 32;
    }
    carry = t;
  }
}

bool geqP(const Words& a) {
  for (int i = 7; i >= 0; --i)
    if (a[i] != kP[i]) return a[i] > kP[i];
  // Equal counts as reached, so that feCanon turns p itself into 0.
  return true;
}

// a - b over 256 bits; returns the borrow.
uint32_t subWords(Words& a, const Words& b) {
  int64_t borrow = 0;
  for (int i = 0; i < 8; ++i) {
    int64_t t = int64_t(a[i]) - b[i] - borrow;
    // A negative t means this word borrowed; the cast below then keeps t modulo 2^32.
    borrow = t < 0;
    a[i] = static_cast<uint32_t>(t);
  }
  return static_cast<uint32_t>(borrow);
}

// The carry out of the top word is dropped. feSub relies on that: it cancels the 2^256 that the
// borrow had added.
void addWords(Words& a, const Words& b) {
  uint64_t c = 0;
  for (int i = 0; i < 8; ++i) {
    c += uint64_t(a[i]) + b[i];
    a[i] = static_cast<uint32_t>(c);
    c >>= 32;
  }
}

// A value below 2^256 = 2p + 38 needs at most two subtractions: 2^256 - 1 becomes 37.
FieldElem feCanon(FieldElem a) {
  while (geqP(a.w)) subWords(a.w, kP);
  return a;
}

FieldElem feAdd(const FieldElem& a, const FieldElem& b) {
  FieldElem r;
  uint64_t c = 0;
  for (int i = 0; i < 8; ++i) {
    c += uint64_t(a.w[i]) + b.w[i];
    r.w[i] = static_cast<uint32_t>(c);
    c >>= 32;
  }
  foldCarry(r.w, c);
  return r;
}

FieldElem feSub(const FieldElem& a, const FieldElem& b) {
  // Both operands must be canonical, so that the difference lies above -p and a single addition of
  // p is enough.
  FieldElem r = feCanon(a);
  FieldElem cb = feCanon(b);
  if (subWords(r.w, cb.w)) addWords(r.w, kP);  // wraps back into 0 .. p - 1
  return r;
}

FieldElem feMul(const FieldElem& a, const FieldElem& b) {
  uint32_t prod[16] = {};
  for (int i = 0; i < 8; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < 8; ++j) {
      // Cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
      uint64_t t = uint64_t(a.w[i]) * b.w[j] + prod[i + j] + carry;
      prod[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    // No earlier row has reached this word, so it is set rather than added to.
    prod[i + 8] = static_cast<uint32_t>(carry);
  }
  FieldElem r;
  uint64_t c = 0;
  for (int i = 0; i < 8; ++i) {
    // The upper eight words weigh 2^256 each time, which is 38 modulo p, so they are folded onto
    // the lower eight.
    c += uint64_t(prod[i]) + uint64_t(prod[i + 8]) * 38;
    r.w[i] = static_cast<uint32_t>(c);
    c >>= 32;
  }
  foldCarry(r.w, c);
  return r;
}

FieldElem feSq(const FieldElem& a) {
  return feMul(a, a);
}

// Square-and-multiply over the exponent's bits from the least significant.
FieldElem fePow(const FieldElem& a, const Words& e) {
  FieldElem result = feFromInt(1), base = a;
  for (int i = 0; i < 256; ++i) {
    // For e = 5, binary 101, this multiplies in a and a^4.
    if (e[i / 32] >> (i % 32) & 1) result = feMul(result, base);
    base = feSq(base);
  }
  return result;
}

bool feEq(const FieldElem& a, const FieldElem& b) {
  return feCanon(a).w == feCanon(b).w;
}
bool feIsZero(const FieldElem& a) {
  return feCanon(a).w == Words{};
}
// Parity has to be read from the canonical value: p stands for 0 but its lowest word is odd.
bool feIsOdd(const FieldElem& a) {
  return feCanon(a).w[0] & 1;
}
FieldElem feNeg(const FieldElem& a) {
  return feSub(FieldElem{}, a);
}

// Reads 32 bytes without a check; the caller has to make sure of the length.
Words wordsFromBytes(const unsigned char* p) {
  Words w{};
  for (int i = 0; i < 32; ++i) w[i / 4] |= uint32_t(p[i]) << (8 * (i % 4));
  return w;
}

// Writes the words as they are, so a field element must go through feCanon first to get its one
// encoding.
std::string bytesFromWords(const Words& w) {
  std::string out(32, '\0');
  for (int i = 0; i < 32; ++i) out[i] = static_cast<char>(w[i / 4] >> (8 * (i % 4)));
  return out;
}

struct Curve {
  FieldElem d, d2, sqrtM1;
  ExtPoint base;
};

// Declared early because initCurveConstants needs it. It must use c and not call curve(), whose
// static is still being initialised at that point.
std::optional<ExtPoint> decodeWith(const Curve& c, std::string_view bytes);

Curve initCurveConstants() {
  Curve c;
  // d = -121665 / 121666
  c.d = feMul(feNeg(feFromInt(121665)), fePow(feFromInt(121666), kPMinus2));
  c.d2 = feAdd(c.d, c.d);
  // 2 is not a square modulo p, so 2^((p - 1) / 2) is -1 and this power is a root of it.
  c.sqrtM1 = fePow(feFromInt(2), kPMinus1Div4);
  // B has y = 4/5 and even x.
  FieldElem y = feCanon(feMul(feFromInt(4), fePow(feFromInt(5), kPMinus2)));
  // d and sqrtM1 must be set by now, as decoding reads both. The top bit of the encoded y is
  // clear, which selects the even x.
  c.base = *decodeWith(c, bytesFromWords(y.w));
  return c;
}

const Curve& curve() {
  static const Curve c = initCurveConstants();
  return c;
}

// Fill the constants while the program starts, so that verifications on any thread only read them.
[[maybe_unused]] const Curve& kCurveAtStart = curve();

// (found, x) with v * x^2 = u.
std::optional<FieldElem> sqrtRatio(const Curve& c, const FieldElem& u, const FieldElem& v) {
  FieldElem v3 = feMul(feSq(v), v);
  FieldElem v7 = feMul(feSq(v3), v);
  // The candidate root u * v^3 * (u * v^7)^((p - 5) / 8) takes one exponentiation and no separate
  // inversion of v.
  FieldElem x = feMul(feMul(u, v3), fePow(feMul(u, v7), kPMinus5Div8));
  FieldElem vx2 = feMul(v, feSq(x));
  if (feEq(vx2, u)) return x;
  // The candidate is off by a factor whose square is -1; multiplying by sqrtM1 flips the sign of v
  // * x^2. If neither case fits, u / v has no root.
  if (feEq(vx2, feNeg(u))) return feMul(x, c.sqrtM1);
  return std::nullopt;
}

std::optional<ExtPoint> decodeWith(const Curve& c, std::string_view bytes) {
  if (bytes.size() != 32) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  FieldElem y;
  y.w = wordsFromBytes(p);
  // The top bit of the last byte carries the parity of x, the other 255 bits are y.
  bool sign = y.w[7] >> 31;
  y.w[7] &= 0x7FFFFFFF;
  // A y of p or more would be a second encoding of a smaller y, so it is refused.
  if (geqP(y.w)) return std::nullopt;
  FieldElem y2 = feSq(y);
  // Solving -x^2 + y^2 = 1 + d * x^2 * y^2 for x^2 gives u / v.
  FieldElem u = feSub(y2, feFromInt(1));
  FieldElem v = feAdd(feMul(c.d, y2), feFromInt(1));
  std::optional<FieldElem> x = sqrtRatio(c, u, v);
  if (!x) return std::nullopt;
  // 0 is its own negative, so no odd x exists to match the sign bit.
  if (feIsZero(*x) && sign) return std::nullopt;
  if (feIsOdd(*x) != sign) x = feNeg(*x);
  return ExtPoint{*x, y, feFromInt(1), feMul(*x, y)};
}

// Strips leading zero words, as compareBigNat takes the longer number for the larger. Zero, or
// empty input, becomes an empty vector.
BigNat bigNatFromBytes(std::string_view bytes) {
  BigNat n((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i)
    n[i / 4] |= uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
  while (!n.empty() && n.back() == 0) n.pop_back();
  return n;
}

BigNat orderL() {
  return bigNatFromBytes(std::string_view(reinterpret_cast<const char*>(kOrderL), 32));
}

// Compares two numbers that carry no leading zero words.
int compareBigNat(const BigNat& a, const BigNat& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

}  // namespace

ExtPoint neutralPoint() {
  return ExtPoint{FieldElem{}, feFromInt(1), feFromInt(1), FieldElem{}};
}

ExtPoint basePoint() {
  return curve().base;
}

std::optional<ExtPoint> decodePoint(std::string_view bytes) {
  return decodeWith(curve(), bytes);
}

std::string encodePoint(const ExtPoint& p) {
  // Divides by Z through Fermat's theorem: Z^(p - 2) is 1 / Z. Equal points with different Z thus
  // get the same bytes.
  FieldElem zInv = fePow(p.Z, kPMinus2);
  FieldElem x = feMul(p.X, zInv), y = feCanon(feMul(p.Y, zInv));
  std::string out = bytesFromWords(y.w);
  // y is below 2^255, so the top bit is free for the parity of x.
  if (feIsOdd(x)) out[31] = static_cast<char>(static_cast<unsigned char>(out[31]) | 0x80);
  return out;
}

// This formula also holds when p equals q or either is the neutral point, so callers need no
// special cases.
ExtPoint pointAdd(const ExtPoint& p, const ExtPoint& q) {
  FieldElem a = feMul(feSub(p.Y, p.X), feSub(q.Y, q.X));
  FieldElem b = feMul(feAdd(p.Y, p.X), feAdd(q.Y, q.X));
  FieldElem c = feMul(feMul(p.T, curve().d2), q.T);
  FieldElem d = feMul(feAdd(p.Z, p.Z), q.Z);
  FieldElem e = feSub(b, a), f = feSub(d, c), g = feAdd(d, c), h = feAdd(b, a);
  return ExtPoint{feMul(e, f), feMul(g, h), feMul(f, g), feMul(e, h)};
}

// Cheaper than pointAdd(p, p), and does not read p.T. E, F, G and H each come in a sign that
// cancels out in X/Z and Y/Z.
ExtPoint pointDouble(const ExtPoint& p) {
  FieldElem a = feSq(p.X), b = feSq(p.Y);
  FieldElem c = feAdd(feSq(p.Z), feSq(p.Z));
  FieldElem h = feAdd(a, b);
  FieldElem e = feSub(h, feSq(feAdd(p.X, p.Y)));
  FieldElem g = feSub(a, b);
  FieldElem f = feAdd(c, g);
  return ExtPoint{feMul(e, f), feMul(g, h), feMul(f, g), feMul(e, h)};
}

ExtPoint scalarMult(const ExtPoint& point, std::string_view scalar) {
  ExtPoint q = neutralPoint();
  // The last byte is the most significant. For scalar 5, the bits 101 take q through P, 2P and 4P
  // + P; leading zero bits just double the neutral point.
  for (size_t i = scalar.size(); i-- > 0;) {
    auto byte = static_cast<unsigned char>(scalar[i]);
    for (int bit = 7; bit >= 0; --bit) {
      q = pointDouble(q);
      if (byte >> bit & 1) q = pointAdd(q, point);
    }
  }
  return q;
}

bool scalarBelowL(std::string_view bytes) {
  return compareBigNat(bigNatFromBytes(bytes), orderL()) < 0;
}

std::string reduceModL(std::string_view bytes) {
  BigNat n = bigNatFromBytes(bytes);
  BigNat l = orderL();
  // The remainder stays below L < 2^253, so twice it plus one fits in eight words.
  Words l8{}, r{};
  for (size_t i = 0; i < l.size(); ++i) l8[i] = l[i];
  // Long division in binary: each step doubles the remainder, brings in the next bit and subtracts
  // L if it fits. With 13 = 1101 and a modulus of 5 the remainder goes 1, 3, 6 - 5 = 1, 3.
  for (size_t i = n.size() * 32; i-- > 0;) {
    // Runs from the top word down, so that each word takes the old top bit of its lower neighbour.
    for (int k = 7; k > 0; --k) r[k] = r[k] << 1 | r[k - 1] >> 31;
    r[0] = r[0] << 1 | (n[i / 32] >> (i % 32) & 1);
    // Stays false when r equals L, which must be subtracted too, leaving 0.
    bool below = false;
    for (int k = 7; k >= 0; --k)
      if (r[k] != l8[k]) {
        below = r[k] < l8[k];
        break;
      }
    if (!below) subWords(r, l8);
  }
  return bytesFromWords(r);
}

bool ed25519Verify(std::string_view message, std::string_view signature, std::string_view publicKey) {
  if (signature.size() != 64 || publicKey.size() != 32) return false;
  std::string_view rBytes = signature.substr(0, 32), sBytes = signature.substr(32, 32);
  // S + L would satisfy the same equation, so S has to be below L for a signature to have one
  // form.
  if (!scalarBelowL(sBytes)) return false;
  std::optional<ExtPoint> a = decodePoint(publicKey);
  if (!a) return false;
  std::optional<ExtPoint> r = decodePoint(rBytes);
  if (!r) return false;
  std::string hashed;
  hashed.reserve(64 + message.size());
  // The hash covers R, the public key and the message, in that order, in the bytes as received.
  hashed.append(rBytes).append(publicKey).append(message);
  std::string k = reduceModL(sha512(hashed));
  ExtPoint sb = scalarMult(curve().base, sBytes);
  ExtPoint rka = pointAdd(*r, scalarMult(*a, k));
  // The two points may differ in Z, so their encodings are compared rather than their coordinates.
  return encodePoint(sb) == encodePoint(rka);
}

}  // namespace mirsel
