/*
 * Runs saveClipEdit on real files in a fresh folder for each test, then checks both the result it
 * returns and what is left on disk. ownItem builds the item to edit from the file itself, and the
 * save updates that item with the new path and name, so the same item can be edited again. A plain
 * file keeps its words in a text sidecar of the same stem, while a clip carries them in its own
 * JSON. An empty path in the result means nothing was saved.
 */
#include "clipart/clipedit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "clipfixture.h"

namespace mirsel {
namespace {

using cliptest::clipJson;
using cliptest::freshFolder;
using cliptest::writeClip;
using testsupport::readFile;
using testsupport::writeFile;

ClipItem ownItem(const std::string& path) {
  ClipItem item;
  item.path = path;
  ClipInfo info = readClipInfo(path);
  item.name = info.name;
  item.description = info.description;
  item.tags = info.tags;
  // saveClipEdit leaves an item alone unless this is set.
  item.own = true;
  return item;
}

bool exists(const std::string& p) { return std::filesystem::exists(p); }

TEST(ClipEdit, RenamingAPlainFileMovesItsSidecarAndEmptyingDeletesIt) {
  std::string dir = freshFolder("clipeditplain");
  writeFile(dir + "/rose.svg", "<svg/>");
  writeSidecar(dir + "/rose.txt", "red", {"flower"});
  ClipItem item = ownItem(dir + "/rose.svg");
  ClipEditResult r = saveClipEdit(item, "  Big Rose ", "very red", {"flower", "big"}, "");
  EXPECT_EQ(r.status, "");
  EXPECT_EQ(r.path, dir + "/Big Rose.svg");
  EXPECT_EQ(item.path, r.path);
  EXPECT_EQ(item.name, "Big Rose");
  EXPECT_FALSE(exists(dir + "/rose.svg"));
  EXPECT_FALSE(exists(dir + "/rose.txt"));
  EXPECT_EQ(readFile(dir + "/Big Rose.txt"), "very red\nTags: flower, big\n");

  // An empty name keeps Big Rose rather than clearing it, and the save has to make sub, which does
  // not exist yet. With no description and no tags, neither folder may hold a sidecar.
  r = saveClipEdit(item, "", "", {}, dir + "/sub");
  EXPECT_EQ(r.path, dir + "/sub/Big Rose.svg");
  EXPECT_FALSE(exists(dir + "/Big Rose.txt"));
  EXPECT_FALSE(exists(dir + "/sub/Big Rose.txt"));
  EXPECT_EQ(readFile(r.path), "<svg/>");
}

TEST(ClipEdit, ASidecarTwoFilesShareIsCopiedNotMoved) {
  std::string dir = freshFolder("clipeditshared");
  writeFile(dir + "/rose.svg", "<svg/>");
  writeFile(dir + "/rose.png", "png");
  // Both pictures have the stem rose, so this one sidecar serves them both.
  writeSidecar(dir + "/rose.txt", "red", {"flower"});
  ClipItem item = ownItem(dir + "/rose.svg");
  ClipEditResult r = saveClipEdit(item, "tulip", "red", {"flower"}, "");
  EXPECT_EQ(r.path, dir + "/tulip.svg");
  // rose.png keeps its words.
  ClipInfo png = readClipInfo(dir + "/rose.png");
  EXPECT_EQ(png.description, "red");
  EXPECT_EQ(png.tags, std::vector<std::string>{"flower"});
  EXPECT_EQ(readFile(dir + "/tulip.txt"), "red\nTags: flower\n");
}

TEST(ClipEdit, EditingTagsRewritesTheClipWhereItIs) {
  std::string dir = freshFolder("clipedittags");
  Json j = clipJson("Rose");
  // A key that is not part of the edit has to survive the rewrite.
  j["extra"] = Json::array({1, 2});
  writeClip(dir + "/Rose.mirselclip", j, "PREVIEW");
  ClipItem item = ownItem(dir + "/Rose.mirselclip");
  ClipEditResult r = saveClipEdit(item, "Rose", "", {"a", "b"}, dir);
  EXPECT_EQ(r.path, dir + "/Rose.mirselclip");
  MirselFile f = readMirselFile(r.path, "clip");
  EXPECT_EQ(f.firstBlob, "PREVIEW");
  Json expected = j;
  expected["tags"] = Json::array({"a", "b"});
  EXPECT_EQ(jsonText(parseMirselJson(f.json)), jsonText(expected));
  EXPECT_FALSE(exists(dir + "/Rose.txt"));
  // Listing the whole folder would also show a temporary file left behind.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Rose.mirselclip"});

  // A new name gives the clip a new file name beside any taken one.
  writeFile(dir + "/Tulip.mirselclip", "taken");
  r = saveClipEdit(item, "Tulip", "", {}, "");
  EXPECT_EQ(r.path, dir + "/Tulip 2.mirselclip");
  EXPECT_EQ(readClipInfo(r.path).name, "Tulip");
}

TEST(ClipEdit, BuiltInItemsAreNeverWritten) {
  std::string dir = freshFolder("clipeditbuiltin");
  writeFile(dir + "/rose.svg", "<svg/>");
  ClipItem item = ownItem(dir + "/rose.svg");
  item.own = false;
  ClipEditResult r = saveClipEdit(item, "tulip", "words", {"t"}, "");
  EXPECT_EQ(r.path, "");
  EXPECT_TRUE(exists(dir + "/rose.svg"));
  EXPECT_FALSE(exists(dir + "/rose.txt"));
}

TEST(ClipEdit, AnEditCutShortLeavesTheClipWhole) {
  std::string dir = freshFolder("clipeditfull");
  std::string path = dir + "/Rose.mirselclip";
  writeClip(path, clipJson("Rose"), "PREVIEW");
  const std::string before = readFile(path);
  // Random letters hold about 4.7 bits each, so even compressed the 300000 need some 176 KB, far
  // over the 4096 spare bytes. The fixed seed gives the same text on every run.
  std::mt19937 rng(7);
  std::string words(300000, 'a');
  for (char& c : words) c = static_cast<char>('a' + rng() % 26);
  ClipItem item = ownItem(path);

  ClipEditResult r;
  cliptest::withFileSizeLimit(before.size() + 4096, [&] { r = saveClipEdit(item, "Rose", words, {}, ""); });
  EXPECT_EQ(r.path, "");
  EXPECT_EQ(r.status.rfind("Could not save the clip: ", 0), 0u) << r.status;
  EXPECT_EQ(readFile(path), before);
  EXPECT_FALSE(readClipInfo(path).broken);
  // A failed save must not change the item either.
  EXPECT_EQ(item.description, "");
}

}  // namespace
}  // namespace mirsel
