// The solid of a cutter for the 3D views: its half-section spun about the axis, with the neck and
// the shank above it, the cutting part banded in steel shades that wind like flutes and the neck and
// shank plain grey. Axis z, tip at z = 0, lengths in mm.
#pragma once

#include <cstdint>
#include <vector>

#include "views/batches.h"
#include "tools/tool.h"

namespace mirsel {

// One ring of the solid; consecutive rings bound one band of the surface.
struct CutterRing {
  double radius = 0;
  double height = 0;
  bool fluted = false;
};

struct FluteShading {
  double zScale = 0.5;  // phase per mm of height
  double flutes = 1;
};

// The rings from the tip to the top of the shank.
std::vector<CutterRing> cutterRings(const ToolData& tool);
// The shading of the tool's cutting part.
FluteShading cutterFluteShading(const ToolData& tool);
// Refills the given batch (or a new one when none is given) and returns it; the tool is only read.
MeshBatchRef buildCutterMesh(const ToolData& tool, const MeshBatchRef& batch);
// The steel shade of phase t (only its fractional part matters).
Rgba8 steelShade(double t);
Rgba8 fluteShade(double z, int32_t i, const FluteShading& shading);
// Point i of the 48 around a ring of radius r at height z.
Vec3 cutterRingPoint(double r, double z, int32_t i);

}  // namespace mirsel
