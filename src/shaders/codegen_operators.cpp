// Binary operators on two compiled values: arithmetic (with constant folding and NoContraction),
// comparisons, bitwise operators, shifts and the logical operators.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

namespace {

// Emits the instructions for a binary operator on two operands that are already compiled, or folds
// them to a constant. emitBinary sorts operators into arithmetic, comparison, bitwise and logical
// ones. The numeric paths first agree on a common kind, convert both operands to it, try folding
// where both are scalars of one type, and then widen a scalar to match a vector. Matrix arithmetic
// either becomes a single product instruction or is split into columns that return to
// emitArithmetic. Operand pairs that fit no rule are reported through fail with both type names.
[[noreturn]] void failOperands(int32_t line, const std::string& op, const ShaderType& left, const ShaderType& right) {
  fail(line, "'" + op + "' of a " + typeName(left) + " and a " + typeName(right));
}

bool isNumericKind(ScalarKind k) { return k == scInt || k == scUint || k == scFloat; }

// Folds signed arithmetic and shifts. An empty result means the operator is not handled here or
// the operands have no usable answer, and the caller then tries foldBits or emits the instruction.
std::optional<uint32_t> foldInt(const std::string& op, uint32_t a, uint32_t b) {
  // Wrapping arithmetic on the unsigned words; signed only where the sign matters.
  const auto sa = static_cast<int32_t>(a);
  const auto sb = static_cast<int32_t>(b);
  // Signed overflow is undefined in C++, so the sum is taken on unsigned words: 0x7FFFFFFF + 1
  // gives 0x80000000.
  if (op == "+") return a + b;
  if (op == "-") return a - b;
  if (op == "*") return a * b;
  if (op == "/" || op == "%") {
    if (b == 0) return std::nullopt;
    // INT_MIN / -1 overflows and traps on the machine: it wraps to INT_MIN, its remainder is 0.
    if (sa == INT32_MIN && sb == -1) return op == "/" ? a : 0u;
    // Division truncates toward zero and the remainder takes the sign of the left operand: -7 / 2
    // is -3 and -7 % 2 is -1, in line with OpSDiv and OpSRem.
    return static_cast<uint32_t>(op == "/" ? sa / sb : sa % sb);
  }
  // The count is masked because C++ leaves shifts by 32 or more undefined; a count of 33 shifts by
  // 1.
  if (op == "<<") return a << (b & 31);
  // The signed shift copies the sign bit down, so -8 >> 1 is -4.
  if (op == ">>") return static_cast<uint32_t>(sa >> (b & 31));
  return std::nullopt;
}

// Kept apart from foldInt because division, remainder and right shift read the top bit
// differently: 0xFFFFFFFF / 2 is 0x7FFFFFFF here but 0 there, and 0x80000000 >> 31 is 1 here but
// -1 there.
std::optional<uint32_t> foldUint(const std::string& op, uint32_t a, uint32_t b) {
  if (op == "+") return a + b;
  if (op == "-") return a - b;
  if (op == "*") return a * b;
  if (op == "/" || op == "%") {
    if (b == 0) return std::nullopt;
    return op == "/" ? a / b : a % b;
  }
  if (op == "<<") return a << (b & 31);
  if (op == ">>") return a >> (b & 31);
  return std::nullopt;
}

// The sign plays no part in these operators, so int and uint share them.
std::optional<uint32_t> foldBits(const std::string& op, uint32_t a, uint32_t b) {
  if (op == "&") return a & b;
  if (op == "|") return a | b;
  if (op == "^") return a ^ b;
  return std::nullopt;
}

// The words are the bit patterns of 32-bit floats, not numbers: 0x40000000 (2.0) times 0x40400000
// (3.0) gives 0x40C00000 (6.0).
std::optional<uint32_t> foldFloat(const std::string& op, uint32_t a, uint32_t b) {
  const float x = std::bit_cast<float>(a);
  const float y = std::bit_cast<float>(b);
  float r = 0.0f;
  if (op == "+") {
    r = x + y;
  } else if (op == "-") {
    r = x - y;
  } else if (op == "*") {
    r = x * y;
  } else if (op == "/") {
    // The comparison also matches -0.0, so division by either zero is left to the emitted
    // instruction.
    if (y == 0.0f) return std::nullopt;
    r = x / y;
  } else {
    return std::nullopt;
  }
  return std::bit_cast<uint32_t>(r);
}

}  // namespace

// Both operands must already have the same type. Only the left one is inspected, and the right
// one's word is read under the left one's kind, so callers compare the types first.
std::optional<ShaderValue> foldBinaryConstant(CodeGen& cg, const std::string& op, const ShaderValue& left,
                                              const ShaderValue& right) {
  if (!isScalarType(left.type)) return std::nullopt;
  const auto a = constantValue(cg, left.id);
  const auto b = constantValue(cg, right.id);
  if (!a || !b) return std::nullopt;
  std::optional<uint32_t> word;
  switch (left.type.kind) {
    case scInt: word = foldInt(op, *a, *b); break;
    case scUint: word = foldUint(op, *a, *b); break;
    case scFloat: word = foldFloat(op, *a, *b); break;
    default: return std::nullopt;
  }
  // An integer division by zero also arrives here without a word; foldBits does not know "/" or
  // "%" either, so it stays unfolded. Floats are kept out because their bits must not be combined
  // as integers.
  if (!word && left.type.kind != scFloat) word = foldBits(op, *a, *b);
  if (!word) return std::nullopt;
  return ShaderValue{scalarConstant(cg, left.type, *word), left.type};
}

ShaderValue markNoContraction(CodeGen& cg, const ShaderValue& value) {
  // NoContraction keeps an operation from being fused with another, such as a multiply with an
  // add. It belongs on arithmetic results, so constants are passed over, and integers have no such
  // fusing.
  if (cg.noContraction == 1 && value.type.kind == scFloat && !isConstant(cg, value.id)) {
    // The decoration names the result's id but goes into the annotations, a separate section from
    // the function's instructions.
    appendInstruction(cg, cg.annotations, spvOpDecorate, {value.id, spvDecorationNoContraction});
  }
  return value;
}

// The common kind for both operands: float wins over uint, and uint over int, so an int with a
// uint is computed as uint. Row and column counts are not compared here; callers do that.
ScalarKind arithmeticKind(const ShaderType& left, const ShaderType& right, const std::string& op, int32_t line) {
  for (const ShaderType* t : {&left, &right}) {
    if (!isNumericKind(t->kind) || t->arrayLength != 0 || !t->samplerName.empty()) failOperands(line, op, left, right);
  }
  if (left.kind == scFloat || right.kind == scFloat) return scFloat;
  if (left.kind == scUint || right.kind == scUint) return scUint;
  return scInt;
}

namespace {

// "*" of a matrix and another operand as one instruction, or nothing when no product form fits.
std::optional<ShaderValue> opsMatrixProduct(CodeGen& cg, const ShaderValue& l, const ShaderValue& r, int32_t line) {
  const bool lm = l.type.columns > 0;
  const bool rm = r.type.columns > 0;
  const auto timesFail = [&]() { fail(line, "a " + typeName(l.type) + " times a " + typeName(r.type)); };
  std::optional<ShaderValue> out;
  if (lm && rm) {
    if (l.type.columns != r.type.columns) timesFail();
    out = emitValue(cg, spvOpMatrixTimesMatrix, l.type, {l.id, r.id});
  } else if (lm && isVectorType(r.type)) {
    // A matrix on the left needs as many columns as the vector has components.
    if (l.type.columns != r.type.rows) timesFail();
    out = emitValue(cg, spvOpMatrixTimesVector, r.type, {l.id, r.id});
  } else if (isVectorType(l.type) && rm) {
    // The vector is treated as a row here, so operand order matters: v * m and m * v are different
    // instructions with different results.
    if (r.type.columns != l.type.rows) timesFail();
    out = emitValue(cg, spvOpVectorTimesMatrix, l.type, {l.id, r.id});
  } else if (lm && isScalarType(r.type)) {
    out = emitValue(cg, spvOpMatrixTimesScalar, l.type, {l.id, r.id});
  } else if (isScalarType(l.type) && rm) {
    // The instruction takes the matrix first, so the operands change places; scaling gives the
    // same result either way.
    out = emitValue(cg, spvOpMatrixTimesScalar, r.type, {r.id, l.id});
  }
  if (out) return markNoContraction(cg, *out);
  return std::nullopt;
}

ShaderValue opsMatrixArithmetic(CodeGen& cg, const std::string& op, const ShaderValue& left,
                                const ShaderValue& right, int32_t line) {
  if (arithmeticKind(left.type, right.type, op, line) != scFloat) failOperands(line, op, left.type, right.type);
  // Only the side that is not a matrix is converted, so that m * 2 works with 2.0.
  const ShaderValue l = left.type.columns > 0 ? left : convertKind(cg, left, scFloat, line);
  const ShaderValue r = right.type.columns > 0 ? right : convertKind(cg, right, scFloat, line);
  if (op == "*") {
    if (auto product = opsMatrixProduct(cg, l, r, line)) return *product;
  }
  const bool lm = l.type.columns > 0;
  const bool rm = r.type.columns > 0;
  // Products have returned by now. What may remain is "+", "-" or "/" between two matrices of one
  // type, or between a matrix and a scalar in either order; vectors and "%" are refused.
  if ((lm && rm && l.type != r.type) || isVectorType(l.type) || isVectorType(r.type) || op == "%") {
    failOperands(line, op, left.type, right.type);
  }
  const ShaderType m = lm ? l.type : r.type;
  const ShaderType column = elementType(m);
  std::vector<uint32_t> columns;
  for (int32_t i = 0; i < m.columns; ++i) {
    const auto index = static_cast<uint32_t>(i);
    // SPIR-V's componentwise arithmetic takes scalars and vectors, not matrices, so each column is
    // computed alone. A scalar side is reused whole for every column: for a matrix of three
    // columns, m + 1.0 becomes three extracts and three vector additions.
    const ShaderValue lc = lm ? emitValue(cg, spvOpCompositeExtract, column, {l.id, index}) : l;
    const ShaderValue rc = rm ? emitValue(cg, spvOpCompositeExtract, column, {r.id, index}) : r;
    // The call back ends after one level, since neither operand is a matrix any more. It also
    // marks each column's result against contraction, so the assembled matrix needs no mark.
    columns.push_back(emitArithmetic(cg, op, lc, rc, line).id);
  }
  return composite(cg, m, columns);
}

SpvOp arithmeticOpcode(const std::string& op, ScalarKind k) {
  const bool f = k == scFloat;
  if (op == "+") return f ? spvOpFAdd : spvOpIAdd;
  if (op == "-") return f ? spvOpFSub : spvOpISub;
  if (op == "*") return f ? spvOpFMul : spvOpIMul;
  if (op == "/") return f ? spvOpFDiv : (k == scUint ? spvOpUDiv : spvOpSDiv);
  // What is left is "%", and for integers only, because both callers' paths refuse it for floats.
  // OpSRem keeps the left operand's sign, as foldInt does.
  return k == scUint ? spvOpUMod : spvOpSRem;
}

}  // namespace

// The kind is settled first because that step also refuses arrays, samplers and kinds that are not
// numbers; matrices then leave for their own routine, so everything below deals with scalars and
// vectors.
ShaderValue emitArithmetic(CodeGen& cg, const std::string& op, const ShaderValue& left, const ShaderValue& right,
                           int32_t line) {
  const ScalarKind k = arithmeticKind(left.type, right.type, op, line);
  if (left.type.columns > 0 || right.type.columns > 0) return opsMatrixArithmetic(cg, op, left, right, line);
  // Sizes may differ if one side is a scalar: a vector of 3 with a scalar passes, a vector of 3
  // with one of 2 fails.
  if (left.type.rows != 1 && right.type.rows != 1 && left.type.rows != right.type.rows) {
    failOperands(line, op, left.type, right.type);
  }
  if (op == "%" && k == scFloat) fail(line, "'%' of a " + typeName(left.type) + " (mod() is the function for it)");
  ShaderValue l = convertKind(cg, left, k, line);
  ShaderValue r = convertKind(cg, right, k, line);
  // Equal types are what foldBinaryConstant relies on; a scalar with a vector goes on to the
  // instructions.
  if (l.type == r.type) {
    if (auto folded = foldBinaryConstant(cg, op, l, r)) return *folded;
  }
  const int32_t n = std::max(l.type.rows, r.type.rows);
  const ShaderType result = shaderVector(k, n);
  // A float vector times a scalar has an instruction of its own, which saves building a vector
  // from the scalar. The vector must be its first operand, whichever side it was written on.
  if (op == "*" && k == scFloat && l.type.rows != r.type.rows) {
    const bool leftIsVector = l.type.rows > 1;
    const ShaderValue& vector = leftIsVector ? l : r;
    const ShaderValue& scalar = leftIsVector ? r : l;
    return markNoContraction(cg, emitValue(cg, spvOpVectorTimesScalar, result, {vector.id, scalar.id}));
  }
  // Operators without such a form need equal sizes. The sides keep their order, so 1.0 - v becomes
  // a vector of ones minus v.
  l = splat(cg, l, n);
  r = splat(cg, r, n);
  return markNoContraction(cg, emitValue(cg, arithmeticOpcode(op, k), result, {l.id, r.id}));
}

ShaderValue emitComparison(CodeGen& cg, const std::string& op, const ShaderValue& left, const ShaderValue& right,
                           int32_t line) {
  for (const ShaderType* t : {&left.type, &right.type}) {
    if (t->arrayLength > 0 || t->columns > 0 || !t->samplerName.empty()) failOperands(line, op, left.type, right.type);
  }
  ShaderValue l = left;
  ShaderValue r = right;
  const bool equality = op == "==" || op == "!=";
  if (left.type.kind == scBool || right.type.kind == scBool) {
    // Bools compare with bools of the same size, and only for equality.
    if (left.type != right.type || !equality) failOperands(line, op, left.type, right.type);
  } else {
    const ScalarKind k = arithmeticKind(left.type, right.type, op, line);
    l = convertKind(cg, left, k, line);
    r = convertKind(cg, right, k, line);
    // Unlike arithmetic, a comparison does not spread a scalar over a vector.
    if (l.type.rows != r.type.rows) failOperands(line, op, left.type, right.type);
  }
  const int32_t rows = l.type.rows;
  if (rows >= 2 && !equality) fail(line, "'" + op + "' of two vectors");
  struct Row {
    const char* op;
    SpvOp s, u, f, b;
  };
  // The columns are signed, unsigned, float and bool. Float "==" is ordered and "!=" unordered, so
  // with a NaN the first is false and the second true, and each stays the opposite of the other.
  // The bool entries of the four ordering operators are fillers, since those pairs were refused
  // above.
  static const Row table[] = {
      {"==", spvOpIEqual, spvOpIEqual, spvOpFOrdEqual, spvOpLogicalEqual},
      {"!=", spvOpINotEqual, spvOpINotEqual, spvOpFUnordNotEqual, spvOpLogicalNotEqual},
      {"<", spvOpSLessThan, spvOpULessThan, spvOpFOrdLessThan, spvOpLogicalEqual},
      {">", spvOpSGreaterThan, spvOpUGreaterThan, spvOpFOrdGreaterThan, spvOpLogicalEqual},
      {"<=", spvOpSLessThanEqual, spvOpULessThanEqual, spvOpFOrdLessThanEqual, spvOpLogicalEqual},
      {">=", spvOpSGreaterThanEqual, spvOpUGreaterThanEqual, spvOpFOrdGreaterThanEqual, spvOpLogicalEqual},
  };
  SpvOp opcode = spvOpIEqual;
  for (const Row& row : table) {
    if (op != row.op) continue;
    switch (l.type.kind) {
      case scInt: opcode = row.s; break;
      case scUint: opcode = row.u; break;
      case scFloat: opcode = row.f; break;
      default: opcode = row.b; break;
    }
  }
  const ShaderValue each = emitValue(cg, opcode, shaderVector(scBool, rows), {l.id, r.id});
  if (rows < 2) return each;
  // The component results become one bool: (1,2,3) against (1,2,4) gives true, true, false for
  // "==", and OpAll makes that false; "!=" gives false, false, true, and OpAny makes that true.
  return emitValue(cg, op == "==" ? spvOpAll : spvOpAny, shaderScalar(scBool), {each.id});
}

ShaderValue emitBitwise(CodeGen& cg, const std::string& op, const ShaderValue& left, const ShaderValue& right,
                        int32_t line) {
  for (const ShaderType* t : {&left.type, &right.type}) {
    if ((t->kind != scInt && t->kind != scUint) || t->arrayLength != 0) failOperands(line, op, left.type, right.type);
  }
  if (op == "<<" || op == ">>") {
    // The count may be a scalar for a vector on the left, but a scalar cannot be shifted by a
    // vector, because the result has the left operand's type.
    if (right.type.rows != 1 && right.type.rows != left.type.rows) {
      fail(line, "'" + op + "' of a " + typeName(left.type) + " by a " + typeName(right.type));
    }
    // This conversion serves the folding, which needs equal types. The instruction below takes the
    // count in its own kind, as SPIR-V lets its sign differ from that of the shifted value.
    const ShaderValue count = convertKind(cg, right, left.type.kind, line);
    if (count.type == left.type) {
      if (auto folded = foldBinaryConstant(cg, op, left, count)) return *folded;
    }
    const ShaderValue widened = splat(cg, right, left.type.rows);
    SpvOp opcode = spvOpShiftLeftLogical;
    // The left operand's kind alone chooses the shift: an int keeps its sign, a uint is filled
    // with zeros.
    if (op == ">>") opcode = left.type.kind == scInt ? spvOpShiftRightArithmetic : spvOpShiftRightLogical;
    return emitValue(cg, opcode, left.type, {left.id, widened.id});
  }
  const ScalarKind k = left.type.kind == scUint || right.type.kind == scUint ? scUint : scInt;
  if (left.type.rows != 1 && right.type.rows != 1 && left.type.rows != right.type.rows) {
    failOperands(line, op, left.type, right.type);
  }
  ShaderValue l = convertKind(cg, left, k, line);
  ShaderValue r = convertKind(cg, right, k, line);
  if (l.type == r.type) {
    if (auto folded = foldBinaryConstant(cg, op, l, r)) return *folded;
  }
  const int32_t n = std::max(l.type.rows, r.type.rows);
  // A scalar mask is widened to the other side, so a vector of 3 & 1 masks each component with 1.
  l = splat(cg, l, n);
  r = splat(cg, r, n);
  const SpvOp opcode = op == "&" ? spvOpBitwiseAnd : op == "|" ? spvOpBitwiseOr : spvOpBitwiseXor;
  return emitValue(cg, opcode, shaderVector(k, n), {l.id, r.id});
}

ShaderValue emitBinary(CodeGen& cg, const std::string& op, const ShaderValue& left, const ShaderValue& right,
                       int32_t line) {
  if (op == "+" || op == "-" || op == "*" || op == "/" || op == "%") return emitArithmetic(cg, op, left, right, line);
  if (op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=") {
    return emitComparison(cg, op, left, right, line);
  }
  if (op == "<<" || op == ">>" || op == "&" || op == "|" || op == "^") return emitBitwise(cg, op, left, right, line);
  // Both operands are already computed here, so nothing is skipped. exprBinary sends "&&" and "||"
  // elsewhere when the right side has side effects.
  if (op == "&&" || op == "||" || op == "^^") {
    const ShaderType boolType = shaderScalar(scBool);
    if (left.type != boolType || right.type != boolType) failOperands(line, op, left.type, right.type);
    // "^^" is true when the two bools differ, which is what OpLogicalNotEqual computes.
    const SpvOp opcode = op == "&&" ? spvOpLogicalAnd : op == "||" ? spvOpLogicalOr : spvOpLogicalNotEqual;
    return emitValue(cg, opcode, boolType, {left.id, right.id});
  }
  fail(line, "'" + op + "'");
}

}  // namespace mirsel
