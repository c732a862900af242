// The terrain drawn for real on Mesa's llvmpipe and read back: the normal texture and the block codes
// of a fixture (a ramp, a pyramid, terraces and holes) against numpy, depths through a perspective
// camera against a numpy ray cast, no cracks between blocks of different levels, holes cut through,
// and the picture from above.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "geometry/vec.h"
#include "gl_window.h"
#include "simulation/heightsurface.h"
#include "simulation/surfaceuploads.h"
#include "support/testsupport.h"
#include "views/blockclasses.h"
#include "views/camera.h"
#include "views/renderer3d.h"
#include "views/renderer3d_terrain.h"
#include "views/terrain.h"
#include "views/terrainpasses.h"

namespace mirsel {
namespace terrain_gl_test {
namespace {

// Computes the expected values independently of the renderer. A test sends it a text question and
// looks up the named numbers in its answer.
const char* const kOracle = MIRSEL_SOURCE_DIR "/tests/views/terrain_oracle.py";

// Heights are stored row by row, so cell (x, y) is at y * cols + x; cell is the cell size in mm
// and ox, oy the corner where the grid begins. The index is not checked.
struct Grid {
  int32_t cols, rows;
  double cell, ox, oy;
  std::vector<float> h;
  float at(int x, int y) const { return h[size_t(y) * cols + x]; }
};

// 40 x 36 cells of 0.5 mm: a ramp, a pyramid, terraces with steep risers, holes down to 0, and the
// flat stock top at 2.
Grid fixtureGrid() {
  Grid g{40, 36, 0.5, 10, 5, {}};
  g.h.resize(size_t(g.cols) * g.rows);
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.cols; ++x) {
      // The branches are tried in order, so the ramp takes the first ten columns in every row. It
      // climbs 0.2 a cell, from 0 to 1.8. The terraces start at -1 and rise 2 every five cells:
      // columns 10 to 14 are at -1, 15 to 19 at 1, and each riser spans a single cell step.
      double h = 2.0;
      if (x < 10) h = 0.2 * x;
      else if (y >= 20) h = std::floor((x - 10) / 5.0) * 2.0 - 1;
      else if (x >= 28 && x <= 33 && y >= 4 && y <= 9) h = 0;
      else {
        // The larger of the two axis distances gives square contours, hence a pyramid. Its tip at
        // cell (19, 9) is 2 + 0.45 * 7 = 5.15 high; at distance 6 it is 2.45, and from 7 on the
        // flat top remains.
        double d = std::max(std::abs(x - 19.0), std::abs(y - 9.0));
        if (d < 7) h = 2.0 + 0.45 * (7 - d);
      }
      g.h[size_t(y) * g.cols + x] = float(h);
    }
  return g;
}

std::string gridQuestion(const Grid& g, bool withCell, bool withOrigin) {
  std::string q = "grid " + std::to_string(g.cols) + " " + std::to_string(g.rows);
  char num[64];
  // Seventeen significant digits bring a double back unchanged, and nine do the same for the float
  // heights below, so the oracle calculates with the very numbers the renderer got. Cell and
  // origin are sent just for the questions that need them.
  if (withCell) std::snprintf(num, sizeof num, " %.17g", g.cell), q += num;
  if (withOrigin) std::snprintf(num, sizeof num, " %.17g %.17g", g.ox, g.oy), q += num;
  q += "\n";
  for (float v : g.h) std::snprintf(num, sizeof num, "%.9g ", double(v)), q += num;
  return q + "\n";
}

HeightSurfaceRef surfaceOf(const Grid& g) {
  HeightSurfaceRef s = newHeightSurface(g.cols, g.rows, g.ox, g.oy, g.cell);
  setSurfaceHeights(*s, int64_t(g.h.size()), g.h.data());
  return s;
}

// The texels of a texture's channel as 10-bit integers, drawn through a program of the test's own
// that splits each into two bytes.
std::vector<int> tenBitChannel(Renderer3D& r, const GpuTexture& tex, int channel) {
  // Built on the first call and reused afterwards, so a GL context must be current before this
  // function is called.
  static GpuShader prog;
  if (!prog)
    prog = gpuNewShader(R"(#version 330 core
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  gl_Position = vec4(p, 0.0, 1.0);
}
)",
                        R"(#version 330 core
uniform sampler2D uTex;
uniform int uChannel;
out vec4 fragColor;
void main() {
  float v = floor(texelFetch(uTex, ivec2(gl_FragCoord.xy), 0)[uChannel] * 1023.0 + 0.5);
  fragColor = vec4(floor(v / 256.0) / 255.0, mod(v, 256.0) / 255.0, 0.0, 1.0);
}
)");
  // One pixel per texel. A 10-bit code does not fit an 8-bit channel, so red carries the high part
  // and green the low byte: code 700 is written as 2 and 188, and 2 * 256 + 188 gives 700 again.
  GpuTarget t = gpuNewTarget(tex->width, tex->height, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(t, clearColor(0, 0, 0, 0, false));
  gpuUseShader(prog);
  gpuBindTexture(tex, 0);
  gpuSetUniformInt(prog, "uTex", 0);
  gpuSetUniformInt(prog, "uChannel", channel);
  // The vertex shader makes its positions from gl_VertexID: (-1, -1), (3, -1) and (-1, 3), one
  // triangle that covers the whole target.
  gpuDraw(r.fullscreenMesh, PrimitiveKind::triangles, 0, 3);
  gpuEndTarget(nullptr);
  ViewPixels px = readPixels(t);
  gpuDestroyTarget(t);
  std::vector<int> out;
  for (int y = 0; y < tex->height; ++y)
    for (int x = 0; x < tex->width; ++x) out.push_back(px.at(x, y)[0] * 256 + px.at(x, y)[1]);
  return out;
}

TEST(TerrainPrograms, PassTheReferenceCompilerAndTheDriver) {
  // The validator used below comes from these packages, so without them the test stops here.
  ASSERT_EQ(testsupport::runTool({"bash", MIRSEL_SOURCE_DIR "/scripts/ensure-packages.sh",
                                  MIRSEL_SOURCE_DIR "/scripts/test-packages.txt"}),
            0);
  std::vector<ProgramSource> sources;
  for (const ProgramSource& p : terrainProgramSources()) sources.push_back(p);
  for (const ProgramSource& p : lineProgramSources()) sources.push_back(p);
  for (const ProgramSource& p : sources) {
    SCOPED_TRACE(p.name);
    // The endings .vert and .frag tell the validator which stage a file holds.
    std::string vert = testsupport::scratchPath(std::string(p.name) + ".vert");
    std::string frag = testsupport::scratchPath(std::string(p.name) + ".frag");
    ASSERT_TRUE(testsupport::writeFile(vert, withHeightInclude(p.vertex)));
    ASSERT_TRUE(testsupport::writeFile(frag, withHeightInclude(p.fragment)));
    std::string out;
    // With -l the two stages are also linked, so outputs and inputs that do not match are found as
    // well as errors within one stage.
    EXPECT_EQ(testsupport::runTool({"glslangValidator", "-l", vert, frag}, out), 0) << out;
    std::remove(vert.c_str());
    std::remove(frag.c_str());
  }
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  // The second half: building the renderer compiles the programs with the real driver, and a
  // missing one shows as an empty reference.
  EXPECT_TRUE(r->blockProg && r->normalProg && r->classifyProg && r->floorProg);
  EXPECT_TRUE(r->raisedLineProg && r->arrowProg);
}

TEST(TerrainGl, NormalTextureEqualsNumpy) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  Grid g = fixtureGrid();
  HeightSurfaceRef s = surfaceOf(g);
  // This call also fills the normal texture, so it has to run before the texture is read.
  ASSERT_TRUE(updateBlockClasses(*r, *s, surfaceParams(*s, nullptr, false, 0, 1, false, 0, false, 0, nullptr)));
  std::vector<int> channels[3];
  for (int k = 0; k < 3; ++k) channels[k] = tenBitChannel(*r, s->normalTex, k);
  auto want = testsupport::askOracle(kOracle, "normals", gridQuestion(g, true, false), "terrain-normals.txt");
  int steep = 0;
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.cols; ++x) {
      for (int k = 0; k < 3; ++k) {
        std::string key = "n." + std::to_string(x) + "." + std::to_string(y) + "." + std::to_string(k);
        // Looking up a missing name would quietly give 0, so its presence is checked first.
        ASSERT_TRUE(want.count(key)) << key;
        // Within 1/511 of a component: one step of the 10-bit code.
        EXPECT_NEAR(channels[k][size_t(y) * g.cols + x], want[key], 1) << key;
      }
      // The limit is 512 + 511 * 0.55, about 793. A z code below it means a normal with z under
      // about 0.55, a face steeper than about 57 degrees.
      if (want["n." + std::to_string(x) + "." + std::to_string(y) + ".2"] < 512 + 511 * 0.55) steep += 1;
    }
  EXPECT_GT(steep, 20);  // the fixture has steep faces, where the wide fit is used
  releaseSurfaceGpu(*s);
}

void checkClassCodes(Renderer3D& r, const Grid& g, HeightSurface& s, const SurfaceParams& p,
                     const char* stem) {
  // A failed ASSERT leaves just this helper; the test that called it goes on.
  ASSERT_TRUE(updateBlockClasses(r, s, p));
  std::vector<uint8_t> px(size_t(s.blocksX) * s.blocksY * 4);
  gpuReadTargetPixels(s.classTarget, 0, 0, s.blocksX, s.blocksY, px.data());
  char cls[128];
  // The oracle gets the same limits and flat flag as the shader, with enough digits for the floats
  // to arrive unchanged.
  std::snprintf(cls, sizeof cls, "class %.9g %.9g %d\n", double(p.classLo), double(p.classHi), p.classFlat ? 1 : 0);
  auto want = testsupport::askOracle(kOracle, "classes", gridQuestion(g, false, false) + cls, stem);
  int mixed = 0, coded = 0;
  for (int by = 0; by < s.blocksY; ++by)
    for (int bx = 0; bx < s.blocksX; ++bx) {
      const uint8_t* t = &px[(size_t(by) * s.blocksX + bx) * 4];
      std::string key = "c." + std::to_string(bx) + "." + std::to_string(by) + ".";
      for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(want.count(key + std::to_string(k))) << key;
        // The first three channels may differ by one step of rounding, while the fourth is a flag
        // and has to agree exactly as zero or not zero.
        EXPECT_NEAR(t[k], want[key + std::to_string(k)], 1) << key << k;
        coded += t[k] > 0;
      }
      EXPECT_EQ(t[3] != 0, want[key + "3"] == 1) << key << "mixed";
      mixed += t[3] != 0;
    }
  // Guards against a fixture, or a pass, that yields nothing but zeros, in which case the
  // comparison above would say little.
  EXPECT_GT(mixed, 0);
  EXPECT_GT(coded, 0);
}

TEST(TerrainGl, BlockCodesEqualNumpy) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  Grid g = fixtureGrid();
  HeightSurfaceRef s = surfaceOf(g);
  SCOPED_TRACE("holes cut to the bottom");
  checkClassCodes(*r, g, *s, surfaceParams(*s, nullptr, false, 0, 1, true, 0, false, 0, nullptr), "classes-holes.txt");
  // Both traces stay in force to the end of the test, so a failure from here on names the two of
  // them.
  SCOPED_TRACE("the zero plane");
  // The same surface with other parameters: the codes must be made anew, since those of the holes
  // would not match this question.
  checkClassCodes(*r, g, *s, surfaceParams(*s, nullptr, false, 0, 1, false, 0, true, 0, nullptr), "classes-plane.txt");
  // Read back through the asynchronous path, the table holds the same bytes.
  collectBlockClasses(*s, true, false);
  std::vector<uint8_t> px(size_t(s->blocksX) * s->blocksY * 4);
  gpuReadTargetPixels(s->classTarget, 0, 0, s->blocksX, s->blocksY, px.data());
  // The collecting call above has to bring in the whole table; a block still pending would hold an
  // old class.
  EXPECT_EQ(s->pendingBlocks, 0);
  for (size_t b = 0; b < s->blockClass.size(); ++b) {
    EXPECT_EQ(s->blockClass[b][0], px[b * 4]);
    EXPECT_EQ(s->blockClass[b][2], px[b * 4 + 2]);
    // The table does not keep the flag byte as it is: any non-zero value becomes kBlockMixed and
    // zero becomes kBlockWhole.
    EXPECT_EQ(s->blockClass[b][3], px[b * 4 + 3] ? kBlockMixed : kBlockWhole);
  }
  releaseSurfaceGpu(*s);
}

constexpr int32_t kW = 320, kH = 240;
const std::array<float, 4> kKey{1, 0, 1, 1};  // magenta: no terrain colour

void aimCamera(Renderer3D& r, Vec3 target, double distance, double yaw, double pitch) {
  // Starts from a default camera, so nothing set for an earlier view remains.
  r.camera = OrbitCamera{};
  r.camera.target = target;
  r.camera.distance = distance;
  r.camera.yaw = yaw;
  r.camera.pitch = pitch;
  r.camera.viewWidth = kW, r.camera.viewHeight = kH, r.camera.aspect = double(kW) / kH;
  setViewSize(r, kW, kH);
}

GpuTarget newSceneTarget() { return gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true); }

// An exact match, so a pixel blended with even a little terrain colour no longer counts as
// background. Alpha is ignored.
bool isKey(const uint8_t* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }

TEST(TerrainGl, DepthsThroughAPerspectiveCameraEqualARayCast) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  Grid g = fixtureGrid();
  HeightSurfaceRef s = surfaceOf(g);
  // The grid measures 20 x 18 mm, so the camera looks at its middle.
  aimCamera(*r, {g.ox + 10, g.oy + 9, 2}, 32, -0.5, 0.7);
  GpuTarget t = newSceneTarget();
  gpuBeginTarget(t, clearColor(kKey[0], kKey[1], kKey[2], 1, true));
  TopPass pass;
  pass.useDistance = false;  // full detail: two triangles a cell
  drawTerrainTop(*r, *s, pass);
  gpuEndTarget(nullptr);
  writePng(readPixels(t), testsupport::scratchPath("terrain-depth.png"));
  std::string q = gridQuestion(g, true, true) + "vp";
  char num[64];
  // Nine digits carry the float matrix over exactly; a rounded one would shift the rays against
  // the drawn picture.
  for (float v : r->viewProj.m) std::snprintf(num, sizeof num, " %.9g", double(v)), q += num;
  q += "\nview " + std::to_string(kW) + " " + std::to_string(kH) + "\n";
  // Thirty probes, with x from 70 to 250 and y from 50 to 182, inside the 320 x 240 view.
  std::vector<std::pair<int, int>> probes;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i) probes.push_back({70 + i * 36, 50 + j * 33});
  for (size_t k = 0; k < probes.size(); ++k)
    q += "probe p" + std::to_string(k) + " " + std::to_string(probes[k].first) + " " + std::to_string(probes[k].second) + "\n";
  auto want = testsupport::askOracle(kOracle, "depths", q, "terrain-depths.txt");
  int hits = 0;
  for (size_t k = 0; k < probes.size(); ++k) {
    std::string name = "p" + std::to_string(k);
    ASSERT_TRUE(want.count(name)) << name;
    float got = gpuReadDepthAt(t, probes[k].first, probes[k].second);
    EXPECT_NEAR(got, want[name], 1e-5) << name << " at " << probes[k].first << ", " << probes[k].second;
    // Depth 1 is the cleared background, so anything less is a hit. At least 21 of the 30 probes
    // must hit, or the test would mostly compare empty pixels.
    hits += want[name] < 1;
  }
  EXPECT_GT(hits, 20);
  gpuDestroyTarget(t);
  releaseSurfaceGpu(*s);
}

// A rolling surface with flat plateaus and terraces, large enough for several distance levels.
Grid rollingGrid(int32_t n) {
  Grid g{n, n, 0.2, 0, 0, {}};
  g.h.resize(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The grid of 513 cells is 102.6 mm wide. The plateau is tested first and so runs through
      // all rows; the terraces rise 0.7 every 6 mm beyond v = 70, and the waves elsewhere stay
      // between 1 and 5.
      double u = x * g.cell, v = y * g.cell, h;
      if (u < 30) h = 5;  // a plateau: its blocks are coarsened by their class
      else if (v > 70) h = std::floor(u / 6) * 0.7;
      else h = 3 + 2 * std::sin(u * 0.15) * std::cos(v * 0.11);
      g.h[size_t(y) * n + x] = float(h);
    }
  return g;
}

// Pixels inside the projection of the surface's top rectangle at both its lowest and highest z.
bool insideFootprint(Renderer3D& r, const Grid& g, double zlo, double zhi, int px, int py) {
  for (double z : {zlo, zhi}) {
    Vec2 c[4];
    // The rectangle runs through the centres of the outermost cells, half a cell inside the grid's
    // edge.
    double x0 = g.ox + 0.5 * g.cell, x1 = g.ox + (g.cols - 0.5) * g.cell;
    double y0 = g.oy + 0.5 * g.cell, y1 = g.oy + (g.rows - 0.5) * g.cell;
    const Vec3 corners[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    for (int i = 0; i < 4; ++i) {
      Vec2 s = projectToScreen(r.camera, corners[i]);
      // Screen y counts down from the top and pixel rows count up from the bottom, hence the flip.
      c[i] = {s.x, kH - s.y};
    }
    double sign = 0;
    for (int i = 0; i < 4; ++i) {
      Vec2 a = c[i], b = c[(i + 1) % 4];
      // The cross product equals the edge length times the distance of the pixel's centre from the
      // edge. For an edge 100 pixels long, e = 250 means 2.5 pixels, which is below 3 * 100 and is
      // refused.
      double e = (b.x - a.x) * (py + 0.5 - a.y) - (b.y - a.y) * (px + 0.5 - a.x);
      double len = std::hypot(b.x - a.x, b.y - a.y);
      // The corners may run either way round on the screen, so the first edge sets the sign that
      // the other three must share.
      if (sign == 0) sign = e > 0 ? 1 : -1;
      if (e * sign < 3 * len) return false;  // at least 3 pixels inside every edge
    }
  }
  return true;
}

TEST(TerrainGl, LevelsAndClassesLeaveNoCracks) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  Grid g = rollingGrid(513);
  HeightSurfaceRef s = surfaceOf(g);
  aimCamera(*r, {51, 51, 3}, 120, -0.4, 0.55);
  GpuTarget t = newSceneTarget();
  // Frames until the classes have come home, then the picture.
  for (int frame = 0; frame < 12; ++frame) {
    gpuBeginTarget(t, clearColor(kKey[0], kKey[1], kKey[2], 1, true));
    TopPass top;
    drawTerrainTop(*r, *s, top);
    StockPass sides;
    sides.bottomZ = -1;
    // The walls belong to the picture too: without them the view past the surface's edge could
    // show the key colour where there is no crack.
    drawTerrainSides(*r, *s, sides);
    gpuEndTarget(nullptr);
    gpuFinish();
    // Classes come back some frames after they are asked for, and a later frame draws with them.
    // At least three frames are drawn; if twelve are not enough, the check below the loop fails.
    if (s->pendingBlocks == 0 && s->readbacks.empty() && frame > 1) break;
  }
  ASSERT_EQ(s->pendingBlocks, 0);
  ASSERT_TRUE(s->fragShaded);
  const TerrainFrameCounts& n = s->counts;
  // These counts prove that the picture contains what could crack: blocks of different steps,
  // blocks simplified by their class, and the fans that were drawn.
  EXPECT_LT(n.finestStep, n.coarsestStep) << "the view should mix levels";
  EXPECT_GT(n.blocksSimplified, 0);
  EXPECT_GT(s->fanLists[0].count + s->fanLists[1].count + s->fanLists[2].count, 0);
  ViewPixels px = readPixels(t);
  writePng(px, testsupport::scratchPath("terrain-levels.png"));
  int inside = 0, cracks = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (insideFootprint(*r, g, -1, 8, x, y)) {
        inside += 1;
        if (isKey(px.at(x, y))) {
          // Reports the first five places and merely counts the rest, so a wide crack does not
          // flood the log.
          if (cracks < 5) ADD_FAILURE() << "key colour at " << x << ", " << y;
          cracks += 1;
        }
      }
  EXPECT_GT(inside, kW * kH / 4);
  EXPECT_EQ(cracks, 0);
  gpuDestroyTarget(t);
  releaseSurfaceGpu(*s);
}

TEST(TerrainGl, CutThroughHolesShowTheClearColour) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  Grid g{60, 40, 0.5, 0, 0, {}};
  g.h.assign(size_t(g.cols) * g.rows, 3.0f);
  // Two patches: one a hair above the bottom (a hole), one 0.002 above it (material).
  for (int y = 10; y < 30; ++y)
    for (int x = 0; x < g.cols; ++x) {
      // The first patch covers x from 4 to 12 mm and the second from 18 to 26, both with y from 5
      // to 15. With the bottom at 0, the limit for a hole must lie between 0.0005 and 0.002.
      if (x >= 8 && x < 24) g.h[size_t(y) * g.cols + x] = 0.0005f;
      if (x >= 36 && x < 52) g.h[size_t(y) * g.cols + x] = 0.002f;
    }
  HeightSurfaceRef s = surfaceOf(g);
  // Almost straight down, so the thickness around a patch hides next to nothing of it.
  aimCamera(*r, {15, 10, 0}, 60, 0, M_PI / 2 - 0.001);
  GpuTarget t = newSceneTarget();
  // Holes are cut by two routes, and both must give the same result at the three probes.
  for (bool frag : {true, false}) {
    SCOPED_TRACE(frag ? "per fragment" : "per vertex");
    r->hfTuning.frag = frag;
    gpuBeginTarget(t, clearColor(kKey[0], kKey[1], kKey[2], 1, true));
    TopPass top;
    top.cutThrough = true;
    top.bottomZ = 0;
    drawTerrainTop(*r, *s, top);
    gpuEndTarget(nullptr);
    ViewPixels px = readPixels(t);
    writePng(px, testsupport::scratchPath(frag ? "terrain-holes.png" : "terrain-holes-vertex.png"));
    auto pixelAt = [&](double x, double y, double z) {
      // The height matters: in perspective a point at z = 3 lands on another pixel than one at z =
      // 0, so each probe passes the height of what it looks at.
      Vec2 p = projectToScreen(r->camera, {x, y, z});
      return px.at(int(p.x), int(kH - p.y));
    };
    EXPECT_TRUE(isKey(pixelAt(8, 10, 0)));   // the hole's centre
    EXPECT_FALSE(isKey(pixelAt(22, 10, 0)));  // the material patch
    EXPECT_FALSE(isKey(pixelAt(15, 2, 3)));   // the stock top
  }
  gpuDestroyTarget(t);
  releaseSurfaceGpu(*s);
}

TEST(TerrainGl, PictureFromAboveFramesTheSurfaceAndRestoresTheCamera) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  // 100 x 50 mm: one cell a millimetre, each quadrant its own colour.
  HeightSurfaceRef s = newHeightSurface(100, 50, 10, 20, 1);
  std::vector<float> h(100 * 50, 1.0f);
  setSurfaceHeights(*s, int64_t(h.size()), h.data());
  std::vector<uint8_t> rgba(100 * 50 * 4);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      uint8_t* p = &rgba[(size_t(y) * 100 + x) * 4];
      // Red marks the left half and green the lower rows, while blue stays at 20 everywhere as the
      // level to compare with.
      p[0] = x < 50 ? 230 : 20;
      p[1] = y < 25 ? 230 : 20;
      p[2] = 20;
      p[3] = 255;
    }
  setSurfaceColors(*s, int64_t(rgba.size()), rgba.data());
  aimCamera(*r, {5, 6, 7}, 123, 0.3, 0.4);
  // Copies, because drawing the image uses a camera of its own and has to put this one back.
  OrbitCamera before = r->camera;
  Mat4 viewProj = r->viewProj;
  GpuTarget t = gpuNewTarget(100, 50, true, 0, TextureFormat::rgba8, false);
  // The bounds are the surface's own extent, 10 to 110 by 20 to 70, so on a 100 x 50 target one
  // pixel falls on one cell.
  renderTerrainImage(*r, *s, t, false, Bounds{10, 20, 110, 70});
  ViewPixels px = readPixels(t);
  writePng(px, testsupport::scratchPath("terrain-image.png"));
  EXPECT_EQ(r->viewProj.m, viewProj.m);
  EXPECT_EQ(r->camera.distance, before.distance);
  EXPECT_EQ(r->camera.yaw, before.yaw);
  EXPECT_EQ(r->camera.target.z, before.target.z);
  // Pixel (x, y) shows cell (x, y): each quadrant's colour up to its border, every inner pixel drawn.
  for (int y = 1; y < 49; ++y)
    for (int x = 1; x < 99; ++x) {
      const uint8_t* p = px.at(x, y);
      ASSERT_EQ(p[3], 255) << x << ", " << y;
      // Comparing with blue instead of a fixed value allows for shading, which may darken or
      // lighten the colour. The outermost ring of pixels is left out of the loops.
      EXPECT_EQ(p[0] > p[2] + 40, x < 50) << x << ", " << y;
      EXPECT_EQ(p[1] > p[2] + 40, y < 25) << x << ", " << y;
    }
  gpuDestroyTarget(t);
  releaseSurfaceGpu(*s);
}

}  // namespace
}  // namespace terrain_gl_test
}  // namespace mirsel
