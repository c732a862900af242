/*
 * Checks the panel's logic by plain calls, with no window and no frames: the search through a
 * folder tree, the titles, the column count and the progress lines. The search test builds a small
 * tree in memory and flattens each result to item@folder strings, so one comparison covers the
 * matches, the folders they came from and their order. The other tests compare rows of inputs with
 * expected results.
 */
#include "clipart/clippanel.h"

#include <gtest/gtest.h>

namespace mirsel {
namespace {

ClipItemPtr panelItem(const std::string& name, const std::string& description, std::vector<std::string> tags) {
  auto item = std::make_shared<ClipItem>();
  item->name = name;
  item->path = "/lib/" + name + ".svg";
  item->description = description;
  item->tags = std::move(tags);
  return item;
}

ClipFolderPtr panelFolder(const std::string& name, std::vector<ClipItemPtr> items,
                          std::vector<ClipFolderPtr> children = {}) {
  auto f = std::make_shared<ClipFolder>();
  f->name = name;
  f->path = "/lib/" + name;
  f->items = std::move(items);
  f->children = std::move(children);
  return f;
}

std::vector<std::string> matchNames(const ClipFolderPtr& root, const std::string& query) {
  std::vector<std::pair<ClipItemPtr, ClipFolder*>> found;
  collectMatches(root, query, found);
  std::vector<std::string> names;
  for (const auto& [item, folder] : found) names.push_back(item->name + "@" + folder->name);
  return names;
}

TEST(ClipPanel, SearchFindsNamesDescriptionsTagsAndFolderNamesDepthFirst) {
  const ClipFolderPtr roses = panelFolder("Roses", {panelItem("Leaf", "", {}), panelItem("Stem", "", {})});
  const ClipFolderPtr flowers =
      panelFolder("Flowers", {panelItem("Rosebud", "", {}), panelItem("Daisy", "", {"Roses", "white"}),
                              panelItem("Tulip", "A red ROSE-like cup", {}), panelItem("Lily", "", {})},
                  {roses});
  const ClipFolderPtr root = panelFolder("My clipart", {panelItem("Star", "", {})}, {flowers});
  // The case is ignored, and each hit has its own reason: Rosebud by name, Daisy by a tag, Tulip
  // by its description, Leaf and Stem only by their folder's name. The clips of Flowers come
  // before those of its sub-folder.
  EXPECT_EQ(matchNames(root, "rose"),
            (std::vector<std::string>{"Rosebud@Flowers", "Daisy@Flowers", "Tulip@Flowers", "Leaf@Roses", "Stem@Roses"}));
  EXPECT_EQ(matchNames(root, "white"), (std::vector<std::string>{"Daisy@Flowers"}));
  EXPECT_EQ(matchNames(root, "zebra"), (std::vector<std::string>{}));
  // An empty query matches everything: 1 clip in the root, 4 in Flowers and 2 in Roses.
  EXPECT_EQ(matchNames(root, "").size(), 7u);
  EXPECT_TRUE(matchesSearch(*panelItem("Anything", "", {}), *roses, "roses"));
  // Only the folder passed in counts; that Flowers has a sub-folder called Roses does not help.
  EXPECT_FALSE(matchesSearch(*panelItem("Anything", "", {}), *flowers, "roses"));
}

TEST(ClipPanel, TitlesAndColumns) {
  const ClipFolderPtr flowers = panelFolder("Flowers", {});
  struct Case {
    bool searching;
    const ClipFolder* folder;
    size_t tiles;
    std::string title;
  };
  // While searching, the title counts matches even if a folder is selected, and only 1 takes the
  // singular.
  for (const Case& c : {Case{true, nullptr, 1, "1 match"}, Case{true, flowers.get(), 3, "3 matches"},
                        Case{true, nullptr, 0, "0 matches"}, Case{false, flowers.get(), 12, "Flowers  (12)"},
                        Case{false, nullptr, 0, "Clipart"}})
    EXPECT_EQ(clipItemsTitle(c.searching, c.folder, c.tiles), c.title);
  // The count never drops below one column, even at width 0. Doubling all three arguments, as in
  // the last call, leaves the 3 columns unchanged.
  EXPECT_EQ(clipGridColumns(300, 6, 1), 3);
  EXPECT_EQ(clipGridColumns(100, 6, 1), 1);
  EXPECT_EQ(clipGridColumns(0, 6, 1), 1);
  EXPECT_EQ(clipGridColumns(600, 12, 2), 3);
}

TEST(ClipPanel, ProgressLines) {
  struct Case {
    ProgressLine line;
    bool shown;
    std::string text;
    double fraction;
  };
  for (const Case& c : {
           // A done count above the total is cut to it, so 5 of 1 reads as 1 of 1 with fraction 1.
           // A total of 0 gives a text without counts and fraction 0.
           Case{packLineOf(false, "Flowers", 3, 12, 1), false, "", 0},
           Case{packLineOf(true, "Flowers", 3, 12, 1), true, "Adding Flowers: 3 of 12 clips (1 more pack to go)", 0.25},
           Case{packLineOf(true, "Flowers", 5, 1, 2), true, "Adding Flowers: 1 of 1 clip (2 more packs to go)", 1},
           Case{packLineOf(true, "f.mirselclips", 0, 0, 0), true, "Reading f.mirselclips", 0},
           Case{scanLineOf(false, 1, 2), false, "", 0},
           Case{scanLineOf(true, 0, 0), true, "Looking through the clipart library", 0},
           Case{scanLineOf(true, 1, 4), true, "Reading the clipart library: 1 of 4 files", 0.25},
           Case{scanLineOf(true, 3, 1), true, "Reading the clipart library: 1 of 1 file", 1},
       }) {
    EXPECT_EQ(c.line.shown, c.shown) << c.text;
    EXPECT_EQ(c.line.text, c.text);
    EXPECT_DOUBLE_EQ(c.line.fraction, c.fraction) << c.text;
  }
}

}  // namespace
}  // namespace mirsel
