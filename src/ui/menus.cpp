// Popup panels (a floating box on its own canvas layer, with scroll strips when taller than the
// window), menu rows and the text context menu of fields.
#include <algorithm>
#include <cmath>

#include "ui/widgets.h"

namespace mirsel {

namespace {

// Draws popup boxes and the rows inside them. A popup's size comes from the last time it was
// drawn: beginPopup places the box from the stored width and height, beginPopupPanel opens the
// layer, scrolling and layout, the rows raise popupNeededWidth, and endPopup stores the new
// measure for the next frame. When a begin call returns true the caller must finish with endPopup
// or endContextMenu, which takes down what the panel put up. textMenu builds the menu of a text
// field on the same path and reports the chosen action.
Color dimmedUnless(const UiContext& ui, bool lit) { return lit ? ui.theme.text : ui.theme.textFaint; }

void drawCentredIcon(UiContext& ui, Icon icon, double cx, double cy, double side, const Color& color) {
  drawIcon(*ui.canvas, icon, {cx - side / 2, cy - side / 2, side, side}, color, 1);
}
}  // namespace

bool beginPopup(UiContext& ui, WidgetId id, double width, const std::string& label) {
  if (!isPopupOpen(ui, id)) return false;
  const double s = ui.scale;
  const PopupState& state = popupState(ui, id);
  double w = width > 0 ? width : 200 * s;
  w = std::max(w, state.width);
  // No height is known before the first frame has been measured, so a small guess is used.
  const double contentHeight = state.height > 0 ? state.height : 60 * s;
  double x = ui.popupAnchor.x;
  if (x + w > ui.windowW) x = ui.windowW - w - 2 * s;
  const double h = std::min(contentHeight, std::max(ui.windowH - 4 * s, 60 * s));
  double y = ui.popupAnchor.y;
  // A popup that would cross the bottom edge is moved up, but not above the top margin.
  if (y + h > ui.windowH) y = std::max(ui.windowH - h - 2 * s, 2 * s);
  beginPopupPanel(ui, {x, y, w, h}, contentHeight, label);
  return true;
}

void beginPopupPanel(UiContext& ui, const Rect& rect, double contentHeight, const std::string& label) {
  const double s = ui.scale;
  Canvas& c = *ui.canvas;
  setPopupRect(ui, rect);
  ui.popupNeededWidth = 0;
  ui.popupItems.clear();
  beginOverlay(ui, rect);
  drawPopupPanel(ui, rect, 12, 0.2);
  popLayout(ui);
  // The half pixel keeps rounding from making a menu that fits scroll.
  ui.popupScrolls = contentHeight > rect.h + 0.5;
  double contentTop = rect.y + 4 * s;
  if (ui.popupScrolls) {
    const double a = 18 * s;
    ui.popupInner = {rect.x, rect.y + a, rect.w, rect.h - 2 * a};
    ui.popupScrollY -= scrollBehavior(ui, ui.popupId, ui.popupInner, 2 * rowHeight(ui), 0);
    // Measured against the part between the two arrow strips. At scale 1, content of 500 in a box
    // of 300 leaves 264 in view and 236 to scroll.
    const double maxScroll = std::max(contentHeight - (rect.h - 2 * a), 0.0);
    // Resting on an arrow strip moves 14 rows per unit of dt; the floor on dt keeps it moving when
    // a frame reports almost no time. Holding the left button triples it.
    double speed = 14 * rowHeight(ui) * std::max(ui.dt, 1.0 / 120);
    if (ui.buttonDown[MouseButton::left]) speed *= 3;
    if (ui.pointerX >= rect.x && ui.pointerX < rect.x + rect.w) {
      if (ui.pointerY >= rect.y && ui.pointerY < rect.y + a && ui.popupScrollY > 0) {
        ui.popupScrollY -= speed;
        // Without this request the scrolling would stop as soon as the pointer rests.
        ui.redraw = true;
      } else if (ui.pointerY >= rect.y + rect.h - a && ui.pointerY < rect.y + rect.h && ui.popupScrollY < maxScroll) {
        ui.popupScrollY += speed;
        ui.redraw = true;
      }
    }
    // Also catches a position left over from taller content.
    ui.popupScrollY = std::clamp(ui.popupScrollY, 0.0, maxScroll);
    const double cx = rect.x + rect.w / 2;
    drawCentredIcon(ui, Icon::chevronUp, cx, rect.y + a / 2, 14 * s, dimmedUnless(ui, ui.popupScrollY > 0));
    drawCentredIcon(ui, Icon::chevronDown, cx, rect.y + rect.h - a / 2, 14 * s,
                    dimmedUnless(ui, ui.popupScrollY < maxScroll));
    pushClip(c, ui.popupInner);
    contentTop = ui.popupInner.y + 4 * s - ui.popupScrollY;
  }
  // The layout's height is practically unlimited, so that endPopup can measure the full content
  // even when the box is shorter.
  pushLayoutRect(ui, {rect.x + 4 * s, contentTop, rect.w - 8 * s, 1e9});
  pushId(ui, label);
}

void endPopup(UiContext& ui) {
  popId(ui);
  const LayoutBox box = dropLayout(ui);
  if (ui.popupScrolls) {
    popClip(*ui.canvas);
    ui.popupScrolls = false;
  }
  // A popupId of 0 means no popup is left open, so there is no state to store a size in.
  if (ui.popupId != 0) {
    PopupState& state = popupState(ui, ui.popupId);
    // Both values come from the layout's own top, so the scroll offset cancels out. The 8 is the
    // margin of 4 on either side.
    state.height = box.contentBottom - box.rect.y + 8 * ui.scale;
    state.width = ui.popupNeededWidth + 8 * ui.scale;
  }
  setCanvasLayer(*ui.canvas, std::max(canvasLayer(*ui.canvas) - 1, 0));
}

void endContextMenu(UiContext& ui) { endPopup(ui); }

bool menuItem(UiContext& ui, const std::string& label, const std::string& shortcut, bool enabled, bool checked,
              Icon icon, bool checkColumn) {
  enabled = enabled && !uiDisabled(ui);
  const double s = ui.scale;
  const WidgetId id = widgetIdJoined(ui, "mi", label);
  const Rect rect = nextRect(ui, itemHeight(ui) + 2 * s, 0);
  // Pulls the cursor back so that rows stand one scaled pixel apart instead of the usual spacing.
  setLayoutCursorY(ui, layoutCursorY(ui) - (spacing(ui) - s));
  // Lets callers find the row's rectangle afterwards, as overflowMenu does for its chevrons.
  ui.popupItems.push_back({label, rect});

  const std::string savedContext = ui.contextLabel;
  const int32_t helpBefore = ui.helpIndex;
  // The label is swapped just for noteWidget and put back at once, so widgets outside the menu
  // keep their own.
  ui.contextLabel = ui.menuContext.empty() ? "menu" : ui.menuContext;
  noteWidget(ui, label, rect);
  ui.contextLabel = savedContext;
  if (ui.helpIndex != helpBefore && ui.helpIndex >= 0) ui.helpInPopup = true;

  ButtonState st;
  // Rows scrolled out of sight still have rectangles, which may lie under the arrow strips. The
  // pointer must be in the inner part, or a click there would pick a hidden row.
  if (enabled && (!ui.popupScrolls || inRect(ui.popupInner, ui.pointerX, ui.pointerY))) {
    st = buttonBehavior(ui, id, rect, MouseButton::left);
    if (st.hovered) fillRoundRect(*ui.canvas, rect, 3 * s, ui.theme.hoverBg);
  }
  const double side = 16 * s, cy = rect.y + (rect.h - side) / 2;
  if (checked) drawIcon(*ui.canvas, Icon::check, {rect.x + 4 * s, cy, side, side}, ui.theme.accent, 1);
  // Without a check column the check mark and the icon share one place, and the check mark wins.
  if (icon != Icon::none && !(checked && !checkColumn))
    drawIcon(*ui.canvas, icon, {rect.x + (checkColumn ? 26 : 4) * s, cy, side, side},
             enabled ? ui.theme.textMuted : ui.theme.textFaint, 1);
  const double L = (checkColumn ? 48 : 26) * s;
  drawLabel(ui, label, {rect.x + L, rect.y, rect.w - L - 4 * s, rect.h}, enabled ? ui.theme.text : ui.theme.textFaint,
            0, 0, 0);
  // Adds up what the row needs: at scale 1 without a check column, a label of 60 and a shortcut of
  // 40 take 26 + 60 + 14 + 18 + 40 = 158. The widest row sets the popup's width.
  double needed = L + textWidth(ui, label, 0, 0) + 14 * s;
  if (!shortcut.empty()) {
    drawLabel(ui, shortcut, {rect.x, rect.y, rect.w - 10 * s, rect.h}, ui.theme.textMuted, 1, smallFontSize(ui), 0);
    needed += 18 * s + textWidth(ui, shortcut, smallFontSize(ui), 0);
  }
  ui.popupNeededWidth = std::max(ui.popupNeededWidth, needed);
  if (!st.clicked) return false;
  logUiAction("Menu: " + label);
  // The popup is closed before returning, so callers need not do it, but they still have to call
  // endPopup.
  closePopup(ui);
  return true;
}

void menuSeparator(UiContext& ui) {
  const double s = ui.scale;
  const Rect rect = nextRect(ui, 7 * s, 0);
  setLayoutCursorY(ui, layoutCursorY(ui) - (spacing(ui) - s));
  fillRect(*ui.canvas, {rect.x + 4 * s, rect.y + rect.h / 2, rect.w - 8 * s, 1}, ui.theme.divider);
}

bool rightPressed(UiContext& ui, const Rect& rect) {
  return ui.buttonPressed[MouseButton::right] && ui.popupId == 0 && mouseOver(ui, rect);
}

WidgetId textMenuId(const UiContext& ui, int32_t index) {
  // The mask clears the sign bit, so a negative index gives a non-negative number: -1 becomes
  // 0x7fffffff.
  return widgetIdIndexed(ui, "textmenu", int64_t(uint32_t(index) & 0x7fffffffu));
}

void openTextMenu(UiContext& ui, int32_t index) {
  const WidgetId id = textMenuId(ui, index);
  openPopup(ui, id, {ui.pointerX, ui.pointerY, 1, 1});
  // The clipboard is looked at once, on opening, and textMenu reads the flag for Paste while the
  // menu is shown.
  popupState(ui, id).flag = ui.window && !clipboardText(*ui.window).empty();
  ui.buttonPressed[MouseButton::right] = false;
}

TextMenuAction textMenu(UiContext& ui, int32_t index, bool hasSelection, bool hasText, bool editable,
                        bool copyAllowed, bool showUndoRedo, bool canUndo, bool canRedo) {
  // Every field asks each frame; with no popup open there is no menu to find.
  if (ui.popupId == 0) return TextMenuAction::none;
  const WidgetId id = textMenuId(ui, index);
  if (!beginPopup(ui, id, 190 * ui.scale, "textmenuitems")) return TextMenuAction::none;
  const bool canPaste = popupState(ui, id).flag;
  const std::string savedContext = ui.menuContext;
  ui.menuContext = "text";
  TextMenuAction action = TextMenuAction::none;
  // Rows are drawn in turn and a clicked one leaves its action here, so the remaining rows and
  // endPopup still run.
  auto row = [&](const char* label, const char* keys, bool enabled, Icon icon, TextMenuAction a) {
    if (menuItem(ui, label, keys, enabled, false, icon)) action = a;
  };
  if (showUndoRedo) {
    row("Undo", "Ctrl+Z", editable && canUndo, Icon::undo, TextMenuAction::undo);
    row("Redo", "Ctrl+Y", editable && canRedo, Icon::redo, TextMenuAction::redo);
    menuSeparator(ui);
  }
  // Cut needs the rights of both Copy and Delete: text that may be copied and a field that can be
  // edited.
  row("Cut", "Ctrl+X", editable && copyAllowed && hasSelection, Icon::cut, TextMenuAction::cut);
  row("Copy", "Ctrl+C", hasSelection && copyAllowed, Icon::copy, TextMenuAction::copy);
  row("Paste", "Ctrl+V", editable && canPaste, Icon::paste, TextMenuAction::paste);
  row("Delete", "Del", hasSelection && editable, Icon::deleteItem, TextMenuAction::delete_);
  menuSeparator(ui);
  row("Select All", "Ctrl+A", hasText, Icon::none, TextMenuAction::selectAll);
  ui.menuContext = savedContext;
  endPopup(ui);
  return action;
}

}  // namespace mirsel
