/*
 * Pins how doubles turn into text and back: formatFloat is checked against a table of edge values,
 * its output goes through parseFloat and must return the same number, and parseFloat must take a
 * text whole or refuse it.
 */
#include "base/floattext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirsel {
namespace {

// Whole values keep a ".0", even 1e16 written out in full, while 1e17 moves to an exponent. The
// literal 9007199254740993.0 is already rounded to 9007199254740992 before the call.
TEST(FormatFloat, ReferenceTable) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {18, "18.0"},
      {2.5, "2.5"},
      {-3, "-3.0"},
      {1e16, "10000000000000000.0"},
      {1e17, "1e+17"},
      {1.5e17, "1.5e+17"},
      {1e-7, "0.0000001"},
      {1.5e-7, "0.00000015"},
      {1.5e-8, "1.5e-8"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {123.456, "123.456"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.v), c.text) << c.text;
}

TEST(FormatFloat, RoundTrips) {
  double vals[] = {1.0 / 3, 2.0 / 3 * 1e10, 6.02214076e23, 1e-300, 123456789.125, -0.000123};
  for (double v : vals) {
    double back = 0;
    ASSERT_TRUE(parseFloat(formatFloat(v), back)) << formatFloat(v);
    // Exact comparison, so a text that loses the last bits fails.
    EXPECT_EQ(back, v);
  }
}

TEST(ParseFloat, RejectsPartialText) {
  double v;
  EXPECT_FALSE(parseFloat("", v));
  EXPECT_FALSE(parseFloat("1.5x", v));
  EXPECT_FALSE(parseFloat("1,5", v));
  EXPECT_TRUE(parseFloat("+2", v));
  EXPECT_EQ(v, 2.0);
}

}  // namespace
}  // namespace mirsel
