// Runs the rich-text editing commands from the fuzzer's bytes. The first byte gives the length (in
// units of four bytes) of the Markdown the document is read from; every following pair of bytes is
// one command and its argument. After each command the editor must hold a normalised document with
// at least one block, a caret and an anchor in place, links that index the link table, and
// rectangular tables; undo and redo must keep those too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "help/richblocks.h"
#include "help/richcaret.h"
#include "help/richeditor.h"
#include "help/richinline.h"
#include "help/richmarkdown.h"
#include "help/richpaste.h"
#include "help/richtables.h"
#include "help/richtyping.h"

namespace {

using namespace mirsel;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The upper bound is inclusive: with two links in the table, 0, 1 and 2 pass and 3 traps, so a
// link number is not a plain index into links.
void checkText(const RichDoc& doc, const RichText& text) {
  for (const RichChar& c : text) check(c.link >= 0 && static_cast<size_t>(c.link) <= doc.links.size());
}

void checkEditor(const RichEditor& e) {
  const RichDoc& doc = *e.doc;
  check(!doc.blocks.empty());
  // clampPos gives a valid position back unchanged, so equality proves that the caret and anchor
  // are in place.
  check(clampPos(doc, e.caret) == e.caret && clampPos(doc, e.anchor) == e.anchor);
  const std::string written = richDocToMarkdown(doc);
  // normalizeDoc works in place, so it runs on a clone and leaves the editor as the command left
  // it. The comparison is of Markdown, so a difference that Markdown does not show passes.
  const RichDocRef normal = cloneRichDoc(doc);
  normalizeDoc(*normal);
  check(richDocToMarkdown(*normal) == written);
  for (const RichBlockRef& b : doc.blocks) {
    checkText(doc, b->text);
    if (b->kind != BlockKind::table) continue;
    check(!b->rows.empty() && !b->aligns.empty());
    for (const auto& row : b->rows) {
      check(row.size() == b->aligns.size());
      for (const RichText& cell : row) checkText(doc, cell);
    }
  }
}

// Needs at least one block, or the modulo divides by zero; checkEditor has made sure of that
// before each command. The first clamp settles on an existing block and cell, the second fits the
// offset to the text there. With four blocks, 90 asks for block 2, row 1, column 1, offset 6.
RichPos posFrom(const RichDoc& doc, uint8_t a) {
  RichPos p = clampPos(doc, richPos(a % static_cast<int32_t>(doc.blocks.size()), 0, (a >> 4) & 3, (a >> 6) & 3));
  p.offset = a % 7;
  return clampPos(doc, p);
}

void runCommand(RichEditor& e, uint8_t op, uint8_t arg) {
  static const char* const kTexts[] = {"a", "b c", "\n", "\r\n", "*", "\xC3\xA9", "|", "`"};
  // The explicit length keeps the bytes after the NUL, which would otherwise end the string.
  static const std::string kPastes[] = {"x **y** ", "a\n\nb", "```\nc\n```", "| p | q |\n| - | - |\n| r |", std::string("n\0\xff\rm", 5), "- [x] t\n> q", " \r\n "};
  switch (op % 32) {
    case 0: e.caret = e.anchor = posFrom(*e.doc, arg); resetPendingStyle(e); break;
    // The anchor stays behind, so this makes or changes a selection, where case 0 collapses it.
    case 1: e.caret = posFrom(*e.doc, arg); resetPendingStyle(e); break;
    case 2: toggleStyle(e, arg % 4); break;
    case 3: typeText(e, kTexts[arg % 8]); break;
    case 4: applyLink(e, arg % 3 ? "u" : "", arg % 2 ? "t" : ""); break;
    case 5: (void)linkAtCaret(e); resetPendingStyle(e); break;
    case 6: setListKind(e, static_cast<ListKind>(arg % 3)); break;
    case 7: indentBlocks(e); break;
    case 8: outdentBlocks(e); break;
    case 9: toggleQuote(e); break;
    case 10: toggleTaskChecked(e, arg % 8); break;
    case 11: insertHorizontalLine(e); break;
    // The argument runs from -1 to 7, so it also asks for places before the first block and beyond
    // the last one of a short document.
    case 12: insertParagraphAt(e, static_cast<int32_t>(arg % 9) - 1); break;
    // Each size runs from 0 to 3, so empty tables are asked for too, yet checkEditor accepts no
    // table without rows or columns.
    case 13: insertTable(e, arg % 4, (arg >> 2) % 4); break;
    case 14: insertTableRow(e, arg & 1); break;
    case 15: insertTableColumn(e, arg & 1); break;
    case 16: deleteTableRow(e); break;
    case 17: deleteTableColumn(e); break;
    case 18: setColumnAlign(e, static_cast<CellAlign>(arg % 4)); break;
    case 19: nextTableCell(e, arg & 1); break;
    case 20: setBlockStyle(e, static_cast<BlockStyle>(arg % 8)); break;
    case 21: insertImage(e, "p.png", arg & 1 ? "alt" : ""); break;
    case 22:
      // The undo state has to be recorded while the selected text is still there.
      recordUndo(e, RichEditKind::ekDeleting);
      deleteRange(e, selectionStart(e), selectionEnd(e));
      commitEdit(e);
      break;
    case 23: undoEdit(e); break;
    case 24: redoEdit(e); break;
    case 26: splitBlock(e); break;
    case 27: arg & 1 ? deleteBackward(e) : deleteForward(e); break;
    case 28: pasteMarkdown(e, kPastes[arg % 7]); break;
    case 29: {
      static RichPos (*const kMoves[])(const RichDoc&, const RichPos&) = {positionBefore, positionAfter, previousWordStart, nextWordStart};
      // The low two bits pick the move and the next one keeps the anchor: 5 selects on to the
      // following position.
      placeCaret(e, kMoves[arg % 4](*e.doc, e.caret), arg & 4);
      break;
    }
    case 30: {
      const auto [a, z] = wordRangeAt(e, e.caret);
      // The first call drops the old selection at the word's start, the second extends it to the
      // end; row and column are carried over to stay in the same table cell.
      placeCaret(e, richPos(e.caret.block, a, e.caret.row, e.caret.col), false);
      placeCaret(e, richPos(e.caret.block, z, e.caret.row, e.caret.col), true);
      (void)selectionPlainText(e);
      (void)markdownToRichDoc(selectionMarkdown(e));
      break;
    }
    case 31: arg & 1 ? selectAll(e) : (void)deleteSelectedText(e); break;
    // Only 25 lands here. The product wraps to a byte, so 100 gives 188 for the caret.
    default: e.anchor = posFrom(*e.doc, arg); e.caret = posFrom(*e.doc, static_cast<uint8_t>(arg * 7)); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Capped at what is left: a first byte of 3 asks for 12 bytes, but an input of 10 gives 9 and no
  // commands.
  const size_t docLen = std::min<size_t>(static_cast<size_t>(data[0]) * 4, size - 1);
  const std::string_view markdown(reinterpret_cast<const char*>(data + 1), docLen);
  RichEditorRef editor = newRichEditor(markdown);
  checkEditor(*editor);
  // A last byte without a partner is ignored.
  for (size_t i = 1 + docLen; i + 1 < size; i += 2) {
    runCommand(*editor, data[i], data[i + 1]);
    checkEditor(*editor);
  }
  return 0;
}
