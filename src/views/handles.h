// The geometry behind the transform handles around the selection, the extent of a 3D component on
// the design plane, and the angle label shown while something is rotated. The views draw and
// hit-test; this computes.
#pragma once
#include <array>
#include <string>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct Component;
struct Relief;

// Scale handles 0..7: lower left, bottom middle, lower right, middle left, middle right, upper
// left, top middle, upper right.
std::array<Vec2, 8> handlePoints(const Bounds& box);
// Rotate handles diagonally outside the corners at offset d.
std::array<Vec2, 4> rotateHandlePoints(const Bounds& box, double d);
// The selection's box, joined by the selected components' box when their handles are shown.
Bounds handleBox(AppContext& app, bool for3D);
// The masked cells of a component on the model lattice; empty when nothing is masked.
Bounds componentRect(const Relief& relief, const Component& c);
// Where a component actually raises or lowers the surface (its masked rectangle when nowhere);
// remembered for the last 8 components asked.
Bounds componentExtent(const Relief& relief, const Component& c);
// "90°", "12.5°" while the selection is rotated; empty otherwise.
std::string rotationAngleText(AppContext& app);

}  // namespace mirsel
