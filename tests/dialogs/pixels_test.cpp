// The chooser and the confirm box drawn for real on llvmpipe under the test Xvfb: the preview
// square's colour, the selected row's colour, and the two windows written as PNG files under the
// build tree for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "dialog_pixels_fixture.h"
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

class DialogPixels : public dialogstest::DialogGlFixture {
 protected:
  void SetUp() override { startGl(900, 640); }
  void TearDown() override {
    releaseChooserPreviews();
    DialogGlFixture::TearDown();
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
};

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
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "", "");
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
  expectColour(pixelAt(p, row.x + row.w - 10, row.y + row.h / 2), ui->theme.selectionBg, 3, "selected row");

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
