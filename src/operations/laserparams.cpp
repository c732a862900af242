/*
 * Holds the small rules the laser generators share and the conversion of their settings to and
 * from JSON. The shared helpers turn a possibly missing tool into usable numbers and add a rapid
 * only where the beam really has to jump. Each settings type has a writer and a reader that must
 * agree on key names, since a key only one of them knows is lost on a round trip. The readers fill
 * whatever is absent with fallbacks, and the generators still apply limits of their own.
 */
#include "operations/laserparams.h"

#include <algorithm>
#include <cmath>

#include "base/jsontree.h"
#include "geometry/vec.h"
#include "operations/laser_internal.h"
#include "toolpaths/paramjson.h"

namespace mirsel {

// With the top at 0, a focal length of 50 and an offset of -2 the height is 48. Without a tool
// only the top and the offset count.
double laserBurnHeight(const Tool& tool, const OpSetup& setup, double zOffset) {
  return setup.materialTop + (tool ? tool->focalLength : 0.0) + zOffset;
}

double laserPower(const Tool& tool) {
  const double p = tool ? tool->power : 0.0;
  return p >= 0 ? std::min(p, 100.0) : 0.0;  // NaN too
}

// The tool's stepover serves as the interval. Keeping it above zero matters because the fill
// divides by it and insets each ring by it. NaN fails the comparison and also gives 0.01.
double laserLineInterval(const Tool& tool) {
  const double s = tool ? tool->stepover : 0.0;
  return s > 0.01 ? s : 0.01;
}

void laserMoveTo(ToolpathData& tp, double x, double y, double z) {
  if (!tp.moves.empty()) {
    // The last move is compared whatever its kind, so a feed that ends where the next begins
    // continues without a rapid between them. An empty toolpath has no known position and always
    // gets one.
    const Move& m = tp.moves.back();
    if (std::hypot(m.x - x, m.y - y) <= 1e-9 && std::abs(m.z - z) <= 1e-9) return;
  }
  rapidMove(tp, x, y, z);
}

// The starting values are the member defaults of the struct, as in the two functions below.
LaserCutParams initLaserCutParams() {
  return LaserCutParams{};
}

LaserFillParams initLaserFillParams() {
  return LaserFillParams{};
}

LaserPictureParams initLaserPictureParams() {
  return LaserPictureParams{};
}

Json laserCutToJson(const LaserCutParams& p) {
  Json o = Json::object();
  // Enums are stored as their numbers, so reordering the enumerators would change the meaning of
  // saved settings.
  o["side"] = static_cast<int32_t>(p.side);
  o["direction"] = static_cast<int32_t>(p.direction);
  o["passes"] = p.passes;
  o["zOffset"] = p.zOffset;
  o["simDepth"] = p.simDepth;
  o["wobble"] = p.wobble;
  o["wobbleStep"] = p.wobbleStep;
  o["wobbleSize"] = p.wobbleSize;
  o["perforate"] = p.perforate;
  o["perfCut"] = p.perfCut;
  o["perfSkip"] = p.perfSkip;
  o["tabs"] = p.tabs;
  o["tabSize"] = p.tabSize;
  o["tabCount"] = p.tabCount;
  o["tabsBySpacing"] = p.tabsBySpacing;
  o["tabSpacing"] = p.tabSpacing;
  o["tabCountMax"] = p.tabCountMax;
  o["tabPower"] = p.tabPower;
  o["skipInnerTabs"] = p.skipInnerTabs;
  o["manualTabs"] = p.manualTabs;
  // Each hand-placed tab belongs to a vector by id; the reader below takes an id and a position t
  // from every entry.
  o["tabPositions"] = tabPositionsToJson(p.tabPositions);
  o["innerFirst"] = p.innerFirst;
  o["shortestTravel"] = p.shortestTravel;
  o["allowReverse"] = p.allowReverse;
  o["bestStart"] = p.bestStart;
  o["startAtCorner"] = p.startAtCorner;
  o["removeOverlaps"] = p.removeOverlaps;
  o["overlapDist"] = p.overlapDist;
  return o;
}

LaserCutParams laserCutFromJson(const Json& node) {
  LaserCutParams p;
  // A node that is not an object gives the struct's defaults, while a single absent key gives the
  // fallback written on its line. A changed default therefore has to be changed in both places.
  if (!node.is_object()) return p;
  // The number before the fallback is the enum's upper limit, which has to grow when an enumerator
  // is added.
  p.side = clampedEnum<CutSide>(node, "side", 2, CutSide::onLine);
  p.direction = clampedEnum<CutDirection>(node, "direction", 1, CutDirection::climb);
  p.passes = atLeastOne(node, "passes", 1);
  p.zOffset = jsonNumber(node, "zOffset", 0);
  // Zero has a meaning here: laserCutOp then takes the full material thickness as the burn depth.
  p.simDepth = jsonNumber(node, "simDepth", 0);
  p.wobble = jsonBool(node, "wobble", false);
  // Step and size are used only when both are above zero; otherwise laserCutOp leaves the contours
  // plain even with wobble on.
  p.wobbleStep = jsonNumber(node, "wobbleStep", 0.05);
  p.wobbleSize = jsonNumber(node, "wobbleSize", 0.1);
  p.perforate = jsonBool(node, "perforate", false);
  p.perfCut = jsonNumber(node, "perfCut", 1.0);
  p.perfSkip = jsonNumber(node, "perfSkip", 1.0);
  p.tabs = jsonBool(node, "tabs", false);
  p.tabSize = jsonNumber(node, "tabSize", 0.5);
  p.tabCount = atLeastOne(node, "tabCount", 4);
  p.tabsBySpacing = jsonBool(node, "tabsBySpacing", false);
  p.tabSpacing = jsonNumber(node, "tabSpacing", 50.0);
  p.tabCountMax = atLeastOne(node, "tabCountMax", 10);
  p.tabPower = jsonNumber(node, "tabPower", 0);
  p.skipInnerTabs = jsonBool(node, "skipInnerTabs", false);
  p.manualTabs = jsonBool(node, "manualTabs", false);
  // An absent key or one that is not an array leaves the list empty. Entries keep their order, and
  // a missing id or t reads as 0.
  if (const Json* positions = jsonGet(node, "tabPositions"); positions && positions->is_array())
    for (const Json& e : *positions) p.tabPositions.push_back({jsonInt(e, "id", 0), jsonNumber(e, "t", 0)});
  p.innerFirst = jsonBool(node, "innerFirst", true);
  p.shortestTravel = jsonBool(node, "shortestTravel", true);
  p.allowReverse = jsonBool(node, "allowReverse", false);
  p.bestStart = jsonBool(node, "bestStart", false);
  p.startAtCorner = jsonBool(node, "startAtCorner", false);
  p.removeOverlaps = jsonBool(node, "removeOverlaps", false);
  // A distance of zero or less turns the overlap removal off, whatever the flag above says.
  p.overlapDist = jsonNumber(node, "overlapDist", 0.025);
  return p;
}

Json laserFillToJson(const LaserFillParams& p) {
  Json o = Json::object();
  o["angle"] = p.angle;
  o["bidirectional"] = p.bidirectional;
  o["crosshatch"] = p.crosshatch;
  o["outline"] = p.outline;
  o["zOffset"] = p.zOffset;
  o["simDepth"] = p.simDepth;
  // Stored as a number like the cut's enums, so the same care with their order applies.
  o["pattern"] = static_cast<int32_t>(p.pattern);
  o["passes"] = p.passes;
  o["angleStep"] = p.angleStep;
  o["eachShape"] = p.eachShape;
  o["floodFill"] = p.floodFill;
  o["rampLength"] = p.rampLength;
  o["rampOuter"] = p.rampOuter;
  o["minPower"] = p.minPower;
  return o;
}

LaserFillParams laserFillFromJson(const Json& node) {
  LaserFillParams p;
  if (!node.is_object()) return p;
  // Only the base angle is normalised. The step between passes is kept as entered, since it is
  // multiplied by the pass number first.
  p.angle = normDegrees(jsonNumber(node, "angle", 0));
  p.bidirectional = jsonBool(node, "bidirectional", true);
  p.crosshatch = jsonBool(node, "crosshatch", false);
  p.outline = jsonBool(node, "outline", false);
  p.zOffset = jsonNumber(node, "zOffset", 0);
  // Unlike the cut, the fill uses this depth as it stands, so zero does not mean the full
  // thickness.
  p.simDepth = jsonNumber(node, "simDepth", 0.3);
  p.pattern = clampedEnum<LaserFillPattern>(node, "pattern", 1, LaserFillPattern::lines);
  p.passes = atLeastOne(node, "passes", 1);
  p.angleStep = jsonNumber(node, "angleStep", 0);
  p.eachShape = jsonBool(node, "eachShape", false);
  p.floodFill = jsonBool(node, "floodFill", false);
  // Zero or less switches the ramp off, and then rampOuter and minPower have no effect.
  p.rampLength = jsonNumber(node, "rampLength", 0);
  p.rampOuter = jsonBool(node, "rampOuter", false);
  p.minPower = jsonNumber(node, "minPower", 0);
  return p;
}

Json laserPictureToJson(const LaserPictureParams& p) {
  Json o = Json::object();
  o["minPower"] = p.minPower;
  o["maxPower"] = p.maxPower;
  o["invert"] = p.invert;
  o["gamma"] = p.gamma;
  o["bidirectional"] = p.bidirectional;
  o["skipWhite"] = p.skipWhite;
  o["zOffset"] = p.zOffset;
  o["simDepth"] = p.simDepth;
  return o;
}

LaserPictureParams laserPictureFromJson(const Json& node) {
  LaserPictureParams p;
  if (!node.is_object()) return p;
  // The two powers are read independently and not compared here, so a minimum above the maximum
  // reaches the code that uses them.
  p.minPower = jsonNumber(node, "minPower", 0);
  p.maxPower = jsonNumber(node, "maxPower", 100);
  p.invert = jsonBool(node, "invert", false);
  p.gamma = jsonNumber(node, "gamma", 1.0);
  p.bidirectional = jsonBool(node, "bidirectional", true);
  p.skipWhite = jsonBool(node, "skipWhite", true);
  p.zOffset = jsonNumber(node, "zOffset", 0);
  p.simDepth = jsonNumber(node, "simDepth", 0.3);
  return p;
}

}  // namespace mirsel
