// The log view: its state operations and the frame of the widget, in named phases.
#include "ui/logview.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Runs one frame of a scrolling, selectable list of text lines. logView measures the geometry
// once, turns the kept position into scrollY, lets the phases take wheel, pointer, menu and keys
// in turn, then clamps the scroll and draws. The phases share the frame's flags and the caller's
// LogViewState; scrolled tells updateLogScroll that the user moved the view, so that it decides
// follow anew. Between frames the position is held as a line id and an offset, which keeps the
// same text in view when older lines go. Line ids must ascend, since lookups use binary search.
constexpr double kTripleClickSeconds = 0.5;

// Caps the length at INT32_MAX because columns are kept as int32_t.
int32_t len(const std::string& s) { return int32_t(std::min<size_t>(s.size(), INT32_MAX)); }

// What one frame measures once and every phase reads.
struct LogGeometry {
  double size = 0, lineH = 1, inset = 0, textX = 0, sbw = 0, ascent = 0;
  Rect textArea, strip;
  int64_t count = 0;
  double contentH = 0, overflow = 0, maxScroll = 0, thumbH = 0, pageStep = 0, wheelStep = 0;
  Rect button;
};

LogGeometry measureLog(UiContext& ui, const Rect& rect, int64_t count) {
  LogGeometry g;
  const double s = ui.scale;
  g.size = smallFontSize(ui) + 1;
  // Whole pixels, and at least 1 because the scroll arithmetic divides by it. A size of 13 gives
  // 18.85, so 19.
  g.lineH = std::max(std::round(g.size * 1.45), 1.0);
  g.inset = 4 * s;
  g.textX = rect.x + 6 * s;
  g.sbw = ui.theme.scrollbarWidth * s;
  g.ascent = ui.font ? fontAscent(*ui.font, g.size) : 0;
  g.textArea = {rect.x, rect.y, rect.w - g.sbw, rect.h};
  g.strip = {rect.x + rect.w - g.sbw, rect.y, g.sbw, rect.h};
  g.count = count;
  g.contentH = double(count) * g.lineH + 2 * g.inset;
  // Negative when the lines fit; the phases test it for > 0 before they offer any scrolling.
  g.overflow = g.contentH - rect.h;
  g.maxScroll = logMaxScroll(count, g.lineH, g.inset, rect.h);
  // The thumb takes the share of the track that the view takes of the content: a 200 high view of
  // 1000 gives 40. The lower bound keeps it large enough to grab in a long log.
  g.thumbH = g.overflow > 0 ? std::max(rect.h * rect.h / g.contentH, 24 * s) : rect.h;
  // A page keeps one line of the old view in sight, and still moves a full line when the view is
  // hardly taller than that.
  g.pageStep = std::max(rect.h - g.lineH, g.lineH);
  g.wheelStep = 3 * g.lineH;
  const double bw = textWidth(ui, "Newest lines", smallFontSize(ui), 0) + 34 * s, bh = 24 * s;
  g.button = {g.textArea.x + g.textArea.w - 8 * s - bw, rect.y + rect.h - 8 * s - bh, bw, bh};
  return g;
}

// The thumb's top covers rect.h - thumbH while scrollY goes from 0 to overflow, the reverse of
// thumbToScroll. With height 200, thumb 40 and overflow 800, a scrollY of 400 puts it 80 down.
Rect thumbRect(const LogGeometry& g, const LogViewState& st, const Rect& rect, double s) {
  const double y = rect.y + (g.overflow > 0 ? (rect.h - g.thumbH) * st.scrollY / g.overflow : 0);
  return {g.strip.x + 2 * s, y, g.sbw - 4 * s, g.thumbH};
}

double lineTop(const LogGeometry& g, const LogViewState& st, const Rect& rect, int64_t i) {
  return rect.y + g.inset + double(i) * g.lineH - st.scrollY;
}

// Points above the first line or below the last clamp to that line, so a drag may leave the
// widget. Callers rule out an empty list first, since clamp needs count - 1 to be no less than 0.
int64_t indexAtY(const LogGeometry& g, const LogViewState& st, const Rect& rect, double y) {
  const double f = std::floor((y - rect.y - g.inset + st.scrollY) / g.lineH);
  if (!std::isfinite(f)) return 0;
  return int64_t(std::clamp(f, 0.0, double(g.count - 1)));
}

int32_t columnAt(UiContext& ui, const LogGeometry& g, const std::string& text, double x) {
  if (!ui.font) return 0;
  return int32_t(std::clamp<int64_t>(caretIndexAt(*ui.font, text, g.size, x - g.textX), 0, len(text)));
}

// The column is clamped first because a stored one can lie past the present text, and a negative
// one would turn into a huge size_t.
double widthBefore(UiContext& ui, const LogGeometry& g, const std::string& text, int32_t col) {
  if (!ui.font) return 0;
  return measureText(*ui.font, std::string_view(text).substr(0, size_t(std::clamp(col, 0, len(text)))), g.size);
}

// The frame's flags that pass between phases.
struct LogFrame {
  WidgetId id = 0;
  // Set by a phase that moves the view or ends a selection drag; updateLogScroll then recomputes
  // follow.
  bool scrolled = false;
  // Read before leftPressPhase moves the focus, so the frame of the click is still drawn with the
  // earlier state.
  bool focused = false;
  bool buttonShown = false;
  bool buttonHovered = false;
  bool onStrip = false;
  LogViewAction action = LogViewAction::none;
};

void wheelPhase(UiContext& ui, LogViewState& st, const LogGeometry& g, const Rect& rect, LogFrame& f) {
  if (ui.popupId != 0 || g.overflow <= 0) return;
  const double d = scrollBehavior(ui, f.id, rect, g.wheelStep, g.sbw);
  st.scrollY -= d;
  if (d != 0) f.scrolled = true;
}

void newestButtonPhase(UiContext& ui, LogViewState& st, const LogGeometry& g, const std::string& viewLabel,
                       LogFrame& f) {
  f.buttonShown = !st.follow && g.overflow > 0;
  if (!f.buttonShown) return;
  const ButtonState b = buttonBehavior(ui, widgetId(ui, viewLabel + "newest"), g.button, MouseButton::left);
  noteWidget(ui, "Newest lines", g.button);
  f.buttonHovered = b.hovered;
  // resolveLogScroll has already run in this frame, so the jump to the end shows in the next one.
  if (b.clicked) st.follow = true;
}

void leftPressPhase(UiContext& ui, LogViewState& st, const LogGeometry& g, const Rect& rect,
                    const std::vector<int32_t>& lines, const LogLineText& lineText, LogFrame& f) {
  // activeId must be 0, so a press that another widget has already claimed does not also start a
  // selection here.
  if (!(ui.buttonPressed[MouseButton::left] && mouseOver(ui, rect) && ui.activeId == 0)) return;
  const double s = ui.scale, x = ui.pointerX, y = ui.pointerY;
  setFocus(ui, f.id);
  setActiveId(ui, f.id);
  if (g.overflow > 0 && inRect(g.strip, x, y)) {
    st.draggingThumb = true;
    const Rect thumb = thumbRect(g, st, rect, s);
    if (inRect(thumb, x, y)) {
      beginThumbDrag(st, y, thumb.y);
    } else {
      // A press on the bare track centres the thumb on the pointer and goes on as a drag held by
      // its middle. With track 200, thumb 40 and maxScroll 800, a press 100 down gives 80 / 160 of
      // the range, so 400.
      st.dragLastY = y;
      st.dragGrab = g.thumbH * 0.5;
      st.scrollY = thumbToScroll(y - rect.y - g.thumbH * 0.5, rect.h, g.thumbH, g.maxScroll);
      f.scrolled = true;
    }
    return;
  }
  if (lines.empty()) return;
  const int32_t id = lines[size_t(indexAtY(g, st, rect, y))];
  const std::string text = lineText(id);
  const int32_t col = columnAt(ui, g, text, x);
  // Tested before the double click, which left its time and line behind. After a double click at
  // 10.0, a press on the same line at 10.3 takes the whole line, while one at 10.6 does not. The
  // time goes back to 0 so that a fourth press does not count again.
  if (st.lastClickTime > 0 && ui.time - st.lastClickTime < kTripleClickSeconds && id == st.lastClickLine) {
    selectLogLine(st, id, lineText);
    st.lastClickTime = 0;
  } else if (ui.doubleClicked[MouseButton::left]) {
    const int32_t c = std::min(col, len(text));
    // Grows both ways to the nearest whitespace, so a path or number with punctuation is taken
    // whole. In "open log" column 4 touches the first word and gives 0 to 4. Bytes of multi-byte
    // characters count as word bytes, so none is split.
    int32_t a = c, b = c;
    while (a > 0 && isWordByte(uint8_t(text[size_t(a - 1)]))) --a;
    while (b < len(text) && isWordByte(uint8_t(text[size_t(b)]))) ++b;
    st.anchor = {id, a};
    st.caret = {id, b};
    st.lastClickTime = ui.time;
    st.lastClickLine = id;
  } else {
    st.caret = {id, col};
    // With Shift the old anchor stays and the selection stretches to the new caret.
    if (!shiftDown(ui)) st.anchor = st.caret;
    st.selecting = true;
  }
}

void dragPhase(UiContext& ui, LogViewState& st, const LogGeometry& g, const Rect& rect,
               const std::vector<int32_t>& lines, const LogLineText& lineText, LogFrame& f) {
  if (st.draggingThumb) {
    if (ui.buttonDown[MouseButton::left]) {
      // A thumb held still reports no move, which leaves follow and the scroll position alone.
      if (dragThumb(st, ui.pointerY, rect.y, rect.h, g.thumbH, g.maxScroll)) f.scrolled = true;
    } else {
      st.draggingThumb = false;
    }
  }
  if (!st.selecting) return;
  if (!lines.empty() && ui.buttonDown[MouseButton::left]) {
    const int32_t id = lines[size_t(indexAtY(g, st, rect, ui.pointerY))];
    st.caret = {id, columnAt(ui, g, lineText(id), ui.pointerX)};
    // Outside the view the text scrolls one line per frame; the result may be out of range until
    // updateLogScroll clamps it.
    if (ui.pointerY < rect.y) {
      st.scrollY -= g.lineH;
      f.scrolled = true;
    } else if (ui.pointerY > rect.y + rect.h) {
      st.scrollY += g.lineH;
      f.scrolled = true;
    }
    // Asks for another frame so that this scrolling goes on while the pointer rests.
    ui.redraw = true;
  } else {
    st.selecting = false;
    // resolveLogScroll does not jump to the end during a selection, even with follow on. Marking a
    // scroll here makes updateLogScroll turn follow off if new lines have left the view behind, so
    // the text does not leap away on release.
    f.scrolled = true;
  }
}

void openMenu(UiContext& ui, const std::string& label) {
  openPopup(ui, widgetId(ui, label), {ui.pointerX, ui.pointerY, 1, 1});
}

void rightPressPhase(UiContext& ui, LogViewState& st, const LogGeometry& g, const Rect& rect,
                     const std::vector<int32_t>& lines, const LogLineText& lineText, const std::string& menuLabel,
                     LogFrame& f) {
  if (lines.empty() || !ui.buttonPressed[MouseButton::right] || ui.popupId != 0 || !mouseOver(ui, g.textArea)) return;
  setFocus(ui, f.id);
  const int32_t id = lines[size_t(indexAtY(g, st, rect, ui.pointerY))];
  const LogPos p{id, columnAt(ui, g, lineText(id), ui.pointerX)};
  const auto [a, b] = orderedSelection(st);
  // A right press outside the selection selects the line under it, so that Copy has something to
  // work on; inside, both ends included, the selection is kept.
  if (!hasLogSelection(st) || logPosLess(p, a) || logPosLess(b, p)) selectLogLine(st, id, lineText);
  openMenu(ui, menuLabel);
  // Uses up the press, so code that runs later in the frame does not open a second menu for it.
  ui.buttonPressed[MouseButton::right] = false;
}

void menuPhase(UiContext& ui, LogViewState& st, const std::vector<int32_t>& lines, const LogLineText& lineText,
               const std::string& menuLabel, const std::string& menuName, const std::string& extraItem,
               LogFrame& f) {
  if (!beginPopup(ui, widgetId(ui, menuLabel), 190 * ui.scale, menuLabel)) return;
  // menuItem labels its rows with menuContext, so the previous value is put back for menus drawn
  // later.
  const std::string saved = ui.menuContext;
  ui.menuContext = menuName;
  const bool any = !lines.empty();
  if (menuItem(ui, "Copy", "Ctrl+C", hasLogSelection(st), false, Icon::copy))
    setClipboardText(*ui.window, selectedLogText(st, lines, lineText));
  if (menuItem(ui, "Copy All", "", any)) setClipboardText(*ui.window, allLogText(lines, lineText));
  if (menuItem(ui, "Select All", "Ctrl+A", any)) selectAllLog(st, lines, lineText);
  menuSeparator(ui);
  // Nothing is erased here; the choice goes back through logView's return value for the owner to
  // carry out.
  if (menuItem(ui, "Clear", "", any, false, Icon::deleteItem)) f.action = LogViewAction::clear;
  if (!extraItem.empty()) {
    menuSeparator(ui);
    if (menuItem(ui, extraItem, "", true, false, Icon::open)) f.action = LogViewAction::extra;
  }
  ui.menuContext = saved;
  endContextMenu(ui);
}

void keyPhase(UiContext& ui, LogViewState& st, const LogGeometry& g, const std::vector<int32_t>& lines,
              const LogLineText& lineText, LogFrame& f) {
  if (!isFocused(ui, f.id)) return;
  // Keys not used here are collected and put back, so later code in the frame still gets them.
  std::vector<KeyPress> left;
  for (const KeyPress& k : ui.keyEvents) {
    const bool cmd = (k.modifiers & (modControl | modSuper)) != 0;
    bool handled = true;
    switch (k.key) {
      case Key::a:
        if (cmd) selectAllLog(st, lines, lineText);
        handled = cmd;
        break;
      case Key::c:
        if (cmd && hasLogSelection(st)) setClipboardText(*ui.window, selectedLogText(st, lines, lineText));
        // Taken even with nothing selected, while a plain C is passed on.
        handled = cmd;
        break;
      case Key::escape:
        // Escape is used up when there is a selection to drop; otherwise it is left for others.
        handled = hasLogSelection(st);
        if (handled) st.anchor = st.caret;
        break;
      case Key::up: st.scrollY -= g.lineH; f.scrolled = true; break;
      case Key::down: st.scrollY += g.lineH; f.scrolled = true; break;
      case Key::pageUp: st.scrollY -= g.pageStep; f.scrolled = true; break;
      case Key::pageDown: st.scrollY += g.pageStep; f.scrolled = true; break;
      case Key::home: st.scrollY = 0; f.scrolled = true; break;
      // Landing exactly on maxScroll also makes updateLogScroll turn follow on again.
      case Key::end: st.scrollY = g.maxScroll; f.scrolled = true; break;
      default: handled = false; break;
    }
    if (!handled) left.push_back(k);
  }
  ui.keyEvents = std::move(left);
}

void drawLog(UiContext& ui, LogViewState& st, const LogGeometry& g, const Rect& rect,
             const std::vector<int32_t>& lines, const LogLineText& lineText, const LogLineColor& lineColor,
             const std::string& emptyText, const LogFrame& f) {
  Canvas& c = *ui.canvas;
  const Theme& th = ui.theme;
  const double s = ui.scale;
  fillRect(c, rect, th.controlBg);
  pushClip(c, g.textArea);
  if (lines.empty() && !emptyText.empty() && ui.font) {
    const double top = rect.y + g.inset;
    drawText(c, *ui.font, emptyText, g.textX, top + (g.lineH - g.size) * 0.5 + 0.8 * g.ascent, g.size, th.textMuted);
  }
  if (!lines.empty() && ui.font) {
    const int64_t first = int64_t(std::max(0.0, std::floor((st.scrollY - g.inset) / g.lineH)));
    const int64_t last = std::min(int64_t(std::ceil((st.scrollY + rect.h) / g.lineH)), g.count - 1);
    const auto [a, b] = orderedSelection(st);
    const bool sel = hasLogSelection(st);
    const Color highlight = f.focused ? th.selectionBg : withAlpha(th.selectionBg, 0.6);
    const bool onButton = f.buttonShown && inRect(g.button, ui.pointerX, ui.pointerY);
    for (int64_t i = first; i <= last; ++i) {
      const int32_t id = lines[size_t(i)];
      const std::string text = lineText(id);
      const double top = lineTop(g, st, rect, i);
      if (sel && a.line <= id && id <= b.line) {
        // On lines before the last selected one the highlight runs a space past the text, which
        // shows the line break and makes empty lines visible.
        const double x0 = id == a.line ? widthBefore(ui, g, text, a.col) : 0;
        const double x1 = id == b.line ? widthBefore(ui, g, text, b.col)
                                       : measureText(*ui.font, text, g.size) + measureText(*ui.font, " ", g.size);
        if (x1 > x0) fillRect(c, {g.textX + x0, top, x1 - x0, g.lineH}, highlight);
      }
      drawText(c, *ui.font, text, g.textX, top + (g.lineH - g.size) * 0.5 + 0.8 * g.ascent, g.size, lineColor(id));
      const Rect row{g.textArea.x, top, g.textArea.w, g.lineH};
      // The tip is for lines too wide for the view, and stays away while selecting or when the
      // Newest lines button covers the row.
      if (!st.selecting && !onButton && inRect(row, ui.pointerX, ui.pointerY) &&
          measureText(*ui.font, text, g.size) > g.textArea.x + g.textArea.w - g.textX)
        hoverTip(ui, text, row);
    }
  }
  popClip(c);
  if (g.overflow > 0) {
    fillRect(c, g.strip, th.trackBg);
    fillRoundRect(c, thumbRect(g, st, rect, s), g.sbw * 0.5 - 2 * s,
                  f.onStrip || st.draggingThumb ? th.scrollThumbHover : th.scrollThumb);
  }
  if (f.buttonShown) {
    const Rect& r = g.button;
    drawShadow(c, r, r.h / 2, 6 * s, withAlpha(th.shadow, 0.2));
    fillRoundRect(c, r, r.h / 2, f.buttonHovered ? th.accentHover : th.accent);
    const double side = 14 * s;
    drawIcon(c, Icon::chevronDown, {r.x + 10 * s, r.y + (r.h - side) / 2, side, side}, th.accentText, 1.0);
    drawLabel(ui, "Newest lines", {r.x + 26 * s, r.y, r.w - 30 * s, r.h}, th.accentText, 0, smallFontSize(ui), 0);
  }
  strokeRect(c, rect, 1, f.focused ? withAlpha(th.accent, 0.6) : th.divider);
}

}  // namespace

// ---- state operations ----

LogViewStatePtr newLogViewState() { return std::make_shared<LogViewState>(); }
// Takes effect at the next resolveLogScroll, not at once.
void followNewest(LogViewState& st) { st.follow = true; }
void collapseLogSelection(LogViewState& st) { st.anchor = st.caret; }

void selectLogLine(LogViewState& st, int32_t id, const LogLineText& lineText) {
  st.anchor = {id, 0};
  st.caret = {id, len(lineText(id))};
}

void selectAllLog(LogViewState& st, const std::vector<int32_t>& lines, const LogLineText& lineText) {
  if (lines.empty()) return;
  st.anchor = {lines.front(), 0};
  st.caret = {lines.back(), len(lineText(lines.back()))};
}

bool hasLogSelection(const LogViewState& st) { return !(st.caret == st.anchor); }
LogPos logPos(int32_t id, int32_t col) { return {id, col}; }
// The line decides first and the column breaks ties: {3, 9} comes before {4, 0}.
bool logPosLess(const LogPos& a, const LogPos& b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }
bool logPosLessEq(const LogPos& a, const LogPos& b) { return !logPosLess(b, a); }

// Dragging upwards leaves the caret before the anchor, so readers of the selection take the ends
// from here.
std::pair<LogPos, LogPos> orderedSelection(const LogViewState& st) {
  return logPosLess(st.caret, st.anchor) ? std::pair{st.caret, st.anchor} : std::pair{st.anchor, st.caret};
}

std::string selectedLogText(const LogViewState& st, const std::vector<int32_t>& lines, const LogLineText& lineText) {
  if (!hasLogSelection(st)) return {};
  const auto [a, b] = orderedSelection(st);
  std::string out;
  bool firstLine = true;
  for (size_t i = size_t(logLineIndex(lines, a.line)); i < lines.size() && lines[i] <= b.line; ++i) {
    const int32_t id = lines[i];
    const std::string text = lineText(id);
    const int32_t from = id == a.line ? std::clamp(a.col, 0, len(text)) : 0;
    const int32_t to = id == b.line ? std::clamp(b.col, 0, len(text)) : len(text);
    if (!firstLine) out += '\n';
    firstLine = false;
    if (from < to) out.append(text, size_t(from), size_t(to - from));
  }
  return out;
}

std::string allLogText(const std::vector<int32_t>& lines, const LogLineText& lineText) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lineText(lines[i]);
  }
  return out;
}

// 50 lines of 19 with inset 4 in a view of 200 give 950 + 8 - 200 = 758; content that fits gives
// 0.
double logMaxScroll(int64_t count, double lineH, double inset, double viewH) {
  return std::max(double(count) * lineH + 2 * inset - viewH, 0.0);
}

// An id that is gone yields the place of the next higher one, and an id above the last yields the
// size. In {5, 7, 9}, 6 gives 1 and 10 gives 3.
int64_t logLineIndex(const std::vector<int32_t>& lines, int32_t id) {
  return int64_t(std::lower_bound(lines.begin(), lines.end(), id) - lines.begin());
}

void resolveLogScroll(LogViewState& st, const std::vector<int32_t>& lines, double lineH, double inset, double viewH,
                      bool selecting) {
  const double maxScroll = logMaxScroll(int64_t(lines.size()), lineH, inset, viewH);
  // Without follow the position is rebuilt from the top line. Id 120 at index 20 with lines of 19
  // and offset 5 gives 385; once ten older lines are dropped it gives 195, with the same text on
  // top. A topLine of -1 means none is recorded, and scrollY stands.
  if (st.follow && !selecting)
    st.scrollY = maxScroll;
  else if (st.topLine >= 0)
    st.scrollY = double(logLineIndex(lines, st.topLine)) * lineH + st.topOffset;
  // Non-finite values are replaced first because clamp would let a NaN through.
  st.scrollY = std::clamp(std::isfinite(st.scrollY) ? st.scrollY : 0.0, 0.0, maxScroll);
}

void updateLogScroll(LogViewState& st, const std::vector<int32_t>& lines, double lineH, double inset, double viewH,
                     bool scrolled) {
  const double maxScroll = logMaxScroll(int64_t(lines.size()), lineH, inset, viewH);
  st.scrollY = std::clamp(std::isfinite(st.scrollY) ? st.scrollY : 0.0, 0.0, maxScroll);
  // New lines alone do not switch follow off, as this runs just for frames marked as scrolled. The
  // half pixel absorbs rounding at the end.
  if (scrolled) st.follow = st.scrollY >= maxScroll - 0.5;
  if (lines.empty()) {
    st.topLine = -1;
    st.topOffset = 0;
    return;
  }
  // Splits scrollY for resolveLogScroll: 385 with lines of 19 gives index 20 and offset 5. Both
  // sides leave out the inset, so it cancels.
  const int64_t i = std::clamp<int64_t>(int64_t(std::floor(st.scrollY / lineH)), 0, int64_t(lines.size()) - 1);
  st.topLine = lines[size_t(i)];
  st.topOffset = st.scrollY - double(i) * lineH;
}

void beginThumbDrag(LogViewState& st, double y, double thumbTop) {
  st.dragLastY = y;
  st.dragGrab = y - thumbTop;
}

double thumbToScroll(double offset, double track, double thumb, double maxScroll) {
  // A thumb that fills the track has nowhere to go, and the division below would be by zero or
  // less.
  if (track <= thumb || maxScroll <= 0) return 0;
  return maxScroll * std::clamp(offset / (track - thumb), 0.0, 1.0);
}

bool dragThumb(LogViewState& st, double y, double trackTop, double track, double thumb, double maxScroll) {
  if (y == st.dragLastY) return false;
  st.dragLastY = y;
  st.scrollY = thumbToScroll(y - trackTop - st.dragGrab, track, thumb, maxScroll);
  return true;
}

// Splits words at whitespace alone: bytes 9 to 13, which include tab and line ends, and the space.
bool isWordByte(uint8_t b) { return !((b >= 9 && b <= 13) || b == 32); }

// ---- the widget ----

LogViewAction logView(UiContext& ui, const std::string& viewLabel, LogViewState& st, const Rect& rect,
                      const std::vector<int32_t>& lines, const LogLineText& lineText, const LogLineColor& lineColor,
                      const std::string& emptyText, const std::string& menuName, const std::string& extraItem) {
  const LogGeometry g = measureLog(ui, rect, int64_t(lines.size()));
  LogFrame f;
  f.id = widgetId(ui, viewLabel);
  addFocusable(ui, f.id);
  const std::string menuLabel = viewLabel + "menu";

  // Comes before the phases because they turn pointer positions into lines through scrollY.
  resolveLogScroll(st, lines, g.lineH, g.inset, rect.h, st.selecting);
  f.focused = isFocused(ui, f.id);
  if (!lines.empty() && mouseOver(ui, g.textArea)) ui.cursor = CursorKind::iBeam;
  wheelPhase(ui, st, g, rect, f);
  newestButtonPhase(ui, st, g, viewLabel, f);
  f.onStrip = g.overflow > 0 && inRect(g.strip, ui.pointerX, ui.pointerY);
  leftPressPhase(ui, st, g, rect, lines, lineText, f);
  dragPhase(ui, st, g, rect, lines, lineText, f);
  rightPressPhase(ui, st, g, rect, lines, lineText, menuLabel, f);
  menuPhase(ui, st, lines, lineText, menuLabel, menuName, extraItem, f);
  keyPhase(ui, st, g, lines, lineText, f);
  // Comes after the last phase that moves scrollY and before drawing, so the lines are drawn at a
  // position within range.
  updateLogScroll(st, lines, g.lineH, g.inset, rect.h, f.scrolled);
  drawLog(ui, st, g, rect, lines, lineText, lineColor, emptyText, f);
  ui.lastRect = rect;
  ui.lastId = f.id;
  return f.action;
}

}  // namespace mirsel
