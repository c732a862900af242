// The details block under the grid, deleting clip files with their descriptions, and the search for
// the folder that holds an item.
#include "clipart/clipdetails.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "clipui_fixture.h"

namespace mirsel {
namespace {

using cliptest::ClipUiTest;
using cliptest::treeFolder;
using cliptest::treeItem;

// Tests the block that describes one clip, the removal of a clip together with its files, and the
// lookup of the folder that holds an item. The fixture fills the shared library with a built-in
// root and an own root whose sub-folder is a real directory, so a test can compare the tree, the
// selection and the disk after one action. Tests of the block assign the draw callback and then
// run frames or clicks; the others call the functions directly. ownFile also moves the selection,
// so the item made last is the selected one until a test picks another.
class ClipDetailsTest : public ClipUiTest {
 protected:
  ClipDetailsTest() {
    own = scratch.str("mine");
    std::filesystem::create_directories(own + "/Flowers");
    flowers = treeFolder("Flowers", own + "/Flowers", true);
    ClipLibrary& lib = clipLibrary();
    // roots[0] is the built-in root and roots[1] the own one; tests index them in this order. The
    // builtin item can be used here because default member initialisers run before the constructor
    // body.
    lib.roots = {treeFolder("Mirsel clipart", "/opt/mirsel/clipart", false, {builtin}),
                 treeFolder("My clipart", own, true, {}, {flowers})};
  }
  // An own item of Flowers backed by the file name, selected.
  ClipItemPtr ownFile(const std::string& file, const std::string& name, const std::string& bytes = "x") {
    testsupport::writeFile(flowers->path + "/" + file, bytes);
    ClipItemPtr item = treeItem(name, flowers->path + "/" + file, true);
    flowers->items.push_back(item);
    clipLibrary().selectedFolder = flowers.get();
    clipLibrary().selectedClip = item;
    return item;
  }
  bool there(const std::string& file) const { return std::filesystem::exists(flowers->path + "/" + file); }

  std::string own;
  ClipFolderPtr flowers;
  ClipItemPtr builtin = treeItem("Star", "/opt/mirsel/clipart/star.svg", false);
};

TEST_F(ClipDetailsTest, FactsLines) {
  struct Case {
    ClipKind kind;
    double w, h;
    std::string text;
  };
  // Bitmap sizes lose their fraction instead of being rounded, so 1024.7 gives 1024. Two zero
  // sides mean the size is unknown and only the kind is shown, while a single zero side is still
  // printed, as in 0 x 12.
  for (const Case& c : {Case{ClipKind::bitmap, 1024.7, 768.2, "Bitmap,  1024 x 768 px"},
                        Case{ClipKind::vectors, 120.5, 80, "Vectors,  120.5 mm x 80 mm"},
                        Case{ClipKind::vectors, 0, 0, "Vectors"}, Case{ClipKind::bitmap, 0, 12, "Bitmap,  0 x 12 px"}}) {
    ClipItemPtr item = treeItem("A", "/a.png", true, c.kind);
    item->size[0] = c.w;
    item->size[1] = c.h;
    EXPECT_EQ(clipFactsLine(app, *item), c.text);
  }
  // Sizes stay stored in millimetres and only the text follows the job's units: 25.4 / 25.4 = 1 in
  // and 50.8 / 25.4 = 2 in.
  app.document->job.units = Units::inches;
  ClipItemPtr item = treeItem("A", "/a.svg", true);
  item->size[0] = 25.4;
  item->size[1] = 50.8;
  EXPECT_EQ(clipFactsLine(app, *item), "Vectors,  1 in x 2 in");
}

TEST_F(ClipDetailsTest, BlockShowsTheClipsFactsAndItsFolder) {
  ClipItemPtr item = ownFile("rose.svg", "Rose");
  item->description = "Rose";
  item->tags = {"flower", "red"};
  item->size[0] = 120.5;
  item->size[1] = 80;
  draw = [&] { clipDetails(app, item); };
  frame();
  for (const std::string text : {"Rose", "Vectors,  120.5 mm x 80 mm", "Tags: flower, red", "In My clipart / Flowers",
                                 "Add to job", "Edit...", "Delete"})
    EXPECT_TRUE(saw(text)) << text << "\n" << seenTexts();
  // A description equal to the name is not said twice.
  EXPECT_EQ(timesSeen("Rose"), 1);
  // The notice for built-in clips must not appear for an own one.
  EXPECT_FALSE(saw("Clipart that comes with Mirsel cannot be edited."));

  ClipItemPtr part = treeItem("Panel", flowers->path + "/panel.mirselclip", true, ClipKind::component);
  part->twoSided = true;
  draw = [&] { clipDetails(app, part); };
  frame();
  EXPECT_TRUE(saw("Includes both machining surfaces. Opens the 3D import preview.")) << seenTexts();
  // The callback holds part by reference, so changing the flag on the same object is enough for
  // the next frame to show the other sentence.
  part->twoSided = false;
  frame();
  EXPECT_TRUE(saw("One relief surface with a flat back. Opens the 3D import preview.")) << seenTexts();
}

TEST_F(ClipDetailsTest, BuiltInClipsCannotBeEditedOrDeleted) {
  clipLibrary().selectedFolder = clipLibrary().roots[0].get();
  clipLibrary().selectedClip = builtin;
  draw = [&] { clipDetails(app, builtin); };
  frame();
  EXPECT_TRUE(saw("Clipart that comes with Mirsel cannot be edited.")) << seenTexts();
  EXPECT_TRUE(saw("In Mirsel clipart")) << seenTexts();
  // Both clicks must leave things as they are: the item stays in its folder and the edit dialog
  // stays closed.
  click("Delete");
  click("Edit...");
  EXPECT_EQ(clipLibrary().roots[0]->items.size(), 1u);
  EXPECT_FALSE(clipDialogState().dialog->open);
  // This call goes round the button, so it shows that deleteClip itself refuses a built-in item,
  // and does so without a status message.
  deleteClip(app, builtin);
  EXPECT_EQ(clipLibrary().roots[0]->items.size(), 1u);
  EXPECT_EQ(app.status.message, "");
}

TEST_F(ClipDetailsTest, DeleteButtonTakesTheFileAndTheTileAway) {
  ClipItemPtr keep = ownFile("tulip.svg", "Tulip");
  ClipItemPtr item = ownFile("rose.svg", "Rose");
  ClipItemPtr last = ownFile("lily.svg", "Lily");
  // ownFile left Lily selected. Rose is chosen again so that the deleted clip is also the selected
  // one, and the selection has to be cleared with it.
  clipLibrary().selectedClip = item;
  draw = [&] { clipDetails(app, item); };
  click("Delete");
  EXPECT_FALSE(there("rose.svg"));
  // Rose sat between the other two, so this catches a removal of the wrong neighbour as well as a
  // change of order. The pointers are compared, not the names.
  EXPECT_EQ(flowers->items, (std::vector<ClipItemPtr>{keep, last}));
  EXPECT_EQ(clipLibrary().selectedClip, nullptr);
  EXPECT_EQ(app.status.message, "Deleted Rose");
}

// The description file goes only when no other picture or drawing of the same name still reads it.
TEST_F(ClipDetailsTest, DeletingKeepsASharedDescriptionAndTakesAnOrphan) {
  struct Case {
    std::vector<std::string> files;
    std::string deleted;
    std::vector<std::string> left;
  };
  // A .svg or .png of exactly the same base name keeps rose.txt. A .mirselclip does not count as a
  // reader, nor does a .doc, nor Rose.png with its capital letter. Deleting rose.svg beside
  // rose.txt and rose.mirselclip therefore leaves only the .mirselclip.
  for (const Case& c : {
           Case{{"rose.svg", "rose.png", "rose.txt"}, "rose.svg", {"rose.png", "rose.txt"}},
           Case{{"rose.svg", "rose.png", "rose.txt"}, "rose.png", {"rose.svg", "rose.txt"}},
           Case{{"rose.mirselclip", "rose.png", "rose.txt"}, "rose.mirselclip", {"rose.png", "rose.txt"}},
           Case{{"rose.mirselclip", "rose.txt"}, "rose.mirselclip", {}},
           Case{{"rose.svg", "rose.txt", "rose.mirselclip"}, "rose.svg", {"rose.mirselclip"}},
           Case{{"rose.svg", "rose.txt", "rose.doc"}, "rose.svg", {"rose.doc"}},
           Case{{"rose.svg", "Rose.png", "rose.txt"}, "rose.svg", {"Rose.png"}},
           Case{{"rose.svg"}, "rose.svg", {}},
       }) {
    // Each case starts from an empty directory and an empty item list, since files left by the
    // case before would change which descriptions count as shared.
    std::filesystem::remove_all(flowers->path);
    std::filesystem::create_directories(flowers->path);
    flowers->items.clear();
    for (const std::string& f : c.files) testsupport::writeFile(flowers->path + "/" + f, "x");
    ClipItemPtr item = ownFile(c.deleted, "Rose");
    deleteClip(app, item);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(flowers->path)) left.push_back(e.path().filename());
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = c.left;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << c.deleted << " beside " << c.files.size() - 1 << " files";
    EXPECT_EQ(app.status.message, "Deleted Rose");
    EXPECT_TRUE(flowers->items.empty());
  }
}

// A path that cannot be removed, whoever runs the test: a folder with a file in it.
TEST_F(ClipDetailsTest, APathThatCannotBeRemovedKeepsTheTile) {
  std::filesystem::create_directories(flowers->path + "/Rose.svg");
  testsupport::writeFile(flowers->path + "/Rose.svg/inside.txt", "x");
  // The item is built by hand because ownFile would try to write a file at a path that is already
  // a directory.
  ClipItemPtr item = treeItem("Rose", flowers->path + "/Rose.svg", true);
  flowers->items.push_back(item);
  clipLibrary().selectedFolder = flowers.get();
  clipLibrary().selectedClip = item;
  deleteClip(app, item);
  // rfind with position 0 tests for a prefix. The reason after it comes from the system and can
  // differ, so the next check only asks that there is one.
  EXPECT_EQ(app.status.message.rfind("Could not delete Rose: ", 0), 0u) << app.status.message;
  EXPECT_GT(app.status.message.size(), std::string("Could not delete Rose: ").size());
  EXPECT_EQ(flowers->items.size(), 1u);
  EXPECT_EQ(clipLibrary().selectedClip, item);
  EXPECT_TRUE(std::filesystem::exists(flowers->path + "/Rose.svg/inside.txt"));
}

TEST_F(ClipDetailsTest, FindsTheFolderOfAnItemByIdentity) {
  ClipItemPtr rose = ownFile("rose.svg", "Rose");
  ClipItemPtr twin = treeItem("Rose", rose->path, true);  // same path, another object
  EXPECT_EQ(folderOfItem(*rose), flowers.get());
  EXPECT_EQ(folderOfItem(*builtin), clipLibrary().roots[0].get());
  EXPECT_EQ(folderOfItem(*twin), nullptr);
  // The search covers just the tree it is given: the built-in root does not contain Rose, while
  // the own root finds it one level down.
  EXPECT_EQ(findItemFolder(*clipLibrary().roots[0], *rose), nullptr);
  EXPECT_EQ(findItemFolder(*clipLibrary().roots[1], *rose), flowers.get());
}

}  // namespace
}  // namespace mirsel
