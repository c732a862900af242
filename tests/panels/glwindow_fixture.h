// A side-panel test's window drawn by OpenGL on the test Xvfb: the recording platform window of a
// size, its canvas and UI (widgets reported by label), and a context holding them with a document.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "../ui/canvas_gl.h"
#include "document/document.h"
#include "state/appcontext.h"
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

  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  UiContextPtr ui;
  AppContext app;
  std::map<std::string, Rect> shown;
};

}  // namespace mirsel
