// The cutting programs, the description of a cutter to them, and the material pattern.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "simulation/stocksim.h"
#include "simulation/stocksim_internal.h"
#include "tools/cutter.h"
#include "tools/formtool.h"
#include "tools/material.h"

namespace mirsel {

namespace {

// The closed-form cutter outlines, shared by the strips' depth bound and the cut itself: the height
// of the cutter above its tip at distance d (at most uR) from its axis. Ball 1, vee 2, tapered ball
// 3, corner radius 4; flat (0) and the sampled outlines give 0 here.
const char* const kCutterProfile = R"(uniform int uKind;
uniform float uR;
uniform float uTipR;
uniform float uTanHalf;
uniform vec3 uTaper;
uniform float uCornerR;

float closedProfile(float d) {
  if (uKind == 1) return uR - sqrt(max(0.0, uR * uR - d * d));
  if (uKind == 2) return d <= uTipR ? 0.0 : (d - uTipR) / max(uTanHalf, 1e-6);
  if (uKind == 3) {
    float rt = uTipR * uTaper.x;
    if (d <= rt) return uTipR - sqrt(max(0.0, uTipR * uTipR - d * d));
    return uTipR * (1.0 - uTaper.y) + (d - rt) / max(uTaper.z, 1e-6);
  }
  if (uKind == 4) {
    float c = min(uCornerR, uR);
    if (d <= uR - c) return 0.0;
    float e = d - (uR - c);
    return c - sqrt(max(0.0, c * c - e * e));
  }
  return 0.0;
}
)";

// A move is drawn as 2 x STRIPS strips across its width, two triangles each, from the vertex index.
const char* const kStripsVertex = R"(#version 330 core
layout(location = 1) in vec3 aP0;
layout(location = 2) in vec3 aP1;
layout(location = 3) in vec4 aColor;
uniform vec2 uOrigin;
uniform vec2 uSize;
uniform float uZBottom;
uniform float uZTop;
uniform float uRadius;
uniform float uRFull;
uniform float uShankR;
flat out vec3 vP0;
flat out vec3 vP1;
flat out vec4 vColor;
const int STRIPS = 2;
CUTTERPROFILE

// How far above its tip the cutter stays at distance d from its axis; 0 where the outline is not
// a closed form, so the bound stays safe.
float rise(float d) {
  if (uKind == 5 || uRFull > 0.0 || uShankR > uR) return 0.0;
  return closedProfile(min(d, uR));
}

void main() {
  vP0 = aP0;
  vP1 = aP1;
  vColor = aColor;
  if (aColor.a < 0.5) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    return;
  }
  int n = gl_VertexID;
  int k = n / 6;
  int v = n - k * 6;
  float x = (v == 1 || v == 2 || v == 4) ? 1.0 : -1.0;
  float y0 = -1.0 + float(k) / float(STRIPS);
  float y1 = -1.0 + float(k + 1) / float(STRIPS);
  float y = (v == 2 || v == 4 || v == 5) ? y1 : y0;
  vec2 d = aP1.xy - aP0.xy;
  float len = length(d);
  vec2 dir = len > 1e-9 ? d / len : vec2(1.0, 0.0);
  vec2 nrm = vec2(-dir.y, dir.x);
  vec2 w = (aP0.xy + aP1.xy) * 0.5 + dir * x * (len * 0.5 + uRadius) + nrm * y * uRadius;
  float inner = (y0 < 0.0 && y1 > 0.0) ? 0.0 : min(abs(y0), abs(y1)) * uRadius;
  float low = min(aP0.z, aP1.z) + rise(inner) - 0.001;
  float depth = clamp((low - uZBottom) / (uZTop - uZBottom), 0.0, 1.0);
  gl_Position = vec4((w - uOrigin) / uSize * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
}
)";

const char* const kDepthFragment = R"(#version 330 core
DEPTHLAYOUT
flat in vec3 vP0;
flat in vec3 vP1;
flat in vec4 vColor;
uniform vec2 uOrigin;
uniform float uCell;
uniform float uZBottom;
uniform float uZTop;
uniform float uProf[64];
uniform float uRFull;
uniform float uProfFull[64];
uniform float uOpenTop[64];
uniform float uOpenTopMax;
uniform float uShankR;
uniform float uShankZ;
out vec4 fragColor;

CUTTERPROFILE
bool gVert = false;
bool gWide = false;
vec2 gW;

float coreProfile(float x) {
  int i = clamp(int(floor(x)), 0, 62);
  return mix(uProf[i], uProf[i + 1], x - float(i));
}

// Height of the cutter's lowest point above its tip at distance d from its axis, the tip at z.
float profile(float d, float z) {
  if (uRFull > 0.0 && (gVert || gWide)) {
    float x = min(d, uRFull) / uRFull * 63.0;
    int i = clamp(int(floor(x)), 0, 62);
    float full = mix(uProfFull[i], uProfFull[i + 1], x - float(i));
    if (gVert) return full;
    bool reaches = z + min(uOpenTop[i], uOpenTop[i + 1]) >= uZTop - 1e-3;
    if (d > uR) return reaches ? full : 1e30;
    float core = coreProfile(d / uR * 63.0);
    return reaches ? min(core, full) : core;
  }
  // Points a rounding error outside the circle are clamped, so flat cutters leave no specks.
  d = min(d, uR);
  return uKind <= 4 ? closedProfile(d) : coreProfile(d / uR * 63.0);
}

float toolZ(float t) {
  vec2 c = vP0.xy + t * (vP1.xy - vP0.xy);
  float z = vP0.z + t * (vP1.z - vP0.z);
  return z + profile(length(gW - c), z);
}

// The part [ta, tb] of the move during which a circle of radius r round the axis covers gW.
bool sweep(float r, bool vertical, float L2, out float ta, out float tb) {
  vec2 q = gW - vP0.xy;
  ta = 0.0;
  tb = 1.0;
  if (vertical) return dot(q, q) <= r * r;
  vec2 d = vP1.xy - vP0.xy;
  float b = -2.0 * dot(q, d);
  float c = dot(q, q) - r * r;
  float disc = b * b - 4.0 * L2 * c;
  if (disc < 0.0) return false;
  float s = sqrt(disc);
  ta = max(0.0, (-b - s) / (2.0 * L2));
  tb = min(1.0, (-b + s) / (2.0 * L2));
  return ta <= tb;
}

void main() {
  gW = uOrigin + gl_FragCoord.xy * uCell;
  vec2 d = vP1.xy - vP0.xy;
  float L2 = dot(d, d);
  bool vertical = L2 < 1e-12;
  gVert = vertical && uRFull > 0.0;
  gWide = !gVert && uRFull > 0.0 && max(vP0.z, vP1.z) + uOpenTopMax >= uZTop - 1e-3;
  float r = (gVert || gWide) ? uRFull : uR;
  if (!gVert && uKind != 5 && !(uShankR > uR)) {
    float t = vertical ? 0.0 : clamp(dot(gW - vP0.xy, d) / L2, 0.0, 1.0);
    if (min(vP0.z, vP1.z) + profile(length(gW - (vP0.xy + t * d)), 0.0) >= uZTop + 1e-3) discard;
  }
  float ta, tb;
  float zt = 1e30;
  if (sweep(r, vertical, L2, ta, tb)) {
    zt = min(toolZ(ta), toolZ(tb));
    if (uKind == 0 || vertical) {
    } else if (uKind <= 3) {
      // The height is convex along the move: its least value is where it stops falling.
      vec2 q = gW - vP0.xy;
      float dz = vP1.z - vP0.z;
      float tf = dot(q, d) / L2;
      float cr = q.x * d.y - q.y * d.x;
      float h2 = cr * cr / L2;
      float rb = uKind == 1 ? uR : uTipR;
      float rj = uKind == 1 ? uR : (uKind == 3 ? uTipR * uTaper.x : uTipR);
      float k = uKind == 2 ? 1.0 / max(uTanHalf, 1e-6) : 1.0 / max(uTaper.z, 1e-6);
      if (uKind != 2) {
        float A = rb * rb - h2;
        if (A > 0.0) zt = min(zt, toolZ(clamp(tf - dz * sqrt(A / (L2 * (L2 + dz * dz))), ta, tb)));
      }
      if (uKind != 1) {
        float g = k * k * L2 - dz * dz;
        if (g > 0.0) zt = min(zt, toolZ(clamp(tf - dz * sqrt(h2) / (sqrt(L2) * sqrt(g)), ta, tb)));
      }
      if (h2 < rj * rj) {
        float u = sqrt((rj * rj - h2) / L2);
        zt = min(zt, toolZ(clamp(tf - u, ta, tb)));
        zt = min(zt, toolZ(clamp(tf + u, ta, tb)));
      }
    } else {
      const float gr = 0.6180339887;
      float a = ta, b = tb;
      float c1 = b - gr * (b - a), c2 = a + gr * (b - a);
      float f1 = toolZ(c1), f2 = toolZ(c2);
      for (int it = 0; it < 18; ++it) {
        if (f1 < f2) {
          b = c2; c2 = c1; f2 = f1; c1 = b - gr * (b - a); f1 = toolZ(c1);
        } else {
          a = c1; c1 = c2; f1 = f2; c2 = a + gr * (b - a); f2 = toolZ(c2);
        }
      }
      zt = min(zt, min(f1, f2));
      // A stepped outline is not convex along the move; the nearest approach catches the dip.
      float tf = dot(gW - vP0.xy, d) / L2;
      zt = min(zt, toolZ(clamp(tf, ta, tb)));
    }
  }
  vec4 colour = vColor;
  float sa, sb;
  if (uShankR > r && sweep(uShankR, vertical, L2, sa, sb)) {
    float sz = min(vP0.z + sa * (vP1.z - vP0.z), vP0.z + sb * (vP1.z - vP0.z)) + uShankZ;
    if (sz < zt) {
      zt = sz;
      colour = vec4(0.9, 0.12, 0.1, 1.0);
    }
  }
  if (zt > 1e29) discard;
  float dn = (zt - uZBottom) / (uZTop - uZBottom);
  if (dn >= 1.0) discard;
  gl_FragDepth = clamp(dn, 0.0, 1.0);
  fragColor = colour;
}
)";

const char* const kFullVertex = R"(#version 330 core
void main() {
  vec2 p = gl_VertexID == 1 ? vec2(3.0, -1.0) : (gl_VertexID == 2 ? vec2(-1.0, 3.0) : vec2(-1.0, -1.0));
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kPatternFragment = R"(#version 330 core
uniform int uPattern;
uniform vec3 uBase;
uniform float uCell;
uniform float uRingSpacing;
uniform float uContrast;
uniform float uAmount;
uniform float uSlate;
uniform vec2 uOffset;
out vec4 fragColor;

float hashNoise(int x, int y) {
  uint h = uint(x) * 374761393u + uint(y) * 668265263u;
  h = (h ^ (h >> 13u)) * 1274126177u;
  h = h ^ (h >> 16u);
  return float(h & 65535u) / 65535.0;
}

float smoothNoise(float x, float y) {
  float xf = floor(x), yf = floor(y);
  float tx = x - xf, ty = y - yf;
  float sx = tx * tx * (3.0 - 2.0 * tx), sy = ty * ty * (3.0 - 2.0 * ty);
  int xi = int(xf), yi = int(yf);
  float a = hashNoise(xi, yi), b = hashNoise(xi + 1, yi);
  float c = hashNoise(xi, yi + 1), d = hashNoise(xi + 1, yi + 1);
  return mix(mix(a, b, sx), mix(c, d, sx), sy);
}

float shade(float wx, float wy) {
  if (uPattern == 0) {
    float warp = smoothNoise(0.02 * wx, 0.08 * wy) * 12.0 + smoothNoise(0.07 * wx, 0.3 * wy) * 2.0;
    float g = (0.15 * wy + warp) / uRingSpacing;
    float ring = 0.5 + 0.5 * sin(6.283185307179586 * g);
    float fine = 0.5 * smoothNoise(0.9 * wx, 0.15 * wy);
    return (1.0 - uContrast) + uContrast * (0.7 * ring + 0.3 * fine) + 0.04;
  }
  if (uPattern == 1) return 1.0 - 0.5 * uAmount + uAmount * smoothNoise(1.3 * wx, 1.3 * wy);
  if (uPattern == 2) {
    float a = smoothNoise(2.2 * wx, 2.2 * wy);
    float b = smoothNoise(0.6 * wx + 7.0, 0.6 * wy + 3.0);
    float fleck = hashNoise(int(floor(3.0 * wx)), int(floor(3.0 * wy)));
    float dark = fleck < 0.12 ? -0.35 : (fleck > 0.94 ? 0.3 : 0.0);
    return 0.78 + 0.22 * (0.6 * a + 0.4 * b) + dark * uSlate;
  }
  if (uPattern == 3) {
    float warp = 6.0 * smoothNoise(0.05 * wx, 0.05 * wy) + 1.5 * smoothNoise(0.2 * wx, 0.2 * wy);
    float v = abs(sin(2.0 * (0.08 * wx + 0.05 * wy + warp)));
    float vein = pow(max(v, 1e-6), 14.0);
    float cloud = smoothNoise(0.15 * wx, 0.15 * wy);
    return 1.0 - 0.45 * vein - 0.06 * cloud;
  }
  float streak = smoothNoise(0.4 * wx, 9.0 * wy);
  float broad = smoothNoise(0.05 * wx, 0.6 * wy);
  return 0.86 + 0.1 * streak + 0.08 * broad;
}

void main() {
  // The texel's corner, so a pattern continues across grids of the same cell.
  vec2 t = floor(gl_FragCoord.xy);
  float wx = t.x * uCell + uOffset.x;
  float wy = t.y * uCell + uOffset.y;
  fragColor = vec4(clamp(uBase * shade(wx, wy), 0.0, 1.0), 1.0);
}
)";

// Infinite outline values become a height the program can hold.
double finiteHeight(double h, const ToolData& tool) {
  return std::isfinite(h) ? h : std::max(profileHeight(tool), 0.01);
}

int32_t cutterKind(const ToolData& tool) {
  switch (tool.kind) {
    case tkBallNose: return 1;
    case tkVBit:
    case tkEngraving:
    case tkDrill: return 2;
    case tkTaperedBallNose: return 3;
    case tkRadiusedEndMill: return 4;
    case tkThreadMill: return formToolUndercuts(tool) ? 5 : 0;
    case tkFormTool: return hasFormProfile(tool) ? 5 : 0;
    default: return 0;
  }
}

}  // namespace

std::array<SimProgramText, 2> simProgramTexts(const std::string& depthLayout) {
  auto fill = [](std::string text, const std::string& placeholder, const std::string& with) {
    text.replace(text.find(placeholder), placeholder.size(), with);
    return text;
  };
  return {{
      {"cutting", fill(kStripsVertex, "CUTTERPROFILE", kCutterProfile),
       fill(fill(kDepthFragment, "DEPTHLAYOUT", depthLayout), "CUTTERPROFILE", kCutterProfile)},
      {"material pattern", kFullVertex, kPatternFragment},
  }};
}

GpuShader newCuttingProgram() {
  const SimProgramText text = simProgramTexts(gpuDepthExtension())[0];
  return gpuNewShader(text.vertex, text.fragment);
}

GpuShader newPatternProgram() {
  const SimProgramText text = simProgramTexts("")[1];
  return gpuNewShader(text.vertex, text.fragment);
}

CutterShape cutterShapeFor(const StockSim& sim, const ToolData& tool) {
  CutterShape c;
  c.kind = cutterKind(tool);
  bool undercuts = formToolUndercuts(tool);
  double radius = toolRadius(tool);
  double r = radius > 0 ? radius : 0.5;
  if (undercuts) {
    // What of the cutter a move from above can use.
    double reach = 0;
    for (int i = 0; i <= 256; ++i) {
      double x = i * r / 256;
      if (std::isfinite(toolColumnBaseAt(tool, x))) reach = x;
    }
    r = std::max(reach, sim.cell / 2);
  }
  if (tool.kind == tkLaser) r = std::max(r, 0.75 * sim.cell);
  c.r = float(r);
  double h = toolHalfAngle(tool);
  c.tipR = float(tool.tipDiameter / 2);
  c.tanHalf = float(std::tan(h));
  c.taper = {float(std::cos(h)), float(std::sin(h)), float(std::tan(h))};
  c.cornerR = float(tool.cornerRadius);
  double rFull = 0;
  if (c.kind == 5) {
    for (int i = 0; i < 64; ++i) {
      double x = i * r / 63;
      c.prof[size_t(i)] = float(finiteHeight(undercuts ? toolColumnBaseAt(tool, x) : toolHeightAt(tool, x), tool));
    }
    if (undercuts && radius > r + 1e-6) {
      rFull = radius;
      double openMax = -1e30;
      for (int i = 0; i < 64; ++i) {
        double x = i * rFull / 63;
        c.profFull[size_t(i)] = float(finiteHeight(toolHeightAt(tool, x), tool));
        double t = toolFirstSolidTopAt(tool, x);
        if (t < 500000) openMax = std::max(openMax, t);
        c.openTop[size_t(i)] = float(t >= 500000 ? 1e6 : (t == -INFINITY ? -1e30 : t));
      }
      c.openTopMax = float(openMax);
    }
  }
  c.rFull = float(rFull);
  double shankR = 0, shankZ = 0;
  if (sim.checkShank && tool.kind != tkLaser && std::isfinite(toolReach(tool)) &&
      shankRadius(tool) > r + 1e-6) {
    shankR = shankRadius(tool);
    shankZ = toolReach(tool);
  }
  c.shankR = float(shankR);
  c.shankZ = float(shankZ);
  c.reach = 1.5 * sim.cell + std::max({shankR, rFull, r});
  return c;
}

void setToolUniforms(StockSim& sim, const ToolData& tool) {
  const GpuShader& p = sim.depthProgram;
  const CutterShape c = cutterShapeFor(sim, tool);
  gpuSetUniformInt(p, "uKind", c.kind);
  gpuSetUniformFloat(p, "uR", c.r);
  gpuSetUniformFloat(p, "uTipR", c.tipR);
  gpuSetUniformFloat(p, "uTanHalf", c.tanHalf);
  gpuSetUniformVec3(p, "uTaper", c.taper[0], c.taper[1], c.taper[2]);
  gpuSetUniformFloat(p, "uCornerR", c.cornerR);
  if (c.kind == 5) {
    gpuSetUniformFloats(p, "uProf", c.prof.data(), 64);
    if (c.rFull > 0) {
      gpuSetUniformFloats(p, "uProfFull", c.profFull.data(), 64);
      gpuSetUniformFloats(p, "uOpenTop", c.openTop.data(), 64);
      gpuSetUniformFloat(p, "uOpenTopMax", c.openTopMax);
    }
  }
  gpuSetUniformFloat(p, "uRFull", c.rFull);
  gpuSetUniformFloat(p, "uShankR", c.shankR);
  gpuSetUniformFloat(p, "uShankZ", c.shankZ);
  sim.reachRadius = c.reach;
  gpuSetUniformFloat(p, "uRadius", sim.reachRadius);
}

void drawMaterialPattern(StockSim& sim) {
  if (sim.patternTex && sim.patternTarget) return;
  if (sim.patternTex) gpuDestroyTexture(sim.patternTex);
  sim.patternTex = gpuNewTexture(sim.cols, sim.rows, tfRGBA8, nullptr, false, true);
  try {
    sim.patternTarget = gpuNewTextureTarget(sim.patternTex, nullptr);
  } catch (...) {
    gpuDestroyTexture(sim.patternTex);
    sim.patternTex.reset();
    throw;
  }
  bool depthOn = gpuDepthTestEnabled();
  gpuBeginTarget(sim.patternTarget, ClearOp{});
  gpuSetDepthTest(false);
  gpuSetBlend(false);
  gpuSetScissorTest(false);
  gpuSetCullFace(false);
  gpuSetColorMask(true);
  const GpuShader& p = sim.patternProgram;
  gpuUseShader(p);
  auto skin = MaterialSkin(sim.material);
  SkinPattern params = skinPattern(skin);
  std::array<float, 3> base = skinBaseColor(skin);
  gpuSetUniformInt(p, "uPattern", skinPatternKind(skin));
  gpuSetUniformVec3(p, "uBase", base[0], base[1], base[2]);
  gpuSetUniformFloat(p, "uCell", sim.cell);
  gpuSetUniformFloat(p, "uRingSpacing", params.ringSpacing);
  gpuSetUniformFloat(p, "uContrast", params.contrast);
  gpuSetUniformFloat(p, "uAmount", params.amount);
  gpuSetUniformFloat(p, "uSlate", params.slate);
  gpuSetUniformVec2(p, "uOffset", sim.patternOffsetX, sim.patternOffsetY);
  gpuDraw(sim.triangleMesh, pkTriangles, 0, 3);
  gpuEndTarget(nullptr);
  if (depthOn) gpuSetDepthTest(true);
}

GpuTexture stockPatternTexture(StockSim& sim) {
  drawMaterialPattern(sim);
  if (!sim.turned) return sim.patternTex;
  if (sim.turnedPatternTex && sim.turnedPatternTarget) return sim.turnedPatternTex;
  if (sim.turnedPatternTarget) gpuDestroyTarget(sim.turnedPatternTarget);
  if (sim.turnedPatternTex) gpuDestroyTexture(sim.turnedPatternTex);
  sim.turnedPatternTarget.reset();
  sim.turnedPatternTex = gpuNewTexture(sim.cols, sim.rows, tfRGBA8, nullptr, false, true);
  try {
    sim.turnedPatternTarget = gpuNewTextureTarget(sim.turnedPatternTex, nullptr);
  } catch (...) {
    gpuDestroyTexture(sim.turnedPatternTex);
    sim.turnedPatternTex.reset();
    throw;
  }
  gpuBlitTargets(sim.patternTarget, sim.turnedPatternTarget, 0, 0, sim.cols, sim.rows, 0, 0, true,
                 false, sim.flipHorizontal, !sim.flipHorizontal);
  return sim.turnedPatternTex;
}

}  // namespace mirsel
