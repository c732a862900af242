// The Tool Database window drawn for real on llvmpipe under the test Xvfb: the selected row of the
// tree in the theme's selection colour beside a row on the list's background, and the window
// written as a PNG under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "../ui/canvas_gl.h"
#include "dialogs/boxes.h"
#include "dialogs/tooldb.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

class ToolDbPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    platform = std::make_shared<RecordingPlatformWindow>(980, 760, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = 980;
    window->height = 760;
    window->scale = 1.0;
    canvas = newCanvasPipeline();
    ui = newUiContext(window, canvas, loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { shown[label] = r; };
    app.ui = ui;
    fs::create_directories(root.str("config"));
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }
  void draw(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    toolDatabaseWindow(app);
    endUiFrame(*ui);
  }
  // The last frame's canvas read back; the top row is y = 0 here.
  static const uint8_t* pixelAt(const Pixels& p, double x, double y) {
    return p.at(int32_t(x), p.height - 1 - int32_t(y));
  }
  static uint8_t byteOf(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }
  static void expectColour(const uint8_t* px, const Color& c, const std::string& what) {
    EXPECT_NEAR(px[0], byteOf(c.r), 2) << what;
    EXPECT_NEAR(px[1], byteOf(c.g), 2) << what;
    EXPECT_NEAR(px[2], byteOf(c.b), 2) << what;
  }

  testsupport::ScratchDir root{"tooldbpixels"};
  testsupport::EnvVar homeVar{"HOME", root.str("home")};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  UiContextPtr ui;
  AppContext app;
  std::map<std::string, Rect> shown;
};

TEST_F(ToolDbPixels, SelectedRowAndWindowPicture) {
  const std::vector<std::pair<std::string, ToolKind>> kinds = {
      {"Flat 6mm", tkEndMill}, {"Ball 3mm", tkBallNose}, {"V-Bit 60", tkVBit}, {"Drill 5mm", tkDrill},
      {"Laser 0.1", tkLaser}};
  int32_t id = 1;
  for (const auto& [name, kind] : kinds) {
    Tool t = newTool(name, kind, 6);
    t->id = id++;
    t->folder = kind == tkEndMill || kind == tkBallNose ? "Router/Bits" : "";
    app.tools.push_back(t);
  }
  app.settings.toolFolders = {"Engraving"};
  app.toolIndex = 2;  // the form's tool: V-Bit 60
  openToolDatabase(app, 1);
  draw();
  draw();
  draw({uitest::moveTo(1, 1)});  // the pointer away, so no hover colour covers what is read
  const Pixels p = uitest::renderCanvas(*canvas);
  savePng(p, testsupport::scratchFolder() + "/tooldb.png");
  ASSERT_TRUE(shown.count("V-Bit 60"));
  ASSERT_TRUE(shown.count("Drill 5mm"));
  const Rect selected = shown.at("V-Bit 60"), next = shown.at("Drill 5mm");
  // Right of the names, where only the row's fill shows.
  expectColour(pixelAt(p, selected.x + selected.w - 12, selected.y + selected.h / 2), ui->theme.selectionBg,
               "selected row");
  expectColour(pixelAt(p, next.x + next.w - 12, next.y + next.h / 2), ui->theme.controlBg, "neighbour row");
  EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/tooldb.png"));
}

}  // namespace
}  // namespace mirsel
