// Splitter handles: a one-pixel divider line with a wider invisible grip that drags the caller's
// divider position within limits.
#include <algorithm>
#include <cmath>

#include "ui/widgets.h"

namespace mirsel {

namespace {

// One divider; across is the position moved by dragging (y of a horizontal divider, x of a
// vertical one), from..to its extent along the line.
bool splitter(UiContext& ui, WidgetId id, bool horizontal, double& across, double from, double to, double lo,
              double hi) {
  const double s = ui.scale;
  const Rect grip = horizontal ? Rect{from, across - 3 * s, to - from, 6 * s}
                               : Rect{across - 3 * s, from, 6 * s, to - from};
  const DragResult d = dragBehavior(ui, id, grip);
  if (d.hovered || d.held) ui.cursor = horizontal ? CursorKind::sizeNS : CursorKind::sizeWE;
  bool changed = false;
  if (d.held) {
    // Limits that cross each other give the lower one, never undefined behaviour.
    const double p = std::max(lo, std::min(horizontal ? ui.pointerY : ui.pointerX, hi));
    if (p != across) {
      across = p;
      changed = true;
    }
  }
  const double at = std::round(across) - 0.5;
  const Rect line = horizontal ? Rect{from, at, to - from, 1} : Rect{at, from, 1, to - from};
  fillRect(*ui.canvas, line, d.held ? ui.theme.accent : ui.theme.divider);
  return changed;
}

}  // namespace

bool splitterH(UiContext& ui, const std::string& label, double& y, double x0, double x1, double minY,
               double maxY) {
  return splitter(ui, widgetId(ui, "splith" + label), true, y, x0, x1, minY, maxY);
}

bool splitterV(UiContext& ui, const std::string& label, double& x, double y0, double y1, double minX,
               double maxX) {
  return splitter(ui, widgetId(ui, "splitv" + label), false, x, y0, y1, minX, maxX);
}

}  // namespace mirsel
