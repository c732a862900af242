// Markdown typed into the rich-text editor becomes formatting: a block marker and a space at the
// start of a paragraph, or a run of text closed by its emphasis, strikethrough or code delimiter.
#pragma once

#include "help/richeditor.h"

namespace mirsel {

// Looks at the text before the caret and applies at most one shortcut. Records no undo step and
// does not commit: typing does, so that a shortcut belongs to its typing step.
void applyMarkdownShortcuts(RichEditor& editor);

}  // namespace mirsel
