// The multi-line text editor widget: pointer, wheel, scroll bars, the text menu and the keys of one
// TextEditor, then the drawing of gutter, marks, selection, coloured text, caret and bars.
#include <algorithm>
#include <cmath>
#include <string>

#include "ui/context.h"
#include "ui/texteditor.h"
#include "base/utf8.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// At 2.0 the caret shows for half a second and hides for half a second: at time 0.7 the product
// 1.4 truncates to 1, odd, so it is hidden, and at 1.3 it gives 2, even, so it shows.
constexpr double kCaretBlinkRate = 2.0;  // half periods per second

// Byte offsets are int32_t throughout, so a length past INT32_MAX is capped rather than wrapped to
// a negative number.
int32_t lenTexteditorWidget(std::string_view s) { return int32_t(std::min<size_t>(s.size(), INT32_MAX)); }


// Zero counts as one digit; 1000 is divided three times (100, 10, 1) and gives 4.
int32_t decimalDigits(size_t n) {
  int32_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// What one call measures once and every phase reads.
struct EditorGeometry {
  // Lengths are in the same units as the widget's rect, with the theme's sizes already multiplied
  // by the UI scale. The defaults of 1 for charW and pageLines match the lower bounds
  // measureEditor keeps.
  double size = 0, lineH = 0, charW = 1, sbw = 0, pad = 0, gutter = 0, maxW = 0, ascent = 0;
  Rect textRect;
  // An overflow is how far the content exceeds the view; zero or less means that axis has nothing
  // to scroll and shows no bar.
  double overflowX = 0, hbarH = 0, contentH = 0, overflowY = 0;
  Rect vStrip, hStrip;
  double thumbH = 0, thumbW = 0;
  int32_t pageLines = 1;
};

// Reads the editor without changing it, so textEditor can call it once before input and again
// after the keys. It needs at least one line, since it indexes the widest one; textEditor adds an
// empty line beforehand.
EditorGeometry measureEditor(const UiContext& ui, const TextEditor& e, const Rect& rect, GlyphAtlas& font,
                             double size, bool lineNumbers) {
  EditorGeometry g;
  const double s = ui.scale;
  g.size = size > 0 ? size : smallFontSize(ui) + 1;
  // A whole-number line height keeps the spacing of lines even: size 13 gives 18.85, rounded to
  // 19. The lower bound of 1 matters because later code divides by it.
  g.lineH = std::round(1.45 * g.size);
  if (g.lineH < 1) g.lineH = 1;
  const double digit = measureText(font, "0", g.size);
  g.charW = digit > 1 ? digit : 1;
  g.sbw = ui.theme.scrollbarWidth * s;
  g.pad = 6 * s;
  // Room for at least three digits keeps the gutter's width the same from 1 to 999 lines; the text
  // shifts right only when a fourth digit is needed. Half of the 16 units is the gap to the right
  // of the numbers.
  g.gutter = lineNumbers ? std::round(std::max(decimalDigits(e.lines.size()), 3) * g.charW + 16 * s) : 0;
  // The line with the most bytes stands for the widest one, so just one line is measured per call
  // however long the text is. Among equals the first wins.
  size_t widest = 0;
  for (size_t i = 1; i < e.lines.size(); ++i)
    if (e.lines[i].size() > e.lines[widest].size()) widest = i;
  g.maxW = measureText(font, e.lines[widest], g.size);
  g.ascent = fontAscent(font, g.size);
  // The vertical bar's width is set aside even when nothing overflows. That breaks a circle: the
  // width no longer depends on the height, so overflowX, then hbarH, then the text height and
  // overflowY can be worked out in one pass.
  const double textW = rect.w - g.gutter - g.sbw;
  // Two spare characters and the padding on both sides count as content. With maxW 500, charW 8,
  // pad 6 and textW 400 the overflow is 500 + 16 + 12 - 400 = 128.
  g.overflowX = g.maxW + 2 * g.charW + 2 * g.pad - textW;
  g.hbarH = g.overflowX > 0 ? g.sbw : 0;
  g.textRect = {rect.x + g.gutter, rect.y, textW, rect.h - g.hbarH};
  g.contentH = double(e.lines.size()) * g.lineH + 2 * g.pad;
  g.overflowY = g.contentH - g.textRect.h;
  g.vStrip = {rect.x + rect.w - g.sbw, rect.y, g.sbw, g.textRect.h};
  // The thumb is to the view as the view is to the content: a 400 view on 1600 of content gives
  // 400 * 400 / 1600 = 100. The floor of 24 scaled units keeps it large enough to grab in long
  // texts.
  g.thumbH = g.overflowY > 0 ? std::max(g.textRect.h * g.textRect.h / g.contentH, 24 * s) : g.textRect.h;
  g.hStrip = {g.textRect.x, rect.y + g.textRect.h, g.textRect.w, g.hbarH};
  g.thumbW = g.overflowX > 0 ? std::max(g.textRect.w * g.textRect.w / (g.textRect.w + g.overflowX), 24 * s) : 0;
  // A page is one line less than fits whole, so a line of the old page stays in sight: 400 / 19
  // truncates to 21, which gives 20. It is at least 1, so the page keys still move in a tiny view.
  g.pageLines = int32_t(std::max(std::trunc(g.textRect.h / g.lineH) - 1, 1.0));
  return g;
}

// Maps the scroll range onto the thumb's free travel. With a view of 400, a thumb of 100 and an
// overflow of 1200, scrollY 600 puts the thumb 300 * 600 / 1200 = 150 below the top.
Rect vThumb(const EditorGeometry& g, const TextEditor& e, const Rect& rect, double s) {
  const double y = rect.y + (g.overflowY > 0 ? (g.textRect.h - g.thumbH) * e.scrollY / g.overflowY : 0);
  return {g.vStrip.x + 2 * s, y, g.sbw - 4 * s, g.thumbH};
}

// The same mapping as vThumb along x, with the thumb inset by two scaled units above and below.
Rect hThumb(const EditorGeometry& g, const TextEditor& e, double s) {
  const double x = g.hStrip.x + (g.overflowX > 0 ? (g.textRect.w - g.thumbW) * e.scrollX / g.overflowX : 0);
  return {x, g.hStrip.y + 2 * s, g.thumbW, g.sbw - 4 * s};
}

// The result is a screen position and lies above rect.y for lines scrolled out at the top.
// posAtPoint inverts this formula, so the two must change together.
double lineTopTexteditorWidget(const EditorGeometry& g, const TextEditor& e, const Rect& rect, int32_t i) {
  return rect.y + g.pad + i * g.lineH - e.scrollY;
}

// Centres the font size within the line height, then goes down by 0.8 of the ascent: with lineH
// 19, size 13 and ascent 12 the baseline is 3 + 9.6 = 12.6 below the top.
double baseline(const EditorGeometry& g, double top) { return top + (g.lineH - g.size) * 0.5 + 0.8 * g.ascent; }

// Accepts points outside the text as well: above the first line gives the first, below the last
// gives the last. Dragging out of the widget relies on this.
TextPos posAtPoint(const EditorGeometry& g, const TextEditor& e, const Rect& rect, GlyphAtlas& font, double x,
                   double y) {
  const double f = std::floor((y - rect.y - g.pad + e.scrollY) / g.lineH);
  const int32_t last = int32_t(e.lines.size()) - 1;
  // The clamp happens on the double, before the cast, because converting an out-of-range or
  // non-finite value to int32_t is undefined.
  const int32_t line = std::isfinite(f) ? int32_t(std::clamp(f, 0.0, double(last))) : 0;
  const std::string& t = e.lines[size_t(line)];
  // Undoes the drawing offset: text starts at textRect.x + pad - scrollX, so the same terms are
  // taken off the pointer's x.
  const int64_t col = caretIndexAt(font, t, g.size, x - g.textRect.x - g.pad + e.scrollX);
  return clampTextPos(e.lines, line, int32_t(std::clamp<int64_t>(col, 0, lenTexteditorWidget(t))));
}

// ---- phases of one call ----

void wheelPhaseTexteditorWidget(UiContext& ui, TextEditor& e, const EditorGeometry& g, const Rect& rect, WidgetId id) {
  // An open popup keeps the wheel for itself; both this branch and the vertical scroll below check
  // for it.
  if (mouseOver(ui, rect) && ui.popupId == 0) {
    // Either a real horizontal wheel or Shift with the vertical one scrolls sideways, the
    // horizontal value winning when both are present.
    const bool sideways = ui.wheelX != 0 || (shiftDown(ui) && ui.wheelY != 0);
    if (sideways) {
      const double amount = ui.wheelX != 0 ? ui.wheelX : ui.wheelY;
      e.scrollX -= 6 * g.charW * amount;
      // Clearing both axes stops a sideways turn from also scrolling vertically through
      // scrollBehavior below.
      ui.wheelX = ui.wheelY = 0;
    }
    if (g.overflowY <= 0) ui.wheelY = 0;
  }
  // scrollY may leave its range here; textEditor clamps it once, after all the phases have run.
  if (ui.popupId == 0 && g.overflowY > 0) e.scrollY -= scrollBehavior(ui, id, rect, 3 * g.lineH, g.sbw);
}

void leftPressPhaseTexteditorWidget(UiContext& ui, TextEditor& e, const EditorGeometry& g, const Rect& rect, GlyphAtlas& font,
                    WidgetId id) {
  // While another widget holds the active id, the press belongs to it.
  if (!(ui.buttonPressed[MouseButton::left] && mouseOver(ui, rect) && ui.activeId == 0)) return;
  const double s = ui.scale, x = ui.pointerX, y = ui.pointerY;
  setFocus(ui, id);
  setActiveId(ui, id);
  const bool onHBar = g.overflowX > 0 && inRect(g.hStrip, x, y);
  const bool onVBar = !onHBar && g.overflowY > 0 && inRect(g.vStrip, x, y);
  if (!onHBar && !onVBar) markTextChanged(ui);  // an on-screen keyboard comes back
  // The position comes from the scroll offsets before a press on a bar changes them; only the text
  // and gutter branches use it.
  const TextPos p = posAtPoint(g, e, rect, font, x, y);
  if (onHBar) {
    e.draggingHBar = true;
    // A press on the track beside the thumb first centres the thumb on the pointer. With a track
    // of 400, a thumb of 100, an overflow of 1200 and a press 250 along it, the scroll becomes
    // (250 - 50) / 300 * 1200 = 800.
    if (!inRect(hThumb(g, e, s), x, y))
      e.scrollX = (x - g.hStrip.x - g.thumbW / 2) / std::max(g.textRect.w - g.thumbW, 1.0) * g.overflowX;
    e.hBarGrabX = x;
    // Dragging is measured from this stored scroll, so it is clamped: a press near the track's end
    // would otherwise start the drag from beyond the range, and the first movement back would seem
    // to do nothing.
    e.hBarGrabScroll = std::clamp(e.scrollX, 0.0, g.overflowX);
  } else if (onVBar) {
    e.draggingVBar = true;
    if (!inRect(vThumb(g, e, rect, s), x, y))
      e.scrollY = (y - rect.y - g.thumbH / 2) / std::max(g.textRect.h - g.thumbH, 1.0) * g.overflowY;
    e.vBarGrabY = y;
    e.vBarGrabScroll = std::clamp(e.scrollY, 0.0, g.overflowY);
  } else if (inRect(g.textRect, x, y)) {
    if (ui.doubleClicked[MouseButton::left]) {
      // selecting is not set here. The drag phase runs next in the same call and would move the
      // caret to the pointer, undoing the word selection.
      selectWordAt(e, p.line, p.col);
    } else {
      setCaret(e, p.line, p.col, shiftDown(ui));
      e.selecting = true;
    }
    e.preferredColumn = -1;
  } else {
    // Presses outside the text area, such as on the gutter, put the caret at the start of the
    // line, and dragging on from there selects from that point.
    setCaret(e, p.line, 0, shiftDown(ui));
    e.selecting = true;
  }
}

void dragPhaseTexteditorWidget(UiContext& ui, TextEditor& e, const EditorGeometry& g, const Rect& rect, GlyphAtlas& font) {
  const bool held = ui.buttonDown[MouseButton::left];
  // The pointer's travel since the press is scaled by overflow over free travel and added to the
  // grabbed scroll: with 300 of travel and 1200 of overflow, 10 units of pointer scroll 40. The
  // divisor is at least 1, so a thumb that fills its track causes no division by zero.
  if (e.draggingVBar) {
    if (held)
      e.scrollY = (ui.pointerY - e.vBarGrabY) / std::max(g.textRect.h - g.thumbH, 1.0) * std::max(g.overflowY, 0.0) +
                  e.vBarGrabScroll;
    else
      e.draggingVBar = false;
  }
  if (e.draggingHBar) {
    if (held)
      e.scrollX = (ui.pointerX - e.hBarGrabX) / std::max(g.textRect.w - g.thumbW, 1.0) * std::max(g.overflowX, 0.0) +
                  e.hBarGrabScroll;
    else
      e.draggingHBar = false;
  }
  // Only the caret follows the pointer; the anchor stays where the press put it, and the two bound
  // the selection.
  if (!e.selecting) return;
  if (!held) {
    e.selecting = false;
    return;
  }
  const TextPos p = posAtPoint(g, e, rect, font, ui.pointerX, ui.pointerY);
  e.caret = p;
  // Beyond an edge the view scrolls by one line, or by two characters sideways, in each frame.
  if (ui.pointerY < rect.y) e.scrollY -= g.lineH;
  if (ui.pointerY > rect.y + g.textRect.h) e.scrollY += g.lineH;
  if (ui.pointerX < g.textRect.x) e.scrollX -= 2 * g.charW;
  if (ui.pointerX > g.textRect.x + g.textRect.w) e.scrollX += 2 * g.charW;
  // Asking for another frame keeps the scrolling going while the pointer rests outside the view.
  ui.redraw = true;
}

void rightClickPhase(UiContext& ui, TextEditor& e, const EditorGeometry& g, const Rect& rect, GlyphAtlas& font,
                     WidgetId id) {
  // The right button's release over the text area while no popup is open.
  if (!(ui.buttonReleased[MouseButton::right] && ui.popupId == 0 && mouseOver(ui, g.textRect))) return;
  setFocus(ui, id);
  const TextPos p = posAtPoint(g, e, rect, font, ui.pointerX, ui.pointerY);
  const auto [a, b] = selectionRange(e);
  // A click within the selection, both ends included, keeps it so that the menu can act on it; a
  // click elsewhere collapses it to the clicked place.
  if (!hasSelection(e) || textPosLess(p, a) || textPosLess(b, p)) {
    e.caret = e.anchor = p;
    e.scrollToCaret = true;
  }
  e.preferredColumn = -1;
  // The menu is identified by the id cut to 32 bits, and menuPhaseTexteditorWidget must pass the
  // same cast for its menu to match.
  openTextMenu(ui, int32_t(id));
  // The release is used up here, because the menu phase runs next in the same call and would
  // otherwise still see it.
  ui.buttonReleased[MouseButton::right] = false;
}

// Serves both cut and delete. Without a selection it returns before anything is touched, so the
// clipboard, the undo record and the version stay as they were.
void cutSelection(UiContext& ui, TextEditor& e, bool toClipboard) {
  if (!hasSelection(e)) return;
  if (toClipboard) setClipboardText(*ui.window, selectedText(e));
  // The edit is recorded before the text changes, since undo works from snapshots and needs the
  // state from before.
  recordEdit(e, EditKind::other, ui.time);
  editorDeleteSelection(e);
  e.scrollToCaret = true;
  e.version += 1;
}

void paste(UiContext& ui, TextEditor& e) {
  const std::string text = clipboardText(*ui.window);
  // An empty clipboard makes no edit, so a selection is not replaced by nothing.
  if (!text.empty()) insertEdit(e, text, ui.time);
}

void menuPhaseTexteditorWidget(UiContext& ui, TextEditor& e, WidgetId id) {
  // An empty text is still one empty line, so the line count alone does not tell whether there is
  // anything to select.
  const bool hasText = e.lines.size() > 1 || !e.lines[0].empty();
  switch (textMenu(ui, int32_t(id), hasSelection(e), hasText, true, true, true, editorCanUndo(e), editorCanRedo(e))) {
    case TextMenuAction::undo: editorUndo(e); break;
    case TextMenuAction::redo: editorRedo(e); break;
    case TextMenuAction::cut: cutSelection(ui, e, true); break;
    case TextMenuAction::copy:
      if (hasSelection(e)) setClipboardText(*ui.window, selectedText(e));
      break;
    case TextMenuAction::paste: paste(ui, e); break;
    case TextMenuAction::delete_: cutSelection(ui, e, false); break;
    case TextMenuAction::selectAll: editorSelectAll(e); break;
    default: break;
  }
}

// Acts once per request: the flag is cleared first, so the user can scroll away from the caret
// afterwards. It moves the view no further than needed, and textEditor clamps the result.
void caretIntoView(TextEditor& e, const EditorGeometry& g, GlyphAtlas& font) {
  if (!e.scrollToCaret) return;
  e.scrollToCaret = false;
  const double line = e.caret.line;
  if (e.scrollY > line * g.lineH + g.pad)
    e.scrollY = line * g.lineH;
  else if ((line + 1) * g.lineH + 2 * g.pad - e.scrollY > g.textRect.h)
    e.scrollY = (line + 1) * g.lineH + 2 * g.pad - g.textRect.h;
  const std::string& t = e.lines[size_t(e.caret.line)];
  const double cx = measureText(font, std::string_view(t).substr(0, size_t(e.caret.col)), g.size);
  // Going left leaves one padding before the caret, going right about three after it, so the
  // neighbouring text shows too. For a caret at x 0 this gives a negative scroll, which the
  // caller's clamp turns into 0.
  if (cx < e.scrollX)
    e.scrollX = cx - g.pad;
  else if (cx + g.pad - e.scrollX > g.textRect.w - 2 * g.pad)
    e.scrollX = cx + 4 * g.pad - g.textRect.w;
}

// Draws one line's text, in theme colour 5 outside the spans.
void drawLineText(UiContext& ui, GlyphAtlas& font, const std::string& t, double x, double y, double size,
                  const Colorizer& colorize) {
  Canvas& c = *ui.canvas;
  const Color plain = ui.theme.text;
  if (!colorize) {
    drawText(c, font, t, x, y, size, plain);
    return;
  }
  const std::vector<ColorSpan> spans = colorize(t);
  // pos is the first byte not yet drawn and pen the x where it goes. Spans are expected in
  // ascending order without overlap: for 10 bytes and a span 4 to 6, bytes 0 to 4 are plain, 4 to
  // 6 coloured and 6 to 10 plain.
  int32_t pos = 0;
  double pen = x;
  const int32_t n = lenTexteditorWidget(t);
  for (const ColorSpan& sp : spans) {
    // Spans are clipped to the line so that a careless colouring never reads past it.
    const int32_t start = std::clamp(sp.start, 0, n), end = std::clamp(sp.end, start, n);
    if (start > pos) pen += drawText(c, font, std::string_view(t).substr(size_t(pos), size_t(start - pos)), pen, y, size, plain);
    if (end > start)
      pen += drawText(c, font, std::string_view(t).substr(size_t(start), size_t(end - start)), pen, y, size, sp.color);
    pos = end;
  }
  if (pos < n) drawText(c, font, std::string_view(t).substr(size_t(pos)), pen, y, size, plain);
}

void drawEditorTexteditorWidget(UiContext& ui, TextEditor& e, const EditorGeometry& g, const Rect& rect, GlyphAtlas& font,
                const Colorizer& colorize, bool lineNumbers, bool focused, bool edited, bool showCaretUnfocused) {
  Canvas& c = *ui.canvas;
  const Theme& th = ui.theme;
  const double s = ui.scale;
  fillRect(c, rect, th.controlBg);
  if (lineNumbers) fillRect(c, {rect.x, rect.y, g.gutter, rect.h}, th.panelBg);
  const int32_t count = int32_t(e.lines.size());
  // Only lines that can be seen are visited. With scrollY 100, pad 6, lineH 19 and a view of 200
  // these are floor(94 / 19) = 4 to ceil(300 / 19) = 16; the clip trims what sticks out.
  const int32_t first = int32_t(std::max(0.0, std::floor((e.scrollY - g.pad) / g.lineH)));
  const int32_t last = int32_t(std::min(double(count - 1), std::ceil((e.scrollY + g.textRect.h) / g.lineH)));
  pushClip(c, {rect.x, rect.y, rect.w - g.sbw, g.textRect.h});
  // Marks and numbers get a pass of their own because they reach across the gutter, while the
  // second pass is clipped to the text area so that text scrolled sideways cannot cover the
  // numbers.
  for (int32_t i = first; i <= last; ++i) {
    const double top = lineTopTexteditorWidget(g, e, rect, i);
    for (const LineMark& m : e.marks) {
      // Marks are matched against visible lines, so one whose line does not exist is simply not
      // drawn.
      if (m.line != i) continue;
      fillRect(c, {rect.x, top, rect.w - g.sbw, g.lineH}, withAlpha(m.color, 0.14));
      fillRect(c, {rect.x, top, 3 * s, g.lineH}, m.color);
    }
    if (lineNumbers) {
      const std::string num = std::to_string(i + 1);
      const double w = measureText(font, num, g.size);
      drawText(c, font, num, rect.x + g.gutter - 8 * s - w, baseline(g, top), g.size,
               focused && i == e.caret.line ? th.text : th.textMuted);
    }
  }
  // This clip nests inside the first, and both are popped before the bars are drawn, since the
  // bars lie outside them.
  pushClip(c, g.textRect);
  const double textX = g.textRect.x + g.pad - e.scrollX;
  const auto [ss, se] = selectionRange(e);
  const bool sel = hasSelection(e);
  for (int32_t i = first; i <= last; ++i) {
    const double top = lineTopTexteditorWidget(g, e, rect, i);
    const std::string& t = e.lines[size_t(i)];
    if (sel && i >= ss.line && i <= se.line) {
      // A middle line is filled from 0 to its end plus half a character, which stands for the
      // selected line break and makes empty lines visible. The last line stops at the selection's
      // end column, and a band is at least 1 wide even there at column 0.
      const double x0 = i == ss.line ? measureText(font, std::string_view(t).substr(0, size_t(ss.col)), g.size) : 0;
      const double x1 = i == se.line ? measureText(font, std::string_view(t).substr(0, size_t(se.col)), g.size)
                                     : measureText(font, t, g.size) + 0.5 * g.charW;
      fillRect(c, {textX + x0, top, std::max(x1 - x0, 1.0), g.lineH}, th.selectionBg);
    } else if (lineNumbers && focused && i == e.caret.line) {
      fillRect(c, {g.textRect.x, top, g.textRect.w, g.lineH}, withAlpha(th.text, 0.05));
    }
    drawLineText(ui, font, t, textX, baseline(g, top), g.size, colorize);
  }
  const bool blinkOn = int64_t(std::trunc(kCaretBlinkRate * ui.time)) % 2 == 0;
  // An edit in this frame shows the caret whatever the blink phase, so it does not vanish while
  // the user types.
  if ((focused && (blinkOn || edited)) || (!focused && showCaretUnfocused)) {
    const std::string& t = e.lines[size_t(e.caret.line)];
    const double cx = measureText(font, std::string_view(t).substr(0, size_t(e.caret.col)), g.size);
    fillRect(c, {std::round(textX + cx), lineTopTexteditorWidget(g, e, rect, e.caret.line) + s, std::max(1.5 * s, 1.0), g.lineH - 2 * s},
             th.text);
  }
  popClip(c);
  popClip(c);
  const bool onV = inRect(g.vStrip, ui.pointerX, ui.pointerY), onH = inRect(g.hStrip, ui.pointerX, ui.pointerY);
  // Half of the thumb's thickness, sbw - 4 * s, which makes its ends round.
  const double radius = 0.5 * g.sbw - 2 * s;
  if (g.overflowY > 0) {
    fillRect(c, g.vStrip, th.trackBg);
    fillRoundRect(c, vThumb(g, e, rect, s), radius, e.draggingVBar || onV ? th.scrollThumbHover : th.scrollThumb);
  }
  if (g.overflowX > 0) {
    fillRect(c, g.hStrip, th.trackBg);
    fillRoundRect(c, hThumb(g, e, s), radius, e.draggingHBar || onH ? th.scrollThumbHover : th.scrollThumb);
  }
  strokeRect(c, rect, 1, focused ? withAlpha(th.accent, 0.6) : th.divider);
}

}  // namespace

bool editorKeys(UiContext& ui, TextEditor& e, double lineHeight, int32_t pageLines, bool plain) {
  const int32_t version = e.version;
  std::vector<KeyPress> left;
  // Characters and keys go in the order they were typed: an Enter or a Backspace acts after the
  // characters typed before it in the same frame.
  // A character typed after a press with Ctrl (and not Alt, which AltGr keyboards send with it) is
  // that command's, not text; before the frame's first press the modifiers held count.
  size_t typed = 0;
  uint8_t pressMods = ui.modifiers;
  // typed is shared by all the calls, so each character is handled once, and an end at or before
  // it does nothing. Control codes and characters belonging to a command are stepped over, not
  // kept for later.
  const auto typeUpTo = [&](size_t end) {
    const bool command = (pressMods & modControl) != 0 && (pressMods & modAlt) == 0;
    for (end = std::min(end, ui.typedText.size()); typed < end; ++typed) {
      const int32_t cp = ui.typedText[typed];
      if (cp < 32 || cp == 127 || command) continue;
      std::string bytes;
      appendUtf8(bytes, cp);
      // recordEdit must precede insertText for the snapshot to hold the old text. A character of
      // more than one byte is recorded as other, not as typing.
      recordEdit(e, bytes.size() == 1 ? EditKind::typing : EditKind::other, ui.time);
      insertText(e, bytes);
      e.preferredColumn = -1;
      e.scrollToCaret = true;
      e.version += 1;
    }
  };
  for (const KeyPress& k : ui.keyEvents) {
    typeUpTo(size_t(std::max(k.textBefore, 0)));
    pressMods = k.modifiers;
    const bool cmd = (k.modifiers & (modControl | modSuper)) != 0;
    const bool shift = (k.modifiers & modShift) != 0;
    const auto moveTo = [&](TextPos p) {
      // Shift keeps the anchor and so extends the selection; any such move forgets the column
      // remembered for vertical steps.
      setCaret(e, p.line, p.col, shift);
      e.preferredColumn = -1;
    };
    bool handled = true;
    switch (k.key) {
      case Key::a:
        if (cmd) editorSelectAll(e);
        else handled = false;
        break;
      case Key::c:
        if (cmd && hasSelection(e)) setClipboardText(*ui.window, selectedText(e));
        // Ctrl+C counts as handled even without a selection, so it is not passed on to anything
        // else.
        handled = cmd;
        break;
      case Key::v:
        if (cmd) paste(ui, e);
        handled = cmd;
        break;
      case Key::x:
        if (cmd) cutSelection(ui, e, true);
        handled = cmd;
        break;
      case Key::y:
        if (cmd) editorRedo(e);
        handled = cmd;
        break;
      case Key::z:
        if (cmd && shift) editorRedo(e);
        else if (cmd) editorUndo(e);
        handled = cmd;
        break;
      case Key::enter:
      case Key::padEnter:
        if (!plain) {
          newlineWithIndent(e, ui.time);
        } else {
          // insertText is the bare operation here, so the undo record, the scroll request and the
          // version are seen to around it.
          recordEdit(e, EditKind::other, ui.time);
          insertText(e, "\n");
          e.preferredColumn = -1;
          e.scrollToCaret = true;
          e.version += 1;
        }
        break;
      case Key::tab:
        if (!plain) indentLines(e, shift, ui.time);
        // In plain mode Tab stays in the unhandled keys, in step with textEditor, which claims
        // tabOwner only when plain is off.
        handled = !plain;
        break;
      case Key::backspace: deleteBackward(e, cmd, ui.time); break;
      case Key::del:
        if (shift && hasSelection(e)) cutSelection(ui, e, true);
        else deleteForward(e, cmd, ui.time);
        break;
      case Key::insert:
        if (cmd && hasSelection(e)) setClipboardText(*ui.window, selectedText(e));
        else if (shift) paste(ui, e);
        else handled = false;
        break;
      case Key::home:
        if (cmd) {
          moveTo({0, 0});
        } else if (!plain) {
          const std::string& t = e.lines[size_t(e.caret.line)];
          int32_t spaces = 0;
          while (spaces < lenTexteditorWidget(t) && t[size_t(spaces)] == ' ') ++spaces;
          // Home switches between the end of the indent and column 0: in a line with four leading
          // spaces, column 7 goes to 4, then to 0, then to 4 again.
          moveTo({e.caret.line, e.caret.col == spaces ? 0 : spaces});
        } else {
          moveTo({e.caret.line, 0});
        }
        break;
      case Key::end:
        if (cmd) moveTo({int32_t(e.lines.size()) - 1, lenTexteditorWidget(e.lines.back())});
        else moveTo({e.caret.line, lenTexteditorWidget(e.lines[size_t(e.caret.line)])});
        break;
      case Key::pageUp:
        // Caret and view move by the same number of lines, so the caret keeps its height on screen
        // where neither reaches an end.
        moveCaretVertically(e, -pageLines, shift);
        e.scrollY -= pageLines * lineHeight;
        break;
      case Key::pageDown:
        moveCaretVertically(e, pageLines, shift);
        e.scrollY += pageLines * lineHeight;
        break;
      case Key::left:
      case Key::right: {
        const bool leftKey = k.key == Key::left;
        // A bare arrow key with a selection collapses it to the end on that side without a further
        // step: for columns 3 to 8, Left gives 3 and Right gives 8.
        if (!hasSelection(e) || shift || cmd) {
          moveTo(leftKey ? posBefore(e, e.caret.line, e.caret.col, cmd) : posAfter(e, e.caret.line, e.caret.col, cmd));
        } else {
          const auto [a, b] = selectionRange(e);
          setCaret(e, leftKey ? a.line : b.line, leftKey ? a.col : b.col, false);
          e.preferredColumn = -1;
        }
        break;
      }
      case Key::up:
        // With the command key just the view moves; the caret stays, even out of sight.
        if (cmd) e.scrollY -= lineHeight;
        else moveCaretVertically(e, -1, shift);
        break;
      case Key::down:
        if (cmd) e.scrollY += lineHeight;
        else moveCaretVertically(e, 1, shift);
        break;
      default: handled = false; break;
    }
    if (!handled) left.push_back(k);
  }
  // Unhandled keys go back for other code in the frame. This waits until after the loop, which is
  // still walking ui.keyEvents.
  ui.keyEvents = std::move(left);
  typeUpTo(ui.typedText.size());
  ui.typedText.clear();
  return e.version != version;
}

bool textEditor(UiContext& ui, const std::string& label, TextEditor& e, const Rect& rect, GlyphAtlas& font,
                const Colorizer& colorize, double size, bool lineNumbers, bool plain, bool showCaretUnfocused) {
  // Set-up.
  const WidgetId id = widgetId(ui, label);
  addFocusable(ui, id);
  // Taken before any phase runs, so changes from the menu and the keys both show in the returned
  // comparison.
  const int32_t version = e.version;
  if (e.lines.empty()) e.lines.emplace_back();
  // The lines may have changed since the last frame, and the phases below index them by these
  // positions without checking again.
  e.caret = clampTextPos(e.lines, e.caret.line, e.caret.col);
  e.anchor = clampTextPos(e.lines, e.anchor.line, e.anchor.col);
  const EditorGeometry g = measureEditor(ui, e, rect, font, size, lineNumbers);
  // This is the focus at the start of the input phases and is used for drawing; the key phase asks
  // again, so a press that gives focus lets keys through in the same frame.
  const bool focused = isFocused(ui, id);
  if (mouseOver(ui, g.textRect)) ui.cursor = CursorKind::iBeam;

  // The order matters: a press sets the flags the drag phase reads, a right click opens the menu
  // the next phase shows, and the keys come last, acting on the caret the pointer has placed.
  wheelPhaseTexteditorWidget(ui, e, g, rect, id);
  leftPressPhaseTexteditorWidget(ui, e, g, rect, font, id);
  dragPhaseTexteditorWidget(ui, e, g, rect, font);
  rightClickPhase(ui, e, g, rect, font, id);
  menuPhaseTexteditorWidget(ui, e, id);
  if (isFocused(ui, id)) {
    ui.wantTextInput = true;
    if (!plain) ui.tabOwner = id;
    editorKeys(ui, e, g.lineH, g.pageLines, plain);
  }
  // The keys may have changed the text's size; the bars and bounds follow it.
  const EditorGeometry after = measureEditor(ui, e, rect, font, size, lineNumbers);
  caretIntoView(e, after, font);
  // The one place where the scroll offsets are brought back into range. The overflow can be
  // negative, and std::clamp needs an upper bound no lower than the lower one, hence the inner
  // max.
  e.scrollY = std::clamp(e.scrollY, 0.0, std::max(after.overflowY, 0.0));
  e.scrollX = std::clamp(e.scrollX, 0.0, std::max(after.overflowX, 0.0));

  drawEditorTexteditorWidget(ui, e, after, rect, font, colorize, lineNumbers, focused, e.version != version, showCaretUnfocused);

  if (focused) {
    const double top = lineTopTexteditorWidget(after, e, rect, e.caret.line);
    // The reported caret line is kept within the widget even when it is scrolled out of view; the
    // inner max keeps the bounds in order when rect is shorter than a line.
    const double ct = std::clamp(top, rect.y, std::max(rect.y, rect.y + rect.h - after.lineH));
    setTextFieldRect(ui, {rect.x, ct, rect.w, std::min(after.lineH, rect.h)});
    const std::string& t = e.lines[size_t(e.caret.line)];
    const double cx = measureText(font, std::string_view(t).substr(0, size_t(e.caret.col)), after.size);
    const double textX = after.textRect.x + after.pad - e.scrollX;
    editorTextInput(ui, e, {std::clamp(textX + cx, rect.x, rect.x + rect.w), ct, 1, std::min(rect.h, after.lineH)});
    if (e.selecting) ui.redraw = true;
  }
  if (e.draggingVBar || e.draggingHBar) ui.redraw = true;
  ui.lastRect = rect;
  ui.lastId = id;
  return e.version != version;
}

}  // namespace mirsel
