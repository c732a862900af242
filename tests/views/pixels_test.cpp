// Pictures drawn for real on Mesa's llvmpipe and read back: a lit box from above and in the iso
// view, whose face colours must equal a numpy evaluation of the stock lighting and whose depths must
// equal GLM's; and a textured quad's orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "geometry/vec.h"
#include "gl_window.h"
#include "support/testsupport.h"
#include "views/batches.h"
#include "views/camera.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

constexpr int32_t kW = 320, kH = 240;

struct Face {
  const char* name;
  Vec3 normal;
  // Three points inside the face, away from its edges.
  Vec3 probes[3];
};

const Bounds3 kBox{{0, 0, 0}, {100, 60, 30}};
const Rgba8 kBase{180, 140, 90, 255};

const Face kTop{"top", {0, 0, 1}, {{50, 30, 30}, {25, 15, 30}, {75, 45, 30}}};
const Face kFront{"front", {0, -1, 0}, {{50, 0, 15}, {20, 0, 8}, {80, 0, 22}}};
const Face kLeft{"left", {-1, 0, 0}, {{0, 30, 15}, {0, 12, 8}, {0, 48, 22}}};

glm::dvec3 toGlm(Vec3 v) { return {v.x, v.y, v.z}; }

struct Reference {
  glm::dmat4 view, proj;
  glm::dvec4 viewport{0, 0, kW, kH};
};

Reference referenceOf(const OrbitCamera& c) {
  Reference r;
  r.view = glm::lookAt(toGlm(cameraEye(c)), toGlm(c.target), toGlm(cameraUp(c)));
  r.proj = glm::perspective(c.fov, c.aspect, cameraNear(c), 20 * c.distance + 1000);
  return r;
}

// Draws the box into a fresh target with the renderer's camera in the named view.
GpuTarget drawLitBox(Renderer3D& r, const char* view) {
  r.camera = OrbitCamera{};
  setNamedView(r.camera, view);
  r.camera.viewWidth = kW, r.camera.viewHeight = kH, r.camera.aspect = double(kW) / kH;
  fitCameraToBox(r.camera, kBox, kW, kH, 20);
  setViewSize(r, kW, kH);
  MeshBatchRef box = newMeshBatch();
  addBox(*box, kBox.min.x, kBox.min.y, kBox.min.z, kBox.max.x, kBox.max.y, kBox.max.z, kBase);
  GpuTarget t = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  gpuBeginTarget(t, clearColor(0, 0, 0, 1, true));
  drawMeshBatch(r, *box, mat4Identity(), 1, true, false, false, false);
  gpuEndTarget(nullptr);
  deleteGpuGeometry(*box);
  return t;
}

void checkFaces(Renderer3D& r, const GpuTarget& t, std::initializer_list<Face> faces) {
  Reference ref = referenceOf(r.camera);
  ViewPixels px = readPixels(t);
  Vec3 eye = cameraEye(r.camera);
  std::string question;
  struct Probe {
    std::string name;
    int32_t x, row;
  };
  std::vector<Probe> probes;
  for (const Face& f : faces)
    for (int i = 0; i < 3; ++i) {
      // The pixel under the probe point, and the point of the face its centre shows.
      Vec2 s = projectToScreen(r.camera, f.probes[i]);
      int32_t x = int32_t(std::floor(s.x)), row = int32_t(std::floor(kH - s.y));
      glm::dvec3 nearP = glm::unProject(glm::dvec3(x + 0.5, row + 0.5, 0), ref.view, ref.proj, ref.viewport);
      glm::dvec3 farP = glm::unProject(glm::dvec3(x + 0.5, row + 0.5, 1), ref.view, ref.proj, ref.viewport);
      glm::dvec3 n = toGlm(f.normal);
      double k = glm::dot(toGlm(f.probes[i]) - nearP, n) / glm::dot(farP - nearP, n);
      glm::dvec3 q = nearP + k * (farP - nearP);
      double wantDepth = glm::project(q, ref.view, ref.proj, ref.viewport).z;
      std::string name = std::string(f.name) + std::to_string(i);
      EXPECT_NEAR(gpuReadDepthAt(t, x, row), wantDepth, 1e-5) << name;
      char line[512];
      std::snprintf(line, sizeof line, "%s %g %g %g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                    name.c_str(), f.normal.x, f.normal.y, f.normal.z, q.x, q.y, q.z, eye.x, eye.y, eye.z,
                    kBase[0] / 255.0, kBase[1] / 255.0, kBase[2] / 255.0, r.lightDir.x, r.lightDir.y, r.lightDir.z);
      question += line;
      probes.push_back({name, x, row});
    }
  auto want = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/views/stock_lighting.py", "colours", question,
                                     "lighting.txt");
  for (const Probe& p : probes) {
    const uint8_t* got = px.at(p.x, p.row);
    for (int c = 0; c < 3; ++c) {
      std::string key = p.name + "." + "rgb"[c];
      ASSERT_TRUE(want.count(key)) << key;
      EXPECT_NEAR(got[c], want[key], 2) << key << " at " << p.x << ", " << p.row;
    }
    EXPECT_EQ(got[3], 255);
  }
}

TEST(Pixels, LitBoxFromTheTop) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  GpuTarget t = drawLitBox(*r, "top");
  writePng(readPixels(t), testsupport::scratchPath("litbox-top.png"));
  checkFaces(*r, t, {kTop});
  // Outside the box the clear colour stays, at the far depth.
  EXPECT_EQ(readPixels(t).at(2, 2)[0], 0);
  EXPECT_EQ(gpuReadDepthAt(t, 2, 2), 1.0f);
  gpuDestroyTarget(t);
}

TEST(Pixels, LitBoxInTheIsoView) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  GpuTarget t = drawLitBox(*r, "iso");
  writePng(readPixels(t), testsupport::scratchPath("litbox-iso.png"));
  checkFaces(*r, t, {kTop, kFront, kLeft});
  gpuDestroyTarget(t);
}

// The texture's first row lies along y1 and its first column along x0.
TEST(Pixels, TexturedQuadOrientation) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  r->camera.ortho = true;
  setNamedView(r->camera, "top");
  r->camera.viewWidth = kW, r->camera.viewHeight = kH, r->camera.aspect = double(kW) / kH;
  Bounds3 quad{{0, 0, 0}, {40, 40, 0}};
  fitCameraToBox(r->camera, quad, kW, kH, 10);
  setViewSize(*r, kW, kH);
  const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255,       // first row: red, green
                              0, 0, 255, 255, 255, 255, 255, 255};  // second row: blue, white
  GpuTexture tex = gpuNewTexture(2, 2, TextureFormat::rgba8, texels, false, true);
  GpuTarget t = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  gpuBeginTarget(t, clearColor(0, 0, 0, 1, true));
  drawTexturedQuad(*r, tex, 0, 0, 40, 40, 0, 1, 0);
  gpuEndTarget(nullptr);
  ViewPixels px = readPixels(t);
  writePng(px, testsupport::scratchPath("quad-top.png"));
  struct Case {
    Vec3 at;
    Rgba8 want;
  } cases[] = {{{10, 30, 0}, {255, 0, 0, 255}},
               {{30, 30, 0}, {0, 255, 0, 255}},
               {{10, 10, 0}, {0, 0, 255, 255}},
               {{30, 10, 0}, {255, 255, 255, 255}}};
  for (const Case& k : cases) {
    Vec2 s = projectToScreen(r->camera, k.at);
    const uint8_t* got = px.at(int32_t(s.x), int32_t(kH - s.y));
    EXPECT_EQ((Rgba8{got[0], got[1], got[2], got[3]}), k.want) << formatVec3(k.at);
  }
  gpuDestroyTexture(tex);
  gpuDestroyTarget(t);
}

// A renderer looking straight down on the 80 x 80 mm square around the origin, orthographically.
void lookDownOn(Renderer3D& r, int32_t size) {
  r.camera = OrbitCamera{};
  r.camera.ortho = true;
  setNamedView(r.camera, "top");
  r.camera.viewWidth = size, r.camera.viewHeight = size, r.camera.aspect = 1;
  fitCameraToBox(r.camera, Bounds3{{-40, -40, 0}, {40, 40, 0}}, size, size, 0);
  setViewSize(r, size, size);
}

// lineProg leaves out what lies under the clip height only while clipping is asked for.
TEST(Pixels, LinesUnderTheClipHeightAreLeftOut) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  const int32_t n = 96;
  lookDownOn(*r, n);
  LineBatchRef lines = newLineBatch();
  addLineSegment(*lines, {-30, 20, 5}, {30, 20, 5}, {255, 0, 0, 255});     // above the clip height
  addLineSegment(*lines, {-30, -20, -5}, {30, -20, -5}, {0, 255, 0, 255});  // below it
  uploadLineBatch(*lines);
  // The target rows of the two lines.
  Vec2 sa = projectToScreen(r->camera, {0, 20, 5}), sb = projectToScreen(r->camera, {0, -20, -5});
  int32_t above = int32_t(n - sa.y), below = int32_t(n - sb.y);
  for (int clip : {1, 0}) {
    SCOPED_TRACE(clip ? "clipped" : "not clipped");
    GpuTarget t = gpuNewTarget(n, n, true, 0, TextureFormat::rgba8, false);
    gpuBeginTarget(t, clearColor(0, 0, 0, 1, true));
    gpuUseShader(r->lineProg);
    gpuSetUniformMat4(r->lineProg, "uVP", r->viewProj);
    gpuSetUniformFloat(r->lineProg, "uDepthBias", 0);
    gpuSetUniformInt(r->lineProg, "uClipBelow", clip);
    gpuSetUniformFloat(r->lineProg, "uClipZ", 0);
    gpuDraw(lines->mesh, PrimitiveKind::lines, 0, int32_t(lines->uploadedCount));
    gpuUnuseShader();
    gpuEndTarget(nullptr);
    ViewPixels px = readPixels(t);
    // Somewhere along each line's row (a one-pixel line may fall on the row next to it).
    auto rowHas = [&](int32_t row, int channel) {
      for (int32_t y = row - 1; y <= row + 1; ++y)
        if (px.at(n / 2, y)[channel] == 255) return true;
      return false;
    };
    EXPECT_TRUE(rowHas(above, 0));
    EXPECT_EQ(rowHas(below, 1), clip == 0);
    gpuDestroyTarget(t);
  }
  gpuDestroyMesh(lines->mesh);
}

// Unlit meshes keep their colour exactly; a translucent one is blended over what is there.
TEST(Pixels, UnlitAndTranslucentMeshes) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  const int32_t n = 64;
  lookDownOn(*r, n);
  MeshBatchRef quad = newMeshBatch();
  addQuad(*quad, {-30, -30, 0}, {30, -30, 0}, {30, 30, 0}, {-30, 30, 0}, {200, 100, 50, 255});
  struct Case {
    double alpha;
    int r, g, b;
  } cases[] = {{1, 200, 100, 50}, {0.5, 100, 50, 25}};
  for (const Case& k : cases) {
    GpuTarget t = gpuNewTarget(n, n, true, 0, TextureFormat::rgba8, false);
    gpuBeginTarget(t, clearColor(0, 0, 0, 1, true));
    gpuSetBlendMode(BlendMode::none);
    drawMeshBatch(*r, *quad, mat4Identity(), k.alpha, false, true, false, false);
    gpuSetBlendMode(BlendMode::none);
    gpuEndTarget(nullptr);
    ViewPixels px = readPixels(t);
    const uint8_t* got = px.at(n / 2, n / 2);
    EXPECT_NEAR(got[0], k.r, 1) << k.alpha;
    EXPECT_NEAR(got[1], k.g, 1) << k.alpha;
    EXPECT_NEAR(got[2], k.b, 1) << k.alpha;
    gpuDestroyTarget(t);
  }
  deleteGpuGeometry(*quad);
}

// The views reach the GPU and the window system only through libraries opened at run time.
TEST(Pixels, TestProgramLinksNoGlOrX11) {
  // The path of this program itself: /proc/self in ldd's own process would name ldd.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string out;
  ASSERT_EQ(testsupport::runTool({"ldd", self}, out), 0) << out;
  EXPECT_EQ(out.find("libGL"), std::string::npos) << out;
  EXPECT_EQ(out.find("libX11"), std::string::npos) << out;
  EXPECT_NE(out.find("libc.so"), std::string::npos) << out;
}

}  // namespace
}  // namespace mirsel
