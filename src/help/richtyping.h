// Text entry in the rich-text editor: typing, Enter, Backspace, Delete and deleting a selection.
// Each command records its own undo step (a burst of typing or of single deletions is one step)
// and commits; none raises on any text.
#pragma once

#include <string_view>

#include "help/richeditor.h"

namespace mirsel {

// Typing: the text goes in with the typing style and the link the caret continues; a selection is
// replaced. A single typed space or delimiter may turn typed Markdown into formatting.
void typeText(RichEditor& editor, std::string_view text);
void insertLineBreak(RichEditor& editor);
// Enter: splits the block, continues or leaves lists and quotes, leaves code on an empty last line
// and turns a typed fence or rule into its block.
void splitBlock(RichEditor& editor);
void deleteBackward(RichEditor& editor);
void deleteForward(RichEditor& editor);
// False (and nothing recorded) when there is no selection.
bool deleteSelectedText(RichEditor& editor);

}  // namespace mirsel
