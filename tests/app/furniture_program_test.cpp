// The window furniture of the real program under its own Xvfb, started on a project (so without the
// welcome page): the toolbar, the dock strips and the status bar read back at
// 1500 x 900 and kept as a PNG in the build tree's scratch folder; then xdotool drags a toolbar
// button below the strip and a section header onto another tab (Layers), and settings.json after quitting
// holds both changes. The places come from the same window drawn in scripted frames.
#include <gtest/gtest.h>

#include <thread>

#include "app/furniture.h"
#include "app/layout.h"
#include "app/shell.h"
#include "support/app/apprun.h"
#include "support/platform/xserver.h"
#include "support/app/scriptedframe.h"
#include "startedprogram_fixture.h"
#include "support/testsupport.h"

namespace mirsel::apptest {
namespace {

using testsupport::runTool;

struct Places {
  Rect grid, fileHeader, layersTab;
};

Places furniturePlaces() {
  ScriptedFrames frames(1500, 900, 1);
  AppContext& app = *frames.app;
  shellOf(app).welcomeShown = false;
  for (int i = 0; i < 3; ++i) frames.frame({}, [&] { drawViews(app); });
  Places p;
  for (const ToolbarItemRect& r : furnitureOf(app).toolbarRects)
    if (r.id == "grid") p.grid = r.rect;
  // The tab's first heading: the sections' contents, which these frames do not draw as the program
  // does, move every later one.
  p.fileHeader = app.sectionRects["file"];
  p.layersTab = furnitureOf(app).tabRects[2];
  return p;
}

class FurnitureProgramTest : public StartedProgramTest {
 protected:
  FurnitureProgramTest() : StartedProgramTest("furniture") {}
  // A drag as a hand gives it: down, a few moves with frames between them, up.
  void dragInWindow(const std::string& window, Vec2 from, Vec2 to) {
    ASSERT_EQ(xdotool({"mousemove", "--window", window, px(from.x), px(from.y)}), 0);
    pause(300);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    pause(300);
    for (int i = 1; i <= 6; ++i) {
      ASSERT_EQ(xdotool({"mousemove", "--window", window, px(from.x + (to.x - from.x) * i / 6),
                         px(from.y + (to.y - from.y) * i / 6)}),
                0);
      pause(150);
    }
    pause(300);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    pause(800);
  }
};

TEST_F(FurnitureProgramTest, TheFurnitureShowsAndKeepsWhatTheUserDragged) {
  const Places places = furniturePlaces();
  ASSERT_GT(places.grid.w, 0);
  ASSERT_GT(places.fileHeader.w, 0);
  ASSERT_GT(places.layersTab.w, 0);
  RunningProgram p(kProgram, {project()}, env, dir.str("err.txt"), dir.str());
  const std::string id = firstMirselWindow(server.display);
  ASSERT_FALSE(id.empty()) << p.errText();
  ASSERT_TRUE(waitForColour(server.display, id, {1490, 40}, "248,249,251", dir.str("shot.xwd"))) << p.errText();
  pause(500);
  // Toolbar right of its buttons and its bottom line; the left strip's bottom line and the panel
  // under the sections on both sides; the status bar and its top line.
  const std::vector<std::pair<int, int>> probes = {{1490, 40}, {1490, 61}, {100, 89},
                                                   {120, 850}, {1400, 850}, {1495, 890}, {1495, 876}};
  const std::vector<std::string> want = {"248,249,251", "211,215,221", "211,215,221", "248,249,251",
                                         "248,249,251", "248,249,251", "211,215,221"};
  std::vector<std::string> seen;
  EXPECT_TRUE(waitFor(
      [&] {
        seen = windowPixels(server.display, id, probes, dir.str("shot.xwd"));
        return seen == want;
      },
      30))
      << testing::PrintToString(seen);
  const std::string png = testsupport::scratchFolder() + "/furniture-1500x900.png";
  EXPECT_EQ(saveWindowPng(server.display, id, dir.str("shot.xwd"), png), 0);
  EXPECT_EQ(runTool({"pngcheck", "-q", png}), 0);

  const Rect g = places.grid;
  dragInWindow(id, vec2(g.x + g.w / 2, g.y + g.h / 2), vec2(g.x + g.w / 2, 62 + 80));
  const Rect e = places.fileHeader, t = places.layersTab;
  dragInWindow(id, vec2(e.x + 40, e.y + e.h / 2), vec2(t.x + t.w / 2, t.y + t.h / 2));
  ASSERT_EQ(sendDeleteWindow(server.display, id), 0);
  EXPECT_EQ(p.wait(30), 0) << p.errText();
  std::string out;
  const std::string script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "print(d['toolbarHidden'], 'grid' in d['toolbar'])\n"
      "l = json.loads(d['dockLayout'])\n"
      "tabs = {t['id']: t['sections'] for t in l['tabs']}\n"
      "print(tabs[2][-1], 'file' in tabs[0])\n";
  ASSERT_EQ(runTool({"/usr/bin/python3", "-c", script, env.configFolder() + "/settings.json"}, &out), 0) << out;
  EXPECT_EQ(out, "['grid'] False\nfile False\n") << testsupport::readFile(env.configFolder() + "/settings.json");
}

}  // namespace
}  // namespace mirsel::apptest
