// The Text tool's edit: the editor in step with the panel's text, opening and finishing an edit,
// and the keys while typing, driven through scripted UI frames.
#include <gtest/gtest.h>

#include <string>

#include "support/ui_fixture.h"
#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/modelundo.h"
#include "actions/opforms.h"
#include "actions/texttoolkeys.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "document/undo.h"
#include "fonts/registry.h"
#include "geometry/vec.h"
#include "support/actions/project_support.h"
#include "state/viewhelpers.h"
#include "ui/texteditor.h"

namespace mirsel {
namespace {

using uitest::keyEvent;

// Sends scripted text and key events through a UI context on a recording window, lets textToolKeys
// act once a frame, and checks the text, the tool's state and the undo stack. The text lives in
// three places that have to agree: the editor, app.textTool.text and the document object.
// textToolEditor refills the editor when the panel's text has changed, typing goes the other way,
// and the fixture's frame copies the result into the object. An edit starts either on a text just
// created, whose undo step is remembered in createdUndoId, or on an existing one, where that id is
// 0; this decides what happens to the step when the text is left blank. Keys the tool does not
// take stay in keyEvents for the shortcuts.
InputEvent typed(char32_t c) {
  InputEvent e;
  e.kind = InputEventKind::text;
  e.rune = int32_t(c);
  return e;
}

std::vector<InputEvent> typedText(const std::string& s) {
  std::vector<InputEvent> out;
  // One event per byte, so the string has to be plain ASCII; a multi-byte UTF-8 character would
  // arrive as several wrong ones.
  for (char c : s) out.push_back(typed(char32_t(c)));
  return out;
}

class TextToolKeysTest : public ActionsTest {
 protected:
  TextToolKeysTest() {
    platform = std::make_shared<RecordingPlatformWindow>(800, 600, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = 800;
    window->height = 600;
    window->scale = 1;
    // Runs in the constructor body, when the members gpu and scope already exist, so the pipeline
    // and the glyph atlases are made with the recording GPU in place.
    ui = newUiContext(window, newCanvasPipeline(), loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    app.ui = ui;
  }

  // One frame: the events, then the Text tool's keys; what key events the frame has left for the
  // shortcuts afterwards.
  std::vector<KeyPress> frame(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    textToolKeys(app);
    // Copied after the tool has taken its keys and before endUiFrame closes the frame.
    std::vector<KeyPress> left = ui->keyEvents;
    // The Text form's frame step: the object takes the tool's text.
    if (const DocObject obj = findObject(*app.document, app.textTool.editingId)) {
      // The object is looked up only after the keys have run, because Escape or an undo may have
      // ended the edit or removed the object, and then there is nothing to write.
      textToolEditor(app);
      obj->text.text = app.textTool.text;
    }
    endUiFrame(*ui);
    return left;
  }
  // What the Text tool does on a click in empty space with text typed: the new object, its step,
  // and the edit on it.
  DocObject createTextAsTheToolDoes(const std::string& text) {
    DocumentData& doc = *app.document;
    // Pushed before the object is added, so the step holds a document without it and undoing takes
    // the text away.
    pushDocUndo(doc, "Create text");
    DocObject obj = newTextObject(text, 20, 100, 100, "", false, false, TextAlign::left);
    addObject(doc, obj);
    TextToolState& t = app.textTool;
    t.editingId = obj->id;
    t.pendingBox = false;
    // The creation step already covers the typing that follows. editTextObject, in contrast,
    // leaves this false.
    t.undoTaken = true;
    // The step's id rather than its place in the stack, so that finishing the edit can tell
    // whether this step is still the top one.
    t.createdUndoId = undoTopId(doc);
    t.textBaseline = text;
    t.text = text;
    app.formKind = FormKind::text;
    app.edit.toolMode = ToolMode::text;
    return obj;
  }
  // Adds the object without an undo step, so the tests' step counts are not disturbed.
  DocObject plainText(const std::string& text) {
    DocObject obj = newTextObject(text, 20, 100, 100, "", false, false, TextAlign::left);
    addObject(*app.document, obj);
    return obj;
  }
  DocObject existingText(const std::string& text) {
    DocObject obj = plainText(text);
    app.edit.toolMode = ToolMode::text;
    editTextObject(app, obj);
    return obj;
  }

  RecordingGpu gpu;
  // Declared after gpu, which it is built on, and before ui, so that it is destroyed only after
  // the fixture's UI reference is gone.
  RecordingGpuScope scope{gpu};
  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  UiContextPtr ui;
};

TEST_F(TextToolKeysTest, ANewTextLeftBlankGoesWithItsCreationStep) {
  struct Case {
    const char* how;
    std::function<void()> leave;
  };
  // The third way adds its other text without a step, so the expected stack is the same for all
  // three.
  const Case cases[] = {
      {"Escape", [this] { frame({keyEvent(Key::escape)}); }},
      {"closing the form", [this] { closeForm(app); }},
      {"another text opened", [this] { editTextObject(app, plainText("Other")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    DocumentData& doc = *app.document;
    doc.objects.clear();
    clearUndo(doc);
    // A step from before the text shows that exactly one step is dropped: the stack goes from
    // "Earlier" and "Create text" back to "Earlier", not to empty.
    pushDocUndo(doc, "Earlier");
    const int32_t earlier = undoTopId(doc);
    const DocObject obj = createTextAsTheToolDoes("");
    // Spaces alone still count as blank. They go through a frame so that the object holds them
    // too.
    frame(typedText("   "));
    ASSERT_EQ(obj->text.text, "   ");
    c.leave();
    EXPECT_FALSE(findObject(doc, obj->id));
    EXPECT_EQ(undoTopId(doc), earlier);
    EXPECT_EQ(doc.undoStack.size(), 1u);
  }
}

TEST_F(TextToolKeysTest, ABlankTextIsDeletedButALaterStepIsNotDropped) {
  DocumentData& doc = *app.document;
  const DocObject obj = createTextAsTheToolDoes("");
  const int32_t created = undoTopId(doc);
  pushDocUndo(doc, "Move");
  const int32_t moved = undoTopId(doc);
  // The top step is now "Move", not the one in createdUndoId. Dropping the top would lose the
  // move, so the blank object goes and both steps stay.
  finishTextEdit(app);
  EXPECT_FALSE(findObject(doc, obj->id));
  EXPECT_EQ(undoTopId(doc), moved);
  EXPECT_EQ(doc.undoStack.size(), 2u);
  EXPECT_EQ(doc.undoStack[0].id, created);
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
}

TEST_F(TextToolKeysTest, EmptyingAnExistingTextKeepsItsStepSoUndoBringsItBack) {
  DocumentData& doc = *app.document;
  const DocObject obj = existingText("Sign");
  // An existing text opens with a marker that differs from its own text as the baseline, while the
  // fixture's new text has its own text there.
  EXPECT_EQ(app.textTool.textBaseline, std::string(1, '\x01'));
  // Zero says that no creation step belongs to this edit, so closing it must not drop any step.
  EXPECT_EQ(app.textTool.createdUndoId, 0);
  // Has to come before the keys, since the snapshot must still hold "Sign". It is pushed by hand
  // because the fixture's frame does not run the form.
  pushDocUndo(doc, "Edit text");  // the form's one step for this edit
  frame({keyEvent(Key::end), keyEvent(Key::backspace), keyEvent(Key::backspace), keyEvent(Key::backspace),
         keyEvent(Key::backspace)});
  EXPECT_EQ(obj->text.text, "");
  closeForm(app);
  EXPECT_FALSE(findObject(doc, obj->id));
  // Were this step dropped like a creation step, the deleted text could not be brought back.
  EXPECT_EQ(doc.undoStack.size(), 1u);
  undoCommand(app);
  // Looked up again by id, because the document after an undo need not hold the object that obj
  // points to.
  const DocObject back = findObject(doc, obj->id);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text.text, "Sign");
}

TEST_F(TextToolKeysTest, CtrlZUndoesTheTypingFirstThenTheProjectsStep) {
  DocumentData& doc = *app.document;
  const DocObject vector = addPathObject(doc, rectPath(0, 0, 10, 10), "Box");
  const DocObject obj = plainText("Hi");
  pushDocUndo(doc, "Move");
  // Moved after the step was pushed: the snapshot has the box's left edge at 0, the live document
  // at 50. Those two numbers tell below which state is shown.
  transformObject(*vector, translation(50, 0));
  app.edit.toolMode = ToolMode::text;
  editTextObject(app, obj);
  frame(typedText("!"));
  EXPECT_EQ(app.textTool.text, "Hi!");
  EXPECT_TRUE(editorCanUndo(rawTextToolEditor(app)));

  frame({keyEvent(Key::z, modControl)});
  EXPECT_EQ(app.textTool.text, "Hi");
  // The first Ctrl+Z used up the editor's only typing step and left the project's step alone, so
  // the next one falls through to the project.
  EXPECT_EQ(doc.undoStack.size(), 1u);
  EXPECT_FALSE(editorCanUndo(rawTextToolEditor(app)));

  frame({keyEvent(Key::z, modControl)});
  EXPECT_TRUE(doc.undoStack.empty());
  EXPECT_EQ(objectBounds(*findObject(doc, vector->id)).minX, 0);
  // The text is open again on the restored document.
  EXPECT_EQ(app.textTool.editingId, obj->id);
  EXPECT_EQ(app.formKind, FormKind::text);
  EXPECT_EQ(app.edit.toolMode, ToolMode::text);
  EXPECT_EQ(editorText(rawTextToolEditor(app)), "Hi");

  // Ctrl+Y redoes the editor's typing first, then the project's step.
  frame({keyEvent(Key::y, modControl)});
  // The editor's redo of the "!" has survived the project undo in between, although that undo
  // opened the text again.
  EXPECT_EQ(app.textTool.text, "Hi!");
  EXPECT_TRUE(doc.undoStack.empty());
  frame({keyEvent(Key::y, modControl)});
  EXPECT_EQ(doc.undoStack.size(), 1u);
  EXPECT_EQ(objectBounds(*findObject(doc, vector->id)).minX, 50);
  EXPECT_EQ(app.textTool.editingId, obj->id);
}

TEST_F(TextToolKeysTest, AnUndoThatTakesTheTextAwayEndsTheEdit) {
  DocumentData& doc = *app.document;
  const DocObject obj = createTextAsTheToolDoes("Word");
  // "Word" was put in through the tool's state and not typed, so the editor has nothing of its own
  // to undo and the first Ctrl+Z already reaches the creation step.
  frame({keyEvent(Key::z, modControl)});
  EXPECT_FALSE(findObject(doc, obj->id));
  EXPECT_EQ(app.textTool.editingId, 0);
  EXPECT_FALSE(app.textTool.pendingBox);
}

TEST_F(TextToolKeysTest, OnlyTheFileShortcutsPassWhileTyping) {
  struct Case {
    const char* what;
    Key key;
    uint8_t modifiers;
    bool passes;
  };
  const Case cases[] = {
      {"Ctrl+S", Key::s, modControl, true},
      {"Ctrl+Shift+S", Key::s, modControl | modShift, true},
      {"Ctrl+O", Key::o, modControl, true},
      {"Ctrl+N", Key::n, modControl, true},
      {"Super+I", Key::i, modSuper, true},
      {"Delete", Key::del, 0, false},
      {"plain S", Key::s, 0, false},
      {"plain F", Key::f, 0, false},
      {"Ctrl+D", Key::d, modControl, false},
      {"Ctrl+G", Key::g, modControl, false},
      {"Ctrl+A", Key::a, modControl, false},
      {"F2", Key::f2, 0, false},
  };
  existingText("Text");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The release follows the press so that the key is up again for the next case. Only the press
    // counts, hence one event left over and not two.
    const std::vector<KeyPress> left = frame({keyEvent(c.key, c.modifiers), keyEvent(c.key, c.modifiers, false)});
    EXPECT_EQ(left.size(), c.passes ? 1u : 0u);
    // The size check above does not stop the test, so an empty list must be kept from the access
    // to left[0].
    if (c.passes && !left.empty()) {
      EXPECT_EQ(left[0].key, c.key);
    }
  }
  // One edit runs through all the cases, and none of the keys, Delete included, may have ended it
  // or removed its object.
  EXPECT_NE(findObject(*app.document, app.textTool.editingId), nullptr);
}

TEST_F(TextToolKeysTest, EscapeFirstStopsThePathPickThenClosesTheForm) {
  existingText("Curve");
  app.textTool.pickCurve = true;
  frame({keyEvent(Key::escape)});
  // The first Escape is used up by the pick, so the form and the edit must still be there.
  EXPECT_FALSE(app.textTool.pickCurve);
  EXPECT_EQ(app.formKind, FormKind::text);
  EXPECT_NE(app.textTool.editingId, 0);
  frame({keyEvent(Key::escape)});
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_EQ(app.textTool.editingId, 0);
  EXPECT_EQ(app.edit.toolMode, ToolMode::select);
  // The focus is given up with the form; otherwise later keys would still go to an editor that is
  // no longer shown.
  EXPECT_EQ(ui->focusId, 0u);
}

TEST_F(TextToolKeysTest, TheKeysBelongToTheEditorOnlyWhileItMayHaveThem) {
  existingText("Abc");
  struct Case {
    const char* what;
    std::function<void()> set;
    bool typingTaken;
  };
  const Case cases[] = {
      {"the editor has the focus", [] {}, true},
      {"another widget has the focus", [this] { ui->focusId = 12345; }, false},
      {"the form's field has the focus",
       [this] {
         // With both ids equal the focus is on the form's own text field, which must receive the
         // typing itself.
         app.textTool.formFieldId = 777;
         ui->focusId = 777;
       },
       false},
      {"a popup is open", [this] { ui->popupId = 55; }, false},
      {"another tool", [this] { app.edit.toolMode = ToolMode::select; }, false},
      {"another form", [this] { app.formKind = FormKind::rect; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui->focusId = 0;
    ui->popupId = 0;
    app.textTool.formFieldId = 0;
    app.edit.toolMode = ToolMode::text;
    app.formKind = FormKind::text;
    setEditorText(rawTextToolEditor(app), "Abc");
    // Set together with the editor so that all three agree at the start, and a difference
    // afterwards can come only from the typing.
    app.textTool.text = app.textTool.syncedTextToolText = "Abc";
    c.set();
    // Done by hand instead of through frame(), because the case's state has to be set once more
    // between beginUiFrame and textToolKeys.
    for (const InputEvent& e : typedText("x")) handleUiEvent(*ui, e);
    handleUiEvent(*ui, keyEvent(Key::del));
    beginUiFrame(*ui, 1.0 / 60);
    c.set();  // what a frame's widgets would set again
    textToolKeys(app);
    const bool deleteLeft = keyPressed(*ui, Key::del);
    endUiFrame(*ui);
    // Wherever the caret stands, a line that received the "x" differs from "Abc", even after the
    // Delete that follows. If the editor did not get the keys, that Delete must still be there for
    // the shortcuts.
    EXPECT_EQ(textToolEditor(app).lines[0] != "Abc", c.typingTaken);
    EXPECT_EQ(deleteLeft, !c.typingTaken);
  }
}

TEST_F(TextToolKeysTest, TheEditorAndThePanelsTextFollowEachOther) {
  existingText("One");
  // The reference stays in use through the whole test: a refill changes this same editor in place.
  TextEditor& editor = textToolEditor(app);
  EXPECT_EQ(editorText(editor), "One");
  // Line and column both count from 0, so {0, 3} is behind "One" and {1, 5} further down is behind
  // "lines".
  EXPECT_EQ(editor.caret, (TextPos{0, 3}));
  // The panel's field changed the text: the editor is refilled, caret at the end of the last line.
  app.textTool.text = "Two\nlines";
  textToolEditor(app);
  EXPECT_EQ(editorText(editor), "Two\nlines");
  EXPECT_EQ(editor.caret, (TextPos{1, 5}));
  // Anchor and caret together mean no selection, so the "!" is appended and replaces nothing.
  EXPECT_EQ(editor.anchor, editor.caret);
  // Typing in the editor changes the panel's text.
  frame(typedText("!"));
  EXPECT_EQ(app.textTool.text, "Two\nlines!");
}

TEST_F(TextToolKeysTest, OpeningATextTakesItsSettingsAndAMissingFontsName) {
  DocObject obj = newTextObject("Label", 12, 10, 10, "No Such Family Anywhere", true, false, TextAlign::center);
  obj->text.italic = true;
  obj->text.charSpacing = 120;
  obj->text.lineSpacing = 90;
  obj->text.onCurve = true;
  obj->text.curve = rectPath(0, 0, 50, 20);
  obj->text.curveOffset = 2;
  obj->text.curvePos = 7;
  obj->text.hasCurvePos = true;
  obj->text.fontPath = "/nowhere/Fancy-Regular.ttf";
  addObject(*app.document, obj);
  // Both are leftovers of an earlier use of the tool, set here so that the checks below can see
  // them cleared.
  app.textTool.pickCurve = true;
  app.textTool.pendingBox = true;
  editTextObject(app, obj);
  const TextToolState& t = app.textTool;
  EXPECT_EQ(t.editingId, obj->id);
  EXPECT_EQ(t.text, "Label");
  EXPECT_EQ(t.size, 12);
  EXPECT_TRUE(t.bold);
  EXPECT_TRUE(t.italic);
  EXPECT_EQ(t.align, int32_t(TextAlign::center));
  EXPECT_EQ(t.charSpacing, 120);
  EXPECT_EQ(t.lineSpacing, 90);
  EXPECT_TRUE(t.onCurve);
  EXPECT_EQ(t.curve.verts.size(), obj->text.curve.verts.size());
  EXPECT_EQ(t.curveOffset, 2);
  EXPECT_EQ(t.curvePos, textCurvePos(obj->text));
  // A family that is not installed is replaced by the default one, and its name is kept in
  // missingFont so it can still be shown.
  EXPECT_EQ(t.fontFamily, defaultFontFamily(fontRegistry()));
  EXPECT_EQ(t.startFamily, t.fontFamily);
  EXPECT_EQ(t.missingFont, "No Such Family Anywhere");
  EXPECT_FALSE(t.pickCurve);
  EXPECT_FALSE(t.pendingBox);
  EXPECT_FALSE(t.undoTaken);
  EXPECT_EQ(app.formKind, FormKind::text);
  EXPECT_EQ(app.edit.toolMode, ToolMode::text);
  EXPECT_TRUE(textToolTyping(app));

  // Without a family the stored file's name stands for the font.
  obj->text.fontFamily.clear();
  // Cleared so that the next call opens the text afresh instead of finding it already being
  // edited.
  app.textTool.editingId = 0;
  editTextObject(app, obj);
  // The folder and the ".ttf" ending are cut from the stored path.
  EXPECT_EQ(app.textTool.missingFont, "Fancy-Regular");
  // An installed family is nothing missing.
  obj->text.fontFamily = defaultFontFamily(fontRegistry());
  app.textTool.editingId = 0;
  editTextObject(app, obj);
  EXPECT_EQ(app.textTool.fontFamily, obj->text.fontFamily);
  EXPECT_EQ(app.textTool.missingFont, "");
  // Something that is not a text opens nothing.
  const DocObject box = addPathObject(*app.document, rectPath(0, 0, 5, 5), "Box");
  editTextObject(app, box);
  // The box is refused and the edit already under way goes on with its own object.
  EXPECT_EQ(app.textTool.editingId, obj->id);
}

}  // namespace
}  // namespace mirsel
