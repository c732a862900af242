// The pieces with which a profile cut enters, leaves and holds its part: lead-in and lead-out
// points with the test that they stay on the free side, the holding-tab layout that lifts a pass
// over its tabs, and the linear and zigzag ramps that take the tool down along a contour.
// Distances along a contour are measured from its first point in its direction of travel; z values
// are absolute.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// A polyline with one z per point; closed or open as the caller says.
struct ZPolyline {
  std::vector<Vec2> pts;
  std::vector<double> zs;
};

// A point of a slice, with its distance s from the start of the slice.
struct SlicePoint {
  double x = 0, y = 0, z = 0, s = 0;
};

// The end of a prefix of a ring: the points walked (not the first), their z, the last direction.
struct PolylinePrefix {
  std::vector<Vec2> points;
  std::vector<double> zs;
  Vec2 direction;
};

// true where the tool may travel without entering the part.
using CutSideTest = std::function<bool(double x, double y)>;

// Points before a cut that starts at p heading t (unit), on the side of the unit normal n; p itself
// is not included. A straight lead is one point, an arc lead a quarter circle of 12 points.
std::vector<Vec2> leadInPoints(Vec2 p, Vec2 t, Vec2 n, const LeadSettings& lead);
// Points after a cut that ends at e heading t; e is not included, the last point is.
std::vector<Vec2> leadOutPoints(Vec2 e, Vec2 t, Vec2 n, const LeadSettings& lead);
// Whether the lead in and out at the ring's first point stay where test allows (right: the free
// side is right of the direction of travel). Rings of fewer than 3 points always fit.
bool leadsFit(const Polyline& ring, bool right, const LeadSettings& lead, const CutSideTest& test,
              double tol);
// The hand-placed lead of vector id, or nullptr (also for no lead kind or id 0).
const LeadPosition* findLeadPosition(const LeadSettings& lead, int32_t id);

// Most tabs one contour takes.
inline constexpr int32_t kMaxTabs = 10000;

// Whether n tabs (tabs.count when n <= 0) fit a contour of this length (never more than kMaxTabs).
bool tabsFit(const TabSettings& tabs, double length, int32_t n);
// The hand-placed tab positions (fractions of the vector's length) of vector id; empty unless manual.
std::vector<double> manualTabsFor(const TabSettings& tabs, int32_t id);
// The pass at z over the contour, lifted to tabTop over each tab (ramped tabs: a flat top of twice
// the radius with flanks that climb tabs.height over half the tab length). A closed result does not
// repeat its first point. Without tabs (not enabled, none asked for, too many for the contour, or a
// pass at or above the tab top) the contour at z.
ZPolyline applyTabs(const Polyline& ring, bool closed, double z, double tabTop, const TabSettings& tabs,
                    const std::vector<double>& manual, bool reversed, double startFrac, double radius);

// The ring walked from its first point for `distance`; zs may be empty (then all 0).
PolylinePrefix polylinePrefix(const std::vector<Vec2>& points, const std::vector<double>& zs,
                              double distance);
// The point at a distance along the polyline (wrapped for a closed one, clamped for an open one).
Vec3 sample3dAt(const ZPolyline& zp, bool closed, double distance);
// The polyline's points strictly between from and to (any number of turns of a closed one), in the
// direction of travel from `from`, then the point at `to`; the start itself is not included.
std::vector<SlicePoint> slice3d(const ZPolyline& zp, bool closed, double from, double to);
// Feed moves (rate 0) along the slice from..to descending linearly from zFrom to zTo, never below
// the polyline's own z.
void linearRamp(ToolpathData& tp, const ZPolyline& zp, bool closed, double from, double to, double zFrom,
                double zTo);
// Down from zTop to zBottom going forth and back over [start, start + length], finishing at start.
void zigzagRamp(ToolpathData& tp, const ZPolyline& zp, bool closed, double start, double length, double zTop,
                double zBottom);

}  // namespace mirsel
