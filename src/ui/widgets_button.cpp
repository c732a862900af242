// The one button with its four looks, the push button that sizes itself, check boxes, radio
// buttons, the progress bar, the separator and list rows.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "ui/widgets.h"

namespace mirsel {

namespace {

// The danger face, the tick and the radio dot use this white whatever the theme's text colour is.
const Color kWhite{1, 1, 1, 1};
// Its zero alpha matters beyond the look: drawButtonFace leaves out a border whose alpha is not
// above zero, so a flat button that is not selected gets no outline.
const Color kClear{0, 0, 0, 0};

struct ButtonLook {
  Color background, border, content;
};

// The order of the tests decides the look. Flat comes before the disabled test, so a disabled flat
// button fades its content but still shows that it is selected; the other kinds share one disabled
// look. Within a kind, held wins over hovered.
ButtonLook buttonLook(const Theme& t, ButtonKind kind, const ButtonState& s, bool disabled, bool selected) {
  if (kind == ButtonKind::flat) {
    const bool active = s.held || selected;
    const Color bg = active ? t.controlActiveBg : (s.hovered ? t.hoverBg : kClear);
    return {bg, selected ? t.border : kClear, disabled ? t.textFaint : t.text};
  }
  if (disabled) return {t.windowBg, t.border, t.textFaint};
  switch (kind) {
    case ButtonKind::primary: {
      const Color bg = s.held ? t.accentPressed : (s.hovered ? t.accentHover : t.accent);
      // Border and fill are the same colour, so the stroke adds no visible edge.
      return {bg, bg, t.accentText};
    }
    case ButtonKind::danger: {
      const Color bg = s.held ? darken(t.danger, 0.15) : (s.hovered ? lighten(t.danger, 0.1) : t.danger);
      return {bg, bg, kWhite};
    }
    default: {
      // A selected button of this kind gets the held background, while its border still follows
      // the pointer alone.
      const Color bg = (s.held || selected) ? t.controlActiveBg : (s.hovered ? t.hoverBg : t.controlBg);
      return {bg, s.hovered ? t.borderHover : t.border, t.text};
    }
  }
}

// Check boxes and radio buttons: the height, the rect and the wrapped lines of the shared layout.
struct ToggleLayout {
  Rect rect;
  std::vector<std::string> lines;  // two or more when the label wraps
};

// Works out the height before it claims the rect, because a wrapped label needs more than one
// item's height. It calls nextRect, which takes a place in the layout, so call it once per toggle.
// At scale 1 the indicator takes 16 and the gap 7, so a remaining width of 200 leaves 177 for the
// label.
ToggleLayout layoutToggle(UiContext& ui, std::string_view text, bool wrapAlways) {
  const double s = ui.scale, b = 16 * s, g = 7 * s;
  const LayoutBox& box = currentLayout(ui);
  const bool inRow = box.mode == LayoutMode::row;
  if (inRow && !text.empty()) noteCellWidth(ui, b + g + textWidth(ui, text, 0, 0));
  // In a row that is not stacked the label stays on one line unless the caller asks for wrapping.
  const bool mayWrap = !inRow || box.stacked || wrapAlways;
  ToggleLayout out;
  if (mayWrap && !text.empty()) {
    const double room = layoutRemainingWidth(ui) - b - g;
    if (textWidth(ui, text, 0, 0) > room) {
      const std::vector<std::string>& lines = wrappedLines(ui, text, room, 0);
      // The lines are copied because a later wrappedLines call may clear the memo that owns them.
      // A single overlong word comes back as one line; lines then stays empty, which means the
      // one-line layout to every reader of it here.
      if (lines.size() >= 2) out.lines = lines;
    }
  }
  // Three lines of height 18 at scale 1 take 3 * 18 + 4 = 58.
  const double h = out.lines.empty() ? itemHeight(ui)
                                     : double(out.lines.size()) * lineHeight(*ui.font, fontSize(ui)) + 4 * s;
  out.rect = nextRect(ui, h, 0);
  return out;
}

// The reference height the indicator is centred in: the first line of a wrapped label.
double indicatorHeight(UiContext& ui, const ToggleLayout& l) {
  // With a line height of 18 at scale 1 a wrapped label gives 22, so the 16 high indicator starts
  // (22 - 16) / 2 = 3 below the top, next to the first line and not halfway down the block.
  return l.lines.empty() ? l.rect.h : 4 * ui.scale + lineHeight(*ui.font, fontSize(ui));
}

void drawToggleLabel(UiContext& ui, std::string_view text, const ToggleLayout& l, bool disabled) {
  // This offset must equal the indicator plus gap that layoutToggle takes off the width, or lines
  // wrapped there would not fit here.
  const double s = ui.scale, off = 16 * s + 7 * s;
  const Color color = disabled ? ui.theme.textFaint : ui.theme.text;
  const Rect& r = l.rect;
  if (l.lines.empty()) {
    drawLabel(ui, text, {r.x + off, r.y, r.w - off, r.h}, color, 0, 0, 0);
  } else {
    const double lh = lineHeight(*ui.font, fontSize(ui));
    // The lines step down by the same line height that layoutToggle multiplied for the rect, so
    // the block stays inside it.
    double baseline = r.y + 3 * s + fontAscent(*ui.font, fontSize(ui));
    for (const std::string& line : l.lines) {
      drawTextAt(ui, line, r.x + off, baseline, color, 0, 0);
      baseline += lh;
    }
  }
  noteWidget(ui, text, r);
}

// The face of a button: its fill and border, and its icon and label centred, the label wrapped or
// shortened to fit.
void drawButtonFace(UiContext& ui, std::string_view label, const Rect& rect, Icon icon, const ButtonLook& look) {
  Canvas& c = *ui.canvas;
  fillRoundRect(c, rect, cornerRadius(ui), look.background);
  if (look.border.a > 0) strokeRoundRect(c, rect, cornerRadius(ui), 1, look.border);

  const double s = ui.scale, iconPx = ui.theme.iconSize * s;
  const bool hasIcon = icon != Icon::none;
  // An icon button (a tree's fold and delete buttons, a tool strip) has no text to measure or fit.
  if (label.empty()) {
    if (hasIcon)
      drawIcon(c, icon, {rect.x + (rect.w - iconPx) * 0.5, rect.y + (rect.h - iconPx) * 0.5, iconPx, iconPx},
               look.content, 1);
    return;
  }
  // The gap of 4 belongs to the icon part only when there is a label, as a button with an icon
  // alone has returned already.
  const double iconPart = hasIcon ? iconPx + 4 * s : 0;
  // A margin of 8 in total is kept free beside the content. At scale 1 a button 100 wide with an
  // icon of 16 leaves 100 - 8 - 20 = 72 for the label; a very narrow button gives zero, not a
  // negative width.
  const double avail = std::max(rect.w - 8 * s - iconPart, 0.0);
  const double body = fontSize(ui);
  const double lh = lineHeight(*ui.font, body);

  std::string_view oneLine = label;
  // Declared out here because oneLine may view the shortened text in it until the label is drawn.
  std::string cut;
  // An empty list stands for a label on one line, so wrapped is a valid pointer on every path and
  // lines.empty() is the test used below.
  static const std::vector<std::string> kOneLine;
  const std::vector<std::string>* wrapped = &kOneLine;
  const double labelW = textWidth(ui, label, body, 0);
  if (labelW > avail) {
    // This points into the memo of wrappedLines, which a later call may clear, so wrap no other
    // text before these lines are drawn.
    wrapped = &wrappedLines(ui, label, avail, body);
    // Wrapping is used only if it gives two lines or more and the rect is tall enough. Two lines
    // of 18 at scale 1 need 40; in a lower button the label is shortened to one line.
    if (wrapped->size() < 2 || rect.h < double(wrapped->size()) * lh + 4 * s) {
      wrapped = &kOneLine;
      oneLine = ellipsizeInto(ui, label, avail, body, cut);
    }
  }
  const std::vector<std::string>& lines = *wrapped;
  double contentW = 0;
  if (lines.empty()) {
    // While oneLine still starts at the label's own bytes, the width measured above is used again.
    contentW = oneLine.data() == label.data() ? labelW : textWidth(ui, oneLine, body, 0);
  } else {
    for (const std::string& l : lines) contentW = std::max(contentW, textWidth(ui, l, body, 0));
  }
  // Icon and text are centred as one group. In a rect 100 wide, an icon part of 20 and a text of
  // 40 start at (100 - 60) / 2 = 20, and the text itself at 40.
  double x = rect.x + (rect.w - (iconPart + contentW)) * 0.5;
  if (hasIcon) {
    drawIcon(c, icon, {x, rect.y + (rect.h - iconPx) * 0.5, iconPx, iconPx}, look.content, 1);
    x += iconPx + 4 * s;
  }
  if (lines.empty()) {
    drawLabel(ui, oneLine, {x, rect.y, rect.w - (x - rect.x), rect.h}, look.content, 0, body, 0);
  } else {
    // The block of lines is centred by its whole height, and each line is then centred within the
    // widest one.
    const double y0 = rect.y + (rect.h - double(lines.size()) * lh) * 0.5;
    for (size_t j = 0; j < lines.size(); ++j)
      drawLabel(ui, lines[j], {x, y0 + double(j) * lh, contentW, lh}, look.content, 0.5, body, 0);
  }
}

}  // namespace

// The common path of button and iconButtonAt: it reads the pointer, draws the face, names the
// widget and logs the click. The caller supplies the rect, so nothing is taken from the layout
// here.
bool buttonEx(UiContext& ui, WidgetId id, std::string_view label, const Rect& rect, ButtonKind kind, Icon icon,
              bool disabled, bool selected) {
  disabled = disabled || uiDisabled(ui);
  ButtonState state;
  // A disabled button skips buttonBehavior and keeps the default state, so it cannot report a
  // click. The last rect and id are set by hand for a call that follows, such as the tooltip in
  // iconButtonAt.
  if (disabled) {
    ui.lastRect = rect;
    ui.lastId = id;
  } else {
    state = buttonBehavior(ui, id, rect, MouseButton::left);
  }
  // A button scrolled out of sight draws nothing; it still answers the pointer and is named.
  if (!clippedAway(ui, rect, frameMargin(ui)))
    drawButtonFace(ui, label, rect, icon, buttonLook(ui.theme, kind, state, disabled, selected));
  if (!disabled && state.hovered) ui.cursor = CursorKind::arrow;
  noteWidget(ui, label, rect);
  // A button without a label is logged under its icon's name.
  if (state.clicked) logUiAction("Button: " + std::string(label.empty() ? std::string_view(iconName(icon)) : label));
  return state.clicked;
}

// The empty label sends drawButtonFace down its icon-only path. The tooltip call has to follow
// buttonEx directly, while this button is still the last widget.
bool iconButtonAt(UiContext& ui, WidgetId id, Icon icon, const Rect& rect, std::string_view tooltipText,
                  bool selected, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  const bool clicked = buttonEx(ui, id, "", rect, ButtonKind::flat, icon, disabled, selected);
  if (!tooltipText.empty()) tooltip(ui, tooltipText);
  return clicked;
}

void progressBar(UiContext& ui, double fraction, const std::string& text) {
  const double s = ui.scale;
  const Rect rect = nextRect(ui, 16 * s, 0);
  ui.lastRect = rect;
  Canvas& c = *ui.canvas;
  fillRoundRect(c, rect, 3 * s, ui.theme.trackBg);
  // NaN is tested first because clamp compares, and comparisons with NaN are false, so it would
  // pass through into the width. Otherwise 1.7 becomes 1 and -0.2 becomes 0.
  const double f = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  // Drawn between track and border, so that the outline stays visible over the filled part. A
  // fraction of 0.25 fills 50 of a bar 200 wide.
  fillRoundRect(c, {rect.x, rect.y, f * rect.w, rect.h}, 3 * s, ui.theme.accent);
  strokeRoundRect(c, rect, 3 * s, 1, ui.theme.border);
  if (!text.empty()) {
    const std::string shown = ellipsize(ui, text, rect.w - 10 * s, smallFontSize(ui));
    drawLabel(ui, shown, rect, ui.theme.text, 0.5, smallFontSize(ui), 0);
  }
}

// Picks the width first, then the height the label needs at that width, and only then claims the
// rect that buttonEx draws and tests.
bool button(UiContext& ui, std::string_view label, ButtonKind kind, Icon icon, double width, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  const double s = ui.scale;
  const WidgetId id = widgetId(ui, label);
  const double tw = textWidth(ui, label, 0, 0);
  // At scale 1 a label 60 wide with an icon gives 60 + 24 + 22 = 106.
  const double natural = tw + 24 * s + (icon != Icon::none ? 22 * s : 0);
  const LayoutBox& box = currentLayout(ui);
  const bool inRow = box.mode == LayoutMode::row;
  // Outside a row, a width of zero or less means the natural width, cut to what remains but not
  // below 40 at scale 1: with 30 left the button is still 40 wide. In a row the width goes to
  // nextRect as given.
  if (width <= 0 && !inRow) width = std::min(natural, std::max(layoutRemainingWidth(ui), 40 * s));
  double height = rowHeight(ui);
  if (!label.empty()) {
    // Without an icon this is the text plus 8 at scale 1, exactly the margin drawButtonFace takes
    // off, so a cell of this width shows the label uncut.
    noteCellWidth(ui, natural - 16 * s);
    if (!inRow || box.stacked) {
      const double across = inRow ? box.rect.w : width;
      // These deductions must match those for avail in drawButtonFace; otherwise the label could
      // wrap into more lines than the height allows for.
      const double room = across - 8 * s - (icon != Icon::none ? 4 * s + ui.theme.iconSize * s : 0);
      if (tw > room) {
        const std::vector<std::string>& lines = wrappedLines(ui, label, std::max(room, 0.0), 0);
        if (lines.size() >= 2)
          height = std::max(rowHeight(ui), double(lines.size()) * lineHeight(*ui.font, fontSize(ui)) + 8 * s);
      }
    }
  }
  const Rect rect = nextRect(ui, height, width);
  return buttonEx(ui, id, label, rect, kind, icon, disabled, false);
}

// The whole layout rect, label included, takes the click. The return value says that the box was
// clicked, and value has been flipped by then.
bool checkbox(UiContext& ui, std::string_view label, bool& value, bool disabled, bool wrapAlways) {
  disabled = disabled || uiDisabled(ui);
  const double s = ui.scale, b = 16 * s;
  // A tick box without a label (a list's or a tree's rows) is named by its prefix alone.
  static const uint32_t kUnlabelledHash = idLabelHash("chk");
  const WidgetId id = label.empty() ? widgetIdOfHash(ui, kUnlabelledHash) : widgetIdJoined(ui, "chk", label);
  const ToggleLayout l = layoutToggle(ui, label, wrapAlways);
  ButtonState st;
  // When disabled, the state keeps its defaults, so the value cannot flip and no hover colour
  // shows.
  if (!disabled) st = buttonBehavior(ui, id, l.rect, MouseButton::left);
  const Theme& t = ui.theme;
  const Rect box{l.rect.x, l.rect.y + (indicatorHeight(ui, l) - b) / 2, b, b};
  // The tick shows the value after this frame's click.
  if (st.clicked) {
    value = !value;
    logUiAction("Tick box: " + std::string(label) + (value ? " (on)" : " (off)"));
  }
  // Scrolled out of sight, the box draws nothing (its label is left out as well).
  const bool seen = !clippedAway(ui, box, frameMargin(ui));
  if (seen && value) {
    const Color fill = disabled ? t.textFaint : st.held ? t.accentPressed : st.hovered ? t.accentHover : t.accent;
    fillRoundRect(*ui.canvas, box, 3 * s, fill);
    drawIcon(*ui.canvas, Icon::check, {box.x + s, box.y + s, b - 2 * s, b - 2 * s}, kWhite, 1);
  } else if (seen) {
    fillRoundRect(*ui.canvas, box, 3 * s, disabled ? t.windowBg : t.controlBg);
    strokeRoundRect(*ui.canvas, box, 3 * s, 1, st.hovered ? t.borderHover : t.border);
  }
  drawToggleLabel(ui, label, l, disabled);
  return st.clicked;
}

// Returns true only when the choice changes: a click on the option already chosen is neither
// logged nor reported, unlike a check box, where every click counts.
bool radioButton(UiContext& ui, std::string_view label, int32_t& value, int32_t option, bool disabled) {
  disabled = disabled || uiDisabled(ui);
  const double s = ui.scale, b = 16 * s;
  // The longest int32_t, -2147483648, has 11 characters, so the conversion cannot run out of room.
  // No terminator is written; the length comes from the end pointer.
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, option).ptr;
  // The option's number is part of the id, so two options with the same label stay apart.
  const WidgetId id = widgetIdJoined(ui, "rad", label, std::string_view(digits, size_t(end - digits)));
  const ToggleLayout l = layoutToggle(ui, label, false);
  ButtonState st;
  if (!disabled) st = buttonBehavior(ui, id, l.rect, MouseButton::left);
  bool changed = false;
  if (st.clicked && value != option) {
    value = option;
    logUiAction("Choice: " + std::string(label));
    changed = true;
  }
  const Theme& t = ui.theme;
  const Vec2 centre{l.rect.x + b / 2, l.rect.y + indicatorHeight(ui, l) / 2};
  const bool seen = !clippedAway(ui, {centre.x - b / 2, centre.y - b / 2, b, b}, frameMargin(ui));
  if (seen && value == option) {
    const Color fill = disabled ? t.textFaint : st.held ? t.accentPressed : st.hovered ? t.accentHover : t.accent;
    fillCircle(*ui.canvas, centre, b / 2, fill);
    fillCircle(*ui.canvas, centre, 0.2 * b, kWhite);
  } else if (seen) {
    fillCircle(*ui.canvas, centre, b / 2, disabled ? t.windowBg : t.controlBg);
    // The radius is half a unit smaller so that a stroke 1 wide, centred on it, ends at the edge
    // of the filled circle.
    strokeCircle(*ui.canvas, centre, b / 2 - 0.5, 1, st.hovered ? t.borderHover : t.border);
  }
  drawToggleLabel(ui, label, l, disabled);
  return changed;
}

std::string noticeText(UiContext& ui, const std::string& text, Icon icon, const std::vector<TextLink>& links) {
  const double s = ui.scale;
  // A slot of no height gives the position for the icon. The cursor then goes back by one spacing,
  // so that the paragraph starts level with the icon and not a gap below it.
  const Rect slot = nextRect(ui, 0, 0);
  setLayoutCursorY(ui, layoutCursorY(ui) - spacing(ui));
  // The indent holds the icon: 5 before it, 16 for it and 7 after it at scale 1. It has to be
  // undone after the paragraph, or the widgets that follow would be indented too.
  indent(ui, 28 * s);
  std::string result = paragraph(ui, text, TextTone::muted, smallFontSize(ui) + 1, links);
  unindent(ui, 28 * s);
  drawIcon(*ui.canvas, icon, {slot.x + 5 * s, slot.y + 3 * s, 16 * s, 16 * s},
           icon == Icon::warning ? ui.theme.danger : ui.theme.accent, 1);
  return result;
}

void separator(UiContext& ui) {
  const Rect strip = nextRect(ui, 9 * ui.scale, 0);
  fillRect(*ui.canvas, {strip.x, strip.y + strip.h / 2, strip.w, 1}, ui.theme.divider);
}

// Gives the id that listItem uses for the same key, so a caller can refer to a row without drawing
// it.
WidgetId listItemId(const UiContext& ui, std::string_view key) { return widgetIdJoined(ui, "li", key); }

ListItemResult listItem(UiContext& ui, std::string_view key, std::string_view text, bool selected, Icon icon,
                        double indent, const Color& iconColor, double height) {
  const double s = ui.scale;
  const WidgetId id = listItemId(ui, key);
  const Rect row = nextRect(ui, height > 0 ? height : itemHeight(ui), 0);
  const ButtonState st = buttonBehavior(ui, id, row, MouseButton::left);
  ui.lastRect = row;
  ListItemResult out;
  out.clicked = st.clicked;
  // Double click and right press are read from the context's mouse state while the row is hovered,
  // apart from buttonBehavior. The right button reports its press, not a finished click.
  out.doubleClicked = st.hovered && ui.doubleClicked[MouseButton::left];
  out.rightPressed = st.hovered && ui.buttonPressed[MouseButton::right];
  // A row scrolled out of sight draws nothing; its label is measured still, for its tip.
  const bool seen = !clippedAway(ui, row, frameMargin(ui));
  if (seen && selected) fillRoundRect(*ui.canvas, row, 3 * s, ui.theme.selectionBg);
  else if (seen && st.hovered) fillRoundRect(*ui.canvas, row, 3 * s, ui.theme.hoverBg);
  // The indent is added as it stands, so the caller must have applied the scale to it.
  double x = row.x + 6 * s + indent;
  if (icon != Icon::none) {
    if (seen)
      drawIcon(*ui.canvas, icon, {x, row.y + (row.h - 16 * s) / 2, 16 * s, 16 * s},
               iconColor.a <= 0 ? ui.theme.textMuted : iconColor, 1);
    // The text start moves even when the icon is not drawn, so a row out of sight fits its label
    // to the same width as a visible one.
    x += 22 * s;
  }
  std::string cut;
  // The label may use the rest of the row less a margin of 4. At scale 1, a row 200 wide with an
  // icon and no indent starts its text at 28 and has 200 - 28 - 4 = 168 for it.
  const std::string_view shown =
      drawLabelFitted(ui, text, row.x + row.w - x - 4 * s, {x, row.y, row.x + row.w - x, row.h}, ui.theme.text, 0, 0, cut);
  if (shown != text) hoverTip(ui, text, row);
  // The row is named by its whole text, so that automation finds it even where it is cut short.
  noteWidget(ui, text, row);
  return out;
}

}  // namespace mirsel
