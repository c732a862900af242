// The workspace menus in scripted frames of the whole window: the tab menu, the section menu and the
// hidden-sections menu picked as a user picks them (right press, then a click on the row), renaming,
// and the long lists' pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/menus.h"
#include "app/seams.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "dockframes.h"
#include "state/dock.h"
#include "state/placement.h"
#include "ui/workspace.h"

namespace mirsel {
namespace {

using apptest::DockFrames;
using apptest::keyEvent;
using apptest::middle;

InputEvent typed(int32_t rune) {
  InputEvent e;
  e.kind = InputEventKind::text;
  e.rune = rune;
  return e;
}

class WorkspaceMenus : public DockFrames {
 protected:
  explicit WorkspaceMenus(int32_t w = 1500, int32_t h = 900) : DockFrames(w, h, true) {}
  void tabMenu(int32_t tab) { click(middle(tabHeader(tab)), MouseButton::right); }
  void sectionMenu(const std::string& section) {
    const Rect h = sectionHeader(section);
    click(vec2(h.x + 30, h.y + h.h / 2), MouseButton::right);
  }
  bool rowEnabledByClick(const std::string& row) {
    // A disabled row ignores the click and the menu stays open on its page.
    const int32_t page = app.sectionMenuPage;
    const Rect r = menuRow(row);
    click(middle(r));
    return !(ui().popupId != 0 && app.sectionMenuPage == page);
  }
  void typeText(const std::string& text) {
    std::vector<InputEvent> events;
    for (char c : text) events.push_back(typed(c));
    draw(events);
  }
};

TEST_F(WorkspaceMenus, RemoveTabIsOfferedOnlyWithASecondTabAndMovesTheSections) {
  for (int32_t tab = 2; tab < 8; ++tab) ASSERT_TRUE(deleteTab(app, tab, 1));
  draw();
  ASSERT_EQ(placedTabs(app), (std::vector<int32_t>{0, 1}));
  tabMenu(0);
  pickMenuRow("Remove tab...");
  EXPECT_EQ(app.sectionMenuPage, 2);
  const std::vector<std::string> before0 = app.tabSections[0], before1 = app.tabSections[1];
  pickMenuRow("Modeling");
  std::vector<std::string> expected = before1;
  expected.insert(expected.end(), before0.begin(), before0.end());
  EXPECT_EQ(app.tabSections[1], expected);
  EXPECT_EQ(placedTabs(app), (std::vector<int32_t>{1}));
  EXPECT_EQ(app.tabNames.count(0), 0u);
  draw();
  // With one tab left there is nothing to keep the sections in.
  tabMenu(1);
  EXPECT_FALSE(rowEnabledByClick("Remove tab..."));
  EXPECT_EQ(placedTabs(app), (std::vector<int32_t>{1}));
}

TEST_F(WorkspaceMenus, MoveUpAndDownAreDisabledAtTheEnds) {
  struct Case {
    const char* section;
    const char* row;
    bool moves;
    int32_t index;  // where it stands afterwards in the Drawing tab
  };
  const Case cases[] = {{"file", "Move up", false, 0},
                        {"file", "Move down", true, 1},
                        {"file", "Move up", true, 0},
                        {"vecprops", "Move down", false, 5},
                        {"vecprops", "Move up", true, 4}};
  // The vector properties show while a vector is selected.
  addPathObject(*app.document, rectPath(0, 0, 10, 10), "R")->selected = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.row);
    draw();
    sectionMenu(c.section);
    ASSERT_NE(ui().popupId, 0);
    EXPECT_EQ(rowEnabledByClick(c.row), c.moves);
    if (ui().popupId != 0) draw({keyEvent(Key::escape)});
    const auto& list = app.tabSections[0];
    EXPECT_EQ(std::find(list.begin(), list.end(), c.section) - list.begin(), c.index);
  }
}

TEST_F(WorkspaceMenus, ABlankNameKeepsTheOldNameAndTheFieldStaysOpen) {
  tabMenu(1);
  pickMenuRow("Rename tab");
  EXPECT_TRUE(app.renamingTab);
  EXPECT_EQ(app.renameTabId, 1);
  draw();
  // The field has the focus with its text selected: typing replaces it.
  typeText("   ");
  draw({keyEvent(Key::enter)});
  draw();
  EXPECT_EQ(tabName(app, 1), "Modeling");
  EXPECT_TRUE(app.renamingTab);
  EXPECT_EQ(furnitureOf(app).renameText, "Modeling");
  typeText("  Carving ");
  draw({keyEvent(Key::enter)});
  draw();
  EXPECT_EQ(tabName(app, 1), "Carving");
  EXPECT_FALSE(app.renamingTab);
  EXPECT_NE(storedDock().find("1 Carving: components,"), std::string::npos);
}

TEST_F(WorkspaceMenus, MoveToNewTabMakesARenamedTabRightAfterTheCurrentOne) {
  sectionMenu("edit");
  pickMenuRow("Move to new tab");
  ASSERT_EQ(app.tabNames.count(8), 1u);
  EXPECT_EQ(app.dockSides[0][0].panels, (std::vector<int32_t>{0, 8, 1, 2, 3}));
  EXPECT_EQ(app.tabSections[8], std::vector<std::string>{"edit"});
  EXPECT_TRUE(app.renamingTab);
  EXPECT_EQ(app.renameTabId, 8);
  EXPECT_EQ(furnitureOf(app).renameText, "New tab");
  EXPECT_EQ(app.dockSides[0][0].active, 1);
}

TEST_F(WorkspaceMenus, TheViewMenusNewTabStandsBesideTheDrawingTab) {
  for (const MenuEntry& e : shownEntries(app, "View"))
    if (e.label == "New workspace tab") e.action(app);
  EXPECT_EQ(app.dockSides[0][0].panels, (std::vector<int32_t>{0, 8, 1, 2, 3}));
  EXPECT_TRUE(app.renamingTab);
}

TEST(WorkspaceMenuRows, RowsPerPageRunFromOneToEight) {
  struct Case {
    int32_t height;
    double scale;
    int32_t rows;
  };
  // trunc((height - 250 s) / (22 s + 3 s)), kept within 1 to 8.
  const Case cases[] = {{900, 1, 8}, {400, 1, 6}, {300, 1, 2}, {274, 1, 1}, {260, 1, 1}, {100, 1, 1},
                        {900, 2, 8}, {700, 2, 4}};
  for (const Case& c : cases) {
    UiContext ui;
    ui.windowH = c.height;
    ui.scale = c.scale;
    EXPECT_EQ(workspaceMenuRows(ui), c.rows) << c.height << " at " << c.scale;
  }
}

// A window 400 pixels high: six rows a page.
class ShortWindowMenus : public WorkspaceMenus {
 protected:
  ShortWindowMenus() : WorkspaceMenus(1500, 400) {}
};

TEST_F(ShortWindowMenus, ALongTabListPagesByTheRowsThatFit) {
  for (int k = 0; k < 5; ++k) newTab(app, "Extra " + std::to_string(k), 1);
  draw();
  sectionMenu("file");
  pickMenuRow("Move to tab...");
  // Eleven candidates (every placed tab but the Drawing tab): six, then five.
  EXPECT_TRUE(hasMenuRow("Modeling"));
  EXPECT_TRUE(hasMenuRow("Run"));
  EXPECT_FALSE(hasMenuRow("Console"));
  EXPECT_FALSE(hasMenuRow("Previous tabs"));
  pickMenuRow("More tabs");
  EXPECT_EQ(app.sectionMenuOffset, 6);
  EXPECT_TRUE(hasMenuRow("Console"));
  EXPECT_TRUE(hasMenuRow("Extra 4"));
  EXPECT_FALSE(hasMenuRow("Modeling"));
  EXPECT_FALSE(hasMenuRow("More tabs"));
  pickMenuRow("Extra 4");
  EXPECT_EQ(app.tabSections[12], std::vector<std::string>{"file"});
  EXPECT_EQ(locatePanel(app, 12).side, 1);
  EXPECT_EQ(app.activeSide, 1);
}

TEST_F(WorkspaceMenus, TheHelpTabOffersOnlyTheHelpsOwnItems) {
  app.dockSides[1].push_back(DockPane{{kHelpTab}, 0, 1.0});
  draw();
  tabMenu(kHelpTab);
  std::vector<std::string> rows;
  for (const PopupItem& item : ui().popupItems) rows.push_back(item.label);
  EXPECT_EQ(rows, (std::vector<std::string>{"Show in the Side Panel", "Show in Its Own Window", "Print Manual...",
                                            "Close Help"}));
}

TEST_F(WorkspaceMenus, AHiddenSectionComesBackWhereTheMenuWasOpened) {
  ASSERT_TRUE(hideSection(app, "layers"));
  ASSERT_TRUE(hideSection(app, "mcjog"));
  draw();
  // From the menu bar: the tab is asked for.
  app.hiddenMenuRequested = true;
  moveTo(vec2(700, 300));
  EXPECT_EQ(app.sectionMenuPage, 3);
  pickMenuRow("Jog");
  EXPECT_EQ(app.sectionMenuPage, 4);
  app.sectionOpen["mcjog"] = false;
  pickMenuRow("Console");
  EXPECT_EQ(app.tabSections[7].front(), "mcjog");
  EXPECT_TRUE(app.sectionOpen["mcjog"]);
  EXPECT_EQ(app.dockSides[1][0].active, 3);
  // From a tab's menu: straight into that tab, at the top.
  draw();
  tabMenu(4);
  pickMenuRow("Hidden sections...");
  EXPECT_EQ(app.sectionMenuPage, 3);
  pickMenuRow("Layers");
  EXPECT_EQ(app.tabSections[4].front(), "layers");
  EXPECT_TRUE(hiddenSectionIds(app).empty());
  EXPECT_NE(storedDock().find("4 Toolpaths: layers,material,tpops,tplist\n"), std::string::npos);
}

}  // namespace
}  // namespace mirsel
