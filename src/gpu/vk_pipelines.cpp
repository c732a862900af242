// The OpenGL-style draw state on Vulkan: the setters only store values, and each draw folds what
// matters into a key of the program's pipeline table, making the pipeline on the first meeting.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gpu/vk_drawing.h"

namespace mirsel {

using namespace vkapi;

namespace {

// pipelineFor turns the draw state, a mesh's vertex layout and a target into a Vulkan pipeline and
// keeps it in the program's own table. The key joins the target's pass id and the mesh's layout id
// with pipelineStateWord, which packs the state into one integer. Word and pipeline read the same
// VkDrawState through the same helpers, so a new piece of state has to go into both, or draws that
// differ in it alone would share a pipeline. Viewport and scissor stay out of the key because they
// are dynamic.
constexpr uint32_t kTopologyLineList = 1, kTopologyTriangleList = 3, kTopologyTriangleStrip = 4;
constexpr uint32_t kBlendOne = 1, kBlendSrcAlpha = 6, kBlendOneMinusSrcAlpha = 7;
constexpr uint32_t kBlendOpAdd = 0, kBlendOpMax = 4;

// With blending off just the write mask is set. The assignments below replace the whole struct,
// which is why each one repeats the mask as its last value.
VkPipelineColorBlendAttachmentState vkBlendState(const VkDrawState& d, bool blend) {
  VkPipelineColorBlendAttachmentState s{};
  s.colorWriteMask = d.colorMask ? 0xF : 0;
  if (!blend) return s;
  s.blendEnable = 1;
  switch (d.blendMode) {
    case BlendMode::alphaOver:
      // Alpha takes factor one, not source alpha: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where
      // the default case gives 0.25 + 0.25 = 0.5.
      s = {1, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd, kBlendOne, kBlendOneMinusSrcAlpha, kBlendOpAdd, s.colorWriteMask};
      break;
    case BlendMode::max: s = {1, kBlendOne, kBlendOne, kBlendOpMax, kBlendOne, kBlendOne, kBlendOpMax, s.colorWriteMask}; break;
    case BlendMode::add: s = {1, kBlendOne, kBlendOne, kBlendOpAdd, kBlendOne, kBlendOne, kBlendOpAdd, s.colorWriteMask}; break;
    default:
      s = {1, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd,
           s.colorWriteMask};
  }
  return s;
}

// Without a depth attachment the test counts as off whatever the state says, so depth settings
// make no extra pipelines for such a target.
bool vkDepthTestFor(const VkTarget& t) { return vkDrawState().depthTest && drawDepth(t) != nullptr; }

uint32_t vkTopologyIndex(PrimitiveKind kind) {
  if (kind == PrimitiveKind::lines) return 0;
  if (kind == PrimitiveKind::triangleStrip) return 2;
  return 1;
}

}  // namespace

VkDrawState& vkDrawState() {
  static VkDrawState state;
  return state;
}

VkBoundState& vkBound() {
  static VkBoundState bound;
  return bound;
}

int32_t& vkPipelinesMade() {
  static int32_t made = 0;
  return made;
}

VkBufferRec& missingInputBuffer() {
  static VkBufferRec buffer;
  return buffer;
}

// The result is a multiple of a quarter, so pipelineStateWord holds it exactly and nearby widths
// share a pipeline: 1.3 becomes int(5.2 + 0.5) / 4 = 1.25. Without the wide-line feature Vulkan
// permits no width but 1.0.
double vkLineWidth(double asked) {
  VulkanContext& c = vkCtx();
  if (!c.features.flag[kFeatureWideLines]) return 1.0;
  const float* range = c.properties.limits.lineWidthRange;
  double w = std::clamp(asked, double{range[0]}, double{range[1]});
  return static_cast<double>(static_cast<int64_t>(4 * w + 0.5)) / 4;
}

// Bits 0-2 hold the blend mode, 3 the colour mask, 4-7 depth, 8-9 culling, 10-11 the topology, and
// 12 upwards four times the line width. State that is switched off folds to zero, so changing it
// makes no new pipeline. A triangle list with colour writes on and all else off gives 8 + (1 <<
// 10) + (4 << 12) = 17416.
int32_t pipelineStateWord(const VkTarget& t, PrimitiveKind primitive) {
  const VkDrawState& d = vkDrawState();
  int32_t word = d.blendOn ? int32_t(d.blendMode) & 7 : 0;
  word |= d.colorMask ? 8 : 0;
  // The added 1 keeps a running test apart from no test, even with depthWrite off and a depthFunc
  // of 0.
  if (vkDepthTestFor(t)) word |= (1 + int32_t{d.depthWrite} + 2 * int32_t(d.depthFunc)) << 4;
  word |= (d.cullOn ? (d.cullFront ? 1 : 2) : 0) << 8;
  word |= static_cast<int32_t>(vkTopologyIndex(primitive)) << 10;
  const double width = primitive == PrimitiveKind::lines ? vkLineWidth(d.lineWidth) : 1.0;
  word |= static_cast<int32_t>(4 * width) << 12;
  return word;
}

VkHandle pipelineFor(VkShader& program, const VkMesh& mesh, VkTarget& target, PrimitiveKind primitive) {
  // Points have no pipeline: the shaders write no point size, so a point topology would draw
  // nothing defined.
  if (primitive == PrimitiveKind::points) return 0;
  // The provided locations are kept in a 64-bit set; a location beyond it has no pipeline.
  for (const auto* list : {&mesh.vertexAttrs, &mesh.instanceAttrs})
    for (const VertexAttr& a : *list)
      if (a.location < 0 || a.location >= 64 || !vertexFormat(a.kind, a.components)) return 0;
  const VkDrawState& d = vkDrawState();
  // layoutId has to stay below 65536, or it would run into the bits of passKeyId.
  const std::pair<int32_t, int32_t> key{(target.passKeyId << 16) | mesh.layoutId, pipelineStateWord(target, primitive)};
  // A stored 0 is a hit as well: a pipeline that failed once is not tried again on later draws.
  auto it = program.pipelines.find(key);
  if (it != program.pipelines.end()) return it->second;

  VkPipelineShaderStageCreateInfo stages[2];
  stages[0].stage = 0x1;
  stages[0].module = program.vertexModule;
  stages[1].stage = 0x10;
  stages[1].module = program.fragmentModule;

  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  uint64_t provided = 0;
  for (const VertexAttr& a : mesh.vertexAttrs) {
    attributes.push_back({static_cast<uint32_t>(a.location), 0, vertexFormat(a.kind, a.components), static_cast<uint32_t>(a.offset)});
    provided |= uint64_t{1} << a.location;
  }
  if (!mesh.vertexAttrs.empty()) bindings.push_back({0, static_cast<uint32_t>(mesh.vertexStride), 0});
  for (const VertexAttr& a : mesh.instanceAttrs) {
    attributes.push_back({static_cast<uint32_t>(a.location), 1, vertexFormat(a.kind, a.components), static_cast<uint32_t>(a.offset)});
    provided |= uint64_t{1} << a.location;
  }
  // Binding 1 advances once per instance, binding 0 once per vertex.
  if (!mesh.instanceAttrs.empty()) bindings.push_back({1, static_cast<uint32_t>(mesh.instanceStride), 1});
  bool missing = false;
  for (const InterfaceVar& in : program.compiled.vertexInputs) {
    if (in.location >= 0 && in.location < 64 && (provided & (uint64_t{1} << in.location))) continue;
    const bool integer = in.typeName.starts_with("i") || in.typeName.starts_with("u");
    // Vulkan needs each input the shader reads to be described, so one the mesh lacks reads a
    // shared buffer: floats take bytes 0-15, the value (0, 0, 0, 1), and integers bytes 16-31,
    // which are zero.
    attributes.push_back({static_cast<uint32_t>(in.location), 2, integer ? 107u : 109u, integer ? 16u : 0u});
    missing = true;
  }
  if (missing) {
    // Stride 0 makes all vertices read the same bytes, so 32 bytes serve a mesh of any size.
    bindings.push_back({2, 0, 0});
    VkBufferRec& zeros = missingInputBuffer();
    if (!zeros.buffer) {
      zeros = newVkBuffer(32, MemoryKind::mkUpload);
      const float values[8] = {0, 0, 0, 1, 0, 0, 0, 0};
      std::memcpy(zeros.memory.mapped, values, sizeof values);
    }
  }
  VkPipelineVertexInputStateCreateInfo vertexInput;
  vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
  vertexInput.pVertexBindingDescriptions = bindings.data();
  vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
  vertexInput.pVertexAttributeDescriptions = attributes.data();

  const uint32_t topology = vkTopologyIndex(primitive);
  VkPipelineInputAssemblyStateCreateInfo assembly;
  assembly.topology = topology == 0 ? kTopologyLineList : topology == 2 ? kTopologyTriangleStrip : kTopologyTriangleList;
  assembly.primitiveRestartEnable = topology == 2;

  VkPipelineViewportStateCreateInfo viewport;
  VkPipelineRasterizationStateCreateInfo raster;
  raster.cullMode = d.cullOn ? (d.cullFront ? 1 : 2) : 0;
  raster.frontFace = 1;  // clockwise
  raster.lineWidth = static_cast<float>(primitive == PrimitiveKind::lines ? vkLineWidth(d.lineWidth) : 1.0);

  VkPipelineMultisampleStateCreateInfo multisample;
  multisample.rasterizationSamples = static_cast<uint32_t>(std::max(target.msaaSamples, 1));

  VkPipelineDepthStencilStateCreateInfo depth;
  depth.depthTestEnable = vkDepthTestFor(target);
  depth.depthWriteEnable = depth.depthTestEnable && d.depthWrite;
  depth.depthCompareOp = d.depthFunc == DepthFunc::lessEqual ? 3 : d.depthFunc == DepthFunc::always ? 7 : 1;

  std::vector<VkPipelineColorBlendAttachmentState> blends;
  VulkanContext& c = vkCtx();
  if (target.msaaSamples >= 2) {
    blends.push_back(vkBlendState(d, d.blendOn));
  } else {
    for (const VkAttachment& a : target.colorAttachments) {
      // Giving attachments different blend states needs the independent-blend feature; without it
      // they all keep the same state.
      const bool integer = a.texture && a.texture->format == TextureFormat::rgba32UI && !a.texture->vkFormat;
      blends.push_back(vkBlendState(d, d.blendOn && !(integer && c.features.flag[kFeatureIndependentBlend])));
    }
  }
  VkPipelineColorBlendStateCreateInfo blend;
  blend.attachmentCount = static_cast<uint32_t>(blends.size());
  blend.pAttachments = blends.data();

  const uint32_t dynamicStates[2] = {0, 1};
  VkPipelineDynamicStateCreateInfo dynamic;
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamicStates;

  VkGraphicsPipelineCreateInfo info;
  info.stageCount = 2;
  info.pStages = stages;
  info.pVertexInputState = &vertexInput;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = program.layout;
  info.renderPass = renderPassFor(target, false, false);

  VkHandle pipeline = 0;
  VkResult r = c.vk.vkCreateGraphicsPipelines(c.device, c.pipelineCache, 1, &info, nullptr, &pipeline);
  // Failed attempts count too, so pipelinesSinceSave can be above zero with nothing new in the
  // cache.
  ++vkPipelinesMade();
  if (r != VK_SUCCESS) {
    c.validationError = true;
    std::fprintf(stderr, "Vulkan: no pipeline for a shader (%d)\n", r);
    pipeline = 0;
  }
  program.pipelines[key] = pipeline;
  return pipeline;
}

}  // namespace mirsel
