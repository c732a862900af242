// The Setup and Tool Sheets window of the real program under its own Xvfb: File > Setup and Tool
// Sheets... opens it on a saved project, and its first page is drawn on white with the sheet's ink
// on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "actions/projectfile.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "document/objects.h"
#include "drivenprogram.h"
#include "geometry/path.h"
#include "scriptedframe.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel::apptest::sheetsprogram {
namespace {

class SheetsProgramTest : public DrivenProgramTest {
 protected:
  SheetsProgramTest() : DrivenProgramTest("sheets") {}

  void start(const std::string& projectPath) {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(writeStartSettings(env));
    // The window is drawn inside the main window, where the widget report and the read-back see it.
    Json settings = Json::parse(testsupport::readFile(env.configFolder() + "/settings.json"));
    settings["ownWindows"] = false;
    ASSERT_TRUE(testsupport::writeFile(env.configFolder() + "/settings.json", settings.dump()));
    env.extra["MIRSEL_WIDGETS"] = report();
    program = std::make_unique<RunningProgram>(kProgram, std::vector<std::string>{projectPath}, env,
                                               dir.str("err.txt"), dir.str());
    window = firstMirselWindow(server.display);
    ASSERT_FALSE(window.empty()) << program->errText();
    ASSERT_TRUE(waitFor([&] { return !running() || find("Mode: ", "status", true).has_value(); }, 120,
                        std::chrono::milliseconds(200)));
    ASSERT_TRUE(running()) << program->errText();
    pause(6000);
  }
};

TEST_F(SheetsProgramTest, TheMenuOpensTheWindowWithItsPages) {
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  start(project);
  if (HasFatalFailure()) return;
  pickMenu("File", "Setup and Tool Sheets...");
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> page = waitForWidget("Page 1", "", false, 60);
  if (!page) screenshot("no-page");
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

}  // namespace
}  // namespace mirsel::apptest::sheetsprogram
