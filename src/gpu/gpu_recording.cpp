// The recording backend: handles that carry an id, and one line of text per operation.
#include "gpu/gpu_recording.h"

#include <cstring>
#include <type_traits>

#include "base/floattext.h"

namespace mirsel {

namespace {

// Records of the Vulkan slot's kind, each with an id for the recorded lines.
struct RecShader final : GpuShaderObj {
  // The kind tag is what the front end's handle check goes by: OpenGL and Vulkan refuse a record
  // made here. The id stays 0 until the operation that makes the record gives it a number.
  RecShader() : GpuShaderObj(GpuBackendKind::recording) {}
  int32_t id = 0;
};
struct RecMesh final : GpuMeshObj {
  RecMesh() : GpuMeshObj(GpuBackendKind::recording) {}
  int32_t id = 0;
};
struct RecBuffer final : GpuBufferObj {
  RecBuffer() : GpuBufferObj(GpuBackendKind::recording) {}
  int32_t id = 0;
  // Cleared by destroyBuffer. The record outlives that call for as long as someone holds the
  // handle, so bufferValid needs this flag to tell a destroyed buffer from a live one.
  bool valid = true;
};
struct RecTexture final : GpuTextureObj {
  RecTexture() : GpuTextureObj(GpuBackendKind::recording) {}
  int32_t id = 0;
  // Cleared by destroyTexture, and by destroyTarget for the textures attached to the target.
  bool valid = true;
};
struct RecTarget final : GpuTargetObj {
  RecTarget() : GpuTargetObj(GpuBackendKind::recording) {}
  int32_t id = 0;
  // Kept apart from the `depth` texture, because a target can have depth that no texture exposes:
  // newTarget with withDepth true and depthTexture false sets this and leaves `depth` null.
  bool hasDepth = false;
};
struct RecTimer final : GpuTimerObj {
  RecTimer() : GpuTimerObj(GpuBackendKind::recording) {}
  int32_t id = 0;
};
struct RecReadback final : GpuReadbackObj {
  RecReadback() : GpuReadbackObj(GpuBackendKind::recording) {}
  int32_t id = 0;
  // Bytes that readbackData writes, at four per pixel; 0 for an empty rectangle.
  int32_t size = 0;
};

// H is deduced from the handle and R is named by the caller. The cast is unchecked, so the handle
// must come from this backend and R must be the record type of its kind. A null handle gives 0,
// which is recorded as "#0".
template <class R, class H>
int32_t idOf(const std::shared_ptr<H>& h) {
  return h ? static_cast<const R&>(*h).id : 0;
}

// '#' and the number appended in two steps: the compiler misreads "#" + std::string as a copy that
// may overlap itself.
void appendId(std::string& out, int32_t id) {
  out += '#';
  out += std::to_string(id);
}

}  // namespace

// Gives the text that stands for this mesh in the recorded lines, such as "#7", so that callers
// can look for it in `calls`. "#1" is also the start of "#12", so a search has to include the
// character that follows the number.
std::string recordedMeshTag(const GpuMesh& mesh) {
  std::string out;
  appendId(out, idOf<RecMesh>(mesh));
  return out;
}

namespace {

// The put overloads turn one argument into text. They have to stand above record(): types such as
// bool and double belong to no namespace, so the template finds only the overloads declared before
// it.
void put(std::string& out, const std::string& s) { out += s; }
void put(std::string& out, std::string_view s) { out += s; }
// bool also satisfies the integral template below, but a plain function wins over a template on an
// equal match, so flags read "true" and "false" and not 1 and 0.
void put(std::string& out, bool b) { out += b ? "true" : "false"; }
void put(std::string& out, double v) { appendFloat(out, v); }
void put(std::string& out, const GpuShader& h) { appendId(out, idOf<RecShader>(h)); }
void put(std::string& out, const GpuMesh& h) { appendId(out, idOf<RecMesh>(h)); }
void put(std::string& out, const GpuBuffer& h) { appendId(out, idOf<RecBuffer>(h)); }
void put(std::string& out, const GpuTexture& h) { appendId(out, idOf<RecTexture>(h)); }
void put(std::string& out, const GpuTarget& h) { appendId(out, idOf<RecTarget>(h)); }
void put(std::string& out, const GpuTimer& h) { appendId(out, idOf<RecTimer>(h)); }
void put(std::string& out, const GpuReadback& h) {
  appendId(out, idOf<RecReadback>(h));
}
// Enums are written as their number: PrimitiveKind::triangles becomes "1" and BlendMode::max
// becomes "3". The constraint keeps handles and doubles out of this template. Texture formats
// appear as text only where the caller passes them through formatName.
template <class I>
  requires std::is_integral_v<I> || std::is_enum_v<I>
void put(std::string& out, I v) {
  out += std::to_string(static_cast<int64_t>(v));
}

}  // namespace

// Builds one line and appends it to `calls`, which therefore keeps the order of the operations.
// The fold runs from left to right, and `first` suppresses the separator before the first
// argument: ("gpuSetViewport", 0, 0, 640, 480) gives "gpuSetViewport(0, 0, 640, 480)", and an
// operation without arguments gives "gpuFinish()". Text arguments are neither quoted nor escaped.
template <class... A>
void RecordingGpu::record(const char* op, const A&... args) {
  std::string line = op;
  line += '(';
  bool first = true;
  ((line += first ? "" : ", ", first = false, put(line, args)), ...);
  line += ')';
  calls.push_back(std::move(line));
}

// The hook runs before an id is taken and a line is written, so if it throws, the recording is
// unchanged. It is the only place where the sources can be seen, as the line holds just the id.
GpuShader RecordingGpu::newShader(const std::string& vertex, const std::string& fragment, bool) {
  if (onNewShader) onNewShader(vertex, fragment);
  auto s = std::make_shared<RecShader>();
  // One counter numbers every kind of handle, so a shader and a mesh made by the same recorder do
  // not share a number.
  s->id = nextId_++;
  record("gpuNewShader", GpuShader(s));
  return s;
}
void RecordingGpu::useShader(const GpuShader& s) { record("gpuUseShader", s); }
void RecordingGpu::unuseShader() { record("gpuUnuseShader"); }
void RecordingGpu::destroyShader(const GpuShader& s) { record("gpuDestroyShader", s); }
// -1 is OpenGL's answer for a uniform that the program lacks. Callers that keep the location and
// pass it to the ...At setters get lines with -1 in them.
int32_t RecordingGpu::uniformLocation(const GpuShader& s, std::string_view name) {
  record("gpuUniformLocation", s, name);
  return -1;
}
// The matrix is left out of the line, so a test can see that it was set but not to what.
void RecordingGpu::setUniformMat4(const GpuShader& s, std::string_view name, const Mat4&) {
  record("gpuSetUniformMat4", s, name);
}
void RecordingGpu::setUniformInt(const GpuShader& s, std::string_view name, int32_t v) {
  record("gpuSetUniformInt", s, name, v);
}
void RecordingGpu::setUniformIntAt(const GpuShader& s, int32_t location, int32_t v) {
  record("gpuSetUniformIntAt", s, location, v);
}
void RecordingGpu::setUniformFloat(const GpuShader& s, std::string_view name, double x) {
  record("gpuSetUniformFloat", s, name, x);
}
// Only the count is recorded; `values` is never read.
void RecordingGpu::setUniformFloats(const GpuShader& s, std::string_view name, const float*,
                                    int32_t count) {
  record("gpuSetUniformFloats", s, name, count);
}
void RecordingGpu::setUniformVec2(const GpuShader& s, std::string_view name, double x, double y) {
  record("gpuSetUniformVec2", s, name, x, y);
}
void RecordingGpu::setUniformVec3(const GpuShader& s, std::string_view name, double x, double y,
                                  double z) {
  record("gpuSetUniformVec3", s, name, x, y, z);
}
void RecordingGpu::setUniformVec4(const GpuShader& s, std::string_view name, double x, double y,
                                  double z, double w) {
  record("gpuSetUniformVec4", s, name, x, y, z, w);
}
void RecordingGpu::setUniformIVec2(const GpuShader& s, std::string_view name, int32_t x, int32_t y) {
  record("gpuSetUniformIVec2", s, name, x, y);
}
void RecordingGpu::setUniformIVec2At(const GpuShader& s, int32_t location, int32_t x, int32_t y) {
  record("gpuSetUniformIVec2At", s, location, x, y);
}
std::string RecordingGpu::depthExtension() {
  record("gpuDepthExtension");
  return "";
}

// The attribute lists are reduced to their lengths. An indexed mesh with a stride of 20, two
// attributes and no instance data reads "gpuNewMesh(#4, 20, 2, 0, 0, true)" when its id is 4.
GpuMesh RecordingGpu::newMesh(int32_t stride, const std::vector<VertexAttr>& attrs,
                              int32_t instanceStride, const std::vector<VertexAttr>& instanceAttrs,
                              bool indexed) {
  auto m = std::make_shared<RecMesh>();
  m->id = nextId_++;
  record("gpuNewMesh", GpuMesh(m), stride, static_cast<int32_t>(attrs.size()), instanceStride,
         static_cast<int32_t>(instanceAttrs.size()), indexed);
  return m;
}
// The data pointer is ignored here and in the other mesh uploads; the line keeps the length or
// count and the usage number.
void RecordingGpu::setMeshVertices(const GpuMesh& m, const void*, int32_t length, BufferUsage u) {
  record("gpuSetMeshVertices", m, length, u);
}
void RecordingGpu::setMeshInstances(const GpuMesh& m, const void*, int32_t length, BufferUsage u) {
  record("gpuSetMeshInstances", m, length, u);
}
void RecordingGpu::updateMeshInstances(const GpuMesh& m, const void*, int32_t length) {
  record("gpuUpdateMeshInstances", m, length);
}
void RecordingGpu::setMeshIndices(const GpuMesh& m, const uint32_t*, int32_t count, BufferUsage u) {
  record("gpuSetMeshIndices", m, count, u);
}
void RecordingGpu::bindMesh(const GpuMesh& m) { record("gpuBindMesh", m); }
void RecordingGpu::unbindMesh() { record("gpuUnbindMesh"); }
void RecordingGpu::draw(const GpuMesh& m, PrimitiveKind kind, int32_t first, int32_t count) {
  record("gpuDraw", m, kind, first, count);
}
void RecordingGpu::drawInstanced(const GpuMesh& m, PrimitiveKind kind, int32_t first, int32_t count,
                                 int32_t instances, int32_t firstInstance) {
  record("gpuDrawInstanced", m, kind, first, count, instances, firstInstance);
}
void RecordingGpu::drawIndexed(const GpuMesh& m, PrimitiveKind kind, int32_t firstIndex,
                               int32_t count) {
  record("gpuDrawIndexed", m, kind, firstIndex, count);
}
// The index buffer appears by its id alone. The number of indices is found in the "gpuNewBuffer"
// line with the same id.
void RecordingGpu::drawIndexedInstanced(const GpuMesh& m, PrimitiveKind kind, const GpuBuffer& b,
                                        int32_t instances, int32_t firstInstance) {
  record("gpuDrawIndexedInstanced", m, kind, b, instances, firstInstance);
}
void RecordingGpu::destroyMesh(const GpuMesh& m) { record("gpuDestroyMesh", m); }
// The words are not copied; just their count stays on the handle.
GpuBuffer RecordingGpu::newBuffer(const uint32_t*, int32_t count) {
  auto b = std::make_shared<RecBuffer>();
  b->id = nextId_++;
  b->count = count;
  record("gpuNewBuffer", GpuBuffer(b), count);
  return b;
}
// Accepts null, which counts as not valid. Like the other queries of validity, it writes no line,
// so checks in drawing code do not disturb the recorded sequence.
bool RecordingGpu::bufferValid(const GpuBuffer& b) {
  return b && static_cast<const RecBuffer&>(*b).valid;
}
// The handle must not be null. Destroying it again only adds another line.
void RecordingGpu::destroyBuffer(const GpuBuffer& b) {
  static_cast<RecBuffer&>(*b).valid = false;
  record("gpuDestroyBuffer", b);
}

// The hook sees the size before the texture exists or takes an id. `layers` keeps its default of
// 0, a plain 2D texture, and the texel data is dropped.
GpuTexture RecordingGpu::newTexture(int32_t width, int32_t height, TextureFormat format,
                                    const void*, bool linear, bool clamp) {
  if (onNewTexture) onNewTexture(width, height);
  auto t = std::make_shared<RecTexture>();
  t->id = nextId_++;
  t->width = width;
  t->height = height;
  t->format = format;
  record("gpuNewTexture", GpuTexture(t), width, height, formatName(format), linear, clamp);
  return t;
}
// Resizes the same record: the id and the format given at creation stay.
void RecordingGpu::setTextureData(const GpuTexture& t, int32_t width, int32_t height, const void*,
                                  bool linear, bool clamp) {
  t->width = width;
  t->height = height;
  record("gpuSetTextureData", t, width, height, linear, clamp);
}
void RecordingGpu::updateTextureRegion(const GpuTexture& t, int32_t x, int32_t y, int32_t width,
                                       int32_t height, const void*, int32_t layer,
                                       int32_t rowLength) {
  record("gpuUpdateTextureRegion", t, x, y, width, height, layer, rowLength);
}
void RecordingGpu::generateMipmaps(const GpuTexture& t) { record("gpuGenerateMipmaps", t); }
void RecordingGpu::bindTexture(const GpuTexture& t, int32_t unit) {
  record("gpuBindTexture", t, unit);
}
void RecordingGpu::clearTextureUnit(int32_t unit, bool array) {
  record("gpuClearTextureUnit", unit, array);
}
void RecordingGpu::bindSampler(int32_t unit, bool linearClamp) {
  record("gpuBindSampler", unit, linearClamp);
}
bool RecordingGpu::textureValid(const GpuTexture& t) {
  return t && static_cast<const RecTexture&>(*t).valid;
}
// Null and destroyed textures both count as 0, so two of them are the same texture: a destroyed #5
// equals null, while live #5 and #6 differ.
bool RecordingGpu::sameTexture(const GpuTexture& a, const GpuTexture& b) {
  int32_t ia = textureValid(a) ? idOf<RecTexture>(a) : 0;
  int32_t ib = textureValid(b) ? idOf<RecTexture>(b) : 0;
  return ia == ib;
}
void RecordingGpu::destroyTexture(const GpuTexture& t) {
  static_cast<RecTexture&>(*t).valid = false;
  record("gpuDestroyTexture", t);
}

// The target takes its id first and its textures follow, colour before depth. A single-sampled
// target with a depth texture that becomes #8 has colour #9 and depth #10, so the next handle made
// is #11.
GpuTarget RecordingGpu::newTarget(int32_t width, int32_t height, bool withDepth, int32_t samples,
                                  TextureFormat colorFormat, bool depthTexture) {
  if (onNewTarget) onNewTarget(width, height, samples);
  auto t = std::make_shared<RecTarget>();
  t->id = nextId_++;
  t->width = width;
  t->height = height;
  t->samples = samples;
  t->complete = true;
  t->hasDepth = withDepth;
  record("gpuNewTarget", GpuTarget(t), width, height, withDepth, samples, formatName(colorFormat),
         depthTexture);
  // Its own textures, made without a line of their own: the target's line stands for them.
  auto attachment = [&](TextureFormat f) {
    // These textures bypass newTexture, so onNewTexture does not run for them either.
    auto tex = std::make_shared<RecTexture>();
    tex->id = nextId_++;
    tex->width = width;
    tex->height = height;
    tex->format = f;
    return tex;
  };
  // A multisampled target gets no textures: with 4 samples both `color` and `depth` stay null, and
  // hasDepth alone tells whether it has depth.
  if (samples <= 0) {
    t->color = attachment(colorFormat);
    if (withDepth && depthTexture) t->depth = attachment(TextureFormat::depth32F);
  }
  return t;
}
GpuTarget RecordingGpu::newTextureTarget(const GpuTexture& color, const GpuTexture& depth) {
  auto t = std::make_shared<RecTarget>();
  t->id = nextId_++;
  // At least one of the two textures must be given. Colour decides the size when both are; a
  // depth-only target takes the size of its depth texture.
  const GpuTexture& sized = color ? color : depth;
  t->width = sized->width;
  t->height = sized->height;
  // Setting incompleteTextureTargets makes the new target report itself incomplete, so a test can
  // run the caller's fallback. Targets from newTarget are complete regardless.
  t->complete = !incompleteTextureTargets;
  t->color = color;
  t->depth = depth;
  t->hasDepth = depth != nullptr;
  record("gpuNewTextureTarget", GpuTarget(t), color, depth);
  return t;
}
bool RecordingGpu::targetHasDepth(const GpuTarget& t) {
  return static_cast<const RecTarget&>(*t).hasDepth;
}
// targetDepth counts the targets begun and not yet ended. The viewport changes to the whole target
// without a line of its own, so a following getViewport returns {0, 0, width, height}.
void RecordingGpu::beginTarget(const GpuTarget& t, const ClearOp& c) {
  ++targetDepth;
  viewport = {0, 0, t->width, t->height};
  record("gpuBeginTarget", t, c.clearColor, c.clearDepth, double(c.color[0]), double(c.color[1]),
         double(c.color[2]), double(c.color[3]));
}
void RecordingGpu::endTarget(const GpuTarget& resolve) {
  // An end without an open target is dropped before it is recorded, which keeps the count from
  // going below zero.
  if (targetDepth == 0) return;
  --targetDepth;
  record("gpuEndTarget", resolve);
}
void RecordingGpu::blitTargets(const GpuTarget& source, const GpuTarget& dest, int32_t x, int32_t y,
                               int32_t width, int32_t height, int32_t destX, int32_t destY,
                               bool color, bool depth, bool flipX, bool flipY) {
  record("gpuBlitTargets", source, dest, x, y, width, height, destX, destY, color, depth, flipX,
         flipY);
}
void RecordingGpu::copyTargetDepth(const GpuTarget& source, const GpuTarget& dest) {
  record("gpuCopyTargetDepth", source, dest);
}
// True sends the caller down the path where the copy worked.
bool RecordingGpu::copyViewportDepth(const GpuTarget& t) {
  record("gpuCopyViewportDepth", t);
  return true;
}
void RecordingGpu::readTargetPixels(const GpuTarget& t, int32_t x, int32_t y, int32_t width,
                                    int32_t height, uint8_t* out) {
  record("gpuReadTargetPixels", t, x, y, width, height);
  // Four bytes per pixel, so 2 x 3 pixels clear 24 bytes. The test comes first because a negative
  // size cast to size_t would become a huge length; casting before the multiplication keeps large
  // products from overflowing 32 bits.
  if (width > 0 && height > 0) std::memset(out, 0, size_t(width) * size_t(height) * 4);
}
void RecordingGpu::readTargetDepth(const GpuTarget& t, int32_t x, int32_t y, int32_t width,
                                   int32_t height, float* out) {
  record("gpuReadTargetDepth", t, x, y, width, height);
  // 1.0 is the value a depth clear writes, so the caller sees a target where nothing was drawn.
  for (int64_t i = 0; i < int64_t(width) * height; ++i) out[i] = 1.0f;
}
float RecordingGpu::readDepthAt(const GpuTarget& t, int32_t x, int32_t y) {
  record("gpuReadDepthAt", t, x, y);
  return 1.0f;
}
// The attached textures stop being valid along with the target, including those that were passed
// to newTextureTarget, and no "gpuDestroyTexture" lines are written for them.
void RecordingGpu::destroyTarget(const GpuTarget& t) {
  record("gpuDestroyTarget", t);
  if (t->color) static_cast<RecTexture&>(*t->color).valid = false;
  if (t->depth) static_cast<RecTexture&>(*t->depth).valid = false;
}

void RecordingGpu::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  viewport = {x, y, width, height};
  record("gpuSetViewport", x, y, width, height);
}
// Read from the stored copy and not recorded; setViewport, beginTarget and beginWindowFrame keep
// that copy current.
GpuRect RecordingGpu::getViewport() { return viewport; }
// Setting a box also turns the test on, as later seen by scissorEnabled and saveState.
void RecordingGpu::setScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
  state.scissorTest = true;
  state.scissorBox = {x, y, width, height};
  record("gpuSetScissor", x, y, width, height);
}
// The box is left in place, so setScissorTest(true) afterwards brings the last one back into use.
void RecordingGpu::clearScissor() {
  state.scissorTest = false;
  record("gpuClearScissor");
}
void RecordingGpu::setScissorTest(bool on) {
  state.scissorTest = on;
  record("gpuSetScissorTest", on);
}
bool RecordingGpu::scissorEnabled() { return state.scissorTest; }
void RecordingGpu::setBlendMode(BlendMode mode) {
  // Every mode except none turns blending on. The mode itself is found only in the recorded line,
  // since GpuState holds just the switch.
  state.blend = mode != BlendMode::none;
  record("gpuSetBlendMode", mode);
}
void RecordingGpu::setBlend(bool on) {
  state.blend = on;
  record("gpuSetBlend", on);
}
bool RecordingGpu::blendEnabled() { return state.blend; }
void RecordingGpu::setDepthTest(bool on) {
  state.depthTest = on;
  record("gpuSetDepthTest", on);
}
bool RecordingGpu::depthTestEnabled() { return state.depthTest; }
void RecordingGpu::setDepthWrite(bool on) {
  state.depthWrite = on;
  record("gpuSetDepthWrite", on);
}
// Depth function, colour mask and line width are recorded but not stored, so saveState does not
// carry them.
void RecordingGpu::setDepthFunc(DepthFunc func) { record("gpuSetDepthFunc", func); }
void RecordingGpu::setCullFace(bool on) {
  cullFace = on;
  record("gpuSetCullFace", on);
}
// Writes the same cullFace flag as setCullFace, so the later of the two calls decides it.
void RecordingGpu::setCullFront(bool on) {
  cullFace = on;
  record("gpuSetCullFront", on);
}
void RecordingGpu::setColorMask(bool on) { record("gpuSetColorMask", on); }
void RecordingGpu::setLineWidth(double width) { record("gpuSetLineWidth", width); }
GpuState RecordingGpu::saveState() { return state; }
// Replaces all the switches and the scissor box at once and records them in one line, with no
// separate lines for the single settings. The viewport and cullFace are not part of the snapshot
// and keep their values.
void RecordingGpu::restoreState(const GpuState& s) {
  state = s;
  record("gpuRestoreState", s.scissorTest, s.blend, s.depthTest, s.depthWrite, s.scissorBox.x,
         s.scissorBox.y, s.scissorBox.width, s.scissorBox.height);
}

GpuTimer RecordingGpu::newTimer() {
  auto t = std::make_shared<RecTimer>();
  t->id = nextId_++;
  record("gpuNewTimer", GpuTimer(t));
  return t;  // disabled: there is no GPU to time
}
void RecordingGpu::beginTimer(const GpuTimer& t, int32_t tag) { record("gpuBeginTimer", t, tag); }
void RecordingGpu::endTimer(const GpuTimer& t) { record("gpuEndTimer", t); }
bool RecordingGpu::timerBusy(const GpuTimer&) { return false; }
void RecordingGpu::destroyTimer(const GpuTimer& t) {
  // A null timer is accepted here and recorded as "#0".
  if (t) t->enabled = false;
  record("gpuDestroyTimer", t);
}
GpuReadback RecordingGpu::startReadback(const GpuTarget& target, int32_t x, int32_t y,
                                        int32_t width, int32_t height) {
  auto r = std::make_shared<RecReadback>();
  r->id = nextId_++;
  // A 64 x 32 rectangle gives 8192 bytes; a width or height of zero or less gives 0, and
  // readbackData then writes nothing.
  r->size = width > 0 && height > 0 ? width * height * 4 : 0;
  record("gpuStartReadback", GpuReadback(r), target, x, y, width, height);
  return r;
}
// Ready on the first call, with or without `wait`, so a caller that polls finishes at once.
ReadbackStatus RecordingGpu::readbackReady(const GpuReadback&, bool) { return ReadbackStatus::ready; }
// `out` must have room for the whole rectangle given to startReadback, four bytes per pixel.
bool RecordingGpu::readbackData(const GpuReadback& r, uint8_t* out) {
  std::memset(out, 0, static_cast<size_t>(static_cast<const RecReadback&>(*r).size));
  return true;
}
void RecordingGpu::destroyReadback(const GpuReadback& r) { record("gpuDestroyReadback", r); }
void RecordingGpu::finish() { record("gpuFinish"); }
bool RecordingGpu::hadError() { return false; }

// A frame starts with the viewport on the whole window and the scissor test off; blending and the
// depth switches carry over from the frame before.
void RecordingGpu::beginWindowFrame(int32_t width, int32_t height, double r, double g, double b,
                                    double a, bool clearDepth) {
  viewport = {0, 0, width, height};
  state.scissorTest = false;
  record("gpuBeginWindowFrame", width, height, r, g, b, a, clearDepth);
}
void RecordingGpu::bindWindowTarget() { record("gpuBindWindowTarget"); }
void RecordingGpu::endFrame() {
  // Targets still open at the end of a frame are forgotten, so an endTarget that comes later
  // without a new begin leaves no line.
  targetDepth = 0;
  record("gpuEndFrame");
}
void RecordingGpu::readWindowPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                    uint8_t* out) {
  record("gpuReadWindowPixels", x, y, width, height);
  if (width > 0 && height > 0) std::memset(out, 0, size_t(width) * size_t(height) * 4);
}
// Present because the interface demands it; it neither records nor releases anything.
void RecordingGpu::destroyWindowSurface(const std::shared_ptr<WindowSurface>&) {}
GpuInfo RecordingGpu::info() { return {"Mirsel", "recording", "", ""}; }
std::string RecordingGpu::memoryReport() { return ""; }
// The limit comes from the recorder's own maxTextureSide, as there is no driver to ask.
int32_t RecordingGpu::maxTextureSize() { return maxTextureSide; }

// Fills the recording slot and remembers what was there. `gpu` must outlive the scope, since the
// slot holds only a pointer to it.
RecordingGpuScope::RecordingGpuScope(RecordingGpu& gpu) : previous_(setGpuBackendSlot(GpuBackendKind::recording, &gpu)) {}

// Puts the earlier recorder back, or empties the slot if there was none. Nested scopes therefore
// have to end in the reverse order of their creation.
RecordingGpuScope::~RecordingGpuScope() { setGpuBackendSlot(GpuBackendKind::recording, previous_); }

}  // namespace mirsel
