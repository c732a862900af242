// The manual's drawings: every SVG of assets/help/images drawn by the program's own renderer looks
// as librsvg (rsvg-convert) draws it at the help's scale of 2, so that a drawing using what the
// program does not draw (a gradient, a marker, a reference) or drawing it differently shows up here
// rather than as a hole in the help page; and the program that makes the drawings, manualart, gives
// the same bytes on every run and draws every file it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codecs/png.h"
#include "fonts/ttf.h"
#include "importexport/svgpicture.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

const std::string kManualImages = MIRSEL_SOURCE_DIR "/assets/help/images";

// The help page draws its pictures at twice their size on a high-density screen and on paper.
constexpr double kManualPictureScale = 2;
// A pixel "differs" when a channel, both pictures laid on white, is further apart than this (of
// 255): anti-aliased edges, which the two renderers cover a little differently, stay below it.
constexpr int kManualPixelLevel = 64;
// The share of differing pixels a drawing may have: text is hinted and placed by Pango on the other
// side, so a glyph edge moves by a pixel here and there; a missing label or shape costs more.
constexpr double kManualDifferingShare = 0.001;

SvgFonts& manualPictureFonts() {
  static SvgFonts fonts{loadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                        loadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), nullptr, nullptr};
  return fonts;
}

std::vector<std::string> manualSvgNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One channel of a straight-alpha RGBA pixel as it shows on white.
int manualOnWhite(const ImageData& img, size_t pixel, int channel) {
  const int a = img.data[pixel * 4 + 3];
  const int v = img.data[pixel * 4 + size_t(channel)];
  return (v * a + 255 * (255 - a) + 127) / 255;
}

struct ManualComparison {
  bool sameSize = false;
  double differingShare = 1;
};

ManualComparison compareManualPictures(const ImageData& ours, const ImageData& theirs) {
  ManualComparison c;
  if (ours.width != theirs.width || ours.height != theirs.height || ours.channels != 4 || theirs.channels != 4)
    return c;
  c.sameSize = true;
  const size_t pixels = size_t(ours.width) * size_t(ours.height);
  size_t differing = 0;
  for (size_t p = 0; p < pixels; ++p) {
    int worst = 0;
    for (int ch = 0; ch < 3; ++ch)
      worst = std::max(worst, std::abs(manualOnWhite(ours, p, ch) - manualOnWhite(theirs, p, ch)));
    if (worst > kManualPixelLevel) ++differing;
  }
  c.differingShare = pixels ? double(differing) / double(pixels) : 1;
  return c;
}

Image rsvgPicture(const std::string& svgPath, const std::string& pngPath) {
  std::string said;
  const int status = testsupport::runTool(
      {"rsvg-convert", "-z", "2", "-f", "png", "-o", pngPath, svgPath}, said);
  EXPECT_EQ(status, 0) << said;
  if (status != 0) return nullptr;
  Image img = decodePng(testsupport::readFile(pngPath));
  // rsvg-convert writes RGBA; any other layout is widened here for the comparison.
  if (img && img->channels != 4) {
    Image wide = newImage(img->width, img->height, 4);
    const size_t pixels = size_t(img->width) * size_t(img->height);
    for (size_t p = 0; p < pixels; ++p) {
      const uint8_t* s = &img->data[p * size_t(img->channels)];
      uint8_t* d = &wide->data[p * 4];
      const bool grey = img->channels < 3;
      d[0] = s[0];
      d[1] = grey ? s[0] : s[1];
      d[2] = grey ? s[0] : s[2];
      d[3] = img->channels == 2 ? s[1] : img->channels == 4 ? s[3] : 255;
    }
    img = wide;
  }
  return img;
}

// The comparison itself must tell a missing shape from anti-aliasing, or the drawings' check says
// nothing: a figure whose filled rectangle the other renderer lacks, and one drawn the same.
TEST(ManualPictures, ComparisonTellsAMissingShapeFromEdges) {
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"200\" height=\"100\">"
                           "<rect x=\"0.5\" y=\"0.5\" width=\"199\" height=\"99\" fill=\"#ffffff\"/>"
                           "<circle cx=\"40.3\" cy=\"50.2\" r=\"30.7\" fill=\"none\" stroke=\"#2f6fd6\"/>";
  const std::string withShape = head + "<rect x=\"120\" y=\"30\" width=\"30\" height=\"20\" fill=\"#d64545\"/></svg>";
  // A reference to a shape defined elsewhere: librsvg draws it, the program does not.
  const std::string withReference =
      head + "<defs><rect id=\"r\" width=\"30\" height=\"20\" fill=\"#d64545\"/></defs>"
             "<use xlink:href=\"#r\" x=\"120\" y=\"30\"/></svg>";
  const struct {
    const char* name;
    std::string svg;
    bool agrees;
  } cases[] = {{"same", withShape, true}, {"reference", withReference, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svgPath = testsupport::scratchPath(std::string("manualcmp-") + c.name + ".svg");
    ASSERT_TRUE(testsupport::writeFile(svgPath, c.svg));
    const Image ours = svgToImage(c.svg, manualPictureFonts(), kManualPictureScale);
    const Image theirs = rsvgPicture(svgPath, svgPath + ".png");
    ASSERT_TRUE(ours && theirs);
    const ManualComparison cmp = compareManualPictures(*ours, *theirs);
    EXPECT_TRUE(cmp.sameSize);
    EXPECT_EQ(cmp.differingShare <= kManualDifferingShare, c.agrees) << cmp.differingShare;
  }
}

TEST(ManualPictures, EveryDrawingLooksAsLibrsvgDrawsIt) {
  const std::vector<std::string> names = manualSvgNames(kManualImages);
  ASSERT_FALSE(names.empty()) << "no drawings in " << kManualImages;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string svgPath = kManualImages + "/" + name;
    const Image ours = svgToImage(testsupport::readFile(svgPath), manualPictureFonts(), kManualPictureScale);
    ASSERT_TRUE(ours && ours->width > 0) << "the program draws nothing";
    const std::string png = testsupport::scratchPath("manualpicture-" + name + ".png");
    const Image theirs = rsvgPicture(svgPath, png);
    ASSERT_TRUE(theirs);
    const ManualComparison cmp = compareManualPictures(*ours, *theirs);
    EXPECT_TRUE(cmp.sameSize) << ours->width << "x" << ours->height << " against " << theirs->width << "x"
                              << theirs->height;
    EXPECT_LE(cmp.differingShare, kManualDifferingShare);
    // Kept for a look when it fails.
    if (cmp.differingShare > kManualDifferingShare) writePng(ours, png + ".ours.png");
  }
}

std::map<std::string, std::string> manualFolderBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    files[e.path().filename().string()] = testsupport::readFile(e.path().string());
  return files;
}

TEST(ManualPictures, ManualartGivesTheSameBytesOnEveryRun) {
  testsupport::ScratchDir first("manualart-first"), second("manualart-second");
  for (const testsupport::ScratchDir* dir : {&first, &second}) {
    std::string said;
    ASSERT_EQ(testsupport::runTool({MIRSEL_MANUALART, dir->str()}, said), 0) << said;
  }
  const std::map<std::string, std::string> a = manualFolderBytes(first.str());
  const std::map<std::string, std::string> b = manualFolderBytes(second.str());
  std::string listed;
  ASSERT_EQ(testsupport::runTool({MIRSEL_MANUALART, "--list"}, &listed), 0);
  std::set<std::string> names;
  for (size_t at = 0; at < listed.size();) {
    const size_t end = std::min(listed.find('\n', at), listed.size());
    if (end > at) names.insert(listed.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(a.size(), names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(a.count(name) && b.count(name)) << "not written";
    EXPECT_FALSE(a.at(name).empty());
    EXPECT_TRUE(a.at(name) == b.at(name)) << "two runs differ";
    // Every drawing the program makes is one the manual holds.
    EXPECT_TRUE(fs::exists(kManualImages + "/" + name)) << "not committed to assets/help/images";
  }
}

}  // namespace
}  // namespace mirsel
