// Project and sheet notes on printed pages: the Markdown text laid out as rich text, band by band
// down the pages of a flow, with the notes' pictures decoded once per content and kept for the
// process.
#pragma once

#include <string>

#include "pdf/pdfdoc.h"
#include "print/pageflow.h"

namespace mirsel {

struct AppContext;

// The notes as rich text from the flow's current page on, at the body size of 9.5 pt across the
// width between the side margins; a new page starts before any band that would pass the bottom room.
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
