// A grid index of a toolpath's straight cutting segments, for the 3D view's questions about the
// point under the pointer: the nearest cut, evenly spaced points along the same run of cuts, and
// how far a point of a run lies from the nearest other pass. Built once per toolpath and never
// updated; it holds copies of the segments.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct CutSegment {
  Vec3 a, b;
  int32_t run = 0;       // the run of consecutive cutting segments it belongs to, from 0
  double startDist = 0;  // XY distance along its run at a
  double len = 0;        // XY length
};

struct CutSample {
  Vec3 p;
  Vec3 dir;         // unit 3D direction of the segment
  double dist = 0;  // distance along the run
};

struct CutIndexData {
  std::vector<CutSegment> segments;
  Vec2 origin;
  double cellSize = 0;
  int32_t cols = 0, rows = 0;
  std::vector<std::vector<int32_t>> cells;  // row by row; indexes into segments
};

using CutIndex = std::shared_ptr<CutIndexData>;

struct CutHit {
  int32_t segment = -1;
  double t = 0;
  double dist = 0;
};

CutIndex buildCutIndex(const ToolpathData& tp);
// The segment nearest (x, y, z) (in the plane unless use3d), or segment -1 and dist = maxDist when
// none is nearer than maxDist.
CutHit nearestCut(const CutIndex& index, double x, double y, double z, double maxDist, bool use3d);
// Points every `step` along the run of the segment, within halfWindow of the point at t on it.
std::vector<CutSample> cutSamples(const CutIndex& index, int32_t segment, double t, double step,
                                  double halfWindow);
// Distance from (x, y) to the nearest pass other than the stretch of `run` around `along`, at
// most radius.
double passGap(const CutIndex& index, double x, double y, int32_t run, double along, double radius);

}  // namespace mirsel
