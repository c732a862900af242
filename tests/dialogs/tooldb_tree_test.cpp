// The tool tree over scripted frames: the order of its rows, folders opened and closed with and
// without a search, renaming in place, dragging tools onto folders, and its context menus.
#include <gtest/gtest.h>

#include <algorithm>

#include "tooldb_fixture.h"

namespace mirsel::tooldbtest {
namespace {

using Strings = std::vector<std::string>;

class ToolDbTree : public ToolDbFixture {
 protected:
  // Clicks a folder row on its chevron, which opens or closes it.
  void toggle(const std::string& row) {
    const Rect r = at(row);
    clickAt(r.x + 10, r.y + r.h / 2);
  }
};

TEST_F(ToolDbTree, FoldersSortIgnoringCaseAndToolsKeepLibraryOrder) {
  library({{"T3", "Banana", 3}, {"T1", "Banana", 1}, {"Loose", "", 4}, {"T2", "Banana", 2}});
  app.settings.toolFolders = {"cherry", "apple"};
  open();
  const Strings order = {"apple  (0)", "Banana  (3)", "T3", "T1", "T2", "cherry  (0)", "Loose"};
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(at(order[i - 1]).y, at(order[i]).y) << order[i];
  // Tools sit one level deeper than their folder.
  EXPECT_GT(at("T3").x + at("T3").w, at("Banana  (3)").x);
}

TEST_F(ToolDbTree, BackgroundMenuMakesNewFolder3InRenameMode) {
  library({{"T", "", 1}});
  app.settings.toolFolders = {"New Folder", "New Folder 2"};
  open();
  const Rect last = at("T");
  clickAt(last.x + 40, last.y + 80, MouseButton::right);
  EXPECT_EQ(menuItems, (Strings{"New Tool", "New Folder"}));
  clickMenuItem("New Folder");
  EXPECT_EQ(app.settings.toolFolders, (Strings{"New Folder", "New Folder 2", "New Folder 3"}));
  EXPECT_EQ(db().folder, "New Folder 3");
  EXPECT_TRUE(db().renaming);
  EXPECT_EQ(db().renameName, "New Folder 3");
  EXPECT_TRUE(has("tooldbrename"));
  EXPECT_FALSE(has("New Folder 3  (0)"));
  // Escape ends the rename and leaves the window open; the empty folder stays with its count.
  draw({uitest::keyEvent(Key::escape)});
  draw();
  EXPECT_FALSE(db().renaming);
  EXPECT_TRUE(db().window->open);
  EXPECT_TRUE(has("New Folder 3  (0)"));
  EXPECT_EQ(app.settings.toolFolders.size(), 3u);
  // The window's own button does the same, and the name typed is taken.
  click("New Folder");
  EXPECT_EQ(db().renameName, "New Folder 4");
  typeHere(U"Jigs");
  EXPECT_FALSE(db().renaming);
  EXPECT_TRUE(has("Jigs  (0)"));
  EXPECT_EQ(db().folder, "Jigs");
}

TEST_F(ToolDbTree, SearchHidesFoldersAndKeepsTheSavedClosedFolders) {
  library({{"spiral A", "Bits", 1}, {"straight", "Jigs", 2}, {"spiral B", "", 3}});
  app.settings.toolFoldersClosed = {"Bits"};
  open();
  EXPECT_TRUE(has("Bits  (1)"));
  EXPECT_FALSE(has("spiral A"));
  typeInto("tooldbsearch", U"spiral");
  // Only matching folders show, opened; a folder closed during the search closes for it alone.
  EXPECT_TRUE(has("spiral A"));
  EXPECT_FALSE(has("Jigs  (0)"));
  EXPECT_FALSE(has("Jigs  (1)"));
  toggle("Bits  (1)");
  EXPECT_FALSE(has("spiral A"));
  EXPECT_EQ(db().searchClosed, Strings{"Bits"});
  EXPECT_EQ(app.settings.toolFoldersClosed, Strings{"Bits"});
  typeInto("tooldbsearch", U"");
  EXPECT_TRUE(has("Jigs  (1)"));
  EXPECT_FALSE(has("spiral A"));
  EXPECT_TRUE(db().searchClosed.empty());
  EXPECT_EQ(app.settings.toolFoldersClosed, Strings{"Bits"});
  // Without a search the chevron changes the saved list, and a double click does too.
  toggle("Bits  (1)");
  EXPECT_TRUE(app.settings.toolFoldersClosed.empty());
  EXPECT_TRUE(has("spiral A"));
  AppContext reread;
  loadSettings(reread);
  EXPECT_TRUE(reread.settings.toolFoldersClosed.empty());
  doubleClick("Jigs  (1)");
  EXPECT_EQ(app.settings.toolFoldersClosed, Strings{"Jigs"});
}

TEST_F(ToolDbTree, RenamingInPlace) {
  struct Case {
    std::u32string text;
    Strings folderOfEach;
    std::string message;
  };
  const std::vector<Case> cases = {
      {U"Shop/Bits", {"Shop/Bits", "Shop/Bits/Deep", "Top"}, ""},
      {U"New", {"Bits/New", "Bits/New/Deep", "Top"}, ""},
      {U"  ", {"Bits/Old", "Bits/Old/Deep", "Top"}, "A folder needs a name"},
      {U"/Top", {"Bits/Old", "Bits/Old/Deep", "Top"}, "There is already a folder called Top"},
      {U"Bits/Old/Deep/Under", {"Bits/Old", "Bits/Old/Deep", "Top"}, "A folder can't go inside itself"},
  };
  for (const Case& c : cases) {
    library({{"old", "Bits/Old", 1}, {"deep", "Bits/Old/Deep", 2}, {"top", "Top", 3}});
    db().message.clear();
    open();
    menu("Old  (2)", "Rename");
    ASSERT_TRUE(has("tooldbrename"));
    typeHere(c.text);
    EXPECT_FALSE(db().renaming);
    EXPECT_EQ(folders(), c.folderOfEach);
    EXPECT_EQ(db().message, c.message);
    if (!c.message.empty()) {
      EXPECT_TRUE(has(c.message));
    }
    draw({uitest::keyEvent(Key::escape)});  // closes the window for the next case
  }
  // A tool is renamed in place too; blanks leave its name.
  library({{"old", "", 1}});
  open();
  menu("old", "Rename");
  typeHere(U"  Fly cutter ");
  EXPECT_EQ(app.tools[0]->name, "Fly cutter");
  menu("Fly cutter", "Rename");
  typeHere(U"   ");
  EXPECT_EQ(app.tools[0]->name, "Fly cutter");
}

TEST_F(ToolDbTree, DraggingMovesToolsBetweenFolders) {
  library({{"x1", "X", 1}, {"x2", "X", 2}, {"loose", "", 3}});
  open();
  const Rect loose = at("loose"), x2 = at("x2");
  // Onto a tool row: into that tool's folder.
  dragFrom(loose.x + 60, loose.y + loose.h / 2, x2.x + 60, x2.y + x2.h / 2);
  EXPECT_EQ(app.tools[2]->folder, "X");
  EXPECT_EQ(app.settings.toolFolders, Strings{"X"});
  // Below the last row: out of its folder.
  const Rect moved = at("loose");
  dragFrom(moved.x + 60, moved.y + moved.h / 2, moved.x + 60, moved.y + 120);
  EXPECT_EQ(app.tools[2]->folder, "");
  const Rect back = at("loose"), folderRow = at("X  (2)");
  // Escape during the drag, a release outside the list, and a move shorter than 6 pixels move
  // nothing.
  dragFrom(back.x + 60, back.y + back.h / 2, folderRow.x + 60, folderRow.y + 5, true);
  EXPECT_EQ(app.tools[2]->folder, "");
  EXPECT_TRUE(db().window->open);
  dragFrom(back.x + 60, back.y + back.h / 2, back.x + 500, folderRow.y + 5);
  EXPECT_EQ(app.tools[2]->folder, "");
  const Rect above = at("x2");
  dragFrom(back.x + 60, back.y + 2, back.x + 60, back.y - 3);
  ASSERT_LT(back.y - 3, above.y + above.h);
  EXPECT_EQ(app.tools[2]->folder, "");
  EXPECT_FALSE(db().dragTool);
}

TEST_F(ToolDbTree, ContextMenusHoldTheirItems) {
  for (int i = 1; i <= 15; ++i) app.settings.toolFolders.push_back((i < 10 ? "F0" : "F") + std::to_string(i));
  library({{"bit", "F03", 1}, {"loose", "", 2}});
  open();
  click("bit", MouseButton::right);
  Strings expected = {"Rename", "Copy"};
  for (int i : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
    expected.push_back("Move to: " + std::string(i < 10 ? "F0" : "F") + std::to_string(i));
  for (const char* item : {"Move out of Folder", "New Folder with This Tool", "Delete"}) expected.push_back(item);
  EXPECT_EQ(menuItems, expected);
  EXPECT_EQ(selectedName(), "bit");
  clickMenuItem("Move to: F13");
  EXPECT_EQ(app.tools[0]->folder, "F13");
  // A tool without a folder has no "Move out of Folder".
  click("loose", MouseButton::right);
  EXPECT_EQ(std::count(menuItems.begin(), menuItems.end(), "Move out of Folder"), 0);
  draw({uitest::keyEvent(Key::escape)});
  draw();

  click("F13  (1)", MouseButton::right);
  EXPECT_EQ(menuItems, (Strings{"Rename", "New Tool Here", "New Folder Inside", "Export Folder...", "Remove Folder",
                                "Delete Folder and Tools..."}));
  clickMenuItem("Delete Folder and Tools...");
  EXPECT_TRUE(app.questionDialog.open);
  EXPECT_EQ(app.questionTitle, "Delete Folder");
  EXPECT_EQ(app.questionText,
            "Delete the folder F13 and its 1 tool from the Tool Database? Toolpaths already calculated keep their own "
            "copy of their tool.");
  EXPECT_EQ(app.questionAnswerId, "tooldb-delete-folder:F13");
  draw();
  draw();
  ASSERT_TRUE(has("Delete"));
  click("Delete");
  ASSERT_EQ(answers, Strings{"tooldb-delete-folder:F13"});
  deleteToolFolder(app, answers[0].substr(std::string("tooldb-delete-folder:").size()), true);
  EXPECT_EQ(names(), Strings{"loose"});

  // "New Tool Here" names the new tool at once, inside the folder.
  click("F01  (0)", MouseButton::right);
  clickMenuItem("New Tool Here");
  ASSERT_EQ(app.tools.size(), 2u);
  EXPECT_EQ(app.tools[1]->folder, "F01");
  EXPECT_TRUE(db().renaming);
  EXPECT_EQ(db().renameTool, app.tools[1]);
  typeHere(U"Surfacing");
  EXPECT_EQ(app.tools[1]->name, "Surfacing");
}

}  // namespace
}  // namespace mirsel::tooldbtest
