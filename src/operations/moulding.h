// The Moulding operation: a profile drawn as an open vector swept along drive rails. The record and
// its JSON, the profile analysed into (across, up) points, the corners of a rail with their sharp or
// rolled choice, the rail prepared as a guide for passes at any distance across, and the generator
// with its optional clearance tool roughing in levels.
//
// "Across" (u) is the distance from the rail on the profile's side: to the right of an open rail,
// outside a closed one.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

enum class MouldingPosition : uint8_t { gapAbove = 0, gapBelow = 1 };

struct MouldingCorner {
  double x = 0, y = 0;
  bool sharp = false;
};

struct MouldingParams {
  MouldingPosition position = MouldingPosition::gapAbove;
  double gapAbove = 0;
  double gapBelow = 0;
  bool varyStepover = false;
  bool skipFlat = false;
  bool useClearance = false;
  bool machineFlat = false;
  bool rampPlunge = false;
  double rampDistance = 10;
  double allowance = 0.5;
  bool sharpCorners = false;
  double boundaryOffset = 0;
  bool autoBoundary = true;
  std::vector<MouldingCorner> corners;
  Tool clearanceTool;  // set by the calculation, never stored
};

struct MouldingProfile {
  std::vector<Vec2> points;  // (across, up)
  double minAcross = kInf, maxAcross = -kInf, minUp = kInf, maxUp = -kInf;
  double leftFloor = kInf, rightFloor = kInf;
  std::vector<double> flatLevels;

  static constexpr double kInf = std::numeric_limits<double>::infinity();
};

struct CornerHandle {
  Vec2 pos;
  bool inside = false;
  Vec2 tangentIn, tangentOut;
};

MouldingParams initMouldingParams();
Json mouldingToJson(const MouldingParams& p);
MouldingParams mouldingFromJson(const Json& node);

// The sharp flag of the first override within 0.01 of (x, y), else the default.
bool cornerIsSharp(const MouldingParams& p, double x, double y);
MouldingProfile mouldingProfile(const Path& profilePath, double tolerance);
bool profileValid(const MouldingProfile& profile);
double profileWidth(const MouldingProfile& profile);
double mouldingProfileHeight(const MouldingProfile& profile);
double profileTopZ(const MouldingProfile& profile, const MouldingParams& p, double materialTop,
                   double materialBottom);
double profileCutDepth(const MouldingProfile& profile, const MouldingParams& p, double materialTop,
                       double materialBottom);
// Corners of a rail where its direction turns by more than 3 degrees (never its open ends).
std::vector<CornerHandle> cornerHandles(const Path& path);

// One rail prepared for passes.
struct MouldingGuide {
  Polyline points;
  bool closed = false;
  bool ccw = true;
  Polygons curves;  // the rail offset to the far edge of the moulding
  double offset = 0;
  bool sharpDefault = false;
  std::vector<MouldingCorner> corners;  // at vertices of the curves: the apexes of inside corners
};

bool guideUsable(const MouldingGuide& guide);
MouldingGuide mouldingGuide(const Path& rail, double tolerance, double offset, const MouldingParams& p);
// The curves of one pass at across u, in the rail's direction.
Polygons passCurves(const MouldingGuide& guide, double u, double tolerance);
// Appends the passes at positions[k] and heights zs[k]; lifts[k] is the height at which the tool
// may travel from the previous pass (-infinity: feed across at the pass height).
void emitPasses(ToolpathData& tp, const MouldingGuide& guide, const std::vector<double>& positions,
                const std::vector<double>& zs, const std::vector<double>& lifts, const OpSetup& setup,
                double tolerance, RampKind rampKind, double rampDistance, double startZ);

// The profile as a height function of across, sampled every step from `start`.
struct ProfileHeights {
  double start = 0, step = 1;
  std::vector<double> heights;
  std::vector<Vec2> vertices;  // (across, z), sorted by across
};

ProfileHeights sampleProfileHeights(const MouldingProfile& profile, double zShift, double from, double to,
                                    double step);
// The lowest tip z at across u at which the tool, grown by the allowance, touches the profile.
double toolContactZ(const ProfileHeights& heights, const ToolData& tool, double u, double allowance);
// Radius of the tool's flat bottom (0 for a ball nose, the full radius for an end mill).
double flatBottomRadius(const ToolData& tool);
std::vector<std::pair<int32_t, int32_t>> indexRuns(int32_t count, const std::function<bool(int32_t)>& test);
std::vector<double> evenPositions(double a, double b, double step);
// Spacing of the profile samples: a fortieth of the smaller of the tool radius and the profile
// width, held to 0.005 .. 0.05.
double mouldingSampleStep(double toolRadius, double profileWidth);
// Samples taken across a profile: at most this many, whatever a tiny step asks for.
inline constexpr int64_t kMaxMouldingProfileSamples = 10'000'000;

// Up to two toolpaths: the clearance toolpath when it has moves, then the finishing toolpath.
std::vector<Toolpath> mouldingOp(const std::vector<Path>& rails, const Path& profile, const Tool& tool,
                                 const MouldingParams& params, const OpSetup& setup, const std::string& name);

}  // namespace mirsel
