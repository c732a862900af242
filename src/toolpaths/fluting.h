// The Fluting operation: the tool follows each chosen vector while its depth rises and falls along
// it, so that the flute tapers in at its start, at its end, at both ends or over its whole length;
// each vector in depth passes, the same ramp shape scaled to every pass.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The ramps of one flute.
struct FluteRampState {
  double rampIn = 0;   // length over which the depth grows from the start
  double rampOut = 0;  // length over which it shrinks towards the end
  double total = 0;    // the flute's length
  bool smooth = false;
};

// The fraction (0 .. 1) of the pass depth reached at distance s along the flute.
double fluteRampFactor(double s, const FluteRampState& ramp);
// The ramps of a flute of the given length as the parameters ask.
FluteRampState fluteRamps(const FlutingParams& params, double total);
// The distances along the flute at which it is cut: its ends, its inner vertices and the ramps.
std::vector<double> fluteSamples(const Polyline& poly, const FluteRampState& ramp);
Toolpath flutingOp(const std::vector<Path>& paths, const Tool& tool, const FlutingParams& params,
                   const OpSetup& setup, const std::string& name);

}  // namespace mirsel
