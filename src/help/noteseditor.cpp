/*
 * Runs the notes text area for one frame at a time: it lays out the current document, applies
 * pointer input and then keys, passes edits on to the project, and draws the result. The steps
 * share one NotesFrame, while the scroll position, the drag flags and the layout cache stay in
 * HelpState between frames. Input is resolved against the layout made at the start of the frame,
 * and a second layout follows if the text or the current editor changed, before the caret is
 * scrolled into view and drawn. The formatted view and the source text go through the same path,
 * but several keys and clicks act differently in each.
 */
#include "help/noteseditor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "help/helpstate.h"
#include "help/markdownview.h"
#include "help/notelinks.h"
#include "help/notesstore.h"
#include "help/noteswindow.h"
#include "help/richblocks.h"
#include "help/richcaret.h"
#include "help/richhit.h"
#include "help/richinline.h"
#include "help/richpaste.h"
#include "help/richtables.h"
#include "help/richtyping.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Lengths at UI scale 1, multiplied by the scale where they are used: at scale 2 the margin is 32.
// The drag value is the scroll added per frame while a selection is dragged past the top or bottom
// edge.
constexpr double kNotesMargin = 16;
constexpr double kNotesWheelStep = 48;
constexpr double kNotesDragScroll = 12;

// The mode is read from the existence of the source editor, so creating or dropping that editor is
// what switches it.
bool notesSourceMode(AppContext& app) { return helpOf(app).notesSourceEditor != nullptr; }

// The link (1-based) of the character at the position, else of the one before it; 0 for none.
int32_t notesLinkAt(const RichEditor& editor, const RichPos& pos) {
  // textAt is reached after this check, since a position may name a place that holds no text.
  if (!hasTextAt(*editor.doc, pos)) return 0;
  const RichText& text = textAt(*editor.doc, pos);
  const int32_t n = int32_t(text.size());
  // Looking at both neighbours makes the two edges of a link count as inside it. With a link on
  // characters 3 to 5 and plain text around it, offset 3 finds it through character 3, and offset
  // 6 through character 5.
  if (pos.offset >= 0 && pos.offset < n && text[size_t(pos.offset)].link > 0) return text[size_t(pos.offset)].link;
  if (pos.offset - 1 >= 0 && pos.offset - 1 < n) return text[size_t(pos.offset - 1)].link;
  return 0;
}

// Link numbers start at 1 so that 0 can mean no link; number 1 is links[0]. The result points into
// the document's own list, so use it before any edit that could change that list.
const RichLink* notesLinkRecord(const RichEditor& editor, int32_t link) {
  if (link <= 0 || link > int32_t(editor.doc->links.size())) return nullptr;
  return &editor.doc->links[size_t(link - 1)];
}

// Offsets are left out on purpose: two positions match when they lie in the same run of text,
// whatever their places in it.
bool notesSameCell(const RichPos& a, const RichPos& b) { return a.block == b.block && a.row == b.row && a.col == b.col; }

// A block belongs to a list when its items are not empty. The caret's block index is checked
// first, so a caret outside the document gives false.
bool notesInListItem(const RichEditor& editor) {
  const RichDoc& doc = *editor.doc;
  if (editor.caret.block < 0 || editor.caret.block >= int32_t(doc.blocks.size())) return false;
  return !doc.blocks[size_t(editor.caret.block)]->items.empty();
}

// Raw HTML counts as code here, so Tab types spaces and Shift+Enter a plain newline in both.
bool notesCaretInCode(const RichEditor& editor) {
  const RichDoc& doc = *editor.doc;
  if (editor.caret.block < 0 || editor.caret.block >= int32_t(doc.blocks.size())) return false;
  const BlockKind kind = doc.blocks[size_t(editor.caret.block)]->kind;
  return kind == BlockKind::code || kind == BlockKind::html;
}

// An empty clipboard leaves the selection as it is, because the return comes before any edit.
void notesPaste(AppContext& app, RichEditor& editor, bool source) {
  if (!app.ui || !app.ui->window) return;
  std::string text = clipboardText(*app.ui->window);
  if (text.empty()) return;
  if (source) {
    // Line ends are reduced to "\n" before the text is typed: "a\r\nb" becomes "a\nb".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    typeText(editor, text);
  } else {
    pasteMarkdown(editor, text);
  }
}

// Up and Down past the first or last line: a framed block there gets a paragraph before or after
// it in the formatted view, else the caret goes to the document's start or end.
void notesVertical(RichEditor& editor, const LaidOut& laid, bool down, bool shift, bool source) {
  // A negative preferredX means no column is remembered. The first vertical move stores the
  // caret's x and later ones reuse it, so a caret at x 200 that passes a short line ending at 50
  // aims for 200 again on the line after.
  if (editor.preferredX < 0) editor.preferredX = caretRect(laid, editor.caret).x;
  const double keep = editor.preferredX;
  const CaretMove move = caretVertical(laid, editor.caret, keep, down);
  if (move.moved) {
    placeCaret(editor, move.pos, shift);
  } else {
    const RichDoc& doc = *editor.doc;
    // With no blocks, size() - 1 wraps to a huge index; the empty() test below stands before the
    // use of edge as an index for that reason.
    const size_t edge = down ? doc.blocks.size() - 1 : 0;
    if (!source && !shift && !doc.blocks.empty() && isFramedBlock(*doc.blocks[edge])) {
      // The index is the place the new paragraph takes: blocks.size() puts it after the last
      // block, 0 before the first.
      insertParagraphAt(editor, down ? int32_t(doc.blocks.size()) : 0);
    } else {
      placeCaret(editor, down ? documentEnd(doc) : RichPos{}, shift);
    }
  }
  // Written back last, after the calls that place the caret, so the column survives whatever they
  // do to it.
  editor.preferredX = keep;
}

// Page Up and Page Down aim at the point nine tenths of the view's height from the caret's middle:
// with a height of 500 the caret moves about 450. Scrolling is not done here; the caret is brought
// into view later in the frame.
void notesPage(RichEditor& editor, const LaidOut& laid, double pageHeight, bool down, bool shift) {
  const CaretRect c = caretRect(laid, editor.caret);
  if (editor.preferredX < 0) editor.preferredX = c.x;
  const double keep = editor.preferredX;
  const double middle = (c.top + c.bottom) / 2;
  const double y = middle + (down ? 0.9 : -0.9) * pageHeight;
  placeCaret(editor, positionAtPoint(laid, keep, y), shift);
  editor.preferredX = keep;
}

// The cases are tried in order: source text or code, table cell, list item, then ordinary text. An
// earlier case hides the later ones, so Tab inside a table moves between cells and does not type a
// tab character.
void notesTab(RichEditor& editor, bool shift, bool source) {
  if (source || notesCaretInCode(editor)) {
    typeText(editor, "    ");
    return;
  }
  if (tableAtCaret(editor)) {
    nextTableCell(editor, shift);
    return;
  }
  const bool list = notesInListItem(editor);
  // Tab changes the level of a list item when blocks are selected or the caret stands at the
  // item's start. Further into the text, with nothing selected, it goes on to type a tab
  // character.
  if (list && ((!hasSelection(editor) && editor.caret.offset == 0) || hasSelection(editor))) {
    if (shift) {
      outdentBlocks(editor);
      return;
    }
    if (canIndent(editor)) {
      indentBlocks(editor);
      return;
    }
  }
  if (shift) {
    const RichDoc& doc = *editor.doc;
    // Shift+Tab takes back a tab character directly before the caret. The offset is checked
    // against both ends of the text first, as offset - 1 is used as an index. Without such a tab,
    // a list item is outdented even from the middle of its text.
    if (!hasSelection(editor) && editor.caret.offset > 0 && hasTextAt(doc, editor.caret) &&
        editor.caret.offset <= textLenAt(doc, editor.caret) &&
        textAt(*editor.doc, editor.caret)[size_t(editor.caret.offset - 1)].rune == '\t') {
      deleteBackward(editor);
    } else if (list) {
      outdentBlocks(editor);
    }
    return;
  }
  typeText(editor, "\t");
}

// Ctrl+Backspace and Ctrl+Delete: the anchor goes to the word boundary, unless that lies in another
// block or cell, so that the deletion stays within the text.
void notesWordAnchor(RichEditor& editor, bool forward) {
  // The caret stays put, so moving the anchor selects the word, and the delete call that follows
  // in notesKey removes that selection. When the boundary is in another cell the anchor falls back
  // to the caret, nothing is selected, and the key acts as it does without Ctrl.
  const RichPos to = forward ? nextWordStart(*editor.doc, editor.caret) : previousWordStart(*editor.doc, editor.caret);
  editor.anchor = notesSameCell(to, editor.caret) ? to : editor.caret;
}

// One key press; false when the key has no binding here.
bool notesKey(AppContext& app, RichEditor& editor, const LaidOut& laid, double pageHeight, const KeyPress& k,
              NotesKeys& out) {
  HelpState& help = helpOf(app);
  const bool source = notesSourceMode(app);
  // Ctrl and Super count as the same command key, so either one works for each shortcut below.
  const bool cmd = (k.modifiers & (modControl | modSuper)) != 0;
  const bool shift = (k.modifiers & modShift) != 0;
  // Formatting shortcuts are recorded, not run: drawNotesEditor runs the code after the frame's
  // keys have been applied. In source mode, or without the command key, the key counts as
  // unhandled.
  const auto command = [&](uint8_t code) {
    if (!cmd || source) return false;
    out.command = code;
    return true;
  };
  // Set by the vertical moves, which must keep the remembered column; other keys forget it after
  // the switch.
  bool keepX = false;
  bool handled = true;
  switch (k.key) {
    case Key::a:
      if (cmd) selectAll(editor);
      else handled = false;
      break;
    case Key::b: handled = command(2); break;
    case Key::c:
      if (cmd) copyNotesSelection(app, editor);
      else handled = false;
      break;
    case Key::e: handled = command(5); break;
    case Key::i: handled = command(3); break;
    case Key::k: handled = command(6); break;
    case Key::v:
      if (cmd) notesPaste(app, editor, source);
      else handled = false;
      break;
    case Key::x:
      // The Shift form is tested first, so Ctrl+Shift+X does not fall through to cutting, even in
      // source mode where the command is refused.
      if (cmd && shift) {
        handled = command(4);
      } else if (cmd && hasSelection(editor)) {
        copyNotesSelection(app, editor);
        deleteSelectedText(editor);
      } else {
        handled = false;
      }
      break;
    case Key::y:
      if (cmd) redoEdit(editor);
      else handled = false;
      break;
    case Key::z:
      if (cmd && shift) redoEdit(editor);
      else if (cmd) undoEdit(editor);
      else handled = false;
      break;
    case Key::digit0: case Key::digit1: case Key::digit2: case Key::digit3: case Key::digit4: case Key::digit5: case Key::digit6:
      // The digit's distance from 0 is the BlockStyle value, so Ctrl+2 sets the style with value
      // 2. The order of that enum and of the digit keys must stay in step.
      if (cmd && !source) setBlockStyle(editor, BlockStyle(keyIndex(k.key) - keyIndex(Key::digit0)));
      else handled = false;
      break;
    case Key::escape:
      // Escape works in two stages: an open link panel is closed first, and a further press gives
      // up the focus.
      if (help.notesLinkOpen) help.notesLinkOpen = false;
      else if (app.ui) setFocus(*app.ui, 0);
      break;
    case Key::enter:
    case Key::padEnter:
      // Enter has three meanings: a newline character in source text, or with Shift in code; a
      // line break within the block with Shift elsewhere; otherwise a split into two blocks.
      if (source || (notesCaretInCode(editor) && shift)) typeText(editor, "\n");
      else if (shift) insertLineBreak(editor);
      else splitBlock(editor);
      break;
    case Key::tab: notesTab(editor, shift, source); break;
    case Key::backspace:
      if (cmd && !hasSelection(editor)) notesWordAnchor(editor, false);
      // In source mode Backspace at offset 0 with nothing selected is swallowed. The test comes
      // after the word anchor is set, so a word chosen by Ctrl+Backspace already counts as a
      // selection.
      if (!(source && !hasSelection(editor) && editor.caret.offset == 0)) deleteBackward(editor);
      break;
    case Key::del:
      if (cmd && !hasSelection(editor)) notesWordAnchor(editor, true);
      deleteForward(editor);
      break;
    case Key::home:
      placeCaret(editor, cmd ? RichPos{} : visualLineStart(laid, editor.caret), shift);
      break;
    case Key::end:
      placeCaret(editor, cmd ? documentEnd(*editor.doc) : visualLineEnd(laid, editor.caret), shift);
      break;
    case Key::pageUp:
    case Key::pageDown:
      notesPage(editor, laid, pageHeight, k.key == Key::pageDown, shift);
      keepX = true;
      break;
    case Key::left:
      // Without Shift, Left drops a selection and puts the caret at its start instead of moving
      // one place further; Right does the same with its end.
      if (hasSelection(editor) && !shift) placeCaret(editor, selectionStart(editor), false);
      else placeCaret(editor, cmd ? previousWordStart(*editor.doc, editor.caret) : positionBefore(*editor.doc, editor.caret), shift);
      break;
    case Key::right:
      if (hasSelection(editor) && !shift) placeCaret(editor, selectionEnd(editor), false);
      else placeCaret(editor, cmd ? nextWordStart(*editor.doc, editor.caret) : positionAfter(*editor.doc, editor.caret), shift);
      break;
    case Key::up:
    case Key::down:
      notesVertical(editor, laid, k.key == Key::down, shift, source);
      keepX = true;
      break;
    default: handled = false; break;
  }
  // Pressing a modifier by itself must neither forget the column nor scroll to the caret, or
  // holding Shift before pressing Down would lose the column.
  const bool modifierKey = k.key == Key::shift || k.key == Key::control || k.key == Key::alt || k.key == Key::super;
  if (!keepX && !modifierKey) editor.preferredX = -1;
  if (!modifierKey) out.reveal = true;
  return handled;
}

// The block's laid-out extent: its bands' smallest top and largest bottom.
struct NotesBlockSpan {
  // False until a band of the block is seen; top and bottom mean nothing before that.
  bool laid = false;
  double top = 0, bottom = 0;
};

}  // namespace

// Replays the frame's typed characters and key presses as one sequence, using each key's
// textBefore as the count of characters that came ahead of it. For "ab", Enter, "c" the Enter
// carries 2: typeUpTo(2) types "ab", the block is split, and the last call types "c".
NotesKeys handleNotesKeys(AppContext& app, RichEditor& editor, const LaidOut& laid, double pageHeight) {
  NotesKeys out;
  if (!app.ui) return out;
  UiContext& ui = *app.ui;
  // Characters and keys act in the order they were typed. A character typed while Ctrl is held
  // without Alt belongs to a shortcut; Ctrl with Alt is AltGr, whose characters are text.
  size_t typed = 0;
  // Characters are judged by the modifiers of the key press last replayed, and by the current ones
  // before the first key. The "b" that may arrive with Ctrl+B is thus dropped even if Ctrl was
  // released before this frame.
  uint8_t mods = ui.modifiers;
  // Both queues are emptied, so code that runs later in the frame does not act on the same input
  // again. The explicit clear() is needed because a moved-from vector has no guaranteed content.
  const std::vector<KeyPress> keys = std::move(ui.keyEvents);
  const std::vector<int32_t> text = std::move(ui.typedText);
  ui.keyEvents.clear();
  ui.typedText.clear();
  const auto typeUpTo = [&](size_t end) {
    const bool ignored = (mods & modControl) != 0 && (mods & modAlt) == 0;
    // typed carries on from call to call, so a character is taken once, and end is capped in case
    // a key reports more text than the queue holds.
    for (end = std::min(end, text.size()); typed < end; ++typed) {
      const int32_t cp = text[typed];
      // Control characters are dropped because Enter, Tab, Backspace and Delete are handled as key
      // presses; typing them too would apply them twice.
      if (ignored || cp <= 31 || cp == 127) continue;
      std::string bytes;
      appendUtf8(bytes, uint32_t(cp));
      typeText(editor, bytes);
      out.reveal = true;
    }
  };
  for (const KeyPress& k : keys) {
    typeUpTo(size_t(std::max(k.textBefore, 0)));
    mods = k.modifiers;
    notesKey(app, editor, laid, pageHeight, k, out);
  }
  typeUpTo(text.size());
  return out;
}

// Reports the text around the caret to the platform's text input. The document counts characters
// while the request is made in UTF-8 bytes, so offsets are converted: "aéb" has the starts 0, 1,
// 3, 4, and a caret at offset 2 is reported as byte 3.
void requestNotesTextInput(UiContext& ui, const RichEditor& editor, const Rect& caret) {
  const RichDoc& doc = *editor.doc;
  if (!hasTextAt(doc, editor.caret)) {
    requestTextInput(ui, "", 0, 0, caret);
    return;
  }
  const RichText& text = textAt(const_cast<RichDoc&>(doc), editor.caret);
  std::string bytes;
  std::vector<int32_t> starts;  // byte offset of each place, and of the end
  starts.reserve(text.size() + 1);
  for (const RichChar& c : text) {
    starts.push_back(int32_t(bytes.size()));
    appendUtf8(bytes, uint32_t(c.rune));
  }
  starts.push_back(int32_t(bytes.size()));
  const auto byteAt = [&](int32_t offset) {
    // Offsets outside the text are brought to its nearer end, so a stale caret cannot index past
    // the table.
    if (offset < 0) return 0;
    if (offset >= int32_t(starts.size())) return int32_t(bytes.size());
    return starts[size_t(offset)];
  };
  const int32_t caretByte = byteAt(editor.caret.offset);
  // Only the caret's own text is sent, so an anchor in another block or cell has no byte offset in
  // it; the selection is then reported as empty at the caret.
  const int32_t anchorByte = notesSameCell(editor.anchor, editor.caret) ? byteAt(editor.anchor.offset) : caretByte;
  requestTextInput(ui, bytes, anchorByte, caretByte, caret);
}

// Without a selection the clipboard keeps what it had. The formatted view copies Markdown, the
// form in which notesPaste hands text back to it; source mode copies the characters as they are.
void copyNotesSelection(AppContext& app, const RichEditor& editor) {
  if (!hasSelection(editor) || !app.ui || !app.ui->window) return;
  setClipboardText(*app.ui->window, notesSourceMode(app) ? selectionPlainText(editor) : selectionMarkdown(editor));
}

// Finds where a click at height y should insert a paragraph: the index the new block takes, or -1
// for none. With framed blocks drawn at 0 to 40 and 56 to 90, y 48 gives 1 and y 30 gives -1.
int32_t paragraphGapAt(const RichDoc& doc, const LaidOut& laid, double y) {
  // A block reaches as far as what it draws: its bands also hold the space between blocks, and
  // adjacent bands would leave no place between two framed blocks to click. A band that draws
  // nothing counts whole.
  std::vector<NotesBlockSpan> spans(doc.blocks.size());
  for (const LaidBand& band : laid.bands) {
    if (band.block < 0 || band.block >= int32_t(spans.size())) continue;
    double top = band.y, bottom = band.y + band.height;
    if (!band.drawItems.empty()) {
      // The start values lie beyond any real coordinate, so the first item replaces both.
      top = 1e300;
      bottom = -1e300;
      for (const DrawItem& item : band.drawItems) {
        top = std::min(top, band.y + item.y);
        bottom = std::max(bottom, band.y + item.y + item.h);
      }
    }
    NotesBlockSpan& span = spans[size_t(band.block)];
    // The first band sets the extent outright; joining it with the initial zeros would stretch the
    // block up to the top of the document.
    if (!span.laid) span = {true, top, bottom};
    span.top = std::min(span.top, top);
    span.bottom = std::max(span.bottom, bottom);
  }
  int32_t previous = -1;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (!spans[i].laid) continue;
    if (y < spans[i].top) {
      const bool framed = isFramedBlock(*doc.blocks[i]);
      // Both neighbours must be framed, since beside ordinary text the caret can simply be placed
      // in that text. The top of the document counts as framed, which allows a paragraph above a
      // leading framed block.
      const bool previousFramed = previous < 0 || isFramedBlock(*doc.blocks[size_t(previous)]);
      return framed && previousFramed ? int32_t(i) : -1;
    }
    if (y <= spans[i].bottom) return -1;
    previous = int32_t(i);
  }
  // From here y lies below all that was laid out. A paragraph is appended whatever the last block
  // is, unless that is already an empty plain paragraph; this keeps repeated clicks from piling up
  // empty ones.
  if (doc.blocks.empty()) return 0;
  const RichBlock& last = *doc.blocks.back();
  const bool emptyParagraph =
      last.kind == BlockKind::paragraph && last.text.empty() && last.quoteDepth == 0 && last.items.empty();
  return emptyParagraph ? -1 : int32_t(doc.blocks.size());
}

// Finds the caret line that holds a position. A line with n stops covers n offsets, the last being
// the place after its final character.
VisualLine visualLineAt(const LaidOut& laid, const RichPos& pos) {
  VisualLine out;
  const CaretRect c = caretRect(laid, pos);
  if (!c.found || c.band < 0 || c.band >= int32_t(laid.bands.size())) return out;
  for (const CaretLine& line : laid.bands[size_t(c.band)].carets) {
    if (!notesSameCell(line.pos, pos)) continue;
    const int32_t n = int32_t(line.stops.size());
    if (n <= 0) continue;
    const int32_t first = line.pos.offset, last = line.pos.offset + n - 1;
    if (pos.offset < first || pos.offset > last) continue;
    // At a soft wrap one offset is both the end of a line and the start of the next, and it is
    // given to the next. A line from 0 with 11 stops covers 0 to 10, but takes 10 only if the text
    // ends there.
    if (pos.offset == last && !line.endsHere) continue;
    out.found = true;
    out.line = line;
    return out;
  }
  return out;
}

// A position that no line holds is returned unchanged, so Home leaves the caret where it is.
RichPos visualLineStart(const LaidOut& laid, const RichPos& pos) {
  const VisualLine v = visualLineAt(laid, pos);
  if (!v.found) return pos;
  return v.line.pos;
}

RichPos visualLineEnd(const LaidOut& laid, const RichPos& pos) {
  const VisualLine v = visualLineAt(laid, pos);
  if (!v.found) return pos;
  const int32_t n = int32_t(v.line.stops.size());
  RichPos end = v.line.pos;
  // On a wrapped line End stops before the last character, as the offset after it already belongs
  // to the next line. A line from 0 with 11 stops gives 9 when it wraps and 10 when the text ends
  // there.
  end.offset += (!v.line.endsHere && n > 1) ? n - 2 : n - 1;
  return end;
}

namespace {

// State for a single frame, built anew by drawNotesEditor. The raw pointers borrow from the
// application, while laid shares ownership, so the layout in use outlives a replacement of the
// cached one.
struct NotesFrame {
  AppContext* app = nullptr;
  HelpState* help = nullptr;
  UiContext* ui = nullptr;
  Rect area;
  double s = 1, margin = 16, sbw = 10;
  RichEditorRef editor;
  std::shared_ptr<const LaidOut> laid;
  // The editor's version when laid was made; a difference after input means the layout is out of
  // date.
  int32_t laidVersion = 0;
  // overflow is negative when the text is shorter than the area; maxScroll is the same value held
  // at 0 or above.
  double maxScroll = 0, overflow = 0;
  bool hovered = false;
  bool formatted = true;
  bool reveal = false;
  double ox = 0, oy = 0;  // the text's origin on screen
  double px = 0, py = 0;  // the pointer in text coordinates
};

void notesLayout(NotesFrame& f) {
  // The layout is kept while nothing it depends on changed: the document and its version, the
  // width, the UI's scale and text size, and the pictures known (a picture that loads changes its
  // size). A long note then costs its drawing, not its layout, in every frame without an edit.
  NotesLaidCache& cache = f.help->notesLaid;
  // The scroll bar's width is taken off even when no bar is shown, so its appearance does not
  // rewrap the text and change the height again. The width stays at least 1 in a very narrow area.
  const double width = std::max(f.area.w - 2 * f.margin - f.sbw, 1.0);
  const double size = fontSize(*f.ui);
  const size_t pictures = f.help->imageCache.entries.size();
  const bool fresh = cache.laid && cache.doc == f.editor->doc && cache.version == f.editor->version &&
                     cache.width == width && cache.scale == f.s && cache.size == size && cache.pictures == pictures;
  if (!fresh) {
    const LayoutContext ctx = makeViewLayoutContext(*f.app, 0);
    cache.laid = std::make_shared<const LaidOut>(layoutRichText(*f.editor->doc, ctx, width, {}));
    cache.doc = f.editor->doc;
    cache.version = f.editor->version;
    cache.width = width;
    cache.scale = f.s;
    cache.size = size;
    cache.pictures = pictures;
  }
  f.laid = cache.laid;
  f.laidVersion = f.editor->version;
  // A margin is added above and below: text 900 high with margins of 16 in an area of 600 gives
  // 332 to scroll.
  f.overflow = f.laid->height + 2 * f.margin - f.area.h;
  f.maxScroll = std::max(f.overflow, 0.0);
}

// Derived from notesScroll, so it has to be called again after the scroll has changed and before
// anything is drawn.
void notesOrigin(NotesFrame& f) {
  f.ox = f.area.x + f.margin;
  f.oy = f.area.y + f.margin - f.help->notesScroll;
  f.px = f.ui->pointerX - f.ox;
  f.py = f.ui->pointerY - f.oy;
}

// A press in the text: focus, ticks of task boxes, a paragraph between framed blocks, Ctrl+click on
// a link, then the caret or a word.
void notesPress(NotesFrame& f) {
  UiContext& ui = *f.ui;
  RichEditor& editor = *f.editor;
  // An activeId other than 0 means another widget already holds the pointer, and the press is left
  // to it.
  if (!(ui.buttonPressed[MouseButton::left] && ui.activeId == 0)) return;
  setFocus(ui, f.help->notesEditorId);
  setActiveId(ui, f.help->notesEditorId);
  markTextChanged(ui);
  if (f.formatted) {
    bool toggled = false;
    // Boxes accept a press slightly outside their edge, as they are small targets.
    const double grow = 2 * f.s;
    for (const LaidBand& band : f.laid->bands)
      for (const DrawItem& item : band.drawItems) {
        if (item.kind != DrawKind::checkBox) continue;
        const Rect box{item.x - grow, band.y + item.y - grow, item.w + 2 * grow, item.h + 2 * grow};
        if (!inRect(box, f.px, f.py)) continue;
        toggleTaskChecked(editor, item.block);
        toggled = true;
      }
    // Returning here keeps a tick from moving the caret or starting a selection.
    if (toggled) return;
    // With Shift the press extends the selection, so no paragraph is inserted then.
    if (!shiftDown(ui)) {
      const int32_t gap = paragraphGapAt(*editor.doc, *f.laid, f.py);
      if (gap >= 0) {
        insertParagraphAt(editor, gap);
        return;
      }
    }
  }
  const RichPos pos = positionAtPoint(*f.laid, f.px, f.py);
  // Opening a link leaves the caret and selection alone. Ctrl+click where there is no link goes on
  // and places the caret as usual.
  if (f.formatted && ctrlDown(ui)) {
    if (const RichLink* link = notesLinkRecord(editor, notesLinkAt(editor, pos))) {
      openNoteLink(*f.app, link->url);
      return;
    }
  }
  if (ui.doubleClicked[MouseButton::left]) {
    const auto [start, end] = wordRangeAt(editor, pos);
    RichPos a = pos, b = pos;
    a.offset = start;
    b.offset = end;
    // The first call drops the old selection and sets both ends at the word's start; the second
    // extends to its end, leaving the caret there.
    placeCaret(editor, a, false);
    placeCaret(editor, b, true);
  } else {
    placeCaret(editor, pos, shiftDown(ui));
  }
  f.help->notesSelecting = true;
  editor.preferredX = -1;
}

void notesDrag(NotesFrame& f) {
  HelpState& help = *f.help;
  if (!help.notesSelecting) return;
  UiContext& ui = *f.ui;
  if (ui.buttonDown[MouseButton::left]) {
    // The caret alone follows the pointer; the anchor stays where the press put it, and the span
    // between them is the selection.
    f.editor->caret = clampPos(*f.editor->doc, positionAtPoint(*f.laid, f.px, f.py));
    if (ui.pointerY < f.area.y) help.notesScroll = std::max(help.notesScroll - kNotesDragScroll * f.s, 0.0);
    else if (ui.pointerY > f.area.y + f.area.h)
      help.notesScroll = std::min(help.notesScroll + kNotesDragScroll * f.s, f.maxScroll);
    // Another frame is requested so that scrolling goes on while the pointer rests beyond the
    // edge.
    ui.redraw = true;
  } else {
    help.notesSelecting = false;
    resetPendingStyle(*f.editor);
  }
}

void notesRightClick(NotesFrame& f) {
  UiContext& ui = *f.ui;
  if (!rightPressed(ui, f.area)) return;
  RichEditor& editor = *f.editor;
  setFocus(ui, f.help->notesEditorId);
  const RichPos pos = positionAtPoint(*f.laid, f.px, f.py);
  // A right click inside the selection keeps it, so that Cut and Copy in the menu apply to it;
  // elsewhere the caret moves to the click.
  if (!hasSelection(editor) || posLess(pos, selectionStart(editor)) || posLess(selectionEnd(editor), pos))
    placeCaret(editor, pos, false);
  editor.preferredX = -1;
  openTextMenu(ui, int32_t(f.help->notesEditorId));
}

void notesMenu(NotesFrame& f) {
  UiContext& ui = *f.ui;
  RichEditor& editor = *f.editor;
  // If the document's end is also its first position, there is no text for the menu to act on.
  const bool hasText = !(documentEnd(*editor.doc) == RichPos{});
  const TextMenuAction action = textMenu(ui, int32_t(f.help->notesEditorId), hasSelection(editor), hasText, true, true,
                                         true, editorCanUndo(editor), editorCanRedo(editor));
  switch (action) {
    case TextMenuAction::undo: undoEdit(editor); break;
    case TextMenuAction::redo: redoEdit(editor); break;
    case TextMenuAction::cut:
      copyNotesSelection(*f.app, editor);
      deleteSelectedText(editor);
      break;
    case TextMenuAction::copy: copyNotesSelection(*f.app, editor); break;
    case TextMenuAction::paste: notesPaste(*f.app, editor, !f.formatted); break;
    case TextMenuAction::delete_: deleteSelectedText(editor); break;
    case TextMenuAction::selectAll: selectAll(editor); break;
    // Leaving early when nothing was chosen avoids setting reveal, which would scroll back to the
    // caret in each frame without a choice.
    default: return;
  }
  f.reveal = true;
}

// The selection's highlight on one band's caret lines.
void notesSelectionOn(NotesFrame& f, const LaidBand& band, double bandY) {
  RichEditor& editor = *f.editor;
  if (!hasSelection(editor)) return;
  const RichPos start = selectionStart(editor), end = selectionEnd(editor);
  for (const CaretLine& line : band.carets) {
    const int32_t n = int32_t(line.stops.size());
    if (n <= 0) continue;
    RichPos first = line.pos, last = line.pos;
    last.offset += n - 1;
    // Lines wholly before or after the selection are skipped, which makes the index arithmetic
    // below valid for the rest.
    if (posLess(last, start) || posLess(end, first)) continue;
    // Document offsets become indexes into the line's stops. For a line from offset 10 with 6
    // stops, a selection from 12 to 14 gives 2 and 4; one that runs on past the line gives 5 as
    // its end.
    int32_t a = posLessOrEqual(start, first) ? 0 : start.offset - line.pos.offset;
    int32_t b = posLessOrEqual(last, end) ? n - 1 : end.offset - line.pos.offset;
    a = std::clamp(a, 0, n - 1);
    b = std::clamp(b, 0, n - 1);
    double x0 = line.stops[size_t(a)], x1 = line.stops[size_t(b)];
    // A short extra strip shows that the selection continues past the end of this text. An empty
    // line has a single stop, so without the strip it would show no highlight.
    if (line.endsHere && posLess(last, end)) x1 += 6 * f.s;
    if (x1 <= x0) continue;
    fillRect(*f.ui->canvas, {f.ox + x0, f.oy + bandY + line.top, x1 - x0, line.bottom - line.top},
             f.ui->theme.selectionBg);
  }
}

// The link tooltip for the character under the pointer on this band, if any.
void notesLinkTip(NotesFrame& f, const LaidBand& band, std::string& tip) {
  for (const CaretLine& line : band.carets) {
    const int32_t n = int32_t(line.stops.size());
    if (n < 2 || f.py < band.y + line.top || f.py >= band.y + line.bottom) continue;
    if (f.px < line.stops.front() || f.px >= line.stops.back()) continue;
    // Character j lies between stops j and j + 1, so n stops hold n - 1 characters.
    for (int32_t j = 0; j + 1 < n; ++j) {
      if (f.px < line.stops[size_t(j)] || f.px >= line.stops[size_t(j + 1)]) continue;
      RichPos at = line.pos;
      at.offset += j;
      if (!hasTextAt(*f.editor->doc, at) || at.offset >= textLenAt(*f.editor->doc, at)) return;
      const RichLink* link = notesLinkRecord(*f.editor, textAt(*f.editor->doc, at)[size_t(at.offset)].link);
      if (link) tip = link->isImage ? link->url : link->url + "   (Ctrl+click to open)";
      return;
    }
  }
}

void notesDrawText(NotesFrame& f, const CaretRect& c, bool focused) {
  UiContext& ui = *f.ui;
  Canvas& canvas = *ui.canvas;
  // Inset by 1 so that the text does not paint over the outline drawn before it.
  pushClip(canvas, {f.area.x + 1, f.area.y + 1, f.area.w - 2, f.area.h - 2});
  std::string tip;
  for (const LaidBand& band : f.laid->bands) {
    const double top = f.oy + band.y;
    if (top + band.height < f.area.y || top > f.area.y + f.area.h) continue;
    // The caret lines are in text coordinates; the items relative to the band.
    notesSelectionOn(f, band, band.y);
    for (const DrawItem& item : band.drawItems) drawItemView(*f.app, item, f.ox, f.oy + band.y);
    if (f.hovered && f.formatted && f.py >= band.y && f.py < band.y + band.height) notesLinkTip(f, band, tip);
  }
  // The caret is shown for half a second and hidden for half: at 3.2 s the value is 6, even, so it
  // shows; at 3.7 s it is 7. reveal forces it on, so it does not vanish in the frame of a key
  // press.
  if (focused && c.found && (f.reveal || int64_t(std::floor(2 * ui.time)) % 2 == 0))
    fillRect(canvas, {std::round(f.ox + c.x), f.oy + c.top, std::max(1.0, 1.5 * f.s), c.bottom - c.top}, ui.theme.text);
  popClip(canvas);
  // Called after popClip, so the text area's clip does not apply to the tooltip.
  if (!tip.empty()) hoverTip(ui, tip, f.area);
}

void notesScrollBar(NotesFrame& f) {
  HelpState& help = *f.help;
  UiContext& ui = *f.ui;
  if (f.overflow <= 0) {
    help.notesThumbDrag = false;
    return;
  }
  const double s = f.s;
  const Rect track{f.area.x + f.area.w - f.sbw, f.area.y + 1, f.sbw - 1, f.area.h - 2};
  const WidgetId id = widgetId(ui, "notesscroll");
  // The thumb's share of the track follows the visible share of the text, with a minimum height so
  // that it can still be grabbed in a long note.
  const double thumbH = std::max(24 * s, f.area.h * (f.area.h - 2) / (2 * f.margin + f.laid->height));
  // Kept at 1 or more because both scroll calculations below divide by it.
  const double room = std::max(1.0, track.h - thumbH);
  const double thumbY = track.y + (track.h - thumbH) * help.notesScroll / f.overflow;
  const Rect thumb{track.x + 2 * s, thumbY, track.w - 4 * s, thumbH};
  const ButtonState b = buttonBehavior(ui, id, track, MouseButton::left);
  if (b.pressed) {
    // A press on the track beside the thumb centres the thumb on the pointer, and the drag then
    // starts from there; a press on the thumb itself changes nothing yet.
    if (!inRect(thumb, ui.pointerX, ui.pointerY))
      help.notesScroll = std::clamp((ui.pointerY - track.y - thumbH / 2) / room * f.overflow, 0.0, f.overflow);
    help.notesThumbDrag = true;
    help.notesThumbStartY = ui.pointerY;
    help.notesThumbStartScroll = help.notesScroll;
  }
  if (help.notesThumbDrag) {
    if (ui.buttonDown[MouseButton::left]) {
      // Measured from where the drag began, so rounding does not add up from frame to frame. With
      // 600 to scroll and 300 of room, 10 pixels of pointer travel scroll by 20.
      help.notesScroll = std::clamp(
          help.notesThumbStartScroll + (ui.pointerY - help.notesThumbStartY) * f.overflow / room, 0.0, f.overflow);
      ui.redraw = true;
    } else {
      help.notesThumbDrag = false;
    }
  }
  // Worked out again because the press or drag above may have changed the scroll since thumbY was
  // set.
  const double y = track.y + (track.h - thumbH) * help.notesScroll / f.overflow;
  const bool lit = b.hovered || help.notesThumbDrag;
  fillRoundRect(*ui.canvas, {thumb.x, y, thumb.w, thumbH}, 3 * s, lit ? ui.theme.textMuted : ui.theme.divider);
}

}  // namespace

void drawNotesEditor(AppContext& app, const Rect& area) {
  if (!app.ui) return;
  ensureNotesEditor(app);
  NotesFrame f;
  f.app = &app;
  f.help = &helpOf(app);
  f.ui = app.ui.get();
  UiContext& ui = *f.ui;
  HelpState& help = *f.help;
  f.area = area;
  f.s = ui.scale;
  f.margin = kNotesMargin * f.s;
  f.sbw = ui.theme.scrollbarWidth * f.s;
  // 1. The current editor and the widget's identity.
  f.editor = currentNotesEditor(app);
  if (!f.editor) return;
  // The view is told by which editor is current; any other than notesEditor is treated as source
  // text.
  f.formatted = f.editor == help.notesEditor;
  help.notesEditorId = widgetId(ui, "notesedit");
  addFocusable(ui, help.notesEditorId);
  noteWidget(ui, "Notes text", area);
  // 2, 3. Layout and the scroll's range.
  notesLayout(f);
  // The range may have shrunk since the last frame, through a larger area or a shorter text.
  help.notesScroll = std::clamp(help.notesScroll, 0.0, f.maxScroll);
  // 4. Background and outline.
  bool focused = isFocused(ui, help.notesEditorId);
  fillRect(*ui.canvas, area, ui.theme.controlBg);
  strokeRect(*ui.canvas, area, 1, focused ? withAlpha(ui.theme.accent, 0.6) : ui.theme.divider);
  // 5. Hover and the pointer's shape.
  f.hovered = mouseOver(ui, {area.x, area.y, area.w - f.sbw, area.h});
  if (f.hovered) ui.cursor = CursorKind::iBeam;
  // 6. Wheel scrolling.
  if (f.overflow > 0 && ui.popupId == 0)
    help.notesScroll = std::clamp(
        help.notesScroll - scrollBehavior(ui, help.notesEditorId, area, kNotesWheelStep * f.s, f.sbw), 0.0, f.overflow);
  // 7. The origin.
  notesOrigin(f);
  // 8. Pointer over the text.
  if (f.hovered) {
    if (f.formatted)
      for (const LaidBand& band : f.laid->bands) {
        if (f.py < band.y || f.py >= band.y + band.height) continue;
        for (const DrawItem& item : band.drawItems)
          if (item.kind == DrawKind::checkBox && inRect({item.x, band.y + item.y, item.w, item.h}, f.px, f.py)) ui.cursor = CursorKind::hand;
      }
    // A press has to begin over the text, whereas notesDrag runs without the hover test so that a
    // selection can continue outside the area.
    notesPress(f);
  }
  // 9. A drag selection.
  notesDrag(f);
  // 10, 11. The context menu.
  notesRightClick(f);
  notesMenu(f);
  // 12. Keys.
  focused = isFocused(ui, help.notesEditorId);
  // Focus was read again just above, since a press or right click in this frame may have just
  // given it to the text; keys typed in the same frame then already count.
  if (focused) {
    ui.wantTextInput = true;
    ui.tabOwner = help.notesEditorId;
    const NotesKeys keys = handleNotesKeys(app, *f.editor, *f.laid, area.h);
    if (keys.command != 0) runNotesCommand(app, keys.command);
    f.reveal = f.reveal || keys.command != 0 || keys.reveal;
  }
  // 13. Edits go into the project.
  if (f.editor->changed) syncNotes(app);
  // 14. Laid out again after an edit or another current editor.
  const RichEditorRef now = currentNotesEditor(app);
  // A command or edit may have raised the version or made another editor current. Drawing with the
  // old layout would put text and caret in outdated places.
  if (now && (now != f.editor || now->version != f.laidVersion)) {
    f.editor = now;
    f.formatted = f.editor == help.notesEditor;
    notesLayout(f);
  }
  // 15. The caret into view.
  const CaretRect c = caretRect(*f.laid, f.editor->caret);
  if (c.found && f.reveal) {
    // The origin already adds the top margin, so scrolling to the caret's top leaves one margin
    // above it. Downwards, a caret bottom of 700 with margins of 16 and a height of 600 gives 132,
    // one margin above the lower edge.
    if (c.top < help.notesScroll) help.notesScroll = std::max(c.top, 0.0);
    else if (c.bottom + 2 * f.margin - help.notesScroll > area.h)
      help.notesScroll = std::min(f.maxScroll, c.bottom + 2 * f.margin - area.h);
  }
  // The second layout can lower maxScroll, so the value is limited again before the origin is
  // taken from it.
  help.notesScroll = std::clamp(help.notesScroll, 0.0, f.maxScroll);
  notesOrigin(f);
  // 16, 18, 19. Text, selection, caret, link tooltip.
  focused = isFocused(ui, help.notesEditorId);
  notesDrawText(f, c, focused);
  // 17. Where the text input's candidates go.
  if (focused) {
    // The line is held inside the area even when the caret is scrolled out of view. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    const double lineY = std::clamp(f.oy + c.top, area.y, std::max(area.y, area.y + area.h - (c.bottom - c.top)));
    setTextFieldRect(ui, {area.x, lineY, area.w, c.found ? c.bottom - c.top : 0});
    const Rect caret = c.found ? Rect{std::clamp(f.ox + c.x, area.x, area.x + area.w), f.oy + c.top, 1, c.bottom - c.top}
                               : Rect{};
    requestNotesTextInput(ui, *f.editor, caret);
  }
  // 20. Scroll bar.
  notesScrollBar(f);
  // Keeps frames coming during a drag selection, so that scrolling at the edge does not wait for
  // pointer movement.
  if (help.notesSelecting) ui.redraw = true;
  // 21. Focus asked for by another part of the window.
  if (help.notesFocusRequest) {
    // Granted after the keys were handled, so a request made from elsewhere takes effect for input
    // from the next frame on. It is cleared at once so that the focus can leave again later.
    setFocus(ui, help.notesEditorId);
    help.notesFocusRequest = false;
  }
  // Tab is the text's own key (indenting, cells, tab characters) from the first frame it has the
  // focus, not a move to the next field.
  if (isFocused(ui, help.notesEditorId)) ui.tabOwner = help.notesEditorId;
}

}  // namespace mirsel
