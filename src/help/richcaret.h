// Moving the caret and shaping the selection of a rich-text editor, the selection as clipboard text
// (plain or Markdown) or as a document of its own, and undo and redo.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "help/richeditor.h"

namespace mirsel {

// Clamped; extend keeps the anchor. Ends the typing style and the current typing or deleting step.
void placeCaret(RichEditor& editor, const RichPos& position, bool extend);
RichPos positionBefore(const RichDoc& doc, const RichPos& p);
RichPos positionAfter(const RichDoc& doc, const RichPos& p);
RichPos previousWordStart(const RichDoc& doc, const RichPos& p);
RichPos nextWordStart(const RichDoc& doc, const RichPos& p);
// The word (or the single other character) a double click at the position selects, as offsets.
std::pair<int32_t, int32_t> wordRangeAt(const RichEditor& editor, const RichPos& p);
// Letters, the digits 0 to 9 and the underscore.
bool isWordRune(int32_t codePoint);
void selectAll(RichEditor& editor);
RichPos documentEnd(const RichDoc& doc);
std::string selectionPlainText(const RichEditor& editor);
std::string selectionMarkdown(const RichEditor& editor);
RichDocRef extractSelection(const RichEditor& editor, const RichPos& start, const RichPos& end);
void undoEdit(RichEditor& editor);
void redoEdit(RichEditor& editor);

}  // namespace mirsel
