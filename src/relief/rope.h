// The rope generator's settings and drives: what a rope is made of, its drive curves flattened,
// rounded at the corners and measured, and the places where passes of the rope cross with the choice
// of which pass lies on top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"

namespace mirsel {

enum class RopeLink : uint8_t { twistedStrands = 0, component = 1, braided = 2 };
enum class TwistHand : uint8_t { right = 0, left = 1 };
enum class CrossingOrder : uint8_t { alternate = 0, laterOnTop = 1, earlierOnTop = 2 };

// The user's choice at one crossing: applies to the crossing within 0.05 mm of (x, y).
struct CrossingPick {
  double x = 0;
  double y = 0;
  bool laterOver = false;
};

struct RopeParams {
  RopeLink link = RopeLink::twistedStrands;
  double width = 12;
  double height = 6;
  int32_t strands = 3;
  double layLength = 30;
  TwistHand twist = TwistHand::right;
  double grooveDepth = 35;  // percent
  bool roundCorners = true;
  double linkSpacing = 0;
  CrossingOrder crossings = CrossingOrder::alternate;
  double crossingHeight = 150;  // percent of the rope's depth
  std::vector<CrossingPick> picks;
  double baseHeight = 0;
};

RopeParams defaultRopeParams();
std::string ropeLinkLabel(RopeLink value);
std::string twistHandLabel(TwistHand value);
std::string crossingOrderLabel(CrossingOrder value);
Json ropeParamsToJson(const RopeParams& params, const std::vector<Path>& drives);

struct RopeDrive {
  std::vector<Vec2> points;  // a closed drive repeats its first point at the end
  std::vector<double> arcLengths;
  bool closed = false;
  double length = 0;
};

struct RopeCrossing {
  Vec2 point;
  int32_t a = 0;  // drive of the earlier pass
  int32_t b = 0;  // drive of the later pass
  double sA = 0;
  double sB = 0;
  Vec2 dirA;
  Vec2 dirB;
  bool laterOver = false;
  bool picked = false;
};

std::vector<RopeDrive> prepareRopeDrives(const std::vector<Path>& paths, double tol, const RopeParams& params);
Polyline roundPolylineCorners(const Polyline& points, bool closed, double radius, double tol);
std::vector<RopeCrossing> findRopeCrossings(const std::vector<RopeDrive>& drives);
void orderRopeCrossings(std::vector<RopeCrossing>& crossings, const RopeParams& params);
std::vector<RopeCrossing> ropeCrossings(const std::vector<Path>& paths, const RopeParams& params);
// Flips the crossing under a click: the first pick within 0.05 mm, or a new one; the new laterOver.
bool toggleCrossingPick(RopeParams& params, const RopeCrossing& crossing);

}  // namespace mirsel
