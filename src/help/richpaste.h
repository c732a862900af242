// Pasting clipboard text into the rich-text editor: plain characters into code and table cells,
// Markdown merged into the caret's block everywhere else. One undo step; any bytes paste.
#pragma once

#include <string_view>

#include "help/richeditor.h"

namespace mirsel {

// Replaces the selection, if any, by the pasted text and leaves the caret right after it.
void pasteMarkdown(RichEditor& editor, std::string_view text);

}  // namespace mirsel
