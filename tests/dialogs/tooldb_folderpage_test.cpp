// The folder page over scripted frames: where the folder lies and what it holds, renaming it and
// the refusals, exporting it, and the buttons that remove it or make things in it.
#include <gtest/gtest.h>

#include "dialogs/tooldbpages.h"
#include "tooldb_fixture.h"

namespace mirsel::tooldbtest {
namespace {

using Strings = std::vector<std::string>;

class ToolDbFolderPage : public ToolDbFixture {
 protected:
  void showFolder(const std::string& path) {
    open();
    selectToolFolder(app, path);
    settle();
    ASSERT_TRUE(has("Folder")) << path;
  }
};

TEST_F(ToolDbFolderPage, WhereTheFolderLiesAndWhatItHolds) {
  struct Case {
    std::string path;
    std::string inside;  // empty: no such line
    std::string beside, count;
  };
  const std::vector<Case> cases = {
      {"Brand/Down-cut", "Inside Brand", "What is in it moves up into Brand.", "2 tools in this folder."},
      {"Brand", "", "What is in it stays, out of the folder.", "3 tools in this folder."},
      {"Shop/Router/Flat", "Inside Shop / Router", "What is in it moves up into Router.", "1 tool in this folder."},
      {"Empty", "", "What is in it stays, out of the folder.",
       "No tools in this folder yet. Drag tools onto it, or pick it as a tool's Folder."},
  };
  library({{"d1", "Brand/Down-cut/Deep", 1}, {"d2", "Brand/Down-cut/Deep", 2}, {"b1", "Brand", 3},
           {"f1", "Shop/Router/Flat", 4}});
  app.settings.toolFolders = {"Empty"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    showFolder(c.path);
    if (c.inside.empty()) EXPECT_FALSE(has("Inside " + c.path));
    else EXPECT_TRUE(has(c.inside));
    EXPECT_TRUE(has(c.beside));
    EXPECT_TRUE(has(c.count));
  }
}

TEST_F(ToolDbFolderPage, RenameRefusalsAndRename) {
  library({{"d1", "Brand/Down-cut", 1}, {"u1", "Brand/Up-cut", 2}, {"x", "", 3}});
  showFolder("Brand/Down-cut");
  typeInto("tooldbfoldername", U" / ");
  EXPECT_EQ(db().message, "A folder needs a name");
  EXPECT_EQ(app.tools[0]->folder, "Brand/Down-cut");
  typeInto("tooldbfoldername", U"Up-cut ");
  EXPECT_EQ(db().message, "There is already a folder called Up-cut");
  EXPECT_EQ(app.tools[0]->folder, "Brand/Down-cut");
  typeInto("tooldbfoldername", U"Compression");
  EXPECT_EQ(app.tools[0]->folder, "Brand/Compression");
  EXPECT_EQ(db().folder, "Brand/Compression");
  EXPECT_EQ(app.tools[1]->folder, "Brand/Up-cut");
  EXPECT_TRUE(has("1 tool in this folder."));
}

TEST_F(ToolDbFolderPage, ButtonsActOnTheFolder) {
  library({{"d1", "Brand/Down-cut", 1}, {"d2", "Brand/Down-cut", 2}, {"b1", "Brand", 3}});
  showFolder("Brand/Down-cut");
  click("Export Folder...");
  EXPECT_EQ(db().exportFolder, "Brand/Down-cut");
  EXPECT_TRUE(chooser().dialog && chooser().dialog->open);
  EXPECT_EQ(chooser().purpose, FilePurpose::exportToolDatabase);
  EXPECT_EQ(chooser().name, "Down-cut.mirseltools");
  chooser().dialog->open = false;
  settle();
  // A folder that holds only some tools can be deleted after the question.
  click("Delete Folder and Tools");
  EXPECT_TRUE(app.questionDialog.open);
  EXPECT_EQ(app.questionAnswerId, "tooldb-delete-folder:Brand/Down-cut");
  EXPECT_EQ(app.questionText,
            "Delete the folder Brand/Down-cut and its 2 tools from the Tool Database? Toolpaths already calculated "
            "keep their own copy of their tool.");
  app.questionDialog.open = false;
  settle();
  // New Tool Here selects a new tool in the folder, so the editor replaces the page.
  click("New Tool Here");
  ASSERT_EQ(app.tools.size(), 4u);
  EXPECT_EQ(app.tools[3]->folder, "Brand/Down-cut");
  EXPECT_EQ(app.tools[3]->id, 4);
  EXPECT_EQ(db().tool, app.tools[3]);
  deleteToolAt(app, 3);
  // Remove Folder moves what is in it up into its parent.
  showFolder("Brand/Down-cut");
  click("Remove Folder");
  EXPECT_EQ(folders(), (Strings{"Brand", "Brand", "Brand"}));
  // Brand now holds every tool: deleting it with its tools is not offered.
  showFolder("Brand");
  EXPECT_FALSE(folderDeletable(app, "Brand"));
  click("Delete Folder and Tools");
  EXPECT_FALSE(app.questionDialog.open);
  EXPECT_EQ(app.tools.size(), 3u);
}

}  // namespace
}  // namespace mirsel::tooldbtest
