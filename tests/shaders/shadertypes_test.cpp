// Shader types, their names, and the std140 layout of the uniform block, checked against
// glslang's reflection of the same members written as one std140 block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glsl_fault.h"
#include "glslang_oracle.h"
#include "shaders/glsl_internal.h"
#include "shaders/shaders.h"
#include "shaders/shadertypes_internal.h"

namespace mirsel {
namespace {

using glslangoracle::expectGlslangLayout;

// The 7 is an arbitrary line that has to come back in the message, which shows that the caller's
// line is passed on.
std::string typeFailure(const std::string& name) {
  return glslFault([&] { parseTypeName(name, 7); });
}

// Parsing a name and printing the type must give the same name back, which catches a type known in
// one direction only.
TEST(ShaderTypes, NamesBothWays) {
  for (const char* name : {"void", "bool", "int", "uint", "float", "vec2", "vec3", "vec4", "ivec2", "ivec3",
                           "ivec4", "uvec2", "uvec3", "uvec4", "bvec2", "bvec3", "bvec4", "mat2", "mat3", "mat4",
                           "sampler2D", "isampler2D", "usampler2D", "sampler2DArray", "isampler2DArray",
                           "usampler2DArray", "sampler2DMS"}) {
    EXPECT_TRUE(isTypeName(name)) << name;
    EXPECT_EQ(typeName(parseTypeName(name, 1)), name);
  }
  EXPECT_EQ(parseTypeName("mat3", 1), (ShaderType{scFloat, 3, 3, 0, 0, {}}));
  EXPECT_EQ(parseTypeName("uvec2", 1), (ShaderType{scUint, 2, 0, 0, 0, {}}));
  // A sampler keeps its whole name as text and has scVoid as its kind. What it returns when
  // sampled is worked out from the name by samplerScalarKind.
  EXPECT_EQ(parseTypeName("usampler2D", 1), (ShaderType{scVoid, 1, 0, 0, 0, "usampler2D"}));
  EXPECT_EQ(typeName(ShaderType{scInt, 3, 0, 0, 0, {}}), "ivec3");
  EXPECT_EQ(typeName(ShaderType{scFloat, 1, 0, 4, 16, {}}), "float[4]");
  EXPECT_EQ(typeName(ShaderType{scFloat, 2, 0, 3, 16, {}}), "vec2[3]");
  for (const char* bad : {"vec5", "mat2x3", "sampler3D", "isampler2DMS", "double", ""})
    EXPECT_EQ(typeFailure(bad), "line 7: type '" + std::string(bad) + "'");
  // The two differ only in the last number, which typeName does not print, so equal names do not
  // imply equal types.
  EXPECT_NE((ShaderType{scFloat, 1, 0, 4, 16, {}}), (ShaderType{scFloat, 1, 0, 4, 32, {}}));
}

// elementType removes one layer at a time: an array gives its element with the array numbers
// cleared, a matrix its column vector, a vector its scalar. A scalar comes back unchanged, so
// callers need no special case.
TEST(ShaderTypes, DerivedTypes) {
  const ShaderType floats4{scFloat, 1, 0, 4, 16, {}};
  EXPECT_EQ(elementType(floats4), (ShaderType{scFloat, 1, 0, 0, 0, {}}));
  EXPECT_EQ(elementType(parseTypeName("mat3", 1)), parseTypeName("vec3", 1));
  EXPECT_EQ(elementType(parseTypeName("bvec4", 1)), parseTypeName("bool", 1));
  EXPECT_EQ(elementType(parseTypeName("int", 1)), parseTypeName("int", 1));
  EXPECT_EQ(samplerScalarKind("usampler2DArray"), scUint);
  EXPECT_EQ(samplerScalarKind("isampler2D"), scInt);
  EXPECT_EQ(samplerScalarKind("sampler2DMS"), scFloat);
}

// Declares no uniforms, so the compiled block holds the vertex text's members alone.
const char* const kPlainFragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// The uniform block of a vertex text holding the declarations from its second line on.
CompiledShader blockOf(const std::string& declarations) {
  return compile("#version 330 core\n" + declarations + "\nvoid main() { gl_Position = vec4(0.0); }\n",
                 kPlainFragment);
}

// The rows mix members whose alignment leaves gaps with ones that fill them. In the first, a sits
// at 0, the vec3 moves up to 16 and ends at 28, and c fits right there, which gives 32 bytes. In
// the last, a[3] takes 48, b ends at 60, c fills 60 to 64, the four columns of d reach 128, and e
// ends at 132, padded to 144.
TEST(UniformLayout, MatchesGlslangStd140) {
  struct Case {
    const char* constants;
    const char* declarations;
    std::vector<int32_t> offsets;  // ours, as the rules give them
    int32_t blockSize;
  } cases[] = {
      {"", "uniform float a; uniform vec3 b; uniform float c;", {0, 16, 28}, 32},
      {"", "uniform float a[3]; uniform float b;", {0, 48}, 64},
      {"", "uniform mat3 m[2]; uniform float b;", {0, 96}, 112},
      {"", "uniform float a; uniform vec2 b;", {0, 8}, 16},
      {"", "uniform ivec3 i; uniform uint k; uniform uvec2 u; uniform ivec4 j; uniform int l; uniform uvec3 w;",
       {0, 12, 16, 32, 48, 64}, 80},
      {"const int N = 3;\n", "uniform float f; uniform vec2 v[N]; uniform mat2 m; uniform mat4 q; uniform vec4 z;",
       {0, 16, 64, 96, 160}, 176},
      {"const int N = 2;\n", "uniform vec3 a[N + 1], b; uniform float c; uniform mat2 d[N]; uniform int e;",
       {0, 48, 60, 64, 128}, 144},
  };
  for (const Case& c : cases) {
    const CompiledShader s = blockOf(std::string(c.constants) + c.declarations);
    std::vector<int32_t> offsets;
    for (const UniformMember& m : s.uniforms) offsets.push_back(m.offset);
    EXPECT_EQ(offsets, c.offsets) << c.declarations;
    EXPECT_EQ(s.blockSize, c.blockSize) << c.declarations;
    // The constants are passed separately because the generated text has to put them before its
    // block for sizes such as N + 1 to resolve.
    expectGlslangLayout(s, c.constants);
  }
  const CompiledShader mats = blockOf("uniform mat3 m[2]; uniform float a[3];");
  // Each mat3 column takes 16 bytes, so one matrix is 48 and two are 96. Array elements are also
  // spaced 16 apart, even floats, so a[3] takes 48.
  EXPECT_EQ(mats.uniforms[0].stride, 48);
  EXPECT_EQ(mats.uniforms[0].size, 96);
  EXPECT_EQ(mats.uniforms[1].stride, 16);
  EXPECT_EQ(mats.uniforms[1].size, 48);
  EXPECT_EQ(mats.uniforms[1].arrayLength, 3);
  const CompiledShader vec3 = blockOf("uniform vec3 v;");
  // Outside an array a vec3 is 12 bytes and not 16, which is what lets a following scalar share
  // its last slot.
  EXPECT_EQ(vec3.uniforms[0].stride, 12);
  EXPECT_EQ(vec3.uniforms[0].size, 12);
  EXPECT_EQ(vec3.uniforms[0].arrayLength, 0);
}

std::string layoutFailure(const std::string& declarations) {
  return glslFault([&] { blockOf(declarations); });
}

TEST(UniformLayout, RefusesWithoutAStageName) {
  struct Case {
    const char* declarations;
    const char* message;
  } cases[] = {
      {"\nuniform bool b;", "line 3: a uniform cannot be a bool"},
      {"uniform bvec2 b;", "line 2: a uniform cannot be a bvec2"},
      {"uniform float a[0];", "line 2: the uniform 'a' is an array of 0"},
      {"const int N = -2;\nuniform float a[N];", "line 3: the uniform 'a' is an array of -2"},
      {"uniform float a[M];", "line 2: 'M' has no value known here"},
      {"uniform mat4 m[33554431]; uniform vec4 x[4];",
       "line 2: the uniform 'x' makes the uniform block larger than 2 GiB"},
      {"uniform mat4 m[2147483647];", "line 2: the uniform 'm' makes the uniform block larger than 2 GiB"},
  };
  // The m and x row lands exactly on the limit: 33554431 matrices of 64 bytes make 2147483584, and
  // x adds 64 to reach 2147483648, one more than a signed 32-bit size can hold. The row with
  // 2147483647 matrices would wrap in 32-bit arithmetic.
  for (const Case& c : cases) EXPECT_EQ(layoutFailure(c.declarations), c.message) << c.declarations;
  // The largest block that still fits is laid out.
  const CompiledShader big = blockOf("uniform mat4 m[33554431];");
  EXPECT_EQ(big.blockSize, 2147483584);
}

}  // namespace
}  // namespace mirsel
