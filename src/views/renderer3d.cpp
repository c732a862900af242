#include "views/renderer3d.h"
#include "views/renderer3d_terrain.h"
#include "views/terrain.h"

namespace mirsel {

namespace {

GpuShader compileProgram(const ProgramSource& source) {
  return gpuNewShader(withHeightInclude(source.vertex), withHeightInclude(source.fragment));
}

// Destroying never throws out of a destructor: a handle of a backend that is gone is left alone.
template <class Handle, class Destroy>
void destroyQuietly(const Handle& handle, Destroy destroy) {
  if (!handle) return;
  try {
    destroy(handle);
  } catch (...) {
  }
}

}  // namespace

Renderer3D::~Renderer3D() {
  for (const GpuShader* p : {&lineProg, &raisedLineProg, &arrowProg, &sweepProg, &cutCompositeProg, &cutWallProg,
                             &meshProg, &blockProg, &normalProg, &classifyProg, &floorProg, &quadProg})
    destroyQuietly(*p, gpuDestroyShader);
  destroyQuietly(fullscreenMesh, gpuDestroyMesh);
  destroyQuietly(quadMesh, gpuDestroyMesh);
  destroyQuietly(countTarget, gpuDestroyTarget);
  for (const GpuTarget& t : exitTargets) destroyQuietly(t, gpuDestroyTarget);
  destroyQuietly(wallTarget, gpuDestroyTarget);
}

Renderer3DRef newRenderer3D() {
  // Made through a shared pointer from the start, so that a compile error part-way releases
  // whatever was made before it.
  auto r = std::make_shared<Renderer3D>();
  const auto sources = renderer3dSources();
  r->lineProg = compileProgram(sources[0]);
  const auto lines = lineProgramSources();
  r->raisedLineProg = compileProgram(lines[0]);
  r->arrowProg = compileProgram(lines[1]);
  const auto sweeps = sweepProgramSources();
  r->sweepProg = compileProgram(sweeps[0]);
  r->cutCompositeProg = compileProgram(sweeps[1]);
  r->cutWallProg = compileProgram(sweeps[2]);
  r->wallPass = true;
  r->fullscreenMesh = gpuNewMesh(0, {}, 0, {}, false);
  r->meshProg = compileProgram(sources[1]);
  const auto terrain = terrainProgramSources();
  r->blockProg = compileProgram(terrain[0]);
  r->normalProg = compileProgram(terrain[1]);
  r->classifyProg = compileProgram(terrain[2]);
  r->floorProg = compileProgram(terrain[3]);
  readHfTuning(r->hfTuning);
  r->quadProg = compileProgram(sources[2]);
  gpuUseShader(r->quadProg);
  gpuSetUniformInt(r->quadProg, "uTex", 0);
  gpuUnuseShader();
  r->camera = OrbitCamera{};
  return r;
}

}  // namespace mirsel
