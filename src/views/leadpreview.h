// Where the Profile and Laser Cut forms' hand-placed tabs and leads stand on the selected vectors,
// and the lead-in, lead-out and overlap the Profile toolpath will cut there. A position along a
// vector is a fraction of the length of its first closed path, flattened at 0.05 mm and walked as a
// closed loop, so it follows the vector when the vector is moved or scaled. The walking direction
// and the leads' side come from the Profile generator's own rule, so the preview and the toolpath
// cannot disagree.
#pragma once
#include <cstdint>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "views/formoverlaysources.h"

namespace mirsel {

struct AppContext;

// The loop positions are measured on: the object's first closed path of more than two vertices,
// flattened at 0.05 mm; empty when it has none.
Polyline firstLoopPoints(const DocObjectData& obj);

// The loop's length including the closing edge, taken as 1e-9 when smaller or not a number.
double loopLength(const Polyline& loop);

// The tab list of the open form: the Laser Cut form's while it is open, else the Profile form's;
// null without the form's record. manual points at the flag that says the tabs are placed by hand.
struct FormTabList {
  std::vector<TabPosition>* positions = nullptr;
  bool* manual = nullptr;
};
FormTabList formTabList(AppContext& app);
// A copy of that list; empty without one.
std::vector<TabPosition> openFormTabs(AppContext& app);

struct FractionPoint {
  bool ok = false;
  Vec2 point;
};
// The point at fraction t (wrapped) of the length of the object's flattened first path, walked as
// closed; not ok when the object is missing or the path flattens to fewer than 2 points.
FractionPoint pointAtFraction(AppContext& app, int32_t objectId, double t);

// The selected objects whose loop has more than 2 points, in selection order.
std::vector<DocObject> selectedPathObjects(AppContext& app);

// The Profile's direction flag for the object (true: it is walked counter-clockwise), turned once
// for each other candidate vector whose loop holds the object's first point, so that nesting depth
// decides the way a vector inside another is cut.
bool isHoleForProfile(AppContext& app, const DocObjectData& obj);

// The point at distance d along a closed ring (wrapped into its length) and the unit direction of
// the edge it lies on; edges shorter than 1e-12 are skipped; an empty walk gives the first point
// heading (1, 0).
struct RingPoint {
  Vec2 point;
  Vec2 dir;
};
RingPoint pointAlongClosedPolyline(const Polyline& ring, double d);

// The lead as the Profile will cut it at fractions tIn and tOut of the object's loop: ok false
// when the object is gone or its loop has fewer than 3 points. leadIn runs from the lead's start to
// the cut point at tIn, overlap along the cut from tIn to tOut (empty without one), leadOut from the
// cut point at tOut to the lead's end.
struct LeadPreview {
  bool ok = false;
  Polyline leadIn, overlap, leadOut;
  Vec2 start, end;
};
LeadPreview leadPreview(AppContext& app, int32_t objectId, double tIn, double tOut);
// The preview as the form overlays draw and hit it: the paths above, with the two handles on the
// vector itself at the lead-in and lead-out fractions, where a drag of them picks them up.
LeadShape leadShapeOf(AppContext& app, const LeadPosition& lead);

}  // namespace mirsel
