// Table editing commands.
#include "help/richtables.h"

#include <algorithm>
#include <memory>

#include "help/richblocks.h"
#include "help/richinline.h"

namespace mirsel {
namespace {

// Removes the table block under the caret and puts the caret where the table was.
void tblRemoveTable(RichEditor& editor) {
  // Needs the caret in a table and an undo step already recorded; it commits itself, so callers
  // return straight after it. The caret takes the block that moved up into the gap, or the new
  // last block: with a table at index 2 of 3 blocks, n is 2 and the caret goes to block 1.
  RichDoc& doc = *editor.doc;
  const int32_t index = editor.caret.block;
  doc.blocks.erase(doc.blocks.begin() + index);
  const int32_t n = static_cast<int32_t>(doc.blocks.size());
  editor.caret = editor.anchor = richPos(std::min(index, n >= 2 ? n - 1 : 0), 0);
  commitEdit(editor);
}

int32_t tblRowCount(const RichBlock& t) { return static_cast<int32_t>(t.rows.size()); }

// A row outside the table counts as 0 cells, so the width of row 0 can be asked even of a table
// without rows.
int32_t tblCellCount(const RichBlock& t, int32_t row) {
  return row >= 0 && row < tblRowCount(t) ? static_cast<int32_t>(t.rows[static_cast<size_t>(row)].size()) : 0;
}

}  // namespace

// The pointer is not an owner: it refers to the block held by the document, and edits through it
// change the document.
RichBlock* tableAtCaret(const RichEditor& editor) {
  const RichDoc& doc = *editor.doc;
  if (editor.caret.block < 0 || static_cast<size_t>(editor.caret.block) >= doc.blocks.size()) return nullptr;
  RichBlock* b = doc.blocks[static_cast<size_t>(editor.caret.block)].get();
  return b->kind == BlockKind::table ? b : nullptr;
}

void insertTable(RichEditor& editor, int32_t rows, int32_t columns) {
  recordUndo(editor, RichEditKind::ekOther);
  if (hasSelection(editor)) deleteRange(editor, selectionStart(editor), selectionEnd(editor));
  auto table = std::make_shared<RichBlock>();
  table->kind = BlockKind::table;
  // Sizes below 1 are raised to 1, so the caret set below has a cell to stand in; 0 by 0 gives one
  // cell.
  table->rows.assign(static_cast<size_t>(std::max(rows, 1)), std::vector<RichText>(static_cast<size_t>(std::max(columns, 1))));
  insertBlockAtCaret(editor, table);
  // Relies on insertBlockAtCaret leaving the caret on the new table's block.
  editor.caret = editor.anchor = richPos(editor.caret.block, 0, 0, 0);
  commitEdit(editor);
  resetPendingStyle(editor);
}

void insertTableRow(RichEditor& editor, bool below) {
  RichBlock* t = tableAtCaret(editor);
  if (!t) return;
  recordUndo(editor, RichEditKind::ekOther);
  // Fetched again so that no block pointer taken before recordUndo is used after it.
  t = tableAtCaret(editor);
  const int32_t row = std::clamp(editor.caret.row, 0, tblRowCount(*t) - 1);
  // On row 0 "above" gives 1, the same place as "below"; on row 2 above gives 2 and below gives 3.
  // The new row is as wide as row 0.
  const int32_t at = below ? row + 1 : std::max(row, 1);
  t->rows.insert(t->rows.begin() + std::min(at, tblRowCount(*t)), std::vector<RichText>(static_cast<size_t>(tblCellCount(*t, 0))));
  editor.caret = editor.anchor = richPos(editor.caret.block, 0, at, editor.caret.col);
  commitEdit(editor);
}

void insertTableColumn(RichEditor& editor, bool right) {
  RichBlock* t = tableAtCaret(editor);
  if (!t) return;
  recordUndo(editor, RichEditKind::ekOther);
  t = tableAtCaret(editor);
  const int32_t c = std::max(editor.caret.col, 0) + (right ? 1 : 0);
  // A row shorter than the others gets its new cell at its end.
  for (auto& row : t->rows) row.insert(row.begin() + std::min<int32_t>(c, static_cast<int32_t>(row.size())), RichText{});
  // Alignments are kept by column index, so the new entry goes in at the same place to keep later
  // columns with their own alignment.
  t->aligns.insert(t->aligns.begin() + std::min<int32_t>(c, static_cast<int32_t>(t->aligns.size())), caNone);
  editor.caret = editor.anchor = richPos(editor.caret.block, 0, editor.caret.row, c);
  commitEdit(editor);
}

void deleteTableRow(RichEditor& editor) {
  RichBlock* t = tableAtCaret(editor);
  if (!t) return;
  recordUndo(editor, RichEditKind::ekOther);
  t = tableAtCaret(editor);
  if (tblRowCount(*t) <= 1) {
    tblRemoveTable(editor);
    return;
  }
  // When a row follows the deleted one, it moves up under the caret, whose row number is
  // unchanged.
  const int32_t row = std::clamp(editor.caret.row, 0, tblRowCount(*t) - 1);
  t->rows.erase(t->rows.begin() + row);
  editor.caret.offset = 0;
  editor.anchor = editor.caret;
  commitEdit(editor);
}

void deleteTableColumn(RichEditor& editor) {
  RichBlock* t = tableAtCaret(editor);
  if (!t) return;
  recordUndo(editor, RichEditKind::ekOther);
  t = tableAtCaret(editor);
  if (tblCellCount(*t, 0) <= 1) {
    tblRemoveTable(editor);
    return;
  }
  const int32_t c = std::max(editor.caret.col, 0);
  // Rows too short to have this column are left alone, and the alignment list below is checked in
  // the same way.
  for (auto& row : t->rows)
    if (c < static_cast<int32_t>(row.size())) row.erase(row.begin() + c);
  if (c < static_cast<int32_t>(t->aligns.size())) t->aligns.erase(t->aligns.begin() + c);
  editor.caret.offset = 0;
  editor.anchor = editor.caret;
  commitEdit(editor);
}

void setColumnAlign(RichEditor& editor, CellAlign align) {
  RichBlock* t = tableAtCaret(editor);
  if (!t) return;
  recordUndo(editor, RichEditKind::ekOther);
  t = tableAtCaret(editor);
  const size_t c = static_cast<size_t>(std::max(editor.caret.col, 0));
  // The list may be shorter than the table is wide: with one entry and the caret in column 2 it
  // grows to three, the middle one caNone.
  if (t->aligns.size() <= c) t->aligns.resize(c + 1, caNone);
  t->aligns[c] = align;
  commitEdit(editor);
}

void nextTableCell(RichEditor& editor, bool backwards) {
  RichBlock* t = tableAtCaret(editor);
  if (!t) return;
  int32_t row = std::clamp(editor.caret.row, 0, tblRowCount(*t) - 1);
  int32_t col = std::clamp(editor.caret.col, 0, std::max(tblCellCount(*t, row) - 1, 0));
  if (backwards) {
    if (col > 0) {
      col -= 1;
    } else if (row > 0) {
      row -= 1;
      col = std::max(tblCellCount(*t, row) - 1, 0);
    }
  } else if (col + 1 < tblCellCount(*t, row)) {
    col += 1;
  } else if (row + 1 < tblRowCount(*t)) {
    row += 1;
    col = 0;
  } else {
    // insertTableRow works from the caret, so the clamped row is stored first. It also records the
    // undo step and commits, which plain moves do not need. From the last cell of a table of 2
    // rows it returns with the caret in row 2, and column 0 is chosen here.
    editor.caret.row = row;
    insertTableRow(editor, true);
    row = editor.caret.row;
    col = 0;
  }
  const RichPos target = richPos(editor.caret.block, 0, row, col);
  // The first position only names the cell; the caret then goes to the end of that cell's text.
  editor.caret = editor.anchor = richPos(target.block, textLenAt(*editor.doc, target), row, col);
  resetPendingStyle(editor);
}

}  // namespace mirsel
