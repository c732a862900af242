// Character-level editing commands: inserting styled text at the caret, switching bold, italic,
// strikethrough and inline code, the typing style a collapsed caret carries, and links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "help/richeditor.h"

namespace mirsel {

// The half-open range [start, end) of the link under the caret in the caret's text; -1, -1 when
// the caret is on no link.
struct LinkRange {
  RichPos pos;
  int32_t start = -1;
  int32_t end = -1;
};

// Inserts the UTF-8 text at the caret (CR dropped, LF a space in a table cell, code text unstyled
// and unlinked); on a horizontal line the text goes into a new paragraph after it. Records no undo
// step and does not commit: the callers do.
void insertText(RichEditor& editor, std::string_view text, uint8_t style, int32_t link);

// bit: 0 bold, 1 italic, 2 strikethrough, 3 inline code. At a collapsed caret it flips the typing
// style only; over a selection it sets the bit everywhere, or clears it where it was on everywhere.
void toggleStyle(RichEditor& editor, int bit);

// Forgets the typing style: it becomes the style at the caret again.
void resetPendingStyle(RichEditor& editor);

LinkRange linkRangeAt(const RichEditor& editor);
// A copy of the link under the caret, or an empty link.
RichLink linkAtCaret(const RichEditor& editor);
// Sets, changes (url not empty) or removes (url empty) the link under the caret or over the
// selection; at a caret outside any link it inserts the address as linked text.
void applyLink(RichEditor& editor, const std::string& url, const std::string& title);
// The link a character typed at the position carries: only strictly inside a text link.
int32_t continuingLinkAt(const RichEditor& editor, const RichPos& p);

}  // namespace mirsel
