// The form overlays' test bench: a context with the views' fixture document, the overlays' sources
// and the hooks back at their defaults, a flat projector (x 2 px/mm from 10 px, y up from 100 px),
// and labels in DejaVu Sans on the recording GPU so their glyphs can be compared with the text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawlist.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu_recording.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/formoverlaysources.h"
#include "views/projection.h"
#include "views_fixture.h"

namespace mirsel::viewtest {

class OverlayFixture : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    resetFormOverlaySources(app);
    scope_ = std::make_unique<RecordingGpuScope>(gpu_);
    app.ui = std::make_shared<UiContext>();
    app.ui->theme = lightTheme();
    app.ui->font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(app.ui->font);
    beginCanvas(canvas, 800, 600);
  }
  void TearDown() override {
    resetFormOverlaySources(app);
    app.ui.reset();
    scope_.reset();
    ViewsFixture::TearDown();
  }
  static Vec2 screen(Vec2 p) { return {10 + 2 * p.x, 100 - 2 * p.y}; }
  static Vec2 design(Vec2 s) { return {(s.x - 10) / 2, (100 - s.y) / 2}; }
  ViewProjector flat() const {
    ViewProjector p = newViewProjection([](double x, double y) { return screen({x, y}); }, 2);
    p.pointerIn = true;
    return p;
  }
  std::vector<drawlist::Shape> shapes() const { return drawlist::decode(canvas); }
  void restart() { beginCanvas(canvas, 800, 600); }

  // Whether the glyphs of text drawn at p in the small size and colour are among what was drawn.
  bool hasLabel(const std::string& text, Vec2 p, const Color& colour) const {
    Canvas ref;
    beginCanvas(ref, 800, 600);
    drawText(ref, *app.ui->font, text, p.x, p.y, smallFontSize(*app.ui), colour);
    const auto want = drawlist::only(drawlist::decode(ref), drawlist::kGlyph);
    const auto got = drawlist::only(shapes(), drawlist::kGlyph);
    if (want.empty()) return false;
    for (size_t i = 0; i + want.size() <= got.size(); ++i) {
      bool same = true;
      for (size_t k = 0; k < want.size() && same; ++k) {
        const drawlist::Shape &a = got[i + k], &b = want[k];
        same = a.colour == b.colour && a.box.x == b.box.x && a.box.y == b.box.y && a.box.w == b.box.w &&
               a.box.h == b.box.h && a.uv0 == b.uv0;
      }
      if (same) return true;
    }
    return false;
  }

  Canvas canvas;

 private:
  RecordingGpu gpu_;
  std::unique_ptr<RecordingGpuScope> scope_;
};

inline bool near(Vec2 a, Vec2 b, double tol = 1e-3) { return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol; }

}  // namespace mirsel::viewtest
