// Context menus and the menu bar.
#include "ui/menubar.h"

#include <algorithm>

#include "ui/widgets.h"

namespace mirsel {

// Opens menus at a point or under a title and lays out a row of titles with their drop-downs.
// menuBar starts the row and clears the overflow list, beginMenu places a title or adds it to that
// list, and endMenuBar draws the More button for the list and undoes the pushes, so the calls must
// come in that order. Drop-downs share the context's single popup, told apart by id. Widths added
// up in one frame decide in the next whether room is kept for the More button.
void openContextMenuAt(UiContext& ui, const std::string& label, double x, double y) {
  openPopup(ui, widgetId(ui, "ctx" + label), {x, y, 1, 1});
}

bool contextMenu(UiContext& ui, const std::string& label, double width, bool openOnRightPress) {
  const WidgetId id = widgetId(ui, "ctx" + label);
  // The test uses lastRect, so this has to be called straight after the widget that the menu
  // belongs to.
  if (openOnRightPress && ui.buttonPressed[MouseButton::right] && mouseOver(ui, ui.lastRect))
    openPopup(ui, id, {ui.pointerX, ui.pointerY, 1, 1});
  return beginPopup(ui, id, width, "ctxitems" + label);
}

void menuBar(UiContext& ui, const Rect& rect) {
  const double s = ui.scale;
  fillRect(*ui.canvas, rect, ui.theme.panelBg);
  fillRect(*ui.canvas, {rect.x, rect.y + rect.h - 1, rect.w, 1}, ui.theme.divider);
  pushLayoutRect(ui, {rect.x + 4 * s, rect.y, rect.w, rect.h});
  beginRow(ui, rect.h, {});
  pushId(ui, "menubar");
  ui.menuBarLimit = rect.x + rect.w - 4 * s;
  ui.menuBarWidth = 0;
  ui.menuOverflow.clear();
}

bool beginMenu(UiContext& ui, const std::string& title, double width) {
  const double s = ui.scale;
  const WidgetId id = widgetId(ui, "menu" + title);
  const double w = textWidth(ui, title, 0, 0) + 20 * s;
  // Titles that overflow are counted too, so the sum tells whether the whole row would fit.
  ui.menuBarWidth += w + spacing(ui);
  LayoutBox& strip = currentLayout(ui);
  // The More button's room is kept from the frame after the titles stopped fitting.
  const bool overflowedLastFrame = ui.lastMenuBarWidth - spacing(ui) > ui.menuBarLimit - strip.rect.x;
  const double reserve = overflowedLastFrame ? 40 * s + spacing(ui) : 0;
  const double itemH = strip.rowH - 4 * s;
  // Once one title has overflowed, the later ones follow even if they are narrow enough, which
  // keeps their order.
  if (!ui.menuOverflow.empty() || w > ui.menuBarLimit - strip.cellX - reserve) {
    if (ui.menuOverflow.empty()) ui.moreRect = nextRect(ui, itemH, 40 * s);
    ui.menuOverflow.emplace_back(title, id);
    // The drop-down of an overflowed title hangs from the More button, since the title has no
    // place of its own.
    return beginMenuPopup(ui, id, ui.moreRect, width, title);
  }
  const Rect r = nextRect(ui, itemH, w);
  const ButtonState st = buttonBehavior(ui, id, r, MouseButton::left);
  const bool open = isPopupOpen(ui, id);
  if (st.hovered || open) fillRoundRect(*ui.canvas, r, 3 * s, open ? ui.theme.controlActiveBg : ui.theme.hoverBg);
  drawLabel(ui, title, r, ui.theme.text, 0.5, 0, 0);
  if (st.clicked) {
    if (open) {
      closePopup(ui);
    } else {
      openPopup(ui, id, r);
      ui.menuBarArmed = true;
    }
  } else if (st.hovered && ui.menuBarArmed && !open && ui.popupId != 0) {
    openPopup(ui, id, r);  // moving along the bar switches menus
  }
  return beginMenuPopup(ui, id, r, width, title);
}

bool beginMenuPopup(UiContext& ui, WidgetId id, const Rect& anchor, double width, const std::string& title) {
  if (!isPopupOpen(ui, id)) return false;
  const double s = ui.scale;
  // The size is the one endPopup measured when the popup was last drawn; until then a default
  // height stands in.
  const PopupState& state = popupState(ui, id);
  const double w = std::max(width > 0 ? width : 220 * s, state.width);
  const double contentH = state.height > 0 ? state.height : 100 * s;
  double x = anchor.x;
  if (x + w > ui.windowW) x = std::max(ui.windowW - w - 2 * s, 0.0);
  const double y = anchor.y + anchor.h + s;
  // A menu taller than the room below the bar is cut to it, and beginPopupPanel then makes it
  // scroll.
  const double h = std::min(contentH, std::max(ui.windowH - y - 2 * s, 60 * s));
  beginPopupPanel(ui, {x, y, w, h}, contentH, "menuitems" + title);
  return true;
}

bool moreButton(UiContext& ui, WidgetId id, const Rect& rect, bool active, const std::string& tooltipText) {
  const double s = ui.scale;
  const ButtonState st = buttonBehavior(ui, id, rect, MouseButton::left);
  if (active) {
    fillRoundRect(*ui.canvas, rect, 3 * s, ui.theme.controlActiveBg);
  } else {
    tooltip(ui, tooltipText);
    if (st.hovered) fillRoundRect(*ui.canvas, rect, 3 * s, ui.theme.hoverBg);
  }
  const double cx = rect.x + rect.w / 2, cy = rect.y + rect.h / 2;
  for (double dx : {-6.0, 0.0, 6.0}) fillCircle(*ui.canvas, {cx + dx * s, cy}, 1.8 * s, ui.theme.text);
  return st.clicked;
}

namespace {

// The More button and its list of the titles that did not fit; picking one opens that title's
// drop-down at the button.
void overflowMenu(UiContext& ui) {
  const double s = ui.scale;
  const WidgetId moreId = widgetId(ui, "menumore");
  bool open = isPopupOpen(ui, moreId);
  // The button also counts as open while the drop-down of a title from its list is showing.
  for (const auto& [title, id] : ui.menuOverflow) open = open || isPopupOpen(ui, id);
  if (moreButton(ui, moreId, ui.moreRect, open, "More menus")) {
    if (open) {
      closePopup(ui);
    } else {
      openPopup(ui, moreId, ui.moreRect);
      ui.menuBarArmed = true;
    }
  } else if (ui.hotId == moreId && ui.menuBarArmed && !open && ui.popupId != 0) {
    openPopup(ui, moreId, ui.moreRect);
  }
  if (!beginMenuPopup(ui, moreId, ui.moreRect, 0, "menumore")) return;
  WidgetId picked = 0;
  for (const auto& [title, id] : ui.menuOverflow) {
    if (menuItem(ui, title, "")) picked = id;
    const Rect r = ui.popupItems.back().rect;
    drawIcon(*ui.canvas, Icon::chevronRight, {r.x + r.w - 6 * s - 14 * s, r.y + (r.h - 14 * s) / 2, 14 * s, 14 * s},
             ui.theme.textMuted, 1);
    // menuItem does not know of the chevron, so the width is raised here to make room for it.
    ui.popupNeededWidth = std::max(ui.popupNeededWidth, textWidth(ui, title, 0, 0) + 64 * s);
  }
  endPopup(ui);
  // The pick waits until endPopup is done, because endPopup stores the measured size under the
  // current popupId.
  if (picked != 0) {
    openPopup(ui, picked, ui.moreRect);
    ui.menuBarArmed = true;
  }
}

}  // namespace

void endMenuBar(UiContext& ui) {
  // Kept for the next frame, where beginMenu compares it with the room in the bar.
  ui.lastMenuBarWidth = ui.menuBarWidth;
  if (!ui.menuOverflow.empty()) overflowMenu(ui);
  popId(ui);
  endRow(ui);
  popLayout(ui);
}

}  // namespace mirsel
