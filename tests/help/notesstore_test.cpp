// The Project Notes' store: switching notes targets, the Markdown source view and back, writing
// edits into the document only when the Markdown changed, note file names, and which pictures are
// copied into the project (only those placed in this session, and only real pictures).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/projectfile.h"
#include "codecs/image.h"
#include "codecs/png.h"
#include "document/document.h"
#include "document/sheets.h"
#include "help/helpstate.h"
#include "help/notesstore.h"
#include "help/richpaste.h"
#include "help/richtyping.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

std::string notesPng(uint8_t shade) {
  Image image = newImage(2, 2, 3);
  for (uint8_t& b : image->data) b = shade;
  return encodePng(image, true);
}

struct NotesWorld {
  testsupport::ScratchDir dir{"notesstore"};
  AppContext app;
  NotesWorld() {
    fs::create_directories(dir.str("project"));
    app.document = makeDocument();
    app.document->path = dir.str("project") + "/job.mirsel";
    app.document->sheets = {"Sheet 1", "Sheet 2", "Sheet 3"};
    app.document->notes = "*Project* notes";
    app.document->sheetNotes = {"Sheet one", "Sheet two", "Sheet three"};
    app.document->modified = false;
  }
  HelpState& help() { return helpOf(app); }
  RichEditor& editor() { return *currentNotesEditor(app); }
  // Types at the end of the current editor's first block.
  void typeAtEnd(const std::string& text) {
    RichEditor& e = editor();
    e.caret = e.anchor = richPos(0, int32_t(e.doc->blocks[0]->text.size()));
    typeText(e, text);
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = dir.str(name);
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    return path;
  }
};

TEST(NotesStore, TargetsSaveTheOldNotesFirst) {
  NotesWorld w;
  ensureNotesEditor(w.app);
  EXPECT_EQ(w.help().notesTarget, 0);
  EXPECT_EQ(editorMarkdown(w.editor()), "*Project* notes\n");

  setNotesTarget(w.app, 2);
  EXPECT_EQ(editorMarkdown(w.editor()), "Sheet two\n");
  w.typeAtEnd(" edited");
  setNotesTarget(w.app, 0);  // the sheet's notes are written before the switch
  EXPECT_EQ(w.app.document->sheetNotes[1], "Sheet two edited\n");
  EXPECT_TRUE(w.app.document->modified);
  EXPECT_EQ(editorMarkdown(w.editor()), "*Project* notes\n");
  EXPECT_FALSE(editorCanUndo(w.editor())) << "undo does not carry over between targets";

  // Out of range targets are clamped to the sheets there are.
  setNotesTarget(w.app, 99);
  EXPECT_EQ(w.help().notesTarget, 3);
  setNotesTarget(w.app, -4);
  EXPECT_EQ(w.help().notesTarget, 0);

  // Sheets deleted under the target: the editor falls back to the project's notes.
  setNotesTarget(w.app, 3);
  w.app.document->sheets.resize(1);
  ensureNotesEditor(w.app);
  EXPECT_EQ(w.help().notesTarget, 0);
  EXPECT_EQ(editorMarkdown(w.editor()), "*Project* notes\n");

  // Another project resets the target.
  setNotesTarget(w.app, 1);
  EXPECT_EQ(w.help().notesTarget, 1);
  const Document other = makeDocument();
  other->sheets = {"A", "B"};
  other->notes = "Other";
  other->sheetNotes = {"a", "b"};
  w.app.document = other;
  ensureNotesEditor(w.app);
  EXPECT_EQ(w.help().notesTarget, 0);
  EXPECT_EQ(editorMarkdown(w.editor()), "Other\n");
}

TEST(NotesStore, EqualTextLeavesTheProjectUnmodified) {
  NotesWorld w;
  ensureNotesEditor(w.app);
  w.typeAtEnd("x");
  deleteBackward(w.editor());  // typed and taken back: the Markdown is what it was
  ASSERT_TRUE(w.editor().changed);
  w.app.document->notes = editorMarkdown(w.editor());
  w.app.document->modified = false;
  syncNotes(w.app);
  EXPECT_FALSE(w.app.document->modified);
  EXPECT_FALSE(w.editor().changed);
  w.typeAtEnd("!");
  syncNotes(w.app);
  EXPECT_TRUE(w.app.document->modified);
  EXPECT_EQ(w.app.document->notes, "*Project* notes!\n");
}

TEST(NotesStore, SourceViewAndBack) {
  NotesWorld w;
  ensureNotesEditor(w.app);
  w.typeAtEnd(" one");
  const RichEditorRef formatted = w.help().notesEditor;
  ASSERT_TRUE(editorCanUndo(*formatted));

  // Without edits in the source the formatted editor comes back as it was, undo included.
  setSourceMode(w.app, true);
  ASSERT_TRUE(w.help().notesSourceEditor);
  const RichDoc& source = *w.editor().doc;
  ASSERT_EQ(source.blocks.size(), 1u);
  EXPECT_EQ(source.blocks[0]->kind, BlockKind::code);
  EXPECT_EQ(richCharsToText(source.blocks[0]->text), "*Project* notes one") << "trailing white space removed";
  setSourceMode(w.app, false);
  EXPECT_EQ(w.help().notesEditor, formatted);
  EXPECT_TRUE(editorCanUndo(*w.help().notesEditor));
  EXPECT_FALSE(w.help().notesSourceEditor);

  // With edits the formatted editor is made again from the Markdown, undo starting afresh.
  setSourceMode(w.app, true);
  w.typeAtEnd(" **two**");
  setSourceMode(w.app, false);
  EXPECT_NE(w.help().notesEditor, formatted);
  EXPECT_FALSE(editorCanUndo(*w.help().notesEditor));
  EXPECT_EQ(editorMarkdown(*w.help().notesEditor), "*Project* notes one **two**\n");
  EXPECT_EQ(w.app.document->notes, "*Project* notes one **two**");

  // A target switch keeps the source view, on the new notes.
  setSourceMode(w.app, true);
  setNotesTarget(w.app, 1);
  ASSERT_TRUE(w.help().notesSourceEditor);
  EXPECT_EQ(richCharsToText(w.editor().doc->blocks[0]->text), "Sheet one");
  const RichEditorRef text = newSourceEditor("a\n\n \xE2\x80\x83\t\n");
  EXPECT_EQ(richCharsToText(text->doc->blocks[0]->text), "a") << "Unicode white space at the end";
}

TEST(NotesStore, NoteFileNames) {
  const struct {
    std::string path, name;
  } rows[] = {
      {"/a/photo.PNG", "photo.png"},      {"/a/plan (1).jpg", "plan--1-.jpg"}, {"/a/.png", "image.png"},
      {"/a/photo.png~", "photo"},         {"/a/noext", "noext"},               {"/a/b.c.d.JPEG", "b.c.d.jpeg"},
      {"/a/\xC3\xA9t\xC3\xA9.png", "--t--.png"}, {"rel/x_y-z.webp", "x_y-z.webp"}, {"/a/x.p-g", "x"},
  };
  for (const auto& row : rows) EXPECT_EQ(noteFileNameFor(row.path), row.name) << row.path;

  NotesWorld w;
  const std::string one = w.file("a/photo.PNG", notesPng(1)), two = w.file("b/photo.PNG", notesPng(2));
  const std::string three = w.file("c/photo.png", notesPng(3));
  EXPECT_EQ(storeNoteFile(w.app, one), "photo.png");
  EXPECT_EQ(storeNoteFile(w.app, two), "photo-2.png");
  EXPECT_EQ(storeNoteFile(w.app, three), "photo-3.png");
  EXPECT_EQ(storeNoteFile(w.app, w.file("d/other.png", notesPng(2))), "photo-2.png") << "the same bytes stored once";
  EXPECT_EQ(w.app.document->noteFiles.size(), 3u);
  EXPECT_EQ(storeNoteFile(w.app, w.dir.str("missing.png")), "");
  EXPECT_EQ(w.app.document->noteFiles.size(), 3u);
}

TEST(NotesStore, InsertingPictures) {
  NotesWorld w;
  const std::string png = w.file("pics/oak board.png", notesPng(7));
  insertImageFile(w.app, png);
  insertImageFile(w.app, png);
  ASSERT_EQ(w.app.document->noteFiles.size(), 1u) << "inserted twice, stored once";
  EXPECT_EQ(w.app.document->noteFiles[0].name, "oak-board.png");
  EXPECT_NE(w.app.document->notes.find("![oak board](embedded:oak-board.png)![oak board](embedded:oak-board.png)"),
            std::string::npos)
      << w.app.document->notes;
  EXPECT_TRUE(w.help().notesFocusRequest);

  // An unreadable file: the status line says so and the notes stay as they were.
  const std::string before = w.app.document->notes;
  insertImageFile(w.app, w.dir.str("nowhere.png"));
  EXPECT_EQ(w.app.status.message, "Could not read " + w.dir.str("nowhere.png"));
  EXPECT_EQ(w.app.document->notes, before);

  // From the source view the picture goes into the formatted notes.
  setSourceMode(w.app, true);
  insertImageFile(w.app, w.file("b.png", notesPng(8)));
  EXPECT_FALSE(w.help().notesSourceEditor);
  EXPECT_NE(w.app.document->notes.find("embedded:b.png"), std::string::npos);
}

TEST(NotesStore, OnlyPicturesPlacedThisSessionAreCopiedIn) {
  NotesWorld w;
  const std::string secret = w.file("home/.ssh/id_ed25519", notesPng(9));  // a picture's bytes, even
  const std::string up = w.file("private.jpg", notesPng(10));
  const std::string text = w.file("project/cutlist.txt", "not a picture");
  const std::string pasted = w.file("incoming/board.png", notesPng(11));
  w.app.document->notes = "![](" + secret + ") ![](../private.jpg) ![](cutlist.txt)";
  ASSERT_FALSE(up.empty());
  ensureNotesEditor(w.app);
  w.typeAtEnd(" edited");
  syncNotes(w.app);
  EXPECT_TRUE(w.app.document->noteFiles.empty()) << "the project's own picture sources stay where they point";
  EXPECT_NE(w.app.document->notes.find(secret), std::string::npos);
  EXPECT_NE(w.app.document->notes.find("../private.jpg"), std::string::npos);

  // A picture pasted by absolute path is copied in at the next write-back; a text file stays a link.
  RichEditor& e = w.editor();
  e.caret = e.anchor = richPos(0, int32_t(e.doc->blocks[0]->text.size()));
  pasteMarkdown(e, " ![b](" + pasted + ") ![t](" + text + ")");
  syncNotes(w.app);
  ASSERT_EQ(w.app.document->noteFiles.size(), 1u);
  EXPECT_EQ(w.app.document->noteFiles[0].name, "board.png");
  EXPECT_NE(w.app.document->notes.find("![b](embedded:board.png)"), std::string::npos) << w.app.document->notes;
  EXPECT_NE(w.app.document->notes.find("![t](" + text + ")"), std::string::npos) << w.app.document->notes;

  // Typed in the Markdown source, a picture is this session's too.
  setSourceMode(w.app, true);
  const std::string typed = w.file("incoming/typed.png", notesPng(12));
  w.typeAtEnd(" ![](" + typed + ")");
  setSourceMode(w.app, false);
  w.typeAtEnd(".");
  syncNotes(w.app);
  EXPECT_EQ(w.app.document->noteFiles.size(), 2u);
  EXPECT_NE(w.app.document->notes.find("embedded:typed.png"), std::string::npos) << w.app.document->notes;
}

TEST(NotesStore, PicturesAndNotesComeBackFromASavedProject) {
  NotesWorld w;
  const std::string png = w.file("pics/board.png", notesPng(21));
  insertImageFile(w.app, png);
  setNotesTarget(w.app, 2);
  w.typeAtEnd(" with glue");
  setNotesTarget(w.app, 0);
  const std::string path = w.dir.str("project/saved.mirsel");
  ASSERT_TRUE(saveProject(w.app, path)) << w.app.status.message;
  const ProjectLoad load = readProjectFile(path);
  ASSERT_EQ(load.error, "");
  ASSERT_TRUE(load.document);
  EXPECT_EQ(load.document->notes, w.app.document->notes);
  EXPECT_NE(load.document->notes.find("![board](embedded:board.png)"), std::string::npos) << load.document->notes;
  EXPECT_EQ(sheetNotesAt(*load.document, 1), "Sheet two with glue\n");
  ASSERT_EQ(load.document->noteFiles.size(), 1u);
  EXPECT_EQ(load.document->noteFiles[0].name, "board.png");
  EXPECT_EQ(load.document->noteFiles[0].bytes, notesPng(21));
}

}  // namespace
}  // namespace mirsel
