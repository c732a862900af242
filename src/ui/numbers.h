// The small arithmetic that every number field accepts (12.5, 1/2in, 3 * 6mm, 100 - 10%, =*2, a
// named value / 3) and the text a number is shown with. Pure computation on strings; the user's
// locale never reaches either side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirsel {

using NamedValues = std::vector<std::pair<std::string, double>>;

// The state of one evaluation. names hold millimetres; scale is 1 in a millimetre field and
// 1 / 25.4 in an inch field.
struct NumberParser {
  std::string text;
  std::string lowered;
  size_t pos = 0;
  double scale = 1;
  double prev = 0;
  NamedValues names;
  int32_t depth = 0;  // nesting of brackets and signs, capped so a pasted text cannot exhaust the stack
};

struct NumberValue {
  double value = 0;
  bool percent = false;  // a percentage still to be applied
  double unit = 0;       // millimetres per unit of the explicit unit that produced it, 0 when none
};

struct NumberResult {
  bool ok = false;
  double value = 0;
  std::string error;  // why a non-empty text was refused, for the field to show while it is typed
};

void skipSpaces(NumberParser& parser);
NumberValue parseSum(NumberParser& parser);
NumberValue parseProduct(NumberParser& parser);
// Raises ValueError "unknown name <name>", "number expected" or "closing bracket missing".
NumberValue parseAtom(NumberParser& parser);

NumberResult evalNumber(std::string_view text, bool inchUnits, double prev, const NamedValues& names);

// Fixed-point text with at most decimals digits after the point (clamped to 0..32), trailing zeros
// dropped, never "-0".
std::string formatNumber(double x, int32_t decimals);

}  // namespace mirsel
