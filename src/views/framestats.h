// The frame statistics the 3D debug overlay shows. The shell, the UI and the 3D view fill them
// during a frame; the overlay only formats them.
#pragma once
#include <cstdint>
#include <string>

namespace mirsel {

struct FrameStats {
  // The driver's texts from gpuInfo at start-up.
  std::string vendor, renderer, version, shadingLanguage;
  double fps = 0;
  double frameMs = 0;
  double uiMs = 0;
  // Handing the frame to the GPU (the draw lists' submission) and presenting it (swap, vsync).
  double endFrameMs = 0;
  double presentMs = 0;
  // The UI batch of the last frame.
  int64_t canvasVertices = 0;
  int64_t canvasBatches = 0;
  // Frames drawn and idle passes of the main loop that drew nothing.
  int64_t frameCount = 0;
  int64_t idlePasses = 0;
  double autosaveMs = 0;
  // The last pass of the main loop drew no frame.
  bool idleFrame = false;
  // What only the views fill: the 3D target's samples, the views' CPU and GPU times, the toolpath
  // lines of the 2D view, the simulation's and the model's terrain counters and the last
  // toolpath calculation.
  int32_t msaaSamples = 0;
  double view2dMs = 0, view3dMs = 0, simMs = 0, gpu3dMs = 0, gpu2dToolpathsMs = 0;
  int64_t toolpathSegments = 0;
  int64_t stockFinestStep = 0, stockCoarsestStep = 0, stockVertices = 0, stockTriangles = 0;
  int64_t stockVisibleTiles = 0, stockTiles = 0;
  int64_t stockBlocksDrawn = 0, stockBlocksSimplified = 0, stockBlocksWaiting = 0;
  bool undersideHidden = false;
  int64_t reliefVisibleTiles = 0, reliefTiles = 0, reliefFinestStep = 0, reliefCoarsestStep = 0;
  int64_t reliefVertices = 0, reliefTriangles = 0;
  int64_t simDone = 0, simTotal = 0;
  int64_t stockCols = 0, stockRows = 0;
  double lastCalcMs = 0;
};

}  // namespace mirsel
