// One stage's module: the uniform block, samplers, inputs and outputs, global variables, the
// shader's functions, the entry function around its main, and the words in module order.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

namespace {

using StageIndexTable = std::map<std::string, int32_t, std::less<>>;

// SPIR-V puts the target before the decoration and its extra operands; the list is taken by value
// so that it can be extended here.
void stageDecorate(CodeGen& cg, uint32_t target, std::vector<uint32_t> operands) {
  operands.insert(operands.begin(), target);
  appendInstruction(cg, cg.annotations, spvOpDecorate, operands);
}

void stageMemberDecorate(CodeGen& cg, uint32_t structId, uint32_t member, std::vector<uint32_t> operands) {
  operands.insert(operands.begin(), {structId, member});
  appendInstruction(cg, cg.annotations, spvOpMemberDecorate, operands);
}

bool stageWholeNumbers(const ShaderType& t) { return t.kind == scInt || t.kind == scUint; }

// The block gets a member for every entry of uniformGlobals, even those this stage does not
// declare, so member numbers and offsets match result.uniforms. Only uniforms the stage declares
// get a name in cg.globals.
void stageUniformBlock(CodeGen& cg, const ParsedStage& stage, const std::vector<GlobalDecl>& uniformGlobals,
                       const CompiledShader& result, StageIndexTable& uniformIndex) {
  std::vector<uint32_t> memberIds;
  for (size_t j = 0; j < uniformGlobals.size(); ++j) {
    ShaderType t = parseTypeName(uniformGlobals[j].typeName, uniformGlobals[j].line);
    // Entry j of result.uniforms must describe uniformGlobals[j], so the layout has to be filled
    // in, in the same order, before this runs. A list that is too short makes at() throw.
    const UniformMember& m = result.uniforms.at(j);
    if (m.arrayLength >= 1) {
      t.arrayLength = m.arrayLength;
      t.arrayStride = m.stride;
    }
    // Both lists are indexed by member number; function parameters for uniforms look up their type
    // and name there by that number.
    cg.uniformTypes.push_back(t);
    cg.uniformNames.push_back(uniformGlobals[j].name);
    memberIds.push_back(typeId(cg, t));
  }
  const uint32_t s = allocId(cg);
  // OpTypeStruct takes its own id first, then the member types.
  memberIds.insert(memberIds.begin(), s);
  appendInstruction(cg, cg.declarations, spvOpTypeStruct, memberIds);
  stageDecorate(cg, s, {spvDecorationBlock});
  for (size_t j = 0; j < cg.uniformTypes.size(); ++j) {
    const uint32_t member = static_cast<uint32_t>(j);
    stageMemberDecorate(cg, s, member, {spvDecorationOffset, static_cast<uint32_t>(result.uniforms[j].offset)});
    // Arrays of matrices too: without the layout a driver may take rows for columns.
    if (cg.uniformTypes[j].columns > 0) {
      stageMemberDecorate(cg, s, member, {spvDecorationColMajor});
      // Each column starts 16 bytes after the one before it, so the columns of a mat3 lie at 0, 16
      // and 32.
      stageMemberDecorate(cg, s, member, {spvDecorationMatrixStride, 16});
    }
  }
  const uint32_t p = allocId(cg);
  appendInstruction(cg, cg.declarations, spvOpTypePointer, {p, spvStorageUniform, s});
  const uint32_t u = allocId(cg);
  appendInstruction(cg, cg.declarations, spvOpVariable, {p, u, spvStorageUniform});
  stageDecorate(cg, u, {spvDecorationDescriptorSet, 0});
  stageDecorate(cg, u, {spvDecorationBinding, 0});
  cg.uniformBlockVar = u;
  for (size_t j = 0; j < cg.uniformTypes.size(); ++j) {
    for (const GlobalDecl& g : stage.globals) {
      if (g.kind != gkUniform || g.name != cg.uniformNames[j]) continue;
      ShaderSymbol symbol;
      symbol.type = cg.uniformTypes[j];
      symbol.pointerId = u;
      symbol.storageClass = spvStorageUniform;
      symbol.memberIndex = static_cast<int32_t>(j);
      cg.globals[g.name] = symbol;
      // Arrays stay out of the index, so they are not handed to functions as values; code reaches
      // them through the block's pointer and reads single elements.
      if (symbol.type.arrayLength == 0) uniformIndex[g.name] = static_cast<int32_t>(j);
    }
  }
}

// A sampler's binding is its place in samplerGlobals, not its place in this stage. If the stage
// declares only the third entry, that one still gets binding 2 and the others get no variable.
void stageSamplers(CodeGen& cg, const ParsedStage& stage, const std::vector<GlobalDecl>& samplerGlobals) {
  for (size_t i = 0; i < samplerGlobals.size(); ++i) {
    for (const GlobalDecl& g : stage.globals) {
      if (g.kind != gkUniform || g.name != samplerGlobals[i].name) continue;
      if (g.arraySize) fail(g.line, "an array of samplers is not understood");
      const ShaderType t = parseTypeName(g.typeName, g.line);
      const uint32_t v = allocId(cg);
      const uint32_t pointer = pointerTypeId(cg, spvStorageUniformConstant, t);
      appendInstruction(cg, cg.declarations, spvOpVariable, {pointer, v, spvStorageUniformConstant});
      stageDecorate(cg, v, {spvDecorationDescriptorSet, 1});
      stageDecorate(cg, v, {spvDecorationBinding, static_cast<uint32_t>(i)});
      ShaderSymbol symbol;
      symbol.type = t;
      symbol.pointerId = v;
      symbol.storageClass = spvStorageUniformConstant;
      cg.globals[g.name] = symbol;
    }
  }
}

// The location of one input or output, recorded where the other stage and the backend read it.
int32_t stageLocation(const CodeGen& cg, const GlobalDecl& g, const ShaderType& t, CompiledShader& result,
                      OutputLocations& outputLocations, int32_t& fragmentOutputs) {
  // For attributes the location comes from the shader itself, and -1 stands for none given.
  if (!cg.fragment && g.kind == gkIn) {
    if (g.location == -1) fail(g.line, "the attribute '" + g.name + "' has no location");
    // The backend keeps the attribute locations in a set of 64.
    if (g.location < 0 || g.location > 63) {
      fail(g.line, "the attribute '" + g.name + "' is at location " + std::to_string(g.location) +
                       "; locations go from 0 to 63");
    }
    result.vertexInputs.push_back({g.name, g.typeName, g.location});
    return g.location;
  }
  if (!cg.fragment) {
    // Vertex outputs are numbered in the order they are declared: the first gets 0, the next 1.
    // The fragment stage finds them by name in this map, so the vertex stage must be compiled
    // first and with the same map.
    const int32_t location = static_cast<int32_t>(outputLocations.size());
    outputLocations[g.name] = location;
    return location;
  }
  if (g.kind == gkIn) {
    auto found = outputLocations.find(g.name);
    if (found == outputLocations.end()) fail(g.line, "the vertex shader gives no '" + g.name + "'");
    // Whole numbers cannot be interpolated across a triangle.
    if (stageWholeNumbers(t) && !g.flat) fail(g.line, "'" + g.name + "' holds whole numbers and must be flat");
    if (g.flat) result.flatInputs.push_back(g.name);
    return found->second;
  }
  int32_t location = g.location;
  // An output without a location is taken only as the first one, at 0. A later one fails even if 0
  // is free, while a later one with a location of its own, say 1, is fine.
  if (location == -1) {
    if (fragmentOutputs > 0) fail(g.line, "the output '" + g.name + "' has no location");
    location = 0;
  }
  ++fragmentOutputs;
  // Compares against the outputs already recorded. With the first output at the default 0, a
  // second one declared at 0 is caught here.
  for (const InterfaceVar& v : result.fragmentOutputs) {
    if (v.location == location) fail(g.line, "two outputs at location " + std::to_string(location));
  }
  result.fragmentOutputs.push_back({g.name, g.typeName, location});
  return location;
}

// The variables are made in declaration order, which also fixes the numbering of the vertex
// outputs in stageLocation.
void stageInterface(CodeGen& cg, const ParsedStage& stage, CompiledShader& result, OutputLocations& outputLocations) {
  int32_t fragmentOutputs = 0;
  for (const GlobalDecl& g : stage.globals) {
    if (g.kind != gkIn && g.kind != gkOut) continue;
    if (g.arraySize) fail(g.line, "an array cannot come into or go out of a shader");
    const ShaderType t = parseTypeName(g.typeName, g.line);
    if (t.columns > 0 || !t.samplerName.empty() || t.kind == scVoid || t.kind == scBool) {
      fail(g.line, "a " + typeName(t) + " cannot come into or go out of a shader");
    }
    const uint32_t storage = g.kind == gkIn ? spvStorageInput : spvStorageOutput;
    ShaderType variableType = t;
    ShaderSymbol symbol;
    // A signed attribute gets an unsigned variable, and readAs keeps the type the shader declared.
    // Since refOfName gives no reference for such a symbol, reading it has to go by readAs.
    if (!cg.fragment && g.kind == gkIn && t.kind == scInt) {
      variableType.kind = scUint;
      symbol.readAs = t;
    }
    const int32_t location = stageLocation(cg, g, t, result, outputLocations, fragmentOutputs);
    const uint32_t v = allocId(cg);
    const uint32_t pointer = pointerTypeId(cg, storage, variableType);
    appendInstruction(cg, cg.declarations, spvOpVariable, {pointer, v, storage});
    stageDecorate(cg, v, {spvDecorationLocation, static_cast<uint32_t>(location)});
    // Only values passed from the vertex to the fragment stage are interpolated; attributes and
    // fragment outputs get neither decoration. Flat wins over centroid, which has no meaning
    // without interpolation.
    const bool varying = (!cg.fragment && g.kind == gkOut) || (cg.fragment && g.kind == gkIn);
    if (varying && (stageWholeNumbers(t) || g.flat)) {
      stageDecorate(cg, v, {spvDecorationFlat});
    } else if (varying && g.centroid) {
      stageDecorate(cg, v, {spvDecorationCentroid});
    }
    cg.interfaceIds.push_back(v);
    symbol.type = variableType;
    symbol.pointerId = v;
    symbol.storageClass = storage;
    cg.globals[g.name] = symbol;
  }
}

// Globals other than the interface; the code of initialisers that are not constants is left in
// the function sections for the entry function.
void stageGlobalVariables(CodeGen& cg, const ParsedStage& stage) {
  // Goes in source order and enters each name only after its initialiser is generated, so an
  // initialiser can use the globals above it but not itself.
  for (const GlobalDecl& g : stage.globals) {
    if (g.kind != gkConst && g.kind != gkVar) continue;
    cg.line = g.line;
    ShaderType t = parseTypeName(g.typeName, g.line);
    if (!t.samplerName.empty()) fail(g.line, "a sampler must be a uniform");
    if (t.kind == scVoid) fail(g.line, "a variable cannot be void");
    if (g.arraySize) t.arrayLength = arrayLengthOf(cg, *g.arraySize, g.name, g.line);
    if (g.kind == gkConst && !g.init) fail(g.line, "the constant '" + g.name + "' has no value");
    ShaderSymbol symbol;
    symbol.type = t;
    if (g.init) {
      const ShaderValue v = coerce(cg, genExpr(cg, *g.init), t, g.line, "'" + g.name + "'");
      // Such a constant needs no storage: its uses take the value's id. An array gets a variable
      // even when constant, because an index known only at run time needs a pointer to step from.
      if (g.kind == gkConst && isConstant(cg, v.id) && t.arrayLength == 0) {
        symbol.valueId = v.id;
        cg.globals[g.name] = symbol;
        continue;
      }
      symbol.pointerId = allocId(cg);
      const uint32_t pointer = pointerTypeId(cg, spvStoragePrivate, t);
      // The initialiser operand of OpVariable must be a constant, so a computed value is stored by
      // code instead. That store lands in cg.blockWords, which compileStage puts aside for the
      // entry function.
      if (isConstant(cg, v.id)) {
        appendInstruction(cg, cg.declarations, spvOpVariable, {pointer, symbol.pointerId, spvStoragePrivate, v.id});
      } else {
        appendInstruction(cg, cg.declarations, spvOpVariable, {pointer, symbol.pointerId, spvStoragePrivate});
        emitPlain(cg, spvOpStore, {symbol.pointerId, v.id});
      }
    } else {
      symbol.pointerId = allocId(cg);
      const uint32_t pointer = pointerTypeId(cg, spvStoragePrivate, t);
      appendInstruction(cg, cg.declarations, spvOpVariable, {pointer, symbol.pointerId, spvStoragePrivate});
    }
    symbol.storageClass = spvStoragePrivate;
    cg.globals[g.name] = symbol;
  }
}

bool stageWritten(const std::string& qualifier) { return qualifier == "out" || qualifier == "inout"; }

// Declares every function, so that calls may name one defined further down. Gives, per definition
// in source order, its overload record's place in the table.
std::vector<std::pair<std::string, size_t>> stageDeclareFunctions(
    CodeGen& cg, const ParsedStage& stage, const std::map<std::string, std::vector<int32_t>, std::less<>>& reached) {
  // A place is a name and an index rather than a pointer, because the overload list may move its
  // records as it grows.
  std::vector<std::pair<std::string, size_t>> places;
  for (const FuncDecl& f : stage.functions) {
    cg.line = f.line;
    UserFunction uf;
    uf.id = allocId(cg);
    uf.line = f.line;
    uf.returnType = parseTypeName(f.returnType, f.line);
    if (!uf.returnType.samplerName.empty()) fail(f.line, "a function cannot return a sampler");
    for (const Param& p : f.params) {
      ShaderParam param{p.qualifier, p.name, parseTypeName(p.typeName, f.line)};
      if (param.type.kind == scVoid && param.type.samplerName.empty()) fail(f.line, "an argument cannot be void");
      if (p.arraySize) param.type.arrayLength = arrayLengthOf(cg, *p.arraySize, p.name, f.line);
      // Samplers go in as pointers to their uniform, out and inout parameters as pointers to
      // function memory, and all others by value. stageFunctionBody relies on the same split when
      // it sets up the symbols.
      if (!param.type.samplerName.empty()) {
        if (stageWritten(p.qualifier)) fail(f.line, "a sampler cannot be '" + p.qualifier + "'");
        uf.paramTypeIds.push_back(pointerTypeId(cg, spvStorageUniformConstant, param.type));
      } else if (stageWritten(p.qualifier)) {
        uf.paramTypeIds.push_back(pointerTypeId(cg, spvStorageFunction, param.type));
      } else {
        uf.paramTypeIds.push_back(typeId(cg, param.type));
      }
      uf.params.push_back(std::move(param));
    }
    uf.paramCount = uf.params.size();
    // The uniforms a function reaches become extra parameters by value, after the declared ones.
    // They are looked up by name, so overloads share one list. Every call must append the values
    // in this order, as stageEntryFunction does for main.
    if (auto it = reached.find(f.name); it != reached.end()) uf.uniforms = it->second;
    for (int32_t u : uf.uniforms) uf.paramTypeIds.push_back(typeId(cg, cg.uniformTypes.at(static_cast<size_t>(u))));
    uf.functionTypeId = functionTypeId(cg, uf.returnType, uf.paramTypeIds);
    if (f.name == "main" && (uf.paramCount != 0 || uf.returnType.kind != scVoid)) {
      fail(f.line, "main takes and returns nothing");
    }
    std::vector<UserFunction>& overloads = cg.userFunctions[f.name];
    for (const UserFunction& o : overloads) {
      // Overloads differ by the number or types of their parameters; another return type or
      // qualifier alone does not make a new one.
      bool same = o.paramCount == uf.paramCount;
      for (size_t i = 0; same && i < uf.paramCount; ++i) same = o.params[i].type == uf.params[i].type;
      if (same) fail(f.line, f.name + "() is written twice");
    }
    overloads.push_back(std::move(uf));
    places.emplace_back(f.name, overloads.size() - 1);
  }
  return places;
}

// Writes one finished function and empties the sections its body was written into.
void emitFunction(CodeGen& cg, uint32_t id, uint32_t functionType, const ShaderType& returnType,
                  const std::vector<uint32_t>& parameterWords) {
  appendInstruction(cg, cg.functions, spvOpFunction, {typeId(cg, returnType), id, spvFunctionControlNone, functionType});
  cg.functions.insert(cg.functions.end(), parameterWords.begin(), parameterWords.end());
  appendInstruction(cg, cg.functions, spvOpLabel, {allocId(cg)});
  // SPIR-V wants the function's variables at the start of its first block, which is why they are
  // collected apart from the code and written directly after the label.
  cg.functions.insert(cg.functions.end(), cg.functionVariables.begin(), cg.functionVariables.end());
  cg.functions.insert(cg.functions.end(), cg.blockWords.begin(), cg.blockWords.end());
  appendInstruction(cg, cg.functions, spvOpFunctionEnd, {});
  // The next function writes into the same two sections, so leftovers here would end up in its
  // body.
  cg.functionVariables.clear();
  cg.blockWords.clear();
}

// Forgets everything that belongs to the previous function. The cached uniform values matter most:
// they are ids of that function's parameters or loads, and using them elsewhere would make the
// module invalid. The code and variable sections are left as they are, so they must already be
// empty or be replaced by the caller.
void stageBeginFunction(CodeGen& cg, const ShaderType& returnType, uint32_t id) {
  cg.scopes.assign(1, ShaderSymbolTable{});
  cg.returnType = returnType;
  cg.blockTerminated = false;
  cg.currentFunction = id;
  cg.uniformValues.clear();
  cg.loops.clear();
}

// Works in the order of the function's type: declared parameters first, then the uniforms, then
// the body. The parameter instructions are collected apart because emitFunction must place them
// before the first label.
void stageFunctionBody(CodeGen& cg, const FuncDecl& f, const UserFunction& uf) {
  stageBeginFunction(cg, uf.returnType, uf.id);
  cg.line = f.line;
  std::vector<uint32_t> parameterWords;
  ShaderSymbolTable& scope = cg.scopes.back();
  for (size_t i = 0; i < uf.paramCount; ++i) {
    const ShaderParam& p = uf.params[i];
    const uint32_t id = allocId(cg);
    appendInstruction(cg, parameterWords, spvOpFunctionParameter, {uf.paramTypeIds[i], id});
    ShaderSymbol symbol;
    symbol.type = p.type;
    // For samplers and written parameters the incoming id is already a pointer, so reads and
    // writes reach the caller's memory directly.
    symbol.pointerId = id;
    symbol.storageClass = spvStorageFunction;
    if (!p.type.samplerName.empty()) {
      symbol.storageClass = spvStorageUniformConstant;
    } else if (!stageWritten(p.qualifier)) {
      // A copy of its own, so that assigning to the parameter leaves the caller's value alone.
      symbol.pointerId = newFunctionVariable(cg, p.type);
      emitPlain(cg, spvOpStore, {symbol.pointerId, id});
    }
    scope[p.name] = symbol;
  }
  for (size_t k = 0; k < uf.uniforms.size(); ++k) {
    const int32_t u = uf.uniforms[k];
    const uint32_t id = allocId(cg);
    // The uniforms' types follow the declared ones: with two parameters, the first uniform's type
    // is paramTypeIds[2].
    appendInstruction(cg, parameterWords, spvOpFunctionParameter, {uf.paramTypeIds[uf.paramCount + k], id});
    cg.uniformValues[u] = id;
    const std::string& name = cg.uniformNames[static_cast<size_t>(u)];
    // A parameter of the same name hides the uniform. The extra parameter is still declared above,
    // because the function type counts it.
    if (scope.count(name)) continue;
    ShaderSymbol symbol;
    symbol.type = cg.uniformTypes[static_cast<size_t>(u)];
    // Only the value is set and pointerId stays 0, so refOfName gives no reference and an
    // assignment to the uniform is refused.
    symbol.valueId = id;
    scope[name] = symbol;
  }
  for (const StmtRef& s : f.body) emitStatement(cg, *s);
  // Every block must end in a terminator. Falling off the end is a return in a void function;
  // elsewhere there is no value to give back, so the end is marked as never reached.
  if (!cg.blockTerminated) emitTerminator(cg, uf.returnType.kind == scVoid ? spvOpReturn : spvOpUnreachable, {});
  emitFunction(cg, uf.id, uf.functionTypeId, uf.returnType, parameterWords);
}

// SPIR-V allows no cycle among calls; GLSL no recursion.
void stageRefuseRecursion(const CodeGen& cg, const ParsedStage& stage,
                          const std::vector<std::pair<std::string, size_t>>& places) {
  // Needs the edges of all bodies, so it runs after the last of them is generated.
  std::map<uint32_t, std::set<uint32_t>> callees;
  for (const auto& [caller, callee] : cg.callEdges) callees[caller].insert(callee);
  for (size_t i = 0; i < stage.functions.size(); ++i) {
    // places runs parallel to stage.functions, so index i names the same function in both.
    const uint32_t start = cg.userFunctions.at(places[i].first)[places[i].second].id;
    std::set<uint32_t> seen;
    std::vector<uint32_t> work(callees[start].begin(), callees[start].end());
    while (!work.empty()) {
      const uint32_t f = work.back();
      work.pop_back();
      // Coming back to the start means a cycle through this function, direct or by way of others.
      if (f == start) fail(stage.functions[i].line, stage.functions[i].name + "() calls itself");
      // Without this, a cycle that does not include the start would go on for ever: from a, with a
      // calling b and b and c calling each other, the walk must stop. That cycle is reported when
      // the search starts at b or c.
      if (!seen.insert(f).second) continue;
      if (auto it = callees.find(f); it != callees.end()) work.insert(work.end(), it->second.begin(), it->second.end());
    }
  }
}

// Sets up what has to happen around the shader's main: first the global initialisers, then the
// starting depth, then the call, then the change to the depth range. It must follow the function
// bodies, as only they show whether gl_FragDepth is used.
uint32_t stageEntryFunction(CodeGen& cg, uint32_t mainId, const std::vector<int32_t>& mainUniforms,
                            std::vector<uint32_t> initVariables, std::vector<uint32_t> initCode) {
  const ShaderType voidType = shaderScalar(scVoid);
  stageBeginFunction(cg, voidType, 0);
  cg.line = 0;
  // These replace the sections, so the initialisers' stores come first in the entry block and main
  // sees the globals already set.
  cg.functionVariables = std::move(initVariables);
  cg.blockWords = std::move(initCode);
  const ShaderType f = shaderScalar(scFloat);
  // Looks in the table instead of calling builtinVariable, which would declare the depth output
  // for shaders that never name it.
  if (cg.fragment && cg.builtins.count("gl_FragDepth")) {
    // Paths that never write the depth keep the fragment's own.
    const ShaderSymbol coord = builtinVariable(cg, "gl_FragCoord", 0);
    const ShaderValue xyzw = emitValue(cg, spvOpLoad, coord.type, {coord.pointerId});
    const ShaderValue z = emitValue(cg, spvOpCompositeExtract, f, {xyzw.id, 2});
    emitPlain(cg, spvOpStore, {cg.builtins.at("gl_FragDepth").pointerId, z.id});
  }
  const uint32_t functionType = functionTypeId(cg, voidType, {});
  std::vector<uint32_t> operands = {mainId};
  // main declares no parameters, so its arguments are just the uniforms it reaches, in the order
  // stageDeclareFunctions gave them.
  for (int32_t u : mainUniforms) operands.push_back(loadUniformMember(cg, u).id);
  emitValue(cg, spvOpFunctionCall, voidType, operands);
  if (!cg.fragment) {
    // Clip-space depth from -w..w (the GL convention the shaders are written in) to 0..w.
    const ShaderSymbol position = builtinVariable(cg, "gl_Position", 0);
    const ShaderValue p = emitValue(cg, spvOpLoad, position.type, {position.pointerId});
    const ShaderValue z = emitValue(cg, spvOpCompositeExtract, f, {p.id, 2});
    const ShaderValue w = emitValue(cg, spvOpCompositeExtract, f, {p.id, 3});
    // Computes (z + w) * 0.5. With w = 2, a z of -2 becomes 0, 0 becomes 1 and 2 stays 2. It runs
    // after main has returned, so it works on the final position.
    const ShaderValue sum = emitValue(cg, spvOpFAdd, f, {z.id, w.id});
    const ShaderValue half = emitValue(cg, spvOpFMul, f, {sum.id, floatConstant(cg, 0x3F000000u)});
    // Points at component 2 alone, so x, y and w stay as main wrote them.
    const uint32_t target = accessChain(cg, spvStorageOutput, f, position.pointerId, intConstant(cg, 2));
    emitPlain(cg, spvOpStore, {target, half.id});
  }
  emitTerminator(cg, spvOpReturn, {});
  const uint32_t entry = allocId(cg);
  emitFunction(cg, entry, functionType, voidType, {});
  return entry;
}

// Puts the sections in the order SPIR-V prescribes: capabilities, imports, memory model, entry
// point, execution modes, annotations, declarations, functions.
std::vector<uint32_t> stageModuleWords(CodeGen& cg, uint32_t entry) {
  // The header holds the magic number, the version, the generator, the bound and a reserved word.
  // The bound must be greater than every id in use, so no id may be allocated after this line.
  std::vector<uint32_t> words = {spvMagic, spvVersion10, 0, cg.nextId, 0};
  appendInstruction(cg, words, spvOpCapability, {spvCapabilityShader});
  if (cg.imageQuery) appendInstruction(cg, words, spvOpCapability, {spvCapabilityImageQuery});
  std::vector<uint32_t> import = {cg.extInstSet};
  appendStringWords(import, "GLSL.std.450");
  appendInstruction(cg, words, spvOpExtInstImport, import);
  appendInstruction(cg, words, spvOpMemoryModel, {spvAddressingLogical, spvMemoryModelGlsl450});
  std::vector<uint32_t> entryPoint = {cg.fragment ? spvExecutionModelFragment : spvExecutionModelVertex, entry};
  appendStringWords(entryPoint, "main");
  entryPoint.insert(entryPoint.end(), cg.interfaceIds.begin(), cg.interfaceIds.end());
  appendInstruction(cg, words, spvOpEntryPoint, entryPoint);
  // By now cg.blockWords holds no code but the execution modes compileStage put there, which must
  // stand between the entry point and the annotations.
  for (const std::vector<uint32_t>* section : {&cg.blockWords, &cg.annotations, &cg.declarations, &cg.functions}) {
    words.insert(words.end(), section->begin(), section->end());
  }
  return words;
}

}  // namespace

// The order of steps matters: uniforms come before functions, whose extra parameters need their
// types; functions are declared before global initialisers and bodies, which may call them; and
// the entry function comes after the bodies. result and outputLocations carry data between the
// stages, so both calls must share them.
std::vector<uint32_t> compileStage(bool fragment, const ParsedStage& stage, const std::vector<GlobalDecl>& uniformGlobals,
                                   const std::vector<GlobalDecl>& samplerGlobals, const ConstTable& constants,
                                   uint8_t contractionMode, CompiledShader& result, OutputLocations& outputLocations) {
  CodeGen cg;
  cg.fragment = fragment;
  cg.noContraction = contractionMode;
  cg.constants = constants;
  std::set<std::string, std::less<>> declared;
  // Later steps enter globals by name, so a second declaration would silently replace the first.
  for (const GlobalDecl& g : stage.globals) {
    if (!declared.insert(g.name).second) fail(g.line, "'" + g.name + "' is declared twice");
  }
  StageIndexTable uniformIndex;
  if (!uniformGlobals.empty()) stageUniformBlock(cg, stage, uniformGlobals, result, uniformIndex);
  // Gives, per function name, the member numbers of the uniforms it needs; without any uniforms
  // the index is simply empty.
  const auto reached = globalsReached(uniformIndex, stage.functions);
  stageSamplers(cg, stage, samplerGlobals);
  stageInterface(cg, stage, result, outputLocations);

  const auto places = stageDeclareFunctions(cg, stage, reached);
  const auto mainFunctions = cg.userFunctions.find("main");
  if (mainFunctions == cg.userFunctions.end()) fail(0, "the shader has no main");
  // The first overload is the only one: a main with parameters is refused, and so is a second one
  // without.
  const uint32_t mainId = mainFunctions->second.front().id;

  stageGlobalVariables(cg, stage);
  std::vector<uint32_t> initVariables = std::move(cg.functionVariables);
  std::vector<uint32_t> initCode = std::move(cg.blockWords);
  // A moved-from vector has no promised content, so both are cleared before the first body is
  // written into them.
  cg.functionVariables.clear();
  cg.blockWords.clear();

  for (size_t i = 0; i < stage.functions.size(); ++i) {
    stageFunctionBody(cg, stage.functions[i], cg.userFunctions.at(places[i].first)[places[i].second]);
  }
  // A call may name a function further down, so a cycle cannot be ruled out while the bodies are
  // still being generated.
  stageRefuseRecursion(cg, stage, places);
  const auto mainReached = reached.find("main");
  const uint32_t entry = stageEntryFunction(cg, mainId, mainReached == reached.end() ? std::vector<int32_t>{}
                                                                                       : mainReached->second,
                                            std::move(initVariables), std::move(initCode));
  if (fragment) {
    // emitFunction has emptied cg.blockWords, so it can carry the execution modes to
    // stageModuleWords. They need the entry function's id and therefore cannot be written earlier.
    appendInstruction(cg, cg.blockWords, spvOpExecutionMode, {entry, spvExecutionModeOriginUpperLeft});
    if (cg.depthWritten) {
      // SPIR-V requires this mode of a shader that replaces the depth. The greater and less modes
      // add a promise about the direction of the change; any other layout text adds nothing.
      appendInstruction(cg, cg.blockWords, spvOpExecutionMode, {entry, spvExecutionModeDepthReplacing});
      if (stage.depthLayout == "greater") {
        appendInstruction(cg, cg.blockWords, spvOpExecutionMode, {entry, spvExecutionModeDepthGreater});
      } else if (stage.depthLayout == "less") {
        appendInstruction(cg, cg.blockWords, spvOpExecutionMode, {entry, spvExecutionModeDepthLess});
      }
    }
    result.writesDepth = cg.depthWritten ? 1 : 0;
  }
  return stageModuleWords(cg, entry);
}

}  // namespace mirsel
