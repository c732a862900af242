// The Project Notes' store: which notes are edited (the project's or a sheet's), the formatted
// editor made from them and the Markdown source editor, edits written back into the document as
// Markdown, and pictures copied into the project as note files.
#pragma once

#include <string>

#include "help/richdoc.h"
#include "help/richeditor.h"

namespace mirsel {

struct AppContext;

// Rebuilds the editors for another document, a notes target that no longer exists, or none yet.
void ensureNotesEditor(AppContext& app);
// The source editor while the Markdown is shown, else the formatted one.
RichEditorRef currentNotesEditor(AppContext& app);
// Writes the current editor's text into the target's notes when it changed; equal text writes
// nothing and leaves the project unmodified.
void syncNotes(AppContext& app);
// Switches to other notes (clamped to the sheets there are), saving the old ones first.
void setNotesTarget(AppContext& app, int32_t target);
// Shows or leaves the Markdown source; leaving it rebuilds the formatted editor only when the
// Markdown was edited.
void setSourceMode(AppContext& app, bool on);
// An editor of one code block holding the Markdown, white space at its end removed.
RichEditorRef newSourceEditor(const std::string& markdown);
// Stores the file's bytes as a note file and returns its name (an existing note file with the same
// bytes is reused); empty when the file cannot be read.
std::string storeNoteFile(AppContext& app, const std::string& path);
// The note file name made from a path's file name: unsafe bytes of the base name as "-", "image"
// for an empty one, the extension lowercased and dropped unless it is letters, digits and dots.
std::string noteFileNameFor(const std::string& path);
// Copies into the project the pictures of the document that name files on disk, when they came in
// during this editing session (not with the project) and hold a picture; their sources become
// "embedded:" names. No undo step.
void embedLocalImages(AppContext& app, RichDoc& doc);
// Stores a picture file and inserts it at the caret of the formatted editor; "Could not read " +
// path on the status line when it cannot be read.
void insertImageFile(AppContext& app, const std::string& path);

}  // namespace mirsel
