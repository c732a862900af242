#include "actions/texttoolkeys.h"

#include <string>

#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/opforms.h"
#include "base/fileio.h"
#include "document/objects.h"
#include "document/undo.h"
#include "fonts/registry.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/texttool.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/texteditor.h"

namespace mirsel {

namespace {

// The 2D tool mode of the Text tool.
// What textBaseline holds while an edit has taken nothing yet.
const std::string kNotTaken(1, '\x01');

// The family of the installed font stored in that file; empty when none is.
std::string familyOfFontFile(const FontRegistry& fonts, const std::string& file) {
  if (file.empty()) return {};
  for (const FontEntry& e : fonts.entries)
    if (e.ref == file) return e.family;
  return {};
}

// The file's name without its folder and extension.
std::string fileStem(const std::string& path) {
  std::string name = lastPathPart(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// The family the tool uses, and the name of the text's font when it is
// missing.
void takeFont(TextToolState& t, const TextProps& text) {
  FontRegistry& fonts = fontRegistry();
  t.fontFamily = text.fontFamily;
  const bool familyInstalled = hasFontFamily(fonts, text.fontFamily);
  if (!familyInstalled) {
    const std::string byFile = familyOfFontFile(fonts, text.fontPath);
    t.fontFamily = !byFile.empty() && hasFontFamily(fonts, byFile) ? byFile : defaultFontFamily(fonts);
  }
  t.startFamily = t.fontFamily;
  if (familyInstalled || (!text.fontPath.empty() && isRegularFile(text.fontPath))) t.missingFont.clear();
  else t.missingFont = !text.fontFamily.empty() ? text.fontFamily : fileStem(text.fontPath);
}

bool blankText(const std::string& s) {
  return s.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
}

DocObject textObject(AppContext& app, int32_t id) {
  if (id == 0 || !app.document) return nullptr;
  DocObject obj = findObject(*app.document, id);
  return obj && obj->kind == ObjKind::text ? obj : nullptr;
}

// Ctrl+Z and Ctrl+Y once the editor has nothing of its own to undo or redo: the project's step,
// then the edited text opened again when it still exists.
bool projectUndoFallback(AppContext& app, UiContext& ui, TextEditor& editor) {
  if (!ctrlDown(ui)) return false;
  const bool shift = shiftDown(ui);
  const bool z = keyPressed(ui, Key::z), y = keyPressed(ui, Key::y);
  const bool undoAsked = z && !shift && !editorCanUndo(editor);
  const bool redoAsked = ((z && shift) || y) && !editorCanRedo(editor);
  if (!undoAsked && !redoAsked) return false;
  consumeKey(ui, Key::z);
  consumeKey(ui, Key::y);
  TextToolState& t = app.textTool;
  const int32_t edited = t.editingId;
  t.editingId = 0;
  t.pendingBox = false;
  if (undoAsked) undoCommand(app);
  else redoCommand(app);
  if (const DocObject obj = textObject(app, edited)) editTextObject(app, obj);
  else finishTextEdit(app);
  return true;
}

// Only the application's file shortcuts (Ctrl or Super with I, N, O or S) pass the text editing.
void keepFileShortcuts(UiContext& ui) {
  std::vector<KeyPress> kept;
  for (const KeyPress& k : ui.keyEvents) {
    const bool command = (k.modifiers & (modControl | modSuper)) != 0;
    if (command && (k.key == Key::i || k.key == Key::n || k.key == Key::o || k.key == Key::s)) kept.push_back(k);
  }
  ui.keyEvents = std::move(kept);
}

}  // namespace

TextEditor& textToolEditor(AppContext& app) {
  TextEditor& editor = rawTextToolEditor(app);
  TextToolState& t = app.textTool;
  if (t.text != t.syncedTextToolText) {
    setEditorText(editor, t.text);
    const int32_t last = int32_t(editor.lines.size()) - 1;
    setCaret(editor, last, int32_t(editor.lines[size_t(last)].size()), false);
  } else {
    std::string typed = editorText(editor);
    if (typed != t.syncedTextToolText) t.text = std::move(typed);
  }
  t.syncedTextToolText = t.text;
  return editor;
}

bool textToolTyping(AppContext& app) {
  const TextToolState& t = app.textTool;
  return app.edit.toolMode == ToolMode::text && app.formKind == FormKind::text && (t.editingId != 0 || t.pendingBox);
}

void editTextObject(AppContext& app, const DocObject& obj) {
  if (!obj || obj->kind != ObjKind::text) return;
  TextToolState& t = app.textTool;
  if (t.editingId != obj->id) finishTextEdit(app);
  ensureFontsScanned(fontRegistry());
  t.editingId = obj->id;
  const TextProps& p = obj->text;
  t.text = p.text;
  t.size = p.size;
  t.bold = p.bold;
  t.italic = p.italic;
  t.align = int32_t(p.align);
  t.charSpacing = p.charSpacing;
  t.lineSpacing = p.lineSpacing;
  t.onCurve = p.onCurve;
  t.curve = p.curve;
  t.curveOffset = p.curveOffset;
  t.curvePos = textCurvePos(p);
  t.weld = p.weld;
  takeFont(t, p);
  textToolEditor(app);
  app.formKind = FormKind::text;
  app.edit.toolMode = ToolMode::text;
  t.pendingBox = false;
  t.pickCurve = false;
  showPanel(app, 0);
  t.undoTaken = false;
  t.createdUndoId = 0;
  t.textBaseline = kNotTaken;
}

void finishTextEdit(AppContext& app) {
  TextToolState& t = app.textTool;
  if (const DocObject obj = textObject(app, t.editingId); obj && blankText(obj->text.text)) {
    DocumentData& doc = *app.document;
    // A text typed and left empty leaves no trace: its creation step goes while nothing came after.
    if (t.createdUndoId != 0 && undoTopId(doc) == t.createdUndoId) dropUndo(doc);
    deleteObject(doc, obj->id);
    markVectorsChanged(app);
  }
  t.editingId = 0;
  t.pendingBox = false;
  t.selecting = false;
  t.createdUndoId = 0;
  t.undoTaken = false;
  t.textBaseline.clear();
}

void textToolKeys(AppContext& app) {
  if (!app.ui || !textToolTyping(app)) return;
  UiContext& ui = *app.ui;
  if (ui.popupId != 0 || ui.lastTopDialogId != 0) return;
  TextToolState& t = app.textTool;
  if (ui.focusId == 0) ui.focusId = kTextToolFocusId;
  else if (ui.focusId != kTextToolFocusId && (t.formFieldId == 0 || ui.focusId != t.formFieldId)) return;
  if (keyPressed(ui, Key::escape)) {
    consumeKey(ui, Key::escape);
    if (t.pickCurve) {
      t.pickCurve = false;
    } else {
      ui.focusId = 0;
      closeForm(app);
      return;
    }
  }
  if (ui.focusId != kTextToolFocusId) return;
  ui.wantTextInput = true;
  TextEditor& editor = textToolEditor(app);
  if (projectUndoFallback(app, ui, editor)) return;
  if (editorKeys(ui, editor, rowHeight(ui), 10, false)) app.redrawRequested = true;
  keepFileShortcuts(ui);
}

}  // namespace mirsel
