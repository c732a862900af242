// The alignment picker: a 3 x 3 grid of buttons, one per anchor of a box, each drawing a small
// square at its anchor.
#include <algorithm>

#include "ui/widgets.h"

namespace mirsel {

namespace {

const char* const kAnchorNames[9] = {"Top left", "Top",         "Top right", "Left",        "Centre",
                                     "Right",    "Bottom left", "Bottom",    "Bottom right"};

// The glyph of cell (column k, row j): the inner square's outline, the edges of its anchor (a cross
// for the centre) and the marker square at the anchor.
void drawAnchorGlyph(UiContext& ui, const Rect& cell, int k, int j, bool disabled) {
  const double s = ui.scale;
  Canvas& c = *ui.canvas;
  const Color base = disabled ? ui.theme.textFaint : ui.theme.text;
  const double side = cell.w;
  const Rect in{cell.x + 0.2 * side, cell.y + 0.2 * side, 0.6 * side, 0.6 * side};
  const double x1 = in.x + in.w, y1 = in.y + in.h;
  strokeRect(c, in, 1, withAlpha(base, 0.4));
  if (k == 1 && j == 1) {
    const Color cross = withAlpha(base, 0.6);
    const double cx = in.x + in.w / 2, cy = in.y + in.h / 2;
    drawSegment(c, in.x, cy, x1, cy, 1, cross);
    drawSegment(c, cx, in.y, cx, y1, 1, cross);
  } else {
    const double w = 2 * s;
    if (k == 0) drawSegment(c, in.x, in.y, in.x, y1, w, base);
    if (k == 2) drawSegment(c, x1, in.y, x1, y1, w, base);
    if (j == 0) drawSegment(c, in.x, in.y, x1, in.y, w, base);
    if (j == 2) drawSegment(c, in.x, y1, x1, y1, w, base);
  }
  const double m = 0.42 * in.w;
  const Rect marker{in.x + (in.w - m) * k / 2, in.y + (in.h - m) * j / 2, m, m};
  fillRoundRect(c, marker, 1.5 * s, withAlpha(disabled ? base : ui.theme.accent, 0.85));
}

}  // namespace

int32_t alignmentPicker(UiContext& ui, const std::string& label, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  const double s = ui.scale, side = 38 * s, step = 42 * s, grid = 122 * s;
  const Rect r = nextRect(ui, grid, 0);
  // A region narrower than the grid is overflowed to the right, never shrunk into.
  const double left = r.x + std::max((r.w - grid) / 2, 0.0), top = r.y;
  int32_t clicked = -1;
  for (int i = 0; i < 9; ++i) {
    const int k = i % 3, j = i / 3;
    const Rect cell{left + k * step, top + j * step, side, side};
    if (buttonEx(ui, widgetIdIndexed(ui, label + ".pad", i), "", cell, ButtonKind::normal, Icon::none, disabled, false))
      clicked = i;
    tooltip(ui, kAnchorNames[i]);
    drawAnchorGlyph(ui, cell, k, j, disabled);
  }
  return clicked;
}

}  // namespace mirsel
