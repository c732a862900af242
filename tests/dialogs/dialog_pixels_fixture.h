// Dialogs drawn for real on llvmpipe under the test Xvfb: a window of a chosen size over the
// recording platform window, a Canvas pipeline and a UI with the widgets of each frame by label and
// rectangle, scratch home and configuration folders, and the read-back pixels by window position.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"

namespace mirsel::dialogstest {

class DialogGlFixture : public ::testing::Test {
 protected:
  void startGl(int32_t width, int32_t height) {
    ensureGlContext();
    platform = std::make_shared<RecordingPlatformWindow>(width, height, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = width;
    window->height = height;
    window->scale = 1.0;
    canvas = newCanvasPipeline();
    ui = newUiContext(window, canvas, loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { shown[label] = r; };
    app.ui = ui;
    std::filesystem::create_directories(root.str("home"));
    std::filesystem::create_directories(root.str("config"));
  }
  void TearDown() override {
    if (canvas) releaseCanvasGpu(*canvas);
  }
  // One frame: the events, then the dialogs drawn by draw.
  void frameOf(const std::vector<InputEvent>& events, const std::function<void()>& draw) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    draw();
    endUiFrame(*ui);
  }
  // The pixel at a window position of the last frame read back (rows are stored bottom first).
  static const uint8_t* pixelAt(const Pixels& p, double x, double y) {
    return p.at(int32_t(x), p.height - 1 - int32_t(y));
  }
  static uint8_t byteOf(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }
  static void expectColour(const uint8_t* px, const Color& c, int tolerance, const std::string& what) {
    EXPECT_NEAR(px[0], byteOf(c.r), tolerance) << what;
    EXPECT_NEAR(px[1], byteOf(c.g), tolerance) << what;
    EXPECT_NEAR(px[2], byteOf(c.b), tolerance) << what;
  }

  testsupport::ScratchDir root{"dialogpixels"};
  testsupport::EnvVar homeVar{"HOME", root.str("home")};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  UiContextPtr ui;
  AppContext app;
  std::map<std::string, Rect> shown;
};

}  // namespace mirsel::dialogstest
