// Scroll areas: a vertically unbounded column of widgets seen through a fixed rectangle, with a
// draggable bar when the content measured last frame is taller than the rectangle.
#pragma once

#include <string>

#include "ui/context.h"

namespace mirsel {

// Opens the area and returns the visible content rectangle (rect less the bar when there is one).
Rect beginScroll(UiContext& ui, const std::string& label, const Rect& rect, const Color& background, bool border);
// Closes the area opened with the same label in the same id scope.
void endScroll(UiContext& ui, const std::string& label);
// The wheel step: 40 pixels times the scale.
double scrollStep(const UiContext& ui);

}  // namespace mirsel
