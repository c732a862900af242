// Components from pictures made by Pillow (data/gen_pictures.py, run at test time) and decoded by the
// program's own decoders: white, inverted, top-half black, one pixel, transparency, the margin, blur
// and base height, the params text, the empty result and a rectangle past the grid limits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>

#include "support/testsupport.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "codecs/imageload.h"
#include "helpers.h"
#include "relief/componentedits.h"
#include "relief/imagecomp.h"

namespace mirsel {
namespace {

class ImageComponent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = testsupport::scratchPath("pictures");
    mkdir(dir_.c_str(), 0700);
    std::string out;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/gen_pictures.py", dir_}, out), 0)
        << out;
    for (const char* name : {"white", "tophalf", "one", "alpha"}) pictures_[name] = loadBitmap(dir_ + "/" + name + ".png");
  }
  static void TearDownTestSuite() {
    for (const auto& [name, pic] : pictures_) std::remove((dir_ + "/" + name + ".png").c_str());
    rmdir(dir_.c_str());
  }
  static Bitmap pic(const std::string& name) { return pictures_.at(name); }

  static ImageToolSettings settings(double height = 2, double base = 0, bool invert = false, double blur = 0,
                                    bool alphaCutout = true) {
    ImageToolSettings s;
    initImageSettings(s);
    s.height = height;
    s.baseHeight = base;
    s.invert = invert;
    s.blurRadius = blur;
    s.alphaCutout = alphaCutout;
    return s;
  }

  static inline std::string dir_;
  static inline std::map<std::string, Bitmap> pictures_;
};

// The field cell whose centre is (x, y).
std::pair<uint8_t, float> cellAt(const Component& c, double x, double y) {
  const HeightGrid& f = *c.field;
  auto i = static_cast<int64_t>(std::floor((x - f.ox) / f.cell)), j = static_cast<int64_t>(std::floor((y - f.oy) / f.cell));
  if (i < 0 || j < 0 || i >= f.w || j >= f.h) return {0, NAN};
  size_t k = static_cast<size_t>(j * f.w + i);
  return {c.mask[k], f.data[k]};
}

TEST_F(ImageComponent, DefaultSettings) {
  ImageToolSettings s;
  initImageSettings(s);
  EXPECT_EQ(s.height, 3.0);
  EXPECT_EQ(s.baseHeight, 0);
  EXPECT_FALSE(s.invert);
  EXPECT_EQ(s.blurRadius, 0);
  EXPECT_TRUE(s.alphaCutout);
}

TEST_F(ImageComponent, WhiteAndInvertedWithTheMargin) {
  auto r = relieftest::latticeRelief(100, 100);
  ComponentPtr c = buildImageComponent(*r, pic("white"), 10, 10, 20, 10, settings(), "Picture");
  EXPECT_EQ(c->kind, "bitmap");
  EXPECT_EQ(c->name, "Picture");
  // The rectangle grown by one cell a side.
  EXPECT_EQ(c->cellX, 9);
  EXPECT_EQ(c->cellY, 9);
  ASSERT_EQ(c->field->w, 22);
  ASSERT_EQ(c->field->h, 12);
  for (int32_t j = 0; j < 12; ++j)
    for (int32_t i = 0; i < 22; ++i) {
      size_t k = static_cast<size_t>(j * 22 + i);
      bool inside = i >= 1 && i <= 20 && j >= 1 && j <= 10;
      EXPECT_EQ(c->mask[k], inside ? 1 : 0) << i << " " << j;
      if (inside) {
        EXPECT_NEAR(c->field->data[k], 2, 1e-6);
      } else {
        EXPECT_EQ(c->field->data[k], 0);
      }
    }
  ComponentPtr inv = buildImageComponent(*r, pic("white"), 10, 10, 20, 10, settings(2, 0, true), "Inverted");
  EXPECT_EQ(inv->mask, c->mask);
  for (float v : inv->field->data) EXPECT_NEAR(v, 0, 1e-6);
}

TEST_F(ImageComponent, PictureTopLiesAtTheHighY) {
  auto r = relieftest::latticeRelief(100, 100);
  ComponentPtr c = buildImageComponent(*r, pic("tophalf"), 0, 0, 20, 40, settings(), "Half");
  EXPECT_NEAR(cellAt(*c, 10.5, 10.5).second, 2, 1e-6);  // the white bottom half of the picture
  EXPECT_NEAR(cellAt(*c, 10.5, 30.5).second, 0, 1e-6);
  // Bilinear between pixel rows 3 (black) and 4 (white) at v = 1 - 20.5 / 40: 0.4 of the way.
  EXPECT_NEAR(cellAt(*c, 10.5, 20.5).second, 2 * 0.4, 1e-5);
  EXPECT_EQ(cellAt(*c, 10.5, 30.5).first, 1);

  // The base height raises every masked cell, black ones too, and no margin cell.
  ComponentPtr b = buildImageComponent(*r, pic("tophalf"), 0, 0, 20, 40, settings(2, 0.5), "Half");
  EXPECT_NEAR(cellAt(*b, 10.5, 30.5).second, 0.5, 1e-6);
  EXPECT_NEAR(cellAt(*b, 10.5, 10.5).second, 2.5, 1e-6);
  EXPECT_EQ(cellAt(*b, -0.5, 10.5).second, 0);
  EXPECT_EQ(cellAt(*b, -0.5, 10.5).first, 0);
}

TEST_F(ImageComponent, OnePixelGivesOneHeight) {
  auto r = relieftest::latticeRelief(100, 100);
  ComponentPtr c = buildImageComponent(*r, pic("one"), 3, 4, 7, 5, settings(3), "One");
  const float want = static_cast<float>((0.299 * 100 + 0.587 * 150 + 0.114 * 200) / 255 * 3);
  auto [grey, alpha] = pixelGreyAlpha(*pic("one"), 5, -7);  // clamped onto the only pixel
  EXPECT_NEAR(grey * 3, want, 1e-6);
  EXPECT_EQ(alpha, 1);
  int masked = 0;
  for (size_t k = 0; k < c->mask.size(); ++k)
    if (c->mask[k]) {
      ++masked;
      EXPECT_EQ(c->field->data[k], want);
    }
  EXPECT_EQ(masked, 35);
}

TEST_F(ImageComponent, TransparentPixelsAreCutOut) {
  auto r = relieftest::latticeRelief(100, 100);
  // Cell centres fall on the pixel centres: opacities 0, 128, 127 and 255.
  ComponentPtr cut = buildImageComponent(*r, pic("alpha"), 0, 0, 4, 1, settings(), "Cut");
  EXPECT_EQ(cellAt(*cut, 0.5, 0.5).first, 0);
  EXPECT_EQ(cellAt(*cut, 1.5, 0.5).first, 1);  // 128 / 255 is at least half
  EXPECT_EQ(cellAt(*cut, 2.5, 0.5).first, 0);
  EXPECT_EQ(cellAt(*cut, 3.5, 0.5).first, 1);
  EXPECT_NEAR(cellAt(*cut, 3.5, 0.5).second, 2, 1e-6);
  // Without the cut-out, transparency is ignored and the stored colour counts.
  ComponentPtr all = buildImageComponent(*r, pic("alpha"), 0, 0, 4, 1, settings(2, 0, false, 0, false), "All");
  for (double x : {0.5, 1.5, 2.5, 3.5}) EXPECT_EQ(cellAt(*all, x, 0.5).first, 1) << x;
  EXPECT_EQ(cellAt(*all, 0.5, 0.5).second, 0);
}

TEST_F(ImageComponent, BlurChangesOnlyMaskedCellsAndNothingBelowATenthOfACell) {
  auto r = relieftest::latticeRelief(100, 100, 0.5);
  ComponentPtr plain = buildImageComponent(*r, pic("tophalf"), 0, 0, 20, 40, settings(), "Half");
  ComponentPtr tiny = buildImageComponent(*r, pic("tophalf"), 0, 0, 20, 40, settings(2, 0, false, 0.045), "Half");
  EXPECT_EQ(tiny->field->data, plain->field->data);
  ComponentPtr blurred = buildImageComponent(*r, pic("tophalf"), 0, 0, 20, 40, settings(2, 0, false, 2), "Half");
  EXPECT_EQ(blurred->mask, plain->mask);
  EXPECT_NE(blurred->field->data, plain->field->data);
  for (size_t k = 0; k < plain->mask.size(); ++k)
    if (!plain->mask[k]) {
      EXPECT_EQ(blurred->field->data[k], 0) << k;
    }
  // The step between the halves is softened; far from it nothing changes.
  EXPECT_EQ(cellAt(*plain, 10.25, 16.25).second, 2);
  EXPECT_LT(cellAt(*blurred, 10.25, 16.25).second, 2 - 1e-3);
  EXPECT_NEAR(cellAt(*blurred, 10.25, 5.25).second, 2, 1e-5);
}

TEST_F(ImageComponent, ParamsEmptyResultsAndOversizedRectangles) {
  auto r = relieftest::latticeRelief(100, 100);
  ImageToolSettings s = settings(2.5, 0.25, true, 1.5, false);
  ComponentPtr c = buildImageComponent(*r, pic("white"), -1.5, 2, 20, 10, s, "P");
  const char* params =
      "{\"height\":2.5,\"baseHeight\":0.25,\"invert\":true,\"blurRadius\":1.5,\"alphaCutout\":false,"
      "\"x\":-1.5,\"y\":2.0,\"w\":20.0,\"h\":10.0}";
  EXPECT_EQ(jsonText(*c->params), params);
  // No picture, a picture without pixels, or a rectangle without area: the empty result, params kept.
  Bitmap none;
  auto empty = std::make_shared<BitmapData>();
  for (auto [b, w] : {std::pair{none, 20.0}, std::pair{empty, 20.0}, std::pair{pic("white"), 0.0}}) {
    ComponentPtr e = buildImageComponent(*r, b, -1.5, 2, w, 10, s, "P");
    EXPECT_EQ(e->field->w, 1);
    EXPECT_EQ(e->mask, Mask{0});
    EXPECT_EQ(e->field->data, std::vector<float>{0});
    if (w > 0) {
      EXPECT_EQ(jsonText(*e->params), params);
    }
  }
  EXPECT_THROW(buildImageComponent(*r, pic("white"), 0, 0, 1e6, 10, s, "P"), OverflowError);
  EXPECT_THROW(buildImageComponent(*r, pic("white"), std::nan(""), 0, 10, 10, s, "P"), OverflowError);
}

}  // namespace
}  // namespace mirsel
