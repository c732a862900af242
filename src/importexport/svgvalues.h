// The value syntax that the SVG readers share: numbers and number lists, lengths with units,
// element names, presentation properties from the style attribute, colours, paints and transform
// lists. Pure functions of a text or of one element; a value that cannot be read takes its default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"
#include "importexport/xml.h"

namespace mirsel {

// Millimetres per user unit (one CSS pixel, 96 to the inch).
inline constexpr double kSvgMmPerUnit = 0.26458333333333334;

// A cursor over a text; scanning numbers advances pos.
struct NumberScanner {
  std::string_view text;
  int32_t pos = 0;
};

// No alpha: colours are 0xRRGGBB, and anything unreadable is black (0).
struct Paint {
  bool none = false;
  int32_t color = 0;
};

// Tab, line feed, carriage return, space and comma.
constexpr bool isSvgSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// The next number after any separators. On failure the cursor stands behind the separators and
// found is false; a number past the range of a double fails the same way.
struct ScannedNumber {
  bool found = false;
  double value = 0;
};
ScannedNumber scanNumber(NumberScanner& scanner);

// The numbers from the start of the text up to the first thing that is not one.
std::vector<double> parseNumberList(std::string_view text);
double firstNumber(std::string_view text, double def);

// User units of one unit ("mm", "cm", "in", "pt", "pc"; everything else, "px" too, is 1).
double unitFactor(std::string_view unit);
// An attribute (never the style) as a length in user units, or the default.
double lengthAttr(const XmlNode& element, std::string_view name, double def);

struct LengthMm {
  double mm = 0;
  bool known = false;
};
// A root's width or height in millimetres; a percentage or a missing number is unknown.
LengthMm parseLengthMm(std::string_view text);

// The element name without its namespace prefix, ASCII letters lower-cased.
std::string localTagName(std::string_view tag);

// A presentation property (name in lower case): the style attribute's declaration wins over the
// attribute of that name, even when its value is empty.
std::string styleValue(const XmlNode& element, std::string_view name);

// A transform list as one transform; the rightmost transform acts first.
Affine2 parseTransform(std::string_view text);

// The text without the Unicode white space around it.
std::string_view trimSvgSpace(std::string_view s);

int32_t parseColor(std::string_view text);
// A fill or stroke value for the picture renderer.
Paint parsePaint(std::string_view text, Paint inherited);

}  // namespace mirsel
