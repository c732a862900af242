// compile: both stages together, faults named with their stage, the merged uniform block and
// samplers, and agreement with glslang on what is GLSL 3.30 and what the front end takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "glsl_fault.h"
#include "gpu/vk_copy_programs.h"
#include "glslang_oracle.h"
#include "shaders/shaders.h"
#include "simulation/stocksim.h"
#include "spirv_harness.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "views/renderer3d.h"
#include "views/renderer3d_terrain.h"

namespace mirsel {
namespace {

using glslangoracle::glslangAcceptsEach;
using glslangoracle::withDepthExtension;

// A whole vertex shader with no inputs, uniforms or outputs of its own. It is the partner of a
// fragment text under test, so a fault that compile() reports comes from that text, and any
// uniform or sampler in the result was declared there.
const char* const kVertexOnly = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
// The matching partner for a vertex text under test. It has no inputs, so it asks nothing of the
// vertex stage, and a vertex text without outputs still links with it.
const char* const kFragmentOnly = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n";

// Gives the message of the GlslError that compile() throws, or "(no error)" when it returns. Other
// exception types are not caught here and go on to the caller, which is why the tests for
// OverflowError and ValueError call compile() directly.
std::string compileFault(const std::string& vertex, const std::string& fragment) {
  return glslFault([&] { compile(vertex, fragment); });
}

// One program as plain text: the name labels test failures, and the two sources go to compile()
// and to glslang.
struct ShippedProgram {
  std::string name, vertex, fragment;
};

// Every program the GPU layer is handed, through the functions that hand them over.
std::vector<ShippedProgram> shippedPrograms() {
  std::vector<ShippedProgram> out = {{"canvas", canvasVertexSource(), canvasFragmentSource()}};
  // Takes any list of ProgramSource, whatever container the function returns. The height include
  // is put into both stages here because these sources may need it before they are whole; the
  // canvas, copy and simulation texts are added as they come.
  auto add = [&](const auto& sources) {
    for (const ProgramSource& s : sources)
      out.push_back({s.name, withHeightInclude(s.vertex), withHeightInclude(s.fragment)});
  };
  add(renderer3dSources());
  add(terrainProgramSources());
  add(lineProgramSources());
  add(sweepProgramSources());
  for (const CopyProgramText& p : copyProgramTexts()) out.push_back({p.name, p.vertex, p.fragment});
  const SimProgramText pattern = simPatternProgramText();
  out.push_back({"simulation " + pattern.name, pattern.vertex, pattern.fragment});
  return out;
}

// The reflection's lines that begin with the word.
std::vector<std::string> reflectedLines(const std::string& reflection, const std::string& word) {
  std::vector<std::string> out;
  std::istringstream in(reflection);
  // The space after the word makes this a match on the whole first word, not on a longer word that
  // starts the same way. Lines keep the order of the reflection and still carry the word, so they
  // can be compared with expected lines as whole strings.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(word + " ", 0) == 0) out.push_back(line);
  return out;
}

// Must give the reflection's wording to the letter, since the results are compared as strings. For
// example "input", 2 and "vec3" give "input location=2 type=vec3".
std::string interfaceLine(const std::string& word, int location, std::string type) {
  return word + " location=" + std::to_string(location) + " type=" + type;
}

// Both modules pass spirv-val, and spirv-cross reads from them (its reflections given, vertex
// module's first) the uniform block, the samplers and the locations that compile() reports to the
// backend.
void expectModulesAgree(const CompiledShader& c, const std::string* reflections) {
  std::vector<std::string> block;
  // A program without uniforms must have no block at all in either module, so the expected list
  // then stays empty rather than holding a block without members.
  if (!c.uniforms.empty()) block.push_back("block set=0 binding=0");
  for (size_t i = 0; i < c.uniforms.size(); ++i) {
    const UniformMember& m = c.uniforms[i];
    // A member that is no array has array=0, and its stride is then expected as 0 whatever the
    // table holds. Only type names that begin with "mat" have a matrix stride, 16 bytes from
    // column to column. A lone mat4 at the start of the block gives "member 0 offset=0 array=0
    // array_stride=0 matrix_stride=16".
    block.push_back("member " + std::to_string(i) + " offset=" + std::to_string(m.offset) +
                    " array=" + std::to_string(m.arrayLength) +
                    " array_stride=" + std::to_string(m.arrayLength ? m.stride : 0) +
                    " matrix_stride=" + std::to_string(m.typeName.rfind("mat", 0) == 0 ? 16 : 0));
  }
  // Sets, because a sampler used by both stages turns up in both modules but stands once in the
  // table. samplersSeen gathers what the two modules show, for the comparison at the end.
  std::set<std::string> samplers, samplersSeen;
  for (const SamplerInfo& s : c.samplers)
    samplers.insert("sampler set=1 binding=" + std::to_string(s.binding) + " type=" + s.typeName);
  std::vector<std::string> inputs, outputs;
  for (const InterfaceVar& v : c.vertexInputs) {
    // Int attributes are read as uint and cast: the backend hands the bits over unchanged.
    std::string type = v.typeName;
    // This test must come before the one on the first letter. "int" becomes "uint", which no
    // longer starts with 'i'; the other way round it would become "unt". A vector such as "ivec2"
    // needs only its first letter changed, to "uvec2".
    if (type == "int") type = "uint";
    if (type[0] == 'i') type[0] = 'u';
    inputs.push_back(interfaceLine("input", v.location, type));
  }
  for (const InterfaceVar& v : c.fragmentOutputs) outputs.push_back(interfaceLine("output", v.location, v.typeName));
  // The order in which the reflection lists variables need not be that of the table, so both sides
  // are sorted before they are compared. The sort is by text, which puts location 10 before
  // location 2, but that does no harm as it is the same on both sides.
  std::sort(inputs.begin(), inputs.end());
  std::sort(outputs.begin(), outputs.end());
  std::vector<std::string> varyings;
  // The vertex module has to come first: its outputs are kept in varyings, and the fragment pass
  // looks its inputs up there.
  for (const bool fragment : {false, true}) {
    SCOPED_TRACE(fragment ? "fragment module" : "vertex module");
    const std::vector<uint32_t>& words = fragment ? c.fragmentWords : c.vertexWords;
    const spvharness::Checked checked = spvharness::checkWords(words);
    EXPECT_TRUE(checked.valid) << checked.log;
    const std::string& r = reflections[fragment ? 1 : 0];
    // Block lines first and member lines after them, the order in which the expected list was
    // built. Both modules are held to the same full list, so each stage must declare the whole
    // merged block, including members that only the other stage uses.
    std::vector<std::string> got = reflectedLines(r, "block");
    for (const std::string& line : reflectedLines(r, "member")) got.push_back(line);
    EXPECT_EQ(got, block) << r;
    for (const std::string& line : reflectedLines(r, "sampler")) {
      // Unlike the block, a module may show only some of the samplers. What it does show must be
      // in the table with the same binding and type.
      EXPECT_TRUE(samplers.count(line)) << line;
      samplersSeen.insert(line);
    }
    std::vector<std::string> in = reflectedLines(r, "input"), out = reflectedLines(r, "output");
    std::sort(in.begin(), in.end());
    std::sort(out.begin(), out.end());
    if (!fragment) {
      EXPECT_EQ(in, inputs) << r;
      varyings = out;
    } else {
      EXPECT_EQ(out, outputs) << r;
      // Each input of the fragment stage is an output of the vertex stage, at its location.
      for (const std::string& line : in) {
        // Cuts off the five letters of "input" and keeps the rest with its leading space, so
        // "input location=0 type=vec2" becomes "output location=0 type=vec2". Location and type
        // must therefore both agree. A vertex output that the fragment stage does not read is no
        // fault.
        const std::string asOutput = "output" + line.substr(5);
        EXPECT_NE(std::find(varyings.begin(), varyings.end(), asOutput), varyings.end()) << line;
      }
    }
  }
  // With the check inside the loop this makes the table exact: nothing in a module is missing from
  // it, and nothing in it is missing from both modules.
  EXPECT_EQ(samplersSeen, samplers);
}

// The same for each program, spirv-cross's reflections read in one run.
void expectAllModulesAgree(const std::vector<CompiledShader>& compiled, const std::vector<std::string>& names) {
  // Two modules for each program, vertex before fragment, so program i has its reflections at 2 *
  // i and 2 * i + 1.
  std::vector<std::vector<uint32_t>> modules;
  for (const CompiledShader& c : compiled) {
    modules.push_back(c.vertexWords);
    modules.push_back(c.fragmentWords);
  }
  const std::vector<std::string> reflections = spvharness::reflectEach(modules);
  for (size_t i = 0; i < compiled.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // Passes a pointer to the first of two neighbouring strings; expectModulesAgree reads index 0
    // for the vertex module and 1 for the fragment module.
    expectModulesAgree(compiled[i], &reflections[2 * i]);
  }
}

TEST(ShaderCompile, ShippedProgramsPassHereAndInGlslang) {
  const std::vector<ShippedProgram> programs = shippedPrograms();
  std::vector<glslangoracle::StageText> texts;
  std::vector<CompiledShader> compiled;
  std::vector<std::string> names;
  for (const ShippedProgram& p : programs) {
    SCOPED_TRACE(p.name);
    CompiledShader c;
    // If compile() throws, the test notes it and c stays as it was default-made. It is still added
    // below, so that compiled and names keep the same index and texts keeps two entries for each
    // program.
    EXPECT_NO_THROW(c = compile(p.vertex, p.fragment));
    compiled.push_back(std::move(c));
    names.push_back(p.name);
    // Only glslang's copy gets the depth extension; compile() was given the text as it ships.
    texts.push_back({"vert", withDepthExtension(p.vertex)});
    texts.push_back({"frag", withDepthExtension(p.fragment)});
  }
  expectAllModulesAgree(compiled, names);
  // The texts of all the programs go to glslang in one call. Verdicts come back in the order of
  // the texts, two for each program, so i / 2 finds the program: texts 4 and 5 belong to program
  // 2.
  const std::vector<glslangoracle::Verdict> verdicts = glslangAcceptsEach(texts);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_TRUE(verdicts[i].accepted) << programs[i / 2].name << " " << texts[i].stage << "\n" << verdicts[i].log;
}

TEST(ShaderCompile, ShippedUniformBlocksMatchGlslang) {
  for (const ShippedProgram& p : shippedPrograms()) {
    SCOPED_TRACE(p.name);
    const CompiledShader c = compile(p.vertex, p.fragment);
    // Without uniforms there is no block whose layout glslang could be asked about, so the size of
    // 0 is the whole check.
    if (c.uniforms.empty()) {
      EXPECT_EQ(c.blockSize, 0);
      continue;
    }
    glslangoracle::expectGlslangLayout(c, "");
  }
}

// The corpus holds pairs: name.vert with name.frag.
TEST(ShaderCompile, CorpusPassesHereAndInGlslang) {
  int pairs = 0;
  std::vector<glslangoracle::StageText> texts;
  std::vector<CompiledShader> compiled;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::dataPath("corpus"))) {
    // The vertex file stands for the pair, so each pair is taken once, and the name of the
    // fragment file is derived from it.
    if (entry.path().extension() != ".vert") continue;
    std::filesystem::path fragPath = entry.path();
    fragPath.replace_extension(".frag");
    const std::string vert = testsupport::readFile(entry.path().string());
    const std::string frag = testsupport::readFile(fragPath.string());
    SCOPED_TRACE(entry.path().filename().string());
    // Run before the plain compile below because a fault then shows up with its message in the
    // comparison, next to the name of the file.
    EXPECT_EQ(compileFault(vert, frag), "(no error)");
    CompiledShader c;
    EXPECT_NO_THROW(c = compile(vert, frag));
    compiled.push_back(std::move(c));
    texts.push_back({"vert", withDepthExtension(vert)});
    texts.push_back({"frag", withDepthExtension(frag)});
    names.push_back(entry.path().filename().string());
    ++pairs;
  }
  // Without this the test would pass on an empty folder, since the loops would have nothing to
  // check.
  EXPECT_GE(pairs, 2);
  expectAllModulesAgree(compiled, names);
  const std::vector<glslangoracle::Verdict> verdicts = glslangAcceptsEach(texts);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_TRUE(verdicts[i].accepted) << names[i / 2] << " " << texts[i].stage << "\n" << verdicts[i].log;
}

struct StageCase {
  const char* stage;  // "vert" or "frag"
  const char* body;   // after the #version line
  // Compared as a whole with the result of faultOf, including the stage and the line.
  const char* message;
};

// Puts the #version line in front and sets the text beside a sound partner for the other stage.
// Any stage other than "vert" is taken as the fragment stage.
std::string faultOf(const StageCase& c) {
  const std::string text = std::string("#version 330 core\n") + c.body;
  return std::string(c.stage) == "vert" ? compileFault(text, kFragmentOnly) : compileFault(kVertexOnly, text);
}

// Each case gives its message here, and glslang accepts it or refuses it as told.
void expectFaultsAndGlslang(const std::vector<StageCase>& cases, bool glslangTakesThem) {
  // One flag holds for the whole list, so cases on which glslang's verdict differs must go into
  // separate calls.
  std::vector<glslangoracle::StageText> texts;
  for (const StageCase& c : cases) {
    EXPECT_EQ(faultOf(c), c.message) << c.body;
    // glslang is given the faulty stage alone, without the partner that faultOf adds. This is why
    // a missing main or an input that no vertex shader gives can be a fault here and still be
    // accepted there.
    texts.push_back({c.stage, std::string("#version 330 core\n") + c.body});
  }
  const std::vector<glslangoracle::Verdict> verdicts = glslangAcceptsEach(texts);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(verdicts[i].accepted, glslangTakesThem) << cases[i].body << verdicts[i].log;
}

TEST(ShaderCompile, FaultsBothFrontEndsSee) {
  expectFaultsAndGlslang({
      {"vert", "void main() {\n  gl_Position = vec4(0.0)\n}\n", "vertex shader, line 4: expected ';' but found '}'"},
      {"frag", "out vec4 c;\nvoid main() { c = vec4((1.0); }\n", "fragment shader, line 3: expected ',' but found ';'"},
      {"frag", "out vec4 c;\nvoid main() { c = vec4(1.0); \n", "fragment shader, line 3: a '{' is never closed"},
      {"frag", "out vec4 c;\nvoid main() { c = vec4(1.0)]; }\n", "fragment shader, line 3: expected ';' but found ']'"},
      {"vert", "Light l;\nvoid main() { gl_Position = vec4(0.0); }\n", "vertex shader, line 2: 'Light' is not a type that is understood"},
      {"vert", "void main() { gl_Position = vec4(0.0) @; }\n", "vertex shader, line 2: expected ';' but found '@'"},
      {"frag", "out vec4 c;\nvoid main() { c = vec4($1.0); }\n", "fragment shader, line 3: unexpected '$'"},
      {"vert", "#if 1\nvoid main() { gl_Position = vec4(0.0); }\n", "vertex shader, line 4: an #if is never closed"},
      {"frag", "out vec4 c;\nvoid main() { c = vec4(1.0) +", "fragment shader, line 3: the source ends inside an expression"},
  }, false);
}

// Faults only the code generator sees: types, argument counts, names and samplers in the wrong place.
TEST(ShaderCompile, GeneratorFaultsBothFrontEndsSee) {
  // Each of these texts is well formed as far as the grammar goes. For f(1.0, 2.0) the number in
  // the message is the count of parameters that f has, 1, not the count of arguments in the call.
  expectFaultsAndGlslang({
      {"vert", "void main() {\n  int i = 1.5;\n  gl_Position = vec4(0.0);\n}\n",
       "vertex shader, line 3: 'i': a float where a int is wanted"},
      {"vert", "void main() {\n  ivec2 v = vec2(1.0);\n  gl_Position = vec4(0.0);\n}\n",
       "vertex shader, line 3: 'v': a vec2 where a ivec2 is wanted"},
      {"frag", "out vec4 c;\nfloat f(float x) { return x; }\nvoid main() { c = vec4(f(1.0, 2.0)); }\n",
       "fragment shader, line 4: f() is not given 1 arguments"},
      {"frag", "out vec4 c;\nvoid main() { c = vec4(clamp(1.0, 2.0)); }\n", "fragment shader, line 3: clamp() takes 3 arguments"},
      {"frag", "out vec4 c;\nuniform sampler2D s;\nvoid main() { c = texture(s); }\n",
       "fragment shader, line 4: texture() takes more arguments"},
      {"vert", "void main() { gl_Position = vec4(undeclared); }\n", "vertex shader, line 2: 'undeclared' is not declared"},
      {"vert", "void main() { gl_Position = vec4(f(1.0)); }\n", "vertex shader, line 2: the function 'f' is not understood"},
      {"frag", "out vec4 c;\nuniform sampler2D s;\nvoid main() { c = vec4(s); }\n",
       "fragment shader, line 4: the sampler 's' is used as a value"},
      {"frag", "out vec4 c;\nuniform sampler2D s;\nvoid main() { sampler2D t = s; c = vec4(1.0); }\n",
       "fragment shader, line 4: a variable cannot be a sampler2D"},
      {"frag", "out vec4 c;\nvoid main() {\n  for (int i = 0; 1.0; ++i) {}\n}\n", "fragment shader, line 4: a for asks a float"},
      {"frag", "out vec4 c;\nvoid main() {\n  break;\n}\n", "fragment shader, line 4: break outside a loop"},
      {"frag", "out vec4 c;\nvoid main() {\n  return 1.0;\n}\n", "fragment shader, line 4: a value is returned from a void function"},
      {"vert", "void main() {\n  discard;\n}\n", "vertex shader, line 3: discard in a vertex shader"},
      {"frag", "out vec4 c;\nvoid main() {\n  vec3 v = cross(vec2(1.0), vec2(0.0));\n}\n", "fragment shader, line 4: cross() of a vec2"},
      {"frag", "out vec4 c;\nfloat f() { return 1.0; }\nfloat f() { return 2.0; }\nvoid main() {}\n",
       "fragment shader, line 4: f() is written twice"},
  }, false);
  // Faults of the program as a whole, which glslang finds only when it links the stages.
  expectFaultsAndGlslang({
      {"frag", "out vec4 c;\nfloat f(float x) { return f(x); }\nvoid main() { c = vec4(f(1.0)); }\n",
       "fragment shader, line 3: f() calls itself"},
      {"frag", "out vec4 c;\n", "fragment shader, line 0: the shader has no main"},
      {"frag", "out vec4 c;\nin vec2 vUV;\nvoid main() { c = vec4(vUV, 0.0, 1.0); }\n",
       "fragment shader, line 3: the vertex shader gives no 'vUV'"},
  }, true);
}

TEST(ShaderCompile, GlslOutsideTheSubsetIsRefusedByName) {
  // All of these are valid GLSL 3.30, hence the true at the end: glslang accepts them and only
  // this front end refuses. A struct has two messages, depending on where it stands: outside a
  // function it is read as an unknown type, inside one as an unknown statement.
  expectFaultsAndGlslang({
      {"vert", "void main() {\n  int i = 0;\n  while (i < 3) i++;\n  gl_Position = vec4(0.0);\n}\n",
       "vertex shader, line 4: 'while' is not understood"},
      {"vert", "void main() {\n  int i = 0;\n  do { i++; } while (i < 3);\n  gl_Position = vec4(0.0);\n}\n",
       "vertex shader, line 4: 'do' is not understood"},
      {"vert", "void main() {\n  int i = 1;\n  switch (i) { case 1: break; default: break; }\n  gl_Position = vec4(0.0);\n}\n",
       "vertex shader, line 4: 'switch' is not understood"},
      {"vert", "struct Light { vec3 d; };\nvoid main() { gl_Position = vec4(0.0); }\n",
       "vertex shader, line 2: 'struct' is not a type that is understood"},
      {"frag", "out vec4 c;\nvoid main() {\n  struct S { float a; };\n  c = vec4(1.0);\n}\n",
       "fragment shader, line 4: 'struct' is not understood"},
      {"vert", "#define SCALE(x) (x * 2.0)\nvoid main() { gl_Position = vec4(SCALE(1.0)); }\n",
       "vertex shader, line 2: #define with arguments is not understood"},
      {"vert", "uniform mat2x3 m;\nvoid main() { gl_Position = vec4(m[0], 1.0); }\n",
       "vertex shader, line 2: 'mat2x3' is not a type that is understood"},
  }, true);
}

TEST(ShaderCompile, EveryMessageWithItsStage) {
  const StageCase cases[] = {
      {"vert", "int x", "vertex shader, line 2: expected ',' but found ''"},
      {"vert", "\nvoid main() { a = 1 x; }", "vertex shader, line 3: expected ';' but found 'x'"},
      {"vert", "#define\n", "vertex shader, line 2: #define without a name"},
      {"vert", "#define F(a) a\n", "vertex shader, line 2: #define with arguments is not understood"},
      {"frag", "#elif 1\n", "fragment shader, line 2: #elif without #if"},
      {"frag", "#else\n", "fragment shader, line 2: #else without #if"},
      {"frag", "#endif\n", "fragment shader, line 2: #endif without #if"},
      {"frag", "#include \"x\"\n", "fragment shader, line 2: #include is not understood"},
      {"frag", "#ifdef A\n", "fragment shader, line 3: an #if is never closed"},
      {"frag", "#if 1 1\n#endif\n", "fragment shader, line 2: #if: unexpected '1'"},
      {"frag", "#if A\n#endif\n", "fragment shader, line 2: 'A' has no value known here"},
      {"frag", "#if 1.5\n#endif\n", "fragment shader, line 2: '1.5' is not a whole number"},
      {"frag", "#if ~0\n#endif\n", "fragment shader, line 2: '~' in a constant"},
      {"frag", "#if f(1)\n#endif\n", "fragment shader, line 2: not a constant"},
      {"vert", "void main() { a.; }", "vertex shader, line 2: expected a name but found ';'"},
      {"vert", "void main() { a = ); }", "vertex shader, line 2: unexpected ')'"},
      {"vert", "void main() { a = ", "vertex shader, line 2: the source ends inside an expression"},
      {"vert", "void main() { while (true) {} }", "vertex shader, line 2: 'while' is not understood"},
      {"vert", "void main() {", "vertex shader, line 2: a '{' is never closed"},
      {"vert", "layout(std140) uniform float a;", "vertex shader, line 2: layout(std140) is not understood"},
      {"vert", "Foo a;", "vertex shader, line 2: 'Foo' is not a type that is understood"},
      {"frag", "out float gl_FragDepth;", "fragment shader, line 2: gl_FragDepth is declared again only as layout(depth_..) out float"},
      {"frag", "layout(depth_less) out vec4 c;", "fragment shader, line 2: layout(depth_less) is gl_FragDepth's alone"},
      {"frag", "in vec4 f() {}", "fragment shader, line 2: a function cannot be 'gkIn'"},
      {"frag", "out vec4 f() {}", "fragment shader, line 2: a function cannot be 'gkOut'"},
      {"frag", "void f() 1;", "fragment shader, line 2: expected the body of f"},
      {"frag", "precision mediump float", "fragment shader, line 2: the precision statement is never ended with ';'"},
  };
  for (const StageCase& c : cases) EXPECT_EQ(faultOf(c), c.message) << c.body;
  std::string runaway = "#version 330 core\n#define M1";
  for (int k = 0; k < 1000; ++k) runaway += " x";
  runaway += "\n#define M0";
  for (int k = 0; k < 1000; ++k) runaway += " M1";
  EXPECT_EQ(compileFault(runaway + "\nfloat y = M0;", kFragmentOnly),
            "vertex shader, line 4: the macros expand to more than 1000000 tokens");
  // 300 open brackets pass the limit of 256. None of them is closed, nor is the body of main, but
  // the depth is reported first because it is reached before the end of the text.
  std::string deep = "#version 330 core\nvoid main() { gl_Position = vec4(";
  for (int i = 0; i < 300; ++i) deep += "(";
  EXPECT_EQ(compileFault(deep, kFragmentOnly), "vertex shader, line 2: the text is nested more than 256 levels deep");
}

TEST(ShaderCompile, FaultsBetweenTheStagesHaveNoStageName) {
  EXPECT_EQ(compileFault("#version 330 core\nuniform mat4 uVP;\nvoid main() { gl_Position = uVP[0]; }\n",
                         "#version 330 core\n\nuniform vec4 uVP;\nout vec4 c;\nvoid main() { c = uVP; }\n"),
            "line 3: the uniform 'uVP' is a mat4 in the one shader and a vec4 in the other");
  // The types agree and only the array length differs, 2 against no array. That is a clash too,
  // but the message names just the element type and so reads float on both sides.
  EXPECT_EQ(compileFault("#version 330 core\nuniform float w[2];\nvoid main() { gl_Position = vec4(w[0]); }\n",
                         "#version 330 core\nuniform float w;\nout vec4 c;\nvoid main() { c = vec4(w); }\n"),
            "line 2: the uniform 'w' is a float in the one shader and a float in the other");
  // This text has no main either; the uniform is refused first, so that fault is not the one told.
  EXPECT_EQ(compileFault(kVertexOnly, "#version 330 core\n\n\nuniform bool b;\n"), "line 4: a uniform cannot be a bool");
  EXPECT_EQ(compileFault("#version 330 core\nuniform float a[0];\n", kFragmentOnly),
            "line 2: the uniform 'a' is an array of 0");
  // A fault in both texts is told for the vertex text alone.
  EXPECT_EQ(compileFault("#version 330 core\nvoid main() {", "#version 330 core\nFoo x;"),
            "vertex shader, line 2: a '{' is never closed");
}

TEST(ShaderCompile, OtherErrorsPassUnchanged) {
  // Arithmetic that cannot be done in 32 bits is an OverflowError, not a GlslError, whether it
  // stands in an #if or in a constant: a division by zero, a sum one above the largest int and a
  // remainder by zero.
  for (const char* vertex : {"#if 1 / 0\n#endif\n", "const int N = 2147483647 + 1;\n",
                             "const int N = 1 % 0;\nvoid main() {}\n"})
    EXPECT_THROW(compile(vertex, kFragmentOnly), OverflowError) << vertex;
  // The location must be a number. The error wanted is a plain ValueError, so GlslError is caught
  // first and counts as a failure even if it is also a kind of ValueError.
  try {
    compile("layout(location = a) in vec2 p;", kFragmentOnly);
    ADD_FAILURE() << "a location that is a name was taken";
  } catch (const GlslError& e) {
    ADD_FAILURE() << e.what();
  } catch (const ValueError& e) {
    // The message must come through without a stage in front, which would bring in the word
    // "shader".
    EXPECT_EQ(std::string(e.what()).find("shader"), std::string::npos) << e.what();
  }
}

TEST(ShaderCompile, MergesUniformsAndSamplers) {
  // The vertex shader's uniforms come first in the block, followed by those that only the fragment
  // shader has; uVP is in both and appears once. uVP fills bytes 0 to 63 and uA bytes 64 to 67. uB
  // is a vec3, which starts on a multiple of 16, so it moves from 68 to 80.
  const CompiledShader c = compile(
      "#version 330 core\nuniform mat4 uVP;\nuniform float uA;\nuniform sampler2D uShared;\n"
      "void main() { gl_Position = uVP[0] * uA; }\n",
      "#version 330 core\nuniform vec3 uB;\nuniform mat4 uVP;\nuniform usampler2D uFirst;\nuniform sampler2D uShared;\n"
      "uniform sampler2DArray uLast;\nout vec4 c;\nvoid main() { c = uVP[0]; }\n");
  std::vector<std::string> names;
  for (const UniformMember& m : c.uniforms) names.push_back(m.name + "@" + std::to_string(m.offset));
  EXPECT_EQ(names, (std::vector<std::string>{"uVP@0", "uA@64", "uB@80"}));
  // uB ends at byte 92, and the block is rounded up to the next multiple of 16.
  EXPECT_EQ(c.blockSize, 96);
  std::vector<std::string> samplers;
  for (const SamplerInfo& s : c.samplers) samplers.push_back(s.name + ":" + s.typeName + "@" + std::to_string(s.binding));
  // Samplers take no room in the block and are numbered apart from it, again vertex shader first.
  // uShared therefore gets 0 although the fragment shader declares uFirst before it, and the new
  // ones follow as 1 and 2.
  EXPECT_EQ(samplers, (std::vector<std::string>{"uShared:sampler2D@0", "uFirst:usampler2D@1", "uLast:sampler2DArray@2"}));

  const CompiledShader fragmentOnly = compile(
      kVertexOnly, "#version 330 core\nuniform sampler2D a, b;\nuniform isampler2D c;\nout vec4 o;\nvoid main() {}\n");
  // An ASSERT, because the loop below reads three entries and must not run when there are fewer.
  ASSERT_EQ(fragmentOnly.samplers.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The names are a, b and c in the order of declaration, so a declaration of two samplers
    // counts as two and the next one goes on from there.
    EXPECT_EQ(fragmentOnly.samplers[i].name, std::string(1, char('a' + i)));
    EXPECT_EQ(fragmentOnly.samplers[i].binding, i);
  }
  EXPECT_TRUE(fragmentOnly.uniforms.empty());
  EXPECT_EQ(fragmentOnly.blockSize, 0);
  EXPECT_EQ(fragmentOnly.writesDepth, 0);
}

TEST(ShaderCompile, BlockArraysTakeTheFragmentConstants) {
  // The vertex shader declares w with its own N of 4, yet the merged block takes the length from
  // the fragment shader's N of 8.
  const CompiledShader c = compile("#version 330 core\nconst int N = 4;\nuniform float w[N];\nvoid main() {}\n",
                                   "#version 330 core\nconst int N = 8;\nout vec4 o;\nvoid main() {}\n");
  ASSERT_EQ(c.uniforms.size(), 1u);
  EXPECT_EQ(c.uniforms[0].arrayLength, 8);
  // Each float of an array takes 16 bytes in the block, so 8 of them take 8 * 16 = 128; with the
  // vertex shader's N it would have been 64.
  EXPECT_EQ(c.blockSize, 128);
  // A constant whose value the table cannot know is left out, not a fault.
  const CompiledShader later = compile(
      "#version 330 core\nconst int M = int(sin(1.0));\nconst float F = 1.0;\nconst uint U = 3u;\nuniform vec2 v[U];\nvoid main() {}\n",
      kFragmentOnly);
  // M and F are passed over without a fault, and U, written as 3u, still gives the length.
  EXPECT_EQ(later.uniforms[0].arrayLength, 3);
  EXPECT_EQ(compileFault("#version 330 core\nconst int M = int(sin(1.0));\nuniform vec2 v[M];\n", kFragmentOnly),
            "line 3: 'M' has no value known here");
}

}  // namespace
}  // namespace mirsel
