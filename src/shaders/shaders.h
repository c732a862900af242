// The shader compiler's entry: the vertex and fragment GLSL texts of one program become SPIR-V
// modules and the interface data the Vulkan backend builds its descriptor sets and pipeline from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"

namespace mirsel {

// A fault in a shader text. The message is "line N: ..." with the stage's name in front
// ("vertex shader, line 3: ..."), as a GL driver's compile log would tell it.
class GlslError : public ValueError {
 public:
  using ValueError::ValueError;
};

// One member of the uniform block both stages share, laid out by the std140 rules.
struct UniformMember {
  std::string name;
  std::string typeName;     // as declared
  int32_t arrayLength = 0;  // 0 when not an array
  int32_t offset = 0;       // bytes from the start of the block
  int32_t stride = 0;       // between array elements; the member's size when not an array
  int32_t size = 0;         // bytes the member occupies
};

struct SamplerInfo {
  std::string name;
  std::string typeName;
  int32_t binding = 0;  // its index among the samplers (descriptor set 1)
};

struct InterfaceVar {
  std::string name;
  std::string typeName;
  int32_t location = 0;
};

struct CompiledShader {
  std::vector<uint32_t> vertexWords;
  std::vector<uint32_t> fragmentWords;
  std::vector<UniformMember> uniforms;
  int32_t blockSize = 0;  // a multiple of 16; 0 without uniforms
  std::vector<SamplerInfo> samplers;
  std::vector<InterfaceVar> vertexInputs;
  std::vector<InterfaceVar> fragmentOutputs;
  int32_t writesDepth = 0;
  std::vector<std::string> flatInputs;
};

// Compiles both stages together: they share one uniform block, one sampler list and the locations
// that join the vertex outputs to the fragment inputs. Faults are GlslError; an overflow or a
// division by zero in a constant is OverflowError and a layout location that is not a decimal
// number is ValueError, both without a stage name. contractionMode 0 marks no result NoContraction.
CompiledShader compile(const std::string& vertexText, const std::string& fragmentText,
                       uint8_t contractionMode = 0);

}  // namespace mirsel
