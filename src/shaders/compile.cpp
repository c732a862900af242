// The shader compiler's entry: both stages read, their uniforms and samplers merged, the uniform
// block laid out and the samplers numbered, every fault named with its stage and line.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shaders/codegen_internal.h"
#include "shaders/glsl_internal.h"
#include "shaders/shaders.h"
#include "shaders/shadertypes_internal.h"

namespace mirsel {

namespace {

enum ShaderStage { vertexStage, fragmentStage };

// Runs one stage's step; a fault in its text gets the stage's name in front. Other errors
// (overflow in a constant, a location that is not a number) pass as they are.
template <class Step>
auto inStage(ShaderStage stage, Step step) {
  try {
    return step();
  } catch (const GlslError& e) {
    throw GlslError((stage == vertexStage ? "vertex shader, " : "fragment shader, ") + std::string(e.what()));
  }
}

const GlobalDecl* findByName(const std::vector<GlobalDecl>& list, const std::string& name) {
  for (const GlobalDecl& g : list)
    if (g.name == name) return &g;
  return nullptr;
}

}  // namespace

void mergeUniforms(std::vector<GlobalDecl>& uniformGlobals, std::vector<GlobalDecl>& samplerGlobals,
                   const std::vector<GlobalDecl>& stageGlobals) {
  for (const GlobalDecl& g : stageGlobals) {
    if (g.kind != gkUniform) continue;
    std::vector<GlobalDecl>& list = isSamplerType(g.typeName) ? samplerGlobals : uniformGlobals;
    const GlobalDecl* earlier = findByName(list, g.name);
    if (!earlier) {
      list.push_back(g);
      continue;
    }
    // The array lengths themselves are not compared: one block member serves both stages.
    if (earlier->typeName == g.typeName && bool(earlier->arraySize) == bool(g.arraySize)) continue;
    fail(g.line, "the uniform '" + g.name + "' is a " + earlier->typeName + " in the one shader and a " +
                     g.typeName + " in the other");
  }
}

ConstTable constantTable(const std::vector<GlobalDecl>& stageGlobals) {
  ConstTable table;
  for (const GlobalDecl& g : stageGlobals) {
    if (g.kind != gkConst || (g.typeName != "int" && g.typeName != "uint") || g.arraySize || !g.init) continue;
    try {
      table[g.name] = evalConstInt(*g.init, table);
    } catch (const GlslError&) {
      // Not an integer constant this table can hold; the code generator judges it.
    }
  }
  return table;
}

CompiledShader compile(const std::string& vertexText, const std::string& fragmentText, uint8_t contractionMode) {
  const ParsedStage vertex = inStage(vertexStage, [&] { return parseGlsl(preprocess(vertexText)); });
  const ParsedStage fragment = inStage(fragmentStage, [&] { return parseGlsl(preprocess(fragmentText)); });

  std::vector<GlobalDecl> uniformGlobals, samplerGlobals;
  mergeUniforms(uniformGlobals, samplerGlobals, vertex.globals);
  mergeUniforms(uniformGlobals, samplerGlobals, fragment.globals);

  ConstTable table = constantTable(vertex.globals);
  for (auto& [name, value] : constantTable(fragment.globals)) table[name] = value;

  CompiledShader result;
  UniformLayout layout = layoutUniforms(uniformGlobals, table);
  result.uniforms = std::move(layout.members);
  result.blockSize = layout.blockSize;
  for (size_t i = 0; i < samplerGlobals.size(); ++i)
    result.samplers.push_back(SamplerInfo{samplerGlobals[i].name, samplerGlobals[i].typeName, int32_t(i)});

  // Each stage sees its own constants first, then those only the other stage declares.
  const auto stageConstants = [&](const ParsedStage& stage) {
    ConstTable own = constantTable(stage.globals);
    for (const auto& [name, value] : table) own.emplace(name, value);
    return own;
  };
  OutputLocations outputLocations;
  result.vertexWords = inStage(vertexStage, [&] {
    return compileStage(false, vertex, uniformGlobals, samplerGlobals, stageConstants(vertex), contractionMode, result,
                        outputLocations);
  });
  result.fragmentWords = inStage(fragmentStage, [&] {
    return compileStage(true, fragment, uniformGlobals, samplerGlobals, stageConstants(fragment), contractionMode,
                        result, outputLocations);
  });
  return result;
}

}  // namespace mirsel
