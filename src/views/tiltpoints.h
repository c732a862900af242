// Dragging the Tilt/Fade form's start and end points in either view: a point snaps like any drawn
// point and, with Shift, turns about the other point to the nearest 15 degrees; the line between
// them moves both without snapping.
#pragma once
#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
// The Tilt/Fade form's direction line: its two points in job millimetres, and whether it is shown.
struct TiltFadeLine {
  bool shown = false;
  Vec2 p1, p2;
  // The components the form acts on.
  std::vector<int32_t> components;
};

// The open Tilt/Fade form's direction line as its record holds it; not shown while another form is
// open.
TiltFadeLine tiltFadeLine(const AppContext& app);

// A press on handle (0 the start point, 1 the end point, 2 the line) at the pointer (px, py) in
// design millimetres.
void beginTiltPointDrag(AppContext& app, int32_t handle, double px, double py);
// One drag step; tolerance is the snapping reach in millimetres.
void dragTiltPoint(AppContext& app, double x, double y, double tolerance, bool shift);

}  // namespace mirsel
