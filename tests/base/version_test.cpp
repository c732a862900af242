/*
 * Pins down how version strings are split into numbers and a suffix, ordered, shown to the user
 * and compared with this build, mostly through tables of input and expected result.
 */
#include "base/version.h"

#include <gtest/gtest.h>

#include <string>

namespace mirsel {
namespace {

TEST(VersionTest, CompareVersionsTable) {
  struct Case {
    std::string a, b;
    int expected;
  };
  // A single underscore between digits is dropped, so "1_000" is 1000, while "1__0" is no number
  // and counts as 0, as does 99999999999. In a suffix a large number stops at 1000000000 instead:
  // twenty nines equal rc1000000000 and beat rc999999999.
  const Case cases[] = {
      {"1.1.2", " \tv1.1.2 \r\n", 0},
      {"1.1.10", "1.1.9", 1},
      {"1.1.2-rc.1", "1.1.2", -1},
      {"1.1.2", "1.1.2-rc.1", 1},
      {"1.1.2-rc.2", "1.1.2-rc.10", -1},
      {"1.1.2+7", "1.1.2", -1},
      {"1.2", "1.2.0", 0},
      {"v1.2.0", "1.2.0", 0},
      {"V2", "1.99", 1},
      {"1.x.3", "1.0.3", 0},
      {"", "0.0.1", -1},
      {"", "0", 0},
      {"1..2", "1.0.2", 0},
      {"1_000.0", "1000", 0},
      {"1__0", "0", 0},
      {"_1", "0", 0},
      {"-1", "0", -1},  // so does a "-": no number part, a pre-release of 0
      {"+3", "3", -1},  // a "+" starts a suffix even at the front
      {"99999999999", "0", 0},
      {"2147483647", "2147483646", 1},
      {"1.0-alpha", "1.0-beta", -1},
      {"1.0-RC1", "1.0-rc1", 0},
      {"1.0-rc01", "1.0-rc1", 0},
      {"1.0-rc1", "1.0-rc1a", -1},
      {"1.0-rc" + std::string(20, '9'), "1.0-rc1000000000", 0},
      {"1.0-rc" + std::string(20, '9'), "1.0-rc999999999", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // The swapped call must give the negated result, so an order that depends on the argument's
    // side fails here.
    EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(VersionTest, ParseVersionFields) {
  EXPECT_EQ(parseVersion("1.x.3").numbers, (std::vector<int32_t>{1, 0, 3}));
  EXPECT_EQ(parseVersion("").numbers, (std::vector<int32_t>{0}));
  EXPECT_EQ(parseVersion("1..2").numbers, (std::vector<int32_t>{1, 0, 2}));
  ParsedVersion v = parseVersion(" v1.2.0-rc.1+b ");
  EXPECT_EQ(v.numbers, (std::vector<int32_t>{1, 2, 0}));
  // Only the first separator is cut off; the later "+" stays inside the suffix.
  EXPECT_EQ(v.suffix, "rc.1+b");
  EXPECT_EQ(parseVersion("1.2+7").suffix, "7");
}

TEST(VersionTest, DisplayVersionTable) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"1.2.0-rc.1", "1.2.0 RC 1"}, {"2.0.0-beta.3", "2.0.0 Beta 3"}, {"1.2.0", "1.2.0"},
      {"v1.3-rc2", "v1.3 RC2"},     {"1.2.0-", "1.2.0 "},            {"1.2.0+7", "1.2.0+7"},
      {"1.0-Rc.1", "1.0 Rc 1"},     {"1.0-9.x", "1.0 9 x"},
  };
  for (const Case& c : cases) EXPECT_EQ(displayVersion(c.in), c.out) << c.in;
}

TEST(VersionTest, NewerThanThisBuild) {
  EXPECT_FALSE(isNewerVersion(""));
  // These rows rest on the build's own version: it must not be below 1.1.2 and must be below
  // 1.1.3, so raising it to 1.1.3 means changing them.
  EXPECT_FALSE(isNewerVersion("1.1.2"));
  EXPECT_TRUE(isNewerVersion("1.1.3"));
  EXPECT_TRUE(isNewerVersion("2.0.0-beta.1"));
}

}  // namespace
}  // namespace mirsel
