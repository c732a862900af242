// The conditional operator and the short-circuit forms of "&&" and "||": operands that may be
// skipped are evaluated only inside a branch unless they are free of side effects.
#include <cstdint>
#include <string>
#include <string_view>

#include "shaders/codegen_internal.h"

namespace mirsel {

namespace {

// Lists calls whose result depends on their arguments alone. A name left out merely costs a
// branch; a name with side effects put in would run even when its side is not chosen.
bool selectFreeCallName(std::string_view n) {
  static constexpr std::string_view names[] = {
      "int", "uint", "bool", "float", "vec2", "vec3", "vec4", "ivec2", "ivec3", "ivec4", "uvec2", "uvec3", "uvec4",
      "bvec2", "bvec3", "bvec4", "sin", "cos", "tan", "abs", "sign", "floor", "ceil", "fract", "round", "trunc",
      "min", "max", "clamp", "mix", "step", "smoothstep", "length", "distance", "dot", "cross", "normalize", "sqrt",
      "inversesqrt", "exp", "exp2", "radians", "degrees", "any", "all", "not"};
  for (std::string_view name : names) {
    if (name == n) return true;
  }
  return false;
}

bool selectChildrenFree(const CodeGen& cg, const Expr& e) {
  for (const ExprRef& c : e.children) {
    if (!isSideEffectFree(cg, *c)) return false;
  }
  return true;
}

const ShaderType selectBool = shaderScalar(scBool);

}  // namespace

// True means the expression may be evaluated even if its result is then thrown away.
bool isSideEffectFree(const CodeGen& cg, const Expr& e) {
  switch (e.kind) {
    case ekName:
    case ekNumber: return true;
    case ekUnary: return e.text != "++" && e.text != "--" && selectChildrenFree(cg, e);
    // Integer division by zero is undefined in SPIR-V, so "d != 0 ? n / d : 0" must go through
    // branches. Float division is treated the same, as the types are not known here.
    case ekBinary: return e.text != "/" && e.text != "%" && selectChildrenFree(cg, e);
    case ekSelect:
    case ekIndex:
    case ekField:
    case ekParen: return selectChildrenFree(cg, e);
    // A user function that shares a built-in's name may do anything, so it counts as having side
    // effects.
    case ekCall: return !cg.userFunctions.count(e.text) && selectFreeCallName(e.text) && selectChildrenFree(cg, e);
    // Kinds not named above go the careful way and get a branch.
    default: return false;
  }
}

// The result travels through a local variable instead of a phi. A side may contain branches of its
// own and end in another block than it began in, which a phi would have to name.
ShaderValue emitSelectBranches(CodeGen& cg, const ShaderValue& condition, const Expr& ifTrue, const Expr& ifFalse,
                               int32_t line) {
  const uint32_t t = allocId(cg);
  const uint32_t f = allocId(cg);
  const uint32_t m = allocId(cg);
  // SPIR-V requires the merge instruction directly before the conditional branch, so nothing may
  // be emitted between the two.
  emitPlain(cg, spvOpSelectionMerge, {m, spvSelectionControlNone});
  emitTerminator(cg, spvOpBranchConditional, {condition.id, t, f});
  emitLabel(cg, t);
  const ShaderValue a = genExpr(cg, ifTrue);
  if (a.type.kind == scVoid) fail(line, "'?:' of a " + typeName(a.type));
  // The type is known only once the first side is generated. The declaration still ends up at the
  // start of the function, because emitFunction writes the variables before the code.
  const uint32_t v = newFunctionVariable(cg, a.type);
  emitPlain(cg, spvOpStore, {v, a.id});
  emitTerminator(cg, spvOpBranch, {m});
  emitLabel(cg, f);
  const ShaderValue b = coerce(cg, genExpr(cg, ifFalse), a.type, line, "the two sides of '?:'");
  emitPlain(cg, spvOpStore, {v, b.id});
  emitTerminator(cg, spvOpBranch, {m});
  emitLabel(cg, m);
  return emitValue(cg, spvOpLoad, a.type, {v});
}

ShaderValue emitConditional(CodeGen& cg, const Expr& e) {
  const ShaderValue c = genExpr(cg, *e.children[0]);
  if (c.type != selectBool) fail(e.line, "'?' after a " + typeName(c.type));
  const Expr& ifTrue = *e.children[1];
  const Expr& ifFalse = *e.children[2];
  if (!isSideEffectFree(cg, ifTrue) || !isSideEffectFree(cg, ifFalse)) {
    return emitSelectBranches(cg, c, ifTrue, ifFalse, e.line);
  }
  ShaderValue a = genExpr(cg, ifTrue);
  ShaderValue b = genExpr(cg, ifFalse);
  // Numbers of equal size meet in a common kind, such as an int and a float; a vec2 beside a vec3
  // fails, and so does a bool beside a number.
  if (a.type != b.type) {
    const auto numeric = [](const ShaderType& t) {
      return (t.kind == scInt || t.kind == scUint || t.kind == scFloat) && t.arrayLength == 0 && t.columns == 0 &&
             t.samplerName.empty();
    };
    if (!numeric(a.type) || !numeric(b.type) || a.type.rows != b.type.rows) {
      fail(e.line, "the two sides of '?:': a " + typeName(a.type) + " and a " + typeName(b.type));
    }
    const ScalarKind k = arithmeticKind(a.type, b.type, "?:", e.line);
    a = convertKind(cg, a, k, e.line);
    b = convertKind(cg, b, k, e.line);
  }
  const ShaderType& t = a.type;
  // OpSelect in SPIR-V 1.0 does not take matrices or arrays.
  if (t.columns > 0 || t.arrayLength > 0 || !t.samplerName.empty() || t.kind == scVoid) {
    fail(e.line, "'?:' of a " + typeName(t));
  }
  // For a vector result the condition must be a bool vector of the same size, so a vec3 needs the
  // condition three times.
  const ShaderValue cond = splat(cg, c, t.rows);
  return emitValue(cg, spvOpSelect, t, {cond.id, a.id, b.id});
}

ShaderValue emitShortCircuit(CodeGen& cg, const Expr& e) {
  const ShaderValue l = genExpr(cg, *e.children[0]);
  if (l.type != selectBool) fail(e.line, "'" + e.text + "' of a " + typeName(l.type));
  const uint32_t v = newFunctionVariable(cg, selectBool);
  // Stored before the branch, this is already the answer when the right side is skipped: false for
  // "&&", true for "||".
  emitPlain(cg, spvOpStore, {v, l.id});
  const uint32_t r = allocId(cg);
  const uint32_t m = allocId(cg);
  emitPlain(cg, spvOpSelectionMerge, {m, spvSelectionControlNone});
  // "&&" goes on to the right side when the left is true, "||" when it is false; only the two
  // targets swap.
  if (e.text == "&&") {
    emitTerminator(cg, spvOpBranchConditional, {l.id, r, m});
  } else {
    emitTerminator(cg, spvOpBranchConditional, {l.id, m, r});
  }
  emitLabel(cg, r);
  const ShaderValue rv = genExpr(cg, *e.children[1]);
  if (rv.type != selectBool) fail(e.line, "'" + e.text + "' of a " + typeName(rv.type));
  emitPlain(cg, spvOpStore, {v, rv.id});
  emitTerminator(cg, spvOpBranch, {m});
  emitLabel(cg, m);
  return emitValue(cg, spvOpLoad, selectBool, {v});
}

}  // namespace mirsel
