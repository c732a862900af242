// The selection commands the shell gives: Copy, Paste, Cut, Delete, Duplicate, Group.
#include <gtest/gtest.h>

#include <string>

#include "actions/clipboard.h"
#include "actions/duplicate.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "panels/openfiles.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

// Runs the selection commands as one chain on a single document, checking the object count as it
// goes; each step builds on the objects, selection and clipboard left by earlier ones.
class ClipboardHooksTest : public ::testing::Test {
 protected:
  ClipboardHooksTest() { app.document = makeDocument(); }
  AppContext app;
};

TEST_F(ClipboardHooksTest, TheShellsCommandsReachTheSelection) {
  DocumentData& doc = *app.document;
  const DocObject a = addPathObject(doc, rectPath(0, 0, 10, 10), "A");
  a->selected = true;
  copySelection(app);
  ASSERT_TRUE(clipboardHasContent());
  pasteCommand(app);
  ASSERT_EQ(doc.objects.size(), 2u);
  duplicateSelection(app, 5, -5);
  // Three rather than four: the paste left just one object selected to duplicate.
  ASSERT_EQ(doc.objects.size(), 3u);
  // The newest object is last in the list; its corner 0,0 moved by 5,-5 gives 5,-5.
  const Bounds b = objectBounds(*doc.objects.back());
  EXPECT_DOUBLE_EQ(b.minX, 5);
  EXPECT_DOUBLE_EQ(b.minY, -5);
  selectAll(doc);
  groupSelection(app);
  ASSERT_EQ(doc.objects.size(), 1u);
  ungroupSelection(app);
  ASSERT_EQ(doc.objects.size(), 3u);
  selectAll(doc);
  cutSelection(app);
  EXPECT_TRUE(doc.objects.empty());
  EXPECT_EQ(clipboardContent().vectors.size(), 3u);
  // A cut is undone under the delete's name.
  EXPECT_EQ(undoTopName(doc), "Delete");
  pasteCommand(app);
  EXPECT_EQ(doc.objects.size(), 3u);
  // No selectAll here: the paste must leave all three pasted objects selected.
  deleteSelection(app);
  EXPECT_TRUE(doc.objects.empty());
}

}  // namespace
}  // namespace mirsel
