// Tool tiles: large buttons with an icon over a short label, flowing onto further lines of a row
// and shrinking a little so that three fit side by side in a narrow panel.
#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The default tile's width: 56, or a third of a row too narrow for three (never under 46).
double defaultTileWidth(UiContext& ui) {
  const double s = ui.scale, w = 56 * s;
  const LayoutBox& box = currentLayout(ui);
  if (box.mode != LayoutMode::row) return w;
  const double room = box.rect.w, gaps = 2 * spacing(ui);
  if (3 * w + gaps > room + 0.5 && (room - gaps) / 3 >= 46 * s) return std::floor((room - gaps) / 3);
  return w;
}

// A tile that would end beyond the row's right edge starts a new line of the same height.
void flowTile(UiContext& ui, double width) {
  LayoutBox& box = currentLayout(ui);
  if (box.mode != LayoutMode::row || box.cellIndex <= 0 || !(box.cellX + width > box.rect.x + box.rect.w + 0.5)) return;
  const double height = box.rowH;
  endRow(ui);
  beginRow(ui, height, {});
}

void drawTileLabel(UiContext& ui, const std::vector<std::string_view>& lines, const Rect& r) {
  const double s = ui.scale, size = smallFontSize(ui);
  GlyphAtlas& font = *ui.font;
  const double step = lineHeight(font, size) - s;  // lines overlap by one scaled pixel
  const double top = r.y + 5 * s + 24 * s + 2 * s;
  const double free = ((r.y + r.h - 3 * s) - top - double(lines.size()) * step) / 2;
  double baseline = top + std::max(free, 0.0) + fontAscent(font, size);
  for (const std::string_view line : lines) {
    const double x = r.x + (r.w - measureText(font, line, size)) / 2;
    drawText(*ui.canvas, font, line, x, baseline, size, ui.theme.text);
    baseline += step;
  }
}

}  // namespace

bool toolTile(UiContext& ui, Icon icon, const std::string& label, const std::string& tooltipText,
              bool selected, double size) {
  const double s = ui.scale;
  const WidgetId id = widgetId(ui, "tool" + label + std::to_string(iconIndex(icon)));
  const double width = size > 0 ? size : defaultTileWidth(ui);
  const double height = size > 0 ? size : tileHeight(ui);
  flowTile(ui, width);
  const Rect r = nextRect(ui, height, width);
  const ButtonState b = buttonBehavior(ui, id, r, MouseButton::left);

  const Theme& t = ui.theme;
  Canvas& c = *ui.canvas;
  if (selected || b.held)
    fillRoundRect(c, r, cornerRadius(ui), t.controlActiveBg);
  else if (b.hovered)
    fillRoundRect(c, r, cornerRadius(ui), t.hoverBg);
  if (selected) strokeRoundRect(c, r, cornerRadius(ui), 1, t.accent);
  drawIcon(c, icon, {r.x + (r.w - 24 * s) / 2, r.y + 5 * s, 24 * s, 24 * s}, selected ? t.accent : t.text, 1);
  drawTileLabel(ui, splitText(label, '\n'), r);

  if (!tooltipText.empty()) tooltip(ui, tooltipText);
  noteWidget(ui, label, r);
  if (!b.clicked) return false;
  std::string logged = label;
  std::replace(logged.begin(), logged.end(), '\n', ' ');
  logUiAction("Tool: " + logged);
  return true;
}

}  // namespace mirsel
