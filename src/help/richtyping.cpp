// Typing, Enter, Backspace and Delete.
#include "help/richtyping.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "help/richinline.h"
#include "help/richmarkdown.h"
#include "help/richshortcuts.h"

namespace mirsel {
namespace {

// An index out of range throws, so callers clamp the caret or check the neighbour first. Blocks
// are held by pointer, so the reference survives inserting other blocks but not erasing this one
// from the document.
RichBlock& typBlock(RichDoc& doc, int32_t index) { return *doc.blocks.at(static_cast<size_t>(index)); }

// Tells a block that is empty from one, such as a table, whose content is not in its text.
bool typIsText(const RichBlock& b) { return b.kind == BlockKind::paragraph || b.kind == BlockKind::heading || isCodeBlock(b); }

RichText typStripped(const RichText& t) {
  // Two indices close in from both ends; text of nothing but white space makes them meet and gives
  // an empty result.
  size_t a = 0, b = t.size();
  while (a < b && isWriterSpace(t[a].rune)) ++a;
  while (b > a && isWriterSpace(t[b - 1].rune)) --b;
  return RichText(t.begin() + static_cast<long>(a), t.begin() + static_cast<long>(b));
}

// An empty paragraph after a block, in its quotes and as a later part of its list items.
RichBlockRef typParagraphAfter(const RichBlock& b) {
  auto p = std::make_shared<RichBlock>();
  p->quoteDepth = b.quoteDepth;
  p->items = b.items;
  for (ListLevel& l : p->items) l.continued = true;
  return p;
}

void typInsertBlock(RichDoc& doc, int32_t index, RichBlockRef block) {
  doc.blocks.insert(doc.blocks.begin() + std::clamp<int32_t>(index, 0, static_cast<int32_t>(doc.blocks.size())), std::move(block));
}

// "```lang" typed on a paragraph becomes a code block; "---", "***" or "___" a horizontal line.
bool typFenceOrRule(RichEditor& editor, RichBlock& b, int32_t i) {
  RichDoc& doc = *editor.doc;
  const RichText& t = b.text;
  // A later backtick rules out a fence, so "```a```" stays text, while "```cpp " gives a code
  // block with the language "cpp".
  if (t.size() >= 3 && t[0].rune == '`' && t[1].rune == '`' && t[2].rune == '`' &&
      std::none_of(t.begin() + 3, t.end(), [](const RichChar& c) { return c.rune == '`'; })) {
    b.lang = richCharsToText(typStripped(RichText(t.begin() + 3, t.end())));
    b.kind = BlockKind::code;
    b.text.clear();
    editor.caret = richPos(i, 0);
    return true;
  }
  // The whole paragraph must match: " --- " becomes a line, "----" does not.
  const std::string s = richCharsToText(typStripped(t));
  static constexpr std::array<std::string_view, 3> kTypRules{"---", "***", "___"};
  if (std::find(kTypRules.begin(), kTypRules.end(), s) == kTypRules.end()) return false;
  b.kind = BlockKind::rule;
  b.text.clear();
  // A line has no text to type in, so a paragraph follows it for the caret.
  typInsertBlock(doc, i + 1, typParagraphAfter(b));
  editor.caret = richPos(i + 1, 0);
  return true;
}

// Enter on an empty paragraph leaves its innermost list level, or else one quote.
bool typLeaveStructure(RichBlock& b) {
  if (!b.items.empty()) {
    b.items.pop_back();
    // The paragraph becomes a new item of the level outside. From two levels deep, one Enter gives
    // an outer item, the next leaves the list, and later ones take off the quotes.
    if (!b.items.empty()) b.items.back().continued = false;
    return true;
  }
  if (b.quoteDepth >= 1) {
    b.quoteDepth -= 1;
    return true;
  }
  return false;
}

void typSplitText(RichEditor& editor, RichBlock& b, int32_t i, int32_t o) {
  RichDoc& doc = *editor.doc;
  const int32_t n = static_cast<int32_t>(b.text.size());
  o = std::clamp(o, 0, n);
  auto next = std::make_shared<RichBlock>();
  // A heading cut in its middle gives two headings; Enter at its end goes on with a plain
  // paragraph.
  next->kind = b.kind == BlockKind::heading && o < n ? BlockKind::heading : BlockKind::paragraph;
  next->level = b.level;
  next->quoteDepth = b.quoteDepth;
  next->items = b.items;
  if (!next->items.empty()) {
    ListLevel& inner = next->items.back();
    const bool wasContinued = inner.continued;
    // A new item does not inherit the tick or the start value. The continued flag is kept, so
    // splitting a later part of an item gives another later part, not a new item.
    inner.checked = false;
    inner.start = 0;
    inner.continued = wasContinued;
  }
  // The tail must be copied before the next line cuts it off.
  next->text.assign(b.text.begin() + o, b.text.end());
  b.text.resize(static_cast<size_t>(o));
  // Enter at the start of a heading puts an empty paragraph above it: the heading kind moves down
  // with the text.
  if (o == 0 && b.kind == BlockKind::heading) {
    next->kind = BlockKind::heading;
    b.kind = BlockKind::paragraph;
  }
  typInsertBlock(doc, i + 1, std::move(next));
  editor.caret = richPos(i + 1, 0);
}

// The end of a table's last cell.
RichPos typTableEnd(const RichDoc& doc, int32_t index) {
  const RichBlock& t = *doc.blocks.at(static_cast<size_t>(index));
  if (t.rows.empty() || t.rows.back().empty()) return richPos(index, 0);
  // For 2 rows of 3 cells with "ab" in the last one, the position is offset 2, row 1, column 2.
  const int32_t r = static_cast<int32_t>(t.rows.size()) - 1, c = static_cast<int32_t>(t.rows.back().size()) - 1;
  return richPos(index, static_cast<int32_t>(t.rows.back().back().size()), r, c);
}

void typAppendText(RichBlock& to, const RichText& from) {
  const bool code = isCodeBlock(to);
  for (RichChar c : from) {
    // Text joined to a code block loses its styles and links. The source must not be the target's
    // own text, as appending could move it during the loop.
    if (code) c.style = 0, c.link = 0;
    to.text.push_back(c);
  }
}

// Backspace at the start of a block that is not a table cell.
void typJoinBackward(RichEditor& editor, RichBlock& b, int32_t i) {
  RichDoc& doc = *editor.doc;
  // Each Backspace takes off one layer: first list levels, then quotes, and only then is the block
  // joined to the one before.
  if (!b.items.empty()) {
    const bool wasContinued = b.items.back().continued;
    b.items.pop_back();
    // An item that loses its marker becomes a later part of the item around it, where
    // typLeaveStructure would start a new item instead.
    if (!wasContinued && !b.items.empty()) b.items.back().continued = true;
    return;
  }
  if (b.quoteDepth > 0) {
    b.quoteDepth -= 1;
    return;
  }
  if (i == 0) return;
  RichBlock& p = typBlock(doc, i - 1);
  if (p.kind == BlockKind::table) {
    const RichPos end = typTableEnd(doc, i - 1);
    // Text is not merged into a cell: a block with text stays, and only an empty one is removed.
    if (typIsText(b) && b.text.empty()) doc.blocks.erase(doc.blocks.begin() + i);
    editor.caret = end;
  } else if (p.kind == BlockKind::rule) {
    doc.blocks.erase(doc.blocks.begin() + (i - 1));
    editor.caret = richPos(i - 1, 0);
  } else {
    // The length before joining is where the two texts meet: "ab" and "cd" give "abcd" with the
    // caret at 2.
    const int32_t former = static_cast<int32_t>(p.text.size());
    const RichText moved = b.text;
    typAppendText(p, moved);
    doc.blocks.erase(doc.blocks.begin() + i);
    editor.caret = richPos(i - 1, former);
  }
}

}  // namespace

void typeText(RichEditor& editor, std::string_view text) {
  // Leaves before recordUndo, so empty text makes no undo step and keeps the selection.
  if (text.empty()) return;
  if (!hasSelection(editor)) {
    recordUndo(editor, RichEditKind::ekTyping);
  } else {
    recordUndo(editor, RichEditKind::ekOther);
    deleteRange(editor, selectionStart(editor), selectionEnd(editor));
    // Replacing a selection starts its own step; marking it as typing lets the characters that
    // follow belong to it.
    editor.lastEdit = RichEditKind::ekTyping;
  }
  editor.caret = clampPos(*editor.doc, editor.caret);
  const int32_t link = continuingLinkAt(editor, editor.caret);
  // A pending style chosen for the next text wins over the style found at the caret.
  const uint8_t style = editor.hasPendingStyle ? editor.pendingStyle : styleAt(editor, editor.caret).style;
  insertText(editor, text, style, link);
  // Runs for one typed character only, so longer text ending in a delimiter is left as it is. It
  // must come before commitEdit, since the shortcut does not commit.
  if (text.size() == 1 && std::string_view(" *`~_").find(text[0]) != std::string_view::npos) applyMarkdownShortcuts(editor);
  commitEdit(editor);
}

// The newline stays inside the block, unlike Enter in a paragraph, and counts as typing for undo.
void insertLineBreak(RichEditor& editor) { typeText(editor, "\n"); }

void splitBlock(RichEditor& editor) {
  recordUndo(editor, RichEditKind::ekOther);
  if (hasSelection(editor)) deleteRange(editor, selectionStart(editor), selectionEnd(editor));
  RichDoc& doc = *editor.doc;
  editor.caret = clampPos(doc, editor.caret);
  const int32_t i = editor.caret.block, o = editor.caret.offset;
  RichBlock& b = typBlock(doc, i);
  const int32_t n = static_cast<int32_t>(b.text.size());
  switch (b.kind) {
    case BlockKind::code:
    case BlockKind::html:
      // With "a" and a newline before the caret at the end, Enter drops that newline and goes on
      // in a paragraph after the block; elsewhere it inserts a newline.
      if (o == n && n > 0 && b.text.back().rune == 10) {
        b.text.pop_back();
        typInsertBlock(doc, i + 1, typParagraphAfter(b));
        editor.caret = richPos(i + 1, 0);
      } else {
        b.text.insert(b.text.begin() + o, RichChar{10, 0, 0});
        editor.caret.offset = o + 1;
      }
      break;
    case BlockKind::rule:
      typInsertBlock(doc, i + 1, typParagraphAfter(b));
      editor.caret = richPos(i + 1, 0);
      break;
    case BlockKind::table:
      // Only the last row grows the table, by a row as wide as the first, with the caret in the
      // same column; in other rows Enter adds nothing.
      if (!b.rows.empty() && editor.caret.row == static_cast<int32_t>(b.rows.size()) - 1) {
        b.rows.push_back(std::vector<RichText>(b.rows[0].size()));
        editor.caret = richPos(i, 0, editor.caret.row + 1, editor.caret.col);
      }
      break;
    default:
      // Order matters: a fence or line is tried first, then an empty paragraph leaves its list or
      // quote, and what remains is split.
      if (b.kind == BlockKind::paragraph && o == n && typFenceOrRule(editor, b, i)) break;
      if (b.kind == BlockKind::paragraph && n == 0 && typLeaveStructure(b)) break;
      typSplitText(editor, b, i, o);
      break;
  }
  // The helpers move only the caret, so the selection is collapsed here for all cases.
  editor.anchor = editor.caret;
  commitEdit(editor);
  resetPendingStyle(editor);
}

void deleteBackward(RichEditor& editor) {
  if (hasSelection(editor)) {
    deleteSelectedText(editor);
    return;
  }
  RichDoc& doc = *editor.doc;
  editor.caret = clampPos(doc, editor.caret);
  const int32_t o = editor.caret.offset;
  if (o >= 1 && hasTextAt(doc, editor.caret)) {
    recordUndo(editor, RichEditKind::ekDeleting);
    RichText& t = textAt(doc, editor.caret);
    t.erase(t.begin() + (o - 1));
    editor.caret.offset = o - 1;
    editor.anchor = editor.caret;
    commitEdit(editor);
    resetPendingStyle(editor);
    // Forgetting the typing style would also end the step; a run of Backspaces stays one step.
    editor.lastEdit = RichEditKind::ekDeleting;
    return;
  }
  recordUndo(editor, RichEditKind::ekOther);
  const int32_t i = editor.caret.block;
  RichBlock& b = typBlock(doc, i);
  // At the start of a heading the first Backspace only makes it a paragraph; joining takes another
  // one.
  if (b.kind == BlockKind::heading) {
    b.kind = BlockKind::paragraph;
  } else if (isCodeBlock(b) && b.text.empty()) {
    b.kind = BlockKind::paragraph;
  } else if (b.kind == BlockKind::table) {
    const RichPos p = editor.caret;
    // Cells are not joined: the caret steps to the end of the cell before, so from row 1, column 0
    // of a table 3 wide it goes to row 0, column 2. The text is unchanged, so there is no commit.
    if (p.col > 0) editor.caret = richPos(i, textLenAt(doc, richPos(i, 0, p.row, p.col - 1)), p.row, p.col - 1);
    else if (p.row > 0) {
      const int32_t c = static_cast<int32_t>(b.rows[static_cast<size_t>(p.row - 1)].size()) - 1;
      editor.caret = richPos(i, textLenAt(doc, richPos(i, 0, p.row - 1, c)), p.row - 1, std::max(c, 0));
    } else editor.caret.offset = textLenAt(doc, p);
    editor.anchor = editor.caret;
    resetPendingStyle(editor);
    return;
  } else {
    typJoinBackward(editor, b, i);
  }
  editor.anchor = editor.caret;
  commitEdit(editor);
  resetPendingStyle(editor);
}

void deleteForward(RichEditor& editor) {
  if (hasSelection(editor)) {
    deleteSelectedText(editor);
    return;
  }
  RichDoc& doc = *editor.doc;
  editor.caret = clampPos(doc, editor.caret);
  const int32_t i = editor.caret.block, o = editor.caret.offset;
  if (hasTextAt(doc, editor.caret) && o < textLenAt(doc, editor.caret)) {
    recordUndo(editor, RichEditKind::ekDeleting);
    RichText& t = textAt(doc, editor.caret);
    t.erase(t.begin() + o);
    commitEdit(editor);
    return;
  }
  RichBlock& b = typBlock(doc, i);
  // The caret keeps its block index, which then belongs to the block that followed the line.
  if (b.kind == BlockKind::rule) {
    recordUndo(editor, RichEditKind::ekOther);
    doc.blocks.erase(doc.blocks.begin() + i);
    commitEdit(editor);
    resetPendingStyle(editor);
    return;
  }
  // Returns before recordUndo, so Delete at the end of a cell or of the last block leaves no undo
  // step.
  if (b.kind == BlockKind::table || i + 1 >= static_cast<int32_t>(doc.blocks.size())) return;
  recordUndo(editor, RichEditKind::ekOther);
  RichBlock& q = typBlock(doc, i + 1);
  if (q.kind == BlockKind::table) {
    if (b.text.empty()) {
      doc.blocks.erase(doc.blocks.begin() + i);
      // The table has moved up to index i, so the caret now stands in it.
      editor.caret = richPos(i, 0);
    }
  } else if (q.kind == BlockKind::rule) {
    doc.blocks.erase(doc.blocks.begin() + (i + 1));
  } else {
    // The following block gives up only its text; its kind, quotes and list levels go with it. The
    // caret stays where the two texts meet.
    const RichText moved = q.text;
    typAppendText(b, moved);
    doc.blocks.erase(doc.blocks.begin() + (i + 1));
  }
  editor.anchor = editor.caret;
  commitEdit(editor);
}

bool deleteSelectedText(RichEditor& editor) {
  if (!hasSelection(editor)) return false;
  // Records and commits a step of its own; typeText and splitBlock call deleteRange directly so
  // that the removal shares their step.
  recordUndo(editor, RichEditKind::ekOther);
  deleteRange(editor, selectionStart(editor), selectionEnd(editor));
  commitEdit(editor);
  resetPendingStyle(editor);
  return true;
}

}  // namespace mirsel
