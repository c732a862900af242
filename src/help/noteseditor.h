// The Project Notes' text area: an immediate-mode widget that shows the current notes editor (the
// formatted one or the Markdown source) laid out for the screen, scrolls it, and turns pointer,
// keys, typed text and the context menu into editing commands. The formatting the keys ask for
// (bold, italic, strikethrough, inline code, link) goes back to the window's command runner.
#pragma once

#include <cstdint>

#include "geometry/types.h"
#include "help/richeditor.h"
#include "help/richlayout.h"

namespace mirsel {

struct AppContext;
struct UiContext;

// Draws and runs the text area in the rectangle for one frame.
void drawNotesEditor(AppContext& app, const Rect& area);

struct NotesKeys {
  uint8_t command = 0;  // 0, or in the formatted view 2 bold, 3 italic, 4 strikethrough, 5 code, 6 link
  bool reveal = false;  // the caret should be scrolled into view
};
// Consumes this frame's key presses and typed text for the focused text area.
NotesKeys handleNotesKeys(AppContext& app, RichEditor& editor, const LaidOut& laid, double pageHeight);

// Tells the window's text input (input methods, on-screen keyboards) the text around the caret.
void requestNotesTextInput(UiContext& ui, const RichEditor& editor, const Rect& caretRect);

// The selection to the clipboard: plain text in the source view, else Markdown.
void copyNotesSelection(AppContext& app, const RichEditor& editor);

// The block index where a click at height y opens a new paragraph (below a last framed block,
// between two framed blocks, above a first one), or -1.
int32_t paragraphGapAt(const RichDoc& doc, const LaidOut& laid, double y);

struct VisualLine {
  bool found = false;
  CaretLine line;
};
// The displayed line holding a position; its first and last places (the position itself when not
// found). The end of a wrapped line is the place before its last, so the caret stays on it.
VisualLine visualLineAt(const LaidOut& laid, const RichPos& pos);
RichPos visualLineStart(const LaidOut& laid, const RichPos& pos);
RichPos visualLineEnd(const LaidOut& laid, const RichPos& pos);

}  // namespace mirsel
