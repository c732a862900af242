// The tool editor and the Material Database drawn for real on llvmpipe under the test Xvfb: the
// End Mill's picture in the body colour under the cutting part's tint and in the ink's shade over
// the shank, in the light and the dark theme, and both windows written as PNGs under the build
// tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialog_pixels_fixture.h"
#include "dialogs/materialdb.h"
#include "dialogs/tooldb.h"
#include "dialogs/tooldbdiagram.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// Distance from p to the segment ab.
double tepSegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
  const double t = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double tepDistanceToLines(Vec2 p, const std::vector<Vec2>& line, bool closed) {
  double best = 1e9;
  for (size_t i = 0; i + 1 < line.size(); ++i) best = std::min(best, tepSegmentDistance(p, line[i], line[i + 1]));
  if (closed && line.size() > 1) best = std::min(best, tepSegmentDistance(p, line.back(), line.front()));
  return best;
}

class ToolEditorPixels : public dialogstest::DialogGlFixture {
 protected:
  void SetUp() override { startGl(980, 760); }
  void draw(const std::vector<InputEvent>& events = {}) {
    frameOf(events, [this] {
      toolDatabaseWindow(app);
      materialDatabaseWindow(app);
    });
  }
  // Reads the picture of the End Mill and checks the cutting part and the shank.
  void checkPicture(const std::string& png) {
    Tool t = newTool("End Mill 6mm", ToolKind::endMill, 6);
    t->id = 1;
    t->fluteLength = 18;
    t->overallLength = 50;
    app.tools = {t};
    app.settings.toolDbUnits = 1;
    openToolDatabase(app, 0);
    draw();
    draw();
    draw({uitest::moveTo(1, 1)});
    const Pixels p = uitest::renderCanvas(*canvas);
    savePng(p, testsupport::scratchFolder() + "/" + png);
    ASSERT_TRUE(shown.count("toolpicture"));
    const Rect r = shown.at("toolpicture");
    const ToolDiagram d = toolProfileDiagram(*t, toolPictureOptions(*ui, r, false));
    const Vec2 off{r.x + (r.w - d.width) / 2, r.y + (r.h - d.height) / 2};
    const Color& bg = ui->theme.panelBg;
    const bool dark = 0.3 * bg.r + 0.59 * bg.g + 0.11 * bg.b < 0.5;
    const Color body = hexColor(dark ? 0xC9CED6 : 0xF1F3F6, 1), ink = hexColor(dark ? 0x14161A : 0x2B2F35, 1);
    // A point of the cutting part clear of its edges, the centre line and the flute curves.
    ASSERT_FALSE(d.cuttingPart.empty());
    double lo = 1e9, hi = -1e9, top = 1e9, bottom = -1e9;
    for (Vec2 q : d.cuttingPart) lo = std::min(lo, q.x), hi = std::max(hi, q.x), top = std::min(top, q.y),
                                 bottom = std::max(bottom, q.y);
    bool found = false;
    Vec2 inside;
    for (double y = top + 3; y < bottom - 3 && !found; y += 1)
      for (double x = lo + 3; x < hi - 3 && !found; x += 1) {
        const Vec2 q{x, y};
        bool clear = tepDistanceToLines(q, d.cuttingPart, true) > 3 && std::abs(x - (lo + hi) / 2) > 3;
        for (const std::vector<Vec2>& c : d.fluteCurves) clear = clear && tepDistanceToLines(q, c, false) > 3;
        if (clear) found = true, inside = q;
      }
    ASSERT_TRUE(found);
    expectColour(pixelAt(p, inside.x + off.x, inside.y + off.y), mixColor(body, ui->theme.accent, 0.35), 2,
                 "cutting part");
    ASSERT_EQ(d.shank.size(), 4u);
    const Vec2 shank{(d.shank[0].x * 3 + d.shank[1].x) / 4, (d.shank[0].y + d.shank[2].y) / 2};
    expectColour(pixelAt(p, shank.x + off.x, shank.y + off.y), mixColor(body, ink, 0.12), 2, "shank");
    EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/" + png));
  }
};

TEST_F(ToolEditorPixels, EndMillPictureLight) {
  ui->theme = lightTheme();
  checkPicture("tooleditor.png");
}

TEST_F(ToolEditorPixels, EndMillPictureDark) {
  ui->theme = darkTheme();
  checkPicture("tooleditor-dark.png");
}

TEST_F(ToolEditorPixels, MaterialDatabasePicture) {
  for (const char* name : {"Oak", "Walnut", "MDF"}) {
    Material m = std::make_shared<MaterialData>();
    m->name = name;
    app.materials.push_back(m);
  }
  app.materials[1]->skin = MaterialSkin::walnut;
  app.materials[1]->priceBy = PriceUnit::perSheet;
  app.materials[1]->price = 85;
  materialDbOf(app).selected = 1;
  openMaterialDatabase(app);
  draw();
  draw();
  draw({uitest::moveTo(1, 1)});
  const Pixels p = uitest::renderCanvas(*canvas);
  savePng(p, testsupport::scratchFolder() + "/materials.png");
  ASSERT_TRUE(shown.count("matswatch"));
  const Rect swatch = shown.at("matswatch");
  const std::array<float, 3> c = skinBaseColor(MaterialSkin::walnut);
  expectColour(pixelAt(p, swatch.x + swatch.w / 2, swatch.y + swatch.h / 2), makeColor(c[0], c[1], c[2], 1), 2,
               "swatch");
}

}  // namespace
}  // namespace mirsel
