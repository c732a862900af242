// Conversions between scalar kinds (folded for constants), the implicit conversion, and numeric
// literals.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "shaders/codegen_internal.h"

namespace mirsel {

namespace {

// The same word reads differently by kind: 0xFFFFFFFF gives -1.0 from an int but 4294967296.0 from
// a uint, the nearest float to 4294967295.
float convertWordToFloat(ScalarKind from, uint32_t w) {
  if (from == scBool) return w != 0 ? 1.0f : 0.0f;
  if (from == scInt) return static_cast<float>(static_cast<int32_t>(w));
  return static_cast<float>(w);
}

// Float to integer words: clamped to the floats nearest below 2^31 and 2^32 so the conversion never
// overflows; a NaN, which the clamp lets through and C++ cannot convert, gives 0.
uint32_t floatWordToInteger(uint32_t w, ScalarKind to) {
  const float f = std::bit_cast<float>(w);
  if (std::isnan(f)) return 0;
  if (to == scInt) {
    // The cast drops the fraction, so -2.7 gives -2, and 3e9 is held at 2147483520.
    const float c = std::fmin(std::fmax(f, -2147483648.0f), 2147483520.0f);
    return static_cast<uint32_t>(static_cast<int32_t>(c));
  }
  // Negative values stop at 0, so -5.0 gives 0, and 5e9 is held at 4294967040.
  const float c = std::fmin(std::fmax(f, 0.0f), 4294967040.0f);
  return static_cast<uint32_t>(c);
}

// Computes on one 32-bit word what the emitted instruction would do at run time. The kinds are
// expected to differ, as convertKind returns early when they are equal.
uint32_t foldConversion(ScalarKind from, ScalarKind to, uint32_t w) {
  if (to == scBool) {
    // Compared as a float and not as a word, because -0.0 has the word 0x80000000, which is not
    // zero, yet must give false.
    if (from == scFloat) return std::bit_cast<float>(w) != 0.0f ? 1 : 0;  // NaN != 0 holds
    return w != 0 ? 1 : 0;
  }
  if (to == scFloat) return std::bit_cast<uint32_t>(convertWordToFloat(from, w));
  if (from == scBool) return w != 0 ? 1 : 0;
  if (from == scFloat) return floatWordToInteger(w, to);
  return w;  // int and uint share their bits
}

// Covers float, int and uint only. convertKind deals with bool on either side beforehand, as
// SPIR-V has no conversion instruction for it.
SpvOp conversionOpcode(ScalarKind from, ScalarKind to) {
  if (to == scFloat) return from == scInt ? spvOpConvertSToF : spvOpConvertUToF;
  if (from == scFloat) return to == scInt ? spvOpConvertFToS : spvOpConvertFToU;
  return spvOpBitcast;
}

}  // namespace

// Changes the scalar kind and keeps the size. Constants are folded into new constants, and other
// values get one instruction for all components.
ShaderValue convertKind(CodeGen& cg, const ShaderValue& value, ScalarKind target, int32_t line) {
  const ShaderType& t = value.type;
  // Comes before the shape check, so a float matrix asked for as float passes through unchanged;
  // only a real change of kind is refused for it.
  if (t.kind == target) return value;
  if (t.columns > 0 || t.arrayLength > 0 || !t.samplerName.empty() || t.kind == scVoid || target == scVoid) {
    fail(line, "a " + typeName(t) + " cannot be made a " + typeName(shaderScalar(target)));
  }
  if (auto w = constantValue(cg, value.id)) {
    const ShaderType scalar = shaderScalar(target);
    // The result is typed as a single scalar, so this branch relies on constantValue answering for
    // scalar constants and not for vectors.
    return {scalarConstant(cg, scalar, foldConversion(t.kind, target, *w)), scalar};
  }
  const ShaderType result = shaderVector(target, t.rows);
  if (target == scBool) {
    // The zero has the source type here, since it is what the value is compared with; in the
    // branch for bool sources the constants have the result type.
    const ShaderValue zero = zeroOf(cg, t);
    // The unordered comparison makes a NaN true, in agreement with foldConversion, so a constant
    // and a computed value behave alike.
    return emitValue(cg, t.kind == scFloat ? spvOpFUnordNotEqual : spvOpINotEqual, result, {value.id, zero.id});
  }
  if (t.kind == scBool) {
    const ShaderValue one = oneOf(cg, result);
    const ShaderValue zero = zeroOf(cg, result);
    return emitValue(cg, spvOpSelect, result, {value.id, one.id, zero.id});
  }
  return emitValue(cg, conversionOpcode(t.kind, target), result, {value.id});
}

// Permits int to uint or float and uint to float, for equal row counts and never for matrices,
// arrays or samplers. Equal types give false, so callers test for equality first, as coerce and
// callsMatch do.
bool isImplicitConversion(const ShaderType& from, const ShaderType& to) {
  const bool plainShapes = from.rows == to.rows && from.columns == 0 && to.columns == 0 && from.arrayLength == 0 &&
                           to.arrayLength == 0 && from.samplerName.empty() && to.samplerName.empty();
  const bool widening = (from.kind == scInt && (to.kind == scUint || to.kind == scFloat)) ||
                        (from.kind == scUint && to.kind == scFloat);
  return plainShapes && widening;
}

// The what text opens the error message and names the place where the value was wanted, such as a
// function's parameter.
ShaderValue coerce(CodeGen& cg, const ShaderValue& value, const ShaderType& wanted, int32_t line,
                   const std::string& what) {
  const ShaderType& t = value.type;
  if (t == wanted) return value;
  if (isImplicitConversion(t, wanted)) return convertKind(cg, value, wanted.kind, line);
  fail(line, what + ": a " + typeName(t) + " where a " + typeName(wanted) + " is wanted");
}

namespace {

bool literalHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Returns a view into the given text, which must outlive it.
std::string_view stripLetters(std::string_view s, char lower, char upper) {
  while (!s.empty() && (s.front() == lower || s.front() == upper)) s.remove_prefix(1);
  while (!s.empty() && (s.back() == lower || s.back() == upper)) s.remove_suffix(1);
  return s;
}

// Any length is read; only the low 32 bits are kept.
std::optional<uint32_t> readHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    if (!literalHexDigit(c)) return std::nullopt;
    // Letters sort after '9' in ASCII, so one comparison separates them. Setting bit 0x20 turns
    // 'F' into 'f', which gives 15.
    const uint32_t d = c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
    value = value << 4 | d;
  }
  return value;
}

// Read straight to binary32: going through double could round twice.
std::optional<uint32_t> readFloat(std::string_view s) {
  // from_chars would accept a leading minus, but a sign is not part of the literal here.
  if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  float f = 0.0f;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), f, std::chars_format::general);
  // The whole text has to be consumed, so 1.5x is refused instead of being read as 1.5.
  if (ptr != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Past the float range: rounding to nearest gives infinity, below it zero.
    double d = 0.0;
    auto [dptr, dec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
    if (dptr != s.data() + s.size()) return std::nullopt;
    if (dec == std::errc::result_out_of_range) {
      // from_chars reports too large and too small with the same error, so the sign of the
      // exponent decides: 1e400 becomes infinity and 1e-400 zero.
      const bool tiny = s.find("e-") != std::string_view::npos || s.find("E-") != std::string_view::npos;
      d = tiny ? 0.0 : HUGE_VAL;
    }
    f = static_cast<float>(d);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return std::bit_cast<uint32_t>(f);
}

// The first character must be a digit, which keeps a minus out. A value that does not fit Int is
// refused and not wrapped: 2147483648 fails as int32_t but reads as uint32_t.
template <class Int>
std::optional<Int> readDecimal(std::string_view s) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  Int v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// Decides the kind from the spelling: hexadecimal first, then float, then unsigned, and int for
// what is left. Each branch demands that the text be read to its end and otherwise reports the
// literal.
ShaderValue numberLiteral(CodeGen& cg, const Expr& node) {
  const std::string& t = node.text;
  const size_t n = t.size();
  const char last = n ? t.back() : '\0';
  // Declared to return a ShaderValue so that the branches can write return refuse(), although fail
  // ends the work and no value is produced.
  const auto refuse = [&]() -> ShaderValue { fail(node.line, "'" + t + "' is not a number"); };
  // Has to precede the float test, because e and f are hexadecimal digits: 0x1F would otherwise be
  // taken for a float with an f suffix.
  if (n >= 3 && (t[1] == 'x' || t[1] == 'X')) {
    const std::string_view body = stripLetters(t, 'u', 'U');
    if (body.size() < 2 || body[0] != '0' || (body[1] != 'x' && body[1] != 'X')) return refuse();
    const auto v = readHex(body.substr(2));
    if (!v) return refuse();
    const bool isUint = last == 'u' || last == 'U';
    // The suffix changes the type and not the bits, so 0xFFFFFFFF is the int -1 and 0xFFFFFFFFu
    // the uint 4294967295.
    const ShaderType type = shaderScalar(isUint ? scUint : scInt);
    return {scalarConstant(cg, type, *v), type};
  }
  // A point, an exponent or the suffix alone is enough, so 1., 1e3 and 1f are all floats.
  if (t.find_first_of(".eE") != std::string::npos || last == 'f' || last == 'F') {
    const auto v = readFloat(stripLetters(t, 'f', 'F'));
    if (!v) return refuse();
    return {floatConstant(cg, *v), shaderScalar(scFloat)};
  }
  if (last == 'u' || last == 'U') {
    const auto v = readDecimal<uint32_t>(std::string_view(t).substr(0, n - 1));
    if (!v) return refuse();
    return {uintConstant(cg, *v), shaderScalar(scUint)};
  }
  const auto v = readDecimal<int32_t>(t);
  if (!v) return refuse();
  return {intConstant(cg, *v), shaderScalar(scInt)};
}

}  // namespace mirsel
