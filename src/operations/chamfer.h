// The Chamfer operation: an inclined face of a given width and depth cut along the chosen vectors,
// on one side of them, falling towards or away from them. A V-bit's flank sets the angle and usually
// cuts the face in one pass; any other cutter works down the face in passes at the angle asked for.
// The parameter record with its JSON, the pass plan the form shares, and the generator.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct ChamferParams {
  double startDepth = 0;
  double width = 3;
  double depth = 3;
  uint8_t keep = 0;  // 0: the width was set (the depth follows), 1: the depth was set
  double angle = 45;  // degrees from vertical, when the tool does not set it
  CutSide side = CutSide::inside;
  uint8_t slope = 0;  // 0: the face falls towards the vector, 1: away from it
  CutDirection direction = CutDirection::climb;
  double overcut = 0;
  double allowance = 0;
  bool sharpCorners = true;
  RampSettings ramp;
  LeadSettings lead;
  double overlap = 0;
};

// The passes of one tool and one record.
struct ChamferPlan {
  double halfAngle = 0;  // degrees
  bool angleFromTool = false;
  double width = 0;
  double depth = 0;
  double finalDepth = 0;
  int32_t passCount = 0;
  double contactInner = 0, contactOuter = 0;
  std::vector<double> offsets;  // tool axis from the vector, positive towards the face's side
  std::vector<double> depths;   // tip depth below the material top
  bool noReach = false;
  bool pointContact = false;
};

ChamferParams initChamferParams();
Json chamferToJson(const ChamferParams& p);
// Missing keys and values of another kind read as the defaults; kinds and flags are clamped.
ChamferParams chamferFromJson(const Json& node);

// A V-Bit or Engraving tool with an included angle strictly between 0.5 and 179.5 degrees.
bool toolSetsChamferAngle(const Tool& tool);
// Degrees from vertical: half the tool's included angle, or the record's angle held to 1 .. 89.
double chamferHalfAngle(const Tool& tool, const ChamferParams& p);
// (width, depth) of the face, the one not kept following from the other.
std::pair<double, double> chamferSize(const ChamferParams& p, double halfAngle);
void setChamferWidth(ChamferParams& p, double width, double halfAngle);
void setChamferDepth(ChamferParams& p, double depth, double halfAngle);
ChamferPlan chamferPlan(const Tool& tool, const ChamferParams& p);
// The points of a closed polyline from its start (not included) for a length, wrapping at most four times.
Polyline ringPointsToLength(const Polyline& ring, double length);

Toolpath chamferOp(const std::vector<Path>& paths, const Tool& tool, const ChamferParams& params,
                   const OpSetup& setup, const std::string& name);

}  // namespace mirsel
