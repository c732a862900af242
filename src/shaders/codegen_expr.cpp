// The expression dispatcher: each node kind goes to the routine that compiles it. Names, unary
// operators, selection of values, assignments and increments are compiled here.
#include <cstdint>
#include <string>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

namespace {

// Compiles one expression tree into SPIR-V instructions and hands back the id and type of its
// value. genExpr is the entry: it picks a routine by node kind, and those routines call it again
// for their operands, so instructions come out in evaluation order. CodeGen is the shared state
// that receives the instructions and the line for errors. Reads and writes of storage go through a
// ShaderRef, while results without storage are taken apart as plain values. Malformed expressions
// end in fail, which does not return.
ShaderValue exprName(CodeGen& cg, const Expr& e) {
  if (e.text == "true" || e.text == "false") {
    const ShaderType b = shaderScalar(scBool);
    return {scalarConstant(cg, b, e.text == "true" ? 1 : 0), b};
  }
  const ShaderSymbol* found = lookupSymbol(cg, e.text);
  // Declared names are looked up first, so a shader's own name hides a built-in one.
  const ShaderSymbol symbol = found ? *found : builtinVariable(cg, e.text, e.line);
  if (!symbol.type.samplerName.empty()) fail(e.line, "the sampler '" + e.text + "' is used as a value");
  if (symbol.pointerId == 0) return {symbol.valueId, symbol.type};
  // The value is stored under one type and read as another: it is loaded with the stored type,
  // then its bits are reinterpreted, not converted.
  if (symbol.readAs.rows != 0) {
    const ShaderValue stored = emitValue(cg, spvOpLoad, symbol.type, {symbol.pointerId});
    return emitValue(cg, spvOpBitcast, symbol.readAs, {stored.id});
  }
  return loadRef(cg, lvalueRef(cg, e), e.line);
}

ShaderValue exprNegate(CodeGen& cg, const ShaderValue& v, int32_t line) {
  const ShaderType& t = v.type;
  if ((t.kind != scInt && t.kind != scUint && t.kind != scFloat) || t.arrayLength > 0 || !t.samplerName.empty()) {
    fail(line, "'-' of a " + typeName(t));
  }
  // A constant stays a constant: a float gets its sign bit flipped, so 1.0 (0x3F800000) becomes
  // 0xBF800000 and 0.0 becomes -0.0. Integers wrap, so 5 becomes 0xFFFFFFFB and INT_MIN stays
  // itself.
  if (auto w = constantValue(cg, v.id)) {
    const uint32_t word = t.kind == scFloat ? *w ^ 0x80000000u : 0u - *w;
    return {scalarConstant(cg, t, word), t};
  }
  // SPIR-V negates scalars and vectors but not matrices, so a matrix is multiplied by -1.0
  // instead.
  if (t.columns > 0) {
    const ShaderValue minusOne{floatConstant(cg, 0xBF800000u), shaderScalar(scFloat)};
    return emitArithmetic(cg, "*", v, minusOne, line);
  }
  return emitValue(cg, t.kind == scFloat ? spvOpFNegate : spvOpSNegate, t, {v.id});
}

ShaderValue exprUnary(CodeGen& cg, const Expr& e) {
  const ShaderValue v = genExpr(cg, *e.children[0]);
  const ShaderType& t = v.type;
  if (e.text == "-") return exprNegate(cg, v, e.line);
  if (e.text == "~") {
    if ((t.kind != scInt && t.kind != scUint) || t.arrayLength > 0) fail(e.line, "'~' of a " + typeName(t));
    return emitValue(cg, spvOpNot, t, {v.id});
  }
  if (e.text == "!") {
    if (t != shaderScalar(scBool)) fail(e.line, "'!' of a " + typeName(t));
    return emitValue(cg, spvOpLogicalNot, t, {v.id});
  }
  if (e.text == "+") return v;
  fail(e.line, "'" + e.text + "'");
}

// "++" and "--" before or after their operand; the value is the new or the old one.
ShaderValue exprIncrement(CodeGen& cg, const Expr& e, bool prefix) {
  const std::string description = "'" + e.text + "'";
  // The reference is made once and serves both the load and the store, so side effects in the
  // target's index are not compiled twice.
  const ShaderRef ref = checkAssignTarget(cg, *e.children[0], description);
  const ShaderType t = refValueType(ref);
  if ((t.kind != scInt && t.kind != scUint && t.kind != scFloat) || t.columns != 0 || t.arrayLength != 0 ||
      !t.samplerName.empty()) {
    fail(e.line, description + " of a " + typeName(t));
  }
  const ShaderValue old = loadRef(cg, ref, e.line);
  const ShaderType scalar = shaderScalar(t.kind);
  // The one is a scalar even for a vector operand; emitArithmetic spreads it, so "++" on a
  // three-component vector adds 1 to each component.
  const ShaderValue one = oneOf(cg, scalar);
  const ShaderValue updated = emitArithmetic(cg, e.text == "++" ? "+" : "-", old, one, e.line);
  storeToRef(cg, ref, updated);
  // The old value is a result id, not storage, so it still holds the earlier number after the
  // store.
  return prefix ? updated : old;
}

ShaderValue exprAssign(CodeGen& cg, const Expr& e) {
  const std::string description = "'" + e.text + "'";
  const ShaderRef ref = checkAssignTarget(cg, *e.children[0], description);
  const ShaderType t = refValueType(ref);
  ShaderValue r = genExpr(cg, *e.children[1]);
  if (e.text != "=") {
    // The current value is read after the right side has run, so side effects there count: with x
    // = 1, "x += x++" reads 2 here, adds 1 and stores 3.
    const ShaderValue cur = loadRef(cg, ref, e.line);
    // Dropping the final "=" leaves the binary operator: "<<=" becomes "<<".
    r = emitBinary(cg, e.text.substr(0, e.text.size() - 1), cur, r, e.line);
  }
  // The operator may have widened the kind, as int with float gives float, so the result must be
  // brought back to the target's type before the store. The converted value is also the value of
  // the whole assignment.
  r = coerce(cg, r, t, e.line, description);
  storeToRef(cg, ref, r);
  return r;
}

ShaderValue exprField(CodeGen& cg, const Expr& e, const ShaderValue& base) {
  if (!isVectorType(base.type)) fail(e.line, "'." + e.text + "' of a " + typeName(base.type));
  const std::vector<uint32_t> indices = swizzleIndices(e, base.type.rows);
  if (indices.size() == 1) return extractElement(cg, base, indices[0]);
  // The shuffle takes two vectors and numbers their components in one run. Giving the base twice
  // keeps indices below its size within the first: ".zx" has the operands base, base, 2, 0.
  std::vector<uint32_t> operands = {base.id, base.id};
  operands.insert(operands.end(), indices.begin(), indices.end());
  return emitValue(cg, spvOpVectorShuffle, shaderVector(base.type.kind, static_cast<int32_t>(indices.size())), operands);
}

ShaderValue exprIndexValue(CodeGen& cg, const Expr& e, const ShaderValue& base) {
  const ShaderType& t = base.type;
  if (t.arrayLength == 0 && t.columns == 0 && t.rows == 1) fail(e.line, "a " + typeName(t) + " has no elements");
  const ShaderValue index = convertKind(cg, genExpr(cg, *e.children[1]), scInt, e.line);
  if (!isScalarType(index.type)) fail(e.line, "an index is a single number");
  if (auto k = constantValue(cg, index.id)) {
    // The check must come before the extract, which takes the index as an unsigned literal: -1
    // would become 0xFFFFFFFF.
    checkConstantIndex(cg, t, index.id, e.line);
    return emitValue(cg, spvOpCompositeExtract, elementType(t), {base.id, *k});
  }
  if (isVectorType(t)) return emitValue(cg, spvOpVectorExtractDynamic, elementType(t), {base.id, index.id});
  // A computed index into an array or matrix value goes through a temporary in memory.
  const uint32_t temp = newFunctionVariable(cg, t);
  // OpCompositeExtract takes literal indices only, so a computed one needs a pointer. The store
  // has to precede the load through the element's reference.
  emitPlain(cg, spvOpStore, {temp, base.id});
  ShaderRef ref;
  ref.isReference = true;
  ref.pointerId = temp;
  ref.type = t;
  ref.storageClass = spvStorageFunction;
  return loadRef(cg, elementRef(cg, ref, index.id), e.line);
}

ShaderValue exprSelection(CodeGen& cg, const Expr& e) {
  // Storage is tried first, so that one element can be read through a reference without compiling
  // the base as a whole value. The value path remains for bases such as a call's result.
  const ShaderRef ref = lvalueRef(cg, e);
  if (ref.isReference) return loadRef(cg, ref, e.line);
  const ShaderValue base = genExpr(cg, *e.children[0]);
  return e.kind == ekField ? exprField(cg, e, base) : exprIndexValue(cg, e, base);
}

ShaderValue exprCall(CodeGen& cg, const Expr& e) {
  // The order decides between equal names: a function of the shader wins over a constructor, and a
  // constructor over a built-in function.
  if (cg.userFunctions.count(e.text)) return emitUserCall(cg, e);
  if (isConstructorName(e.text)) {
    std::vector<ShaderValue> args;
    for (const ExprRef& a : e.children) args.push_back(genExpr(cg, *a));
    return emitConstructor(cg, e.text, args, e.line);
  }
  return emitBuiltinCall(cg, e);
}

ShaderValue exprArrayConstructor(CodeGen& cg, const Expr& e) {
  ShaderType t = parseTypeName(e.text, e.line);
  if (e.children.empty()) fail(e.line, "an array of nothing");
  std::vector<uint32_t> parts;
  for (const ExprRef& a : e.children) parts.push_back(coerce(cg, genExpr(cg, *a), t, e.line, "an element of the array").id);
  // Until here the type is that of one element, which each argument is coerced to; the length is
  // set after the loop so the arguments are not compared with an array type.
  t.arrayLength = static_cast<int32_t>(parts.size());
  // Compiling the arguments moved the line to theirs; it is put back for faults raised while the
  // array is built.
  cg.line = e.line;
  return composite(cg, t, parts);
}

ShaderValue exprBinary(CodeGen& cg, const Expr& e) {
  // A right operand with side effects may run only if the left one does not decide, which needs
  // branches. Otherwise both sides are computed and combined by one logical instruction.
  if ((e.text == "&&" || e.text == "||") && !isSideEffectFree(cg, *e.children[1])) {
    return emitShortCircuit(cg, e);
  }
  // Two statements fix the order, left before right; as arguments of one call, C++ could compile
  // them in either order.
  const ShaderValue l = genExpr(cg, *e.children[0]);
  const ShaderValue r = genExpr(cg, *e.children[1]);
  return emitBinary(cg, e.text, l, r, e.line);
}

}  // namespace

void checkConstantIndex(const CodeGen& cg, const ShaderType& type, uint32_t indexId, int32_t line) {
  const auto word = constantValue(cg, indexId);
  if (!word) return;
  // The outermost dimension is the one indexed: an array of 4 matrices allows 0 to 3 whatever the
  // size of the matrices, a matrix counts its columns, and a vector its components.
  const int32_t size = type.arrayLength > 0 ? type.arrayLength : type.columns > 0 ? type.columns : type.rows;
  const int32_t k = static_cast<int32_t>(*word);
  if (k < 0 || k >= size) fail(line, "the index " + std::to_string(k) + " is past the end of a " + typeName(type));
}

ShaderValue genExpr(CodeGen& cg, const Expr& expr) {
  const Expr* e = &expr;
  while (e->kind == ekParen) e = e->children[0].get();
  cg.line = e->line;
  switch (e->kind) {
    case ekName: return exprName(cg, *e);
    case ekNumber: return numberLiteral(cg, *e);
    case ekUnary:
      if (e->text == "++" || e->text == "--") return exprIncrement(cg, *e, true);
      return exprUnary(cg, *e);
    case ekPostfix: return exprIncrement(cg, *e, false);
    case ekBinary: return exprBinary(cg, *e);
    case ekAssign: return exprAssign(cg, *e);
    case ekSelect: return emitConditional(cg, *e);
    case ekCall: return exprCall(cg, *e);
    case ekArrayCtor: return exprArrayConstructor(cg, *e);
    case ekIndex:
    case ekField: return exprSelection(cg, *e);
    case ekComma:
      // The left side is compiled for its effects and its value dropped.
      genExpr(cg, *e->children[0]);
      return genExpr(cg, *e->children[1]);
    default: fail(e->line, "'" + e->text + "' is not understood here");
  }
}

}  // namespace mirsel
