// A side-panel test's window drawn by OpenGL on the test Xvfb: the recording platform window of a
// size, its canvas and UI (widgets reported by label), and a context holding them with a document.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "../ui/canvas_gl.h"
#include "document/document.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"

namespace mirsel {

struct PanelsGlWindow {
  void openGlWindow(int32_t w, int32_t h, double s) {
    ensureGlContext();
    platform = std::make_shared<RecordingPlatformWindow>(w, h, s);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = w;
    window->height = h;
    window->scale = s;
    canvas = newCanvasPipeline();
    ui = newUiContext(window, canvas, loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { shown[label] = r; };
    app.ui = ui;
    app.window = window;
    app.canvas = canvas;
    app.document = makeDocument();
  }

  // One frame of the drawing in the window less a 10 px margin, on the panel colour.
  void drawPanelFrame(const std::function<void()>& draw) {
    shown.clear();
    beginUiFrame(*ui, 1.0 / 60);
    fillRect(*canvas, {0, 0, double(window->width), double(window->height)}, ui->theme.panelBg);
    pushLayoutRect(*ui, {10, 10, window->width - 20.0, window->height - 20.0});
    draw();
    popLayout(*ui);
    endUiFrame(*ui);
  }
  // The canvas read back and saved as a PNG of that name in the scratch folder, for a person to see.
  Pixels savedPicture(const std::string& name) {
    const Pixels p = uitest::renderCanvas(*canvas);
    const std::string path = testsupport::scratchFolder() + "/" + name;
    savePng(p, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    return p;
  }
  // Two such frames (the second with every glyph and width settled), read back and saved.
  Pixels renderPanel(const std::function<void()>& draw, const std::string& name) {
    drawPanelFrame(draw);
    drawPanelFrame(draw);
    return savedPicture(name);
  }
  // Pixels of the area (window coordinates, y down) within the tolerance of the colour, summed over
  // the three channels, in a read-back whose rows run bottom up.
  static int32_t pixelsNear(const Pixels& p, const Rect& area, const Color& c, int tolerance) {
    const auto byte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    int32_t n = 0;
    for (int32_t y = std::max(0, int32_t(area.y)); y < std::min(p.height, int32_t(area.y + area.h)); ++y)
      for (int32_t x = std::max(0, int32_t(area.x)); x < std::min(p.width, int32_t(area.x + area.w)); ++x) {
        const uint8_t* q = p.at(x, p.height - 1 - y);
        if (std::abs(q[0] - byte(c.r)) + std::abs(q[1] - byte(c.g)) + std::abs(q[2] - byte(c.b)) <= tolerance) ++n;
      }
    return n;
  }

  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  UiContextPtr ui;
  AppContext app;
  std::map<std::string, Rect> shown;
};

}  // namespace mirsel
