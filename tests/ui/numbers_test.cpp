// Number expressions and number text, each value checked against /usr/bin/python3 doing the same
// arithmetic, and the text also under a decimal-comma LC_NUMERIC.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "ui/numbers.h"

namespace mirsel {
namespace {

// Runs a Python program and returns its standard output.
std::string runPython(const std::string& program) {
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's script.
  const std::string path = std::string(getenv("MIRSEL_TEST_TMP") ? getenv("MIRSEL_TEST_TMP") : "/tmp") +
                           "/numbers_" + std::to_string(getpid()) + ".py";
  FILE* f = fopen(path.c_str(), "w");
  EXPECT_NE(f, nullptr);
  fputs(program.c_str(), f);
  // Closing flushes the buffered text to disk, which has to happen before Python opens the file.
  fclose(f);
  FILE* p = popen(("/usr/bin/python3 " + path).c_str(), "r");
  EXPECT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Waits for Python to exit, so the script is removed only once nothing reads it. The exit status
  // is not looked at: a script that stops early shows as too few lines, which the callers' size
  // checks catch.
  pclose(p);
  std::remove(path.c_str());
  return out;
}

// The newline that ends the last print adds no empty entry, so the result has one element per
// printed line and can be matched to a case table by index.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Makes a single-quoted Python literal by putting a backslash before each quote or backslash: a'b
// becomes 'a\'b'. Other characters, line breaks included, pass through unchanged.
std::string pyQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// One entry typed into a field. Expected results are in millimetres, or in inches when inch is
// set, which is why the Python text ends in a factor of 1 or (1/25.4).
struct EvalCase {
  std::string text;
  bool inch;
  double prev;
  NamedValues names;
  std::string python;  // the same arithmetic in Python; "" when the entry is refused
};

const std::vector<EvalCase>& evalCases() {
  // The Python text repeats the order of the operations, not just the mathematical result, because
  // the doubles are compared exactly. In "100/4in" the divisor is first reduced to the bare number
  // 4, and the quotient 25 then takes the unit: 25 * 25.4 = 635. A percentage after plus or minus
  // is taken of the left side, so "200 - 10%" is 200 - 20 = 180.
  static const std::vector<EvalCase> cases = {
      {"10mm", true, 0, {}, "10*1*(1/25.4)"},
      {"1in", false, 0, {}, "1*25.4*1"},
      {"2 ft", false, 0, {}, "2*304.8*1"},
      {"1 M", false, 0, {}, "1*1000*1"},
      {"5 mil", false, 0, {}, "5*0.0254*1"},
      {"3\"", false, 0, {}, "3*25.4"},
      {"2'", true, 0, {}, "2*304.8*(1/25.4)"},
      {"3 * (2 + 1", false, 0, {}, ""},
      {"3 * (2", false, 0, {}, ""},
      {"(1 + (2)", false, 0, {}, ""},
      {"3 * (2 + 1)", false, 0, {}, "3*(2+1)"},
      {"3 * 2)", false, 0, {}, ""},
      {"10 / 0", false, 0, {}, "0.0"},
      {"100 / 0in", false, 0, {}, ""},
      {"100 / -4in", false, 0, {}, ""},
      {"=*2", false, 7, {}, "7*2"},
      {"=+5", false, 1, {}, "1+5"},
      {" = /2 ", false, 9, {}, "9/2"},
      {"=", false, 7, {}, ""},
      {"", false, 7, {}, ""},
      {"200 - 10%", false, 0, {}, "200-10*200/100"},
      {"200 + 10%", false, 0, {}, "200+10*200/100"},
      {"50%", false, 0, {}, "50/100"},
      {"100/4in", false, 0, {}, "100/((4*25.4*1)/(25.4*1))*25.4*1"},
      {"100/4in", true, 0, {}, "100/((4*25.4*(1/25.4))/(25.4*(1/25.4)))*25.4*(1/25.4)"},
      {"1/2in", false, 0, {}, "1/((2*25.4)/25.4)*25.4"},
      {"3 * 6mm", false, 0, {}, "3*(6*1*1)"},
      {"_PREV", false, 3.25, {}, "3.25"},
      {"_prev / 3", true, 3.25, {}, "3.25/3"},
      {"PI * 2", false, 0, {}, "3.141592653589793*2"},
      {"width / 3", true, 0, {{"Width", 100}}, "(100*(1/25.4))/3"},
      {"foo", false, 0, {}, ""},
      {"1_000.5", false, 0, {}, "1000.5"},
      {"2.5e3", false, 0, {}, "2500.0"},
      {".5", false, 0, {}, "0.5"},
      {"--5", false, 0, {}, "5"},
      {"-(2 - 5) * 4", false, 0, {}, "-(2-5)*4"},
      {"1 2", false, 0, {}, ""},
      {"1e12", false, 0, {}, "1e12"},
      {"1e12 + 1", false, 0, {}, ""},
      {"1e999", false, 0, {}, ""},
      {"1e-999", false, 0, {}, "0.0"},
      {"\t7.25 \r\n", false, 0, {}, "7.25"},
  };
  return cases;
}

TEST(EvalNumber, MatchesPythonArithmetic) {
  std::string program;
  for (const EvalCase& c : evalCases())
    program += c.python.empty() ? "print('refused')\n" : "print(repr(float(" + c.python + ")))\n";
  // One Python process computes the whole table; each case prints exactly one line, so line i
  // belongs to case i.
  const std::vector<std::string> expected = lines(runPython(program));
  ASSERT_EQ(expected.size(), evalCases().size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const EvalCase& c = evalCases()[i];
    SCOPED_TRACE(c.text + (c.inch ? " (inch field)" : ""));
    const NumberResult r = evalNumber(c.text, c.inch, c.prev, c.names);
    if (expected[i] == "refused") {
      EXPECT_FALSE(r.ok);
      // A refused entry must also leave the value at zero, not at a partial result.
      EXPECT_EQ(r.value, 0.0);
    } else {
      ASSERT_TRUE(r.ok);
      // Python's repr gives enough digits to read back the identical double, so no tolerance is
      // needed.
      EXPECT_EQ(r.value, std::stod(expected[i])) << expected[i];
    }
  }
  EXPECT_EQ(evalNumber("10mm", true, 0, {}).value, 0.39370078740157477);
}

// Calls the parser's innermost step directly, because the exception text is checked here, while
// evalNumber's result is checked only for ok and value.
TEST(EvalNumber, ParseAtomErrors) {
  struct Case {
    std::string text, message;
  } cases[] = {{"Foo", "unknown name foo"}, {"*2", "number expected"}, {"", "number expected"}, {"_x1", "unknown name _x1"},
                 {"(2", "closing bracket missing"}};
  for (const Case& c : cases) {
    NumberParser p;
    p.text = c.text;
    // The parser takes the text and a lower-case copy, both filled by hand here. The message for
    // "Foo" names foo, from the lowered form.
    p.lowered = c.text;
    for (char& ch : p.lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    try {
      parseAtom(p);
      ADD_FAILURE() << c.text << " parsed";
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A pasted text of thousands of brackets or signs is refused instead of exhausting the stack;
// ordinary nesting still works.
TEST(EvalNumber, DeepNestingIsRefused) {
  EXPECT_FALSE(evalNumber(std::string(100000, '(') + "1", false, 0, {}).ok);
  // A run of signs is otherwise valid, as "--5" in the table shows, so here the depth alone causes
  // the refusal.
  EXPECT_FALSE(evalNumber(std::string(100000, '-') + "1", false, 0, {}).ok);
  EXPECT_FALSE(evalNumber(std::string(201, '(') + "1", false, 0, {}).ok);
  const NumberResult ok = evalNumber(std::string(150, '(') + "1" + std::string(150, ')'), false, 0, {});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, 1.0);
  // An even number of minus signs cancels out, leaving 3.
  EXPECT_EQ(evalNumber(std::string(100, '-') + "3", false, 0, {}).value, 3.0);
}

struct FormatCase {
  double x;
  int32_t decimals;
};

// Includes exact ties, which go to the even digit (0.125 gives 0.12, 0.375 gives 0.38), and values
// stored slightly below their decimal spelling, so 2.675 gives 2.67.
const FormatCase kFormatCases[] = {
    {12.5, 4},   {3, 2},          {-0.00001, 3}, {0.125, 2},  {0.375, 2},       {2.5, 0},       {3.5, 0},
    {-2.5, 0},   {-0.0, 2},       {-0.0, 0},     {1e300, 0},  {1e300, 32},      {1e308, 32},    {-1e308, 32},
    {0.1, 32},   {1.0 / 3, 32},   {-1.005, 2},   {1.0000000000000002, 32},      {0.1234567, 6}, {123456.789, 6},
    {1e-7, 4},   {2.675, 2},      {100, 0},      {-5e-324, 32}, {0.5, 0},       {1.5, 0},       {1e12, 3},
};

// Zeros are stripped only after a decimal point, so 100 with no decimals stays "100". The sign
// check comes last because stripping can create "-0": -0.00001 at 3 decimals goes from "-0.000" to
// "-0" to "0".
std::string pythonFormats() {
  std::string program = "def fmt(x, d):\n"
                        "    s = f'{x:.{d}f}'\n"
                        "    if '.' in s:\n"
                        "        if d > 0: s = s.rstrip('0')\n"
                        "        s = s.rstrip('.')\n"
                        "    return '0' if s == '-0' else s\n";
  for (const FormatCase& c : kFormatCases)
    program += "print(fmt(" + std::string(c.x == 0 && std::signbit(c.x) ? "-0.0" : "float.fromhex(" +
                                                                             pyQuote(([&] {
                                                                               char b[64];
                                                                               // Hexadecimal notation hands Python the exact
                                                                               // double, with no decimal rounding on the way.
                                                                               snprintf(b, sizeof b, "%a", c.x);
                                                                               return std::string(b);
                                                                             })()) +
                                                                             ")") +
               ", " + std::to_string(c.decimals) + "))\n";
  return runPython(program);
}

void expectFormatsMatch(const std::vector<std::string>& expected) {
  ASSERT_EQ(expected.size(), std::size(kFormatCases));
  for (size_t i = 0; i < expected.size(); ++i) {
    const FormatCase& c = kFormatCases[i];
    EXPECT_EQ(formatNumber(c.x, c.decimals), expected[i]) << c.x << " with " << c.decimals;
  }
}

TEST(FormatNumber, MatchesPythonFixedPoint) {
  const std::vector<std::string> expected = lines(pythonFormats());
  expectFormatsMatch(expected);
  EXPECT_EQ(formatNumber(12.5, 4), "12.5");
  EXPECT_EQ(formatNumber(3, 2), "3");
  EXPECT_EQ(formatNumber(-0.00001, 3), "0");
  // Decimals above 32 act as 32, and negative ones as 0.
  EXPECT_EQ(formatNumber(1.25, 99), formatNumber(1.25, 32));
  EXPECT_EQ(formatNumber(1.75, -3), "2");
}

// A user's decimal comma never reaches the text, nor the reading of typed numbers.
TEST(FormatNumber, DecimalCommaLocaleChangesNothing) {
  // Must run before the locale changes: "%a" writes the locale's decimal point, and Python's
  // fromhex would not accept a comma.
  const std::vector<std::string> expected = lines(pythonFormats());
  // Copied into a string because a later setlocale call may overwrite the returned text.
  const std::string saved = setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "de_DE.UTF-8 is missing: scripts/test.sh generates it (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
  // Confirms that the comma is really in force; otherwise the checks below would prove nothing.
  EXPECT_STREQ(localeconv()->decimal_point, ",");
  expectFormatsMatch(expected);
  EXPECT_EQ(evalNumber("2.5 * 2", false, 0, {}).value, 5.0);
  EXPECT_FALSE(evalNumber("2,5", false, 0, {}).ok);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace mirsel
