// Section headers and tree toggles.
#include "ui/collapsing.h"

#include <vector>

#include "ui/widgets.h"

namespace mirsel {

namespace {

// The header takes its rect from the layout and the tree toggle is handed one, but both then work
// alike: they test the press, draw the chevron from the flag as it stood before the click, and
// flip the flag last. The chevron therefore turns one frame after the flag does.
Icon chevronFor(bool open) { return open ? Icon::chevronDown : Icon::chevronRight; }

}  // namespace

bool collapsingHeader(UiContext& ui, const std::string& label, bool& open, Icon icon, bool toggles) {
  const double s = ui.scale;
  const double body = fontSize(ui);
  const WidgetId id = widgetIdJoined(ui, "sec", label);
  const double w = layoutRemainingWidth(ui);
  const double iconWidth = icon != Icon::none ? 20 * s : 0;
  // What the columns of the chevron (24) and icon (20) and a right margin of 6 leave for the
  // title: at scale 1, a header 300 wide with an icon has 250.
  const double room = w - 24 * s - iconWidth - 6 * s;
  std::vector<std::string> lines;
  // wrapText is given no font index although the lines are drawn with font 1, so the narrower
  // limit leaves them some slack.
  if (textWidth(ui, label, body, 1) > room) lines = wrapText(ui, label, 0.92 * room, body);
  const double lh = lineHeight(*ui.font, body);
  const bool several = lines.size() >= 2;
  // A title that fits leaves lines empty and takes the fixed height. At scale 1, three lines of 18
  // give 62.
  const double height = several ? double(lines.size()) * lh + 8 * s : 26 * s;
  const Rect r = nextRect(ui, height, 0);

  const ButtonState st = buttonBehavior(ui, id, r, MouseButton::left);
  Canvas& c = *ui.canvas;
  fillRoundRect(c, r, 3 * s, st.hovered ? darken(ui.theme.headerBg, 0.04) : ui.theme.headerBg);
  const double side = 16 * s;
  // With several lines the icons are centred on the first one, not on the whole header.
  const double chevronY = several ? r.y + 4 * s + (lh - side) / 2 : r.y + (r.h - side) / 2;
  drawIcon(c, chevronFor(open), {r.x + 4 * s, chevronY, side, side}, ui.theme.textMuted, 1);
  double x0 = r.x + 24 * s;
  if (icon != Icon::none) {
    drawIcon(c, icon, {x0, chevronY, side, side}, ui.theme.accent, 1);
    x0 += 20 * s;
  }
  if (!several) {
    drawLabel(ui, label, {x0, r.y, r.x + r.w - x0, r.h}, ui.theme.headerText, 0, body, 1);
  } else {
    for (size_t i = 0; i < lines.size(); ++i)
      drawLabel(ui, lines[i], {x0, r.y + 4 * s + double(i) * lh, r.x + r.w - x0, lh}, ui.theme.headerText, 0, body,
                1);
  }
  noteWidget(ui, label, r);
  if (toggles && st.clicked) open = !open;
  if (open) addSpace(ui, 2 * s);
  return open;
}

bool treeToggle(UiContext& ui, const std::string& label, bool& open, const Rect& rect) {
  const ButtonState st = buttonBehavior(ui, widgetIdJoined(ui, "tree", label), rect, MouseButton::left);
  drawIcon(*ui.canvas, chevronFor(open), rect, ui.theme.textMuted, 1);
  if (!st.clicked) return false;
  open = !open;
  return true;
}

}  // namespace mirsel
