// Mesh components: an oriented mesh rasterised into a source grid at a resolution taken from its own
// triangle size, placed on the model lattice through a source link, and wrapped into a "mesh"
// component in mode Merge High. Rasterising reads only the mesh and builds new objects, so it runs on
// the calculation worker; adding the component runs on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "relief/mesh.h"
#include "relief/relief.h"

namespace mirsel {

struct MeshPlacement {
  int32_t w = 0;
  int32_t h = 0;
  int32_t cellX = 0;
  int32_t cellY = 0;
  double ox = 0;
  double oy = 0;
  std::vector<float> heights;
  Mask mask;
  SourceRefPtr ref;  // none when the direct fallback was used
};

// The typical triangle size in mesh units (the mesh's sampleStep when it has one).
double featureSize(const Mesh& mesh, int32_t axis);
double meshSourceCell(const Mesh& mesh, double scale, double largestCell);
double meshFilterWidth(const Mesh& mesh, double cell, int32_t axis);
// Fills the placement's heights and mask (w x h) from rasterizeCoverage's results.
void coverageToField(MeshPlacement& p, const std::vector<float>& coverage, const std::vector<float>& heights,
                     double scale, double offset);
// The mesh (box lower-left corner at world (fx, fy), scale mm per unit, heights from the cut level)
// on the lattice with origin (ax, ay) and the model cell. A source or direct raster beyond the grid
// limits of the model raises OverflowError instead of allocating.
MeshPlacement rasterizeMeshComponent(const Mesh& mesh, double ax, double ay, double modelCell, double scale, double fx,
                                     double fy, double cutLevel);
MeshPlacement rasterizeMeshDirect(const Mesh& mesh, double ax, double ay, double modelCell, double scale, double fx,
                                  double fy, double cutLevel);
// A new "mesh" component with the relief's next id; not added to the relief.
ComponentPtr addMeshComponent(Relief& relief, const MeshPlacement& p, const std::string& name, double fitWidth,
                              double x, double y, double zBase, UpAxis upAxis);

}  // namespace mirsel
