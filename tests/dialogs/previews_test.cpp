// Previews of the program's container files in the chooser: projects written by saveMirselFile with
// sheet pictures made by Pillow, their labels, the pictures that are skipped, and the textures held
// on the recording GPU as the selection moves.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "chooser_fixture.h"
#include "base/jsontree.h"
#include "codecs/png.h"
#include "document/mirselfile.h"

namespace mirsel::dialogstest {
namespace {

// PNG files made by Pillow: <name>.png of the given mode, size and colour, one per line of the list
// ("name mode width height r g b a").
void makePngs(const std::string& dir, const std::string& lines) {
  std::string out;
  const int rc = testsupport::runTool(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\n"
       "for line in sys.argv[2].strip().splitlines():\n"
       " n,m,w,h,r,g,b,a=line.split()\n"
       " c=(int(r),int(g),int(b),int(a))\n"
       " c={'RGBA':c,'RGB':c[:3],'L':c[0]}[m]\n"
       " Image.new(m,(int(w),int(h)),c).save(sys.argv[1]+'/'+n+'.png')\n",
       dir, lines},
      out);
  ASSERT_EQ(rc, 0) << out;
}

class Previews : public DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    dir = root.str("p");
    fs::create_directories(dir);
    makePngs(dir,
             "red RGBA 40 30 255 0 0 255\n"
             "green RGBA 30 40 0 255 0 255\n"
             "blue RGBA 20 20 0 0 255 255\n"
             "grey L 20 20 128 0 0 255\n"
             "rgb RGB 20 20 9 9 9 255\n"
             "huge RGBA 8193 1 1 2 3 255\n");
  }
  std::string png(const std::string& name) { return testsupport::readFile(dir + "/" + name + ".png"); }
  std::string project(const std::string& name, const std::string& first, const std::vector<std::string>& sheets,
                      const std::vector<std::string>& bottoms, const std::vector<std::string>& names) {
    const std::string path = dir + "/" + name;
    saveMirselFile(path, "project", Json::object(), first, sheets, bottoms, names);
    return path;
  }
  std::string dir;
};

// The textures made and not yet destroyed on the recording GPU, of the sizes the previews use.
size_t livePreviewTextures(const RecordingGpu& gpu) {
  static const std::regex made(R"(gpuNewTexture\(#(\d+), (\d+), (\d+),)"), gone(R"(gpuDestroyTexture\(#(\d+)\))");
  std::set<std::string> live;
  for (const std::string& line : gpu.calls) {
    std::smatch m;
    if (std::regex_search(line, m, made)) {
      const int w = std::stoi(m[2]), h = std::stoi(m[3]);
      if ((w == 40 && h == 30) || (w == 30 && h == 40) || (w == 20 && h == 20)) live.insert(m[1]);
    } else if (std::regex_search(line, m, gone)) {
      live.erase(m[1]);
    }
  }
  return live.size();
}

TEST_F(Previews, LabelsFollowSheetsSidesAndNames) {
  const std::string red = png("red"), green = png("green"), blue = png("blue");
  struct Case {
    std::string file;
    std::string first;
    std::vector<std::string> sheets, bottoms, names, labels;
  };
  const std::vector<Case> cases = {
      {"three.mirsel", red, {green, blue}, {}, {}, {"Sheet 1 of 3", "Sheet 2 of 3", "Sheet 3 of 3"}},
      {"sides.mirsel", red, {}, {green}, {}, {"Top", "Bottom"}},
      {"one.mirsel", red, {}, {}, {}, {"Sheet 1 of 1"}},
      {"named.mirsel", red, {blue}, {green}, {"Lid", "Base"}, {"Lid, top", "Lid, bottom", "Base"}},
      {"twosides.mirsel", red, {blue}, {"", green}, {}, {"Sheet 1", "Sheet 2, top", "Sheet 2, bottom"}},
  };
  for (const Case& c : cases) {
    const std::string path = project(c.file, c.first, c.sheets, c.bottoms, c.names);
    EXPECT_EQ(previewSheetLabels(sheetPreviewRecords(path)), c.labels) << c.file;
  }
}

TEST_F(Previews, DamagedGreyAndOversizedPicturesAreSkippedWithTheirLabels) {
  std::string damaged = png("green");
  // The picture data after its zlib header made a reserved deflate block type.
  const size_t idat = damaged.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  const size_t length = (size_t(uint8_t(damaged[idat - 2])) << 8) | uint8_t(damaged[idat - 1]);
  for (size_t i = idat + 6; i < idat + 4 + length; ++i) damaged[i] = char(0xff);
  EXPECT_ANY_THROW(decodePng(damaged));
  const std::string path =
      project("mixed.mirsel", png("red"), {damaged, png("grey"), png("rgb"), png("huge"), png("blue")}, {}, {});
  gpu.maxTextureSide = 8192;
  app.settings.lastDir = dir;
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "", "");
  settle();
  click("mixed.mirsel");
  FileChooserState& state = chooser();
  ASSERT_EQ(loadChooserPreviews(state).size(), 2u);
  EXPECT_EQ(currentSheetLabel(), "Sheet 1 of 6");
  EXPECT_EQ(livePreviewTextures(gpu), 2u);
}

// The GPU's own largest texture side decides which pictures are too large: a side equal to it
// still fits.
TEST_F(Previews, PicturesLargerThanTheGpusTexturesAreSkipped) {
  project("sizes.mirsel", png("red"), {png("green"), png("blue"), png("huge")}, {}, {});
  struct Case {
    int32_t maxSide;
    size_t kept;
  };
  app.settings.lastDir = dir;
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "", "");
  settle();
  click("sizes.mirsel");
  for (const Case& c : {Case{16384, 4}, Case{40, 3}, Case{39, 1}, Case{19, 0}}) {
    releaseChooserPreviews();  // the same file is read again
    gpu.maxTextureSide = c.maxSide;
    EXPECT_EQ(loadChooserPreviews(chooser()).size(), c.kept) << "largest side " << c.maxSide;
  }
}

TEST_F(Previews, TexturesFollowTheSelectedFile) {
  project("three.mirsel", png("red"), {png("green"), png("blue")}, {}, {});
  project("sides.mirsel", png("red"), {}, {png("green")}, {});
  testsupport::writeFile(dir + "/plain.mirsel", "not a container");
  testsupport::writeFile(dir + "/picture.svg", "<svg/>");
  app.settings.lastDir = dir;
  chooseFile(app, FilePurpose::import_, {".mirsel", ".svg"}, "", "");
  settle();
  EXPECT_EQ(livePreviewTextures(gpu), 0u);
  click("three.mirsel");
  EXPECT_EQ(livePreviewTextures(gpu), 3u);
  EXPECT_EQ(currentSheetLabel(), "Sheet 1 of 3");
  // The navigation row under the square: "Next sheet" stops at the last sheet, "Previous sheet" at
  // the first.
  EXPECT_TRUE(has("Previous sheet"));
  for (const char* expected : {"Sheet 2 of 3", "Sheet 3 of 3", "Sheet 3 of 3"}) {
    click("Next sheet");
    EXPECT_EQ(currentSheetLabel(), expected);
  }
  click("Previous sheet");
  EXPECT_EQ(currentSheetLabel(), "Sheet 2 of 3");
  click("sides.mirsel");
  EXPECT_EQ(livePreviewTextures(gpu), 2u);
  EXPECT_EQ(currentSheetLabel(), "Top");
  click("picture.svg");
  EXPECT_EQ(livePreviewTextures(gpu), 0u);
  EXPECT_EQ(currentSheetLabel(), "");
  click("plain.mirsel");
  EXPECT_EQ(livePreviewTextures(gpu), 0u);
  // A file with one preview shows it without the navigation row.
  project("single.mirsel", png("blue"), {}, {}, {});
  chooser().listedFolder.clear();
  draw();
  click("single.mirsel");
  EXPECT_EQ(livePreviewTextures(gpu), 1u);
  EXPECT_FALSE(has("Next sheet"));
}

}  // namespace
}  // namespace mirsel::dialogstest
