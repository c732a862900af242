#include "ui/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/floattext.h"
#include "base/text.h"

namespace mirsel {

namespace {

// Brackets and signs nest this deep at most; no typed entry comes near it.
constexpr int32_t kMaxNesting = 200;
constexpr double kLimit = 1e12;

struct UnitEntry {
  std::string_view name;
  double mm;
};
// Tried in this order; the first match wins, so "mm", "mil" and "cm" come before "m".
constexpr UnitEntry kUnits[] = {{"mm", 1},   {"mil", 0.0254}, {"thou", 0.0254}, {"cm", 10},   {"m", 1000},
                                {"inch", 25.4}, {"in", 25.4},  {"\"", 25.4},     {"ft", 304.8}, {"'", 304.8}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameStart(char c) { return isLetter(c) || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

// Reads a run of digits at i, dropping "_" that stands between two digits, into out.
size_t readDigits(std::string_view t, size_t i, std::string& out, int32_t& count) {
  while (i < t.size()) {
    if (isDigit(t[i])) {
      out += t[i++];
      ++count;
    } else if (t[i] == '_' && count > 0 && isDigit(t[i - 1])) {
      size_t j = i;
      while (j < t.size() && t[j] == '_') ++j;
      if (j >= t.size() || !isDigit(t[j])) break;
      i = j;
    } else {
      break;
    }
  }
  return i;
}

// A value from_chars cannot hold: beyond the range it is infinite (refused by the range rule),
// below it zero. The decimal order of magnitude of the digits decides which.
double outOfRangeValue(const std::string& clean) {
  const size_t e = clean.find_first_of("eE");
  const std::string mant = clean.substr(0, e);
  long long exponent = 0;
  if (e != std::string::npos) {
    std::string_view ex(clean.c_str() + e + 1);
    bool neg = false;
    if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) {
      neg = ex[0] == '-';
      ex.remove_prefix(1);
    }
    for (char c : ex) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    if (neg) exponent = -exponent;
  }
  const size_t point = mant.find('.');
  const size_t intLen = point == std::string::npos ? mant.size() : point;
  const size_t firstNonZero = mant.find_first_of("123456789");
  if (firstNonZero == std::string::npos) return 0;
  // The position of the leading digit relative to the point.
  const long long order = firstNonZero < intLen ? static_cast<long long>(intLen - firstNonZero)
                                                : -static_cast<long long>(firstNonZero - intLen - 1);
  return order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Digits with "_" separators, an optional fraction and an optional exponent, read without the
// user's locale. Returns false when no digit stands at pos.
bool readNumber(std::string_view t, size_t& pos, double& value) {
  std::string clean;
  int32_t digits = 0;
  size_t i = readDigits(t, pos, clean, digits);
  if (i < t.size() && t[i] == '.') {
    clean += '.';
    int32_t frac = 0;
    i = readDigits(t, i + 1, clean, frac);
    digits += frac;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    std::string ex = "e";
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ex += t[j++];
    int32_t expDigits = 0;
    j = readDigits(t, j, ex, expDigits);
    if (expDigits > 0) {
      clean += ex;
      i = j;
    }
  }
  const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (ec == std::errc::result_out_of_range) value = outOfRangeValue(clean);
  else if (ec != std::errc() || end != clean.data() + clean.size()) return false;
  pos = i;
  return true;
}

struct NestingGuard {
  NumberParser& p;
  explicit NestingGuard(NumberParser& parser) : p(parser) {
    if (++p.depth > kMaxNesting) throw ValueError("nesting too deep");
  }
  ~NestingGuard() { --p.depth; }
};

}  // namespace

void skipSpaces(NumberParser& p) {
  while (p.pos < p.text.size() && (p.text[p.pos] == ' ' || p.text[p.pos] == '\t')) ++p.pos;
}

NumberValue parseAtom(NumberParser& p) {
  skipSpaces(p);
  const char c = p.pos < p.text.size() ? p.text[p.pos] : '\0';
  if (c == '(') {
    NestingGuard guard(p);
    ++p.pos;
    NumberValue inner = parseSum(p);
    skipSpaces(p);
    // An unclosed bracket is a typing slip, not an intent: guessing where it closes could store
    // a value the user never meant, so the entry is refused and the field says so.
    if (p.pos >= p.text.size() || p.text[p.pos] != ')') throw ValueError("closing bracket missing");
    ++p.pos;
    return inner;
  }
  if (c == '-' || c == '+') {
    NestingGuard guard(p);
    ++p.pos;
    NumberValue r = parseAtom(p);
    if (c == '-') r.value = -r.value;
    return r;
  }
  if (isNameStart(c)) {
    const size_t start = p.pos;
    while (p.pos < p.lowered.size() && isNameChar(p.lowered[p.pos])) ++p.pos;
    const std::string name = p.lowered.substr(start, p.pos - start);
    if (name == "_prev") return {p.prev, false, 0};
    if (name == "pi") return {3.141592653589793, false, 0};
    for (const auto& [entry, value] : p.names)
      if (equalsIgnoringCase(entry, name)) return {value * p.scale, false, 0};
    throw ValueError("unknown name " + name);
  }
  double number = 0;
  if (!readNumber(p.text, p.pos, number)) throw ValueError("number expected");
  skipSpaces(p);
  const std::string_view rest = std::string_view(p.lowered).substr(p.pos);
  for (const UnitEntry& u : kUnits) {
    if (rest.substr(0, u.name.size()) == u.name) {
      p.pos += u.name.size();
      return {number * u.mm * p.scale, false, u.mm};
    }
  }
  if (!rest.empty() && rest[0] == '%') {
    ++p.pos;
    return {number, true, 0};
  }
  return {number, false, 0};
}

NumberValue parseProduct(NumberParser& p) {
  NumberValue a = parseAtom(p);
  double v = a.value, u = a.unit;
  bool pct = a.percent;
  for (;;) {
    skipSpaces(p);
    if (p.pos >= p.text.size()) break;
    const char op = p.text[p.pos];
    if (op != '*' && op != '/') break;
    ++p.pos;
    const NumberValue r = parseAtom(p);
    if (op == '*') {
      v *= r.percent ? r.value / 100 : r.value;
      u = std::max(u, r.unit);
    } else if (pct || u != 0 || !(r.unit > 0)) {
      const double d = r.percent ? r.value / 100 : r.value;
      v = std::fabs(d) < 1e-300 ? 0 : v / d;
    } else {
      // A plain number divided by a number with a unit: 100/4in is (100 / 4) inches.
      double n = r.value / (r.unit * p.scale);
      if (!(n >= 1e-300)) n = 1e-300;
      v = v / n * r.unit * p.scale;
      u = r.unit;
    }
    pct = false;
  }
  return {v, pct, u};
}

NumberValue parseSum(NumberParser& p) {
  NumberValue a = parseProduct(p);
  double v = a.value, u = a.unit;
  bool pct = a.percent;
  for (;;) {
    skipSpaces(p);
    if (p.pos >= p.text.size()) break;
    const char op = p.text[p.pos];
    if (op != '+' && op != '-') break;
    ++p.pos;
    const NumberValue r = parseProduct(p);
    if (pct) v /= 100;
    const double e = r.percent ? r.value * v / 100 : r.value;
    v = op == '+' ? v + e : v - e;
    u = std::max(u, r.unit);
    pct = false;
  }
  return {v, pct, u};
}

NumberResult evalNumber(std::string_view text, bool inchUnits, double prev, const NamedValues& names) {
  std::string t(trimSpace(text));
  if (!t.empty() && t[0] == '=') {
    t = std::string(trimSpace(std::string_view(t).substr(1)));
    if (!t.empty() && (t[0] == '*' || t[0] == '+' || t[0] == '-' || t[0] == '/')) t = "_prev " + t;
  }
  if (t.empty()) return {};
  NumberParser p;
  p.lowered = lowerText(t);
  p.text = std::move(t);
  p.scale = inchUnits ? 1 / 25.4 : 1;
  p.prev = prev;
  p.names = names;
  try {
    const NumberValue sum = parseSum(p);
    skipSpaces(p);
    if (p.pos != p.text.size()) return {false, 0, "unexpected text after the number"};
    const double v = sum.percent ? sum.value / 100 : sum.value;
    if (!(v >= -kLimit && v <= kLimit)) return {false, 0, "number out of range"};
    return {true, v, {}};
  } catch (const ValueError& e) {
    return {false, 0, e.what()};
  }
}

std::string formatNumber(double x, int32_t decimals) { return formatFixedTrimmed(x, decimals); }

}  // namespace mirsel
