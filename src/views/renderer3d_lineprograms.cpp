// The GLSL sources of the 3D line programs beside lineProg: lines lifted out of a height-field
// surface (raisedLineProg) and instanced direction arrows (arrowProg).
#include <string>

#include "views/renderer3d.h"
#include "views/renderer3d_terrain.h"

namespace mirsel {

namespace {

// Column uVP[2] is the clip-space image of one unit along world z, so c + d and c - d are the
// vertex raised and lowered by r without another matrix product. With uRaise (0.1, 0.001) and w =
// 200, r is 0.3 mm. Only depth uses them: gl_Position stays at c, so the line does not shift on
// the screen. The z and w pairs go out undivided, because perspective-correct interpolation would
// bend a quotient taken at the vertices.
const char* const kRaisedLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uVP;
uniform vec2 uRaise;
out vec4 vColor;
out vec3 vWorld;
out vec4 vClip;
out float vR;
out vec2 vAbove;
out vec2 vBelow;
void main() {
  vec4 c = uVP * vec4(aPos, 1.0);
  // How far out of the surface, in mm: constant plus per unit of depth.
  float r = uRaise.x + uRaise.y * max(c.w, 0.0);
  vec4 d = uVP[2] * r;
  vAbove = (c + d).zw;
  vBelow = (c - d).zw;
  vColor = aColor;
  vWorld = aPos;
  vClip = c;
  vR = r;
  gl_Position = c;
}
)";

// Derivatives come before the discard and the branches, as GLSL leaves them undefined in
// non-uniform control flow. The longer of dx and dy gives the line's direction, since one of them
// can vanish on an axis-aligned line. Samples are taken only when the fragment is less than 2 mm
// above the surface or under it; three of four passing gives shown = 0.75. If none passes, the
// line is drawn in full, but within 1.5 vR of the surface its depth is pushed below, so that the
// depth test hides it. Inside uBoxB, surface B replaces A.
const char* const kRaisedLineFragment = R"(#version 330 core
in vec4 vColor;
in vec3 vWorld;
in vec4 vClip;
in float vR;
in vec2 vAbove;
in vec2 vBelow;
uniform int uClipBelow;
uniform float uClipZ;
uniform int uUnder;
uniform int uOpaque;
uniform vec4 uView;
uniform vec2 uPixel;
uniform vec3 uRight;
uniform vec3 uUp;
uniform float uEps;
uniform sampler2D uSurfA;
uniform vec2 uOriginA;
uniform float uCellA;
uniform ivec2 uSizeA;
uniform vec2 uZA;
uniform int uHasB;
uniform sampler2D uSurfB;
uniform vec2 uOriginB;
uniform float uCellB;
uniform ivec2 uSizeB;
uniform vec2 uZB;
uniform vec4 uBoxB;
out vec4 fragColor;

// The height of the full grid's triangles at p (two a cell, the diagonal from its first corner).
float surfaceAt(sampler2D t, vec2 origin, float cell, ivec2 size, vec2 z, vec2 p) {
  vec2 g = (p - origin) / cell - 0.5;
  ivec2 c = max(min(ivec2(floor(g)), size - ivec2(2)), ivec2(0));
  vec2 f = clamp(g - vec2(c), 0.0, 1.0);
  ivec2 c1 = min(c + ivec2(1), size - ivec2(1));
  float h00 = texelFetch(t, c, 0).r, h10 = texelFetch(t, ivec2(c1.x, c.y), 0).r;
  float h01 = texelFetch(t, ivec2(c.x, c1.y), 0).r, h11 = texelFetch(t, c1, 0).r;
  float h = f.y >= f.x ? h00 + f.y * (h01 - h00) + f.x * (h11 - h01)
                       : h00 + f.x * (h10 - h00) + f.y * (h11 - h10);
  return h * z.x + z.y;
}

// How far under the surface q lies; -1 (not under) off surface A's grid.
float underAt(vec3 q) {
  if (uHasB == 1 && q.x >= uBoxB.x && q.x <= uBoxB.z && q.y >= uBoxB.y && q.y <= uBoxB.w)
    return surfaceAt(uSurfB, uOriginB, uCellB, uSizeB, uZB, q.xy) - q.z;
  vec2 g = (q.xy - uOriginA) / uCellA;
  if (any(lessThan(g, vec2(0.0))) || any(greaterThan(g, vec2(uSizeA)))) return -1.0;
  return surfaceAt(uSurfA, uOriginA, uCellA, uSizeA, uZA, q.xy) - q.z;
}

void main() {
  vec2 sp = (vClip.xy / vClip.w * 0.5 + 0.5) * uView.zw + uView.xy;
  vec2 dx = dFdx(sp), dy = dFdy(sp);
  if (uClipBelow == 1 && vWorld.z < uClipZ) discard;
  float shown = 1.0;
  bool into = false;
  if (uUnder == 0) {
    vec2 o = gl_FragCoord.xy - sp;
    vec2 along = length(dx) >= length(dy) ? dx : dy;
    vec2 across = length(along) < 1e-4 ? vec2(0.0) : normalize(vec2(-along.y, along.x));
    float mm = uPixel.x + uPixel.y * vClip.w;
    float at = underAt(vWorld + (o.x * uRight + o.y * uUp) * mm);
    if (at >= -2.0) {
      const vec2 offsets[4] = vec2[4](vec2(-0.125, -0.375), vec2(0.375, -0.125), vec2(-0.375, 0.125),
                                      vec2(0.125, 0.375));
      shown = 0.0;
      // The samples lie across the line about its centre: taken about the fragment's own centre,
      // every pixel of a line on a slope that falls half a pixel to the slope's far side would count
      // as under the surface and be hidden, and the line would break into dashes.
      for (int i = 0; i < 4; ++i) {
        vec2 k = across * dot(offsets[i], across);
        if (underAt(vWorld + (k.x * uRight + k.y * uUp) * mm) <= uEps) shown += 0.25;
      }
      // Under a lip or on the floor of an undercut: drawn as without the test, hidden by the
      // surface when it lies within reach of it.
      if (shown == 0.0) {
        shown = 1.0;
        into = at < 1.5 * vR;
      }
    }
  }
  vec2 zw = into ? vBelow : vAbove;
  gl_FragDepth = clamp(0.5 * zw.x / zw.y + 0.5, 0.0, 1.0);
  fragColor = vec4(vColor.rgb, (uOpaque == 1 ? 1.0 : vColor.a) * shown);
}
)";

// Vertices 0 to 5 make one arm and 6 to 11 the other: number 8 is corner 2 of arm 1. unitPx is the
// number of pixels per world unit at the arrow's depth; with uLength 4, unitPx 5 and uSizePx (6,
// 14), the size is 20 clamped to 14. The direction d is the derivative of xy / w along aDir by the
// quotient rule, so it follows the perspective. A rejected arrow puts all its vertices on one
// point outside the clip volume and draws nothing. Multiplying px by c.w cancels the later divide,
// which keeps the wings in pixels.
const char* const kArrowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aDir;
layout(location = 2) in float aGap;
layout(location = 3) in float aRoom;
layout(location = 4) in vec4 aColor;
uniform mat4 uVP;
uniform vec2 uViewport;
uniform float uLength;
uniform vec2 uSizePx;
uniform float uWidth;
uniform float uMinGap;
out vec4 vColor;
out float vWorldZ;
const float kAlong[6] = float[6](0.0, 0.0, 1.0, 0.0, 1.0, 1.0);
const float kSide[6] = float[6](-1.0, 1.0, 1.0, -1.0, 1.0, -1.0);
void main() {
  vColor = aColor;
  vWorldZ = aPos.z;
  vec4 c = uVP * vec4(aPos, 1.0);
  float unitPx = length(vec3(uVP[0][1], uVP[1][1], uVP[2][1])) * 0.5 * uViewport.y / max(c.w, 1e-9);
  float size = clamp(uLength * unitPx, uSizePx.x, uSizePx.y);
  vec4 cd = uVP * vec4(aDir, 0.0);
  vec2 d = (cd.xy * c.w - c.xy * cd.w) / max(c.w * c.w, 1e-18) * 0.5 * uViewport;
  float dl = length(d);
  // Left out: behind the eye, too close to the arrow kept before, no room for the wings, or a path
  // heading almost straight at the eye.
  if (c.w <= 1e-9 || aGap * unitPx < uMinGap * size || aRoom * unitPx < 0.4 * size + uWidth + 2.0 ||
      dl < 0.1 * unitPx) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    return;
  }
  d /= dl;
  vec2 n = vec2(-d.y, d.x);
  int arm = gl_VertexID / 6;
  int v = gl_VertexID - 6 * arm;
  vec2 wing = (-d + n * (arm == 0 ? 0.4 : -0.4)) * size;
  vec2 t = normalize(wing);
  vec2 m = vec2(-t.y, t.x) * 0.5 * uWidth;
  vec2 px = mix(-t * 0.5 * uWidth, wing, kAlong[v]) + m * kSide[v];
  // Pulled a little towards the eye, so that an arm lying flat on the screen stays out of a cut
  // surface drawn a hair above the line.
  gl_Position = vec4(c.xy + px * 2.0 / uViewport * c.w, c.z - 0.0004 * c.w, c.w);
}
)";

}  // namespace

std::array<ProgramSource, 2> lineProgramSources() {
  // The arrows borrow lineProg's fragment stage, so kArrowVertex must write vColor and vWorldZ
  // with the names and types that stage reads, and lineProg must stay entry 0.
  std::string lineFragment = renderer3dSources()[0].fragment;
  // newRenderer3D picks these by index, not by name, so a change of order here must be made there
  // too.
  return {{{"raisedLineProg", kRaisedLineVertex, kRaisedLineFragment},
           {"arrowProg", kArrowVertex, lineFragment}}};
}

}  // namespace mirsel
