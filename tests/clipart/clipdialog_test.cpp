// The clip dialog's modes, folder list and saving; the folder rows of the panel with their menu;
// the delete question; and preparing a folder's pack export.
#include "clipart/clipdialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "clipart/clipfile.h"
#include "clipart/clippack.h"
#include "codecs/png.h"
#include "clipfixture.h"
#include "clipui_fixture.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

using cliptest::ClipUiTest;
using cliptest::treeFolder;
using cliptest::treeItem;

// Tests the dialog that exports and edits clips, the rows and menu of the folder tree, and the
// preparation of a clip pack. The first tests check plain text builders; the others share a
// fixture with a built-in and an own tree, where own files are written to a scratch directory.
// Control runs through the shared dialog state: an open function or the test fills it, a frame
// draws it, and a click on a button carries its values to the disk, the library or the pack draft.
// Tests that set the state by hand must open the dialog and choose a mode that suits what they
// check.
TEST(ClipFolderLabel, NamesTheFolderUnderItsRoot) {
  const ClipFolderPtr root = treeFolder("My clipart", "/home/u/clipart", true);
  struct Case {
    std::string path;
    std::string label;
  };
  // The label is built from the path, so the folder's own name "x" does not show up. Doubled and
  // trailing slashes add no empty parts, backslashes separate as well, and a path that is not
  // under the root falls back to the root's name.
  for (const Case& c : {Case{"/home/u/clipart/Flowers/Roses", "My clipart / Flowers / Roses"},
                        Case{"/home/u/clipart/Flowers", "My clipart / Flowers"},
                        Case{"/home/u/clipart", "My clipart"}, Case{"/home/u/clipart/", "My clipart"},
                        Case{"/home/u/clipart//Trees/", "My clipart / Trees"},
                        Case{"/home/u/clipart\\Sea\\Fish", "My clipart / Sea / Fish"},
                        Case{"/opt/other/Flowers", "My clipart"}, Case{"/home/u", "My clipart"}})
    EXPECT_EQ(folderLabel(*treeFolder("x", c.path, true), *root), c.label) << c.path;
}

TEST(ClipPackSentence, CountsClipsAndWhatIsLeftOut) {
  // A pack takes 64 clips, so of 70 the last 70 - 64 = 6 are reported as dropped. The two files
  // left out for their type are counted apart from these.
  EXPECT_EQ(packSentence(70, 2, "Flowers"),
            "64 clips from Flowers go into the pack. A pack holds 64, so the last 6 are left out. Left out: 2 image "
            "or 3D model files (add them to a job and export them as clipart first).");
  EXPECT_EQ(packSentence(1, 0, "Flowers"), "1 clip from Flowers go into the pack.");
  // Exactly 64 clips still fit, so the sentence about the limit is missing here.
  EXPECT_EQ(packSentence(64, 1, "Sea"),
            "64 clips from Sea go into the pack. Left out: 1 image or 3D model file (add them to a job and export "
            "them as clipart first).");
}

// Both trees are expanded so that their sub-folders get rows. The own folders, in list order, are
// My clipart at index 0 and Flowers at index 1; the built-in ones are not part of that list.
// Derived fixtures may replace the draw callback.
class ClipDialogTest : public ClipUiTest {
 protected:
  ClipDialogTest() {
    own = scratch.str("mirsel") + "/clipart";
    std::filesystem::create_directories(own + "/Flowers");
    flowers = treeFolder("Flowers", own + "/Flowers", true);
    mine = treeFolder("My clipart", own, true, {}, {flowers});
    mine->expanded = true;
    builtinFolder = treeFolder("Animals", "/opt/mirsel/clipart/Animals", false, {treeItem("Cat", "/c.svg", false)});
    builtinRoot = treeFolder("Mirsel clipart", "/opt/mirsel/clipart", false, {}, {builtinFolder});
    builtinRoot->expanded = true;
    clipLibrary().roots = {builtinRoot, mine};
    draw = [this] { clipDialog(app); };
    makeUi(800, 700);
    column = {0, 0, 800, 700};
  }
  // Writes a small SVG into Flowers and adds an item for it. Unlike a click on a tile, this leaves
  // the selection alone.
  ClipItemPtr ownItem(const std::string& file, const std::string& name) {
    testsupport::writeFile(flowers->path + "/" + file, "<svg xmlns='http://www.w3.org/2000/svg'/>");
    ClipItemPtr item = treeItem(name, flowers->path + "/" + file, true);
    flowers->items.push_back(item);
    return item;
  }

  std::string own;
  ClipFolderPtr flowers, mine, builtinFolder, builtinRoot;
};

TEST_F(ClipDialogTest, TitlesAndWhatEachModeShows) {
  ClipDialogState& st = clipDialogState();
  st.dialog->open = true;
  st.mode = ClipDialogMode::vectors;
  frame();
  EXPECT_TRUE(saw("Export as Clipart")) << seenTexts();
  EXPECT_TRUE(saw("0 selected vector(s), with their groups and text, centred on the origin.")) << seenTexts();
  EXPECT_TRUE(saw("Folder"));
  EXPECT_TRUE(saw("clipnewfolder"));

  st.mode = ClipDialogMode::pack;
  // Only the number of clips matters for the sentence, so the same dummy text is repeated 70
  // times.
  st.packClips.assign(70, "clip");
  st.leftOut = {treeItem("a", "/a.png", true), treeItem("b", "/b.stl", true)};
  st.packFolder = flowers;
  frame();
  EXPECT_TRUE(saw("Export Clip Pack")) << seenTexts();
  EXPECT_TRUE(saw(packSentence(70, 2, "Flowers")));
  // A pack is not stored in a library folder, so the folder list and the field for a new folder
  // have to be gone in this mode.
  EXPECT_FALSE(saw("Folder"));
  EXPECT_FALSE(saw("clipnewfolder"));
  EXPECT_FALSE(saw("New folder"));

  openEditClip(app, ownItem("leaf.svg", "Leaf"));
  frame();
  EXPECT_TRUE(saw("Edit Clip")) << seenTexts();
  // The line for an .svg mentions the renaming and the .txt beside it; the line expected for a
  // .mirselclip further down names just the file.
  EXPECT_TRUE(saw("Vectors, leaf.svg (the file is renamed after the clip; a .txt beside it holds the description "
                  "and tags)"))
      << seenTexts();
  EXPECT_EQ(st.folderIndex, 1);  // My clipart, then Flowers
  ClipItemPtr clip = ownItem("leaf.mirselclip", "Leaf");
  openEditClip(app, clip);
  frame();
  EXPECT_TRUE(saw("Vectors, leaf.mirselclip")) << seenTexts();
}

TEST_F(ClipDialogTest, OnlyOwnClipsOpenTheEditor) {
  // The refusal leaves the dialog closed and gives a reason in the status line.
  openEditClip(app, builtinFolder->items[0]);
  EXPECT_FALSE(clipDialogState().dialog->open);
  EXPECT_EQ(app.status.message, "Only clips in your own library can be edited");
}

TEST_F(ClipDialogTest, AStaleFolderIndexGoesBackToTheFirstFolder) {
  ClipDialogState& st = clipDialogState();
  st.dialog->open = true;
  // Two own folders allow the indexes 0 and 1. An index of 7 can remain when the list has become
  // shorter, and drawing the dialog resets it to 0, while the valid 1 is kept.
  st.folderIndex = 7;
  frame();
  EXPECT_EQ(st.folderIndex, 0);
  st.folderIndex = 1;
  frame();
  EXPECT_EQ(st.folderIndex, 1);
}

TEST_F(ClipDialogTest, SavingAnEditRenamesAndSays) {
  ClipItemPtr leaf = ownItem("leaf.svg", "leaf");
  openEditClip(app, leaf);
  ClipDialogState& st = clipDialogState();
  // Spaces around the name are cut and the tags are split at the comma and trimmed, so the file
  // becomes "Oak leaf.svg" and the tags "tree" and "green".
  st.name = "  Oak leaf ";
  st.tags = "tree, green";
  click("Save");
  EXPECT_FALSE(st.dialog->open);
  EXPECT_EQ(app.status.message, "Saved Oak leaf");
  EXPECT_TRUE(std::filesystem::exists(flowers->path + "/Oak leaf.svg"));
  EXPECT_FALSE(std::filesystem::exists(flowers->path + "/leaf.svg"));
  std::string description;
  std::vector<std::string> tags;
  // The description file has to carry the new base name too, or the renamed clip would lose its
  // tags.
  readSidecar(flowers->path + "/Oak leaf.txt", description, tags);
  EXPECT_EQ(tags, (std::vector<std::string>{"tree", "green"}));
}

TEST_F(ClipDialogTest, CreateMakesTheTrimmedFolderAndChoosesIt) {
  ClipDialogState& st = clipDialogState();
  st.dialog->open = true;
  st.mode = ClipDialogMode::vectors;
  st.folderIndex = 1;  // Flowers
  // A name of spaces alone must not create anything. Flowers starts out empty on disk, so the
  // distance between the iterators, which is the number of entries, stays 0.
  clipPanelState().newFolder = "   ";
  click("Create");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(flowers->path), {}), 0);
  clipPanelState().newFolder = " Roses ";
  click("Create");
  EXPECT_TRUE(std::filesystem::is_directory(flowers->path + "/Roses"));
  EXPECT_EQ(clipPanelState().newFolder, "");
  // The list is fetched after the click because creating a folder changes it.
  const std::vector<ClipFolder*> folders = ownFolders(app);
  // Guards the indexing on the next line. A negative index would turn into a huge size_t and fail
  // here as well.
  ASSERT_LT(size_t(st.folderIndex), folders.size());
  EXPECT_EQ(folders[size_t(st.folderIndex)]->path, flowers->path + "/Roses");
}

TEST_F(ClipDialogTest, PackSaveAsksForTheFileAndCancelCloses) {
  ClipDialogState& st = clipDialogState();
  st.dialog->open = true;
  st.mode = ClipDialogMode::pack;
  st.packFolder = flowers;
  st.packClips = {"a"};
  // A name of blanks is replaced by "Clip", both in the dialog and in the draft that the export
  // reads.
  st.name = "  ";
  click("Save");
  EXPECT_FALSE(st.dialog->open);
  EXPECT_EQ(st.name, "Clip");
  EXPECT_EQ(clipPackDraft().name, "Clip");
  EXPECT_EQ(clipPackDraft().clips, std::vector<std::string>{"a"});
  // Save has closed the dialog, so it is opened again to try Cancel.
  st.dialog->open = true;
  click("Cancel");
  EXPECT_FALSE(st.dialog->open);
}

TEST_F(ClipDialogTest, DeleteQuestionSaysWhatGoes) {
  ClipFolderPtr full = treeFolder("Flowers", "/f", true,
                                  {treeItem("a", "/f/a.svg", true), treeItem("b", "/f/b.svg", true)},
                                  {treeFolder("Roses", "/f/Roses", true, {treeItem("c", "/f/Roses/c.svg", true)})});
  // The counts include sub-folders: two clips in Flowers and one in Roses make 3 clips, and Roses
  // is the 1 folder.
  EXPECT_EQ(deleteFolderQuestion(*full),
            "Delete the folder \"Flowers\" from your clipart library? It holds 3 clips and 1 folder, which go with it. "
            "The files are deleted from your computer, and this can't be undone.");
  EXPECT_EQ(deleteFolderQuestion(*treeFolder("Empty", "/e", true)),
            "Delete the folder \"Empty\" from your clipart library? It is empty. The files are deleted from your "
            "computer, and this can't be undone.");
  // With no clips in the tree the sentence names only the folder instead of saying 0 clips.
  EXPECT_EQ(deleteFolderQuestion(*treeFolder("One", "/o", true, {}, {treeFolder("A", "/o/A", true)})),
            "Delete the folder \"One\" from your clipart library? It holds 1 folder, which go with it. The files are "
            "deleted from your computer, and this can't be undone.");
}

// The base constructor runs first, so the callback set here replaces the one that draws the
// dialog. Only the roots are passed at level 0; folderRow draws the rows of expanded sub-folders
// itself.
class ClipFolderRowsTest : public ClipDialogTest {
 protected:
  ClipFolderRowsTest() {
    draw = [this] {
      for (const ClipFolderPtr& root : clipLibrary().roots) folderRow(app, root, 0);
    };
  }
};

TEST_F(ClipFolderRowsTest, RowsStepInPerLevelAndCountTheirItems) {
  ownItem("a.svg", "A");
  ownItem("b.svg", "B");
  frame();
  // The number after a name counts a folder's own items. My clipart has none of its own and so
  // shows no number, although Flowers below it holds 2.
  const Rect top = rectOf("My clipart"), child = rectOf("Flowers  (2)");
  EXPECT_NEAR(child.x - top.x, 12, 0.01);
  EXPECT_NEAR(rectOf("Animals  (1)").x - rectOf("Mirsel clipart").x, 12, 0.01);
  // Rows stand 2 pixels apart.
  EXPECT_NEAR(child.y - (top.y + top.h), 2, 0.01);
  // A folder with sub-folders has a toggle that closes it.
  const double toggleX = top.x - 18 - spacing(*ui) + 9;
  // The toggle is 18 pixels wide and stands one spacing to the left of the label, so its middle is
  // the label's x - 18 - spacing + 9. The row does not move when it closes, so the same point
  // opens it again.
  clickAt(toggleX, top.y + top.h / 2);
  EXPECT_FALSE(mine->expanded);
  EXPECT_FALSE(saw("Flowers  (2)"));
  clickAt(toggleX, top.y + top.h / 2);
  EXPECT_TRUE(mine->expanded);
  // Without sub-folders no toggle: a click there changes nothing.
  frame();
  const Rect f = rectOf("Flowers  (2)");
  clickAt(f.x - 18 - spacing(*ui) + 9, f.y + f.h / 2);
  EXPECT_FALSE(flowers->expanded);
  click("Flowers  (2)");
  EXPECT_EQ(clipLibrary().selectedFolder, flowers.get());
}

TEST_F(ClipFolderRowsTest, MenuEntriesFollowTheFolder) {
  ownItem("a.svg", "A");
  struct Case {
    std::string row;
    bool deletable;
  };
  // Neither root can be deleted, and no folder of the built-in tree; Flowers is the one own folder
  // below a root.
  for (const Case& c : {Case{"My clipart", false}, Case{"Mirsel clipart", false}, Case{"Animals  (1)", false},
                        Case{"Flowers  (1)", true}}) {
    rightClick(c.row);
    ASSERT_TRUE(saw("Delete folder...")) << c.row << "\n" << seenTexts();
    // On a disabled entry the click asks nothing and the answer id stays empty. Otherwise the id
    // carries the folder's path after the colon, which tells the answer which folder is meant.
    click("Delete folder...");
    EXPECT_EQ(app.questionAnswerId, c.deletable ? "clipart-delete-folder:" + flowers->path : "") << c.row;
    if (c.deletable) {
      EXPECT_EQ(app.questionText, deleteFolderQuestion(*flowers));
    }
    // Without this the id set by one row could be taken for the result of the next.
    app.questionAnswerId.clear();
    // A disabled entry leaves the menu open.
    frame({uitest::keyEvent(Key::escape)});
  }
  // A folder without items of its own has nothing to pack, whatever its sub-folders hold.
  rightClick("My clipart");
  // The empty status shows that the entry is disabled: a call to startPackExport would have left a
  // message about a folder with no clips.
  click("Export as clip pack...");
  EXPECT_FALSE(clipDialogState().dialog->open);
  EXPECT_EQ(app.status.message, "");
}

TEST_F(ClipDialogTest, PackExportTakesVectorsAndLeavesOutPicturesAndModels) {
  ClipFolderPtr mixed = treeFolder("Mixed", own + "/Mixed", true);
  std::filesystem::create_directories(mixed->path);
  testsupport::writeFile(mixed->path + "/leaf.svg",
                         "<svg xmlns='http://www.w3.org/2000/svg' width='10mm' height='10mm' viewBox='0 0 10 10'>"
                         "<rect width='10' height='5'/></svg>");
  // The contents are not a valid picture or model, so the export has to sort these two out without
  // decoding them.
  testsupport::writeFile(mixed->path + "/photo.png", "not read");
  testsupport::writeFile(mixed->path + "/part.stl", "not read");
  for (const char* f : {"leaf.svg", "photo.png", "part.stl"})
    mixed->items.push_back(makeClipItem(mixed->path + "/" + f, true, scratch.str("cache")));
  startPackExport(app, mixed);
  ClipDialogState& st = clipDialogState();
  ASSERT_TRUE(st.dialog->open) << app.status.message;
  ASSERT_EQ(st.packClips.size(), 1u);
  EXPECT_EQ(st.leftOut.size(), 2u);
  // Each entry of packClips is a complete clip file held in memory, so it can be unpacked and
  // checked before a pack is written.
  const MirselFile clip = unpackMirsel(st.packClips[0], "clip");
  const Json json = parseMirselJson(clip.json);
  EXPECT_EQ(json["kind"], "vectors");
  EXPECT_EQ(json["objects"].size(), 1u);
  EXPECT_NEAR(json["width"].get<double>(), 10, 1e-9);
  // A vector file goes into the pack with a picture of its shapes, which the pack's montage shows.
  const Image picture = decodePng(clip.firstBlob);
  ASSERT_EQ(picture->width, 256);
  int ink = 0;
  // With four channels, index 3 is the alpha of the first pixel and each step reaches the next
  // pixel's, so this counts pixels that are not fully transparent. The limit of 1000 shows that
  // something was drawn without fixing its exact look.
  for (size_t i = 3; i < picture->data.size(); i += size_t(picture->channels)) ink += picture->data[i] > 0;
  EXPECT_GT(ink, 1000);
  ASSERT_TRUE(st.preview);
  int shown = 0;
  for (size_t i = 3; i < st.preview->data.size(); i += size_t(st.preview->channels)) shown += st.preview->data[i] > 0;
  EXPECT_GT(shown, 1000);
  EXPECT_EQ(st.name, "Mixed");
  frame();
  EXPECT_TRUE(saw("1 clip from Mixed go into the pack. Left out: 2 image or 3D model files (add them to a job and "
                  "export them as clipart first)."))
      << seenTexts();
  // The pack file itself is written from what the dialog leaves behind.
  ClipPackDraft& draft = clipPackDraft();
  // Copies by hand what Save would hand over, so the export can run with a given path and no file
  // chooser.
  draft.clips = st.packClips;
  draft.name = st.name;
  // The path has no extension; the reading below shows that exportClipPack adds .mirselclips.
  ASSERT_TRUE(exportClipPack(app, scratch.str("mixed")));
  EXPECT_EQ(readClipPack(scratch.str("mixed.mirselclips")).clips.size(), 1u);
}

TEST_F(ClipDialogTest, FoldersWithoutClipsSayWhy) {
  // The item is a bitmap, so the message explains that pictures must become clips first. The empty
  // folder below gets the shorter message.
  ClipFolderPtr pictures = treeFolder("Pictures", own + "/Pictures", true, {treeItem("p", own + "/p.png", true, ClipKind::bitmap)});
  startPackExport(app, pictures);
  EXPECT_EQ(app.status.message, "The folder has no clips to pack: images and 3D models need to be made into clips first");
  startPackExport(app, treeFolder("Empty", own + "/Empty", true));
  EXPECT_EQ(app.status.message, "The folder has no clips to pack");
  // A null folder is accepted and opens nothing.
  startPackExport(app, nullptr);
  EXPECT_FALSE(clipDialogState().dialog->open);
}

}  // namespace
}  // namespace mirsel
