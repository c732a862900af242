/*
 * Makes changed copies for case and joining, while trimming and splitting return views into the
 * caller's characters, so the text passed in must outlive those results. Case and space tests work
 * on single ASCII bytes, so the bytes of longer UTF-8 characters pass through unchanged.
 */
#include "base/text.h"

namespace mirsel {

std::string lowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string upperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperAscii(c);
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool endsWithIgnoringCase(std::string_view s, std::string_view tail) {
  // The size test must come first: with a longer tail the subtraction would wrap round.
  return s.size() >= tail.size() && equalsIgnoringCase(s.substr(s.size() - tail.size()), tail);
}

std::string_view trimSpace(std::string_view s) {
  while (!s.empty() && isAsciiSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> splitText(std::string_view s, char separator) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(separator, start);
    if (p == std::string_view::npos) {
      // The last piece is pushed even when empty, so "a," gives "a" and "".
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

std::vector<std::string_view> splitSpace(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isAsciiSpace(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !isAsciiSpace(s[i])) ++i;
    // White space at the end leaves i equal to start, so it adds no empty piece.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::string joinText(const std::vector<std::string>& parts, std::string_view separator) {
  size_t size = 0;
  // Counts one separator too many, which only makes the reserved space slightly larger.
  for (const std::string& p : parts) size += p.size() + separator.size();
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace mirsel
