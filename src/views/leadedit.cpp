/*
 * Turns pointer positions into fractions of a vector's loop and writes them straight into the open
 * form's leads and tabs. placeLead and beginLeadDrag record in the shared views state which lead
 * and which end is held, with the grab offset; dragLead reads that state back, so one of the two
 * has to come first. Tab edits take their index from the caller and keep no grab state. A change
 * to a lead or a tab requests a redraw, and an index outside the list changes nothing.
 */
#include "views/leadedit.h"

#include <cmath>
#include <vector>

#include "actions/actionsstate.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "toolpaths/opparams.h"
#include "views/leadpreview.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Taking off the floor also brings negatives round from the end: -0.25 gives 0.75 and 1.25 gives
// 0.25. A tiny negative can round to exactly 1, so a test for zero has to look near 1 as well.
double leadFrac(double x) {
  return x - std::floor(x);
}

std::vector<LeadPosition>* leadList(AppContext& app) {
  ProfileParams* p = &actionsOf(app).operation.profile;
  return p ? &p->lead.positions : nullptr;
}

// The pointer leads into the vector's own storage, so it must not be kept across a call that adds
// or removes leads.
LeadPosition* leadEntry(AppContext& app, int32_t i) {
  std::vector<LeadPosition>* leads = leadList(app);
  if (!leads || i < 0 || size_t(i) >= leads->size()) return nullptr;
  return &(*leads)[size_t(i)];
}

Polyline leadLoopOf(AppContext& app, int32_t id) {
  if (!app.document) return {};
  const DocObject obj = findObject(*app.document, id);
  return obj ? firstLoopPoints(*obj) : Polyline{};
}

// The fraction of the loop nearest (x, y).
double loopFractionNear(const Polyline& loop, double x, double y) {
  // Dividing by loopLength, which has a floor, keeps a loop of no length from causing a division
  // by zero.
  return projectOntoPolyline(loop, x, y, true).along / loopLength(loop);
}

}  // namespace

SelectedCurvePoint nearestSelectedCurvePoint(AppContext& app, double x, double y, double maxDistance) {
  SelectedCurvePoint best;
  // Starting at the reach lets one comparison do both jobs: with a reach of 5, a vector at 5 is
  // refused, one at 4 is taken and a second at 4 does not replace it.
  double bestDistance = maxDistance;
  for (const DocObject& obj : selectedPathObjects(app)) {
    const Polyline loop = firstLoopPoints(*obj);
    const PolylineProjection p = projectOntoPolyline(loop, x, y, true);
    if (p.distance < bestDistance) {
      bestDistance = p.distance;
      best = {obj->id, p.along / loopLength(loop), p.point};
    }
  }
  return best;
}

int32_t placeLead(AppContext& app, double x, double y, double maxDistance) {
  std::vector<LeadPosition>* leads = leadList(app);
  if (!leads) return -1;
  const SelectedCurvePoint near = nearestSelectedCurvePoint(app, x, y, maxDistance);
  if (near.id == 0) return -1;
  // The list's size stands for "not found" and is also the index push_back will give the new
  // entry, so index is right on both branches.
  size_t index = leads->size();
  for (size_t i = 0; i < leads->size(); ++i)
    if ((*leads)[i].id == near.id) {
      index = i;
      break;
    }
  if (index == leads->size()) {
    leads->push_back({near.id, near.t, near.t});
  } else {
    LeadPosition& lead = (*leads)[index];
    // The lead-out has to move before in is overwritten, as the shift is measured from the old in.
    // With in 0.9, out 0.95 and a click at 0.1, out becomes 0.15, still 0.05 past the lead-in.
    lead.out = leadFrac(lead.out + (near.t - lead.in));
    lead.in = near.t;
  }
  ViewsState& v = viewsOf(app);
  v.activeLead = int32_t(index);
  v.activeLeadEnd = 0;
  // The press may land a little beside the vector; dragLead takes this offset off again, so the
  // lead does not jump on the first move.
  v.leadGrabOffset = Vec2{x, y} - near.point;
  app.redrawRequested = true;
  return int32_t(index);
}

void beginLeadDrag(AppContext& app, int32_t index, int32_t end, double x, double y) {
  const LeadPosition* lead = leadEntry(app, index);
  if (!lead) return;
  ViewsState& v = viewsOf(app);
  v.activeLead = index;
  v.activeLeadEnd = end;
  // Cleared first, so that a handle whose point cannot be found does not inherit the offset of an
  // earlier grab.
  v.leadGrabOffset = {0, 0};
  const FractionPoint at = pointAtFraction(app, lead->id, end == 1 ? lead->out : lead->in);
  if (at.ok) v.leadGrabOffset = Vec2{x, y} - at.point;
}

void dragLead(AppContext& app, double x, double y) {
  ViewsState& v = viewsOf(app);
  LeadPosition* lead = leadEntry(app, v.activeLead);
  if (!lead) return;
  const Polyline loop = leadLoopOf(app, lead->id);
  // A vector that is gone or has no closed path gives an empty loop; the lead then keeps its old
  // fractions.
  if (loop.size() <= 2) return;
  const double t = loopFractionNear(loop, x - v.leadGrabOffset.x, y - v.leadGrabOffset.y);
  if (v.activeLeadEnd == 1) {
    lead->out = t;
  } else {
    // As in placeLead, out moves before in. Dragging in from 0.2 to 0.1 with out at 0.05 gives
    // -0.05, which wraps to 0.95.
    lead->out = leadFrac(lead->out + (t - lead->in));
    lead->in = t;
  }
  app.redrawRequested = true;
}

int32_t addManualTab(AppContext& app, double x, double y, double maxDistance) {
  const FormTabList list = formTabList(app);
  if (!list.positions) return -1;
  const SelectedCurvePoint near = nearestSelectedCurvePoint(app, x, y, maxDistance);
  if (near.id == 0) return -1;
  // Raised only after a vector was hit, so a click that misses leaves the form's tab mode alone.
  if (list.manual) *list.manual = true;
  list.positions->push_back({near.id, near.t});
  app.redrawRequested = true;
  return int32_t(list.positions->size() - 1);
}

// The tab stays on its own vector even when the pointer is nearer to another one.
void dragManualTab(AppContext& app, int32_t index, double x, double y) {
  const FormTabList list = formTabList(app);
  if (!list.positions || index < 0 || size_t(index) >= list.positions->size()) return;
  TabPosition& tab = (*list.positions)[size_t(index)];
  const Polyline loop = leadLoopOf(app, tab.id);
  if (loop.size() < 2) return;
  tab.t = loopFractionNear(loop, x, y);
  app.redrawRequested = true;
}

void deleteManualTab(AppContext& app, int32_t index) {
  const FormTabList list = formTabList(app);
  if (!list.positions || index < 0 || size_t(index) >= list.positions->size()) return;
  // Later tabs move down by one, so an index kept from before may now name another tab or none.
  list.positions->erase(list.positions->begin() + index);
  app.redrawRequested = true;
}

double leadOverlap(AppContext& app, int32_t i) {
  const LeadPosition* lead = leadEntry(app, i);
  if (!lead || !app.document) return 0;
  const DocObject obj = findObject(*app.document, lead->id);
  if (!obj) return 0;
  const Polyline loop = firstLoopPoints(*obj);
  if (loop.size() <= 2) return 0;
  const bool dir = isHoleForProfile(app, *obj);
  // The difference is taken in the direction of the cut, which runs against the loop's point order
  // when the windings differ. With in 0.9 and out 0.1 the overlap is 0.2 along the order and 0.8
  // against it.
  const double l = isCcw(loop) == dir ? lead->out - lead->in : lead->in - lead->out;
  const double f = leadFrac(l);
  // Rounding can wrap two equal ends to just under a full turn; that counts as no overlap.
  return f > 0.999999 ? 0 : f;
}

void zeroLeadOverlap(AppContext& app, int32_t i) {
  LeadPosition* lead = leadEntry(app, i);
  if (!lead) return;
  lead->out = lead->in;
  app.redrawRequested = true;
}

bool leadAtStart(AppContext& app, int32_t i) {
  const LeadPosition* lead = leadEntry(app, i);
  if (!lead) return true;
  const double f = leadFrac(lead->in);
  // Fractions 0 and 1 are the same point, so a value just under 1 counts as the start too.
  return f > 0.999999 || f < 1e-6;
}

void moveLeadToStart(AppContext& app, int32_t i) {
  LeadPosition* lead = leadEntry(app, i);
  if (!lead) return;
  // Shifting out by the old in keeps the distance between the two: in 0.3 and out 0.1 become 0 and
  // 0.8.
  lead->out = leadFrac(lead->out - lead->in);
  lead->in = 0;
  app.redrawRequested = true;
}

}  // namespace mirsel
