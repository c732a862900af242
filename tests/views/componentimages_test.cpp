// Component pictures: the change key (GPU-free), and the pictures rendered on llvmpipe and read
// back, against the terrain lighting evaluated in numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

#include "gl_window.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "views/camera.h"
#include "views/componentimages.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

ComponentPtr componentOf(int32_t w, int32_t h, float height = 1) {
  auto c = std::make_shared<Component>();
  c->id = 1;
  c->field = std::make_shared<HeightGrid>();
  c->field->w = w;
  c->field->h = h;
  c->field->data.assign(size_t(w) * size_t(h), height);
  return c;
}

TEST(ComponentImageKey, ChangesWithTheShapeOnly) {
  Component none;
  EXPECT_EQ(componentImageKey(none), "");

  ComponentPtr c = componentOf(10, 10);
  // Samples 0 and 61 (weights 1 and 62) of height 1; no mask.
  EXPECT_EQ(componentImageKey(*c), "10x10:1.0:63.0:0:0.0");
  const std::string base = componentImageKey(*c);
  struct Case {
    const char* what;
    std::function<void(Component&)> change;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"height offset", [](Component& k) { k.zOffset = 5; }, false},
      {"a cell between the samples", [](Component& k) { k.field->data[30] = 9; }, false},
      {"height scale", [](Component& k) { k.zScale = 2; }, true},
      {"a sampled height", [](Component& k) { k.field->data[61] = 2; }, true},
      {"a mask", [](Component& k) { k.mask.assign(100, 1); }, true},
      {"a sampled mask byte", [](Component& k) { k.mask.assign(100, 1), k.mask[0] = 0; }, true},
      {"the size", [](Component& k) { k.field->w = 20, k.field->h = 5; }, true},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    ComponentPtr k = componentOf(10, 10);
    cs.change(*k);
    EXPECT_EQ(componentImageKey(*k) != base, cs.changes) << componentImageKey(*k);
  }
}

TEST(ComponentImageKey, CellsWithoutSurfaceDoNotFreezeTheKey) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ComponentPtr a = componentOf(10, 10);
  a->field->data[0] = nan;  // a sampled cell with no surface, as meshes have
  ComponentPtr b = componentOf(10, 10);
  b->field->data[0] = nan;
  b->field->data[61] = 3;  // a different shape of the same size
  EXPECT_NE(componentImageKey(*a), componentImageKey(*b));
  EXPECT_EQ(componentImageKey(*a), "10x10:1.0:62.0:0:0.0:1");  // the one NaN sample counted
  ComponentPtr c = componentOf(10, 10);
  c->field->data[0] = nan;
  c->field->data[61] = nan;
  EXPECT_NE(componentImageKey(*a), componentImageKey(*c));
}

class ComponentPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureViewsGlContext();
    app.renderer3d = newRenderer3D();
  }
  AppContext app;
};

TEST_F(ComponentPictures, SizesAndAlphaByMask) {
  // Every pixel of the picture is drawn, the top row and the right-hand column too: the sizes as
  // rendered, shrunk, and one cell wide or high.
  struct Case {
    int32_t w, h, maxSize, wantW, wantH;
  };
  for (const Case& c : std::vector<Case>{{1, 1, 2048, 1, 1},
                                         {4000, 1000, 1000, 1000, 250},
                                         {30, 70, 2048, 30, 70},
                                         {300, 7, 100, 100, 2},
                                         {1, 9, 2048, 1, 9},
                                         {9, 1, 2048, 9, 1}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ComponentPtr comp = componentOf(c.w, c.h);
    Image img = readComponentImage(app, *comp, c.maxSize);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, c.wantW);
    EXPECT_EQ(img->height, c.wantH);
    int64_t undrawn = 0;
    for (size_t i = 3; i < img->data.size(); i += 4) undrawn += img->data[i] != 255;
    EXPECT_EQ(undrawn, 0);
  }
  // A mask: the left half of a 20 x 10 field kept, pixel (x, y) showing cell (x, 9 - y).
  ComponentPtr comp = componentOf(20, 10);
  comp->mask.assign(200, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) comp->mask[size_t(y) * 20 + size_t(x)] = 1;
  Image img = readComponentImage(app, *comp, 2048);
  ASSERT_TRUE(img);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(img->data[(size_t(y) * 20 + size_t(x)) * 4 + 3], x < 10 ? 255 : 0) << x << "," << y;
  // Only the top cell row kept: the picture's top row alone is opaque.
  comp->mask.assign(200, 0);
  for (int x = 0; x < 20; ++x) comp->mask[9 * 20 + size_t(x)] = 1;
  img = readComponentImage(app, *comp, 2048);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(img->data[(size_t(y) * 20 + size_t(x)) * 4 + 3], y == 0 ? 255 : 0) << x << "," << y;
  comp->mask.assign(200, 0);
  img = readComponentImage(app, *comp, 2048);
  for (size_t i = 3; i < img->data.size(); i += 4) ASSERT_EQ(img->data[i], 0);
  comp->mask.clear();
  img = readComponentImage(app, *comp, 2048);
  for (size_t i = 3; i < img->data.size(); i += 4) ASSERT_EQ(img->data[i], 255) << i / 4;
}

TEST_F(ComponentPictures, GreyLightingAgainstNumpy) {
  // A flat field and one sloping up along x (z = 0.4 x), 40 x 30 cells of 0.5 mm.
  const int w = 40, h = 30;
  const double cell = 0.5, slope = 0.4;
  std::ostringstream q;
  q.precision(17);
  ComponentPtr flat = componentOf(w, h, 2);
  flat->field->cell = cell;
  ComponentPtr sloped = componentOf(w, h);
  sloped->field->cell = cell;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) sloped->field->data[size_t(y) * w + size_t(x)] = float(slope * (x + 0.5) * cell);
  // The camera the picture is taken with: straight above the middle.
  OrbitCamera cam;
  cam.target = {w * cell / 2, h * cell / 2, 0};
  cam.yaw = 0;
  cam.pitch = M_PI / 2 - 0.001;
  cam.distance = 4 * std::max(w, h) * cell + 100;
  const Vec3 eye = cameraEye(cam);
  const Vec3 light = app.renderer3d->lightDir;
  const int probes[][2] = {{5, 5}, {20, 15}, {33, 26}, {12, 22}};
  for (int k = 0; k < 2; ++k)
    for (const auto& p : probes) {
      const double wx = (p[0] + 0.5) * cell, wy = (h - 1 - p[1] + 0.5) * cell;
      const double wz = k == 0 ? 2 : slope * wx;
      const double nx = k == 0 ? 0 : -slope;
      q << (k == 0 ? "flat" : "slope") << p[0] << "_" << p[1] << ' ' << nx << " 0 1 " << wx << ' ' << wy << ' ' << wz
        << ' ' << eye.x << ' ' << eye.y << ' ' << eye.z << ' ' << 205 / 255.0 << ' ' << 192 / 255.0 << ' '
        << 168 / 255.0 << ' ' << light.x << ' ' << light.y << ' ' << light.z << '\n';
    }
  const std::map<std::string, double> want =
      testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/views/stock_lighting.py", "colours", q.str(), "componentgrey");
  for (int k = 0; k < 2; ++k) {
    Image img = readComponentImage(app, k == 0 ? *flat : *sloped, 2048);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, w);
    ViewPixels shown{img->width, img->height, img->data};
    // writePng flips rows for viewing; the image is already top row first, so flip it back first.
    ViewPixels bottomUp = shown;
    for (int y = 0; y < h; ++y)
      std::copy_n(&img->data[size_t(h - 1 - y) * w * 4], size_t(w) * 4, &bottomUp.rgba[size_t(y) * w * 4]);
    writePng(bottomUp, testsupport::scratchPath(k == 0 ? "component-flat.png" : "component-slope.png"));
    for (const auto& p : probes) {
      const std::string name = std::string(k == 0 ? "flat" : "slope") + std::to_string(p[0]) + "_" + std::to_string(p[1]);
      SCOPED_TRACE(name);
      const double grey =
          0.299 * want.at(name + ".r") + 0.587 * want.at(name + ".g") + 0.114 * want.at(name + ".b");
      const uint8_t* px = &img->data[(size_t(p[1]) * w + size_t(p[0])) * 4];
      EXPECT_NEAR(px[0], grey, 2);
      EXPECT_EQ(px[0], px[1]);
      EXPECT_EQ(px[1], px[2]);
      EXPECT_EQ(px[3], 255);
    }
  }
}

TEST_F(ComponentPictures, KeptUntilTheShapeChanges) {
  clearComponentImages();
  ComponentPtr comp = componentOf(16, 8);
  const int64_t start = componentImagesRendered();
  GpuTexture first = componentImage(app, *comp);
  ASSERT_TRUE(first);
  comp->zOffset = 3;  // the key ignores it
  EXPECT_TRUE(gpuSameTexture(componentImage(app, *comp), first));
  EXPECT_EQ(componentImagesRendered(), start + 1);
  comp->field->data[0] = 5;
  GpuTexture second = componentImage(app, *comp);
  EXPECT_EQ(componentImagesRendered(), start + 2);
  EXPECT_FALSE(gpuSameTexture(second, first));
  Component noField;
  EXPECT_FALSE(componentImage(app, noField));
  // The model lost the component: its picture goes.
  Relief empty;
  pruneComponentImages(&empty);
  componentImage(app, *comp);
  EXPECT_EQ(componentImagesRendered(), start + 3);
  clearComponentImages();
}

}  // namespace
}  // namespace mirsel
