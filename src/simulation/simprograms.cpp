// The description of a cutter to the cut, and the material pattern.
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

// Describes a tool to the cut as a small set of numbers, and draws the surface pattern of the
// material into a texture. The shape holds radii and angles, and for tools with a free outline
// also heights sampled from the centre outwards; stepSim and cutPartialMove ask for it before they
// cut. The pattern is drawn once by a shader with a single large triangle and kept in the sim. For
// a turned stock a mirrored copy is made from it on first use, so the plain pattern has to exist
// first.
const char* const kFullVertex = R"(#version 330 core
void main() {
  vec2 p = gl_VertexID == 1 ? vec2(3.0, -1.0) : (gl_VertexID == 2 ? vec2(-1.0, 3.0) : vec2(-1.0, -1.0));
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The brightness depends only on the position and the uniforms, through noise hashed from whole
// lattice coordinates, so the same place looks the same on any grid. Kinds 0 to 3 have their own
// branches and any other value gets the streaks at the end. The base colour is multiplied by the
// brightness and then clamped.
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
  // The lower bound of 0.01 keeps the replacement above zero for a tool with no profile height.
  return std::isfinite(h) ? h : std::max(profileHeight(tool), 0.01);
}

// Kind 5 is the one whose heights come from samples, which cutterShapeFor fills in for it alone. A
// thread mill without undercuts or a form tool without a profile falls back to 0.
int32_t cutterKind(const ToolData& tool) {
  switch (tool.kind) {
    case ToolKind::ballNose: return 1;
    case ToolKind::vBit:
    case ToolKind::engraving:
    case ToolKind::drill: return 2;
    case ToolKind::taperedBallNose: return 3;
    case ToolKind::radiusedEndMill: return 4;
    case ToolKind::threadMill: return formToolUndercuts(tool) ? 5 : 0;
    case ToolKind::formTool: return hasFormProfile(tool) ? 5 : 0;
    default: return 0;
  }
}

}  // namespace

SimProgramText simPatternProgramText() { return {"material pattern", kFullVertex, kPatternFragment}; }

GpuShader newPatternProgram() { return gpuNewShader(kFullVertex, kPatternFragment); }

CutterShape cutterShapeFor(const StockSim& sim, const ToolData& tool) {
  CutterShape c;
  c.kind = cutterKind(tool);
  bool undercuts = formToolUndercuts(tool);
  double radius = toolRadius(tool);
  // A tool without a radius still gets 0.5, so that the cut has some width.
  double r = radius > 0 ? radius : 0.5;
  if (undercuts) {
    // What of the cutter a move from above can use.
    double reach = 0;
    for (int i = 0; i <= 256; ++i) {
      double x = i * r / 256;
      // Keeps the outermost of 257 sampled radii with a finite base, even if some further in have
      // none. For r = 4 the samples are 0.015625 apart.
      if (std::isfinite(toolColumnBaseAt(tool, x))) reach = x;
    }
    // Half a cell at least, so a tool with no usable column does not end up with radius zero.
    r = std::max(reach, sim.cell / 2);
  }
  // Keeps a narrow beam from slipping between cells: with cells of 0.1 it is at least 0.075.
  if (tool.kind == ToolKind::laser) r = std::max(r, 0.75 * sim.cell);
  c.r = float(r);
  double h = toolHalfAngle(tool);
  c.tipR = float(tool.tipDiameter / 2);
  c.tanHalf = float(std::tan(h));
  c.taper = {float(std::cos(h)), float(std::sin(h)), float(std::tan(h))};
  c.cornerR = float(tool.cornerRadius);
  double rFull = 0;
  if (c.kind == 5) {
    // Dividing by 63 puts the first of the 64 samples on the axis and the last on the rim; for r =
    // 6.3 they lie 0.1 apart.
    for (int i = 0; i < 64; ++i) {
      double x = i * r / 63;
      c.prof[size_t(i)] = float(finiteHeight(undercuts ? toolColumnBaseAt(tool, x) : toolHeightAt(tool, x), tool));
    }
    // The full outline is added when the cutter is wider than what a move from above can use.
    // Otherwise rFull stays zero.
    if (undercuts && radius > r + 1e-6) {
      rFull = radius;
      double openMax = -1e30;
      for (int i = 0; i < 64; ++i) {
        double x = i * rFull / 63;
        c.profFull[size_t(i)] = float(finiteHeight(toolHeightAt(tool, x), tool));
        double t = toolFirstSolidTopAt(tool, x);
        // Tops of 500000 or more are stored as 1e6 but kept out of the maximum, which a single
        // such column would otherwise raise to that value.
        if (t < 500000) openMax = std::max(openMax, t);
        c.openTop[size_t(i)] = float(t >= 500000 ? 1e6 : (t == -INFINITY ? -1e30 : t));
      }
      c.openTopMax = float(openMax);
    }
  }
  c.rFull = float(rFull);
  double shankR = 0, shankZ = 0;
  // The shank is described when checking is on, the tool is no laser, its reach is finite and the
  // shank is wider than the cutter. Otherwise both values stay zero.
  if (sim.checkShank && tool.kind != ToolKind::laser && std::isfinite(toolReach(tool)) &&
      shankRadius(tool) > r + 1e-6) {
    shankR = shankRadius(tool);
    shankZ = toolReach(tool);
  }
  c.shankR = float(shankR);
  c.shankZ = float(shankZ);
  // The widest part plus a margin of one and a half cells, used later as sim.reachRadius to mark
  // changed cells. With cells of 0.1, a cutter of 3 and a checked shank of 4 this is 4.15.
  c.reach = 1.5 * sim.cell + std::max({shankR, rFull, r});
  return c;
}

void drawMaterialPattern(StockSim& sim) {
  if (sim.patternTex && sim.patternTarget) return;
  // A texture without its target cannot be drawn to, so the pair is made anew.
  if (sim.patternTex) gpuDestroyTexture(sim.patternTex);
  sim.patternTex = gpuNewTexture(sim.cols, sim.rows, TextureFormat::rgba8, nullptr, false, true);
  try {
    sim.patternTarget = gpuNewTextureTarget(sim.patternTex, nullptr);
  } catch (...) {
    // Leaves no half-made pair behind, so a later call can try again from the start.
    gpuDestroyTexture(sim.patternTex);
    sim.patternTex.reset();
    throw;
  }
  bool depthOn = gpuDepthTestEnabled();
  gpuBeginTarget(sim.patternTarget, ClearOp{});
  // Depth test, blending, scissor, culling or a colour mask left from earlier drawing could hide,
  // mix or crop the pattern.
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
  // Added to the position of each texel, so that a patch continues the pattern of its parent.
  gpuSetUniformVec2(p, "uOffset", sim.patternOffsetX, sim.patternOffsetY);
  // The vertex shader builds its three corners from the vertex number alone, and they reach far
  // enough outside the target to cover all of it.
  gpuDraw(sim.triangleMesh, PrimitiveKind::triangles, 0, 3);
  gpuEndTarget(nullptr);
  if (depthOn) gpuSetDepthTest(true);
}

// Returns a texture the sim keeps for later calls, so the caller should not destroy it.
GpuTexture stockPatternTexture(StockSim& sim) {
  drawMaterialPattern(sim);
  if (!sim.turned) return sim.patternTex;
  if (sim.turnedPatternTex && sim.turnedPatternTarget) return sim.turnedPatternTex;
  if (sim.turnedPatternTarget) gpuDestroyTarget(sim.turnedPatternTarget);
  if (sim.turnedPatternTex) gpuDestroyTexture(sim.turnedPatternTex);
  sim.turnedPatternTarget.reset();
  sim.turnedPatternTex = gpuNewTexture(sim.cols, sim.rows, TextureFormat::rgba8, nullptr, false, true);
  try {
    sim.turnedPatternTarget = gpuNewTextureTarget(sim.turnedPatternTex, nullptr);
  } catch (...) {
    gpuDestroyTexture(sim.turnedPatternTex);
    sim.turnedPatternTex.reset();
    throw;
  }
  // Exactly one of the two flip flags is true, so the copy is mirrored along one axis, as the
  // stock is when turned over.
  gpuBlitTargets(sim.patternTarget, sim.turnedPatternTarget, 0, 0, sim.cols, sim.rows, 0, 0, true,
                 false, sim.flipHorizontal, !sim.flipHorizontal);
  return sim.turnedPatternTex;
}

}  // namespace mirsel
