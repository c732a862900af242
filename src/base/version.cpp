/*
 * Reads version texts into a list of numbers and a suffix, and orders them by the numbers first
 * and the suffix only when all numbers match. compareVersions parses both sides with parseVersion
 * and leaves two differing suffixes to compareSuffix; isNewerVersion applies it to the program's
 * own version. displayVersion works on the raw text and does not go through the parser. No state
 * is kept between calls.
 */
#include "base/version.h"

#include <algorithm>
#include <limits>

#include "base/text.h"

namespace mirsel {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal integer over the whole field: an optional sign, then digits with underscores allowed
// between digits. Anything else, or a value outside 32 bits, reads as 0.
int32_t versionNumber(std::string_view field) {
  size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  if (i >= field.size() || !isDigit(field[i])) return 0;
  int64_t value = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    // "1_000" reads as 1000, while "1__0" and "1_" read as 0. Looking back at i - 1 is in range
    // because the first character after the sign is known to be a digit.
    if (c == '_') {
      // Only between two digits.
      if (i + 1 >= field.size() || !isDigit(field[i + 1]) || !isDigit(field[i - 1])) return 0;
      continue;
    }
    if (!isDigit(c)) return 0;
    value = value * 10 + (c - '0');
    // Testing after each digit keeps the 64-bit value from overflowing on long fields. The extra 1
    // lets 2147483648 through for a minus sign; the range test below turns it away when positive.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return 0;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return 0;
  return int32_t(value);
}

// A run of digits from i, held at a billion however long it is; i ends after the run.
int64_t digitRun(std::string_view s, size_t& i) {
  constexpr int64_t kCap = 1000000000;
  int64_t value = 0;
  // The cap is applied at each step, so the product stays near ten billion at most and cannot
  // overflow. Two runs that both reach a billion compare as equal.
  for (; i < s.size() && isDigit(s[i]); ++i) value = std::min(kCap, value * 10 + (s[i] - '0'));
  return value;
}

}  // namespace

ParsedVersion parseVersion(std::string_view text) {
  std::string_view s = trimSpace(text);
  if (!s.empty() && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
  ParsedVersion v;
  std::string_view numbers = s;
  // The cut is at the first of either sign, so "1.2.0-rc.1+5" has the suffix "rc.1+5".
  const size_t cut = s.find_first_of("-+");
  if (cut != std::string_view::npos) {
    v.suffix = std::string(s.substr(cut + 1));
    numbers = s.substr(0, cut);
  }
  for (std::string_view field : splitText(numbers, '.')) v.numbers.push_back(versionNumber(field));
  if (v.numbers.empty()) v.numbers.push_back(0);
  return v;
}

int compareSuffix(std::string_view x, std::string_view y) {
  size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    // Digit runs are compared whole: "rc.10" against "rc.9" matches up to the dot, then 10 > 9
    // gives 1, where comparing characters would put "1" before "9". A digit against a non-digit is
    // compared by byte value.
    if (isDigit(x[i]) && isDigit(y[j])) {
      const int64_t a = digitRun(x, i), b = digitRun(y, j);
      if (a != b) return a < b ? -1 : 1;
      continue;
    }
    const unsigned char a = static_cast<unsigned char>(lowerAscii(x[i]));
    const unsigned char b = static_cast<unsigned char>(lowerAscii(y[j]));
    if (a != b) return a < b ? -1 : 1;
    ++i;
    ++j;
  }
  // When one suffix runs out first, the one with less left is older: "rc" comes before "rc.1".
  // Leading zeros do not count, as i and j move separately.
  const size_t restX = x.size() - i, restY = y.size() - j;
  if (restX == restY) return 0;
  return restX < restY ? -1 : 1;
}

int compareVersions(std::string_view a, std::string_view b) {
  const ParsedVersion x = parseVersion(a), y = parseVersion(b);
  const size_t n = std::max(x.numbers.size(), y.numbers.size());
  for (size_t k = 0; k < n; ++k) {
    // Missing numbers count as 0, so 1.2 and 1.2.0 rank equal.
    const int32_t p = k < x.numbers.size() ? x.numbers[k] : 0;
    const int32_t q = k < y.numbers.size() ? y.numbers[k] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  // A release ranks above a pre-release of the same numbers.
  if (x.suffix.empty() && y.suffix.empty()) return 0;
  if (x.suffix.empty()) return 1;
  if (y.suffix.empty()) return -1;
  if (x.suffix == y.suffix) return 0;
  return compareSuffix(x.suffix, y.suffix);
}

std::string displayVersion(std::string_view text) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::string(text);
  std::string suffix(text.substr(dash + 1));
  std::replace(suffix.begin(), suffix.end(), '.', ' ');
  // Only a lower-case "rc" becomes "RC"; other suffixes get a capital first letter, so
  // "1.2.0-beta.2" shows as "1.2.0 Beta 2".
  if (suffix.compare(0, 2, "rc") == 0)
    suffix.replace(0, 2, "RC");
  else if (!suffix.empty())
    suffix[0] = upperAscii(suffix[0]);
  return std::string(text.substr(0, dash)) + " " + suffix;
}

bool isNewerVersion(std::string_view offered) {
  return !offered.empty() && compareVersions(offered, kProgramVersion) == 1;
}

}  // namespace mirsel
