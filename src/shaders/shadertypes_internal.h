// Shader types: the record every value of the code generator carries, GLSL type names both ways,
// and the std140 layout of the one uniform block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shaders/glsl_internal.h"
#include "shaders/shaders.h"

namespace mirsel {

enum ScalarKind : uint8_t { scVoid = 0, scBool = 1, scInt = 2, scUint = 3, scFloat = 4 };

struct ShaderType {
  ScalarKind kind = scVoid;
  int32_t rows = 1;         // components of a vector, rows of a matrix
  int32_t columns = 0;      // columns of a matrix, else 0
  int32_t arrayLength = 0;  // 0 when not an array
  int32_t arrayStride = 0;  // bytes between elements in the uniform block, else 0
  std::string samplerName;  // empty unless a sampler
  bool operator==(const ShaderType&) const = default;
};

ShaderType parseTypeName(std::string_view name, int32_t line);
std::string typeName(const ShaderType& type);
// The element of an array, else the column of a matrix, else the component of a vector.
ShaderType elementType(const ShaderType& type);
ScalarKind samplerScalarKind(std::string_view samplerName);

struct SizeAlign {
  int32_t size = 0;
  int32_t alignment = 0;
};
SizeAlign uniformSizeAlign(std::string_view typeName, int32_t line);

struct UniformLayout {
  std::vector<UniformMember> members;
  int32_t blockSize = 0;
};
// Lays the uniform declarations out in order; the table gives the names in array sizes.
UniformLayout layoutUniforms(const std::vector<GlobalDecl>& uniforms, const ConstTable& constants);

}  // namespace mirsel
