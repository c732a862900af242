// The block classes of a height surface, computed on the GPU: for every 8 x 8-cell block the error of
// drawing it with every 2nd, 4th and 8th vertex, and whether it holds cells both in and out of a
// class of heights (holes cut through the stock, a relief's zero plane); and the normal of every cell
// for per-fragment shading. Only changed cells are processed; the block results come back through
// asynchronous read-backs a few frames late into the surface's blockClass table.
#pragma once
#include <cstdint>

#include "gpu/gpu.h"
#include "simulation/heightsurface.h"
#include "views/renderer3d.h"

namespace mirsel {

// Runs the normal and class passes when cells changed and starts a read-back when due; false when
// the classes and per-fragment shading are not in force (frag off, an undrawable surface, a GPU that
// cannot draw into the class textures: then frag goes off for the renderer's life). nowNs: the
// monotonic time in nanoseconds, or below 0 to read the clock.
bool updateBlockClasses(Renderer3D& r, HeightSurface& s, const SurfaceParams& params,
                        int64_t nowNs = -1);
// Applies finished read-backs, oldest first; with late a read-back is polled only from the frame
// after the one that first saw it. waitNow waits for the oldest (up to the GPU layer's limit).
void collectBlockClasses(HeightSurface& s, bool waitNow, bool late);
// The class passes of a frame ahead of its drawing, leaving fragShaded alone.
void refreshTerrainClasses(Renderer3D& r, HeightSurface& s, const GpuTexture& heightTex,
                           bool depthMode, double depthNear, double depthFar, bool cutThrough,
                           double bottomZ, bool planeClass, double planeZ, const GpuTexture& floorTex);
void dropBlockReadbacks(HeightSurface& s);

// The monotonic clock in nanoseconds, and milliseconds since a stamp of it.
int64_t monotonicNs();
double elapsedMs(int64_t startNs, int64_t nowNs);

// Whether a read-back may start now: something pending, fewer than three outstanding, and the gap
// rule (unless many blocks wait).
bool readbackDue(const HeightSurface& s, const HfTuning& tuning, int64_t nowNs);

}  // namespace mirsel
