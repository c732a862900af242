// The touch-plate setups and picture sizes the probing tests share: a 10 mm plate with 10 mm
// lips, 55 mm across, probed at 100 mm/min over at most 25 mm, on 18 mm stock with a 6 mm tool.
#pragma once

#include <cstdint>

#include "machineui/probeanim.h"
#include "post/gcodewriter.h"

namespace mirsel::probetest {

inline ProbeSetup setupOf(bool x, bool y, bool z, ProbeCorner corner, CentreMode mode, bool zOnBed) {
  ProbeSetup s;
  s.probeX = x;
  s.probeY = y;
  s.probeZ = z;
  s.probeCorner = corner;
  s.centreMode = mode;
  s.zOnBed = zOnBed;
  s.probePlateX = s.probePlateY = s.probePlateZ = 10;
  s.probeFeed = 100;
  s.probeDistance = 25;
  return s;
}

inline ProbeIllustration sizesFor(bool zOnBed) {
  ProbeIllustration z;
  z.plateLip = 10;
  z.plateSize = 55;
  z.plateThickness = 10;
  z.lipDrop = 15;
  z.toolDiameter = 6;
  z.stockThickness = 18;
  z.zeroOnTop = !zOnBed;
  return z;
}

}  // namespace mirsel::probetest
