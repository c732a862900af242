// The renderer through which every 3D picture is drawn: its compiled GPU programs, the few GPU
// objects they share, the height-field tuning, the orbit camera, the light and the current
// view-projection matrix. The main 3D view keeps one for the program's life; the tool designer's
// preview and the probing illustration make their own. Main thread only, with the graphics context
// current.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "geometry/types.h"
#include "gpu/gpu.h"
#include "views/camera.h"

namespace mirsel {

// The tuning of the height-field terrain (MIRSEL_HF), with its defaults.
struct HfTuning {
  bool frag = true;      // shade per fragment from the cell colour and normal textures
  bool ease = true;      // let the block classes coarsen blocks within tol
  double tol = 0.3;      // pixels of screen error a coarsened block may show
  double dist = 1.0;     // pixels of vertex spacing the distance level allows with classes on
  double off = 2.5;      // toolpath lines lift out of a surface by off x tol pixels
  double eps = 0.002;    // mm under the surface a toolpath line still counts as on it
  bool late = false;     // poll a read-back only from the frame after the one that saw it
  double gap = 0;        // ms between two read-back starts
  int32_t blocks = 2048; // newly pending blocks that start a read-back whatever gap says
  int32_t wait = 4096;   // pending blocks at which a frame waits for the oldest read-back
};

struct Renderer3D {
  Renderer3D() = default;
  Renderer3D(const Renderer3D&) = delete;
  Renderer3D& operator=(const Renderer3D&) = delete;
  // Frees the GPU objects held: the programs, the full-screen and quad meshes and the targets.
  ~Renderer3D();

  bool meshUnderside = false;
  bool depthOnly = false;
  GpuShader lineProg;
  GpuShader raisedLineProg;
  GpuShader arrowProg;
  GpuShader sweepProg;
  GpuShader cutCompositeProg;
  GpuShader cutWallProg;
  GpuTarget countTarget;
  std::array<GpuTarget, 3> exitTargets;
  GpuTarget wallTarget;
  bool wallPass = false;
  GpuMesh fullscreenMesh;
  GpuShader meshProg;
  GpuShader blockProg;
  GpuShader quadProg;
  GpuMesh quadMesh;
  GpuShader normalProg;
  GpuShader classifyProg;
  GpuShader floorProg;
  HfTuning hfTuning;
  OrbitCamera camera;
  Vec3 lightDir{0.40561610125071507, 0.5070201265633938, 0.7605301898450908};
  Mat4 viewProj;  // zeros until the first setViewSize
};

using Renderer3DRef = std::shared_ptr<Renderer3D>;

// Compiles the programs and makes the shared objects; a program that does not compile raises the
// GPU layer's ValueError with the compiler's log, after releasing what was made.
Renderer3DRef newRenderer3D();

// The text that replaces every line "HFHEIGHT" in the height-field programs: the height texture's
// uniforms and heightAt, gradient, wideGradient and surfaceNormal.
extern const char* const hfHeightInclude;
// source with every "HFHEIGHT" replaced by hfHeightInclude.
std::string withHeightInclude(const std::string& source);

// The programs' sources, in the order newRenderer3D compiles them, for the tools that check them.
struct ProgramSource {
  const char* name;
  std::string vertex, fragment;
};
std::array<ProgramSource, 3> renderer3dSources();

}  // namespace mirsel
