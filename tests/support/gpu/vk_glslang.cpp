/*
 * Turns a program's GLSL 330 texts into SPIR-V for the Vulkan backend by rewriting them and
 * running glslangValidator. The vertex inputs are settled first, then each stage's text gets the
 * offsets, bindings and locations held in the CompiledShader, and the result is compiled through
 * temporary files and cached. The rewriting goes line by line with regular expressions, so a
 * declaration is recognised only when it starts its line and ends on it. VkBackendScope hooks this
 * into the backend.
 */
#include "vk_glslang.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "gpu/gpu_backend.h"
#include "gpu/vk_backend.h"
#include "gpu/vk_drawing.h"

namespace mirsel::vktest {

namespace {

// A vec2 uSize at offset 16 becomes "layout(offset = 16) vec2 uSize;". The block has no instance
// name, so the shader's body goes on using the bare uniform names. Without uniforms there is no
// block, since GLSL does not allow an empty one.
std::string vkTestBlock(const CompiledShader& c) {
  if (c.uniforms.empty()) return "";
  std::string block = "layout(std140, set = 0, binding = 0) uniform MirselUniforms {\n";
  for (const UniformMember& m : c.uniforms) {
    block += "  layout(offset = " + std::to_string(m.offset) + ") " + m.typeName + " " + m.name;
    if (m.arrayLength > 0) block += "[" + std::to_string(m.arrayLength) + "]";
    block += ";\n";
  }
  return block + "};\n";
}

std::string vkTestStageText(const std::string& text, const CompiledShader& c, bool vertex) {
  static const std::regex uniformLine(R"(^\s*uniform\s+(\w+)\s+(\w+)\s*(\[[^\]]*\])?\s*;)");
  static const std::regex inLine(R"(^\s*in\s+(\w+)\s+(\w+)\s*;)");
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    std::smatch m;
    // The block goes in right after the version line, which must come first in GLSL, and so stands
    // ahead of every use of a uniform.
    if (line.starts_with("#version")) {
      out += "#version 450\n" + vkTestBlock(c);
      continue;
    }
    if (std::regex_search(line, m, uniformLine)) {
      const std::string type = m[1].str(), name = m[2].str();
      if (type.find("sampler") == std::string::npos) continue;  // in the block
      // The binding is the sampler's index in the reported list, so the order of that list
      // matters.
      for (size_t j = 0; j < c.samplers.size(); ++j)
        if (c.samplers[j].name == name)
          line = "layout(set = 1, binding = " + std::to_string(j) + ") uniform " + type + " " + name + ";";
    } else if (vertex && std::regex_search(line, m, inLine)) {
      // Inputs that already carry a layout do not match inLine and keep the location they were
      // written with.
      const std::string name = m[2].str();
      for (const InterfaceVar& v : c.vertexInputs)
        if (v.name == name) line = "layout(location = " + std::to_string(v.location) + ") " + line;
    }
    out += line + "\n";
  }
  if (vertex) {
    // As our compiler does: clip depth -w..w becomes 0..w after the program's main.
    out = std::regex_replace(out, std::regex(R"(\bvoid\s+main\s*\(\s*\))"), "void mirselMain()");
    // Wrapping main, instead of adding a line at its end, applies the depth change even when the
    // program's main returns early. With w = 1, z = -1 becomes 0 and z = 0 becomes 0.5.
    out += "void main() {\n  mirselMain();\n  gl_Position.z = (gl_Position.z + gl_Position.w) * 0.5;\n}\n";
  }
  out = std::regex_replace(out, std::regex(R"(\bgl_VertexID\b)"), "gl_VertexIndex");
  return std::regex_replace(out, std::regex(R"(\bgl_InstanceID\b)"), "gl_InstanceIndex");
}

std::string vkTestFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint32_t> vkTestSpirv(const std::string& text, const char* stage) {
  static std::map<std::string, std::vector<uint32_t>> cache;
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  const char* tmp = std::getenv("MIRSEL_TEST_TMP");
  const std::filesystem::path folder = tmp ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path();
  // The process number keeps test programs running side by side in one folder from overwriting
  // each other's files.
  const std::string base = (folder / ("vk-glslang-" + std::to_string(getpid()) + "." + stage)).string();
  std::ofstream(base, std::ios::binary) << text;
  const std::string out = base + ".spv";
  // --aml lets glslang number the inputs and outputs still without a location, such as those
  // passed between the stages.
  const std::string cmd = "glslangValidator -V --aml -S " + std::string(stage) + " -o '" + out + "' '" + base + "' > '" +
                          base + ".log' 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string log = vkTestFileText(base + ".log"), bytes = vkTestFileText(out);
  // The log and the words are in memory by now, and removing the files before the check leaves
  // none behind on failure either.
  for (const std::string& f : {base, out, base + ".log"}) std::remove(f.c_str());
  if (rc != 0) throw std::runtime_error("glslangValidator: " + log + "\n" + text);
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  cache[text] = words;
  return words;
}

}  // namespace

// The vertex inputs, where the compiler does not report them yet: explicit locations as written,
// the others numbered on from the highest.
void vkTestInputs(const std::string& vertex, CompiledShader& result) {
  if (!result.vertexInputs.empty()) return;
  static const std::regex inputLine(R"(^\s*(layout\s*\(\s*location\s*=\s*(\d+)\s*\)\s*)?in\s+(\w+)\s+(\w+)\s*;)");
  std::istringstream in(vertex);
  std::string line;
  std::vector<InterfaceVar> unplaced;
  int32_t next = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, inputLine)) continue;
    InterfaceVar v{m[4].str(), m[3].str(), -1};
    if (m[2].matched) {
      v.location = std::stoi(m[2].str());
      next = std::max(next, v.location + 1);
      result.vertexInputs.push_back(v);
    } else {
      unplaced.push_back(v);
    }
  }
  // Numbering waits until every explicit location is known, so an input declared earlier cannot
  // take one used further down: "in vec2 a;" above "layout(location = 2) in vec4 b;" puts a at 3.
  for (InterfaceVar& v : unplaced) {
    v.location = next++;
    result.vertexInputs.push_back(v);
  }
}

void vkGlslangWords(const std::string& vertex, const std::string& fragment, CompiledShader& result) {
  // Must come before the vertex text is rewritten, which takes its locations from
  // result.vertexInputs.
  vkTestInputs(vertex, result);
  result.vertexWords = vkTestSpirv(vkTestStageText(vertex, result, true), "vert");
  result.fragmentWords = vkTestSpirv(vkTestStageText(fragment, result, false), "frag");
}

VkBackendScope::VkBackendScope() : savedBackend(gpuBackend) {
  setGpuBackendSlot(GpuBackendKind::vulkan, &vulkanBackendOps());
  gpuBackend = GpuBackendKind::vulkan;
  vkShaderSeams().fillWords = vkGlslangWords;
}

VkBackendScope::~VkBackendScope() {
  // The frame is ended while Vulkan is still the active backend, before the saved one returns.
  gpuEndFrame();
  gpuBackend = savedBackend;
}

}  // namespace mirsel::vktest
