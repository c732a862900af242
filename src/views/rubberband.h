// Rubber-band selection with the Select tool: a band dragged left to right selects what lies wholly
// inside it (window), right to left whatever it touches (crossing). The same band selects 3D
// components while the 2D view shows them.
#pragma once
#include <array>
#include <cstdint>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct Component;
struct Relief;

void rubberBandSelect(AppContext& app, const Bounds& rect, bool crossing, bool add, bool components);
// An image by its picture rectangle; anything else by its outlines (not by the area they enclose).
bool objectTouchesRect(const DocObjectData& obj, const Bounds& rect);
// A component through a masked cell of its field inside the rectangle.
bool componentTouchesRect(const Relief& relief, const Component& c, const Bounds& rect);
// The world rectangle of the masked cells (the whole field without a mask); empty when none is.
Bounds componentMaskBounds(const Relief& relief, const Component& c);
// First column, first row, last column, last row of the field inside the rectangle, clamped to it.
std::array<int32_t, 4> componentCellsInRect(const Relief& relief, const Component& c, const Bounds& rect);

}  // namespace mirsel
