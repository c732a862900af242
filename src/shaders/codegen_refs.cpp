// Names, the built-in variables, references to storage, and stores through them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

// Searches from the innermost scope outwards and then the globals, so a local hides an outer
// variable of the same name. The result points into the tables of cg and dies with its scope, so
// copy the symbol before scopes are dropped or replaced.
const ShaderSymbol* lookupSymbol(const CodeGen& cg, std::string_view name) {
  for (auto it = cg.scopes.rbegin(); it != cg.scopes.rend(); ++it) {
    if (auto found = it->find(name); found != it->end()) return &found->second;
  }
  if (auto found = cg.globals.find(name); found != cg.globals.end()) return &found->second;
  return nullptr;
}

namespace {

// A row with vertex set belongs to vertex shaders, the others to fragment shaders; builtinVariable
// turns down a name used in the wrong stage.
struct RefsBuiltinRow {
  std::string_view name;
  bool vertex;
  ShaderType type;
  uint32_t storageClass;
  uint32_t builtIn;
};

const RefsBuiltinRow* refsFindBuiltin(std::string_view name) {
  static const RefsBuiltinRow rows[] = {
      {"gl_Position", true, shaderVector(scFloat, 4), spvStorageOutput, spvBuiltInPosition},
      {"gl_VertexID", true, shaderScalar(scInt), spvStorageInput, spvBuiltInVertexIndex},
      {"gl_InstanceID", true, shaderScalar(scInt), spvStorageInput, spvBuiltInInstanceIndex},
      {"gl_FragCoord", false, shaderVector(scFloat, 4), spvStorageInput, spvBuiltInFragCoord},
      {"gl_FrontFacing", false, shaderScalar(scBool), spvStorageInput, spvBuiltInFrontFacing},
      {"gl_FragDepth", false, shaderScalar(scFloat), spvStorageOutput, spvBuiltInFragDepth},
  };
  for (const RefsBuiltinRow& row : rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

// Declares the variable on first use and answers later calls from cg.builtins, so each built-in
// gets one variable and one entry in the interface list. A null row is dereferenced further down,
// so this relies on fail not returning.
ShaderSymbol builtinVariable(CodeGen& cg, const std::string& name, int32_t line) {
  if (auto it = cg.builtins.find(name); it != cg.builtins.end()) return it->second;
  const RefsBuiltinRow* row = refsFindBuiltin(name);
  if (!row) fail(line, "'" + name + "' is not declared");
  // Equal flags mean the wrong stage: a vertex row while compiling a fragment shader, or a
  // fragment row while compiling a vertex shader.
  if (row->vertex == cg.fragment) {
    fail(line, name + (cg.fragment ? " in a fragment shader" : " in a vertex shader"));
  }
  const uint32_t pointerType = pointerTypeId(cg, row->storageClass, row->type);
  const uint32_t var = allocId(cg);
  appendInstruction(cg, cg.declarations, spvOpVariable, {pointerType, var, row->storageClass});
  appendInstruction(cg, cg.annotations, spvOpDecorate, {var, spvDecorationBuiltIn, row->builtIn});
  // SPIR-V wants the entry point to list the input and output variables it uses; stageModuleWords
  // copies this list there.
  cg.interfaceIds.push_back(var);
  // Set by the first mention of the name, whether the shader reads or writes it.
  if (name == "gl_FragDepth") cg.depthWritten = true;
  ShaderSymbol symbol;
  symbol.type = row->type;
  symbol.pointerId = var;
  symbol.storageClass = row->storageClass;
  cg.builtins[name] = symbol;
  return symbol;
}

// A letter's place in its set is the component number, so "b" gives 2. The size is that of the
// vector the field applies to: ".z" of a vec2 fails because 2 >= 2. Repeated letters pass, since
// reading ".xx" is legal; checkAssignTarget refuses them for writes.
std::vector<uint32_t> swizzleIndices(const Expr& field, int32_t size) {
  static constexpr std::string_view sets[] = {"xyzw", "rgba", "stpq"};
  std::vector<uint32_t> indices;
  for (char c : field.text) {
    size_t index = std::string_view::npos;
    for (std::string_view set : sets) {
      if (index == std::string_view::npos) index = set.find(c);
    }
    if (index == std::string_view::npos) fail(field.line, "'." + field.text + "' is not understood");
    if (static_cast<int32_t>(index) >= size) {
      fail(field.line, "'." + field.text + "' of a vector of " + std::to_string(size));
    }
    indices.push_back(static_cast<uint32_t>(index));
  }
  if (indices.size() > 4) fail(field.line, "'." + field.text + "' names more than four components");
  return indices;
}

// Ignores ref.components, so a caller must resolve a swizzle first: refOfIndex gives up on one,
// and refOfField clears it before calling.
ShaderRef elementRef(CodeGen& cg, const ShaderRef& ref, uint32_t index) {
  const ShaderType element = elementType(ref.type);
  ShaderRef out;
  out.isReference = true;
  out.pointerId = accessChain(cg, ref.storageClass, element, ref.pointerId, index);
  out.type = element;
  out.storageClass = ref.storageClass;
  return out;
}

namespace {

// An empty reference means the name has no memory to point at, not an error; the caller decides
// whether that matters.
ShaderRef refOfName(CodeGen& cg, const Expr& expr) {
  const ShaderSymbol* found = lookupSymbol(cg, expr.text);
  ShaderSymbol builtin;
  if (!found) {
    if (expr.text.rfind("gl_", 0) != 0) return {};
    builtin = builtinVariable(cg, expr.text, expr.line);
    found = &builtin;
  }
  const ShaderSymbol symbol = *found;
  // Names without a usable pointer: those that stand for a value only, attributes whose variable
  // has another type than the declared one, and samplers.
  if (symbol.pointerId == 0 || symbol.readAs.rows != 0 || !symbol.type.samplerName.empty()) return {};
  ShaderRef ref;
  ref.isReference = true;
  ref.type = symbol.type;
  // A negative member index means the symbol has a variable of its own. Otherwise pointerId is
  // that of the whole uniform block, and an access chain has to step to the member.
  if (symbol.memberIndex < 0) {
    ref.pointerId = symbol.pointerId;
    ref.storageClass = symbol.storageClass;
  } else {
    ref.pointerId = accessChain(cg, spvStorageUniform, symbol.type, symbol.pointerId, intConstant(cg, symbol.memberIndex));
    ref.storageClass = spvStorageUniform;
  }
  return ref;
}

ShaderRef refOfIndex(CodeGen& cg, const Expr& expr) {
  const ShaderRef base = lvalueRef(cg, *expr.children[0]);
  // Picked components need not lie in order in memory, so no access chain can index into a swizzle
  // such as v.zyx[i].
  if (!base.isReference || !base.components.empty()) return {};
  const ShaderType& t = base.type;
  if (t.arrayLength == 0 && t.columns == 0 && t.rows == 1) fail(expr.line, "a " + typeName(t) + " has no elements");
  const ShaderValue index = convertKind(cg, genExpr(cg, *expr.children[1]), scInt, expr.line);
  if (!isScalarType(index.type)) fail(expr.line, "an index is a single number");
  checkConstantIndex(cg, t, index.id, expr.line);
  return elementRef(cg, base, index.id);
}

// Swizzles of swizzles are folded into one list over the original vector. For v.zyx.xy the base
// holds {2, 1, 0} and the new indices are {0, 1}, which map to {2, 1}.
ShaderRef refOfField(CodeGen& cg, const Expr& expr) {
  ShaderRef base = lvalueRef(cg, *expr.children[0]);
  if (!base.isReference) return {};
  if (!isVectorType(base.type)) fail(expr.line, "'." + expr.text + "' of a " + typeName(base.type));
  const int32_t size = base.components.empty() ? base.type.rows : static_cast<int32_t>(base.components.size());
  std::vector<uint32_t> indices = swizzleIndices(expr, size);
  if (!base.components.empty()) {
    for (uint32_t& i : indices) i = base.components[i];
  }
  // A single component becomes a plain pointer to that element, so a reference built here has
  // either no components or two to four of them.
  if (indices.size() == 1) {
    base.components.clear();
    return elementRef(cg, base, intConstant(cg, static_cast<int32_t>(indices[0])));
  }
  base.components = std::move(indices);
  return base;
}

}  // namespace

ShaderRef lvalueRef(CodeGen& cg, const Expr& expr) {
  switch (expr.kind) {
    case ekParen: return lvalueRef(cg, *expr.children[0]);
    case ekName: return refOfName(cg, expr);
    case ekIndex: return refOfIndex(cg, expr);
    case ekField: return refOfField(cg, expr);
    default: return {};
  }
}

ShaderValue loadRef(CodeGen& cg, const ShaderRef& ref, int32_t line) {
  if (ref.type.arrayStride > 0) fail(line, "an array of uniforms is read element by element");
  const ShaderValue whole = emitValue(cg, spvOpLoad, ref.type, {ref.pointerId});
  if (ref.components.empty()) return whole;
  // OpVectorShuffle takes two vectors; giving the same one twice lets indices below its size pick
  // from the first.
  std::vector<uint32_t> operands = {whole.id, whole.id};
  operands.insert(operands.end(), ref.components.begin(), ref.components.end());
  return emitValue(cg, spvOpVectorShuffle, shaderVector(ref.type.kind, static_cast<int32_t>(ref.components.size())),
                   operands);
}

// ---- Stores

ShaderRef checkAssignTarget(CodeGen& cg, const Expr& target, const std::string& description) {
  const ShaderRef ref = lvalueRef(cg, target);
  // SPIR-V numbers the storage classes UniformConstant, Input and Uniform below Output, so this
  // one comparison refuses samplers, inputs and uniforms.
  if (!ref.isReference || ref.storageClass < spvStorageOutput) {
    fail(target.line, description + " needs something that can be written to");
  }
  for (size_t i = 1; i < ref.components.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (ref.components[i] == ref.components[j]) fail(target.line, "a component is written twice");
    }
  }
  return ref;
}

// The type a value must already have when it is handed to storeToRef, which converts nothing.
ShaderType refValueType(const ShaderRef& ref) {
  if (ref.components.empty()) return ref.type;
  return shaderVector(ref.type.kind, static_cast<int32_t>(ref.components.size()));
}

void storeToRef(CodeGen& cg, const ShaderRef& ref, const ShaderValue& value) {
  if (ref.components.empty()) {
    emitPlain(cg, spvOpStore, {ref.pointerId, value.id});
    return;
  }
  // SPIR-V cannot store to scattered components, so the old vector is loaded, merged and stored
  // whole. Shuffle indices from n upwards pick from the new value. For v.zx = e on a vec3, the
  // components are {2, 0} and the picks are 4, 1, 3: x from e's second, y kept, z from e's first.
  const uint32_t n = static_cast<uint32_t>(ref.type.rows);
  const ShaderValue old = emitValue(cg, spvOpLoad, ref.type, {ref.pointerId});
  std::vector<uint32_t> operands = {old.id, value.id};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t pick = i;
    for (size_t j = 0; j < ref.components.size(); ++j) {
      if (ref.components[j] == i) {
        pick = n + static_cast<uint32_t>(j);
        break;
      }
    }
    operands.push_back(pick);
  }
  const ShaderValue merged = emitValue(cg, spvOpVectorShuffle, ref.type, operands);
  emitPlain(cg, spvOpStore, {ref.pointerId, merged.id});
}

ShaderValue extractElement(CodeGen& cg, const ShaderValue& value, uint32_t index) {
  if (index == 0 && constantValue(cg, value.id)) return value;
  return emitValue(cg, spvOpCompositeExtract, elementType(value.type), {value.id, index});
}

}  // namespace mirsel
