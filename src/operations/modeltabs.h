// Model tabs on computed toolpaths: where a move would take the tool into one of the holding tabs of
// a 3D part, the tool climbs onto the tab's top, runs over it and goes back down after it, its radius
// allowed for; and the tabs whose outer end the toolpath cuts past are counted.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// One tab as the toolpaths see it: its outline from above and the 1 mm strip beyond its outer end,
// both counter-clockwise, and the z of its top.
struct ModelTabZone {
  Polyline footprint;
  double top = 0;
  Polyline endStrip;
};

// A stretch t0..t1 (fractions along a straight move) under the highest tab top over it; minus
// infinity where there is no tab.
struct ZoneSpan {
  double t0 = 0, t1 = 1;
  double top = 0;
};

// A grown ring with the top of its zone and the zone's index.
struct TabRing {
  Polyline ring;
  double top = 0;
  int32_t zone = 0;
};

// The rectangle from p - dir x inward to p + dir x length, width wide, counter-clockwise.
Polyline tabFootprint(Vec2 p, Vec2 dir, double width, double inward, double length);
// The greatest top of the rings that contain p (non-zero rule); minus infinity for none.
double zoneTopAt(const std::vector<TabRing>& rings, Vec2 p);
// The stretches of the straight move a..b under each top; bounds is the box of all ring points.
std::vector<ZoneSpan> zoneSpans(const std::vector<TabRing>& rings, const Bounds& bounds, Vec2 a, Vec2 b);

// Applies the step in place: the moves change only when some move needs a lift; tabOverruns
// becomes the number of tabs whose end strip a cutting move crosses below the tab's top.
void keepModelTabs(ToolpathData& tp, const std::vector<ModelTabZone>& zones);

}  // namespace mirsel
