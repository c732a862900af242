// The shader lexer: comments out (lines kept), then one line at a time into tokens.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "shaders/glsl_internal.h"

namespace mirsel {

namespace {

// Turns shader text into tokens in two passes: stripShaderComments works on the whole text, then
// tokenizeLine on one line at a time. tokenizeLine picks a branch by the first character, lets
// numberEnd or punctLength measure what is not a name, and appends a copy of the text with the
// given line number. The character tests compare ASCII ranges, so the locale has no influence.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isNameChar(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; }
bool isSuffixLetter(char c) { return c == 'f' || c == 'F' || c == 'u' || c == 'U'; }

constexpr std::array<std::string_view, 19> kTwoCharOperators = {
    "==", "!=", "<=", ">=", "&&", "||", "^^", "++", "--", "+=",
    "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<", ">>"};

// The end of the number that starts at i.
size_t numberEnd(std::string_view s, size_t i) {
  const size_t n = s.size();
  if (s[i] == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
    while (i < n && isHexDigit(s[i])) ++i;
  } else {
    while (i < n && (isAsciiDigit(s[i]) || s[i] == '.')) ++i;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      // A sign belongs to the number only right after the exponent letter: "1.5e-3f" is one token,
      // while "1-2" stops at the minus and gives three.
      if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
      while (i < n && isAsciiDigit(s[i])) ++i;
    }
  }
  while (i < n && isSuffixLetter(s[i])) ++i;
  return i;
}

size_t punctLength(std::string_view s, size_t i) {
  const std::string_view rest = s.substr(i);
  // The longest operator is tried first, else "<<=" would split into "<<" and "=". An unlisted
  // character counts as length 1, so tokenizeLine moves on at each step.
  if (rest.size() >= 3 && (rest.substr(0, 3) == "<<=" || rest.substr(0, 3) == ">>=")) return 3;
  if (rest.size() >= 2)
    for (std::string_view op : kTwoCharOperators)
      if (rest.substr(0, 2) == op) return 2;
  return 1;
}

}  // namespace

std::string stripShaderComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    if (text[i] == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (text[i] == '/' && i + 1 < n && text[i + 1] == '*') {
      // The close is looked for after the opening pair, so "/*/" stays open.
      const size_t close = text.find("*/", i + 2);
      // A comment that is never closed runs to the end of the text.
      const size_t end = close == std::string_view::npos ? n : close + 2;
      // Only the newlines inside the comment are copied, which keeps later tokens on their source
      // line numbers.
      for (size_t k = i; k < end; ++k)
        if (text[k] == '\n') out += '\n';
      i = end;
    } else {
      out += text[i++];
    }
  }
  return out;
}

void tokenizeLine(std::string_view s, int32_t line, std::vector<Token>& tokens) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    size_t end;
    TokenKind kind;
    if (isAsciiLetter(c) || c == '_') {
      end = i + 1;
      while (end < n && isNameChar(s[end])) ++end;
      kind = tokName;
    } else if (isAsciiDigit(c) || (c == '.' && i + 1 < n && isAsciiDigit(s[i + 1]))) {
      // A dot gets here only before a digit: ".5" is one number, but the dot in "v.x" is
      // punctuation.
      end = numberEnd(s, i);
      kind = tokNumber;
    } else {
      end = i + punctLength(s, i);
      kind = tokPunct;
    }
    tokens.push_back(Token{kind, std::string(s.substr(i, end - i)), line});
    i = end;
  }
}

}  // namespace mirsel
