#include "geometry/predicates.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace mirsel {
namespace {

int signOf(double v) {
  return (v > 0) - (v < 0);
}

struct PredCase {
  char kind = 'o';  // 'o' orient2d on 3 points, 'i' incircle on 4
  std::vector<double> c;
  int sign = 0;
  int line = 0;
};

// The table made by data/gen_pred_cases.py: exact signs from rational arithmetic.
std::vector<PredCase> loadCases() {
  std::ifstream in(std::string(MIRSEL_TEST_DATA) + "/pred_cases.txt");
  EXPECT_TRUE(in.good());
  std::vector<PredCase> cases;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream ss(line);
    std::string kind;
    ss >> kind;
    PredCase pc;
    pc.kind = kind[0];
    pc.line = lineNo;
    const size_t n = pc.kind == 'o' ? 6 : 8;
    for (size_t k = 0; k < n; ++k) {
      std::string tok;
      ss >> tok;
      // float.hex writes "0x1.8p+3" and "-0x..."; from_chars wants the digits without "0x".
      bool neg = !tok.empty() && tok[0] == '-';
      std::string body = tok.substr(neg ? 1 : 0);
      if (body.rfind("0x", 0) == 0) body = body.substr(2);
      double v = 0;
      auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::hex);
      EXPECT_TRUE(r.ec == std::errc()) << "line " << lineNo << ": " << tok;
      pc.c.push_back(neg ? -v : v);
    }
    ss >> pc.sign;
    cases.push_back(pc);
  }
  return cases;
}

double evalCase(const PredCase& pc, const std::vector<int>& order) {
  auto x = [&](int k) { return pc.c[2 * order[k]]; };
  auto y = [&](int k) { return pc.c[2 * order[k] + 1]; };
  if (pc.kind == 'o') return orient2d(x(0), y(0), x(1), y(1), x(2), y(2));
  return incircle(x(0), y(0), x(1), y(1), x(2), y(2), pc.c[6], pc.c[7]);
}

TEST(PredicatesTest, ExactSignsOnNearDegenerateTable) {
  const std::vector<PredCase> cases = loadCases();
  ASSERT_FALSE(cases.empty());
  int naiveWrong = 0;
  for (const PredCase& pc : cases) {
    SCOPED_TRACE("pred_cases.txt line " + std::to_string(pc.line));
    double v = evalCase(pc, {0, 1, 2});
    EXPECT_EQ(signOf(v), pc.sign);
    if (pc.sign == 0) {
      EXPECT_EQ(v, 0.0);
    }
    // A swap of two points negates, a rotation keeps the sign.
    EXPECT_EQ(signOf(evalCase(pc, {1, 0, 2})), -pc.sign);
    EXPECT_EQ(signOf(evalCase(pc, {0, 2, 1})), -pc.sign);
    EXPECT_EQ(signOf(evalCase(pc, {1, 2, 0})), pc.sign);
    // How often the plain float64 formula errs, to show the table reaches the exact path.
    const double* c = pc.c.data();
    double naive;
    if (pc.kind == 'o') {
      naive = (c[0] - c[4]) * (c[3] - c[5]) - (c[1] - c[5]) * (c[2] - c[4]);
    } else {
      double adx = c[0] - c[6], ady = c[1] - c[7], bdx = c[2] - c[6], bdy = c[3] - c[7];
      double cdx = c[4] - c[6], cdy = c[5] - c[7];
      naive = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
              (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
              (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    }
    if (signOf(naive) != pc.sign) ++naiveWrong;
  }
  EXPECT_GT(naiveWrong, 0) << "the table no longer contains inputs that defeat plain float64";
}

TEST(PredicatesTest, OrientationConventions) {
  EXPECT_GT(orient2d(0, 0, 1, 0, 0, 1), 0);  // counter-clockwise, y up
  EXPECT_LT(orient2d(0, 0, 0, 1, 1, 0), 0);
  EXPECT_EQ(orient2d(1, 1, 2, 2, 3, 3), 0);
  // Unit circle through (1,0), (0,1), (-1,0), counter-clockwise: the origin is inside.
  EXPECT_GT(incircle(1, 0, 0, 1, -1, 0, 0, 0), 0);
  EXPECT_LT(incircle(1, 0, 0, 1, -1, 0, 3, 3), 0);
  EXPECT_LT(incircle(1, 0, -1, 0, 0, 1, 0, 0), 0);  // clockwise: reversed
  EXPECT_EQ(incircle(1, 0, 0, 1, -1, 0, 0, -1), 0);
}

TEST(PredicatesTest, NanPassesThrough) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(orient2d(nan, 0, 1, 0, 0, 1)));
  EXPECT_TRUE(std::isnan(orient2d(0, 0, 1, 0, 0, nan)));
  EXPECT_TRUE(std::isnan(incircle(nan, 0, 1, 0, 0, 1, 0.2, 0.2)));
}

// The exponent of the highest and of the lowest set bit of a non-zero double.
int highBit(double v) {
  int e;
  std::frexp(v, &e);
  return e - 1;
}
int lowBit(double v) {
  int e = highBit(v);
  while (std::ldexp(std::floor(std::ldexp(v, -e)), e) != v) --e;
  return e;
}

// Increasing magnitude, no zero unless the whole is [0.0], and non-overlapping: every component's
// highest set bit lies below the lowest set bit of the next.
void expectWellFormed(const Expansion& e) {
  ASSERT_FALSE(e.empty());
  if (e.size() == 1) return;
  for (size_t k = 0; k < e.size(); ++k) {
    ASSERT_NE(e[k], 0.0) << "zero component " << k;
  }
  for (size_t k = 0; k + 1 < e.size(); ++k) {
    EXPECT_LT(highBit(e[k]), lowBit(e[k + 1])) << "components " << k << " and " << k + 1 << " overlap";
  }
}

TEST(PredicatesTest, ExpansionEdgeCases) {
  EXPECT_EQ(expansionSum({0.0}, {0.0}), Expansion{0.0});
  EXPECT_EQ(expansionSum({}, {1.5, 4.0}), (Expansion{1.5, 4.0}));
  EXPECT_EQ(expansionSum({2.0}, {}), Expansion{2.0});
  EXPECT_EQ(scaleExpansion({}, 3.0), Expansion{0.0});
  EXPECT_EQ(scaleExpansion({1.0, 8.0}, 0.0), Expansion{0.0});
  // twoDiff keeps a zero error term; the rounded difference comes last.
  EXPECT_EQ(twoDiff(1.0, 1.0), (Expansion{0.0, 0.0}));
  EXPECT_EQ(twoDiff(1.0, std::ldexp(1.0, -60)), (Expansion{-std::ldexp(1.0, -60), 1.0}));
  EXPECT_EQ(expansionProduct({0.0}, {3.0}), Expansion{0.0});
  Expansion e = twoDiff(1e16, 1.25);
  EXPECT_EQ(expansionSum(e, negateExpansion(e)), Expansion{0.0});
  EXPECT_EQ(expansionDiff(e, e), Expansion{0.0});
  Expansion neg = negateExpansion({0.0, -2.0});
  EXPECT_TRUE(std::signbit(neg[0]));
  EXPECT_EQ(neg[1], 2.0);
}

// Exactness without an oracle: (e*f + g) - e*f - g must cancel to exactly [0.0], since a
// non-overlapping expansion of a non-zero value has a non-zero largest component.
TEST(PredicatesTest, ExpansionArithmeticIsExact) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-40, 40);
  auto value = [&] { return std::ldexp(mant(rng), expo(rng)); };
  auto randomExpansion = [&] {
    Expansion e = twoDiff(value(), value());
    for (int k = 0; k < 3; ++k) e = expansionSum(e, scaleExpansion(twoDiff(value(), value()), value()));
    return e;
  };
  // 300 trials in every run; the sweep goes on along the same random stream.
  const int trials = testsupport::sweepRounds(300, 10000);
  for (int trial = 0; trial < trials; ++trial) {
    Expansion e = randomExpansion(), f = randomExpansion(), g = randomExpansion();
    Expansion ef = expansionProduct(e, f);
    Expansion s = expansionSum(ef, g);
    expectWellFormed(e);
    expectWellFormed(ef);
    expectWellFormed(s);
    EXPECT_EQ(expansionDiff(expansionDiff(s, ef), g), Expansion{0.0}) << "trial " << trial;
    // Multiplication commutes exactly even though the components differ.
    EXPECT_EQ(expansionDiff(ef, expansionProduct(f, e)), Expansion{0.0}) << "trial " << trial;
    // The largest component carries the sign of the whole.
    double approx = 0;
    for (double c : s) approx += c;
    EXPECT_EQ(signOf(s.back()), signOf(approx));
  }
}

}  // namespace
}  // namespace mirsel
