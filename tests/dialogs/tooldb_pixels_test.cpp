// The Tool Database window drawn for real on llvmpipe under the test Xvfb: the selected row of the
// tree in the theme's selection colour beside a row on the list's background, and the window
// written as a PNG under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dialog_pixels_fixture.h"
#include "dialogs/tooldb.h"
#include "state/appcontext.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

class ToolDbPixels : public dialogstest::DialogGlFixture {
 protected:
  void SetUp() override { startGl(980, 760); }
  void draw(const std::vector<InputEvent>& events = {}) {
    frameOf(events, [this] { toolDatabaseWindow(app); });
  }
};

TEST_F(ToolDbPixels, SelectedRowAndWindowPicture) {
  const std::vector<std::pair<std::string, ToolKind>> kinds = {
      {"Flat 6mm", ToolKind::endMill}, {"Ball 3mm", ToolKind::ballNose}, {"V-Bit 60", ToolKind::vBit}, {"Drill 5mm", ToolKind::drill},
      {"Laser 0.1", ToolKind::laser}};
  int32_t id = 1;
  for (const auto& [name, kind] : kinds) {
    Tool t = newTool(name, kind, 6);
    t->id = id++;
    t->folder = kind == ToolKind::endMill || kind == ToolKind::ballNose ? "Router/Bits" : "";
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
  expectColour(pixelAt(p, selected.x + selected.w - 12, selected.y + selected.h / 2), ui->theme.selectionBg, 2,
               "selected row");
  expectColour(pixelAt(p, next.x + next.w - 12, next.y + next.h / 2), ui->theme.controlBg, 2, "neighbour row");
  EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/tooldb.png"));
}

}  // namespace
}  // namespace mirsel
