// The height-field terrain: the tuning read from MIRSEL_HF, the screen scale at a world point, the
// frustum test, and each frame's choice of a vertex step (1, 2, 4 or 8 cells) for every 8 x 8-cell
// block of a HeightSurface, turned into the instance lists that the terrain program draws. Edges
// shared by blocks of different steps agree on their spacing, so no crack opens between them.
// Main thread only, with the graphics context current.
#pragma once
#include <cstdint>
#include <string_view>

#include "geometry/types.h"
#include "gpu/gpu.h"
#include "simulation/heightsurface.h"
#include "views/camera.h"
#include "views/renderer3d.h"

namespace mirsel {

// Sets tuning to the defaults, then applies the comma-separated key=value items of text. A value is
// taken only when the number parser consumes all of it and it is finite.
void parseHfTuning(std::string_view text, HfTuning& tuning);
// The same on the value of MIRSEL_HF (empty when unset).
void readHfTuning(HfTuning& tuning);

// Eighths of a power of two above 1e-5 mm, 0..254; 0 below 1e-5 mm and for a NaN.
int32_t errorCode(double e);

// Screen pixels one millimetre covers at a world point; 1e9 when the scale has no finite answer. A
// point behind the eye of a perspective camera counts as 1e-6 mm away.
double pixelsPerMm(const OrbitCamera& camera, double x, double y, double z);
double pixelsPerMmAtTarget(const OrbitCamera& camera);
// False only when all eight corners lie beyond one plane of the clip volume.
bool boxInFrustum(const Mat4& viewProj, double x0, double y0, double z0, double x1, double y1,
                  double z1);

// Vertices a block side has at a level (9, 5, 3, 2).
inline int32_t levelVertices(int32_t level) { return kSurfaceBlock / (1 << level) + 1; }

// The CPU part of a frame's level selection: levels by distance (or the fixed level), coarsened by
// the block classes when easing, the edge agreement, the instance lists and the frame counts. Reads
// the renderer's camera, view-projection and tuning and the surface's fragShaded and blockClass.
void chooseTerrainLevels(HeightSurface& s, const Renderer3D& r, double zmin, double zmax,
                         bool useDistance, int32_t fixedLevel, bool easing);
// The instance lists and frame counts from the blocks' levels of this frame (blockLevel) and the
// tiles' visibility (tileVisible): each edge takes the spacing both its blocks agree on.
void buildTerrainInstances(HeightSurface& s);
// Whether this frame waits for the oldest read-back: wait or more blocks pending, one outstanding.
bool frameWaitsForClasses(const HeightSurface& s, const HfTuning& tuning);
// Sends the frame's instances, growing the instance buffer by half again when too small.
void uploadTerrainInstances(HeightSurface& s);

// One frame: the block classes (when by distance), chooseTerrainLevels, uploadTerrainInstances.
void selectTerrainLevels(Renderer3D& r, HeightSurface& s, double zmin, double zmax, bool useDistance,
                         int32_t fixedLevel, const SurfaceParams& params, bool allowEase);
void updateTerrainLevels(Renderer3D& r, HeightSurface& s, const GpuTexture& heightTex, bool depthMode,
                         double depthNear, double depthFar, bool cutThrough, double bottomZ,
                         bool useDistance, int32_t fixedLevel, bool planeClass, double planeZ,
                         bool allowEase, const GpuTexture& floorTex);
// The grid-block and fan-block lists, with blockProg made current and set up by the caller.
void drawTerrainInstances(Renderer3D& r, HeightSurface& s);

}  // namespace mirsel
