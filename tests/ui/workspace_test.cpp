// The workspace tables and the toolbar layout operations, case by case.
#include <gtest/gtest.h>

#include <set>

#include "ui/workspace.h"

namespace mirsel {
namespace {

using Items = std::vector<std::string>;

Items defaults() {
  return Items(defaultToolbar.begin(), defaultToolbar.end());
}

// The default layout without its separators, in order.
Items defaultButtons() {
  Items out;
  for (std::string_view e : defaultToolbar)
    if (e != kToolbarSeparator) out.emplace_back(e);
  return out;
}

TEST(WorkspaceTables, PanelLookups) {
  struct Case {
    std::string id;
    int32_t home;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"file", 0, "File Operations"},
      {"modelpos", 1, "Model"},
      {"layers", 2, "Layers"},
      {"Layers", -1, "Layers"},
      {"mcov", 5, "Overrides"},
      {"console", 7, "Console"},
      {"tplist", 4, "Toolpath List"},
      {"zzz", -1, "zzz"},
      {"", -1, ""},
      {std::string("file\0", 5), -1, std::string("file\0", 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(panelHomeTab(c.id), c.home) << c.id;
    EXPECT_EQ(panelTitle(c.id), c.title) << c.id;
  }
  EXPECT_EQ(panelCount(), 31);
  EXPECT_EQ(panelId(0), "file");
  EXPECT_EQ(panelId(30), "console");
  EXPECT_EQ(panelId(31), "");
  EXPECT_EQ(panelId(-1), "");
  // Every home tab names a tab, and the tabs keep their panels together in table order.
  int32_t last = 0;
  for (const PanelInfo& p : workspacePanels) {
    ASSERT_LT(size_t(p.homeTab), workspaceTabs.size());
    EXPECT_GE(p.homeTab, last);
    last = p.homeTab;
  }
  EXPECT_EQ(workspaceTabs[4], "Toolpaths");
}

TEST(WorkspaceTables, ToolbarButtonsAndDefaultLayout) {
  EXPECT_EQ(toolbarLabel("zoomfit"), "Zoom extents");
  EXPECT_EQ(toolbarLabel("sheets"), "Setup and tool sheets");
  EXPECT_EQ(toolbarLabel("Save"), "Save");  // unknown: the id itself
  EXPECT_TRUE(isToolbarId("machine"));
  EXPECT_FALSE(isToolbarId("Machine"));
  EXPECT_FALSE(isToolbarId("|"));
  // The default layout holds every button exactly once.
  std::set<std::string> table;
  for (const ToolbarButton& b : toolbarButtons) table.emplace(b.id);
  const Items buttons = defaultButtons();
  EXPECT_EQ(std::set<std::string>(buttons.begin(), buttons.end()), table);
  EXPECT_EQ(buttons.size(), 31u);
  EXPECT_EQ(table.size(), 31u);
}

TEST(ToolbarItems, SavedLayoutsAndHiddenButtons) {
  EXPECT_EQ(toolbarItems({}, {}), defaults());
  // Unknown ids and repeats go; missing buttons come back before their nearest shown follower.
  Items expected{"save", "|", "|", "new", "open"};
  for (const std::string& id : defaultButtons())
    if (id != "new" && id != "open" && id != "save") expected.push_back(id);
  EXPECT_EQ(toolbarItems({"save", "|", "|", "open", "bogus", "save"}, {}), expected);
  // A hidden button stays out, also when the saved layout is empty.
  Items noGrid = toolbarItems({}, {"grid"});
  EXPECT_EQ(std::count(noGrid.begin(), noGrid.end(), "grid"), 0);
  EXPECT_EQ(noGrid.size(), 39u);
  // A button missing from the saved layout goes before its nearest follower that is shown,
  // skipping the followers that are not.
  auto allBut = [](const Items& shown) {
    Items hidden;
    for (const ToolbarButton& b : toolbarButtons)
      if (std::find(shown.begin(), shown.end(), b.id) == shown.end()) hidden.emplace_back(b.id);
    return hidden;
  };
  // open's nearest follower save is missing too, so open goes before undo; save then finds undo
  // behind a separator.
  EXPECT_EQ(toolbarItems({"undo", "new"}, allBut({"new", "open", "save", "undo"})),
            (Items{"open", "save", "undo", "new"}));
  // Without a shown follower: the end.
  EXPECT_EQ(toolbarItems({"open", "new"}, allBut({"open", "new", "machine"})),
            (Items{"open", "new", "machine"}));
}

TEST(ToolbarEdits, HideShowMoveInsert) {
  Items items = defaults(), hidden;
  const auto gridAt = int32_t(std::find(items.begin(), items.end(), "grid") - items.begin());
  hideToolbarItem(items, hidden, gridAt);
  EXPECT_EQ(items[size_t(gridAt) - 1], "|");
  EXPECT_EQ(items[size_t(gridAt)], "snap");
  EXPECT_EQ(hidden, Items{"grid"});
  EXPECT_EQ(toolbarItems(items, hidden), items);
  hideToolbarItem(items, hidden, gridAt - 1);  // the separator before snap
  EXPECT_EQ(hidden, Items{"grid"});
  EXPECT_EQ(items.size(), 38u);
  hideToolbarItem(items, hidden, 38);
  hideToolbarItem(items, hidden, -1);
  EXPECT_EQ(items.size(), 38u);
  showToolbarItem(items, hidden, "grid");
  EXPECT_TRUE(hidden.empty());
  EXPECT_EQ(items.back(), "grid");
  showToolbarItem(items, hidden, "grid");  // already there
  showToolbarItem(items, hidden, "bogus");
  EXPECT_EQ(items.size(), 39u);
  // Hiding the same button twice keeps one entry in hidden.
  Items twice{"new", "new"}, twiceHidden;
  hideToolbarItem(twice, twiceHidden, 0);
  hideToolbarItem(twice, twiceHidden, 0);
  EXPECT_EQ(twiceHidden, Items{"new"});

  struct Move {
    int32_t from, to;
    Items result;
  };
  const Items abcd{"a", "b", "c", "d"};
  const std::vector<Move> moves = {
      {2, 3, abcd},
      {2, 2, abcd},
      {0, 4, {"b", "c", "d", "a"}},
      {0, 99, {"b", "c", "d", "a"}},
      {3, 0, {"d", "a", "b", "c"}},
      {3, -5, {"d", "a", "b", "c"}},
      {1, 3, {"a", "c", "b", "d"}},
      {-1, 0, abcd},
      {4, 0, abcd},
  };
  for (const Move& m : moves) {
    Items v = abcd;
    moveToolbarItem(v, m.from, m.to);
    EXPECT_EQ(v, m.result) << m.from << " to " << m.to;
  }
  struct Insert {
    int32_t at;
    Items result;
  };
  for (const Insert& c :
       std::vector<Insert>{{-3, {"|", "a", "b"}}, {1, {"a", "|", "b"}}, {7, {"a", "b", "|"}}}) {
    Items v{"a", "b"};
    insertToolbarSeparator(v, c.at);
    EXPECT_EQ(v, c.result) << c.at;
  }
}

TEST(ToolbarEdits, CleanAndMigrate) {
  struct Case {
    Items in, cleaned;
  };
  const std::vector<Case> cleans = {
      {{"|", "|", "a", "|", "|", "b", "|"}, {"a", "|", "b"}},
      {{"|"}, {}},
      {{}, {}},
      {{"a", "b"}, {"a", "b"}},
  };
  for (const Case& c : cleans) {
    Items v = c.in;
    cleanToolbarSeparators(v);
    EXPECT_EQ(v, c.cleaned);
  }
  const std::vector<Case> migrations = {
      {{"new", "zoomin", "|", "view2d", "view3d", "zoomfit"},
       {"new", "|", "view2d", "|", "zoomin", "zoomfit", "|", "view3d"}},
      // The last view2d takes the zoom buttons; the migrated layout is tidied.
      {{"|", "view2d", "zoomout", "|", "view2d", "open"},
       {"view2d", "|", "view2d", "|", "zoomout", "|", "open"}},
      // Nothing to do: left exactly as it is, separators included.
      {{"|", "zoomin", "|", "|", "view3d"}, {"|", "zoomin", "|", "|", "view3d"}},
      {{"|", "view2d", "|", "|", "open"}, {"|", "view2d", "|", "|", "open"}},
  };
  for (const Case& c : migrations) {
    Items v = c.in;
    migrateToolbar(v);
    EXPECT_EQ(v, c.cleaned);
  }
}

}  // namespace
}  // namespace mirsel
