/*
 * Checks Ed25519 signature verification, and the point and scalar arithmetic under it, against
 * known signatures and chosen edge values. Known triples of key, signature and message are loaded
 * as raw bytes; some tests expect them to verify, others damage one part and expect a refusal.
 * Further tests call the decoding, group and scalar functions directly, which shows the reason for
 * some of those refusals. Numbers are little-endian byte strings throughout, and the tests share
 * no state but the constant kL.
 */
#include "codecs/ed25519.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mirsel {
namespace {

using testsupport::unhex;

std::string hex(std::string_view b) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  // Iterating as unsigned char keeps bytes from 0x80 up from becoming negative indexes into the
  // digit table.
  for (unsigned char c : b) {
    s.push_back(d[c >> 4]);
    s.push_back(d[c & 15]);
  }
  return s;
}

// Raw bytes, not hex. The field order matters, because both loaders fill the struct by position.
struct Vector {
  std::string pub, sig, msg;
};

// RFC 8032, section 7.1: TEST 1, 2, 3 and SHA(abc).
std::vector<Vector> rfcVectors() {
  // Each signature is 64 bytes, R followed by S. The messages are 0, 1, 2 and 64 bytes long, so
  // the first entry covers the empty message.
  return {
      {unhex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"),
       unhex(
           "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46b"
           "d25bf5f0595bbe24655141438e7a100b"),
       ""},
      {unhex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"),
       unhex(
           "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c"
           "387b2eaeb4302aeeb00d291612bb0c00"),
       unhex("72")},
      {unhex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025"),
       unhex(
           "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc659"
           "4a7c15e9716ed28dc027beceea1ec40a"),
       unhex("af82")},
      {unhex("ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf"),
       unhex(
           "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e030"
           "3dca179c138ac17ad9bef1177331a704"),
       unhex(
           "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
           "454d4423643ce80e2a9ac94fa54ca49f")},
  };
}

// Each line holds key, signature and message in hex, separated by blanks; a line with no third
// column gives an empty message. A file that cannot be opened gives no vectors, which the count
// check in OpensslSignaturesVerify reports.
std::vector<Vector> opensslVectors() {
  std::vector<Vector> v;
  std::ifstream in(MIRSEL_TEST_DATA "/ed25519_openssl.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string pub, sig, msg;
    f >> pub >> sig >> msg;
    v.push_back({unhex(pub), unhex(sig), unhex(msg)});
  }
  return v;
}

// Bits count from the lowest bit of byte 0, so bit 255 is the top bit of byte 31. The bit must lie
// inside the string; the caller's string stays unchanged because s is a copy.
std::string flip(std::string s, size_t bit) {
  s[bit / 8] = static_cast<char>(s[bit / 8] ^ (1 << (bit % 8)));
  return s;
}

// Little-endian 256-bit sum.
std::string add256(std::string_view a, std::string_view b) {
  std::string r(32, '\0');
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    // The low byte is stored and the rest carried: 0xFF + 0x01 stores 0x00 and carries 1. A carry
    // out of byte 31 is dropped, which cannot happen for S + L, as both are below 2^253.
    carry += static_cast<unsigned char>(a[i]) + static_cast<unsigned char>(b[i]);
    r[i] = static_cast<char>(carry);
    carry >>= 8;
  }
  return r;
}

// The order L of the base point, lowest byte first.
const std::string kL = unhex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");

TEST(Ed25519, RfcVectorsVerify) {
  for (const Vector& v : rfcVectors()) EXPECT_TRUE(ed25519Verify(v.msg, v.sig, v.pub)) << hex(v.pub);
}

TEST(Ed25519, OpensslSignaturesVerify) {
  std::vector<Vector> vs = opensslVectors();
  // Without this, an unreadable or truncated data file would let the loop pass with little or
  // nothing checked.
  ASSERT_GE(vs.size(), 10u);
  for (const Vector& v : vs) EXPECT_TRUE(ed25519Verify(v.msg, v.sig, v.pub)) << hex(v.pub);
}

// One flipped bit anywhere in message, R, S or key must be refused; each vector flips a bit in every
// fourth byte, the vectors together in every byte.
TEST(Ed25519, FlippedBitsAreRefused) {
  std::vector<Vector> all = rfcVectors();
  for (const Vector& v : opensslVectors()) all.push_back(v);
  for (size_t n = 0; n < all.size(); ++n) {
    const Vector& v = all[n];
    for (size_t byte = n % 4; byte < 64; byte += 4) {
      // The added term varies the bit within the byte: for n = 1, byte 1 gives bit 12 and byte 5
      // gives bit 40. Bytes 0 to 31 hit R, the rest S.
      size_t bit = byte * 8 + (byte * 3 + n) % 8;
      EXPECT_FALSE(ed25519Verify(v.msg, flip(v.sig, bit), v.pub)) << n << " signature bit " << bit;
    }
    for (size_t byte = n % 4; byte < 32; byte += 4) {
      size_t bit = byte * 8 + (byte * 5 + n) % 8;
      EXPECT_FALSE(ed25519Verify(v.msg, v.sig, flip(v.pub, bit))) << n << " key bit " << bit;
    }
    // An empty message has no bit to flip, and size() * 8 - 1 would wrap around.
    if (!v.msg.empty()) {
      EXPECT_FALSE(ed25519Verify(flip(v.msg, 0), v.sig, v.pub)) << n;
      EXPECT_FALSE(ed25519Verify(flip(v.msg, v.msg.size() * 8 - 1), v.sig, v.pub)) << n;
    }
    // A trailing zero byte must change the result too; this case also covers the empty message.
    EXPECT_FALSE(ed25519Verify(v.msg + std::string(1, '\0'), v.sig, v.pub)) << n;
  }
}

// The first four cases are one byte short or long in a single argument, with all else valid, so
// only the length can cause the refusal.
TEST(Ed25519, WrongLengthsAreRefused) {
  Vector v = rfcVectors()[1];
  struct Case {
    std::string sig, pub;
  } cases[] = {
      {v.sig.substr(0, 63), v.pub},
      {v.sig + "x", v.pub},
      {v.sig, v.pub.substr(0, 31)},
      {v.sig, v.pub + "x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(ed25519Verify(v.msg, c.sig, c.pub));
}

// A signature whose S has L added still satisfies the group equation, so only the range check refuses it.
TEST(Ed25519, NonCanonicalScalarIsRefused) {
  for (const Vector& v : rfcVectors()) {
    std::string r = v.sig.substr(0, 32), s = v.sig.substr(32);
    EXPECT_FALSE(ed25519Verify(v.msg, r + add256(s, kL), v.pub));
    // S equal to L is the smallest value out of range.
    EXPECT_FALSE(ed25519Verify(v.msg, r + kL, v.pub));
    // The equation itself does hold for S + L: the refusal above is the range check's.
    ExtPoint b = basePoint();
    // L times the base point is the neutral element, as GroupStructure checks, so adding L to the
    // scalar leaves the product unchanged.
    EXPECT_EQ(encodePoint(scalarMult(b, add256(s, kL))), encodePoint(scalarMult(b, s)));
  }
}

TEST(Ed25519, PointDecoding) {
  // The field prime 2^255 - 19. Reduced, p and p + 1 would become y = 0 and y = 1, which are both
  // on the curve, so only a range check on y refuses them.
  std::string p = unhex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  std::string pPlus1 = unhex("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  std::string one = unhex("0100000000000000000000000000000000000000000000000000000000000000");
  // y = 1 forces x = 0, which has no negative, so the set sign bit makes this encoding invalid.
  std::string oneNeg = unhex("0100000000000000000000000000000000000000000000000000000000000080");
  std::string two = unhex("0200000000000000000000000000000000000000000000000000000000000000");  // no root
  struct Case {
    std::string enc;
    bool ok;
  } cases[] = {
      {p, false},
      {pPlus1, false},
      {flip(p, 255), false},
      {one, true},
      {oneNeg, false},
      {two, false},
      {unhex("5866666666666666666666666666666666666666666666666666666666666666"), true},
      {rfcVectors()[0].pub, true},
  };
  for (const Case& c : cases) {
    std::optional<ExtPoint> pt = decodePoint(c.enc);
    EXPECT_EQ(pt.has_value(), c.ok) << hex(c.enc);
    if (pt) {
      // Accepted encodings must survive the round trip byte for byte.
      EXPECT_EQ(encodePoint(*pt), c.enc);
    }
  }
  EXPECT_FALSE(decodePoint(one.substr(0, 31)));

  // Keys and R values that do not decode are refused before anything else is computed.
  Vector v = rfcVectors()[2];
  for (const std::string& bad : {p, oneNeg, two}) {
    EXPECT_FALSE(ed25519Verify(v.msg, v.sig, bad));
    // Only R is replaced; S and the key stay valid.
    EXPECT_FALSE(ed25519Verify(v.msg, bad + v.sig.substr(32), v.pub));
  }
}

TEST(Ed25519, GroupStructure) {
  ExtPoint b = basePoint();
  EXPECT_EQ(hex(encodePoint(b)), "5866666666666666666666666666666666666666666666666666666666666666");
  // Points are compared by their encodings, so the test does not depend on how ExtPoint holds its
  // coordinates.
  EXPECT_EQ(hex(encodePoint(scalarMult(b, kL))), hex(encodePoint(neutralPoint())));
  ExtPoint b2 = pointDouble(b);
  EXPECT_EQ(encodePoint(b2), encodePoint(pointAdd(b, b)));
  // 2B + B must equal 3B; the scalar here is a single byte.
  EXPECT_EQ(encodePoint(pointAdd(b2, b)), encodePoint(scalarMult(b, unhex("03"))));
  EXPECT_EQ(encodePoint(pointAdd(b, neutralPoint())), encodePoint(b));
}

// Inputs are 64 bytes, results 32. The last three cases surround multiples of L: L gives 0, L - 1
// stays as it is, and 2L + 5 gives 5.
TEST(Ed25519, ScalarsModuloL) {
  struct Case {
    const char* in;
    const char* mod;
  } cases[] = {
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
       "ffffffffffffffffffffffffffff",
       "000f9c44e31106a447938568a71b0ed065bef517d273ecce3d9a307c1b419903"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f30"
       "3132333435363738393a3b3c3d3e3f",
       "7a3c6282f02d37a05023b60d5428e6cc5961d4c31221937adae0b574e4d07205"},
      {"edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010000000000000000000000000000000000000"
       "0000000000000000000000000000",
       "0000000000000000000000000000000000000000000000000000000000000000"},
      {"ecd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010000000000000000000000000000000000000"
       "0000000000000000000000000000",
       "ecd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010"},
      {"dfa7ebb934c624b0ac39ef45bdf3bd2900000000000000000000000000000020000000000000000000000000000000000000"
       "0000000000000000000000000000",
       "0500000000000000000000000000000000000000000000000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(reduceModL(unhex(c.in))), c.mod) << c.in;

  std::string lMinus1 = kL;
  // The lowest byte of L is 0xed, so lowering it by one needs no borrow. L - 1 is the largest
  // scalar accepted.
  lMinus1[0] = static_cast<char>(0xec);
  EXPECT_TRUE(scalarBelowL(lMinus1));
  EXPECT_FALSE(scalarBelowL(kL));
  EXPECT_FALSE(scalarBelowL(std::string(32, '\xff')));
  EXPECT_TRUE(scalarBelowL(std::string(32, '\0')));
}

}  // namespace
}  // namespace mirsel
