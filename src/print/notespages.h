// Project and sheet notes on printed pages: the Markdown text laid out as rich text, line by line
// down the pages of a flow, with the notes' pictures decoded once per content and kept for the
// process.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "help/richdoc.h"
#include "pdf/pdfdoc.h"
#include "print/pageflow.h"

namespace mirsel {

struct AppContext;

// One laid-out line: its items placed relative to the line's top-left corner (a text's y is its
// baseline below that top).
struct NotesLine {
  double height = 0;
  std::vector<PdfItem> items;
};

using NotesPicture = std::function<PdfImagePtr(const std::string& reference)>;

// The rich text laid out to the width in lines that are never split across pages. Pictures come
// from the callback; one it cannot give is drawn as a frame with its alternative text.
std::vector<NotesLine> layoutNotesLines(const PdfDoc& doc, const RichDoc& rich, double width,
                                        const NotesPicture& picture);

void drawNotesPages(AppContext& app, PageFlow& flow, const std::string& notes);

// What names a picture's content: "embedded:" pictures kept in the project by name and a hash of
// their bytes, files by their resolved path; empty when the reference finds nothing.
std::string noteImageKey(const AppContext& app, const std::string& reference);
// RGBA pixels of the picture, row by row from the top; width and height 0 when it cannot be had.
struct NotePixels {
  int32_t width = 0;
  int32_t height = 0;
  std::string rgba;
};
NotePixels loadNoteImage(const AppContext& app, const std::string& reference);
// The picture of the notes by content, decoded on first use and kept for the process (also a
// picture that could not be decoded, as none).
PdfImagePtr notesImage(AppContext& app, const std::string& reference);

}  // namespace mirsel
