/*
 * Resolves loop fractions into points on a vector and into the lead-in, overlap and lead-out paths
 * the forms draw. Positions are measured on the loop from firstLoopPoints, so storing, drawing and
 * dragging agree only while they share that flattening. leadPreview gathers loop, direction, side
 * and tool offset into one LeadWalk and takes its cut points from it; leadShapeOf then adds the
 * handles. Loops are flattened again on each call, so edits to a vector show at once but repeated
 * calls cost time.
 */
#include "views/leadpreview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "operations/laserparams.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "toolpaths/profile.h"
#include "toolpaths/profileparts.h"
#include "tools/cutter.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// Fractions are measured on the flattened loop, so another tolerance would shift stored positions
// slightly along curved vectors.
constexpr double kLeadLoopTolerance = 0.05;

double wrapLeadFraction(double f) {
  return f - std::floor(f);
}

// The open Profile form's parameters; the defaults while there is no record, which place nothing.
const ProfileParams& profileFormOrDefault(AppContext& app) {
  static const ProfileParams none;
  const ProfileParams* p = &actionsOf(app).operation.profile;
  return p ? *p : none;
}

double formToolRadius(const AppContext& app) {
  const Tool tool = toolAt(app, app.toolIndex);
  // Without a tool at the index the radius is 0, and the preview runs only the allowance away from
  // the vector.
  return tool ? toolRadius(*tool) : 0;
}

// The cut point at fraction t: on the loop, moved to the tool's centre along the side normal, with
// the direction of travel there.
struct LeadCutPoint {
  Vec2 point, dir, normal;
};

// What the cut points of one lead have in common. forward says whether the cut follows the loop's
// point order, leadRight picks the side of travel, and offset is the distance from the vector to
// the tool's centre along that side's normal.
struct LeadWalk {
  Polyline loop;
  double length = 0;
  bool forward = true;
  bool leadRight = false;
  double offset = 0;
};

LeadCutPoint leadCutPointAt(const LeadWalk& w, double t) {
  const RingPoint rp = pointAlongClosedPolyline(w.loop, wrapLeadFraction(t) * w.length);
  // The position is looked up in point order either way; only the direction is turned for a
  // backward cut. This has to happen before the normal is taken, because the side is relative to
  // the travel.
  const Vec2 dir = w.forward ? rp.dir : Vec2{-rp.dir.x, -rp.dir.y};
  const Vec2 n = leadNormalOf(dir, w.leadRight);
  return {rp.point + n * w.offset, dir, n};
}

Polyline leadOverlapPoints(const LeadWalk& w, double tIn, double tOut) {
  const double f = w.forward ? wrapLeadFraction(tOut - tIn) : wrapLeadFraction(tIn - tOut);
  // Written as a negated range so that NaN also ends here. Fractions next to 0 or to a full turn
  // count as no overlap.
  if (!(f > 1e-6 && f < 0.999999)) return {};
  // About two steps per unit of length: a loop of 100 with f 0.25 gives 50 steps and 51 points.
  // Clamping before the cast keeps a huge length from overflowing the int.
  const int n = int(std::clamp(std::floor(2 * w.length * f), 2.0, 400.0));
  Polyline out;
  out.reserve(size_t(n) + 1);
  for (int k = 0; k <= n; ++k) {
    // tIn plus or minus step may leave the range 0 to 1; leadCutPointAt wraps it.
    const double step = double(k) / n * f;
    out.push_back(leadCutPointAt(w, w.forward ? tIn + step : tIn - step).point);
  }
  return out;
}

}  // namespace

Polyline firstLoopPoints(const DocObjectData& obj) {
  // The first path that qualifies ends the search, so on an object with several contours the
  // positions refer to that one alone.
  for (const Path& p : objectPaths(obj))
    if (p.closed && p.verts.size() >= 3) return flattenPath(p, kLeadLoopTolerance);
  return {};
}

double loopLength(const Polyline& loop) {
  const double length = polylineLength(loop, true);
  return length >= 1e-9 ? length : 1e-9;
}

// The pointers lead into the form's own record, so writing through them edits the form. Fetch them
// again after another form opens.
FormTabList formTabList(AppContext& app) {
  if (app.formKind == FormKind::laserCut) {
    LaserCutParams* laser = &actionsOf(app).operation.laserCut;
    if (!laser) return {};
    return {&laser->tabPositions, &laser->manualTabs};
  }
  ProfileParams* profile = &actionsOf(app).operation.profile;
  if (!profile) return {};
  return {&profile->tabs.positions, &profile->tabs.manual};
}

std::vector<TabPosition> openFormTabs(AppContext& app) {
  const FormTabList list = formTabList(app);
  return list.positions ? *list.positions : std::vector<TabPosition>{};
}

FractionPoint pointAtFraction(AppContext& app, int32_t objectId, double t) {
  // An infinite t would turn into NaN when wrapped, so it is refused here.
  if (!app.document || !std::isfinite(t)) return {};
  const DocObject obj = findObject(*app.document, objectId);
  if (!obj) return {};
  const Polyline loop = firstLoopPoints(*obj);
  if (loop.size() < 2) return {};
  // The plain length will do here: it is multiplied, not divided by, so a zero needs no floor.
  const double total = polylineLength(loop, true);
  return {true, pointAtLength(loop, wrapLeadFraction(t) * total, true).point};
}

std::vector<DocObject> selectedPathObjects(AppContext& app) {
  std::vector<DocObject> out;
  if (!app.document) return out;
  for (const DocObject& obj : selectedObjects(*app.document))
    if (obj && firstLoopPoints(*obj).size() > 2) out.push_back(obj);
  return out;
}

bool isHoleForProfile(AppContext& app, const DocObjectData& obj) {
  // A parity count: the flag flips once for each loop around the object. Starting from true, an
  // outline stays true, a hole in it becomes false and an island in that hole is true again.
  bool flag = profileTravel(profileFormOrDefault(app)).ccwOutlines;
  const Polyline own = firstLoopPoints(obj);
  if (own.empty()) return flag;
  // One point stands for the whole object, so for loops that cross each other the answer depends
  // on where that point lies.
  const Vec2 first = own.front();
  for (const DocObject& other : selectedPathObjects(app)) {
    // Compared by address, so obj must be the document's own object; a copy would be tested
    // against its original.
    if (other.get() == &obj) continue;
    const Polyline loop = firstLoopPoints(*other);
    const Bounds b = polygonsBounds({loop});
    // The box test spares the polygon test for loops that are clearly elsewhere; a point on the
    // box's edge still goes on to it.
    if (first.x < b.minX || first.x > b.maxX || first.y < b.minY || first.y > b.maxY) continue;
    if (insidePolygon(loop, first.x, first.y)) flag = !flag;
  }
  return flag;
}

RingPoint pointAlongClosedPolyline(const Polyline& ring, double d) {
  if (ring.empty()) return {{0, 0}, {1, 0}};
  const double length = polylineLength(ring, true);
  // Wraps negatives too: -3 on a ring of length 10 becomes 7.
  d = length > 1e-12 ? d - length * std::floor(d / length) : 0;
  const size_t n = ring.size();
  RingPoint last{ring.front(), {1, 0}};
  bool walked = false;
  double remaining = d;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = ring[i], b = ring[(i + 1) % n];
    const double edge = std::hypot(b.x - a.x, b.y - a.y);
    if (edge < 1e-12) continue;
    const Vec2 dir{(b.x - a.x) / edge, (b.y - a.y) / edge};
    const bool lastEdge = i + 1 == n;
    // A distance that ends exactly on a corner belongs to the edge arriving there and takes its
    // direction. The last edge accepts whatever remains, since rounding may leave slightly more
    // than its length, and the clamp holds the point at its end.
    if (edge >= remaining || lastEdge) {
      const double f = std::clamp(remaining / edge, 0.0, 1.0);
      return {a + (b - a) * f, dir};
    }
    remaining -= edge;
    last = {b, dir};
    walked = true;
  }
  // Every later edge was too short to count: the walk ends where the last real edge did.
  return walked ? last : RingPoint{ring.front(), {1, 0}};
}

LeadPreview leadPreview(AppContext& app, int32_t objectId, double tIn, double tOut) {
  if (!app.document || !std::isfinite(tIn) || !std::isfinite(tOut)) return {};
  const DocObject obj = findObject(*app.document, objectId);
  if (!obj) return {};
  const ProfileParams& params = profileFormOrDefault(app);
  LeadWalk w;
  w.loop = firstLoopPoints(*obj);
  if (w.loop.size() < 3) return {};
  w.length = polylineLength(w.loop, true);
  const bool ccwWalk = isHoleForProfile(app, *obj);
  // The same comparison as in leadOverlap, so the overlap drawn and the fraction reported there
  // agree.
  w.forward = isCcw(w.loop) == ccwWalk;
  w.leadRight = profileLeadRight(params, ccwWalk);
  // With a radius of 3 and an allowance of 0.5 the tool's centre runs 3.5 from the vector; a cut
  // on the line ignores both.
  w.offset = params.side == CutSide::onLine ? 0 : formToolRadius(app) + params.allowance;

  LeadPreview out;
  const LeadCutPoint in = leadCutPointAt(w, tIn);
  out.leadIn = leadInPoints(in.point, in.dir, in.normal, params.lead);
  // Adding the cut point here, and putting it first in leadOut, leaves neither path empty, so
  // front and back below have a point to read even when the lead shape gives none.
  out.leadIn.push_back(in.point);
  const LeadCutPoint leave = leadCutPointAt(w, tOut);
  out.leadOut.push_back(leave.point);
  for (Vec2 p : leadOutPoints(leave.point, leave.dir, leave.normal, params.lead)) out.leadOut.push_back(p);
  out.overlap = leadOverlapPoints(w, tIn, tOut);
  out.start = out.leadIn.front();
  out.end = out.leadOut.back();
  out.ok = true;
  return out;
}

LeadShape leadShapeOf(AppContext& app, const LeadPosition& lead) {
  LeadPreview p = leadPreview(app, lead.id, lead.in, lead.out);
  LeadShape s;
  s.ok = p.ok;
  s.leadIn = std::move(p.leadIn);
  s.leadOut = std::move(p.leadOut);
  s.overlap = std::move(p.overlap);
  // Looked up as in beginLeadDrag, so a drag measures its offset from the very handle that is
  // drawn.
  s.inPoint = pointAtFraction(app, lead.id, lead.in).point;
  s.outPoint = pointAtFraction(app, lead.id, lead.out).point;
  return s;
}

}  // namespace mirsel
