/*
 * Converts doubles to text and back with std::to_chars and std::from_chars, which ignore the
 * locale. appendFloat gets the shortest digits in scientific form, then lays the same digits out
 * in plain or exponent notation.
 */
#include "base/floattext.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace mirsel {

void appendFloat(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "nan";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form: "d.ddde±XX".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  bool neg = false;
  if (s.front() == '-') {
    neg = true;
    s.remove_prefix(1);
  }
  size_t epos = s.find('e');
  std::string_view mant = s.substr(0, epos);
  int exp = 0;
  // from_chars accepts a minus but no plus, so a plus is stepped over.
  std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
  std::string digits;
  digits.reserve(20);
  for (char c : mant)
    if (c != '.') digits += c;

  if (neg) out += '-';
  int n = static_cast<int>(digits.size());
  if (exp >= -7 && exp <= 16) {
    if (exp < 0) {
      // 0.0015 has digits "15" and exponent -3, so two zeros go before them.
      out += "0.";
      out.append(static_cast<size_t>(-exp - 1), '0');
      out += digits;
    } else if (exp + 1 >= n) {
      // 1800 has digits "18" and exponent 3, so two zeros are added, then ".0".
      out += digits;
      out.append(static_cast<size_t>(exp + 1 - n), '0');
      out += ".0";
    } else {
      // The point falls inside the digits: "125" with exponent 1 gives "12.5".
      out.append(digits, 0, static_cast<size_t>(exp + 1));
      out += '.';
      out.append(digits, static_cast<size_t>(exp + 1), std::string::npos);
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += 'e';
  out += exp < 0 ? '-' : '+';
  char ebuf[8];
  auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, exp < 0 ? -exp : exp);
  out.append(ebuf, er.ptr);
}

std::string formatFloat(double v) {
  std::string s;
  appendFloat(s, v);
  return s;
}

bool parseFloat(std::string_view text, double& out) {
  if (text.empty()) return false;
  const char* b = text.data();
  const char* e = b + text.size();
  if (*b == '+') ++b;
  auto res = std::from_chars(b, e, out);
  // Both tests are needed: from_chars stops quietly at the first character it cannot use, so
  // "1.5x" is refused only by the end check.
  return res.ec == std::errc() && res.ptr == e;
}

std::string formatFixedTrimmed(double x, int decimals) {
  decimals = std::clamp(decimals, 0, 32);
  // Room for 1e308 written out in full with 32 decimals and a sign.
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  std::string s = ec == std::errc() ? std::string(buf, end) : std::string();
  // Without a point the zeros are part of the number: 100 with 0 decimals must stay "100".
  if (s.find('.') != std::string::npos) {
    if (decimals > 0)
      while (!s.empty() && s.back() == '0') s.pop_back();
    while (!s.empty() && s.back() == '.') s.pop_back();
  }
  // -0.001 with 2 decimals prints as "-0.00" and is trimmed to "-0" by now.
  if (s == "-0") s = "0";
  return s;
}

}  // namespace mirsel
