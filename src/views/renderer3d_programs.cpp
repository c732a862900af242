// The GLSL sources of the renderer's programs. Every program is GLSL 330 core; the GPU layer adapts
// it to OpenGL ES and Vulkan. Attributes begin with "a", vertex outputs with "v", uniforms with "u".
#include <string>

#include "views/renderer3d.h"
#include "views/renderer3d_terrain.h"

namespace mirsel {

// A source that includes this gets uSize, uCell and the other uniforms from here and must not
// declare them again. Cells outside the grid repeat the border cell. In depth mode the texel runs
// from uDepthNear to uDepthFar before scale and offset: 0.25 between 0 and 20 gives 5. For a slope
// of 1 with uCell 1 and s = 1, the Sobel sum is 4 + 2 + 2 = 8, and the span of 8 brings it back to
// 1. The wide fit reads 49 cells instead of 8, so it is used only on slopes above 1.5, about 56
// degrees.
const char* const hfHeightInclude = R"(uniform sampler2D uHeight;
uniform ivec2 uSize;
uniform float uCell;
uniform float uZScale;
uniform float uZOffset;
uniform int uDepthMode;
uniform float uDepthNear;
uniform float uDepthFar;

float heightAt(ivec2 c) {
  c = clamp(c, ivec2(0), uSize - ivec2(1));
  float v = texelFetch(uHeight, c, 0).r;
  if (uDepthMode == 1) v = uDepthNear + v * (uDepthFar - uDepthNear);
  return v * uZScale + uZOffset;
}

// A Sobel slope from the eight neighbours s cells away. The four axis neighbours alone would make a
// vertex at a concave corner of a stair-stepped wall look level and light a bright line down it.
vec2 gradient(ivec2 c, int s) {
  float zl = heightAt(c + ivec2(-s, 0)), zr = heightAt(c + ivec2(s, 0));
  float zd = heightAt(c + ivec2(0, -s)), zu = heightAt(c + ivec2(0, s));
  float zdl = heightAt(c + ivec2(-s, -s)), zdr = heightAt(c + ivec2(s, -s));
  float zul = heightAt(c + ivec2(-s, s)), zur = heightAt(c + ivec2(s, s));
  float span = 8.0 * uCell * float(s);
  return vec2((zr - zl) * 2.0 + (zur - zul) + (zdr - zdl),
              (zu - zd) * 2.0 + (zul - zdl) + (zur - zdr)) / span;
}

// A plane fitted by least squares over 7 x 7 cells; 196 is the sum of i squared over the window.
vec2 wideGradient(ivec2 c, int s) {
  vec2 g = vec2(0.0);
  for (int j = -3; j <= 3; ++j)
    for (int i = -3; i <= 3; ++i) g += heightAt(c + ivec2(i, j) * s) * vec2(float(i), float(j));
  return g / (196.0 * uCell * float(s));
}

// On a steep face the 3 x 3 slope wobbles along a stair-stepped wall; the wide fit holds steady.
vec3 surfaceNormal(ivec2 c, int s) {
  vec2 g = gradient(c, s);
  if (length(g) > 1.5) g = wideGradient(c, s);
  return normalize(vec3(-g.x, -g.y, 1.0));
}
)";

namespace {

// The stock lighting shared by meshes, terrain, cut floors and walls, so that a cut's floor and the
// stock beside it read as one surface. v: unit vector towards the eye (meshes), or minus the view
// ray. Steep faces get no highlight.
const char* const kStockLighting = R"(
uniform vec3 uLightDir;

vec3 stockLight(vec3 base, vec3 n, vec3 v) {
  float wall = clamp((length(n.xy) / max(abs(n.z), 1e-6) - 1.5) / 2.0, 0.0, 1.0);
  vec3 l = normalize(uLightDir);
  float diff = max(dot(n, l), 0.0);
  vec3 l2 = normalize(vec3(-0.4, -0.3, 0.6));
  float diff2 = 0.35 * max(dot(n, l2), 0.0);
  vec3 h = normalize(l + v);
  float specular = 0.18 * pow(max(dot(n, h), 0.0), 32.0) * (1.0 - wall);
  return base * (0.30 + 0.62 * diff + diff2) + vec3(specular);
}
)";

// The bias is multiplied by w so that it becomes a constant shift after the perspective divide,
// the same for near and far lines.
const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uVP;
uniform float uDepthBias;
out vec4 vColor;
out float vWorldZ;
void main() {
  vec4 p = uVP * vec4(aPos, 1.0);
  // Pulled towards the eye in depth only, so that a line wins ties with the surface it lies on.
  p.z -= uDepthBias * p.w;
  gl_Position = p;
  vColor = aColor;
  vWorldZ = aPos.z;
}
)";

// arrowProg uses this stage too, so a change here alters both programs. The clip compares world
// height, not depth, and keeps a fragment lying exactly at uClipZ.
const char* const kLineFragment = R"(#version 330 core
in vec4 vColor;
in float vWorldZ;
uniform int uClipBelow;
uniform float uClipZ;
out vec4 fragColor;
void main() {
  if (uClipBelow == 1 && vWorldZ < uClipZ) discard;
  fragColor = vColor;
}
)";

// The fragment stage is shared with the terrain blocks, so the three outputs meshes do not need
// are set to zero: no wall colour is mixed in and no fragment counts as cut. The normal is turned
// by uModel itself, which keeps its direction under rotation, shift and even scaling; the fragment
// stage restores its length.
const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uVP;
uniform mat4 uModel;
centroid out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWallColor;
out float vWallWeight;
out float vCutMark;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  gl_Position = uVP * world;
  vWorld = world.xyz;
  vNormal = mat3(uModel) * aNormal;
  vColor = aColor;
  vWallColor = vec3(0.0);
  vWallWeight = 0.0;
  vCutMark = 0.0;
}
)";

// The fragment stage shared by meshes and terrain blocks. The height-field switches stay 0 for
// meshes.
const char* const kMeshFragmentHead = R"(#version 330 core
centroid in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vWallColor;
in float vWallWeight;
in float vCutMark;
uniform int uMode;
uniform int uFrag;
uniform vec2 uOrigin;
uniform float uCell;
uniform ivec2 uSize;
uniform sampler2D uColor;
uniform sampler2D uNormalTex;
uniform sampler2D uFloorColor;
uniform int uHasFloorColor;
uniform int uCutThrough;
uniform int uPlanePass;
uniform float uPlaneZ;
uniform float uCutEps;
uniform int uHoleOn;
uniform vec4 uHole;
uniform int uUnlit;
uniform int uGray;
uniform float uAlpha;
uniform vec3 uEye;
out vec4 fragColor;
)";

// Normals are stored in ten-bit steps: 512 decodes to 0, 1023 to 1 and 1 to -1. vWallColor arrives
// multiplied by its weight, so dividing by the interpolated weight recovers the colour, and the
// 1e-4 test keeps that division away from zero. uPlanePass 1 drops the fragments within uCutEps of
// uPlaneZ and any other non-zero value drops the rest, so two passes share the surface without
// overlap. Back faces turn their normal round to be lit from the side that is seen.
const char* const kMeshFragmentMain = R"(
void main() {
  if (uMode == 2 && vCutMark > 0.999) discard;  // a hole in the bottom face
  vec3 n = normalize(vNormal);
  vec4 base = vColor;
  float ww = clamp(vWallWeight, 0.0, 1.0);
  if (uFrag == 1 && uMode != 1) {
    vec2 uv = (vWorld.xy - uOrigin) / (uCell * vec2(uSize));
    if (uMode == 0) {
      base = texture(uColor, uv);
      vec3 nt = (texture(uNormalTex, uv).rgb * 1023.0 - 512.0) / 511.0;
      n = normalize(mix(nt, n, ww));
    } else if (uMode == 2) {
      base = uHasFloorColor == 1 ? texture(uFloorColor, uv) : texture(uColor, uv);
    }
  }
  vec4 color = vWallWeight > 1e-4 ? vec4(mix(base.rgb, vWallColor / vWallWeight, ww), base.a) : base;
  if (uMode == 0) {
    if (uCutThrough == 1 && vCutMark > 0.999) discard;  // cut through the stock
    if (uPlanePass != 0 && (uPlanePass == 1) == (abs(vWorld.z - uPlaneZ) <= uCutEps)) discard;
    if (uHoleOn == 1 && vWorld.x > uHole.x && vWorld.x < uHole.z && vWorld.y > uHole.y &&
        vWorld.y < uHole.w)
      discard;  // a finer surface is drawn there
  }
  if (uUnlit == 1) {
    fragColor = vec4(color.rgb, color.a * uAlpha);
    return;
  }
  if (!gl_FrontFacing) n = -n;
  vec3 lit = stockLight(color.rgb, n, normalize(uEye - vWorld));
  if (uGray == 1) lit = vec3(dot(lit, vec3(0.299, 0.587, 0.114)));
  fragColor = vec4(lit, color.a * uAlpha);
}
)";

const char* const kQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
uniform mat4 uVP;
uniform float uDepthBias;
out vec2 vUV;
void main() {
  vec4 p = uVP * vec4(aPos, 1.0);
  p.z -= uDepthBias * p.w;
  gl_Position = p;
  vUV = aUV;
}
)";

// The colour is not multiplied by alpha, so uAlpha shows only when blending by source alpha: a
// texel alpha of 0.5 with uAlpha 0.8 gives 0.4.
const char* const kQuadFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uTex;
uniform float uAlpha;
out vec4 fragColor;
void main() {
  vec4 c = texture(uTex, vUV);
  fragColor = vec4(c.rgb, c.a * uAlpha);
}
)";

}  // namespace

std::string withHeightInclude(const std::string& source) {
  static const std::string kKey = "HFHEIGHT";
  std::string out;
  size_t from = 0;
  // The search runs over source and not over out, so inserted text is never searched again. In
  // "aHFHEIGHTb" the key is found at 1, and the search goes on from 9.
  for (size_t at; (at = source.find(kKey, from)) != std::string::npos; from = at + kKey.size()) {
    out.append(source, from, at - from);
    out += hfHeightInclude;
  }
  // Without a key, from is still 0 and the whole source is copied, which is why compileProgram can
  // pass every stage through here.
  out.append(source, from, std::string::npos);
  return out;
}

// kStockLighting is local to this file; through this function the sweep programs get the same
// text, so their shading cannot drift from that of the meshes.
std::string stockLightingSource() { return kStockLighting; }

std::array<ProgramSource, 3> renderer3dSources() {
  // The head must come first because it holds the #version line, and the lighting must precede
  // main, which calls stockLight.
  std::string meshFragment = std::string(kMeshFragmentHead) + kStockLighting + kMeshFragmentMain;
  // Callers use the position: newRenderer3D compiles 0, 1 and 2 by index, and lineProgramSources
  // takes the fragment stage of entry 0.
  return {{{"lineProg", kLineVertex, kLineFragment},
           {"meshProg", kMeshVertex, meshFragment},
           {"quadProg", kQuadVertex, kQuadFragment}}};
}

}  // namespace mirsel
