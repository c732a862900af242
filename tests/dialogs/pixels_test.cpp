// The chooser and the confirm box drawn for real on llvmpipe under the test Xvfb: the preview
// square's colour, the selected row's colour, and the two windows written as PNG files under the
// build tree for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "../ui/canvas_gl.h"
#include "support/ui_fixture.h"
#include "dialogs/boxes.h"
#include "dialogs/filechooser.h"
#include "base/jsontree.h"
#include "document/mirselfile.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

class DialogPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    platform = std::make_shared<RecordingPlatformWindow>(900, 640, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = 900;
    window->height = 640;
    window->scale = 1.0;
    canvas = newCanvasPipeline();
    ui = newUiContext(window, canvas, loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    ui->widgetReport = [this](const std::string&, const std::string& label) { shown[label] = ui->lastRect; };
    app.ui = ui;
    fs::create_directories(root.str("home"));
  }
  void TearDown() override {
    releaseChooserPreviews();
    releaseCanvasGpu(*canvas);
  }
  void draw(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    fileChooserWindow(app);
    confirmBox(app);
    endUiFrame(*ui);
  }
  void click(const std::string& label) {
    ASSERT_TRUE(shown.count(label)) << label;
    const Rect r = shown.at(label);
    const double x = r.x + 8, y = r.y + r.h / 2;
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
    draw({uitest::moveTo(1, 1)});  // the pointer away, so no hover colour covers what is read
    draw();
  }
  // The last frame's canvas read back; the top row is y = 0 in pixelAt.
  const uint8_t* pixelAt(const Pixels& p, double x, double y) {
    return p.at(int32_t(x), p.height - 1 - int32_t(y));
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

uint8_t byteOf(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

TEST_F(DialogPixels, PreviewColourSelectedRowAndPictures) {
  const std::string dir = root.str("jobs");
  fs::create_directories(dir);
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\n"
                                  "Image.new('RGBA',(64,48),(200,40,90,255)).save(sys.argv[1])",
                                  dir + "/sheet.png"},
                                 out),
            0)
      << out;
  saveMirselFile(dir + "/sign.mirsel", "project", Json::object(), testsupport::readFile(dir + "/sheet.png"), {}, {},
                 {});
  saveMirselFile(dir + "/box.mirsel", "project", Json::object(), testsupport::readFile(dir + "/sheet.png"), {}, {},
                 {});
  fs::create_directories(dir + "/archive");
  app.settings.lastDir = dir;
  chooseFile(app, fpOpenProject, {".mirsel"}, "", "");
  draw();
  draw();
  click("sign.mirsel");
  ASSERT_EQ(dialogsOf(app).chooser.selected, 2);
  const Pixels p = uitest::renderCanvas(*canvas);
  savePng(p, testsupport::scratchFolder() + "/filechooser.png");

  // The square stands at the right of the list, its top level with the list's, 200 pixels a side;
  // the picture fills it less 4 pixels each way, aspect kept, so its centre is the square's.
  const Rect up = shown.at("Up");
  const Rect row = shown.at("sign.mirsel");
  const double cx = up.x + up.w - 100, cy = row.y - 2 * row.h + 100;
  const uint8_t* c = pixelAt(p, cx, cy);
  EXPECT_NEAR(c[0], 200, 3);
  EXPECT_NEAR(c[1], 40, 3);
  EXPECT_NEAR(c[2], 90, 3);
  // The selected row, right of its name: the theme's selection colour.
  const uint8_t* s = pixelAt(p, row.x + row.w - 10, row.y + row.h / 2);
  const Color& sel = ui->theme.selectionBg;
  EXPECT_NEAR(s[0], byteOf(sel.r), 3);
  EXPECT_NEAR(s[1], byteOf(sel.g), 3);
  EXPECT_NEAR(s[2], byteOf(sel.b), 3);

  // The confirm box over the main window.
  dialogsOf(app).chooser.dialog->open = false;
  askQuestion(app, "Delete folder", "Delete the folder Brand/a:b with its 12 tools?", "tooldb-delete-folder:Brand/a:b",
              "Delete folder and tools", "Keep it");
  draw();
  draw();
  const Pixels q = uitest::renderCanvas(*canvas);
  savePng(q, testsupport::scratchFolder() + "/confirmbox.png");
  EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/filechooser.png"));
  EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/confirmbox.png"));
}

}  // namespace
}  // namespace mirsel
