// Compiles each input file the way fuzz_glsl does (the first byte picks the stage) and writes the
// modules of those that compile as NAME.vert.spv and NAME.frag.spv into the output folder, for
// glsl_modules.sh to hand to spirv-val.
// Usage: glsl_modules OUTPUT_FOLDER FILE...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shaders/shaders.h"

namespace {

void writeModule(const std::string& path, const std::vector<uint32_t>& words) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()),
                                              static_cast<std::streamsize>(words.size() * 4));
}

}  // namespace

int main(int argc, char** argv) {
  static const std::string kVertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  static const std::string kFragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  int compiled = 0, refused = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) continue;
    const std::string text = bytes.substr(1);
    try {
      const mirsel::CompiledShader c = bytes[0] & 1 ? mirsel::compile(kVertex, text) : mirsel::compile(text, kFragment);
      const std::string stem = std::string(argv[1]) + "/" + std::to_string(i - 2);
      writeModule(stem + ".vert.spv", c.vertexWords);
      writeModule(stem + ".frag.spv", c.fragmentWords);
      std::printf("%s %s\n", stem.c_str(), argv[i]);
      ++compiled;
    } catch (const mirsel::ValueError&) {
      ++refused;
    } catch (const mirsel::OverflowError&) {
      ++refused;
    }
  }
  std::fprintf(stderr, "%d inputs compiled, %d refused\n", compiled, refused);
  return 0;
}
