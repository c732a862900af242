// The toolpaths in the 2D view, drawn not through the Canvas but by the 3D renderer's line pass,
// seen from straight above through an orthographic projection that matches the view exactly, into
// an off-screen multisampled target of the view's size; the Canvas then gets one textured rectangle
// however many moves the job holds. The same pass marks the toolpath move nearest the pointer with
// direction arrows.
#pragma once

#include "gpu/gpu.h"

namespace mirsel {

struct AppContext;

// Draws the toolpath layer; sets the views' toolpathSegments2D and toolpathGpuTime2D. GPU errors
// other than a refused multisampled target propagate.
void drawToolpathsGpu2D(AppContext& app);

// The layer's targets and timer, kept between frames while the view's size stays the same.
struct ToolpathLayer2D {
  GpuTarget multisampled;  // the target drawn into (single-sampled where 4 samples were refused)
  GpuTarget resolved;      // receives the resolved image
  GpuTimer timer;
};
const ToolpathLayer2D& toolpathLayer2D();
// Frees the targets and the timer (at exit, and for tests that start from nothing).
void releaseToolpathLayer2D();

}  // namespace mirsel
