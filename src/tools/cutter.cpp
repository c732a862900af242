/*
 * Answers geometric questions about a cutter from its ToolData record, keeping no state of its
 * own. Simple kinds are described by closed formulas in toolHeightAt and, the other way round,
 * toolRadiusAtHeight. Form tools and thread mills go through cuttingProfile, which copies the
 * stored section or generates the thread afresh on every call; the size and outline queries build
 * on it. Preset and drawn sections pass through normalizeFormProfile, and code that changes a
 * section must then call syncFormToolSize so that diameter and cutting length agree with it.
 */
#include "tools/cutter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "tools/formtool.h"

namespace mirsel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// x within [lo, hi]; a NaN becomes lo.
double clampOrLow(double x, double lo, double hi) {
  if (!(x >= lo)) return lo;
  return x > hi ? hi : x;
}

bool isConeKind(ToolKind k) {
  return k == ToolKind::vBit || k == ToolKind::engraving || k == ToolKind::drill;
}

}  // namespace

std::string formShapeName(FormShape shape) {
  switch (shape) {
    case FormShape::tSlot:
      return "T-slot cutter";
    case FormShape::keyhole:
      return "Keyhole cutter";
    case FormShape::dovetail:
      return "Dovetail";
    case FormShape::cove:
      return "Undercut cove (barrel)";
    case FormShape::halfRound:
      return "Half-round edge (bullnose)";
    case FormShape::roundOver:
      return "Round-over";
  }
  return "";
}

bool hasFormProfile(const ToolData& tool) {
  return tool.kind == ToolKind::formTool && tool.profile.size() > 1;
}

bool hasCutterProfile(const ToolData& tool) {
  return (tool.kind == ToolKind::threadMill && tool.diameter > 0) || hasFormProfile(tool);
}

double toolRadius(const ToolData& tool) {
  return tool.diameter * 0.5;
}

double toolHalfAngle(const ToolData& tool) {
  return tool.includedAngle * 0.5 * kPi / 180;
}

int32_t threadMillTeeth(const ToolData& tool) {
  if (tool.kind != ToolKind::threadMill) return 1;
  if (!(tool.threadPitch > 0)) return 1;
  // The row count comes from tool files and other programs' libraries: a count no cutter has would
  // make every section built from it enormous, so it is held to kMaxThreadRows.
  if (tool.threadTeeth > 0) return std::min(tool.threadTeeth, kMaxThreadRows);
  if (tool.fluteLength > 0) {
    // The small addition keeps a quotient just under a whole number from losing a row: 0.3 / 0.1
    // gives 2.9999999999999996 in doubles and still counts as 3.
    double n = std::floor(tool.fluteLength / tool.threadPitch + 1e-6);
    if (!(n >= 2)) return 1;
    // Compared as doubles before the cast, so a huge or infinite quotient never reaches the
    // conversion to int32_t.
    return n > kMaxThreadRows ? kMaxThreadRows : static_cast<int32_t>(n);
  }
  return 1;
}

// Puts one triangular tooth per pitch on a root cylinder. With diameter 10, pitch 1.5 and an
// included angle of 60 degrees, the depth d is 0.92, the root q 4.08 and the half-width w 0.53, so
// the first tooth runs from (4.08, 0.22) through (5, 0.75) to (4.08, 1.28).
std::vector<Vec2> threadMillProfile(const ToolData& tool) {
  double R = std::max(tool.diameter / 2, 0.05);
  if (std::isnan(tool.diameter)) R = 0.05;
  double P = tool.threadPitch > 0 ? tool.threadPitch : std::max(0.5, R / 2);
  int32_t n = threadMillTeeth(tool);
  double a =
      (tool.includedAngle > 1 && tool.includedAngle < 179) ? tool.includedAngle * 0.5 * kPi / 180 : kPi / 6;
  double d = std::min(0.6134 * P, 0.45 * R);
  double q = R - d;
  double w = std::tan(a) * d;
  // Capped at half a pitch, neighbouring teeth meet at the root without overlapping, so heights
  // along the section do not run backwards.
  w = std::isnan(w) ? P / 2 : std::min(w, P / 2);
  std::vector<Vec2> pts;
  pts.reserve(static_cast<size_t>(n) * 3 + 2);
  pts.push_back({q, 0});
  for (int32_t k = 0; k < n; ++k) {
    double c = (k + 0.5) * P;
    pts.push_back({q, c - w});
    pts.push_back({R, c});
    pts.push_back({q, c + w});
  }
  pts.push_back({q, std::max(n * P, tool.fluteLength)});
  return pts;
}

std::vector<Vec2> cuttingProfile(const ToolData& tool) {
  if (tool.kind == ToolKind::threadMill) return threadMillProfile(tool);
  return tool.profile;
}

double profileMaxRadius(const ToolData& tool) {
  double m = 0;
  for (const Vec2& p : cuttingProfile(tool))
    if (p.x > m) m = p.x;
  return m;
}

double profileHeight(const ToolData& tool) {
  double m = 0;
  for (const Vec2& p : cuttingProfile(tool))
    if (p.y > m) m = p.y;
  return m;
}

double cutterTopRadius(const ToolData& tool) {
  if (tool.kind == ToolKind::threadMill) return threadMillProfile(tool).back().x;
  if (tool.profile.empty()) return tool.diameter * 0.5;
  return tool.profile.back().x;
}

// Without a positive shank diameter the shank continues the top of the cutter, which for a thread
// mill is its root radius.
double shankRadius(const ToolData& tool) {
  return tool.shankDiameter > 0 ? tool.shankDiameter * 0.5 : cutterTopRadius(tool);
}

double toolReach(const ToolData& tool) {
  if (tool.kind == ToolKind::laser || !(tool.fluteLength > 0)) return kInf;
  return tool.fluteLength + std::max(tool.neckLength, 0.0);
}

bool shankLimitsReach(const ToolData& tool) {
  if (tool.kind == ToolKind::laser || !(tool.fluteLength > 0)) return false;
  if (std::isinf(toolReach(tool))) return false;
  // The tolerance lets a shank of equal width count as wide: a 6 mm cutter is limited on a 6 mm
  // shank but not on a 3 mm one.
  return shankRadius(tool) >= tool.diameter * 0.5 - 1e-6;
}

double toolDrawLength(const ToolData& tool) {
  double d = std::max(tool.fluteLength, tool.diameter) + std::max(tool.neckLength, 0.0);
  // The recorded length counts only if it exceeds cutter plus neck. Otherwise cutting length 20,
  // diameter 6, shank 6 and no neck give 20 + max(25, 18) = 45.
  if (tool.overallLength > d) return tool.overallLength;
  return d + std::max(25.0, 6 * shankRadius(tool));
}

double toolHeightAt(const ToolData& tool, double r) {
  double x = std::fabs(r);
  double D = tool.diameter;
  double t = tool.tipDiameter * 0.5;
  double h = toolHalfAngle(tool);
  switch (tool.kind) {
    case ToolKind::ballNose: {
      double R = D / 2;
      if (x <= R) return R - std::sqrt(std::max(R * R - x * x, 0.0));
      return kInf;
    }
    case ToolKind::vBit:
    case ToolKind::engraving:
    case ToolKind::drill:
      // A diameter of 0 leaves the cone unbounded instead of ending it at the axis.
      if (x > D / 2 && D / 2 > 0) return kInf;
      if (x <= t) return 0;
      if (h <= 1e-6) return kInf;
      return (x - t) / std::tan(h);
    case ToolKind::taperedBallNose:
      if (x > D / 2 && D / 2 > 0) return kInf;
      // The ball of radius t meets the cone tangentially at radius t*cos(h), where both formulas
      // give the height t*(1 - sin(h)). For t = 1 and a half angle of 10 degrees that is radius
      // 0.985, height 0.826.
      if (x <= t * std::cos(h)) return t - std::sqrt(std::max(t * t - x * x, 0.0));
      if (h <= 1e-6) return kInf;
      return (x - t * std::cos(h)) / std::tan(h) + t * (1 - std::sin(h));
    case ToolKind::radiusedEndMill: {
      double R = D / 2;
      if (x > R) return kInf;
      double c = std::min(tool.cornerRadius, R);
      if (x <= R - c) return 0;
      double u = x - (R - c);
      return c - std::sqrt(std::max(c * c - u * u, 0.0));
    }
    case ToolKind::formTool:
      // Fewer than two points describe no solid, so such a form tool falls through to a flat end.
      if (tool.profile.size() >= 2) return formToolHeightAt(tool, x);
      [[fallthrough]];
    default:
      return x <= D / 2 ? 0 : kInf;
  }
}

double toolRadiusAtHeight(const ToolData& tool, double z) {
  double D = tool.diameter;
  double t = tool.tipDiameter * 0.5;
  double h = toolHalfAngle(tool);
  if (isConeKind(tool.kind)) {
    double w = t + z * std::tan(h);
    return D / 2 > 0 ? std::min(D / 2, w) : w;
  }
  if (tool.kind == ToolKind::taperedBallNose) {
    double b = (1 - std::sin(h)) * t;
    if (z <= b) return std::sqrt(std::max(t * t - (t - z) * (t - z), 0.0));
    double w = t * std::cos(h) + (z - b) * std::tan(h);
    if (std::isnan(w)) return D / 2;
    return std::min(D / 2, w);
  }
  return D / 2;
}

std::vector<Vec2> formShapeProfile(FormShape shape, double diameter, double height, double neckDiameter,
                                   double angle) {
  double g = diameter / 2;
  if (!(g > 0.1)) g = 0.1;
  double l = height;
  if (!(l > 0.1)) l = 0.1;
  double m = clampOrLow(neckDiameter / 2, 0, g);
  std::vector<Vec2> pts;
  switch (shape) {
    case FormShape::dovetail: {
      double e = clampOrLow(angle, 1, 60) * kPi / 180;
      double top = std::max(m, g - l * std::tan(e));
      pts = {{0, 0}, {g, 0}, {top, l}};
      break;
    }
    case FormShape::cove: {
      pts.push_back({0, 0});
      double y = 0;
      for (int i = 1; i <= 31; ++i) {
        double th = i * kPi / 32 - kPi / 2;
        double u = g * std::cos(th);
        // Above the widest point the curve stops before it gets as narrow as the neck. With radius
        // 6 and neck radius 3, i = 26 is the last point kept, since i = 27 would give 2.83.
        if (th > 0 && m >= u) break;
        y = l / 2 + (l / 2) * std::sin(th);
        pts.push_back({u, y});
      }
      pts.push_back({m, std::min(l, y + 0.01)});
      break;
    }
    case FormShape::halfRound: {
      // Two straight lands of height f enclose a concave half-circle of radius t, so the tool ends
      // at 2f + 2t. Diameter 20 and height 8 give f = 1.5, t = 4 and a total of 11.
      double f = std::max(0.15 * g, 0.5);
      double t = std::min(0.9 * g, 0.5 * l);
      pts = {{0, 0}, {g, 0}, {g, f}};
      for (int v = 1; v <= 15; ++v) {
        double th = v * kPi / 16 - kPi / 2;
        pts.push_back({g - t * std::cos(th), f + t + t * std::sin(th)});
      }
      pts.push_back({g, f + 2 * t});
      pts.push_back({g, 2 * f + 2 * t});
      pts.push_back({m, 2 * f + 2 * t});
      break;
    }
    case FormShape::roundOver: {
      // The arc is centred at (g, 0), so the cutter widens upwards: diameter 20 and height 6 go
      // from radius 4 at the tip to 10 at height 6.
      double o = std::min(0.95 * g, l);
      pts.push_back({g - o, 0});
      for (int k = 1; k <= 12; ++k) {
        double th = k * (kPi / 2) / 12;
        pts.push_back({g - o * std::cos(th), o * std::sin(th)});
      }
      pts.push_back({g, o + std::max(1.0, 0.3 * g)});
      break;
    }
    default:  // T-slot, keyhole and anything unknown: a cylindrical blade stepping in to the neck
      pts = {{0, 0}, {g, 0}, {g, l}, {m, l}};
      break;
  }
  return normalizeFormProfile(pts);
}

std::vector<Vec2> profileFromPolyline(const std::vector<Vec2>& points) {
  if (points.size() < 2) return {};
  double fx = points.front().x, lx = points.back().x;
  double lo = std::isnan(lx) ? fx : std::min(fx, lx);
  double sum = 0;
  for (const Vec2& p : points) sum += p.x;
  double mean = sum / static_cast<double>(points.size());
  std::vector<Vec2> out;
  out.reserve(points.size());
  // The two ends mark the axis side. If both lie right of the average x, the section faces left
  // and is mirrored: x values 10, 4, 4, 10 average 7 and become 0, 6, 6, 0.
  if (lo > mean) {
    double c = std::max(fx, lx);
    for (const Vec2& p : points) out.push_back({std::max(c - p.x, 0.0), p.y});
  } else {
    for (const Vec2& p : points) out.push_back({std::max(p.x - lo, 0.0), p.y});
  }
  return normalizeFormProfile(out);
}

void syncFormToolSize(ToolData& tool) {
  if (tool.profile.size() < 2) return;
  tool.diameter = 2 * profileMaxRadius(tool);
  tool.fluteLength = profileHeight(tool);
}

void setFormProfile(ToolData& tool, const std::vector<Vec2>& points) {
  // Must precede the sizing, which measures the stored section.
  tool.profile = normalizeFormProfile(points);
  syncFormToolSize(tool);
}

void scaleFormProfile(ToolData& tool, double diameter) {
  double r = profileMaxRadius(tool);
  if (!(diameter > 0) || r <= 1e-9) return;
  // One factor for both directions keeps the shape: a section 20 wide and 8 high scaled to 30
  // becomes 12 high. The cached analysis needs no reset, because its key covers the section.
  double f = diameter * 0.5 / r;
  for (Vec2& p : tool.profile) {
    p.x *= f;
    p.y *= f;
  }
  tool.neckLength *= f;
  if (tool.shankDiameter > 0) tool.shankDiameter *= f;
  syncFormToolSize(tool);
}

std::vector<Vec2> toolOutline(const ToolData& tool, int samples) {
  std::vector<Vec2> out;
  double neck = tool.neckLength;
  if (hasCutterProfile(tool)) {
    out.push_back({0, 0});
    std::vector<Vec2> prof = cuttingProfile(tool);
    out.insert(out.end(), prof.begin(), prof.end());
    double H = profileHeight(tool);
    if (neck > 0) out.push_back({cutterTopRadius(tool), H + neck});
    double s = shankRadius(tool);
    double base = H + std::max(neck, 0.0);
    out.push_back({s, base});
    out.push_back({s, std::max(toolDrawLength(tool), base + 1)});
    out.push_back({0, out.back().y});
    return out;
  }
  double R = std::max(tool.diameter / 2, 0.05);
  if (std::isnan(tool.diameter)) R = 0.05;
  double F = tool.fluteLength > 0 ? tool.fluteLength : 3 * R;
  int n = std::max(samples, 1);
  for (int i = 0; i <= n; ++i) {
    double u = i * R / n;
    // The cap turns an infinite height, as from a cone without a flank, into the cutting length.
    double v = std::min(toolHeightAt(tool, u), F);
    Vec2 p{u, v};
    if (!out.empty() && dist(p, out.back()) <= 1e-9) continue;
    out.push_back(p);
  }
  if (out.back().y < F - 1e-9) out.push_back({R, F});
  double s = shankRadius(tool);
  double w = F;
  if (neck > 0) {
    // The neck is drawn as a recess, at 85% of the narrower of shank and cutter.
    double k = 0.85 * std::min(s, R);
    out.push_back({k, F});
    out.push_back({k, F + neck});
    w = F + neck;
  }
  double top = std::max(w + 1, toolDrawLength(tool));
  out.push_back({s, w});
  out.push_back({s, top});
  out.push_back({0, top});
  return out;
}

}  // namespace mirsel
