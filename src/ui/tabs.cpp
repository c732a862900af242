// The tab strip.
#include "ui/tabs.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "ui/widgets.h"

namespace mirsel {

namespace {

// Lays out, draws and handles a row of tabs in one pass per call. measureTabs first sizes the
// labels and settles one padding and one icon room for the whole strip. tabBarAt then walks the
// tabs from left to right, gives each a rectangle, asks buttonBehavior for its state, draws it and
// moves the caller's index on a click. Nothing is kept here between calls: the index is the
// caller's, and tab ids are rebuilt from the strip's label and the tab's position.
struct TabMeasure {
  std::vector<double> widths;  // each label in its wider font, with the text allowance
  double padding = 0;
  double iconRoom = 0;
};

Icon iconOf(const std::vector<Icon>& icons, size_t i) { return i < icons.size() ? icons[i] : Icon::none; }

// The id of the strip's i'th tab: "tab", the strip's label, '#' and the index, joined on the stack.
WidgetId tabId(const UiContext& ui, std::string_view label, size_t i) {
  // Room for '#' and the 20 digits of the largest 64-bit index; the view is cut by length, so no
  // terminator is needed.
  char suffix[24] = "#";
  const char* end = std::to_chars(suffix + 1, suffix + sizeof suffix, i).ptr;
  return widgetIdJoined(ui, "tab", label, std::string_view(suffix, size_t(end - suffix)));
}

TabMeasure measureTabs(UiContext& ui, const std::vector<std::string>& items, const std::vector<Icon>& icons,
                       double stripW) {
  const double s = ui.scale;
  TabMeasure m;
  double d = 0, withIcon = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    // The chosen tab's label is drawn in the second font, so keeping the wider measure stops tabs
    // from changing size when the choice moves.
    const double w = std::max(textWidth(ui, items[i], 0, 0), textWidth(ui, items[i], 0, 1)) + 6 * s;
    m.widths.push_back(w);
    d += w;
    if (iconOf(icons, i) != Icon::none) withIcon += 1;
  }
  const double count = double(items.size());
  m.padding = 26 * s;
  double need = count * m.padding + d + withIcon * 20 * s;
  // Four labels of 50 without icons need 304 at scale 1; in a strip of 300 the padding drops to 14
  // and the need to 256.
  if (stripW < need) {
    m.padding = 14 * s;
    need = count * m.padding + d + withIcon * 20 * s;
  }
  const double share = stripW / std::max(count, 1.0);
  m.iconRoom = share >= 60 * s && stripW >= need ? 20 * s : 0;
  return m;
}

}  // namespace

bool tabBarAt(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
              const std::vector<Icon>& icons, const Rect& rect, int32_t& pressed, std::vector<Rect>& tabRects) {
  const double s = ui.scale;
  const Theme& t = ui.theme;
  Canvas& c = *ui.canvas;
  // Both outputs are reset first, so the caller can pass the same variables each frame.
  pressed = -1;
  tabRects.clear();
  fillRect(c, rect, t.tabBarBg);
  const TabMeasure m = measureTabs(ui, items, icons, rect.w);
  const double share = rect.w / std::max(double(items.size()), 1.0);
  const double p = m.padding;
  bool changed = false;
  double x = rect.x;
  for (size_t i = 0; i < items.size(); ++i) {
    const bool hasIcon = iconOf(icons, i) != Icon::none && m.iconRoom > 0;
    const double w = std::max(m.widths[i] + p + (hasIcon ? m.iconRoom : 0), share);
    const Rect tab{x, rect.y, w, rect.h};
    tabRects.push_back(tab);
    x += w;
    const ButtonState st = buttonBehavior(ui, tabId(ui, label, i), tab, MouseButton::left);
    if (st.hovered && textWidth(ui, items[i], 0, 0) + p > w) tooltip(ui, items[i]);
    if (st.pressed) pressed = int32_t(i);
    const bool chosen = int32_t(i) == index;
    if (chosen) {
      fillRoundRect(c, {tab.x, rect.y + 2 * s, w, rect.h}, cornerRadius(ui), t.tabActiveBg);
      fillRect(c, {tab.x, rect.y + 2 * s, w, 2 * s}, t.accent);
    } else if (st.hovered) {
      fillRoundRect(c, {tab.x, rect.y + 3 * s, w, rect.h - 3 * s}, cornerRadius(ui), t.hoverBg);
    }
    double textX = tab.x + p / 2;
    if (hasIcon) {
      drawIcon(c, iconOf(icons, i), {textX, rect.y + (rect.h - 16 * s) / 2 + 1, 16 * s, 16 * s},
               chosen ? t.accent : t.textMuted, 1);
      textX += m.iconRoom;
    }
    const double room = std::max(tab.x + w - textX - 3 * s, 0.0);
    drawLabel(ui, ellipsize(ui, items[i], room, 0), {textX, rect.y + 1, room, rect.h}, chosen ? t.text : t.textMuted,
              0, 0, chosen ? 1 : 0);
    // A click on the chosen tab reports no change. The new tab was already drawn as unchosen
    // above, so its highlight appears with the next call.
    if (st.clicked && !chosen) {
      index = int32_t(i);
      changed = true;
    }
  }
  // Drawn after the tabs because the chosen tab's fill reaches past the strip's bottom edge and
  // would cover the line.
  fillRect(c, {rect.x, rect.y + rect.h - 1, rect.w, 1}, t.divider);
  return changed;
}

bool tabBar(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
            double height, const std::vector<Icon>& icons) {
  const Rect r = nextRect(ui, height > 0 ? height : ui.theme.tabHeight * ui.scale, 0);
  int32_t pressed = -1;
  std::vector<Rect> rects;
  return tabBarAt(ui, label, index, items, icons, r, pressed, rects);
}

}  // namespace mirsel
