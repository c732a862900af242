// ASCII text helpers shared by every module: case, white space, trimming and splitting. They never
// look at the locale, so a user's language settings cannot change how a file or a name is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

// Blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lowerText(std::string_view s);
std::string upperText(std::string_view s);

// Equal but for the case of ASCII letters.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Whether `s` ends with `tail` but for the case of ASCII letters (file extensions).
bool endsWithIgnoringCase(std::string_view s, std::string_view tail);

// `s` without the ASCII white space at either end.
std::string_view trimSpace(std::string_view s);

// The pieces between the separators, empty ones included: "a,,b" gives "a", "", "b"; "" gives "".
std::vector<std::string_view> splitText(std::string_view s, char separator);

// The parts with the separator between each two: {"a", "", "b"} and ", " give "a, , b".
std::string joinText(const std::vector<std::string>& parts, std::string_view separator);

// The runs of non-space characters, in order.
std::vector<std::string_view> splitSpace(std::string_view s);

}  // namespace mirsel
