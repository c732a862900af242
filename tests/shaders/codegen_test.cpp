// The first half of the code generator, through whole modules that spirv-val accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "glsl_fault.h"
#include "shaders/codegen_internal.h"
#include "spirv_harness.h"

namespace mirsel {

namespace {

using spvharness::Checked;
using spvharness::GenHarness;

// The fallback word lets a caller go on after a failed lookup: EXPECT_TRUE records the failure
// without leaving the function, and value_or avoids reading an empty optional. ASSERT_TRUE could
// not be used here, because it needs a function that returns void.
uint32_t codegenWord(const CodeGen& cg, const ShaderValue& v) {
  const auto w = constantValue(cg, v.id);
  EXPECT_TRUE(w.has_value()) << "not a scalar constant";
  return w.value_or(0xDEADBEEFu);
}

// Floats are compared by bit pattern, so infinities, signed zeros and a last-place rounding error
// are told apart exactly; 1.0f gives 0x3F800000.
uint32_t codegenFloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// The opcode of the block instruction whose result is id (0 when none).
uint32_t codegenOpcodeOf(const CodeGen& cg, uint32_t id) {
  // Each instruction starts with a word holding its length in the high 16 bits and its opcode in
  // the low 16, so adding the length reaches the next one.
  const std::vector<uint32_t>& w = cg.blockWords;
  for (size_t at = 0; at < w.size(); at += w[at] >> 16) {
    const uint32_t op = w[at] & 0xFFFF;
    // With a result type in word 1, the result id stands in word 2. OpStore holds the stored value
    // there, so without its exclusion a lookup could report the store instead of the instruction
    // that made the value. The length test comes first and keeps the read of word 2 inside the
    // instruction.
    if ((w[at] >> 16) >= 3 && op != spvOpStore && op != spvOpLabel && w[at + 2] == id) return op;
    // A zero length would leave the walk at the same word forever.
    if ((w[at] >> 16) == 0) break;
  }
  return 0;
}

// A line without a space comes back whole, since npos + 1 wraps to 0.
std::string codegenLastOperand(const std::string& line) { return line.substr(line.rfind(' ') + 1); }

// The log and the disassembly are streamed only when the check fails. An argument that is a call,
// such as h.check(), runs once on success and again for each streamed part on failure.
#define EXPECT_VALID(c) EXPECT_TRUE((c).valid) << (c).log << "\n" << (c).dis

}  // namespace

// Asks twice for the same types and constants and expects the same ids, then checks the finished
// module, since SPIR-V forbids declaring a non-aggregate type twice.
TEST(CodegenBuilder, DeclaresEachTypeAndConstantOnce) {
  GenHarness h;
  const uint32_t vec4 = typeId(h.cg, shaderVector(scFloat, 4));
  EXPECT_EQ(typeId(h.cg, shaderVector(scFloat, 4)), vec4);
  // Equal bits are not enough to share a constant: the int 7 and the uint 7 have the same word but
  // different types, so each needs its own id.
  EXPECT_NE(intConstant(h.cg, 7), uintConstant(h.cg, 7));
  EXPECT_NE(intConstant(h.cg, 1), floatConstant(h.cg, 0x3F800000u));
  const ShaderValue one{floatConstant(h.cg, 0x3F800000u), shaderScalar(scFloat)};
  const ShaderValue s1 = splat(h.cg, one, 3);
  EXPECT_EQ(splat(h.cg, one, 3).id, s1.id);
  EXPECT_TRUE(isConstant(h.cg, s1.id));
  // The stride is a decoration on the array type's id, so it has to be part of what identifies the
  // type. If a float[3] with stride 16 shared its id with the unstrided one, both would carry the
  // decoration.
  ShaderType strided = shaderScalar(scFloat);
  strided.arrayLength = 3;
  strided.arrayStride = 16;
  const uint32_t a = typeId(h.cg, strided);
  EXPECT_EQ(typeId(h.cg, strided), a);
  strided.arrayStride = 0;
  EXPECT_NE(typeId(h.cg, strided), a);
  for (const char* name : {"sampler2D", "isampler2D", "usampler2D", "sampler2DArray", "isampler2DArray",
                           "usampler2DArray", "sampler2DMS", "isampler2DArray"}) {
    typeId(h.cg, parseTypeName(name, 1));
  }
  const Checked c = h.check();
  EXPECT_VALID(c);
  // The float comes before the vector made of it.
  EXPECT_LT(c.dis.find("OpTypeFloat 32"), c.dis.find("OpTypeVector %float 4"));
  // The first and the last position agree when the text occurs a single time.
  EXPECT_EQ(c.dis.find("OpTypeVector %float 4"), c.dis.rfind("OpTypeVector %float 4"));
  // Searches the whole disassembly, because types, constants and decorations stand outside the
  // function body.
  const auto count = [&](const std::string& s) {
    int n = 0;
    for (size_t at = c.dis.find(s); at != std::string::npos; at = c.dis.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("OpConstant %int 7"), 1);
  EXPECT_EQ(count("OpConstant %uint 7"), 1);
  EXPECT_EQ(count("ArrayStride 16"), 1);
  // Eight names were given, but isampler2DArray is among them twice, which leaves seven image
  // types. The numbers after 2D in the lines below are depth, arrayed, multisampled and sampled,
  // in that order.
  EXPECT_EQ(count("OpTypeImage"), 7);
  EXPECT_EQ(count("OpTypeImage %int 2D 0 1 0 1 Unknown"), 1);   // isampler2DArray: arrayed
  EXPECT_EQ(count("OpTypeImage %float 2D 0 0 1 1 Unknown"), 1);  // sampler2DMS: multisampled
  EXPECT_EQ(count("OpTypeImage %uint 2D 0 0 0 1 Unknown"), 1);
}

// Covers two rules of the block being written: constant composites add nothing to it, and code
// that follows a terminator gets a new block with its own label.
TEST(CodegenBuilder, CompositesAndBlocksAfterATerminator) {
  GenHarness h;
  h.locals({{"x", "float"}, {"v", "vec2"}});
  const ShaderValue constant = h.gen("vec2(1.0, 2.0)");
  EXPECT_TRUE(isConstant(h.cg, constant.id));
  // An expression made only of constants becomes a declaration, so no instruction has reached the
  // block yet.
  EXPECT_TRUE(h.cg.blockWords.empty());
  h.gen("vec2(x, 2.0)");
  // A vector constant of constant vectors is declared from their scalars.
  const ShaderValue nested = h.gen("vec4(vec2(1.0, 2.0), vec2(3.0, 4.0))");
  EXPECT_TRUE(isConstant(h.cg, nested.id));
  // SPIR-V allows no instruction between a terminator and the next label. The assignment and the
  // sum that follow the two returns must therefore each open a block first.
  emitTerminator(h.cg, spvOpReturn, {});
  h.gen("x = 1.0");
  emitTerminator(h.cg, spvOpReturn, {});
  // Read before the sum is generated, this is the next id to be handed out; the new block and the
  // load of x take ids ahead of the sum.
  const uint32_t label = h.cg.nextId;
  const ShaderValue sum = h.gen("x + 1.0");
  EXPECT_LT(label, sum.id);
  EXPECT_EQ(codegenOpcodeOf(h.cg, sum.id), spvOpFAdd);
  const Checked c = h.check();
  EXPECT_VALID(c);
  EXPECT_EQ(c.count("OpCompositeConstruct %v2float"), 1);
  EXPECT_EQ(c.count("OpConstantComposite %v4float"), 0);  // the constants are declarations
  EXPECT_NE(c.dis.find("OpConstantComposite %v4float %float_1 %float_2 %float_3 %float_4"), std::string::npos);
  const std::vector<std::string> tail = c.lines("Op");
  ASSERT_GE(tail.size(), 4u);
  // Each later search starts at the first return, which proves the order return, label, store and
  // ignores the label of the first block.
  const size_t ret = c.body.find("OpReturn");
  ASSERT_NE(ret, std::string::npos);
  EXPECT_LT(ret, c.body.find("OpLabel", ret));
  EXPECT_LT(c.body.find("OpLabel", ret), c.body.find("OpStore", ret));
  // One label for the first block and one for each of the two blocks opened after a return.
  EXPECT_EQ(c.count("OpLabel"), 3);
}

// The length field of an instruction has 16 bits, so at most 65535 words fit. Here 70000 parts
// plus opcode word, type and result make 70003, which would be cut to 4467 and derail every reader
// of the module.
TEST(CodegenBuilder, AnInstructionTooLongToEncodeEndsTheStage) {
  GenHarness h;
  h.local("x", "float");
  const ShaderValue x = h.gen("x");
  std::vector<uint32_t> parts(70000, x.id);
  ShaderType big = shaderScalar(scFloat);
  // The array length matches the number of parts, so the size is the only thing that can be
  // refused.
  big.arrayLength = 70000;
  EXPECT_EQ(glslFault([&] { composite(h.cg, big, parts); }), "line 1: too many values for one instruction");
}

// One expression with the kind and the raw 32-bit word it must fold to; negative ints and floats
// are given as their bit patterns.
struct CodegenConstCase {
  const char* text;
  ScalarKind kind;
  uint32_t word;
};

TEST(CodegenConvert, ConstantConversionsAndLiteralsFold) {
  // Floats out of range clamp to the last float that fits: int(5.0e9) gives 2147483520, which is
  // 2^31 - 128, and uint(5.0e9) gives 2^32 - 256. A negative float becomes 0 as a uint, while int
  // to uint keeps the bits. Hex literals keep their low 32 bits, so 0x100000001 is 1. A float
  // literal too large becomes infinity and one too small becomes zero.
  const CodegenConstCase cases[] = {
      {"int(3.7)", scInt, 3},
      {"int(-3.7)", scInt, static_cast<uint32_t>(-3)},
      {"int(5.0e9)", scInt, 2147483520u},
      {"uint(5.0e9)", scUint, 4294967040u},
      {"int(-5.0e9)", scInt, 0x80000000u},
      {"uint(-1.0)", scUint, 0},
      {"uint(-1)", scUint, 0xFFFFFFFFu},
      {"float(-1)", scFloat, codegenFloatBits(-1.0f)},
      {"float(0xFFFFFFFFu)", scFloat, codegenFloatBits(4294967296.0f)},
      {"float(true)", scFloat, 0x3F800000u},
      {"bool(0.0)", scBool, 0},
      {"bool(-0.0)", scBool, 0},
      {"bool(2u)", scBool, 1},
      {"int(false)", scInt, 0},
      {"0x10", scInt, 16},
      {"0x10u", scUint, 16},
      {"0XffU", scUint, 255},
      {"0xFFFFFFFF", scInt, 0xFFFFFFFFu},
      {"0x100000001", scInt, 1},
      {"0x123456789abcdef01", scInt, 0xabcdef01u},
      {"1e3", scFloat, codegenFloatBits(1000.0f)},
      {"2f", scFloat, codegenFloatBits(2.0f)},
      {".5", scFloat, codegenFloatBits(0.5f)},
      {"7u", scUint, 7},
      {"2147483647", scInt, 0x7FFFFFFFu},
      {"4294967295u", scUint, 0xFFFFFFFFu},
      {"1e39", scFloat, 0x7F800000u},
      {"1e-50", scFloat, 0},
      {"1.4e-45", scFloat, 1},  // the smallest subnormal
      // Just above the midpoint of 1 and the next float: read through double it would land on the
      // midpoint and round to even, down to 1.
      {"1.00000005960464477550", scFloat, 0x3F800001u},
  };
  for (const CodegenConstCase& k : cases) {
    // A new harness for each case makes the empty block below prove that this very text emitted no
    // instruction.
    GenHarness h;
    const ShaderValue v = h.gen(k.text);
    EXPECT_EQ(v.type, shaderScalar(k.kind)) << k.text;
    EXPECT_EQ(codegenWord(h.cg, v), k.word) << k.text;
    EXPECT_TRUE(h.cg.blockWords.empty()) << k.text;
    EXPECT_VALID(h.check());
  }
  // Decimal literals do not wrap as hex ones do: 4294967296u and 2147483648 are each one past the
  // largest value and are refused. The message quotes the whole text, so a bad suffix or a second
  // point stays part of the same token.
  for (const char* bad : {"1.0u", "1uu", "4294967296u", "2147483648", "0x", "0xu", "1.0.0", "1ef"}) {
    GenHarness h;
    EXPECT_EQ(h.fault(bad), std::string("line 1: '") + bad + "' is not a number");
  }
}

TEST(CodegenConvert, NaNBecomesZeroAsAnInteger) {
  GenHarness h;
  // The NaN is built from its bits and handed straight to the conversion, so the test depends on
  // no expression that yields one.
  const ShaderValue nan{floatConstant(h.cg, 0x7FC00000u), shaderScalar(scFloat)};
  EXPECT_EQ(codegenWord(h.cg, convertKind(h.cg, nan, scInt, 1)), 0u);
  EXPECT_EQ(codegenWord(h.cg, convertKind(h.cg, nan, scUint, 1)), 0u);
  // The bool conversion asks whether the value differs from zero, and NaN does. This agrees with
  // the unordered comparison emitted for values that are not constant.
  EXPECT_EQ(codegenWord(h.cg, convertKind(h.cg, nan, scBool, 1)), 1u);
}

TEST(CodegenConvert, ValuesAreConvertedByOneInstruction) {
  GenHarness h;
  h.locals({{"v", "vec3"}, {"b", "bool"}, {"i", "int"}, {"u", "uint"}, {"f", "float"}});
  const ShaderValue bv = h.gen("bvec3(v)");
  EXPECT_EQ(bv.type, shaderVector(scBool, 3));
  // The last two entries convert without being asked: an int is accepted where a float or a uint
  // is wanted. The faults below show that uint to int and float to int have to be written out.
  h.genAll({"float(b)", "float(i)", "float(u)", "uint(i)", "int(u)", "int(f)", "uint(f)", "ivec3(bvec3(v))",
            "f = i", "u = i"});
  EXPECT_EQ(h.fault("i = 2.5"), "line 1: '=': a float where a int is wanted");
  EXPECT_EQ(h.fault("i = u"), "line 1: '=': a uint where a int is wanted");
  EXPECT_EQ(h.fault("v = vec2(1.0)"), "line 1: '=': a vec2 where a vec3 is wanted");
  // The module is checked after the three faults, so a refused assignment must not leave anything
  // behind that makes it invalid.
  const Checked c = h.check();
  EXPECT_VALID(c);
  // One comparison for each bvec3(v), on its own and inside ivec3(bvec3(v)).
  EXPECT_EQ(c.count("OpFUnordNotEqual %v3bool"), 2);
  EXPECT_EQ(c.count("OpSelect %float"), 1);
  EXPECT_EQ(c.count("OpSelect %v3int"), 1);
  // float(i) and the implicit conversion in f = i.
  EXPECT_EQ(c.count("OpConvertSToF"), 2);
  EXPECT_EQ(c.count("OpConvertUToF"), 1);
  // uint(i), int(u) and u = i: between the two integer kinds the bits stay as they are.
  EXPECT_EQ(c.count("OpBitcast"), 3);
  EXPECT_EQ(c.count("OpConvertFToS"), 1);
  EXPECT_EQ(c.count("OpConvertFToU"), 1);
}

TEST(CodegenNames, BuiltInsBelongToTheirStage) {
  GenHarness vertex(false);
  EXPECT_EQ(vertex.fault("\ngl_FragCoord"), "line 2: gl_FragCoord in a vertex shader");
  EXPECT_EQ(vertex.fault("gl_FragDepth"), "line 1: gl_FragDepth in a vertex shader");
  EXPECT_EQ(vertex.fault("gl_FrontFacing"), "line 1: gl_FrontFacing in a vertex shader");
  EXPECT_EQ(vertex.fault("gl_PointSize"), "line 1: 'gl_PointSize' is not declared");
  vertex.genAll({"gl_Position = vec4(0.0)", "gl_Position.x = 1.0", "gl_VertexID + gl_InstanceID"});
  const Checked v = vertex.check();
  EXPECT_VALID(v);
  EXPECT_EQ(v.dis.find("BuiltIn Position"), v.dis.rfind("BuiltIn Position"));
  // Position, VertexID and InstanceID. The built-ins refused above have added nothing, and the
  // second use of gl_Position reuses the first variable.
  EXPECT_EQ(vertex.cg.interfaceIds.size(), 3u);

  GenHarness fragment;
  EXPECT_EQ(fragment.fault("gl_Position"), "line 1: gl_Position in a fragment shader");
  EXPECT_EQ(fragment.fault("gl_VertexID"), "line 1: gl_VertexID in a fragment shader");
  EXPECT_EQ(fragment.fault("gl_InstanceID"), "line 1: gl_InstanceID in a fragment shader");
  // The flag is still clear after the refused names and is set by the assignment to gl_FragDepth
  // below.
  EXPECT_FALSE(fragment.cg.depthWritten);
  fragment.genAll({"gl_FragDepth = gl_FragCoord.z", "gl_FrontFacing"});
  EXPECT_TRUE(fragment.cg.depthWritten);
  EXPECT_EQ(fragment.fault("gl_FragCoord = vec4(0.0)"), "line 1: '=' needs something that can be written to");
  // The module states depth replacing itself once it writes the depth.
  std::vector<uint32_t> words = fragment.module();
  EXPECT_FALSE(spvharness::checkWords(words).dis.empty());
}

TEST(CodegenNames, ReferencesReachElementsAndComponents) {
  GenHarness h;
  // The second list gives array lengths, with 0 for a plain uniform: uColor is a single vec4 and
  // uWeights has three floats.
  h.uniforms({{"uColor", "vec4"}, {"uWeights", "float"}}, {0, 3});
  h.locals({{"v", "vec3"}, {"m", "mat3"}, {"f", "float"}});
  const ShaderValue w = h.gen("uWeights[2]");
  EXPECT_EQ(w.type, shaderScalar(scFloat));
  h.genAll({"uColor", "uColor", "v.zyx.y = 3.0", "m[1][2] = 1.0"});
  const Checked c = h.check();
  EXPECT_VALID(c);
  // uWeights[2]: one chain to the member, one to the element, one load of a float.
  EXPECT_EQ(c.count("OpAccessChain %_ptr_Uniform__arr_float_uint_3"), 1);
  EXPECT_EQ(c.count("OpAccessChain %_ptr_Uniform_float"), 1);
  EXPECT_EQ(c.count("OpLoad %float"), 1);
  // Each mention of uColor makes its own access chain, but both index the block with the same
  // declared constant 0.
  EXPECT_EQ(c.count("OpAccessChain %_ptr_Uniform_v4float"), 2);
  EXPECT_EQ(c.dis.find("%int_0 = OpConstant %int 0"), c.dis.rfind("%int_0 = OpConstant %int 0"));
  // y of zyx is component 1 of v; m[1][2] is a chain to the column, then one to the float.
  const auto chains = c.lines("OpAccessChain %_ptr_Function_float");
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(codegenLastOperand(chains[0]), "%int_1") << chains[0];
  EXPECT_EQ(codegenLastOperand(chains[1]), "%int_2") << chains[1];
  const auto columns = c.lines("OpAccessChain %_ptr_Function_v3float");
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(codegenLastOperand(columns[0]), "%int_1") << columns[0];
  // A single component or matrix element is stored through its own pointer, so neither assignment
  // has to rebuild the vector around it.
  EXPECT_EQ(c.count("OpStore"), 2);
}

TEST(CodegenNames, AWholeUniformArrayIsNotAValue) {
  GenHarness h;
  h.uniforms({{"uWeights", "float"}}, {3});
  EXPECT_EQ(h.fault("\nuWeights"), "line 2: an array of uniforms is read element by element");
}

TEST(CodegenStores, SwizzledStoresMergeIntoTheOldVector) {
  GenHarness h;
  h.locals({{"v", "vec3"}, {"i", "int"}, {"x", "float"}});
  // Two components cannot be reached by one pointer, so the old vector is loaded, merged with the
  // new values and stored whole.
  h.gen("v.zx = vec2(1.0, 2.0)");
  EXPECT_EQ(h.fault("v.xx = vec2(1.0)"), "line 1: a component is written twice");
  const ShaderValue post = h.gen("i++");
  const ShaderValue pre = h.gen("++i");
  h.genAll({"v++", "x += 1"});
  const Checked c = h.check();
  EXPECT_VALID(c);
  const auto shuffles = c.lines("OpVectorShuffle");
  ASSERT_EQ(shuffles.size(), 1u);
  // The shuffle numbers the old v as 0 to 2 and the new vec2 as 3 and 4. In v.zx the second value
  // goes to x and the first to z, while y is kept, which gives 4 1 3.
  EXPECT_NE(shuffles[0].find(" 4 1 3"), std::string::npos) << shuffles[0];
  EXPECT_EQ(c.count("OpIAdd %int"), 2);
  EXPECT_EQ(c.count("OpFAdd %v3float"), 1);
  // x += 1 converts the int 1 to a float before the addition.
  EXPECT_EQ(c.count("OpFAdd %float"), 1);
  // i++ gives the loaded old value, ++i the sum.
  EXPECT_EQ(codegenOpcodeOf(h.cg, post.id), spvOpLoad);
  EXPECT_EQ(codegenOpcodeOf(h.cg, pre.id), spvOpIAdd);
}

TEST(CodegenOperators, ArithmeticShapes) {
  GenHarness h;
  h.locals({{"a", "mat2"}, {"b", "mat2"}, {"m", "mat3"}, {"v", "vec3"}, {"iv", "ivec3"}, {"u", "uint"}});
  // Each shape needs its own instruction or a detour, and the counts below tell which one was
  // taken. Both divisions by zero are here to show that they are left as instructions.
  h.genAll({"a + b", "v * 2.0", "2.0 * v", "iv * 2", "m * v", "v * m", "m * m", "m * 2", "a / 2.0", "v + 1.0", "iv % 2", "u % 3u", "7 / 0", "1.0 / 0.0", "-a", "-v", "~iv"});
  const ShaderValue folded = h.gen("1 + 2.5");
  EXPECT_EQ(codegenWord(h.cg, folded), codegenFloatBits(3.5f));
  const Checked c = h.check();
  EXPECT_VALID(c);
  // The addition takes two columns from each of two matrices, four extracts, and the division two
  // more. Each result is then put together again from its columns.
  EXPECT_EQ(c.count("OpCompositeExtract %v2float"), 6);  // mat2 + mat2 and mat2 / 2.0
  EXPECT_EQ(c.count("OpFAdd %v2float"), 2);
  EXPECT_EQ(c.count("OpCompositeConstruct %mat2v2float"), 2);
  EXPECT_EQ(c.count("OpFDiv %v2float"), 2);
  const auto vts = c.lines("OpVectorTimesScalar");
  ASSERT_EQ(vts.size(), 2u);
  // The vector comes first from either side.
  for (const std::string& line : vts) EXPECT_EQ(codegenLastOperand(line), "%float_2") << line;
  // SPIR-V multiplies a vector by a scalar only for floats, so iv * 2 spreads the 2 over an ivec3
  // and multiplies component by component.
  EXPECT_NE(c.dis.find("OpConstantComposite %v3int %int_2 %int_2 %int_2"), std::string::npos);
  EXPECT_EQ(c.count("OpIMul %v3int"), 1);
  EXPECT_EQ(c.count("OpMatrixTimesVector %v3float"), 1);
  EXPECT_EQ(c.count("OpVectorTimesMatrix %v3float"), 1);
  EXPECT_EQ(c.count("OpMatrixTimesMatrix %mat3v3float"), 1);
  EXPECT_EQ(c.count("OpMatrixTimesScalar %mat3v3float"), 1);
  EXPECT_EQ(c.count("OpMatrixTimesScalar %mat2v2float"), 1);  // -a
  EXPECT_EQ(c.count("OpFAdd %v3float"), 1);
  EXPECT_EQ(c.count("OpSRem %v3int"), 1);
  EXPECT_EQ(c.count("OpUMod %uint"), 1);
  // 7 / 0 has no value to fold to, so the division stays in the block; 1.0 / 0.0 is treated the
  // same way.
  EXPECT_EQ(c.count("OpSDiv %int"), 1);
  EXPECT_EQ(c.count("OpFDiv %float"), 1);
  EXPECT_EQ(c.count("OpFNegate %v3float"), 1);
  EXPECT_EQ(c.count("OpNot %v3int"), 1);
}

TEST(CodegenOperators, ComparisonsBitsAndLogic) {
  GenHarness h;
  h.locals({{"v", "vec3"}, {"w", "vec3"}, {"x", "int"}, {"u", "uint"}, {"iv", "ivec3"}, {"b", "bool"}});
  h.genAll({"v == w", "v != w", "1 < 2.0", "b == false", "x >> 1", "u >> 1", "iv << 2", "x << 1u", "b ^^ true", "!b"});
  EXPECT_EQ(codegenWord(h.cg, h.gen("6 & 3")), 2u);
  const ShaderValue u3 = h.gen("1u | 2");
  EXPECT_EQ(u3.type, shaderScalar(scUint));
  EXPECT_EQ(codegenWord(h.cg, u3), 3u);
  // Only the low five bits of the shift count are used: 33 & 31 is 1, and 1u << 1 is 2.
  EXPECT_EQ(codegenWord(h.cg, h.gen("1u << 33")), 2u);
  const Checked c = h.check();
  EXPECT_VALID(c);
  // Comparing vectors gives one bool per component, which OpAll reduces to one for "==" and OpAny
  // for "!=". The unordered form makes a NaN component count as different.
  EXPECT_EQ(c.count("OpFOrdEqual %v3bool"), 1);
  EXPECT_EQ(c.count("OpAll %bool"), 1);
  EXPECT_EQ(c.count("OpFUnordNotEqual %v3bool"), 1);
  EXPECT_EQ(c.count("OpAny %bool"), 1);
  EXPECT_EQ(c.count("OpFOrdLessThan %bool"), 1);
  EXPECT_EQ(c.count("OpLogicalEqual %bool"), 1);
  EXPECT_EQ(c.count("OpShiftRightArithmetic %int"), 1);
  EXPECT_EQ(c.count("OpShiftRightLogical %uint"), 1);
  EXPECT_EQ(c.count("OpShiftLeftLogical %v3int"), 1);
  // A count keeps its own kind: u >> 1 shifts by the int 1, x << 1u by the uint 1.
  EXPECT_EQ(c.count("OpShiftLeftLogical %int"), 1);
  EXPECT_EQ(codegenLastOperand(c.lines("OpShiftRightLogical %uint").at(0)), "%int_1");
  EXPECT_EQ(codegenLastOperand(c.lines("OpShiftLeftLogical %int").at(0)), "%uint_1");
  EXPECT_EQ(c.count("OpLogicalNotEqual %bool"), 1);
  EXPECT_EQ(c.count("OpLogicalNot %bool"), 1);
}

TEST(CodegenSelect, SelectAndBranchForms) {
  GenHarness h;
  h.locals({{"c", "bool"}, {"a", "float"}, {"b", "float"}, {"x", "float"}, {"y", "float"}, {"m", "mat3"}, {"n", "mat3"}});
  // The first three are computed without a branch, evaluating both sides. The division in the last
  // makes it branch, so that a / b runs only when c is true.
  h.genAll({"c ? 1.0 : 0", "c ? vec3(1.0) : vec3(0.0)", "x > 0.0 && y > 0.0", "c ? a / b : 0.0"});
  const Checked plain = h.check();
  EXPECT_VALID(plain);
  EXPECT_EQ(plain.count("OpSelect %float"), 1);
  EXPECT_EQ(plain.count("OpSelect %v3float"), 1);
  // Selecting between vectors takes a condition per component, so c is spread over a bvec3.
  EXPECT_EQ(plain.count("OpCompositeConstruct %v3bool"), 1);
  EXPECT_EQ(plain.count("OpLogicalAnd %bool"), 1);
  EXPECT_EQ(plain.count("OpSelectionMerge"), 1);

  GenHarness g;
  g.locals({{"c", "bool"}, {"b", "bool"}, {"m", "mat3"}, {"i", "int"}});
  // A division, an assignment and an increment on the right side each force a branch, as the
  // latter two must not happen when c has already decided the result. The matrix can be chosen
  // this way too, through a result variable.
  g.genAll({"c ? m / 2.0 : m", "c && (b = true)", "c || (i++ > 0)"});
  const Checked branches = g.check();
  EXPECT_VALID(branches);
  EXPECT_EQ(branches.count("OpSelectionMerge"), 3);
  const auto conds = branches.lines("OpBranchConditional");
  ASSERT_EQ(conds.size(), 3u);
  // "&&" runs its right side on true, "||" on false; the merge block is the other target.
  const auto targets = [](const std::string& line) {
    const size_t cond = line.find('%');
    const size_t t = line.find('%', cond + 1);
    const size_t f = line.find('%', t + 1);
    return std::make_pair(line.substr(t, f - t - 1), line.substr(f));
  };
  const auto andTargets = targets(conds[1]);
  const auto orTargets = targets(conds[2]);
  // For "&&" the true target is the right side and must come before the merge block; for "||" the
  // two roles are swapped.
  EXPECT_NE(branches.body.find(andTargets.second + " = OpLabel", branches.body.find(andTargets.first + " = OpLabel")),
            std::string::npos);
  EXPECT_NE(branches.body.find(orTargets.first + " = OpLabel", branches.body.find(orTargets.second + " = OpLabel")),
            std::string::npos);
  EXPECT_EQ(branches.count("OpLoad %mat3v3float"), 3);  // m on each side, then the result
  // The result variables stand with the function's variables, before its first block's code.
  EXPECT_EQ(branches.count("OpVariable %_ptr_Function_mat3v3float"), 2);
  // The locals c and b, and one result variable each for "&&" and "||".
  EXPECT_EQ(branches.count("OpVariable %_ptr_Function_bool"), 4);
}

TEST(CodegenConstruct, ConstructorShapes) {
  GenHarness h;
  h.locals({{"v", "vec3"}, {"v4", "vec4"}, {"p", "vec2"}, {"q", "vec3"}, {"m2", "mat2"}, {"m4", "mat4"}});
  const ShaderValue one3 = h.gen("vec3(1)");
  EXPECT_TRUE(isConstant(h.cg, one3.id));
  const ShaderValue diag = h.gen("mat2(2.0)");
  EXPECT_TRUE(isConstant(h.cg, diag.id));
  EXPECT_TRUE(h.cg.blockWords.empty());
  h.genAll({"vec4(v, 1.0)", "vec4(p, q)", "mat4(m2)", "mat3(m4)", "vec3(v4)", "ivec4(m2)", "float(v)", "mat2(p, p)"});
  const Checked c = h.check();
  EXPECT_VALID(c);
  EXPECT_NE(c.dis.find("OpConstantComposite %v3float %float_1 %float_1 %float_1"), std::string::npos);
  // mat2(2.0) puts the value on the diagonal, so its columns are (2, 0) and (0, 2).
  EXPECT_NE(c.dis.find("OpConstantComposite %v2float %float_2 %float_0"), std::string::npos);
  EXPECT_NE(c.dis.find("OpConstantComposite %v2float %float_0 %float_2"), std::string::npos);
  const auto constructs = c.lines("OpCompositeConstruct %v4float");
  ASSERT_GE(constructs.size(), 2u);
  // vec4(v, 1.0): the vector enters whole.
  EXPECT_NE(constructs[0].find("%float_1"), std::string::npos) << constructs[0];
  // Four percent signs: the result, its type, v and the constant. Had v been taken apart there
  // would be six.
  EXPECT_EQ(std::count(constructs[0].begin(), constructs[0].end(), '%'), 4) << constructs[0];
  // vec4(p, q): four scalars of the five.
  EXPECT_EQ(std::count(constructs[1].begin(), constructs[1].end(), '%'), 6) << constructs[1];
  // mat4(m2): the diagonal below m2 is 1.0, the rest 0.0.
  EXPECT_NE(c.body.find("OpCompositeConstruct %v4float") , std::string::npos);
  EXPECT_EQ(c.count("OpCompositeConstruct %mat4v4float"), 1);
  EXPECT_EQ(c.count("OpCompositeConstruct %mat3v3float"), 1);
  // The last two columns of mat4(m2) hold nothing from m2 and can be declared as constants.
  EXPECT_NE(c.dis.find("OpConstantComposite %v4float %float_0 %float_0 %float_1 %float_0"), std::string::npos);
  EXPECT_NE(c.dis.find("OpConstantComposite %v4float %float_0 %float_0 %float_0 %float_1"), std::string::npos);
  EXPECT_EQ(c.count("OpVectorShuffle %v3float"), 1);
  EXPECT_EQ(c.count("OpConvertFToS %v2int"), 2);  // column by column
  EXPECT_EQ(c.count("OpCompositeConstruct %mat2v2float"), 1);
}

TEST(CodegenContraction, ModeOneMarksTheNonConstantFloatResults) {
  for (uint8_t mode : {0, 1}) {
    GenHarness h(true, mode);
    h.locals({{"a", "float"}, {"b", "float"}, {"c", "float"}, {"m", "mat3"}, {"v", "vec3"}, {"i", "int"}});
    const ShaderValue sum = h.gen("a * b + c");
    const ShaderValue product = h.gen("m * m");
    const ShaderValue mv = h.gen("m * v");
    h.genAll({"1.0 * 2.0 + 0.5", "i * 2 + i"});
    const Checked c = h.check();
    EXPECT_VALID(c);
    const auto marks = [&]() {
      int n = 0;
      for (size_t at = c.dis.find("NoContraction"); at != std::string::npos; at = c.dis.find("NoContraction", at + 1)) {
        ++n;
      }
      return n;
    }();
    // The four marks are on a * b, the sum with c, m * m and m * v. The constant expression folds
    // away and the integer one is not marked, since only floats can lose or gain a rounding step
    // when a multiply and an add are fused.
    EXPECT_EQ(marks, mode == 1 ? 4 : 0) << c.dis;
    (void)sum;
    (void)product;
    (void)mv;
  }
}

struct CodegenFaultCase {
  const char* text;
  const char* message;
};

TEST(CodegenMessages, EveryFaultAtItsLine) {
  // The message also shows which check comes first. In v[p.x][0] the float index is accepted and
  // the second index is refused. A mismatch in "?:" is worded differently once a side needs a
  // branch, as with b ? f / f : p, where the first side has fixed the type wanted.
  const CodegenFaultCase cases[] = {
      {"v[m]", "a mat3 cannot be made a int"},
      {"i = 2.5", "'=': a float where a int is wanted"},
      {"1uu", "'1uu' is not a number"},
      {"nothing", "'nothing' is not declared"},
      {"f[0]", "a float has no elements"},
      {"v[vec2(1.0)]", "an index is a single number"},
      {"v[p.x][0]", "a float has no elements"},
      {"f.x", "'.x' of a float"},
      {"v.q", "'.q' of a vector of 3"},
      {"v4.xyzwx", "'.xyzwx' names more than four components"},
      {"v.xj", "'.xj' is not understood"},
      {"(f + f) = f", "'=' needs something that can be written to"},
      {"s", "the sampler 's' is used as a value"},
      {"b++", "'++' of a bool"},
      {"m2--", "'--' of a mat2"},
      {"v.xx = p", "a component is written twice"},
      {"vec4(v)", "vec4() of a vec3"},
      {"float(m2)", "float() of a mat2"},
      {"float(1.0, 2.0)", "float() takes one value"},
      {"float()", "float() of nothing"},
      {"vec4(1.0, 2.0)", "vec4() of 2 values"},
      {"mat2(1.0, 2.0, 3.0)", "mat2() of 3 values"},
      {"vec2(arr)", "a float[3] in a constructor"},
      {"p + v", "'+' of a vec2 and a vec3"},
      {"m * v4", "a mat3 times a vec4"},
      {"m2 + p", "'+' of a mat2 and a vec2"},
      {"m2 % m2", "'%' of a mat2 and a mat2"},
      {"v % v", "'%' of a vec3 (mod() is the function for it)"},
      {"true + 1", "'+' of a bool and a int"},
      {"v < v", "'<' of two vectors"},
      {"v == f", "'==' of a vec3 and a float"},
      {"true < false", "'<' of a bool and a bool"},
      {"true == 1", "'==' of a bool and a int"},
      {"m2 == m2", "'==' of a mat2 and a mat2"},
      {"2 << iv", "'<<' of a int by a ivec3"},
      {"1.0 & 1", "'&' of a float and a int"},
      {"bv && bv", "'&&' of a bvec2 and a bvec2"},
      {"1.0 ? f : f", "'?' after a float"},
      {"b ? 1.0 : vec2(0.0)", "the two sides of '?:': a float and a vec2"},
      {"b ? m : m", "'?:' of a mat3"},
      {"1 && (b = true)", "'&&' of a int"},
      {"b && (i = 1)", "'&&' of a int"},
      {"b ? f / f : p", "the two sides of '?:': a vec2 where a float is wanted"},
      {"!bv", "'!' of a bvec2"},
      {"~f", "'~' of a float"},
      {"-b", "'-' of a bool"},
  };
  for (const CodegenFaultCase& k : cases) {
    // A new harness for each case keeps a refused expression from affecting the next one.
    GenHarness h;
    h.locals({{"v", "vec3"}, {"v4", "vec4"}, {"p", "vec2"}, {"m", "mat3"}, {"m2", "mat2"}, {"f", "float"},
              {"i", "int"}, {"b", "bool"}, {"bv", "bvec2"}, {"iv", "ivec3"}});
    h.local("arr", "float", 3);
    ShaderSymbol sampler;
    sampler.type = parseTypeName("sampler2D", 1);
    // No instruction defines this id. That is enough here, because the name is refused as a value
    // and the module is not validated.
    sampler.pointerId = 999;
    sampler.storageClass = spvStorageUniformConstant;
    h.cg.globals["s"] = sampler;
    EXPECT_EQ(h.fault(std::string("\n\n") + k.text), std::string("line 3: ") + k.message) << k.text;
  }
}

}  // namespace mirsel
