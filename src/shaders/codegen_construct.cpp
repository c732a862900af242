// Constructors named by a scalar, vector or matrix type: vec4(v, 1.0), mat3(m4), float(b) ...
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

// Samplers and void are type names too, but no value can be built from them, so they must not be
// taken for constructors.
bool isConstructorName(std::string_view name) {
  return isScalarTypeName(name) || (isTypeName(name) && !isSamplerType(name) && name != "void");
}

namespace {

// Every component of a vector value, in order.
void constructAppendComponents(CodeGen& cg, const ShaderValue& v, std::vector<uint32_t>& out) {
  // A scalar has no parts to extract, so its own id is the component.
  if (v.type.rows == 1) {
    out.push_back(v.id);
    return;
  }
  for (int32_t i = 0; i < v.type.rows; ++i) out.push_back(extractElement(cg, v, static_cast<uint32_t>(i)).id);
}

// The index goes into the instruction as a literal number and not as a constant's id, as
// OpCompositeExtract requires, so j must be known when the code is generated.
ShaderValue constructColumn(CodeGen& cg, const ShaderValue& matrix, int32_t j) {
  return emitValue(cg, spvOpCompositeExtract, elementType(matrix.type), {matrix.id, static_cast<uint32_t>(j)});
}

// Keeps the part both matrices share and fills the rest from the identity. mat3(m4) takes the
// first three rows of the first three columns; mat4(m3) adds zeros and a one at column 3, row 3.
// The components are rebuilt one by one because the source columns may differ in length from the
// target's.
ShaderValue constructMatrixFromMatrix(CodeGen& cg, const ShaderType& t, const ShaderValue& src) {
  const ShaderType column = shaderVector(scFloat, t.rows);
  const uint32_t zero = floatConstant(cg, 0);
  const uint32_t one = floatConstant(cg, 0x3F800000u);
  std::vector<uint32_t> columns;
  for (int32_t j = 0; j < t.columns; ++j) {
    std::vector<uint32_t> parts;
    for (int32_t i = 0; i < t.rows; ++i) {
      if (j < src.type.columns && i < src.type.rows) {
        parts.push_back(extractElement(cg, constructColumn(cg, src, j), static_cast<uint32_t>(i)).id);
      } else {
        parts.push_back(i == j ? one : zero);
      }
    }
    columns.push_back(composite(cg, column, parts).id);
  }
  return composite(cg, t, columns);
}

ShaderValue constructMatrix(CodeGen& cg, const std::string& name, const ShaderType& t,
                            const std::vector<ShaderValue>& args, int32_t line) {
  const ShaderType column = shaderVector(scFloat, t.rows);
  std::vector<uint32_t> columns;
  if (args.size() == 1 && isScalarType(args[0].type)) {
    const ShaderValue s = convertKind(cg, args[0], scFloat, line);
    const uint32_t zero = floatConstant(cg, 0);
    for (int32_t j = 0; j < t.columns; ++j) {
      std::vector<uint32_t> parts(static_cast<size_t>(t.rows), zero);
      parts[static_cast<size_t>(j)] = s.id;
      columns.push_back(composite(cg, column, parts).id);
    }
    return composite(cg, t, columns);
  }
  // Only a matrix standing alone is resized this way; among other arguments it is flattened into
  // its components below.
  if (args.size() == 1 && isMatrixType(args[0].type)) return constructMatrixFromMatrix(cg, t, args[0]);
  const std::vector<uint32_t> parts = constructorComponents(cg, args, scFloat, line);
  // The count must match exactly, unlike in constructVector, where surplus components are dropped.
  if (parts.size() != static_cast<size_t>(t.rows * t.columns)) {
    fail(line, name + "() of " + std::to_string(parts.size()) + " values");
  }
  for (int32_t j = 0; j < t.columns; ++j) {
    // The list is cut column by column: for mat2(1, 2, 3, 4) the first column is (1, 2) and the
    // second (3, 4).
    const auto from = parts.begin() + j * t.rows;
    columns.push_back(composite(cg, column, std::vector<uint32_t>(from, from + t.rows)).id);
  }
  return composite(cg, t, columns);
}

// Tries the cheap forms first: one scalar spread, one vector converted or shortened, then pieces
// that fit exactly. What remains is flattened to single components.
ShaderValue constructVector(CodeGen& cg, const std::string& name, const ShaderType& t,
                            const std::vector<ShaderValue>& args, int32_t line) {
  const int32_t n = t.rows;
  if (args.size() == 1 && isScalarType(args[0].type)) return splat(cg, convertKind(cg, args[0], t.kind, line), n);
  if (args.size() == 1 && isVectorType(args[0].type)) {
    // A lone vector may be too long but not too short, since missing components are never made up.
    if (args[0].type.rows < n) fail(line, name + "() of a " + typeName(args[0].type));
    const ShaderValue v = convertKind(cg, args[0], t.kind, line);
    if (v.type.rows == n) return v;
    // OpVectorShuffle takes two vectors, so the same one is given twice. The indices 0 to n - 1
    // all fall within the first, so vec2(v4) picks 0 and 1.
    std::vector<uint32_t> operands = {v.id, v.id};
    for (int32_t i = 0; i < n; ++i) operands.push_back(static_cast<uint32_t>(i));
    return emitValue(cg, spvOpVectorShuffle, t, operands);
  }
  int64_t total = 0;
  bool scalarsAndVectors = true;
  for (const ShaderValue& a : args) {
    // Scalars and vectors have zero columns, which counts as one here so that their rows are still
    // added.
    total += static_cast<int64_t>(a.type.rows) * (a.type.columns > 0 ? a.type.columns : 1);
    scalarsAndVectors = scalarsAndVectors && (isScalarType(a.type) || isVectorType(a.type));
  }
  // A vector can be composed directly from scalars and shorter vectors, so vec4(v3, 1.0) needs two
  // operands and no extraction. Matrices cannot be used so and take the path below.
  if (total == n && scalarsAndVectors) {
    std::vector<uint32_t> parts;
    for (const ShaderValue& a : args) parts.push_back(convertKind(cg, a, t.kind, line).id);
    return composite(cg, t, parts);
  }
  const std::vector<uint32_t> parts = constructorComponents(cg, args, t.kind, line);
  if (parts.size() < static_cast<size_t>(n)) fail(line, name + "() of " + std::to_string(parts.size()) + " values");
  // Components beyond n are ignored: vec3(a2, b2) has four and uses a.x, a.y and b.x.
  return composite(cg, t, std::vector<uint32_t>(parts.begin(), parts.begin() + n));
}

}  // namespace

// Flattens all arguments into one list of scalar ids of the wanted kind, matrices column after
// column. The number of components is left for the caller to judge, as matrices and vectors have
// different rules.
std::vector<uint32_t> constructorComponents(CodeGen& cg, const std::vector<ShaderValue>& args, ScalarKind kind,
                                            int32_t line) {
  std::vector<uint32_t> out;
  for (const ShaderValue& a : args) {
    const ShaderType& t = a.type;
    if (t.arrayLength > 0 || !t.samplerName.empty() || t.kind == scVoid) {
      fail(line, "a " + typeName(t) + " in a constructor");
    }
    if (t.columns > 0) {
      for (int32_t j = 0; j < t.columns; ++j) {
        // Columns are taken out before converting because convertKind refuses a whole matrix when
        // the kind changes.
        constructAppendComponents(cg, convertKind(cg, constructColumn(cg, a, j), kind, line), out);
      }
    } else {
      constructAppendComponents(cg, convertKind(cg, a, kind, line), out);
    }
  }
  return out;
}

// Expects a name that isConstructorName accepts. Scalars are finished here, while matrices and
// vectors go to their own builders, told apart by the column count.
ShaderValue emitConstructor(CodeGen& cg, const std::string& name, const std::vector<ShaderValue>& args, int32_t line) {
  const ShaderType t = parseTypeName(name, line);
  if (args.empty()) fail(line, name + "() of nothing");
  if (isScalarType(t)) {
    if (args.size() > 1) fail(line, name + "() takes one value");
    ShaderValue v = args[0];
    if (v.type.columns > 0 || v.type.arrayLength > 0 || !v.type.samplerName.empty()) {
      fail(line, name + "() of a " + typeName(v.type));
    }
    // A vector gives its first component, so float(v3) is v3.x; extracting first means only that
    // component is converted.
    if (isVectorType(v.type)) v = extractElement(cg, v, 0);
    return convertKind(cg, v, t.kind, line);
  }
  if (t.columns > 0) return constructMatrix(cg, name, t, args, line);
  return constructVector(cg, name, t, args, line);
}

}  // namespace mirsel
