// The horizontal slider: the pointer's x maps linearly onto the range while the track is held.
#include <algorithm>
#include <cmath>

#include "ui/widgets.h"

namespace mirsel {

bool slider(UiContext& ui, const std::string& label, double& value, double min, double max, double width,
            bool showValue, int32_t decimals, bool percent) {
  const double s = ui.scale;
  const WidgetId id = widgetIdJoined(ui, "sld", label);
  const double valueW = showValue ? 44 * s : 0;
  noteCellWidth(ui, 70 * s + valueW);
  const Rect r = nextRect(ui, rowHeight(ui), width);
  const Rect track{r.x + 6 * s, r.y + r.h / 2 - 2 * s, r.w - valueW - 12 * s, 4 * s};
  const Rect hit{r.x, r.y, r.w - valueW, r.h};
  const Rect valueStrip{r.x + r.w - valueW, r.y, valueW, r.h};

  const ButtonState b = buttonBehavior(ui, id, hit, MouseButton::left);
  bool changed = false;
  if (b.held) {
    // A track under a pixel wide still maps the pointer without dividing by (almost) zero.
    const double d = track.w > 1 ? track.w : 1;
    const double t = std::clamp((ui.pointerX - track.x) / d, 0.0, 1.0);
    const double v = min + t * (max - min);
    if (!(v == value)) {
      value = v;
      changed = true;
    }
  }

  // A value outside the range shows at the nearer end; an empty or reversed range shows empty or full.
  const double range = max - min > 1e-12 ? max - min : 1e-12;
  const double ratio = (value - min) / range;
  const double f = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 1.0);

  const Theme& t = ui.theme;
  Canvas& c = *ui.canvas;
  fillRoundRect(c, track, 2 * s, t.trackBg);
  strokeRoundRect(c, track, 2 * s, 1, t.border);
  fillRoundRect(c, {track.x, track.y, track.w * f, 4 * s}, 2 * s, t.accent);
  const Vec2 thumb{track.x + track.w * f, r.y + r.h / 2};
  fillCircle(c, thumb, 7 * s, b.held ? t.accentPressed : b.hovered ? t.accentHover : t.controlBg);
  strokeCircle(c, thumb, 7 * s, 1, b.held || b.hovered ? t.accent : t.borderHover);
  if (showValue) {
    const std::string text = percent ? formatNumber(f * 100, 0) + "%" : formatNumber(value, decimals);
    drawLabel(ui, text, valueStrip, t.text, 1, fontSize(ui), 0);
  }
  return changed;
}

}  // namespace mirsel
