// What the 3D view keeps between frames: the off-screen scene target and the single-sample target it
// is resolved into, the batches the scene passes fill, the view's two GPU timers, and the keys that
// let the background gradient and the stock block be rebuilt only when what they show has changed.
// One record per process, made by the first ensureView3DTargets. Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "geometry/types.h"
#include "gpu/color.h"
#include "gpu/gpu.h"
#include "views/batches.h"

namespace mirsel {

struct AppContext;

struct View3DResources {
  GpuTarget sceneTarget;  // 4 samples when antialiasing, else single-sample
  GpuTarget viewTarget;   // single-sample: the scene resolved, what the view shows
  int32_t width = 0, height = 0;
  int32_t sampleCount = 0;  // asked for the scene target: 4 or 0
  MeshBatchRef backgroundMesh;
  MeshBatchRef stockBlockMesh;
  MeshBatchRef stockBottomMesh;
  LineBatchRef stockEdgeLines;
  LineBatchRef modelOutlineLines;
  LineBatchRef spindleLine;
  MeshBatchRef modelTabMesh;  // made on first use
  MeshBatchRef otherSideMesh;
  std::string otherSideKey;
  LineBatchRef traceLines;
  std::string traceKey;
  MeshBatchRef laserConeMesh, laserGlowMesh;
  double laserRadius = 0, laserTipZ = 0, laserTopZ = 0;
  LineBatchRef originAxisLines;
  bool axesOnBed = false;
  GpuTimer frameTimer;
  GpuTimer simTimer;
  // minX, minY, maxX, maxY, bottom z, top z + 1e-7 x material; not a number until the first build.
  std::array<double, 6> stockKey;
  std::array<Color, 2> gradientKey{};  // top, bottom
  // What the view target's picture was drawn for: the UI frame, the view's rectangle and the camera's
  // matrix. An idle frame (drawn only because time passed, nothing having asked for it) right after
  // shows that picture again rather than drawing a simulated stock anew: on a software renderer that
  // costs a good part of a second of processor time every few seconds while a machine sits idle.
  int32_t keptFrame = -1;
  Rect keptRect{};
  std::array<float, 16> keptViewProj{};
  View3DResources();
};

// The record, or null before the first ensureView3DTargets.
View3DResources* view3DResources();
// Destroys the record's targets and timers and drops it; the next ensureView3DTargets makes a new
// one. For a GPU backend that goes away (and tests); the program itself keeps the record to exit.
void releaseView3DResources();

// Makes the record on first use and keeps both targets at the view's size and samples. A refused
// multisampled target falls back to one sample and is not tried again until the size changes.
void ensureView3DTargets(int32_t width, int32_t height, bool antialias);
// Refills the background gradient when the colours changed (top over bottom, alpha 255).
void updateBackgroundGradient(Color top, Color bottom);
// Refills the stock block, its bottom face, its edges and the origin axes when the active sheet's
// stock or material changed.
void updateStockBlockMeshes(AppContext& app);

}  // namespace mirsel
