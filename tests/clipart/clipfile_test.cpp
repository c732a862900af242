/*
 * Checks how clip files and plain pictures are read into a ClipInfo, how the text sidecar beside a
 * plain file is read and written, how free names are found, and how a packed clip is summarised.
 * Damage does not stop a read: readClipInfo sets broken and error and still fills in a name, while
 * a sidecar write that fails raises std::system_error. Several tests run a table of cases through
 * one write, read and compare loop. Some of those reuse a single file name, so each read must
 * follow its own write.
 */
#include "clipart/clipfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "clipfixture.h"

namespace mirsel {
namespace {

using cliptest::clipJson;
using cliptest::freshFolder;
using cliptest::writeClip;
using testsupport::readFile;
using testsupport::writeFile;

struct ClipReadCase {
  const char* label;
  void (*edit)(Json&);
  ClipKind kind;
  bool twoSided;
  const char* error;  // empty: not broken
};

TEST(ClipFileRead, ClipJsonCases) {
  // A missing or unknown kind reads as vectors, and the match is exact, so Component with a
  // capital is not component. A back component makes the clip two-sided even at version 1. The
  // last version is 2^63 = 9223372036854775808, one past the largest signed 64-bit value: read as
  // signed it would turn negative and pass for an old version.
  const ClipReadCase cases[] = {
      {"plain vectors", [](Json&) {}, ClipKind::vectors, false, ""},
      {"version 3 is newer", [](Json& j) { j["version"] = 3; }, ClipKind::vectors, false,
       "it was saved by a newer version of Mirsel (clip format 3; this version reads up to 2)"},
      {"a pack's format", [](Json& j) { j["format"] = "mirselclips"; }, ClipKind::vectors, false,
       "it is not a Mirsel clip file"},
      {"no kind", [](Json& j) { j.erase("kind"); }, ClipKind::vectors, false, ""},
      {"Component with a capital", [](Json& j) { j["kind"] = "Component"; }, ClipKind::vectors, false, ""},
      {"component", [](Json& j) { j["kind"] = "component"; }, ClipKind::component, false, ""},
      {"back at version 1", [](Json& j) { j["backComponent"] = Json::object(); }, ClipKind::vectors, true, ""},
      {"no version", [](Json& j) { j.erase("version"); }, ClipKind::vectors, false, ""},
      {"version past 64 bits", [](Json& j) { j["version"] = uint64_t{1} << 63; }, ClipKind::vectors, false,
       "it was saved by a newer version of Mirsel (clip format 9223372036854775808; this version reads up to 2)"},
  };
  std::string dir = freshFolder("clipread");
  for (const ClipReadCase& c : cases) {
    SCOPED_TRACE(c.label);
    Json j = clipJson("Named");
    c.edit(j);
    std::string path = dir + "/c.mirselclip";
    writeClip(path, j);
    ClipInfo info = readClipInfo(path);
    EXPECT_EQ(info.error, c.error);
    // An empty error text starts with its closing zero, so this expects broken exactly when the
    // case names an error.
    EXPECT_EQ(info.broken, *c.error != 0);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.twoSided, c.twoSided);
    if (!info.broken) {
      EXPECT_EQ(info.name, "Named");
      EXPECT_EQ(info.size[0], 10);
      EXPECT_EQ(info.size[1], 20);
    }
  }
}

TEST(ClipFileRead, WrongTypesAndDamageReadWithDefaults) {
  std::string dir = freshFolder("clipdefaults");
  Json j = clipJson("x");
  // A name that is not text gives way to the file name, with the underscore turned into a space.
  // The wrong tags and width fall back to an empty list and 0.
  j["name"] = 5;
  j["tags"] = "flower";
  j["width"] = "wide";
  writeClip(dir + "/odd_one.mirselclip", j);
  ClipInfo info = readClipInfo(dir + "/odd_one.mirselclip");
  EXPECT_FALSE(info.broken);
  EXPECT_EQ(info.name, "odd one");
  EXPECT_TRUE(info.tags.empty());
  EXPECT_EQ(info.size[0], 0);

  // An empty name is still text, so it is kept and the file name is not used.
  j = clipJson("");
  writeClip(dir + "/empty.mirselclip", j);
  EXPECT_EQ(readClipInfo(dir + "/empty.mirselclip").name, "");

  writeFile(dir + "/bad.mirselclip", "not a container at all");
  ClipInfo bad = readClipInfo(dir + "/bad.mirselclip");
  EXPECT_TRUE(bad.broken);
  EXPECT_FALSE(bad.error.empty());
  EXPECT_EQ(bad.name, "bad");

  ClipInfo missing = readClipInfo(dir + "/gone.mirselclip");
  EXPECT_TRUE(missing.broken);
}

TEST(ClipFileRead, PlainFilesTakeNameAndKindFromTheFileName) {
  struct {
    const char* file;
    const char* name;
    ClipKind kind;
  } cases[] = {
      {"ROSE.SVG", "ROSE", ClipKind::vectors},          {"My_Rose-2.PNG", "My Rose 2", ClipKind::bitmap},
      {"rose_2-big.svg", "rose 2 big", ClipKind::vectors}, {"part.STL", "part", ClipKind::model},
      {"photo.webp", "photo", ClipKind::bitmap},        {"plan.lbrn2", "plan", ClipKind::vectors},
      {"odd.xyz", "odd", ClipKind::vectors},
  };
  std::string dir = freshFolder("clipplain");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The content is a lone x, no valid picture or model, so name and kind can come only from the
    // file name, and that alone does not make a plain file broken.
    writeFile(dir + "/" + c.file, "x");
    ClipInfo info = readClipInfo(dir + "/" + c.file);
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_FALSE(info.broken);
  }
  EXPECT_EQ(clipKindName(ClipKind::component), "3D component");
  EXPECT_EQ(clipKindName(ClipKind::model), "3D model");
}

TEST(ClipSidecar, ReadCases) {
  // The Tags prefix matches in either case and after white space, and blanks between commas are
  // dropped. CRLF, a lone CR and a lone LF each end a line, so the fourth case has three lines.
  struct {
    const char* text;
    const char* description;
    std::vector<std::string> tags;
  } cases[] = {
      {"  TAGS: flower, Rose ,,flower\ntags: flower\n", "", {"flower", "Rose", "flower"}},
      {"Tags:", "", {}},
      // Description lines keep their inner white space; the whole is trimmed at its ends.
      {"A red rose\r\n  with thorns \rTags: a\n\n", "A red rose\n  with thorns", {"a"}},
      {"one\r\ntwo\rthree", "one\ntwo\nthree", {}},
      {"\t tags:\v x ,\f y\r\n", "", {"x", "y"}},
      {"tag: not tags\n", "tag: not tags", {}},
  };
  std::string dir = freshFolder("clipside");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile(dir + "/rose.txt", c.text);
    // Starting from old shows that a sidecar without a description sets it to empty.
    std::string description = "old";
    std::vector<std::string> tags;
    readSidecar(dir + "/rose.txt", description, tags);
    EXPECT_EQ(tags, c.tags);
    EXPECT_EQ(description, c.description);
  }
  // A missing sidecar changes nothing.
  std::string description = "kept";
  std::vector<std::string> tags{"t"};
  readSidecar(dir + "/none.txt", description, tags);
  EXPECT_EQ(description, "kept");
  EXPECT_EQ(tags, std::vector<std::string>{"t"});
}

TEST(ClipSidecar, WriteReadsBackAndDeletesWhenEmpty) {
  std::string dir = freshFolder("clipsidewrite");
  std::string side = dir + "/rose.txt";
  writeSidecar(side, "", {"a", "b"});
  EXPECT_EQ(readFile(side), "Tags: a, b\n");
  writeSidecar(side, "  Red\nrose  ", {"a"});
  EXPECT_EQ(readFile(side), "Red\nrose\nTags: a\n");
  writeFile(dir + "/rose.svg", "<svg/>");
  ClipInfo info = readClipInfo(dir + "/rose.svg");
  EXPECT_EQ(info.description, "Red\nrose");
  EXPECT_EQ(info.tags, std::vector<std::string>{"a"});
  // Text of white space alone counts as empty, so with no tags the file is removed.
  writeSidecar(side, " \n", {});
  EXPECT_FALSE(std::filesystem::exists(side));
  writeSidecar(side, "", {});  // nothing to delete
  EXPECT_FALSE(std::filesystem::exists(side));
}

TEST(ClipSidecar, AWriteCutShortLeavesTheOldSidecar) {
  std::string dir = freshFolder("clipsidefull");
  std::string side = dir + "/rose.txt";
  writeSidecar(side, "old words", {"kept"});
  std::string words(200000, 'w');
  bool raised = false;
  cliptest::withFileSizeLimit(4096, [&] {
    // The exception is caught inside the callback, so it does not pass out through
    // withFileSizeLimit.
    try {
      writeSidecar(side, words, {});
    } catch (const std::system_error&) {
      raised = true;
    }
  });
  EXPECT_TRUE(raised);
  EXPECT_EQ(readFile(side), "old words\nTags: kept\n");
}

TEST(ClipNaming, SafeNamesAndUniquePaths) {
  // Each byte that is not kept becomes one underscore, so two Greek letters of two bytes each give
  // four. A name of blanks alone falls back to clip.
  EXPECT_EQ(safeFileName("Rose / Tulip: 2"), "Rose _ Tulip_ 2");
  EXPECT_EQ(safeFileName("***"), "___");
  EXPECT_EQ(safeFileName("   "), "clip");
  EXPECT_EQ(safeFileName("\xce\xb1\xce\xb2"), "____");
  EXPECT_EQ(safeFileName("a.b-c"), "a.b-c");

  std::string dir = freshFolder("clipunique");
  EXPECT_EQ(uniqueFilePath(dir, "Rose", ".mirselclip"), dir + "/Rose.mirselclip");
  writeFile(dir + "/Rose.mirselclip", "x");
  EXPECT_EQ(uniqueFilePath(dir, "Rose", ".mirselclip"), dir + "/Rose 2.mirselclip");
  writeFile(dir + "/Rose 2.mirselclip", "x");
  EXPECT_EQ(uniqueFilePath(dir, "Rose", ".mirselclip"), dir + "/Rose 3.mirselclip");
  // Only files count for files; folders and files both count for folders.
  std::filesystem::create_directories(dir + "/Tulip.svg");
  EXPECT_EQ(uniqueFilePath(dir, "Tulip", ".svg"), dir + "/Tulip.svg");
  EXPECT_EQ(uniqueFolderPath(dir, "Tulip.svg"), dir + "/Tulip.svg 2");
  EXPECT_EQ(uniqueFolderPath(dir, "Rose.mirselclip"), dir + "/Rose.mirselclip 2");
  EXPECT_EQ(uniqueFolderPath(dir, "New"), dir + "/New");
}

TEST(ClipSummary, DefaultsAndTwoSided) {
  Json j = Json::object();
  j["format"] = "mirselclip";
  j["backComponent"] = Json::object();
  // No name is set and clipSummary gets only the bytes, without a file name to fall back on, so
  // the name is Clip. The second summary has no twoSided key because its clip has no back.
  std::string bytes = packMirselJson("clip", j, "", {}, {}, {});
  Json s = clipSummary(bytes);
  EXPECT_EQ(jsonText(s), R"({"name":"Clip","kind":"vectors","width":0,"height":0,"twoSided":true})");
  Json c = clipJson("Logo");
  s = clipSummary(packMirselJson("clip", c, "", {}, {}, {}));
  EXPECT_EQ(jsonText(s), R"({"name":"Logo","kind":"vectors","width":10,"height":20})");
}

}  // namespace
}  // namespace mirsel
