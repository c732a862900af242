// The Text tool's update once a frame: the object being edited takes the panel's settings only
// when they produce something new, the first change of an edit records "Edit text" once, the
// marker an opened edit starts with is taken without applying, a pending click gets its text, and
// leaving the tool ends the edit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "actions/texttoolkeys.h"
#include "document/textobjects.h"
#include "panels/texttoolframe.h"
#include "panels_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

class TextToolFrameTest : public PanelCommandsTest {
 protected:
  DocObject openText(const std::string& text) {
    DocObject obj = newTextObject(text, 20, 100, 50, "", false, false, TextAlign::left);
    addObject(*app.document, obj);
    editTextObject(app, obj);
    return obj;
  }
  std::string design() { return jsonText(documentToJson(*app.document)); }
  size_t editSteps() {
    size_t n = 0;
    for (const UndoStep& s : app.document->undoStack) n += s.name == "Edit text" ? 1 : 0;
    return n;
  }

};

TEST_F(TextToolFrameTest, AnEditRecordsOneStepAndAppliesOnlyWhatChanged) {
  const DocObject obj = openText("Hello");
  ASSERT_EQ(app.formKind, FormKind::text);
  ASSERT_EQ(app.edit.toolMode, ToolMode::text);
  const std::string opened = design();
  const size_t steps = docSteps();
  // The first frame takes the marker: nothing is applied.
  textToolFrame(app);
  EXPECT_EQ(design(), opened);
  EXPECT_EQ(docSteps(), steps);
  struct Case {
    const char* what;
    std::function<void(TextToolState&)> change;
    std::string text;  // the object's afterwards
  };
  const Case cases[] = {
      {"typed", [](TextToolState& t) { t.text = "Hello!"; }, "Hello!"},
      {"typed again", [](TextToolState& t) { t.text = "Hello!!"; }, "Hello!!"},
      {"a larger size", [](TextToolState& t) { t.size = 30; }, "Hello!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(app.textTool);
    textToolFrame(app);
    EXPECT_EQ(findObject(*app.document, obj->id)->text.text, c.text);
    // One step for the whole edit, recorded by its first change.
    EXPECT_EQ(docSteps(), steps + 1);
    EXPECT_EQ(undoTopName(*app.document), "Edit text");
    // A frame with nothing new applies nothing.
    const std::string now = design();
    textToolFrame(app);
    EXPECT_EQ(design(), now);
  }
  EXPECT_EQ(findObject(*app.document, obj->id)->text.size, 30);
  // One Undo takes the whole edit back.
  undoCommand(app);
  EXPECT_EQ(findObject(*app.document, obj->id)->text.text, "Hello");
  EXPECT_EQ(findObject(*app.document, obj->id)->text.size, 20);
}

TEST_F(TextToolFrameTest, EachEditRecordsItsOwnStep) {
  const DocObject obj = openText("One");
  textToolFrame(app);
  app.textTool.text = "One more";
  textToolFrame(app);
  EXPECT_EQ(editSteps(), 1u);
  // Leaving the tool ends the edit.
  app.formKind = FormKind::none;
  textToolFrame(app);
  EXPECT_EQ(app.textTool.editingId, 0);
  // Opened again: the marker first, then the next change records a step of its own.
  editTextObject(app, findObject(*app.document, obj->id));
  textToolFrame(app);
  EXPECT_EQ(editSteps(), 1u);
  app.textTool.text = "Once more";
  textToolFrame(app);
  app.textTool.text = "Once more!";
  textToolFrame(app);
  EXPECT_EQ(editSteps(), 2u);
  EXPECT_EQ(findObject(*app.document, obj->id)->text.text, "Once more!");
}

TEST_F(TextToolFrameTest, AnEditedObjectThatWentEndsTheEdit) {
  const DocObject obj = openText("Gone");
  textToolFrame(app);
  deleteObject(*app.document, obj->id);
  app.textTool.text = "Typed";
  const size_t steps = docSteps();
  textToolFrame(app);
  EXPECT_EQ(app.textTool.editingId, 0);
  EXPECT_EQ(docSteps(), steps);
  // A path under the id is no text either.
  const DocObject path = addPath(rectPath(0, 0, 5, 5), "Box");
  app.textTool.editingId = path->id;
  textToolFrame(app);
  EXPECT_EQ(app.textTool.editingId, 0);
  EXPECT_TRUE(findObject(*app.document, path->id)->path.closed);
}

TEST_F(TextToolFrameTest, APendingClickGetsItsTextOnceSomethingIsTyped) {
  app.formKind = FormKind::text;
  app.edit.toolMode = ToolMode::text;
  TextToolState& t = app.textTool;
  t.pendingBox = true;
  t.pendingPoint = {12, 8};
  textToolFrame(app);
  EXPECT_TRUE(app.document->objects.empty());  // nothing typed yet
  t.text = "New";
  textToolFrame(app);
  ASSERT_EQ(app.document->objects.size(), 1u);
  EXPECT_EQ(undoTopName(*app.document), "Create text");
  const DocObject made = app.document->objects[0];
  EXPECT_EQ(made->kind, ObjKind::text);
  EXPECT_EQ(t.editingId, made->id);
  // Typing on goes into the new text without another step.
  const size_t steps = docSteps();
  t.text = "News";
  textToolFrame(app);
  EXPECT_EQ(docSteps(), steps);
  EXPECT_EQ(findObject(*app.document, made->id)->text.text, "News");
  // Another tool: the pending state goes.
  t.editingId = 0;
  t.pendingBox = true;
  app.edit.toolMode = ToolMode::select;
  textToolFrame(app);
  EXPECT_FALSE(t.pendingBox);
}

}  // namespace
}  // namespace mirsel
