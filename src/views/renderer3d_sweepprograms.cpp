// The GLSL sources of the cut-sweep pass: sweepProg counts the swept faces behind the drawn surface
// and draws the far wall of the volume a surface point lies in; cutWallProg marches from a wall that
// hangs in the air to the stock surface behind it; cutCompositeProg lays the deepest wall found over
// the picture.
#include <string>

#include "views/renderer3d.h"
#include "views/renderer3d_terrain.h"

namespace mirsel {

namespace {

// Segment numbers are compared with half a step of slack: with uCutSeg 12, segment 12 moves to the
// cutter and 11 stays. The axes differ between attributes: aLocal.x runs along uCutLeft, but
// aNormal.x along uCutFwd. The margin enters only vShifted, while gl_Position keeps the true
// place; a margin of 0.3 becomes 0.03 on a face looking up. In mode 1, vertices with a near-zero
// aNormal go to one point outside the clip volume, so triangles made only of them vanish.
const char* const kSweepVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aLocal;
layout(location = 3) in float aSeg;
uniform mat4 uVP;
uniform vec3 uEye;
uniform float uPixelConst;
uniform float uPixelPerDist;
uniform float uBiasMin;
uniform float uFloorBias;
uniform float uCutSeg;
uniform vec3 uCutPos;
uniform vec3 uCutLeft;
uniform vec3 uCutFwd;
uniform int uMode;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vShifted;
void main() {
  vec3 p = aPos;
  vec3 n = aNormal;
  if (aSeg >= uCutSeg - 0.5) {
    // The step under way and later ones sit on the cutter where it is now.
    p = uCutPos + uCutLeft * aLocal.x + uCutFwd * aLocal.y + vec3(0.0, 0.0, aLocal.z);
    if (aSeg > 1e8) n = uCutFwd * aNormal.x + uCutLeft * aNormal.y + vec3(0.0, 0.0, aNormal.z);
  }
  // A face must lie a couple of pixels behind the surface to count: a face lying in the surface (the
  // sweep's floor in the floor it cut) is then never behind it however the depths round. A level
  // face lies in the very plane of a floor the cutter left, so a tenth of the margin tells them
  // apart; in the first layer the sweep's own floor goes a tenth the other way, behind the stock's
  // floor, so the cut's floor runs on without a line where the cut-away wall stood.
  vec3 toEye = uEye - p;
  float dist = length(toEye);
  float bias = max(uBiasMin, 1.5 * (uPixelConst + uPixelPerDist * dist));
  if (n.z < -0.99) bias *= uFloorBias;
  else if (n.z > 0.99) bias *= 0.1;
  vec3 towards = dist > 0.0 ? toEye / dist : vec3(0.0);
  vShifted = (uVP * vec4(p + towards * bias, 1.0)).zw;
  vWorld = p;
  vNormal = n;
  gl_Position = uVP * vec4(p, 1.0);
  if (uMode == 1 && dot(aNormal, aNormal) < 0.25) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
}
)";

// uSize is the picture size in pixels here, not the cell count of the height include, so the two
// cannot share a shader. A negative red in uCutColor means that the colour is read from uColor.
// uLightDir comes with the lighting text inserted after this head.
const char* const kSweepFragmentHead = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vShifted;
uniform vec2 uSize;
uniform sampler2D uBehind;
uniform sampler2D uCount;
uniform sampler2D uColor;
uniform int uMode;
uniform vec3 uEye;
uniform vec2 uOrigin;
uniform float uCell;
uniform vec3 uCutColor;
out vec4 fragColor;
)";

// Both modes first drop faces that are not behind the surface by the margin. Mode 0 relies on
// additive blending. A ray that starts inside a volume leaves through one more face than it
// enters: red 2 and green 1 mean inside, 2 and 2 outside. The threshold of half a step keeps
// rounding from deciding. In mode 1 the normal is turned towards the eye, as the far wall is seen
// from within. Alpha is no opacity here but a flag for the composite: 0 never fades, 1 may.
const char* const kSweepFragmentMain = R"(
void main() {
  vec2 uv = gl_FragCoord.xy / uSize;
  float behind = texture(uBehind, uv).r;
  if (vShifted.x / vShifted.y * 0.5 + 0.5 <= behind) discard;
  if (uMode == 0) {
    // Added up per pixel: red the faces turned away from the eye, green those facing it.
    fragColor = gl_FrontFacing ? vec4(0.0, 1.0 / 255.0, 0.0, 0.0) : vec4(1.0 / 255.0, 0.0, 0.0, 0.0);
    return;
  }
  vec4 c = texture(uCount, uv);
  if (abs(c.r - c.g) < 0.5 / 255.0) discard;  // the surface point is outside every swept volume
  vec3 dir = normalize(vWorld - uEye);
  vec3 n = normalize(vNormal);
  if (dot(n, dir) > 0.0) n = -n;
  vec3 base = uCutColor.r >= 0.0 ? uCutColor
                                 : texture(uColor, (vWorld.xy - uOrigin) / (uCell * vec2(textureSize(uColor, 0)))).rgb;
  // A level face (the cut's floor) never fades: it runs on from the floor the stock has there.
  fragColor = vec4(stockLight(base, n, -dir), abs(n.z) > 0.99 ? 0.0 : 1.0);
}
)";

// One triangle with corners (-1, -1), (3, -1) and (-1, 3) covers the whole screen without a
// diagonal seam, and vUv runs from 0 to 1 over the visible part. Positions come from gl_VertexID
// alone, so the mesh needs no vertex data.
const char* const kFullscreenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = gl_VertexID == 1 ? vec2(3.0, -1.0) : (gl_VertexID == 2 ? vec2(-1.0, 3.0) : vec2(-1.0, -1.0));
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// A depth of 1.0 marks an empty layer, so the layers are tried from 2 down to 0 and the first
// filled one wins. The fade compares world positions, because depth differences are not distances.
// With uFade 2 and c.a 1, a gap of 0.5 gives alpha 0, 1.25 gives 0.5 and 2 gives 1; with c.a 0,
// alpha is 1 at any gap. Writing gl_FragDepth gives the pixel the wall's depth instead of the
// full-screen triangle's.
const char* const kCompositeFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uExit0;
uniform sampler2D uDepth0;
uniform sampler2D uExit1;
uniform sampler2D uDepth1;
uniform sampler2D uExit2;
uniform sampler2D uDepth2;
uniform sampler2D uSceneDepth;
uniform mat4 uInvVP;
uniform float uFade;
uniform float uAlpha;
out vec4 fragColor;

vec3 worldAt(float depth) {
  vec4 p = uInvVP * vec4(vUv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
  return p.xyz / p.w;
}

void main() {
  float d = texture(uDepth2, vUv).r;
  vec4 c = texture(uExit2, vUv);
  if (d >= 1.0) {
    d = texture(uDepth1, vUv).r;
    c = texture(uExit1, vUv);
  }
  if (d >= 1.0) {
    d = texture(uDepth0, vUv).r;
    c = texture(uExit0, vUv);
  }
  if (d >= 1.0) discard;
  // A cut that goes less than uFade behind the drawn surface fades out, where a sweep only just goes
  // in behind a stair-stepped wall of the stock; a level face never does.
  float e = distance(worldAt(d), worldAt(texture(uSceneDepth, vUv).r));
  float a = mix(1.0, smoothstep(0.25 * uFade, uFade, e), c.a);
  if (a <= 0.0) discard;
  gl_FragDepth = d;
  fragColor = vec4(c.rgb, a * uAlpha);
}
)";

// withHeightInclude replaces the HFHEIGHT line. It has to stay below #version, and it supplies
// uSize, uCell and uDepthFar, which the main part uses.
const char* const kWallFragmentHead = R"(#version 330 core
HFHEIGHT
in vec2 vUv;
uniform sampler2D uWall;
uniform sampler2D uWallDepth;
uniform sampler2D uColor;
uniform mat4 uVP;
uniform mat4 uInvVP;
uniform vec2 uOrigin;
uniform float uBottom;
uniform vec4 uSideColor;
out vec4 fragColor;
)";

// The second test, half a cell further on, lets a wall that just touches the stock count as
// standing. Steps are one cell up to k = 33 and three cells at k = 100, divided by the ray's level
// share; the floor of 0.2 limits that to five times. After a hit, six halvings narrow the last
// step to 1/64. A miss, or a hit at the bottom or lower, leaves the wall's own colour and depth.
// Depth is held just under 1.0 because the composite reads 1.0 as empty.
const char* const kWallFragmentMain = R"(
vec3 worldAt(float depth) {
  vec4 p = uInvVP * vec4(vUv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
  return p.xyz / p.w;
}

// Bilinear height between cell centres.
float surfaceAt(vec2 xy) {
  vec2 u = (xy - uOrigin) / uCell - 0.5;
  vec2 f0 = floor(u);
  ivec2 c = ivec2(f0);
  vec2 f = u - f0;
  float h0 = mix(heightAt(c), heightAt(c + ivec2(1, 0)), f.x);
  float h1 = mix(heightAt(c + ivec2(0, 1)), heightAt(c + ivec2(1, 1)), f.x);
  return mix(h0, h1, f.y);
}

// The colour of the deepest cell of the 5 x 5 around c; a later cell wins only when strictly deeper.
vec3 deepestColour(ivec2 c) {
  ivec2 best = clamp(c + ivec2(-2, -2), ivec2(0), uSize - ivec2(1));
  float bestZ = heightAt(best);
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      ivec2 k = clamp(c + ivec2(i, j), ivec2(0), uSize - ivec2(1));
      float z = heightAt(k);
      if (z < bestZ) {
        bestZ = z;
        best = k;
      }
    }
  return texelFetch(uColor, best, 0).rgb;
}

void main() {
  float d = textureLod(uWallDepth, vUv, 0.0).r;
  if (d >= 1.0) discard;
  vec4 colour = textureLod(uWall, vUv, 0.0);
  float depth = d;
  vec3 w = worldAt(d);
  vec3 dir = normalize(w - worldAt(0.0));
  float tol = 0.05 * uCell;
  float t = 0.5 * uCell;
  vec3 ahead = w + dir * t;
  bool stands = w.z <= surfaceAt(w.xy) + tol || ahead.z <= surfaceAt(ahead.xy) + tol;
  if (!stands) {
    // The wall hangs in the air: find the stock surface behind it along the ray.
    vec2 extent = vec2(uSize) * uCell;
    float tPrev = t;
    bool hit = false;
    for (int k = 0; k < 256; ++k) {
      tPrev = t;
      t += uCell * max(1.0, 0.03 * float(k)) / max(length(dir.xy), 0.2);
      vec3 p = w + dir * t;
      vec2 rel = p.xy - uOrigin;
      if (rel.x < 0.0 || rel.y < 0.0 || rel.x > extent.x || rel.y > extent.y) break;
      if (dir.z >= 0.0 && p.z > uDepthFar + tol) break;
      if (p.z <= surfaceAt(p.xy)) {
        hit = true;
        break;
      }
    }
    if (hit) {
      float a = tPrev, b = t;
      for (int i = 0; i < 6; ++i) {
        float m = 0.5 * (a + b);
        vec3 q = w + dir * m;
        if (q.z <= surfaceAt(q.xy)) b = m;
        else a = m;
      }
      vec3 p = w + dir * b;
      // Below the bottom the ray went out through a hole in the stock: the wall stands.
      if (p.z > uBottom + tol) {
        ivec2 cc = clamp(ivec2(floor((p.xy - uOrigin) / uCell)), ivec2(0), uSize - ivec2(1));
        vec3 n = surfaceNormal(cc, 1);
        vec3 base = texelFetch(uColor, cc, 0).rgb;
        float wall = clamp((length(n.xy) / max(abs(n.z), 1e-6) - 1.5) / 2.0, 0.0, 1.0);
        if (wall > 0.0) base = mix(base, uSideColor.a > 0.0 ? uSideColor.rgb : deepestColour(cc), wall);
        colour = vec4(stockLight(base, n, -dir), 1.0);
        vec4 clip = uVP * vec4(p, 1.0);
        depth = clamp(clip.z / clip.w * 0.5 + 0.5, 0.0, 0.9999999);
      }
    }
  }
  fragColor = colour;
  gl_FragDepth = depth;
}
)";

}  // namespace

std::array<ProgramSource, 3> sweepProgramSources() {
  // Both lit programs take the same text, placed between head and main so that stockLight is
  // defined before its call. The composite only blends finished colours and needs none.
  const std::string light = stockLightingSource();
  // The order is fixed by newRenderer3D, which compiles by index. The last two share
  // kFullscreenVertex, so both fragment stages must read vUv.
  return {{{"sweepProg", kSweepVertex, std::string(kSweepFragmentHead) + light + kSweepFragmentMain},
           {"cutCompositeProg", kFullscreenVertex, kCompositeFragment},
           {"cutWallProg", kFullscreenVertex, std::string(kWallFragmentHead) + light + kWallFragmentMain}}};
}

}  // namespace mirsel
