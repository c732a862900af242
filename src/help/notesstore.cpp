/*
 * Keeps the notes being edited in step with the Markdown stored in the document, and stores
 * pictures as note files inside it. The shared state sits in the help state: a formatted editor,
 * an optional source editor that takes precedence while it exists, and the target whose notes they
 * hold. Edits travel from the current editor through syncNotes into the document, with local
 * pictures embedded on the way. Switching target or view has to sync first, because the sync
 * writes to whichever target is set at that moment.
 */
#include "help/notesstore.h"

#include <algorithm>
#include <exception>

#include "base/fileio.h"
#include "codecs/imageload.h"
#include "document/document.h"
#include "document/sheets.h"
#include "help/helpstate.h"
#include "help/notelinks.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

int32_t notesSheetCount(const DocumentData& doc) { return static_cast<int32_t>(doc.sheets.size()); }

// The picture sources of notes just read from the project.
void rememberProjectSources(HelpState& help, const RichEditor& editor) {
  // embedLocalImages skips the addresses gathered here, so this has to run whenever an editor is
  // built from stored notes.
  for (const RichLink& link : editor.doc->links)
    if (link.isImage) help.notesProjectSources.insert(link.url);
}

// Unicode's white space (the White_Space property).
bool notesWhiteSpace(int32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The Markdown as the source view holds it: Unicode white space at its end removed.
RichText trimmedSourceChars(const std::string& markdown) {
  RichText chars = textToRichChars(markdown, 0, 0);
  while (!chars.empty() && notesWhiteSpace(chars.back().rune)) chars.pop_back();
  return chars;
}

// Takes the same route through rich characters as the source view, so the two strings can be
// compared directly.
std::string trimmedMarkdown(const std::string& markdown) { return richCharsToText(trimmedSourceChars(markdown)); }

// A file name's part before its last dot, and the rest (the dot included, or empty).
void splitNoteFileName(const std::string& file, std::string& base, std::string& extension) {
  const size_t dot = file.rfind('.');
  base = dot == std::string::npos ? file : file.substr(0, dot);
  extension = dot == std::string::npos ? std::string() : file.substr(dot);
}

// Stores the bytes under a name made from the path, or returns the name of a note file holding
// the same bytes already.
std::string storeNoteBytes(AppContext& app, const std::string& path, std::string bytes) {
  DocumentData& doc = *app.document;
  // Identical bytes are stored once: a second picture with the same content gets the first one's
  // name, whatever its own path says.
  for (const NoteFile& file : doc.noteFiles)
    if (file.bytes == bytes) return file.name;
  const std::string first = noteFileNameFor(path);
  std::string base, extension;
  splitNoteFileName(first, base, extension);
  const auto taken = [&](const std::string& name) {
    return std::any_of(doc.noteFiles.begin(), doc.noteFiles.end(), [&](const NoteFile& f) { return f.name == name; });
  };
  std::string name = first;
  // Numbering starts at 2 and goes before the extension: with a.png and a-2.png taken, the result
  // is a-3.png.
  for (int k = 2; taken(name); ++k) name = base + "-" + std::to_string(k) + extension;
  doc.noteFiles.push_back({name, std::move(bytes)});
  return name;
}

}  // namespace

// Rebuilds the formatted editor when there is none, when the document changed, or when the
// target's sheet no longer exists; otherwise it leaves the editor and its state alone. Target 0
// maps to index -1 and target n to sheet n - 1, so with three sheets target 3 is the last valid
// one and target 4 falls back to 0.
void ensureNotesEditor(AppContext& app) {
  HelpState& help = helpOf(app);
  if (!app.document) return;
  const bool otherDocument = help.notesOwner != app.document;
  if (otherDocument)
    help.notesTarget = 0;
  else if (notesSheetCount(*app.document) < help.notesTarget)
    help.notesEditor.reset();
  if (help.notesEditor && !otherDocument) return;
  if (notesSheetCount(*app.document) < help.notesTarget) help.notesTarget = 0;
  help.notesEditor = newRichEditor(sheetNotesAt(*app.document, help.notesTarget - 1));
  help.notesOwner = app.document;
  help.notesSourceEditor.reset();
  // The remembered addresses belong to one document, but they pile up across its targets.
  if (otherDocument) help.notesProjectSources.clear();
  rememberProjectSources(help, *help.notesEditor);
}

RichEditorRef currentNotesEditor(AppContext& app) {
  HelpState& help = helpOf(app);
  return help.notesSourceEditor ? help.notesSourceEditor : help.notesEditor;
}

void syncNotes(AppContext& app) {
  HelpState& help = helpOf(app);
  const RichEditorRef editor = currentNotesEditor(app);
  if (!editor || !editor->changed || !app.document) return;
  // The flag is cleared on the current editor only, and before the text is read, so a later call
  // returns early until something marks the editor changed again.
  editor->changed = false;
  std::string markdown;
  if (editor == help.notesEditor) {
    // Embedding rewrites the link addresses, so it must come before the Markdown is produced.
    embedLocalImages(app, *editor->doc);
    markdown = editorMarkdown(*editor);
  } else if (!editor->doc->blocks.empty()) {
    markdown = richCharsToText(editor->doc->blocks[0]->text);
  }
  // Equal text is not written again, so an edit that ends where it began leaves the document
  // untouched.
  if (markdown != sheetNotesAt(*app.document, help.notesTarget - 1))
    setNotes(*app.document, help.notesTarget - 1, markdown);
}

void setNotesTarget(AppContext& app, int32_t target) {
  ensureNotesEditor(app);
  if (!app.document) return;
  HelpState& help = helpOf(app);
  target = std::clamp(target, 0, notesSheetCount(*app.document));
  if (target == help.notesTarget) return;
  const bool source = help.notesSourceEditor != nullptr;
  // Must run before the target changes, or the old editor's text would be written to the new
  // target's notes.
  syncNotes(app);
  help.notesTarget = target;
  help.notesEditor = newRichEditor(sheetNotesAt(*app.document, target - 1));
  rememberProjectSources(help, *help.notesEditor);
  help.notesSourceEditor = source ? newSourceEditor(editorMarkdown(*help.notesEditor)) : nullptr;
}

void setSourceMode(AppContext& app, bool on) {
  ensureNotesEditor(app);
  HelpState& help = helpOf(app);
  if (!help.notesEditor) return;
  // Stores pending edits while the editor that holds them is still current; the switch below may
  // discard it.
  syncNotes(app);
  if (on && !help.notesSourceEditor) {
    help.notesSourceEditor = newSourceEditor(editorMarkdown(*help.notesEditor));
  } else if (!on && help.notesSourceEditor) {
    const RichDoc& doc = *help.notesSourceEditor->doc;
    const std::string source = doc.blocks.empty() ? std::string() : richCharsToText(doc.blocks[0]->text);
    // The source view shows the Markdown without its closing white space, so an untouched source
    // is compared the same way; otherwise every visit would drop the undo history.
    if (source != trimmedMarkdown(editorMarkdown(*help.notesEditor))) help.notesEditor = newRichEditor(source);
    help.notesSourceEditor.reset();
  }
}

// The source view is a single code block holding the whole Markdown, which is why syncNotes and
// setSourceMode read only block 0.
RichEditorRef newSourceEditor(const std::string& markdown) {
  RichEditorRef editor = newRichEditor("");
  if (editor->doc->blocks.empty()) editor->doc->blocks.push_back(std::make_shared<RichBlock>());
  RichBlock& block = *editor->doc->blocks[0];
  block.kind = BlockKind::code;
  block.text = trimmedSourceChars(markdown);
  return editor;
}

// Builds a plain ASCII name: "My Photo.PNG" becomes "My-Photo.png", and ".png", whose base is
// empty, becomes "image.png". The test goes byte by byte, so a two-byte UTF-8 letter turns into
// two dashes.
std::string noteFileNameFor(const std::string& path) {
  std::string base, extension;
  splitNoteFileName(lastPathPart(path), base, extension);
  for (char& c : base) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_';
    if (!kept) c = '-';
  }
  if (base.empty()) base = "image";
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  const bool plainExtension = std::all_of(extension.begin(), extension.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
  });
  // An extension with other characters is dropped whole, as in "a.b c", which gives "a".
  return plainExtension ? base + extension : base;
}

// Returns the stored name, or an empty string when there is no document or the file can't be read.
std::string storeNoteFile(AppContext& app, const std::string& path) {
  if (!app.document) return {};
  std::string bytes;
  try {
    bytes = readFileBytes(path);
  } catch (const std::exception&) {
    return {};
  }
  return storeNoteBytes(app, path, std::move(bytes));
}

void embedLocalImages(AppContext& app, RichDoc& doc) {
  if (!app.document) return;
  const HelpState& help = helpOf(app);
  for (RichLink& link : doc.links) {
    // Finding the prefix at position 0 means the picture is already in the document, so repeated
    // syncs don't process it again.
    if (!link.isImage || link.url.rfind("embedded:", 0) == 0) continue;
    // A picture that came with the project names a file of whoever sent it; copying that file
    // would carry it out with the project. Only pictures placed in this session are embedded.
    if (help.notesProjectSources.count(link.url)) continue;
    const std::string path = localImagePath(app, link.url);
    if (path.empty()) continue;
    std::string bytes;
    try {
      bytes = readFileBytes(path);
      // Decoding serves only as a test; the file's original bytes are what gets stored.
      if (!decodeImage(bytes)) continue;
    } catch (const std::exception&) {
      continue;  // not a picture: it stays a link to the file
    }
    link.url = "embedded:" + storeNoteBytes(app, path, std::move(bytes));
  }
}

void insertImageFile(AppContext& app, const std::string& path) {
  ensureNotesEditor(app);
  HelpState& help = helpOf(app);
  if (!help.notesEditor) return;
  // The picture goes into the formatted editor, so the source view is closed first, which also
  // carries its edits over.
  if (help.notesSourceEditor) setSourceMode(app, false);
  const std::string name = storeNoteFile(app, path);
  if (name.empty()) {
    setStatus(app, "Could not read " + path);
    return;
  }
  std::string alt, extension;
  splitNoteFileName(lastPathPart(path), alt, extension);
  // The file name without its extension serves as the alternative text, unaltered: "My Photo.PNG"
  // gives "My Photo".
  insertImage(*help.notesEditor, "embedded:" + name, alt);
  syncNotes(app);
  help.notesFocusRequest = true;
}

}  // namespace mirsel
