// Laser Fill: the inside of the closed vectors burnt with parallel lines or with rings that follow
// the outline inwards, the beam off between them; optionally passes at turning angles, a crosshatch,
// flood fill by sections, each shape on its own, a power ramp near the edges and an outline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/segmentgrid.h"
#include "geometry/types.h"
#include "operations/laserparams.h"
#include "toolpaths/clearing.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The working record of one fill.
struct FillCtx {
  ToolpathData* toolpath = nullptr;
  double z = 0;
  bool rampOn = false;
  double power = 0;  // percent
  double rate = 0;
  LaserFillParams params;
  SegmentGrid grid;  // the ramped edges (only when rampOn)
  double edgePower = 0;
};

// One section of a flood fill: hatch lines of one segment each, over neighbouring scan lines.
struct FloodSection {
  std::vector<std::vector<Segment>> lines;
  int64_t lastLine = 0;
  double lo = 0, hi = 0;
};

Toolpath laserFillOp(const std::vector<Path>& paths, const Tool& tool, const LaserFillParams& params,
                     const OpSetup& setup, const std::string& name);

void burnSegment(Vec2 a, Vec2 b, FillCtx& ctx);
// The lines in order, alternating direction when bidirectional.
void emitLines(const std::vector<std::vector<Segment>>& lines, FillCtx& ctx);
std::vector<FloodSection> floodSections(const std::vector<std::vector<Segment>>& lines, double c, double s,
                                        double spacing);
// The power at a point: from the edge power at a ramped edge up to the full power a ramp length away.
double rampPower(double x, double y, const FillCtx& ctx);

}  // namespace mirsel
