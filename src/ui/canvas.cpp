// The Canvas: batches, primitives as signed-distance shapes, text from the glyph atlas, and the flush.
#include "ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "geometry/vec.h"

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

const char* const kFragmentSource = R"(#version 330 core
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
  int mode = int(vQ.z + 0.5);
  vec4 col = vColor;
  if (mode == 1) {
    col = vec4(col.rgb, col.a * texture(uTex, vUV).r);
  } else if (mode == 2) {
    float d = rrectSdf(vPos - vP.xy, vP.zw, vQ.x);
    col.a *= 1.0 - smoothstep(-0.5, 0.5, d);
  } else if (mode == 3) {
    float d = rrectSdf(vPos - vP.xy, vP.zw, vQ.x);
    float hw = vQ.y / 2.0;
    col.a *= 1.0 - smoothstep(hw - 0.5, hw + 0.5, abs(d + hw));
  } else if (mode == 4) {
    col = texture(uTex, vUV) * col;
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
}
)";

constexpr QuadShapeParams kNoShape{0, 0, 0, 0};

uint8_t channelByte(float c) {
  if (!(c > 0)) return 0;  // also NaN
  if (c > 1) c = 1;
  return static_cast<uint8_t>(c * 255.0f);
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
                 color, {x0, y0, x1, y1}, halfWidth, 0, dmSegment);
}

void solidVertex(Canvas& c, Vec2 p, const Color& color) {
  pushVertex(c, p.x, p.y, 0, 0, color, kNoShape, 0, 0, float(dmSolid));
}

}  // namespace

const char* canvasVertexSource() { return kVertexSource; }
const char* canvasFragmentSource() { return kFragmentSource; }

CanvasPtr newCanvasPipeline() {
  auto c = std::make_shared<Canvas>();
  c->shader = gpuNewShader(kVertexSource, kFragmentSource);
  c->mesh = gpuNewMesh(52,
                       {vertexAttr(0, vaFloat32, 2, 0), vertexAttr(1, vaFloat32, 2, 8),
                        vertexAttr(2, vaUnorm8, 4, 16), vertexAttr(3, vaFloat32, 4, 20),
                        vertexAttr(4, vaFloat32, 4, 36)},
                       0, {}, false);
  const uint8_t whitePixel[4] = {255, 255, 255, 255};
  c->white = gpuNewTexture(1, 1, tfRGBA8, whitePixel, true, true);
  return c;
}

void releaseCanvasGpu(Canvas& canvas) {
  if (canvas.mesh) gpuDestroyMesh(canvas.mesh);
  canvas.mesh = nullptr;
  if (canvas.white) gpuDestroyTexture(canvas.white);
}

void beginCanvas(Canvas& canvas, int32_t width, int32_t height) {
  canvas.width = width;
  canvas.height = height;
  canvas.vertices.clear();
  canvas.layers.assign(1, {});
  canvas.clips.assign(1, {});
  DrawBatch first;
  first.texture = canvas.white;
  canvas.layers[0].push_back(first);
  canvas.layer = 0;
}

void setCanvasLayer(Canvas& canvas, int32_t n) {
  if (n < 0) n = 0;
  while (int32_t(canvas.layers.size()) <= n) {
    canvas.layers.emplace_back();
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

void useTexture(Canvas& canvas, const GpuTexture& texture) {
  setCanvasLayer(canvas, canvas.layer);
  std::vector<DrawBatch>& batches = canvas.layers[canvas.layer];
  const std::vector<Rect>& stack = canvas.clips[canvas.layer];
  const bool hasClip = !stack.empty();
  const Rect clip = hasClip ? stack.back() : Rect{};
  const int32_t n = int32_t(canvas.vertices.size());
  if (!batches.empty()) {
    DrawBatch& b = batches.back();
    if (b.first + b.count == n && b.texture == texture && sameClip(b, hasClip, clip)) return;
    if (b.count == 0) {
      b.first = n;
      b.texture = texture;
      b.clip = clip;
      b.hasClip = hasClip;
      return;
    }
  }
  batches.push_back({n, 0, texture, clip, hasClip});
}

void pushVertex(Canvas& canvas, double x, double y, double u, double v, const Color& color,
                const QuadShapeParams& p, double qx, double qy, float mode) {
  CanvasVertex vx;
  vx.x = float(x);
  vx.y = float(y);
  vx.u = float(u);
  vx.v = float(v);
  vx.r = channelByte(color.r);
  vx.g = channelByte(color.g);
  vx.b = channelByte(color.b);
  vx.a = channelByte(color.a);
  for (int i = 0; i < 4; ++i) vx.p[i] = float(p[i]);
  vx.q[0] = float(qx);
  vx.q[1] = float(qy);
  vx.q[2] = mode;
  vx.q[3] = 0;
  canvas.vertices.push_back(vx);
  if (size_t(canvas.layer) < canvas.layers.size() && !canvas.layers[canvas.layer].empty())
    canvas.layers[canvas.layer].back().count += 1;
}

void pushQuad(Canvas& canvas, double x0, double y0, double x1, double y1, const Color& color,
              const QuadShapeParams& p, double qx, double qy, float mode, const GpuTexture& texture,
              double uMin, double vMin, double uMax, double vMax) {
  useTexture(canvas, texture);
  pushVertex(canvas, x0, y0, uMin, vMin, color, p, qx, qy, mode);
  pushVertex(canvas, x1, y0, uMax, vMin, color, p, qx, qy, mode);
  pushVertex(canvas, x1, y1, uMax, vMax, color, p, qx, qy, mode);
  pushVertex(canvas, x0, y0, uMin, vMin, color, p, qx, qy, mode);
  pushVertex(canvas, x1, y1, uMax, vMax, color, p, qx, qy, mode);
  pushVertex(canvas, x0, y1, uMin, vMax, color, p, qx, qy, mode);
}

void fillRect(Canvas& canvas, const Rect& r, const Color& color) {
  if (!(color.a > 0)) return;
  untexturedQuad(canvas, r.x, r.y, r.x + r.w, r.y + r.h, color, kNoShape, 0, 0, dmSolid);
}

void fillRectGradient(Canvas& canvas, const Rect& r, const Color& topLeft, const Color& topRight,
                      const Color& bottomRight, const Color& bottomLeft) {
  useTexture(canvas, canvas.white);
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
  pushVertex(canvas, x0, y0, 0, 0, topLeft, kNoShape, 0, 0, float(dmSolid));
  pushVertex(canvas, x1, y0, 1, 0, topRight, kNoShape, 0, 0, float(dmSolid));
  pushVertex(canvas, x1, y1, 1, 1, bottomRight, kNoShape, 0, 0, float(dmSolid));
  pushVertex(canvas, x0, y0, 0, 0, topLeft, kNoShape, 0, 0, float(dmSolid));
  pushVertex(canvas, x1, y1, 1, 1, bottomRight, kNoShape, 0, 0, float(dmSolid));
  pushVertex(canvas, x0, y1, 0, 1, bottomLeft, kNoShape, 0, 0, float(dmSolid));
}

void fillRoundRect(Canvas& canvas, const Rect& r, double radius, const Color& color) {
  if (!(color.a > 0)) return;
  if (radius <= 0.5) {
    fillRect(canvas, r, color);
    return;
  }
  untexturedQuad(canvas, r.x - 1, r.y - 1, r.x + r.w + 1, r.y + r.h + 1, color, rectShape(r),
                 std::min(radius, std::min(r.w, r.h) / 2), 0, dmRoundRect);
}

void strokeRoundRect(Canvas& canvas, const Rect& r, double radius, double lineWidth, const Color& color) {
  if (!(color.a > 0)) return;
  untexturedQuad(canvas, r.x - 1, r.y - 1, r.x + r.w + 1, r.y + r.h + 1, color, rectShape(r),
                 std::min(radius, std::min(r.w, r.h) / 2), lineWidth, dmRoundRectStroke);
}

void strokeRect(Canvas& canvas, const Rect& r, double lineWidth, const Color& color) {
  strokeRoundRect(canvas, r, std::min(std::min(r.w, r.h) / 2, 0.0), lineWidth, color);
}

void drawShadow(Canvas& canvas, const Rect& r, double radius, double spread, const Color& color) {
  if (!(color.a > 0)) return;
  untexturedQuad(canvas, r.x - spread, r.y - spread, r.x + r.w + spread, r.y + r.h + spread, color,
                 rectShape(r), radius, spread, dmShadow);
}

void drawImage(Canvas& canvas, const GpuTexture& texture, const Rect& r, const Color& tint, double uMin,
               double vMin, double uMax, double vMax) {
  pushQuad(canvas, r.x, r.y, r.x + r.w, r.y + r.h, tint, kNoShape, 0, 0, float(dmImage), texture, uMin, vMin,
           uMax, vMax);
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
                 {centre.x, centre.y, radius, 0}, 0, lineWidth, dmRing);
}

double drawText(Canvas& canvas, GlyphAtlas& atlas, std::string_view text, double x, double y, double size,
                const Color& color) {
  if (!(color.a > 0) || text.empty()) return measureText(atlas, text, size);
  const int32_t pixelSize = atlasPixelSize(size);
  const double baseline = std::round(y);
  // The distance moved is summed in the order measureText sums it, so drawn and measured widths
  // agree exactly; the pen is the start plus that distance.
  double moved = 0;
  int32_t previous = 0;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8At(text, i);
    i += size_t(c.length);
    const int32_t glyph = glyphIndex(*atlas.font, c.codePoint);
    if (previous != 0) moved += kerningPx(atlas, previous, glyph, size);
    const GlyphEntry e = glyphEntry(atlas, glyph, pixelSize);
    if (e.w >= 1 && e.h >= 1) {
      const double gx = std::round(x + moved) + e.offsetX, gy = baseline + e.offsetY;
      pushQuad(canvas, gx, gy, gx + e.w, gy + e.h, color, kNoShape, 0, 0, float(dmGlyph), atlas.texture, e.uMin,
               e.vMin, e.uMax, e.vMax);
    }
    moved += e.advance;
    previous = glyph;
  }
  return moved;
}

void drawTextAligned(Canvas& canvas, GlyphAtlas& atlas, std::string_view text, const Rect& r, double size,
                     const Color& color, double align) {
  const double w = measureText(atlas, text, size);
  const double a = fontAscent(atlas, size), d = fontDescent(atlas, size);
  const double x = r.x + (r.w - w) * align;
  const double baseline = r.y + (r.h - (a - d)) / 2 + a;
  drawText(canvas, atlas, text, x, baseline, size, color);
}

void flushCanvas(Canvas& canvas) {
  if (canvas.vertices.empty()) return;
  gpuSetMeshVertices(canvas.mesh, canvas.vertices.data(), int32_t(canvas.vertices.size() * sizeof(CanvasVertex)),
                     buStream);
  gpuUseShader(canvas.shader);
  gpuSetUniformMat4(canvas.shader, "uProj", ortho(0, canvas.width, canvas.height + canvas.panY, canvas.panY, -1, 1));
  gpuSetUniformInt(canvas.shader, "uTex", 0);
  gpuSetViewport(0, 0, canvas.width, canvas.height);
  gpuSetBlendMode(bmAlphaOver);
  gpuSetDepthTest(false);
  gpuSetCullFace(false);
  gpuBindMesh(canvas.mesh);

  int32_t draws = 0;
  bool anyDraw = false, lastHasClip = false;
  GpuRect lastBox;
  GpuTexture lastTexture;
  for (const std::vector<DrawBatch>& batches : canvas.layers) {
    for (const DrawBatch& b : batches) {
      if (b.count == 0) continue;
      GpuRect box;
      if (b.hasClip) {
        const double left = std::floor(b.clip.x), top = std::floor(b.clip.y - canvas.panY);
        const double right = std::ceil(b.clip.x + b.clip.w), bottom = std::ceil(b.clip.y + b.clip.h - canvas.panY);
        box = {int32_t(left), int32_t(canvas.height - bottom), int32_t(std::max(right - left, 0.0)),
               int32_t(std::max(bottom - top, 0.0))};
      }
      const bool sameScissor = anyDraw && lastHasClip == b.hasClip &&
                               (!b.hasClip || (box.x == lastBox.x && box.y == lastBox.y &&
                                               box.width == lastBox.width && box.height == lastBox.height));
      if (!sameScissor) {
        if (b.hasClip)
          gpuSetScissor(box.x, box.y, box.width, box.height);
        else
          gpuClearScissor();
      }
      if (!anyDraw || lastTexture != b.texture) gpuBindTexture(b.texture, 0);
      gpuDraw(canvas.mesh, pkTriangles, b.first, b.count);
      anyDraw = true;
      lastHasClip = b.hasClip;
      lastBox = box;
      lastTexture = b.texture;
      ++draws;
    }
  }
  gpuUnbindMesh();
  gpuClearScissor();
  canvas.lastVertexCount = int32_t(canvas.vertices.size());
  canvas.lastDrawCount = draws;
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
