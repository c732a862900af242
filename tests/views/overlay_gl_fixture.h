// A views fixture that draws through a real Canvas on llvmpipe with the light theme and DejaVu Sans:
// the form overlays' picture tests read back what it drew.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "canvas_pixels.h"
#include "gpu/glyphatlas.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/formoverlaysources.h"
#include "views_fixture.h"

namespace mirsel::viewtest {

class OverlayGlFixture : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    resetFormOverlaySources(app);
    ensureGlContext();
    canvas = newCanvasPipeline();
    app.ui = std::make_shared<UiContext>();
    app.ui->theme = lightTheme();
    app.ui->font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(app.ui->font);
  }
  void TearDown() override {
    releaseCanvasGpu(*canvas);
    resetFormOverlaySources(app);
    ViewsFixture::TearDown();
  }
  CanvasPtr canvas;
};

}  // namespace mirsel::viewtest
