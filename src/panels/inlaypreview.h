// The Inlay Wizard's two pictures of a fit check: the pocket region from above with the gaps that
// show at the surface (orange) and the places the pressed-in male hits the pocket (red), crossed by
// the cut line; and the cross-section along that line of board, pocket, male and glue gaps. The top
// view fixes the horizontal mapping the cross-section reuses, so the two line up column for column.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/types.h"
#include "operations/inlayparts.h"

namespace mirsel {

struct AppContext;

// A design x maps to x0 + (x - minX) * scale pixels; all zero when nothing was drawn.
struct InlayViewMapping {
  double scale = 0;
  double x0 = 0;
  double minX = 0;
};

InlayViewMapping drawInlayTopView(AppContext& app, const Rect& rect, const Polygons& region, double cutY,
                                  const InlayFitResult& result);
// allowedGap: the largest glue gap drawn orange; +infinity when the result fits.
void drawInlayCrossSection(AppContext& app, const Rect& rect, const InlayFitResult& result, int32_t row,
                           bool trueScale, const InlayViewMapping& mapping, double allowedGap);

// Fixed-point text with exactly that many decimals, as the wizard's percentages show them.
std::string inlayFixedText(double v, int decimals);

}  // namespace mirsel
