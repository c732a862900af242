// Statements of a function body: locals and their scopes, if, for with break and continue,
// return and discard, in the structured shapes SPIR-V asks for.
#include <cstdint>
#include <string>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

// Turns the statements of a function body into SPIR-V blocks. emitStatement picks a helper by the
// statement's kind, and helpers with nested bodies call it again, so control follows the syntax
// tree. They share state in cg: the stack of scopes, the stack of loops that break and continue
// branch to, and the flag telling whether the current block already has its terminator. The order
// of merge instructions, branches and labels is fixed, since a SPIR-V block ends in exactly one
// terminator.
int32_t arrayLengthOf(const CodeGen& cg, const Expr& size, const std::string& name, int32_t line) {
  const int32_t length = evalConstInt(size, cg.constants);
  // An array of no elements has no SPIR-V type; a negative length would wrap around.
  if (length < 1) fail(line, "'" + name + "' is an array of " + std::to_string(length));
  return length;
}

// Nothing is converted here: an int or a vector is refused, and only a scalar bool passes.
ShaderValue emitCondition(CodeGen& cg, const Expr& condition, const std::string& what) {
  const ShaderValue v = genExpr(cg, condition);
  if (v.type != shaderScalar(scBool)) {
    // Parentheses are peeled off so that the message names the line of the expression inside them.
    const Expr* e = &condition;
    while (e->kind == ekParen) e = e->children[0].get();
    fail(e->line, what + " asks a " + typeName(v.type));
  }
  return v;
}

void emitLocalDeclaration(CodeGen& cg, const Stmt& stmt) {
  for (const Declarator& d : stmt.decls) {
    ShaderType t = parseTypeName(stmt.typeName, stmt.line);
    if (t.kind == scVoid || !t.samplerName.empty()) fail(stmt.line, "a variable cannot be a " + typeName(t));
    if (d.arraySize) t.arrayLength = arrayLengthOf(cg, *d.arraySize, d.name, stmt.line);
    ShaderValue init;
    // The initialiser is generated before the name enters the scope, so in "float x = x" the
    // right-hand x cannot be the new variable.
    if (d.init) init = coerce(cg, genExpr(cg, *d.init), t, stmt.line, "'" + d.name + "'");
    const uint32_t var = newFunctionVariable(cg, t);
    if (d.init) emitPlain(cg, spvOpStore, {var, init.id});
    ShaderSymbol symbol;
    symbol.type = t;
    symbol.pointerId = var;
    symbol.storageClass = spvStorageFunction;
    cg.scopes.back()[d.name] = symbol;
  }
}

namespace {

void stmtList(CodeGen& cg, const std::vector<StmtRef>& list) {
  cg.scopes.emplace_back();
  for (const StmtRef& s : list) emitStatement(cg, *s);
  cg.scopes.pop_back();
}

void stmtBranchIfOpen(CodeGen& cg, uint32_t target) {
  if (!cg.blockTerminated) emitTerminator(cg, spvOpBranch, {target});
}

void stmtIf(CodeGen& cg, const Stmt& s) {
  const ShaderValue c = emitCondition(cg, *s.expr, "an if");
  const uint32_t t = allocId(cg);
  const uint32_t m = allocId(cg);
  // Zero is never a valid SPIR-V id, so it can mean "no else"; the false edge then goes straight
  // to the merge block.
  const uint32_t e = s.elseBody.empty() ? 0 : allocId(cg);
  emitPlain(cg, spvOpSelectionMerge, {m, spvSelectionControlNone});
  emitTerminator(cg, spvOpBranchConditional, {c.id, t, e ? e : m});
  emitLabel(cg, t);
  stmtList(cg, s.body);
  // A body that ended in return, break or discard has its terminator already, and a second one
  // would make the block invalid.
  stmtBranchIfOpen(cg, m);
  if (e) {
    emitLabel(cg, e);
    stmtList(cg, s.elseBody);
    stmtBranchIfOpen(cg, m);
  }
  // This label is needed even when both branches left early, because OpSelectionMerge names it.
  emitLabel(cg, m);
}

void stmtFor(CodeGen& cg, const Stmt& s) {
  // This outer scope keeps the init variable visible to the condition, the step and the body, and
  // ends with the loop.
  cg.scopes.emplace_back();
  if (s.init) emitStatement(cg, *s.init);
  const uint32_t h = allocId(cg);
  const uint32_t c = allocId(cg);
  const uint32_t b = allocId(cg);
  const uint32_t k = allocId(cg);
  const uint32_t x = allocId(cg);
  emitTerminator(cg, spvOpBranch, {h});
  emitLabel(cg, h);
  emitPlain(cg, spvOpLoopMerge, {x, k, spvLoopControlNone});
  emitTerminator(cg, spvOpBranch, {c});
  // The condition has a block of its own, so the header holds only the merge instruction and its
  // branch.
  emitLabel(cg, c);
  if (s.expr) {
    const ShaderValue cond = emitCondition(cg, *s.expr, "a for");
    emitTerminator(cg, spvOpBranchConditional, {cond.id, b, x});
  } else {
    emitTerminator(cg, spvOpBranch, {b});
  }
  emitLabel(cg, b);
  cg.loops.push_back({x, k});
  stmtList(cg, s.body);
  cg.loops.pop_back();
  stmtBranchIfOpen(cg, k);
  // The step belongs to the continue target, so it runs after continue as well as after a body
  // that reaches its end.
  emitLabel(cg, k);
  if (s.step) genExpr(cg, *s.step);
  emitTerminator(cg, spvOpBranch, {h});
  emitLabel(cg, x);
  cg.scopes.pop_back();
}

void stmtReturn(CodeGen& cg, const Stmt& s) {
  const bool isVoid = cg.returnType.kind == scVoid;
  if (s.expr) {
    if (isVoid) fail(s.line, "a value is returned from a void function");
    const ShaderValue v = coerce(cg, genExpr(cg, *s.expr), cg.returnType, s.line, "what is returned");
    emitTerminator(cg, spvOpReturnValue, {v.id});
    return;
  }
  if (!isVoid) fail(s.line, "nothing is returned from a function that returns a " + typeName(cg.returnType));
  emitTerminator(cg, spvOpReturn, {});
}

}  // namespace

void emitStatement(CodeGen& cg, const Stmt& s) {
  cg.line = s.line;
  switch (s.kind) {
    case stExpr: genExpr(cg, *s.expr); break;
    case stIf: stmtIf(cg, s); break;
    case stFor: stmtFor(cg, s); break;
    case stReturn: stmtReturn(cg, s); break;
    case stBreak:
      if (cg.loops.empty()) fail(s.line, "break outside a loop");
      emitTerminator(cg, spvOpBranch, {cg.loops.back().merge});
      break;
    case stContinue:
      if (cg.loops.empty()) fail(s.line, "continue outside a loop");
      emitTerminator(cg, spvOpBranch, {cg.loops.back().continueTarget});
      break;
    case stDiscard:
      // SPIR-V allows OpKill only in fragment shaders.
      if (!cg.fragment) fail(s.line, "discard in a vertex shader");
      emitTerminator(cg, spvOpKill, {});
      break;
    case stBlock: stmtList(cg, s.body); break;
    case stDecl: emitLocalDeclaration(cg, s); break;
    case stEmpty: break;
  }
}

}  // namespace mirsel
