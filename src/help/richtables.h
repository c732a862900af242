// Table editing: creating a table at the caret, adding and deleting rows and columns around the
// caret's cell, column alignment, and moving from cell to cell. Every command but insertTable does
// nothing at all (no undo step) when the caret is not in a table.
#pragma once

#include <cstdint>

#include "help/richeditor.h"

namespace mirsel {

// The caret's block when it is a table, else null.
RichBlock* tableAtCaret(const RichEditor& editor);
void insertTable(RichEditor& editor, int32_t rows, int32_t columns);
// "+ Row above" on the header row inserts the row under it: nothing goes above the header.
void insertTableRow(RichEditor& editor, bool below);
void insertTableColumn(RichEditor& editor, bool right);
// Deleting the last row or the last column deletes the table.
void deleteTableRow(RichEditor& editor);
void deleteTableColumn(RichEditor& editor);
void setColumnAlign(RichEditor& editor, CellAlign align);
// Tab and Shift+Tab: forwards past the last cell adds a row; backwards stops at the first cell.
void nextTableCell(RichEditor& editor, bool backwards);

}  // namespace mirsel
