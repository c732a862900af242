// Cutting, splitting and joining paths: the operations behind Smart Cut, Cut, Delete segment, Set
// start point and the join commands. Each takes path values and returns new ones. Positions on a
// path are segment index + fraction, as in crossings.h.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// A path with vertices inserted at its cuts; cuts are the indices of those vertices, ascending.
// (Named apart from the laser's cut paths of the operations.)
struct InsertedCuts {
  Path path;
  std::vector<int32_t> cuts;
};

struct SectionSplit {
  std::vector<Path> kept;
  Path removed;
};

// The cut vertices on either side of a segment, or that none bound it.
struct CutRange {
  int32_t fromVertex = 0;
  int32_t toVertex = 0;
  bool whole = false;
};

// The index of the vertex at segment i, fraction t, inserting one unless the point is a vertex.
int insertVertexAt(Path& path, int segment, double t);
InsertedCuts insertCuts(const Path& path, std::vector<double> positions);
CutRange cutsAround(const std::vector<int32_t>& cuts, int vertexCount, int segment, bool closed);
// The open piece from vertex a to vertex b (the whole loop, opened at a, when a == b on a closed path).
Path subPath(const std::vector<PathVertex>& verts, bool closed, int a, int b);
std::vector<Path> splitAtCuts(const Path& path, const std::vector<double>& positions);
SectionSplit removeSection(const Path& path, const std::vector<double>& positions, Vec2 point);
Path sectionAt(const Path& path, const std::vector<double>& positions, Vec2 point);
std::vector<Path> cutAtVertex(const Path& path, int vertex);
std::vector<Path> deleteSegment(const Path& path, int segment);
Path setStartPoint(const Path& path, int vertex);
// Chains paths whose ends meet within tol in x and y; a chain whose ends meet is closed.
std::vector<Path> joinPaths(const std::vector<Path>& paths, double tol);

}  // namespace mirsel
