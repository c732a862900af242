// The contours Laser Cut burns, as it edits and orders them before writing moves: a start point and
// pieces (straight or arc) each ending at a point that carries its power and whether the beam is off
// along it. Positions along a path are lengths from its start. Here too: measuring and splitting,
// the conversion from moves, the cutting order with start points and directions, and the edits made
// before ordering (shared edges burnt once, tabs, perforation).
#pragma once

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "operations/laserparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The end of the piece that arrives at it.
struct CutPoint {
  MoveKind kind = MoveKind::feed;  // MoveKind::feed, MoveKind::arcCw or MoveKind::arcCcw
  double x = 0, y = 0;
  double cx = 0, cy = 0;  // arc centre
  double power = 0;       // percent
  bool off = false;       // the beam is off along this piece
};

// Piece i runs from the end of point i - 1 (from start for i = 0) to point i.
struct CutPath {
  Vec2 start;
  std::vector<CutPoint> points;
};

struct NearestOnCut {
  double position = 0;
  double dist = std::numeric_limits<double>::infinity();
};

// At least two points, the last within 1e-6 of the start.
bool cutPathClosed(const CutPath& path);
// Where piece i starts.
Vec2 cutPieceStart(const CutPath& path, size_t i);

// Every rapid starts a contour; moves before the first rapid and plunges are dropped, and so is a
// feed that ends where the contour already stands. Heights are ignored.
std::vector<CutPath> movesToCutPaths(const std::vector<Move>& moves);

double cutPieceLength(Vec2 from, const CutPoint& point);
double cutPathLength(const CutPath& path);
// The point at fraction t along the piece from `from` to the point (along the arc for arcs).
Vec2 cutPointAt(Vec2 from, const CutPoint& point, double t);
// Break points inserted at the positions (ascending); an arc becomes arcs about the same centre.
void splitCutPath(CutPath& path, const std::vector<double>& positions);
std::vector<double> pieceMidpoints(const CutPath& path);
// The start, then per piece seven inner points of an arc and the piece's end.
Polyline cutPolyline(const CutPath& path);
NearestOnCut nearestOnCutPath(const CutPath& path, Vec2 q);

// Vertices (0 .. count - 1) where a closed path turns by more than 30 degrees.
std::vector<int32_t> cornerIndices(const CutPath& path);
// The closed path started at vertex i (0 < i < count), else an unchanged copy.
CutPath rotateCutPath(const CutPath& path, int32_t i);
CutPath reverseCutPath(const CutPath& path);
// The contours in cutting order from (homeX, homeY), some restarted or reversed as the switches allow.
std::vector<CutPath> orderCutPaths(const std::vector<CutPath>& cuts, const LaserCutParams& params,
                                   double homeX, double homeY);

// A uniform grid index of the straight pieces already burnt.
struct OverlapGrid {
  double cellSize = 2.0;
  double tolerance = 0;
  std::vector<std::pair<Vec2, Vec2>> pieces;
  std::unordered_map<uint64_t, std::vector<int32_t>> cells;
  // Pieces whose box spans too many cells to list: every search looks at them.
  std::vector<int32_t> wide;
};

void addToOverlapGrid(OverlapGrid& grid, Vec2 a, Vec2 b);
// A straight stretch lying within overlapDist of a line of an earlier contour has its beam turned off.
void dropOverlappingLines(std::vector<CutPath>& cuts, double overlapDist);
// The points of hand-placed tabs on the closed vectors they name.
std::vector<Vec2> manualTabPoints(const std::vector<Path>& paths, const std::vector<int32_t>& sourceIds,
                                  const std::vector<TabPosition>& positions);
// Most automatic tabs one shape gets, whatever the count or spacing asks for.
inline constexpr double kMaxTabsPerShape = 100000;
// Tabs on the closed contours: stretches burnt at the tab power, or with the beam off.
void placeCutTabs(std::vector<CutPath>& cuts, const LaserCutParams& params, const std::vector<Vec2>& manualPoints,
                  double snapDistance);
// Dashes: the beam on for cutLength, off for skipLength, from the start of every contour.
void perforateCutPaths(std::vector<CutPath>& cuts, double cutLength, double skipLength);

}  // namespace mirsel
