// The busy bar: a block sweeping along a track, placed by the context's time alone so that every
// busy bar on screen moves in step and none keeps a record of its own.
#include <algorithm>
#include <cmath>

#include "ui/widgets.h"

namespace mirsel {

void busyBarAt(UiContext& ui, const Rect& rect) {
  const double s = ui.scale;
  Canvas& c = *ui.canvas;
  fillRoundRect(c, rect, 3 * s, ui.theme.trackBg);
  const double block = 0.28 * rect.w;
  const double sweeps = 0.6 * ui.time;
  const double phase = sweeps - std::floor(sweeps);
  // The block enters from beyond the left end and leaves beyond the right end; its rectangle is
  // shortened to the track rather than clipped.
  const double bx = rect.x - block + phase * (rect.w + block);
  const double left = std::max(rect.x, bx), right = std::min(rect.x + rect.w, bx + block);
  if (right > left)
    fillRoundRect(c, {left, rect.y, right - left, rect.h}, 3 * s, withAlpha(ui.theme.accent, 0.7));
  strokeRoundRect(c, rect, 3 * s, 1, ui.theme.border);
}

void busyBar(UiContext& ui, const std::string& text) {
  const Rect rect = nextRect(ui, 16 * ui.scale, 0);
  ui.lastRect = rect;
  busyBarAt(ui, rect);
  if (!text.empty()) drawLabel(ui, text, rect, ui.theme.text, 0.5, smallFontSize(ui), 0);
}

}  // namespace mirsel
