// The Tool Database window's search and import pages drawn for real on llvmpipe under the test
// Xvfb: the Import button in the theme's primary colour, and both pages written as PNGs under the
// build tree for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialog_pixels_fixture.h"
#include "dialogs/tooldb.h"
#include "dialogs/tooldbpages.h"
#include "state/appcontext.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

class ToolDbPagesPixels : public dialogstest::DialogGlFixture {
 protected:
  void SetUp() override {
    startGl(980, 760);
    int32_t id = 1;
    for (const auto& [name, kind, folder] : std::vector<std::tuple<std::string, ToolKind, std::string>>{
             {"Flat 6mm", ToolKind::endMill, "Router"}, {"Ball 3mm", ToolKind::ballNose, "Router"}, {"V-Bit 60", ToolKind::vBit, ""}}) {
      Tool t = newTool(name, kind, 6);
      t->id = id++;
      t->folder = folder;
      app.tools.push_back(t);
    }
    openToolDatabase(app, 0);
  }
  Pixels frames() {
    for (int i = 0; i < 2; ++i) drawOnce({});
    drawOnce({uitest::moveTo(1, 1)});  // the pointer away, so no hover colour covers what is read
    return uitest::renderCanvas(*canvas);
  }
  void drawOnce(const std::vector<InputEvent>& events) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    toolDatabaseWindow(app);
    endUiFrame(*ui);
  }
};

TEST_F(ToolDbPagesPixels, ImportPageAndItsPrimaryButton) {
  ToolDbState& db = toolDbOf(app);
  for (const char* name : {"Spiral 1/4", "Spiral 1/8", "Compression 6mm"}) {
    Tool t = newTool(name, ToolKind::endMill, 6.35);
    t->folder = "Amana/Spiral";
    db.importTools.push_back(t);
  }
  db.importFile = "amana_tools.vtdb";
  db.importFolder = "amana tools";
  db.importSkipped = {"Chamfer 90: no geometry", "Probe: not a cutting tool"};
  const Pixels p = frames();
  savePng(p, testsupport::scratchFolder() + "/toolimport.png");
  ASSERT_TRUE(shown.count("Import"));
  const Rect button = shown.at("Import");
  expectColour(pixelAt(p, button.x + button.w - 5, button.y + button.h / 2), ui->theme.accent, 2, "Import button");
  EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/toolimport.png"));
}

TEST_F(ToolDbPagesPixels, SearchPage) {
  ToolDbState& db = toolDbOf(app);
  db.advancedOpen = true;
  db.query.kinds = toolKindBit(ToolKind::vBit);
  db.rangeTexts[4] = {"60", "90"};
  db.rangeTexts[1][0] = "abc";
  const Pixels p = frames();
  savePng(p, testsupport::scratchFolder() + "/toolsearch.png");
  EXPECT_TRUE(shown.count("Not a number: flute length."));
  EXPECT_TRUE(shown.count("1 tool matches."));
  EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/toolsearch.png"));
}

}  // namespace
}  // namespace mirsel
