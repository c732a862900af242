// The Setup and Tool Sheets window of the real program under its own Xvfb: File > Setup and Tool
// Sheets... opens it on a saved project, and its first page is drawn on white with the sheet's ink
// on it; its Save PDF... brings the program's own file chooser over it, and the name typed there
// becomes a PDF that qpdf and pdftotext read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "actions/projectfile.h"
#include "app/furniture.h"
#include "app/layout.h"
#include "app/shell.h"
#include "document/document.h"
#include "document/objects.h"
#include "support/app/drivenprogram.h"
#include "geometry/path.h"
#include "support/app/scriptedframe.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel::apptest::sheetsprogram {
namespace {

class SheetsProgramTest : public DrivenProgramTest {
 protected:
  SheetsProgramTest() : DrivenProgramTest("sheets") {}

  void start(const std::string& projectPath) { startOn({projectPath}, true); }
};

TEST_F(SheetsProgramTest, TheMenuOpensTheWindowWithItsPages) {
  const std::optional<DrivenWidget> page = openPagesWindow("File", "Setup and Tool Sheets...");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(page) << listed() << program->errText();
  pause(1000);
  screenshot("window");
  const std::optional<DrivenWidget> save = waitForWidget("Save PDF...", "", false, 10);
  ASSERT_TRUE(save) << listed();
  // The page is white ground with ink: mostly white, and some of it not. The page runs on below the
  // footer; only what is in view is read.
  const double bottom = std::min(page->rect.y + page->rect.h, save->rect.y - 12);
  const Rect inner{page->rect.x + 2, page->rect.y + 2, page->rect.w - 4, bottom - page->rect.y - 4};
  const std::vector<std::string> seen = pixelsIn(inner, 3);
  ASSERT_FALSE(seen.empty());
  size_t white = 0;
  for (const std::string& p : seen) white += p == "255,255,255";
  EXPECT_GT(white, seen.size() / 2) << "of " << seen.size();
  EXPECT_GT(seen.size() - white, seen.size() / 200) << "of " << seen.size();

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  program->wait(60);
}

TEST_F(SheetsProgramTest, TheToolbarButtonOpensTheWindowWithTheHeaderRuleWhereThePageHasIt) {
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  start(project);
  if (HasFatalFailure()) return;
  // The toolbar's sheets button, where scripted frames of the window's size put it.
  Rect button{};
  {
    const auto [width, height] = windowSize(server.display, window);
    ScriptedFrames frames(width, height, 1);
    AppContext& app = *frames.app;
    shellOf(app).welcomeShown = false;
    for (int i = 0; i < 3; ++i) frames.frame({}, [&] { drawViews(app); });
    for (const ToolbarItemRect& r : furnitureOf(app).toolbarRects)
      if (r.id == "sheets") button = r.rect;
  }
  ASSERT_GT(button.w, 0) << "the toolbar has no sheets button";
  clickAt(button);
  const std::optional<DrivenWidget> page = waitForWidget("Page 1", "", false, 60);
  if (!page) screenshot("toolbar-no-page");
  ASSERT_TRUE(page) << listed() << program->errText();
  pause(1000);
  screenshot("toolbar-window");
  // The header's rule: 0.4 mm of the accent colour at 36 mm from the top, from 14 mm to 14 mm
  // short of the right edge; the rows a little above and below it are the page's white.
  const double z = page->rect.w / 210;
  const double ruleY = page->rect.y + 36 * z;
  auto accentShare = [&](double y) {
    const std::vector<std::string> row = pixelsIn({page->rect.x + 20 * z, y, 170 * z, 1}, 2);
    size_t accent = 0;
    for (const std::string& p : row) {
      int r = 0, g = 0, b = 0;
      if (std::sscanf(p.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && b > r + 80 && b > 150) ++accent;
    }
    return row.empty() ? 0.0 : double(accent) / double(row.size());
  };
  double best = 0;
  for (double dy = -2; dy <= 2; dy += 1) best = std::max(best, accentShare(std::round(ruleY + dy)));
  EXPECT_GT(best, 0.9) << "no accent rule near y " << ruleY;
  EXPECT_LT(accentShare(std::round(ruleY - 4 * z)), 0.05);
  EXPECT_LT(accentShare(std::round(ruleY + 3 * z)), 0.05);

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  program->wait(60);
}

TEST_F(SheetsProgramTest, SavePdfWritesTheSheetsNamedInTheChooser) {
  const std::optional<DrivenWidget> page = openPagesWindow("File", "Setup and Tool Sheets...");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(page) << listed() << program->errText();
  const std::optional<DrivenWidget> save = waitForWidget("Save PDF...", "", false, 10);
  ASSERT_TRUE(save) << listed();
  clickAt(save->rect);
  const std::optional<DrivenWidget> field = waitForWidget("filename", "", false, 30);
  ASSERT_TRUE(field) << listed();
  pause(500);
  // The chooser stands over the sheets: its name field is drawn as a field, lighter than the dimmed
  // window around it, and a click there gives it the typed keys.
  screenshot("chooser");
  const std::string path = dir.str("out/shop floor.pdf");
  fs::create_directories(dir.str("out"));
  clickAt(field->rect);
  ASSERT_EQ(xdotool({"key", "ctrl+a"}), 0);
  ASSERT_EQ(xdotool({"type", "--delay", "40", path}), 0);
  pause(300);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  ASSERT_TRUE(waitFor([&] { return fs::exists(path) && fs::file_size(path) > 0; }, 30))
      << listed() << program->errText();
  EXPECT_TRUE(waitForWidget("Saved shop floor.pdf (", "status", true, 30)) << listed();
  pause(500);
  screenshot("saved");
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", path}, out), 0) << out;
  out.clear();
  ASSERT_EQ(testsupport::runTool({"pdftotext", "-layout", path, "-"}, out), 0) << out;
  for (const char* text : {"Setup Sheet", "Page 1 of", "Mirsel 1.1.2"})
    EXPECT_NE(out.find(text), std::string::npos) << text << " not in:\n" << out;
  out.clear();
  ASSERT_EQ(testsupport::runTool({"pdfinfo", path}, out), 0) << out;
  EXPECT_NE(out.find("panel - setup sheet"), std::string::npos) << out;

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  program->wait(60);
}

}  // namespace
}  // namespace mirsel::apptest::sheetsprogram
