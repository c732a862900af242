// The rich-text editing model: positions, the undo history (deep copies, at most 200 steps,
// typing and deleting coalesced) and the repairs every command ends with.
#include "help/richeditor.h"

#include <algorithm>
#include <tuple>

#include "help/richmarkdown.h"

namespace mirsel {
namespace {

// These kinds keep their content in `text`. A table keeps it in `rows`, and a rule has none, so
// both need their own branch wherever text is cut, merged or restyled.
bool isTextBlock(const RichBlock& b) { return b.kind == BlockKind::paragraph || b.kind == BlockKind::heading || b.kind == BlockKind::code || b.kind == BlockKind::html; }

// A negative index turns into a huge size_t, so at() throws for it just as it does for one past
// the end.
RichBlock& blockAt(RichDoc& doc, int32_t index) { return *doc.blocks.at(static_cast<size_t>(index)); }

// The count is clamped, so one past the end empties the text instead of running over it.
void eraseHead(RichText& text, int32_t count) { text.erase(text.begin(), text.begin() + std::clamp<int32_t>(count, 0, static_cast<int32_t>(text.size()))); }
void cutAt(RichText& text, int32_t offset) { text.resize(static_cast<size_t>(std::clamp<int32_t>(offset, 0, static_cast<int32_t>(text.size())))); }

// Every cell of a table from (row, col) on, in reading order, is handed to fn with whether it is
// the first one.
template <typename Fn>
void forCellsAfter(RichBlock& t, int32_t row, int32_t col, Fn fn) {
  // Only the starting row begins at col; each later row begins at column 0.
  for (size_t r = static_cast<size_t>(std::max(row, 0)); r < t.rows.size(); ++r)
    for (size_t c = (static_cast<int32_t>(r) == row ? static_cast<size_t>(std::max(col, 0)) : 0); c < t.rows[r].size(); ++c)
      fn(t.rows[r][c], static_cast<int32_t>(r) == row && static_cast<int32_t>(c) == col);
}

// Unlike forCellsAfter, this leaves out the cell at (row, col) itself, because the caller trims
// that one with its own offset.
template <typename Fn>
void forCellsBefore(RichBlock& t, int32_t row, int32_t col, Fn fn) {
  for (size_t r = 0; r < t.rows.size() && static_cast<int32_t>(r) <= row; ++r)
    for (size_t c = 0; c < t.rows[r].size(); ++c) {
      if (static_cast<int32_t>(r) == row && static_cast<int32_t>(c) >= col) break;
      fn(t.rows[r][c]);
    }
}

// Expects from not after to and both offsets inside their texts, since the erase calls do not
// clamp. A rule has nothing to remove and stays as it is.
void deleteInOneBlock(RichDoc& doc, const RichPos& from, const RichPos& to) {
  RichBlock& b = blockAt(doc, from.block);
  if (isTextBlock(b)) {
    b.text.erase(b.text.begin() + from.offset, b.text.begin() + to.offset);
  } else if (b.kind == BlockKind::table) {
    if (from.row == to.row && from.col == to.col) {
      RichText& cell = textAt(doc, from);
      cell.erase(cell.begin() + from.offset, cell.begin() + to.offset);
      return;
    }
    // A range over several cells empties text but never removes cells, so the grid keeps its
    // shape. From (0,1) to (1,1) in a table of two columns, (0,1) keeps its head, (1,0) is emptied
    // and (1,1) keeps its tail.
    for (size_t r = 0; r < b.rows.size(); ++r)
      for (size_t c = 0; c < b.rows[r].size(); ++c) {
        const RichPos here = richPos(from.block, 0, static_cast<int32_t>(r), static_cast<int32_t>(c));
        const auto key = std::tie(here.row, here.col);
        if (key == std::tie(from.row, from.col)) cutAt(b.rows[r][c], from.offset);
        else if (key == std::tie(to.row, to.col)) eraseHead(b.rows[r][c], to.offset);
        else if (key > std::tie(from.row, from.col) && key < std::tie(to.row, to.col)) b.rows[r][c].clear();
      }
  }
}

// The range is half-open: stop itself stays. An empty or reversed range does nothing.
void removeBlocks(RichDoc& doc, int32_t first, int32_t stop) {
  if (stop > first) doc.blocks.erase(doc.blocks.begin() + first, doc.blocks.begin() + stop);
}

// Trims the first block after from and the last one before to, then removes what lies between.
// Whether the two remainders join depends on the kinds: text joins onto text, while a table at
// either end stays a block of its own. Expects from.block to be less than to.block.
void deleteAcrossBlocks(RichEditor& editor, const RichPos& from, const RichPos& to) {
  RichDoc& doc = *editor.doc;
  RichBlock& s = blockAt(doc, from.block);
  RichBlock& e = blockAt(doc, to.block);
  if (isTextBlock(s)) cutAt(s.text, from.offset);
  else if (s.kind == BlockKind::table) forCellsAfter(s, from.row, from.col, [&](RichText& cell, bool first) { first ? cutAt(cell, from.offset) : cell.clear(); });
  editor.caret = editor.anchor = from;
  if (isTextBlock(e)) {
    // The tail is copied out first, because removeBlocks may drop the last reference to the end
    // block and leave e dangling.
    RichText tail(e.text.begin() + std::clamp<int32_t>(to.offset, 0, static_cast<int32_t>(e.text.size())), e.text.end());
    if (s.kind == BlockKind::paragraph || s.kind == BlockKind::heading) {
      s.text.insert(s.text.end(), tail.begin(), tail.end());
      removeBlocks(doc, from.block + 1, to.block + 1);
    } else if (s.kind == BlockKind::code || s.kind == BlockKind::html) {
      // Code and HTML blocks carry no styles or links, so the joined tail loses its own.
      for (RichChar& c : tail) c.style = 0, c.link = 0;
      s.text.insert(s.text.end(), tail.begin(), tail.end());
      removeBlocks(doc, from.block + 1, to.block + 1);
    } else if (s.kind == BlockKind::rule) {
      // A rule has no text to join onto, so what is left of the end block takes the rule's place
      // and keeps its own kind, quotes and list items.
      RichBlockRef copy = copyRichBlock(e);
      copy->text = std::move(tail);
      doc.blocks[static_cast<size_t>(from.block)] = copy;
      removeBlocks(doc, from.block + 1, to.block + 1);
      editor.caret = editor.anchor = richPos(from.block, 0);
      return;
    } else {
      // The start is a table, which cannot take in the tail. The end block keeps it, and only the
      // blocks strictly between are removed.
      e.text = std::move(tail);
      removeBlocks(doc, from.block + 1, to.block);
    }
  } else {
    if (e.kind == BlockKind::table) {
      forCellsBefore(e, to.row, to.col, [](RichText& cell) { cell.clear(); });
      // The cell holding the end loses only its head. The bounds are checked here because indexing
      // the vectors directly would not catch a bad row or column.
      if (to.row >= 0 && static_cast<size_t>(to.row) < e.rows.size() && to.col >= 0 && static_cast<size_t>(to.col) < e.rows[static_cast<size_t>(to.row)].size())
        eraseHead(e.rows[static_cast<size_t>(to.row)][static_cast<size_t>(to.col)], to.offset);
      removeBlocks(doc, from.block + 1, to.block);
    } else {
      removeBlocks(doc, from.block + 1, to.block + 1);  // a rule at the end goes with the blocks between
    }
    // A selected rule goes as a whole. The block after it moves into its index, so the caret stays
    // at that index unless the rule was last. With blocks 0 to 3 and a deletion from rule 1 to
    // rule 3, only block 0 is left and the caret moves to it.
    if (s.kind == BlockKind::rule) {
      doc.blocks.erase(doc.blocks.begin() + from.block);
      const int32_t last = std::max<int32_t>(static_cast<int32_t>(doc.blocks.size()) - 1, 0);
      editor.caret = editor.anchor = richPos(std::min(from.block, last), 0);
    }
  }
  // Other code indexes the caret's block directly, so the document must keep at least one block.
  if (doc.blocks.empty()) doc.blocks.push_back(std::make_shared<RichBlock>());
}

// A level that claims to continue an item needs a block before it at the same quote depth with the
// same kinds down to that level; otherwise the block starts a new item there.
void repairListLevels(const RichBlock* before, RichBlock& b) {
  // Only numbered lists have a start number; one left over from a change of kind is cleared.
  for (ListLevel& l : b.items)
    if (l.kind != ListKind::ordered) l.start = 0;
  for (size_t k = 0; k < b.items.size(); ++k) {
    const bool innermost = k + 1 == b.items.size();
    // An innermost level that starts a new item needs nothing before it. Every outer level is
    // checked whatever its own flag says, since being nested implies that the outer item is
    // already open.
    if (innermost && !b.items[k].continued) continue;
    bool ok = before && before->quoteDepth == b.quoteDepth && before->items.size() > k;
    for (size_t j = 0; ok && j <= k; ++j) ok = before->items[j].kind == b.items[j].kind;
    if (!ok) {
      // The first level without a match becomes a new item and the deeper ones are dropped. Two
      // nested bullets in the first block of a document thus end up as one bullet.
      b.items.resize(k + 1);
      b.items[k].continued = false;
      return;
    }
  }
}

// Makes the table rectangular, with at least one row and one column and one alignment per column.
// Rows of 2 and 3 cells both end with 3, the added cell being empty.
void repairTable(RichBlock& b) {
  if (b.rows.empty()) b.rows.push_back({RichText{}});
  size_t columns = 1;
  for (const auto& row : b.rows) columns = std::max(columns, row.size());
  for (auto& row : b.rows) row.resize(columns);
  b.aligns.resize(columns, caNone);
}

}  // namespace

// Compares block, row, column and offset in that order, which is reading order, also between the
// cells of a table.
bool posLess(const RichPos& a, const RichPos& b) {
  return std::tie(a.block, a.row, a.col, a.offset) < std::tie(b.block, b.row, b.col, b.offset);
}
bool posLessOrEqual(const RichPos& a, const RichPos& b) { return !posLess(b, a); }
RichPos richPos(int32_t block, int32_t offset, int32_t row, int32_t col) { return {block, row, col, offset}; }

// An empty document is one empty paragraph, so the caret has a block to stand in from the start.
RichDocRef newRichDoc() {
  auto doc = std::make_shared<RichDoc>();
  doc->blocks.push_back(std::make_shared<RichBlock>());
  return doc;
}

// Copies each block rather than its shared pointer. An undo entry sharing blocks with the live
// document would change along with it.
RichDocRef cloneRichDoc(const RichDoc& doc) {
  auto copy = std::make_shared<RichDoc>();
  copy->links = doc.links;
  copy->blocks.reserve(doc.blocks.size());
  for (const RichBlockRef& b : doc.blocks) copy->blocks.push_back(copyRichBlock(*b));
  return copy;
}

RichEditorRef newRichEditor(std::string_view markdown) {
  auto editor = std::make_shared<RichEditor>();
  editor->doc = markdown.empty() ? newRichDoc() : markdownToRichDoc(markdown);
  // Parsed documents go through the same repair as edited ones, so the first command already meets
  // at least one block and rectangular tables.
  normalizeDoc(*editor->doc);
  return editor;
}

void releaseRichEditor(RichEditorRef& editor) { editor.reset(); }
void assignRichEditor(RichEditorRef& variable, const RichEditorRef& editor) { variable = editor; }
void assignRichEditor(RichEditorRef& variable, RichEditorRef&& editor) { variable = std::move(editor); }
std::string editorMarkdown(const RichEditor& editor) { return richDocToMarkdown(*editor.doc); }

// Tells whether a text exists at the block, row and column; the offset is not checked. A rule
// never has one.
bool hasTextAt(const RichDoc& doc, const RichPos& p) {
  if (p.block < 0 || static_cast<size_t>(p.block) >= doc.blocks.size()) return false;
  const RichBlock& b = *doc.blocks[static_cast<size_t>(p.block)];
  if (b.kind == BlockKind::table)
    return p.row >= 0 && static_cast<size_t>(p.row) < b.rows.size() && p.col >= 0 && static_cast<size_t>(p.col) < b.rows[static_cast<size_t>(p.row)].size();
  return isTextBlock(b);
}

// Throws when the block or cell does not exist. For a rule it returns the block's text field
// without complaint, so callers that may meet one ask hasTextAt first.
RichText& textAt(RichDoc& doc, const RichPos& p) {
  RichBlock& b = blockAt(doc, p.block);
  if (b.kind == BlockKind::table) return b.rows.at(static_cast<size_t>(p.row)).at(static_cast<size_t>(p.col));
  return b.text;
}

int32_t textLenAt(const RichDoc& doc, const RichPos& p) {
  if (!hasTextAt(doc, p)) return 0;
  // The const_cast is only there to reach textAt; nothing is written through it.
  return static_cast<int32_t>(textAt(const_cast<RichDoc&>(doc), p).size());
}

bool isCodeBlock(const RichBlock& block) { return block.kind == BlockKind::code || block.kind == BlockKind::html; }

bool hasSelection(const RichEditor& editor) { return editor.caret != editor.anchor; }
// The anchor may lie on either side of the caret, depending on the direction of selecting, so
// commands take their range from this pair.
RichPos selectionStart(const RichEditor& editor) { return posLess(editor.anchor, editor.caret) ? editor.anchor : editor.caret; }
RichPos selectionEnd(const RichEditor& editor) { return posLess(editor.anchor, editor.caret) ? editor.caret : editor.anchor; }

// Both ends are included, so a block in which the selection ends at offset 0 still counts.
std::vector<int32_t> selectedBlocks(const RichEditor& editor) {
  std::vector<int32_t> blocks;
  for (int32_t b = selectionStart(editor).block; b <= selectionEnd(editor).block; ++b) blocks.push_back(b);
  return blocks;
}

// Gives one span per text block and per table cell touched, in reading order; rules give none. A
// selection from cell (0,1) offset 2 to cell (1,0) offset 3 gives (0,1) from 2 to its end and
// (1,0) from 0 to 3. The offsets at the two ends are taken as they are, so readers must bound them
// by the text length.
std::vector<TextSpan> selectedSpans(const RichEditor& editor) {
  const RichPos a = selectionStart(editor), z = selectionEnd(editor);
  std::vector<TextSpan> spans;
  const RichDoc& doc = *editor.doc;
  for (int32_t bi = a.block; bi <= z.block && static_cast<size_t>(bi) < doc.blocks.size(); ++bi) {
    const RichBlock& b = *doc.blocks[static_cast<size_t>(bi)];
    if (isTextBlock(b)) {
      spans.push_back({bi, 0, 0, bi == a.block ? a.offset : 0, bi == z.block ? z.offset : static_cast<int32_t>(b.text.size())});
    } else if (b.kind == BlockKind::table) {
      for (int32_t r = 0; r < static_cast<int32_t>(b.rows.size()); ++r)
        for (int32_t c = 0; c < static_cast<int32_t>(b.rows[static_cast<size_t>(r)].size()); ++c) {
          const auto key = std::tie(r, c);
          if (bi == a.block && key < std::tie(a.row, a.col)) continue;
          if (bi == z.block && key > std::tie(z.row, z.col)) continue;
          const bool atA = bi == a.block && r == a.row && c == a.col, atZ = bi == z.block && r == z.row && c == z.col;
          const int32_t len = static_cast<int32_t>(b.rows[static_cast<size_t>(r)][static_cast<size_t>(c)].size());
          spans.push_back({bi, r, c, atA ? a.offset : 0, atZ ? z.offset : len});
        }
    }
  }
  return spans;
}

// The style that text typed at p would take on: that of the character before it. The HTML bit is
// never passed on.
StyleAt styleAt(const RichEditor& editor, const RichPos& p) {
  if (!hasTextAt(*editor.doc, p) || isCodeBlock(*editor.doc->blocks[static_cast<size_t>(p.block)])) return {};
  const RichText& text = textAt(*editor.doc, p);
  if (text.empty()) return {};
  if (p.offset >= 1 && static_cast<size_t>(p.offset) <= text.size())
    return {static_cast<uint8_t>(text[static_cast<size_t>(p.offset - 1)].style & ~tsHtml), true};
  // At the start of a text the first character stands in, but without inline code. If it is bold
  // code (1 + 8 = 9), offset 0 gives 1 while offset 1 gives 9.
  return {static_cast<uint8_t>(text[0].style & ~(tsCode | tsHtml)), false};
}

// Takes a bit number, not a mask. Without a selection, a pending style wins over the surrounding
// text. With one, every character outside code blocks must have the style, and a selection without
// such characters counts as inactive.
bool isStyleActive(const RichEditor& editor, int bit) {
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  if (!hasSelection(editor)) {
    if (editor.hasPendingStyle) return editor.pendingStyle & mask;
    return styleAt(editor, editor.caret).style & mask;
  }
  bool found = false;
  for (const TextSpan& s : selectedSpans(editor)) {
    if (isCodeBlock(*editor.doc->blocks[static_cast<size_t>(s.block)])) continue;
    const RichText& text = textAt(*editor.doc, richPos(s.block, 0, s.row, s.col));
    for (int32_t i = s.startOffset; i < s.endOffset && static_cast<size_t>(i) < text.size(); ++i) {
      if (!(text[static_cast<size_t>(i)].style & mask)) return false;
      found = true;
    }
  }
  return found;
}

// An HTML block is reported as 7, like code; tables and rules are reported as 0.
BlockStyle blockStyleAt(const RichEditor& editor) {
  const RichBlock& b = *editor.doc->blocks.at(static_cast<size_t>(editor.caret.block));
  if (b.kind == BlockKind::heading) return static_cast<BlockStyle>(std::clamp(b.level, 1, 6));
  return isCodeBlock(b) ? 7 : 0;
}

// An item can only go one level deeper under an item already open above it, so the block before
// must have at least as many levels at the same quote depth.
bool canIndent(const RichEditor& editor) {
  const int32_t bi = selectionStart(editor).block;
  if (bi <= 0) return false;
  const RichBlock& b = *editor.doc->blocks.at(static_cast<size_t>(bi));
  const RichBlock& before = *editor.doc->blocks[static_cast<size_t>(bi - 1)];
  return !b.items.empty() && before.items.size() >= b.items.size() && before.quoteDepth == b.quoteDepth;
}

bool editorCanUndo(const RichEditor& editor) { return !editor.undoStack.empty(); }
bool editorCanRedo(const RichEditor& editor) { return !editor.redoStack.empty(); }

// Must run before the document changes, since it stores the state to return to.
void recordUndo(RichEditor& editor, RichEditKind kind) {
  const bool burst = kind == RichEditKind::ekTyping || kind == RichEditKind::ekDeleting;
  // A run of typing shares the entry made at its first character, so undo takes back the whole
  // run. Setting lastEdit to another value ends the run.
  if (burst && kind == editor.lastEdit && !editor.undoStack.empty()) return;
  editor.undoStack.push_back({cloneRichDoc(*editor.doc), editor.caret, editor.anchor});
  // The entry at the front is the oldest, so the 201st step pushes out the first.
  if (editor.undoStack.size() > kRichUndoLimit) editor.undoStack.erase(editor.undoStack.begin());
  editor.redoStack.clear();
  editor.lastEdit = kind;
}

// The document is repaired before the positions are clamped, because the repair can add blocks and
// cells and the clamping must use the final shape.
void commitEdit(RichEditor& editor) {
  editor.version += 1;
  normalizeDoc(*editor.doc);
  editor.caret = clampPos(*editor.doc, editor.caret);
  editor.anchor = clampPos(*editor.doc, editor.anchor);
  editor.changed = true;
}

// Goes from front to back, so each block's list levels are compared with a predecessor that is
// already repaired.
void normalizeDoc(RichDoc& doc) {
  if (doc.blocks.empty()) doc.blocks.push_back(std::make_shared<RichBlock>());
  for (size_t i = 0; i < doc.blocks.size(); ++i) {
    RichBlock& b = *doc.blocks[i];
    b.level = std::clamp(b.level, 1, 6);
    b.quoteDepth = std::max(b.quoteDepth, 0);
    if (b.kind == BlockKind::table) repairTable(b);
    repairListLevels(i > 0 ? doc.blocks[i - 1].get() : nullptr, b);
  }
}

// Works from block to row to column to offset, since each bound depends on the choice before it.
// The inner max calls keep an upper bound from falling below 0, which std::clamp does not allow.
RichPos clampPos(const RichDoc& doc, const RichPos& p) {
  RichPos q = p;
  q.block = std::clamp<int32_t>(q.block, 0, std::max<int32_t>(static_cast<int32_t>(doc.blocks.size()) - 1, 0));
  if (doc.blocks.empty()) return {};
  const RichBlock& b = *doc.blocks[static_cast<size_t>(q.block)];
  if (b.kind == BlockKind::table && !b.rows.empty()) {
    q.row = std::clamp<int32_t>(q.row, 0, static_cast<int32_t>(b.rows.size()) - 1);
    q.col = std::clamp<int32_t>(q.col, 0, std::max<int32_t>(static_cast<int32_t>(b.rows[static_cast<size_t>(q.row)].size()) - 1, 0));
  } else {
    q.row = q.col = 0;
  }
  q.offset = std::clamp(q.offset, 0, textLenAt(doc, q));
  return q;
}

// Neither records undo nor commits, so a command can combine it with other changes in one step, as
// insertImage does. The caret ends up at from, except where a leading rule was removed or
// replaced.
void deleteRange(RichEditor& editor, const RichPos& from, const RichPos& to) {
  if (from.block == to.block) {
    deleteInOneBlock(*editor.doc, from, to);
    editor.caret = editor.anchor = from;
    return;
  }
  deleteAcrossBlocks(editor, from, to);
}

void setBlockStyle(RichEditor& editor, BlockStyle style) {
  recordUndo(editor, RichEditKind::ekOther);
  const std::vector<int32_t> blocks = selectedBlocks(editor);
  RichDoc& doc = *editor.doc;
  // Several blocks turned into code become one code block, one line each: "a" and "b" give "a", a
  // line feed and "b". Tables and rules in the selection are left alone.
  if (style == 7 && blocks.size() > 1) {
    std::vector<int32_t> texts;
    for (int32_t bi : blocks)
      if (isTextBlock(blockAt(doc, bi))) texts.push_back(bi);
    if (!texts.empty()) {
      std::string joined;
      for (size_t k = 0; k < texts.size(); ++k) joined += (k ? "\n" : "") + richCharsToText(blockAt(doc, texts[k]).text);
      RichBlock& first = blockAt(doc, texts[0]);
      first.text = textToRichChars(joined, 0, 0);
      first.kind = BlockKind::code;
      // Erasing from the back keeps the smaller indexes in texts valid. The loop stops before k =
      // 0, the block that holds the joined text.
      for (size_t k = texts.size(); k-- > 1;) doc.blocks.erase(doc.blocks.begin() + texts[k]);
      editor.caret = richPos(texts[0], static_cast<int32_t>(first.text.size()));
      editor.anchor = richPos(texts[0], 0);
    }
    commitEdit(editor);
    return;
  }
  for (int32_t bi : blocks) {
    RichBlock& b = blockAt(doc, bi);
    if (!isTextBlock(b)) continue;
    if (style >= 1 && style <= 6) {
      // A heading is a single line, so the line feeds of a code block become spaces.
      if (isCodeBlock(b))
        for (RichChar& c : b.text)
          if (c.rune == 10) c.rune = 32;
      b.kind = BlockKind::heading;
      b.level = style;
    } else if (style == 7) {
      // Code shows plain text, so styles and links are dropped for good; turning the block back
      // into a paragraph does not restore them.
      for (RichChar& c : b.text) c.style = 0, c.link = 0;
      b.kind = BlockKind::code;
    } else {
      b.kind = BlockKind::paragraph;
    }
  }
  commitEdit(editor);
}

void insertImage(RichEditor& editor, const std::string& src, const std::string& alt) {
  const bool selected = hasSelection(editor);
  recordUndo(editor, RichEditKind::ekOther);
  // The undo entry is already recorded here, so a single undo brings back the replaced text and
  // removes the image.
  if (selected) deleteRange(editor, selectionStart(editor), selectionEnd(editor));
  RichDoc& doc = *editor.doc;
  editor.caret = clampPos(doc, editor.caret);
  // Neither a rule nor a code block can hold an inline image, so it goes into a new paragraph
  // right after the block.
  if (!hasTextAt(doc, editor.caret) || isCodeBlock(blockAt(doc, editor.caret.block))) {
    doc.blocks.insert(doc.blocks.begin() + editor.caret.block + 1, std::make_shared<RichBlock>());
    editor.caret = richPos(editor.caret.block + 1, 0);
  }
  const int32_t index = addRichLink(doc, {src, "", true, alt});
  RichText& text = textAt(doc, editor.caret);
  // The image is a single character whose link index leads to its address and alternative text, so
  // the caret moves on by one.
  text.insert(text.begin() + std::clamp<int32_t>(editor.caret.offset, 0, static_cast<int32_t>(text.size())), RichChar{0xFFFC, 0, index});
  editor.caret.offset += 1;
  editor.anchor = editor.caret;
  commitEdit(editor);
}

}  // namespace mirsel
