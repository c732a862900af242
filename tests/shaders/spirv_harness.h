// Compiles expressions with the code generator inside a void function under a fragment (or vertex)
// entry point, so that every module a test makes passes through spirv-val and can be read back as
// spirv-dis text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel::spvharness {

struct Checked {
  bool valid = false;
  std::string log;  // spirv-val's output
  std::string dis;  // spirv-dis text, numbered ids renumbered in order of first appearance
  // Instructions of the function body whose text contains needle.
  int count(const std::string& needle) const;
  // The body's lines that contain needle, in order.
  std::vector<std::string> lines(const std::string& needle) const;
  std::string body;  // the dis text from main's OpFunction to its OpFunctionEnd
};

class GenHarness {
 public:
  explicit GenHarness(bool fragment = true, uint8_t contractionMode = 0);
  CodeGen cg;

  // A variable of the function, entered into the scope directly.
  void local(const std::string& name, const std::string& typeName, int32_t arrayLength = 0);
  void locals(const std::vector<std::pair<std::string, std::string>>& namesAndTypes);
  // The uniform block, members laid out by the std140 rules, in descriptor set 0.
  void uniforms(const std::vector<std::pair<std::string, std::string>>& members,
                const std::vector<int32_t>& arrayLengths = {});
  // A vertex "in" variable.
  void input(const std::string& name, const std::string& typeName, uint32_t location);

  // Parses the text as one expression (lines numbered from 1) and compiles it.
  ShaderValue gen(const std::string& text);
  // Each of the texts as one expression statement.
  void genAll(const std::vector<std::string>& texts);
  // The message of the fault compiling the text raises, or "(no error)".
  std::string fault(const std::string& text);

  std::vector<uint32_t> module();
  Checked check();
};

// spirv-val and spirv-dis of words that are already a whole module.
Checked checkWords(const std::vector<uint32_t>& words);

// spirv-cross's reflection of a module (data/spirv_reflect.py): its uniform block, samplers, inputs
// and outputs, one fact a line.
std::string reflectWords(const std::vector<uint32_t>& words);
// The same for many modules in one run of the script, in their order.
std::vector<std::string> reflectEach(const std::vector<std::vector<uint32_t>>& modules);

}  // namespace mirsel::spvharness
