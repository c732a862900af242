// The renderer's programs checked by the reference GLSL compiler and by the driver, and the
// renderer's life: a compile error part-way, and a release without drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/errors.h"
#include "gl_window.h"
#include "gpu/gpu_recording.h"
#include "support/testsupport.h"
#include "views/renderer3d.h"
#include "views/renderer3d_terrain.h"

namespace mirsel {
namespace {

using testsupport::runTool;
using testsupport::scratchPath;
using testsupport::writeFile;

// A fragment program that calls every function of the height include, so that the compilers check
// it as the terrain programs will use it.
ProgramSource heightIncludeProbe() {
  return {"heightProbe", R"(#version 330 core
void main() { gl_Position = vec4(float(gl_VertexID), 0.0, 0.0, 1.0); }
)",
          R"(#version 330 core
HFHEIGHT
uniform ivec2 uAt;
out vec4 fragColor;
void main() {
  vec3 n = surfaceNormal(uAt, 2);
  fragColor = vec4(n + vec3(wideGradient(uAt, 1), 0.0), heightAt(uAt));
}
)"};
}

std::vector<ProgramSource> allSources() {
  auto list = renderer3dSources();
  std::vector<ProgramSource> out(list.begin(), list.end());
  for (const ProgramSource& p : sweepProgramSources()) out.push_back(p);
  out.push_back(heightIncludeProbe());
  return out;
}

TEST(RendererPrograms, PassTheReferenceCompilerAsGlsl330) {
  ASSERT_EQ(runTool({"bash", MIRSEL_SOURCE_DIR "/scripts/ensure-packages.sh",
                     MIRSEL_SOURCE_DIR "/scripts/test-packages.txt"}),
            0);
  for (const ProgramSource& p : allSources()) {
    SCOPED_TRACE(p.name);
    std::string vert = scratchPath(std::string(p.name) + ".vert");
    std::string frag = scratchPath(std::string(p.name) + ".frag");
    std::string vs = withHeightInclude(p.vertex), fs = withHeightInclude(p.fragment);
    EXPECT_EQ(vs.find("HFHEIGHT"), std::string::npos);
    EXPECT_EQ(fs.find("HFHEIGHT"), std::string::npos);
    EXPECT_EQ(vs.rfind("#version 330 core\n", 0), 0u);
    ASSERT_TRUE(writeFile(vert, vs));
    ASSERT_TRUE(writeFile(frag, fs));
    std::string out;
    EXPECT_EQ(runTool({"glslangValidator", "-l", vert, frag}, out), 0) << out;
    std::remove(vert.c_str());
    std::remove(frag.c_str());
  }
}

TEST(RendererPrograms, CompileOnTheDriverWithTheDefaults) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  EXPECT_TRUE(r->lineProg && r->meshProg && r->quadProg && r->fullscreenMesh);
  EXPECT_TRUE(r->sweepProg && r->cutCompositeProg && r->cutWallProg);
  EXPECT_TRUE(r->wallPass);
  EXPECT_FALSE(r->meshUnderside || r->depthOnly);
  EXPECT_FALSE(r->quadMesh || r->countTarget || r->wallTarget || r->exitTargets[0]);
  EXPECT_EQ(r->camera.distance, 300);
  EXPECT_EQ(r->camera.yaw, -0.6108652381980153);
  EXPECT_EQ(r->camera.fov, 0.6981317007977318);
  EXPECT_NEAR(length(r->lightDir), 1, 1e-15);
  EXPECT_EQ(r->viewProj.m, Mat4{}.m);
  EXPECT_EQ(r->hfTuning.tol, 0.3);
  EXPECT_EQ(r->hfTuning.blocks, 2048);
  ProgramSource probe = heightIncludeProbe();
  EXPECT_TRUE(gpuNewShader(withHeightInclude(probe.vertex), withHeightInclude(probe.fragment)));
}

// The value error of a program that does not compile reaches the caller with its log, and what was
// made before it is released.
TEST(RendererPrograms, CompileErrorReleasesWhatWasMade) {
  // lineProg, raisedLineProg, arrowProg, sweepProg, cutCompositeProg, cutWallProg, then the mesh;
  // meshProg, blockProg, normalProg, classifyProg, floorProg and quadProg after it.
  for (int failing = 1; failing <= 12; ++failing) {
    SCOPED_TRACE("program " + std::to_string(failing));
    RecordingGpu gpu;
    RecordingGpuScope scope(gpu);
    int calls = 0;
    gpu.onNewShader = [&](const std::string&, const std::string&) {
      if (++calls == failing) throw ValueError("Shader compile error:\n0:7(3): error: syntax error");
    };
    try {
      newRenderer3D();
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_NE(std::string(e.what()).find("0:7(3): error: syntax error"), std::string::npos);
    }
    // The full-screen mesh is made after the sixth program; when it was made, it was destroyed, and
    // so was every program compiled before the failing one.
    int made = 0, destroyed = 0, programsMade = 0, programsDestroyed = 0;
    for (const std::string& c : gpu.calls) {
      made += c.rfind("gpuNewMesh(", 0) == 0;
      destroyed += c.rfind("gpuDestroyMesh(", 0) == 0;
      programsMade += c.rfind("gpuNewShader(", 0) == 0;
      programsDestroyed += c.rfind("gpuDestroyShader(", 0) == 0;
    }
    EXPECT_EQ(made, failing <= 6 ? 0 : 1);
    EXPECT_EQ(destroyed, made);
    EXPECT_EQ(programsMade, failing - 1);
    EXPECT_EQ(programsDestroyed, programsMade);
  }
}

TEST(RendererPrograms, ReleasedWithoutDrawingFreesItsObjects) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  Renderer3DRef r = newRenderer3D();
  std::weak_ptr<GpuShaderObj> programs[] = {r->lineProg,      r->raisedLineProg,   r->arrowProg,
                                            r->sweepProg,     r->cutCompositeProg, r->cutWallProg,
                                            r->meshProg,      r->blockProg,        r->normalProg,
                                            r->classifyProg,  r->floorProg,        r->quadProg};
  std::weak_ptr<GpuMeshObj> mesh = r->fullscreenMesh;
  // quadProg's sampler is unit 0, and no program is left current.
  std::vector<std::string> tail(gpu.calls.end() - 3, gpu.calls.end());
  EXPECT_EQ(tail[0], "gpuUseShader(#13)");
  EXPECT_EQ(tail[1], "gpuSetUniformInt(#13, uTex, 0)");
  EXPECT_EQ(tail[2], "gpuUnuseShader()");
  gpu.clear();
  r.reset();
  // Every program is freed with it, so that a renderer made again leaves none of the old ones on the
  // GPU.
  std::vector<std::string> want;
  for (int id : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}) want.push_back("gpuDestroyShader(#" + std::to_string(id) + ")");
  want.push_back("gpuDestroyMesh(#7)");
  EXPECT_EQ(gpu.calls, want);
  for (auto& p : programs) EXPECT_TRUE(p.expired());
  EXPECT_TRUE(mesh.expired());
}

}  // namespace
}  // namespace mirsel
