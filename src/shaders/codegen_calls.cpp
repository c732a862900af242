// Calls of the shader's own functions: which uniforms each function reaches, the choice among
// overloads, arguments passed by value, through copied temporaries or as samplers.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

// Gathers variable and function names into one set without telling them apart; globalsReached
// sorts them out later. Names are matched by text with no regard to scope, so a local that shares
// a uniform's name counts as a use of it. Null children are skipped.
void collectNames(const Expr& expr, std::set<std::string, std::less<>>& names) {
  if (expr.kind == ekName || expr.kind == ekCall) names.insert(expr.text);
  for (const ExprRef& c : expr.children) {
    if (c) collectNames(*c, names);
  }
}

// Walks every place an expression can hide in a statement, including array sizes and initialisers
// of declarations. A place left out would hide a uniform from globalsReached, and the function
// would not be handed its value.
void collectStatementNames(const std::vector<StmtRef>& statements, std::set<std::string, std::less<>>& names) {
  for (const StmtRef& s : statements) {
    if (!s) continue;
    for (const Declarator& d : s->decls) {
      if (d.arraySize) collectNames(*d.arraySize, names);
      if (d.init) collectNames(*d.init, names);
    }
    if (s->expr) collectNames(*s->expr, names);
    // The init part is itself a statement, so it is wrapped in a list of one to reuse this
    // function; a null one is skipped by the check at the top of the loop.
    if (s->init) collectStatementNames({s->init}, names);
    if (s->step) collectNames(*s->step, names);
    collectStatementNames(s->body, names);
    collectStatementNames(s->elseBody, names);
  }
}

// Finds the direct uses and calls of each function, then spreads uses from callee to caller until
// a pass adds nothing. If main calls a and a calls b, which reads uniform 3, then a and afterwards
// main receive 3. The sets only grow and the indices are finite, so this ends even for functions
// that call each other. Results are keyed by name, so overloads share one list, and a function
// that reaches no uniform has no entry.
std::map<std::string, std::vector<int32_t>, std::less<>> globalsReached(
    const std::map<std::string, int32_t, std::less<>>& globalIndex, const std::vector<FuncDecl>& functions) {
  std::set<std::string, std::less<>> functionNames;
  for (const FuncDecl& f : functions) functionNames.insert(f.name);
  std::map<std::string, std::set<int32_t>, std::less<>> uses;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> calls;
  for (const FuncDecl& f : functions) {
    std::set<std::string, std::less<>> names;
    collectStatementNames(f.body, names);
    for (const std::string& n : names) {
      // A name found among the globals is taken as a uniform and is not considered as a call as
      // well. Self calls are dropped since they add nothing.
      if (auto g = globalIndex.find(n); g != globalIndex.end()) {
        uses[f.name].insert(g->second);
      } else if (n != f.name && functionNames.count(n)) {
        calls[f.name].insert(n);
      }
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [caller, callees] : calls) {
      for (const std::string& callee : callees) {
        auto found = uses.find(callee);
        if (found == uses.end()) continue;
        const std::set<int32_t> reached = found->second;  // a copy: uses may grow below
        // The insert stands on the left of the || on purpose: with changed first, short-circuiting
        // would skip the remaining inserts once one had succeeded.
        for (int32_t g : reached) changed = uses[caller].insert(g).second || changed;
      }
    }
  }
  std::map<std::string, std::vector<int32_t>, std::less<>> result;
  // Copying from a set leaves each list ascending and free of duplicates, so the order of the
  // indices is the same on every run.
  for (const auto& [name, set] : uses) result[name] = std::vector<int32_t>(set.begin(), set.end());
  return result;
}

// The member number serves both as the index into uniformTypes and as the member index in the
// block, so the two must stay in the same order. The index is passed as a constant's id because an
// access chain takes ids, not literal numbers.
ShaderValue loadUniformMember(CodeGen& cg, int32_t member) {
  const ShaderType& t = cg.uniformTypes.at(static_cast<size_t>(member));
  const uint32_t pointer = accessChain(cg, spvStorageUniform, t, cg.uniformBlockVar, intConstant(cg, member));
  return emitValue(cg, spvOpLoad, t, {pointer});
}

// Samplers are passed by their pointer and not as loaded values, so the argument must lead to a
// symbol. Parentheses are looked through, making ((tex)) as good as tex. A copy of the symbol is
// returned.
ShaderSymbol samplerArgument(CodeGen& cg, const Expr& argument) {
  const Expr* e = &argument;
  while (e->kind == ekParen) e = e->children[0].get();
  if (e->kind != ekName) fail(e->line, "a sampler must be named where it is used");
  const ShaderSymbol* symbol = lookupSymbol(cg, e->text);
  if (!symbol || symbol->type.samplerName.empty()) fail(e->line, "'" + e->text + "' is not a sampler");
  return *symbol;
}

namespace {

bool callsIsWritten(const std::string& qualifier) { return qualifier == "out" || qualifier == "inout"; }

// One evaluated argument. Which members are filled follows from the parameter of the first
// overload with the right count: sampler alone, ref alone for out, both ref and value for inout,
// value alone otherwise.
struct CallsArgument {
  ShaderValue value;  // in and inout
  ShaderRef ref;      // out and inout
  ShaderSymbol sampler;
};

// How well an overload takes the evaluated arguments: 0 not at all, 1 with conversions, 2 exactly.
int callsMatch(const UserFunction& o, const UserFunction& first, const std::vector<CallsArgument>& args) {
  bool exact = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const ShaderParam& p = o.params[i];
    const ShaderParam& e = first.params[i];
    const bool sampler = !p.type.samplerName.empty();
    // The arguments were evaluated to suit the first overload, so one that wants a sampler or a
    // written target in a different position has nothing to read from and is ruled out.
    if (sampler != !e.type.samplerName.empty() || callsIsWritten(p.qualifier) != callsIsWritten(e.qualifier)) {
      return 0;
    }
    if (sampler) {
      if (args[i].sampler.type != p.type) return 0;
      continue;
    }
    // An out argument has no value, since it is never read before the call, so its type comes from
    // the target.
    const ShaderType a = p.qualifier == "out" ? refValueType(args[i].ref) : args[i].value.type;
    if (a == p.type) continue;
    // Written parameters must match exactly: the value also travels back, and int to float has no
    // implicit way back.
    if (callsIsWritten(p.qualifier) || !isImplicitConversion(a, p.type)) return 0;
    exact = false;
  }
  return exact ? 2 : 1;
}

// The caller's value of a uniform: what it received itself, or, outside any function (a global's
// initialiser), the member read from the block.
uint32_t callsUniformValue(CodeGen& cg, int32_t member) {
  if (auto it = cg.uniformValues.find(member); it != cg.uniformValues.end()) return it->second;
  return loadUniformMember(cg, member).id;
}

}  // namespace

// Arguments are evaluated once, before the overload is known, so their side effects and
// instructions appear a single time however many overloads are tried. Then the best match is
// chosen, written arguments are copied into temporaries, the call is emitted and the temporaries
// are copied back. The name must already be known in cg.userFunctions, or at() throws.
ShaderValue emitUserCall(CodeGen& cg, const Expr& call) {
  const std::string& name = call.text;
  const std::vector<UserFunction>& overloads = cg.userFunctions.at(name);
  const size_t n = call.children.size();
  const UserFunction* first = nullptr;
  for (const UserFunction& o : overloads) {
    if (o.paramCount == n) {
      first = &o;
      break;
    }
  }
  if (!first) {
    fail(call.line, name + "() is not given " + std::to_string(overloads.front().paramCount) + " arguments");
  }
  std::vector<CallsArgument> args(n);
  for (size_t i = 0; i < n; ++i) {
    const ShaderParam& p = first->params[i];
    const Expr& a = *call.children[i];
    if (!p.type.samplerName.empty()) {
      args[i].sampler = samplerArgument(cg, a);
    } else if (callsIsWritten(p.qualifier)) {
      args[i].ref = checkAssignTarget(cg, a, "'" + p.qualifier + " " + p.name + "'");
      // The value is taken here, in argument order, so a later argument that changes the same
      // variable does not alter what is passed.
      if (p.qualifier == "inout") args[i].value = loadRef(cg, args[i].ref, a.line);
    } else {
      args[i].value = genExpr(cg, a);
    }
  }
  const UserFunction* chosen = nullptr;
  int chosenMatch = 0;
  for (const UserFunction& o : overloads) {
    if (o.paramCount != n) continue;
    const int m = callsMatch(o, *first, args);
    // The strict comparison keeps the earliest declared overload on a tie. Given f(float) and
    // f(int), an int scores 1 and then 2, so f(int) wins despite its place.
    if (m > chosenMatch) {
      chosen = &o;
      chosenMatch = m;
    }
  }
  if (!chosen) fail(call.line, "no " + name + "() takes these arguments");
  cg.line = call.line;
  std::vector<uint32_t> operands = {chosen->id};
  // Zero marks an argument without a temporary; it cannot be mistaken for one because 0 is not a
  // valid SPIR-V id.
  std::vector<uint32_t> temporaries(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const ShaderParam& p = chosen->params[i];
    if (callsIsWritten(p.qualifier)) {
      // The callee writes through a pointer to a whole variable, which a target such as a swizzle
      // cannot supply, so it gets a temporary of the parameter's type.
      temporaries[i] = newFunctionVariable(cg, p.type);
      if (p.qualifier == "inout") emitPlain(cg, spvOpStore, {temporaries[i], args[i].value.id});
      operands.push_back(temporaries[i]);
    } else if (!p.type.samplerName.empty()) {
      operands.push_back(args[i].sampler.pointerId);
    } else {
      operands.push_back(coerce(cg, args[i].value, p.type, call.line, name + "()'s '" + p.name + "'").id);
    }
  }
  // The uniforms the callee reaches follow the declared arguments, in the order of its own list;
  // its parameters have to be laid out in the same order.
  for (int32_t u : chosen->uniforms) operands.push_back(callsUniformValue(cg, u));
  const ShaderValue result = emitValue(cg, spvOpFunctionCall, chosen->returnType, operands);
  cg.callEdges.emplace_back(cg.currentFunction, chosen->id);
  // Copied back left to right after the call, so if one variable is given to two out parameters,
  // the later one decides its final value.
  for (size_t i = 0; i < n; ++i) {
    if (!temporaries[i]) continue;
    const ShaderValue back = emitValue(cg, spvOpLoad, chosen->params[i].type, {temporaries[i]});
    storeToRef(cg, args[i].ref, back);
  }
  return result;
}

}  // namespace mirsel
