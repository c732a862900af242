// A real right click, sent by xdotool to the running program's 2D view under its own Xvfb, opens the
// view's context menu: the window read back shows the menu's panel at the click and not before it.
// The rows and the panel's place come from the same window drawn in scripted frames.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/layout.h"
#include "app/shell.h"
#include "support/app/apprun.h"
#include "panels/viewmenuhost.h"
#include "support/platform/xserver.h"
#include "support/app/scriptedframe.h"
#include "startedprogram_fixture.h"
#include "support/testsupport.h"
#include "ui/menubar.h"
#include "views/viewsstate.h"

namespace mirsel::apptest {
namespace {

using testsupport::runTool;

struct ViewMenuPlaces {
  Vec2 click;
  Rect panel;
  std::set<std::string> reported;
};

// The program's window on a new job drawn in scripted frames, and its view menu opened by a right
// click in the margin above the material, where the view's background is grey.
ViewMenuPlaces viewMenuPlaces() {
  ScriptedFrames frames(1500, 900, 1);
  AppContext& app = *frames.app;
  shellOf(app).welcomeShown = false;
  ViewMenuPlaces p;
  frames.ui().widgetReport = [&p](const std::string&, const std::string& label) { p.reported.insert(label); };
  for (int i = 0; i < 3; ++i) frames.frame({}, [&] { drawViews(app); });
  const Rect v = viewsOf(app).viewRect;
  p.click = {std::round(v.x + v.w * 0.4), std::round(v.y + 45)};
  viewsOf(app).contextClick.valid = true;
  openContextMenuAt(frames.ui(), "view2d", p.click.x, p.click.y);
  for (int i = 0; i < 3; ++i)
    frames.frame({}, [&] {
      drawViews(app);
      drawViewMenus(app);
    });
  p.panel = frames.ui().popupRect;
  return p;
}

class ViewMenuProgramTest : public StartedProgramTest {
 protected:
  ViewMenuProgramTest() : StartedProgramTest("viewmenu") {}
};

TEST_F(ViewMenuProgramTest, RightClickInThe2DViewOpensTheViewMenu) {
  const ViewMenuPlaces places = viewMenuPlaces();
  EXPECT_TRUE(places.reported.count("Paste here"));
  EXPECT_TRUE(places.reported.count("Select All"));
  ASSERT_GT(places.panel.w, 100);
  // Inside the panel near its upper right corner, which lies in the margin above the material.
  const std::pair<int, int> inside = {int(places.panel.x + places.panel.w - 8), int(places.panel.y + 6)};

  RunningProgram p(kProgram, {project()}, env, dir.str("err.txt"), dir.str());
  const std::string id = firstMirselWindow(server.display);
  ASSERT_FALSE(id.empty()) << p.errText();
  ASSERT_TRUE(waitForColour(server.display, id, {1490, 40}, "248,249,251", dir.str("shot.xwd"))) << p.errText();
  pause(800);
  const std::string panelColour = "255,255,255";
  const std::string before = windowPixels(server.display, id, {inside}, dir.str("before.xwd"))[0];
  EXPECT_NE(before, panelColour);

  ASSERT_EQ(xdotool({"mousemove", "--window", id, px(places.click.x), px(places.click.y)}), 0);
  pause(300);
  ASSERT_EQ(xdotool({"click", "3"}), 0);
  std::string seen;
  EXPECT_TRUE(waitFor(
      [&] {
        seen = windowPixels(server.display, id, {inside}, dir.str("shot.xwd"))[0];
        return seen == panelColour;
      },
      30))
      << seen << p.errText();
  // The panel takes the height of its rows from the frame before: the picture a few frames later.
  pause(600);
  EXPECT_EQ(windowPixels(server.display, id, {inside}, dir.str("shot.xwd"))[0], panelColour);
  const std::string png = testsupport::scratchFolder() + "/view2d-context-menu.png";
  EXPECT_EQ(saveWindowPng(server.display, id, dir.str("shot.xwd"), png), 0);
  EXPECT_EQ(runTool({"pngcheck", "-q", png}), 0);
  ASSERT_EQ(sendDeleteWindow(server.display, id), 0);
  EXPECT_EQ(p.wait(30), 0) << p.errText();
}

}  // namespace
}  // namespace mirsel::apptest
