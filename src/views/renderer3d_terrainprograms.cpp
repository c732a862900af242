// The GLSL sources of the height-field programs: the terrain blocks (blockProg, whose fragment stage
// is the mesh program's), the per-cell normals and per-block classes (normalProg, classifyProg), and
// the flat underside (floorProg).
#include <string>

#include "views/renderer3d.h"
#include "views/renderer3d_terrain.h"

namespace mirsel {

namespace {

// One shader draws three surfaces: uMode 0 the top, 1 an edge wall of alternating top and
// underside vertices, any other value the underside. The text replacing HFHEIGHT must supply
// heightAt, surfaceNormal, uSize and uCell, which are used here undeclared. aBlockIn.z packs the
// left, right, lower and upper edge spacings as two-bit powers of two; a vertex on an edge coarser
// than uStep snaps to that spacing, so neighbours of unequal detail meet without cracks. With
// spacing 4, offset 3 becomes ((3 + 2) / 4) * 4 = 4 and offset 1 becomes 0. Wall colour fades in
// with slope: 2.5 gives weight 0.5.
const char* const kBlockVertex = R"(#version 330 core
layout(location = 0) in uvec4 aBlockIn;
HFHEIGHT
uniform mat4 uVP;
uniform vec2 uOrigin;
uniform int uStep;
uniform int uGridW;
uniform int uBlock;
uniform int uFan;
uniform int uMode;
uniform int uCutThrough;
uniform float uBottomZ;
uniform float uCutEps;
uniform sampler2D uFloor;
uniform int uHasFloor;
uniform sampler2D uColor;
uniform sampler2D uFloorColor;
uniform int uHasFloorColor;
uniform sampler2D uNormalTex;
uniform int uFrag;
uniform int uDepthOnly;
uniform int uUseSideColor;
uniform int uWallFlat;
uniform vec4 uSideColor;
uniform vec3 uEdgeNormal;
uniform ivec2 uEdgeStep;
uniform ivec2 uEdgeStart;
uniform int uEdgeFlip;
centroid out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWallColor;
out float vWallWeight;
out float vCutMark;

ivec2 clampCell(ivec2 c) { return clamp(c, ivec2(0), uSize - ivec2(1)); }

float floorAt(ivec2 c) {
  return uHasFloor == 1 ? texelFetch(uFloor, clampCell(c), 0).r : uBottomZ;
}

bool holeAt(ivec2 c) { return heightAt(c) <= floorAt(c) + uCutEps; }

// A hole's wall runs from the highest underside of the material around it; the cuts of the two
// sides meet halfway through the band between a hole's surface and its underside.
float holeZ(ivec2 c) {
  if (uHasFloor != 1) return uBottomZ;
  float z = max(uBottomZ, 0.5 * (max(heightAt(c), uBottomZ) + floorAt(c)));
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      if (i == 0 && j == 0) continue;
      ivec2 k = clampCell(c + ivec2(i, j) * uStep);
      if (!holeAt(k)) z = max(z, floorAt(k));
    }
  return z;
}

vec2 floorGradient(ivec2 c, int s) {
  float zl = floorAt(c + ivec2(-s, 0)), zr = floorAt(c + ivec2(s, 0));
  float zd = floorAt(c + ivec2(0, -s)), zu = floorAt(c + ivec2(0, s));
  float zdl = floorAt(c + ivec2(-s, -s)), zdr = floorAt(c + ivec2(s, -s));
  float zul = floorAt(c + ivec2(-s, s)), zur = floorAt(c + ivec2(s, s));
  return vec2((zr - zl) * 2.0 + (zur - zul) + (zdr - zdl),
              (zu - zd) * 2.0 + (zul - zdl) + (zur - zdr)) / (8.0 * uCell * float(s));
}

int snapTo(int v, int s) { return ((v + s / 2) / s) * s; }

// The block-local vertex of a grid or fan block, its edges snapped to the spacing they agreed on.
ivec2 blockVertex() {
  int k = gl_VertexID;
  ivec2 o;
  if (uFan == 1) {
    int per = uBlock / uStep;
    if (k == 0) {
      o = ivec2(uBlock / 2);
    } else {
      int t1 = (k - 1) % (4 * per);
      int side = t1 / per;
      int t = (t1 % per) * uStep;
      if (side == 0) o = ivec2(t, 0);
      else if (side == 1) o = ivec2(uBlock, t);
      else if (side == 2) o = ivec2(uBlock - t, uBlock);
      else o = ivec2(0, uBlock - t);
    }
  } else {
    o = ivec2(k % uGridW, k / uGridW) * uStep;
  }
  int edges = int(aBlockIn.z);
  int el = 1 << (edges & 3), er = 1 << ((edges >> 2) & 3);
  int ed = 1 << ((edges >> 4) & 3), eu = 1 << ((edges >> 6) & 3);
  if (o.x == 0 && el > uStep) o.y = snapTo(o.y, el);
  if (o.x == uBlock && er > uStep) o.y = snapTo(o.y, er);
  if (o.y == 0 && ed > uStep) o.x = snapTo(o.x, ed);
  if (o.y == uBlock && eu > uStep) o.x = snapTo(o.x, eu);
  return o;
}

vec4 cellColor(ivec2 c, bool under) {
  if (under && uHasFloorColor == 1) return texelFetch(uFloorColor, clampCell(c), 0);
  return texelFetch(uColor, clampCell(c), 0);
}

// A wall takes the colour of the cut that made it: the deepest cell of the 5 x 5 around the vertex.
vec3 wallColorAt(ivec2 c, bool under) {
  ivec2 best = c;
  float bestZ = under ? -1e30 : 1e30;
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      ivec2 k = clampCell(c + ivec2(i, j) * uStep);
      float z = under ? floorAt(k) : heightAt(k);
      if (under ? z > bestZ : z < bestZ) {
        bestZ = z;
        best = k;
      }
    }
  return cellColor(best, under).rgb;
}

void main() {
  ivec2 c;
  float z;
  vec3 n;
  vCutMark = 0.0;
  bool smoothBlock = aBlockIn.w != 0u;
  if (uMode == 1) {
    int k = gl_VertexID;
    c = clampCell(uEdgeStart + uEdgeStep * (int(aBlockIn.x) * uBlock + (k / 2) * uStep));
    bool odd = (k & 1) == 1;
    if (uEdgeFlip == 1) odd = !odd;
    z = odd ? floorAt(c) : heightAt(c);
    n = uEdgeNormal;
  } else {
    ivec2 o = blockVertex();
    c = min(ivec2(aBlockIn.xy) * uBlock + o, uSize - ivec2(1));
    if (uMode == 0) {
      z = heightAt(c);
      if (uCutThrough == 1 && holeAt(c)) {
        vCutMark = 1.0;
        z = holeZ(c);
      }
      if (smoothBlock || uDepthOnly == 1) n = vec3(0.0, 0.0, 1.0);
      else if (uFrag == 1 && uStep == 1)
        n = (texelFetch(uNormalTex, c, 0).rgb * 1023.0 - 512.0) / 511.0;
      else n = surfaceNormal(c, uStep);
    } else {
      bool hole = holeAt(c);
      vCutMark = hole ? 1.0 : 0.0;
      z = hole ? holeZ(c) : floorAt(c);
      if (uHasFloor == 1 && uDepthOnly != 1) {
        vec2 g = floorGradient(c, uStep);
        n = normalize(vec3(g.x, g.y, -1.0));
      } else {
        n = vec3(0.0, 0.0, -1.0);
      }
    }
  }
  vec4 color = vec4(0.0);
  if (!((uFrag == 1 && uMode != 1) || uDepthOnly == 1)) color = cellColor(c, uMode == 2);
  if (uMode == 1 && uUseSideColor == 1) color = uSideColor;
  vWallColor = vec3(0.0);
  vWallWeight = 0.0;
  if (uMode != 1 && !smoothBlock && uDepthOnly != 1) {
    float slope = length(n.xy) / max(abs(n.z), 1e-6);
    float w = clamp((slope - 1.5) / 2.0, 0.0, 1.0);
    if (w > 0.0) {
      vec3 wc = uWallFlat == 1 ? uSideColor.rgb : wallColorAt(c, uMode == 2);
      vWallColor = wc * w;
      vWallWeight = w;
    }
  }
  vec3 world = vec3(uOrigin + (vec2(c) + 0.5) * uCell, z);
  vWorld = world;
  vNormal = n;
  vColor = color;
  gl_Position = uVP * vec4(world, 1.0);
}
)";

// The triangle that covers the viewport, from three vertices without attributes.
const char* const kCellPassVertex = R"(#version 330 core
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Runs once per texel of a target with one texel per grid cell, since the truncated gl_FragCoord
// is used as the cell index. A component of -1, 0 or 1 is stored as 1, 512 or 1023 over 1023, so a
// flat cell keeps an exactly vertical normal. kBlockVertex undoes this with (rgb * 1023 - 512) /
// 511 when uFrag and uStep are both 1, so the two formulas have to change together. A component of
// 0.5 becomes 768 and reads back as 256 / 511, about 0.501.
const char* const kNormalFragment = R"(#version 330 core
HFHEIGHT
out vec4 fragColor;
void main() {
  vec3 n = surfaceNormal(ivec2(gl_FragCoord.xy), 1);
  // 10 bits a component, 0 exactly at 512.
  fragColor = vec4((floor(n * 511.0 + 0.5) + 512.0) / 1023.0, 1.0);
}
)";

// Each fragment stands for one block. Red, green and blue hold the error codes of keeping every
// 2nd, 4th and 8th vertex; alpha is 1 when some but not all cells are in the class. The loops run
// to uBlock inclusive, so a border row counts in both blocks, and clamping to lim repeats the last
// cells in a partial block. An error equal to uErrUnit gets code 1, 1.5 times it ceil(4.68) + 1 =
// 6, and twice it 9; rounding up means that, below the cap of 254, a decoded error is not
// understated. With a floor, the worse of both surfaces counts.
const char* const kClassifyFragment = R"(#version 330 core
uniform sampler2D uHeight;
uniform ivec2 uSize;
uniform int uBlock;
uniform float uScale;
uniform float uClassLo;
uniform float uClassHi;
uniform int uClassFlat;
uniform float uErrUnit;
uniform sampler2D uFloor;
uniform int uHasFloor;
uniform float uFloorScale;
uniform float uFloorOffset;
uniform float uHoleEps;
out vec4 fragColor;

float floorRaw(ivec2 k) { return texelFetch(uFloor, k, 0).r * uFloorScale + uFloorOffset; }

bool inClass(ivec2 k, float v) {
  if (uHasFloor == 1) return v <= floorRaw(k) + uHoleEps;
  return uClassLo <= v && v <= uClassHi;
}

// The class's cells count as lying at one height when it is flat.
float rawAt(ivec2 k, int f) {
  float v = texelFetch(uHeight, k, 0).r;
  if (uClassFlat == 1 && inClass(k, v)) return uClassHi;
  return f == 0 ? v : floorRaw(k);
}

// The largest distance of a cell from the mesh that keeps every s-th vertex (two triangles a quad,
// the diagonal from its first corner).
float errOf(ivec2 o, ivec2 lim, int s, int f) {
  float err = 0.0;
  for (int qy = 0; qy < uBlock; qy += s)
    for (int qx = 0; qx < uBlock; qx += s) {
      ivec2 p0 = min(o + ivec2(qx, qy), lim);
      ivec2 p1 = min(o + ivec2(qx + s, qy + s), lim);
      ivec2 d = p1 - p0;
      if (d == ivec2(0)) continue;
      float h00 = rawAt(p0, f), h10 = rawAt(ivec2(p1.x, p0.y), f);
      float h01 = rawAt(ivec2(p0.x, p1.y), f), h11 = rawAt(p1, f);
      for (int j = 0; j <= d.y; ++j)
        for (int i = 0; i <= d.x; ++i) {
          float u = d.x == 0 ? 0.0 : float(i) / float(d.x);
          float v = d.y == 0 ? 0.0 : float(j) / float(d.y);
          float mesh = v >= u ? h00 + v * (h01 - h00) + u * (h11 - h01)
                              : h00 + u * (h10 - h00) + v * (h11 - h10);
          err = max(err, abs(rawAt(p0 + ivec2(i, j), f) - mesh));
        }
    }
  return err;
}

// Eighths of a power of two above the unit, rounded up: 0 only for no error at all.
float code(float e) {
  if (e <= 0.0) return 0.0;
  return clamp(ceil(log2(e / uErrUnit) * 8.0) + 1.0, 1.0, 254.0) / 255.0;
}

void main() {
  ivec2 o = ivec2(gl_FragCoord.xy) * uBlock;
  ivec2 lim = uSize - ivec2(1);
  int inside = 0, total = 0;
  for (int j = 0; j <= uBlock; ++j)
    for (int i = 0; i <= uBlock; ++i) {
      ivec2 k = min(o + ivec2(i, j), lim);
      if (inClass(k, texelFetch(uHeight, k, 0).r)) inside += 1;
      total += 1;
    }
  bool mixed = inside > 0 && inside < total;
  vec3 codes;
  for (int l = 0; l < 3; ++l) {
    int s = 2 << l;
    float e = errOf(o, lim, s, 0);
    if (uHasFloor == 1) e = max(e, errOf(o, lim, s, 1));
    codes[l] = code(e * uScale);
  }
  fragColor = vec4(codes, mixed ? 1.0 : 0.0);
}
)";

// Draws two triangles from six vertex numbers without attributes: 0, 1, 2 and 3, 4, 5 map to the
// corners (0,0), (1,0), (1,1) and (0,0), (1,1), (0,1). The rectangle runs from the centre of the
// first cell to the centre of the last, where kBlockVertex also puts its outermost vertices, so
// the underside ends flush with the terrain. With origin 0, 100 cells and cell size 0.5 it spans
// 0.25 to 49.75.
const char* const kFloorVertex = R"(#version 330 core
uniform mat4 uVP;
uniform vec2 uOrigin;
uniform float uCell;
uniform ivec2 uSize;
uniform float uBottomZ;
out vec3 vWorld;
void main() {
  int i = gl_VertexID;
  vec2 q = i == 1 ? vec2(1.0, 0.0) : i == 5 ? vec2(0.0, 1.0) : (i == 2 || i == 4) ? vec2(1.0) : vec2(0.0);
  vec2 lo = uOrigin + 0.5 * uCell;
  vec2 hi = uOrigin + (vec2(uSize) - 0.5) * uCell;
  vWorld = vec3(mix(lo, hi, q), uBottomZ);
  gl_Position = uVP * vec4(vWorld, 1.0);
}
)";

// Subtracting half a cell before the floor finds the lower left of the four cell centres around
// the point: with origin 0 and cell size 1, x = 2.3 gives cell 1, whose centre 1.5 and the next
// one 2.5 enclose it. A fragment is dropped only when all four cells reach down to the bottom
// within uCutEps, so the floor stays under a partly cut corner. uFrontZ carries the sign of the
// normal for front faces and back faces take the opposite. A normal pointing down gets nothing
// from the second light, whose direction has a positive z. HFHEIGHT must supply heightAt, uCell
// and uSize here too.
const char* const kFloorFragment = R"(#version 330 core
HFHEIGHT
in vec3 vWorld;
uniform vec2 uOrigin;
uniform float uBottomZ;
uniform float uCutEps;
uniform sampler2D uColor;
uniform sampler2D uFloorColor;
uniform int uHasFloorColor;
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform float uAlpha;
uniform float uFrontZ;
out vec4 fragColor;
void main() {
  ivec2 c = ivec2(floor((vWorld.xy - uOrigin) / uCell - 0.5));
  float top = uBottomZ + uCutEps;
  if (heightAt(c) <= top && heightAt(c + ivec2(1, 0)) <= top && heightAt(c + ivec2(0, 1)) <= top &&
      heightAt(c + ivec2(1, 1)) <= top)
    discard;  // cut through
  vec2 uv = (vWorld.xy - uOrigin) / (uCell * vec2(uSize));
  vec4 color = uHasFloorColor == 1 ? texture(uFloorColor, uv) : texture(uColor, uv);
  vec3 n = vec3(0.0, 0.0, gl_FrontFacing ? uFrontZ : -uFrontZ);
  vec3 l = normalize(uLightDir);
  float diff = max(dot(n, l), 0.0);
  float diff2 = 0.35 * max(dot(n, normalize(vec3(-0.4, -0.3, 0.6))), 0.0);
  vec3 h = normalize(l + normalize(uEye - vWorld));
  float specular = 0.18 * pow(max(dot(n, h), 0.0), 32.0);
  fragColor = vec4(color.rgb * (0.30 + 0.62 * diff + diff2) + vec3(specular), color.a * uAlpha);
}
)";

}  // namespace

// The texts are returned with the HFHEIGHT line still in them, so whoever compiles blockProg,
// normalProg or floorProg has to replace it first. The array order is the one the header promises,
// and callers that index it depend on it.
std::array<ProgramSource, 4> terrainProgramSources() {
  // Index 1 must stay the mesh program in renderer3dSources(). Its fragment stage is linked with
  // kBlockVertex, so the inputs it reads have to match the names and types of the outputs declared
  // there, vWallColor, vWallWeight and vCutMark among them. Reordering that array, or renaming an
  // output on one side, breaks blockProg.
  std::string meshFragment = renderer3dSources()[1].fragment;
  // The two data passes share the vertex stage that covers the viewport and differ in what a
  // fragment stands for, so their targets differ in size: a texel per cell for normalProg, a texel
  // per block for classifyProg.
  return {{{"blockProg", kBlockVertex, meshFragment},
           {"normalProg", kCellPassVertex, kNormalFragment},
           {"classifyProg", kCellPassVertex, kClassifyFragment},
           {"floorProg", kFloorVertex, kFloorFragment}}};
}

}  // namespace mirsel
