// The one-line text editor: it edits a copy of the bound text while focused and writes it back
// only when the edit ends (Enter, or the focus moving away), so callers see one change at a
// defined moment. Carets and selections are byte offsets into UTF-8.
#include <algorithm>
#include <cmath>

#include "ui/widgets.h"
#include "base/utf8.h"

namespace mirsel {

namespace {

// UTF-8 bytes after the first have the form 10xxxxxx: in C3 A9, A9 masks to 80 and is a
// continuation, while C3 masks to C0 and starts the character.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int32_t lenTextfield(std::string_view t) { return int32_t(std::min<size_t>(t.size(), INT32_MAX)); }


// Clipboard text as one line: carriage returns dropped, line feeds become spaces.
std::string oneLine(const std::string& s) {
  // A Windows line end becomes a single space: a, CR, LF, b gives "a b".
  std::string out;
  for (char c : s) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

// Falls back to the regular font when index 1 is asked for but no bold font is set.
GlyphAtlas& atlasFor(UiContext& ui, int fontIndex) { return fontIndex == 1 && ui.boldFont ? *ui.boldFont : *ui.font; }

struct FieldGeometry {
  double textX = 0, visibleW = 0, suffixW = 0;
};

// With nothing selected this would put an empty string on the clipboard, and it knows nothing of
// masking, so the callers check both first.
void copySelection(UiContext& ui, const FieldState& st) {
  const auto [a, b] = selectionRange(st);
  if (ui.window) setClipboardText(*ui.window, st.editText.substr(size_t(a), size_t(b - a)));
}

void pasteTextfield(UiContext& ui, FieldState& st) {
  // With a selection the pasted text takes its place; without one it goes in at the caret.
  if (ui.window) replaceFieldSelection(st, oneLine(clipboardText(*ui.window)));
}

void selectAll(FieldState& st) {
  st.anchor = 0;
  st.caret = lenTextfield(st.editText);
}

// Caret and anchor are left as the previous edit had them, so each caller sets both right
// afterwards.
void startEditing(FieldState& st, const std::string& text) {
  st.editText = text;
  st.editing = true;
  st.scrollX = 0;
}

// The offset of the edited text under the pointer, right alignment included.
int32_t indexUnderPointer(UiContext& ui, GlyphAtlas& font, const FieldState& st, const FieldGeometry& g, double size,
                          bool alignRight) {
  // Only the left edge and the width of the area count for the look-up; the zeros for y and height
  // are not read.
  return caretIndexAt(ui, font, st, {g.textX, 0, g.visibleW, 0}, size, alignRight);
}

// One key press of an editing field; returns a result other than TextInputResult::none when it ends the edit.
TextInputResult applyKey(UiContext& ui, FieldState& st, std::string& text, const KeyPress& k, bool masked) {
  const bool ctrl = k.modifiers & (modControl | modSuper);
  const bool shift = k.modifiers & modShift;
  const int32_t n = lenTextfield(st.editText);
  // Without Shift the anchor follows the caret and the selection collapses; with Shift it stays
  // and the selection grows or shrinks.
  auto moveTo = [&](int32_t target) {
    st.caret = target;
    if (!shift) st.anchor = target;
  };
  auto cut = [&] {
    copySelection(ui, st);
    deleteFieldSelection(st);
  };
  switch (k.key) {
    case Key::a:
      if (ctrl) selectAll(st);
      break;
    case Key::c:
      if (ctrl && hasSelection(st) && !masked) copySelection(ui, st);
      break;
    case Key::insert:
      if (ctrl && hasSelection(st) && !masked) copySelection(ui, st);
      else if (ctrl || shift) pasteTextfield(ui, st);
      break;
    case Key::x:
      if (ctrl && hasSelection(st) && !masked) cut();
      break;
    case Key::v:
      if (ctrl) pasteTextfield(ui, st);
      break;
    case Key::escape:
      // The edited copy is given up and text is left alone. Clearing editing before the focus goes
      // matters, because the focus-loss step in textInput writes the copy back for a field still
      // being edited.
      st.editing = false;
      setFocus(ui, 0);
      return TextInputResult::cancelled;
    case Key::enter:
    case Key::padEnter:
      // submitted is returned even when nothing was changed, so callers see every Enter, while
      // text is assigned only if it differs.
      if (st.editText != text) text = st.editText;
      st.editing = false;
      setFocus(ui, 0);
      return TextInputResult::submitted;
    case Key::backspace:
      if (hasSelection(st)) {
        deleteFieldSelection(st);
      } else if (st.caret > 0) {
        // A masked field has no visible words, so Ctrl+Backspace removes everything before the
        // caret instead of stopping at a word boundary.
        const int32_t start = !ctrl ? prevCharStart(st.editText, st.caret)
                              : masked ? 0
                                       : prevWordStart(st.editText, st.caret);
        st.editText.erase(size_t(start), size_t(st.caret - start));
        st.caret = st.anchor = start;
      }
      break;
    case Key::del:
      // In a masked field Shift+Delete falls through to the next branch and deletes the selection
      // without copying it.
      if (shift && hasSelection(st) && !masked) {
        cut();
      } else if (hasSelection(st)) {
        deleteFieldSelection(st);
      } else if (st.caret < n) {
        // Steps by whole characters, so deleting a two-byte letter removes both of its bytes.
        const int32_t end = ctrl ? nextWordStart(st.editText, st.caret) : nextCharStart(st.editText, st.caret);
        st.editText.erase(size_t(st.caret), size_t(end - st.caret));
        st.anchor = st.caret;
      }
      break;
    case Key::home:
      moveTo(0);
      break;
    case Key::end:
      moveTo(n);
      break;
    case Key::left:
      // A masked field jumps to its start instead of to a word. Without Ctrl or Shift an existing
      // selection collapses to its left end rather than moving one character from the caret.
      if (ctrl) moveTo(masked ? 0 : prevWordStart(st.editText, st.caret));
      else if (shift || !hasSelection(st)) moveTo(prevCharStart(st.editText, st.caret));
      else moveTo(selectionRange(st).first);
      break;
    case Key::right:
      if (ctrl) moveTo(masked ? n : nextWordStart(st.editText, st.caret));
      else if (shift || !hasSelection(st)) moveTo(nextCharStart(st.editText, st.caret));
      else moveTo(selectionRange(st).second);
      break;
    default:
      break;
  }
  return TextInputResult::none;
}

}  // namespace

// The dot counts, so a number such as 3.14 is one word. Bytes outside ASCII do not count, which
// means that the word steps treat accented letters as separators.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// For the bytes 61 C3 A9 and i = 3, j starts at 2, finds a continuation and stops at 1, the start
// of the two-byte letter. At or before 0 it stays at 0.
int32_t prevCharStart(std::string_view t, int32_t i) {
  if (i <= 0) return 0;
  i = std::min(i, lenTextfield(t));
  int32_t j = i - 1;
  while (j > 0 && isContinuation(t[size_t(j)])) --j;
  return j;
}

// The mirror of prevCharStart: for 61 C3 A9 and i = 1, j goes to 2, skips the continuation and
// ends at 3. Offsets at or past the end give the length.
int32_t nextCharStart(std::string_view t, int32_t i) {
  if (i >= lenTextfield(t)) return lenTextfield(t);
  int32_t j = std::max(i, 0) + 1;
  while (j < lenTextfield(t) && isContinuation(t[size_t(j)])) ++j;
  return j;
}

// Skips separators to the left, then the word before them: in "foo bar" 7 goes to 4, and 4 goes to
// 0. The result is 0 or the start of an ASCII word character, so it never falls inside a UTF-8
// sequence.
int32_t prevWordStart(std::string_view t, int32_t i) {
  i = std::clamp(i, 0, lenTextfield(t));
  while (i > 0 && !isWordChar(t[size_t(i - 1)])) --i;
  while (i > 0 && isWordChar(t[size_t(i - 1)])) --i;
  return i;
}

// Skips the rest of the word and then the separators after it, so it lands on the next word's
// start: in "foo bar" 0 goes to 4, and 4 goes to the end, 7.
int32_t nextWordStart(std::string_view t, int32_t i) {
  i = std::clamp(i, 0, lenTextfield(t));
  while (i < lenTextfield(t) && isWordChar(t[size_t(i)])) ++i;
  while (i < lenTextfield(t) && !isWordChar(t[size_t(i)])) ++i;
  return i;
}

bool hasSelection(const FieldState& st) { return st.caret != st.anchor; }

std::pair<int32_t, int32_t> selectionRange(const FieldState& st) {
  const int32_t n = lenTextfield(st.editText);
  // Puts the ends in order, since the caret may stand on either side of the anchor, and clamps
  // them so that offsets left from a longer text stay within the present one.
  return {std::clamp(std::min(st.caret, st.anchor), 0, n), std::clamp(std::max(st.caret, st.anchor), 0, n)};
}

void deleteFieldSelection(FieldState& st) {
  if (!hasSelection(st)) return;
  const auto [a, b] = selectionRange(st);
  st.editText.erase(size_t(a), size_t(b - a));
  st.caret = st.anchor = a;
}

// For "abcd" with 1 to 3 selected, inserting "X" first leaves "ad" with the caret at 1, then gives
// "aXd" with the caret at 2 and nothing selected.
void replaceFieldSelection(FieldState& st, std::string_view insert) {
  deleteFieldSelection(st);
  // Without a selection the step above changes nothing, so the caret may still lie past the end of
  // the text, where insert would throw.
  st.caret = std::clamp(st.caret, 0, lenTextfield(st.editText));
  st.editText.insert(size_t(st.caret), insert);
  st.caret = st.anchor = st.caret + lenTextfield(insert);
}

int32_t caretIndexAt(UiContext& ui, GlyphAtlas& font, const FieldState& st, const Rect& area, double size,
                     bool alignRight) {
  // The blank space to the left of right-aligned text: an area of 100 with text 60 wide gives 40,
  // so a pointer 70 into the area is 30 into the text. Text wider than the area gets 0, as in the
  // drawing.
  const double a = alignRight ? std::max(area.w - measureText(font, st.editText, size), 0.0) : 0;
  return static_cast<int32_t>(caretIndexAt(font, st.editText, size, ui.pointerX - area.x + st.scrollX - a));
}

// Cuts long text to a window around the offsets, which are returned relative to the window. For
// 10000 ASCII bytes and both offsets at 5000 it spans 2000 to 8000, and the offsets become 3000.
SplitText splitLongText(const std::string& text, int32_t a, int32_t b) {
  const int32_t n = lenTextfield(text);
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  if (hi - lo + 4000 >= n) return {text, a, b};
  // Moving in steps of 2000 keeps the window the same while the offsets stay within one block. The
  // start then backs up to a character's first byte.
  int32_t start = std::max((lo / 2000 - 1) * 2000, 0);
  while (start > 0 && isContinuation(text[size_t(start)])) --start;
  // The end goes forward past continuation bytes, so neither edge cuts a character in two.
  int32_t end = std::min((hi / 2000 + 2) * 2000, n);
  while (end < n && isContinuation(text[size_t(end)])) ++end;
  return {text.substr(size_t(start), size_t(end - start)), a - start, b - start};
}

void drawFieldFrame(UiContext& ui, const Rect& rect, bool hovered, bool focused, bool disabled) {
  // A frame outside the clip costs no drawing; the margin allows for what is painted beyond rect.
  if (clippedAway(ui, rect, frameMargin(ui))) return;
  const Theme& t = ui.theme;
  fillRoundRect(*ui.canvas, rect, cornerRadius(ui), disabled ? t.windowBg : t.controlBg);
  // Focus takes precedence over hover, so a focused field under the pointer keeps its focus
  // border.
  if (focused) strokeRoundRect(*ui.canvas, rect, cornerRadius(ui), 1.5 * ui.scale, t.focusBorder);
  else strokeRoundRect(*ui.canvas, rect, cornerRadius(ui), 1, hovered ? t.borderHover : t.border);
}

TextInputResult textInput(UiContext& ui, WidgetId id, std::string& text, const Rect& rect, const std::string& hint,
                          bool disabled, bool selectWhole, const std::string& suffix, bool alignRight, bool masked,
                          double size, int fontIndex) {
  // A disabled field is never hovered, so it takes no press, but the focus-loss step below still
  // runs and can finish an edit already begun.
  disabled = disabled || uiDisabled(ui);
  // Set-up.
  const double s = ui.scale;
  size = size <= 0 ? fontSize(ui) : size;
  GlyphAtlas& font = atlasFor(ui, fontIndex);
  // The editing state is kept under the widget's id from frame to frame; the caller supplies only
  // text and appearance.
  FieldState& st = fieldState(ui, id);
  addFocusable(ui, id);
  const bool hovered = !disabled && mouseOver(ui, rect);
  if (hovered) {
    setHotId(ui, id);
    ui.cursor = CursorKind::iBeam;
  }
  ui.lastRect = rect;
  ui.lastId = id;
  FieldGeometry g;
  if (!suffix.empty()) g.suffixW = textWidth(ui, suffix, smallFontSize(ui), 0);
  g.textX = rect.x + 6 * s;
  // Both side margins and, if there is a suffix, its width and gap come off: 200 wide at scale 1
  // with a suffix of 20 leaves 200 - 12 - 26 = 162.
  g.visibleW = std::max(rect.w - 12 * s - (suffix.empty() ? 0 : g.suffixW + 6 * s), 0.0);
  TextInputResult result = TextInputResult::none;

  // A press inside the field that is being edited goes on with the edit: the frame's press has
  // taken the focus from every widget, this one included, and ending the edit here would drop the
  // selection a Shift+press extends.
  const bool pressedHere = hovered && ui.buttonPressed[MouseButton::left] && ui.activeId == 0;
  if (pressedHere && st.editing && ui.focusId == 0) setFocus(ui, id);

  // Focus loss ends the edit and writes the text.
  if (!isFocused(ui, id) && st.editing) {
    // committed is reported only when the text really differs; leaving an unchanged field gives
    // none.
    st.editing = false;
    if (st.editText != text) {
      text = st.editText;
      result = TextInputResult::committed;
    }
  }

  // Pointer press.
  if (pressedHere) {
    setActiveId(ui, id);
    markTextChanged(ui);
    if (!isFocused(ui, id)) {
      setFocus(ui, id);
      startEditing(st, text);
      // The caret starts at the end so that a Shift+press into an idle field selects from the
      // pressed place to the end; otherwise both offsets are replaced below.
      st.caret = st.anchor = lenTextfield(st.editText);
    }
    const int32_t p = indexUnderPointer(ui, font, st, g, size, alignRight);
    if (ui.doubleClicked[MouseButton::left]) {
      if (selectWhole || masked) {
        st.anchor = 0;
        st.caret = lenTextfield(st.editText);
      } else {
        // The + 1 makes a press right before a word pick that word: in "foo bar" at p = 4,
        // prevWordStart of 5 gives 4, where that of 4 would give 0. The end is the next word's
        // start, so spaces after the word are included.
        st.anchor = prevWordStart(st.editText, std::min(p + 1, lenTextfield(st.editText)));
        st.caret = nextWordStart(st.editText, p);
      }
    } else {
      st.caret = p;
      if (!shiftDown(ui)) st.anchor = p;
    }
    st.dragging = true;
  }

  // Focus taken by Tab or by the application: everything selected.
  if (isFocused(ui, id) && !st.editing) {
    // A pointer press has set editing by now, so its caret is not overridden by this selection of
    // everything.
    startEditing(st, text);
    st.anchor = 0;
    st.caret = lenTextfield(st.editText);
  }

  // Pointer drag; a double press keeps its word until the pointer moves.
  if (st.dragging) {
    if (ui.buttonDown[MouseButton::left] && ui.activeId == id) {
      const bool moved = ui.pointerX != ui.prevPointerX || ui.pointerY != ui.prevPointerY;
      if (!ui.doubleClicked[MouseButton::left] || moved) st.caret = indexUnderPointer(ui, font, st, g, size, alignRight);
    } else {
      st.dragging = false;
      // Gives up the active id taken by the press; while it is set, no field accepts a new press.
      if (ui.activeId == id && !ui.buttonDown[MouseButton::left]) setActiveId(ui, 0);
    }
  }

  // Keys and typed text.
  if (isFocused(ui, id) && st.editing) {
    ui.wantTextInput = true;
    setTextFieldRect(ui, rect);
    // Characters and keys go in the order they were given: "$110=600" then Enter between two frames
    // submits all of it, and a Backspace removes what was typed before it.
    size_t typed = 0;
    // typed counts the characters consumed across all the calls, so each is handled once, and it
    // also marks where the carried text begins.
    const auto typeUpTo = [&](size_t end) {
      for (end = std::min(end, ui.typedText.size()); typed < end; ++typed) {
        const int32_t cp = ui.typedText[typed];
        // Tabs are dropped, so none ends up in the field's text.
        if (cp == '\t') continue;
        std::string bytes;
        appendUtf8(bytes, cp);
        replaceFieldSelection(st, bytes);
      }
    };
    size_t used = 0;
    for (const KeyPress& k : ui.keyEvents) {
      typeUpTo(size_t(std::max(k.textBefore, 0)));
      // Counted before the key is applied, so the key that ends the edit is itself used up and not
      // carried over.
      ++used;
      const TextInputResult r = applyKey(ui, st, text, k, masked);
      if (r != TextInputResult::none) {
        result = r;
        break;
      }
    }
    // After Enter or Escape the rest of the typed text is left for the carry-over below.
    if (st.editing) typeUpTo(ui.typedText.size());
    // What came after the key that ended the edit belongs to what has the keyboard next frame.
    if (result != TextInputResult::none) {
      for (size_t i = used; i < ui.keyEvents.size(); ++i) {
        KeyPress k = ui.keyEvents[i];
        // The carried text begins at typed, so the key's position is moved to match: with 3
        // characters consumed, a key that followed 5 now follows 2.
        k.textBefore = std::max(k.textBefore - int32_t(typed), 0);
        ui.carriedKeys.push_back(k);
      }
      ui.carriedText.insert(ui.carriedText.end(), ui.typedText.begin() + std::ptrdiff_t(typed), ui.typedText.end());
    }
    // An editing field consumes all the frame's keys, including those applyKey ignores.
    ui.keyEvents.clear();
    ui.typedText.clear();
  }

  // Right button: keep a selection pressed inside, else move the caret; then the text menu.
  if (!disabled && ui.buttonPressed[MouseButton::right] && ui.popupId == 0 && mouseOver(ui, rect)) {
    if (st.editing && isFocused(ui, id)) {
      const int32_t p = indexUnderPointer(ui, font, st, g, size, alignRight);
      const auto [a, b] = selectionRange(st);
      // A press within the selection, ends included, keeps it for the menu's commands.
      if (!(hasSelection(st) && p >= a && p <= b)) st.caret = st.anchor = p;
    } else {
      setFocus(ui, id);
      // A right press on an idle field starts an edit, since the menu's commands below act only on
      // the edited copy.
      startEditing(st, text);
      if (selectWhole) {
        selectAll(st);
      } else {
        st.caret = st.anchor = indexUnderPointer(ui, font, st, g, size, alignRight);
      }
    }
    // The low 32 bits of the id name the menu; the textMenu call below must use the same value to
    // find it.
    openTextMenu(ui, static_cast<int32_t>(id & 0xffffffff));
  }

  // The text menu, while open.
  const TextMenuAction action = textMenu(ui, static_cast<int32_t>(id & 0xffffffff), hasSelection(st),
                                         lenTextfield(st.editing ? st.editText : text) >= 1, true, !masked, false, false, false);
  if (st.editing) {
    switch (action) {
      case TextMenuAction::cut:
        if (!masked && hasSelection(st)) {
          copySelection(ui, st);
          deleteFieldSelection(st);
        }
        break;
      case TextMenuAction::copy:
        if (!masked && hasSelection(st)) copySelection(ui, st);
        break;
      case TextMenuAction::paste:
        pasteTextfield(ui, st);
        break;
      case TextMenuAction::delete_:
        deleteFieldSelection(st);
        break;
      case TextMenuAction::selectAll:
        selectAll(st);
        break;
      default:
        break;
    }
  }

  // Drawing.
  const bool focused = isFocused(ui, id);
  drawFieldFrame(ui, rect, hovered, focused, disabled);
  const std::string& source = st.editing ? st.editText : text;
  // The text as drawn: the bound text itself unless masked, so an idle field copies nothing.
  std::string stars;
  // One star per byte, not per character, so that caret and selection offsets into the text hold
  // for the stars as well.
  if (masked) stars.assign(source.size(), '*');
  const std::string& shown = masked ? stars : source;
  // An idle field measures and draws its text from one look-up: nothing else is asked of the
  // atlas between the two (no caret, no selection).
  const TextRun* idleRun = st.editing || shown.empty() ? nullptr : shapedText(font, shown, size);
  const double w = idleRun ? idleRun->width : measureText(font, shown, size);
  double drawX = g.textX;
  // Right alignment applies only while the text fits; longer text starts at the left and scrolls.
  if (alignRight && w < g.visibleW) drawX = g.textX + g.visibleW - w;
  // Where the caret stands matters only while editing (scrolling, the caret bar, the input rect).
  const int32_t caret = std::clamp(st.caret, 0, lenTextfield(shown));
  const double cx = !st.editing ? 0 : measureText(font, std::string_view(shown).substr(0, size_t(caret)), size);
  if (st.editing) {
    // Scrolls just far enough to keep the caret 2 units inside the right edge: a caret at 300 in a
    // width of 200 gives 102. Text that fits is not scrolled, and a caret left of the view becomes
    // its left edge.
    if (cx - st.scrollX > g.visibleW - 2) st.scrollX = cx - g.visibleW + 2;
    if (w <= g.visibleW) st.scrollX = 0;
    else if (st.scrollX > cx) st.scrollX = cx;
  }
  Canvas& c = *ui.canvas;
  // One unit more on each side leaves room for the caret bar at the edges of the text.
  pushClip(c, {g.textX - 1, rect.y, g.visibleW + 2, rect.h});
  const double asc = fontAscent(font, size), desc = fontDescent(font, size);
  // Centres the text's height in the field; the descent is below zero here, so asc - desc is the
  // full height. With a height of 24, asc 12 and desc -4 the baseline is 4 + 12 = 16 down.
  const double baseline = rect.y + (rect.h - (asc - desc)) / 2 + asc;
  const double x0 = drawX - st.scrollX;
  if (st.editing && hasSelection(st)) {
    const auto [a, b] = selectionRange(st);
    const double xa = x0 + measureText(font, std::string_view(shown).substr(0, size_t(a)), size);
    const double xb = x0 + measureText(font, std::string_view(shown).substr(0, size_t(b)), size);
    // Filled before the text is drawn, so the letters stay on top of the selection colour.
    fillRect(c, {xa, rect.y + 3 * s, xb - xa, rect.h - 6 * s}, ui.theme.selectionBg);
  }
  // The hint shows only while the field is idle, and goes as soon as an edit starts, even with
  // nothing typed yet.
  if (shown.empty() && !hint.empty() && !st.editing) {
    drawTextAt(ui, hint, x0, baseline, ui.theme.textFaint, size, fontIndex);
  } else if (idleRun) {
    drawShapedAt(ui, font, *idleRun, x0, baseline, disabled ? ui.theme.textFaint : ui.theme.text, size);
  } else {
    drawTextAt(ui, shown, x0, baseline, disabled ? ui.theme.textFaint : ui.theme.text, size, fontIndex);
  }
  if (st.editing && focused) {
    const int32_t n = lenTextfield(shown);
    // The input method gets the text as shown, stars included for a masked field, and only the
    // part around the caret when it is long.
    const SplitText part = splitLongText(shown, std::min(st.anchor, n), std::min(st.caret, n));
    requestTextInput(ui, part.text, part.a, part.b,
                     {std::clamp(x0 + cx, g.textX, g.textX + g.visibleW), rect.y, 1, rect.h});
    const bool keysLeft = !ui.keyEvents.empty();
    if (int64_t(std::floor(2 * ui.time)) % 2 == 0 || keysLeft)
      fillRect(c, {std::round(x0 + cx), rect.y + 4 * s, std::max(s, 1.0), rect.h - 8 * s}, ui.theme.text);
  }
  popClip(c);
  if (!suffix.empty())
    drawLabel(ui, suffix, {rect.x + rect.w - 6 * s - g.suffixW, rect.y, g.suffixW, rect.h}, ui.theme.textMuted, 1,
              smallFontSize(ui), 0);
  return result;
}

}  // namespace mirsel
