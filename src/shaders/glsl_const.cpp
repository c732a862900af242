// Integer constant expressions: #if conditions, the integer constants of the globals and array
// sizes. Every operation is checked before it runs, so no overflow reaches the machine.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "shaders/glsl_internal.h"

namespace mirsel {

namespace {

// Folds a constant expression tree to one signed 32-bit value. evalConstInt reads numbers and
// names itself or through numberValue, and passes operators to unaryValue and binaryValue, which
// call it again for their operands. Operands are widened to 64 bits, so arithmetic is exact before
// checkedResult tests whether it fits. Faults of the text go through fail, while overflow and
// division by zero raise OverflowError.
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

[[noreturn]] void constantOverflow() { throw OverflowError("integer overflow in a constant"); }
[[noreturn]] void constantDivisionByZero() { throw OverflowError("division by zero in a constant"); }

// Even the largest product, INT_MIN times INT_MIN or 2^62, fits in 64 bits, so the test sees the
// true value.
int32_t checkedResult(int64_t v) {
  if (v < kIntMin || v > kIntMax) constantOverflow();
  return static_cast<int32_t>(v);
}

int32_t numberValue(const Expr& e) {
  std::string_view t = e.text;
  while (!t.empty() && (t.front() == 'u' || t.front() == 'U')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == 'u' || t.back() == 'U')) t.remove_suffix(1);
  // An optional sign: from_chars takes "-" itself but not "+".
  if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
  // The whole text must be used up: "1.5" stops at the point and is refused, as is 2147483648,
  // which is out of range.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) fail(e.line, "'" + e.text + "' is not a whole number");
  return v;
}

int32_t unaryValue(const Expr& e, const ConstTable& names) {
  const int64_t v = evalConstInt(*e.children.at(0), names);
  // Negating INT_MIN gives 2147483648 in 64 bits, which is reported as an overflow.
  if (e.text == "-") return checkedResult(-v);
  if (e.text == "+") return static_cast<int32_t>(v);
  if (e.text == "!") return v == 0 ? 1 : 0;
  fail(e.line, "'" + e.text + "' in a constant");
}

int32_t binaryValue(const Expr& e, const ConstTable& names) {
  const int64_t a = evalConstInt(*e.children.at(0), names);
  const int64_t b = evalConstInt(*e.children.at(1), names);
  const std::string& op = e.text;
  if (op == "+") return checkedResult(a + b);
  if (op == "-") return checkedResult(a - b);
  if (op == "*") return checkedResult(a * b);
  if (op == "/") {
    if (b == 0) constantDivisionByZero();
    return checkedResult(a / b);  // INT_MIN / -1 is 2^31 in 64 bits: an overflow
  }
  if (op == "%") {
    if (b == 0) constantDivisionByZero();
    return static_cast<int32_t>(a % b);  // in 64 bits INT_MIN % -1 is simply 0
  }
  // The count is taken modulo 32, so 1 << 33 gives 2. Shifting as unsigned drops the high bits
  // without an overflow.
  if (op == "<<") return static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
  // The sign is kept: -8 >> 1 gives -4.
  if (op == ">>") return static_cast<int32_t>(a >> (b & 31));
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  if (op == "<=") return a <= b;
  if (op == ">=") return a >= b;
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  if (op == "&&") return a != 0 && b != 0;
  if (op == "||") return a != 0 || b != 0;
  fail(e.line, "'" + op + "' in a constant");
}

}  // namespace

// A name must already be in the table; constantTable fills it in declaration order, so a constant
// can build on earlier ones.
int32_t evalConstInt(const Expr& e, const ConstTable& names) {
  switch (e.kind) {
    case ekName: {
      const auto it = names.find(e.text);
      if (it == names.end()) fail(e.line, "'" + e.text + "' has no value known here");
      return it->second;
    }
    case ekNumber: return numberValue(e);
    case ekUnary: return unaryValue(e, names);
    case ekBinary: return binaryValue(e, names);
    case ekParen: return evalConstInt(*e.children.at(0), names);
    default: fail(e.line, "not a constant");
  }
}

// Rounds a non-negative a up to a multiple of a positive b: for 20 and 16 the sum is 35, 35 / 16
// is 2, and the result is 32. A multiple such as 32 stays as it is.
int32_t roundUp(int32_t a, int32_t b) {
  if (b == 0) constantDivisionByZero();
  const int64_t sum = int64_t(a) + b - 1;
  if (int64_t(a) + b > kIntMax || int64_t(a) + b < kIntMin) constantOverflow();
  return checkedResult(sum / b * b);
}

}  // namespace mirsel
