// The scale and rotate handles of the selection and of the selected components in the 2D view, in
// window pixels, their two glyphs, and the pixel hit tests that decide what a press grabs.
#pragma once
#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct ViewXform;

// kind 0..7: the box handles in handlePoints' order; 8..11 the rotate handles.
struct ScreenHandle2D {
  Vec2 p;
  int32_t kind = 0;
};

// A lead point grabbed in the Profile form: index -1 for none; which 0 the in point, 1 the out one.
struct LeadHit {
  int32_t index = -1;
  int32_t which = 0;
};

// A 7 x 7 white square outlined in near-black: scale handles and model tabs' square handles.
void drawSquareHandle(Canvas& canvas, Vec2 p);
// A white disc with a ring and the rotate icon: rotate handles and model tabs' turn handles.
void drawRoundHandle(Canvas& canvas, Vec2 p);

// The twelve handles of a box on the screen: the box's eight, then four rotate handles 16 px out.
std::vector<ScreenHandle2D> boxHandles2D(const ViewXform& x, const Bounds& box);
// The selection's frame is handleBox(app, false).
std::vector<ScreenHandle2D> selectionHandles(AppContext& app);
// Only while no design object is selected and components are shown in 2D.
std::vector<ScreenHandle2D> componentHandles(AppContext& app);

// The kind of the nearest handle within reach of (px, py), a later handle winning a tie; -1 none.
// Inside the box a touch reaches less far than outside, where a press cannot mean a move.
int32_t handleAt(AppContext& app, const std::vector<ScreenHandle2D>& handles, double px, double py, const Bounds& box);
int32_t selectionHandleAt(AppContext& app, double px, double py);
int32_t componentHandleAt(AppContext& app, double px, double py);
// Whether a press at (px, py) belongs to a handle or to a form's edit mode rather than the view.
bool pointerOnHandle(AppContext& app, double px, double py);

// The choice rules of the lead and tab hit tests over screen points, for the forms' lists.
// Lead points: an in point wins a tie with an out point, a later lead a tie with an earlier one.
LeadHit nearestLeadPoint(const std::vector<Vec2>& inPoints, const std::vector<Vec2>& outPoints, double px, double py,
                         double radius);
// Tabs whose point is known: the nearest within radius, a later tab winning a tie; -1 none.
int32_t nearestTabPoint(const std::vector<Vec2>& points, const std::vector<bool>& known, double px, double py,
                        double radius);

}  // namespace mirsel
