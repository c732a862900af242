// The second half of the code generator through whole programs: calls, built-in and texture
// functions, statements, the stage interface and the module's fixed parts, each module judged by
// spirv-val and read back with spirv-dis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "glsl_fault.h"
#include "shaders/codegen_internal.h"
#include "shaders/shaders.h"
#include "spirv_harness.h"

namespace mirsel {

namespace {

using spvharness::Checked;

// Feeds small GLSL programs to compile() and checks either the exact fault message or the SPIR-V
// that comes out. The stage under test is paired with one of two minimal partner shaders, so a
// test writes just the text it cares about. Accepted words pass through checkWords, which yields a
// verdict, a log and a listing; the text helpers then cut that listing into functions, lines,
// opcodes and member decorations. Function indices follow the order of definition in the shader,
// with the entry function after them.
const char* const kStageVertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
// This partner reads no varyings, so a vertex shader under test may declare whatever outputs it
// likes.
const char* const kStageFragment = "#version 330 core\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";
// What the fragment texts of these tests begin with: their own text starts on line 3.
const char* const kStageFragmentHead = "#version 330 core\nout vec4 o;\n";

std::string stageFragmentFault(const std::string& text) {
  return glslFault([&] { compile(kStageVertex, kStageFragmentHead + text); });
}
std::string stageVertexFault(const std::string& text) {
  return glslFault([&] { compile("#version 330 core\n" + text, kStageFragment); });
}

// Nothing is caught here: these two helpers are for text that must compile, and the caller still
// has to check the validity of what they return.
Checked stageFragment(const std::string& text) {
  return spvharness::checkWords(compile(kStageVertex, kStageFragmentHead + text).fragmentWords);
}
Checked stageVertex(const std::string& text) {
  return spvharness::checkWords(compile("#version 330 core\n" + text, kStageFragment).vertexWords);
}

// The dis text of the index-th function of the module (the entry function is the last).
std::string stageFunctionText(const Checked& c, int index) {
  // The trailing space in the needle matters: OpFunctionParameter, OpFunctionCall and
  // OpFunctionEnd do not match it and stay inside the current function. Lines before the first
  // function are dropped.
  std::vector<std::string> functions;
  std::istringstream in(c.dis);
  for (std::string line; std::getline(in, line);) {
    if (line.find("OpFunction ") != std::string::npos) functions.emplace_back();
    if (!functions.empty()) functions.back() += line + "\n";
  }
  // A negative index counts from the end: with three functions, -1 becomes 2. An index outside the
  // list gives an empty string, so a search in it finds nothing.
  if (index < 0) index += static_cast<int>(functions.size());
  return index >= 0 && index < static_cast<int>(functions.size()) ? functions[static_cast<size_t>(index)] : "";
}

// The dis text without the indentation before each line.
std::string stageUnindented(const std::string& dis) {
  std::string out;
  std::istringstream in(dis);
  // For a blank line find_first_not_of returns npos; the min brings it down to the line's size,
  // since substr throws when it starts past the end.
  for (std::string line; std::getline(in, line);) out += line.substr(std::min(line.find_first_not_of(' '), line.size())) + "\n";
  return out;
}

// The lines of the text that hold the needle.
int stageCount(const std::string& text, const std::string& needle) {
  int n = 0;
  std::istringstream in(text);
  // This counts lines, not occurrences: a line that holds the needle twice adds 1.
  for (std::string line; std::getline(in, line);) n += line.find(needle) != std::string::npos;
  return n;
}

// The text of each OpMemberDecorate after its structure's id: "1 Offset 48".
std::set<std::string> stageMemberDecorations(const std::string& dis) {
  std::set<std::string> out;
  std::istringstream in(dis);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("OpMemberDecorate ");
    if (at == std::string::npos) continue;
    // "OpMemberDecorate " is 17 characters long, so the search starts at the structure's id and
    // stops at the space after it. Leaving the id out keeps the expectations independent of how
    // ids are numbered.
    const size_t id = line.find(' ', at + 17);
    out.insert(line.substr(id + 1));
  }
  return out;
}

// The opcodes of the text's instructions in order, each without its operands.
std::vector<std::string> stageOpcodes(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    // The listing is split at white space, so result ids, equals signs and operands are passed
    // over: "%5 = OpLoad %float %4" gives OpLoad.
    if (word.rfind("Op", 0) == 0) out.push_back(word);
  }
  return out;
}

// Whether the opcodes appear in this order (others may come between them).
bool stageInOrder(const std::string& text, const std::vector<std::string>& wanted) {
  // One pass is enough, because taking the earliest match leaves the most text for the rest. An
  // instruction satisfies at most one entry, so two OpLoad entries need two loads.
  size_t next = 0;
  for (const std::string& op : stageOpcodes(text)) {
    if (next < wanted.size() && op == wanted[next]) ++next;
  }
  return next == wanted.size();
}

// A macro, so that a failure is reported at the line of the test. The argument is written out
// three times; when a call is passed and the check fails, that call runs again to produce the log
// and the listing.
#define EXPECT_STAGE_VALID(c) EXPECT_TRUE((c).valid) << (c).log << "\n" << (c).dis

// The message is compared whole, with the stage and line number in front, so adding a line to a
// text also changes the expected message.
struct StageFaultCase {
  const char* text;
  const char* message;
};

// The checks are EXPECT, so one wrong message does not hide the cases after it; the shader text is
// printed to tell them apart.
void expectFragmentFaults(const std::vector<StageFaultCase>& cases) {
  for (const StageFaultCase& c : cases) EXPECT_EQ(stageFragmentFault(c.text), c.message) << c.text;
}
void expectVertexFaults(const std::vector<StageFaultCase>& cases) {
  for (const StageFaultCase& c : cases) EXPECT_EQ(stageVertexFault(c.text), c.message) << c.text;
}

}  // namespace

// Walks the raw words first, then reads the listing for what the generator adds around the user's
// code: input casts, passed uniforms, the entry function and the depth modes.
TEST(CodegenModule, TheFixedPartsOfBothModules) {
  const CompiledShader c = compile(
      "#version 330 core\n"
      "layout(location = 0) in ivec2 aCell;\n"
      "layout(location = 1) in vec3 aPos;\n"
      "uniform float uScale;\n"
      "flat out int vCell;\n"
      "out float vS;\n"
      "float scaled(float x) { return x * uScale; }\n"
      "void main() { vCell = aCell.x; vS = scaled(1.0); gl_Position = vec4(aPos, 1.0); }\n",
      "#version 330 core\n"
      "#extension GL_ARB_conservative_depth : enable\n"
      "layout(depth_greater) out float gl_FragDepth;\n"
      "flat in int vCell;\n"
      "in float vS;\n"
      "out vec4 o;\n"
      "void main() { o = vec4(vS); if (vCell > 0) gl_FragDepth = 0.75; }\n");
  // Five header words come before the instructions: magic number, version, generator, id bound and
  // schema. The size check has to be an ASSERT, since the indexing below relies on it.
  for (const std::vector<uint32_t>* words : {&c.vertexWords, &c.fragmentWords}) {
    ASSERT_GT(words->size(), 5u);
    EXPECT_EQ((*words)[0], 0x07230203u);
    // The version word keeps the major number in its third byte and the minor in its second, so
    // this is SPIR-V 1.0.
    EXPECT_EQ((*words)[1], 0x00010000u);
    EXPECT_EQ((*words)[2], 0u) << "generator";
    // The last id taken is the entry function's label, so the bound is one above it.
    uint32_t lastFunctionLabel = 0;
    // Set at each OpFunction and cleared at the first label after it, so labels of later blocks in
    // the same function are ignored. After the walk the value belongs to the last function.
    bool afterFunction = false;
    // The first word of an instruction has its length in words in the upper 16 bits and its opcode
    // in the lower 16, so adding the length reaches the next instruction.
    for (size_t at = 5; at < words->size(); at += (*words)[at] >> 16) {
      const uint32_t op = (*words)[at] & 0xFFFF;
      if (op == spvOpFunction) afterFunction = true;
      if (op == spvOpLabel && afterFunction) {
        lastFunctionLabel = (*words)[at + 1];
        afterFunction = false;
      }
      // A length of zero would leave the position where it is and the loop would not end, so the
      // test stops here before the step is taken.
      ASSERT_NE((*words)[at] >> 16, 0u);
    }
    EXPECT_EQ((*words)[3], lastFunctionLabel + 1) << "bound";
  }
  const Checked vertex = spvharness::checkWords(c.vertexWords);
  EXPECT_STAGE_VALID(vertex);
  EXPECT_EQ(vertex.dis.find("ImageQuery"), std::string::npos);
  // The int attribute is a uint input read as int; the int varying is Flat without a qualifier.
  EXPECT_NE(vertex.dis.find("%_ptr_Input_v2uint = OpTypePointer Input %v2uint"), std::string::npos);
  // Function 1 is main, because scaled() is defined before it.
  EXPECT_NE(stageFunctionText(vertex, 1).find("OpBitcast %v2int"), std::string::npos) << vertex.dis;
  EXPECT_NE(vertex.dis.find("Flat"), std::string::npos);
  // scaled() receives the uniform as its last parameter; main() passes on what it received.
  const std::string scaled = stageFunctionText(vertex, 0);
  // Index 0 is the OpFunction itself, so the two parameters, x and the uniform, are at 1 and 2.
  EXPECT_EQ(stageOpcodes(scaled)[1], "OpFunctionParameter");
  EXPECT_EQ(stageOpcodes(scaled)[2], "OpFunctionParameter");
  EXPECT_NE(scaled.find("OpFMul %float"), std::string::npos);
  const std::string entry = stageFunctionText(vertex, -1);
  // After the call the entry function loads the position, takes two components, adds them and
  // multiplies by 0.5. That is the usual z' = (z + w) * 0.5, which moves clip depth from -w..w to
  // 0..w: with w = 1, z = -1 gives 0 and z = 1 stays 1.
  EXPECT_TRUE(stageInOrder(entry, {"OpAccessChain", "OpLoad", "OpFunctionCall", "OpLoad", "OpCompositeExtract",
                                   "OpCompositeExtract", "OpFAdd", "OpFMul", "OpAccessChain", "OpStore", "OpReturn"}))
      << entry;
  EXPECT_NE(entry.find("%float_0_5"), std::string::npos) << entry;
  EXPECT_NE(entry.find("%_ptr_Output_float"), std::string::npos) << entry;

  const Checked fragment = spvharness::checkWords(c.fragmentWords);
  EXPECT_STAGE_VALID(fragment);
  // The needle spans three lines, so the modes must stand next to each other in this order.
  // Removing the indentation first is what lets such a needle match.
  EXPECT_NE(stageUnindented(fragment.dis).find("OpExecutionMode %2 OriginUpperLeft\nOpExecutionMode %2 DepthReplacing\n"
                              "OpExecutionMode %2 DepthGreater"),
            std::string::npos)
      << fragment.dis;
  EXPECT_EQ(c.writesDepth, 1);
  // The entry writes the fragment's own depth first, for paths that leave gl_FragDepth alone.
  EXPECT_TRUE(stageInOrder(stageFunctionText(fragment, -1), {"OpLoad", "OpCompositeExtract", "OpStore", "OpFunctionCall"}));

  const CompiledShader plain = compile(kStageVertex, kStageFragment);
  const Checked plainFragment = spvharness::checkWords(plain.fragmentWords);
  EXPECT_STAGE_VALID(plainFragment);
  EXPECT_NE(plainFragment.dis.find("OpExecutionMode %2 OriginUpperLeft"), std::string::npos);
  // The bare word covers the depth execution modes and the FragDepth built-in at once.
  EXPECT_EQ(plainFragment.dis.find("Depth"), std::string::npos);
  EXPECT_EQ(plain.writesDepth, 0);
  // The vertex module declares gl_Position for the depth mapping even when main writes nothing.
  const Checked silent = spvharness::checkWords(compile("#version 330 core\nvoid main() {}\n", kStageFragment).vertexWords);
  EXPECT_STAGE_VALID(silent);
  EXPECT_NE(silent.dis.find("BuiltIn Position"), std::string::npos);
}

// The capability has to follow from use: declared when textureSize is compiled, absent when a
// shader merely samples. The size of an array texture has three parts, width, height and layers,
// hence the v3int result.
TEST(CodegenModule, ImageQueryOnlyWithTextureSize) {
  const Checked sized = stageFragment("uniform sampler2DArray s;\nvoid main() { ivec3 n = textureSize(s, 0); o = vec4(vec3(n), 1.0); }\n");
  EXPECT_STAGE_VALID(sized);
  EXPECT_NE(stageUnindented(sized.dis).find("OpCapability Shader\nOpCapability ImageQuery\n"), std::string::npos) << sized.dis;
  EXPECT_EQ(stageCount(sized.dis, "OpImageQuerySizeLod %v3int"), 1);
  const Checked sampled = stageFragment("uniform sampler2DArray s;\nvoid main() { o = texture(s, vec3(0.0)); }\n");
  EXPECT_STAGE_VALID(sampled);
  EXPECT_EQ(sampled.dis.find("ImageQuery"), std::string::npos);
}

// Compares the words themselves, not the listings, so a difference in id numbering or declaration
// order also fails. The programs mix a matrix, a uniform array, a user function, a varying, a
// sampler and a loop with continue.
TEST(CodegenModule, OneTextAlwaysGivesTheSameWords) {
  const std::string vertex =
      "#version 330 core\nlayout(location = 0) in vec2 a;\nuniform mat3 m;\nuniform float k[2];\nout vec2 v;\n"
      "vec2 f(vec2 p) { return (m * vec3(p, k[1])).xy; }\nvoid main() { v = f(a); gl_Position = vec4(v, 0.0, 1.0); }\n";
  const std::string fragment =
      "#version 330 core\nin vec2 v;\nuniform sampler2D s;\nout vec4 o;\n"
      "void main() { for (int i = 0; i < 3; ++i) { if (i == 1) continue; o += texture(s, v * float(i)); } }\n";
  const CompiledShader first = compile(vertex, fragment);
  const CompiledShader second = compile(vertex, fragment);
  EXPECT_EQ(first.vertexWords, second.vertexWords);
  EXPECT_EQ(first.fragmentWords, second.fragmentWords);
  EXPECT_STAGE_VALID(spvharness::checkWords(first.vertexWords));
  EXPECT_STAGE_VALID(spvharness::checkWords(first.fragmentWords));
}

TEST(CodegenModule, UniformMatricesAndTheirArraysAreColumnMajor) {
  // spirv-val does not miss these only on plain matrices: the arrays are read on the dis text.
  const CompiledShader c = compile(
      "#version 330 core\nuniform mat3 a;\nuniform mat4 b[2];\nuniform float f;\n"
      "void main() { gl_Position = b[1] * vec4(a[0], f); }\n",
      kStageFragment);
  // With a stride of 16 the mat3 takes 3 * 16 = 48 bytes, so b starts at 48. Its two mat4 take 2 *
  // 64 = 128 bytes, so f starts at 48 + 128 = 176.
  const Checked v = spvharness::checkWords(c.vertexWords);
  EXPECT_STAGE_VALID(v);
  const std::set<std::string> expected = {"0 Offset 0",       "0 ColMajor", "0 MatrixStride 16", "1 Offset 48",
                                          "1 ColMajor",       "1 MatrixStride 16", "2 Offset 176"};
  // The whole set is compared, so a superfluous decoration fails just as a missing one does.
  EXPECT_EQ(stageMemberDecorations(v.dis), expected) << v.dis;
  // The offsets reported beside the module must equal the decorated ones, or values laid out by
  // the report would be read from the wrong place.
  EXPECT_EQ(c.uniforms[1].offset, 48);
  EXPECT_EQ(c.uniforms[2].offset, 176);
}

TEST(CodegenGlobals, ReachedThroughCalls) {
  // Only preprocessing and parsing are needed: a, b and c are not declared in the text, and the
  // index below supplies them.
  const ParsedStage stage = parseGlsl(preprocess(
      "#version 330 core\n"
      "float f() { return a; }\n"
      "float g() { return f() + b; }\n"
      "void main() { g(); }\n"
      "float h() { return c; }\nfloat h2() { return h(); }\nfloat h3() { return h2(); }\n"
      "float p() { return q() + a; }\nfloat q() { return p() + b; }\n"
      "float plain(float x) { float y = x; return y; }\n"
      "float shadow() { float c = 1.0; return c; }\n"));
  const std::map<std::string, int32_t, std::less<>> index = {{"a", 0}, {"b", 1}, {"c", 2}};
  const auto reached = globalsReached(index, stage.functions);
  // A function gets its own globals plus those of its callees: h3 reaches c through h2 and h. p
  // and q call each other, so both end with a and b, and the search must stop despite the cycle. A
  // function that reaches none, such as plain, has no entry. Matching goes by name, so the local c
  // in shadow still counts as global 2.
  const std::map<std::string, std::vector<int32_t>, std::less<>> expected = {
      {"f", {0}},  {"g", {0, 1}},  {"main", {0, 1}}, {"h", {2}},     {"h2", {2}},
      {"h3", {2}}, {"p", {0, 1}}, {"q", {0, 1}},    {"shadow", {2}},
  };
  EXPECT_EQ(reached, expected);
}

TEST(CodegenCalls, OverloadsAndTheirArguments) {
  // Exact beats a conversion; between two conversions the earlier definition wins.
  const struct {
    const char* text;
    const char* call;
  } chosen[] = {
      {"float f(float x) { return x; }\nvoid main() { o = vec4(f(1)); }\n", "OpFunctionCall %float"},
      {"float f(float x) { return x; }\nint f(int x) { return x; }\nvoid main() { o = vec4(f(1)); }\n",
       "OpFunctionCall %int"},
      {"uint f(uint x) { return x; }\nfloat f(float x) { return x; }\nvoid main() { o = vec4(f(1)); }\n",
       "OpFunctionCall %uint"},
      {"float f(float x) { return x; }\nfloat f(vec2 x) { return x.y; }\nvoid main() { o = vec4(f(vec2(1.0))); }\n",
       "OpFunctionCall %float"},
  };
  for (const auto& c : chosen) {
    const Checked m = stageFragment(c.text);
    EXPECT_STAGE_VALID(m);
    EXPECT_NE(m.dis.find(c.call), std::string::npos) << c.text << m.dis;
  }
  expectFragmentFaults({
      {"float f(vec3 v) { return v.x; }\nvoid main() { o = vec4(f(vec2(1.0))); }\n",
       "fragment shader, line 4: no f() takes these arguments"},
      {"float f(float x) { return x; }\nvoid main() { o = vec4(f()); }\n",
       "fragment shader, line 4: f() is not given 1 arguments"},
      {"void g(out float r) { r = 1.0; }\nvoid main() { g(1.0); }\n",
       "fragment shader, line 4: 'out r' needs something that can be written to"},
      {"void g(inout vec2 r) { r = vec2(1.0); }\nvoid main() { vec2 v; g(v.xx); }\n",
       "fragment shader, line 4: a component is written twice"},
      {"void g(out float r) { r = 1.0; }\nvoid main() { int i; g(i); }\n",
       "fragment shader, line 4: no g() takes these arguments"},
      {"float f(float a) { return a; }\nint f(out float b) { b = 1.0; return 1; }\nvoid main() {}\n",
       "fragment shader, line 4: f() is written twice"},
      {"int main() { return 0; }\n", "fragment shader, line 3: main takes and returns nothing"},
      {"void main(float x) {}\n", "fragment shader, line 3: main takes and returns nothing"},
      {"void f(out sampler2D s) {}\nvoid main() {}\n", "fragment shader, line 3: a sampler cannot be 'out'"},
      {"void f() {}\n", "fragment shader, line 0: the shader has no main"},
      {"void main() { o = vec4(g(1.0)); }\n", "fragment shader, line 3: the function 'g' is not understood"},
  });
  // A user function named like a built-in takes its place.
  const Checked own = stageFragment("float sin(float x) { return x; }\nvoid main() { o = vec4(sin(1.0)); }\n");
  EXPECT_STAGE_VALID(own);
  // The name between spaces is how the extended sine instruction would appear in the listing, so
  // its absence shows that the call went to the user's function.
  EXPECT_EQ(own.dis.find(" Sin "), std::string::npos);
}

TEST(CodegenCalls, OutAndInoutCopyBackThroughASwizzle) {
  const Checked m = stageFragment(
      "void h(inout vec2 p) { p += vec2(1.0); }\n"
      "void g(out float r) { r = 2.0; }\n"
      "void main() { vec3 v = vec3(0.0); h(v.yx); float a; g(a); o = vec4(v, a); }\n");
  EXPECT_STAGE_VALID(m);
  // Index 2 is main, after h and g.
  const std::string main = stageFunctionText(m, 2);
  // v.yx is loaded into the temporary, and after the call stored back through the swizzle.
  EXPECT_TRUE(stageInOrder(main, {"OpLoad", "OpVectorShuffle", "OpStore", "OpFunctionCall", "OpLoad", "OpLoad",
                                  "OpVectorShuffle", "OpStore", "OpFunctionCall", "OpLoad", "OpStore"}))
      << main;
  EXPECT_NE(main.find("OpVectorShuffle %v2float %"), std::string::npos);
  // The numbers at the end of the line are the component indices: y is 1 and x is 0.
  EXPECT_NE(main.find(" 1 0\n"), std::string::npos) << main;
  // The callee reaches the variable through a Function pointer.
  EXPECT_NE(stageFunctionText(m, 0).find("OpFunctionParameter %_ptr_Function_v2float"), std::string::npos);
}

TEST(CodegenCalls, SamplerArguments) {
  // The second call puts the name in parentheses, which must still count as naming the sampler.
  const Checked m = stageFragment(
      "uniform sampler2D uTex;\nvec4 t(sampler2D s) { return texture(s, vec2(0.5)); }\n"
      "void main() { o = t(uTex) + t((uTex)); }\n");
  EXPECT_STAGE_VALID(m);
  // This main just adds two call results and stores the sum, so any load found in it would be a
  // load of the sampler.
  EXPECT_EQ(stageFunctionText(m, 1).find("OpLoad %"), std::string::npos) << "the sampler itself is passed";
  // Sampler types are not converted into one another, so an isampler2D finds no match for a
  // sampler2D parameter. Elsewhere a sampler may not be treated as a value, neither with a swizzle
  // nor in an assignment.
  expectFragmentFaults({
      {"uniform sampler2D uTex;\nvec4 t(sampler2D s) { return texture(s, vec2(0.5)); }\n"
       "void main() { o = t(uTex.x); }\n",
       "fragment shader, line 5: a sampler must be named where it is used"},
      {"uniform sampler2D uTex;\nvec4 t(sampler2D s) { return texture(s, vec2(0.5)); }\n"
       "void main() { vec4 color; o = t(color); }\n",
       "fragment shader, line 5: 'color' is not a sampler"},
      {"uniform isampler2D uIds;\nvec4 t(sampler2D s) { return texture(s, vec2(0.5)); }\n"
       "void main() { o = t(uIds); }\n",
       "fragment shader, line 5: no t() takes these arguments"},
      {"uniform sampler2D uTex;\nvoid main() { o = uTex; }\n", "fragment shader, line 4: the sampler 'uTex' is used as a value"},
  });
}

TEST(CodegenCalls, RecursionIsRefusedByName) {
  expectFragmentFaults({
      {"float f(float x) { return f(x); }\nvoid main() {}\n", "fragment shader, line 3: f() calls itself"},
      {"float g(float x);\nfloat f(float x) { return g(x); }\nfloat g(float x) { return f(x) + 1.0; }\n"
       "void main() { o = vec4(f(1.0)); }\n",
       "fragment shader, line 4: f() calls itself"},
  });
  // Overloads of one name calling each other in one direction are no cycle.
  EXPECT_STAGE_VALID(stageFragment("float f(float x) { return x; }\nfloat f(vec2 v) { return f(v.x); }\n"
                                   "void main() { o = vec4(f(vec2(1.0))); }\n"));
}

TEST(CodegenBuiltins, InstructionsAndRefusals) {
  const std::string locals =
      "vec3 v3 = vec3(1.0); ivec2 i2 = ivec2(1); uvec2 u2 = uvec2(1u); float f = 1.0; mat2 m2 = mat2(1.0); "
      "bvec2 b2 = bvec2(true); int i = 1; uint u = 1u;\n";
  // The instruction shows the conversion as well: min(i2, u2) turns the ints to uint and gives
  // UMin, mod(i, 2) works in float, and min(v3, f) widens f to a vec3. dot(f, f) is a plain
  // multiplication because OpDot takes vectors. The space after Atan keeps that needle from
  // matching Atan2.
  const struct {
    const char* expr;
    const char* instruction;
  } made[] = {
      {"min(i2, u2)", "OpExtInst %v2uint %1 UMin"},
      {"sin(i)", "OpExtInst %float %1 Sin"},
      {"min(v3, f)", "OpExtInst %v3float %1 FMin"},
      {"clamp(i, 0, 2)", "OpExtInst %int %1 SClamp"},
      {"sign(i2)", "OpExtInst %v2int %1 SSign"},
      {"abs(f)", "OpExtInst %float %1 FAbs"},
      {"dot(f, f)", "OpFMul %float"},
      {"dot(v3, v3)", "OpDot %float"},
      {"length(f)", "OpExtInst %float %1 Length"},
      {"atan(f)", "OpExtInst %float %1 Atan "},
      {"atan(f, 2.0)", "OpExtInst %float %1 Atan2"},
      {"transpose(m2)", "OpTranspose %mat2v2float"},
      {"inverse(m2)", "OpExtInst %mat2v2float %1 MatrixInverse"},
      {"mod(i, 2)", "OpFMod %float"},
      {"isnan(v3)", "OpIsNan %v3bool"},
      {"floatBitsToUint(v3)", "OpBitcast %v3uint"},
      {"uintBitsToFloat(u)", "OpBitcast %float"},
      {"lessThan(i2, u2)", "OpULessThan %v2bool"},
      {"not(b2)", "OpLogicalNot %v2bool"},
      {"any(b2)", "OpAny %bool"},
      {"smoothstep(0.0, 1.0, v3)", "OpExtInst %v3float %1 SmoothStep"},
      {"dFdx(f)", "OpDPdx %float"},
      {"fwidth(v3)", "OpFwidth %v3float"},
  };
  for (const auto& c : made) {
    const Checked m = stageFragment(std::string("void main() {\n") + locals + "  " + c.expr + ";\n}\n");
    EXPECT_STAGE_VALID(m);
    // The expression stands as a statement whose result is dropped, and its instruction must be
    // there all the same, exactly once.
    EXPECT_EQ(stageCount(stageFunctionText(m, 0), c.instruction), 1) << c.expr << "\n" << stageFunctionText(m, 0);
  }
  // Wrong types, wrong argument counts and functions the generator does not know are told apart by
  // their message. Sizes are named in argument order: min reports 2 and 3, max with its arguments
  // swapped reports 3 and 2.
  const struct {
    const char* expr;
    const char* message;
  } refused[] = {
      {"mix(v3, v3, bvec3(true))", "mix() of a bvec3"},
      {"abs(u)", "abs() of a uint"},
      {"equal(f, f)", "equal() compares vectors"},
      {"equal(b2, b2)", "equal() of a bvec2"},
      {"atan(f, f, f)", "atan() takes 1 argument"},
      {"pow(f)", "pow() takes 2 arguments"},
      {"clamp(f, f)", "clamp() takes 3 arguments"},
      {"determinant(vec4(1.0))", "determinant() of a vec4"},
      {"cross(vec2(1.0), vec2(1.0))", "cross() of a vec2"},
      {"min(vec2(1.0), v3)", "min() of vectors of 2 and 3"},
      {"max(v3, vec2(1.0))", "max() of vectors of 3 and 2"},
      {"sin(m2)", "sin() of a mat2"},
      {"intBitsToFloat(u)", "intBitsToFloat() of a uint"},
      {"any(v3)", "any() of a vec3"},
      {"faceforward(v3, v3, v3)", "the function 'faceforward' is not understood"},
      {"modf(f, f)", "the function 'modf' is not understood"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(stageFragmentFault(std::string("void main() {\n") + locals + "  " + c.expr + ";\n}\n"),
              std::string("fragment shader, line 5: ") + c.message);
  }
  // Derivatives compare neighbouring fragments, which a vertex shader does not have.
  EXPECT_EQ(stageVertexFault("void main() { float f = 1.0;\n  f = dFdx(f); }\n"),
            "vertex shader, line 3: dFdx() in a vertex shader");
}

TEST(CodegenTextures, FunctionsBySamplerAndStage) {
  const std::string samplers =
      "uniform sampler2D s; uniform isampler2D si; uniform sampler2DMS sm; uniform sampler2DArray sa;\n";
  // Implicit level of detail needs derivatives, so the same texture() call becomes a sample at
  // explicit level 0 in the vertex stage. The last argument of texelFetch is a level for ordinary
  // samplers but the sample number for a sampler2DMS. Integer levels and unsigned texels are
  // converted first.
  const struct {
    bool fragment;
    const char* expr;
    const char* instruction;
  } made[] = {
      {true, "texture(s, vec2(0.5))", "OpImageSampleImplicitLod %v4float %"},
      {true, "texture(s, vec2(0.5), 1.0)", "Bias %float_1"},
      {false, "texture(s, vec2(0.5))", "Lod %float_0"},
      {true, "textureLod(s, vec2(0.5), 2)", "OpImageSampleExplicitLod %v4float"},
      {false, "textureLod(s, vec2(0.5), 2.0)", "Lod %float_2"},
      {true, "texelFetch(si, ivec2(0), 0)", "OpImageFetch %v4int"},
      {true, "texelFetch(si, uvec2(1u), 0)", "OpBitcast %v2int"},
      {true, "texelFetch(sm, ivec2(0), 2)", "Sample %int_2"},
      {true, "texture(sa, vec3(0.5))", "OpImageSampleImplicitLod %v4float"},
  };
  for (const auto& c : made) {
    // The vec4 around the expression lets one template serve both float and integer samplers,
    // since texelFetch on an isampler2D returns an ivec4.
    const std::string text = samplers + "void main() {\n  vec4 r = vec4(" + c.expr + ");\n}\n";
    const Checked m = c.fragment ? stageFragment(text) : stageVertex(text);
    EXPECT_STAGE_VALID(m);
    EXPECT_EQ(stageCount(stageFunctionText(m, 0), c.instruction), 1) << c.expr << "\n" << stageFunctionText(m, 0);
  }
  // The size of the coordinates depends on the sampler: vec2 for a sampler2D and vec3 for a
  // sampler2DArray, whose third component is the layer. texelFetch wants whole-number texels, and
  // a bias is accepted just in the fragment stage.
  const struct {
    bool fragment;
    const char* expr;
    const char* message;
  } refused[] = {
      {false, "texture(s, vec2(0.5), 1.0)", "texture() with a bias in a vertex shader"},
      {true, "texture(s, vec2(0.5), 1.0, 2.0)", "texture() takes a sampler and coordinates"},
      {true, "texture(si, vec2(0.5))", "texture() of a isampler2D"},
      {true, "texture(sm, vec2(0.5))", "texture() of a sampler2DMS"},
      {true, "textureSize(sm, 0)", "textureSize() of a sampler2DMS"},
      {true, "texelFetch(s, vec2(0.5), 0)", "texelFetch()'s texel: a vec2"},
      {true, "texelFetch(sa, ivec2(0), 0)", "texelFetch()'s texel: a ivec2"},
      {true, "texelFetch(s, ivec2(0))", "texelFetch() takes a sampler, a texel and a level (or which sample)"},
      {true, "textureLod(s, vec2(0.5))", "textureLod() takes a sampler, coordinates and a level"},
      {true, "textureSize(s)", "textureSize() takes more arguments"},
      {true, "textureSize(s, 0, 1)", "textureSize() takes a sampler and a level"},
      {true, "texture(s, vec3(0.5))", "texture()'s coordinates: a vec3 where a vec2 is wanted"},
      {true, "texture(sa, vec2(0.5))", "texture()'s coordinates: a vec2 where a vec3 is wanted"},
      {true, "texture(s)", "texture() takes more arguments"},
  };
  for (const auto& c : refused) {
    const std::string text = samplers + "void main() {\n  vec4 r = vec4(" + c.expr + ");\n}\n";
    if (c.fragment) {
      EXPECT_EQ(stageFragmentFault(text), std::string("fragment shader, line 5: ") + c.message);
    } else {
      EXPECT_EQ(stageVertexFault(text), std::string("vertex shader, line 4: ") + c.message);
    }
  }
}

TEST(CodegenStatements, LoopsBranchesAndReturns) {
  // The statement after return is there on purpose: a SPIR-V block ends at its terminator, so code
  // that cannot be reached must still leave a valid module.
  const Checked loops = stageFragment(
      "void main() {\n"
      "  float s = 0.0;\n"
      "  for (int i = 0; i < 8; ++i) {\n"
      "    if (i == 2) continue;\n"
      "    for (;;) { break; }\n"
      "    if (s > 4.0) break;\n"
      "    int k = 0;\n"
      "    s += float(i + k);\n"
      "  }\n"
      "  o = vec4(s);\n"
      "  return;\n"
      "  o = vec4(0.0);\n"
      "}\n");
  EXPECT_STAGE_VALID(loops);
  const std::string main = stageFunctionText(loops, 0);
  int loopMerges = 0, variables = 0;
  for (const std::string& op : stageOpcodes(main)) {
    loopMerges += op == "OpLoopMerge";
    variables += op == "OpVariable";
  }
  // One merge for the outer loop and one for the empty-headed inner loop, which has no condition
  // and leaves by break.
  EXPECT_EQ(loopMerges, 2);
  // The three are s, i and k. SPIR-V wants a function's variables at the start of its first block,
  // so k is declared there although it belongs to the loop body.
  EXPECT_EQ(variables, 3) << "one variable for k however often the body runs";
  // Both branches of an if return; the function closes the merge block that follows.
  const Checked both = stageFragment(
      "float f(bool c) { if (c) return 1.0; else return 2.0; }\nvoid main() { o = vec4(f(true)); }\n");
  EXPECT_STAGE_VALID(both);
  // No path reaches the merge block, yet a block needs a terminator, and a plain OpReturn is not
  // allowed in a function that returns a float.
  EXPECT_NE(stageFunctionText(both, 0).find("OpUnreachable"), std::string::npos);
  // A local initialised from its own name reads the outer one.
  const Checked shadow = stageFragment("float x = 2.0;\nvoid main() { float x = x + 1.0; o = vec4(x); }\n");
  EXPECT_STAGE_VALID(shadow);
  const std::string privateLine = " = OpVariable %_ptr_Private_float Private";
  const size_t declared = shadow.dis.find(privateLine);
  ASSERT_NE(declared, std::string::npos) << shadow.dis;
  // Walking back from the match to the nearest percent sign gives the id of the global x. Ids are
  // not fixed, so it is read from the listing.
  const size_t idStart = shadow.dis.rfind('%', declared);
  const std::string outer = shadow.dis.substr(idStart, declared - idStart);
  // The line break after the id keeps a short id from matching the beginning of a longer one, as
  // %1 would match %12.
  EXPECT_NE(stageFunctionText(shadow, 0).find("OpLoad %float " + outer + "\n"), std::string::npos) << shadow.dis;
  // Conditions must be bool, with no conversion from int or float. A scalar does not spread over a
  // vector in an initialiser, although vec2(1.0) as a constructor does.
  expectFragmentFaults({
      {"void main() {\n  break;\n}\n", "fragment shader, line 4: break outside a loop"},
      {"void main() {\n  continue;\n}\n", "fragment shader, line 4: continue outside a loop"},
      {"void main() {\n  int i = 1;\n  if (i) o = vec4(1.0);\n}\n", "fragment shader, line 5: an if asks a int"},
      {"void main() {\n  for (; 1.0;) {}\n}\n", "fragment shader, line 4: a for asks a float"},
      {"void main() {\n  return 1.0;\n}\n", "fragment shader, line 4: a value is returned from a void function"},
      {"float f() {\n  return;\n}\nvoid main() {}\n",
       "fragment shader, line 4: nothing is returned from a function that returns a float"},
      {"float f() {\n  return vec2(1.0);\n}\nvoid main() {}\n",
       "fragment shader, line 4: what is returned: a vec2 where a float is wanted"},
      {"void main() {\n  vec2 v = 1.0;\n}\n", "fragment shader, line 4: 'v': a float where a vec2 is wanted"},
  });
  // Every function is compiled, called or not.
  EXPECT_EQ(stageVertexFault("void unused() {\n  discard;\n}\nvoid main() {}\n"),
            "vertex shader, line 3: discard in a vertex shader");
}

TEST(CodegenStage, TheInterfaceOfEachStage) {
  // The vertex shader gives a, b and d, while the fragment shader reads just b and d. Inputs are
  // matched to outputs by name, so leaving out a must not shift the others.
  const CompiledShader c = compile(
      "#version 330 core\nlayout(location = 3) in ivec2 aCell;\nlayout(location = 9) out vec2 a;\ncentroid out vec3 b;\n"
      "flat centroid out float d;\nvoid main() { a = vec2(aCell); b = vec3(1.0); d = 1.0; gl_Position = vec4(0.0); }\n",
      "#version 330 core\ncentroid in vec3 b;\nflat in float d;\nout vec4 o;\nvoid main() { o = vec4(b, d); }\n");
  ASSERT_EQ(c.vertexInputs.size(), 1u);
  // Attributes, unlike varyings, keep the location written in the shader.
  EXPECT_EQ(c.vertexInputs[0].location, 3);
  EXPECT_EQ(c.vertexInputs[0].typeName, "ivec2");
  EXPECT_EQ(c.flatInputs, std::vector<std::string>{"d"});
  const Checked v = spvharness::checkWords(c.vertexWords);
  const Checked f = spvharness::checkWords(c.fragmentWords);
  EXPECT_STAGE_VALID(v);
  EXPECT_STAGE_VALID(f);
  // Vertex outputs are numbered in order, whatever their layout says; the fragment input b takes 1.
  const std::string vr = spvharness::reflectWords(c.vertexWords);
  const std::string fr = spvharness::reflectWords(c.fragmentWords);
  // The written location 9 of a is replaced by 0, so b gets 1 and d gets 2, and the fragment
  // inputs take the numbers of their namesakes.
  EXPECT_NE(vr.find("output location=0 type=vec2"), std::string::npos) << vr;
  EXPECT_NE(vr.find("output location=1 type=vec3"), std::string::npos) << vr;
  EXPECT_NE(fr.find("input location=1 type=vec3"), std::string::npos) << fr;
  EXPECT_NE(fr.find("input location=2 type=float"), std::string::npos) << fr;
  for (const Checked* m : {&v, &f}) {
    int flat = 0, centroid = 0;
    std::istringstream in(m->dis);
    for (std::string line; std::getline(in, line);) {
      flat += line.find(" Flat") != std::string::npos;
      centroid += line.find(" Centroid") != std::string::npos;
    }
    // d is declared both flat and centroid in the vertex shader, yet the counts are one each: flat
    // wins for d, and the one Centroid belongs to b.
    EXPECT_EQ(flat, 1) << m->dis;
    EXPECT_EQ(centroid, 1) << m->dis;
  }
  // Attributes need an explicit location from 0 to 63, so 64 is the first one refused. Matrices,
  // bools and arrays cannot cross a stage boundary here, and an array needs at least one element
  // whether it is a global, a parameter or a local.
  expectVertexFaults({
      {"in vec2 a;\nvoid main() {}\n", "vertex shader, line 2: the attribute 'a' has no location"},
      {"layout(location = 64) in vec2 a;\nvoid main() {}\n",
       "vertex shader, line 2: the attribute 'a' is at location 64; locations go from 0 to 63"},
      {"layout(location = 0) in mat4 a;\nvoid main() {}\n", "vertex shader, line 2: a mat4 cannot come into or go out of a shader"},
      {"layout(location = 0) in bool a;\nvoid main() {}\n", "vertex shader, line 2: a bool cannot come into or go out of a shader"},
      {"out vec2 a[2];\nvoid main() {}\n", "vertex shader, line 2: an array cannot come into or go out of a shader"},
      {"out vec2 a;\nuniform float a;\nvoid main() {}\n", "vertex shader, line 3: 'a' is declared twice"},
      {"uniform sampler2D s[2];\nvoid main() {}\n", "vertex shader, line 2: an array of samplers is not understood"},
      {"const float k;\nvoid main() {}\n", "vertex shader, line 2: the constant 'k' has no value"},
      {"float g[0];\nvoid main() {}\n", "vertex shader, line 2: 'g' is an array of 0"},
      {"void f(float p[-1]) {}\nvoid main() {}\n", "vertex shader, line 2: 'p' is an array of -1"},
      {"void main() {\n  int n[0];\n}\n", "vertex shader, line 3: 'n' is an array of 0"},
  });
  // The head already declares o without a location, and o takes 0. A second output at 0 therefore
  // collides, and one without a location cannot be placed. The partner vertex shader has no
  // outputs, so no input name can be matched.
  expectFragmentFaults({
      {"in vec2 nothing;\nvoid main() {}\n", "fragment shader, line 3: the vertex shader gives no 'nothing'"},
      {"layout(location = 0) out vec4 second;\nvoid main() {}\n", "fragment shader, line 3: two outputs at location 0"},
      {"out vec4 second;\nvoid main() {}\n", "fragment shader, line 3: the output 'second' has no location"},
  });
  EXPECT_EQ(glslFault([] {
              compile("#version 330 core\nflat out int n;\nvoid main() { n = 1; }\n",
                      "#version 330 core\nin int n;\nout vec4 o;\nvoid main() { o = vec4(vec3(n), 1.0); }\n");
            }),
            "fragment shader, line 2: 'n' holds whole numbers and must be flat");
}

TEST(CodegenStage, GlobalConstantsAndVariables) {
  const Checked m = stageFragment(
      "const float k = 2.0;\nconst float ks = sin(2.0);\nfloat g;\nfloat h = 3.0;\n"
      "void main() { g = k; o = vec4(g, ks, h, 1.0); }\n");
  // The initialiser of ks is a function call that has to be executed, so ks needs storage and a
  // store at run time, while k can be put in wherever it is used.
  EXPECT_STAGE_VALID(m);
  // k is a plain value; ks is computed in the entry function before main runs; h starts as 3.0.
  int privates = 0;
  std::istringstream in(m.dis);
  for (std::string line; std::getline(in, line);) privates += line.find("OpVariable %_ptr_Private_float Private") != std::string::npos;
  // The three are g, ks and h; k has no variable.
  EXPECT_EQ(privates, 3) << m.dis;
  EXPECT_NE(m.dis.find("Private %float_3"), std::string::npos) << m.dis;
  // The sine must be stored before main is called, because main reads ks.
  EXPECT_TRUE(stageInOrder(stageFunctionText(m, -1), {"OpExtInst", "OpStore", "OpFunctionCall"}));
}

TEST(CodegenExpressions, ConstantIndicesStayInside) {
  // Valid indices run from 0 to the size minus 1, and for a matrix the size is its number of
  // columns. The check covers variables, uniforms and temporary values alike. An array written as
  // float[](1.0) takes its size from its elements, so index 1 is already past its end.
  expectFragmentFaults({
      {"void main() {\n  float a[3];\n  a[3] = 1.0;\n}\n", "fragment shader, line 5: the index 3 is past the end of a float[3]"},
      {"void main() {\n  vec3 v;\n  float f = v[3];\n}\n", "fragment shader, line 5: the index 3 is past the end of a vec3"},
      {"void main() {\n  mat2 m;\n  m[-1] = vec2(0.0);\n}\n", "fragment shader, line 5: the index -1 is past the end of a mat2"},
      {"void main() {\n  float f = vec3(1.0)[3];\n}\n", "fragment shader, line 4: the index 3 is past the end of a vec3"},
      {"uniform float u[2];\nvoid main() {\n  o = vec4(u[2]);\n}\n", "fragment shader, line 5: the index 2 is past the end of a float[2]"},
      {"void main() {\n  float f = float[](1.0)[1];\n}\n", "fragment shader, line 4: the index 1 is past the end of a float[1]"},
      {"void main() {\n  float f[2] = float[]();\n}\n", "fragment shader, line 4: an array of nothing"},
      {"void main() {\n  float f[1] = float[](true);\n}\n",
       "fragment shader, line 4: an element of the array: a bool where a float is wanted"},
  });
  // The elements are an int, a uint and a float. Each is converted to float while still constant,
  // so the array becomes a single constant and not a value built at run time.
  const Checked m = stageFragment("void main() { float a[3] = float[](1, 2u, 3.0); o = vec4(a[2], a[0], 0.0, 1.0); }\n");
  EXPECT_STAGE_VALID(m);
  EXPECT_NE(m.dis.find("OpConstantComposite %_arr_float_uint_3 %float_1 %float_2 %float_3"), std::string::npos) << m.dis;
}

}  // namespace mirsel
