/*
 * Checks the disk cache that spares the clip library from reading its files again: one JSON index
 * of clip details, and one preview file for each clip drawn. The index tests store entries under a
 * path and its stamps, save, drop the index from memory and look the entries up again, so that a
 * hit has to come from the disk. Python parses the written bytes as well, which pins the format
 * itself and not just the round trip. The index is held in memory between calls, so the index
 * fixture releases it around each test; the preview tests work on files alone.
 */
#include "clipart/clipindex.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/farmhash.h"
#include "clipfixture.h"

namespace mirsel {
namespace {

using cliptest::freshFolder;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::writeFile;

// A date in 2040: its nanoseconds need more than 32 bits (and more than 53 of a double's).
constexpr FileStamp kStamp2040{2208988800123456789, 4242};

// Sets fields away from their defaults so that they have to be written out. 0.1 has no exact
// binary form, so it also shows whether the number text keeps its full precision.
ClipInfo sampleInfo() {
  ClipInfo info;
  info.name = "Rose";
  info.description = "A red rose";
  info.tags = {"flower", "Rose"};
  info.kind = ClipKind::bitmap;
  info.twoSided = true;
  info.size[0] = 12.5;
  info.size[1] = 0.1;
  return info;
}

// The script sees arg as sys.argv[1]. A failing script is reported with its output, but the test
// goes on and then compares whatever text came back.
std::string python(const std::string& script, const std::string& arg) {
  std::string out;
  EXPECT_EQ(runTool({"/usr/bin/python3", "-c", script, arg}, out), 0) << out;
  return out;
}

class ClipIndexTest : public ::testing::Test {
 protected:
  // Released before a test as well as after it: entries left in memory by an earlier test could
  // otherwise answer a lookup here.
  void SetUp() override { releaseClipIndex(); }
  void TearDown() override { releaseClipIndex(); }
};

TEST_F(ClipIndexTest, RoundTripThroughTheFileAndPython) {
  std::string dir = freshFolder("clipindex") + "/cache";
  // The folder cache does not exist yet, as freshFolder makes just its parent, so writing the
  // index has to create it.
  storeClipIndex(dir, "/lib/rose.png", kStamp2040, {5, 6}, sampleInfo());
  ClipInfo broken;
  broken.name = "bad";
  broken.broken = true;
  broken.error = "it is not a Mirsel clip file";
  // The second stamp belongs to the sidecar. With {0, 0} the entry is written without a side key,
  // which Python shows as None below.
  storeClipIndex(dir, "/lib/bad.mirselclip", {7, 8}, {0, 0}, broken);
  saveClipIndex(dir, false);

  // Python's integers have no size limit and its dicts keep the order of the file, so the printout
  // shows the exact stamps and the order in which the entries were written.
  std::string out = python(
      "import json,sys\n"
      "j=json.load(open(sys.argv[1]+'/index.json'))\n"
      "print(j['version'])\n"
      "for k,v in j['files'].items(): print(k, list(v.keys()), v['stamp'], v.get('side'))\n",
      dir);
  // The bad clip comes first although it was stored second. Its description, tags, twoSided and
  // size hold their defaults and are left out, while name and kind are written even then.
  EXPECT_EQ(out,
            "1\n"
            "/lib/bad.mirselclip ['name', 'kind', 'broken', 'error', 'stamp'] [7, 8] None\n"
            "/lib/rose.png ['name', 'kind', 'description', 'tags', 'twoSided', 'size', 'stamp', 'side'] "
            "[2208988800123456789, 4242] [5, 6]\n");

  releaseClipIndex();  // read back from the file
  ClipIndexLookup hit = lookupClipIndex(dir, "/lib/rose.png", kStamp2040, {5, 6});
  ASSERT_TRUE(hit.found);
  // Comparing the JSON texts covers all the fields that clipInfoToJson writes in one step.
  EXPECT_EQ(jsonText(clipInfoToJson(hit.info)), jsonText(clipInfoToJson(sampleInfo())));
  EXPECT_TRUE(lookupClipIndex(dir, "/lib/bad.mirselclip", {7, 8}, {0, 0}).info.broken);
  // An edited sidecar, a touched file, or a zero stamp is a miss.
  EXPECT_FALSE(lookupClipIndex(dir, "/lib/rose.png", kStamp2040, {5, 7}).found);
  // One nanosecond later has to miss. Doubles of this size are 256 apart and would round both
  // stamps to the same number, so this fails if a stamp ever passes through one.
  EXPECT_FALSE(lookupClipIndex(dir, "/lib/rose.png", {kStamp2040.first + 1, 4242}, {5, 6}).found);
  EXPECT_FALSE(lookupClipIndex(dir, "/lib/rose.png", {0, 4242}, {5, 6}).found);
}

TEST_F(ClipIndexTest, UnreadableIndexesStartEmptyAndAreWrittenFresh) {
  // In turn: another version, text that lacks its last two braces, files as an array, and an entry
  // that is a number. The first two hold the very stamp looked up below, so they can miss only
  // because the index as a whole is refused.
  const char* files[] = {
      R"({"version":2,"files":{"/a":{"name":"A","kind":0,"stamp":[1,2]}}})",
      R"({"version":1,"files":{"/a":{"name":"A","kind":0,"stamp":[1,2]})",
      R"({"version":1,"files":[]})",
      R"({"version":1,"files":{"/a":7}})",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    // Without this, the index loaded in the round before could stand in for the new text.
    releaseClipIndex();
    std::string dir = freshFolder("clipindexbad");
    writeFile(dir + "/index.json", text);
    EXPECT_FALSE(lookupClipIndex(dir, "/a", {1, 2}, {0, 0}).found);
    storeClipIndex(dir, "/b", {3, 4}, {0, 0}, ClipInfo{});
    saveClipIndex(dir, false);
    // Nothing of the refused index is carried over: /a is gone and /b stands alone, with the three
    // keys that a default ClipInfo still gets.
    EXPECT_EQ(readFile(dir + "/index.json"),
              R"({"version":1,"files":{"/b":{"name":"","kind":0,"stamp":[3,4]}}})");
  }
}

TEST_F(ClipIndexTest, EntryFieldsOfTheWrongKindReadAsDefaults) {
  std::string dir = freshFolder("clipindexodd");
  // The stamp of /a is a proper pair, so the entry is found and its odd fields can be looked at: 9
  // is no known kind, the second tag is a number, and size has one element instead of two.
  writeFile(dir + "/index.json",
            R"({"version":1,"files":{"/a":{"name":"A","kind":9,"tags":["x",3],"size":[10],"stamp":[1,2]},)"
            R"("/b":{"name":"B","kind":1,"stamp":[1]}}})");
  ClipIndexLookup a = lookupClipIndex(dir, "/a", {1, 2}, {0, 0});
  ASSERT_TRUE(a.found);
  EXPECT_EQ(a.info.kind, ClipKind::vectors);
  // The number keeps its place in the list as an empty string and is not dropped.
  EXPECT_EQ(a.info.tags, (std::vector<std::string>{"x", ""}));
  // The file does say 10, but a size counts as a pair or not at all.
  EXPECT_EQ(a.info.size[0], 0);
  // A stamp that is not a pair reads as zero, which never matches.
  EXPECT_FALSE(lookupClipIndex(dir, "/b", {0, 0}, {0, 0}).found);
}

TEST_F(ClipIndexTest, ZeroStampsAreNotStoredAndPruningDropsUnseenFiles) {
  std::string dir = freshFolder("clipindexprune");
  storeClipIndex(dir, "/z", {0, 9}, {0, 0}, ClipInfo{});
  // Saving an unchanged index writes no file, so a missing index.json proves that the store was
  // turned away.
  saveClipIndex(dir, false);
  EXPECT_FALSE(std::filesystem::exists(dir + "/index.json")) << "a zero stamp set the changed flag";

  storeClipIndex(dir, "/lib/a.svg", {1, 1}, {0, 0}, ClipInfo{});
  storeClipIndex(dir, "/lib/b.svg", {2, 2}, {0, 0}, ClipInfo{});
  writeClipPreview(dir, "/lib/a.svg", {1, 1}, ClipPreview{});
  writeClipPreview(dir, "/lib/b.svg", {2, 2}, ClipPreview{});
  // The true asks for pruning. In this pass a.svg was stored but not looked up, and it still has
  // to be found on the next line, so a store counts as having seen the file.
  saveClipIndex(dir, true);
  // The next pass meets only a.svg: b.svg was deleted from the library.
  EXPECT_TRUE(lookupClipIndex(dir, "/lib/a.svg", {1, 1}, {0, 0}).found);
  // The pass starts over at a pruning save: b.svg was stored before the last one but has not been
  // met since, so its entry and its preview file go together.
  saveClipIndex(dir, true);
  releaseClipIndex();
  EXPECT_TRUE(lookupClipIndex(dir, "/lib/a.svg", {1, 1}, {0, 0}).found);
  EXPECT_FALSE(lookupClipIndex(dir, "/lib/b.svg", {2, 2}, {0, 0}).found);
  EXPECT_TRUE(std::filesystem::exists(dir + "/" + previewFileName("/lib/a.svg")));
  EXPECT_FALSE(std::filesystem::exists(dir + "/" + previewFileName("/lib/b.svg")));
}

// The low 32 bits of the hash are taken as a signed number and widened to 64 bits: 80000001 gives
// ffffffff80000001.prev, and 7fffffff gives 000000007fffffff.prev. Names made from half a hash can
// collide, which is why a preview file also holds its path.
TEST(ClipPreviewFile, NameIsTheSignExtendedLowHalfOfFarmHash) {
  int high = 0, low = 0;
  for (int i = 0; i < 64; ++i) {
    std::string path = "/lib/file" + std::to_string(i) + ".svg";
    auto h = static_cast<uint32_t>(farmHash64(path));
    // Eight hex digits and the closing zero.
    char tail[9];
    std::snprintf(tail, sizeof tail, "%08x", h);
    std::string expected = std::string(h & 0x80000000u ? "ffffffff" : "00000000") + tail + ".prev";
    EXPECT_EQ(previewFileName(path), expected);
    (h & 0x80000000u ? high : low)++;
  }
  // Both signs have to turn up among the 64 paths, or one half of the rule would go untested.
  EXPECT_GT(high, 0);
  EXPECT_GT(low, 0);
}

// The rings have 3, 0 and 1 points, so an empty ring in the middle must keep its place. The
// coordinates are exact in binary and can be compared with == after a trip through 32-bit floats.
ClipPreview samplePreview(const std::string& png) {
  ClipPreview p;
  p.size[0] = 120;
  p.size[1] = 80.5;
  p.rings = {{{0, 0}, {1, 0}, {0.25, 0.75}}, {}, {{0.5, 0.5}}};
  p.png = png;
  p.error = "partly drawn";
  return p;
}

TEST(ClipPreviewFile, RoundTripReadByPythonAndPngcheck) {
  std::string dir = freshFolder("clipprev");
  ASSERT_EQ(runTool({"/usr/bin/python3", "-c",
                     "import sys;from PIL import Image;Image.new('RGBA',(4,3),(180,180,180,255)).save(sys.argv[1])",
                     dir + "/thumb.png"}),
            0);
  std::string png = readFile(dir + "/thumb.png");
  std::string path = "/lib/rose.svg";
  writeClipPreview(dir, path, kStamp2040, samplePreview(png));

  ClipPreviewRead back = readClipPreview(dir, path, kStamp2040);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.preview.png, png);
  EXPECT_EQ(back.preview.size[1], 80.5);
  ASSERT_EQ(back.preview.rings.size(), 3u);
  EXPECT_EQ(back.preview.rings[0][2].y, 0.75);
  EXPECT_TRUE(back.preview.rings[1].empty());
  EXPECT_EQ(back.preview.error, "partly drawn");

  // Undoes the layout by hand: a magic line, a header of one line of JSON, the PNG bytes, then the
  // points as little-endian 32-bit floats. Splitting at most twice leaves the newlines inside the
  // PNG alone. The header's rings are point counts, so 3, 0 and 1 stand for four points or eight
  // floats.
  std::string out = python(
      "import json,struct,sys\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "m,h,rest=b.split(b'\\n',2)\n"
      "j=json.loads(h)\n"
      "print(m.decode(), list(j.keys()), j['stamp'], j['rings'])\n"
      "open(sys.argv[1]+'.png','wb').write(rest[:j['png']])\n"
      "pts=rest[j['png']:]\n"
      "print(struct.unpack('<%df'%(len(pts)//4), pts))\n",
      dir + "/" + previewFileName(path));
  EXPECT_EQ(out,
            "CLIPPREV 1 ['path', 'stamp', 'size', 'png', 'rings', 'error'] [2208988800123456789, 4242] [3, 0, 1]\n"
            "(0.0, 0.0, 1.0, 0.0, 0.25, 0.75, 0.5, 0.5)\n");
  std::string check;
  // A PNG cut out by the header's length passes pngcheck only if that length is right to the byte.
  EXPECT_EQ(runTool({"pngcheck", dir + "/" + previewFileName(path) + ".png"}, check), 0) << check;
}

TEST(ClipPreviewFile, RefusedWhenNotExactlyWhatWasWritten) {
  std::string dir = freshFolder("clipprevbad");
  std::string path = "/lib/rose.svg";
  std::string file = dir + "/" + previewFileName(path);
  writeClipPreview(dir, path, {10, 20}, samplePreview("PNG"));
  const std::string good = readFile(file);
  ASSERT_TRUE(readClipPreview(dir, path, {10, 20}).ok);

  // Each row gives the bytes of the file and the path and stamp it is asked for. The magic is 10
  // characters long, so good.substr(10) begins at its newline and the CR row differs from a good
  // file by that one byte.
  struct {
    const char* label;
    std::string bytes;
    std::string path;
    FileStamp stamp;
  } cases[] = {
      {"a byte more", good + "x", path, {10, 20}},
      {"a byte less", good.substr(0, good.size() - 1), path, {10, 20}},
      {"CR after the magic", "CLIPPREV 1\r" + good.substr(10), path, {10, 20}},
      {"no header end", "CLIPPREV 1\n{}", path, {10, 20}},
      {"touched", good, path, {11, 20}},
      {"zero stamp", good, path, {0, 20}},
      {"another path with the same name", good, "/lib/other.svg", {10, 20}},
      {"negative png", "CLIPPREV 1\n{\"path\":\"/lib/rose.svg\",\"stamp\":[10,20],\"png\":-1}\n", path, {10, 20}},
      {"bad JSON", "CLIPPREV 1\n{\"path\":\n", path, {10, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(file, c.bytes);
    // Moves the good file to where the other path is looked for, so the file is found and the path
    // in its header has to be what refuses it.
    if (c.path != path) std::filesystem::rename(file, dir + "/" + previewFileName(c.path));
    ClipPreviewRead r = readClipPreview(dir, c.path, c.stamp);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.preview.png.empty());
    std::filesystem::remove(dir + "/" + previewFileName(c.path));
  }

  // A one-element size reads as 0, 0 and keeps the file.
  writeFile(file, "CLIPPREV 1\n{\"path\":\"/lib/rose.svg\",\"stamp\":[10,20],\"size\":[10],\"png\":2,\"rings\":[1]}\nPN"
                  + std::string(8, '\0'));
  // The header promises 2 PNG bytes and one ring of one point, and the body holds PN and 8 bytes
  // for two floats. The lengths add up, so the short size is the one thing out of order.
  ClipPreviewRead r = readClipPreview(dir, path, {10, 20});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.preview.size[0], 0);
  EXPECT_EQ(r.preview.png, "PN");
  ASSERT_EQ(r.preview.rings.size(), 1u);

  // A new write under a new stamp replaces the file of the same name.
  writeClipPreview(dir, path, {11, 20}, samplePreview("Q"));
  EXPECT_TRUE(readClipPreview(dir, path, {11, 20}).ok);
  EXPECT_FALSE(readClipPreview(dir, path, {10, 20}).ok);
}

}  // namespace
}  // namespace mirsel
