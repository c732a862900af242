// The Moulding record and its JSON, the analysed profile and the corners of a rail.
#include <algorithm>
#include <cmath>

#include "base/jsontree.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "operations/moulding.h"
#include "toolpaths/paramjson.h"

namespace mirsel {

// Stores the moulding settings as JSON and measures the two curves the operation works from. A
// drawn profile is reduced to points counted from its start, with its extremes, side floors and
// level parts; the width, height and depth functions then read that result and give 0 for the size
// of an invalid profile. Rails are examined separately for the corners where their direction
// changes, and the stored corner choices are matched to them by position.
MouldingParams initMouldingParams() { return MouldingParams{}; }

// The keys must match those read in mouldingFromJson. The position is saved as its number, so
// renumbering the enum would change the meaning of saved records. The clearance tool is not among
// the keys and has to be supplied separately after reading.
Json mouldingToJson(const MouldingParams& p) {
  Json o = Json::object();
  o["position"] = static_cast<int32_t>(p.position);
  o["gapAbove"] = p.gapAbove;
  o["gapBelow"] = p.gapBelow;
  o["varyStepover"] = p.varyStepover;
  o["skipFlat"] = p.skipFlat;
  o["useClearance"] = p.useClearance;
  o["machineFlat"] = p.machineFlat;
  o["rampPlunge"] = p.rampPlunge;
  o["rampDistance"] = p.rampDistance;
  o["allowance"] = p.allowance;
  o["sharpCorners"] = p.sharpCorners;
  o["boundaryOffset"] = p.boundaryOffset;
  o["autoBoundary"] = p.autoBoundary;
  Json corners = Json::array();
  for (const MouldingCorner& c : p.corners) {
    Json e = Json::object();
    e["x"] = c.x;
    e["y"] = c.y;
    e["sharp"] = c.sharp;
    corners.push_back(std::move(e));
  }
  o["corners"] = std::move(corners);
  return o;
}

// Starts from the default record and passes its values as fallbacks; a node that is not an object
// gives plain defaults.
MouldingParams mouldingFromJson(const Json& node) {
  MouldingParams p;
  if (!node.is_object()) return p;
  p.position = clampedEnum<MouldingPosition>(node, "position", 1);
  p.gapAbove = jsonNumber(node, "gapAbove", p.gapAbove);
  p.gapBelow = jsonNumber(node, "gapBelow", p.gapBelow);
  p.varyStepover = jsonBool(node, "varyStepover", p.varyStepover);
  p.skipFlat = jsonBool(node, "skipFlat", p.skipFlat);
  p.useClearance = jsonBool(node, "useClearance", p.useClearance);
  p.machineFlat = jsonBool(node, "machineFlat", p.machineFlat);
  p.rampPlunge = jsonBool(node, "rampPlunge", p.rampPlunge);
  p.rampDistance = jsonNumber(node, "rampDistance", p.rampDistance);
  p.allowance = jsonNumber(node, "allowance", p.allowance);
  p.sharpCorners = jsonBool(node, "sharpCorners", p.sharpCorners);
  p.boundaryOffset = jsonNumber(node, "boundaryOffset", p.boundaryOffset);
  p.autoBoundary = jsonBool(node, "autoBoundary", p.autoBoundary);
  const Json* corners = jsonGet(node, "corners");
  // Without a corner array the list stays empty, and cornerIsSharp then answers with the general
  // setting for every corner.
  if (corners && corners->is_array()) {
    for (const Json& e : *corners) {
      MouldingCorner c;
      c.x = jsonNumber(e, "x", 0);
      c.y = jsonNumber(e, "y", 0);
      c.sharp = jsonBool(e, "sharp", false);
      p.corners.push_back(c);
    }
  }
  return p;
}

// The first stored corner within 0.01 decides, so an earlier entry wins over a later duplicate.
// One stored at (10, 10) matches (10.003, 10.004), which is 0.005 away; a corner moved further
// falls back to the general setting.
bool cornerIsSharp(const MouldingParams& p, double x, double y) {
  for (const MouldingCorner& c : p.corners) {
    if (std::hypot(c.x - x, c.y - y) <= 0.01) return c.sharp;
  }
  return p.sharpCorners;
}

// Distances are counted from the first point and mirrored if the curve ends to its left, so x
// values 50, 40, 20 become 0, 10, 30. Fewer than two distinct points leave a profile that
// profileValid rejects.
MouldingProfile mouldingProfile(const Path& profilePath, double tolerance) {
  MouldingProfile prof;
  const Polyline pts = dedupPoints(flattenPath(profilePath, tolerance), 1e-9, false);
  if (pts.size() < 2) return prof;
  const double x0 = pts.front().x;
  const double sign = pts.back().x < x0 ? -1.0 : 1.0;
  prof.points.reserve(pts.size());
  for (Vec2 q : pts) {
    const Vec2 a{(q.x - x0) * sign, q.y};
    prof.points.push_back(a);
    prof.minAcross = std::min(prof.minAcross, a.x);
    prof.maxAcross = std::max(prof.maxAcross, a.x);
    prof.minUp = std::min(prof.minUp, a.y);
    prof.maxUp = std::max(prof.maxUp, a.y);
  }
  const double m = std::max(tolerance, 1e-6);
  for (Vec2 a : prof.points) {
    // A vertical edge puts several points at the same distance across; the lowest of them is that
    // side's floor.
    if (a.x <= prof.minAcross + m) prof.leftFloor = std::min(prof.leftFloor, a.y);
    if (a.x >= prof.maxAcross - m) prof.rightFloor = std::min(prof.rightFloor, a.y);
  }
  for (size_t i = 0; i + 1 < prof.points.size(); ++i) {
    const Vec2 p = prof.points[i], q = prof.points[i + 1];
    const double da = std::fabs(q.x - p.x), du = std::fabs(q.y - p.y);
    // A level part must be longer than the tolerance and nearly horizontal: over 20 across it may
    // rise by about 0.002.
    if (!(da > tolerance) || !(du <= da * 1e-4 + 1e-6)) continue;
    const double level = 0.5 * (p.y + q.y);
    // Parts at the same height are recorded once, because each entry becomes a clearance level of
    // its own.
    const bool known = std::any_of(prof.flatLevels.begin(), prof.flatLevels.end(),
                                   [&](double v) { return std::fabs(v - level) < 1e-4; });
    if (!known) prof.flatLevels.push_back(level);
  }
  return prof;
}

// A purely vertical line has enough points but no width, and is refused too.
bool profileValid(const MouldingProfile& profile) {
  return profile.points.size() >= 2 && profile.maxAcross - profile.minAcross > 1e-6;
}

double profileWidth(const MouldingProfile& profile) {
  return profileValid(profile) ? profile.maxAcross - profile.minAcross : 0;
}

double mouldingProfileHeight(const MouldingProfile& profile) {
  return profileValid(profile) ? profile.maxUp - profile.minUp : 0;
}

// The lower gap is measured to the profile's lowest point, so the height is added to reach the
// top: bottom -20, gap 2 and height 12 give -6.
double profileTopZ(const MouldingProfile& profile, const MouldingParams& p, double materialTop,
                   double materialBottom) {
  if (p.position == MouldingPosition::gapBelow) return materialBottom + p.gapBelow + mouldingProfileHeight(profile);
  return materialTop - p.gapAbove;
}

// Measured down to the profile's lowest point: material top 0, profile top -1 and height 12 give
// 13.
double profileCutDepth(const MouldingProfile& profile, const MouldingParams& p, double materialTop,
                       double materialBottom) {
  return materialTop - (profileTopZ(profile, p, materialTop, materialBottom) - mouldingProfileHeight(profile));
}

// Looks only at vertices where two segments meet, so the ends of an open path give no handle.
std::vector<CornerHandle> cornerHandles(const Path& path) {
  std::vector<CornerHandle> out;
  const int nv = static_cast<int>(path.verts.size());
  const bool closed = path.closed && nv > 2;
  const int segs = segmentCount(path);
  if (nv < 2 || segs <= 0) return out;
  bool clockwise = false;
  if (closed) clockwise = !isCcw(flattenPath(path, 0.05));
  const int first = closed ? 0 : 1;
  const int last = closed ? nv - 1 : nv - 2;
  for (int i = first; i <= last; ++i) {
    // The first vertex of a closed path is entered by the last segment.
    const int before = i == 0 ? segs - 1 : i - 1;
    if (before < 0 || before >= segs || i >= segs) continue;
    const Vec2 tin = tangentAt(path, before, 1.0);
    const Vec2 tout = tangentAt(path, i, 0.0);
    // A tangent this short gives no dependable direction to compare.
    if (lengthSq(tin) < 0.25 || lengthSq(tout) < 0.25) continue;
    if (dot(tin, tout) > 0.9986295347545738) continue;
    CornerHandle h;
    h.pos = path.verts[i].p;
    // A right turn is inside on a counter-clockwise path, and a clockwise one flips the answer. A
    // square's corners are therefore not inside whichever way it is drawn, while the inner corner
    // of a notch is. Open paths count as counter-clockwise.
    h.inside = (cross(tin, tout) <= 0) != clockwise;
    h.tangentIn = tin;
    h.tangentOut = tout;
    out.push_back(h);
  }
  return out;
}

}  // namespace mirsel
