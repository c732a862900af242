/*
 * Tells which lead handle, lead or tab lies under the pointer. World points are projected to the
 * screen and compared there, so reach is in pixels and does not depend on zoom. Results are
 * positions in the lists that formOverlaySources supplies, so entries that cannot be placed are
 * kept as fillers rather than removed.
 */
#include "views/formhits.h"

#include <cmath>
#include <limits>
#include <vector>

#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "views/formoverlays.h"
#include "views/formoverlaysources.h"
#include "views/view2d.h"

namespace mirsel {
namespace {

double formHitReach(const AppContext& app, double radius, double size, double touchMinimum) {
  // A negative radius asks for the default reach; 0 is a real radius and is used as given.
  if (radius >= 0) return radius;
  return app.ui ? touchSize(*app.ui, size, touchMinimum) : size;
}

// The three lists run parallel, one entry per lead position.
struct ScreenLeads {
  std::vector<LeadShape> shapes;
  std::vector<Vec2> in, out;
};

// The leads' points on the screen; one that cannot be placed stands at NaN, which no distance
// test passes, so the others keep their list positions.
ScreenLeads screenLeads(AppContext& app) {
  ScreenLeads s;
  const FormOverlaySources& src = formOverlaySources(app);
  const ViewXform x = viewXformOf(app);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const LeadPosition& lead : src.leadPositions(app)) {
    LeadShape g = src.leadGeometry(app, lead);
    s.in.push_back(g.ok ? worldToScreen2D(x, g.inPoint) : Vec2{nan, nan});
    s.out.push_back(g.ok ? worldToScreen2D(x, g.outPoint) : Vec2{nan, nan});
    s.shapes.push_back(std::move(g));
  }
  return s;
}

double distanceToPolyline(const ViewXform& x, const Polyline& points, Vec2 p) {
  // Stays infinite for fewer than two points, so a missing piece of a lead never counts as near.
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 1; i < points.size(); ++i)
    best = std::min(best, distToSegment(worldToScreen2D(x, points[i - 1]), worldToScreen2D(x, points[i]), p));
  return best;
}

}  // namespace

LeadHit leadHandleAt(AppContext& app, double px, double py, double radius) {
  const ScreenLeads s = screenLeads(app);
  return nearestLeadPoint(s.in, s.out, px, py, formHitReach(app, radius, 8, 22));
}

int32_t leadAt(AppContext& app, double px, double py, double radius) {
  // Handles go before lines and use their own default reach; the caller's radius applies only to
  // the lines below.
  const LeadHit hit = leadHandleAt(app, px, py, -1);
  if (hit.index >= 0) return hit.index;
  const ScreenLeads s = screenLeads(app);
  const ViewXform x = viewXformOf(app);
  const Vec2 p{px, py};
  int32_t best = -1;
  double bestDist = formHitReach(app, radius, 6, 16);
  for (size_t i = 0; i < s.shapes.size(); ++i) {
    const LeadShape& g = s.shapes[i];
    if (!g.ok) continue;
    const double d = std::min({distanceToPolyline(x, g.leadIn, p), distanceToPolyline(x, g.leadOut, p),
                               distanceToPolyline(x, g.overlap, p)});
    // The second test lets a first hit lie exactly at the reach: with reach 6, a lead at 6 is
    // taken, but a second at 6 does not replace it.
    if (d < bestDist || (best < 0 && d <= bestDist)) best = int32_t(i), bestDist = d;
  }
  return best;
}

int32_t tabAt(AppContext& app, double px, double py, double radius) {
  const ViewXform x = viewXformOf(app);
  std::vector<Vec2> points;
  std::vector<bool> known;
  for (const TabPosition& tab : formOverlaySources(app).formTabs(app)) {
    const TabPoint tp = tabPoint(app, tab.id, tab.t);
    // An unknown tab gets a placeholder point, and its false entry in known marks that point as
    // meaningless.
    points.push_back(tp.found ? worldToScreen2D(x, tp.point) : Vec2{});
    known.push_back(tp.found);
  }
  return nearestTabPoint(points, known, px, py, formHitReach(app, radius, 8, 22));
}

}  // namespace mirsel
