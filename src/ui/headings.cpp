// Headings, the small gap, icon buttons, the back button and toned labels.
#include "ui/headings.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace mirsel {

// Headings and buttons first work out their size, then claim a rect with nextRect, and draw into
// it or hand it to buttonEx, whose result is the click. A heading reads the remaining width before
// claiming anything, because the choice to wrap decides the height it asks for. Toned labels claim
// no place and draw in the rect they are given.
void heading(UiContext& ui, const std::string& text) {
  const double s = ui.scale, size = headingSize(ui);
  const LayoutBox& box = currentLayout(ui);
  const bool mayWrap = box.mode == LayoutMode::column || box.stacked;
  const double room = layoutRemainingWidth(ui);
  Rect r;
  if (mayWrap && room < textWidth(ui, text, size, 1)) {
    const std::vector<std::string>& lines = wrappedLines(ui, text, 0.9 * room, size);
    const double lh = lineHeight(*ui.font, size);
    r = nextRect(ui, 4 * s + std::max(double(lines.size()) * lh, itemHeight(ui)), 0);
    for (size_t i = 0; i < lines.size(); ++i)
      drawLabel(ui, lines[i], {r.x, r.y + 2 * s + double(i) * lh, r.w, lh}, ui.theme.text, 0, size, 1);
  } else {
    r = nextRect(ui, itemHeight(ui) + 4 * s, 0);
    drawLabel(ui, text, r, ui.theme.text, 0, size, 1);
  }
  noteWidget(ui, text, r);
}

void smallSpace(UiContext& ui) { addSpace(ui, 4 * ui.scale); }

bool iconButton(UiContext& ui, Icon icon, const std::string& tooltipText, double size, bool selected, bool disabled,
                ButtonKind kind) {
  disabled = disabled || uiDisabled(ui);
  char digits[16];
  // to_chars writes no terminating zero, so the end pointer gives the length of the id's text.
  const char* end = std::to_chars(digits, digits + sizeof digits, iconIndex(icon)).ptr;
  const WidgetId id = widgetIdJoined(ui, "icon", std::string_view(digits, size_t(end - digits)), tooltipText);
  // Must come before nextRect, which would otherwise be asked for an empty or negative square.
  if (size <= 0) size = rowHeight(ui) + 4 * ui.scale;
  const Rect r = nextRect(ui, size, size);
  const bool clicked = buttonEx(ui, id, "", r, kind, icon, disabled, selected);
  if (!tooltipText.empty()) tooltip(ui, tooltipText);
  return clicked;
}

bool backButton(UiContext& ui, const std::string& label) {
  const Rect r = nextRect(ui, rowHeight(ui), 44 * ui.scale + textWidth(ui, label, 0, 0));
  return buttonEx(ui, widgetIdJoined(ui, "back", label), label, r, ButtonKind::flat, Icon::chevronLeft, false, false);
}

void drawLabelTone(UiContext& ui, const std::string& text, const Rect& rect, double align, TextTone tone,
                   int fontIndex, double size) {
  drawLabel(ui, text, rect, toneColor(ui, tone), align, size, fontIndex);
}

}  // namespace mirsel
