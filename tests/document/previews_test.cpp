// The preview pictures decoded by Pillow, the relief shading against numpy, the tools picture
// through pngcheck, and the choice of tools for it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "codecs/png.h"
#include "document/document.h"
#include "geometry/path.h"
#include "raster_oracle.h"
#include "document/previews.h"
#include "tools/material.h"

namespace mirsel {
namespace {

constexpr int32_t kSize = 256;

uint8_t byteOf(double v) { return static_cast<uint8_t>(std::floor(v * 255 + 0.5)); }

RasterColor pineColor() {
  const std::array<float, 3> c = skinBaseColor(parseMaterialSkin("Pine"));
  return {c[0], c[1], c[2]};
}

Document jobDocument() {
  Document doc = makeDocument();
  doc->job = initJob();  // 300 x 200 mm, origin bottom left
  return doc;
}

DocObject pathObject(Path path, int32_t layer, int32_t sheet = 0, int32_t side = 0) {
  auto obj = std::make_shared<DocObjectData>();
  obj->kind = ObjKind::path;
  obj->path = std::move(path);
  obj->layer = layer;
  obj->sheet = sheet;
  obj->side = side;
  return obj;
}

Path line(Vec2 a, Vec2 b) { return Path{{{a, SegmentKind::line, 0, {}, {}}, {b, SegmentKind::line, 0, {}, {}}}, false}; }

std::string savePng(const Image& image, const std::string& name) {
  const std::string path = rasterTmpPath(name);
  const std::string png = encodePng(image, true);
  writeWholeFile(path, png.data(), png.size());
  return path;
}

const uint8_t* pixelAt(const Image& image, int c, int r) { return image->data.data() + (r * image->width + c) * 4; }

// Pillow reads the project picture as 256 x 256 RGBA: transparent corners, the stock colour at the
// centre, and a vertical line laid on one pixel column in its layer's colour over the stock.
TEST(ProjectPreview, DecodedPictureShowsStockAndLayerColour) {
  Document doc = jobDocument();
  Layer red = addLayer(*doc, "Red");
  red->color = {0.8f, 0.1f, 0.1f};
  const PictureMapping m = fitMapping(stockRect(doc->job), kSize, 0.03 * kSize);
  const double x = (100.5 - m.x0) / m.scale + m.minX;  // the centre of pixel column 100
  doc->objects.push_back(pathObject(line({x, 40}, {x, 160}), red->id));
  const RasterColor pine = pineColor();
  const Image image = projectPreview(*doc, nullptr, pine, kSize, true, 0, 0);
  ASSERT_EQ(image->width, kSize);
  const std::string pngPath = savePng(image, "project.png");
  std::vector<std::string> args{"pixels", pngPath, std::to_string(kSize)};
  auto expect = [&](int c, int r, int R, int G, int B, int A) {
    for (int v : {c, r, R, G, B, A, 1}) args.push_back(std::to_string(v));
  };
  for (int c : {0, kSize - 1}) {
    for (int r : {0, kSize - 1}) expect(c, r, 0, 0, 0, 0);
  }
  expect(128, 128, byteOf(pine[0]), byteOf(pine[1]), byteOf(pine[2]), 255);
  // Opacity 0.95 over the opaque stock byte.
  auto over = [&](double layer, double stock) { return static_cast<int>(std::floor(layer * 255 * 0.95 + byteOf(stock) * 0.05 + 0.5)); };
  expect(100, 128, over(0.8f, pine[0]), over(0.1f, pine[1]), over(0.1f, pine[2]), 255);
  EXPECT_EQ(runOracle(args), 0);
  std::remove(pngPath.c_str());
}

// Objects on a hidden layer, another sheet or the other side leave the stock alone; an object far
// outside the stock widens the box, and on a dark material black lines are drawn light grey.
TEST(ProjectPreview, ChoosesObjectsAndColoursForTheMaterial) {
  Document doc = jobDocument();
  Layer shown = addLayer(*doc, "Shown");
  Layer hidden = addLayer(*doc, "Hidden");
  hidden->visible = false;
  const Image bare = projectPreview(*doc, nullptr, pineColor(), kSize, false, 0, 0);
  doc->objects.push_back(pathObject(rectPath(20, 20, 100, 100), hidden->id));
  doc->objects.push_back(pathObject(rectPath(20, 20, 100, 100), shown->id, 1, 0));
  doc->objects.push_back(pathObject(rectPath(20, 20, 100, 100), shown->id, 0, 1));
  EXPECT_EQ(projectPreview(*doc, nullptr, pineColor(), kSize, false, 0, 0)->data, bare->data);

  shown->color = {0, 0, 0};
  const PictureMapping m = fitMapping(stockRect(doc->job), kSize, 0.03 * kSize);
  const double x = (60.5 - m.x0) / m.scale + m.minX;
  doc->objects.push_back(pathObject(line({x, 40}, {x, 160}), shown->id));
  const RasterColor dark{0.2, 0.15, 0.1};
  const Image onDark = projectPreview(*doc, nullptr, dark, kSize, false, 0, 0);
  const uint8_t* p = pixelAt(onDark, 60, 128);
  EXPECT_EQ(p[0], static_cast<int>(std::floor(0.7 * 255 * 0.95 + byteOf(0.2) * 0.05 + 0.5)));
  const Image onLight = projectPreview(*doc, nullptr, {0.9, 0.85, 0.7}, kSize, false, 0, 0);
  EXPECT_LE(pixelAt(onLight, 60, 128)[0], 13);

  // Far to the right: the stock shrinks towards the left of the picture.
  doc->objects.push_back(pathObject(line({1190, 100}, {1200, 100}), shown->id));
  const Image wide = projectPreview(*doc, nullptr, dark, kSize, false, 0, 0);
  EXPECT_EQ(pixelAt(wide, 128, 128)[3], 0);
  EXPECT_EQ(pixelAt(wide, 30, 128)[3], 255);
}

// A bump on the relief: the shade of a pixel on its slope is the lighting formula computed by numpy
// over the same heights.
TEST(ProjectPreview, ReliefShadingMatchesNumpy) {
  Document doc = jobDocument();
  Relief relief;
  relief.components.push_back(std::make_shared<Component>());
  auto grid = std::make_shared<HeightGrid>();
  grid->w = 150, grid->h = 100, grid->cell = 2;
  grid->data.resize(150 * 100);
  for (int j = 0; j < grid->h; ++j) {
    for (int i = 0; i < grid->w; ++i) {
      const double x = (i + 0.5) * 2 - 150, y = (j + 0.5) * 2 - 100;
      grid->data[static_cast<size_t>(j * grid->w + i)] = static_cast<float>(25 * std::exp(-(x * x + y * y) / (2 * 35.0 * 35.0)));
    }
  }
  relief.composite = grid;
  relief.dirty = false;
  const RasterColor pine = pineColor();
  const Image image = projectPreview(*doc, &relief, pine, kSize, true, 0, 0);
  const PictureMapping m = fitMapping(stockRect(doc->job), kSize, 0.03 * kSize);
  const std::string gridPath = rasterTmpPath("grid.f32");
  writeWholeFile(gridPath, grid->data.data(), grid->data.size() * 4);
  const std::string out = rasterTmpPath("shade.txt");
  struct Probe {
    int c, r;
  };
  for (Probe p : {Probe{100, 100}, Probe{160, 150}, Probe{128, 128}, Probe{40, 70}}) {
    SCOPED_TRACE(std::to_string(p.c) + "," + std::to_string(p.r));
    std::vector<std::string> args{"/usr/bin/sh", "-c", "exec \"$0\" \"$@\" > " + out, "/usr/bin/python3",
                                  std::string(MIRSEL_TEST_DATA) + "/raster_oracle.py", "shade", gridPath, "150", "100",
                                  "0", "0", "2"};
    for (double v : {m.scale, m.x0, m.yTop, m.minX, m.minY}) args.push_back(std::to_string(v));
    for (double v : {static_cast<double>(p.c), static_cast<double>(p.r)}) args.push_back(std::to_string(static_cast<int>(v)));
    for (double v : pine) args.push_back(std::to_string(v));
    ASSERT_EQ(runProgram(args), 0);
    const std::string text = readWholeFile(out);
    int want[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %d %d", &want[0], &want[1], &want[2]), 3);
    const uint8_t* px = pixelAt(image, p.c, p.r);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(px[ch], want[ch], 1) << "channel " << ch;
    EXPECT_EQ(px[3], 255);
  }
  // Slopes facing the light are lighter than the level material, slopes facing away darker.
  EXPECT_GT(pixelAt(image, 100, 100)[0], byteOf(pine[0]));
  EXPECT_LT(pixelAt(image, 160, 150)[0], byteOf(pine[0]));
  std::remove(gridPath.c_str());
  std::remove(out.c_str());
}

TEST(ClipThumbnail, LetterKeepsItsHoleAndArcIsALine) {
  auto letter = std::make_shared<DocObjectData>();
  letter->kind = ObjKind::text;
  letter->paths = {rectPath(0, 0, 40, 60), rectPath(10, 10, 20, 40)};
  DocObject arc = pathObject(Path{{{{50, 0}, SegmentKind::arc, 1.0, {}, {}}, {{90, 0}, SegmentKind::line, 0, {}, {}}}, false}, 0);
  const Image image = clipThumbnail({letter, arc}, kSize);
  const PictureMapping m = fitMapping(Bounds{0, -20, 90, 60}, kSize, 0.04 * kSize);
  auto at = [&](double x, double y) { return pixelAt(image, static_cast<int>((x - m.minX) * m.scale + m.x0), static_cast<int>(m.yTop - (y - m.minY) * m.scale)); };
  EXPECT_EQ(at(20, 30)[3], 0);    // the hole
  EXPECT_EQ(at(5, 30)[3], 255);   // the letter's body
  EXPECT_EQ(at(5, 30)[0], 41);    // ink
  EXPECT_EQ(at(70, -5)[3], 0);    // inside the arc's bow: a line, not a filled shape
  // The arc's lowest point lies on the picture's row yTop: the line covers it.
  const int col = static_cast<int>((70 - m.minX) * m.scale + m.x0), row = static_cast<int>(m.yTop);
  EXPECT_GE(std::max(pixelAt(image, col, row)[3], pixelAt(image, col, row - 1)[3]), 128);
  const Image empty = clipThumbnail({}, kSize);
  EXPECT_EQ(std::count(empty->data.begin(), empty->data.end(), 0), static_cast<long>(empty->data.size()));
}

std::vector<Tool> toolsOf(std::initializer_list<std::pair<ToolKind, int>> runs) {
  std::vector<Tool> out;
  for (auto [kind, n] : runs) {
    for (int i = 0; i < n; ++i) out.push_back(newTool(std::to_string(out.size()), kind, 6));
  }
  return out;
}

TEST(PickToolsForPicture, CommonKindsFirstThenRoundRobinInListOrder) {
  struct Case {
    const char* name;
    std::vector<Tool> tools;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"ten end mills, three V-bits", toolsOf({{ToolKind::endMill, 10}, {ToolKind::vBit, 3}}), {"0", "1", "2", "10", "11"}},
      {"only thread mills", toolsOf({{ToolKind::threadMill, 7}}), {"0", "1", "2", "3", "4"}},
      {"thread mills after the common kinds", toolsOf({{ToolKind::threadMill, 3}, {ToolKind::drill, 2}, {ToolKind::ballNose, 1}, {ToolKind::laser, 1}}),
       {"0", "3", "4", "5", "6"}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    for (const Tool& t : pickToolsForPicture(c.tools)) got.push_back(t->name);
    EXPECT_EQ(got, c.want);
  }
}

TEST(ToolsPicture, PngPassesPngcheckAndShowsTheBar) {
  const std::string png = toolsPicturePng(toolsOf({{ToolKind::endMill, 2}, {ToolKind::vBit, 1}, {ToolKind::ballNose, 1}}));
  const std::string path = rasterTmpPath("tools.png");
  writeWholeFile(path, png.data(), png.size());
  EXPECT_EQ(runProgram({"/usr/bin/pngcheck", "-q", path}, true), 0);
  // The bar's middle, and its rounded corner left empty.
  EXPECT_EQ(runOracle({"pixels", path, "256", "128", "42", "41", "43", "48", "255", "0", "25", "30", "0", "0", "0", "0", "0"}), 0);
  std::remove(path.c_str());
  const Image defaults = toolsPicture({}, kSize);
  EXPECT_GT(pixelAt(defaults, 128, 150)[3], 0);  // the middle of three default tools
}

// A 2 mm cutter 60 mm long is drawn at most four and a half diameters tall.
TEST(ToolsPicture, LongToolIsShortened) {
  Tool tool = newTool("Long", ToolKind::endMill, 2);
  tool->fluteLength = 60;
  tool->shankDiameter = 2;
  tool->overallLength = 100;
  const Image image = toolsPicture({tool}, kSize);
  int top = -1, bottom = -1, left = kSize, right = -1;
  for (int r = 56; r < kSize; ++r) {
    for (int c = 0; c < kSize; ++c) {
      if (pixelAt(image, c, r)[3] < 128) continue;
      if (top < 0) top = r;
      bottom = r;
      left = std::min(left, c), right = std::max(right, c);
    }
  }
  ASSERT_GT(right, left);
  const double ratio = (bottom + 1 - 0.2 * kSize) / (right + 1 - left);
  EXPECT_NEAR(ratio, 4.5, 0.2);
}

}  // namespace
}  // namespace mirsel
