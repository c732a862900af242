// The Layers tab drawn for real on llvmpipe under the test Xvfb at scale 1 and 1.5 and read back:
// each layer's icon in the layer's colour and a hidden layer's name in the muted text colour, at
// the rectangles their rows reported. The pictures of the Sheets section alone and of the whole tab
// are written under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "support/ui/canvas_gl.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/layerspanel.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

uint8_t layersByte(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

class LayersPanelPixels : public ::testing::TestWithParam<double>, public PanelsGlWindow {
 protected:
  void SetUp() override {
    scale = GetParam();
    openGlWindow(int32_t(std::lround(360 * scale)), int32_t(std::lround(760 * scale)), scale);
    DocumentData& doc = *app.document;
    addSheet(doc, "Offcut");
    addPathObject(doc, rectPath(10, 10, 20, 20), "a");
    doc.layers[0]->color = {0.85f, 0.1f, 0.1f};
    addLayer(doc, "Blue")->color = {0.1f, 0.5f, 0.9f};
    const Layer hidden = addLayer(doc, "Hidden green");
    hidden->color = {0.1f, 0.6f, 0.2f};
    hidden->visible = false;
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }

  Pixels drawTab(const std::string& section) {
    for (int i = 0; i < 2; ++i) {
      shown.clear();
      app.sectionFilter = section;
      beginUiFrame(*ui, 1.0 / 60);
      fillRect(*canvas, {0, 0, 360 * scale, 760 * scale}, ui->theme.panelBg);
      pushLayoutRect(*ui, {10 * scale, 10 * scale, 340 * scale, 740 * scale});
      drawLayersPanel(app);
      popLayout(*ui);
      endUiFrame(*ui);
    }
    return uitest::renderCanvas(*canvas);
  }
  const uint8_t* at(const Pixels& p, double x, double y) const {
    return p.at(int32_t(x), p.height - 1 - int32_t(y));
  }
  static int distance(const uint8_t* c, const Color& want) {
    return std::abs(c[0] - layersByte(want.r)) + std::abs(c[1] - layersByte(want.g)) +
           std::abs(c[2] - layersByte(want.b));
  }
  // The pixels of the area within tolerance of the colour.
  int countNear(const Pixels& p, const Rect& area, const Color& want, int tolerance) const {
    int n = 0;
    for (double y = area.y; y < area.y + area.h; ++y)
      for (double x = area.x; x < area.x + area.w; ++x) n += distance(at(p, x, y), want) <= tolerance;
    return n;
  }
  // The ink of the area farthest from the background: the core of the glyphs drawn there.
  const uint8_t* deepestInk(const Pixels& p, const Rect& area) const {
    const uint8_t* best = at(p, area.x, area.y);
    int far = -1;
    for (double y = area.y; y < area.y + area.h; ++y)
      for (double x = area.x; x < area.x + area.w; ++x) {
        const int d = distance(at(p, x, y), ui->theme.panelBg);
        if (d > far) far = d, best = at(p, x, y);
      }
    return best;
  }

  double scale = 1;
};

TEST_P(LayersPanelPixels, IconsInTheLayersColoursAndHiddenNamesMuted) {
  const std::string suffix = scale == 1 ? "_s1.png" : "_s1_5.png";
  savePng(drawTab("sheets"), testsupport::scratchFolder() + "/sheets_panel" + suffix);
  const Pixels p = drawTab("");
  savePng(p, testsupport::scratchFolder() + "/layers_panel" + suffix);
  const double s = scale;
  struct Row {
    std::string text;
    Color colour;
    bool muted;
  };
  const Row rows[] = {{"Layer 1  (1 vector)", rgba(0.85, 0.1, 0.1, 1), false},
                      {"Blue", rgba(0.1, 0.5, 0.9, 1), false},
                      {"Hidden green", rgba(0.1, 0.6, 0.2, 1), true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    ASSERT_TRUE(shown.count(r.text));
    const Rect row = shown.at(r.text);
    const Rect icon{row.x + 6 * s, row.y + (row.h - 16 * s) / 2, 16 * s, 16 * s};
    EXPECT_GT(countNear(p, icon, r.colour, 40), int(6 * s * s));
    // The name right of the icon, in the text colour or, hidden, the muted one.
    const Rect name{row.x + 28 * s, row.y + 2 * s, std::min(60 * s, row.w - 30 * s), row.h - 4 * s};
    const uint8_t* ink = deepestInk(p, name);
    const Color& want = r.muted ? ui->theme.textMuted : ui->theme.text;
    const Color& other = r.muted ? ui->theme.text : ui->theme.textMuted;
    EXPECT_LT(distance(ink, want), 30) << int(ink[0]) << "," << int(ink[1]) << "," << int(ink[2]);
    EXPECT_LT(distance(ink, want), distance(ink, other));
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, LayersPanelPixels, ::testing::Values(1.0, 1.5));

}  // namespace
}  // namespace mirsel
