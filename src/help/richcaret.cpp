// Caret movement, selection, clipboard text and undo.
#include "help/richcaret.h"

#include <algorithm>

#include "base/unicode.h"
#include "help/richinline.h"
#include "help/richmarkdown.h"

namespace mirsel {
namespace {

const RichBlock& crtBlock(const RichDoc& doc, int32_t index) { return *doc.blocks.at(static_cast<size_t>(index)); }

bool crtValidBlock(const RichDoc& doc, int32_t index) { return index >= 0 && static_cast<size_t>(index) < doc.blocks.size(); }

// textAt takes a document that is not const; the cast is only for that call, and the text is
// handed on as const.
const RichText& crtText(const RichDoc& doc, const RichPos& p) { return textAt(const_cast<RichDoc&>(doc), p); }

RichPos crtCellEnd(const RichDoc& doc, int32_t b, int32_t row, int32_t col) {
  const RichPos p = richPos(b, 0, row, col);
  return richPos(b, textLenAt(doc, p), row, col);
}

// The end of a block: a table's last cell of its last row, else the end of its text.
RichPos crtBlockEnd(const RichDoc& doc, int32_t b) {
  const RichBlock& block = crtBlock(doc, b);
  // A table without rows, or with an empty last row, has no last cell and falls through to the
  // plain block position.
  if (block.kind == BlockKind::table && !block.rows.empty() && !block.rows.back().empty())
    return crtCellEnd(doc, b, static_cast<int32_t>(block.rows.size()) - 1, static_cast<int32_t>(block.rows.back().size()) - 1);
  return richPos(b, textLenAt(doc, richPos(b, 0)));
}

// Undo and redo are the same exchange with the stacks swapped: the present state goes onto one
// stack and the newest entry of the other becomes the document. With nothing to take, the editor
// stays untouched.
void crtSwap(RichEditor& editor, std::vector<UndoEntry>& from, std::vector<UndoEntry>& to) {
  if (from.empty()) return;
  // Stored as a clone, so that the entry shares no document object with the editor.
  to.push_back({cloneRichDoc(*editor.doc), editor.caret, editor.anchor});
  UndoEntry entry = std::move(from.back());
  from.pop_back();
  editor.doc = entry.doc;
  editor.caret = entry.caret;
  editor.anchor = entry.anchor;
  editor.lastEdit = RichEditKind::ekNone;
  editor.changed = true;
  // The version counts up for undo as well, so it never returns to an earlier value together with
  // the earlier text.
  editor.version += 1;
}

}  // namespace

void placeCaret(RichEditor& editor, const RichPos& position, bool extend) {
  editor.caret = clampPos(*editor.doc, position);
  // The anchor takes the clamped caret, not the raw position, so that the two are equal and
  // nothing is selected.
  if (!extend) editor.anchor = editor.caret;
  resetPendingStyle(editor);
}

// Steps back one character, then to the end of the previous cell, of the row above, and of the
// block before. At the start of the document, or for an invalid block, it returns the position
// unchanged, which callers can use to tell that there was no step.
RichPos positionBefore(const RichDoc& doc, const RichPos& p) {
  if (!crtValidBlock(doc, p.block)) return p;
  if (p.offset > 0) return richPos(p.block, p.offset - 1, p.row, p.col);
  const RichBlock& b = crtBlock(doc, p.block);
  if (b.kind == BlockKind::table) {
    if (p.col > 0) return crtCellEnd(doc, p.block, p.row, p.col - 1);
    // The row bound includes the row count because the row read is the one above.
    if (p.row > 0 && static_cast<size_t>(p.row) <= b.rows.size() && !b.rows[static_cast<size_t>(p.row - 1)].empty())
      return crtCellEnd(doc, p.block, p.row - 1, static_cast<int32_t>(b.rows[static_cast<size_t>(p.row - 1)].size()) - 1);
  }
  if (p.block > 0) return crtBlockEnd(doc, p.block - 1);
  return p;
}

RichPos positionAfter(const RichDoc& doc, const RichPos& p) {
  if (!crtValidBlock(doc, p.block)) return p;
  if (hasTextAt(doc, p) && p.offset < textLenAt(doc, p)) return richPos(p.block, p.offset + 1, p.row, p.col);
  const RichBlock& b = crtBlock(doc, p.block);
  // The end of a cell leads to the next cell, and the end of a row to the first cell of the next
  // row: in a table of two columns, row 0, column 1 goes to row 1, column 0. After the last cell
  // comes the next block.
  if (b.kind == BlockKind::table && p.row >= 0 && static_cast<size_t>(p.row) < b.rows.size()) {
    if (static_cast<size_t>(p.col) + 1 < b.rows[static_cast<size_t>(p.row)].size()) return richPos(p.block, 0, p.row, p.col + 1);
    if (static_cast<size_t>(p.row) + 1 < b.rows.size()) return richPos(p.block, 0, p.row + 1, 0);
  }
  if (static_cast<size_t>(p.block) + 1 < doc.blocks.size()) return richPos(p.block + 1, 0);
  return p;
}

RichPos previousWordStart(const RichDoc& doc, const RichPos& p) {
  if (!hasTextAt(doc, p) || p.offset <= 0) return positionBefore(doc, p);
  const RichText& t = crtText(doc, p);
  // Passes the spaces first and then the word: in "one two" followed by two spaces, offset 9 goes
  // to 7 and then to 4. Punctuation counts as part of the word here, unlike in wordRangeAt.
  int32_t o = std::min<int32_t>(p.offset, static_cast<int32_t>(t.size()));
  while (o > 0 && isSpaceRune(t[static_cast<size_t>(o - 1)].rune)) --o;
  while (o > 0 && !isSpaceRune(t[static_cast<size_t>(o - 1)].rune)) --o;
  return richPos(p.block, o, p.row, p.col);
}

RichPos nextWordStart(const RichDoc& doc, const RichPos& p) {
  if (!hasTextAt(doc, p)) return positionAfter(doc, p);
  const RichText& t = crtText(doc, p);
  const int32_t n = static_cast<int32_t>(t.size());
  if (p.offset < 0 || p.offset >= n) return positionAfter(doc, p);
  // Finishes the current word and then passes the spaces, so from offset 1 in "one  two", with two
  // spaces, it stops at 5. It does not leave this text; at its end the call above moves on to the
  // next one.
  int32_t o = p.offset;
  while (o < n && !isSpaceRune(t[static_cast<size_t>(o)].rune)) ++o;
  while (o < n && isSpaceRune(t[static_cast<size_t>(o)].rune)) ++o;
  return richPos(p.block, o, p.row, p.col);
}

bool isWordRune(int32_t codePoint) { return (codePoint >= '0' && codePoint <= '9') || codePoint == '_' || isUnicodeLetter(codePoint); }

std::pair<int32_t, int32_t> wordRangeAt(const RichEditor& editor, const RichPos& p) {
  const RichDoc& doc = *editor.doc;
  if (!hasTextAt(doc, p)) return {0, 0};
  const RichText& t = crtText(doc, p);
  const int32_t n = static_cast<int32_t>(t.size()), o = std::clamp<int32_t>(p.offset, 0, n);
  auto word = [&](int32_t i) { return isWordRune(t[static_cast<size_t>(i)].rune); };
  // A word on either side of the position is enough: in "one two", offset 3 still selects 0 to 3.
  // At the end of the text with no word before it, the range is empty.
  if ((o < n && word(o)) || (o > 0 && word(o - 1)) || o >= n) {
    int32_t start = o, end = o;
    while (start > 0 && word(start - 1)) --start;
    while (end < n && word(end)) ++end;
    return {start, end};
  }
  // Between two other characters the one after the position is taken: in "a + b", offset 2 gives 2
  // to 3.
  return {o, std::min(o + 1, n)};
}

RichPos documentEnd(const RichDoc& doc) {
  if (doc.blocks.empty()) return {};
  return crtBlockEnd(doc, static_cast<int32_t>(doc.blocks.size()) - 1);
}

void selectAll(RichEditor& editor) {
  editor.anchor = richPos(0, 0);
  editor.caret = documentEnd(*editor.doc);
}

std::string selectionPlainText(const RichEditor& editor) {
  std::string out;
  for (const TextSpan& s : selectedSpans(editor)) {
    // The line break is written only once there is some text, so empty spans at the start add no
    // lines.
    if (!out.empty()) out += '\n';
    const RichText& t = crtText(*editor.doc, richPos(s.block, 0, s.row, s.col));
    const int32_t n = static_cast<int32_t>(t.size());
    // The end is clamped from the start upwards, so a span reaching past the text gives a shorter
    // or empty piece instead of an invalid range.
    const int32_t a = std::clamp(s.startOffset, 0, n), z = std::clamp(s.endOffset, a, n);
    out += richCharsToText(RichText(t.begin() + a, t.begin() + z));
  }
  return out;
}

RichDocRef extractSelection(const RichEditor& editor, const RichPos& start, const RichPos& end) {
  const RichDoc& doc = *editor.doc;
  auto out = std::make_shared<RichDoc>();
  // The whole link table goes along, because the copied characters refer to links by number.
  out->links = doc.links;
  // An end before the start gives a document with one empty block, so the result always has a
  // block to work with.
  if (posLess(end, start)) {
    out->blocks.push_back(std::make_shared<RichBlock>());
    return out;
  }
  for (int32_t bi = start.block; bi <= end.block && crtValidBlock(doc, bi); ++bi) {
    const RichBlock& b = crtBlock(doc, bi);
    RichBlockRef copy = copyRichBlock(b);
    // Only the first and last blocks are trimmed: from offset 3 in block 1 to offset 2 in block 4,
    // block 1 loses three characters, blocks 2 and 3 stay whole, and block 4 keeps two.
    if (b.kind != BlockKind::table && b.kind != BlockKind::rule) {
      const int32_t n = static_cast<int32_t>(b.text.size());
      const int32_t a = bi == start.block ? std::clamp(start.offset, 0, n) : 0;
      const int32_t z = bi == end.block ? std::clamp(end.offset, a, n) : n;
      copy->text.assign(b.text.begin() + a, b.text.begin() + z);
    } else if (b.kind == BlockKind::table && start.block == end.block && start.row == end.row && start.col == end.col && hasTextAt(doc, start)) {
      // A selection within one cell becomes an ordinary block holding just that text; one that
      // reaches beyond the cell copies the whole table.
      const RichText& cell = crtText(doc, start);
      const int32_t n = static_cast<int32_t>(cell.size());
      const int32_t a = std::clamp(start.offset, 0, n), z = std::clamp(end.offset, a, n);
      copy = std::make_shared<RichBlock>();
      copy->text.assign(cell.begin() + a, cell.begin() + z);
    }
    out->blocks.push_back(std::move(copy));
  }
  // The first block copied may continue a list item whose start was not selected, which this
  // repairs.
  normalizeDoc(*out);
  return out;
}

std::string selectionMarkdown(const RichEditor& editor) {
  if (!hasSelection(editor)) return "";
  const RichDoc& doc = *editor.doc;
  const RichPos s = selectionStart(editor), e = selectionEnd(editor);
  // Part of a single text is written without its block's own marks, such as those of a heading or
  // list item. From a code block it is the bare text, without inline marks.
  if (s.block == e.block && s.row == e.row && s.col == e.col && hasTextAt(doc, s)) {
    const RichText& t = crtText(doc, s);
    const int32_t n = static_cast<int32_t>(t.size());
    const int32_t a = std::clamp(s.offset, 0, n), z = std::clamp(e.offset, a, n);
    const RichText part(t.begin() + a, t.begin() + z);
    if (isCodeBlock(crtBlock(doc, s.block))) return richCharsToText(part);
    return inlineMarkdown(doc, part, false);
  }
  std::string md = richDocToMarkdown(*extractSelection(editor, s, e));
  // Trailing white space goes, code point by code point from the end.
  while (!md.empty()) {
    // Finds the first byte of the last character by stepping back over continuation bytes, to four
    // bytes at most; for a character of three bytes it moves back two. The loop ends when that
    // piece is not exactly one character or not white space.
    size_t lead = md.size() - 1;
    while (lead > 0 && (static_cast<unsigned char>(md[lead]) & 0xC0) == 0x80 && md.size() - lead < 4) --lead;
    const RichText last = textToRichChars(std::string_view(md).substr(lead), 0, 0);
    if (last.size() != 1 || !isWriterSpace(last[0].rune)) break;
    md.resize(lead);
  }
  return md;
}

void undoEdit(RichEditor& editor) { crtSwap(editor, editor.undoStack, editor.redoStack); }
void redoEdit(RichEditor& editor) { crtSwap(editor, editor.redoStack, editor.undoStack); }

}  // namespace mirsel
