// The GLSL built-in functions the shaders use: their arguments brought to one kind and size, and
// the GLSL.std.450 or core instruction each becomes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

// Brings every argument to the given kind and to one row count, in place, and returns the shared
// type. The first loop finds the size and refuses shapes that cannot be unified, and the second
// converts and spreads. For clamp(v3, 0, 1) the sizes are 3, 1 and 1, so n ends at 3 and both
// scalars become three-component vectors. Callers must read the ids from args only after this
// returns, since the old ids keep the old kind and size.
ShaderType unifyArgs(CodeGen& cg, std::vector<ShaderValue>& args, ScalarKind kind, int32_t line,
                     const std::string& name) {
  int32_t n = 1;
  for (const ShaderValue& a : args) {
    const ShaderType& t = a.type;
    if (t.columns > 0 || t.arrayLength > 0 || !t.samplerName.empty() || t.kind < scInt) {
      fail(line, name + "() of a " + typeName(t));
    }
    if (t.rows >= 2) {
      // A scalar never sets n, so only two vectors of different lengths collide here: sizes 1, 3,
      // 1 pass with n = 3, while 3 and 2 fail.
      if (n > 1 && t.rows != n) fail(line, name + "() of vectors of " + std::to_string(n) + " and " + std::to_string(t.rows));
      n = t.rows;
    }
  }
  // The kind is converted before the spread, so one scalar is converted once instead of once for
  // each component.
  for (ShaderValue& a : args) a = splat(cg, convertKind(cg, a, kind, line), n);
  return shaderVector(kind, n);
}

// Picks the widest kind present, float over uint over int, and leaves the shape checks to
// unifyArgs. For max(2, 1.5) the int becomes a float, while an int beside a uint becomes a uint.
ShaderType unifyNumericArgs(CodeGen& cg, std::vector<ShaderValue>& args, int32_t line, const std::string& name) {
  bool anyFloat = false, anyUint = false;
  for (const ShaderValue& a : args) {
    anyFloat = anyFloat || a.type.kind == scFloat;
    anyUint = anyUint || a.type.kind == scUint;
  }
  return unifyArgs(cg, args, anyFloat ? scFloat : anyUint ? scUint : scInt, line, name);
}

// Puts the id of the imported instruction set and the instruction number ahead of the operands,
// the order OpExtInst wants after its result type and result id. The operands must be ids already
// brought to the types the instruction takes, because nothing is converted here.
ShaderValue emitExtInst(CodeGen& cg, uint32_t instruction, const ShaderType& resultType,
                        const std::vector<uint32_t>& operands) {
  std::vector<uint32_t> words = {cg.extInstSet, instruction};
  words.insert(words.end(), operands.begin(), operands.end());
  return emitValue(cg, spvOpExtInst, resultType, words);
}

uint32_t imageTypeId(CodeGen& cg, const ShaderType& samplerType) {
  // Called for its effect on cg.typeTable and not for its result: the lookup below expects the
  // "image:" entry to be there, and at() throws when it is not.
  typeId(cg, samplerType);
  return cg.typeTable.at("image:" + typeKey(samplerType));
}

namespace {

// GLSL.std.450 instruction numbers.
enum BuiltinsGlsl : uint32_t {
  glslFAbs = 4,
  glslSAbs = 5,
  glslFSign = 6,
  glslSSign = 7,
  glslAtan = 18,
  glslAtan2 = 25,
  glslDeterminant = 33,
  glslMatrixInverse = 34,
  glslFMin = 37,
  glslUMin = 38,
  glslSMin = 39,
  glslFMax = 40,
  glslUMax = 41,
  glslSMax = 42,
  glslFClamp = 43,
  glslUClamp = 44,
  glslSClamp = 45,
  glslFMix = 46,
  glslLength = 66,
  glslDistance = 67,
  glslCross = 68,
};

struct BuiltinsExtRow {
  std::string_view name;
  uint32_t instruction;
};

// Each row takes floats of one size and gives a result of that same type, which lets builtinsFloat
// handle them all in one place. A function whose result differs from its arguments, such as
// length, needs its own branch instead. The argument count is not kept here, so a new row taking
// more than one argument also needs the count expression in builtinsFloat extended.
constexpr BuiltinsExtRow builtinsExtTable[] = {
    {"round", 1},   {"roundEven", 2},    {"trunc", 3},   {"floor", 8},       {"ceil", 9},        {"fract", 10},
    {"radians", 11}, {"degrees", 12},    {"sin", 13},    {"cos", 14},        {"tan", 15},        {"asin", 16},
    {"acos", 17},   {"sinh", 19},        {"cosh", 20},   {"tanh", 21},       {"pow", 26},        {"exp", 27},
    {"log", 28},    {"exp2", 29},        {"log2", 30},   {"sqrt", 31},       {"inversesqrt", 32}, {"step", 48},
    {"smoothstep", 49}, {"normalize", 69}, {"reflect", 71},
};

// The pointer refers to the constant table and stays valid for the whole run; null means the name
// has no row.
const BuiltinsExtRow* builtinsFindExt(std::string_view name) {
  for (const BuiltinsExtRow& row : builtinsExtTable) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

void builtinsArgCount(const std::string& name, const std::vector<ShaderValue>& args, size_t wanted, int32_t line) {
  if (args.size() == wanted) return;
  fail(line, name + (wanted == 1 ? "() takes 1 argument" : "() takes " + std::to_string(wanted) + " arguments"));
}

// The parameters run float, uint, int, while BuiltinsCompareRow holds float, int, uint, so values
// cannot be copied across by position. A kind that is neither float nor uint takes the signed
// choice, which is right after unifyNumericArgs, as it yields just these three kinds.
uint32_t builtinsByKind(ScalarKind kind, uint32_t f, uint32_t u, uint32_t s) {
  return kind == scFloat ? f : kind == scUint ? u : s;
}

std::vector<uint32_t> builtinsIds(const std::vector<ShaderValue>& args) {
  std::vector<uint32_t> ids;
  for (const ShaderValue& a : args) ids.push_back(a.id);
  return ids;
}

bool builtinsIsBoolVector(const ShaderType& t) { return t.kind == scBool && isVectorType(t); }

// One comparison with its instruction for float, signed and unsigned operands. Equality uses the
// same integer instruction for both signs, but ordering cannot: the word 0xFFFFFFFF is -1 when
// signed and the largest value when unsigned.
struct BuiltinsCompareRow {
  std::string_view name;
  SpvOp f, s, u;
};

constexpr BuiltinsCompareRow builtinsCompareTable[] = {
    {"equal", spvOpFOrdEqual, spvOpIEqual, spvOpIEqual},
    {"notEqual", spvOpFOrdNotEqual, spvOpINotEqual, spvOpINotEqual},
    {"lessThan", spvOpFOrdLessThan, spvOpSLessThan, spvOpULessThan},
    {"lessThanEqual", spvOpFOrdLessThanEqual, spvOpSLessThanEqual, spvOpULessThanEqual},
    {"greaterThan", spvOpFOrdGreaterThan, spvOpSGreaterThan, spvOpUGreaterThan},
    {"greaterThanEqual", spvOpFOrdGreaterThanEqual, spvOpSGreaterThanEqual, spvOpUGreaterThanEqual},
};

// The rules that do not unify their arguments to float alone; nothing when the name has none.
std::optional<ShaderValue> builtinsSpecial(CodeGen& cg, const std::string& name, std::vector<ShaderValue>& args,
                                           int32_t line) {
  if (name == "atan") {
    // With a count other than 1 or 2 this call is certain to fail, and it is used for its message
    // alone.
    if (args.size() != 1 && args.size() != 2) builtinsArgCount(name, args, 1, line);
    const ShaderType t = unifyArgs(cg, args, scFloat, line, name);
    return emitExtInst(cg, args.size() == 1 ? glslAtan : glslAtan2, t, builtinsIds(args));
  }
  if (name == "abs" || name == "sign") {
    builtinsArgCount(name, args, 1, line);
    const ShaderType t = unifyNumericArgs(cg, args, line, name);
    // The extended set has signed and float forms of these two but no unsigned one, so a uint is
    // refused after the kinds are settled.
    if (t.kind == scUint) fail(line, name + "() of a " + typeName(t));
    const bool f = t.kind == scFloat;
    const uint32_t inst = name == "abs" ? (f ? glslFAbs : glslSAbs) : (f ? glslFSign : glslSSign);
    return emitExtInst(cg, inst, t, builtinsIds(args));
  }
  if (name == "min" || name == "max" || name == "clamp") {
    // The count is settled before unifying, so a wrong call is reported as such and not as a
    // mismatch of sizes.
    builtinsArgCount(name, args, name == "clamp" ? 3 : 2, line);
    const ShaderType t = unifyNumericArgs(cg, args, line, name);
    const uint32_t inst = name == "min"   ? builtinsByKind(t.kind, glslFMin, glslUMin, glslSMin)
                          : name == "max" ? builtinsByKind(t.kind, glslFMax, glslUMax, glslSMax)
                                          : builtinsByKind(t.kind, glslFClamp, glslUClamp, glslSClamp);
    return emitExtInst(cg, inst, t, builtinsIds(args));
  }
  for (const BuiltinsCompareRow& row : builtinsCompareTable) {
    if (row.name != name) continue;
    builtinsArgCount(name, args, 2, line);
    const ShaderType t = unifyNumericArgs(cg, args, line, name);
    if (t.rows == 1) fail(line, name + "() compares vectors");
    const SpvOp op = t.kind == scFloat ? row.f : t.kind == scUint ? row.u : row.s;
    // The result has one bool for each component and takes its size from the unified arguments,
    // not their kind.
    return emitValue(cg, op, shaderVector(scBool, t.rows), builtinsIds(args));
  }
  if (name == "determinant" || name == "inverse" || name == "transpose") {
    builtinsArgCount(name, args, 1, line);
    const ShaderType t = args[0].type;
    if (!isMatrixType(t)) fail(line, name + "() of a " + typeName(t));
    if (name == "transpose") {
      ShaderType r = t;
      // A matrix of 4 columns and 3 rows becomes one of 3 columns and 4 rows; OpTranspose requires
      // the result type to be exactly this swapped shape.
      std::swap(r.rows, r.columns);
      return emitValue(cg, spvOpTranspose, r, {args[0].id});
    }
    if (name == "determinant") return emitExtInst(cg, glslDeterminant, shaderScalar(scFloat), {args[0].id});
    return emitExtInst(cg, glslMatrixInverse, t, {args[0].id});
  }
  if (name == "not" || name == "any" || name == "all") {
    builtinsArgCount(name, args, 1, line);
    const ShaderType t = args[0].type;
    if (!builtinsIsBoolVector(t)) fail(line, name + "() of a " + typeName(t));
    if (name == "not") return emitValue(cg, spvOpLogicalNot, t, {args[0].id});
    // Both reduce the vector to a single bool, unlike not, which keeps the argument's type.
    return emitValue(cg, name == "any" ? spvOpAny : spvOpAll, shaderScalar(scBool), {args[0].id});
  }
  if (name == "floatBitsToInt" || name == "floatBitsToUint" || name == "intBitsToFloat" ||
      name == "uintBitsToFloat") {
    builtinsArgCount(name, args, 1, line);
    const ShaderType t = args[0].type;
    // The first letter is enough to tell the source kind, as the four names accepted above start
    // with f, f, i and u.
    const ScalarKind from = name[0] == 'f' ? scFloat : name[0] == 'i' ? scInt : scUint;
    const ScalarKind to = name == "floatBitsToInt" ? scInt : name == "floatBitsToUint" ? scUint : scFloat;
    // The kind must match exactly and is not converted, because a conversion would change the very
    // bits being asked for. With floats, 1.0 gives the int 1065353216, which is 0x3F800000.
    if (t.kind != from || t.columns != 0 || t.arrayLength != 0 || !t.samplerName.empty()) {
      fail(line, name + "() of a " + typeName(t));
    }
    return emitValue(cg, spvOpBitcast, shaderVector(to, t.rows), {args[0].id});
  }
  return std::nullopt;
}

// The rules whose arguments are all made floats of one size.
std::optional<ShaderValue> builtinsFloat(CodeGen& cg, const std::string& name, std::vector<ShaderValue>& args,
                                         int32_t line) {
  // Checks the count and unifies in one step. It captures args by reference, so the branches below
  // see the converted values afterwards.
  const auto unified = [&](size_t count) {
    builtinsArgCount(name, args, count, line);
    return unifyArgs(cg, args, scFloat, line, name);
  };
  // The type is found first: unifying replaces the arguments whose ids the instruction takes.
  if (name == "mix") {
    const ShaderType t = unified(3);
    // FMix wants all three operands in the result type, so a scalar weight has to be spread:
    // mix(a3, b3, 0.5) passes a weight of three components.
    return emitExtInst(cg, glslFMix, t, builtinsIds(args));
  }
  if (name == "length") {
    // The returned type is dropped because the length is one float whatever the size of the
    // argument; the call still matters for the conversion it makes.
    unified(1);
    return emitExtInst(cg, glslLength, shaderScalar(scFloat), builtinsIds(args));
  }
  if (name == "distance") {
    unified(2);
    return emitExtInst(cg, glslDistance, shaderScalar(scFloat), builtinsIds(args));
  }
  if (name == "cross") {
    const ShaderType t = unified(2);
    // Checked after unifying, so the test covers the size both arguments ended up with.
    if (t.rows != 3) fail(line, "cross() of a " + typeName(t));
    return emitExtInst(cg, glslCross, t, builtinsIds(args));
  }
  if (name == "dot") {
    const ShaderType t = unified(2);
    // OpDot accepts vectors only, so for two scalars the product is emitted directly, which is the
    // same value.
    const ShaderValue v = t.rows == 1 ? emitValue(cg, spvOpFMul, t, builtinsIds(args))
                                      : emitValue(cg, spvOpDot, shaderScalar(scFloat), builtinsIds(args));
    return markNoContraction(cg, v);
  }
  if (name == "mod") {
    const ShaderType t = unified(2);
    return markNoContraction(cg, emitValue(cg, spvOpFMod, t, builtinsIds(args)));
  }
  if (name == "isnan" || name == "isinf") {
    const ShaderType t = unified(1);
    return emitValue(cg, name == "isnan" ? spvOpIsNan : spvOpIsInf, shaderVector(scBool, t.rows), builtinsIds(args));
  }
  if (name == "dFdx" || name == "dFdy" || name == "fwidth") {
    builtinsArgCount(name, args, 1, line);
    // Derivatives come from neighbouring fragments and have no meaning in the vertex stage, so the
    // call is refused before any instruction is emitted for it.
    if (!cg.fragment) fail(line, name + "() in a vertex shader");
    const ShaderType t = unified(1);
    const SpvOp op = name == "dFdx" ? spvOpDPdx : name == "dFdy" ? spvOpDPdy : spvOpFwidth;
    return emitValue(cg, op, t, builtinsIds(args));
  }
  // Reached when no branch above has claimed the name. A row whose name is also handled above, or
  // in builtinsSpecial, would have no effect.
  if (const BuiltinsExtRow* row = builtinsFindExt(name)) {
    const size_t count = name == "pow" || name == "step" || name == "reflect" ? 2 : name == "smoothstep" ? 3 : 1;
    const ShaderType t = unified(count);
    return emitExtInst(cg, row->instruction, t, builtinsIds(args));
  }
  return std::nullopt;
}

}  // namespace

// Texture functions leave before the arguments are evaluated, since a sampler is a named symbol
// and not a value genExpr can be asked for here. For the others the arguments are evaluated once,
// left to right, and the two rule sets are tried in turn. Each returns nothing for a name it does
// not know, and does so before changing args, so the second starts from untouched values.
ShaderValue emitBuiltinCall(CodeGen& cg, const Expr& call) {
  const std::string& name = call.text;
  if (name == "texture" || name == "textureLod" || name == "texelFetch" || name == "textureSize") {
    return emitTextureCall(cg, call);
  }
  std::vector<ShaderValue> args;
  for (const ExprRef& a : call.children) args.push_back(genExpr(cg, *a));
  // Set after the arguments because a nested call moves cg.line to its own line; the instructions
  // emitted next belong to this call.
  cg.line = call.line;
  if (auto v = builtinsSpecial(cg, name, args, call.line)) return *v;
  if (auto v = builtinsFloat(cg, name, args, call.line)) return *v;
  fail(call.line, "the function '" + name + "' is not understood");
}

}  // namespace mirsel
