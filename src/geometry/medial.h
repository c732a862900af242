// Centre lines of regions: an approximation of the medial axis with, at every point, the radius of
// the largest empty circle there. The outline is sampled evenly, the samples are triangulated, and
// the circumcentres of the triangles inside the region become the nodes; nodes of neighbouring
// triangles are joined unless the shared edge only spans a short stretch of the same outline. Free
// ends reach into sharp corners with radius 0, and short pieces are dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// One sample of a region's outline, before the jitter.
struct BoundarySample {
  Vec2 p;
  int32_t ring = 0;   // index of its ring in the region (rings without samples still count)
  int32_t index = 0;  // position along its ring, from 0 at the ring's first vertex
  bool corner = false;
};

// A centre-line point and its distance to the outline (0 for a node added at a corner).
struct MedialNode {
  double x = 0;
  double y = 0;
  double r = 0;
};

struct MedialEdge {
  int32_t a = 0;
  int32_t b = 0;
};

struct MedialGraph {
  std::vector<MedialNode> nodes;
  std::vector<MedialEdge> edges;
  std::vector<std::vector<int32_t>> adj;  // per node, the indices of its edges in edge order
};

using MedialChain = std::vector<MedialNode>;

// The centre-line graph of a region (non-zero rule). spacing is the outline sampling step (positive;
// anything else gives an empty graph), cornerAngle in degrees, minGap the number of samples along
// one outline below which a shared triangle edge does not join two nodes. The result depends only on
// the arguments. A sample count beyond the 32-bit range raises OverflowError.
MedialGraph medialAxis(const Polygons& region, double spacing, double cornerAngle, int32_t minGap);

// The graph cut into polylines: from every end and junction along runs of degree-2 nodes, then the
// closed loops (each a chain whose first and last nodes are the same node).
std::vector<MedialChain> medialChains(const MedialGraph& graph);

// The samples of every ring of at least 3 points, spacing apart along each edge, vertices first.
std::vector<BoundarySample> sampleBoundary(const Polygons& region, double spacing, double cornerAngle);

// The turn at vertex i of a closed ring in radians: 0 straight on, pi for a reversal, pi / 2 next
// to a zero-length edge.
double turnAngle(const Polyline& ring, int32_t i);

// A turn above cornerAngle degrees that is above 60 degrees or 2.5 times sharper than both
// neighbours' turns.
bool isSharpCorner(const Polyline& ring, int32_t i, double cornerAngle);

}  // namespace mirsel
