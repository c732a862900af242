// The 3D picture of a machined part made on llvmpipe under the test Xvfb, a slice each frame: the
// stock with its pocket and profile seen from the isometric view, cropped to the part, and placed
// on the part pages of a written document. The picture is kept as a PNG in the scratch folder for
// a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "codecs/png.h"
#include "partpicturestest.h"
#include "pdf/pdfimage.h"
#include "print/partpages.h"
#include "quotes/quote.h"
#include "views/camera.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

// Where a point of the job lands in the 1800 x 1200 picture, from the camera the picture is drawn
// with: the isometric view fitted to the stock box with 40 pixels to spare.
struct PictureProjection {
  OrbitCamera camera;
  explicit PictureProjection(const Bounds3& stock) {
    camera.target = {0, 0, 0};
    camera.aspect = 1.5;
    camera.viewWidth = camera.viewHeight = 0;
    setNamedView(camera, "iso");
    fitCameraToBox(camera, stock, 1800, 1200, 40);
    camera.viewWidth = 1800;
    camera.viewHeight = 1200;
  }
  Vec2 at(double x, double y, double z) const { return projectToScreen(camera, {x, y, z}); }
};

const uint8_t* rgbAt(const PdfImage& image, int32_t x, int32_t y) {
  return reinterpret_cast<const uint8_t*>(image.rgb.data()) + (size_t(y) * size_t(image.width) + size_t(x)) * 3;
}

bool nearWhite(const uint8_t* p) { return p[0] > 249 && p[1] > 249 && p[2] > 249; }

void savePicturePng(const PdfImage& picture, const std::string& path) {
  Image image = newImage(picture.width, picture.height, 3);
  std::copy(picture.rgb.begin(), picture.rgb.end(), image->data.begin());
  writePng(image, path);
}

class MachinedPartPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    app = picturetest::machinedProject();
    app->renderer3d = newRenderer3D();
    setNamedView(app->renderer3d->camera, "front");
    before = app->renderer3d->camera;
  }
  void TearDown() override { cancelPictureJob(*app); }
  AppContextRef app;
  OrbitCamera before;
};

TEST_F(MachinedPartPicture, MadeFrameByFrameAndCroppedToThePart) {
  const std::string key = pictureKey(*app, 0, 0);
  setWantedPictures(*app, {{0, 0}});
  const int32_t frames = picturetest::stepUntilMade(*app, 30, 4000);
  EXPECT_EQ(pendingPictureCount(*app), 0);
  const PdfImagePtr picture = cachedPicture(*app, key);
  ASSERT_TRUE(picture) << "after " << frames << " frames";
  const std::string png = testsupport::scratchPath("part-picture.png");
  savePicturePng(*picture, png);
  std::printf("The part picture (%d x %d, %d frames): %s\n", picture->width, picture->height, frames, png.c_str());

  // The camera lent to the picture reads as before.
  const OrbitCamera& now = app->renderer3d->camera;
  EXPECT_EQ(now.yaw, before.yaw);
  EXPECT_EQ(now.pitch, before.pitch);
  EXPECT_EQ(now.distance, before.distance);
  EXPECT_EQ(now.viewWidth, before.viewWidth);

  // Cropped to the stock's outline with 30 pixels to spare on every side.
  Bounds3 stock;
  stock.min = {0, 0, -18};
  stock.max = {300, 200, 0};
  const PictureProjection view(stock);
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (double x : {0.0, 300.0})
    for (double y : {0.0, 200.0})
      for (double z : {-18.0, 0.0}) {
        const Vec2 p = view.at(x, y, z);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
      }
  EXPECT_NEAR(picture->width, maxX - minX + 61, 4);
  EXPECT_NEAR(picture->height, maxY - minY + 61, 4);
  auto columnBlank = [&](int32_t x) {
    for (int32_t y = 0; y < picture->height; ++y)
      if (!nearWhite(rgbAt(*picture, x, y))) return false;
    return true;
  };
  auto rowBlank = [&](int32_t y) {
    for (int32_t x = 0; x < picture->width; ++x)
      if (!nearWhite(rgbAt(*picture, x, y))) return false;
    return true;
  };
  for (int32_t i : {0, 29}) {
    EXPECT_TRUE(columnBlank(i)) << i;
    EXPECT_TRUE(columnBlank(picture->width - 1 - i)) << i;
    EXPECT_TRUE(rowBlank(i)) << i;
    EXPECT_TRUE(rowBlank(picture->height - 1 - i)) << i;
  }
  EXPECT_FALSE(columnBlank(30) && columnBlank(31));
  EXPECT_FALSE(rowBlank(30) && rowBlank(31));

  // Inside the pocket, its far wall faces the eye and away from the light: it differs from the
  // uncut top, which is drawn too.
  auto pixelOf = [&](double x, double y, double z) {
    const Vec2 p = view.at(x, y, z);
    return rgbAt(*picture, int32_t(std::lround(p.x - minX + 30)), int32_t(std::lround(p.y - minY + 30)));
  };
  const uint8_t* wall = pixelOf(90, 150, -4);
  const uint8_t* top = pixelOf(20, 160, 0);
  const uint8_t* pocketFloor = pixelOf(90, 110, -8);
  const int difference = std::abs(wall[0] - top[0]) + std::abs(wall[1] - top[1]) + std::abs(wall[2] - top[2]);
  EXPECT_GT(difference, 30) << "wall " << int(wall[0]) << " " << int(wall[1]) << " " << int(wall[2]) << ", top "
                            << int(top[0]) << " " << int(top[1]) << " " << int(top[2]);
  EXPECT_FALSE(nearWhite(top));
  EXPECT_FALSE(nearWhite(pocketFloor)) << "the pocket has a floor";

  // On the part pages of a written document.
  Quote quote;
  QuoteSheet sheet;
  sheet.material = "Oak";
  sheet.width = 300;
  sheet.height = 200;
  sheet.thickness = 18;
  sheet.seconds[0] = 900;
  quote.job.sheets = {sheet};
  PageFlow flow = printtest::a4Flow("Quote");
  drawPartPages(*app, flow, quote, "Quote");
  ASSERT_EQ(flow.doc->pages.size(), 1u);
  const std::string pdf = printtest::renderChecked(*flow.doc, "partpicture");
  std::string list;
  ASSERT_EQ(testsupport::runTool({"pdfimages", "-list", pdf}, list), 0) << list;
  // Rows: page num type width height ...; the picture is the one image on the page.
  std::vector<std::string> images;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream row(line);
    std::string page, num, type, width, height;
    row >> page >> num >> type >> width >> height;
    if (type == "image") images.push_back(page + ":" + width + "x" + height);
  }
  EXPECT_EQ(images, std::vector<std::string>{"1:" + std::to_string(picture->width) + "x" +
                                             std::to_string(picture->height)})
      << list;
  std::string text;
  ASSERT_EQ(testsupport::runTool({"pdftotext", "-layout", pdf, "-"}, &text, nullptr), 0);
  EXPECT_NE(text.find("3D picture of the part as machined"), std::string::npos) << text;
  EXPECT_NE(text.find("Oak, 300 x 200 x 18 mm"), std::string::npos) << text;
  std::remove(pdf.c_str());
}

}  // namespace
}  // namespace mirsel
