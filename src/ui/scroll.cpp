// Scroll areas. The content measured in one frame decides the bar and the clamp in the next.
#include "ui/scroll.h"

#include <algorithm>

#include "ui/widgets.h"

namespace mirsel {

namespace {
// Tall enough to act as unbounded, so the height of the column comes from what is laid out in it.
constexpr double kContentBoxHeight = 1e9;
}

double scrollStep(const UiContext& ui) { return 40 * ui.scale; }

Rect beginScroll(UiContext& ui, const std::string& label, const Rect& rect, const Color& background, bool border) {
  const double s = ui.scale;
  Canvas& c = *ui.canvas;
  ScrollState& state = scrollState(ui, widgetId(ui, "scroll" + label));
  if (background.a > 0) fillRect(c, rect, background);
  if (border) strokeRect(c, rect, 1, ui.theme.divider);
  const bool bar = state.contentHeight > rect.h + 0.5;
  const double b = bar ? ui.theme.scrollbarWidth * s : 0;
  const double largest = std::max(state.contentHeight - rect.h, 0.0);
  // Content may have shrunk since the last frame, so the stored offset is limited again before it
  // is used.
  state.offset = std::clamp(state.offset, 0.0, largest);
  if (bar)
    comboScrollBar(ui, widgetId(ui, "scrollbar" + label), state, {rect.x + rect.w - b, rect.y, b, rect.h},
                   state.contentHeight, 24);
  state.view = rect;
  const Rect visible{rect.x, rect.y, rect.w - b, rect.h};
  pushClip(c, visible);
  // Scrolling is just a shifted layout: with the area at y 100 and an offset of 30, content starts
  // at 70.
  pushLayoutRect(ui, {rect.x, rect.y - state.offset, rect.w - b, kContentBoxHeight});
  pushId(ui, "scroll" + label);
  return visible;
}

void endScroll(UiContext& ui, const std::string& label) {
  // The id scope must be left first, or the id computed below would differ from the one
  // beginScroll used for its state.
  popId(ui);
  const LayoutBox content = dropLayout(ui);
  popClip(*ui.canvas);
  const WidgetId id = widgetId(ui, "scroll" + label);
  ScrollState& state = scrollState(ui, id);
  // Both ends carry the same scroll shift, so the height does not depend on the offset.
  state.contentHeight = content.contentBottom - content.rect.y;
  const Rect& view = state.view;
  // While a popup is open the area behind it does not scroll.
  if (ui.popupId == 0 && state.contentHeight > view.h) {
    const double b = state.contentHeight > view.h + 0.5 ? ui.theme.scrollbarWidth * ui.scale : 0;
    const double delta = scrollBehavior(ui, id, view, scrollStep(ui), b);
    state.offset = std::clamp(state.offset - delta, 0.0, std::max(state.contentHeight - view.h, 0.0));
  }
  // The surrounding layout grows by the visible rectangle, not by the full content.
  extendLayout(ui, view.y + view.h);
}

}  // namespace mirsel
