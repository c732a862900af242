// The geometry behind the transform handles around the selection, the extent of a 3D component on
// the design plane, and the angle label shown while something is rotated. The views draw and
// hit-test; this computes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct Canvas;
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
// What "the object selected last" refers to for the Align and size forms: a component or an
// object, at most one set. In its own mode a kind needs at least two selected.
struct LastSelectedItem {
  DocObject object;
  std::shared_ptr<Component> component;
};
LastSelectedItem lastSelectedItem(AppContext& app, bool componentsMode);

// The outline the Align and size forms measure against; ids 0 where they do not apply.
struct ReferenceOutline {
  Bounds bounds;
  std::string name;
  int32_t objectId = 0;
  int32_t componentId = 0;
};
// The stock when the Align form targets it, else the item selected last (a component by its masked
// rectangle).
ReferenceOutline alignReference(AppContext& app, bool componentsMode);
// The item selected last, a component by where it actually changes the surface.
ReferenceOutline sizeReference(AppContext& app, bool componentsMode);

// "90°", "12.5°" while the selection is rotated; empty otherwise.
std::string rotationAngleText(AppContext& app);
// The angle in a small box beside the pointer, in the theme's panel, border and text colours;
// nothing while no rotation is dragged.
void drawRotationAngleLabel(AppContext& app, Canvas& canvas);

}  // namespace mirsel
