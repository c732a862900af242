// The 3D view's resources on the recording GPU: targets remade only on a change of size or samples,
// the fall-back of a refused multisampled target, and the background and stock-block geometry
// rebuilt only when the theme's colours, the stock or its material change.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "forwarding_gpu.h"
#include "gpu/gpu_recording.h"
#include "tools/material.h"
#include "ui/theme.h"
#include "views/view3dresources.h"
#include "views_fixture.h"

namespace mirsel {
namespace view3dresources_test {
namespace {

// Drives the 3D view's resource functions against a GPU that logs its calls, then checks both that
// log and the record view3DResources() returns. Each test installs a GPU scope, then a
// ReleaseResources, and calls ensureView3DTargets first, since the gradient and stock updates fill
// batches that the call makes. Target reuse is judged by counting logged calls. Batch reuse is
// judged by a dirty flag, which the test clears before an update and reads after it.
int countCalls(const std::vector<std::string>& calls, const std::string& op) {
  // The match must start at position 0 and include the bracket, so a name that merely begins with
  // op is not counted with it.
  return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(op + "(", 0) == 0; }));
}

// A GPU that cannot make multisampled targets: it raises, as a driver out of memory would.
class NoMultisampleGpu : public ForwardingGpu {
 public:
  // Refusals are counted here because the throw comes before the call reaches inner, so
  // inner.calls shows no trace of them.
  int refused = 0;
  GpuTarget newTarget(int32_t width, int32_t height, bool withDepth, int32_t samples, TextureFormat colorFormat,
                      bool depthTexture) override {
    if (samples > 0) {
      ++refused;
      throw GpuMemoryError("no room for a multisampled target");
    }
    // Requests with 0 samples pass through and are logged by inner, which lets the tests count the
    // targets that were really made.
    return inner.newTarget(width, height, withDepth, samples, colorFormat, depthTexture);
  }
};

using View3DResourcesTest = viewtest::ViewsFixture;

// Releases the record while the backend that made its handles is still installed: declared after
// the backend's scope.
struct ReleaseResources {
  // A record left over from an earlier test would skip the first-use work that the call counts
  // below rely on.
  ReleaseResources() { EXPECT_EQ(view3DResources(), nullptr); }
  // Locals are destroyed in reverse order, so this runs before the GPU scope declared above it
  // ends.
  ~ReleaseResources() { releaseView3DResources(); }
};

// The steps form one sequence: the targets left by one row are what the next row reuses or
// replaces. Row 3 turns antialiasing off at the same 800 x 600, so both targets are remade and two
// are destroyed, while row 4 repeats it and makes no target calls.
TEST_F(View3DResourcesTest, TargetsFollowSizeAndSamplesOnly) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  ReleaseResources release;
  struct Step {
    int32_t w, h;
    bool antialias;
    int made, destroyed;  // gpuNewTarget and gpuDestroyTarget calls of the step
    // Antialiasing asks for 4 samples, otherwise 0; the view target stays at 0 in both cases.
    int32_t sceneSamples;
  };
  const Step steps[] = {
      {800, 600, true, 2, 0, 4},   // first frame: the record and both targets
      {800, 600, true, 0, 0, 4},   // steady frame
      {800, 600, false, 2, 2, 0},  // antialiasing off
      {800, 600, false, 0, 0, 0},
      {801, 600, false, 2, 2, 0},  // a resize
      {801, 599, true, 2, 2, 4},
      {801, 599, true, 0, 0, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + (s.antialias ? " antialiased" : ""));
    // Emptied before each step so that the counts belong to that step alone.
    gpu.clear();
    ensureView3DTargets(s.w, s.h, s.antialias);
    EXPECT_EQ(countCalls(gpu.calls, "gpuNewTarget"), s.made);
    EXPECT_EQ(countCalls(gpu.calls, "gpuDestroyTarget"), s.destroyed);
    View3DResources* r = view3DResources();
    // An ASSERT, because the lines below dereference the pointer and the test has to stop here if
    // it is null.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sceneTarget->samples, s.sceneSamples);
    EXPECT_EQ(r->viewTarget->samples, 0);
    EXPECT_EQ(r->sceneTarget->width, s.w);
    EXPECT_EQ(r->viewTarget->height, s.h);
    // The record keeps its own size beside the targets' sizes, and the two have to agree after
    // every step.
    EXPECT_EQ(r->width, s.w);
    EXPECT_EQ(r->height, s.h);
  }
}

// Three triangle batches and four line batches exist after the first call, which together account
// for the seven gpuNewMesh calls checked below.
TEST_F(View3DResourcesTest, FirstUseMakesTheRecordsBatchesAndTimers) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  ReleaseResources release;
  ensureView3DTargets(64, 48, false);
  View3DResources* r = view3DResources();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->backgroundMesh && r->stockBlockMesh && r->stockBottomMesh);
  EXPECT_TRUE(r->stockEdgeLines && r->modelOutlineLines && r->spindleLine && r->originAxisLines);
  // These five batches stay null after the first call, so code that uses them cannot take them for
  // granted just because the record exists.
  EXPECT_FALSE(r->modelTabMesh || r->otherSideMesh || r->traceLines || r->laserConeMesh || r->laserGlowMesh);
  EXPECT_EQ(countCalls(gpu.calls, "gpuNewTimer"), 2);
  EXPECT_EQ(countCalls(gpu.calls, "gpuNewMesh"), 7);
  gpu.clear();
  ensureView3DTargets(64, 48, false);
  // A second call with the same size and antialiasing reaches the GPU with no call at all, not
  // even a harmless one.
  EXPECT_TRUE(gpu.calls.empty());
}

// The GPU error must not escape ensureView3DTargets: the refused scene target is replaced by a
// single-sample one and the frame goes on.
TEST_F(View3DResourcesTest, RefusedMultisampleTargetFallsBackOnceUntilTheSizeChanges) {
  NoMultisampleGpu gpu;
  ForwardingGpuScope scope(gpu);
  ReleaseResources release;
  ensureView3DTargets(640, 480, true);
  View3DResources* r = view3DResources();
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->sceneTarget && r->viewTarget);
  EXPECT_EQ(r->sceneTarget->samples, 0);
  // The record holds the 4 samples asked for although the target got 0. Together with the refusal
  // count staying at 1 below, this shows that the outcome is remembered per request and not
  // retried on each frame.
  EXPECT_EQ(r->sampleCount, 4);
  EXPECT_EQ(gpu.refused, 1);
  // One single-sample scene target and the view target; nothing more on the following frames.
  EXPECT_EQ(countCalls(gpu.inner.calls, "gpuNewTarget"), 2);
  // Cleared so that the check after the five frames sees their calls alone.
  gpu.inner.clear();
  for (int frame = 0; frame < 5; ++frame) ensureView3DTargets(640, 480, true);
  EXPECT_EQ(gpu.refused, 1);
  EXPECT_TRUE(gpu.inner.calls.empty());
  // A new size asks again.
  ensureView3DTargets(700, 480, true);
  // The width alone went from 640 to 700, which is enough for one more multisampled attempt and
  // one more refusal.
  EXPECT_EQ(gpu.refused, 2);
  EXPECT_EQ(view3DResources()->sceneTarget->width, 700);
}

// The gradient's colour bytes at the bottom and top corners, and whether the batch was refilled.
struct Gradient {
  Rgba8 bottom, top;
  bool rebuilt;
};
// Needs the record to exist already. It clears the flag, asks for the colours and reports whether
// the update set the flag again, so a call that left the batch alone returns rebuilt as false
// together with the old colours.
Gradient gradientAfter(Color top, Color bottom) {
  MeshBatch& mesh = *view3DResources()->backgroundMesh;
  // Nothing is drawn in these tests, so the flag has to be cleared by hand; otherwise it would
  // still be set from the previous refill.
  mesh.dirty = false;
  updateBackgroundGradient(top, bottom);
  EXPECT_EQ(mesh.vertices.size(), 4u);
  // Two triangles share the diagonal from corner 0 to corner 2, which makes those two opposite
  // corners. That is why one of them can stand for the bottom colour and the other for the top
  // colour.
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  for (const MeshVertex& v : mesh.vertices) {
    // All four corners share one depth just below 1, and x is -1 or 1, so the quad spans the full
    // width.
    EXPECT_FLOAT_EQ(v.z, 0.9999f);
    EXPECT_EQ(std::abs(v.x), 1.0f);
    EXPECT_EQ(v.nz, 1.0f);
  }
  return {mesh.vertices[0].color, mesh.vertices[2].color, mesh.dirty};
}

// The last step goes back to light and expects a rebuild, so the colours are compared with those
// of the latest refill and not with a set of all colours seen before.
TEST_F(View3DResourcesTest, ThemeSwitchRebuildsTheGradientOnce) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  ReleaseResources release;
  ensureView3DTargets(64, 48, false);
  // Both themes are locals that outlive the table, because the steps hold pointers to them.
  const Theme light = lightTheme(), dark = darkTheme();
  struct Step {
    const Theme* theme;
    bool rebuilt;
    Rgba8 top, bottom;
  };
  const Step steps[] = {
      {&light, true, {0xC9, 0xD6, 0xE6, 255}, {0xED, 0xF1, 0xF6, 255}},
      {&light, false, {0xC9, 0xD6, 0xE6, 255}, {0xED, 0xF1, 0xF6, 255}},
      {&dark, true, {0x2A, 0x33, 0x40, 255}, {0x1B, 0x1E, 0x23, 255}},
      {&dark, false, {0x2A, 0x33, 0x40, 255}, {0x1B, 0x1E, 0x23, 255}},
      {&light, true, {0xC9, 0xD6, 0xE6, 255}, {0xED, 0xF1, 0xF6, 255}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.theme->name);
    // The colours are passed top first, while Gradient stores bottom first.
    Gradient g = gradientAfter(s.theme->view3dTop, s.theme->view3dBottom);
    EXPECT_EQ(g.rebuilt, s.rebuilt);
    EXPECT_EQ(g.top, s.top);
    EXPECT_EQ(g.bottom, s.bottom);
  }
  // The colours' own alpha is not used.
  Color seeThrough = rgba(1, 0, 0, 0.25);
  // An alpha of 0.25 goes in and 255 comes out, so the background is opaque whatever the theme
  // says.
  EXPECT_EQ(gradientAfter(seeThrough, seeThrough).top, (Rgba8{255, 0, 0, 255}));
}

// The conversion cuts off instead of rounding, for example 0.5 * 255 = 127.5 gives 127. The vertex
// colours are compared exactly, so a rounding conversion here would miss by one.
Rgba8 skinBytes(MaterialSkin skin) {
  auto c = skinBaseColor(skin);
  return {uint8_t(c[0] * 255.0), uint8_t(c[1] * 255.0), uint8_t(c[2] * 255.0), 255};
}

// The rows run in sequence and each is compared with the one before it: the material goes from
// pine to oak and back, and both changes rebuild.
TEST_F(View3DResourcesTest, StockBlockFollowsTheStockAndItsMaterial) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  ReleaseResources release;
  ensureView3DTargets(64, 48, false);
  View3DResources& r = *view3DResources();
  struct Step {
    const char* name;
    double width, height, thickness;
    Origin origin;
    MaterialSkin skin;
    bool rebuilt;
    // The stock rectangle is given relative to the job's origin. With the origin at the bottom
    // left, a 600 x 300 stock runs from 0 to 600 and 0 to 300; at the top right it runs from -600
    // to 0 and -300 to 0. The top lies at height 0, so bottom is minus the thickness.
    double minX, minY, maxX, maxY, bottom;
    float axis;
  };
  const Step steps[] = {
      {"first frame", 600, 300, 18, Origin::bottomLeft, MaterialSkin::pine, true, 0, 0, 600, 300, -18, 45},
      {"nothing changed", 600, 300, 18, Origin::bottomLeft, MaterialSkin::pine, false, 0, 0, 600, 300, -18, 45},
      {"material alone", 600, 300, 18, Origin::bottomLeft, MaterialSkin::oak, true, 0, 0, 600, 300, -18, 45},
      {"material back", 600, 300, 18, Origin::bottomLeft, MaterialSkin::pine, true, 0, 0, 600, 300, -18, 45},
      {"origin top right", 600, 300, 18, Origin::topRight, MaterialSkin::pine, true, -600, -300, 0, 0, -18, 45},
      {"thicker", 600, 300, 25, Origin::topRight, MaterialSkin::pine, true, -600, -300, 0, 0, -25, 45},
      {"taller than wide", 100, 400, 25, Origin::bottomLeft, MaterialSkin::maple, true, 0, 0, 100, 400, -25, 15},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    doc().job.width = s.width;
    doc().job.height = s.height;
    doc().job.thickness = s.thickness;
    doc().job.origin = s.origin;
    // The job stores its material by name, so the enum value is turned into that name first.
    doc().job.skin = materialSkinName(s.skin);
    // All four flags are cleared together, because the checks below expect the four batches to be
    // refilled together or not at all.
    r.stockBlockMesh->dirty = r.stockBottomMesh->dirty = r.stockEdgeLines->dirty = r.originAxisLines->dirty = false;
    updateStockBlockMeshes(app);
    EXPECT_EQ(r.stockBlockMesh->dirty, s.rebuilt);
    EXPECT_EQ(r.stockBottomMesh->dirty, s.rebuilt);
    EXPECT_EQ(r.stockEdgeLines->dirty, s.rebuilt);
    // The axes are refilled even when the material alone changed, although their length and
    // colours do not depend on it.
    EXPECT_EQ(r.originAxisLines->dirty, s.rebuilt);
    // The box of twelve triangles in the material's colour, at the stock rectangle.
    ASSERT_EQ(r.stockBlockMesh->indices.size(), 36u);
    // The bounds start inside out, so the first vertex replaces all of them.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const MeshVertex& v : r.stockBlockMesh->vertices) {
      EXPECT_EQ(v.color, skinBytes(s.skin));
      minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
      minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
      minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
    }
    // Exact comparison works because the sizes in the table are whole numbers that a float holds
    // without loss.
    EXPECT_EQ(minX, float(s.minX));
    EXPECT_EQ(maxX, float(s.maxX));
    EXPECT_EQ(minY, float(s.minY));
    EXPECT_EQ(maxY, float(s.maxY));
    EXPECT_EQ(minZ, float(s.bottom));
    EXPECT_EQ(maxZ, 0.0f);
    // The bottom face looks down.
    ASSERT_FALSE(r.stockBottomMesh->vertices.empty());
    for (const MeshVertex& v : r.stockBottomMesh->vertices) {
      EXPECT_EQ(v.nz, -1.0f);
      EXPECT_EQ(v.z, float(s.bottom));
    }
    // Twelve edges, and three axes of 15 % of the shorter side.
    ASSERT_EQ(r.stockEdgeLines->vertices.size(), 24u);
    for (const LineVertex& v : r.stockEdgeLines->vertices) EXPECT_EQ(v.color, (Rgba8{90, 80, 70, 255}));
    const std::vector<LineVertex>& axes = r.originAxisLines->vertices;
    // Three lines of two points each; the odd entries are the far ends along x, y and z, coloured
    // red, green and blue.
    ASSERT_EQ(axes.size(), 6u);
    // For the 600 x 300 stock this is 0.15 * 300 = 45, and for 100 x 400 it is 0.15 * 100 = 15.
    // The thickness, 18 or 25, is smaller still but does not count as a side.
    EXPECT_EQ(axes[1].x, s.axis);
    EXPECT_EQ(axes[3].y, s.axis);
    EXPECT_EQ(axes[5].z, s.axis);
    EXPECT_EQ(axes[1].color, (Rgba8{220, 40, 40, 255}));
    EXPECT_EQ(axes[3].color, (Rgba8{40, 170, 60, 255}));
    EXPECT_EQ(axes[5].color, (Rgba8{40, 90, 220, 255}));
  }
}

}  // namespace
}  // namespace view3dresources_test
}  // namespace mirsel
