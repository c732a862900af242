// The Tool Database window over scripted frames: its tool buttons, the search box, the narrow
// layout, picking a form's tool, and the save of the library when it closes.
#include <gtest/gtest.h>

#include "tooldb_fixture.h"

namespace mirsel::tooldbtest {
namespace {

class ToolDbWindow : public ToolDbFixture {};

TEST_F(ToolDbWindow, CopyPutsTheCopyAfterTheToolWithTheNextId) {
  library({{"Flat 3mm", "", 3}, {"Ball 6mm", "", 9}, {"End Mill 6mm", "Bits", 5}, {"V 60", "", 2}});
  open();
  click("End Mill 6mm");
  EXPECT_EQ(selectedName(), "End Mill 6mm");
  click("Copy");
  ASSERT_EQ(app.tools.size(), 5u);
  EXPECT_EQ(app.tools[3]->name, "End Mill 6mm (copy)");
  EXPECT_EQ(app.tools[3]->id, 10);
  EXPECT_EQ(app.tools[3]->folder, "Bits");
  EXPECT_NE(app.tools[3], app.tools[2]);
  EXPECT_EQ(db().tool, app.tools[3]);
  EXPECT_EQ(db().toolIndex, 3);
  EXPECT_EQ(app.tools[4]->name, "V 60");
  // The copy is a tool of its own.
  app.tools[3]->diameter = 12;
  EXPECT_EQ(app.tools[2]->diameter, 6);
}

TEST_F(ToolDbWindow, DeleteKeepsTheLastToolAndNewTakesTheSelectedFolder) {
  library({{"Only", "Bits", 1}});
  open();
  click("Only");
  click("Delete");
  EXPECT_EQ(names(), (std::vector<std::string>{"Only"}));
  // The selected folder's tools go into it.
  click("Bits  (1)");
  EXPECT_EQ(db().folder, "Bits");
  EXPECT_FALSE(db().tool);
  click("New");
  ASSERT_EQ(app.tools.size(), 2u);
  EXPECT_EQ(app.tools[1]->name, "New Tool");
  EXPECT_EQ(app.tools[1]->folder, "Bits");
  EXPECT_EQ(app.tools[1]->id, 2);
  EXPECT_DOUBLE_EQ(app.tools[1]->diameter, 6);
  EXPECT_EQ(db().tool, app.tools[1]);
  // With two tools Delete removes the selected one and selects the one now at its place.
  click("Only");
  click("Delete");
  EXPECT_EQ(names(), (std::vector<std::string>{"New Tool"}));
  EXPECT_EQ(db().tool, app.tools[0]);
  // In inches the new tool is a quarter inch, kept in inches.
  app.settings.inches = true;
  click("New");
  EXPECT_DOUBLE_EQ(app.tools.back()->diameter, 6.35);
  EXPECT_TRUE(app.tools.back()->inchUnits);
}

TEST_F(ToolDbWindow, EnterInTheSearchBoxSelectsTheFirstShownTool) {
  library({{"cherry wood 3mm", "", 1}, {"Ball 6mm", "Zeta", 2}, {"cherry bit", "Alpha", 3}, {"V 60", "", 4}});
  open();
  click("V 60");
  // The tree lists folders first, so the tool in Alpha is the first one shown.
  typeInto("tooldbsearch", U"cherry");
  EXPECT_EQ(db().search, "cherry");
  EXPECT_EQ(selectedName(), "cherry bit");
  EXPECT_FALSE(has("Ball 6mm"));
  EXPECT_FALSE(has("Zeta  (1)"));
  EXPECT_TRUE(has("Alpha  (1)"));
  // No tool matches: the selection stays and the list says why.
  typeInto("tooldbsearch", U"walnut");
  EXPECT_EQ(selectedName(), "cherry bit");
  EXPECT_TRUE(has("No tool matches \"walnut\"."));
}

TEST_F(ToolDbWindow, NarrowWindowShowsThePageWithABackButton) {
  startUi(560, 700, 1.0);
  library({{"Flat 3mm", "", 1}, {"Ball 6mm", "", 2}});
  open();
  ASSERT_LT(dialogContentRect(*ui).w, 600);
  EXPECT_TRUE(has("Flat 3mm"));
  EXPECT_FALSE(has("Tools"));
  click("Ball 6mm");
  EXPECT_TRUE(db().pageOpen);
  EXPECT_TRUE(has("Tools"));
  EXPECT_FALSE(has("Flat 3mm"));
  click("Tools");
  EXPECT_FALSE(db().pageOpen);
  EXPECT_TRUE(has("Flat 3mm"));
  // Clicking the tool that is already selected opens its page again.
  click("Ball 6mm");
  EXPECT_TRUE(has("Tools"));
}

TEST_F(ToolDbWindow, OpenedToPickTheSecondToolSelectReturnsIt) {
  library({{"Flat 3mm", "", 1}, {"Ball 6mm", "B", 2}, {"V 60", "", 3}});
  app.settings.toolFoldersClosed = {"B"};
  open(2, 2);  // the form's second tool is the library's tool 1
  EXPECT_EQ(selectedName(), "Ball 6mm");
  EXPECT_TRUE(app.settings.toolFoldersClosed.empty());  // its folder opened to show it
  EXPECT_TRUE(has("Select"));
  click("Select");
  EXPECT_EQ(picks, std::vector<int32_t>{1});
  EXPECT_FALSE(db().window->open);
  // Opened for a form without a second tool, the last selection stays; for browsing no Select.
  openToolDatabase(app, 2, 0);
  EXPECT_EQ(db().toolIndex, 1);
  app.tools.resize(1);
  open(2, 0);
  EXPECT_EQ(selectedName(), "Flat 3mm");
  // A double click on a tool picks it too.
  library({{"Flat 3mm", "", 1}, {"Ball 6mm", "", 2}});
  picks.clear();
  open(1);
  doubleClick("Ball 6mm");
  EXPECT_EQ(picks, std::vector<int32_t>{1});
  EXPECT_FALSE(db().window->open);
  open(0);
  EXPECT_FALSE(has("Select"));
  EXPECT_TRUE(has("Close"));
}

TEST_F(ToolDbWindow, ClosingAfterAnEditReplacesTheFileOnce) {
  library({{"Flat 3mm", "", 1}, {"Ball 6mm", "", 2}, {"V 60", "Engrave", 3}});
  saveTools(app);
  const ino_t first = inodeOf(toolsFile());
  ASSERT_NE(first, 0u);
  int changes = 0;
  ino_t last = first;
  const auto count = [&] {
    const ino_t now = inodeOf(toolsFile());
    if (now != last) ++changes;
    last = now;
  };
  open();
  click("Ball 6mm");
  count();
  click("Copy");
  count();
  EXPECT_EQ(changes, 0);
  click("Close");
  count();
  draw();
  count();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(db().tool);
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import json,sys\n"
                                  "tools = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                  "print('|'.join(t['name'] + '@' + t.get('folder', '') for t in tools))",
                                  toolsFile()},
                                 out),
            0)
      << out;
  EXPECT_EQ(out, "Flat 3mm@|Ball 6mm@|Ball 6mm (copy)@|V 60@Engrave\n");
  // Moving the selection from a tool to a folder writes the library; closing with no tool
  // selected then writes nothing more.
  open();
  click("Engrave  (1)");
  count();
  EXPECT_EQ(changes, 2);
  click("Close");
  count();
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace mirsel::tooldbtest
