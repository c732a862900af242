// The one conversion of a float to text: shortest round-trip digits, plain notation while the
// decimal exponent lies in [-7, 16] (always with a fractional part, "18.0"), otherwise the digits
// with "e", a sign and the exponent ("1e+17", "1.5e-8"); non-finite values as "nan", "inf", "-inf".
// It never depends on the user's locale.
#pragma once

#include <string>

namespace mirsel {

std::string formatFloat(double v);
void appendFloat(std::string& out, double v);

// Fixed-point text with at most `decimals` digits after the point (clamped to 0..32), trailing
// zeros and a trailing point dropped, never "-0": numbers as fields, G-code words and keys show them.
std::string formatFixedTrimmed(double x, int decimals);

// Reads a whole string as a float64 in the C locale; false when it is not one number.
bool parseFloat(std::string_view text, double& out);

}  // namespace mirsel
