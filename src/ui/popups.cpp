// The open popup, overlays on higher canvas layers, tooltips with their hover delay, and the help
// hooks that learn which widgets are drawn and which one the pointer rests on.
#include <algorithm>
#include <climits>

#include "ui/context.h"

namespace mirsel {

namespace {

// Seconds, compared against ui.time by both hoverTip and drawTooltip.
constexpr double kTooltipDelay = 0.45;
constexpr int32_t kTooltipLayer = 10;

bool sameRect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

}  // namespace

// A single popup id is kept, so opening one popup replaces whichever was open. The panel's place
// is not known yet: the rectangle stays empty and the layer at the largest integer until
// setPopupRect fills them in.
void openPopup(UiContext& ui, WidgetId id, const Rect& anchor) {
  ui.popupId = id;
  ui.popupAnchor = anchor;
  ui.popupFrame = ui.frame;
  ui.popupRect = {};
  ui.popupLayer = INT32_MAX;
  ui.popupScrollY = 0;
}

bool isPopupOpen(const UiContext& ui, WidgetId id) { return ui.popupId == id; }

// Id 0 stands for no open popup, so a widget must not use 0 as its own id. The rectangle, layer
// and anchor keep their old values.
void closePopup(UiContext& ui) {
  ui.popupId = 0;
  ui.menuBarArmed = false;
}

// Call this before beginOverlay: the layer is counted from the canvas layer current now, and
// beginOverlay then raises the canvas to that same number.
void setPopupRect(UiContext& ui, const Rect& r) {
  ui.popupRect = r;
  ui.popupLayer = canvasLayer(*ui.canvas) + 1;
}

// Returns the layer to hand back to endOverlay, which restores it; the two calls must pair up
// because a layout is pushed here and popped there.
int32_t beginOverlay(UiContext& ui, const Rect& r) {
  const int32_t l = canvasLayer(*ui.canvas);
  setCanvasLayer(*ui.canvas, l + 1);
  ui.hitRegions.push_back({r, l + 1});
  pushLayoutRect(ui, r);
  return l;
}

void endOverlay(UiContext& ui, int32_t layer) {
  popLayout(ui);
  setCanvasLayer(*ui.canvas, layer);
}

// Unlike beginOverlay, this registers the region on the current layer, not one above it.
void addBlockingRegion(UiContext& ui, const Rect& r) { ui.hitRegions.push_back({r, canvasLayer(*ui.canvas)}); }

void drawPopupPanel(UiContext& ui, const Rect& r, double spread, double shadowAlpha) {
  Canvas& c = *ui.canvas;
  drawShadow(c, r, cornerRadius(ui), spread * ui.scale, withAlpha(ui.theme.shadow, shadowAlpha));
  fillRoundRect(c, r, cornerRadius(ui), ui.theme.popupBg);
  strokeRoundRect(c, r, cornerRadius(ui), 1, ui.theme.popupBorder);
}

// Speaks for the widget drawn last, so it must directly follow that widget's call, before another
// changes lastId and lastRect.
void tooltip(UiContext& ui, std::string_view text) {
  if (!text.empty() && ui.lastId != 0 && ui.lastId == ui.lastHotId) {
    ui.pendingTooltip = text;
    ui.tooltipRect = ui.lastRect;
  }
  noteWidget(ui, text, ui.lastRect);
}

// Keeps its own timer, for areas that need not be widgets. A change of rectangle or text restarts
// it: entered at 10.0 s, the tip is requested once the time passes 10.45 s.
void hoverTip(UiContext& ui, std::string_view text, const Rect& r) {
  if (!text.empty() && inRect(r, ui.pointerX, ui.pointerY)) {
    if (!(sameRect(r, ui.hoverRect) && text == ui.hoverText)) {
      ui.hoverRect = r;
      ui.hoverText = text;
      ui.hoverSince = ui.time;
    }
    if (ui.time - ui.hoverSince > kTooltipDelay) {
      ui.pendingTooltip = text;
      ui.tooltipRect = r;
    }
  } else if (sameRect(r, ui.hoverRect)) {
    // Forgetting the text makes a return to the same rectangle start the delay afresh.
    ui.hoverText.clear();
  }
}

void drawTooltip(UiContext& ui) {
  ui.shownTooltip.clear();
  const bool resting = ui.lastHotId == ui.lastId || inRect(ui.tooltipRect, ui.pointerX, ui.pointerY);
  if (!ui.pendingTooltip.empty() && resting && ui.time - ui.hotSince > kTooltipDelay && !ui.buttonDown[MouseButton::left]) {
    ui.shownTooltip = ui.pendingTooltip;
    Canvas& c = *ui.canvas;
    const int32_t saved = canvasLayer(c);
    setCanvasLayer(c, kTooltipLayer);
    const double t = ui.scale;
    const double size = smallFontSize(ui) + 1;
    const double w = measureText(*ui.font, ui.shownTooltip, size);
    const double boxW = w + 14 * t, boxH = 22 * t;
    double x = ui.pointerX + 12 * t;
    // A box that would cross the right edge is moved to end 4 units before it: at scale 1 in an
    // 800 wide window, a 114 wide box with the pointer at 700 moves from 712 to 682.
    if (x + boxW > ui.windowW) x = std::max(4 * t, ui.windowW - boxW - 4 * t);
    double y = ui.pointerY + 18 * t;
    // Near the bottom the 22 high box flips above the pointer, ending 6 units over it at scale 1.
    if (y + boxH > ui.windowH) y = ui.pointerY - 28 * t;
    const Rect box{x, y, boxW, boxH};
    const double radius = ui.theme.radius * t;
    drawShadow(c, box, radius, 6 * t, withAlpha(ui.theme.shadow, 0.2));
    fillRoundRect(c, box, radius, ui.theme.tooltipBg);
    drawTextAligned(c, *ui.font, ui.shownTooltip, box, size, ui.theme.tooltipText, 0.5);
    setCanvasLayer(c, saved);
  }
  // Requests last for one drawing only; tooltip or hoverTip has to ask again in every frame.
  ui.pendingTooltip.clear();
}

void clearTooltip(UiContext& ui) { ui.pendingTooltip.clear(); }

void noteWidget(UiContext& ui, std::string_view label, const Rect& r) {
  if (label.empty()) return;
  // The listeners take the label as a string: it is spelled out only when one listens.
  const bool help = ui.helpLookup && uiHitTestAt(ui, r, ui.pointerX, ui.pointerY);
  if (!ui.widgetReport && !ui.widgetRectReport && !help) return;
  const std::string text(label);
  if (ui.widgetReport) ui.widgetReport(ui.contextLabel, text);
  if (ui.widgetRectReport) ui.widgetRectReport(ui.contextLabel, text, r);
  if (help) {
    const int32_t i = ui.helpLookup(ui.contextLabel, text);
    // A negative index means no topic and leaves an earlier match in place; a later match replaces
    // it.
    if (i >= 0) {
      ui.helpIndex = i;
      ui.helpRect = r;
    }
  }
}

// Before a widget of this frame has matched, the answer falls back to lastHelpIndex.
int32_t helpTopicUnderPointer(const UiContext& ui) { return ui.helpIndex >= 0 ? ui.helpIndex : ui.lastHelpIndex; }

double helpHoverTime(const UiContext& ui) {
  return ui.helpIndex >= 0 && ui.helpIndex == ui.helpShown ? ui.time - ui.helpSince : 0;
}

}  // namespace mirsel
