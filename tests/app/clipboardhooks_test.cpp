// The selection commands as the program wires them: Copy, Paste, Cut, Delete, Duplicate, Group.
#include <gtest/gtest.h>

#include <string>

#include "actions/actionhooks.h"
#include "actions/clipboard.h"
#include "app/clipboardhooks.h"
#include "app/seams.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

class ClipboardHooksTest : public ::testing::Test {
 protected:
  ClipboardHooksTest() {
    installClipboardHooks();
    app.document = makeDocument();
  }
  ~ClipboardHooksTest() override {
    seams::resetSeams();
    resetActionHooks();
  }
  AppContext app;
};

TEST_F(ClipboardHooksTest, TheShellsCommandsReachTheSelection) {
  DocumentData& doc = *app.document;
  seams::Actions& act = seams::actions();
  const DocObject a = addPathObject(doc, rectPath(0, 0, 10, 10), "A");
  a->selected = true;
  act.copySelection(app);
  ASSERT_TRUE(clipboardHasContent());
  seams::importExport().pasteFromClipboard(app);
  ASSERT_EQ(doc.objects.size(), 2u);
  act.duplicateSelection(app, 5, -5);
  ASSERT_EQ(doc.objects.size(), 3u);
  const Bounds b = objectBounds(*doc.objects.back());
  EXPECT_DOUBLE_EQ(b.minX, 5);
  EXPECT_DOUBLE_EQ(b.minY, -5);
  selectAll(doc);
  act.groupSelection(app);
  ASSERT_EQ(doc.objects.size(), 1u);
  act.ungroupSelection(app);
  ASSERT_EQ(doc.objects.size(), 3u);
  selectAll(doc);
  act.cutSelection(app);
  EXPECT_TRUE(doc.objects.empty());
  EXPECT_EQ(clipboardContent().vectors.size(), 3u);
  EXPECT_EQ(undoTopName(doc), "Delete");
  seams::importExport().pasteFromClipboard(app);
  EXPECT_EQ(doc.objects.size(), 3u);
  act.deleteSelection(app);
  EXPECT_TRUE(doc.objects.empty());
}

}  // namespace
}  // namespace mirsel
