// Programs on Vulkan: both stages compiled to SPIR-V, their modules and layouts, and the uniform
// values kept as one block of bytes on the CPU, set by name or location as on OpenGL.
#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "gpu/vk_drawing.h"

namespace mirsel {

using namespace vkapi;

namespace {

// newVkShader compiles both sources, wraps the SPIR-V in modules and picks a layout;
// uniformLocation turns names into numbers, and writeUniform copies values into the program's CPU
// block, marking it dirty when a byte changed. The sign of a location carries meaning: zero and up
// is a uniform, with the array element in the upper bits, -1 is unknown, and -2 - j is sampler j.
// Layouts depend on nothing but the number of samplers, so they are shared between programs under
// that count, and destroyVkShader leaves them alone.
struct VkLayoutCache {
  std::map<int32_t, VkHandle> textureSetLayouts;
  std::map<int32_t, VkHandle> pipelineLayouts;
  VkHandle uniformSetLayout = 0;
};

VkLayoutCache& vkLayouts() {
  static VkLayoutCache cache;
  return cache;
}

VkHandle vkShaderModule(const std::vector<uint32_t>& words) {
  VulkanContext& c = vkCtx();
  VkShaderModuleCreateInfo info;
  info.codeSize = words.size() * 4;
  info.pCode = words.data();
  VkHandle module = 0;
  vkCheck(c.vk.vkCreateShaderModule(c.device, &info, nullptr, &module), "take a shader");
  return module;
}

VkHandle vkSetLayout(const std::vector<VkDescriptorSetLayoutBinding>& bindings, const char* step) {
  VulkanContext& c = vkCtx();
  VkDescriptorSetLayoutCreateInfo info;
  info.bindingCount = static_cast<uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  VkHandle layout = 0;
  vkCheck(c.vk.vkCreateDescriptorSetLayout(c.device, &info, nullptr, &layout), step);
  return layout;
}

// The element index of a name "base[k]": a decimal number 0..32767, else -1. A larger one would
// reach the location's sign bit and turn the location into a sampler's.
int32_t vkElementIndex(std::string_view text) {
  // Five digits keep k at 99999 or less, so it cannot overflow before the range check. Leading
  // zeros pass: 007 is 7.
  if (text.empty() || text.size() > 5) return -1;
  int32_t k = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return -1;
    k = k * 10 + (ch - '0');
  }
  return k <= 32767 ? k : -1;
}

}  // namespace

VkShaderSeams& vkShaderSeams() {
  static VkShaderSeams seams;
  return seams;
}

std::shared_ptr<VkShader>& currentVkShader() {
  static std::shared_ptr<VkShader> current;
  return current;
}

// Made on first use, with bindings 0 to n - 1 visible to both stages. For n = 0 it is a valid
// empty layout, which keeps set 1 present in the pipeline layout.
VkHandle textureSetLayout(int32_t n) {
  VkLayoutCache& cache = vkLayouts();
  auto it = cache.textureSetLayouts.find(n);
  if (it != cache.textureSetLayouts.end()) return it->second;
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (int32_t i = 0; i < n; ++i) bindings.push_back({static_cast<uint32_t>(i), 1, 1, 0x11, nullptr});
  VkHandle layout = vkSetLayout(bindings, "lay out a shader's textures");
  cache.textureSetLayouts[n] = layout;
  return layout;
}

VkHandle uniformSetLayout() {
  VkLayoutCache& cache = vkLayouts();
  // A dynamic uniform buffer takes its offset when the set is bound, so one layout serves blocks
  // at different offsets.
  if (!cache.uniformSetLayout) cache.uniformSetLayout = vkSetLayout({{0, 8, 1, 0x11, nullptr}}, "lay out a shader's uniforms");
  return cache.uniformSetLayout;
}

VkHandle pipelineLayoutFor(int32_t n) {
  VkLayoutCache& cache = vkLayouts();
  auto it = cache.pipelineLayouts.find(n);
  if (it != cache.pipelineLayouts.end()) return it->second;
  // The order fixes the set numbers the shaders must use: uniforms in set 0, textures in set 1.
  VkHandle sets[2] = {uniformSetLayout(), textureSetLayout(n)};
  VulkanContext& c = vkCtx();
  VkPipelineLayoutCreateInfo info;
  info.setLayoutCount = 2;
  info.pSetLayouts = sets;
  VkHandle layout = 0;
  vkCheck(c.vk.vkCreatePipelineLayout(c.device, &info, nullptr, &layout), "lay out a shader");
  cache.pipelineLayouts[n] = layout;
  return layout;
}

std::shared_ptr<VkShader> newVkShader(const std::string& vertexSource, const std::string& fragmentSource) {
  CompiledShader compiled = compile(vertexSource, fragmentSource, 0);
  if (compiled.vertexWords.empty() || compiled.fragmentWords.empty()) {
    if (vkShaderSeams().fillWords) vkShaderSeams().fillWords(vertexSource, fragmentSource, compiled);
    // Without SPIR-V there is no program; the start-up then draws with OpenGL.
    if (compiled.vertexWords.empty() || compiled.fragmentWords.empty())
      throw GpuStartError("Vulkan cannot run gpuNewShader yet");
  }
  // Called after the compile, so sources that give no SPIR-V throw before a Vulkan object is made
  // for them.
  dev();
  auto s = std::make_shared<VkShader>();
  s->compiled = std::move(compiled);
  s->vertexModule = vkShaderModule(s->compiled.vertexWords);
  s->fragmentModule = vkShaderModule(s->compiled.fragmentWords);
  const int32_t samplers = static_cast<int32_t>(s->compiled.samplers.size());
  s->layout = pipelineLayoutFor(samplers);
  // At least 16 bytes, so a program without uniforms still has a block; the values start at zero,
  // as on OpenGL.
  s->uniformBytes.assign(static_cast<size_t>(std::max(s->compiled.blockSize, 16)), 0);
  for (size_t i = 0; i < s->compiled.uniforms.size(); ++i) s->names[s->compiled.uniforms[i].name] = static_cast<int32_t>(i);
  for (int32_t j = 0; j < samplers; ++j) {
    const SamplerInfo& info = s->compiled.samplers[static_cast<size_t>(j)];
    // Samplers count down from -2 because -1 means not found: the first gets -2, the second -3.
    s->names[info.name] = -2 - j;
    VkSamplerKind kind;
    kind.isArray = info.typeName.find("Array") != std::string::npos;
    kind.isMultisample = info.typeName.find("MS") != std::string::npos;
    kind.kind = info.typeName.starts_with("i") ? 'i' : info.typeName.starts_with("u") ? 'u' : 's';
    s->samplerKinds.push_back(kind);
  }
  s->units.assign(static_cast<size_t>(samplers), 0);
  return s;
}

void destroyVkShader(VkShader& s) {
  if (!s.vertexModule && !s.fragmentModule && s.pipelines.empty()) return;
  // The open batch may have drawn with them: they go once it has finished.
  for (const auto& [key, pipeline] : s.pipelines) deferDestroy(deferredPipeline, pipeline, Allocation{});
  s.pipelines.clear();
  deferDestroy(deferredShaderModule, s.vertexModule, Allocation{});
  deferDestroy(deferredShaderModule, s.fragmentModule, Allocation{});
  s.vertexModule = s.fragmentModule = 0;
  s.textureSets.clear();
  s.textureSet = 0;
}

// The full name is looked up first, then name[k] by its base: with lights at index 3, lights[2]
// gives (2 << 16) | 3 = 131075. k is not compared with the array's length here; writeUniform drops
// what falls outside. Misses are stored too, so asking again costs one lookup.
int32_t uniformLocation(VkShader& s, std::string_view name) {
  std::string key(name);
  auto it = s.names.find(key);
  if (it != s.names.end()) return it->second;
  int32_t result = -1;
  size_t open = name.find('[');
  if (open != std::string_view::npos && name.size() > open + 1 && name.back() == ']') {
    auto base = s.names.find(std::string(name.substr(0, open)));
    // Samplers are left out: a negative location has no room for an element index.
    if (base != s.names.end() && base->second >= 0) {
      int32_t k = vkElementIndex(name.substr(open + 1, name.size() - open - 2));
      if (k >= 0) result = (k << 16) | base->second;
    }
  }
  s.names[key] = result;
  return result;
}

// count is in bytes and is cut to what is left of the member. With offset 64, size 64 and stride
// 16, element 2 starts at 96, and 48 bytes asked become 32, so a long write does not run into the
// next member.
void writeUniform(VkShader& s, int32_t location, const void* bytes, int32_t count, int32_t elementOffset) {
  if (location < 0) return;
  const size_t u = static_cast<size_t>(location & 0xFFFF);
  // A location of another program may name a uniform this one lacks: it sets nothing rather than
  // write outside the block.
  if (u >= s.compiled.uniforms.size()) return;
  const UniformMember& m = s.compiled.uniforms[u];
  const int64_t element = int64_t{elementOffset} + (location >> 16);
  const int64_t start = m.offset + element * m.stride;
  const int64_t n = std::min<int64_t>(int64_t{m.offset} + m.size - start, count);
  // An element past the end leaves n at zero or below, and a negative elementOffset can put start
  // before the member; both set nothing.
  if (n <= 0 || start < m.offset || start + n > static_cast<int64_t>(s.uniformBytes.size())) return;
  uint8_t* at = s.uniformBytes.data() + start;
  if (std::memcmp(at, bytes, static_cast<size_t>(n)) == 0) return;
  std::memcpy(at, bytes, static_cast<size_t>(n));
  s.dirty = true;
}

}  // namespace mirsel
