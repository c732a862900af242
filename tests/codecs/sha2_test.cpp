#include "codecs/sha2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace mirsel {
namespace {

std::string message(int n) {
  std::string m(static_cast<size_t>(n), '\0');
  for (int i = 0; i < n; ++i) m[i] = static_cast<char>((i * 31 + n * 7 + 1) & 255);
  return m;
}

// Every length from 0 to 300 crosses both digests' one- and two-block padding paths (55/56, 63/64/65
// for SHA-256; 111/112, 127/128/129 for SHA-512); the digests come from coreutils. Each message sits
// in a heap block of exactly its length, so that under AddressSanitizer a read past its end, or a
// write past the 128- and 256-byte padding buffers, is caught for every tail length from 0 to one
// block less one.
TEST(Sha2, MatchesCoreutilsAtEveryLength) {
  std::ifstream in(MIRSEL_TEST_DATA "/sha2_digests.txt");
  ASSERT_TRUE(in) << "missing sha2_digests.txt";
  int rows = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int n;
    std::string want256, want512;
    fields >> n >> want256 >> want512;
    const std::string text = message(n);
    std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    const std::string_view m(exact.get(), text.size());
    EXPECT_EQ(sha256Hex(m), want256) << "length " << n;
    EXPECT_EQ(sha512Hex(m), want512) << "length " << n;
    ++rows;
  }
  EXPECT_GT(rows, 300);
}

TEST(Sha2, StandardVectors) {
  struct Case {
    std::string msg;
    const char* sha256;
    const char* sha512;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
       "63b931bd47417a81a538327af927da3e"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
       "454d4423643ce80e2a9ac94fa54ca49f"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31b"
       "eb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sha256Hex(c.msg), c.sha256) << c.msg.size();
    EXPECT_EQ(sha512Hex(c.msg), c.sha512) << c.msg.size();
  }
}

TEST(Sha2, RawDigestsAreTheHexBytes) {
  std::string m = message(77);
  std::string raw256 = sha256(m), raw512 = sha512(m);
  ASSERT_EQ(raw256.size(), 32u);
  ASSERT_EQ(raw512.size(), 64u);
  auto hex = [](const std::string& raw) {
    std::string s;
    char buf[3];
    for (unsigned char c : raw) {
      snprintf(buf, sizeof buf, "%02x", c);
      s += buf;
    }
    return s;
  };
  EXPECT_EQ(hex(raw256), sha256Hex(m));
  EXPECT_EQ(hex(raw512), sha512Hex(m));
}

TEST(Sha2, BlockFunctionsCheckTheirRange) {
  std::array<uint32_t, 8> s256{};
  std::array<uint64_t, 8> s512{};
  std::string data(130, 'x');
  EXPECT_NO_THROW(sha256Block(s256, data, 66));
  EXPECT_THROW(sha256Block(s256, data, 67), IndexError);
  EXPECT_THROW(sha256Block(s256, data, 1000), IndexError);
  EXPECT_NO_THROW(sha512Block(s512, data, 2));
  EXPECT_THROW(sha512Block(s512, data, 3), IndexError);
}

}  // namespace
}  // namespace mirsel
