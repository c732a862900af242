// Number fields (text evaluated as an expression, stepped by keys and the wheel), the password
// field with its reveal button, and combo boxes.
#include <algorithm>
#include <cmath>

#include "ui/numbers.h"
#include "ui/searchlist.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Rows shown at once in an open list; a longer list scrolls.
constexpr size_t kComboRows = 12;

// Sets the edit text of a focused field after a step, caret at the end and anchor at the start.
void showStepped(FieldState& st, double value, int32_t d) {
  // With the anchor at 0 and the caret at the end the whole text is selected, so typing after a
  // step replaces it.
  st.editText = formatNumber(value, d);
  st.caret = static_cast<int32_t>(st.editText.size());
  st.anchor = 0;
}

// Unlike std::clamp this is defined even when lo exceeds hi, and lo then wins: clampTo(5, 10, 3)
// gives 10.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

// The row functions have a parameter named label that hides the function label(), so they draw
// their caption through this helper.
void captionCell(UiContext& ui, const std::string& text, bool disabled) {
  label(ui, text, 0, 0, disabled ? TextTone::muted : TextTone::normal);
}

}  // namespace

// Runs in a fixed order: stepping keys, text input, then the wheel, all acting on the same value.
// Results are clamped to min and max, but a value that arrives out of range stays as it is until
// the user changes it. Returns true when the value changed in this call.
bool numberFieldAt(UiContext& ui, WidgetId id, double& value, const Rect& rect, double min, double max, double step,
                   int32_t decimals, const std::string& suffix, bool inchUnits, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  // At least four decimals are used for the text even if fewer are requested, so a finer value
  // typed by the user is not shown rounded to the coarser step.
  const int32_t d = std::max(decimals, int32_t(4));
  bool changed = false;
  FieldState& st = fieldState(ui, id);
  const bool focused = isFocused(ui, id);

  // Stepping keys; every Up and Down press of the frame is consumed afterwards.
  if (focused) {
    // Up and Down are taken out even when the value is at its limit, so neither the text input nor
    // later widgets react to them; the other keys pass through in order.
    std::vector<KeyPress> kept;
    for (const KeyPress& k : ui.keyEvents) {
      if (k.key != Key::up && k.key != Key::down) {
        kept.push_back(k);
        continue;
      }
      // Control takes precedence over Shift. With a step of 1, an arrow key alone moves by 1, with
      // Control by 0.1 and with Shift by 10. Several presses in one frame add up.
      const double mult = (k.modifiers & modControl) ? 0.1 : (k.modifiers & modShift) ? 10 : 1;
      const double delta = k.key == Key::up ? step * mult : -step * mult;
      const double candidate = clampTo(value + delta, min, max);
      // At a limit nothing changes, so the text being edited is left alone and no change is
      // reported.
      if (candidate != value) {
        value = candidate;
        showStepped(st, value, d);
        changed = true;
      }
    }
    ui.keyEvents = std::move(kept);
  }

  // Formatted only after the stepping, so the text input receives the stepped value. The same
  // string carries the typed text back when an entry is committed.
  std::string shown = formatNumber(value, d);
  const TextInputResult r = textInput(ui, id, shown, rect, "", disabled, true, suffix, true);
  // A text being typed that would not be taken shows why, so Enter never silently keeps the old
  // value without the user having seen the entry was wrong.
  if (st.editing && isFocused(ui, id)) {
    const NumberResult typed = evalNumber(st.editText, inchUnits, value, {});
    if (!typed.ok && !typed.error.empty()) {
      strokeRoundRect(*ui.canvas, rect, cornerRadius(ui), 1.5 * ui.scale, ui.theme.danger);
      if (mouseOver(ui, rect)) tooltip(ui, "Not a number: " + typed.error);
    }
  }
  if (r == TextInputResult::committed || r == TextInputResult::submitted) {
    const NumberResult n = evalNumber(shown, inchUnits, value, {});
    // An entry that cannot be evaluated leaves the value untouched. One outside the range is
    // clamped rather than refused: with a maximum of 100, typing 250 gives 100.
    if (n.ok) {
      const double v = clampTo(n.value, min, max);
      if (v != value) {
        value = v;
        changed = true;
      }
    }
  }

  // The wheel steps a focused field and never scrolls what lies around it.
  if (mouseOver(ui, rect) && ui.wheelY != 0 && isFocused(ui, id)) {
    // The wheel movement multiplies the step, so a movement of 2 with a step of 0.5 adds 1.
    const double candidate = clampTo(value + step * ui.wheelY, min, max);
    if (candidate != value) {
      value = candidate;
      showStepped(st, value, d);
      // Overrides the selection made by showStepped: after a wheel step the caret stands at the
      // end with nothing selected.
      st.caret = st.anchor = static_cast<int32_t>(st.editText.size());
      changed = true;
    }
    // Cleared at a limit too, otherwise a field at its maximum would suddenly let the surrounding
    // area scroll.
    ui.wheelX = ui.wheelY = 0;
  }
  return changed;
}

bool numberField(UiContext& ui, const std::string& label, double& value, double min, double max, double step,
                 int32_t decimals, const std::string& suffix, double width, bool inchUnits, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  const Rect rect = nextRect(ui, rowHeight(ui), width);
  return numberFieldAt(ui, widgetId(ui, label), value, rect, min, max, step, decimals, suffix, inchUnits, disabled);
}

// A labelWidth of 0 or less selects the default of 110 scaled pixels. The field is registered
// under its caption, with the rectangle of the field and not of the whole row.
bool numberRow(UiContext& ui, const std::string& label, double& value, double min, double max, double step,
               int32_t decimals, const std::string& suffix, double labelWidth, bool inchUnits, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  if (labelWidth <= 0) labelWidth = 110 * ui.scale;
  beginRow(ui, rowHeight(ui), {labelWidth, -1});
  captionCell(ui, label, disabled);
  const Rect rect = nextRect(ui, rowHeight(ui), 0);
  const bool changed =
      numberFieldAt(ui, widgetId(ui, label), value, rect, min, max, step, decimals, suffix, inchUnits, disabled);
  noteWidget(ui, label, rect);
  endRow(ui);
  return changed;
}

bool intField(UiContext& ui, const std::string& label, int32_t& value, int32_t min, int32_t max, double width,
              bool disabled) {
  disabled = disabled || uiDisabled(ui);
  // The field edits a double copy, and value is written only when that copy changed.
  double v = value;
  const Rect rect = nextRect(ui, rowHeight(ui), width);
  if (!numberFieldAt(ui, widgetId(ui, label), v, rect, min, max, 1, 0, "", false, disabled)) return false;
  // The copy is already clamped to whole-number limits, so rounding cannot leave the range. 2.5
  // becomes 3 and -2.5 becomes -3.
  value = static_cast<int32_t>(std::round(v));  // halves away from zero
  return true;
}

// The flag lives in the context under an id of its own, so it outlasts the frame. A reference is
// returned so that the caller can also reset it, for example to mask the text again.
bool& passwordRevealFlag(UiContext& ui, const std::string& label) {
  return popupState(ui, widgetId(ui, label + ".reveal")).flag;
}

TextInputResult passwordField(UiContext& ui, const std::string& label, std::string& text, const std::string& hint,
                              double width, bool disabled, bool password) {
  disabled = disabled || uiDisabled(ui);
  const double s = ui.scale;
  const Rect control = nextRect(ui, rowHeight(ui), width);
  const WidgetId id = widgetId(ui, label);
  if (!password) return textInput(ui, id, text, control, hint, disabled, false, "", false);
  // The eye is a square as high as the row, after a gap of 4 scaled pixels. A 200 x 24 control at
  // scale 1 gives a field of 172 and an eye starting at 176. The field never gets narrower than 40
  // scaled pixels.
  const double fieldW = std::max(control.w - control.h - 4 * s, 40 * s);
  const Rect field{control.x, control.y, fieldW, control.h};
  const Rect eye{control.x + fieldW + 4 * s, control.y, control.h, control.h};
  // Pressing the eye while typing keeps the edit going.
  if (!disabled && ui.buttonPressed[MouseButton::left] && mouseOver(ui, eye) && fieldState(ui, id).editing)
    setFocus(ui, id);
  bool& reveal = passwordRevealFlag(ui, label);
  // Drawn before the eye button is handled, so a click on the eye changes the masking from the
  // next frame on.
  const TextInputResult r = textInput(ui, id, text, field, hint, disabled, false, "", false, !reveal);
  if (buttonEx(ui, widgetId(ui, label + ".eye"), "", eye, ButtonKind::flat, reveal ? Icon::eyeOff : Icon::eye, disabled, false))
    reveal = !reveal;
  tooltip(ui, reveal ? "Hide password" : "Show password");
  return r;
}

// Maps the scroll offset to a thumb position and a thumb drag back to an offset, which it writes
// into state. contentHeight must be above zero, since the thumb size is divided by it.
void comboScrollBar(UiContext& ui, WidgetId id, ScrollState& state, const Rect& track, double contentHeight,
                    double minThumb) {
  const double s = ui.scale;
  const double view = track.h;
  const double range = std::max(contentHeight - view, 0.0);
  const double fraction = contentHeight - view > 0 ? state.offset / (contentHeight - view) : 0;
  // The thumb takes the share of the track that the view takes of the content, but no less than
  // minThumb. A track of 240 over 480 of content gives 120, and an offset of 120 puts the thumb 60
  // down.
  const double thumbH = std::max(view / contentHeight * view, minThumb * s);
  const Rect thumb{track.x + 2 * s, track.y + (view - thumbH) * fraction, track.w - 4 * s, thumbH};
  const ButtonState b = buttonBehavior(ui, id, thumb, MouseButton::left);
  if (b.pressed) {
    state.dragging = true;
    // The drag is computed from the position and offset at the press, not from frame to frame, so
    // rounding does not build up and a pointer that overshoots the end finds the thumb again on
    // its way back.
    state.grabY = ui.pointerY;
    state.grabOffset = state.offset;
  }
  if (b.held && state.dragging) {
    // Pointer travel is scaled by the free track. With 120 pixels free and a range of 240, moving
    // by 10 scrolls by 20. The lower bound of 1 avoids dividing by zero when the thumb fills the
    // track.
    state.offset =
        clampTo((ui.pointerY - state.grabY) / std::max(view - thumbH, 1.0) * range + state.grabOffset, 0, range);
  }
  if (!ui.buttonDown[MouseButton::left]) state.dragging = false;
  fillRect(*ui.canvas, track, ui.theme.trackBg);
  fillRoundRect(*ui.canvas, thumb, track.w / 2 - 2 * s,
                b.held || b.hovered ? ui.theme.scrollThumbHover : ui.theme.scrollThumb);
}

namespace {

// The combo's core. A click on the entry already shown closes the list and counts as a pick only
// for callers that store a value the list merely shows (samePickCounts).
bool comboListPicking(UiContext& ui, WidgetId id, int32_t& index, const std::vector<std::string>& items,
                      const Rect& rect, bool disabled, bool samePickCounts) {
  const double s = ui.scale;
  const Theme& t = ui.theme;
  const int64_t count = static_cast<int64_t>(items.size());
  ButtonState st;
  if (!disabled) st = buttonBehavior(ui, id, rect, MouseButton::left);
  // Static so that both arms of the next choice are existing strings and the reference binds
  // without a copy. An index outside the items, such as -1, is allowed and means no selection.
  static const std::string kNone;
  const std::string& current = index >= 0 && index < count ? items[size_t(index)] : kNone;
  drawClosedCombo(ui, current, rect, st.hovered, isPopupOpen(ui, id), disabled, {});
  bool justOpened = false;
  if (st.clicked) {
    // A click on the box while its list is open closes the list.
    if (isPopupOpen(ui, id)) {
      closePopup(ui);
    } else {
      openPopup(ui, id, rect);
      justOpened = true;
    }
  }
  if (!isPopupOpen(ui, id)) return false;

  // The open list.
  const double h = itemHeight(ui);
  const bool scrolls = count > int64_t(kComboRows);
  const double b = scrolls ? t.scrollbarWidth * s : 0;
  // Twelve rows at most plus 4 scaled pixels above and below: 30 items of height 24 at scale 1
  // give 296.
  const double H = double(std::min<int64_t>(count, kComboRows)) * h + 8 * s;
  double y = rect.y + rect.h + 2 * s;
  // A list that would pass the bottom edge opens above the box. For a box at y 700 and 24 high in
  // a window of 800, a list of 296 moves from 726 to 402. It stays at least 2 scaled pixels below
  // the top edge.
  if (y + H > ui.windowH) y = std::max(rect.y - H - 2 * s, 2 * s);
  const Rect list{rect.x, y, std::max(rect.w, 120 * s), H};
  setPopupRect(ui, list);
  const int32_t below = beginOverlay(ui, list);
  Canvas& c = *ui.canvas;
  drawPopupPanel(ui, list);

  ScrollState& scroll = scrollState(ui, id);
  const double largest = scrolls ? double(count - int64_t(kComboRows)) * h : 0;
  // Done only on opening, so later scrolling is not overridden. With 5.5 rows above it the
  // selected entry sits in the middle of twelve: index 20 of 30 gives an offset of 14.5 rows,
  // within the limit of 18.
  if (justOpened && index >= 0) scroll.offset = clampTo(double(index) * h - 5.5 * h, 0, largest);
  // The offset is kept between frames while the items may have become fewer, so it is limited
  // again before use.
  scroll.offset = clampTo(scroll.offset, 0, largest);
  pushClip(c, {list.x + 1, list.y + 1, list.w - 2, H - 2});
  if (scrolls) {
    const double delta = scrollBehavior(ui, id, list, 2 * h, 2 * s + b);
    scroll.offset = clampTo(scroll.offset - delta, 0, largest);
  }
  bool picked = false;
  for (int64_t i = 0; i < count; ++i) {
    const Rect item{list.x + 3 * s, list.y + 4 * s - scroll.offset + double(i) * h, list.w - 6 * s - b, h};
    // Rows wholly outside the list get no button and no name, so they can neither be clicked nor
    // picked by automation until scrolled into view.
    if (item.y + item.h <= list.y || item.y >= list.y + H) continue;
    // The id comes from the position, so entries with equal text remain distinct.
    const ButtonState is = buttonBehavior(ui, widgetIdIndexed(ui, "cmbitem", i), item, MouseButton::left);
    if (is.hovered) fillRoundRect(c, item, 3 * s, t.hoverBg);
    else if (i == index) fillRoundRect(c, item, 3 * s, t.selectionBg);
    drawLabel(ui, items[size_t(i)], {item.x + 6 * s, item.y, item.w - 8 * s, h}, t.text, 0, 0, 0);
    // Each entry of the open list is named, so that automation can pick it as a user does.
    noteWidget(ui, items[size_t(i)], item);
    if (is.clicked) {
      closePopup(ui);
      if (i != index || samePickCounts) {
        index = static_cast<int32_t>(i);
        logUiAction("List: " + items[size_t(i)]);
        picked = true;
      }
    }
  }
  popClip(c);
  // Handled after the rows, so a drag on the bar shows in the next frame. The mask clears the top
  // bit of the id, which keeps the derived index from being negative.
  if (scrolls)
    comboScrollBar(ui, widgetIdIndexed(ui, "cmbbar", id & INT64_MAX), scroll,
                   {list.x + list.w - b - 2 * s, list.y + 4 * s, b, H - 8 * s}, double(count) * h);
  endOverlay(ui, below);
  return picked;
}

bool comboRowPicking(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
                     double labelWidth, bool disabled, bool samePickCounts) {
  if (labelWidth <= 0) labelWidth = 110 * ui.scale;
  beginRow(ui, rowHeight(ui), {labelWidth, -1});
  captionCell(ui, label, disabled);
  const Rect rect = nextRect(ui, rowHeight(ui), 0);
  const bool picked =
      comboListPicking(ui, widgetIdJoined(ui, "cmb", label, {}), index, items, rect, disabled, samePickCounts);
  noteWidget(ui, label, rect);
  endRow(ui);
  return picked;
}

}  // namespace

// The shared core does not ask uiDisabled itself, so the public combo functions have to merge it
// into disabled before calling on. Returns true only when a different entry was picked.
bool comboList(UiContext& ui, WidgetId id, int32_t& index, const std::vector<std::string>& items, const Rect& rect,
               bool disabled) {
  disabled = disabled || uiDisabled(ui);
  return comboListPicking(ui, id, index, items, rect, disabled, false);
}

bool combo(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
           double width, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  const Rect rect = nextRect(ui, rowHeight(ui), width);
  return comboList(ui, widgetIdJoined(ui, "cmb", label, {}), index, items, rect, disabled);
}

bool comboRow(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
              double labelWidth, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  return comboRowPicking(ui, label, index, items, labelWidth, disabled, false);
}

// Also returns true when the entry already shown is clicked; index then keeps its value, and the
// caller can store it.
bool comboRowRepick(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
                    double labelWidth, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  return comboRowPicking(ui, label, index, items, labelWidth, disabled, true);
}

}  // namespace mirsel
