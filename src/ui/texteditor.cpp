// The text editor's buffer: lines, caret and selection, edits with merged undo steps, search.
#include "ui/texteditor.h"

#include <algorithm>
#include <climits>

#include "base/text.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Keeps a text as lines without their breaks, plus a caret and an anchor given as line and byte
// column; the selection is whatever lies between the two, in either order. An edit runs in a fixed
// order: recordEdit saves the old state or merges with the previous step, deleteRange and
// insertText change the lines, then the version goes up and scrolling to the caret is requested.
// Undo and redo swap whole snapshots between two stacks. The buffer holds at least one line, if
// only an empty one, and much of the code indexes lines relying on that.
constexpr int32_t kTabStop = 2;
constexpr double kMergeSeconds = 1.0;
constexpr int32_t kInputContextLines = 40;

// Positions are int32_t, so a longer size is capped instead of wrapping to a negative number.
int32_t lenTexteditor(std::string_view s) { return int32_t(std::min<size_t>(s.size(), INT32_MAX)); }
int32_t lineCount(const TextEditor& e) { return int32_t(e.lines.size()); }
// No bounds check: the index must come from clampTextPos or a loop over the lines.
const std::string& lineAt(const TextEditor& e, int32_t i) { return e.lines[size_t(i)]; }

// Skips separators to the left, then the word itself. In "foo bar" column 7 gives 4, and column 4
// gives 0, past the space. Separators may be multibyte and are stepped by character; word
// characters are single bytes.
int32_t wordBefore(std::string_view t, int32_t i) {
  i = std::clamp(i, 0, lenTexteditor(t));
  while (i > 0 && !isEditorWordChar(t[size_t(i - 1)])) i = prevCharStart(t, i);
  while (i > 0 && isEditorWordChar(t[size_t(i - 1)])) --i;
  return i;
}

// Mirror of wordBefore, stopping at a word's end: in "foo bar" column 0 gives 3, and column 3
// gives 7.
int32_t wordAfter(std::string_view t, int32_t i) {
  i = std::clamp(i, 0, lenTexteditor(t));
  while (i < lenTexteditor(t) && !isEditorWordChar(t[size_t(i)])) i = nextCharStart(t, i);
  while (i < lenTexteditor(t) && isEditorWordChar(t[size_t(i)])) ++i;
  return i;
}

// Characters before byte col, counting a line that begins with stray continuation bytes as one.
int32_t charsBefore(std::string_view t, int32_t col) {
  int32_t n = 0, i = 0;
  col = std::clamp(col, 0, lenTexteditor(t));
  while (i < col) {
    i = nextCharStart(t, i);
    ++n;
  }
  return n;
}

// The inverse of charsBefore: turns a character count back into a byte column, stopping at the end
// of a shorter line.
int32_t colOfChars(std::string_view t, int32_t chars) {
  int32_t i = 0;
  for (int32_t n = 0; n < chars && i < lenTexteditor(t); ++n) i = nextCharStart(t, i);
  return i;
}


// Ignores case for ASCII letters only; other bytes must be equal.
bool matchesAt(std::string_view hay, size_t at, std::string_view needle) {
  if (at + needle.size() > hay.size()) return false;
  for (size_t k = 0; k < needle.size(); ++k)
    if (lowerAscii(hay[at + k]) != lowerAscii(needle[k])) return false;
  return true;
}

// First occurrence starting at or after from and (when before >= 0) starting before `before`.
int32_t findForward(std::string_view hay, std::string_view needle, int32_t from, int32_t before) {
  for (int32_t i = std::max(from, 0); i + lenTexteditor(needle) <= lenTexteditor(hay); ++i) {
    if (before >= 0 && i >= before) break;
    if (matchesAt(hay, size_t(i), needle)) return i;
  }
  return -1;
}

// Last occurrence ending at or before endLimit.
int32_t findBackward(std::string_view hay, std::string_view needle, int32_t endLimit) {
  for (int32_t i = std::min(endLimit, lenTexteditor(hay)) - lenTexteditor(needle); i >= 0; --i)
    if (matchesAt(hay, size_t(i), needle)) return i;
  return -1;
}

EditorSnapshot snapshotOf(const TextEditor& e) { return {e.lines, e.caret, e.anchor}; }

// Positions are clamped after the lines are replaced, since they must fit the restored text and
// not the one being dropped.
void restore(TextEditor& e, EditorSnapshot s) {
  e.lines = std::move(s.lines);
  if (e.lines.empty()) e.lines.emplace_back();
  e.caret = clampTextPos(e.lines, s.caret.line, s.caret.col);
  e.anchor = clampTextPos(e.lines, s.anchor.line, s.anchor.col);
}

// A preferredColumn of -1 makes the next vertical move measure the column afresh from the caret.
void afterEdit(TextEditor& e, bool resetColumn) {
  if (resetColumn) e.preferredColumn = -1;
  e.scrollToCaret = true;
  e.version += 1;
}

void leadingSpacesInsert(TextEditor& e, int32_t count, double time) {
  insertEdit(e, std::string(size_t(count), ' '), time);
}

}  // namespace

// Bytes of non-ASCII characters are not word characters, so words end at them and a run of word
// characters can be walked byte by byte.
bool isEditorWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

TextPos clampTextPos(const std::vector<std::string>& lines, int32_t line, int32_t col) {
  if (lines.empty()) return {0, 0};
  const int32_t l = std::clamp(line, 0, int32_t(lines.size()) - 1);
  return {l, std::clamp(col, 0, lenTexteditor(lines[size_t(l)]))};
}

// Fills up to the next multiple of kTabStop, counted in bytes from the start of the given text,
// with at least one space per tab: "a\tb" becomes "a b", "ab\tc" becomes "ab  c".
std::string expandTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t') {
      out += c;
      continue;
    }
    out += ' ';
    while (out.size() % kTabStop != 0) out += ' ';
  }
  return out;
}

TextEditorPtr newTextEditor(std::string_view text) {
  auto e = std::make_shared<TextEditor>();
  setEditorText(*e, text);
  return e;
}

// Accepts "\n", "\r\n" and a lone "\r" as line breaks. A break at the end yields a final empty
// line, and an empty text yields one empty line. The history is cleared, so loading a text cannot
// be undone.
void setEditorText(TextEditor& e, std::string_view text) {
  e.lines.clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    e.lines.push_back(expandTabs(text.substr(start, i - start)));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  e.lines.push_back(expandTabs(text.substr(std::min(start, text.size()))));
  e.caret = e.anchor = {0, 0};
  e.scrollX = e.scrollY = 0;
  e.undoStack.clear();
  e.redoStack.clear();
  e.lastEditKind = EditKind::none;
  e.preferredColumn = -1;
  e.version += 1;
}

// Breaks come out as '\n' whatever the loaded text used, with none added after the last line.
std::string editorText(const TextEditor& e) {
  std::string out;
  for (size_t i = 0; i < e.lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += e.lines[i];
  }
  return out;
}

bool editorCanUndo(const TextEditor& e) { return !e.undoStack.empty(); }
bool editorCanRedo(const TextEditor& e) { return !e.redoStack.empty(); }
bool hasSelection(const TextEditor& e) { return !(e.caret == e.anchor); }

bool textPosLess(const TextPos& a, const TextPos& b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }

std::pair<TextPos, TextPos> selectionRange(const TextEditor& e) {
  return textPosLess(e.anchor, e.caret) ? std::pair{e.anchor, e.caret} : std::pair{e.caret, e.anchor};
}

// Both ends are clamped first. A start that is not before the end gives an empty string, so
// callers must pass the ends in order, as selectionRange returns them.
std::string textRange(const TextEditor& e, TextPos start, TextPos end) {
  start = clampTextPos(e.lines, start.line, start.col);
  end = clampTextPos(e.lines, end.line, end.col);
  if (!textPosLess(start, end)) return {};
  if (start.line == end.line) return lineAt(e, start.line).substr(size_t(start.col), size_t(end.col - start.col));
  std::string out = lineAt(e, start.line).substr(size_t(start.col));
  for (int32_t l = start.line + 1; l < end.line; ++l) {
    out += '\n';
    out += lineAt(e, l);
  }
  out += '\n';
  out += lineAt(e, end.line).substr(0, size_t(end.col));
  return out;
}

std::string selectedText(const TextEditor& e) {
  const auto [a, b] = selectionRange(e);
  return textRange(e, a, b);
}

// ---- caret and selection ----

void setCaret(TextEditor& e, int32_t line, int32_t col, bool extend) {
  e.caret = clampTextPos(e.lines, line, col);
  // Extending leaves the anchor where it was, so the selection grows or shrinks from that fixed
  // end.
  if (!extend) e.anchor = e.caret;
  e.scrollToCaret = true;
}

void moveCaretVertically(TextEditor& e, int32_t delta, bool extend) {
  // Remembered in characters at the first vertical move and kept through the next ones: from
  // column 10 through a line of 3 characters, the caret returns to column 10 on a longer line.
  if (e.preferredColumn == -1) e.preferredColumn = charsBefore(lineAt(e, e.caret.line), e.caret.col);
  TextPos target;
  if (delta < 0 && e.caret.line == 0) {
    target = {0, 0};
  } else if (delta > 0 && e.caret.line == lineCount(e) - 1) {
    target = {e.caret.line, lenTexteditor(lineAt(e, e.caret.line))};
  } else {
    // Widened to 64 bits so that a very large delta is clamped to the first or last line and
    // cannot overflow.
    const int64_t wanted = int64_t(e.caret.line) + delta;
    const int32_t line = int32_t(std::clamp<int64_t>(wanted, 0, lineCount(e) - 1));
    target = {line, colOfChars(lineAt(e, line), e.preferredColumn)};
  }
  e.caret = clampTextPos(e.lines, target.line, target.col);
  if (!extend) e.anchor = e.caret;
  e.scrollToCaret = true;
}

void editorSelectAll(TextEditor& e) {
  e.anchor = {0, 0};
  e.caret = {lineCount(e) - 1, lenTexteditor(e.lines.back())};
}

// Grows both ways from the position, so a click just after a word's last letter still selects it.
// With no word character on either side the selection is empty.
void selectWordAt(TextEditor& e, int32_t line, int32_t col) {
  const TextPos p = clampTextPos(e.lines, line, col);
  const std::string& t = lineAt(e, p.line);
  int32_t a = p.col, b = p.col;
  while (a > 0 && isEditorWordChar(t[size_t(a - 1)])) --a;
  while (b < lenTexteditor(t) && isEditorWordChar(t[size_t(b)])) ++b;
  e.anchor = {p.line, a};
  e.caret = {p.line, b};
  e.preferredColumn = -1;
}

void gotoLine(TextEditor& e, int32_t number) {
  // Line numbers count from 1. INT32_MIN is caught first because subtracting 1 from it would
  // overflow.
  const int32_t l = std::clamp(number > INT32_MIN ? number - 1 : 0, 0, lineCount(e) - 1);
  e.anchor = {l, 0};
  e.caret = {l, lenTexteditor(lineAt(e, l))};
  e.scrollToCaret = true;
}

bool findText(TextEditor& e, std::string_view needle, bool backwards) {
  if (needle.empty()) return false;
  const int32_t n = lineCount(e);
  const auto [selStart, selEnd] = selectionRange(e);
  // Visits the starting line twice: at j == 0 only the part beyond the selection, at j == n the
  // rest after wrapping round. In the single line "ab ab" with the second "ab" selected, j == 0
  // finds nothing after column 5 and j == 1 finds column 0. A lone match is thus found again.
  // Matches never span lines.
  for (int32_t j = 0; j <= n; ++j) {
    int32_t line, at;
    if (!backwards) {
      line = int32_t((int64_t(selEnd.line) + j) % n);
      const std::string& t = lineAt(e, line);
      if (j == 0)
        at = findForward(t, needle, selEnd.col, -1);
      else if (j == n)
        at = findForward(t, needle, 0, selEnd.col);
      else
        at = findForward(t, needle, 0, -1);
    } else {
      line = int32_t(((int64_t(selStart.line) - j) % n + n) % n);
      const std::string& t = lineAt(e, line);
      if (j == 0) {
        if (selStart.col < lenTexteditor(needle)) continue;
        at = findBackward(t, needle, selStart.col);
      } else {
        at = findBackward(t, needle, lenTexteditor(t));
      }
    }
    if (at >= 0) {
      e.anchor = {line, at};
      e.caret = {line, at + lenTexteditor(needle)};
      e.scrollToCaret = true;
      return true;
    }
  }
  return false;
}

// ---- edits ----

void recordEdit(TextEditor& e, EditKind kind, double time) {
  // Each edit renews the time, so a run merges while its gaps stay within kMergeSeconds: typing at
  // 0, 0.8 and 1.6 seconds is one step, and a key at 3.0 starts another.
  const bool snapshot = kind == EditKind::other || kind != e.lastEditKind || time - e.lastEditTime > kMergeSeconds ||
                        e.undoStack.empty();
  if (snapshot) {
    e.undoStack.push_back(snapshotOf(e));
    if (e.undoStack.size() > kEditorUndoLimit) e.undoStack.erase(e.undoStack.begin());
  }
  // A new edit leaves the undone states without a text to follow on from, so redo ends here even
  // when the edit is merged.
  e.redoStack.clear();
  e.lastEditKind = kind;
  e.lastEditTime = time;
}

// Joins the head of the first line to the tail of the last and drops the lines between: from (0,2)
// to (2,1) in "abcd", "x", "efg" leaves "abfg". An empty or reversed range changes nothing, the
// caret included. Records no undo step.
void deleteRange(TextEditor& e, TextPos start, TextPos end) {
  start = clampTextPos(e.lines, start.line, start.col);
  end = clampTextPos(e.lines, end.line, end.col);
  if (!textPosLess(start, end)) return;
  std::string joined = lineAt(e, start.line).substr(0, size_t(start.col)) + lineAt(e, end.line).substr(size_t(end.col));
  e.lines[size_t(start.line)] = std::move(joined);
  e.lines.erase(e.lines.begin() + start.line + 1, e.lines.begin() + end.line + 1);
  e.caret = e.anchor = start;
}

// Replaces the selection, if there is one, and leaves the caret after the new text. Records no
// undo step, so callers run recordEdit first.
void insertText(TextEditor& e, std::string_view text) {
  const auto [s, t] = selectionRange(e);
  deleteRange(e, s, t);
  // deleteRange returns early without a selection and leaves the caret as it was, so it is clamped
  // here before it is used as an index.
  e.caret = e.anchor = clampTextPos(e.lines, e.caret.line, e.caret.col);
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  for (std::string& p : pieces) p = expandTabs(p);
  std::string& line = e.lines[size_t(e.caret.line)];
  const std::string tail = line.substr(size_t(e.caret.col));
  line.resize(size_t(e.caret.col));
  if (pieces.size() == 1) {
    line += pieces[0];
    line += tail;
    e.caret.col += lenTexteditor(pieces[0]);
  } else {
    line += pieces[0];
    std::vector<std::string> added(pieces.begin() + 1, pieces.end());
    // Taken before the tail is appended, so the caret lands between the two: "x\ny" put into
    // "abcd" at column 2 gives "abx" and "ycd" with the caret at (1,1).
    const int32_t lastCol = lenTexteditor(added.back());
    added.back() += tail;
    e.lines.insert(e.lines.begin() + e.caret.line + 1, std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    e.caret = {e.caret.line + int32_t(added.size()), lastCol};
  }
  e.anchor = e.caret;
}

void insertEdit(TextEditor& e, std::string_view text, double time) {
  // Only a single byte other than '\n' can merge with the typing before it; anything longer gets
  // its own undo step.
  recordEdit(e, text.size() == 1 && text[0] != '\n' ? EditKind::typing : EditKind::other, time);
  insertText(e, text);
  afterEdit(e, true);
}

// At column 0 the step crosses to the end of the line above. At the start of the text the position
// itself comes back, which deleteBackward reads as nothing to delete.
TextPos posBefore(const TextEditor& e, int32_t line, int32_t col, bool word) {
  const TextPos p = clampTextPos(e.lines, line, col);
  if (p.col == 0) return p.line == 0 ? p : TextPos{p.line - 1, lenTexteditor(lineAt(e, p.line - 1))};
  const std::string& t = lineAt(e, p.line);
  return {p.line, word ? wordBefore(t, p.col) : prevCharStart(t, p.col)};
}

TextPos posAfter(const TextEditor& e, int32_t line, int32_t col, bool word) {
  const TextPos p = clampTextPos(e.lines, line, col);
  const std::string& t = lineAt(e, p.line);
  if (p.col == lenTexteditor(t)) return p.line == lineCount(e) - 1 ? p : TextPos{p.line + 1, 0};
  return {p.line, word ? wordAfter(t, p.col) : nextCharStart(t, p.col)};
}

void deleteBackward(TextEditor& e, bool word, double time) {
  if (hasSelection(e)) {
    recordEdit(e, EditKind::other, time);
    editorDeleteSelection(e);
  } else {
    const TextPos target = posBefore(e, e.caret.line, e.caret.col, word);
    // Leaves before recordEdit, so a key press that deletes nothing adds no undo step and keeps
    // redo alive.
    if (target == e.caret) return;
    recordEdit(e, EditKind::delete_, time);
    deleteRange(e, target, e.caret);
  }
  afterEdit(e, true);
}

void deleteForward(TextEditor& e, bool word, double time) {
  if (hasSelection(e)) {
    recordEdit(e, EditKind::other, time);
    editorDeleteSelection(e);
  } else {
    const TextPos target = posAfter(e, e.caret.line, e.caret.col, word);
    if (target == e.caret) return;
    recordEdit(e, EditKind::delete_, time);
    deleteRange(e, e.caret, target);
  }
  afterEdit(e, true);
}

void editorDeleteSelection(TextEditor& e) {
  const auto [a, b] = selectionRange(e);
  deleteRange(e, a, b);
}

void newlineWithIndent(TextEditor& e, double time) {
  const std::string& first = lineAt(e, std::min(e.caret.line, e.anchor.line));
  int32_t spaces = 0;
  while (spaces < lenTexteditor(first) && first[size_t(spaces)] == ' ') ++spaces;
  // With the caret inside the indent only the spaces before it are copied: "    foo" split at
  // column 2 gives two new spaces plus the two that follow, so "foo" keeps its column.
  if (!hasSelection(e)) spaces = std::min(spaces, e.caret.col);
  recordEdit(e, EditKind::other, time);
  insertText(e, "\n" + std::string(size_t(spaces), ' '));
  afterEdit(e, true);
}

void indentLines(TextEditor& e, bool outdent, double time) {
  if (e.caret.line == e.anchor.line && !outdent) {
    // Without a selection this fills to the next tab stop: one space from column 3, two from
    // column 4.
    leadingSpacesInsert(e, kTabStop - e.caret.col % kTabStop, time);
    return;
  }
  recordEdit(e, EditKind::other, time);
  const auto [s, t] = selectionRange(e);
  const int32_t last = (t.line > s.line && t.col == 0) ? t.line - 1 : t.line;
  for (int32_t l = s.line; l <= last; ++l) {
    std::string& line = e.lines[size_t(l)];
    if (outdent) {
      int32_t removed = 0;
      while (removed < kTabStop && removed < lenTexteditor(line) && line[size_t(removed)] == ' ') ++removed;
      line.erase(0, size_t(removed));
      // Keeps the caret on the same character, or at column 0 when it stood within the removed
      // spaces.
      if (e.caret.line == l) e.caret.col = std::max(e.caret.col - removed, 0);
      if (e.anchor.line == l) e.anchor.col = std::max(e.anchor.col - removed, 0);
    } else if (!line.empty()) {
      line.insert(0, size_t(kTabStop), ' ');
      // An end at column 0 stays there, so the selection takes in the added spaces.
      if (e.caret.line == l && e.caret.col != 0) e.caret.col += kTabStop;
      if (e.anchor.line == l && e.anchor.col != 0) e.anchor.col += kTabStop;
    }
  }
  e.scrollToCaret = true;
  e.version += 1;
}

namespace {

// Undo and redo: the newest snapshot of one stack replaces the text, whose present state goes onto
// the other stack.
void stepHistory(TextEditor& e, std::vector<EditorSnapshot>& from, std::vector<EditorSnapshot>& to) {
  if (from.empty()) return;
  to.push_back(snapshotOf(e));
  EditorSnapshot s = std::move(from.back());
  from.pop_back();
  restore(e, std::move(s));
  // Keeps the next edit from merging into a step made before the undo or redo; it takes its own
  // snapshot.
  e.lastEditKind = EditKind::none;
  afterEdit(e, false);
}

}  // namespace

void editorUndo(TextEditor& e) { stepHistory(e, e.undoStack, e.redoStack); }
void editorRedo(TextEditor& e) { stepHistory(e, e.redoStack, e.undoStack); }

void editorTextInput(UiContext& ui, TextEditor& e, const Rect& caretRect) {
  const int32_t first = std::max(0, e.caret.line - kInputContextLines);
  const int32_t last = std::min(lineCount(e) - 1, e.caret.line + kInputContextLines);
  std::string text;
  int32_t caretOffset = 0, anchorOffset = 0;
  for (int32_t l = first; l <= last; ++l) {
    if (l > first) text += '\n';
    const int32_t start = lenTexteditor(text);
    const std::string& t = lineAt(e, l);
    if (l == e.caret.line) caretOffset = start + std::min(e.caret.col, lenTexteditor(t));
    if (l == e.anchor.line) anchorOffset = start + std::min(e.anchor.col, lenTexteditor(t));
    text += t;
  }
  // An anchor outside the excerpt is moved to its nearer end, which shortens the reported
  // selection but keeps its direction.
  if (e.anchor.line < first) anchorOffset = 0;
  if (e.anchor.line > last) anchorOffset = lenTexteditor(text);
  requestTextInput(ui, text, anchorOffset, caretOffset, caretRect);
}

}  // namespace mirsel
