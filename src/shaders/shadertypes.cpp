// Shader types and the std140 layout of the uniform block.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "shaders/shadertypes_internal.h"

namespace mirsel {

namespace {

// Translates GLSL type names to ShaderType records and back, and places uniforms in the std140
// block. Names are looked up in two tables, one for a type's shape and one for its size and
// alignment in the block. layoutUniforms takes the declarations in order, asks uniformSizeAlign
// about each and carries a running byte offset.
struct NamedType {
  std::string_view name;
  ScalarKind kind;
  int32_t rows;
  int32_t columns;
};

constexpr NamedType kNamedTypes[] = {
    {"void", scVoid, 1, 0},   {"bool", scBool, 1, 0},   {"int", scInt, 1, 0},     {"uint", scUint, 1, 0},
    {"float", scFloat, 1, 0}, {"vec2", scFloat, 2, 0},  {"vec3", scFloat, 3, 0},  {"vec4", scFloat, 4, 0},
    {"ivec2", scInt, 2, 0},   {"ivec3", scInt, 3, 0},   {"ivec4", scInt, 4, 0},   {"uvec2", scUint, 2, 0},
    {"uvec3", scUint, 3, 0},  {"uvec4", scUint, 4, 0},  {"bvec2", scBool, 2, 0},  {"bvec3", scBool, 3, 0},
    {"bvec4", scBool, 4, 0},  {"mat2", scFloat, 2, 2},  {"mat3", scFloat, 3, 3},  {"mat4", scFloat, 4, 4},
};

struct Std140Rule {
  std::string_view names[3];
  int32_t size;
  int32_t alignment;
};

// A matrix is stored as columns of 16 bytes each, so mat3 takes 3 * 16 = 48. Types without a row,
// such as bool and the samplers, are refused as block members.
constexpr Std140Rule kStd140[] = {
    {{"float", "int", "uint"}, 4, 4},     {{"vec2", "ivec2", "uvec2"}, 8, 8},
    {{"vec3", "ivec3", "uvec3"}, 12, 16}, {{"vec4", "ivec4", "uvec4"}, 16, 16},
    {{"mat2", "", ""}, 32, 16},           {{"mat3", "", ""}, 48, 16},
    {{"mat4", "", ""}, 64, 16},
};

// Rounds a up to a multiple of b, for a >= 0 and b > 0: 20 and 16 give 35 / 16 * 16 = 32, while 16
// stays 16.
int64_t roundUp64(int64_t a, int64_t b) { return (a + b - 1) / b * b; }

}  // namespace

ShaderType parseTypeName(std::string_view name, int32_t line) {
  for (const NamedType& t : kNamedTypes)
    if (t.name == name) return ShaderType{t.kind, t.rows, t.columns, 0, 0, {}};
  // A sampler has the kind scVoid and is known only by its samplerName, which is why typeName
  // tests that field first.
  if (isSamplerType(name)) return ShaderType{scVoid, 1, 0, 0, 0, std::string(name)};
  fail(line, "type '" + std::string(name) + "'");
}

std::string typeName(const ShaderType& t) {
  std::string s;
  if (!t.samplerName.empty()) {
    s = t.samplerName;
  } else if (t.columns > 0) {
    // One number is enough, as the matrices in the table are square.
    s = "mat" + std::to_string(t.columns);
  } else if (t.rows > 1) {
    s = t.kind == scInt ? "ivec" : t.kind == scUint ? "uvec" : t.kind == scBool ? "bvec" : "vec";
    s += std::to_string(t.rows);
  } else {
    // Indexed by ScalarKind, so the order must follow the enum's values.
    static constexpr const char* kScalarNames[] = {"void", "bool", "int", "uint", "float"};
    s = t.kind <= scFloat ? kScalarNames[t.kind] : "float";
  }
  if (t.arrayLength >= 1) s += "[" + std::to_string(t.arrayLength) + "]";
  return s;
}

// Peels off one level per call: an array of mat3 gives mat3, then vec3, then float.
ShaderType elementType(const ShaderType& type) {
  ShaderType e = type;
  if (e.arrayLength > 0) {
    e.arrayLength = 0;
    e.arrayStride = 0;
  } else if (e.columns <= 0) {
    e.rows = 1;
  } else {
    e.columns = 0;
  }
  return e;
}

ScalarKind samplerScalarKind(std::string_view samplerName) {
  if (!samplerName.empty() && samplerName[0] == 'u') return scUint;
  if (!samplerName.empty() && samplerName[0] == 'i') return scInt;
  return scFloat;
}

SizeAlign uniformSizeAlign(std::string_view name, int32_t line) {
  for (const Std140Rule& r : kStd140)
    for (std::string_view n : r.names)
      if (!n.empty() && n == name) return {r.size, r.alignment};
  fail(line, "a uniform cannot be a " + std::string(name));
}

// For float a, vec3 b, float c[2]: a is at 0, b at 16 and ends at 28, c starts at 32 with stride
// 16 and ends at 64, which is also the block size.
UniformLayout layoutUniforms(const std::vector<GlobalDecl>& uniforms, const ConstTable& constants) {
  // Sizes run in 64 bits, so that a block past the 32-bit range is told apart and refused.
  constexpr int64_t kMaxBlock = std::numeric_limits<int32_t>::max();
  UniformLayout layout;
  int64_t offset = 0;
  for (const GlobalDecl& g : uniforms) {
    const SizeAlign sa = uniformSizeAlign(g.typeName, g.line);
    int64_t length = 0, stride = sa.size, size = sa.size;
    if (g.arraySize) {
      length = evalConstInt(*g.arraySize, constants);
      if (length < 1) fail(g.line, "the uniform '" + g.name + "' is an array of " + std::to_string(length));
      // Array elements are at least 16 bytes apart, so a float array has stride 16, not 4.
      stride = roundUp64(sa.size, 16);
      offset = roundUp64(offset, 16);
      size = length * stride;
    } else {
      offset = roundUp64(offset, sa.alignment);
    }
    // The 15 bytes leave room for the final rounding to 16, so blockSize and the casts below stay
    // within 32 bits.
    if (offset + size > kMaxBlock - 15)
      fail(g.line, "the uniform '" + g.name + "' makes the uniform block larger than 2 GiB");
    layout.members.push_back(UniformMember{g.name, g.typeName, int32_t(length), int32_t(offset), int32_t(stride), int32_t(size)});
    offset += size;
  }
  layout.blockSize = int32_t(roundUp64(offset, 16));
  return layout;
}

}  // namespace mirsel
