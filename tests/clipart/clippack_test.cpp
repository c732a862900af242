// Clip packs: the limits of packing, our pack read back by Python's zlib and JSON, the refusals of
// the reader, the montage checked by Pillow, unpacking into a folder of safe names, and a pack
// added through the pack thread and reported on the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/jsontree.h"
#include "clipart/clipindex.h"
#include "clipart/clippack.h"
#include "clipart/clipscan.h"
#include "clipfixture.h"
#include "codecs/png.h"
#include "document/mirselfile.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// An opaque w x h PNG.
std::string solidPng(int w, int h) {
  Image im = newImage(w, h, 4);
  // Steps over whole pixels of four bytes. The last byte is the alpha, and at 255 it lets the
  // tests tell painted pixels of a montage from empty ones.
  for (size_t i = 0; i < im->data.size(); i += 4) im->data[i] = 200, im->data[i + 3] = 255;
  return encodePng(im, true);
}

// The bytes of a whole clip file, without touching the disk. An empty preview makes a clip that
// has no picture to show.
std::string clipBytes(const std::string& name, const std::string& preview) {
  return packMirselJson("clip", cliptest::clipJson(name), preview, {}, {}, {});
}

// The names are numbered and the date in the JSON is fixed, so a second call gives the same bytes
// again and can serve as the expected value.
std::vector<std::string> someClips(int n) {
  std::vector<std::string> clips;
  for (int i = 0; i < n; ++i) clips.push_back(clipBytes("Clip " + std::to_string(i), solidPng(20, 10)));
  return clips;
}

// Returns an empty text when nothing is thrown, so a comparison with a message also fails if the
// call went through.
std::string thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Pillow's box of the alpha channel of a picture, "(left, top, right, bottom)".
std::string alphaBox(const Image& im, const std::string& dir) {
  // Goes through a PNG so that Pillow judges the picture independently. Right and bottom of the
  // box lie one past the last painted pixel, and the newline that print adds is part of the
  // returned text.
  testsupport::writeFile(dir + "/montage.png", encodePng(im, true));
  std::string out;
  EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).getchannel('A').getbbox())",
                                  dir + "/montage.png"},
                                 out),
            0)
      << out;
  return out;
}

TEST(ClipPackFormat, SixtyFourClipsPackAndNoneOrSixtyFiveAreRefused) {
  // Both ends of the range are tried: 0 and 65 clips are refused before a file is written, and 64
  // go through.
  EXPECT_EQ(thrown([] { packClipFiles({}, "P", "", {}); }), "there are no clips to pack");
  EXPECT_EQ(thrown([] { packClipFiles(someClips(65), "P", "", {}); }), "a clip pack holds at most 64 clips");
  const std::string dir = cliptest::freshFolder("clippack-64");
  const std::string path = dir + "/p.mirselclips";
  testsupport::writeFile(path, packClipFiles(someClips(64), "Sixty four", "", {}));
  const ClipPack pack = readClipPack(path);
  EXPECT_EQ(pack.clips.size(), 64u);
  // The last clip comes back byte for byte, which shows that a pack holds clip files whole and
  // that the lengths before it add up.
  EXPECT_EQ(pack.clips[63], someClips(64)[63]);
}

TEST(ClipPackFormat, PythonReadsOurPackWithZlibAndItsClipsSection) {
  const std::string dir = cliptest::freshFolder("clippack-python");
  const std::string path = dir + "/roses.mirselclips";
  testsupport::writeFile(path, packClipFiles(someClips(3), "Roses", "Red ones", {"red", "flower"}));
  // Walks the file front to back. The first line gives the lengths of the preview and of the
  // compressed JSON, which follow in that order. Then comes a CLIPS line with one length for each
  // clip, and the clip files lie behind it end to end. The closing assert makes sure that nothing
  // is left over.
  const std::string script = R"(
import sys, zlib, json
b = open(sys.argv[1], 'rb').read()
lf = b.index(b'\n')
magic, kind, first, size = b[:lf].split(b' ')
first, size = int(first), int(size)
at = lf + 1
preview = b[at:at + first]; at += first
j = json.loads(zlib.decompress(b[at:at + size])); at += size
lf = b.index(b'\n', at)
head = b[at:lf].split(b' ')
lens = [int(x) for x in head[1:]]
at = lf + 1
for n in lens:
    assert b[at:at + n].startswith(b'MIRSEL1 clip '), b[at:at + 20]
    at += n
assert at == len(b)
print(magic.decode(), kind.decode(), preview[:8] == b'\x89PNG\r\n\x1a\n', head[0].decode(), len(lens))
print(list(j.keys()))
print(j['format'], j['version'], j['name'], j['description'], j['tags'], j['clips'][0])
)";
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", script, path}, out), 0) << out;
  // The clips list in the JSON repeats name, kind and size of a clip, so these can be known
  // without unpacking the clip files behind it.
  EXPECT_EQ(out,
            "MIRSEL1 clips True CLIPS 3\n"
            "['format', 'version', 'name', 'description', 'tags', 'clips', 'created']\n"
            "mirselclips 1 Roses Red ones ['red', 'flower'] {'name': 'Clip 0', 'kind': 'vectors', 'width': 10, "
            "'height': 20}\n");
}

TEST(ClipPackFormat, PacksOfANewerVersionWithoutClipsOrOfAnotherFormatAreRefused) {
  // Starts from a header that would be accepted and applies one change, so a row is refused for
  // that one reason. The clips section is simply appended after the packed JSON, and leaving it
  // off makes the file look cut short.
  auto pack = [](const std::function<void(Json&)>& change, bool withClips) {
    Json j = Json::object();
    j["format"] = "mirselclips";
    j["version"] = 1;
    j["name"] = "P";
    change(j);
    return packMirselJson("clips", j, "", {}, {}, {}) + (withClips ? clipsSection(someClips(1)) : "");
  };
  struct Row {
    std::string name, bytes, message;
  };
  // The format row uses the name of a single clip's format, one letter short of a pack's. The last
  // row has an array where the header object belongs and must be refused without its fields being
  // read.
  const Row rows[] = {
      {"version 2", pack([](Json& j) { j["version"] = 2; }, true),
       "it was saved by a newer version of Mirsel (clip pack format 2; this version reads up to 1)"},
      {"no clips", pack([](Json&) {}, false), "the file is cut short (it may not have finished copying)"},
      {"format", pack([](Json& j) { j["format"] = "mirselclip"; }, true), "it is not a Mirsel clip pack"},
      {"not an object", packMirselJson("clips", Json::array(), "", {}, {}, {}) + clipsSection(someClips(1)),
       "it is not a Mirsel clip pack"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(thrown([&] { readClipPackBytes(row.bytes, "x"); }), row.message);
  }
  // A blank name reads as the file's; one with spaces around it keeps them.
  EXPECT_EQ(readClipPackBytes(pack([](Json& j) { j["name"] = "   "; }, true), "file").name, "file");
  EXPECT_EQ(readClipPackBytes(pack([](Json& j) { j["name"] = " a "; }, true), "file").name, " a ");
}

TEST(ClipPackPreview, OneWidePictureFillsTheRowAndFourSquaresMakeTwoRows) {
  const std::string dir = cliptest::freshFolder("clippack-preview");
  // 400 x 100 into (12.8, 195.2) of 486.4 x 121.6: a pixel is painted where a sample of it lands
  // in the picture, and the truncated sample positions take in the pixel left of 12.8.
  EXPECT_EQ(alphaBox(packPreview({solidPng(400, 100)}, 512), dir), "(12, 195, 499, 317)\n");
  const std::vector<int> two = splitIntoRows(4, 2);
  EXPECT_EQ(two, (std::vector<int>{2, 2}));
  // Five in two rows become 3 and 2: the upper row takes the odd one.
  EXPECT_EQ(splitIntoRows(5, 2), (std::vector<int>{3, 2}));
  const Image four = packPreview({solidPng(50, 50), solidPng(50, 50), solidPng(50, 50), solidPng(50, 50)}, 512);
  // Two rows of two: the pixel between the columns and between the rows is a gap.
  auto alpha = [&](int x, int y) { return four->data[(static_cast<size_t>(y) * 512 + x) * 4 + 3]; };
  // Column and row 256 are the middle of the 512 pixel square, where the gaps run. The points at
  // 100 and 400 lie well inside a picture.
  EXPECT_EQ(alpha(256, 100), 0);
  EXPECT_EQ(alpha(100, 256), 0);
  EXPECT_EQ(alpha(100, 100), 255);
  EXPECT_EQ(alpha(400, 400), 255);
  // The margins are those of the wide picture, 12.8 pixels at either side, but here at top and
  // bottom too because the block of four is square.
  EXPECT_EQ(alphaBox(four, dir), "(12, 12, 499, 499)\n");
}

TEST(ClipPackPreview, AnEmptyPreviewBlobCountsAmongTheNine) {
  std::vector<std::string> clips;
  // The montage draws from the first nine clips. Nine blank ones use up those places, so the
  // picture of the tenth must not appear.
  for (int i = 0; i < 9; ++i) clips.push_back(clipBytes("Blank", ""));
  clips.push_back(clipBytes("Tenth", solidPng(30, 30)));
  const MirselFile file = unpackMirsel(packClipFiles(clips, "P", "", {}), "clips");
  const Image preview = decodePng(file.firstBlob);
  ASSERT_EQ(preview->width, 512);
  // Visits the alpha bytes alone. ASSERT stops at the first painted pixel instead of reporting
  // each one.
  for (size_t i = 3; i < preview->data.size(); i += 4) ASSERT_EQ(preview->data[i], 0);
}

class ClipPackUnpackTest : public ::testing::Test {
 protected:
  // The thread is stopped before the module it delivers to is shut down. This also runs after
  // tests that started neither, so both calls have to cope with that.
  ~ClipPackUnpackTest() override {
    stopClipPackThread();
    exitClipartModule();
  }
  std::string writePack(const std::string& file, const std::string& name, const std::string& description,
                        const std::vector<std::string>& tags, const std::vector<std::string>& clipNames) {
    std::vector<std::string> clips;
    for (const std::string& n : clipNames) clips.push_back(clipBytes(n, solidPng(8, 8)));
    const std::string path = dir + "/" + file;
    testsupport::writeFile(path, packClipFiles(clips, name, description, tags));
    return path;
  }
  // Sorted because directory_iterator promises no order.
  std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir = cliptest::freshFolder("clippack-unpack");
  // Has to stay below dir, as members are initialised in the order of their declaration. The
  // folder is only named here, so unpacking has to create it.
  std::string library = dir + "/library";
};

TEST_F(ClipPackUnpackTest, NamesBecomeSafeFileNamesAndASecondCopyGetsANumber) {
  // Holds a character that is replaced in file names, two clips of one name, and a name that would
  // climb out of the folder if its slashes were kept.
  const std::string roses = writePack("roses.mirselclips", "Roses & Tulips", "", {"red"}, {"Rose", "Rose", "a/../b"});
  auto [folder, files] = unpackClipPack(roses, library, {});
  EXPECT_EQ(folder, library + "/Roses _ Tulips");
  // The tags alone are enough for the text file to be written. In byte order the space of Rose 2
  // comes before the dot of Rose, which puts the second copy first.
  EXPECT_EQ(listing(folder),
            (std::vector<std::string>{"About this pack.txt", "Rose 2.mirselclip", "Rose.mirselclip", "a_.._b.mirselclip"}));
  // Three files for four names in the folder: the text file is not reported among the clips.
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(testsupport::readFile(files[0]), clipBytes("Rose", solidPng(8, 8)));
  // Unpacking again makes a numbered folder beside the first and does not mix into it.
  EXPECT_EQ(unpackClipPack(roses, library, {}).first, library + "/Roses _ Tulips 2");

  // Without a description or tags no text file is written; a pack named ".." stays inside.
  const std::string dots = writePack("dots.mirselclips", "..", "  ", {}, {"Leaf"});
  auto [dotFolder, dotFiles] = unpackClipPack(dots, library, {});
  // A bare .. would mean the folder above the library, while .. 2 is an ordinary name inside it.
  EXPECT_EQ(dotFolder, library + "/.. 2");
  EXPECT_EQ(listing(dotFolder), std::vector<std::string>{"Leaf.mirselclip"});
  EXPECT_TRUE(std::filesystem::exists(library + "/.. 2/Leaf.mirselclip"));
}

TEST_F(ClipPackUnpackTest, AnAddedPackIsUnpackedOnItsThreadAndReportedOnceByTheMainThread) {
  AppContext app;
  app.configDir = dir + "/config";
  std::filesystem::create_directories(app.configDir + "/clipart");
  startClipartModule();
  const std::string one = writePack("one.mirselclips", "Single", "", {}, {"Rose"});
  const std::string twelve = writePack("twelve.mirselclips", "Dozen", "Twelve", {},
                                       std::vector<std::string>(12, std::string("Tulip")));
  // A missing file is refused at once on this thread and puts nothing in the queue.
  EXPECT_FALSE(addClipPack(app, dir + "/missing.mirselclips", ""));
  // rfind with position 0 tests for a beginning, which leaves room for more text after it.
  EXPECT_EQ(app.status.message.rfind("Can't add clip pack: missing.mirselclips: the file is not there", 0), 0u)
      << app.status.message;
  // The first pack is queued after the library's first scan is in.
  ASSERT_TRUE(addClipPack(app, one, ""));
  EXPECT_FALSE(clipLibrary().roots.empty());
  ASSERT_TRUE(addClipPack(app, twelve, ""));
  // A pack counts as pending until its result is collected on this thread, so the count is 2
  // however quickly the work is done.
  EXPECT_EQ(clipPacksPending(), 2);
  std::vector<std::string> statuses;
  // Polls in place of the main loop. The limit of 2000 rounds, with 2 ms of sleep in each, turns a
  // stuck thread into a failure after some seconds instead of a hang.
  for (int i = 0; i < 2000 && clipPacksPending() > 0; ++i) {
    // A status is noted only when it changes, so rounds in which no pack has finished add nothing
    // to the list.
    const std::string before = app.status.message;
    collectPackResults(app);
    if (app.status.message != before) statuses.push_back(app.status.message);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Added 1 clip from one.mirselclips to the clipart library, in Single",
                          "Added 12 clips from twelve.mirselclips to the clipart library, in Dozen"}));
  ClipLibrary& lib = clipLibrary();
  ASSERT_NE(lib.selectedFolder, nullptr);
  // The selection ends on the pack that was added last.
  EXPECT_EQ(lib.selectedFolder->path, app.configDir + "/clipart/Dozen");
  // All twelve clips are called Tulip, so 12 items show that none was written over another.
  EXPECT_EQ(lib.selectedFolder->items.size(), 12u);
  EXPECT_FALSE(clipPackActivity().busy);
}

TEST_F(ClipPackUnpackTest, ExportingPacksTheFirstSixtyFourAndReplacesTheFileWhole) {
  AppContext app;
  ClipPackDraft& draft = clipPackDraft();
  // The draft is one object shared by the whole program. It is cleared here and again at the end,
  // so that no other test inherits these clips.
  draft = {};
  EXPECT_FALSE(exportClipPack(app, dir + "/none"));
  // More than a pack can hold: the export takes the first 64 and still succeeds, unlike
  // packClipFiles, which refuses 65.
  draft.clips = someClips(70);
  draft.name = "  ";
  draft.tags = "red, red, green";
  // The extension is recognised in upper case, so no second one is appended. The old content must
  // be gone completely for the pack to read back.
  testsupport::writeFile(dir + "/Flowers.MIRSELCLIPS", "old");
  ASSERT_TRUE(exportClipPack(app, dir + "/Flowers.MIRSELCLIPS"));
  EXPECT_EQ(app.status.message, "Saved 64 clips in Flowers.MIRSELCLIPS");
  const ClipPack pack = readClipPack(dir + "/Flowers.MIRSELCLIPS");
  EXPECT_EQ(pack.clips.size(), 64u);
  // A name of blanks counts as none, so the pack is called after its file, without the extension.
  EXPECT_EQ(pack.name, "Flowers");
  // The text is split at commas and trimmed, and the repeated red is dropped.
  EXPECT_EQ(pack.tags, (std::vector<std::string>{"red", "green"}));
  draft.clips = someClips(1);
  // A path without the extension gets it appended, as the status shows.
  ASSERT_TRUE(exportClipPack(app, dir + "/plain"));
  EXPECT_EQ(app.status.message, "Saved 1 clips in plain.mirselclips");
  draft.clips = {"not a clip"};
  EXPECT_FALSE(exportClipPack(app, dir + "/bad"));
  EXPECT_EQ(app.status.message.rfind("Export failed: ", 0), 0u);
  // The failed export leaves no file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(dir + "/bad.mirselclips"));
  draft = {};
}

}  // namespace
}  // namespace mirsel
