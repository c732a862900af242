// The Canvas: batches, primitives as signed-distance shapes, text from the glyph atlas, and the flush.
#include "ui/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
// SSE2, which every x86-64 processor has: the record and the flush work on four floats at once.
#include <emmintrin.h>
#include <xmmintrin.h>

#include "base/utf8.h"
#include "geometry/vec.h"
#include "ui/pixels.h"

namespace mirsel {

namespace {

const char* const kVertexSource = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aP;
layout(location = 4) in vec4 aQ;
uniform mat4 uProj;
out vec2 vPos;
out vec2 vUV;
out vec4 vColor;
flat out vec4 vP;
flat out vec4 vQ;
void main() {
  gl_Position = uProj * vec4(aPos, 0.0, 1.0);
  vPos = aPos;
  vUV = aUV;
  vColor = aColor;
  vP = aP;
  vQ = aQ;
}
)";

// The fragment program, in three builds: CANVAS_KIND 0 draws plain colour only, 1 every shape but
// no texture, 2 everything. The software rasteriser runs every branch for every pixel, so a pixel
// costs what its build holds: plain fills (the largest areas) take the smallest build. A mode gives
// the same colour in every build that holds it.
const char* const kFragmentBody = R"(
uniform sampler2D uTex;
in vec2 vPos;
in vec2 vUV;
in vec4 vColor;
flat in vec4 vP;
flat in vec4 vQ;
out vec4 fragColor;
float rrectSdf(vec2 p, vec2 hs, float r) {
  vec2 q = abs(p) - hs + vec2(r, r);
  return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;
}
float segSdf(vec2 p, vec2 a, vec2 b) {
  vec2 ba = b - a;
  float h = clamp(dot(p - a, ba) / max(dot(ba, ba), 1e-6), 0.0, 1.0);
  return length((p - a) - ba * h);
}
void main() {
#if CANVAS_KIND == 0
  fragColor = vColor;
#else
  int mode = int(vQ.z + 0.5);
  vec4 col = vColor;
  if (mode == 0) {
#if CANVAS_KIND == 2
  } else if (mode == 1) {
    col = vec4(col.rgb, col.a * texture(uTex, vUV).r);
#endif
  } else if (mode == 2) {
    float d = rrectSdf(vPos - vP.xy, vP.zw, vQ.x);
    col.a *= 1.0 - smoothstep(-0.5, 0.5, d);
  } else if (mode == 3) {
    float d = rrectSdf(vPos - vP.xy, vP.zw, vQ.x);
    float hw = vQ.y / 2.0;
    col.a *= 1.0 - smoothstep(hw - 0.5, hw + 0.5, abs(d + hw));
#if CANVAS_KIND == 2
  } else if (mode == 4) {
    col = texture(uTex, vUV) * col;
  } else if (mode == 8) {
    vec4 t = texture(uTex, vUV);
    col = vec4(t.a > 0.0 ? t.rgb / t.a : vec3(0.0), t.a) * col;
#endif
  } else if (mode == 5) {
    float d = segSdf(vPos, vP.xy, vP.zw) - vQ.x;
    col.a *= 1.0 - smoothstep(-0.5, 0.5, d);
  } else if (mode == 6) {
    float d = rrectSdf(vPos - vP.xy, vP.zw, vQ.x);
    float a = 1.0 - smoothstep(-vQ.y, vQ.y, d);
    col.a *= a * a;
  } else if (mode == 7) {
    float d = abs(length(vPos - vP.xy) - vP.z) - vQ.y / 2.0;
    col.a *= 1.0 - smoothstep(-0.5, 0.5, d);
  }
  fragColor = col;
#endif
}
)";

std::string fragmentSource(int kind) {
  return "#version 330 core\n#define CANVAS_KIND " + std::to_string(kind) + "\n" + kFragmentBody;
}

const std::string kFragmentSource = fragmentSource(2);

constexpr QuadShapeParams kNoShape{0, 0, 0, 0};

// The least area (pixels) of an opaque rectangle that the flush looks for as hiding what lies
// below it.
constexpr float kHidingArea = 4096;

bool samples(float mode) {
  return mode == float(DrawMode::glyph) || mode == float(DrawMode::image) || mode == float(DrawMode::premultipliedImage);
}

// A colour channel's byte: 0..1 scaled by 255 and truncated, below 0 and NaN as 0, above 1 as 1.
// Written as two selects the compiler makes min/max of, with no branch per channel.
[[maybe_unused]] uint8_t channelByte(float c) {
  c = c > 0 ? c : 0.0f;  // NaN fails the compare and becomes 0
  c = c < 1 ? c : 1.0f;
  return static_cast<uint8_t>(static_cast<int32_t>(c * 255.0f));
}

// The four channel bytes of a colour, each as channelByte makes it. Where the processor has SSE2
// the four are made at once: max with 0 (which gives 0 for NaN, as the second operand wins), min
// with 1, the same float product, truncation, and packing with saturation (a no-op on 0..255).
void setColourBytes(CanvasVertex& vx, const Color& color) {
#if defined(__SSE2__)
  static_assert(sizeof(Color) == 4 * sizeof(float), "the four channels are read as one");
  const __m128 c = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(&color.r), _mm_setzero_ps()), _mm_set1_ps(1.0f));
  const __m128i n = _mm_cvttps_epi32(_mm_mul_ps(c, _mm_set1_ps(255.0f)));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(n, n), _mm_setzero_si128());
  const uint32_t rgba = uint32_t(_mm_cvtsi128_si32(bytes));
  std::memcpy(&vx.r, &rgba, 4);
#else
  vx.r = channelByte(color.r);
  vx.g = channelByte(color.g);
  vx.b = channelByte(color.b);
  vx.a = channelByte(color.a);
#endif
}

bool sameClip(const DrawBatch& b, bool hasClip, const Rect& clip) {
  if (b.hasClip != hasClip) return false;
  if (!hasClip) return true;
  return b.clip.x == clip.x && b.clip.y == clip.y && b.clip.w == clip.w && b.clip.h == clip.h;
}

QuadShapeParams rectShape(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2, r.w / 2, r.h / 2}; }

void untexturedQuad(Canvas& c, double x0, double y0, double x1, double y1, const Color& color,
                    const QuadShapeParams& p, double qx, double qy, DrawMode mode) {
  pushQuad(c, x0, y0, x1, y1, color, p, qx, qy, float(mode), c.white, 0, 0, 1, 1);
}

// A capsule from (x0, y0) to (x1, y1) of the given half width.
void capsule(Canvas& c, double x0, double y0, double x1, double y1, double halfWidth, const Color& color) {
  const double g = 1 + halfWidth;
  untexturedQuad(c, std::min(x0, x1) - g, std::min(y0, y1) - g, std::max(x0, x1) + g, std::max(y0, y1) + g,
                 color, {x0, y0, x1, y1}, halfWidth, 0, DrawMode::segment);
}

void solidVertex(Canvas& c, Vec2 p, const Color& color) {
  pushVertex(c, p.x, p.y, 0, 0, color, kNoShape, 0, 0, float(DrawMode::solid));
}

}  // namespace

const char* canvasVertexSource() { return kVertexSource; }
const char* canvasFragmentSource() { return kFragmentSource.c_str(); }

CanvasPtr newCanvasPipeline() {
  auto c = std::make_shared<Canvas>();
  c->shader = gpuNewShader(kVertexSource, kFragmentSource);
  c->mesh = gpuNewMesh(int32_t(sizeof(CanvasVertex)),
                       {vertexAttr(0, VertexAttrKind::float32, 2, 0), vertexAttr(1, VertexAttrKind::float32, 2, 8),
                        vertexAttr(2, VertexAttrKind::unorm8, 4, 16), vertexAttr(3, VertexAttrKind::float32, 4, 20),
                        vertexAttr(4, VertexAttrKind::float32, 3, 36)},
                       0, {}, true);
  const uint8_t whitePixel[4] = {255, 255, 255, 255};
  c->white = gpuNewTexture(1, 1, TextureFormat::rgba8, whitePixel, true, true);
  c->plainShader = gpuNewShader(kVertexSource, fragmentSource(0));
  c->shapeShader = gpuNewShader(kVertexSource, fragmentSource(1));
  return c;
}

void releaseCanvasGpu(Canvas& canvas) {
  if (canvas.mesh) gpuDestroyMesh(canvas.mesh);
  canvas.mesh = nullptr;
  if (canvas.white) gpuDestroyTexture(canvas.white);
  canvas.icons.reset();
  canvas.iconTexture = nullptr;
  canvas.iconMarks.clear();
}

void beginCanvas(Canvas& canvas, int32_t width, int32_t height) {
  canvas.width = width;
  canvas.height = height;
  canvas.vertices.clear();
  canvas.triangleVertexCount = 0;
  canvas.quads.clear();
  // The layers' lists are emptied, not freed: a long list of rows records thousands of batches, and
  // growing their list anew each frame would copy it over and over.
  for (std::vector<DrawBatch>& batches : canvas.layers) batches.clear();
  while (canvas.layers.size() > 1) {
    canvas.spareLayers.push_back(std::move(canvas.layers.back()));
    canvas.layers.pop_back();
  }
  if (canvas.layers.empty()) canvas.layers.emplace_back();
  canvas.clips.assign(1, {});
  DrawBatch first;
  first.texture = canvas.white;
  canvas.layers[0].push_back(first);
  canvas.layer = 0;
  canvas.iconMarks.clear();
  ++canvas.frame;
}

void setCanvasLayer(Canvas& canvas, int32_t n) {
  if (n < 0) n = 0;
  while (int32_t(canvas.layers.size()) <= n) {
    if (canvas.spareLayers.empty()) {
      canvas.layers.emplace_back();
    } else {
      canvas.layers.push_back(std::move(canvas.spareLayers.back()));
      canvas.spareLayers.pop_back();
    }
    canvas.clips.emplace_back();
  }
  canvas.layer = n;
}

int32_t canvasLayer(const Canvas& canvas) { return canvas.layer; }

Rect currentClip(const Canvas& canvas) {
  if (size_t(canvas.layer) < canvas.clips.size() && !canvas.clips[canvas.layer].empty())
    return canvas.clips[canvas.layer].back();
  return {0, 0, double(canvas.width), double(canvas.height)};
}

void pushClip(Canvas& canvas, const Rect& r) {
  setCanvasLayer(canvas, canvas.layer);
  std::vector<Rect>& stack = canvas.clips[canvas.layer];
  stack.push_back(stack.empty() ? r : intersectRect(r, stack.back()));
}

void popClip(Canvas& canvas) {
  if (size_t(canvas.layer) < canvas.clips.size() && !canvas.clips[canvas.layer].empty())
    canvas.clips[canvas.layer].pop_back();
}

// The programs a piece may need, cheapest first: opaque plain colour needs no blending at all.
enum class FlushProgram : uint8_t { opaque = 0, plain = 1, shapes = 2, textured = 3 };
// The program's row in the per-program tables.
constexpr size_t flushProgramIndex(FlushProgram program) {
  return static_cast<size_t>(program);
}

namespace {

// The current layer's last batch when the next vertices may join it whatever their texture: it
// ends at the vertices' end with the same clip.
inline DrawBatch* openBatch(Canvas& canvas) {
  const size_t layer = size_t(canvas.layer);
  if (layer >= canvas.layers.size()) return nullptr;
  std::vector<DrawBatch>& batches = canvas.layers[layer];
  if (batches.empty()) return nullptr;
  DrawBatch& b = batches.back();
  if (b.first + b.count != int32_t(canvas.vertices.size())) return nullptr;
  const std::vector<Rect>& stack = canvas.clips[layer];
  if (stack.empty() ? b.hasClip : !(b.hasClip && sameClip(b, true, stack.back()))) return nullptr;
  return &b;
}

// The open batch when it also has this texture. By far the most common case, so it is asked first
// and inline.
inline DrawBatch* joinableBatch(Canvas& canvas, const GpuTexture& texture) {
  DrawBatch* b = openBatch(canvas);
  return b && b->texture == texture ? b : nullptr;
}

// A new batch for the next vertices of this texture (or the last one taken over while it is still
// empty).
DrawBatch& startBatch(Canvas& canvas, const GpuTexture& texture) {
  if (size_t(canvas.layer) >= canvas.layers.size()) setCanvasLayer(canvas, canvas.layer);
  std::vector<DrawBatch>& batches = canvas.layers[size_t(canvas.layer)];
  const std::vector<Rect>& stack = canvas.clips[size_t(canvas.layer)];
  const int32_t n = int32_t(canvas.vertices.size());
  const bool hasClip = !stack.empty();
  const Rect clip = hasClip ? stack.back() : Rect{};
  DrawBatch& b = !batches.empty() && batches.back().count == 0 ? batches.back() : batches.emplace_back();
  b = DrawBatch{};
  b.first = n;
  b.texture = texture;
  b.clip = clip;
  b.hasClip = hasClip;
  b.firstQuad = int32_t(canvas.quads.size());
  return b;
}

// The batch for the next triangles' vertices of this texture: the open one, unless it holds quads
// of four corners, which only a batch of quads alone may hold.
DrawBatch& triangleBatchFor(Canvas& canvas, const GpuTexture& texture) {
  DrawBatch* b = joinableBatch(canvas, texture);
  if (b && !(b->onlyQuads && b->count > 0)) return *b;
  return startBatch(canvas, texture);
}

// The texture of the current layer's last batch: what triangles given without a texture go on with.
GpuTexture lastTexture(const Canvas& canvas) {
  const size_t layer = size_t(canvas.layer);
  if (layer < canvas.layers.size() && !canvas.layers[layer].empty())
    return canvas.layers[layer].back().texture;
  return canvas.white;
}

// The most area (pixels) of a quad that samples nothing that may share a batch, and so a draw, with
// quads that sample: the software rasteriser runs the sampling program's every branch for each
// pixel it draws, so a field's fill keeps a program of its own while a check box's mark, a row's
// tick and the thin parts of a rim join the glyphs around them.
constexpr float kSampledJoinArea = 1024;

// The batch for the next quad of pushQuad. A quad that samples nothing reads no texture, so where
// the texture is all that parts it from the current batch it may still join it: a small one joins
// a batch of any texture, and a batch of small such quads alone takes on the texture of a quad that
// samples. A list's rows (a tick box, its mark, a name) then stay one batch instead of a new one
// at every change between a fill and a glyph.
inline DrawBatch& quadBatchFor(Canvas& canvas, const GpuTexture& texture, bool sampled, float area) {
  DrawBatch* b = openBatch(canvas);
  if (b && b->texture == texture) return *b;
  if (b && b->onlyQuads && b->count > 0) {
    if (!sampled && area <= kSampledJoinArea) return *b;
    if (sampled && b->largestUnsampled <= kSampledJoinArea &&
        !(b->quadPrograms & (1u << flushProgramIndex(FlushProgram::textured)))) {
      b->texture = texture;
      return *b;
    }
  }
  return startBatch(canvas, texture);
}

}  // namespace

void useTexture(Canvas& canvas, const GpuTexture& texture) {
  triangleBatchFor(canvas, texture);
}

// A vertex's colour and shape, which every corner of a quad shares; its place is set apart.
static CanvasVertex shapedVertex(const Color& color, const QuadShapeParams& p, double qx, double qy, float mode) {
  CanvasVertex vx{};
  setColourBytes(vx, color);
  for (int i = 0; i < 4; ++i) vx.p[i] = float(p[i]);
  vx.q[0] = float(qx);
  vx.q[1] = float(qy);
  vx.q[2] = mode;
  return vx;
}

void pushVertex(Canvas& canvas, double x, double y, double u, double v, const Color& color,
                const QuadShapeParams& p, double qx, double qy, float mode) {
  CanvasVertex vx = shapedVertex(color, p, qx, qy, mode);
  vx.x = float(x);
  vx.y = float(y);
  // The software rasteriser fetches a texel even for shapes that never use it: one fixed texel
  // keeps those fetches in the cache.
  if (samples(mode)) {
    vx.u = float(u);
    vx.v = float(v);
  }
  DrawBatch& b = triangleBatchFor(canvas, lastTexture(canvas));
  canvas.vertices.push_back(vx);
  b.count += 1;
  b.onlyQuads = false;
  ++canvas.triangleVertexCount;
}

namespace {

// The program a mode needs, before opacity is looked at.
FlushProgram programOfMode(float mode) {
  return samples(mode)                    ? FlushProgram::textured
         : mode == float(DrawMode::solid) ? FlushProgram::plain
                                          : FlushProgram::shapes;
}

FlushProgram quadProgram(float mode, uint8_t alpha) {
  const FlushProgram program = programOfMode(mode);
  return program == FlushProgram::plain && alpha == 255 ? FlushProgram::opaque : program;
}

// The least area (pixels) of a rounded shape worth drawing in parts (see the flush): a smaller one
// is drawn whole, as it may join a draw of another program (see joinsLatest).
constexpr float kShapingArea = 16384;

// What pushQuad notes of a quad in its batch: the program it needs and whether it may be shaped.
[[gnu::always_inline]] inline void noteQuadProgram(DrawBatch& b, float mode, uint8_t alpha, float area) {
  b.quadPrograms = uint8_t(b.quadPrograms | (1u << flushProgramIndex(quadProgram(mode, alpha))));
  area = std::abs(area);
  b.largest = std::max(b.largest, area);
  if ((mode == float(DrawMode::roundRect) || mode == float(DrawMode::roundRectStroke)) &&
      area >= kShapingArea)
    b.mayShape = true;
}

// A quad's four corners at out, clockwise from the top-left (the flush's indices make the two
// triangles that share the diagonal from the first corner to the third): place holds x0 y0 x1 y1,
// uv holds u0 v0 u1 v1, and all that follows a corner's texture coordinates comes from the look.
static_assert(offsetof(CanvasVertex, r) == 16 && sizeof(CanvasVertex) == 48);
[[gnu::always_inline]] inline void writeQuadCorners(CanvasVertex* out, __m128 place, __m128 uv, const CanvasVertex& look) {
  const auto* tail = reinterpret_cast<const unsigned char*>(&look) + 16;
  const __m128 tail0 = _mm_loadu_ps(reinterpret_cast<const float*>(tail));
  const __m128 tail1 = _mm_loadu_ps(reinterpret_cast<const float*>(tail + 16));
  const __m128 corner[4] = {_mm_movelh_ps(place, uv), _mm_shuffle_ps(place, uv, _MM_SHUFFLE(1, 2, 1, 2)),
                            _mm_movehl_ps(uv, place), _mm_shuffle_ps(place, uv, _MM_SHUFFLE(3, 0, 3, 0))};
  for (int k = 0; k < 4; ++k) {
    auto* v = reinterpret_cast<unsigned char*>(out + k);
    _mm_storeu_ps(reinterpret_cast<float*>(v), corner[k]);
    _mm_storeu_ps(reinterpret_cast<float*>(v + 16), tail0);
    _mm_storeu_ps(reinterpret_cast<float*>(v + 32), tail1);
  }
}

// A quad's corners at the end of the record: in a batch of quads alone its four corners (see
// writeQuadCorners); in a batch that also holds triangles, its two triangles as six vertices, which
// that batch's reader tells apart.
template <bool kSix>
void appendQuadCorners(CanvasVertexList& vertices, const CanvasVertex& look, float fx0, float fy0, float fx1,
                       float fy1, float u0, float v0, float u1, float v1) {
  const size_t n = vertices.size();
  if constexpr (!kSix) {
    vertices.resize(n + 4);
    writeQuadCorners(vertices.data() + n, _mm_setr_ps(fx0, fy0, fx1, fy1), _mm_setr_ps(u0, v0, u1, v1), look);
  } else {
    vertices.insert(vertices.end(), 6, look);
    CanvasVertex* c = vertices.data() + n;
    const auto place = [](CanvasVertex& corner, float x, float y, float u, float v) {
      corner.x = x;
      corner.y = y;
      corner.u = u;
      corner.v = v;
    };
    place(c[0], fx0, fy0, u0, v0);
    place(c[1], fx1, fy0, u1, v0);
    place(c[2], fx1, fy1, u1, v1);
    place(c[3], fx0, fy0, u0, v0);
    place(c[4], fx1, fy1, u1, v1);
    place(c[5], fx0, fy1, u0, v1);
  }
}

// Writes a quad into batch b at the end of the record, in the form the batch holds.
[[gnu::always_inline]] inline void recordQuad(Canvas& canvas, DrawBatch& b, const CanvasVertex& look,
                                              float fx0, float fy0, float fx1, float fy1, float u0, float v0,
                                              float u1, float v1) {
  if (b.onlyQuads) [[likely]] {
    appendQuadCorners<false>(canvas.vertices, look, fx0, fy0, fx1, fy1, u0, v0, u1, v1);
    b.count += 4;
  } else {
    appendQuadCorners<true>(canvas.vertices, look, fx0, fy0, fx1, fy1, u0, v0, u1, v1);
    b.count += 6;
  }
  canvas.triangleVertexCount += 6;
}

}  // namespace

void pushQuad(Canvas& canvas, double x0, double y0, double x1, double y1, const Color& color,
              const QuadShapeParams& p, double qx, double qy, float mode, const GpuTexture& texture,
              double uMin, double vMin, double uMax, double vMax) {
  const float fx0 = float(x0), fy0 = float(y0), fx1 = float(x1), fy1 = float(y1);
  const float quadArea = std::abs((fx1 - fx0) * (fy1 - fy0));
  // Shapes that sample nothing all read the texel at 0, 0 (see pushVertex).
  const bool sampled = samples(mode);
  DrawBatch& b = quadBatchFor(canvas, texture, sampled, quadArea);
  const CanvasVertex look = shapedVertex(color, p, qx, qy, mode);
  const float u0 = sampled ? float(uMin) : 0, v0 = sampled ? float(vMin) : 0;
  const float u1 = sampled ? float(uMax) : 0, v1 = sampled ? float(vMax) : 0;
  recordQuad(canvas, b, look, fx0, fy0, fx1, fy1, u0, v0, u1, v1);
  const uint8_t alpha = look.a;
  canvas.quads.push_back({fx0, fy0, fx1, fy1, mode, alpha});
  noteQuadProgram(b, mode, alpha, quadArea);
  if (!sampled) b.largestUnsampled = std::max(b.largestUnsampled, quadArea);
  // Only an opaque fill this large may hide what lies below it (see the flush): a rounded one through
  // the plain middle it is drawn with when it is drawn in parts.
  if (alpha == 255 && (mode == float(DrawMode::solid) || mode == float(DrawMode::roundRect))) {
    if (quadArea >= (mode == float(DrawMode::solid) ? kHidingArea : std::max(kHidingArea, kShapingArea)))
      b.mayHide = true;
  }
  b.left = std::min(b.left, std::min(fx0, fx1));
  b.top = std::min(b.top, std::min(fy0, fy1));
  b.right = std::max(b.right, std::max(fx0, fx1));
  b.bottom = std::max(b.bottom, std::max(fy0, fy1));
}

void fillRect(Canvas& canvas, const Rect& r, const Color& color) {
  if (!(color.a > 0)) return;
  untexturedQuad(canvas, r.x, r.y, r.x + r.w, r.y + r.h, color, kNoShape, 0, 0, DrawMode::solid);
}

void fillRectGradient(Canvas& canvas, const Rect& r, const Color& topLeft, const Color& topRight,
                      const Color& bottomRight, const Color& bottomLeft) {
  useTexture(canvas, canvas.white);
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
  pushVertex(canvas, x0, y0, 0, 0, topLeft, kNoShape, 0, 0, float(DrawMode::solid));
  pushVertex(canvas, x1, y0, 1, 0, topRight, kNoShape, 0, 0, float(DrawMode::solid));
  pushVertex(canvas, x1, y1, 1, 1, bottomRight, kNoShape, 0, 0, float(DrawMode::solid));
  pushVertex(canvas, x0, y0, 0, 0, topLeft, kNoShape, 0, 0, float(DrawMode::solid));
  pushVertex(canvas, x1, y1, 1, 1, bottomRight, kNoShape, 0, 0, float(DrawMode::solid));
  pushVertex(canvas, x0, y1, 0, 1, bottomLeft, kNoShape, 0, 0, float(DrawMode::solid));
}

void fillRoundRect(Canvas& canvas, const Rect& r, double radius, const Color& color) {
  if (!(color.a > 0)) return;
  if (radius <= 0.5) {
    fillRect(canvas, r, color);
    return;
  }
  untexturedQuad(canvas, r.x - 1, r.y - 1, r.x + r.w + 1, r.y + r.h + 1, color, rectShape(r),
                 std::min(radius, std::min(r.w, r.h) / 2), 0, DrawMode::roundRect);
}

void strokeRoundRect(Canvas& canvas, const Rect& r, double radius, double lineWidth, const Color& color) {
  if (!(color.a > 0)) return;
  untexturedQuad(canvas, r.x - 1, r.y - 1, r.x + r.w + 1, r.y + r.h + 1, color, rectShape(r),
                 std::min(radius, std::min(r.w, r.h) / 2), lineWidth, DrawMode::roundRectStroke);
}

void strokeRect(Canvas& canvas, const Rect& r, double lineWidth, const Color& color) {
  strokeRoundRect(canvas, r, std::min(std::min(r.w, r.h) / 2, 0.0), lineWidth, color);
}

void drawShadow(Canvas& canvas, const Rect& r, double radius, double spread, const Color& color) {
  if (!(color.a > 0)) return;
  untexturedQuad(canvas, r.x - spread, r.y - spread, r.x + r.w + spread, r.y + r.h + spread, color,
                 rectShape(r), radius, spread, DrawMode::shadow);
}

void drawImage(Canvas& canvas, const GpuTexture& texture, const Rect& r, const Color& tint, double uMin,
               double vMin, double uMax, double vMax) {
  pushQuad(canvas, r.x, r.y, r.x + r.w, r.y + r.h, tint, kNoShape, 0, 0, float(DrawMode::image), texture, uMin, vMin,
           uMax, vMax);
}

void drawPremultipliedImage(Canvas& canvas, const GpuTexture& texture, const Rect& r, const Color& tint,
                            double uMin, double vMin, double uMax, double vMax) {
  pushQuad(canvas, r.x, r.y, r.x + r.w, r.y + r.h, tint, kNoShape, 0, 0, float(DrawMode::premultipliedImage), texture, uMin,
           vMin, uMax, vMax);
}

void drawLine(Canvas& canvas, Vec2 a, Vec2 b, double width, const Color& color) {
  drawSegment(canvas, a.x, a.y, b.x, b.y, width, color);
}

void drawSegment(Canvas& canvas, double x0, double y0, double x1, double y1, double width, const Color& color) {
  if (!(color.a > 0)) return;
  capsule(canvas, x0, y0, x1, y1, width / 2, color);
}

void drawPolyline(Canvas& canvas, const std::vector<Vec2>& points, double width, const Color& color, bool closed) {
  if (points.size() < 2) return;
  for (size_t i = 0; i + 1 < points.size(); ++i) drawLine(canvas, points[i], points[i + 1], width, color);
  if (closed) drawLine(canvas, points.back(), points.front(), width, color);
}

void drawDashedLine(Canvas& canvas, double x0, double y0, double x1, double y1, double width,
                    const Color& color, double dash, double gap) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length = std::hypot(dx, dy);
  if (!(length >= 1e-9)) return;
  // Without a positive step the walk would never reach the end: one dash covers the segment.
  if (!(dash + gap > 0)) {
    dash = length;
    gap = 0;
  }
  const double ux = dx / length, uy = dy / length;
  for (double s = 0; s < length;) {
    const double e = std::min(s + dash, length);
    if (color.a > 0) capsule(canvas, x0 + ux * s, y0 + uy * s, x0 + ux * e, y0 + uy * e, width / 2, color);
    s = e + gap;
  }
}

void fillTriangle(Canvas& canvas, Vec2 a, Vec2 b, Vec2 c, const Color& color) {
  useTexture(canvas, canvas.white);
  solidVertex(canvas, a, color);
  solidVertex(canvas, b, color);
  solidVertex(canvas, c, color);
}

void fillTriangles(Canvas& canvas, const std::vector<Vec2>& points, const Color& color) {
  for (size_t i = 0; i + 2 < points.size(); i += 3) fillTriangle(canvas, points[i], points[i + 1], points[i + 2], color);
}

void fillConvexPolygon(Canvas& canvas, const std::vector<Vec2>& points, const Color& color) {
  if (points.size() < 3) return;
  for (size_t i = 1; i + 1 < points.size(); ++i) fillTriangle(canvas, points[0], points[i], points[i + 1], color);
}

namespace {

// The outline without repeated points (and without a closing point equal to the first).
std::vector<Vec2> polygonWithoutRepeats(const std::vector<Vec2>& points) {
  std::vector<Vec2> kept;
  for (const Vec2& p : points)
    if (kept.empty() || distSq(p, kept.back()) > 1e-12) kept.push_back(p);
  if (kept.size() > 1 && distSq(kept.back(), kept.front()) <= 1e-12) kept.pop_back();
  return kept;
}

bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c, double sign) {
  return cross(b - a, p - a) * sign >= 0 && cross(c - b, p - b) * sign >= 0 && cross(a - c, p - c) * sign >= 0;
}

// Ear clipping; a fan from the first remaining vertex when no ear is found in 2 x n attempts.
std::vector<Vec2> earClip(const std::vector<Vec2>& pts) {
  double area = 0;
  for (size_t k = 0; k < pts.size(); ++k) area += cross(pts[k], pts[(k + 1) % pts.size()]);
  const double sign = area >= 0 ? 1 : -1;
  std::vector<size_t> idx(pts.size());
  for (size_t k = 0; k < idx.size(); ++k) idx[k] = k;
  std::vector<Vec2> tris;
  size_t i = 0, attempts = 0;
  while (idx.size() > 3 && attempts < 2 * idx.size()) {
    const size_t n = idx.size();
    i %= n;
    const Vec2 prev = pts[idx[(i + n - 1) % n]], cur = pts[idx[i]], next = pts[idx[(i + 1) % n]];
    const double c = cross(cur - prev, next - cur) * sign;
    if (c > 1e-12) {
      bool blocked = false;
      for (size_t k = 0; k < n && !blocked; ++k) {
        const Vec2 q = pts[idx[k]];
        if (q == prev || q == cur || q == next) continue;
        blocked = insideTriangle(q, prev, cur, next, sign);
      }
      if (!blocked) {
        tris.insert(tris.end(), {prev, cur, next});
        idx.erase(idx.begin() + ptrdiff_t(i));
        attempts = 0;
        continue;
      }
    }
    if (std::abs(c) > 1e-12) {
      i = (i + 1) % n;
      ++attempts;
    } else {
      idx.erase(idx.begin() + ptrdiff_t(i));
      attempts = 0;
    }
  }
  if (idx.size() == 3) {
    tris.insert(tris.end(), {pts[idx[0]], pts[idx[1]], pts[idx[2]]});
  } else {
    for (size_t k = 1; k + 1 < idx.size(); ++k) tris.insert(tris.end(), {pts[idx[0]], pts[idx[k]], pts[idx[k + 1]]});
  }
  return tris;
}

}  // namespace

void fillPolygon(Canvas& canvas, const std::vector<Vec2>& points, const Color& color) {
  const std::vector<Vec2> pts = polygonWithoutRepeats(points);
  if (pts.size() < 3) return;
  fillTriangles(canvas, earClip(pts), color);
}

void fillCircle(Canvas& canvas, Vec2 centre, double radius, const Color& color) {
  fillRoundRect(canvas, {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, radius, color);
}

void strokeCircle(Canvas& canvas, Vec2 centre, double radius, double lineWidth, const Color& color) {
  if (!(color.a > 0)) return;
  const double l = radius + lineWidth + 1;
  untexturedQuad(canvas, centre.x - l, centre.y - l, centre.x + l, centre.y + l, color,
                 {centre.x, centre.y, radius, 0}, 0, lineWidth, DrawMode::ring);
}

namespace {

// The look of a quad that takes a mask's coverage in a colour: no shape.
CanvasVertex maskLook(const Color& color) {
  CanvasVertex vx{};
  setColourBytes(vx, color);
  vx.q[2] = float(DrawMode::glyph);
  return vx;
}

// The batch a mask's quads of this texture go to, noted as needing the textured program.
DrawBatch& maskBatch(Canvas& canvas, const GpuTexture& texture) {
  DrawBatch& b = quadBatchFor(canvas, texture, true, 0);
  b.quadPrograms = uint8_t(b.quadPrograms | (1u << flushProgramIndex(FlushProgram::textured)));
  return b;
}

// A mask's quad (x0 <= x1, y0 <= y1) recorded as pushQuad records it: it never hides anything and
// has no shape to draw in parts.
[[gnu::always_inline]] inline void recordMaskQuad(Canvas& canvas, DrawBatch& b, const CanvasVertex& look,
                                                  float x0, float y0, float x1, float y1, float u0, float v0,
                                                  float u1, float v1) {
  recordQuad(canvas, b, look, x0, y0, x1, y1, u0, v0, u1, v1);
  canvas.quads.push_back({x0, y0, x1, y1, float(DrawMode::glyph), look.a});
  b.largest = std::max(b.largest, (x1 - x0) * (y1 - y0));
  b.left = std::min(b.left, x0);
  b.top = std::min(b.top, y0);
  b.right = std::max(b.right, x1);
  b.bottom = std::max(b.bottom, y1);
}

}  // namespace

void pushMaskQuad(Canvas& canvas, const GpuTexture& texture, float x0, float y0, float x1, float y1,
                  const Color& color, float u0, float v0, float u1, float v1) {
  recordMaskQuad(canvas, maskBatch(canvas, texture), maskLook(color), x0, y0, x1, y1, u0, v0, u1, v1);
}

// The glyphs are recorded as pushQuad records quads, with what they share worked out once: every
// glyph of a run joins the batch the first one finds, shares its colour and shape, and never hides
// anything. In a batch of quads alone (nearly always) the record grows once for the whole run and
// the batch's bounds are settled once.
void drawRun(Canvas& canvas, const GlyphAtlas& atlas, const TextRun& run, double x, double y, const Color& color) {
  const TextRunGlyph* g = run.glyphs.data();
  const TextRunGlyph* const end = g + run.glyphs.size();
  while (g != end && (g->entry.w < 1 || g->entry.h < 1)) ++g;
  if (g == end) return;
  const double baseline = roundPixel(y);
  const CanvasVertex look = maskLook(color);
  DrawBatch& b = maskBatch(canvas, atlas.page->texture);
  // A glyph's bitmap on whole pixels: x0 y0 x1 y1.
  const auto placeOf = [&](const TextRunGlyph& glyph) {
    const GlyphEntry& e = glyph.entry;
    const double gx = roundPixel(x + glyph.pen) + e.offsetX, gy = baseline + e.offsetY;
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_setr_pd(gx, gy)), _mm_cvtpd_ps(_mm_setr_pd(gx + e.w, gy + e.h)));
  };
  if (!b.onlyQuads) [[unlikely]] {
    for (; g != end; ++g) {
      const GlyphEntry& e = g->entry;
      if (e.w < 1 || e.h < 1) continue;
      alignas(16) float r[4];
      _mm_store_ps(r, placeOf(*g));
      recordMaskQuad(canvas, b, look, r[0], r[1], r[2], r[3], e.uMin, e.vMin, e.uMax, e.vMax);
    }
    return;
  }
  const size_t firstVertex = canvas.vertices.size(), firstQuad = canvas.quads.size();
  const auto most = size_t(end - g);
  canvas.vertices.resize(firstVertex + 4 * most);
  canvas.quads.resize(firstQuad + most);
  CanvasVertex* v = canvas.vertices.data() + firstVertex;
  CanvasQuad* q = canvas.quads.data() + firstQuad;
  static_assert(offsetof(CanvasQuad, mode) == 16);
  const float glyphMode = float(DrawMode::glyph);
  // Lanes 0 and 1 of low keep the least left and top, lanes 2 and 3 of high the most right and bottom.
  __m128 low = _mm_setr_ps(b.left, b.top, 0, 0), high = _mm_setr_ps(0, 0, b.right, b.bottom);
  __m128 largest = _mm_set_ss(b.largest);
  for (; g != end; ++g) {
    const GlyphEntry& e = g->entry;
    if (e.w < 1 || e.h < 1) continue;
    const __m128 place = placeOf(*g);
    writeQuadCorners(v, place, _mm_loadu_ps(&e.uMin), look);
    v += 4;
    _mm_storeu_ps(&q->x0, place);
    q->mode = glyphMode;
    q->alpha = look.a;
    ++q;
    const __m128 size = _mm_sub_ps(_mm_movehl_ps(place, place), place);  // x1 - x0, y1 - y0
    largest = _mm_max_ss(_mm_mul_ss(size, _mm_shuffle_ps(size, size, _MM_SHUFFLE(1, 1, 1, 1))), largest);
    low = _mm_min_ps(place, low);
    high = _mm_max_ps(place, high);
  }
  const auto drawn = size_t(q - (canvas.quads.data() + firstQuad));
  canvas.vertices.resize(firstVertex + 4 * drawn);
  canvas.quads.resize(firstQuad + drawn);
  b.count += int32_t(4 * drawn);
  canvas.triangleVertexCount += int32_t(6 * drawn);
  alignas(16) float lows[4], highs[4];
  _mm_store_ps(lows, low);
  _mm_store_ps(highs, high);
  b.left = lows[0], b.top = lows[1], b.right = highs[2], b.bottom = highs[3];
  b.largest = _mm_cvtss_f32(largest);
}

double drawText(Canvas& canvas, GlyphAtlas& atlas, std::string_view text, double x, double y, double size,
                const Color& color) {
  if (!(color.a > 0) || text.empty()) return measureText(atlas, text, size);
  // A text too long to keep (a paragraph) is laid out for this draw alone.
  if (const TextRun* run = shapedText(atlas, text, size)) {
    drawRun(canvas, atlas, *run, x, y, color);
    return run->width;
  }
  TextRun once;
  layOutText(atlas, text, size, once);
  drawRun(canvas, atlas, once, x, y, color);
  return once.width;
}

void drawTextAligned(Canvas& canvas, GlyphAtlas& atlas, std::string_view text, const Rect& r, double size,
                     const Color& color, double align) {
  const double a = fontAscent(atlas, size), d = fontDescent(atlas, size);
  const double baseline = r.y + (r.h - (a - d)) / 2 + a;
  // The kept layout serves both the measure and the drawing.
  const TextRun* run = text.empty() ? nullptr : shapedText(atlas, text, size);
  if (!run) {
    const double w = measureText(atlas, text, size);
    drawText(canvas, atlas, text, r.x + (r.w - w) * align, baseline, size, color);
    return;
  }
  if (color.a > 0) drawRun(canvas, atlas, *run, r.x + (r.w - run->width) * align, baseline, color);
}

// The flush's pieces. A quad is what pushQuad lays down: an axis-aligned rectangle of
// one colour and one shape whose texture coordinates follow its corners linearly, so any part of it
// is again such a quad and draws the same pixels the whole would draw there. Anything else is drawn
// triangle by triangle as recorded.

struct FlushRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The rectangle around nothing: growing it by a rectangle gives that rectangle.
constexpr FlushRect kNoRect{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};

struct FlushPiece {
  FlushRect r;  // a quad's part to draw; the pixels a triangle may touch, widened a little
  const GpuTexture* texture = nullptr;  // the batch's texture, where the program samples it
  uint32_t first = 0;                   // the first of its vertices in the record
  float mode = 0;                       // a quad's mode: a fill's inside draws as plain colour
  uint32_t box = 0;                     // the scissor of a scissored triangle, in the flush's boxes
  FlushProgram program = FlushProgram::plain;
  bool quad = true;
  // A quad of four recorded corners drawn exactly as recorded, its vertices used as they stand.
  bool whole = false;
  bool scissored = false;  // a triangle that crosses the edge of its clip
};

// Pieces of one draw that lie side by side in the record (or in the extra vertices) and are drawn
// one after another: a text's glyphs, a row's quads of one texture. Their indices are written once,
// when the upload is laid out.
enum IndexRunKind : uint8_t {
  irRecordQuads,      // quads drawn whole as recorded: four corners each from start
  irRecordTriangles,  // triangles as recorded: three vertices each from start
  irExtraQuads,       // parts of quads: four corners each from start in the extra vertices
};

struct IndexRun {
  uint32_t start = 0, count = 0;
  IndexRunKind kind = irRecordQuads;
};

// A list of the flush that appends without a call: its vector is sized ahead and only the growing
// is a call, where a vector's own append is often left out of line with its growing inside. Its
// memory is kept between frames.
template <class T>
struct GrowList {
  std::vector<T> items;
  size_t count = 0;
  void clear() { count = 0; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T* data() { return items.data(); }
  const T* data() const { return items.data(); }
  T& operator[](size_t i) { return items[i]; }
  const T& operator[](size_t i) const { return items[i]; }
  T& back() { return items[count - 1]; }
  T* begin() { return items.data(); }
  T* end() { return items.data() + count; }
  const T* begin() const { return items.data(); }
  const T* end() const { return items.data() + count; }
  [[gnu::always_inline]] void push_back(const T& x) {
    if (count == items.size()) [[unlikely]]
      grow();
    items[count++] = x;
  }
  [[gnu::noinline]] void grow() { items.resize(std::max<size_t>(64, 2 * items.size())); }
};

// One draw: pieces of one program, texture and scissor. A piece joins the earliest fitting draw
// from the last one that holds a piece it overlaps on, so pieces that do not overlap may change
// order.
struct FlushDraw {
  FlushProgram program = FlushProgram::plain;
  const GpuTexture* texture = nullptr;
  bool scissored = false;
  GpuRect box;
  GrowList<IndexRun> runs;
  int32_t first = 0, count = 0;
  float largest = 0;  // the area of its largest piece
  // Around its pieces (or more): a piece clear of every later draw's rectangle may go to an
  // earlier draw without asking the tiles.
  FlushRect bounds;
};

// A piece replaced by the parts of it left in sight: cutParts[first, first + count).
struct PieceCut {
  size_t piece = 0, first = 0, count = 0;
};

// A few pieces placed one after another in one draw, close together (the glyphs of a word, say),
// in one tile of the grouping's grid: the rectangle around them, their own rectangles in placed,
// and a link to the tile's entry before it.
struct TileEntry {
  FlushRect r;
  uint32_t draw = 0;
  uint32_t first = 0, count = 0;
  uint32_t next = 0;  // the tile's earlier entry plus one, 0 at its first
};

// A tile holds entries of this flush only when its stamp is the flush's: nothing is cleared
// between frames.
struct TileHead {
  uint32_t stamp = 0;
  uint32_t newest = 0;  // the latest entry plus one, 0 for none
  uint32_t top = 0;     // one more than the highest draw among its entries
};

// The clip as a rectangle of whole target pixels in canvas coordinates, and as the scissor box.
struct ClipBox {
  FlushRect rect;
  GpuRect box;
  bool empty = false;
};

// The first and the last draw of one program and texture (unscissored), which are the first and
// the last draw an unscissored piece of those needs fits: a draw's needs are those of the piece
// that made it. Kept as draws are made, so that finding them is not a walk over every draw.
struct FitSpan {
  FlushProgram program = FlushProgram::plain;
  const void* texture = nullptr;  // the texture object, for the textured program
  uint32_t first = 0, last = 0;
};

// A placed piece's rectangle with its draw.
struct NearPiece {
  FlushRect r;
  uint32_t draw = 0;
};

struct CanvasFlushWork {
  // The pieces of the batches up to the last that may hide anything, kept for cutting; the pieces
  // after it are placed in their draws batch by batch.
  std::vector<FlushPiece> pieces, kept;
  GrowList<FlushPiece> pending;  // a batch's pieces after those, placed when the batch is read
  size_t occluderEnd = 0;  // one past the last piece that may hide what lies below it
  size_t indexCount = 0;   // of the pieces placed
  // The clip box of the latest clip met.
  bool clipKnown = false;
  Rect clip;
  ClipBox clipBox;
  std::vector<GpuRect> boxes;           // the scissors of scissored triangles
  std::vector<PieceCut> cuts;
  std::vector<FlushPiece> cutParts, partsA, partsB;
  std::vector<FlushRect> occluders;
  std::vector<FlushDraw> draws;
  size_t drawCount = 0;  // draws in use; the rest keep their lists' memory for the next frame
  std::vector<FitSpan> fitSpans;  // the first and last draw of each need met, for unscissored pieces
  // The tile grid of the grouping.
  std::vector<TileHead> tiles;
  GrowList<TileEntry> entries;
  GrowList<FlushRect> placed;  // the rectangle of every piece placed, in placing order
  GrowList<uint32_t> placedDraw;  // and its draw
  // placed[0, indexed) are in the tiles. The tiles serve only a piece that cannot join the latest
  // draw; a frame whose pieces all join it never builds them.
  size_t indexed = 0;
  uint32_t stamp = 0;
  int32_t tilesX = 1, tilesY = 1;
  // What a group of pieces may have to follow, gathered once for the group (see gatherNear).
  GrowList<NearPiece> near;
  GrowList<uint32_t> nearRuns;
  float lastTileX = 0, lastTileY = 0;
  GpuTexture uiTexture;  // of the UI's glyphs and icons, where the canvas has a font
  // The upload: indices in drawing order into the record followed by extra (fromRecord), or into
  // extra alone. The parts of cut quads come first in extra, numbered from its start.
  bool fromRecord = true;
  std::vector<uint32_t> indices;
  std::vector<CanvasVertex> extra;
};

namespace {

// Cutting costs vertices; only pieces this large (pixels) are worth cutting around what hides them,
// and only rectangles this large are looked for as hiding anything.
constexpr float kCutArea = 1024, kOccluderArea = kHidingArea;
constexpr size_t kMaxOccluders = 32;

// Byte equality of n bytes read eight at a time: a call to memcmp per vertex costs more than the
// comparison itself.
template <size_t N>
bool sameBytes(const void* a, const void* b) {
  const auto* pa = static_cast<const unsigned char*>(a);
  const auto* pb = static_cast<const unsigned char*>(b);
  uint64_t diff = 0;
  size_t i = 0;
  for (; i + 8 <= N; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, pa + i, 8);
    std::memcpy(&y, pb + i, 8);
    diff |= x ^ y;
  }
  for (; i + 4 <= N; i += 4) {
    uint32_t x, y;
    std::memcpy(&x, pa + i, 4);
    std::memcpy(&y, pb + i, 4);
    diff |= x ^ y;
  }
  return diff == 0;
}

bool sameVertex(const CanvasVertex& a, const CanvasVertex& b) { return sameBytes<sizeof(CanvasVertex)>(&a, &b); }

// Colour and both shape parameter sets: the bytes from the colour on.
bool sameLook(const CanvasVertex& a, const CanvasVertex& b) {
  constexpr size_t kLook = sizeof(CanvasVertex) - offsetof(CanvasVertex, r);
  return sameBytes<kLook>(&a.r, &b.r);
}

bool isQuad(const CanvasVertex* v) {
  return sameVertex(v[3], v[0]) && sameVertex(v[4], v[2]) && v[1].y == v[0].y && v[1].x == v[2].x &&
         v[5].x == v[0].x && v[5].y == v[2].y && v[1].v == v[0].v && v[1].u == v[2].u && v[5].u == v[0].u &&
         v[5].v == v[2].v && sameLook(v[0], v[1]) && sameLook(v[0], v[2]) && sameLook(v[0], v[5]);
}

float area(const FlushRect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

bool overlaps(const FlushRect& a, const FlushRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool nonEmpty(const FlushRect& r) { return r.x0 < r.x1 && r.y0 < r.y1; }

FlushRect intersection(const FlushRect& a, const FlushRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

FlushPiece withRect(FlushPiece p, const FlushRect& r) {
  p.r = r;
  p.whole = false;
  return p;
}

FlushProgram triangleProgram(const CanvasVertex* v) {
  const FlushProgram program = std::max({programOfMode(v[0].q[2]), programOfMode(v[1].q[2]), programOfMode(v[2].q[2])});
  return program == FlushProgram::plain && v[0].a == 255 && v[1].a == 255 && v[2].a == 255 ? FlushProgram::opaque : program;
}

bool isOccluder(const FlushPiece& p) { return p.quad && p.program == FlushProgram::opaque && area(p.r) >= kOccluderArea; }

// The parts of piece outside hole (at most four bands), appended to out.
void subtractRect(const FlushPiece& piece, const FlushRect& hole, std::vector<FlushPiece>& out) {
  const FlushRect a = piece.r;
  if (!overlaps(a, hole)) {
    out.push_back(piece);
    return;
  }
  const float midTop = std::max(a.y0, hole.y0), midBottom = std::min(a.y1, hole.y1);
  if (hole.y0 > a.y0) out.push_back(withRect(piece, {a.x0, a.y0, a.x1, hole.y0}));
  if (hole.x0 > a.x0) out.push_back(withRect(piece, {a.x0, midTop, hole.x0, midBottom}));
  if (hole.x1 < a.x1) out.push_back(withRect(piece, {hole.x1, midTop, a.x1, midBottom}));
  if (hole.y1 < a.y1) out.push_back(withRect(piece, {a.x0, hole.y1, a.x1, a.y1}));
}

// The inside of a shape's rectangle (centre p[0], p[1], half sizes p[2], p[3], corner radius r)
// whose pixel centres all lie at least `depth` inside its edge, as a cross of two rectangles: along
// each side, once clear of the corners, the rounded rectangle's distance is the distance to that
// side. One pixel more on every inset keeps rounding out of it.
std::array<FlushRect, 2> crossInside(const CanvasVertex& v, float radius, float depth) {
  const float deep = std::max(radius, depth) + 1, shallow = depth + 1;
  const float x0 = v.p[0] - v.p[2], x1 = v.p[0] + v.p[2], y0 = v.p[1] - v.p[3], y1 = v.p[1] + v.p[3];
  return {FlushRect{x0 + deep, y0 + shallow, x1 - deep, y1 - shallow},
          FlushRect{x0 + shallow, y0 + deep, x1 - shallow, y1 - deep}};
}

// Leaves out of every large piece what an opaque rectangle drawn later covers: those pixels end as
// that rectangle's colour whatever lay below. Walks backwards from the last such rectangle so that
// each piece meets exactly the rectangles drawn after it. Most pieces are small or meet nothing:
// the list is only rebuilt when a piece was actually cut.
void cutHiddenParts(CanvasFlushWork& w) {
  w.occluders.clear();
  w.cuts.clear();
  w.cutParts.clear();
  std::vector<FlushPiece>& parts = w.partsA;
  std::vector<FlushPiece>& next = w.partsB;
  for (size_t i = w.occluderEnd; i-- > 0;) {
    const FlushPiece& p = w.pieces[i];
    if (p.quad && !w.occluders.empty() && area(p.r) >= kCutArea) {
      parts.assign(1, p);
      bool touched = false;
      for (const FlushRect& o : w.occluders) {
        if (!touched && !overlaps(p.r, o)) continue;
        touched = true;
        next.clear();
        for (const FlushPiece& part : parts) subtractRect(part, o, next);
        parts.swap(next);
        if (parts.empty()) break;
      }
      if (touched) {
        w.cuts.push_back({i, w.cutParts.size(), parts.size()});
        w.cutParts.insert(w.cutParts.end(), parts.begin(), parts.end());
      }
    }
    if (isOccluder(p) && w.occluders.size() < kMaxOccluders) w.occluders.push_back(p.r);
  }
  if (w.cuts.empty()) {
    w.kept.swap(w.pieces);
    return;
  }
  w.kept.clear();
  size_t from = 0;
  for (size_t c = w.cuts.size(); c-- > 0;) {
    const PieceCut& cut = w.cuts[c];
    w.kept.insert(w.kept.end(), w.pieces.begin() + ptrdiff_t(from), w.pieces.begin() + ptrdiff_t(cut.piece));
    w.kept.insert(w.kept.end(), w.cutParts.begin() + ptrdiff_t(cut.first),
                  w.cutParts.begin() + ptrdiff_t(cut.first + cut.count));
    from = cut.piece + 1;
  }
  w.kept.insert(w.kept.end(), w.pieces.begin() + ptrdiff_t(from), w.pieces.end());
}

// A texture coordinate of a quad's part at x along one axis: it follows the recorded corners a and
// b linearly, and an uncut edge keeps its recorded value exactly.
float cutCoordinate(float x, float ax, float bx, float au, float bu) {
  return x == ax ? au : x == bx ? bu : float(au + (double(x) - ax) * (double(bu) - au) / (double(bx) - ax));
}

// The four corners of a quad's part r, at the end of the extra list. Each edge's texture coordinate
// is worked out once for the two corners on it; a shape that samples nothing recorded its
// coordinates as 0 on every corner, and keeps them.
void appendCutCorners(std::vector<CanvasVertex>& extra, const CanvasVertex* v, const FlushRect& r, float mode) {
  const CanvasVertex &a = v[0], &b = v[2];
  float u0 = a.u, u1 = a.u, v0 = a.v, v1 = a.v;
  if (samples(a.q[2])) {
    u0 = cutCoordinate(r.x0, a.x, b.x, a.u, b.u);
    u1 = cutCoordinate(r.x1, a.x, b.x, a.u, b.u);
    v0 = cutCoordinate(r.y0, a.y, b.y, a.v, b.v);
    v1 = cutCoordinate(r.y1, a.y, b.y, a.v, b.v);
  }
  const size_t e = extra.size();
  extra.insert(extra.end(), 4, a);
  CanvasVertex* c = extra.data() + e;
  const auto place = [mode](CanvasVertex& corner, float x, float y, float u, float tv) {
    corner.x = x, corner.y = y, corner.u = u, corner.v = tv;
    corner.q[2] = mode;
  };
  place(c[0], r.x0, r.y0, u0, v0);
  place(c[1], r.x1, r.y0, u1, v0);
  place(c[2], r.x1, r.y1, u1, v1);
  place(c[3], r.x0, r.y1, u0, v1);
}

// The texture object a piece's draw is told apart by: only the textured program samples one.
const void* fitTexture(const FlushPiece& p) {
  return p.program == FlushProgram::textured ? static_cast<const void*>(p.texture->get()) : nullptr;
}

bool sameBox(const GpuRect& a, const GpuRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool fits(const CanvasFlushWork& w, const FlushDraw& d, const FlushPiece& p) {
  if (d.program != p.program || d.scissored != p.scissored) return false;
  if (p.scissored && !sameBox(d.box, w.boxes[p.box])) return false;
  return p.program != FlushProgram::textured || d.texture == p.texture || *d.texture == *p.texture;
}

// The first and last draws a piece fits, or false where none does yet.
bool fittingDraws(const CanvasFlushWork& w, const FlushPiece& p, size_t& first, size_t& last) {
  if (!p.scissored) {
    const void* const texture = fitTexture(p);
    for (const FitSpan& f : w.fitSpans) {
      if (f.program == p.program && f.texture == texture) {
        first = f.first;
        last = f.last;
        return true;
      }
    }
    return false;
  }
  first = 0;
  while (first < w.drawCount && !fits(w, w.draws[first], p)) ++first;
  if (first == w.drawCount) return false;
  last = first;
  for (size_t g = first + 1; g < w.drawCount; ++g)
    if (fits(w, w.draws[g], p)) last = g;
  return true;
}

// The kept pieces by place: a grid of square tiles over the canvas, each listing the pieces that
// touch it, so that the draw a piece must follow is found among its neighbours instead of among
// every piece drawn before it. Places outside the canvas fall in the edge tiles. A tile about as
// tall as two rows of a form and as wide as a word keeps a row's pieces in few tiles: smaller ones
// put each run in more of them, larger ones fill up past the longest scan.
constexpr float kTileSide = 64;
constexpr size_t kLongestTileScan = 32;

struct TileSpan {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
};

// Without branches: places before the first tile (and NaN) fall in it, places past the last in
// the last. Non-negative here, so truncation is the floor; the side is a power of two, so the
// product is exact.
int32_t tileIndexOf(float v, float last) {
  float t = v * (1 / kTileSide);
  t = t > 0 ? t : 0;
  t = t < last ? t : last;
  return int32_t(t);
}

TileSpan tileSpanOf(const CanvasFlushWork& w, const FlushRect& r) {
  return {tileIndexOf(r.x0, w.lastTileX), tileIndexOf(r.y0, w.lastTileY), tileIndexOf(r.x1, w.lastTileX),
          tileIndexOf(r.y1, w.lastTileY)};
}

void startTiles(CanvasFlushWork& w, int32_t width, int32_t height) {
  w.entries.clear();
  w.placed.clear();
  w.placedDraw.clear();
  w.indexed = 0;
  w.tilesX = std::max(int32_t(std::ceil(float(std::max(width, 1)) / kTileSide)), 1);
  w.tilesY = std::max(int32_t(std::ceil(float(std::max(height, 1)) / kTileSide)), 1);
  w.lastTileX = float(w.tilesX - 1);
  w.lastTileY = float(w.tilesY - 1);
  const size_t n = size_t(w.tilesX) * size_t(w.tilesY);
  if (w.tiles.size() < n) w.tiles.resize(n);
  if (++w.stamp == 0) {
    for (TileHead& t : w.tiles) t.stamp = 0;
    w.stamp = 1;
  }
}

// The highest draw holding a piece that overlaps r, or floor where none above it does; the search
// ends once it passes enough. A tile whose highest draw cannot raise the answer is passed over. A
// tile crowded past the longest scan counts as overlapping in its highest draw: the piece then only
// goes to a later draw than it might, never before a piece it covers.
int64_t lastOverlappingDraw(const CanvasFlushWork& w, const FlushRect& r, int64_t floor, int64_t enough) {
  const TileSpan span = tileSpanOf(w, r);
  int64_t best = floor;
  for (int32_t ty = span.y0; ty <= span.y1; ++ty) {
    for (int32_t tx = span.x0; tx <= span.x1; ++tx) {
      const TileHead& t = w.tiles[size_t(ty) * size_t(w.tilesX) + size_t(tx)];
      if (t.stamp != w.stamp || int64_t(t.top) - 1 <= best) continue;
      size_t seen = 0;
      for (uint32_t e = t.newest; e != 0; e = w.entries[e - 1].next) {
        if (++seen > kLongestTileScan) {
          best = int64_t(t.top) - 1;
          break;
        }
        const TileEntry& entry = w.entries[e - 1];
        if (int64_t(entry.draw) <= best || !overlaps(entry.r, r)) continue;
        const FlushRect* const first = w.placed.data() + entry.first;
        for (const FlushRect* q = first; q != first + entry.count; ++q) {
          if (overlaps(*q, r)) {
            best = entry.draw;
            break;
          }
        }
      }
      if (best > enough) return best;
    }
  }
  return best;
}

constexpr uint32_t kLongestRun = 16;
constexpr float kWidestRun = 2 * kTileSide;

// Puts a run of placed pieces, placed[first, first + count) of one draw, in the tiles it touches.
void addTileEntry(CanvasFlushWork& w, const FlushRect& r, uint32_t draw, uint32_t first, uint32_t count) {
  const TileSpan span = tileSpanOf(w, r);
  for (int32_t ty = span.y0; ty <= span.y1; ++ty) {
    for (int32_t tx = span.x0; tx <= span.x1; ++tx) {
      TileHead& t = w.tiles[size_t(ty) * size_t(w.tilesX) + size_t(tx)];
      if (t.stamp != w.stamp) t = {w.stamp, 0, 0};
      w.entries.push_back({r, draw, first, count, t.newest});
      t.newest = uint32_t(w.entries.size());
      t.top = std::max(t.top, draw + 1);
    }
  }
}

// Puts the pieces placed since the last search in the tiles. Pieces placed one after another in
// one draw enter as one run while it stays small: one entry for a word instead of one for each
// glyph, and a search looks at a run's pieces only where it meets the run's rectangle.
void indexPlaced(CanvasFlushWork& w) {
  const size_t n = w.placed.size();
  size_t i = w.indexed;
  const __m128 widest = _mm_set1_ps(kWidestRun);
  while (i < n) {
    const uint32_t draw = w.placedDraw[i];
    __m128 b = _mm_loadu_ps(&w.placed[i].x0);
    size_t j = i + 1;
    for (; j < n && w.placedDraw[j] == draw && j - i < kLongestRun; ++j) {
      // The union, least corner from the mins and most from the maxes, as std::min and std::max pick.
      const __m128 r = _mm_loadu_ps(&w.placed[j].x0);
      const __m128 u = _mm_shuffle_ps(_mm_min_ps(r, b), _mm_max_ps(r, b), _MM_SHUFFLE(3, 2, 1, 0));
      if (_mm_movemask_ps(_mm_cmpgt_ps(_mm_sub_ps(_mm_movehl_ps(u, u), u), widest)) & 3) break;
      b = u;
    }
    FlushRect run;
    _mm_storeu_ps(&run.x0, b);
    addTileEntry(w, run, draw, uint32_t(i), uint32_t(j - i));
    i = j;
  }
  w.indexed = n;
}

// Notes a placed piece's place, for the searches of pieces placed after it.
[[gnu::always_inline]] inline void addPlaced(CanvasFlushWork& w, const FlushRect& r, uint32_t draw) {
  w.placed.push_back(r);
  w.placedDraw.push_back(draw);
}

// Whether r lies clear of every draw after floor, by their rectangles: where it does, nothing placed
// in them overlaps it and the tiles need not be asked. Only a few draws are looked at.
constexpr size_t kMostBoundsChecked = 16;

bool laterDrawsClear(const CanvasFlushWork& w, size_t floor, const FlushRect& r) {
  if (w.drawCount - floor > kMostBoundsChecked) return false;
  for (size_t g = floor + 1; g < w.drawCount; ++g)
    if (overlaps(w.draws[g].bounds, r)) return false;
  return true;
}

[[gnu::always_inline]] inline void growBounds(FlushRect& b, const FlushRect& r) {
  b = {std::min(b.x0, r.x0), std::min(b.y0, r.y0), std::max(b.x1, r.x1), std::max(b.y1, r.y1)};
}

// The draw for a piece the latest draw cannot take: the earliest fitting draw from the last one
// that holds a piece it overlaps on, or a new one (drawCount).
size_t drawAfterOverlaps(CanvasFlushWork& w, const FlushPiece& p) {
  size_t firstFit = 0, lastFit = 0;
  if (!fittingDraws(w, p, firstFit, lastFit)) return w.drawCount;
  if (laterDrawsClear(w, firstFit, p.r)) return firstFit;
  indexPlaced(w);
  const int64_t after = lastOverlappingDraw(w, p.r, int64_t(firstFit), int64_t(lastFit));
  if (after > int64_t(lastFit)) return w.drawCount;
  for (size_t g = size_t(after); g < lastFit; ++g)
    if (fits(w, w.draws[g], p)) return g;
  return lastFit;
}

// Adds count pieces' vertices (step each) to a draw, continuing its last run where they follow it.
[[gnu::always_inline]] inline void addRun(FlushDraw& d, IndexRunKind kind, uint32_t start, uint32_t step,
                                          uint32_t count = 1) {
  if (!d.runs.empty()) {
    IndexRun& r = d.runs.back();
    if (r.kind == kind && r.start + r.count * step == start) {
      r.count += count;
      return;
    }
  }
  d.runs.push_back({start, count, kind});
}

// A piece's vertices in its draw: the recorded ones where it is drawn as recorded, and otherwise
// four new corners at the end of the extra list.
[[gnu::always_inline]] inline void emitPiece(CanvasFlushWork& w, const FlushPiece& p,
                                             const CanvasVertex* recorded, FlushDraw& d) {
  d.largest = std::max(d.largest, area(p.r));
  growBounds(d.bounds, p.r);
  if (!p.quad) {
    addRun(d, irRecordTriangles, p.first, 3);
    w.indexCount += 3;
    return;
  }
  w.indexCount += 6;
  if (p.whole) {
    addRun(d, irRecordQuads, p.first, 4);
    return;
  }
  const auto e = uint32_t(w.extra.size());
  appendCutCorners(w.extra, recorded + p.first, p.r, p.mode);
  addRun(d, irExtraQuads, e, 4);
}

// The latest draw as the last of its need's span, or the first and last of a new one.
void noteLatestNeeds(CanvasFlushWork& w, FlushProgram program, const void* texture) {
  const auto made = uint32_t(w.drawCount - 1);
  for (FitSpan& f : w.fitSpans) {
    if (f.program == program && f.texture == texture) {
      f.last = made;
      return;
    }
  }
  w.fitSpans.push_back({program, texture, made, made});
}

void newDraw(CanvasFlushWork& w, const FlushPiece& p) {
  if (w.drawCount == w.draws.size()) w.draws.emplace_back();
  FlushDraw& d = w.draws[w.drawCount++];
  d.program = p.program;
  d.texture = p.texture;
  d.scissored = p.scissored;
  d.box = p.scissored ? w.boxes[p.box] : GpuRect{};
  d.runs.clear();
  d.largest = 0;
  d.bounds = kNoRect;
  if (!p.scissored) noteLatestNeeds(w, p.program, fitTexture(p));
}

// Raises the latest draw (unscissored, untextured) to a costlier program: it leaves its old need's
// span, whose last it was, and becomes the last of the new one's.
void raiseLatest(CanvasFlushWork& w, FlushProgram program, const GpuTexture* texture) {
  FlushDraw& d = w.draws[w.drawCount - 1];
  const auto k = uint32_t(w.drawCount - 1);
  for (size_t i = 0; i < w.fitSpans.size(); ++i) {
    FitSpan& f = w.fitSpans[i];
    if (f.program != d.program || f.texture != nullptr) continue;
    if (f.first == k) {
      w.fitSpans.erase(w.fitSpans.begin() + ptrdiff_t(i));
    } else {
      // A draw of the old need lies before it: the span now ends at the latest of them.
      uint32_t g = k - 1;
      while (g > f.first && (w.draws[g].program != d.program || w.draws[g].scissored)) --g;
      f.last = g;
    }
    break;
  }
  d.program = program;
  d.texture = texture;
  noteLatestNeeds(w, program,
                  program == FlushProgram::textured ? static_cast<const void*>(texture->get()) : nullptr);
}

// A small piece that no draw made so far can take joins the latest draw instead of starting a
// new one, where that draw too holds small pieces only: it is raised to the costlier program of the
// two, which draws every mode of the cheaper one to the same colour (an opaque piece blended over
// comes out as itself), and the latest draw always keeps the painter's order. A form's fills, rims
// and labels alternate row after row; in draws of one program each, every row would need new
// draws behind the last. A large fill keeps the cheapest program that draws it; and only the
// texture of the UI's glyphs and icons, which every widget shares, is joined: a draw raised to a
// picture's texture would keep the next picture's pieces from the draws before it. The software
// rasteriser runs the textured program's sampling for every pixel it draws, so where either side
// samples, only glyphs, icons and the thin parts of rims meet: a field's fill keeps a program that
// samples nothing. largest: the area of the largest of the pieces that join.
constexpr float kJoinArea = kShapingArea;

bool joinsLatest(CanvasFlushWork& w, const FlushPiece& p, float largest) {
  if (w.drawCount == 0) return false;
  const FlushDraw& d = w.draws[w.drawCount - 1];
  const bool sampled = p.program == FlushProgram::textured || d.program == FlushProgram::textured;
  const float limit = sampled ? kSampledJoinArea : kJoinArea;
  if (p.scissored || d.scissored || largest > limit || d.largest > limit) return false;
  const auto shared = [&w](FlushProgram program, const GpuTexture* texture) {
    return program != FlushProgram::textured || (w.uiTexture && *texture == w.uiTexture);
  };
  if (!shared(p.program, p.texture) || !shared(d.program, d.texture)) return false;
  if (p.program > d.program) raiseLatest(w, p.program, p.texture);
  return true;
}

// Puts a piece in its draw. A piece must follow every earlier piece it overlaps, so it goes to the
// earliest fitting draw from the last draw that holds such a piece on, or to a new draw. The latest
// draw, when it fits, always keeps the order; only a piece that needs another program, texture or
// scissor looks further back.
void placePiece(CanvasFlushWork& w, const Canvas& canvas, const FlushPiece& p) {
  size_t target = w.drawCount;
  if (w.drawCount > 0 && fits(w, w.draws[w.drawCount - 1], p))
    target = w.drawCount - 1;
  else if (target = drawAfterOverlaps(w, p); target == w.drawCount && joinsLatest(w, p, area(p.r)))
    target = w.drawCount - 1;
  if (target == w.drawCount) newDraw(w, p);
  emitPiece(w, p, canvas.vertices.data(), w.draws[target]);
  addPlaced(w, p.r, uint32_t(target));
}

// The draw that each piece of a batch of one program, texture and scissor (like proto) would go to
// when placed one by one, found once for the rectangle around them all: the latest draw when it
// fits, a new one when none fits, and the earliest fitting one when nothing in a later draw
// overlaps the rectangle. Otherwise (none) the pieces go one by one.
constexpr size_t kEachPiece = SIZE_MAX;

size_t batchDraw(CanvasFlushWork& w, const FlushPiece& proto, const FlushRect& around, float largest) {
  if (w.drawCount > 0 && fits(w, w.draws[w.drawCount - 1], proto)) return w.drawCount - 1;
  size_t firstFit = 0, lastFit = 0;
  if (!fittingDraws(w, proto, firstFit, lastFit))
    return joinsLatest(w, proto, largest) ? w.drawCount - 1 : w.drawCount;
  if (laterDrawsClear(w, firstFit, around)) return firstFit;
  indexPlaced(w);
  const auto floor = int64_t(firstFit);
  return lastOverlappingDraw(w, around, floor, floor) == floor ? firstFit : kEachPiece;
}

// Whether two pieces need the same draw: what fits asks of a piece.
bool sameNeeds(const CanvasFlushWork& w, const FlushPiece& a, const FlushPiece& b) {
  if (a.program != b.program || a.scissored != b.scissored) return false;
  if (a.scissored && !sameBox(w.boxes[a.box], w.boxes[b.box])) return false;
  return a.program != FlushProgram::textured || a.texture == b.texture || *a.texture == *b.texture;
}

// The rectangle around pieces [p, end), and the area of the largest.
FlushRect around(const FlushPiece* p, const FlushPiece* const end, float& largest) {
  FlushRect a = p->r;
  largest = area(p->r);
  for (++p; p != end; ++p) {
    a = {std::min(a.x0, p->r.x0), std::min(a.y0, p->r.y0), std::max(a.x1, p->r.x1), std::max(a.y1, p->r.y1)};
    largest = std::max(largest, area(p->r));
  }
  return a;
}

// More placed pieces than this across a group's rectangle cost more to test each piece against
// than asking the tiles about halves of the group.
constexpr size_t kMostNear = 48, kNearChunk = 16;
constexpr int32_t kGatherTiles = 6;

// The placed pieces in draws after floor that overlap r, each once, gathered from the tiles r
// touches (span). False where there are too many to be worth it, or where a tile is crowded past the
// longest scan: the tiles' search then counts the whole tile as overlapping, which the list cannot
// tell, and the group is placed as that search places it.
bool gatherNear(CanvasFlushWork& w, const FlushRect& r, const TileSpan& span, int64_t floor) {
  w.near.clear();
  w.nearRuns.clear();
  for (int32_t ty = span.y0; ty <= span.y1; ++ty) {
    for (int32_t tx = span.x0; tx <= span.x1; ++tx) {
      const TileHead& t = w.tiles[size_t(ty) * size_t(w.tilesX) + size_t(tx)];
      if (t.stamp != w.stamp || int64_t(t.top) - 1 <= floor) continue;
      size_t seen = 0;
      for (uint32_t e = t.newest; e != 0; e = w.entries[e - 1].next) {
        if (++seen > kLongestTileScan) return false;
        const TileEntry& entry = w.entries[e - 1];
        if (int64_t(entry.draw) <= floor || !overlaps(entry.r, r)) continue;
        // A run lies in every tile it touches; its pieces are taken once.
        if (std::find(w.nearRuns.begin(), w.nearRuns.end(), entry.first) != w.nearRuns.end()) continue;
        w.nearRuns.push_back(entry.first);
        const FlushRect* const first = w.placed.data() + entry.first;
        for (const FlushRect* q = first; q != first + entry.count; ++q) {
          if (!overlaps(*q, r)) continue;
          if (w.near.size() == kMostNear) return false;
          w.near.push_back({*q, entry.draw});
        }
      }
    }
  }
  return true;
}

// Places a group's pieces one by one as placePiece would, the latest draw not fitting them, with
// the pieces they may have to follow gathered in near (those in draws after firstFit, the earliest
// fitting draw): each goes to the earliest fitting draw from the last one holding a piece it
// overlaps, or to the latest draw where it joins it (largest: of the group's areas) or to a new
// one, which then takes the rest of the group.
void placeEachNear(CanvasFlushWork& w, const Canvas& canvas, const FlushPiece* p, const FlushPiece* const end,
                   size_t firstFit, size_t lastFit, float largest) {
  const CanvasVertex* const recorded = canvas.vertices.data();
  // Pieces side by side from left to right (a line of glyphs) never overlap one another, and need
  // not be noted for the pieces after them.
  bool sideBySide = true;
  for (const FlushPiece* q = p + 1; q != end && sideBySide; ++q) sideBySide = q[-1].r.x1 <= q->r.x0;
  bool newDrawMade = false;
  for (; p != end; ++p) {
    size_t target = w.drawCount - 1;
    if (!newDrawMade) {
      size_t after = firstFit;
      for (const NearPiece& n : w.near)
        if (n.draw > after && overlaps(n.r, p->r)) after = n.draw;
      if (after > lastFit) {
        if (joinsLatest(w, *p, largest)) {
          target = w.drawCount - 1;
        } else {
          target = w.drawCount;
          newDraw(w, *p);
        }
        newDrawMade = true;
      } else {
        target = after;
        while (target < lastFit && !fits(w, w.draws[target], *p)) ++target;
      }
      // Later pieces of the group must follow this one where they overlap it.
      if (target > firstFit && !sideBySide) w.near.push_back({p->r, uint32_t(target)});
    }
    emitPiece(w, *p, recorded, w.draws[target]);
    addPlaced(w, p->r, uint32_t(target));
  }
}

// Places pieces in a row that need the same draw. Where the latest draw takes them, or nothing in a
// later draw than the earliest fitting one lies under the rectangle around them, they all go to
// that draw, which is where each would go placed one by one. Otherwise the few placed pieces under
// the rectangle are gathered once and each piece is placed against them; where they are too many,
// each half is tried again, so that a long row (the glyphs of a form's labels) asks about the few
// pieces near what they overlap instead of piece by piece.
void placeGroup(CanvasFlushWork& w, const Canvas& canvas, const FlushPiece* p, const FlushPiece* const end) {
  if (end - p == 1) {
    placePiece(w, canvas, *p);
    return;
  }
  float largest = 0;
  const FlushRect bound = around(p, end, largest);
  size_t target = w.drawCount;
  if (w.drawCount > 0 && fits(w, w.draws[w.drawCount - 1], *p)) {
    target = w.drawCount - 1;
  } else {
    size_t firstFit = 0, lastFit = 0;
    if (fittingDraws(w, *p, firstFit, lastFit)) {
      if (laterDrawsClear(w, firstFit, bound)) {
        target = firstFit;
      } else {
        indexPlaced(w);
        const auto floor = int64_t(firstFit);
        // Over a wide rectangle the tiles' search, which stops at the first overlap, costs less
        // than gathering all that lies below it.
        const TileSpan span = tileSpanOf(w, bound);
        if ((span.x1 - span.x0 + 1) * (span.y1 - span.y0 + 1) <= kGatherTiles &&
            gatherNear(w, bound, span, floor)) {
          if (w.near.empty()) {
            target = firstFit;
          } else if (size_t(end - p) > kNearChunk && w.near.size() > kNearChunk / 2) {
            // A long group (a form's labels one after another) with much below it: each half asks
            // about the fewer pieces below its own rectangle.
            target = kEachPiece;
          } else {
            placeEachNear(w, canvas, p, end, firstFit, lastFit, largest);
            return;
          }
        } else {
          target = lastOverlappingDraw(w, bound, floor, floor) == floor ? firstFit : kEachPiece;
        }
      }
    }
  }
  if (target == kEachPiece) {
    const FlushPiece* const mid = p + (end - p) / 2;
    placeGroup(w, canvas, p, mid);
    placeGroup(w, canvas, mid, end);
    return;
  }
  if (target == w.drawCount) {
    if (joinsLatest(w, *p, largest))
      target = w.drawCount - 1;
    else
      newDraw(w, *p);
  }
  const CanvasVertex* const recorded = canvas.vertices.data();
  for (; p != end; ++p) {
    emitPiece(w, *p, recorded, w.draws[target]);
    addPlaced(w, p->r, uint32_t(target));
  }
}

// Places pieces in order, each row of pieces that need the same draw (the glyphs of a label, a
// rounded field's rim) as one group.
void placePieces(CanvasFlushWork& w, const Canvas& canvas, const FlushPiece* p, const FlushPiece* const end) {
  while (p != end) {
    const FlushPiece* groupEnd = p + 1;
    while (groupEnd != end && sameNeeds(w, *p, *groupEnd)) ++groupEnd;
    placeGroup(w, canvas, p, groupEnd);
    p = groupEnd;
  }
}

// Keeps a piece to be placed at the end of its batch (kPlace), or for cutting, noting how far the
// pieces that may hide others reach.
template <bool kPlace>
[[gnu::always_inline]] inline void keepPiece(CanvasFlushWork& w, const FlushPiece& p) {
  if constexpr (kPlace) {
    w.pending.push_back(p);
  } else {
    w.pieces.push_back(p);
    if (isOccluder(p)) w.occluderEnd = w.pieces.size();
  }
}

bool worthShaping(const FlushPiece& p) {
  return (p.mode == float(DrawMode::roundRect) || p.mode == float(DrawMode::roundRectStroke)) &&
         area(p.r) >= kShapingArea;
}

// A rounded quad's part as the pieces worth drawing: a stroke without the middle it leaves untouched
// (its alpha is exactly 0 there), a fill whose middle (alpha exactly 1) draws as plain colour. The
// middle is the larger arm of the cross inside, so that the rim is at most four bands around it:
// the smaller arm's ends, drawn with the rim, come out the same through the shape's program, and
// five pieces cost the flush less than the eleven of the whole cross.
template <bool kPlace>
void addShapedPieces(CanvasFlushWork& w, const FlushPiece& piece, const CanvasVertex& v) {
  const bool stroke = piece.mode == float(DrawMode::roundRectStroke);
  const std::array<FlushRect, 2> cross = crossInside(v, v.q[0], stroke ? std::max(v.q[1] + 0.5f, 0.5f) : 0.5f);
  if (!nonEmpty(cross[0]) || !nonEmpty(cross[1])) {
    keepPiece<kPlace>(w, piece);
    return;
  }
  const FlushRect wide = intersection(cross[0], piece.r), tall = intersection(cross[1], piece.r);
  const bool wideShown = nonEmpty(wide), tallShown = nonEmpty(tall);
  if (!wideShown && !tallShown) {
    keepPiece<kPlace>(w, piece);
    return;
  }
  const FlushRect& middle = !tallShown || (wideShown && area(wide) >= area(tall)) ? wide : tall;
  std::vector<FlushPiece>& rim = w.partsA;
  rim.clear();
  subtractRect(piece, middle, rim);
  for (const FlushPiece& part : rim) keepPiece<kPlace>(w, part);
  if (stroke) return;
  FlushPiece m = withRect(piece, middle);
  m.mode = float(DrawMode::solid);
  m.program = quadProgram(m.mode, v.a);
  m.texture = nullptr;
  keepPiece<kPlace>(w, m);
}

template <bool kPlace>
void keepQuad(CanvasFlushWork& w, const Canvas& canvas, const FlushPiece& p) {
  if (worthShaping(p))
    addShapedPieces<kPlace>(w, p, canvas.vertices[p.first]);
  else
    keepPiece<kPlace>(w, p);
}


ClipBox clipBoxOf(const Rect& clip, double panY, int32_t height) {
  const double left = std::floor(clip.x), top = std::floor(clip.y - panY);
  const double right = std::ceil(clip.x + clip.w), bottom = std::ceil(clip.y + clip.h - panY);
  ClipBox c;
  c.box = {int32_t(left), int32_t(height - bottom), int32_t(std::max(right - left, 0.0)),
           int32_t(std::max(bottom - top, 0.0))};
  c.rect = {float(left), float(top + panY), float(right), float(bottom + panY)};
  c.empty = !(right > left && bottom > top);
  return c;
}

// The one program that draws all of a batch's quads, as pushQuad noted them, where none is worth
// shaping: the one they all need, or the costliest of theirs where the quads of the cheaper ones
// are small enough to join it (as joinsLatest would let them, piece by piece).
bool oneProgram(const DrawBatch& b, FlushProgram& program) {
  const unsigned bits = b.quadPrograms;
  if (b.mayShape || bits == 0) return false;
  program = static_cast<FlushProgram>(std::bit_width(bits) - 1);
  if ((bits & (bits - 1)) == 0) return true;
  return program == FlushProgram::textured ? b.largestUnsampled <= kSampledJoinArea : b.largest <= kJoinArea;
}

// A recorded quad's rectangle (x0 y0 x1 y1, the least corner first), cut to the clip where the
// batch is cut: the comparisons pick as std::min and std::max would.
[[gnu::always_inline]] inline __m128 quadRectOf(const CanvasQuad& q, bool cut, __m128 clip) {
  const __m128 c = _mm_loadu_ps(&q.x0);
  const __m128 swapped = _mm_shuffle_ps(c, c, _MM_SHUFFLE(1, 0, 3, 2));  // x1 y1 x0 y0
  const __m128 r = _mm_movelh_ps(_mm_min_ps(swapped, c), _mm_max_ps(swapped, c));
  if (!cut) return r;
  return _mm_shuffle_ps(_mm_max_ps(clip, r), _mm_min_ps(clip, r), _MM_SHUFFLE(3, 2, 1, 0));
}

[[gnu::always_inline]] inline FlushRect quadRect(const CanvasQuad& q, bool cut, const ClipBox& clip) {
  FlushRect r;
  _mm_storeu_ps(&r.x0, quadRectOf(q, cut, _mm_loadu_ps(&clip.rect.x0)));
  return r;
}

// Quads [q, end) of a batch (the first at vertex first) all in one draw, like proto: those drawn
// whole one after another as one run. largest: the area of the largest of them.
void placeQuadsIn(CanvasFlushWork& w, const Canvas& canvas, const CanvasQuad* q, const CanvasQuad* const end,
                  uint32_t first, FlushPiece p, size_t target, const ClipBox& clip, bool cut, float largest) {
  static_assert(sizeof(FlushRect) == 16 && offsetof(CanvasQuad, x0) == 0 && offsetof(CanvasQuad, y1) == 12);
  const CanvasVertex* const recorded = canvas.vertices.data();
  uint32_t wholeFirst = 0, wholeCount = 0;
  const auto endWhole = [&] {
    if (wholeCount == 0) return;
    FlushDraw& d = w.draws[target];
    addRun(d, irRecordQuads, wholeFirst, 4, wholeCount);
    d.largest = std::max(d.largest, largest);
    w.indexCount += 6 * size_t(wholeCount);
    wholeCount = 0;
  };
  const __m128 clipRect = _mm_loadu_ps(&clip.rect.x0);
  // Around the quads drawn whole: the least corner in lanes 0 and 1 of low, the most in 2 and 3 of high.
  __m128 low = _mm_set1_ps(std::numeric_limits<float>::infinity()), high = _mm_sub_ps(_mm_setzero_ps(), low);
  for (; q != end; ++q, first += 4) {
    const __m128 r = quadRectOf(*q, cut, clipRect);
    if ((_mm_movemask_ps(_mm_cmplt_ps(r, _mm_movehl_ps(r, r))) & 3) != 3) continue;  // empty
    _mm_storeu_ps(&p.r.x0, r);
    // A new draw is made for the first piece kept, so that quads that keep none make none.
    if (target == w.drawCount) newDraw(w, p);
    if (_mm_movemask_ps(_mm_cmpeq_ps(r, _mm_loadu_ps(&q->x0))) == 15) {
      low = _mm_min_ps(r, low);
      high = _mm_max_ps(r, high);
      if (wholeCount > 0 && wholeFirst + 4 * wholeCount == first) {
        ++wholeCount;
      } else {
        endWhole();
        wholeFirst = first;
        wholeCount = 1;
      }
    } else {
      endWhole();
      p.first = first;
      p.mode = q->mode;
      p.whole = false;
      emitPiece(w, p, recorded, w.draws[target]);
    }
    addPlaced(w, p.r, uint32_t(target));
  }
  endWhole();
  if (target < w.drawCount) {
    FlushRect kept;
    _mm_storeu_ps(&kept.x0, _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 2, 1, 0)));
    growBounds(w.draws[target].bounds, kept);
  }
}

// Quads [q, end) of a batch one by one (the first at vertex first): each kept to be placed at the
// end of its batch (kPlace), or for cutting.
template <bool kPlace>
void keepQuads(CanvasFlushWork& w, const Canvas& canvas, const DrawBatch& b, const CanvasQuad* q,
               const CanvasQuad* const end, uint32_t first, const ClipBox& clip, bool cut) {
  for (; q != end; ++q, first += 4) {
    FlushPiece p;
    p.r = quadRect(*q, cut, clip);
    if (!nonEmpty(p.r)) continue;
    p.first = first;
    p.mode = q->mode;
    p.program = quadProgram(q->mode, q->alpha);
    p.texture = p.program == FlushProgram::textured ? &b.texture : nullptr;
    p.whole = p.r.x0 == q->x0 && p.r.y0 == q->y0 && p.r.x1 == q->x1 && p.r.y1 == q->y1;
    keepQuad<kPlace>(w, canvas, p);
  }
}

// A long batch that cannot go to one draw whole goes in parts of this many quads, each to one draw
// where it can: a list's rows recorded as one batch then go piece by piece only near what a later
// draw holds (a selected row's fill), not all the way down.
constexpr size_t kBatchPart = 64;

// A batch whose quads all need one program goes to one draw at once where batchDraw finds it, or a
// long one part by part.
bool placeBatchAtOnce(const Canvas& canvas, const DrawBatch& b, const ClipBox& clip, bool cut,
                      const FlushRect& bounds, CanvasFlushWork& w) {
  const CanvasQuad* const start = canvas.quads.data() + b.firstQuad;
  const CanvasQuad* const end = start + b.count / 4;
  FlushPiece p;
  if (!oneProgram(b, p.program)) return false;
  p.texture = p.program == FlushProgram::textured ? &b.texture : nullptr;
  const size_t target = batchDraw(w, p, b.hasClip ? intersection(bounds, clip.rect) : bounds, b.largest);
  if (target != kEachPiece) {
    placeQuadsIn(w, canvas, start, end, uint32_t(b.first), p, target, clip, cut, b.largest);
    return true;
  }
  if (size_t(end - start) <= kBatchPart) return false;
  for (const CanvasQuad* q = start; q != end;) {
    const CanvasQuad* const partEnd = q + std::min(kBatchPart, size_t(end - q));
    const auto first = uint32_t(b.first + 4 * (q - start));
    FlushRect part = kNoRect;
    for (const CanvasQuad* k = q; k != partEnd; ++k) growBounds(part, quadRect(*k, cut, clip));
    if (nonEmpty(part)) {
      if (const size_t t = batchDraw(w, p, part, b.largest); t != kEachPiece) {
        placeQuadsIn(w, canvas, q, partEnd, first, p, t, clip, cut, b.largest);
      } else {
        keepQuads<true>(w, canvas, b, q, partEnd, first, clip, cut);
        placePieces(w, canvas, w.pending.data(), w.pending.data() + w.pending.size());
        w.pending.clear();
      }
    }
    q = partEnd;
  }
  return true;
}

// A batch that pushQuad alone wrote, read from its quads' record rather than their vertices; a
// batch wholly outside its clip is passed over at once, and one wholly inside needs no cutting.
template <bool kPlace>
void collectQuadBatch(const Canvas& canvas, const DrawBatch& b, const ClipBox& clip, CanvasFlushWork& w) {
  const FlushRect bounds{b.left, b.top, b.right, b.bottom};
  if (b.hasClip && !overlaps(bounds, clip.rect)) return;
  const bool cut = b.hasClip && !(bounds.x0 >= clip.rect.x0 && bounds.y0 >= clip.rect.y0 &&
                                  bounds.x1 <= clip.rect.x1 && bounds.y1 <= clip.rect.y1);
  if constexpr (kPlace)
    if (placeBatchAtOnce(canvas, b, clip, cut, bounds, w)) return;
  const CanvasQuad* const q = canvas.quads.data() + b.firstQuad;
  keepQuads<kPlace>(w, canvas, b, q, q + b.count / 4, uint32_t(b.first), clip, cut);
}

// A batch that also holds triangles: each six vertices are looked at to tell a quad (its two
// triangles), which is drawn through four new corners.
template <bool kPlace>
void collectMixedBatch(const Canvas& canvas, const DrawBatch& b, const ClipBox& clip, CanvasFlushWork& w) {
  const CanvasVertex* const start = canvas.vertices.data();
  const CanvasVertex* v = start + b.first;
  const CanvasVertex* const end = v + b.count;
  while (end - v >= 3) {
    FlushPiece p;
    p.first = uint32_t(v - start);
    if (end - v >= 6 && isQuad(v)) {
      p.r = {std::min(v[0].x, v[1].x), std::min(v[0].y, v[2].y), std::max(v[0].x, v[1].x), std::max(v[0].y, v[2].y)};
      if (b.hasClip) p.r = intersection(p.r, clip.rect);
      p.mode = v[0].q[2];
      p.program = quadProgram(p.mode, v[0].a);
      p.texture = p.program == FlushProgram::textured ? &b.texture : nullptr;
      // Drawn through four new corners: the flush's record runs are of quads of four corners.
      p.whole = false;
      v += 6;
      if (nonEmpty(p.r)) keepQuad<kPlace>(w, canvas, p);
      continue;
    }
    const CanvasVertex* t = v;
    v += 3;
    p.quad = false;
    // A corner that is not a number draws nothing, and would hide the triangle's place from
    // the ordering of the draws.
    if (!std::isfinite(t[0].x + t[0].y + t[1].x + t[1].y + t[2].x + t[2].y)) continue;
    const float x0 = std::min({t[0].x, t[1].x, t[2].x}), x1 = std::max({t[0].x, t[1].x, t[2].x});
    const float y0 = std::min({t[0].y, t[1].y, t[2].y}), y1 = std::max({t[0].y, t[1].y, t[2].y});
    if (b.hasClip) {
      const FlushRect& r = clip.rect;
      if (!overlaps({x0, y0, x1, y1}, r)) continue;
      p.scissored = x0 < r.x0 || y0 < r.y0 || x1 > r.x1 || y1 > r.y1;
      if (p.scissored) {
        p.box = uint32_t(w.boxes.size());
        w.boxes.push_back(clip.box);
      }
    }
    // The pixels it may touch: a pixel centre on a corner counts as inside.
    p.r = {x0 - 0.01f, y0 - 0.01f, x1 + 0.01f, y1 + 0.01f};
    p.program = triangleProgram(t);
    p.texture = p.program == FlushProgram::textured ? &b.texture : nullptr;
    keepPiece<kPlace>(w, p);
  }
}

// The clip box of a batch; the batches of a long list mostly share their clip with the batch before.
const ClipBox& batchClip(const Canvas& canvas, const DrawBatch& b, CanvasFlushWork& w) {
  static const ClipBox none;
  if (!b.hasClip) return none;
  const Rect& c = b.clip;
  if (!w.clipKnown || c.x != w.clip.x || c.y != w.clip.y || c.w != w.clip.w || c.h != w.clip.h) {
    w.clip = c;
    w.clipBox = clipBoxOf(c, canvas.panY, canvas.height);
    w.clipKnown = true;
  }
  return w.clipBox;
}

template <bool kPlace>
void collectBatch(const Canvas& canvas, const DrawBatch& b, CanvasFlushWork& w) {
  if (b.count == 0) return;
  const ClipBox& clip = batchClip(canvas, b, w);
  if (b.hasClip && clip.empty) return;
  if (b.onlyQuads)
    collectQuadBatch<kPlace>(canvas, b, clip, w);
  else
    collectMixedBatch<kPlace>(canvas, b, clip, w);
  if (kPlace && !w.pending.empty()) {
    placePieces(w, canvas, w.pending.data(), w.pending.data() + w.pending.size());
    w.pending.clear();
  }
}

// Whether a batch may hold a piece that hides what lies below it; pushQuad tells of its own quads,
// and anything else is looked at.
bool mayHide(const DrawBatch& b) { return b.count > 0 && (b.mayHide || !b.onlyQuads); }

// Every batch's geometry in drawing order, quads cut to their clips, what lies outside left out,
// each piece placed in its draw. The batches up to the last that may hide anything are gathered
// first and cut around what hides them; the pieces after it are placed batch by batch.
void placeBatches(const Canvas& canvas, CanvasFlushWork& w) {
  w.pieces.clear();
  w.boxes.clear();
  w.occluderEnd = 0;
  w.indexCount = 0;
  w.drawCount = 0;
  w.fitSpans.clear();
  w.extra.clear();
  w.clipKnown = false;
  w.uiTexture = canvas.font ? canvas.font->page->texture : GpuTexture{};
  startTiles(w, canvas.width, canvas.height + int32_t(std::ceil(std::max(canvas.panY, 0.0))));
  size_t hidingEnd = 0, n = 0;
  for (const std::vector<DrawBatch>& batches : canvas.layers)
    for (const DrawBatch& b : batches)
      if (++n, mayHide(b)) hidingEnd = n;
  n = 0;
  const auto placeKept = [&] {
    cutHiddenParts(w);
    placePieces(w, canvas, w.kept.data(), w.kept.data() + w.kept.size());
  };
  for (const std::vector<DrawBatch>& batches : canvas.layers) {
    for (const DrawBatch& b : batches) {
      if (n < hidingEnd) {
        collectBatch<false>(canvas, b, w);
      } else {
        if (n == hidingEnd) placeKept();
        collectBatch<true>(canvas, b, w);
      }
      ++n;
    }
  }
  if (n == hidingEnd) placeKept();
}

// A quad's four corners at e as its two triangles, which share its diagonal.
uint32_t* cornerIndices(uint32_t* at, uint32_t e) {
  at[0] = e, at[1] = e + 1, at[2] = e + 2, at[3] = e, at[4] = e + 2, at[5] = e + 3;
  return at + 6;
}

uint32_t* sequentialIndices(uint32_t* at, uint32_t start, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) at[k] = start + k;
  return at + count;
}

// The draws' runs as one index list, draw after draw, over the recorded vertices as they stand
// followed by the parts of cut quads — or, when most of the record is left out (a scrolled list
// whose rows lie outside their clip), over the drawn vertices alone, so that the upload carries no
// unseen rows. The lists are sized once: a frame like the last one neither grows nor clears them.
void layOutDraws(CanvasFlushWork& w, const Canvas& canvas) {
  w.fromRecord = w.indexCount * 2 >= canvas.vertices.size();
  const uint32_t extraBase = w.fromRecord ? uint32_t(canvas.vertices.size()) : 0;
  const CanvasVertex* const recorded = canvas.vertices.data();
  w.indices.resize(w.indexCount);
  uint32_t* const base = w.indices.data();
  uint32_t* at = base;
  for (size_t g = 0; g < w.drawCount; ++g) {
    FlushDraw& d = w.draws[g];
    d.first = int32_t(at - base);
    for (const IndexRun& r : d.runs) {
      switch (r.kind) {
        case irRecordQuads:
          if (w.fromRecord) {
            for (uint32_t q = 0; q < r.count; ++q) at = cornerIndices(at, r.start + 4 * q);
          } else {
            for (uint32_t q = 0; q < r.count; ++q) {
              const CanvasVertex* v = recorded + r.start + 4 * q;
              at = cornerIndices(at, uint32_t(w.extra.size()));
              w.extra.insert(w.extra.end(), v, v + 4);
            }
          }
          break;
        case irRecordTriangles:
          if (w.fromRecord) {
            at = sequentialIndices(at, r.start, 3 * r.count);
          } else {
            at = sequentialIndices(at, uint32_t(w.extra.size()), 3 * r.count);
            w.extra.insert(w.extra.end(), recorded + r.start, recorded + r.start + 3 * r.count);
          }
          break;
        case irExtraQuads:
          for (uint32_t q = 0; q < r.count; ++q) at = cornerIndices(at, extraBase + r.start + 4 * q);
          break;
      }
    }
    d.count = int32_t(at - base) - d.first;
  }
}

// The vertices the indices reach, handed to the GPU in one upload: the record with the extra
// vertices after it (appended for the upload and taken off again, so that the record reads as
// recorded), or the extra vertices alone.
void uploadVertices(Canvas& canvas, const CanvasFlushWork& w) {
  if (!w.fromRecord) {
    gpuSetMeshVertices(canvas.mesh, w.extra.data(), int32_t(w.extra.size() * sizeof(CanvasVertex)), BufferUsage::stream);
    return;
  }
  const size_t recorded = canvas.vertices.size();
  canvas.vertices.insert(canvas.vertices.end(), w.extra.begin(), w.extra.end());
  gpuSetMeshVertices(canvas.mesh, canvas.vertices.data(), int32_t(canvas.vertices.size() * sizeof(CanvasVertex)),
                     BufferUsage::stream);
  canvas.vertices.resize(recorded);
}

void issueDraws(Canvas& canvas, const CanvasFlushWork& w) {
  uploadVertices(canvas, w);
  gpuSetMeshIndices(canvas.mesh, w.indices.data(), int32_t(w.indices.size()), BufferUsage::stream);
  gpuSetViewport(0, 0, canvas.width, canvas.height);
  gpuSetDepthTest(false);
  gpuSetCullFace(false);
  gpuBindMesh(canvas.mesh);
  const std::array<const GpuShader*, 4> shaders{&canvas.plainShader, &canvas.plainShader, &canvas.shapeShader,
                                                &canvas.shader};
  // Opaque and plain pieces share one program; its uniforms are set once.
  const std::array<size_t, 4> shaderIndex{0, 0, 1, 2};
  std::array<bool, 3> prepared{};
  const Mat4 projection = ortho(0, canvas.width, canvas.height + canvas.panY, canvas.panY, -1, 1);
  GpuTexture bound;
  const FlushDraw* last = nullptr;
  for (size_t g = 0; g < w.drawCount; ++g) {
    const FlushDraw& d = w.draws[g];
    if (!last || last->program != d.program) {
      if (!last || (d.program == FlushProgram::opaque) != (last->program == FlushProgram::opaque))
        gpuSetBlendMode(d.program == FlushProgram::opaque ? BlendMode::none : BlendMode::alphaOver);
      const GpuShader& shader = *shaders[flushProgramIndex(d.program)];
      if (!last || shader != *shaders[flushProgramIndex(last->program)]) gpuUseShader(shader);
      if (!prepared[shaderIndex[flushProgramIndex(d.program)]]) {
        gpuSetUniformMat4(shader, "uProj", projection);
        if (d.program == FlushProgram::textured) gpuSetUniformInt(shader, "uTex", 0);
        prepared[shaderIndex[flushProgramIndex(d.program)]] = true;
      }
    }
    if (!last || last->scissored != d.scissored || (d.scissored && !sameBox(last->box, d.box))) {
      if (d.scissored)
        gpuSetScissor(d.box.x, d.box.y, d.box.width, d.box.height);
      else
        gpuClearScissor();
    }
    if (d.program == FlushProgram::textured && bound != *d.texture) {
      bound = *d.texture;
      gpuBindTexture(bound, 0);
    }
    gpuDrawIndexed(canvas.mesh, PrimitiveKind::triangles, d.first, d.count);
    last = &d;
  }
  if (last->program == FlushProgram::opaque) gpuSetBlendMode(BlendMode::alphaOver);
  gpuUnbindMesh();
  gpuClearScissor();
}

}  // namespace

void flushCanvas(Canvas& canvas) {
  if (canvas.vertices.empty()) {
    // Nothing is drawn, but the last frame's indices must not outlive the vertices they point into.
    if (canvas.flushWork) canvas.flushWork->indices.clear();
    return;
  }
  if (!canvas.flushWork) canvas.flushWork = std::make_shared<CanvasFlushWork>();
  CanvasFlushWork& w = *canvas.flushWork;
  placeBatches(canvas, w);
  layOutDraws(w, canvas);
  canvas.lastVertexCount = int32_t(w.indices.size());
  canvas.lastDrawCount = int32_t(w.drawCount);
  if (w.drawCount > 0) issueDraws(canvas, w);
}

std::vector<CanvasVertex> flushedVertices(const Canvas& canvas) {
  std::vector<CanvasVertex> out;
  if (!canvas.flushWork) return out;
  const CanvasFlushWork& w = *canvas.flushWork;
  const size_t extraBase = w.fromRecord ? canvas.vertices.size() : 0;
  out.reserve(w.indices.size());
  for (uint32_t i : w.indices) out.push_back(i < extraBase ? canvas.vertices[i] : w.extra[i - extraBase]);
  return out;
}

std::vector<CanvasVertex> recordedTriangles(const Canvas& canvas, std::vector<int32_t>* layers) {
  struct Placed {
    const DrawBatch* batch;
    int32_t layer;
  };
  std::vector<Placed> batches;
  for (size_t l = 0; l < canvas.layers.size(); ++l)
    for (const DrawBatch& b : canvas.layers[l])
      if (b.count > 0) batches.push_back({&b, int32_t(l)});
  std::sort(batches.begin(), batches.end(),
            [](const Placed& a, const Placed& b) { return a.batch->first < b.batch->first; });
  std::vector<CanvasVertex> out;
  out.reserve(size_t(canvas.triangleVertexCount));
  for (const auto& [b, layer] : batches) {
    const CanvasVertex* v = canvas.vertices.data() + b->first;
    const CanvasVertex* const end = v + b->count;
    if (!b->onlyQuads) {
      out.insert(out.end(), v, end);
    } else {
      for (; v + 4 <= end; v += 4) out.insert(out.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    }
    if (layers) layers->resize(out.size(), layer);
  }
  return out;
}

Color hexColor(int32_t rgb, double alpha) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f,
          float(alpha)};
}

Color makeColor(float r, float g, float b, float a) { return {r, g, b, a}; }

Color withAlpha(const Color& c, double a) { return {c.r, c.g, c.b, float(a)}; }

Color mixColor(const Color& a, const Color& b, double t) {
  const float f = float(t);
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

Color darken(const Color& c, double t) { return mixColor(c, {0, 0, 0, c.a}, t); }
Color lighten(const Color& c, double t) { return mixColor(c, {1, 1, 1, c.a}, t); }
bool colorEquals(const Color& a, const Color& b) { return a == b; }

}  // namespace mirsel
