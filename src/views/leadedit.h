// Presses and drags on the selected vectors while the Profile form places its leads by hand or the
// Profile or Laser Cut form places its tabs: a click starts a vector's cut (or adds a tab) at the
// nearest point, a drag slides a lead or a tab along its vector, a right click takes a tab away.
// Positions are kept as fractions of the vector's loop (see leadpreview.h). The view passes the
// pointer in design millimetres and the reach in millimetres.
#pragma once
#include <cstdint>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// The point of the candidate vectors nearest (x, y), taken only when strictly nearer than
// maxDistance; the first vector keeps a tie. id 0 when none.
struct SelectedCurvePoint {
  int32_t id = 0;
  double t = 0;
  Vec2 point;
};
SelectedCurvePoint nearestSelectedCurvePoint(AppContext& app, double x, double y, double maxDistance);

// Starts the nearest vector's cut at the point: a new lead, or the vector's lead moved with its
// lead-out keeping its distance; the press goes on as a drag of the lead-in. The lead's index, -1
// when no vector was near.
int32_t placeLead(AppContext& app, double x, double y, double maxDistance);
// A press on a lead's handle (end 0 the lead-in, 1 the lead-out).
void beginLeadDrag(AppContext& app, int32_t index, int32_t end, double x, double y);
// One pointer move of the lead drag: the lead-out alone, or the lead-in taking the lead-out along.
void dragLead(AppContext& app, double x, double y);

// Adds a hand-placed tab at the nearest vector's point; its index, -1 when none was added.
int32_t addManualTab(AppContext& app, double x, double y, double maxDistance);
void dragManualTab(AppContext& app, int32_t index, double x, double y);
void deleteManualTab(AppContext& app, int32_t index);

// The lead menu's questions and commands on lead index i of the Profile form.
// How far the lead-out lies past the lead-in along the cut, as a fraction of the loop.
double leadOverlap(AppContext& app, int32_t i);
void zeroLeadOverlap(AppContext& app, int32_t i);
// Whether the lead-in sits at the loop's start point (true for an index out of range).
bool leadAtStart(AppContext& app, int32_t i);
void moveLeadToStart(AppContext& app, int32_t i);

}  // namespace mirsel
