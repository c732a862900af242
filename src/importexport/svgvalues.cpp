/*
 * Turns attribute text into numbers, lengths, transforms and colours. scanNumber is the base:
 * number lists, lengths, transform arguments and rgb() components all go through it, and the
 * cursor it advances is the only state handed from one call to the next. Lengths add a factor from
 * unitFactor to the scanned number. Paints pass from parsePaint to parseColor, which picks the
 * hex, rgb() or named form. Colour text has to be lower-cased before those helpers see it, since
 * they know small letters only.
 */
#include "importexport/svgvalues.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <limits>
#include <system_error>

#include "base/text.h"
#include "base/utf8.h"
#include "geometry/vec.h"

namespace mirsel {
namespace {



bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One below the int32_t maximum, so that even a cursor behind the last character read still fits
// pos.
constexpr size_t kScanLimit = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 1;

// What an out-of-range decimal text stands for: its decimal order decides between a number too
// large for a double (no number) and one too small (zero). digits is the mantissa without sign.
bool tooLarge(std::string_view mantissa, std::string_view exponent) {
  // The value lies below ten to the power of order: "123.4" gives 3, "0.5" gives 0 and "0.001"
  // gives -2, the zeros behind the point counted negative.
  int64_t order = 0;
  size_t dot = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, dot);
  size_t lead = whole.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    order = static_cast<int64_t>(whole.size() - lead);
  } else if (dot != std::string_view::npos) {
    std::string_view frac = mantissa.substr(dot + 1);
    size_t nz = frac.find_first_not_of('0');
    order = nz == std::string_view::npos ? -1'000'000 : -static_cast<int64_t>(nz);
  }
  int64_t e = 0;
  bool negative = false;
  for (char c : exponent) {
    if (c == '-') negative = true;
    // The exponent stops growing once it reaches a million, so a long run of digits cannot
    // overflow e. The "e" and a "+" in the text are passed over.
    if (isDigit(c) && e < 1'000'000) e = e * 10 + (c - '0');
  }
  // The sign is enough because only texts from_chars found out of range come here, and those lie
  // far to one side of 1: "1e400" gives 401, too large, and "0.001e-400" gives -402, read as zero.
  return order + (negative ? -e : e) > 0;
}

// Names must be in lower case here, as parseColor compares them with lowered text.
constexpr struct {
  std::string_view name;
  int32_t color;
} kNamedColors[] = {
    {"black", 0x000000},   {"white", 0xFFFFFF},    {"red", 0xFF0000},       {"lime", 0x00FF00},
    {"green", 0x008000},   {"blue", 0x0000FF},     {"yellow", 0xFFFF00},    {"cyan", 0x00FFFF},
    {"aqua", 0x00FFFF},    {"magenta", 0xFF00FF},  {"fuchsia", 0xFF00FF},   {"gray", 0x808080},
    {"grey", 0x808080},    {"silver", 0xC0C0C0},   {"maroon", 0x800000},    {"olive", 0x808000},
    {"tan", 0xD2B48C},     {"navy", 0x000080},     {"purple", 0x800080},    {"teal", 0x008080},
    {"orange", 0xFFA500},  {"brown", 0xA52A2A},    {"pink", 0xFFC0CB},      {"gold", 0xFFD700},
    {"darkgray", 0xA9A9A9}, {"darkgrey", 0xA9A9A9}, {"lightgray", 0xD3D3D3}, {"lightgrey", 0xD3D3D3},
    {"darkgreen", 0x006400}, {"darkblue", 0x00008B}, {"darkred", 0x8B0000}, {"violet", 0xEE82EE},
    {"indigo", 0x4B0082},  {"beige", 0xF5F5DC},
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;  // upper case is lowered before; anything else counts as 0
}

int32_t hexColor(std::string_view digits) {
  // Times 17 doubles a hex digit: "f80" becomes 0xFF8800, as 8 * 17 is 0x88. A fourth digit is
  // ignored, as are those past the sixth in the long form.
  if (digits.size() == 3 || digits.size() == 4)
    return (hexDigit(digits[0]) * 17) << 16 | (hexDigit(digits[1]) * 17) << 8 | hexDigit(digits[2]) * 17;
  if (digits.size() < 6) return 0;
  int32_t c = 0;
  for (int i = 0; i < 6; ++i) c = c << 4 | hexDigit(digits[static_cast<size_t>(i)]);
  return c;
}

int32_t rgbColor(std::string_view text) {
  size_t open = text.find('(');
  size_t close = text.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return 0;
  std::string_view inner = text.substr(open + 1, close - open - 1);
  std::vector<double> parts;
  NumberScanner s{inner, 0};
  // Stops at three components, so the fourth of an rgba() is never scanned.
  while (parts.size() < 3) {
    // Blanks, commas and a percent sign right behind a number all separate components.
    while (static_cast<size_t>(s.pos) < inner.size() &&
           (isSvgSeparator(inner[static_cast<size_t>(s.pos)]) || isAsciiSpace(inner[static_cast<size_t>(s.pos)]) ||
            inner[static_cast<size_t>(s.pos)] == '%'))
      ++s.pos;
    ScannedNumber n = scanNumber(s);
    if (!n.found) break;
    parts.push_back(n.value);
  }
  if (parts.size() < 3) return 0;
  bool percent = inner.find('%') != std::string_view::npos;
  int32_t c = 0;
  for (double v : parts) {
    // "rgb(50%, 0%, 100%)" gives 127.5, 0 and 255, which round to 0x8000FF.
    if (percent) v = v * 255.0 / 100.0;
    double r = std::round(v);  // halves away from zero
    // Clamped before the cast, because converting a double outside the range of int32_t is
    // undefined.
    int32_t k = r <= 0 ? 0 : r >= 255 ? 255 : static_cast<int32_t>(r);
    c = c << 8 | k;
  }
  return c;
}

// Unicode white space as CSS paint values may carry it.
bool isUnicodeSpace(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

ScannedNumber scanNumber(NumberScanner& scanner) {
  // The cursor is 32 bits: a text past 2 GiB is read up to there.
  std::string_view t = scanner.text.substr(0, kScanLimit);
  size_t i = static_cast<size_t>(std::max(scanner.pos, 0));
  while (i < t.size() && isSvgSeparator(t[i])) ++i;
  // Stored before anything is parsed, so each failing return below leaves the cursor in front of
  // the sign or text that could not be read.
  scanner.pos = static_cast<int32_t>(i);
  bool negative = false;
  // The sign is kept apart and applied at the end, as the digits go to from_chars without it.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  size_t mantissaStart = i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++intDigits;
  if (i < t.size() && t[i] == '.') {
    // A second point ends the number, so "1.5.5-2" scans as 1.5, 0.5 and -2 with no separators
    // between them.
    size_t j = i + 1;
    while (j < t.size() && isDigit(t[j])) ++j, ++fracDigits;
    // "1." is a number; a lone "." only when digits follow.
    if (intDigits > 0 || fracDigits > 0) i = j;
  }
  if (intDigits == 0 && fracDigits == 0) return {};
  size_t mantissaEnd = i;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    size_t digitsStart = j;
    while (j < t.size() && isDigit(t[j])) ++j;
    // The "e" belongs to the number only when digits follow; in "2em" the number is 2 and "em" is
    // left to be read as the unit.
    if (j > digitsStart) i = j;
  }
  // from_chars takes no "+" and wants a digit before a lone "." only as strtod does; both hold here.
  double value = 0;
  std::string_view body = t.substr(mantissaStart, i - mantissaStart);
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    std::string_view mantissa = t.substr(mantissaStart, mantissaEnd - mantissaStart);
    std::string_view exponent = t.substr(mantissaEnd, i - mantissaEnd);
    if (tooLarge(mantissa, exponent)) return {};
    value = 0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return {};
  }
  scanner.pos = static_cast<int32_t>(i);
  return {true, negative ? -value : value};
}

std::vector<double> parseNumberList(std::string_view text) {
  std::vector<double> out;
  NumberScanner s{text, 0};
  // Ends on any text, since a successful scan moves the cursor past at least one digit.
  for (ScannedNumber n = scanNumber(s); n.found; n = scanNumber(s)) out.push_back(n.value);
  return out;
}

double firstNumber(std::string_view text, double def) {
  NumberScanner s{text, 0};
  ScannedNumber n = scanNumber(s);
  return n.found ? n.value : def;
}

double unitFactor(std::string_view unit) {
  std::string u = lowerText(unit);
  // The factors follow from 96 units to the inch: 96 / 25.4 for mm, 96 / 72 for pt, 96 / 6 for pc.
  if (u == "mm") return 3.7795275590551185;
  if (u == "cm") return 37.795275590551185;
  if (u == "in") return 96.0;
  if (u == "pt") return 1.3333333333333333;
  if (u == "pc") return 16.0;
  return 1.0;
}

namespace {
// The leading number of a trimmed text and the trimmed rest, or nothing.
bool numberAndUnit(std::string_view text, double& value, std::string_view& unit) {
  NumberScanner s{text, 0};
  ScannedNumber n = scanNumber(s);
  if (!n.found) return false;
  value = n.value;
  // The unit is everything behind the number and a view into text, so it must not outlive the
  // caller's string.
  unit = trimSpace(text.substr(static_cast<size_t>(s.pos)));
  return true;
}
}  // namespace

double lengthAttr(const XmlNode& element, std::string_view name, double def) {
  std::string_view text = trimSpace(xmlAttr(element, name));
  double value = 0;
  std::string_view unit;
  if (text.empty() || !numberAndUnit(text, value, unit)) return def;
  return value * unitFactor(unit);
}

LengthMm parseLengthMm(std::string_view text) {
  text = trimSpace(text);
  double value = 0;
  std::string_view unit;
  if (text.empty() || !numberAndUnit(text, value, unit) || unit == "%") return {};
  // "1in" gives 96 units and so 25.4 mm.
  return {value * unitFactor(unit) * kSvgMmPerUnit, true};
}

std::string localTagName(std::string_view tag) {
  size_t colon = tag.rfind(':');
  return lowerText(colon == std::string_view::npos ? tag : tag.substr(colon + 1));
}

std::string styleValue(const XmlNode& element, std::string_view name) {
  std::string_view style = xmlAttr(element, "style");
  size_t i = 0;
  // With i equal to the size, one last empty declaration is read and skipped; then i is size + 1
  // and the loop ends before find or substr could start past the text.
  while (i <= style.size()) {
    size_t semi = style.find(';', i);
    if (semi == std::string_view::npos) semi = style.size();
    std::string_view decl = style.substr(i, semi - i);
    i = semi + 1;
    size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    if (!equalsIgnoringCase(trimSpace(decl.substr(0, colon)), name)) continue;
    std::string_view value = trimSpace(decl.substr(colon + 1));
    // Cuts a priority mark: "red !important" yields "red".
    size_t bang = value.find('!');
    if (bang != std::string_view::npos) value = trimSpace(value.substr(0, bang));
    return std::string(value);
  }
  return std::string(trimSpace(xmlAttr(element, name)));
}

Affine2 parseTransform(std::string_view text) {
  Affine2 result = identityAffine();
  size_t i = 0;
  while (true) {
    while (i < text.size() && isSvgSeparator(text[i])) ++i;
    if (i >= text.size()) break;
    size_t nameStart = i;
    while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) ++i;
    std::string name = lowerText(text.substr(nameStart, i - nameStart));
    while (i < text.size() && ((text[i] >= '\t' && text[i] <= '\r') || text[i] == ' ')) ++i;
    // A malformed entry ends the list, and the transforms read before it stay in the result.
    if (i >= text.size() || text[i] != '(') break;
    size_t close = text.find(')', i + 1);
    if (close == std::string_view::npos) break;
    std::vector<double> a = parseNumberList(text.substr(i + 1, close - i - 1));
    double deg = std::numbers::pi / 180.0;
    // Stays the identity for an unknown name or too few numbers, so such an entry changes nothing
    // and reading goes on behind its bracket.
    Affine2 t = identityAffine();
    size_t n = a.size();
    // The three-number rotate is tested before the one-number form, which would otherwise take it
    // and lose the centre. A missing second number is 0 for translate but repeats the first for
    // scale.
    if (name == "matrix" && n >= 6)
      t = Affine2{a[0], a[1], a[2], a[3], a[4], a[5]};
    else if (name == "translate" && n >= 1)
      t = translation(a[0], n >= 2 ? a[1] : 0);
    else if (name == "scale" && n >= 1)
      t = scaling(a[0], n >= 2 ? a[1] : a[0]);
    else if (name == "rotate" && n >= 3)
      t = rotationAbout(a[0] * deg, a[1], a[2]);
    else if (name == "rotate" && n >= 1)
      t = rotation(a[0] * deg);
    else if (name == "skewx" && n >= 1)
      t = Affine2{1, 0, std::tan(a[0] * deg), 1, 0, 0};
    else if (name == "skewy" && n >= 1)
      t = Affine2{1, std::tan(a[0] * deg), 0, 1, 0, 0};
    // Multiplying on the right makes the later entry act first: "translate(10) scale(2)" takes x =
    // 1 to 2 and then to 12.
    result = mulAffine(result, t);
    i = close + 1;
  }
  return result;
}

int32_t parseColor(std::string_view text) {
  std::string t = lowerText(trimSpace(text));
  if (t.empty()) return 0;
  if (t[0] == '#') return hexColor(std::string_view(t).substr(1));
  // Matches the start only, so "rgba(" takes this way too.
  if (t.rfind("rgb", 0) == 0) return rgbColor(t);
  for (const auto& c : kNamedColors)
    if (t == c.name) return c.color;
  return 0;
}

std::string_view trimSvgSpace(std::string_view s) {
  while (!s.empty()) {
    Utf8Char ch = decodeUtf8At(s, 0);
    if (ch.length <= 0 || !isUnicodeSpace(static_cast<uint32_t>(ch.codePoint))) break;
    s.remove_prefix(static_cast<size_t>(ch.length));
  }
  while (!s.empty()) {
    // The start of the last character: step back over continuation bytes.
    size_t at = s.size() - 1;
    while (at > 0 && s.size() - at < 4 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    Utf8Char ch = decodeUtf8At(s, at);
    // A character that does not end exactly at the end of the text means broken UTF-8, and
    // trimming stops there.
    if (ch.length <= 0 || at + static_cast<size_t>(ch.length) != s.size() || !isUnicodeSpace(static_cast<uint32_t>(ch.codePoint))) break;
    s.remove_suffix(s.size() - at);
  }
  return s;
}

Paint parsePaint(std::string_view text, Paint inherited) {
  std::string t = lowerText(trimSvgSpace(text));
  // styleValue returns an empty text for an absent property, so a paint that is not given inherits
  // as well.
  if (t.empty() || t == "inherit") return inherited;
  if (t == "none" || t == "transparent") return {true, 0};
  // Paints black; the inherited colour is not consulted.
  if (t == "currentcolor") return {false, 0};
  // Unreadable text comes back from parseColor as 0, so it paints black rather than nothing.
  return {false, parseColor(t)};
}

}  // namespace mirsel
