// The Clipart panel in scripted frames: searching across folders with the folder in the tooltips,
// the grid's columns, the tile menus of built-in and own clips, the details under the grid, and a
// new folder made while a built-in folder is selected.
#include <gtest/gtest.h>

#include <filesystem>

#include "clipart/clipdetails.h"
#include "clipui_fixture.h"

namespace mirsel {
namespace {

using cliptest::ClipUiTest;
using cliptest::treeFolder;
using cliptest::treeItem;

// Two roots stand in for a scanned library: a built-in one with Animals, and the user's own with
// Flowers and Roses. The clip files do not exist, only the own root is a real directory, because
// the new-folder test creates a folder inside it. Both roots are expanded so that the rows of
// their sub-folders are drawn and can be found by label.
class ClipPanelUiTest : public ClipUiTest {
 protected:
  ClipPanelUiTest() {
    own = app.configDir + "/clipart";
    std::filesystem::create_directories(own);
    ClipItemPtr daisy = treeItem("Daisy", own + "/Flowers/daisy.svg", true);
    // The tag lets a search for rose find Daisy, whose own name and folder do not contain the
    // word.
    daisy->tags = {"Roses"};
    flowers = treeFolder("Flowers", own + "/Flowers", true,
                         {treeItem("Rosebud", own + "/Flowers/rosebud.svg", true), daisy,
                          treeItem("Tulip", own + "/Flowers/tulip.svg", true)});
    roses = treeFolder("Roses", own + "/Roses", true,
                       {treeItem("Leaf", own + "/Roses/leaf.svg", true), treeItem("Stem", own + "/Roses/stem.svg", true)});
    animals = treeFolder("Animals", "/opt/mirsel/clipart/Animals", false,
                         {treeItem("Cat", "/opt/mirsel/clipart/Animals/cat.svg", false)});
    ClipFolderPtr builtin = treeFolder("Mirsel clipart", "/opt/mirsel/clipart", false, {}, {animals});
    ClipFolderPtr mine = treeFolder("My clipart", own, true, {}, {flowers, roses});
    builtin->expanded = mine->expanded = true;
    clipLibrary().roots = {builtin, mine};
    // The base fixture calls this inside every frame, within the rectangle set by column.
    draw = [this] { clipartPanel(app); };
  }
  // Takes three frames: one to learn where the text is drawn, one to move the pointer to its
  // middle, and one to draw again with the pointer at rest, which leaves the tooltip in the
  // report.
  void hover(const std::string& text) {
    frame();
    const Rect r = rectOf(text);
    frame({uitest::moveTo(r.x + r.w / 2, r.y + r.h / 2)});
    frame();
  }

  std::string own;
  ClipFolderPtr flowers, roses, animals;
};

TEST_F(ClipPanelUiTest, SearchFindsAcrossFoldersAndNamesTheFolder) {
  // Blanks around the query and its case do not matter. The 4 matches are Rosebud by name, Daisy
  // by tag, and Leaf and Stem by folder.
  clipPanelState().search = "  ROSE ";
  frame();
  EXPECT_TRUE(saw("4 matches")) << seenTexts();
  for (const std::string name : {"Rosebud", "Daisy", "Leaf", "Stem"}) EXPECT_TRUE(saw(name)) << name;
  EXPECT_FALSE(saw("Tulip"));
  hover("Leaf");
  EXPECT_TRUE(saw("Leaf  [Roses]")) << seenTexts();
  hover("Daisy");
  EXPECT_TRUE(saw("Daisy  [Flowers]")) << seenTexts();
  clipPanelState().search = "tulip";
  frame();
  EXPECT_TRUE(saw("1 match"));
  // With the search empty again, the title goes back to the selected folder and its clip count.
  clipPanelState().search.clear();
  clipLibrary().selectedFolder = flowers.get();
  frame();
  EXPECT_TRUE(saw("Flowers  (3)")) << seenTexts();
}

TEST_F(ClipPanelUiTest, TilesFillTheRowsTheWidthAllows) {
  clipLibrary().selectedFolder = flowers.get();
  column = {10, 10, 300, 860};
  frame();
  // The first and third tiles share a row, so at least three columns fit in 300.
  EXPECT_EQ(rectOf("Rosebud").y, rectOf("Tulip").y);
  EXPECT_LT(rectOf("Rosebud").x, rectOf("Daisy").x);
  column = {10, 10, 100, 860};
  frame();
  EXPECT_LT(rectOf("Rosebud").y, rectOf("Daisy").y);
  // At width 100 the same tiles form one column: equal x, growing y.
  EXPECT_EQ(rectOf("Rosebud").x, rectOf("Tulip").x);
}

TEST_F(ClipPanelUiTest, RowsPastTheWindowAreLaidOutButNotDrawn) {
  std::vector<ClipItemPtr> items;
  for (int i = 0; i < 300; ++i)
    items.push_back(treeItem("Clip " + std::to_string(i), own + "/Many/clip" + std::to_string(i) + ".svg", true));
  ClipFolderPtr many = treeFolder("Many", own + "/Many", true, items);
  // The selection is a bare pointer, so the folder also goes into the roots, whose shared pointer
  // keeps it alive until the fixture resets the library.
  clipLibrary().roots.push_back(many);
  clipLibrary().selectedFolder = many.get();
  column = {10, 10, 100, 860};
  frame();
  EXPECT_TRUE(saw("Many  (300)")) << seenTexts();
  EXPECT_TRUE(saw("Clip 0"));
  // One tile a row: the last rows stand thousands of pixels below the window.
  EXPECT_FALSE(saw("Clip 299")) << seenTexts();
  // The second tile may still fall inside the window; those 100 and 200 rows down may not.
  EXPECT_LT(timesSeen("Clip 1") + timesSeen("Clip 100") + timesSeen("Clip 200"), 2);
}

TEST_F(ClipPanelUiTest, BuiltInTilesOfferNoEditingOrDeleting) {
  clipLibrary().selectedFolder = animals.get();
  rightClick("Cat");
  EXPECT_TRUE(saw("Add to job")) << seenTexts();
  EXPECT_FALSE(saw("Edit..."));
  EXPECT_FALSE(saw("Delete from library"));
  // Escape closes the menu of Cat, so that the entries seen next belong to Tulip.
  frame({uitest::keyEvent(Key::escape)});
  clipLibrary().selectedFolder = flowers.get();
  rightClick("Tulip");
  EXPECT_TRUE(saw("Edit...")) << seenTexts();
  EXPECT_TRUE(saw("Delete from library"));
}

TEST_F(ClipPanelUiTest, AClickShowsTheDetailsUnderTheGrid) {
  clipLibrary().selectedFolder = flowers.get();
  // The size is set by hand because these items count as already loaded and no thumbnail thread
  // will fill it in.
  flowers->items[2]->size[0] = 120.5;
  flowers->items[2]->size[1] = 80;
  click("Tulip");
  EXPECT_EQ(clipLibrary().selectedClip, flowers->items[2]);
  frame();
  EXPECT_TRUE(saw("Vectors,  120.5 mm x 80 mm")) << seenTexts();
  EXPECT_TRUE(saw("In My clipart / Flowers"));
  // A larger y means lower in the window, so the button of the details stands below the tile.
  EXPECT_GT(rectOf("Add to job").y, rectOf("Tulip").y);
}

TEST_F(ClipPanelUiTest, ANewFolderGoesUnderMyClipartWhenABuiltInFolderIsSelected) {
  // Animals is not an own folder, so the new one has to go to the own root instead. The blanks
  // around the typed name are dropped: " Trees " becomes the directory Trees.
  clipLibrary().selectedFolder = animals.get();
  clipPanelState().newFolder = " Trees ";
  click("Create");
  EXPECT_TRUE(std::filesystem::is_directory(own + "/Trees"));
  // Creating also moves the selection to the new folder; the assertion stops the test before a
  // null pointer is read.
  ASSERT_NE(clipLibrary().selectedFolder, nullptr);
  EXPECT_EQ(clipLibrary().selectedFolder->path, own + "/Trees");
  EXPECT_EQ(clipPanelState().newFolder, "");
  frame();
  // A folder without clips is labelled by its bare name, while Roses with two clips reads "Roses
  // (2)".
  EXPECT_TRUE(saw("Trees")) << seenTexts();
  // The new folder sorts among its siblings by name.
  EXPECT_LT(rectOf("Roses  (2)").y, rectOf("Trees").y);
  EXPECT_LT(rectOf("Flowers  (3)").y, rectOf("Roses  (2)").y);
}

TEST_F(ClipPanelUiTest, ExportOfAFolderWithoutOwnClipsIsDisabled) {
  clipLibrary().selectedFolder = clipLibrary().roots[1].get();  // My clipart: clips only in sub-folders
  click("Export folder as clip pack...");
  // The click lands on the button but must have no effect: no dialog and no status message.
  EXPECT_FALSE(clipDialogState().dialog->open);
  EXPECT_EQ(app.status.message, "");
}

}  // namespace
}  // namespace mirsel
