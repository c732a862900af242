// The lexer, the preprocessor and the integer constants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "glsl_fault.h"
#include "shaders/glsl_internal.h"
#include "shaders/shaders.h"

namespace mirsel {
namespace {

// Tokens as "text@line" joined by spaces, with the kind marked for numbers (#) and punctuation (').
std::string lexedText(const std::vector<Token>& tokens) {
  std::string s;
  for (const Token& t : tokens) {
    if (!s.empty()) s += ' ';
    // Other kinds, such as names, get no mark, so "1.5lf" comes out as "#1.5@1 lf@1" and shows
    // where the number ended.
    s += t.kind == tokNumber ? "#" : t.kind == tokPunct ? "'" : "";
    s += t.text + "@" + std::to_string(t.line);
  }
  return s;
}

// Goes straight to the lexer without the preprocessor, so a '#' is an ordinary punctuation token
// here.
std::string lexLine(const std::string& line) {
  std::vector<Token> tokens;
  tokenizeLine(line, 1, tokens);
  return lexedText(tokens);
}

TEST(GlslLexer, CutsLinesIntoTokens) {
  // Numbers are cut loosely and not checked: "1..2", "9e" and "0x" are one token each. Operators
  // take the longest match from the left, so "x---y" gives "--" and then "-", while "->" is no
  // operator and falls into two. A character outside ASCII gives one token for each of its bytes.
  struct Case {
    const char* line;
    const char* tokens;
  } cases[] = {
      {"1.0e-5f 0xFFu .5 1..2", "#1.0e-5f@1 #0xFFu@1 #.5@1 #1..2@1"},
      {"1.5lf", "#1.5@1 lf@1"},
      {"a<<=b a<<b", "a@1 '<<=@1 b@1 a@1 '<<@1 b@1"},
      {"a->b", "a@1 '-@1 '>@1 b@1"},
      {"x---y", "x@1 '--@1 '-@1 y@1"},
      {"a \t\r  b", "a@1 b@1"},
      {"a\fb", "a@1 '\f@1 b@1"},
      {"_x1 9e 0x", "_x1@1 #9e@1 #0x@1"},
      {"a^^b c>>=d", "a@1 '^^@1 b@1 c@1 '>>=@1 d@1"},
      {"\xc3\xa9#\"", "'\xc3@1 '\xa9@1 '#@1 '\"@1"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexLine(c.line), c.tokens) << c.line;
}

TEST(GlslLexer, CommentsGoAndLinesStay) {
  // The newlines inside a comment are kept so that later tokens still have their true line.
  EXPECT_EQ(stripShaderComments("a /* one\ntwo\nthree */ x"), "a \n\n x");
  EXPECT_EQ(stripShaderComments("a // c\nb"), "a \nb");
  EXPECT_EQ(stripShaderComments("a / b //"), "a / b ");
  EXPECT_EQ(stripShaderComments("a /*/ b */ c"), "a  c");
  EXPECT_EQ(stripShaderComments("a /* never\nclosed"), "a \n");
  EXPECT_EQ(lexedText(preprocess("/* a\nb\nc */ x")), "x@3");
  EXPECT_EQ(lexedText(preprocess("a\n/* open\n b")), "a@1");
}

TEST(GlslPreprocessor, KeepsTheTakenBranches) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"#if 0\nA\n#elif 1\nB\n#else\nC\n#endif", "B@4"},
      {"#if 1\nA\n#elif 1\nB\n#endif", "A@2"},
      {"#if 0\n#if 1/0\nA\n#endif\n#endif", ""},
      {"#if 1\nA\n#else\nB\n#else\nC\n#endif", "A@2"},
      {"#define N 4\nint a[N];", "int@2 a@2 '[@2 #4@2 ']@2 ';@2"},
      {"#define F (x) x\nF", "'(@2 x@2 ')@2 x@2"},
      {"#define N\n#undef N\n#ifdef N\nA\n#else\nB\n#endif", "B@6"},
      {"#ifndef N\nA\n#endif", "A@2"},
      {"#if 0\n#version 330 core\n#extension GL_foo : enable\n#pragma x\n#\n#endif\nA", "A@7"},
      {"#define A B\n#define B A\nA", "A@3"},
      {"#define T float\n#define V T x\nV;", "float@3 x@3 ';@3"},
      {"#if 2 + 3 * 4 == 14 && 7 / 2 == 3 && -7 % 3 == -1 && (1 << 33) == 2\nA\n#endif", "A@2"},
      {"#define ON 1\n#if ON\nA\n#endif", "A@3"},
      {"# define\tX  2 \nX", "#2@2"},
      {"\f#if 0\nA\n#endif\f", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(lexedText(preprocess(c.text)), c.tokens) << c.text;
}

TEST(GlslPreprocessor, RefusesWithTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"\n#define F(x) x", "line 2: #define with arguments is not understood"},
      {"#define 1", "line 1: #define without a name"},
      {"#define", "line 1: #define without a name"},
      {"#if 0\n#foo\n#endif", "line 2: #foo is not understood"},
      {"#elif 1", "line 1: #elif without #if"},
      {"a\n#else", "line 2: #else without #if"},
      {"#endif", "line 1: #endif without #if"},
      {"#if 1\nA\n", "line 3: an #if is never closed"},
      {"#if", "line 0: the source ends inside an expression"},
      {"#if 1 2", "line 1: #if: unexpected '2'"},
      {"#if X", "line 1: 'X' has no value known here"},
      {"#if 0\n#elif X\n#endif", "line 2: 'X' has no value known here"},
      {"#if 1.0", "line 1: '1.0' is not a whole number"},
  };
  for (const Case& c : cases) EXPECT_EQ(glslFault([&] { preprocess(c.text); }), c.message) << c.text;
}

// Two definitions: M1 is a thousand x, M0 a thousand M1, so "M0" alone would be a million tokens.
std::string runawayMacros() {
  std::string m1 = "#define M1", m0 = "#define M0";
  for (int k = 0; k < 1000; ++k) {
    m1 += " x";
    m0 += " M1";
  }
  return m1 + "\n" + m0 + "\n";
}

TEST(GlslPreprocessor, StopsARunawayExpansionAtTheUse) {
  EXPECT_EQ(glslFault([&] { preprocess(runawayMacros() + "\n\nM0\n"); }),
            "line 5: the macros expand to more than 1000000 tokens");
  // Used a little, the same definitions expand in full.
  EXPECT_EQ(preprocess(runawayMacros() + "M1 M1\nM1").size(), 3000u);
}

int32_t constantOf(const std::string& text, const ConstTable& names = {}) {
  std::vector<Token> tokens;
  tokenizeLine(text, 5, tokens);
  ShaderParser p;
  p.tokens = tokens;
  return evalConstInt(*parseExpression(p), names);
}

TEST(GlslConstants, FoldsWholeNumbers) {
  // The smallest int is written as a difference because 2147483648 is refused as a literal.
  // Division drops the fraction towards zero, so -7 / 2 is -3, while -8 >> 1 keeps the sign. The
  // smallest int % -1 must be answered as 0 without using the C++ operator, for which it is
  // undefined.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"4u", 4},           {"-2147483647 - 1", INT32_MIN}, {"2147483647", INT32_MAX}, {"1 << 31", INT32_MIN},
      {"-8 >> 1", -4},     {"-7 / 2", -3},                 {"7 % -3", 1},             {"!0 + !5", 1},
      {"N * (N + 1)", 12}, {"3 < 4 == 1", 1},              {"0 || 0", 0},             {"+5", 5},
      {"1 << 32", 1},      {"(-2147483647 - 1) % -1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(constantOf(c.text, {{"N", 3}}), c.value) << c.text;
}

TEST(GlslConstants, RefusesWhatIsNotAConstant) {
  // N has a value here, so "--N" fails for its operator and not for the name.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"4.0", "line 5: '4.0' is not a whole number"},   {"0x10", "line 5: '0x10' is not a whole number"},
      {"1f", "line 5: '1f' is not a whole number"},     {"2147483648", "line 5: '2147483648' is not a whole number"},
      {"M", "line 5: 'M' has no value known here"},     {"~1", "line 5: '~' in a constant"},
      {"1 & 3", "line 5: '&' in a constant"},           {"1 ^^ 3", "line 5: '^^' in a constant"},
      {"f(1)", "line 5: not a constant"},               {"a = 1", "line 5: not a constant"},
      {"1 ? 2 : 3", "line 5: not a constant"},          {"--N", "line 5: '--' in a constant"},
  };
  for (const Case& c : cases) EXPECT_EQ(glslFault([&] { constantOf(c.text, {{"N", 3}}); }), c.message) << c.text;
}

TEST(GlslConstants, ArithmeticFaultsAreOverflowErrors) {
  // The right side of || is worked out even when the left is already true, so 1 || 1 / 0 is a
  // fault. The smallest int divided by -1, or negated, would be 2147483648, one too many.
  for (const char* text : {"1 || 1 / 0", "5 % 0", "2147483647 + 1", "-2147483647 - 2", "65536 * 65536",
                           "(-2147483647 - 1) / -1", "-(-2147483647 - 1)"})
    EXPECT_THROW(constantOf(text), OverflowError) << text;
  EXPECT_EQ(roundUp(0, 16), 0);
  EXPECT_EQ(roundUp(17, 16), 32);
  EXPECT_EQ(roundUp(32, 16), 32);
  // The next multiple of 16 would be 2147483648, which does not fit.
  EXPECT_THROW(roundUp(INT32_MAX, 16), OverflowError);
  EXPECT_THROW(roundUp(3, 0), OverflowError);
}

}  // namespace
}  // namespace mirsel
