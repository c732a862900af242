// Block formatting commands: list kind, list nesting, block quotes, the tick of a task item, and
// placing a horizontal line, a table or an empty paragraph between blocks.
#pragma once

#include <cstdint>

#include "help/richeditor.h"

namespace mirsel {

// Makes the selected blocks items of that kind, or takes them out of the list when all of them
// already are.
void setListKind(RichEditor& editor, ListKind kind);
void outdentBlocks(RichEditor& editor);
// Does nothing (and records nothing) when canIndent is false.
void indentBlocks(RichEditor& editor);
void toggleQuote(RichEditor& editor);
// Does nothing (and records nothing) unless the block is a task item.
void toggleTaskChecked(RichEditor& editor, int32_t blockIndex);
// Places a new horizontal line or table at the caret, splitting or replacing the caret's paragraph
// and keeping a text block after it. Records no undo step and does not commit: the callers do.
void insertBlockAtCaret(RichEditor& editor, RichBlockRef block);
void insertHorizontalLine(RichEditor& editor);
// An empty paragraph at the index (clamped to the blocks), with the caret in it.
void insertParagraphAt(RichEditor& editor, int32_t index);
// Code, horizontal lines, tables and HTML blocks: drawn in a frame, clicked between.
bool isFramedBlock(const RichBlock& block);

}  // namespace mirsel
