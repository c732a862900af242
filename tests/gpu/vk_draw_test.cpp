// The draw table of both backends on lavapipe, with the validation layer watching: the same
// primitives and textures give the same computed pixels as on OpenGL. Points are the one difference: Vulkan
// has no point pipelines, so a point draw draws nothing.
#include <gtest/gtest.h>

#include "draw_cases.h"
#include "texture_cases.h"
#include "gpu/vk_drawing.h"
#include "support/gpu/vk_glslang.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

class VkDrawTable : public vktest::VkLiveTest {
 protected:
  vktest::VkBackendScope scope;
};

TEST_F(VkDrawTable, PrimitiveTable) {
  GpuShader shader = gpuNewShader(kPixelVertex, kColorFragment);
  std::vector<drawcases::DrawCase> cases = drawcases::primitiveDrawCases();
  for (drawcases::DrawCase& c : cases)
    if (std::string(c.name).find("points") != std::string::npos) c.expect = [](Pixels&) {};
  drawcases::checkDrawCases(shader, cases, "vk ");
}

TEST_F(VkDrawTable, CompilerSchemeAtRunTime) { drawcases::checkCompilerScheme(); }

class VkTextureTable : public vktest::VkLiveTest {
 protected:
  vktest::VkBackendScope scope;
  GpuMesh full = gpuNewMesh(0, {}, 0, {}, false);
};

TEST_F(VkTextureTable, EveryFormatUploadedAndSampled) { texturecases::checkEveryFormatSampled(full); }

TEST_F(VkTextureTable, FourSampleTargetResolved) { texturecases::checkFourSampleResolve(full); }

TEST_F(VkTextureTable, SamplerOverrideDepthTestsAndBlendModes) {
  texturecases::checkSamplerOverride(full);
  texturecases::checkDepthTestsAndBlendModes(full);
}

TEST_F(VkTextureTable, MipmapAverages) { texturecases::checkMipmapAverages(full); }

TEST_F(VkTextureTable, ColorBlits) { texturecases::checkColorBlits(); }

TEST_F(VkTextureTable, NilTextureEmptiesTheUnit) { texturecases::checkNilTextureEmptiesTheUnit(full); }

TEST_F(VkTextureTable, UnsignedIntegerBlits) { texturecases::checkUintBlits(full); }

TEST_F(VkTextureTable, DepthBlitsAndCopies) { texturecases::checkDepthBlits(full); }

}  // namespace
}  // namespace mirsel
