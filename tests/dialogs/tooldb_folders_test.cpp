// The folder operations on the tool library without drawing: deleting a folder with or without its
// tools, renaming and moving folders, and what is selected and saved afterwards.
#include <gtest/gtest.h>

#include "tooldb_fixture.h"

namespace mirsel::tooldbtest {
namespace {

using Strings = std::vector<std::string>;

// Calls the folder operations directly and checks the places where a folder's path is kept: the
// tools themselves, the list of folders, the list of closed ones and the current selection. These
// must change together, or a folder would live on in one of them under its old path. A path covers
// itself and whatever follows it after a slash, so an operation on A reaches A/B but leaves AB
// alone. The table tests run their rows on one app and therefore rebuild the library for each row.
class ToolDbFolderOps : public ToolDbFixture {};

TEST_F(ToolDbFolderOps, DeletingAFolder) {
  struct Case {
    std::string what;
    std::vector<LibraryTool> tools;
    Strings toolFolders, closed;
    std::string path;
    bool withTools;
    int32_t selected;
    Strings names, toolFoldersAfter, folderOfEach, closedAfter;
    std::string selectedAfter;
  };
  // In the first row A leaves the list and A/B loses its first part, so ab1 ends up in B and the
  // closed list follows. With tools, A/B/C goes as well, while AB stays because it only shares a
  // letter. A folder that holds the whole library is treated as if its tools were to be kept, so
  // the library never ends up empty. The selection goes by index: after a1 is deleted, index 1
  // means c2, and an index past the end falls back to the last tool.
  const std::vector<Case> cases = {
      {"without its tools: A's tools leave, A/B becomes B",
       {{"a1", "A", 1}, {"ab1", "A/B", 2}, {"c1", "C", 3}, {"loose", "", 4}},
       {"A", "A/B", "C"}, {"A", "A/B"}, "A", false, 0,
       {"a1", "ab1", "c1", "loose"}, {"B", "C"}, {"", "B", "C", ""}, {"B"}, "a1"},
      {"with its tools: the subfolders and their tools go too",
       {{"a1", "A", 1}, {"ab1", "A/B", 2}, {"c1", "C", 3}, {"abc", "A/B/C", 5}, {"loose", "", 4}},
       {"A", "A/B", "AB", "C"}, {"A/B", "AB"}, "A", true, 1,
       {"c1", "loose"}, {"AB", "C"}, {"C", ""}, {"AB"}, "loose"},
      {"a subfolder with its tools",
       {{"a1", "A", 1}, {"ab1", "A/B", 2}, {"c1", "C", 3}},
       {"A", "A/B"}, {}, "A/B", true, 0,
       {"a1", "c1"}, {"A"}, {"A", "C"}, {}, "a1"},
      {"a folder holding every tool keeps them; only the folder goes",
       {{"a1", "A", 1}, {"ab1", "A/B", 2}},
       {"A", "A/B"}, {"A"}, "A", true, 1,
       {"a1", "ab1"}, {"B"}, {"", "B"}, {}, "ab1"},
      {"the selection stays at the old index when it still lies in the library",
       {{"a1", "A", 1}, {"c1", "C", 2}, {"c2", "C", 3}, {"c3", "C", 4}},
       {}, {}, "A", true, 1,
       {"c1", "c2", "c3"}, {}, {"C", "C", "C"}, {}, "c2"},
      {"past the end the selection is the last tool",
       {{"c1", "C", 1}, {"a1", "A", 2}, {"a2", "A", 3}},
       {}, {}, "A", true, 2,
       {"c1"}, {}, {"C"}, {}, "c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    library(c.tools);
    app.settings.toolFolders = c.toolFolders;
    app.settings.toolFoldersClosed = c.closed;
    // Only the index is set; the selected tool is still whatever the row before left. The right
    // name afterwards shows that the operation looked it up again.
    db().toolIndex = c.selected;
    // Both flags start as true, so finding them false below shows that the operation cleared them.
    db().advancedOpen = true;
    db().importDone = true;
    // Without this, the file saved by the row before would satisfy the check that this one saved.
    fs::remove(toolsFile());
    deleteToolFolder(app, c.path, c.withTools);
    EXPECT_EQ(names(), c.names);
    EXPECT_EQ(folders(), c.folderOfEach);
    EXPECT_EQ(app.settings.toolFolders, c.toolFoldersAfter);
    EXPECT_EQ(app.settings.toolFoldersClosed, c.closedAfter);
    EXPECT_EQ(selectedName(), c.selectedAfter);
    // The index and the selected tool must agree: the tool has to be found in the library at
    // exactly that place.
    EXPECT_EQ(db().toolIndex, int32_t(std::find(app.tools.begin(), app.tools.end(), db().tool) - app.tools.begin()));
    EXPECT_FALSE(db().advancedOpen);
    EXPECT_FALSE(db().importDone);
    // Both files are written before the operation returns.
    EXPECT_TRUE(fs::exists(toolsFile()));
    EXPECT_TRUE(fs::exists(settingsPath()));
  }
}

TEST_F(ToolDbFolderOps, RenamingAFolderMovesEverythingBelowIt) {
  library({{"a", "A", 1}, {"ax", "A/x", 2}, {"ab", "AB", 3}, {"abx", "AB/x", 4}});
  app.settings.toolFolders = {"A", "AB", "A/y"};
  app.settings.toolFoldersClosed = {"A/x", "AB"};
  // A/y holds no tools and exists only in the list. It must still be renamed, and the selection
  // has to follow it to C/y.
  selectToolFolder(app, "A/y");
  renameToolFolder(app, "A", "C");
  EXPECT_EQ(folders(), (Strings{"C", "C/x", "AB", "AB/x"}));
  EXPECT_EQ(app.settings.toolFolders, (Strings{"C", "AB", "C/y"}));
  EXPECT_EQ(app.settings.toolFoldersClosed, (Strings{"C/x", "AB"}));
  EXPECT_EQ(db().folder, "C/y");
}

TEST_F(ToolDbFolderOps, RenameFolderByTypedText) {
  struct Case {
    std::string path, text;
    FolderRenameResult result;
    Strings folderOfEach;
    std::string message;
  };
  // A bare name replaces the last part, so Shop typed for Bits/Old gives Bits/Shop. Text with a
  // slash is a whole path from the top, so /Shop means the existing Shop and is refused. Bits
  // typed as Bits/Old breaks two rules, being taken and inside itself, and taken is reported.
  const std::vector<Case> cases = {
      {"Bits/Old", "New", FolderRenameResult::renamed, {"Bits/New", "Bits/New/Deep", "Bits", "Shop"}, ""},
      {"Bits/Old", " Shop / Bits ", FolderRenameResult::renamed, {"Shop/Bits", "Shop/Bits/Deep", "Bits", "Shop"}, ""},
      {"Bits/Old", " / ", FolderRenameResult::noName, {"Bits/Old", "Bits/Old/Deep", "Bits", "Shop"}, "A folder needs a name"},
      {"Bits/Old", "Bits/Old/Inner", FolderRenameResult::insideItself, {"Bits/Old", "Bits/Old/Deep", "Bits", "Shop"},
       "A folder can't go inside itself"},
      {"Bits", "Bits/Old", FolderRenameResult::taken, {"Bits/Old", "Bits/Old/Deep", "Bits", "Shop"},
       "There is already a folder called Bits/Old"},
      {"Bits/Old", "Shop", FolderRenameResult::renamed, {"Bits/Shop", "Bits/Shop/Deep", "Bits", "Shop"}, ""},
      {"Bits/Old", "/Shop", FolderRenameResult::taken, {"Bits/Old", "Bits/Old/Deep", "Bits", "Shop"},
       "There is already a folder called Shop"},
      {"Bits/Old", "Bits/Old", FolderRenameResult::taken, {"Bits/Old", "Bits/Old/Deep", "Bits", "Shop"},
       "There is already a folder called Bits/Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " <- " + c.text);
    // Built again for each row, since a successful rename would change the folders the next row
    // starts from.
    library({{"old", "Bits/Old", 1}, {"deep", "Bits/Old/Deep", 2}, {"bit", "Bits", 3}, {"shop", "Shop", 4}});
    app.settings.toolFolders = {"Bits/Old"};
    const FolderRenameResult r = renameFolder(app, c.path, c.text);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(folders(), c.folderOfEach);
    EXPECT_EQ(folderRenameMessage(r, c.text), c.message);
  }
}

TEST_F(ToolDbFolderOps, NewFolderTakesTheFirstFreeNameAndToolsMoveWithTheLists) {
  library({{"t", "", 1}});
  app.settings.toolFolders = {"New Folder", "New Folder 2", "Shop/New Folder"};
  app.settings.toolFoldersClosed = {"Shop"};
  EXPECT_EQ(newFolder(app, ""), "New Folder 3");
  EXPECT_EQ(db().folder, "New Folder 3");
  // Numbers are counted within the parent: Shop has only New Folder, so 2 is free there although
  // the top level has used it.
  EXPECT_EQ(newFolder(app, "Shop"), "Shop/New Folder 2");
  EXPECT_TRUE(app.settings.toolFoldersClosed.empty());  // the parent was opened
  // Moving a tool cleans the path, lists the folder and opens it.
  app.settings.toolFoldersClosed = {"Jig", "Jig/Round"};
  setToolFolder(app, app.tools[0], " Jig / /Round ");
  // The parts are trimmed and the empty one between the slashes is dropped. Jig has to open along
  // with Jig/Round, or the moved tool would stay hidden under its closed parent.
  EXPECT_EQ(app.tools[0]->folder, "Jig/Round");
  EXPECT_EQ(app.settings.toolFolders.back(), "Jig/Round");
  EXPECT_TRUE(app.settings.toolFoldersClosed.empty());
}

}  // namespace
}  // namespace mirsel::tooldbtest
